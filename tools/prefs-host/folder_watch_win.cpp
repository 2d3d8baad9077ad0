#include <windows.h>

#include <csignal>

#include "base/utf.h"
#include "folder_watch.h"

namespace prefshost {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

BOOL WINAPI onConsoleInterrupt(DWORD) {
    gInterrupted = 1;
    return TRUE;
}

}  // namespace

struct FolderWatch::State {
    HANDLE folder = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    alignas(DWORD) char buffer[8192];

    bool arm() {
        ResetEvent(event);
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event;
        return ReadDirectoryChangesW(folder, buffer, sizeof buffer, FALSE,
                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                         FILE_NOTIFY_CHANGE_SIZE,
                                     nullptr, &overlapped, nullptr) != 0;
    }
    ~State() {
        if (folder != INVALID_HANDLE_VALUE) {
            CancelIoEx(folder, &overlapped);
            DWORD ignored = 0;
            GetOverlappedResult(folder, &overlapped, &ignored, TRUE);
            CloseHandle(folder);
        }
        if (event)
            CloseHandle(event);
    }
};

FolderWatch::~FolderWatch() {
    delete state_;
}

bool FolderWatch::open(const std::string& folder) {
    NativeString wide;
    if (!q7::base::toNative(folder, wide))
        return false;
    auto* state = new State;
    state->folder =
        CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    state->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->folder == INVALID_HANDLE_VALUE || !state->event || !state->arm()) {
        delete state;
        return false;
    }
    state_ = state;
    return true;
}

bool FolderWatch::isOpen() const {
    return state_ != nullptr;
}

bool FolderWatch::wait(int timeoutMs) {
    if (!state_)
        return false;
    if (WaitForSingleObject(state_->event, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
        return false;
    DWORD size = 0;
    GetOverlappedResult(state_->folder, &state_->overlapped, &size, FALSE);
    // An overflowed buffer (size 0) still means that something changed.
    state_->arm();
    return true;
}

void catchInterrupt() {
    SetConsoleCtrlHandler(onConsoleInterrupt, TRUE);
}

bool interrupted() {
    return gInterrupted != 0;
}

}  // namespace prefshost
