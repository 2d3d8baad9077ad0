// The words of prefs-host's command line as UTF-8, whatever the system's code page: on
// Windows they are read from the wide command line, since the narrow argv holds only what
// the code page can spell (other characters become "?").
#pragma once

#include <string>
#include <vector>

namespace prefshost {

// Every word after the program's name.
std::vector<std::string> commandArguments(int argc, char** argv);

}  // namespace prefshost
