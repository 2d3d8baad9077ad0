// Where prefs-host finds the extension when no --library names it: the library folder of
// its own installation, else the folder the library was built in beside it, both found
// from the tool's own location; else the SONAME alone, for the dynamic linker to look up.
#pragma once

#include <string>

namespace prefshost {

std::string defaultLibraryPath();

}  // namespace prefshost
