// ListKeys and RemoveValue as a host sees them: the keys a file or the store holds, with
// no values; a removal from the cache, the file and the store that leaves every other value;
// their argument rules; and the reason a refused request logs for the host.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/prefs_client.h"

namespace {

using q7test::HostLogRecorder;
using q7test::kGlobal;
using q7test::PrefsClient;
using q7test::prefsFile;
using q7test::q7prefs;

using Fields = std::vector<std::pair<std::u16string, std::u16string>>;

class KeyMethods : public ::testing::Test {
  protected:
    static std::u16string list(const std::u16string& app, Fields extra = {}) {
        extra.insert(extra.begin(), {u"appID", app});
        return PrefsClient::send(u"ListKeys", q7prefs(extra)).text;
    }
    static std::u16string remove(const std::u16string& app, const std::u16string& key,
                                 Fields extra = {}) {
        extra.insert(extra.begin(), {{u"appID", app}, {u"key", key}});
        return PrefsClient::send(u"RemoveValue", q7prefs(extra)).text;
    }
    // The reasons ("METHOD failed: ...") logged at WARN or above since the last clear.
    static std::vector<std::u16string> warnings() {
        std::vector<std::u16string> out;
        for (const auto& line : HostLogRecorder::snapshot()) {
            if (line.level >= 40 && line.message.find(u" failed: ") != std::u16string::npos)
                out.push_back(line.message);
        }
        return out;
    }

    q7test::ThrowawayHome home;
    PrefsClient client;
};

const Fields kEncrypted = {{u"global", u"true"}, {u"encrypted", u"true"}};

TEST_F(KeyMethods, ListKeysAnswersTheKeysOfTheFileOrTheStoreWithoutValues) {
    ASSERT_EQ(PrefsClient::set(u"A", u"b", u"secret-b", kGlobal), u"Success");
    // A carriage return reaches the key only as a reference (a raw one reads as a line feed).
    ASSERT_EQ(PrefsClient::send(u"SetValue",
                                u"<q7prefs><appID>A</appID><key>a&lt;&amp;&gt;&#13;"
                                u"</key><value>x</value><global>true</global>"
                                u"</q7prefs>")
                  .text,
              u"Success");
    ASSERT_EQ(PrefsClient::set(u"A", u"token", u"secret-t", kEncrypted), u"Success");
    ASSERT_EQ(PrefsClient::set(u"Other", u"o", u"x", kGlobal), u"Success");
    ASSERT_EQ(
        PrefsClient::set(u"A", u"cached", u"x", {{u"global", u"true"}, {u"persist", u"false"}}),
        u"Success");
    struct Case {
        const char* name;
        std::u16string app;
        Fields extra;
        std::u16string answer;
    };
    const Case cases[] = {
        {"the global file, in key order, escaped", u"A", kGlobal,
         u"<keys><key>a&lt;&amp;&gt;&#13;</key><key>b</key></keys>"},
        {"the store", u"A", kEncrypted, u"<keys><key>token</key></keys>"},
        {"an application without a file", u"None", kGlobal, u"<keys></keys>"},
        {"an application without stored values", u"None", kEncrypted, u"<keys></keys>"},
        {"a person without a file", u"A", {}, u"<keys></keys>"},
    };
    ASSERT_EQ(PrefsClient::person(u"P"), u"Success");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const q7test::PrefsAnswer answer =
            PrefsClient::send(u"ListKeys", q7prefs([&] {
                                  Fields f = c.extra;
                                  f.insert(f.begin(), {u"appID", c.app});
                                  return f;
                              }()));
        EXPECT_EQ(answer.text, c.answer);
        EXPECT_TRUE(answer.allocated && answer.released);
    }
    ASSERT_EQ(PrefsClient::set(u"A", u"mine", u"v"), u"Success");
    EXPECT_EQ(list(u"A"), u"<keys><key>mine</key></keys>");
}

TEST_F(KeyMethods, AFileThatCannotBeParsedIsNotAnEmptyOne) {
    ASSERT_EQ(PrefsClient::set(u"A", u"k", u"v", kGlobal), u"Success");
    const std::string path = prefsFile(home, "A", "default");
    ASSERT_TRUE(q7test::writeText(path, "<prefs><property key="));
    HostLogRecorder::clear();
    EXPECT_EQ(list(u"A", kGlobal), u"Failure");
    EXPECT_EQ(warnings(), std::vector<std::u16string>{
                              u"ListKeys failed: the file is there but cannot be read or parsed"});
    // A removal leaves such a file as it is.
    EXPECT_EQ(remove(u"A", u"k", kGlobal), u"Success");
    EXPECT_EQ(q7test::readText(path), "<prefs><property key=");
}

