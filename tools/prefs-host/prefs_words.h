// The words of the preference verbs: positional values and the options each verb allows
// (anywhere after the verb; "--default=D" and "--value-file=F" work too), and the q7prefs
// documents built from them, every value XML-escaped.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace prefshost {

struct PrefsWords {
    std::vector<std::string> values;
    bool global = false;
    bool noPersist = false;
    bool encrypted = false;  // the value belongs in the secure store
    bool withValues = false;
    std::optional<std::string> defaultValue;
    std::optional<std::string> valueFile;
};

enum Allowed : unsigned {
    kGlobal = 1,
    kNoPersist = 2,
    kDefault = 4,
    kEncrypted = 8,
    kValues = 16,
    kValueFile = 32,
};

// False for an option the verb does not take, an option without its value, or a count of
// positional values other than expected.
bool splitWords(const std::vector<std::string>& args, unsigned allowed, size_t expected,
                PrefsWords& out);

// "<q7prefs>elements</q7prefs>".
std::string prefsDocument(const std::string& elements);
// <global>true</global> and <encrypted>true</encrypted>, when asked for.
std::string ownerElements(bool global, bool encrypted);

}  // namespace prefshost
