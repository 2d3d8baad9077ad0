#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "entry/message_view.h"
#include "entry/method_tables.h"
#include "entry/process_message_manager.h"
#include "entry/processor_registry.h"
#include "log/host_log.h"
#include "support/host_log_recorder.h"
#include "support/test_env.h"

namespace {

// A processor with a name, so a handler can tell which one it was given.
class NamedProcessor : public ProcessMessageManager {
  public:
    explicit NamedProcessor(NativeString name) : name(std::move(name)) {}
    NativeString name;
};

NativeString nameOf(ProcessMessageManager& p) {
    auto* named = dynamic_cast<NamedProcessor*>(&p);
    return named ? named->name : u"?";
}

MessageResult& echoHandler(ProcessMessageManager& p, MessageResult& result,
                           NativeStringView arguments) {
    result.setText(nameOf(p) + u"|" + NativeString(arguments));
    return result;
}

MessageResult& staticHandler(ProcessMessageManager&, MessageResult& result, NativeStringView) {
    result.setStatic(kAnswerSuccess);
    return result;
}

MessageResult& recordHandler(ProcessMessageManager& p, MessageResult& result,
                             const MessageRecord& record) {
    result.setText(nameOf(p) + u"|record|" + record.sourceAppletId + u"|" + record.arguments);
    return result;
}

MessageResult& otherResultHandler(ProcessMessageManager&, MessageResult&, NativeStringView) {
    static MessageResult kept;
    kept.setText(u"kept elsewhere");
    return kept;
}

class Routing : public ::testing::Test {
  protected:
    void SetUp() override {
        q7test::HostLogRecorder::clear();
        q7::log::setHostCallback(&q7test::HostLogRecorder::callback);
    }
    void TearDown() override { q7::log::setHostCallback(nullptr); }

    MessageRecord record(const char16_t* method, const char16_t* args) {
        MessageRecord r;
        r.methodName = method;
        r.arguments = args;
        r.sourceAppletId = u"src";
        return r;
    }

