// The .prefs files through the host's messages: names, unusual keys, duplicates, damaged
// and read-only files, and the folder and file modes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "api_prefs/prefs_client.h"

namespace {

using q7test::kGlobal;
using q7test::PrefsClient;
using q7test::prefsFile;

std::string fixture(const std::string& name) {
    return q7test::readText(std::string(Q7_TEST_FIXTURES) + "/prefs/" + name);
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class Files : public ::testing::Test {
  protected:
    q7test::ThrowawayHome home;
    PrefsClient client;
};

TEST_F(Files, AWriteCreatesThePrivateFolderAndFile) {
    ASSERT_FALSE(q7test::exists(home.dataHome() + "/Zelbo"));
    EXPECT_EQ(PrefsClient::set(u"A", u"k", u"v", kGlobal), u"Success");
    EXPECT_EQ(modeOf(home.dataHome() + "/Zelbo"), 0700u);
    EXPECT_EQ(modeOf(home.prefsFolder()), 0700u);
    EXPECT_EQ(modeOf(prefsFile(home, "A", "default")), 0600u);
}

TEST_F(Files, KeysWithMarkupCharactersAreStoredFoundAndUpdated) {
    const std::u16string keys[] = {u"it's",       u"say \"hi\"", u"a]b", u"x']|//*[@key='y",
                                   u"<tag>&amp;", u"ünï cödé"};
    for (const std::u16string& key : keys) {
        EXPECT_EQ(PrefsClient::set(u"A", key, u"first", kGlobal), u"Success");
        EXPECT_EQ(PrefsClient::set(u"A", key, u"second", kGlobal), u"Success");
    }
    PrefsClient::clear(u"A");
    for (const std::u16string& key : keys) {
        EXPECT_EQ(PrefsClient::get(u"A", key, kGlobal), u"second");
    }
    // Updated in place: one property per key.
    const std::string file = q7test::readText(prefsFile(home, "A", "default"));
    EXPECT_EQ(occurrences(file, "<property"), std::size(keys));
    EXPECT_EQ(occurrences(file, "first"), 0u);
}

TEST_F(Files, DuplicatesReadTheLastAndSetTheFirst) {
    ASSERT_TRUE(q7test::writeText(prefsFile(home, "A", "default"), fixture("duplicates.prefs")));
    EXPECT_EQ(PrefsClient::get(u"A", u"dup", kGlobal), u"last");
    EXPECT_EQ(PrefsClient::set(u"A", u"dup", u"changed", kGlobal), u"Success");
    const std::string file = q7test::readText(prefsFile(home, "A", "default"));
    const size_t changed = file.find(">changed<");
    ASSERT_NE(changed, std::string::npos);
    EXPECT_LT(changed, file.find(">o<"));
    EXPECT_NE(file.find(">last<"), std::string::npos);
    // So a fresh read still finds the last one.
    PrefsClient::clear(u"A");
    EXPECT_EQ(PrefsClient::get(u"A", u"dup", kGlobal), u"last");
}

TEST_F(Files, DamagedOrForeignFilesReadAsMissingAndAreStartedAfresh) {
    for (const char* name : {"unparsable.prefs", "foreign_root.prefs"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(q7test::writeText(prefsFile(home, "A", "default"), fixture(name)));
        PrefsClient::clear(u"A");
        EXPECT_EQ(PrefsClient::get(u"A", u"lost", {{u"default", u"d"}, {u"global", u"true"}}),
                  u"d");
        EXPECT_EQ(PrefsClient::set(u"A", u"fresh", u"f", kGlobal), u"Success");
        const std::string file = q7test::readText(prefsFile(home, "A", "default"));
        EXPECT_NE(file.find("<prefs>"), std::string::npos);
        EXPECT_EQ(occurrences(file, "<property"), 1u);
        PrefsClient::clear(u"A");
        EXPECT_EQ(PrefsClient::get(u"A", u"fresh", kGlobal), u"f");
    }
}

TEST_F(Files, TheEmptyOwnersFileHasTwoDotsInARow) {
    PrefsClient::set(u"A", u"k", u"v", {{u"persist", u"false"}});  // queued
    PrefsClient::get(u"A", u"k2", {{u"default", u"d"}});
    PrefsClient::person(u"");  // refused: the owner stays empty
    EXPECT_EQ(PrefsClient::save(u"A", false), u"Success");
    EXPECT_TRUE(q7test::exists(home.prefsFolder() + "/A..prefs"));
}

TEST_F(Files, UnusualNamesAreFileNames) {
    const std::u16string app = u"My App.v2 'quoted' \"double\" ünï 日本";
    const std::u16string guid = u"{6F1C2A9E-3B7D} ..";
    PrefsClient::person(guid);
    EXPECT_EQ(PrefsClient::set(app, u"k", u"v"), u"Success");
    EXPECT_EQ(PrefsClient::set(app, u"k", u"g", kGlobal), u"Success");
    EXPECT_TRUE(q7test::exists(
        prefsFile(home, "My App.v2 'quoted' \"double\" ünï 日本", "{6F1C2A9E-3B7D} ..")));
    EXPECT_TRUE(
        q7test::exists(prefsFile(home, "My App.v2 'quoted' \"double\" ünï 日本", "default")));
}

TEST_F(Files, NamesThatAreNotOneComponentNeverReachTheFileSystem) {
    // A file the escaping names would reach, to show it is not read.
    ASSERT_TRUE(q7test::writeText(home.dataHome() + "/Zelbo/x.default.prefs",
                                  "<prefs><property key=\"k\">outside</property></prefs>"));
    for (const std::u16string app : {u"../x", u"..\\x", u"a/b", u"/"}) {
        EXPECT_EQ(PrefsClient::get(app, u"k", {{u"default", u"d"}, {u"global", u"true"}}), u"d");
        EXPECT_EQ(PrefsClient::set(app, u"k", u"v", kGlobal), u"Failure");
        PrefsClient::set(app, u"n", u"v", {{u"persist", u"false"}, {u"global", u"true"}});
        EXPECT_EQ(PrefsClient::save(app, true), u"Failure");
    }
    PrefsClient::person(u"../../escape");
    EXPECT_EQ(PrefsClient::get(u"A", u"k", {{u"default", u"d"}}), u"d");
    EXPECT_EQ(PrefsClient::set(u"A", u"k", u"v"), u"Failure");
    PrefsClient::person(u"a\\b");
    EXPECT_EQ(PrefsClient::set(u"A", u"k", u"v"), u"Failure");

    // Nothing was created anywhere in the data folder.
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.dataHome())) {
        if (entry.is_regular_file())
            ++files;
    }
    EXPECT_EQ(files, 1u);
    EXPECT_FALSE(q7test::exists(home.prefsFolder()));
}

TEST_F(Files, AReadOnlyFileRefusesWritesAndKeepsItsContent) {
    const std::string path = prefsFile(home, "A", "default");
    const std::string original = "<prefs><property key=\"k\">original</property></prefs>";
    ASSERT_TRUE(q7test::writeText(path, original));
    home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
    const int status = q7test::runUnprivileged([&] {
        if (::chmod(path.c_str(), 0400) != 0)
            return 10;
        PrefsClient child;
        if (PrefsClient::set(u"A", u"k", u"changed", kGlobal) != u"Failure")
            return 11;
        if (PrefsClient::set(u"A", u"other", u"new", kGlobal) != u"Failure")
            return 12;
        if (PrefsClient::save(u"A", true) != u"Failure")
            return 13;
        if (q7test::readText(path) != original)
            return 14;
        // The cache keeps what was set; the file still reads after a clear.
        if (PrefsClient::get(u"A", u"k", kGlobal) != u"changed")
            return 15;
        PrefsClient::clear(u"A");
        if (PrefsClient::get(u"A", u"k", kGlobal) != u"original")
            return 16;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
