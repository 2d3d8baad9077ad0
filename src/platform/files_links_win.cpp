// Windows form of links: a symbolic link is a reparse point (CreateSymbolicLinkW, without
// the privilege where the system allows it); its text is read from the reparse data.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/windows_support.h"

#include <winioctl.h>

namespace q7::platform {
namespace {

std::atomic<SymbolicLinkCreator> gCreator{nullptr};

constexpr DWORD kAllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE

// The fixed part of a symbolic link's reparse data, as the file system control returns it.
struct LinkReparseHeader {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
    ULONG flags;  // symbolic links only
};

}  // namespace

bool inspectEntry(const std::string& path, EntryInfo& out) {
    // What lies in the user's profile is the user's (its access list says so).
    return EntryInfo::from(entryKind(path), true, out);
}

bool createSymbolicLink(const std::string& linkPath, const std::string& target) {
    if (SymbolicLinkCreator creator = gCreator.load())
        return creator(linkPath, target);
    const std::wstring link = win::widen(linkPath);
    const std::wstring to = win::nativePath(target);
    DWORD attributes = 0;
    DWORD flags = kAllowUnprivileged;
    if (win::attributesOf(to, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    bool created = ::CreateSymbolicLinkW(link.c_str(), to.c_str(), flags);
    // Older systems refuse the unprivileged flag itself.
    if (!created && ::GetLastError() == ERROR_INVALID_PARAMETER)
        created = ::CreateSymbolicLinkW(link.c_str(), to.c_str(), flags & ~kAllowUnprivileged);
    if (!created)
        return win::fail();
    // A system that only pretends to make links (Wine answers success and makes none) must
    // not make the caller believe a link is there.
    DWORD made = 0;
    if (!win::attributesOf(link, made) || !(made & FILE_ATTRIBUTE_REPARSE_POINT))
        return win::fail(ERROR_NOT_SUPPORTED);
    return true;
}

bool readSymbolicLink(const std::string& path, std::string& target) {
    win::Handle h(::CreateFileW(
        win::widen(path).c_str(), FILE_READ_ATTRIBUTES, win::kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid())
        return win::fail();
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!::DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                           static_cast<DWORD>(buffer.size()), &got, nullptr))
        return win::fail();
    LinkReparseHeader header;
    if (got < sizeof header)
        return win::fail(ERROR_NOT_A_REPARSE_POINT);
    std::memcpy(&header, buffer.data(), sizeof header);
    size_t pathsAt = sizeof header;
    if (header.tag == IO_REPARSE_TAG_MOUNT_POINT)
        pathsAt -= sizeof(ULONG);  // junctions have no flags field
    else if (header.tag != IO_REPARSE_TAG_SYMLINK)
        return win::fail(ERROR_NOT_A_REPARSE_POINT);
    // The print name is the text the link was made with; the substitute name is the
    // system's form of it.
    USHORT offset = header.printOffset;
    USHORT length = header.printLength;
    if (length == 0) {
        offset = header.substituteOffset;
        length = header.substituteLength;
    }
    if (pathsAt + offset + length > got)
        return win::fail(ERROR_INVALID_PARAMETER);
    std::wstring text(length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), buffer.data() + pathsAt + offset, length);
    target = win::portablePath(text);
    return true;
}

void setSymbolicLinkCreatorForTesting(SymbolicLinkCreator creator) {
    gCreator.store(creator);
}

}  // namespace q7::platform
