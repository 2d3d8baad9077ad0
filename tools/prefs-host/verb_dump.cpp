// dump APP [--global] [--encrypted]: every value of APP for the owner as one XML document on
//   stdout, which load reads back:
//     <prefs-dump app="APP" global="true">           (or person="GUID")
//       <value key="KEY">VALUE</value>
//       <value key="KEY" encrypted="true">VALUE</value>
//     </prefs-dump>
//   Texts are escaped so that every character comes back as it was (a carriage return as
//   &#13;). Encrypted values are written only with --encrypted, with a warning that the
//   document then holds them in plain text.
// load FILE|-: sets every value of such a document (SetValue) for its owner: global, or the
//   person of --person, else the person the document names.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <pugixml.hpp>

#include "key_list.h"
#include "prefs_words.h"
#include "user_paths.h"
#include "verbs.h"
#include "xml_text.h"

namespace prefshost {
namespace {

constexpr char kRoot[] = "prefs-dump";

VerbStatus runDump(Session& session, const std::vector<std::string>& args) {
    PrefsWords words;
    if (!splitWords(args, kGlobal | kEncrypted, 1, words))
        return VerbStatus::Usage;
    if (!words.global && !session.personKnown()) {
        session.reportUsageError("dump of a person's values needs --person GUID (or --global)");
        return VerbStatus::Done;
    }
    const std::string& app = words.values[0];
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string(kRoot) +
                      " app=\"" + xmlAttributeEscape(app) + "\"" +
                      (words.global ? " global=\"true\""
                                    : " person=\"" + xmlAttributeEscape(session.person()) + "\"") +
                      ">\n";
    size_t leftOut = 0;
    for (const bool encrypted : {false, true}) {
        if (encrypted && !secureStorePresent())
            continue;
        std::vector<std::string> keys;
        if (!listKeys(session, app, words.global, encrypted, keys)) {
            session.noteFailure();
            return VerbStatus::Done;
        }
        if (encrypted && !words.encrypted) {
            leftOut = keys.size();
            continue;
        }
        for (const std::string& key : keys) {
            const std::string value = session.send(
                "GetValue", prefsDocument(xmlElement("appID", app) + xmlElement("key", key) +
                                          ownerElements(words.global, encrypted)));
            out += "  <value key=\"" + xmlAttributeEscape(key) + "\"" +
                   (encrypted ? " encrypted=\"true\"" : "") + ">" + xmlEscape(value) + "</value>\n";
        }
    }
    out += "</" + std::string(kRoot) + ">\n";
    std::cout << out;
    if (words.encrypted)
        std::cerr << "prefs-host: warning: the dump holds the encrypted values in plain text; "
                     "keep it where only you can read it\n";
    else if (leftOut > 0)
        std::cerr << "prefs-host: " << leftOut
                  << " encrypted values left out (dump --encrypted writes them in plain text)\n";
    return VerbStatus::Done;
}

bool readDocument(Session& session, const std::string& source, std::string& text) {
    if (source == "-") {
        if (session.inRequestFile()) {
            session.reportUsageError("load - cannot be used inside a request file");
            return false;
        }
        std::ostringstream in;
        in << std::cin.rdbuf();
        text = in.str();
        return true;
    }
    std::ifstream file(source, std::ios::binary);
    if (!file) {
        session.reportUsageError("cannot read " + source);
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

VerbStatus runLoad(Session& session, const std::vector<std::string>& args) {
    std::string text;
    if (!readDocument(session, args[0], text))
        return VerbStatus::Done;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    const pugi::xml_node root = document.child(kRoot);
    if (!parsed || !root || root.attribute("app").value()[0] == '\0') {
        session.reportUsageError(args[0] + " is not a document of prefs-host dump");
        return VerbStatus::Done;
    }
    const std::string app = root.attribute("app").value();
    const bool global = std::string_view(root.attribute("global").value()) == "true";
    if (!global && !session.personKnown()) {
        const std::string person = root.attribute("person").value();
        if (person.empty() ||
            session.send("SetPersonGuid", prefsDocument(xmlElement("pguid", person))) != "Success")
            return VerbStatus::Done;
        session.setPerson(person);
    }
    bool ok = true;
    for (const pugi::xml_node value : root.children("value")) {
        const std::string key = value.attribute("key").value();
        const bool encrypted = std::string_view(value.attribute("encrypted").value()) == "true";
        const std::string answer = session.send(
            "SetValue", prefsDocument(xmlElement("appID", app) + xmlElement("key", key) +
                                      xmlElement("value", value.text().get()) +
                                      ownerElements(global, encrypted)));
        if (answer != "Success") {
            std::cerr << "prefs-host: " << key << " was not loaded\n";
            ok = false;
        }
    }
    session.print(ok ? "Success" : "Failure");
    return VerbStatus::Done;
}

const VerbRegistration kDump{
    {"dump", "dump APP [--global] [--encrypted]",
     "Prints every value of APP as an XML document that load reads back; encrypted values "
     "only with --encrypted (then in plain text).",
     1, 3, runDump}};
const VerbRegistration kLoad{{"load", "load FILE|-",
                              "Sets every value of a dump document (SetValue) for its owner.", 1, 1,
                              runLoad}};

}  // namespace
}  // namespace prefshost
