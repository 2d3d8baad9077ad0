// The preference methods as a host sees them: registration, entry log lines, required
// arguments, the boolean arguments and the answers with their release convention.
#include <gtest/gtest.h>

#include "support/prefs_client.h"

namespace {

using q7test::HostLogRecorder;
using q7test::kGlobal;
using q7test::PrefsClient;
using q7test::prefsFile;
using q7test::q7prefs;

class Messages : public ::testing::Test {
  protected:
    q7test::ThrowawayHome home;
    PrefsClient client;
};

TEST_F(Messages, EachMethodLogsItsEntryLineFirst) {
    struct Case {
        std::u16string method;
        std::u16string arguments;
        int level;
        std::u16string text;
    };
    const Case cases[] = {
        {u"GetValue", q7prefs({{u"appID", u"A"}, {u"key", u"k"}}), 10, u"Inside GetValue"},
        {u"SetValue", q7prefs({{u"appID", u"A"}, {u"key", u"k"}, {u"value", u"v"}}), 30,
         u"Inside SetValue"},
        {u"Save", q7prefs({{u"appID", u"A"}}), 30, u"Inside Save"},
        {u"ClearPrefCache", q7prefs({{u"appID", u"A"}}), 10, u"Inside ClearPrefCache"},
        {u"SetPersonGuid", q7prefs({{u"pguid", u"G"}}), 30, u"Inside SetPersonGuid"},
        // Even a document that does not parse is logged first.
        {u"GetValue", u"<q7prefs><appID>", 10, u"Inside GetValue"},
    };
    for (const Case& c : cases) {
        HostLogRecorder::clear();
        PrefsClient::send(c.method, c.arguments);
        const auto lines = HostLogRecorder::snapshot();
        ASSERT_FALSE(lines.empty()) << std::string(c.method.begin(), c.method.end());
        EXPECT_EQ(lines[0].level, c.level);
        EXPECT_EQ(lines[0].tag, u"Q7PrefsCoreExt");
        EXPECT_EQ(lines[0].component, u"");
        EXPECT_EQ(lines[0].message, c.text);
    }
}

TEST_F(Messages, MissingRequiredArgumentsAnswerFailure) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"GetValue", q7prefs({{u"key", u"k"}})},
        {u"GetValue", q7prefs({{u"appID", u"A"}})},
        {u"GetValue", q7prefs({{u"appID", u""}, {u"key", u"k"}})},
        {u"GetValue", u"not xml at all"},
        {u"GetValue", u"<other><appID>A</appID><key>k</key></other>"},
        {u"SetValue", q7prefs({{u"key", u"k"}, {u"value", u"v"}})},
        {u"SetValue", q7prefs({{u"appID", u"A"}, {u"value", u"v"}})},
        // An empty value cannot be stored.
        {u"SetValue", q7prefs({{u"appID", u"A"}, {u"key", u"k"}, {u"value", u""}})},
        {u"SetValue", q7prefs({{u"appID", u"A"}, {u"key", u"k"}})},
        {u"Save", q7prefs({{u"global", u"true"}})},
        {u"ClearPrefCache", q7prefs({{u"encrypted", u"true"}})},
        {u"SetPersonGuid", q7prefs({{u"appID", u"A"}})},
        {u"SetPersonGuid", q7prefs({{u"pguid", u""}})},
        {u"Save", u""},
    };
    for (const auto& [method, arguments] : cases) {
        const auto answer = PrefsClient::send(method, arguments);
        EXPECT_EQ(answer.text, u"Failure") << std::string(arguments.begin(), arguments.end());
        EXPECT_FALSE(answer.allocated);
    }
    // Nothing was written for them.
    EXPECT_FALSE(q7test::exists(home.prefsFolder()));
}

