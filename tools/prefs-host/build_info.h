// The build information a library file carries (its version and the fingerprint of the
// configuration signing key it accepts), read from the file's own bytes: the library
// keeps it as one text beginning "Q7PREFS-BUILD-INFO ", so no export is needed for it.
#pragma once

#include <ostream>
#include <string>

namespace prefshost {

struct LibraryBuildInfo {
    std::string version;
    std::string keyFingerprint;  // SHA-256, lower-case hex; empty: the build has no key
};

// False with a reason when the file cannot be read or carries no build information.
bool readBuildInfo(const std::string& libraryFile, LibraryBuildInfo& out, std::string& problem);

// "version: ..." and "configuration key: SHA-256 ..." (or "configuration key: no key").
void printBuildInfo(std::ostream& out, const LibraryBuildInfo& info);

}  // namespace prefshost
