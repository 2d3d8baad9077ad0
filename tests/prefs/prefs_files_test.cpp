// The .prefs file operations on their own: reading into a map, names that cannot be one
// file-name component, and properties without a key.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "prefs/prefs_files.h"
#include "support/test_env.h"

namespace {

using q7::prefs::PrefsMap;

// Exercises path building, loading, visiting and writing of .prefs files, mostly inside a
// ThrowawayHome. Some tests write through the prefs functions and load the result back; others
// copy a fixture, read here from the fixtures folder, to the path where the loader looks for it.
// The name checks compute paths without touching a file. Failed calls are tested for what they
// leave behind as well as for their result.
std::string fixture(const std::string& name) {
    return q7test::readText(std::string(Q7_TEST_FIXTURES) + "/prefs/" + name);
}

TEST(PrefsFiles, FileNameComponents) {
    struct Case {
        std::u16string name;
        bool app;    // valid as an application identifier
        bool owner;  // valid as an owner: no dot, so "<app>.<owner>" names one pair only
    };
    // If owners could hold a dot, app "a" with owner "b.c" and app "a.b" with owner "c" would
    // share the file a.b.c.prefs. Two dots are fine as an app, because the suffix makes them part
    // of a longer ordinary name.
    const Case cases[] = {
        {u"", true, true},
        {u"App", true, true},
        {u"{6F1C2A9E-3B7D}", true, true},
        {u"..", true, false},
        {u"x.default", true, false},
        {u"My App.v2 'q' \"d\" ünï", true, false},
        {u"a/b", false, false},
        {u"a\\b", false, false},
        {u"/", false, false},
        {std::u16string(u"a\0b", 3), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(q7::prefs::isFileNameComponent(c.name), c.app);
        EXPECT_EQ(q7::prefs::isOwnerName(c.name), c.owner);
        std::u16string path = u"unchanged";
        // prefsFilePath has to agree with both checks; each call varies one part and keeps the
        // other valid, so a refusal can only come from the varied part.
        EXPECT_EQ(q7::prefs::prefsFilePath(c.name, u"default", path), c.app);
        EXPECT_EQ(q7::prefs::prefsFilePath(u"App", c.name, path), c.owner);
    }
}

TEST(PrefsFiles, ThePathIsInTheLocalDataFolder) {
    q7test::ThrowawayHome home;
    std::u16string path;
    ASSERT_TRUE(q7::prefs::prefsFilePath(u"MyApp", u"default", path));
    EXPECT_EQ(std::string(path.begin(), path.end()), home.prefsFolder() + "/MyApp.default.prefs");
}

TEST(PrefsFiles, ANulInANameNeverReachesTheFileSystem) {
    q7test::ThrowawayHome home;
    // The length 9 keeps the NUL and what follows it; without it the string would end as the valid
    // name "App".
    const std::u16string withNul(u"App\0/../x", 9);
    EXPECT_FALSE(q7::prefs::writePrefsProperty(withNul, u"default", u"k", u"v"));
    EXPECT_FALSE(q7::prefs::writePrefsFile(u"App", withNul, PrefsMap{{u"k", u"v"}}));
    PrefsMap map{{u"k", u"kept"}};
    EXPECT_FALSE(q7::prefs::loadPrefsFile(withNul, u"default", map));
    EXPECT_EQ(map, (PrefsMap{{u"k", u"kept"}}));
    // The refusal must come before the folder is created, not just before the file is opened.
    EXPECT_FALSE(q7test::exists(home.prefsFolder()));
}

TEST(PrefsFiles, LoadingAddsToTheMapAndKeepsItWhenThereIsNoFile) {
    q7test::ThrowawayHome home;
    PrefsMap map{{u"dup", u"before"}, {u"mine", u"m"}};
    EXPECT_FALSE(q7::prefs::loadPrefsFile(u"App", u"default", map));
    EXPECT_EQ(map.size(), 2u);

    ASSERT_TRUE(
        q7test::writeText(home.prefsFolder() + "/App.default.prefs", fixture("duplicates.prefs")));
    EXPECT_TRUE(q7::prefs::loadPrefsFile(u"App", u"default", map));
    // A loaded entry replaces one with the same key, so dup goes from before to last, while mine,
    // which the file lacks, survives.
    EXPECT_EQ(map, (PrefsMap{{u"dup", u"last"}, {u"mine", u"m"}, {u"other", u"o"}}));
}

TEST(PrefsFiles, APropertyWithoutAKeyReadsAsTheEmptyKey) {
    q7test::ThrowawayHome home;
    ASSERT_TRUE(
        q7test::writeText(home.prefsFolder() + "/App.default.prefs", fixture("no_key.prefs")));
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    // The visitor reports entries in file order and repeats equal keys, so three arrive here where
    // the map below keeps two.
    ASSERT_TRUE(q7::prefs::visitPrefsFile(
        u"App", u"default",
        [&](std::u16string& key, std::u16string& text) { entries.emplace_back(key, text); }));
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u"", u"without a key"}, {u"named", u"n"}, {u"", u"empty key"}};
    EXPECT_EQ(entries, expected);
    // In a map the last of the two empty keys wins.
    PrefsMap map;
    EXPECT_TRUE(q7::prefs::loadPrefsFile(u"App", u"default", map));
    EXPECT_EQ(map, (PrefsMap{{u"", u"empty key"}, {u"named", u"n"}}));
}

TEST(PrefsFiles, AnotherOwnersFileIsNeverRead) {
    q7test::ThrowawayHome home;
    ASSERT_TRUE(q7::prefs::writePrefsProperty(u"App", u"person-1", u"k", u"one"));
    PrefsMap map;
    EXPECT_FALSE(q7::prefs::loadPrefsFile(u"App", u"person-2", map));
    EXPECT_FALSE(q7::prefs::loadPrefsFile(u"App", u"default", map));
    EXPECT_TRUE(map.empty());
    // Shows that the file does exist, so the two failures above come from the owner name and not
    // from a lost write.
    EXPECT_TRUE(q7::prefs::loadPrefsFile(u"App", u"person-1", map));
    EXPECT_EQ(map, (PrefsMap{{u"k", u"one"}}));
}

TEST(PrefsFiles, WritesFailWhenTheFolderCannotBeMade) {
    q7test::ThrowawayHome home;
    // A file where the folder should be.
    ASSERT_TRUE(q7test::writeText(home.dataHome() + "/Zelbo", "in the way"));
    EXPECT_FALSE(q7::prefs::writePrefsProperty(u"App", u"default", u"k", u"v"));
    EXPECT_FALSE(q7::prefs::writePrefsFile(u"App", u"default", PrefsMap{{u"k", u"v"}}));
}

}  // namespace
