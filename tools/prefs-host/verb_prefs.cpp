// The friendly verbs for a person at a terminal: each builds the q7prefs arguments
// document from its words (values XML-escaped), sends the method and prints the answer.
//   get APP KEY [--default D] [--global] [--encrypted]         GetValue
//   set APP KEY VALUE|- [--value-file F] [--global] [--no-persist] [--encrypted]  SetValue
//   save APP [--global]                           Save
//   clear APP [--global]                          ClearPrefCache
//   person GUID                                   SetPersonGuid
// A get of a key that is not set, without --default, ends with status 3. A set whose
// value would be gone when prefs-host ends says so on stderr.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "key_list.h"
#include "prefs_words.h"
#include "user_paths.h"
#include "verbs.h"
#include "xml_text.h"

namespace prefshost {
namespace {

// Whether app holds key: an empty answer is also what a missing key gets.
bool keyIsSet(Session& session, const std::string& app, const std::string& key,
              const PrefsWords& words) {
    if (words.encrypted && !secureStorePresent())
        return false;
    std::vector<std::string> keys;
    return listKeys(session, app, words.global, words.encrypted, keys) &&
           std::find(keys.begin(), keys.end(), key) != keys.end();
}

VerbStatus runGet(Session& session, const std::vector<std::string>& args) {
    PrefsWords words;
    if (!splitWords(args, kGlobal | kDefault | kEncrypted, 2, words))
        return VerbStatus::Usage;
    std::string elements =
        xmlElement("appID", words.values[0]) + xmlElement("key", words.values[1]);
    if (words.defaultValue)
        elements += xmlElement("default", *words.defaultValue);
    const std::string answer = session.sendAndPrint(
        "GetValue", prefsDocument(elements + ownerElements(words.global, words.encrypted)));
    if (answer.empty() && !words.defaultValue &&
        !keyIsSet(session, words.values[0], words.values[1], words)) {
        std::cerr << "prefs-host: " << words.values[1] << " is not set\n";
        session.noteNotSet();
    }
    return VerbStatus::Done;
}

// The value of a set: its word, stdin for "-", or the file of --value-file, byte for byte.
bool setValueText(Session& session, const PrefsWords& words, std::string& value) {
    if (words.valueFile) {
        std::ifstream file(*words.valueFile, std::ios::binary);
        if (!file) {
            session.reportUsageError("cannot read " + *words.valueFile);
            return false;
        }
        value.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return true;
    }
    if (words.values[2] == "-") {
        if (session.inRequestFile()) {
            session.reportUsageError("a value from stdin cannot be used inside a request file");
            return false;
        }
        std::ostringstream in;
        in << std::cin.rdbuf();
        value = in.str();
        return true;
    }
    value = words.values[2];
    return true;
}

VerbStatus runSet(Session& session, const std::vector<std::string>& args) {
    PrefsWords words;
    const unsigned allowed = kGlobal | kNoPersist | kEncrypted | kValueFile;
    const bool fromFile = std::any_of(args.begin(), args.end(), [](const std::string& word) {
        return word.rfind("--value-file", 0) == 0;
    });
    if (!splitWords(args, allowed, fromFile ? 2 : 3, words))
        return VerbStatus::Usage;
    std::string value;
    if (!setValueText(session, words, value))
        return VerbStatus::Done;
    // In one command the process ends with the verb: what it only holds in memory goes.
    if (!session.inRequestFile()) {
        if (!words.global && !session.personKnown())
            std::cerr << "prefs-host: warning: no person is known in this process (give "
                         "--person GUID or --global): the value is only queued and goes when "
                         "prefs-host ends\n";
        else if (words.noPersist)
            std::cerr << "prefs-host: warning: --no-persist keeps the value in this process "
                         "only: it goes when prefs-host ends (save it in the same run)\n";
    }
    std::string elements = xmlElement("appID", words.values[0]) +
                           xmlElement("key", words.values[1]) + xmlElement("value", value);
    if (words.noPersist)
        elements += xmlElement("persist", "false");
    session.sendAndPrint("SetValue",
                         prefsDocument(elements + ownerElements(words.global, words.encrypted)));
    return VerbStatus::Done;
}

// save and clear: an application and --global.
VerbStatus runAppVerb(Session& session, const std::vector<std::string>& args, const char* method) {
    PrefsWords words;
    if (!splitWords(args, kGlobal, 1, words))
        return VerbStatus::Usage;
    session.sendAndPrint(method, prefsDocument(xmlElement("appID", words.values[0]) +
                                               ownerElements(words.global, false)));
    return VerbStatus::Done;
}

VerbStatus runSave(Session& session, const std::vector<std::string>& args) {
    return runAppVerb(session, args, "Save");
}

VerbStatus runClear(Session& session, const std::vector<std::string>& args) {
    return runAppVerb(session, args, "ClearPrefCache");
}

VerbStatus runPerson(Session& session, const std::vector<std::string>& args) {
    if (session.sendAndPrint("SetPersonGuid", prefsDocument(xmlElement("pguid", args[0]))) ==
        "Success")
        session.setPerson(args[0]);
    return VerbStatus::Done;
}

const VerbRegistration kGet{
    {"get", "get APP KEY [--default D] [--global] [--encrypted]",
     "Reads a value (GetValue); the person's unless --global, from the secure store with "
     "--encrypted. Status 3 when the key is not set and no --default is given.",
     2, 6, runGet}};
const VerbRegistration kSet{
    {"set", "set APP KEY VALUE|- [--value-file F] [--global] [--no-persist] [--encrypted]",
     "Sets a value (SetValue), written at once unless --no-persist, into the secure store "
     "with --encrypted; - reads the value from stdin, --value-file from F, byte for byte.",
     2, 8, runSet}};
const VerbRegistration kSave{{"save", "save APP [--global]",
                              "Writes the cached values of APP to its file (Save).", 1, 2,
                              runSave}};
const VerbRegistration kClear{{"clear", "clear APP [--global]",
                               "Empties the cache of APP (ClearPrefCache).", 1, 2, runClear}};
const VerbRegistration kPerson{
    {"person", "person GUID", "Names the signed-in person (SetPersonGuid).", 1, 1, runPerson}};

}  // namespace
}  // namespace prefshost
