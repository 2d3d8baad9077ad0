// prefs-host store counts the rows that no key of this machine and user opens. The rows are
// planted with the sqlite3 shell, so this runs on Linux only.
#include <gtest/gtest.h>

#include "api_host/host_process.h"
#include "support/command_output.h"

namespace {

using q7test::HostRun;
using q7test::runPrefsHost;

TEST(HostVerbs, TheStoreVerbCountsRowsNoKeyOpens) {
    q7test::ThrowawayHome home;
    HostRun run =
        runPrefsHost(home, {"set", "App", "k", "hidden value", "--encrypted", "--global"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = runPrefsHost(home, {"store"});
    EXPECT_NE(run.out.find("rows no key of this machine and user opens: 0\n"), std::string::npos)
        << run.out;

    // Rows sealed elsewhere (here: texts no key opens, and a row without a value) are counted
    // in both tables.
    int status = -1;
    q7test::commandOutput("sqlite3 '" + home.dataHome() +
                              "/Zelbo/Vantu/vlt.db' \"INSERT INTO vlt_data_v2 VALUES "
                              "('VRMT','App','default.foreign','not a cipher text'),"
                              "('VRMT','App','default.none',NULL);\"",
                          status);
    ASSERT_EQ(status, 0);
    run = runPrefsHost(home, {"store"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("rows no key of this machine and user opens: 4\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("hidden"), std::string::npos);
}

}  // namespace
