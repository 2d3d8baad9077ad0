// The --help text of prefs-host, with every registered verb.
#pragma once

#include <ostream>

namespace prefshost {

void printHelp(std::ostream& out);

}  // namespace prefshost
