// runProgram (api_host/host_process.h), Windows form: CreateProcessW with the three
// standard handles redirected to the files.
#include <windows.h>

#include <string>
#include <vector>

#include "api_host/host_process.h"
#include "support/win_text.h"

namespace q7test {
namespace {

// One argument as the C run-time's parser reads it back: quoted, with backslashes doubled
// only where they precede a quote.
std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

HANDLE openFor(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int runProgram(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
               const std::string& err) {
    if (argv.empty())
        return -1;
    std::wstring commandLine;
    for (const std::string& a : argv) {
        if (!commandLine.empty())
            commandLine += L' ';
        commandLine += quoted(wide(a));
    }
    HANDLE handles[3] = {openFor(in, false), openFor(out, true), openFor(err, true)};
    int status = -1;
    if (handles[0] != INVALID_HANDLE_VALUE && handles[1] != INVALID_HANDLE_VALUE &&
        handles[2] != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = handles[0];
        startup.hStdOutput = handles[1];
        startup.hStdError = handles[2];
        PROCESS_INFORMATION process{};
        if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &process)) {
            DWORD code = 0;
            if (::WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                ::GetExitCodeProcess(process.hProcess, &code))
                status = static_cast<int>(code);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
    }
    for (HANDLE h : handles)
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    return status;
}

}  // namespace q7test
