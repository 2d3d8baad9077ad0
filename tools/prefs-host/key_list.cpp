#include "key_list.h"

#include <pugixml.hpp>

#include "prefs_words.h"
#include "xml_text.h"

namespace prefshost {

bool listKeys(Session& session, const std::string& app, bool global, bool encrypted,
              std::vector<std::string>& keys) {
    keys.clear();
    const std::string answer = session.send(
        "ListKeys", prefsDocument(xmlElement("appID", app) + ownerElements(global, encrypted)));
    pugi::xml_document document;
    if (!document.load_buffer(answer.data(), answer.size()) || !document.child("keys"))
        return false;
    for (const pugi::xml_node key : document.child("keys").children("key"))
        keys.emplace_back(key.text().get());
    return true;
}

}  // namespace prefshost
