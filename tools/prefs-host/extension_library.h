// ExtensionLibrary: the preferences extension loaded as a host loads it, with its three
// exports looked up by name. The library is unloaded when the object goes.
#pragma once

#include <string>

#include "q7prefs/host_api.h"

namespace prefshost {

class ExtensionLibrary {
  public:
    using InitializeFn = int (*)(const q7_char*, const HostInitRecord*);
    using ProcessMessageFn = const q7_char* (*)(const HostMessage*, ReleaseFn*);
    using FinalizeFn = int (*)(const q7_char*);

    ExtensionLibrary() = default;
    ~ExtensionLibrary();
    ExtensionLibrary(const ExtensionLibrary&) = delete;
    ExtensionLibrary& operator=(const ExtensionLibrary&) = delete;

    // Loads path and finds the three exports; false with a readable reason otherwise.
    bool open(const std::string& path, std::string& error);

    // The file the loaded library was read from (also when it was found by its name);
    // empty when that cannot be told.
    std::string filePath() const;

    InitializeFn initialize = nullptr;
    ProcessMessageFn processMessage = nullptr;
    FinalizeFn finalize = nullptr;

  private:
    void* handle_ = nullptr;
};

}  // namespace prefshost
