// The host side of the extension's callbacks.
//   log:  prints "level tag component: message" to stderr in verbose mode.
//   send: prints the outgoing message to stderr in verbose mode and answers
//         "GetAppletRelation" with the relation given on the command line (an allocated
//         reply with a release function), everything else with an empty reply.
#pragma once

#include <cstddef>
#include <string>

#include "q7prefs/host_api.h"

namespace prefshost {

struct HostCallbackSettings {
    bool verbose = false;
    bool hasRelative = false;
    std::string relativeName;     // UTF-8
    std::string relativeVersion;  // UTF-8
};

void configureHostCallbacks(const HostCallbackSettings& settings);

// A record carrying both callbacks (the opaque values are 0).
HostInitRecord hostInitRecord();

// Allocated replies the extension has not released yet.
size_t unreleasedReplies();

}  // namespace prefshost