TEST_F(KeyMethods, RemoveValueTakesTheKeyOutOfTheCacheTheFileAndTheStore) {
    ASSERT_EQ(PrefsClient::set(u"A", u"gone", u"g", kGlobal), u"Success");
    ASSERT_EQ(PrefsClient::set(u"A", u"kept", u"k", kGlobal), u"Success");
    ASSERT_EQ(PrefsClient::set(u"A", u"token", u"t", kEncrypted), u"Success");
    ASSERT_EQ(PrefsClient::set(u"A", u"token2", u"t2", kEncrypted), u"Success");
    // Both are cached (and the file loaded) before the removal.
    ASSERT_EQ(PrefsClient::get(u"A", u"gone", kGlobal), u"g");
    ASSERT_EQ(PrefsClient::get(u"A", u"token", kEncrypted), u"t");
    struct Case {
        const char* name;
        std::u16string key;
        Fields extra;
    };
    const Case cases[] = {
        {"a clear value", u"gone", kGlobal},
        {"an encrypted value", u"token", kEncrypted},
        {"a key that is not there", u"never", kGlobal},
        {"an encrypted key that is not there", u"never", kEncrypted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(remove(u"A", c.key, c.extra), u"Success");
        Fields withDefault = c.extra;
        withDefault.push_back({u"default", u"none"});
        EXPECT_EQ(PrefsClient::get(u"A", c.key, withDefault), u"none");
    }
    EXPECT_EQ(list(u"A", kGlobal), u"<keys><key>kept</key></keys>");
    EXPECT_EQ(list(u"A", kEncrypted), u"<keys><key>token2</key></keys>");
    EXPECT_EQ(PrefsClient::get(u"A", u"token2", kEncrypted), u"t2");
    // What a fresh process reads.
    ASSERT_EQ(PrefsClient::clear(u"A"), u"");
    EXPECT_EQ(PrefsClient::get(u"A", u"kept", kGlobal), u"k");
    EXPECT_EQ(PrefsClient::get(u"A", u"gone", kGlobal), u"");
    const std::string file = q7test::readText(prefsFile(home, "A", "default"));
    EXPECT_EQ(file.find("\"gone\""), std::string::npos) << file;
}

TEST_F(KeyMethods, RefusedRequestsAnswerFailureAndLogTheirReason) {
    struct Case {
        std::u16string method;
        std::u16string arguments;
        std::u16string reason;
    };
    const Case cases[] = {
        {u"ListKeys", u"<q7prefs><global>true</global></q7prefs>",
         u"ListKeys failed: the appID is empty"},
        {u"ListKeys", q7prefs({{u"appID", u"A"}}),
         u"ListKeys failed: no person is known yet; send SetPersonGuid first, or give global "
         u"true"},
        {u"RemoveValue", q7prefs({{u"appID", u"A"}, {u"global", u"true"}}),
         u"RemoveValue failed: the key is empty"},
        {u"RemoveValue", q7prefs({{u"appID", u"A"}, {u"key", u"k"}}),
         u"RemoveValue failed: no person is known yet; send SetPersonGuid first, or give global "
         u"true; nothing was removed"},
        {u"GetValue", u"<q7prefs><appID>A",
         u"GetValue failed: the arguments are not well-formed "
         u"XML (line 1)"},
        {u"GetValue", u"<q7prefs>\n<appID>A</appID>\n<key>k</key>\n</q7prefs",
         u"GetValue failed: the arguments are not well-formed XML (line 4)"},
        {u"GetValue", u"<other><appID>A</appID></other>",
         u"GetValue failed: the arguments have no q7prefs element"},
        {u"GetValue", u"<q7prefs><appID>A</appID><key>&#0;</key></q7prefs>",
         u"GetValue failed: the arguments hold a character 0 or an unpaired surrogate"},
        {u"SetValue", q7prefs({{u"appID", u"A"}, {u"key", u"k"}, {u"global", u"true"}}),
         u"SetValue failed: the value is empty"},
        {u"SetValue", q7prefs({{u"appID", u"A"}, {u"key", u"k"}, {u"value", u"v"}}),
         u"SetValue failed: no person is known yet; the value is queued until SetPersonGuid "
         u"and is lost if none comes before finalize"},
        {u"Save", q7prefs({{u"global", u"true"}}), u"Save failed: the appID is empty"},
        {u"ClearPrefCache", u"",
         u"ClearPrefCache failed: the arguments are not well-formed XML "
         u"(line 1)"},
        {u"SetPersonGuid", q7prefs({{u"pguid", u"a.b"}}),
         u"SetPersonGuid failed: the pguid may not hold a dot or be \"default\" (both are parts "
         u"of file names)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arguments.begin(), c.arguments.end()));
        HostLogRecorder::clear();
        EXPECT_EQ(PrefsClient::send(c.method, c.arguments).text, u"Failure");
        EXPECT_EQ(warnings(), std::vector<std::u16string>{c.reason});
    }
    // Nothing reached the disk.
    EXPECT_FALSE(q7test::exists(home.prefsFolder() + "/A.default.prefs"));
}

TEST_F(KeyMethods, AFailedWriteSaysWhatBecameOfTheValue) {
    ASSERT_EQ(PrefsClient::set(u"A", u"k", u"v", kGlobal), u"Success");
    // The file's place is taken by a folder: it cannot be replaced.
    const std::string path = prefsFile(home, "A", "default");
    ASSERT_EQ(std::remove(path.c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(path));
    HostLogRecorder::clear();
    EXPECT_EQ(PrefsClient::set(u"A", u"k", u"w", kGlobal), u"Failure");
    EXPECT_EQ(warnings(), std::vector<std::u16string>{
                              u"SetValue failed: the file could not be written; the value is "
                              u"kept in memory for a later Save"});
    HostLogRecorder::clear();
    EXPECT_EQ(remove(u"A", u"k", kGlobal), u"Failure");
    EXPECT_EQ(warnings(), std::vector<std::u16string>{u"RemoveValue failed: the file could not "
                                                      u"be rewritten; the value stays"});
    EXPECT_EQ(PrefsClient::get(u"A", u"k", kGlobal), u"w");
}

}  // namespace
