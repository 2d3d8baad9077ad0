/*
 * Drives the library's three entry points inside the test process and compares the answer text,
 * the release pointer and the recorded log lines with what a host may rely on. The fixture stores
 * or drops the log callback through initialize, Message builds the request record, and
 * HostLogRecorder collects what the callback receives. The callback outlives a test, so the order
 * in SetUp matters: silence the library first, then empty the recorder. The last test leaves the
 * fixture aside and asks nm which symbols the built library offers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "q7prefs/host_api.h"
#include "support/host_log_recorder.h"
#include "support/test_env.h"

namespace {

using q7test::HostLogRecorder;

// The record m borrows pointers into method and args of the same object. A copied Message would
// therefore still point at the original's text, so build it in place and keep it alive for the
// whole processMessage call.
struct Message {
    explicit Message(const std::u16string& method, const std::u16string& args = u"")
        : method(method), args(args) {
        m.version = 2;
        m.targetKind = u"Core";
        m.targetAppletId = m.targetAppletVersion = m.targetInstanceId = u"";
        m.sourceAppletId = m.sourceAppletVersion = m.sourceInstanceId = u"";
        // Without this-> the name would mean the constructor parameter, whose text may be a
        // temporary that is gone once the declaration ends.
        m.methodName = this->method.c_str();
        m.arguments = this->args.c_str();
        m.flag2 = 1;
        m.extraText = u"";
    }
    std::u16string method, args;
    HostMessage m{};
};

class Exports : public ::testing::Test {
  protected:
    // Each case starts without a stored log callback or manager, whatever ran before it
    // in this process: a callback stored by initialize stays stored by design.
    void SetUp() override {
        // The null callback in this record replaces the one an earlier test may have stored.
        HostInitRecord silent{};
        ASSERT_EQ(initialize(u"<CommandLineArguments/>", &silent), 1);
        ASSERT_EQ(finalize(u"reset"), 1);
        HostLogRecorder::clear();
    }

    // An ASSERT in a helper ends only the helper: when initialize fails here the failure is
    // reported, but the calling test goes on.
    void initializeWithRecorder() {
        record.logCallback = &HostLogRecorder::callback;
        ASSERT_EQ(initialize(u"<CommandLineArguments><appletID>t</appletID>"
                             u"</CommandLineArguments>",
                             &record),
                  1);
        // A successful initialize logs a line of its own. Left in the recorder, it would break the
        // tests that expect an empty log afterwards.
        HostLogRecorder::clear();
    }

    q7test::ThrowawayHome home;
    HostInitRecord record{};
};

TEST_F(Exports, NullArgumentsAreRefusedWithoutALogLine) {
    // Not even a log callback stored by an earlier initialize hears of them.
    initializeWithRecorder();
    EXPECT_EQ(initialize(nullptr, &record), 0);
    EXPECT_EQ(initialize(u"<CommandLineArguments/>", nullptr), 0);
    EXPECT_EQ(finalize(nullptr), 0);
    // The made-up value 1 stands in the slot so that nullptr afterwards proves the call wrote to
    // it, rather than left it alone.
    ReleaseFn release = reinterpret_cast<ReleaseFn>(uintptr_t{1});
    const q7_char* answer = processMessage(nullptr, &release);
    EXPECT_EQ(std::u16string(answer), u"InvalidArguments");
    EXPECT_EQ(release, nullptr);

    Message broken(u"GetValue");
    // The constructor has pointed arguments at an empty text, so the null must be set afterwards.
    broken.m.arguments = nullptr;
    release = reinterpret_cast<ReleaseFn>(uintptr_t{1});
    EXPECT_EQ(std::u16string(processMessage(&broken.m, &release)), u"InvalidArguments");
    EXPECT_EQ(release, nullptr);
    EXPECT_TRUE(HostLogRecorder::snapshot().empty());
}

// A refused initialize must not keep the callback from its record. The unknown method serves as
// the probe: with a callback stored it would log a MethodNotFound line, so an empty recorder shows
// that none was kept.
TEST_F(Exports, NullCommandLineIsRefusedEvenWithALogCallback) {
    record.logCallback = &HostLogRecorder::callback;
    EXPECT_EQ(initialize(nullptr, &record), 0);
    Message unknown(u"NoSuchMethod");
    ReleaseFn release;
    processMessage(&unknown.m, &release);
    EXPECT_TRUE(HostLogRecorder::snapshot().empty());
}

TEST_F(Exports, InitializeLogsAndSucceeds) {
    record.logCallback = &HostLogRecorder::callback;
    EXPECT_EQ(initialize(u"<CommandLineArguments/>", &record), 1);
    // Only the first line here and the last line after finalize are pinned down; lines in between
    // are allowed.
    const auto lines = HostLogRecorder::snapshot();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].level, 30);
    EXPECT_EQ(lines[0].tag, u"Q7PrefsCoreExt");
    EXPECT_EQ(lines[0].message, u"Initialize called: <CommandLineArguments/>");
    EXPECT_EQ(finalize(u"end"), 1);
    EXPECT_EQ(HostLogRecorder::snapshot().back().message, u"Finalize called: end");
}

TEST_F(Exports, VersionOneRecordsKeepTheirGarbageExtraText) {
    initializeWithRecorder();
    Message old(u"NoSuchMethod");
    old.m.version = 1;
    // Address 1 cannot be read, so a library that looked at extraText despite version 1 would
    // crash here instead of giving the empty answer.
    old.m.extraText = reinterpret_cast<const q7_char*>(uintptr_t{0x1});
    ReleaseFn release = reinterpret_cast<ReleaseFn>(uintptr_t{1});
    const q7_char* answer = processMessage(&old.m, &release);
    EXPECT_EQ(std::u16string(answer), u"");
    EXPECT_EQ(release, nullptr);
}

// Method names are matched by exact case: getvalue and GETVALUE are as unknown as NoSuchMethod or
// an empty name. The recorder is emptied in each round, so the size check means one line per call.
TEST_F(Exports, UnknownAndWrongCaseMethodsAnswerEmptyAndLog) {
    initializeWithRecorder();
    for (const char16_t* method : {u"getvalue", u"GETVALUE", u"NoSuchMethod", u""}) {
        HostLogRecorder::clear();
        Message message(method, u"<q7prefs><appID>a</appID><key>k</key></q7prefs>");
        ReleaseFn release = reinterpret_cast<ReleaseFn>(uintptr_t{1});
        const q7_char* answer = processMessage(&message.m, &release);
        EXPECT_EQ(std::u16string(answer), u"");
        EXPECT_EQ(release, nullptr);
        const auto lines = HostLogRecorder::snapshot();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, 20);
        EXPECT_EQ(lines[0].tag, u"Q7PrefsCoreExt");
        EXPECT_EQ(lines[0].component, u"ProcessMessageManager");
        EXPECT_EQ(lines[0].text2, u"");
        EXPECT_EQ(lines[0].text3, u"");
        EXPECT_EQ(lines[0].format, u"MethodNotFound");
        // The message template and its argument reach the host apart: for getvalue, details holds
        // the text with %s still in it, then getvalue.
        ASSERT_EQ(lines[0].details.size(), 2u);
        EXPECT_EQ(lines[0].details[0], u"WARN: %s message is not defined");
        EXPECT_EQ(lines[0].details[1], method);
    }
}

TEST_F(Exports, StaticAnswersComeWithoutAReleaseFunction) {
    initializeWithRecorder();
    ReleaseFn release = reinterpret_cast<ReleaseFn>(uintptr_t{1});
    const q7_char* invalid = processMessage(nullptr, &release);
    EXPECT_EQ(release, nullptr);
    // This compares addresses, not texts: the same pointer twice shows that a constant is handed
    // out, which the host must not free.
    EXPECT_EQ(processMessage(nullptr, &release), invalid);

    Message unknown(u"NoSuchMethod");
    release = reinterpret_cast<ReleaseFn>(uintptr_t{1});
    const q7_char* empty = processMessage(&unknown.m, &release);
    EXPECT_EQ(release, nullptr);
    EXPECT_EQ(processMessage(&unknown.m, &release), empty);
    // A null release slot is accepted. A computed answer cannot be handed over without
    // one, so nothing is allocated for it (LeakSanitizer would see it).
    EXPECT_EQ(std::u16string(processMessage(&unknown.m, nullptr)), u"");
    Message get(u"GetValue",
                u"<q7prefs><appID>a</appID><key>k</key><default>d</default></q7prefs>");
    // Again a comparison of addresses: without a slot this valid request gets the very pointer a
    // null message gets, while the next call, with a slot, answers d.
    EXPECT_EQ(processMessage(&get.m, nullptr), processMessage(nullptr, nullptr));
    const q7_char* computed = processMessage(&get.m, &release);
    EXPECT_EQ(std::u16string(computed), u"d");
    ASSERT_NE(release, nullptr);
    EXPECT_TRUE(release(computed));
}

TEST_F(Exports, NullLogCallbackMeansSilence) {
    initializeWithRecorder();
    // The second initialize carries a null callback, which must displace the recorder stored just
    // before.
    HostInitRecord silent{};
    EXPECT_EQ(initialize(u"<CommandLineArguments/>", &silent), 1);
    Message unknown(u"NoSuchMethod");
    ReleaseFn release;
    EXPECT_EQ(std::u16string(processMessage(&unknown.m, &release)), u"");
    EXPECT_EQ(finalize(u"quiet"), 1);
    EXPECT_TRUE(HostLogRecorder::snapshot().empty());
}

// SetUp ends with a finalize, so this one finds nothing initialized.
TEST_F(Exports, FinalizeWithoutInitializeSucceeds) {
    EXPECT_EQ(finalize(u"early"), 1);
}

TEST_F(Exports, HugeAndMalformedTextsAreHandled) {
    initializeWithRecorder();
    // This makes 16,777,216 UTF-16 units, 32 MiB. The replacement swaps nine characters for nine,
    // giving an element that opens and never closes.
    std::u16string huge(16u << 20, u'x');
    huge.replace(0, 9, u"<q7prefs>");
    Message big(u"GetValue", huge);
    big.m.targetInstanceId = huge.c_str();
    ReleaseFn release;
    const q7_char* answer = processMessage(&big.m, &release);
    ASSERT_NE(answer, nullptr);
    // Either kind of answer will do, constant or computed; a computed one has to be given back.
    if (release) {
        EXPECT_TRUE(release(answer));
    }

    // Surrogates without their partners: a high one followed by b, then two low ones. This is not
    // valid UTF-16, yet it must pass through unchanged.
    const std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00), char16_t(0xDFFF)};
    Message odd(lone, u"<q7prefs><appID>" + lone + u"</appID></q7prefs>");
    odd.m.sourceAppletId = lone.c_str();
    odd.m.extraText = lone.c_str();
    answer = processMessage(&odd.m, &release);
    ASSERT_NE(answer, nullptr);
    if (release) {
        EXPECT_TRUE(release(answer));
    }
    // The odd text was also the method name, so the last line is its MethodNotFound report, with
    // the lone surrogates intact in details[1].
    const auto lines = HostLogRecorder::snapshot();
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back().details.size(), 2u);
    EXPECT_EQ(lines.back().details[1], lone);

    EXPECT_EQ(initialize(lone.c_str(), &record), 1);
    EXPECT_EQ(initialize(huge.c_str(), &record), 1);
}

// Eight threads send 200 requests each, 1600 calls that share one stored callback. The answers are
// not compared; the test wants the calls to finish and the log to have been reached.
TEST_F(Exports, ConcurrentMessagesAreServed) {
    initializeWithRecorder();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                Message message(u"NoSuchMethod");
                ReleaseFn release;
                const q7_char* answer = processMessage(&message.m, &release);
                if (release)
                    release(answer);
            }
        });
    }
    // The recorder is read only after all threads have ended.
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(HostLogRecorder::snapshot().empty());
}

TEST(ExportTable, ExactlyTheThreeEntryPoints) {
    const std::string command = std::string("nm -D --defined-only '") + Q7_TEST_LIBRARY + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A line of nm output is address, type and name; shorter lines are skipped. A version
        // suffix is cut at the @, and a name without one stays whole because substr then gets
        // npos.
        if (fields >> address >> type >> name)
            names.insert(name.substr(0, name.find('@')));
    }
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(names, (std::set<std::string>{"initialize", "processMessage", "finalize"}));
}

}  // namespace