// Texts that would reach another name's file or key once converted (a NUL cuts a name,
// an unpaired surrogate becomes U+FFFD) and person names that would spell the global file
// or another application's file are refused.
TEST_F(Messages, NamesThatCouldReachAnotherNameAnswerFailure) {
    ASSERT_EQ(PrefsClient::set(u"A", u"\uFFFD", u"replacement", kGlobal), u"Success");
    const std::u16string lone(1, char16_t(0xD800));
    const std::u16string low(1, char16_t(0xDC00));
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"GetValue", u"<q7prefs><appID>a&#0;b</appID><key>k</key></q7prefs>"},
        {u"SetValue",
         u"<q7prefs><appID>a&#0;b</appID><key>k</key><value>v</value>"
         u"<global>true</global></q7prefs>"},
        {u"SetValue",
         u"<q7prefs><appID>A</appID><key>k&#x0;</key><value>v</value>"
         u"<global>true</global></q7prefs>"},
        {u"SetValue", u"<q7prefs><appID>A</appID><key>" + lone +
                          u"</key><value>v</value>"
                          u"<global>true</global></q7prefs>"},
        {u"SetValue",
         u"<q7prefs><appID>A</appID><key>&#xD800;</key><value>v</value>"
         u"<global>true</global></q7prefs>"},
        {u"SetValue", u"<q7prefs><appID>A</appID><key>k</key><value>v" + low +
                          u"</value>"
                          u"<global>true</global></q7prefs>"},
        {u"GetValue",
         u"<q7prefs><appID>A</appID><key>&#56320;</key><global>true</global>"
         u"</q7prefs>"},
        {u"Save", u"<q7prefs><appID>A&#0;</appID><global>true</global></q7prefs>"},
        {u"ClearPrefCache", u"<q7prefs><appID>A&#0;</appID></q7prefs>"},
        {u"SetPersonGuid", q7prefs({{u"pguid", u"default"}})},
        {u"SetPersonGuid", q7prefs({{u"pguid", u"x.default"}})},
        {u"SetPersonGuid", q7prefs({{u"pguid", u"."}})},
        {u"SetPersonGuid", u"<q7prefs><pguid>G&#0;</pguid></q7prefs>"},
    };
    for (const auto& [method, arguments] : cases) {
        EXPECT_EQ(PrefsClient::send(method, arguments).text, u"Failure")
            << std::string(arguments.begin(), arguments.end());
    }
    // No person was taken: a person write still waits.
    EXPECT_EQ(PrefsClient::set(u"Ma", u"k", u"v"), u"Failure");
    PrefsClient::clear(u"A");
    EXPECT_EQ(PrefsClient::get(u"A", u"\uFFFD", kGlobal), u"replacement");
    EXPECT_EQ(PrefsClient::get(u"A", u"k", {{u"default", u"none"}, {u"global", u"true"}}), u"none");
    EXPECT_FALSE(q7test::exists(prefsFile(home, "a", "default")));
    EXPECT_FALSE(q7test::exists(prefsFile(home, "Ma.x", "default")));
}

TEST_F(Messages, FixedAnswersAreStaticAndValuesAreAllocated) {
    const auto set = PrefsClient::send(
        u"SetValue",
        q7prefs({{u"appID", u"A"}, {u"key", u"k"}, {u"value", u"blue"}, {u"global", u"true"}}));
    EXPECT_EQ(set.text, u"Success");
    EXPECT_FALSE(set.allocated);

    const auto get = PrefsClient::send(
        u"GetValue", q7prefs({{u"appID", u"A"}, {u"key", u"k"}, {u"global", u"true"}}));
    EXPECT_EQ(get.text, u"blue");
    EXPECT_TRUE(get.allocated);
    EXPECT_TRUE(get.released);

    // An empty value comes back as the empty answer, nothing to release.
    const auto empty = PrefsClient::send(u"GetValue", q7prefs({{u"appID", u"A"}, {u"key", u"x"}}));
    EXPECT_EQ(empty.text, u"");
    EXPECT_FALSE(empty.allocated);

    // ClearPrefCache answers the empty text, not "Success".
    const auto cleared = PrefsClient::send(u"ClearPrefCache", q7prefs({{u"appID", u"A"}}));
    EXPECT_EQ(cleared.text, u"");
    EXPECT_EQ(PrefsClient::send(u"ClearPrefCache", q7prefs({{u"appID", u"never seen"}})).text, u"");

    EXPECT_EQ(PrefsClient::person(u"G"), u"Success");
    EXPECT_EQ(PrefsClient::save(u"A", true), u"Success");
}

