// Well-known folders by number: the whole table, the environment they follow, the
// failing numbers and the legacy path bound, and the UTF-8 form that agrees with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/utf.h"
#include "platform/known_folders.h"
#include "support/test_env.h"
#include "util/well_known_folders.h"

namespace {

NativeString wide(const std::string& s) {
    return q7::base::toNative(s);
}

// The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
// On failure the caller goes on with whatever out holds, and the number is printed with the
// failure.
NativeString folder(int id) {
    NativeString out = u"unset";
    EXPECT_TRUE(getWellKnownFolder(id, out)) << id;
    return out;
}

TEST(WellKnownFolders, EveryNumberOfTheTable) {
    q7test::ThrowawayHome h;
    NativeString exe;
    ASSERT_TRUE(getModulePath(exe));
    ASSERT_TRUE(exe.ends_with(u"/test_util"));
    // "/test_util" has 10 characters, so this leaves the folder without its trailing separator.
    // The check before it keeps the subtraction from going below zero.
    const NativeString exeFolder = exe.substr(0, exe.size() - 10);
    const NativeString pf = wide(h.programFiles());
    const NativeString data = wide(h.dataHome());
    struct Case {
        int id;
        NativeString want;
    };
    // Number 31 is left out because it is unknown and must fail, as the next test checks. Several
    // numbers share one folder: 0 to 3, 24 and 25, and 15 and 32.
    const Case cases[] = {
        {0, pf},
        {1, pf},
        {2, pf},
        {3, pf},
        {4, u"/usr"},
        {5, u"/usr/lib"},
        {6, u"/usr/lib32"},
        {7, u"/usr/share/fonts"},
        {8, u"/usr/share/applications"},
        {9, wide(h.home())},
        {10, wide(h.home()) + u"/Documents"},
        {11, wide(h.configHome())},
        {12, data},
        {13, u"/var/lib"},
        {14, u"/srv"},
        {15, wide(h.temp())},
        {16, exe},
        {17, exeFolder},
        {18, pf + u"/Zelbo"},
        {19, data + u"/Zelbo"},
        {20, u"/var/lib/Zelbo"},
        {21, pf + u"/Zelbo/Vantu"},
        {22, wide(h.prefsFolder())},
        {23, u"/var/lib/Zelbo/Vantu"},
        {24, pf + u"/Zelbo/Vantu/Kordo"},
        {25, pf + u"/Zelbo/Vantu/Kordo"},
        {26, data + u"/Zelbo/Vantu/Kordo"},
        {27, pf + u"/Zelbo/ZelboApplicationManager/TLMRefs"},
        {28, pf + u"/Zelbo/KDSRefs"},
        {29, pf + u"/Zelbo/Zelbo Desktop Common"},
        {30, pf + u"/Zelbo/Zelbo Skyloom"},
        {32, wide(h.temp())},
    };
    for (const Case& c : cases) {
        const NativeString got = folder(c.id);
        EXPECT_EQ(got, c.want) << c.id;
        // This holds because no row of the table is the root folder, which keeps its separator.
        EXPECT_NE(got.back(), u'/') << c.id;
    }
}

TEST(WellKnownFolders, UnknownNumbersFailAndKeepOutput) {
    q7test::ThrowawayHome h;
    for (int id : {-1, 31, 33, 34, 1000}) {
        NativeString out = u"earlier";
        EXPECT_FALSE(getWellKnownFolder(id, out)) << id;
        EXPECT_EQ(out, u"earlier") << id;
    }
}

TEST(WellKnownFolders, FollowTheEnvironment) {
    q7test::ThrowawayHome h;
    // The folders below are not created here; the expected results come from the variables alone.
    // Most values end in one or two separators, which must be gone from the results and must not
    // be doubled when a child name is added.
    const std::string other = h.root() + "/elsewhere";
    ::setenv("XDG_DATA_HOME", (other + "/data//").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (other + "/config/").c_str(), 1);
    ::setenv("Q7_PROGRAM_FILES", (other + "/programs/").c_str(), 1);
    ::setenv("HOME", (other + "/home").c_str(), 1);
    ::setenv("TMPDIR", (other + "/tmp/").c_str(), 1);
    const NativeString o = wide(other);
    EXPECT_EQ(folder(12), o + u"/data");
    EXPECT_EQ(folder(26), o + u"/data/Zelbo/Vantu/Kordo");
    EXPECT_EQ(folder(11), o + u"/config");
    EXPECT_EQ(folder(1), o + u"/programs");
    EXPECT_EQ(folder(30), o + u"/programs/Zelbo/Zelbo Skyloom");
    EXPECT_EQ(folder(9), o + u"/home");
    EXPECT_EQ(folder(15), o + u"/tmp");
    EXPECT_EQ(folder(32), folder(15));

    // Unset or relative base variables fall back to the home folder and /opt.
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    ::unsetenv("Q7_PROGRAM_FILES");
    // HOME still points below other, so the fallbacks follow the changed home and not the one the
    // fixture set up.
    EXPECT_EQ(folder(12), o + u"/home/.local/share");
    EXPECT_EQ(folder(19), o + u"/home/.local/share/Zelbo");
    EXPECT_EQ(folder(11), o + u"/home/.config");
    EXPECT_EQ(folder(0), u"/opt");
    EXPECT_EQ(folder(30), u"/opt/Zelbo/Zelbo Skyloom");
    // A relative temp folder is ignored too: the runtime folder comes next.
    ::setenv("TMPDIR", "relative/tmp", 1);
    EXPECT_EQ(folder(15), wide(h.temp()));
}

TEST(WellKnownFolders, RootHomeAddsNoSecondSeparator) {
    q7test::ThrowawayHome h;
    ::setenv("HOME", "/", 1);
    ::unsetenv("XDG_DATA_HOME");
    // The separator is the whole path here and cannot be stripped. A child is then joined without
    // adding another one, giving "/Documents" and not "//Documents".
    EXPECT_EQ(folder(9), u"/");
    EXPECT_EQ(folder(10), u"/Documents");
    EXPECT_EQ(folder(12), u"/.local/share");
    ::setenv("XDG_DATA_HOME", "/", 1);
    // The same rule holds when the root comes from the variable itself instead of from HOME.
    EXPECT_EQ(folder(12), u"/");
    EXPECT_EQ(folder(19), u"/Zelbo");
}

TEST(WellKnownFolders, LegacyFoldersFailBeyondTheirBoundAndSoDoTheirChildren) {
    q7test::ThrowawayHome h;
    // "/Zelbo" makes 259 units, the most a 260-unit buffer holds.
    const std::string fits = "/" + std::string(252, 'p');
    ::setenv("Q7_PROGRAM_FILES", fits.c_str(), 1);
    // The sum is 1 separator + 252 letters + 6 units of "/Zelbo".
    EXPECT_EQ(folder(18).size(), 259u);
    // The bound applies to the legacy folder at the base, not to the finished path: this child is
    // 253 + 18 = 271 units long and still succeeds.
    EXPECT_EQ(folder(24), wide(fits) + u"/Zelbo/Vantu/Kordo");

    const std::string tooLong = fits + "p";
    ::setenv("Q7_PROGRAM_FILES", tooLong.c_str(), 1);
    // The program folder itself is 254 units long and is found as before. Adding "/Zelbo" makes
    // 260, which leaves no room for a terminator, so the numbers built on that folder fail.
    EXPECT_EQ(folder(0), wide(tooLong));
    for (int id : {18, 21, 24, 25, 27, 28, 29, 30}) {
        NativeString out = u"earlier";
        EXPECT_FALSE(getWellKnownFolder(id, out)) << id;
        EXPECT_EQ(out, u"earlier") << id;
    }
}

TEST(WellKnownFolders, ModulePathAndFolder) {
    q7test::ThrowawayHome h;
    NativeString path = u"earlier";
    NativeString folderPath = u"earlier";
    ASSERT_TRUE(getModulePath(path));
    ASSERT_TRUE(getModuleFolder(folderPath));
    EXPECT_EQ(path.front(), u'/');
    EXPECT_TRUE(std::filesystem::is_regular_file(q7::base::toUtf8(path)));
    EXPECT_EQ(folderPath + u"/test_util", path);
    EXPECT_TRUE(std::filesystem::is_directory(q7::base::toUtf8(folderPath)));
}

TEST(SpecialFolders, NoTrailingSeparatorAndUnknownIdsFail) {
    q7test::ThrowawayHome h;
    ::setenv("XDG_CONFIG_HOME", (h.root() + "/cfg///").c_str(), 1);
    NativeString out;
    // All three trailing separators must go, not just the last one.
    ASSERT_TRUE(getSpecialFolder(q7::platform::kFolderRoamingAppData, out));
    EXPECT_EQ(out, wide(h.root() + "/cfg"));
    for (int id : {0, -3, 999}) {
        NativeString kept = u"earlier";
        EXPECT_FALSE(getSpecialFolder(id, kept)) << id;
        EXPECT_EQ(kept, u"earlier");
    }
}

// The UTF-8 form answers every number as the UTF-16 form does, byte for byte its
// conversion: for ASCII folders, for other characters (the legacy bound counting UTF-16
// units, not bytes) and for malformed bytes, which read as U+FFFD in both.
TEST(WellKnownFolders, TheUtf8FormIsTheConversionOfTheFolder) {
    q7test::ThrowawayHome h;
    // n two-byte characters after the separator: with "/Zelbo" 1 + n + 6 units, twice as
    // many bytes.
    const auto wideFolder = [](int n) {
        std::string s = "/";
        // The two bytes are one UTF-16 unit. For n = 252 the legacy folder has 259 units but 1 +
        // 504 + 6 = 511 bytes, so a bound counted in bytes would refuse it.
        for (int i = 0; i < n; ++i) s += "\xc3\xbc";
        return s;
    };
    struct Case {
        const char* what;
        std::string programs;  // Q7_PROGRAM_FILES
        std::string data;      // XDG_DATA_HOME
    };
    // The second row also has a character outside the basic plane, which takes two units and four
    // bytes. The last row has bytes that cannot start or finish a sequence, one of them cut short
    // by a separator.
    const Case cases[] = {
        {"ascii", h.programFiles(), h.dataHome()},
        {"other characters", wideFolder(252), h.root() + "/d\xc3\xa4ta \xf0\x9f\x98\x80/"},
        {"beyond the legacy bound", wideFolder(253), h.dataHome()},
        {"malformed bytes", h.root() + "/p\xff\xc3", h.root() + "/\xe2\x82/data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("Q7_PROGRAM_FILES", c.programs.c_str(), 1);
        ::setenv("XDG_DATA_HOME", c.data.c_str(), 1);
        // The range takes in the unknown numbers -1, 31 and 33, and the third row makes the legacy
        // folders fail too, so both forms are also compared on failure.
        for (int id = -1; id <= 33; ++id) {
            NativeString native = u"earlier";
            std::string utf8 = "earlier";
            const bool found = getWellKnownFolder(id, native);
            EXPECT_EQ(getWellKnownFolderUtf8(id, utf8), found) << id;
            // When the number is not found, the UTF-8 output must still hold its earlier text.
            EXPECT_EQ(utf8, found ? q7::base::toUtf8(native) : "earlier") << id;
        }
    }
    // The bound holds in UTF-16 units: 259 of them fit, 260 do not.
    ::setenv("Q7_PROGRAM_FILES", wideFolder(252).c_str(), 1);
    EXPECT_EQ(folder(18).size(), 259u);
    ::setenv("Q7_PROGRAM_FILES", wideFolder(253).c_str(), 1);
    std::string utf8;
    EXPECT_FALSE(getWellKnownFolderUtf8(18, utf8));
}

}  // namespace
