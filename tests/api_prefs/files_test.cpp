// The .prefs files through the host's messages: names, unusual keys, duplicates, damaged
// and read-only files, and the folder and file modes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "prefs/killed_writer.h"
#include "support/prefs_client.h"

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

// A rewritten file never keeps the mode of the file it replaces, and a folder of the user
// that others could use is made private again before it is used.
TEST_F(Files, WrittenFilesArePrivateAndTheFolderIsRepaired) {
    struct Case {
        const char* name;
        mode_t folder;
        mode_t file;
        bool save;  // rewrite by Save, else by a persisted SetValue
    };
    const Case cases[] = {
        {"0644 file, SetValue", 0700, 0644, false},
        {"0666 file, Save", 0700, 0666, true},
        {"0777 folder", 0777, 0600, false},
        {"0755 folder, Save", 0755, 0644, true},
    };
    const std::string path = prefsFile(home, "A", "default");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(q7test::writeText(path, "<prefs><property key=\"old\">o</property></prefs>"));
        ASSERT_EQ(::chmod(path.c_str(), c.file), 0);
        ASSERT_EQ(::chmod(home.prefsFolder().c_str(), c.folder), 0);
        PrefsClient::clear(u"A");
        EXPECT_EQ(PrefsClient::get(u"A", u"old", kGlobal), u"o");
        if (c.save) {
            PrefsClient::set(u"A", u"k", u"v", {{u"persist", u"false"}, {u"global", u"true"}});
            EXPECT_EQ(PrefsClient::save(u"A", true), u"Success");
        } else {
            EXPECT_EQ(PrefsClient::set(u"A", u"k", u"v", kGlobal), u"Success");
        }
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(modeOf(home.prefsFolder()), 0700u);
    }
}

