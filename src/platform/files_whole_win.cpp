// Windows form of the file primitives: the same promises over CreateFileW, MoveFileExW and
// LockFileEx. Folders and files get the user's default (inherited) access; a link is a
// reparse point and is never followed where the Linux form does not follow one.
#include <cerrno>
#include <random>
#include <vector>

#include "platform/files.h"
#include "platform/windows_support.h"

namespace q7::platform {
namespace {

using win::Handle;

// What the path names once links are followed (a dangling link has nothing).
bool followedAttributes(const std::string& path, DWORD& out) {
    // These attributes describe the link itself when path is one, so an ordinary file or folder is
    // answered by this single lookup and only a reparse point needs the open below.
    const std::wstring wide = win::widen(path);
    DWORD attributes = 0;
    if (!win::attributesOf(wide, attributes))
        return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        out = attributes;
        return true;
    }
    // Opening without FILE_FLAG_OPEN_REPARSE_POINT makes the system resolve the link, and a
    // dangling one fails here. FILE_FLAG_BACKUP_SEMANTICS is required to open a directory, which
    // the target may be.
    Handle h(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, win::kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info))
        return win::fail();
    out = info.dwFileAttributes;
    return true;
}

// WriteFile takes a 32-bit length, so the data goes out in chunks of at most 1 MiB: 2.5 MiB takes
// writes of 1, 1 and 0.5 MiB. Advancing by what was written, not by the chunk, carries on
// correctly after a short write. Empty data succeeds without a write.
bool writeAll(HANDLE h, std::string_view data) {
    while (!data.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 20));
        if (!::WriteFile(h, data.data(), chunk, &written, nullptr))
            return win::fail();
        data.remove_prefix(written);
    }
    return true;
}

// Opens path for reading when it is a regular disk file; a link at path is refused unless
// follow. errno says why it was refused.
bool openRegular(const std::string& path, bool follow, Handle& h) {
    const DWORD flags = follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
    h.reset(::CreateFileW(win::widen(path).c_str(), GENERIC_READ, win::kShareAll, nullptr,
                          OPEN_EXISTING, flags, nullptr));
    if (!h.valid())
        return win::fail();
    BY_HANDLE_FILE_INFORMATION info;
    // The type is checked first because pipes and consoles can also be opened by name; attributes
    // mean something only for a disk file.
    if (::GetFileType(h.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.get(), &info)) {
        return win::refuse(EINVAL);
    }
    // Without follow the handle is on the link itself, which shows here as a reparse point.
    // Checking the open handle rather than the path means the object examined is the one read
    // later.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return win::refuse(ELOOP);
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return win::refuse(EISDIR);
    }
    return true;
}

// Reads until ReadFile reports zero bytes. The size only reserves memory, so a file that grows or
// shrinks meanwhile is still read to its actual end. The swap comes last, so out keeps its old
// content on failure.
bool readOpened(HANDLE h, std::string& out) {
    std::string data;
    LARGE_INTEGER size;
    if (::GetFileSizeEx(h, &size) && size.QuadPart > 0)
        data.reserve(static_cast<size_t>(size.QuadPart));
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h, buf, sizeof buf, &n, nullptr))
            return win::fail();
        if (n == 0)
            break;
        data.append(buf, n);
    }
    out.swap(data);
    return true;
}

// Used both to make names (randomSuffix) and to recognise them (isTemporaryOf); if the two
// disagreed, leftovers would never be found.
constexpr size_t kTemporarySuffix = 6;

// The exact length keeps longer names with the same beginning from matching. A tagged prefix has 1
// + 16 + 4 = 21 characters, so only entries of 27 qualify; the six last characters may be
// anything.
bool isTemporaryOf(std::string_view entry, std::string_view prefix) {
    return entry.size() == prefix.size() + kTemporarySuffix &&
           entry.substr(0, prefix.size()) == prefix;
}

