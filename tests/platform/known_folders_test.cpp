// The special-folder stand-in: each folder's Linux place and the variables it follows.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/known_folders.h"
#include "support/test_env.h"

namespace {

using namespace q7::platform;

// Starts from a text that no folder has, so a lookup that reports success without writing its
// answer shows up as "unset" in the caller's comparison. The expectation here does not stop the
// test, and the id it prints tells which lookup failed.
std::string path(int id) {
    std::string out = "unset";
    EXPECT_TRUE(specialFolderPath(id, out)) << id;
    return out;
}

TEST(KnownFolders, Mapping) {
    q7test::ThrowawayHome h;
    struct Case {
        int id;
        std::string want;
    };
    // The four program ids all lead to one folder, and the system ids to fixed paths. Only the
    // rows built from h depend on the environment.
    const Case cases[] = {
        {kFolderProgramFiles, h.programFiles()},
        {kFolderProgramFilesX86, h.programFiles()},
        {kFolderCommonProgramFiles, h.programFiles()},
        {kFolderCommonProgramFilesX86, h.programFiles()},
        {kFolderWindows, "/usr"},
        {kFolderSystem, "/usr/lib"},
        {kFolderSystemX86, "/usr/lib32"},
        {kFolderFonts, "/usr/share/fonts"},
        {kFolderCommonPrograms, "/usr/share/applications"},
        {kFolderProfile, h.home()},
        {kFolderDocuments, h.home() + "/Documents"},
        {kFolderRoamingAppData, h.configHome()},
        {kFolderLocalAppData, h.dataHome()},
        {kFolderCommonAppData, "/var/lib"},
        {kFolderCommonDocuments, "/srv"},
    };
    for (const Case& c : cases) EXPECT_EQ(path(c.id), c.want) << c.id;
    // A refused id must leave the caller's text alone. The id after kFolderCommonDocuments pins
    // that one as the last valid id, so a folder added behind it has to move this bound and gain a
    // row above.
    for (int id : {0, -1, kFolderCommonDocuments + 1, 1000}) {
        std::string out = "earlier";
        EXPECT_FALSE(specialFolderPath(id, out)) << id;
        EXPECT_EQ(out, "earlier");
    }
}

TEST(KnownFolders, VariablesCountOnlyWhenAbsolute) {
    struct Case {
        const char* variable;
        const char* value;  // null: unset
        int id;
        bool underHome;  // want is below the throwaway home folder
        std::string want;
    };
    // Trailing slashes are dropped, so "/progs//" gives "/progs", but a lone "/" stays as the
    // profile. Below such a home the join must not double the slash: "/" gives "/.local/share".
    const Case cases[] = {
        {"XDG_DATA_HOME", "/data/", kFolderLocalAppData, false, "/data"},
        {"XDG_DATA_HOME", "", kFolderLocalAppData, true, "/.local/share"},
        {"XDG_DATA_HOME", "data", kFolderLocalAppData, true, "/.local/share"},
        {"XDG_DATA_HOME", nullptr, kFolderLocalAppData, true, "/.local/share"},
        {"XDG_CONFIG_HOME", "/config", kFolderRoamingAppData, false, "/config"},
        {"XDG_CONFIG_HOME", "./config", kFolderRoamingAppData, true, "/.config"},
        {"Q7_PROGRAM_FILES", "/progs//", kFolderProgramFiles, false, "/progs"},
        {"Q7_PROGRAM_FILES", "progs", kFolderCommonProgramFiles, false, "/opt"},
        {"Q7_PROGRAM_FILES", nullptr, kFolderProgramFilesX86, false, "/opt"},
        {"HOME", "/elsewhere/", kFolderDocuments, false, "/elsewhere/Documents"},
        {"HOME", "/", kFolderProfile, false, "/"},
        {"HOME", "/", kFolderLocalAppData, false, "/.local/share"},
    };
    q7test::ThrowawayHome h;
    for (const Case& c : cases) {
        // Each case starts from the throwaway home; the folders below the home folder
        // follow HOME unless the case sets their variable.
        ::setenv("HOME", h.home().c_str(), 1);
        ::setenv("Q7_PROGRAM_FILES", h.programFiles().c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        if (c.value) {
            ::setenv(c.variable, c.value, 1);
        } else {
            ::unsetenv(c.variable);
        }
        // A value that is empty, relative or unset falls back to the default: XDG_DATA_HOME="data"
        // expects h.home() + "/.local/share".
        const std::string want = (c.underHome ? h.home() : std::string()) + c.want;
        EXPECT_EQ(path(c.id), want) << c.variable << "=" << (c.value ? c.value : "(unset)");
    }
}

// Without HOME the folders below it come from the user's password entry.
TEST(KnownFolders, WithoutHomeVariableUsesThePasswordEntry) {
    q7test::ThrowawayHome h;
    const int rc = q7test::runUnprivileged([] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        const struct passwd* pw = ::getpwuid(::geteuid());
        // Each step that can fail returns its own number, which comes back as rc and names the
        // step.
        if (!pw || !pw->pw_dir)
            return 2;
        // Copied at once, because getpwuid answers from static storage that a later lookup may
        // overwrite.
        std::string want = pw->pw_dir;
        while (want.size() > 1 && want.back() == '/') want.pop_back();
        std::string profile;
        std::string local;
        if (!specialFolderPath(kFolderProfile, profile) || profile != want)
            return 3;
        // For a home of "/" the prefix becomes empty, so the expected text is "/.local/share" and
        // not "//.local/share".
        if (want == "/")
            want.clear();
        if (!specialFolderPath(kFolderLocalAppData, local) || local != want + "/.local/share") {
            return 4;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
