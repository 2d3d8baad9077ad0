// The preferences manager through the host's messages: what the cache answers, the
// person and its queue of waiting writes, Save, and the lifetime of the state.
#include <gtest/gtest.h>

#include "support/prefs_client.h"

namespace {

using q7test::kGlobal;
using q7test::PrefsClient;
using q7test::prefsFile;

class Manager : public ::testing::Test {
  protected:
    bool fileHas(const std::string& app, const std::string& owner, const std::string& text) {
        return q7test::readText(prefsFile(home, app, owner)).find(text) != std::string::npos;
    }
    void writeFile(const std::string& app, const std::string& owner, const std::string& body) {
        ASSERT_TRUE(q7test::writeText(prefsFile(home, app, owner), "<prefs>" + body + "</prefs>"));
    }

    q7test::ThrowawayHome home;
    PrefsClient client;
};

TEST_F(Manager, ASetValueIsAnsweredBeforeTheFile) {
    writeFile("A", "default", "<property key=\"k\">file</property>");
    PrefsClient::set(u"A", u"k", u"memory", {{u"persist", u"false"}, {u"global", u"true"}});
    EXPECT_EQ(PrefsClient::get(u"A", u"k", kGlobal), u"memory");
    EXPECT_TRUE(fileHas("A", "default", ">file<"));
}

TEST_F(Manager, OneLoadCachesTheWholeFile) {
    writeFile("A", "default",
              "<property key=\"one\">1</property><property key=\"two\">2</property>");
    EXPECT_EQ(PrefsClient::get(u"A", u"one", kGlobal), u"1");
    // The other key comes from the cache even though the file changed.
    writeFile("A", "default",
              "<property key=\"one\">10</property><property key=\"two\">20</property>"
              "<property key=\"three\">30</property>");
    EXPECT_EQ(PrefsClient::get(u"A", u"two", kGlobal), u"2");
    // A key the first load did not see makes the next read load the file again; cached keys
    // keep their values.
    EXPECT_EQ(PrefsClient::get(u"A", u"three", kGlobal), u"30");
    EXPECT_EQ(PrefsClient::get(u"A", u"one", kGlobal), u"1");
}

TEST_F(Manager, GlobalAndPersonRequestsShareOneCache) {
    PrefsClient::person(u"G");
    PrefsClient::set(u"A", u"shared", u"from person", {{u"persist", u"false"}});
    EXPECT_EQ(PrefsClient::get(u"A", u"shared", kGlobal), u"from person");
    PrefsClient::get(u"A", u"other", {{u"default", u"global default"}, {u"global", u"true"}});
    EXPECT_EQ(PrefsClient::get(u"A", u"other"), u"global default");
    // Other applications have caches of their own.
    EXPECT_EQ(PrefsClient::get(u"B", u"shared", kGlobal), u"");
}

TEST_F(Manager, PersonWritesWaitForThePersonAndLandAfterIt) {
    EXPECT_EQ(PrefsClient::set(u"A", u"greeting", u"hello"), u"Failure");
    EXPECT_EQ(PrefsClient::set(u"A", u"draft", u"kept", {{u"persist", u"false"}}), u"Failure");
    EXPECT_EQ(PrefsClient::set(u"A", u"greeting", u"hello again"), u"Failure");
    // Queued writes are not in the cache yet.
    EXPECT_EQ(PrefsClient::get(u"A", u"greeting", {{u"default", u"none"}}), u"none");
    EXPECT_FALSE(q7test::exists(prefsFile(home, "A", "G")));

    EXPECT_EQ(PrefsClient::person(u"G"), u"Success");
    // Replayed in order: the last write wins, persisted ones are in the file.
    EXPECT_EQ(PrefsClient::get(u"A", u"greeting"), u"hello again");
    EXPECT_EQ(PrefsClient::get(u"A", u"draft"), u"kept");
    EXPECT_TRUE(fileHas("A", "G", ">hello again<"));
    EXPECT_FALSE(fileHas("A", "G", "draft"));
    // The queue is empty now: a second person replays nothing.
    PrefsClient::person(u"H");
    EXPECT_FALSE(q7test::exists(prefsFile(home, "A", "H")));
    // Global writes never wait.
    EXPECT_EQ(PrefsClient::set(u"A", u"g", u"v", kGlobal), u"Success");
}

TEST_F(Manager, APersonEmptiesEveryCacheEvenWhenUnchanged) {
    PrefsClient::person(u"G");
    PrefsClient::set(u"A", u"k", u"memory", {{u"persist", u"false"}});
    PrefsClient::person(u"G");
    EXPECT_EQ(PrefsClient::get(u"A", u"k", {{u"default", u"gone"}}), u"gone");
}

TEST_F(Manager, BeforeAnyPersonReadsUseTheEmptyOwner) {
    writeFile("A", "", "<property key=\"k\">nobody's</property>");
    EXPECT_EQ(PrefsClient::get(u"A", u"k"), u"nobody's");
}

TEST_F(Manager, SaveOfAnUntouchedApplicationWritesNothing) {
    EXPECT_EQ(PrefsClient::save(u"A", true), u"Success");
    EXPECT_FALSE(q7test::exists(home.prefsFolder()));
}

TEST_F(Manager, SaveWritesDefaultsAndKeepsWhatTheCacheNeverSaw) {
    writeFile("A", "default", "<property key=\"old\">stays</property>");
    // Only keys set since the last person change are cached; the file's "old" is not.
    PrefsClient::person(u"G");
    PrefsClient::set(u"A", u"new", u"n", {{u"persist", u"false"}, {u"global", u"true"}});
    EXPECT_EQ(PrefsClient::save(u"A", true), u"Success");
    EXPECT_TRUE(fileHas("A", "default", ">stays<"));
    EXPECT_TRUE(fileHas("A", "default", ">n<"));

    // A default answered for a missing key is saved like a value.
    PrefsClient::get(u"B", u"size", {{u"default", u"12"}, {u"global", u"true"}});
    EXPECT_EQ(PrefsClient::save(u"B", true), u"Success");
    EXPECT_TRUE(fileHas("B", "default", "<property key=\"size\">12</property>"));
}

TEST_F(Manager, SaveWritesTheOwnersFile) {
    PrefsClient::person(u"G");
    PrefsClient::set(u"A", u"k", u"v", {{u"persist", u"false"}});
    EXPECT_EQ(PrefsClient::save(u"A", false), u"Success");
    EXPECT_TRUE(fileHas("A", "G", ">v<"));
    EXPECT_FALSE(q7test::exists(prefsFile(home, "A", "default")));
}

TEST_F(Manager, ClearedValuesComeBackFromTheFile) {
    PrefsClient::set(u"A", u"k", u"persisted", kGlobal);
    PrefsClient::set(u"A", u"k", u"memory only", {{u"persist", u"false"}, {u"global", u"true"}});
    EXPECT_EQ(PrefsClient::clear(u"A"), u"");
    EXPECT_EQ(PrefsClient::get(u"A", u"k", kGlobal), u"persisted");
}

TEST_F(Manager, FinalizeDropsWaitingWritesAndTheCaches) {
    PrefsClient::set(u"A", u"queued", u"never");
    PrefsClient::set(u"A", u"cached", u"memory", {{u"persist", u"false"}, {u"global", u"true"}});
    EXPECT_EQ(finalize(u"bye"), 1);
    // Without a manager every method fails.
    EXPECT_EQ(PrefsClient::get(u"A", u"cached", kGlobal), u"Failure");

    HostInitRecord record{};
    ASSERT_EQ(initialize(u"<CommandLineArguments/>", &record), 1);
    EXPECT_EQ(PrefsClient::get(u"A", u"cached", {{u"default", u"fresh"}, {u"global", u"true"}}),
              u"fresh");
    PrefsClient::person(u"G");
    EXPECT_EQ(PrefsClient::get(u"A", u"queued", {{u"default", u"dropped"}}), u"dropped");
    EXPECT_FALSE(q7test::exists(prefsFile(home, "A", "G")));
}

TEST_F(Manager, ASecondInitializeKeepsTheState) {
    PrefsClient::set(u"A", u"k", u"memory", {{u"persist", u"false"}, {u"global", u"true"}});
    HostInitRecord record{};
    ASSERT_EQ(initialize(u"<CommandLineArguments/>", &record), 1);
    EXPECT_EQ(PrefsClient::get(u"A", u"k", kGlobal), u"memory");
}

}  // namespace