    q7test::ThrowawayHome home;
    NamedProcessor processor{u"router"};
};

TEST_F(Routing, NullTargetGetsTheRoutingProcessor) {
    q7::entry::methodTable().add(u"Route.Null", &echoHandler);
    MessageResult result;
    const MessageRecord r = record(u"Route.Null", u"<a/>");
    EXPECT_TRUE(processor.processMessage(MessageView(r), result));
    EXPECT_EQ(result.text, u"router|<a/>");
    EXPECT_EQ(result.staticText, nullptr);
    EXPECT_TRUE(q7test::HostLogRecorder::snapshot().empty());
}

TEST_F(Routing, ObjectTargetGetsThatObject) {
    NamedProcessor target(u"target");
    q7::entry::methodTable().add(u"Route.Object", &echoHandler, &target);
    MessageResult result;
    const MessageRecord r = record(u"Route.Object", u"x");
    EXPECT_TRUE(processor.processMessage(MessageView(r), result));
    EXPECT_EQ(result.text, u"target|x");
}

TEST_F(Routing, StaticAnswersAndAnswersKeptElsewhereReachTheResult) {
    q7::entry::methodTable().add(u"Route.Static", &staticHandler);
    q7::entry::methodTable().add(u"Route.Elsewhere", &otherResultHandler);
    MessageResult result;
    MessageRecord r = record(u"Route.Static", u"");
    EXPECT_TRUE(processor.processMessage(MessageView(r), result));
    EXPECT_EQ(result.staticText, kAnswerSuccess);
    r = record(u"Route.Elsewhere", u"");
    EXPECT_TRUE(processor.processMessage(MessageView(r), result));
    EXPECT_EQ(result.text, u"kept elsewhere");
    EXPECT_EQ(result.staticText, nullptr);
}

TEST_F(Routing, RecordTableGetsTheWholeRecord) {
    q7::entry::recordMethodTable().add(u"Route.Record", &recordHandler);
    MessageResult result;
    const MessageRecord r = record(u"Route.Record", u"<b/>");
    EXPECT_TRUE(processor.processMessage(MessageView(r), result));
    EXPECT_EQ(result.text, u"router|record|src|<b/>");

    NamedProcessor target(u"target");
    q7::entry::recordMethodTable().add(u"Route.RecordObject", &recordHandler, &target);
    const MessageRecord r2 = record(u"Route.RecordObject", u"");
    EXPECT_TRUE(processor.processMessage(MessageView(r2), result));
    EXPECT_EQ(result.text, u"target|record|src|");
}

TEST_F(Routing, MethodTableWinsOverRecordTable) {
    q7::entry::methodTable().add(u"Route.Both", &echoHandler);
    q7::entry::recordMethodTable().add(u"Route.Both", &recordHandler);
    MessageResult result;
    const MessageRecord r = record(u"Route.Both", u"args");
    EXPECT_TRUE(processor.processMessage(MessageView(r), result));
    EXPECT_EQ(result.text, u"router|args");
}

TEST_F(Routing, UnknownAndWrongCaseMethodsLogMethodNotFound) {
    q7::entry::methodTable().add(u"Route.Case", &echoHandler);
    for (const char16_t* method :
         {u"route.case", u"ROUTE.CASE", u"Route.Cas", u"Route.Case ", u""}) {
        q7test::HostLogRecorder::clear();
        MessageResult result;
        result.setText(u"untouched");
        const MessageRecord r = record(method, u"<a/>");
        EXPECT_FALSE(processor.processMessage(MessageView(r), result));
        EXPECT_EQ(result.text, u"untouched");

        const auto lines = q7test::HostLogRecorder::snapshot();
        ASSERT_EQ(lines.size(), 1u);
        const q7test::HostLogLine& line = lines[0];
        EXPECT_EQ(line.level, 20);
        EXPECT_EQ(line.tag, u"Q7PrefsCoreExt");
        EXPECT_EQ(line.component, u"ProcessMessageManager");
        EXPECT_EQ(line.text2, u"");
        EXPECT_EQ(line.text3, u"");
        EXPECT_EQ(line.format, u"MethodNotFound");
        ASSERT_EQ(line.details.size(), 2u);
        EXPECT_EQ(line.details[0], u"WARN: %s message is not defined");
        EXPECT_EQ(line.details[1], method);
    }
}

TEST_F(Routing, UnknownMethodWithoutLogCallbackIsQuiet) {
    q7::log::setHostCallback(nullptr);
    MessageResult result;
    const MessageRecord r = record(u"Route.Nothing", u"");
    EXPECT_FALSE(processor.processMessage(MessageView(r), result));
    EXPECT_TRUE(q7test::HostLogRecorder::snapshot().empty());
}

TEST_F(Routing, DispatchPrefersTheProcessorOfTheTargetInstance) {
    q7::entry::methodTable().add(u"Route.Dispatch", &echoHandler);
    auto owned = std::make_unique<NamedProcessor>(u"instance-7");
    ProcessMessageManager* registered = owned.get();
    q7::entry::processorRegistry().add(u"inst7", std::move(owned));
    ASSERT_EQ(q7::entry::processorRegistry().find(u"inst7"), registered);

    // The registered processor routes by itself; a null-target handler gets it.
    MessageRecord r = record(u"Route.Dispatch", u"a");
    r.targetInstanceId = u"inst7";
    MessageResult result;
    EXPECT_TRUE(processor.dispatch(MessageView(r), result));
    EXPECT_EQ(result.text, u"instance-7|a");

    r.targetInstanceId = u"inst8";
    EXPECT_TRUE(processor.dispatch(MessageView(r), result));
    EXPECT_EQ(result.text, u"router|a");

    // The base finalize destroys the registered processors.
    EXPECT_EQ(processor.finalize(u"bye"), 0);
    EXPECT_TRUE(q7::entry::processorRegistry().empty());
    r.targetInstanceId = u"inst7";
    EXPECT_TRUE(processor.dispatch(MessageView(r), result));
    EXPECT_EQ(result.text, u"router|a");
}

TEST(HandlerTable, OrdinalOrderAndInsertionReplaces) {
    MethodTable table;
    for (const char16_t* name :
         {u"b", u"GetValue", u"a", u"Get", u"\uFF21", u"\U0001F600", u"Z", u"getValue"}) {
        table.add(name, &echoHandler);
    }
    table.add(u"Get", &staticHandler);

    std::vector<NativeString> order;
    for (const auto& [name, entry] : table.entries()) order.push_back(name);
    // Code-unit order: upper case before lower case, a prefix before its extensions, and a
    // surrogate pair (0xD83D...) before U+FF21.
    const std::vector<NativeString> want = {u"Get", u"GetValue", u"Z",          u"a",
                                            u"b",   u"getValue", u"\U0001F600", u"\uFF21"};
    EXPECT_EQ(order, want);
    ASSERT_NE(table.find(u"Get"), nullptr);
    EXPECT_EQ(table.find(u"Get")->handler, &staticHandler);
    EXPECT_EQ(table.find(u"Get")->target, nullptr);
    EXPECT_EQ(table.find(u"GetV"), nullptr);
    EXPECT_EQ(table.find(u"getvalue"), nullptr);
}

TEST(HandlerTable, NamesOfEveryLengthAreFoundAndOnlyThey) {
    // Names whose lengths share a place in the lookup index (1, 33 and 65 units), names of
    // one length that differ in their last unit, and a replaced entry.
    MethodTable table;
    const NativeString names[] = {
        u"a",       NativeString(33, u'a'), NativeString(65, u'a'), u"SetValue", u"GetValue",
        u"ListKeys"};
    for (const NativeString& name : names) table.add(name, &echoHandler);
    table.add(u"GetValue", &staticHandler);
    for (const NativeString& name : names) {
        ASSERT_NE(table.find(name), nullptr) << name.size();
        EXPECT_EQ(table.find(name)->handler, name == u"GetValue" ? &staticHandler : &echoHandler);
    }
    EXPECT_EQ(table.entries().size(), std::size(names));
    for (const NativeString& absent :
         {NativeString(u"b"), NativeString(33, u'b'), NativeString(32, u'a'),
          NativeString(u"GetValuf"), NativeString(u"ListKey"), NativeString()}) {
        EXPECT_EQ(table.find(absent), nullptr) << absent.size();
    }
}

TEST(MessageViewTest, RecordIsCopiedOnceFromTheHostAndNeverFromARecord) {
    HostMessage m{};
    m.version = 2;
    m.targetKind = u"Core";
    m.targetAppletId = m.targetAppletVersion = u"";
    m.targetInstanceId = u"instance";
    m.sourceAppletId = u"source";
    m.sourceAppletVersion = m.sourceInstanceId = u"";
    m.methodName = u"Method";
    m.arguments = u"<q7prefs/>";
    m.extraText = u"extra";
    const MessageView host(m);
    EXPECT_EQ(host.methodName(), u"Method");
    EXPECT_EQ(host.arguments(), u"<q7prefs/>");
    EXPECT_EQ(host.targetInstanceId(), u"instance");
    // The views read the host's texts in place.
    EXPECT_EQ(host.arguments().data(), reinterpret_cast<const char16_t*>(m.arguments));
    const MessageRecord& copy = host.record();
    EXPECT_EQ(&host.record(), &copy);
    EXPECT_EQ(copy.sourceAppletId, u"source");
    EXPECT_EQ(copy.extraText, u"extra");
    EXPECT_EQ(copy.arguments, u"<q7prefs/>");

    MessageRecord own;
    own.methodName = u"Own";
    own.arguments = u"args";
    const MessageView view(own);
    EXPECT_EQ(&view.record(), &own);
    EXPECT_EQ(view.methodName(), u"Own");
    EXPECT_EQ(view.arguments().data(), own.arguments.data());
}

// Measured several units a step: every length, starting at every unit of an aligned
// block, with NULs ahead of the text and other units past its end.
TEST(MessageViewTest, TextsOfEveryLengthAreMeasuredToTheirEnd) {
    for (size_t start = 0; start < 8; ++start) {
        for (size_t length = 0; length < 40; ++length) {
            alignas(16) char16_t units[64] = {};
            for (size_t i = start; i < 64; ++i) units[i] = u'y';
            for (size_t i = 0; i < length; ++i) units[start + i] = u'x';
            units[start + length] = 0;
            const NativeString text(length, u'x');
            HostMessage m{};
            m.targetKind = m.targetAppletId = m.targetAppletVersion = m.targetInstanceId = u"";
            m.sourceAppletId = m.sourceAppletVersion = m.sourceInstanceId = u"";
            m.methodName = text.c_str();
            m.arguments = units + start;
            const MessageView view(m);
            EXPECT_EQ(view.arguments().size(), length) << start;
            EXPECT_EQ(view.arguments().data(), units + start);
            EXPECT_EQ(view.methodName(), text);
        }
    }
}

}  // namespace
