// Two host processes on one Windows profile: an encrypted value written by the first is
// read by the second, so the keys that each derives from the machine (the management
// service's facts, the disk serials, the user name) agree from one run to the next; the
// store file holds cipher text only.
#include <gtest/gtest.h>

#include "api_host/host_process.h"

namespace {

using q7test::HostRun;
using q7test::runPrefsHost;

TEST(WindowsProcesses, AnEncryptedValueCrossesProcessesAsCipherText) {
    q7test::ThrowawayHome home;
    HostRun run =
        runPrefsHost(home, {"set", "App", "token", "tok-4711", "--global", "--encrypted"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Success\n");
    run = runPrefsHost(home, {"get", "App", "token", "--global", "--encrypted"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "tok-4711\n");

    const std::string store = q7test::readText(home.prefsFolder() + "/vlt.db");
    ASSERT_FALSE(store.empty());
    EXPECT_EQ(store.find("tok-4711"), std::string::npos);
    // Nothing of it in a clear file either.
    EXPECT_FALSE(q7test::exists(home.prefsFolder() + "/App.default.prefs") &&
                 q7test::readText(home.prefsFolder() + "/App.default.prefs").find("tok-4711") !=
                     std::string::npos);
}

}  // namespace
