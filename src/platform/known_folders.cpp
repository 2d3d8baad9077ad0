/*
 * Resolves a folder identifier to a path through one table. An absolute environment override
 * replaces the whole path; otherwise the row's fixed text is used, or the home folder with that
 * text appended. Home comes from HOME first and from the password database after that. Paths are
 * carried without trailing slashes until the end, so the root is an empty string inside and
 * becomes "/" only in the result.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

namespace q7::platform {
namespace {

enum class Base { Fixed, Home };

// A folder: the environment variable that overrides it (or none), else its base ("rest"
// alone, or the home folder followed by "rest").
struct Mapping {
    int id;
    const char* variable;
    Base base;
    const char* rest;
};

// The search stops at the first row with the identifier, so each identifier needs just one row.
constexpr Mapping kMappings[] = {
    {kFolderProgramFiles, "Q7_PROGRAM_FILES", Base::Fixed, "/opt"},
    {kFolderProgramFilesX86, "Q7_PROGRAM_FILES", Base::Fixed, "/opt"},
    // Shared components of a vendor go beside its programs.
    {kFolderCommonProgramFiles, "Q7_PROGRAM_FILES", Base::Fixed, "/opt"},
    {kFolderCommonProgramFilesX86, "Q7_PROGRAM_FILES", Base::Fixed, "/opt"},
    {kFolderWindows, nullptr, Base::Fixed, "/usr"},
    {kFolderSystem, nullptr, Base::Fixed, "/usr/lib"},
    {kFolderSystemX86, nullptr, Base::Fixed, "/usr/lib32"},
    {kFolderFonts, nullptr, Base::Fixed, "/usr/share/fonts"},
    {kFolderCommonPrograms, nullptr, Base::Fixed, "/usr/share/applications"},
    {kFolderProfile, nullptr, Base::Home, ""},
    {kFolderDocuments, nullptr, Base::Home, "/Documents"},
    {kFolderRoamingAppData, "XDG_CONFIG_HOME", Base::Home, "/.config"},
    {kFolderLocalAppData, "XDG_DATA_HOME", Base::Home, "/.local/share"},
    {kFolderCommonAppData, nullptr, Base::Fixed, "/var/lib"},
    {kFolderCommonDocuments, nullptr, Base::Fixed, "/srv"},
};

// Trailing separators go, so that "rest" can follow; the root itself becomes empty.
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

// A null name means the row has no override. An unset, empty or relative value counts as absent
// and leaves out alone.
bool absoluteVariable(const char* name, std::string& out) {
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value || value[0] != '/')
        return false;
    out.assign(withoutTrailingSlashes(value));
    return true;
}

// Looks up the effective user. ERANGE means the buffer was too small, so it doubles and tries
// again until it has reached 1 MiB. The strings in entry point into buf, so the folder is copied
// out before returning.
bool passwordDatabaseHome(std::string& out) {
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 16384);
    for (;;) {
        struct passwd entry;
        struct passwd* found = nullptr;
        const int rc = ::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &found);
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (rc != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/')
            return false;
        out.assign(withoutTrailingSlashes(found->pw_dir));
        return true;
    }
}

bool homeFolder(std::string& out) {
    return absoluteVariable("HOME", out) || passwordDatabaseHome(out);
}

}  // namespace

bool specialFolderPath(int folderId, std::string& out) {
    for (const Mapping& m : kMappings) {
        if (m.id != folderId)
            continue;
        std::string path;
        // With XDG_CONFIG_HOME set to "/x/" the result is "/x", without "/.config". For a fixed
        // base path is still empty here, so rest becomes the whole path.
        if (!absoluteVariable(m.variable, path)) {
            if (m.base == Base::Home && !homeFolder(path))
                return false;
            path += m.rest;
        }
        // With HOME set to "/", the profile folder has an empty home and an empty rest, and comes
        // out as "/".
        out = path.empty() ? std::string("/") : std::move(path);
        return true;
    }
    return false;
}

}  // namespace q7::platform
