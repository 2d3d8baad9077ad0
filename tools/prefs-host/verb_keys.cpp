// list APP [--values] [--global] [--encrypted]: the keys of the file and of the secure
//   store (ListKeys), one a line, an encrypted one marked " [encrypted]"; with --values
//   each followed by " = VALUE". --encrypted lists only the store. The store is not asked
//   (and so not created) while no store file exists.
// unset APP KEY [--global] [--encrypted]: RemoveValue from the file and, when a store exists,
//   from the store; with --encrypted from the store only.
#include "key_list.h"
#include "prefs_words.h"
#include "user_paths.h"
#include "verbs.h"
#include "xml_text.h"

namespace prefshost {
namespace {

std::string valueOf(Session& session, const std::string& app, const std::string& key,
                    const PrefsWords& words, bool encrypted) {
    return session.send("GetValue",
                        prefsDocument(xmlElement("appID", app) + xmlElement("key", key) +
                                      ownerElements(words.global, encrypted)));
}

VerbStatus runList(Session& session, const std::vector<std::string>& args) {
    PrefsWords words;
    if (!splitWords(args, kGlobal | kEncrypted | kValues, 1, words))
        return VerbStatus::Usage;
    const std::string& app = words.values[0];
    for (const bool encrypted : {false, true}) {
        if ((words.encrypted && !encrypted) || (encrypted && !secureStorePresent()))
            continue;
        std::vector<std::string> keys;
        if (!listKeys(session, app, words.global, encrypted, keys))
            continue;
        for (const std::string& key : keys) {
            std::string line = key + (encrypted ? " [encrypted]" : "");
            if (words.withValues)
                line += " = " + valueOf(session, app, key, words, encrypted);
            session.print(line);
        }
    }
    return VerbStatus::Done;
}

VerbStatus runUnset(Session& session, const std::vector<std::string>& args) {
    PrefsWords words;
    if (!splitWords(args, kGlobal | kEncrypted, 2, words))
        return VerbStatus::Usage;
    const std::string where =
        xmlElement("appID", words.values[0]) + xmlElement("key", words.values[1]);
    std::string answer = "Success";
    for (const bool encrypted : {false, true}) {
        if ((words.encrypted && !encrypted) || (encrypted && !secureStorePresent()))
            continue;
        const std::string one = session.send(
            "RemoveValue", prefsDocument(where + ownerElements(words.global, encrypted)));
        if (one != "Success")
            answer = one;
    }
    session.print(answer);
    return VerbStatus::Done;
}

const VerbRegistration kList{
    {"list", "list APP [--values] [--global] [--encrypted]",
     "Lists the keys of APP (ListKeys), encrypted ones marked [encrypted]; values only with "
     "--values.",
     1, 4, runList}};
const VerbRegistration kUnset{
    {"unset", "unset APP KEY [--global] [--encrypted]",
     "Removes a key (RemoveValue) from the file and the secure store (only the store with "
     "--encrypted).",
     2, 4, runUnset}};

}  // namespace
}  // namespace prefshost