TEST_F(Messages, OnlyTheExactTextTrueIsTrue) {
    // encrypted "TRUE" is not "true": the value goes to the clear file.
    EXPECT_EQ(
        PrefsClient::set(u"A", u"upper", u"v1", {{u"encrypted", u"TRUE"}, {u"global", u"true"}}),
        u"Success");
    EXPECT_NE(q7test::readText(prefsFile(home, "A", "default")).find("key=\"upper\""),
              std::string::npos);

    // global " true" and "1" are false: the person's file.
    PrefsClient::person(u"P");
    EXPECT_EQ(PrefsClient::set(u"A", u"k", u"v2", {{u"global", u"1"}}), u"Success");
    EXPECT_EQ(PrefsClient::set(u"A", u"k2", u"v3", {{u"global", u" true"}}), u"Success");
    const std::string personFile = q7test::readText(prefsFile(home, "A", "P"));
    EXPECT_NE(personFile.find("key=\"k\""), std::string::npos);
    EXPECT_NE(personFile.find("key=\"k2\""), std::string::npos);

    // persist "yes" is not "true": only the cache changes.
    EXPECT_EQ(PrefsClient::set(u"B", u"k", u"v", {{u"persist", u"yes"}, {u"global", u"true"}}),
              u"Success");
    EXPECT_FALSE(q7test::exists(prefsFile(home, "B", "default")));
    EXPECT_EQ(PrefsClient::get(u"B", u"k", kGlobal), u"v");
}

TEST_F(Messages, PersistFalseWaitsForSave) {
    EXPECT_EQ(
        PrefsClient::set(u"A", u"k", u"later", {{u"persist", u"false"}, {u"global", u"true"}}),
        u"Success");
    EXPECT_FALSE(q7test::exists(prefsFile(home, "A", "default")));
    EXPECT_EQ(PrefsClient::get(u"A", u"k", kGlobal), u"later");
    EXPECT_EQ(PrefsClient::save(u"A", true), u"Success");
    EXPECT_NE(q7test::readText(prefsFile(home, "A", "default")).find(">later<"), std::string::npos);
}

TEST_F(Messages, TheGlobalFlagPicksTheFile) {
    ASSERT_TRUE(q7test::writeText(prefsFile(home, "A", "default"),
                                  "<prefs><property key=\"k\">global</property></prefs>"));
    ASSERT_TRUE(q7test::writeText(prefsFile(home, "A", "G"),
                                  "<prefs><property key=\"k\">person</property></prefs>"));
    PrefsClient::person(u"G");
    EXPECT_EQ(PrefsClient::get(u"A", u"k", {{u"global", u"1"}}), u"person");
    PrefsClient::clear(u"A");
    EXPECT_EQ(PrefsClient::get(u"A", u"k", kGlobal), u"global");
}

TEST_F(Messages, TheDefaultIsAnsweredAndCached) {
    EXPECT_EQ(PrefsClient::get(u"A", u"missing", {{u"default", u"fallback"}, {u"global", u"true"}}),
              u"fallback");
    // Cached: a file that appears later does not change the answer...
    ASSERT_TRUE(q7test::writeText(prefsFile(home, "A", "default"),
                                  "<prefs><property key=\"missing\">stored</property></prefs>"));
    EXPECT_EQ(PrefsClient::get(u"A", u"missing", {{u"default", u"other"}, {u"global", u"true"}}),
              u"fallback");
    // ...until the cache is cleared.
    PrefsClient::clear(u"A");
    EXPECT_EQ(PrefsClient::get(u"A", u"missing", kGlobal), u"stored");
    // Without a default the answer is empty.
    EXPECT_EQ(PrefsClient::get(u"A", u"nowhere", kGlobal), u"");
}

