// ExtensionLibrary: the preferences extension loaded at run time, as a host loads its
// extensions, with its three exports looked up by name. The library is unloaded when the
// object goes. extension_library.cpp is the POSIX form (dlopen), extension_library_win.cpp
// the Windows form (LoadLibraryW); a host builds one of them.
#pragma once

#include <string>

// Built with Q7_HOST_CHAR16 defined: this host keeps its texts as char16_t on every target.
#include <q7prefs/host_api.h>

class ExtensionLibrary {
  public:
    using InitializeFn = int (*)(const q7_char*, const HostInitRecord*);
    using ProcessMessageFn = const q7_char* (*)(const HostMessage*, ReleaseFn*);
    using FinalizeFn = int (*)(const q7_char*);

    ExtensionLibrary() = default;
    ~ExtensionLibrary();
    ExtensionLibrary(const ExtensionLibrary&) = delete;
    ExtensionLibrary& operator=(const ExtensionLibrary&) = delete;

    // Loads the library at path (UTF-8) and finds the three exports; false with a reason.
    bool open(const std::string& path, std::string& error);

    InitializeFn initialize = nullptr;
    ProcessMessageFn processMessage = nullptr;
    FinalizeFn finalize = nullptr;

  private:
    void* handle_ = nullptr;
};
