// Windows form of the File handle and attributes, over CreateFileW. A file is opened as the
// reparse point itself, so a link is seen and refused, unless the caller asks to follow it;
// anything but a disk file (a pipe, a device name) is refused at once. The read-only
// attribute is the file attribute of that name; "normal" attributes clear it. Full access
// is granted through the path's access list.
#include <cerrno>
#include <utility>

#include "platform/files.h"
#include "platform/windows_support.h"

#include <aclapi.h>

namespace q7::platform {
namespace {

using win::Handle;

DWORD rightsFor(File::Access access) {
    switch (access) {
        case File::Access::Read:
            return GENERIC_READ;
        case File::Access::Append:
            // Without FILE_WRITE_DATA every write goes to the end of the file.
            return FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
        case File::Access::Write:
            return GENERIC_WRITE;
    }
    return GENERIC_READ;
}

bool changeAttributes(const std::string& path, DWORD clear, DWORD set) {
    const std::wstring wide = win::widen(path);
    DWORD attributes = 0;
    if (!win::attributesOf(wide, attributes))
        return false;
    DWORD wanted = (attributes & ~clear) | set;
    wanted &= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (wanted == 0)
        wanted = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileAttributesW(wide.c_str(), wanted) || win::fail();
}

HANDLE handleOf(int fd) {
    return win::intToHandle(fd);
}

}  // namespace

bool File::open(const std::string& path, Access access, bool privateFile, FinalLink link) {
    (void)privateFile;  // files in the user's folders carry the user's own access list
    close();
    const DWORD linkFlag = link == FinalLink::kRefuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    Handle h(::CreateFileW(win::widen(path).c_str(), rightsFor(access), win::kShareAll, nullptr,
                           OPEN_EXISTING, linkFlag, nullptr));
    if (!h.valid())
        return win::fail();
    BY_HANDLE_FILE_INFORMATION info;
    int refusal = 0;
    if (::GetFileType(h.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.get(), &info))
        refusal = EINVAL;
    else if (link == FinalLink::kRefuse && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        refusal = ELOOP;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        refusal = EINVAL;
    if (refusal != 0)
        return win::refuse(refusal);
    fd_.reset(win::handleToInt(h.release()));
    return true;
}

bool File::createNew(const std::string& path, Access access) {
    close();
    HANDLE h = ::CreateFileW(win::widen(path).c_str(), rightsFor(access), win::kShareAll, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return win::fail();
    fd_.reset(win::handleToInt(h));
    return true;
}

ssize_t File::read(void* buffer, size_t size) {
    if (!fd_.valid()) {
        win::refuse(EBADF);
        return -1;
    }
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!::ReadFile(handleOf(fd_.get()), buffer, want, &n, nullptr)) {
        win::fail();
        return -1;
    }
    return static_cast<ssize_t>(n);
}

ssize_t File::readAt(void* buffer, size_t size, uint64_t offset) {
    if (!fd_.valid()) {
        win::refuse(EBADF);
        return -1;
    }
    // A read at an offset moves a synchronous handle's position: it is put back.
    const HANDLE h = handleOf(fd_.get());
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(h, zero, &position, FILE_CURRENT)) {
        win::fail();
        return -1;
    }
    size_t done = 0;
    DWORD error = ERROR_SUCCESS;
    while (done < size) {
        OVERLAPPED at{};
        const uint64_t from = offset + done;
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        if (!::ReadFile(h, static_cast<char*>(buffer) + done, want, &n, &at)) {
            if (::GetLastError() != ERROR_HANDLE_EOF)
                error = ::GetLastError();
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    ::SetFilePointerEx(h, position, nullptr, FILE_BEGIN);
    if (error != ERROR_SUCCESS) {
        win::fail(error);
        return -1;
    }
    return static_cast<ssize_t>(done);
}

ssize_t File::write(const void* data, size_t size) {
    if (!fd_.valid()) {
        win::refuse(EBADF);
        return -1;
    }
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
    if (!::WriteFile(handleOf(fd_.get()), data, chunk, &n, nullptr)) {
        win::fail();
        return -1;
    }
    return static_cast<ssize_t>(n);
}

bool File::size(uint64_t& out) const {
    LARGE_INTEGER size;
    if (!fd_.valid())
        return win::refuse(EBADF);
    if (!::GetFileSizeEx(handleOf(fd_.get()), &size))
        return win::fail();
    out = static_cast<uint64_t>(size.QuadPart);
    return true;
}

bool File::truncate(uint64_t length) {
    if (!fd_.valid())
        return false;
    // The end moves, the position stays (as ftruncate leaves it).
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(length);
    const HANDLE h = handleOf(fd_.get());
    if (!::SetFilePointerEx(h, zero, &position, FILE_CURRENT) ||
        !::SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(h))
        return win::fail();
    return ::SetFilePointerEx(h, position, nullptr, FILE_BEGIN) || win::fail();
}

bool File::sync() {
    return fd_.valid() && (::FlushFileBuffers(handleOf(fd_.get())) || win::fail());
}

void File::close() {
    fd_.reset();
}

bool removeFile(const std::string& path) {
    const std::wstring wide = win::widen(path);
    DWORD attributes = 0;
    if (!win::attributesOf(wide, attributes))
        return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link to a folder is itself a folder entry.
        const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY)
                                 ? ::RemoveDirectoryW(wide.c_str())
                                 : ::DeleteFileW(wide.c_str());
        return removed || win::fail();
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return win::fail(ERROR_ACCESS_DENIED);
    return ::DeleteFileW(wide.c_str()) || win::fail();
}

bool moveFile(const std::string& from, const std::string& to, bool replaceExisting) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
    return ::MoveFileExW(win::widen(from).c_str(), win::widen(to).c_str(), flags) || win::fail();
}

bool sameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION ia;
    BY_HANDLE_FILE_INFORMATION ib;
    const auto info = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& out) {
        Handle h(::CreateFileW(win::widen(path).c_str(), FILE_READ_ATTRIBUTES, win::kShareAll,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return h.valid() && ::GetFileInformationByHandle(h.get(), &out);
    };
    return info(a, ia) && info(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool fileAttributes(const std::string& path, unsigned& out) {
    DWORD attributes = 0;
    if (!win::attributesOf(win::widen(path), attributes))
        return false;
    out = attributes;
    return true;
}

bool clearReadOnly(const std::string& path) {
    return changeAttributes(path, FILE_ATTRIBUTE_READONLY, 0);
}

bool setNormalAttributes(const std::string& path) {
    return changeAttributes(path, ~0u, 0);
}

bool grantUserFullAccess(const std::string& path) {
    // The Windows form of the grant: one explicit entry for the built-in Administrators
    // group with generic-all access, inherited by sub-folders and files, replacing that
    // trustee's earlier entries in the path's access list.
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                    0, 0, 0, 0, 0, &administrators))
        return win::fail();
    std::wstring wide = win::widen(path);
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL updated = nullptr;
    DWORD rc = ::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, &current, nullptr, &descriptor);
    if (rc == ERROR_SUCCESS) {
        EXPLICIT_ACCESSW entry{};
        entry.grfAccessPermissions = GENERIC_ALL;
        entry.grfAccessMode = SET_ACCESS;
        entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
        entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entry.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
        entry.Trustee.ptstrName = static_cast<LPWSTR>(administrators);
        rc = ::SetEntriesInAclW(1, &entry, current, &updated);
    }
    if (rc == ERROR_SUCCESS)
        rc = ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                     nullptr, nullptr, updated, nullptr);
    ::LocalFree(updated);
    ::LocalFree(descriptor);
    ::FreeSid(administrators);
    return rc == ERROR_SUCCESS || win::fail(rc);
}

}  // namespace q7::platform
