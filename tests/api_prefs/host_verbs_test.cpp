// The friendly verbs of prefs-host against the real library, and the demo session that
// scripts/run plays.
#include <gtest/gtest.h>

#include <sstream>

#include "api_host/host_process.h"

namespace {

using q7test::HostRun;
using q7test::runPrefsHost;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string prefsFile(const q7test::ThrowawayHome& home, const std::string& name) {
    return q7test::readText(home.prefsFolder() + "/" + name);
}

TEST(HostVerbs, EachVerbSendsItsMethodWithEscapedValues) {
    q7test::ThrowawayHome home;
    const HostRun run = runPrefsHost(home, {"run", "-"},
                                     "set App \"a<b & 'c'\" \"x\"\"y\" --global\n"
                                     "get App \"a<b & 'c'\" --global\n"
                                     "set App later \"</value><value>\" --no-persist --global\n"
                                     "save App --global\n"
                                     "clear App --global\n"
                                     "get App later --global\n"
                                     "get App missing --default \"<none>\" --global\n"
                                     "get App missing2 --default=d2 --global\n"
                                     "person P1\n"
                                     "set App mine v\n"
                                     "get App mine\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> expected = {
        "Success", "xy", "Success", "Success", "", "</value><value>",
        "<none>",  "d2", "Success", "Success", "v"};
    EXPECT_EQ(lines(run.out), expected);
    const std::string global = prefsFile(home, "App.default.prefs");
    EXPECT_NE(global.find("key=\"a&lt;b &amp; 'c'\""), std::string::npos) << global;
    EXPECT_NE(global.find("&lt;/value&gt;&lt;value&gt;"), std::string::npos) << global;
    EXPECT_NE(prefsFile(home, "App.P1.prefs").find(">v<"), std::string::npos);
}

TEST(HostVerbs, AnExpectedFailureKeepsTheStatusClean) {
    q7test::ThrowawayHome home;
    // No person yet: the person's value is queued and answered Failure.
    HostRun run = runPrefsHost(home, {"run", "-"}, "! set App k v\nperson P\nget App k\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.out), (std::vector<std::string>{"Failure", "Success", "v"}));
    // A request meant to fail that succeeds is a failure of the session.
    run = runPrefsHost(home, {"run", "-"}, "! set App k v --global\n");
    EXPECT_EQ(run.status, 1);
    // Without the mark a Failure answer fails the session.
    run = runPrefsHost(home, {"set", "App", "k", "v"});
    EXPECT_EQ(run.out, "Failure\n");
    EXPECT_EQ(run.status, 1);
}

TEST(HostVerbs, MalformedVerbsAreUsageErrors) {
    q7test::ThrowawayHome home;
    const std::vector<std::vector<std::string>> cases = {
        {"get", "App"},
        {"get", "App", "k", "--default"},
        {"get", "App", "k", "--no-persist"},
        {"set", "App", "k"},
        {"set", "App", "k", "v", "--bogus"},
        {"save"},
        {"clear", "App", "extra"},
        {"person"},
    };
    for (const auto& words : cases) {
        const HostRun run = runPrefsHost(home, words);
        EXPECT_EQ(run.status, 2) << words.front() << ": " << run.err;
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(q7test::exists(home.prefsFolder()));
}

TEST(HostVerbs, TheDemoSessionPlaysCleanly) {
    q7test::ThrowawayHome home;
    const HostRun run =
        runPrefsHost(home, {"-v", "--applet-id", "DemoApplet", "run",
                            std::string(Q7_TEST_SOURCE_DIR) + "/scripts/demo-session.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string store = home.dataHome() + "/Zelbo/Vantu/vlt.db";
    const std::vector<std::string> expected = {"Success",
                                               "dark blue",
                                               "Success",
                                               "12",
                                               "Success",
                                               "Failure",
                                               "Success",
                                               "Hello, Ana",
                                               "",
                                               "Hello, Ana",
                                               "12",
                                               "not set yet",
                                               "Success",
                                               "",
                                               "tok-4711-demo",
                                               "location: " + store,
                                               "user-specific identity: off",
                                               "integrity: ok",
                                               "rows: 2",
                                               "rows no key of this machine and user opens: 0",
                                               "  vlt_data_v2: VRMT | DemoApp | default.apiToken",
                                               "  vlt_data: VRMT | DemoApp | default.apiToken"};
    EXPECT_EQ(lines(run.out), expected);
    EXPECT_NE(run.err.find("Inside SetPersonGuid"), std::string::npos);
    const std::string global = prefsFile(home, "DemoApp.default.prefs");
    EXPECT_NE(global.find(">dark blue<"), std::string::npos);
    EXPECT_NE(global.find(">12<"), std::string::npos);
    EXPECT_EQ(global.find("tok-4711"), std::string::npos);
    EXPECT_EQ(q7test::readText(store).find("tok-4711"), std::string::npos);
}

TEST(HostVerbs, TheStoreVerbShowsAddressesButNoValue) {
    q7test::ThrowawayHome home;
    HostRun run = runPrefsHost(home, {"store"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("integrity: no store"), std::string::npos) << run.out;
    run = runPrefsHost(home, {"set", "App", "k", "hidden value", "--encrypted", "--global"});
    EXPECT_EQ(lines(run.out), std::vector<std::string>{"Success"});
    run = runPrefsHost(home, {"get", "App", "k", "--encrypted", "--global"});
    EXPECT_EQ(lines(run.out), std::vector<std::string>{"hidden value"});
    run = runPrefsHost(home, {"store"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  vlt_data_v2: VRMT | App | default.k\n"), std::string::npos);
    EXPECT_EQ(run.out.find("hidden"), std::string::npos);
    EXPECT_EQ(run.err.find("hidden"), std::string::npos);
    EXPECT_NE(run.out.find("rows no key of this machine and user opens: 0\n"), std::string::npos)
        << run.out;

    // A damaged store: the check says so and the verb fails, and nothing is repaired.
    const std::string store = home.dataHome() + "/Zelbo/Vantu/vlt.db";
    ASSERT_TRUE(q7test::writeText(store, std::string(4096, 'x')));
    run = runPrefsHost(home, {"store"});
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out.find("integrity: ok"), std::string::npos) << run.out;
    EXPECT_EQ(q7test::readText(store), std::string(4096, 'x'));
}

}  // namespace
