// The command line of prefs-host: flags first, then a verb and its arguments.
#pragma once

#include <string>
#include <vector>

namespace prefshost {

struct HostOptions {
    std::string library;  // the extension to load
    std::string appletId;
    std::string appletVersion;
    std::string instanceId;
    std::string appletDir;
    std::string highDpi;
    std::string person;  // named with SetPersonGuid before the verb runs
    bool hasRelative = false;
    std::string relativeName;
    std::string relativeVersion;
    bool verbose = false;
    bool help = false;
    bool version = false;            // print the library's build information and stop
    std::vector<std::string> words;  // the verb and its arguments
};

// False with a reason for an unknown flag or a flag without its value.
// args are the words after the program's name.
bool parseOptions(const std::vector<std::string>& args, HostOptions& options, std::string& problem);

// The CommandLineArguments document initialize receives, values XML-escaped (UTF-8).
std::string commandLineDocument(const HostOptions& options);

}  // namespace prefshost
