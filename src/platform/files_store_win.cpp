// Windows form of the store's file primitives. An entry's "mode" is 0600, or 0400 when it
// carries the read-only attribute: the user's access comes from the inherited access
// list, so there are no group or other bits to narrow. An entry is the user's own when its
// owner is the process's user, or the default owner the process gives what it creates (an
// elevated process makes its files the Administrators group's). StoreLock locks a byte of
// the lock file with LockFileEx (shared or exclusive, a bounded wait), which the system
// drops when a holder dies.
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/windows_support.h"

#include <aclapi.h>

namespace q7::platform {
namespace {

// The token's SID of one class (TokenUser or TokenOwner) equals sid.
bool tokenSidIs(HANDLE token, TOKEN_INFORMATION_CLASS kind, PSID sid) {
    DWORD needed = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &needed);
    if (needed == 0)
        return false;
    std::vector<unsigned char> buffer(needed);
    if (!::GetTokenInformation(token, kind, buffer.data(), needed, &needed))
        return false;
    const PSID mine = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                        : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    return ::EqualSid(mine, sid) != FALSE;
}

bool ownedByProcessUser(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD rc = ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                       nullptr, nullptr, nullptr, &descriptor);
    if (rc != ERROR_SUCCESS)
        return win::fail(rc);
    HANDLE token = nullptr;
    bool own = false;
    if (owner != nullptr && ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        own = tokenSidIs(token, TokenUser, owner) || tokenSidIs(token, TokenOwner, owner);
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    return own || (errno = EACCES, false);
}

// The entry itself, never a link's target.
bool entryOwnedByProcessUser(const std::wstring& path) {
    win::Handle h(::CreateFileW(path.c_str(), READ_CONTROL, win::kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr));
    return (h.valid() || win::fail()) && ownedByProcessUser(h.get());
}

}  // namespace

EntryKind entryKind(const std::string& path, unsigned* mode, unsigned long long* size, bool* own) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(win::widen(path).c_str(), GetFileExInfoStandard, &data)) {
        win::fail();
        return errno == ENOENT ? EntryKind::kAbsent : EntryKind::kUnknown;
    }
    const DWORD attributes = data.dwFileAttributes;
    if (own)
        *own = entryOwnedByProcessUser(win::widen(path));
    if (mode)
        *mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0400 : 0600;
    if (size)
        *size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return EntryKind::kLink;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::kFolder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return EntryKind::kOther;
    return EntryKind::kRegular;
}

bool createPrivateFile(const std::string& path) {
    HANDLE h = ::CreateFileW(win::widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return win::fail();
    ::CloseHandle(h);
    return true;
}

bool restrictToOwner(const std::string& path) {
    // Nothing to drop (see above); only a regular file is accepted, as on Linux.
    return entryKind(path) == EntryKind::kRegular || (errno = EINVAL, false);
}

bool renameReplacing(const std::string& from, const std::string& to) {
    const std::wstring src = win::widen(from);
    const std::wstring dst = win::widen(to);
    if (::MoveFileExW(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // A folder (or a link to one) in the way is not replaced by a move: it goes first
    // when it is empty.
    const DWORD error = ::GetLastError();
    if (entryKind(to) != EntryKind::kFolder && !(entryKind(to) == EntryKind::kLink))
        return win::fail(error);
    if (!::RemoveDirectoryW(dst.c_str()))
        return win::fail();
    return ::MoveFileExW(src.c_str(), dst.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           win::fail();
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING a move never replaces what stands at to.
    return ::MoveFileExW(win::widen(from).c_str(), win::widen(to).c_str(),
                         MOVEFILE_WRITE_THROUGH) ||
           win::fail();
}

bool userMayReadAndWrite(const std::string& path) {
    // The access list decides: an open for reading and writing tells (the entry itself,
    // never a link's target); the read-only attribute refuses writing as well.
    win::Handle h(::CreateFileW(
        win::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, win::kShareAll, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h.valid() || win::fail();
}

bool removeEntry(const std::string& path) {
    const std::wstring wide = win::widen(path);
    DWORD attributes = 0;
    if (!win::attributesOf(wide, attributes))
        return errno == ENOENT;
    const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(wide.c_str())
                                                                 : ::DeleteFileW(wide.c_str());
    return removed || ::GetLastError() == ERROR_FILE_NOT_FOUND || win::fail();
}

void syncFolder(const std::string&) {
    // Renames are written through (MOVEFILE_WRITE_THROUGH); a folder has no flush of its own.
}

bool StoreLock::openLockFile(const std::string& path) {
    release();
    HANDLE h = ::CreateFileW(win::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, win::kShareAll,
                             nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return win::fail();
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        ::CloseHandle(h);
        errno = EINVAL;
        return false;
    }
    if (!ownedByProcessUser(h)) {
        ::CloseHandle(h);
        errno = EACCES;
        return false;
    }
    fd_.reset(win::handleToInt(h));
    return true;
}

bool StoreLock::acquireShared(const std::string& path, int waitMs) {
    if (!openLockFile(path))
        return false;
    // An exclusive holder only renames files; the bounded wait keeps a stuck one from
    // blocking the caller for good.
    if (win::lockFirstByte(win::intToHandle(fd_.get()), 0,
                           static_cast<DWORD>(waitMs > 0 ? waitMs : 0)))
        return true;
    release();
    return false;
}

bool StoreLock::tryAcquireExclusive(const std::string& path) {
    if (!openLockFile(path))
        return false;
    if (win::lockFirstByte(win::intToHandle(fd_.get()), LOCKFILE_EXCLUSIVE_LOCK, 0))
        return true;
    release();
    return false;
}

}  // namespace q7::platform
