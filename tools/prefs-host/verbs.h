// The verb registry of prefs-host. A verb is a name, a usage line, one line of help and a
// run function; each verb file registers itself with a static VerbRegistration:
//
//   const prefshost::VerbRegistration kGet{{"get", "get APP KEY", "Reads a value.", 2, 2, runGet}};
//
// The same verbs run from the command line and from lines of a request file.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "session.h"

namespace prefshost {

enum class VerbStatus { Done, Usage };

struct Verb {
    const char* name;
    const char* usage;  // e.g. "call METHOD [ARGUMENTS-XML]"
    const char* help;   // one line
    int minArgs;
    int maxArgs;  // -1: no limit
    VerbStatus (*run)(Session& session, const std::vector<std::string>& args);
};

struct VerbRegistration {
    explicit VerbRegistration(const Verb& verb);
};

// All verbs by name.
const std::map<std::string, Verb, std::less<>>& verbs();
const Verb* findVerb(std::string_view name);

// True when words (verb name first) name a verb with an acceptable number of arguments;
// otherwise false with the reason in problem.
bool checkVerbWords(const std::vector<std::string>& words, std::string& problem);
// Checks and runs words; a usage problem is reported through the session.
void runVerbWords(Session& session, const std::vector<std::string>& words);

}  // namespace prefshost
