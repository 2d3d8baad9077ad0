#include <gtest/gtest.h>

#include "api_host/host_process.h"

namespace {

using q7test::HostRun;
using q7test::runPrefsHost;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class PrefsHost : public ::testing::Test {
  protected:
    // The fixture extension, built once per test that asks for it.
    const std::string& fake() {
        if (fakeLibrary.empty())
            fakeLibrary = q7test::buildFakeExtension(home);
        EXPECT_FALSE(fakeLibrary.empty()) << "the fixture extension did not build";
        return fakeLibrary;
    }
    HostRun withFake(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {"--library", fake()});
        return runPrefsHost(home, args, input);
    }

    q7test::ThrowawayHome home;
    std::string fakeLibrary;
};

TEST_F(PrefsHost, HelpExplainsFlagsVerbsAndAnExample) {
    for (const char* flag : {"--help", "-h"}) {
        const HostRun run = runPrefsHost(home, {flag});
        EXPECT_EQ(run.status, 0);
        for (const char* part :
             {"prefs-host", "--library", "--applet-id", "--applet-version", "--instance-id",
              "--applet-dir", "--high-dpi", "--relative", "-v", "call METHOD [ARGUMENTS-XML]",
              "run [--json] [--echo] FILE|-", "Exit status", "Example"}) {
            EXPECT_TRUE(contains(run.out, part)) << part;
        }
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(PrefsHost, UsageErrorsExitWithTwo) {
    q7test::writeText(home.root() + "/nested.txt", "run " + home.root() + "/nested.txt\n");
    q7test::writeText(home.root() + "/quote.txt", "call \"Echo\n");
    q7test::writeText(home.root() + "/unknown.txt", "frobnicate\n");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"--no-such-flag", "x", "call", "M"},
        {"call"},
        {"call", "M", "<a/>", "extra"},
        {"run"},
        {"run", home.root() + "/missing.txt"},
        {"run", home.root() + "/nested.txt"},
        {"run", home.root() + "/quote.txt"},
        {"run", home.root() + "/unknown.txt"},
        {"--library"},
        {"--library", home.root() + "/missing.so", "call", "M"},
    };
    for (const auto& args : cases) {
        const HostRun run = runPrefsHost(home, args);
        std::string joined;
        for (const std::string& a : args) joined += a + " ";
        EXPECT_EQ(run.status, 2) << joined;
        EXPECT_TRUE(contains(run.err, "prefs-host: ")) << joined << run.err;
    }
}

