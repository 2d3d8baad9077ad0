// Libraries loaded at run time come from the system folder only: a file of the same name
// beside the program (the host's folder) is never the one loaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "platform/system_library.h"

namespace {

std::wstring folderOf(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring text(path, n);
    const size_t slash = text.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash);
}

std::wstring systemFolder() {
    wchar_t folder[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, n);
}

bool sameFolder(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

TEST(SystemLibrary, LoadsFromTheSystemFolderOnly) {
    // q7prefs.dll lies beside this program, as a planted file lies beside a host.
    const std::wstring programFolder = folderOf(nullptr);
    ASSERT_NE(::GetFileAttributesW((programFolder + L"\\q7prefs.dll").c_str()),
              INVALID_FILE_ATTRIBUTES);
    struct Case {
        const wchar_t* name;
        bool found;
    };
    const Case cases[] = {
        {L"iphlpapi.dll", true},
        {L"kernel32.dll", true},
        {L"q7prefs.dll", false},
        {L"no-such-library.dll", false},
    };
    for (const Case& c : cases) {
        const HMODULE module = q7::platform::win::loadSystemLibrary(c.name);
        EXPECT_EQ(module != nullptr, c.found) << c.name;
        if (module) {
            EXPECT_TRUE(sameFolder(folderOf(module), systemFolder())) << c.name;
            ::FreeLibrary(module);
        }
    }
}

}  // namespace
