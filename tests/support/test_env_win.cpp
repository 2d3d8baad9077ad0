// Windows form of the test helpers. Each test program runs in a throwaway Wine profile
// (scripts/wine-run); inside it a ThrowawayHome makes a fresh folder tree and points the
// profile's own redirections at it, as an administrator redirects a user's folders: the
// temp folder variables (TMP, TEMP) and the user shell folders of the registry for local
// and roaming application data and documents. The library then finds them through the
// real system calls. There is no fork and no other user: the helpers that need them say
// so (-1), and the suites that use them are not built for this target.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "support/test_env.h"
#include "support/win_text.h"

namespace fs = std::filesystem;

namespace q7test {
namespace {

std::string portable(std::wstring text) {
    for (wchar_t& c : text)
        if (c == L'\\')
            c = L'/';
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    while (out.size() > 3 && out.back() == '/') out.pop_back();
    return out;
}

std::wstring native(const std::string& path) {
    std::wstring out = wide(path);
    for (wchar_t& c : out)
        if (c == L'/')
            c = L'\\';
    return out;
}

void setVariable(const char* name, const std::string& value) {
    ::SetEnvironmentVariableW(wide(name).c_str(), native(value).c_str());
    ::_putenv_s(name, value.c_str());
}

void setRegistryText(HKEY root, const wchar_t* key, const wchar_t* name, const std::string& path) {
    const std::wstring value = native(path);
    ::RegSetKeyValueW(root, key, name, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void redirectShellFolder(const wchar_t* name, const std::string& path) {
    setRegistryText(HKEY_CURRENT_USER,
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                    name, path);
}

// The machine's program folders, where the product's configuration file is installed.
void redirectProgramFiles(const std::string& path) {
    const wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
    for (const wchar_t* name : {L"ProgramFilesDir", L"ProgramFilesDir (x86)"})
        setRegistryText(HKEY_LOCAL_MACHINE, kKey, name, path);
    for (const wchar_t* name : {L"CommonFilesDir", L"CommonFilesDir (x86)"})
        setRegistryText(HKEY_LOCAL_MACHINE, kKey, name, path + "/Common Files");
}

std::string outerTemp() {
    if (const char* outer = std::getenv("Q7_TEST_TMP_BASE"))
        return outer;
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    std::string base = n ? portable(std::wstring(buffer, n)) : std::string("C:/windows/temp");
    ::_putenv_s("Q7_TEST_TMP_BASE", base.c_str());
    return base;
}

// Removes a folder and all it holds; read-only entries are made writable first, and a
// link is removed itself, never what it points to.
void removeTree(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileW(path.c_str());
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW entry;
        HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = entry.cFileName;
                if (name != L"." && name != L"..")
                    removeTree(path + L"\\" + name);
            } while (::FindNextFileW(find, &entry));
            ::FindClose(find);
        }
    }
    ::RemoveDirectoryW(path.c_str());
}

}  // namespace

ThrowawayHome::ThrowawayHome() {
    const std::string base = outerTemp();
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
        std::ostringstream name;
        name << base << "/q7test-" << std::hex << seed();
        if (::CreateDirectoryW(wide(name.str()).c_str(), nullptr))
            root_ = name.str();
    }
    if (root_.empty())
        std::abort();
    for (const std::string& d :
         {home(), temp(), dataHome(), configHome(), registryRoot(), systemRoot(), programFiles()}) {
        fs::create_directories(wide(d));
    }
    setVariable("TMP", temp());
    setVariable("TEMP", temp());
    setVariable("USERPROFILE", home());
    redirectShellFolder(L"Local AppData", dataHome());
    redirectShellFolder(L"AppData", configHome());
    redirectShellFolder(L"Personal", home() + "/Documents");
    redirectProgramFiles(programFiles());
}

ThrowawayHome::~ThrowawayHome() {
    removeTree(wide(root_));
}

void ThrowawayHome::chownTree(unsigned, unsigned) const {}

bool writeText(const std::string& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(fs::path(wide(path)).parent_path(), ec);
    std::ofstream out(fs::path(wide(path)), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << text;
    return static_cast<bool>(out);
}

std::string readText(const std::string& path) {
    std::ifstream in(fs::path(wide(path)), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string& path) {
    return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void makeDirs(const std::string& path) {
    fs::create_directories(fs::path(wide(path)));
}

std::string hostPath(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool runningAsRoot() {
    return false;
}

int waitForChild(int) {
    return -1;
}

int runInChild(const std::function<int()>&) {
    return -1;
}

std::vector<int> runTogether(int processes, const std::function<int(int)>&) {
    return std::vector<int>(processes, -1);
}

int runUnprivileged(const std::function<int()>&) {
    return -1;
}

}  // namespace q7test
