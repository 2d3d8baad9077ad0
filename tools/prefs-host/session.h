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
inline constexpr int kExitNotSet = 3;   // get of a key that is not set, without --default

// How answers are printed: as they are; one a line with a line feed as \n (request files);
// or one a line as a JSON string (run --json), which no answer can make ambiguous.
enum class AnswerFormat { kAsIs, kOneLine, kJson };

struct SessionIdentity {
    std::string appletId;  // the message's source fields (UTF-8)
    std::string appletVersion;
    std::string instanceId;
};

class Session {
  public:
    Session(ExtensionLibrary& library, SessionIdentity identity);

    // Sends one message (texts in UTF-8) and returns the answer; an allocated answer is
    // released at once, exactly once. A "Failure" or "InvalidArguments" answer is explained
    // on stderr with the reason the extension logged for it; a method the extension does
    // not know is reported and counts as a failure. Texts that are not valid UTF-8 are not
    // sent: a usage error, and the answer is empty.
    std::string send(std::string_view methodName, std::string_view arguments);
    // Prints an answer on stdout in the session's format.
    void print(std::string_view answer);
    std::string sendAndPrint(std::string_view methodName, std::string_view arguments);

    void setAnswerFormat(AnswerFormat format) { format_ = format; }
    AnswerFormat answerFormat() const { return format_; }
    // While requests come from a file, a later line may still name the person or save.
    void setInRequestFile(bool on) { inRequestFile_ = on; }
    bool inRequestFile() const { return inRequestFile_; }
    // The person named in this process (--person or the person verb), empty for none.
    void setPerson(std::string person) { person_ = std::move(person); }
    const std::string& person() const { return person_; }
    bool personKnown() const { return !person_.empty(); }
    // A get found nothing (the exit status is 3 unless something worse happened).
    void noteNotSet() { notSet_ = true; }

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
    AnswerFormat format_ = AnswerFormat::kAsIs;
    bool inRequestFile_ = false;
    bool notSet_ = false;
    std::string person_;
    bool failed_ = false;
    bool failureExpected_ = false;
    bool usageError_ = false;
    bool sent_ = false;  // the last send reached the extension
};

}  // namespace prefshost
