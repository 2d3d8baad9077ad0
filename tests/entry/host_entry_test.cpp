/*
 * Drives hostInitialize, hostProcessMessage and hostFinalize directly, through an accessor that
 * hands them the fixture's processor, and checks the answer, the release function and the log
 * lines of each call. A message runs from the fixture's record through the entry function to a
 * handler registered by name, or to a processor registered for its target instance. The log
 * callback, the method tables, the processor registry and the two globals behind the accessor are
 * shared by the whole process, so SetUp prepares them before a test uses them. Static answers are
 * compared by address, computed ones by text, and a computed answer goes back through the release
 * function that came with it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "entry/host_entry.h"
#include "entry/method_tables.h"
#include "entry/process_message_manager.h"
#include "entry/processor_registry.h"
#include "log/abstract_logger.h"
#include "log/host_log.h"
#include "log/utility_log.h"
#include "support/host_log_recorder.h"
#include "support/test_env.h"

namespace {

using q7test::HostLogRecorder;

// Counts what reaches the processor and keeps the last text as an owned copy, since the view
// passed in need not outlive the call.
class RecordingProcessor : public ProcessMessageManager {
  public:
    int initialize(NativeStringView commandLine, const HostInitRecord& record) override {
        ++initializeCalls;
        lastCommandLine = NativeString(commandLine);
        // The base still runs, so that appletIdentity() is filled from the command line; its
        // result is dropped in favour of the one the test chose.
        ProcessMessageManager::initialize(commandLine, record);
        return initializeResult;
    }
    int finalize(NativeStringView text) override {
        ++finalizeCalls;
        lastText = NativeString(text);
        return 1;
    }

    int initializeCalls = 0;
    int finalizeCalls = 0;
    int initializeResult = 1;
    NativeString lastCommandLine, lastText;
};

// Counting the accessor's calls lets a test show that bad arguments are turned away before the
// processor is even asked for.
int gAccessCalls = 0;
RecordingProcessor* gProcessor = nullptr;
// Valid between SetUp and TearDown, while gProcessor points at the fixture's member.
ProcessMessageManager& access() {
    ++gAccessCalls;
    return *gProcessor;
}

// One handler for both kinds of answer: the argument "static" gives the constant kAnswerSuccess
// itself, and other arguments come back as computed text, including the empty one.
MessageResult& answerWith(ProcessMessageManager&, MessageResult& result,
                          NativeStringView arguments) {
    if (arguments == u"static") {
        result.setStatic(kAnswerSuccess);
    } else {
        result.setText(NativeString(arguments));
    }
    return result;
}

MessageResult& throwing(ProcessMessageManager&, MessageResult&, NativeStringView) {
    throw std::runtime_error("handler failed");
}

// Takes the whole record, as handlers in recordMethodTable() do, because extraText is not part of
// the arguments. The brackets make an empty text visible as "extra=[]".
MessageResult& extraOf(ProcessMessageManager&, MessageResult& result, const MessageRecord& r) {
    result.setText(u"extra=[" + r.extraText + u"]");
    return result;
}

// Does nothing when called: a test needs its address, as a non-null utility logger that
// initialization has to replace.
class NullLogger : public vantu::AbstractLogger {
  public:
    void trace(const char*, ...) override {}
    void trace(const char16_t*, ...) override {}
    void debug(const char*, ...) override {}
    void debug(const char16_t*, ...) override {}
    void info(const char*, ...) override {}
    void info(const char16_t*, ...) override {}
    void warn(const char*, const char*, ...) override {}
    void warn(const char16_t*, const char16_t*, ...) override {}
    void error(const char*, const char*, ...) override {}
    void error(const char16_t*, const char16_t*, ...) override {}
    void fatal(const char*, const char*, ...) override {}
    void fatal(const char16_t*, const char16_t*, ...) override {}
    void log(int32_t, const char*, const char*, const char*, ...) override {}
    void log(int32_t, const char16_t*, const char16_t*, const char16_t*, ...) override {}
    void vlog(int32_t, const char*, const char*, const char*, va_list) override {}
    void vlog(int32_t, const char16_t*, const char16_t*, const char16_t*, va_list) override {}
};

class HostEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        gProcessor = &processor;
        gAccessCalls = 0;
        HostLogRecorder::clear();
        q7::log::setHostCallback(&HostLogRecorder::callback);
        q7::entry::methodTable().add(u"Entry.Answer", &answerWith);
        q7::entry::methodTable().add(u"Entry.Throw", &throwing);
        q7::entry::recordMethodTable().add(u"Entry.Extra", &extraOf);
        // A complete version 2 record that reaches answerWith and yields "computed"; each test
        // changes just the fields it is about. The nine texts must be non-null, or the call would
        // be answered as invalid before any lookup.
        message = HostMessage{};
        message.version = 2;
        message.targetKind = u"Core";
        message.targetAppletId = u"";
        message.targetAppletVersion = u"";
        message.targetInstanceId = u"";
        message.sourceAppletId = u"";
        message.sourceAppletVersion = u"";
        message.sourceInstanceId = u"";
        message.methodName = u"Entry.Answer";
        message.arguments = u"computed";
        message.extraText = u"";
    }
    void TearDown() override {
        q7::log::setHostCallback(nullptr);
        gProcessor = nullptr;
    }

    // The slot starts as a non-null junk value, so a test that finds nullptr there knows the entry
    // function wrote it and did not merely leave it alone.
    const q7_char* process(ReleaseFn& release) {
        release = reinterpret_cast<ReleaseFn>(uintptr_t{1});  // must be overwritten
        return q7::entry::hostProcessMessage(&access, &message, &release);
    }

    q7test::ThrowawayHome home;
    RecordingProcessor processor;
    HostMessage message{};
};

TEST_F(HostEntry, InitializeWithNullArgumentsDoesNothing) {
    const HostInitRecord record{0, nullptr, &HostLogRecorder::callback, 0, 0};
    EXPECT_EQ(q7::entry::hostInitialize(&access, nullptr, &record), 0);
    EXPECT_EQ(q7::entry::hostInitialize(&access, u"<CommandLineArguments/>", nullptr), 0);
    EXPECT_EQ(gAccessCalls, 0);
    EXPECT_EQ(processor.initializeCalls, 0);
    EXPECT_TRUE(HostLogRecorder::snapshot().empty());
}

TEST_F(HostEntry, InitializeStoresTheCallbackLogsAndForwards) {
    // SetUp has already installed this callback; clearing it first means that finding it below
    // proves hostInitialize stored it.
    q7::log::setHostCallback(nullptr);
    NullLogger earlier;
    q7::log::setUtilityLogger(&earlier);
    const HostInitRecord record{0, nullptr, &HostLogRecorder::callback, 0, 0};
    const char16_t* commandLine =
        u"<CommandLineArguments><appletID>a</appletID>"
        u"</CommandLineArguments>";
    // Neither the default 1 nor the 0 given for null arguments, so a 7 can come from the processor
    // alone.
    processor.initializeResult = 7;

    EXPECT_EQ(q7::entry::hostInitialize(&access, commandLine, &record), 7);
    EXPECT_EQ(q7::log::hostCallback(), &HostLogRecorder::callback);
    EXPECT_EQ(q7::log::utilityLogger(), nullptr);
    EXPECT_EQ(processor.initializeCalls, 1);
    EXPECT_EQ(processor.lastCommandLine, commandLine);
    EXPECT_EQ(processor.appletIdentity().appletID, u"a");

    // Only the first line is pinned down, which leaves room for further lines during
    // initialization. The format keeps its "%s" while the message has the command line filled in.
    const auto lines = HostLogRecorder::snapshot();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].level, 30);
    EXPECT_EQ(lines[0].tag, u"Q7PrefsCoreExt");
    EXPECT_EQ(lines[0].component, u"");
    EXPECT_EQ(lines[0].format, u"Initialize called: %s");
    EXPECT_EQ(lines[0].message, NativeString(u"Initialize called: ") + commandLine);
}

TEST_F(HostEntry, InitializeStoresANullCallbackToo) {
    const HostInitRecord record{};
    EXPECT_EQ(q7::entry::hostInitialize(&access, u"<CommandLineArguments/>", &record), 1);
    EXPECT_EQ(q7::log::hostCallback(), nullptr);
    // Nothing reaches the earlier callback any more, not even an unknown method.
    message.methodName = u"Entry.Unknown";
    ReleaseFn release;
    EXPECT_EQ(NativeString(process(release)), u"");
    EXPECT_TRUE(HostLogRecorder::snapshot().empty());
}

TEST_F(HostEntry, MessagesMissingATextAreInvalidArguments) {
    const q7_char* HostMessage::*const fields[] = {
        &HostMessage::targetKind,          &HostMessage::targetAppletId,
        &HostMessage::targetAppletVersion, &HostMessage::targetInstanceId,
        &HostMessage::sourceAppletId,      &HostMessage::sourceAppletVersion,
        &HostMessage::sourceInstanceId,    &HostMessage::methodName,
        &HostMessage::arguments,
    };
    for (auto field : fields) {
        // A fresh copy each time, so exactly one text is null per call.
        HostMessage broken = message;
        broken.*field = nullptr;
        ReleaseFn release = reinterpret_cast<ReleaseFn>(uintptr_t{1});
        const q7_char* answer = q7::entry::hostProcessMessage(&access, &broken, &release);
        EXPECT_EQ(NativeString(answer), u"InvalidArguments");
        EXPECT_EQ(answer, kAnswerInvalidArguments);
        EXPECT_EQ(release, nullptr);
    }
    ReleaseFn release = reinterpret_cast<ReleaseFn>(uintptr_t{1});
    EXPECT_EQ(q7::entry::hostProcessMessage(&access, nullptr, &release), kAnswerInvalidArguments);
    EXPECT_EQ(release, nullptr);
    // With no release slot either, the answer must come without a write through the null pointer.
    EXPECT_EQ(q7::entry::hostProcessMessage(&access, nullptr, nullptr), kAnswerInvalidArguments);
    // A null extraText is not one of the nine: it counts as empty.
    message.extraText = nullptr;
    message.methodName = u"Entry.Extra";
    const q7_char* answer = process(release);
    EXPECT_EQ(NativeString(answer), u"extra=[]");
    ASSERT_NE(release, nullptr);
    EXPECT_TRUE(release(answer));
    // The eleven rejected calls (nine null texts, two null messages) never reached the accessor;
    // the one count belongs to Entry.Extra.
    EXPECT_EQ(gAccessCalls, 1);
    EXPECT_TRUE(HostLogRecorder::snapshot().empty());
}

TEST_F(HostEntry, StaticEmptyAndComputedAnswers) {
    ReleaseFn release;
    message.arguments = u"static";
    EXPECT_EQ(process(release), kAnswerSuccess);
    EXPECT_EQ(release, nullptr);

    // The handler sets an empty computed text here, yet the answer is the shared kAnswerEmpty with
    // nothing to release.
    message.arguments = u"";
    const q7_char* empty = process(release);
    EXPECT_EQ(empty, kAnswerEmpty);
    EXPECT_EQ(release, nullptr);

    message.arguments = u"a computed answer";
    const q7_char* computed = process(release);
    ASSERT_NE(release, nullptr);
    // The answer is a copy of its own, not the host's argument pointer handed back.
    EXPECT_NE(computed, message.arguments);
    EXPECT_EQ(NativeString(computed), u"a computed answer");
    EXPECT_TRUE(release(computed));
    EXPECT_TRUE(release(nullptr));

    // A null release slot still gets a usable answer; a computed one cannot be handed
    // over without it, so none is allocated (LeakSanitizer would see it).
    message.arguments = u"static";
    EXPECT_EQ(q7::entry::hostProcessMessage(&access, &message, nullptr), kAnswerSuccess);
    message.arguments = u"";
    EXPECT_EQ(q7::entry::hostProcessMessage(&access, &message, nullptr), kAnswerEmpty);
    message.arguments = u"a computed answer";
    EXPECT_EQ(q7::entry::hostProcessMessage(&access, &message, nullptr), kAnswerInvalidArguments);
}

TEST_F(HostEntry, ExtraTextOfOlderRecordsIsNeverRead) {
    message.methodName = u"Entry.Extra";
    // Not null but not readable either: a null check would not stop a read here, so the version
    // has to be tested before the pointer is followed.
    message.extraText = reinterpret_cast<const q7_char*>(uintptr_t{0x8});
    message.version = 1;
    ReleaseFn release;
    const q7_char* answer = process(release);
    EXPECT_EQ(NativeString(answer), u"extra=[]");
    release(answer);

    message.version = 2;
    message.extraText = u"seen";
    answer = process(release);
    EXPECT_EQ(NativeString(answer), u"extra=[seen]");
    release(answer);
}

TEST_F(HostEntry, UnknownAndEmptyMethodsGetTheStaticEmptyAnswer) {
    // "entry.answer" differs from the registered name in case alone, which shows that the lookup
    // is case-sensitive.
    for (const char16_t* method : {u"entry.answer", u""}) {
        HostLogRecorder::clear();
        message.methodName = method;
        ReleaseFn release;
        EXPECT_EQ(process(release), kAnswerEmpty);
        EXPECT_EQ(release, nullptr);
        const auto lines = HostLogRecorder::snapshot();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].format, u"MethodNotFound");
        ASSERT_EQ(lines[0].details.size(), 2u);
        EXPECT_EQ(lines[0].details[1], method);
    }
}

TEST_F(HostEntry, AThrowingHandlerIsAnsweredWithFailure) {
    message.methodName = u"Entry.Throw";
    ReleaseFn release;
    // The exception stops at the entry function and becomes a static answer, instead of unwinding
    // into the host.
    EXPECT_EQ(process(release), kAnswerFailure);
    EXPECT_EQ(release, nullptr);
}

TEST_F(HostEntry, ARegisteredInstanceGetsItsMessages) {
    // Overrides processMessage itself, so the method tables are bypassed: Entry.Answer would have
    // given "computed", and the "other:" prefix proves which processor was chosen.
    class Other : public ProcessMessageManager {
      public:
        bool processMessage(const MessageView& message, MessageResult& result) override {
            result.setText(u"other:" + message.record().methodName);
            return true;
        }
    };
    q7::entry::processorRegistry().add(u"other-instance", std::make_unique<Other>());
    message.targetInstanceId = u"other-instance";
    ReleaseFn release;
    const q7_char* answer = process(release);
    EXPECT_EQ(NativeString(answer), u"other:Entry.Answer");
    release(answer);
    // The registry owns the processor and outlives the test, and TearDown does not empty it, so
    // the entry is removed here, after the answer has been released.
    q7::entry::processorRegistry().clear();
}

TEST_F(HostEntry, Finalize) {
    EXPECT_EQ(q7::entry::hostFinalize(&access, nullptr), 0);
    EXPECT_EQ(gAccessCalls, 0);
    EXPECT_TRUE(HostLogRecorder::snapshot().empty());

    EXPECT_EQ(q7::entry::hostFinalize(&access, u"closing"), 1);
    EXPECT_EQ(processor.finalizeCalls, 1);
    EXPECT_EQ(processor.lastText, u"closing");
    const auto lines = HostLogRecorder::snapshot();
    // RecordingProcessor::finalize logs nothing and skips the base, so this single line is the
    // entry function's own.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 30);
    EXPECT_EQ(lines[0].message, u"Finalize called: closing");
}

}  // namespace
