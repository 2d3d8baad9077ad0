// Encrypted preferences through the exports, as a host sees them: values go to the secure
// store and come back, survive the process, sit on disk as cipher text in both tables, and
// Save writes every owed one with its first failing write answering Failure.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/command_output.h"
#include "support/prefs_client.h"
#include "support/text16.h"
#include "support/two_writers.h"

namespace {

using q7test::PrefsClient;
using q7test::text16;

const std::vector<std::pair<std::u16string, std::u16string>> kEncryptedGlobal = {
    {u"encrypted", u"true"}, {u"global", u"true"}};

class EncryptedValues : public ::testing::Test {
  protected:
    std::string store() const { return home.dataHome() + "/Zelbo/Vantu/vlt.db"; }
    std::string sql(const std::string& statement) const {
        const std::string script = home.root() + "/statement.sql";
        q7test::writeText(script, statement + "\n");
        int status = -1;
        std::string out =
            q7test::commandOutput("sqlite3 -batch '" + store() + "' < '" + script + "'", status);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return status == 0 ? out : "shell failed: " + out;
    }

    q7test::ThrowawayHome home;
};

TEST_F(EncryptedValues, SetThenGetAndAMissingKeyAnswersItsDefault) {
    PrefsClient client;
    EXPECT_EQ(PrefsClient::set(u"App", u"token", u"t\u00F6ken 1", kEncryptedGlobal), u"Success");
    PrefsClient::clear(u"App");
    EXPECT_EQ(PrefsClient::get(u"App", u"token", kEncryptedGlobal), u"t\u00F6ken 1");
    EXPECT_FALSE(q7test::exists(q7test::prefsFile(home, "App", "default")));

    auto withDefault = kEncryptedGlobal;
    withDefault.push_back({u"default", u"fallback"});
    EXPECT_EQ(PrefsClient::get(u"App", u"missing", withDefault), u"fallback");
    EXPECT_EQ(PrefsClient::get(u"App", u"missing", kEncryptedGlobal), u"fallback") << "cached";
    EXPECT_EQ(sql("SELECT count(*) FROM vlt_data_v2 WHERE key='default.missing';"), "0");
}

TEST_F(EncryptedValues, AValueSurvivesTheProcess) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int failed;
        {
            PrefsClient child;
            PrefsClient::person(u"P");
            failed = PrefsClient::set(u"App", u"secret", u"kept across processes",
                                      {{u"encrypted", u"true"}}) != u"Success";
        }
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    PrefsClient client;
    PrefsClient::person(u"P");
    EXPECT_EQ(PrefsClient::get(u"App", u"secret", {{u"encrypted", u"true"}}),
              u"kept across processes");
    EXPECT_EQ(sql("SELECT subDomain || '|' || key FROM vlt_data_v2;"), "App|P.secret");
}

TEST_F(EncryptedValues, BothTablesHoldUpperCaseHexCipherTextOfWholeBlocks) {
    PrefsClient client;
    // (SetValue refuses an empty value; the store's empty value is the interface's case.)
    const std::string values[] = {"a", "fifteen chars!!", "sixteen chars!!!", std::string(40, 'x')};
    for (size_t i = 0; i < std::size(values); ++i) {
        ASSERT_EQ(PrefsClient::set(u"App", u"k" + text16(std::to_string(i)), text16(values[i]),
                                   kEncryptedGlobal),
                  u"Success");
    }
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::string key = "default.k" + std::to_string(i);
        const std::string v2 = sql("SELECT value FROM vlt_data_v2 WHERE key='" + key + "';");
        const std::string old = sql("SELECT value FROM vlt_data WHERE key='" + key + "';");
        EXPECT_EQ(v2, old) << key;
        EXPECT_EQ(v2.size(), 32 * (values[i].size() / 16 + 1)) << key;
        EXPECT_NE(v2.find_first_not_of("0123456789ABCDEF"), 0u);
        EXPECT_EQ(v2.find_first_not_of("0123456789ABCDEF"), std::string::npos) << v2;
        EXPECT_EQ(v2.find(values[i]), std::string::npos);
    }
    PrefsClient::clear(u"App");
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(PrefsClient::get(u"App", u"k" + text16(std::to_string(i)), kEncryptedGlobal),
                  text16(values[i]));
    }
}

TEST_F(EncryptedValues, SaveWritesEveryEncryptedValueAndItsFirstFailureAnswersFailure) {
    PrefsClient client;
    auto notPersisted = kEncryptedGlobal;
    notPersisted.push_back({u"persist", u"false"});
    for (const char16_t* key : {u"a", u"b", u"c"})
        ASSERT_EQ(PrefsClient::set(u"App", key, std::u16string(u"value of ") + key, notPersisted),
                  u"Success");
    PrefsClient::set(u"App", u"clear", u"in the file",
                     {{u"persist", u"false"}, {u"global", u"true"}});
    EXPECT_EQ(PrefsClient::save(u"App", true), u"Success");
    EXPECT_EQ(sql("SELECT key FROM vlt_data_v2 ORDER BY key;"), "default.a\ndefault.b\ndefault.c");
    const std::string file = q7test::readText(q7test::prefsFile(home, "App", "default"));
    EXPECT_NE(file.find("in the file"), std::string::npos);
    EXPECT_EQ(file.find("value of"), std::string::npos);

    // The store refuses b: a is written, b fails, c is not tried.
    ASSERT_EQ(sql("DELETE FROM vlt_data_v2;"
                  "CREATE TRIGGER refuse BEFORE INSERT ON vlt_data_v2 WHEN NEW.key='default.b' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              "");
    for (const char16_t* key : {u"a", u"b", u"c"})
        PrefsClient::set(u"App", key, std::u16string(u"new ") + key, notPersisted);
    EXPECT_EQ(PrefsClient::save(u"App", true), u"Failure");
    EXPECT_EQ(sql("SELECT key FROM vlt_data_v2 ORDER BY key;"), "default.a");
    EXPECT_EQ(q7test::readText(q7test::prefsFile(home, "App", "default")).find("new "),
              std::string::npos)
        << "no clear copy of an encrypted value";
}

// Two processes write encrypted values into one store at the same time; none is lost.
TEST_F(EncryptedValues, TwoProcessesWritingOneStoreLoseNone) {
    constexpr int kKeys = 60;
    q7test::expectTwoWritersLoseNothing(kKeys, kEncryptedGlobal);
    EXPECT_EQ(sql("SELECT count(*) FROM vlt_data_v2;"), std::to_string(2 * kKeys));
}

}  // namespace