TEST_F(PrefsHost, CallsTheBuiltLibrary) {
    // No processor answers this method: the answer is the empty text, as a host gets it,
    // but the tool says so and fails.
    const HostRun run = runPrefsHost(home, {"call", "NoSuchMethod", "<q7prefs/>"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "\n");
    EXPECT_EQ(run.err, "prefs-host: the extension has no method \"NoSuchMethod\"\n");
}

TEST_F(PrefsHost, VerboseShowsTheLibrarysLogCalls) {
    const HostRun run = runPrefsHost(
        home, {"-v", "--applet-id", "a<b&c", "--applet-version", "1.0", "--instance-id", "i",
               "--applet-dir", "/x", "--high-dpi", "1", "call", "getvalue"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err,
                         "30 Q7PrefsCoreExt : Initialize called: <CommandLineArguments>"
                         "<appletID>a&lt;b&amp;c</appletID>"
                         "<appletVersion>1.0</appletVersion>"
                         "<appletInstanceID>i</appletInstanceID>"
                         "<appletDIR>/x</appletDIR>"
                         "<isHighDPI>1</isHighDPI></CommandLineArguments>\n"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "20 Q7PrefsCoreExt ProcessMessageManager: MethodNotFound\n"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "30 Q7PrefsCoreExt : Finalize called: prefs-host\n")) << run.err;

    // Without -v only what went wrong is said.
    const HostRun quiet = runPrefsHost(home, {"call", "getvalue"});
    EXPECT_EQ(quiet.err, "prefs-host: the extension has no method \"getvalue\"\n");
}

TEST_F(PrefsHost, LogCallbackFormatsItsArguments) {
    const HostRun run = withFake({"-v", "call", "Log"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.err, "20 FakeExt Log: args and 42\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "30 FakeExt Init: initialize: <CommandLineArguments>"))
        << run.err;
}

TEST_F(PrefsHost, AnswersAndExitStatus) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status;
        std::string releases;
    } const cases[] = {
        {{"call", "Echo", "<a>1</a>"}, "<a>1</a>\n", 0, "allocated=1 released=1 bad=0"},
        {{"call", "Echo"}, "\n", 0, "allocated=1 released=1 bad=0"},
        {{"call", "Static"}, "Success\n", 0, "allocated=0 released=0 bad=0"},
        {{"call", "Fail"}, "Failure\n", 1, "allocated=0 released=0 bad=0"},
        {{"call", "Invalid"}, "InvalidArguments\n", 1, "allocated=0 released=0 bad=0"},
        {{"call", "Lines"}, "one\ntwo\n", 0, "allocated=1 released=1 bad=0"},
    };
    for (const Case& c : cases) {
        const HostRun run = withFake(c.args);
        EXPECT_EQ(run.out, c.out) << c.args[1];
        EXPECT_EQ(run.status, c.status) << c.args[1];
        EXPECT_TRUE(contains(run.err, "fake: " + c.releases)) << c.args[1] << run.err;
    }
}

TEST_F(PrefsHost, RunsARequestFileInOneProcess) {
    const std::string file = home.root() + "/session.txt";
    q7test::writeText(file,
                      "# a comment\n"
                      "\n"
                      "Echo\t<a>tab\tinside</a>\n"
                      "Lines\t\r\n"
                      "call Echo \"<b> spaced </b>\"\n"
                      "call Static\n"
                      "Echo\t\n");
    const HostRun run = withFake({"run", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "<a>tab\tinside</a>\n"
              "one\\ntwo\n"
              "<b> spaced </b>\n"
              "Success\n"
              "\n");
    // One process: the extension saw every allocated answer released once.
    EXPECT_TRUE(contains(run.err, "fake: allocated=4 released=4 bad=0")) << run.err;
}

TEST_F(PrefsHost, RunsRequestsFromStdin) {
    const HostRun run = withFake({"run", "-"}, "Echo\tfirst\nFail\t\nEcho\tlast\n");
    EXPECT_EQ(run.out, "first\nFailure\nlast\n");
    EXPECT_EQ(run.status, 1);
}

TEST_F(PrefsHost, ABadLineEndsWithTwoButTheOthersAreAnswered) {
    const HostRun run = withFake({"run", "-"}, "Echo\tbefore\nnope\nFail\t\nEcho\tafter\n");
    EXPECT_EQ(run.out, "before\nFailure\nafter\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(contains(run.err, "prefs-host: stdin:2: unknown verb \"nope\"")) << run.err;
}

TEST_F(PrefsHost, AnswersGetAppletRelationFromTheFlag) {
    struct Case {
        std::vector<std::string> flags;
        std::string out;
    } const cases[] = {
        {{"--relative", "rel.app:3.1"},
         "<relation><relative_name>rel.app</relative_name>"
         "<relative_version>3.1</relative_version></relation>\n"},
        {{"--relative=solo"},
         "<relation><relative_name>solo</relative_name>"
         "<relative_version></relative_version></relation>\n"},
        {{"--relative", "a<b:1&2"},
         "<relation><relative_name>a&lt;b</relative_name>"
         "<relative_version>1&amp;2</relative_version></relation>\n"},
        {{}, "\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.flags;
        args.insert(args.end(), {"call", "Relation"});
        const HostRun run = withFake(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_FALSE(contains(run.err, "did not release")) << run.err;
    }
    const HostRun verbose = withFake({"-v", "--relative", "r:1", "call", "Relation"});
    EXPECT_TRUE(contains(verbose.err, "send Core GetAppletRelation")) << verbose.err;
}

}  // namespace
