// Windows form of the registry read: the key path as given ("\" separates keys, any other
// character belongs to a key's name) opened for reading in the 64-bit view, else in the
// 32-bit view, and one value read into a buffer of capacity bytes as text, whatever its
// type, as the other readers of these values read it. The text is the UTF-16 the data holds
// up to its first NUL, and never runs past the bytes the registry returned: data without a
// terminator (a number, binary data) ends there, an odd last byte is left out. A value
// that does not fit the buffer is not read.
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/registry_store.h"
#include "platform/windows_support.h"

namespace q7::platform {
namespace {

HKEY rootKey(std::string_view hive) {
    struct Root {
        std::string_view name;
        HKEY key;
    };
    const Root roots[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},         {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},       {"HKEY_USERS", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},     {"HKEY_DYN_DATA", HKEY_DYN_DATA},
        {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    };
    for (const Root& r : roots)
        if (r.name == hive)
            return r.key;
    return nullptr;
}

}  // namespace

bool readRegistryValue(std::string_view hive, std::string_view keyPath, std::string_view valueName,
                       size_t capacity, std::string& out) {
    const HKEY root = rootKey(hive);
    if (!root || valueName.find('\0') != std::string_view::npos ||
        capacity > std::numeric_limits<DWORD>::max() - sizeof(wchar_t))
        return false;
    const std::wstring subkey = win::widen(keyPath);
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
            ERROR_SUCCESS &&
        ::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return false;
    const std::wstring name = win::widen(valueName);
    // capacity bytes for the data, and a terminator of our own after them.
    std::vector<wchar_t> buffer(capacity / sizeof(wchar_t) + 2, L'\0');
    DWORD bytes = static_cast<DWORD>(capacity);
    const LONG rc = ::RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return false;
    std::wstring_view text(buffer.data(), std::min<size_t>(bytes, capacity) / sizeof(wchar_t));
    text = text.substr(0, text.find(L'\0'));
    out = win::narrow(text);
    return true;
}

}  // namespace q7::platform
