#include "xml_text.h"

namespace prefshost {

namespace {

std::string escape(std::string_view value, bool attribute) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\n':
                out += attribute ? "&#10;" : "\n";
                break;
            case '\t':
                out += attribute ? "&#9;" : "\t";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

}  // namespace

std::string xmlEscape(std::string_view value) {
    return escape(value, false);
}

std::string xmlAttributeEscape(std::string_view value) {
    return escape(value, true);
}

std::string xmlElement(std::string_view name, std::string_view value) {
    std::string out;
    out.reserve(name.size() * 2 + value.size() + 5);
    out.append("<").append(name).append(">");
    out.append(xmlEscape(value));
    out.append("</").append(name).append(">");
    return out;
}

}  // namespace prefshost
