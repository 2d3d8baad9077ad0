#include "prefs_words.h"

#include "xml_text.h"

namespace prefshost {
namespace {

// "--name VALUE" or "--name=VALUE": true when word is the option (value set, i advanced);
// missing tells that its value is not there.
bool valueOption(const std::vector<std::string>& args, size_t& i, const std::string& name,
                 std::optional<std::string>& value, bool& missing) {
    const std::string& word = args[i];
    if (word == name) {
        if (i + 1 == args.size()) {
            missing = true;
            return true;
        }
        value = args[++i];
        return true;
    }
    if (word.rfind(name + "=", 0) == 0) {
        value = word.substr(name.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

bool splitWords(const std::vector<std::string>& args, unsigned allowed, size_t expected,
                PrefsWords& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        bool missing = false;
        if (word == "--global" && (allowed & kGlobal)) {
            out.global = true;
        } else if (word == "--no-persist" && (allowed & kNoPersist)) {
            out.noPersist = true;
        } else if (word == "--encrypted" && (allowed & kEncrypted)) {
            out.encrypted = true;
        } else if (word == "--values" && (allowed & kValues)) {
            out.withValues = true;
        } else if ((allowed & kDefault) &&
                   valueOption(args, i, "--default", out.defaultValue, missing)) {
            if (missing)
                return false;
        } else if ((allowed & kValueFile) &&
                   valueOption(args, i, "--value-file", out.valueFile, missing)) {
            if (missing)
                return false;
        } else if (word.rfind("--", 0) == 0) {
            return false;
        } else {
            out.values.push_back(word);
        }
    }
    return out.values.size() == expected;
}

std::string prefsDocument(const std::string& elements) {
    return "<q7prefs>" + elements + "</q7prefs>";
}

std::string ownerElements(bool global, bool encrypted) {
    return (global ? xmlElement("global", "true") : std::string()) +
           (encrypted ? xmlElement("encrypted", "true") : std::string());
}

}  // namespace prefshost
