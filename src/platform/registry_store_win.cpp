// Windows form of the registry read: the key opened for reading in the 64-bit view, else
// in the 32-bit view, and one string value of at most capacity bytes.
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
    if (!root || valueName.find('\0') != std::string_view::npos)
        return false;
    const std::wstring subkey = win::nativePath(keyPath);
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
            ERROR_SUCCESS &&
        ::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return false;
    const std::wstring name = win::widen(valueName);
    // Room for capacity narrow characters as UTF-16 and a terminator.
    std::vector<wchar_t> buffer(capacity + 2, L'\0');
    DWORD bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    DWORD type = 0;
    const LONG rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    std::wstring_view text(buffer.data(), bytes / sizeof(wchar_t));
    text = text.substr(0, text.find(L'\0'));
    std::string value = win::narrow(text);
    if (value.size() > capacity)
        return false;
    out.swap(value);
    return true;
}

}  // namespace q7::platform
