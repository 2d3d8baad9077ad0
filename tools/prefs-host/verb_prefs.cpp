// The friendly verbs for a person at a terminal: each builds the q7prefs arguments
// document from its words (values XML-escaped), sends the method and prints the answer.
//   get APP KEY [--default D] [--global] [--encrypted]         GetValue
//   set APP KEY VALUE [--global] [--no-persist] [--encrypted]  SetValue
//   save APP [--global]                           Save
//   clear APP [--global]                          ClearPrefCache
//   person GUID                                   SetPersonGuid
// Options may stand anywhere after the verb; "--default=D" works too.
#include <optional>

#include "verbs.h"
#include "xml_text.h"

namespace prefshost {
namespace {

// The words of a verb split into its positional values and the options it allows.
struct PrefsWords {
    std::vector<std::string> values;
    bool global = false;
    bool noPersist = false;
    bool encrypted = false;  // the value belongs in the secure store
    std::optional<std::string> defaultValue;
};

enum Allowed : unsigned { kGlobal = 1, kNoPersist = 2, kDefault = 4, kEncrypted = 8 };

// False for an option the verb does not take, a --default without its value, or a count
// of positional values other than expected.
bool splitWords(const std::vector<std::string>& args, unsigned allowed, size_t expected,
                PrefsWords& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--global" && (allowed & kGlobal)) {
            out.global = true;
        } else if (word == "--no-persist" && (allowed & kNoPersist)) {
            out.noPersist = true;
        } else if (word == "--encrypted" && (allowed & kEncrypted)) {
            out.encrypted = true;
        } else if (word == "--default" && (allowed & kDefault)) {
            if (++i == args.size())
                return false;
            out.defaultValue = args[i];
        } else if (word.rfind("--default=", 0) == 0 && (allowed & kDefault)) {
            out.defaultValue = word.substr(10);
        } else if (word.rfind("--", 0) == 0) {
            return false;
        } else {
            out.values.push_back(word);
        }
    }
    return out.values.size() == expected;
}

std::string document(const std::string& elements) {
    return "<q7prefs>" + elements + "</q7prefs>";
}

// The global and encrypted elements, when asked for.
std::string globalElement(const PrefsWords& words) {
    return (words.global ? xmlElement("global", "true") : std::string()) +
           (words.encrypted ? xmlElement("encrypted", "true") : std::string());
}

VerbStatus runGet(Session& session, const std::vector<std::string>& args) {
    PrefsWords words;
    if (!splitWords(args, kGlobal | kDefault | kEncrypted, 2, words))
        return VerbStatus::Usage;
    std::string elements =
        xmlElement("appID", words.values[0]) + xmlElement("key", words.values[1]);
    if (words.defaultValue)
        elements += xmlElement("default", *words.defaultValue);
    session.sendAndPrint("GetValue", document(elements + globalElement(words)));
    return VerbStatus::Done;
}

VerbStatus runSet(Session& session, const std::vector<std::string>& args) {
    PrefsWords words;
    if (!splitWords(args, kGlobal | kNoPersist | kEncrypted, 3, words))
        return VerbStatus::Usage;
    std::string elements = xmlElement("appID", words.values[0]) +
                           xmlElement("key", words.values[1]) +
                           xmlElement("value", words.values[2]);
    if (words.noPersist)
        elements += xmlElement("persist", "false");
    session.sendAndPrint("SetValue", document(elements + globalElement(words)));
    return VerbStatus::Done;
}

// save and clear: an application and --global.
VerbStatus runAppVerb(Session& session, const std::vector<std::string>& args, const char* method) {
    PrefsWords words;
    if (!splitWords(args, kGlobal, 1, words))
        return VerbStatus::Usage;
    session.sendAndPrint(method,
                         document(xmlElement("appID", words.values[0]) + globalElement(words)));
    return VerbStatus::Done;
}

VerbStatus runSave(Session& session, const std::vector<std::string>& args) {
    return runAppVerb(session, args, "Save");
}

VerbStatus runClear(Session& session, const std::vector<std::string>& args) {
    return runAppVerb(session, args, "ClearPrefCache");
}

VerbStatus runPerson(Session& session, const std::vector<std::string>& args) {
    session.sendAndPrint("SetPersonGuid", document(xmlElement("pguid", args[0])));
    return VerbStatus::Done;
}

const VerbRegistration kGet{
    {"get", "get APP KEY [--default D] [--global] [--encrypted]",
     "Reads a value (GetValue); the person's unless --global, from the secure store with "
     "--encrypted.",
     2, 6, runGet}};
const VerbRegistration kSet{
    {"set", "set APP KEY VALUE [--global] [--no-persist] [--encrypted]",
     "Sets a value (SetValue), written at once unless --no-persist, into the secure store "
     "with --encrypted.",
     3, 6, runSet}};
const VerbRegistration kSave{{"save", "save APP [--global]",
                              "Writes the cached values of APP to its file (Save).", 1, 2,
                              runSave}};
const VerbRegistration kClear{{"clear", "clear APP [--global]",
                               "Empties the cache of APP (ClearPrefCache).", 1, 2, runClear}};
const VerbRegistration kPerson{
    {"person", "person GUID", "Names the signed-in person (SetPersonGuid).", 1, 1, runPerson}};

}  // namespace
}  // namespace prefshost
