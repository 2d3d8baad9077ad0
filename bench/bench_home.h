// A throwaway home for a benchmark: a new folder below the system's temp folder, and the
// variables that point every folder of the library into it, so that no run touches the
// user's own files. Empty when the folder cannot be made.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

inline std::string useThrowawayHome(const char* prefix) {
    const std::string tmpl =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        return {};
    const std::string home = name.data();
    std::filesystem::create_directories(home + "/tmp");
    std::filesystem::permissions(home + "/tmp", std::filesystem::perms::owner_all);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/tmp").c_str(), 1);
    ::setenv("Q7_REGISTRY_ROOT", (home + "/registry").c_str(), 1);
    ::setenv("Q7_PROGRAM_FILES", (home + "/programs").c_str(), 1);
    return home;
}