TEST_F(Messages, EncryptedValuesGoToTheSecureStoreOnly) {
    EXPECT_EQ(PrefsClient::set(u"A", u"secret", u"s3cr3t",
                               {{u"encrypted", u"true"}, {u"global", u"true"}}),
              u"Success");
    EXPECT_EQ(PrefsClient::get(u"A", u"secret", kGlobal), u"s3cr3t");
    EXPECT_FALSE(q7test::exists(prefsFile(home, "A", "default")));
    EXPECT_TRUE(q7test::exists(home.dataHome() + "/Zelbo/Vantu/vlt.db"));

    // An encrypted read of a missing key answers the default and caches it as encrypted:
    // Save sends it to the store and keeps it out of the clear file.
    EXPECT_EQ(
        PrefsClient::get(u"C", u"token",
                         {{u"default", u"none"}, {u"encrypted", u"true"}, {u"global", u"true"}}),
        u"none");
    EXPECT_EQ(PrefsClient::get(u"C", u"token", kGlobal), u"none");
    EXPECT_EQ(
        PrefsClient::set(u"C", u"plain", u"p", {{u"persist", u"false"}, {u"global", u"true"}}),
        u"Success");
    EXPECT_EQ(PrefsClient::save(u"C", true), u"Success");
    const std::string file = q7test::readText(prefsFile(home, "C", "default"));
    EXPECT_NE(file.find("key=\"plain\""), std::string::npos);
    EXPECT_EQ(file.find("token"), std::string::npos);
    PrefsClient::clear(u"C");
    EXPECT_EQ(PrefsClient::get(u"C", u"token", {{u"encrypted", u"true"}, {u"global", u"true"}}),
              u"none");
}

TEST_F(Messages, AnUnavailableStoreFailsEncryptedWritesAndKeepsTheCache) {
    // Something that is no lock file at the store's lock path: no reference can be made.
    q7test::makeDirs(home.dataHome() + "/Zelbo/Vantu/vlt.db.lock");
    EXPECT_EQ(PrefsClient::set(u"A", u"secret", u"s3cr3t",
                               {{u"encrypted", u"true"}, {u"global", u"true"}}),
              u"Failure");
    EXPECT_EQ(PrefsClient::get(u"A", u"secret", kGlobal), u"s3cr3t");
    EXPECT_FALSE(q7test::exists(prefsFile(home, "A", "default")));
    EXPECT_EQ(PrefsClient::save(u"A", true), u"Failure");
    EXPECT_FALSE(q7test::exists(prefsFile(home, "A", "default")));
}

}  // namespace

namespace {

bool hasLine(int level, const std::u16string& message) {
    for (const auto& line : q7test::HostLogRecorder::snapshot()) {
        if (line.level == level && line.message == message && line.tag == u"Q7PrefsCoreExt") {
            return true;
        }
    }
    return false;
}

TEST(ManagerLog, TheManagerReportsToTheHost) {
    q7test::ThrowawayHome home;
    q7test::PrefsClient client;
    HostLogRecorder::clear();
    PrefsClient::send(u"GetValue", q7prefs({{u"appID", u"A"}, {u"key", u"k"}}));
    EXPECT_TRUE(hasLine(10, u"copyValue for A <> k <> 0"));
    PrefsClient::send(u"SetValue", q7prefs({{u"appID", u"A"}, {u"key", u"k"}, {u"value", u"v"}}));
    EXPECT_TRUE(hasLine(10, u"setValue for A <> k <> 0 <> 1"));
    EXPECT_TRUE(hasLine(
        40, u"Global flag is false and pguid is not yet set. Queueing the setValue request"));
    PrefsClient::send(u"Save", q7prefs({{u"appID", u"A"}, {u"global", u"true"}}));
    EXPECT_TRUE(hasLine(10, u"save for A"));
    PrefsClient::send(u"ClearPrefCache", q7prefs({{u"appID", u"A"}}));
    EXPECT_TRUE(hasLine(10, u"clearPrefCache for A"));
}

}  // namespace