// Another user's folder is not used: what was planted in it is not read, nothing is
// written into it.
TEST_F(Files, AFolderOfAnotherUserIsRefused) {
    if (!q7test::runningAsRoot())
        GTEST_SKIP() << "making a folder of another user needs root (CI runs as root)";
    const std::string path = prefsFile(home, "A", "default");
    const std::string planted = "<prefs><property key=\"k\">planted</property></prefs>";
    ASSERT_TRUE(q7test::writeText(path, planted));
    home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
    // The folder stays root's and open to all; its file is the child's own.
    ASSERT_EQ(::chown(home.prefsFolder().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(home.prefsFolder().c_str(), 0777), 0);
    const int status = q7test::runUnprivileged([&] {
        PrefsClient child;
        if (PrefsClient::get(u"A", u"k", {{u"default", u"d"}, {u"global", u"true"}}) != u"d")
            return 10;
        if (PrefsClient::set(u"A", u"k", u"v", kGlobal) != u"Failure")
            return 11;
        if (PrefsClient::save(u"A", true) != u"Failure")
            return 12;
        return q7test::readText(path) == planted ? 0 : 13;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(modeOf(home.prefsFolder()), 0777u);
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

TEST_F(Files, DuplicatesReadTheLastAndAWriteChangesThemAll) {
    ASSERT_TRUE(q7test::writeText(prefsFile(home, "A", "default"), fixture("duplicates.prefs")));
    EXPECT_EQ(PrefsClient::get(u"A", u"dup", kGlobal), u"last");
    EXPECT_EQ(PrefsClient::set(u"A", u"dup", u"changed", kGlobal), u"Success");
    const std::string file = q7test::readText(prefsFile(home, "A", "default"));
    // Both stay where they were, and both hold the new value.
    EXPECT_EQ(occurrences(file, ">changed<"), 2u);
    EXPECT_EQ(occurrences(file, ">first<") + occurrences(file, ">last<"), 0u);
    EXPECT_LT(file.find(">changed<"), file.find(">o<"));
    // So a fresh read finds what was written, and a Save does not bring an old one back.
    PrefsClient::clear(u"A");
    EXPECT_EQ(PrefsClient::get(u"A", u"dup", kGlobal), u"changed");
    EXPECT_EQ(PrefsClient::save(u"A", true), u"Success");
    PrefsClient::clear(u"A");
    EXPECT_EQ(PrefsClient::get(u"A", u"dup", kGlobal), u"changed");
}

// Reads and writes agree on what a preferences document is; the old bytes of one that
// is replaced are kept beside it as the newest copy, private.
TEST_F(Files, DamagedOrForeignFilesReadAsMissingAndAreStartedAfresh) {
    const std::string path = prefsFile(home, "A", "default");
    for (const char* name : {"unparsable.prefs", "foreign_root.prefs", "nested_root.prefs"}) {
        for (bool save : {false, true}) {
            SCOPED_TRACE(std::string(name) + (save ? ", Save" : ", SetValue"));
            ASSERT_TRUE(q7test::writeText(path, fixture(name)));
            PrefsClient::clear(u"A");
            EXPECT_EQ(PrefsClient::get(u"A", u"lost", {{u"default", u"d"}, {u"global", u"true"}}),
                      u"d");
            PrefsClient::clear(u"A");
            if (save) {
                PrefsClient::set(u"A", u"fresh", u"f",
                                 {{u"persist", u"false"}, {u"global", u"true"}});
                EXPECT_EQ(PrefsClient::save(u"A", true), u"Success");
            } else {
                EXPECT_EQ(PrefsClient::set(u"A", u"fresh", u"f", kGlobal), u"Success");
            }
            const std::string file = q7test::readText(path);
            EXPECT_NE(file.find("<prefs>"), std::string::npos);
            EXPECT_EQ(occurrences(file, "<property"), 1u);
            EXPECT_EQ(q7test::readText(path + ".bad"), fixture(name));
            EXPECT_EQ(modeOf(path + ".bad"), 0600u);
            PrefsClient::clear(u"A");
            EXPECT_EQ(PrefsClient::get(u"A", u"fresh", kGlobal), u"f");
        }
    }
}

// Each damaged file that is started afresh is kept: the five newest copies, newest at
// ".bad", older ones moving up to ".bad.1" .. ".bad.4"; only a sixth costs the oldest.
// A gap left by a copy taken away by hand costs nobody's copy.
TEST_F(Files, DamagedFilesKeepTheirFiveNewestCopies) {
    const std::string path = prefsFile(home, "A", "default");
    const auto damage = [](int round) {
        return "<prefs><property key=\"k\">round " + std::to_string(round);
    };
    const auto copy = [&](int age) {
        return path + (age == 0 ? ".bad" : ".bad." + std::to_string(age));
    };
    for (int round = 1; round <= 7; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(q7test::writeText(path, damage(round)));
        PrefsClient::clear(u"A");
        ASSERT_EQ(PrefsClient::set(u"A", u"fresh", u"f", kGlobal), u"Success");
        for (int age = 0; age < 5; ++age) {
            if (round - age >= 1)
                EXPECT_EQ(q7test::readText(copy(age)), damage(round - age)) << copy(age);
            else
                EXPECT_FALSE(q7test::exists(copy(age))) << copy(age);
        }
        EXPECT_FALSE(q7test::exists(copy(5)));
    }
    // With ".bad.1" gone, the next copy moves only the newest one up.
    ASSERT_EQ(::unlink(copy(1).c_str()), 0);
    ASSERT_TRUE(q7test::writeText(path, damage(8)));
    PrefsClient::clear(u"A");
    ASSERT_EQ(PrefsClient::set(u"A", u"fresh", u"f", kGlobal), u"Success");
    const std::vector<std::string> expected = {damage(8), damage(7), damage(5), damage(4),
                                               damage(3)};
    for (int age = 0; age < 5; ++age) EXPECT_EQ(q7test::readText(copy(age)), expected[age]);
}

// A file that exists but cannot be read is never replaced; reads answer the default.
TEST_F(Files, AnUnreadableFileIsNeverReplaced) {
    const std::string path = prefsFile(home, "A", "default");
    const std::string original = "<prefs><property key=\"k\">original</property></prefs>";
    ASSERT_TRUE(q7test::writeText(path, original));
    home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
    const int status = q7test::runUnprivileged([&] {
        if (::chmod(path.c_str(), 0200) != 0)
            return 10;
        PrefsClient child;
        if (PrefsClient::get(u"A", u"k", {{u"default", u"d"}, {u"global", u"true"}}) != u"d")
            return 11;
        if (PrefsClient::set(u"A", u"other", u"new", kGlobal) != u"Failure")
            return 12;
        if (PrefsClient::save(u"A", true) != u"Failure")
            return 13;
        return ::chmod(path.c_str(), 0600) == 0 && q7test::readText(path) == original ? 0 : 14;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(q7test::exists(path + ".bad"));
}

// Whatever someone planted at the file's path or the folder's lock: refused at once, never
// waited on or read, never replaced.
TEST_F(Files, PlantedPathsAreRefusedAtOnce) {
    struct Case {
        const char* name;
        std::string at;  // the file's or the lock's path
        std::function<bool(const std::string&)> plant;
    };
    const std::string file = prefsFile(home, "A", "default");
    const std::string lock = home.prefsFolder() + "/.prefs.lock";
    const std::string elsewhere = home.root() + "/elsewhere.prefs";
    ASSERT_TRUE(
        q7test::writeText(elsewhere, "<prefs><property key=\"k\">linked</property></prefs>"));
    const auto fifo = [](const std::string& at) { return ::mkfifo(at.c_str(), 0600) == 0; };
    const auto linkTo = [](const std::string& target) {
        return
            [target](const std::string& at) { return ::symlink(target.c_str(), at.c_str()) == 0; };
    };
    const auto folder = [](const std::string& at) { return ::mkdir(at.c_str(), 0700) == 0; };
    const Case cases[] = {
        {"FIFO file", file, fifo},
        {"file linked to /dev/zero", file, linkTo("/dev/zero")},
        {"file linked to a preferences file", file, linkTo(elsewhere)},
        {"folder as file", file, folder},
        {"FIFO lock", lock, fifo},
        {"lock linked to /dev/zero", lock, linkTo("/dev/zero")},
    };
    q7test::makeDirs(home.prefsFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(c.at);
        ASSERT_TRUE(c.plant(c.at));
        PrefsClient::clear(u"A");
        EXPECT_EQ(PrefsClient::get(u"A", u"k", {{u"default", u"d"}, {u"global", u"true"}}), u"d");
        EXPECT_EQ(PrefsClient::set(u"A", u"k", u"v", kGlobal), u"Failure");
        EXPECT_EQ(PrefsClient::save(u"A", true), u"Failure");
        EXPECT_EQ(q7test::readText(elsewhere),
                  "<prefs><property key=\"k\">linked</property></prefs>");
        std::filesystem::remove(c.at);
    }
    // With the paths free again, writes work.
    PrefsClient::clear(u"A");
    EXPECT_EQ(PrefsClient::set(u"A", u"k", u"v", kGlobal), u"Success");
}

TEST_F(Files, TheEmptyOwnersFileHasTwoDotsInARow) {
    PrefsClient::set(u"A", u"k", u"v", {{u"persist", u"false"}});  // queued
    PrefsClient::get(u"A", u"k2", {{u"default", u"d"}});
    PrefsClient::person(u"");  // refused: the owner stays empty
    EXPECT_EQ(PrefsClient::save(u"A", false), u"Success");
    EXPECT_TRUE(q7test::exists(home.prefsFolder() + "/A..prefs"));
}

TEST_F(Files, UnusualNamesAreFileNames) {
    // The longest application identifiers whose file name the system takes are written
    // too: temporary names do not grow with the file's name.
    const size_t longest = 255 - std::string(".{6F1C2A9E-3B7D} x.prefs").size();
    const std::pair<std::u16string, std::string> apps[] = {
        {u"My App.v2 'quoted' \"double\" ünï 日本", "My App.v2 'quoted' \"double\" ünï 日本"},
        {std::u16string(longest, u'L'), std::string(longest, 'L')},
    };
    PrefsClient::person(u"{6F1C2A9E-3B7D} x");
    for (const auto& [app, app8] : apps) {
        SCOPED_TRACE(app8);
        EXPECT_EQ(PrefsClient::set(app, u"k", u"v"), u"Success");
        EXPECT_EQ(PrefsClient::set(app, u"g", u"g", kGlobal), u"Success");
        PrefsClient::clear(app);
        EXPECT_EQ(PrefsClient::get(app, u"k"), u"v");
        EXPECT_EQ(PrefsClient::get(app, u"g", kGlobal), u"g");
        EXPECT_TRUE(q7test::exists(prefsFile(home, app8, "{6F1C2A9E-3B7D} x")));
        EXPECT_TRUE(q7test::exists(prefsFile(home, app8, "default")));
    }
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

namespace {

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writers killed mid-write leave temporary files; the next write of that file removes
// them. One lock file serves the whole folder.
TEST(FileLeftovers, KilledWritersLeaveNothingBehindTheNextWrite) {
    q7test::ThrowawayHome home;
    const std::u16string big(200000, u'x');
    for (int attempt = 0; attempt < 8; ++attempt) {
        ASSERT_TRUE(q7test::killWhileLooping(
            [&](int round) {
                static PrefsClient child;  // the child's host, made in its first round
                PrefsClient::set(u"A", u"k", big + (round % 2 ? u"1" : u"2"), kGlobal);
            },
            1 + attempt * 3));
    }
    // Left-overs in the form older writers used: one of A's file, one of another file.
    ASSERT_TRUE(q7test::writeText(home.prefsFolder() + "/.A.default.prefs.tmpAb12Cd", "<pre"));
    ASSERT_TRUE(q7test::writeText(home.prefsFolder() + "/.B.default.prefs.tmpAb12Cd", "<pre"));

    PrefsClient client;
    EXPECT_EQ(PrefsClient::set(u"A", u"k", u"v", kGlobal), u"Success");
    PrefsClient::person(u"G");
    EXPECT_EQ(PrefsClient::set(u"A", u"k", u"v"), u"Success");
    EXPECT_EQ(PrefsClient::set(u"C", u"k", u"v", kGlobal), u"Success");
    const std::vector<std::string> expected = {".B.default.prefs.tmpAb12Cd", ".prefs.lock",
                                               "A.G.prefs", "A.default.prefs", "C.default.prefs"};
    EXPECT_EQ(folderEntries(home.prefsFolder()), expected);
}

}  // namespace