// Each thread has its own generator, so no lock is needed. The suffix only makes collisions
// unlikely; CREATE_NEW in writeFileAtomically is what guarantees a fresh file.
std::string randomSuffix() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 gen{std::random_device{}() ^
                                  static_cast<unsigned>(::GetCurrentThreadId())};
    // The bounds are inclusive and sizeof counts the terminating zero: 63 - 2 = 61 is the index of
    // the last of 62 characters.
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string s(kTemporarySuffix, 'X');
    for (char& c : s) c = kChars[pick(gen)];
    return s;
}

size_t lastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

}  // namespace

// Looks at the entry itself, so a dangling link counts as existing.
bool pathExists(const std::string& path) {
    DWORD attributes = 0;
    return win::attributesOf(win::widen(path), attributes);
}

bool isDirectory(const std::string& path) {
    DWORD attributes = 0;
    return followedAttributes(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Directories are excluded because the read-only attribute on a Windows folder does not stop files
// being created in it.
bool isReadOnly(const std::string& path) {
    DWORD attributes = 0;
    return followedAttributes(path, attributes) && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates each missing level from the top down. For "C:/a/b" the first separator, at 2, follows a
// colon and is skipped; the next, at 4, gives "C:/a", and then npos gives the whole path.
bool createDirectories(const std::string& path) {
    if (path.empty())
        return false;
    if (isDirectory(path))
        return true;
    size_t pos = path.find_first_of("/\\");
    // A drive ("C:") or the root is there already.
    if (pos == 0 || (pos != std::string::npos && pos > 0 && path[pos - 1] == ':'))
        pos = path.find_first_of("/\\", pos + 1);
    for (;;) {
        const std::string partial = path.substr(0, pos);
        // Another process may create the folder between the check and the call, so "already
        // exists" is no failure. A file in the way also passes here, which is why the function
        // ends by checking the full path again.
        if (!partial.empty() && !isDirectory(partial) &&
            !::CreateDirectoryW(win::widen(partial).c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS)
            return win::fail();
        if (pos == std::string::npos)
            break;
        pos = path.find_first_of("/\\", pos + 1);
    }
    return isDirectory(path);
}

bool readFile(const std::string& path, std::string& out) {
    Handle h;
    return openRegular(path, true, h) && readOpened(h.get(), out);
}

// Tells a missing file from a refused one by the errno openRegular leaves, so nothing may change
// errno between the two. A read that fails after a successful open counts as refused.
ReadResult readOwnFile(const std::string& path, std::string& out) {
    Handle h;
    if (!openRegular(path, false, h))
        return errno == ENOENT ? ReadResult::kMissing : ReadResult::kRefused;
    return readOpened(h.get(), out) ? ReadResult::kRead : ReadResult::kRefused;
}

FolderResult privateFolder(const std::string& path, bool create) {
    DWORD attributes = 0;
    if (!win::attributesOf(win::widen(path), attributes)) {
        if (errno != ENOENT)
            return FolderResult::kRefused;
        if (!create)
            return FolderResult::kMissing;
        // The first lookup failed and gave no attributes, so they are fetched again for the check
        // below.
        if (!createDirectories(path) || !win::attributesOf(win::widen(path), attributes))
            return FolderResult::kRefused;
    }
    // A folder in the user's profile inherits the profile's private access list.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return FolderResult::kRefused;
    return FolderResult::kReady;
}

// The folder is checked before the file is opened, so nothing is read from a folder that was
// refused. A missing folder means the file is missing too.
ReadResult readOwnFileInPrivateFolder(const std::string& path, std::string& out) {
    const FolderResult found = privateFolder(parentPath(path), false);
    if (found != FolderResult::kReady)
        return found == FolderResult::kMissing ? ReadResult::kMissing : ReadResult::kRefused;
    return readOwnFile(path, out);
}

// Writes a temporary file beside the target, flushes it and moves it over the target, so a reader
// finds the old content or the new, not a part. A target that does not exist yet passes the first
// check.
bool writeFileAtomically(const std::string& path, std::string_view data) {
    DWORD attributes = 0;
    if (win::attributesOf(win::widen(path), attributes) &&
        (attributes &
         (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        return win::refuse(EACCES);
    }
    // The temporary shares the target's folder because this move, without MOVEFILE_COPY_ALLOWED,
    // cannot cross volumes.
    const std::string folder = parentPath(path);
    const std::string base =
        (folder.empty() ? std::string() : folder + "/") + temporaryPrefix(path);
    std::wstring tmp;
    Handle h;
    // Only a name collision leads to another attempt; other errors end the loop at once. Share
    // mode 0 keeps others from opening the file while it is being written.
    for (int attempt = 0; attempt < 100 && !h.valid(); ++attempt) {
        tmp = win::widen(base + randomSuffix());
        h.reset(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.valid() && ::GetLastError() != ERROR_FILE_EXISTS)
            return win::fail();
    }
    if (!h.valid())
        return win::fail(ERROR_FILE_EXISTS);
    // The content is flushed before the move, so the final name does not come to stand for data
    // still in the cache.
    bool ok = writeAll(h.get(), data) && (::FlushFileBuffers(h.get()) || win::fail());
    // The handle shares nothing, so the move would fail while it is open.
    h.reset();
    ok = ok && (::MoveFileExW(tmp.c_str(), win::widen(path).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
                win::fail());
    if (!ok) {
        // Deleting the temporary can set an error of its own, while the caller needs that of the
        // step that failed.
        const win::ErrorKeeper keep;
        ::DeleteFileW(tmp.c_str());
    }
    return ok;
}

// Matches two forms of name: the hashed tag, and the plain file name, as ".a.txt.tmp" plus six
// characters for "a.txt". Failed deletions are ignored; a temporary another process is still
// writing is open unshared and therefore stays.
void removeStaleTemporaries(const std::string& path) {
    const std::string folder = parentPath(path);
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW(win::widen(prefix + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    const std::string prefixes[] = {temporaryPrefix(path), "." + fileName(path) + ".tmp"};
    do {
        const std::string name = win::narrow(entry.cFileName);
        for (const std::string& p : prefixes) {
            if (isTemporaryOf(name, p)) {
                ::DeleteFileW(win::widen(prefix + name).c_str());
                break;
            }
        }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
}

// Failure leaves fd_ invalid. Contenders all open the file with full sharing; exclusion comes from
// the lock on its first byte alone.
FileLock::FileLock(const std::string& lockPath, std::chrono::milliseconds timeout) {
    Handle h(::CreateFileW(win::widen(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                           win::kShareAll, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!h.valid() || ::GetFileType(h.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return;
    // A negative timeout becomes 0, and a huge one stops at INFINITE - 1, since INFINITE itself
    // means waiting without limit. The handle moves to fd_ only once locked; otherwise h closes
    // it.
    const auto ms = std::max<std::chrono::milliseconds::rep>(timeout.count(), 0);
    if (win::lockFirstByte(h.get(), LOCKFILE_EXCLUSIVE_LOCK,
                           static_cast<DWORD>(std::min<decltype(ms)>(ms, INFINITE - 1))))
        fd_.reset(win::handleToInt(h.release()));
}

// The body runs before fd_ is destroyed, so the unlock still has an open handle.
FileLock::~FileLock() {
    if (fd_.valid())
        win::unlockFirstByte(win::intToHandle(fd_.get()));
}

std::string parentPath(const std::string& path) {
    const size_t slash = lastSeparator(path);
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return path.substr(0, 1);
    // "C:/a.txt" gives "C:/", not "C:", which Windows takes as the current folder of that drive.
    if (slash == 2 && path[1] == ':')
        return path.substr(0, 3);
    return path.substr(0, slash);
}

// A path that ends in a separator gives an empty name.
std::string fileName(const std::string& path) {
    const size_t slash = lastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace q7::platform
