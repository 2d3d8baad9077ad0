// The host side of the extension's callbacks.
//   log:  prints "level tag component: message" to stderr in verbose mode.
//   send: prints the outgoing message to stderr in verbose mode and answers
//         "GetAppletRelation" with the relation given on the command line (an allocated
//         reply with a release function), everything else with an empty reply.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// While one is alive, the extension's log calls are kept (verbose or not), so that a verb
// can tell the user the reason the extension logged for an answer. Captures nest: what an
// inner one kept is handed on to the outer one when it goes.
struct LoggedLine {
    int level = 0;
    std::string message;  // UTF-8, formatted
};
class HostLogCapture {
  public:
    HostLogCapture();
    ~HostLogCapture();
    HostLogCapture(const HostLogCapture&) = delete;
    HostLogCapture& operator=(const HostLogCapture&) = delete;
    const std::vector<LoggedLine>& lines() const { return lines_; }

  private:
    std::vector<LoggedLine> lines_;
    std::vector<LoggedLine>* outer_ = nullptr;
};

}  // namespace prefshost
