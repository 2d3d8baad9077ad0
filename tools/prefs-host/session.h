// Session: one conversation with the loaded extension. Verbs send messages through it and
// print the answers; it remembers whether any answer reported a failure and whether a
// request was malformed, which decide the exit status.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "extension_library.h"

namespace prefshost {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // an answer was "Failure" or "InvalidArguments"
inline constexpr int kExitUsage = 2;    // a malformed command or request

struct SessionIdentity {
    std::string appletId;  // the message's source fields (UTF-8)
    std::string appletVersion;
    std::string instanceId;
};

class Session {
  public:
    Session(ExtensionLibrary& library, SessionIdentity identity);

    // Sends one message (texts in UTF-8) and returns the answer; an allocated answer is
    // released at once, exactly once.
    std::string send(std::string_view methodName, std::string_view arguments);
    // Prints an answer on stdout; in one-line mode a line feed is printed as \n.
    void print(std::string_view answer);
    std::string sendAndPrint(std::string_view methodName, std::string_view arguments);

    // Request files answer one line per request.
    void setOneLineAnswers(bool on) { oneLine_ = on; }
    bool oneLineAnswers() const { return oneLine_; }

    // Reports a problem on stderr (after the location, when one is set); the session goes
    // on but ends with the usage status.
    void reportUsageError(std::string_view message);
    // Where the current request comes from, e.g. "requests.txt:3"; empty for none.
    void setLocation(std::string location) { location_ = std::move(location); }
    // Counts as a failed answer (the extension reported failure some other way).
    void noteFailure() { failed_ = true; }
    // While on, an answer counts as failed unless it reports failure: a request meant to
    // fail (a "!" line of a request file) leaves the exit status clean.
    void setFailureExpected(bool on) { failureExpected_ = on; }

    int exitStatus() const;

  private:
    ExtensionLibrary& library_;
    SessionIdentity identity_;
    std::string location_;
    bool oneLine_ = false;
    bool failed_ = false;
    bool failureExpected_ = false;
    bool usageError_ = false;
};

}  // namespace prefshost
