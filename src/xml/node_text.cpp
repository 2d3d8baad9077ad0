/*
 * Turns pugixml nodes into text and names as views, copying only when an element or document needs
 * its subtree gathered. An XPath match is first reduced to its attribute or node; the node's type
 * then selects its own value, its sole text child or a walk that fills the caller's scratch.
 */
#include "xml/node_text.h"

namespace q7::xml {
namespace {

bool isTextType(pugi::xml_node_type type) {
    return type == pugi::node_pcdata || type == pugi::node_cdata;
}

bool isTextNode(const pugi::xml_node& node) {
    return isTextType(node.type());
}

// Appends the text and CDATA descendants of node in document order. Iterative, so that a
// deeply nested document cannot exhaust the stack.
void appendDescendantText(const pugi::xml_node& node, std::string& out) {
    pugi::xml_node cur = node.first_child();
    while (cur && cur != node) {
        if (isTextNode(cur))
            out += cur.value();
        if (pugi::xml_node child = cur.first_child()) {
            cur = child;
            continue;
        }
        while (cur != node && !cur.next_sibling()) cur = cur.parent();
        // With a holding x and b, and b holding y, the climb from y passes b and stops at a, so
        // a's own siblings are never read.
        if (cur != node)
            cur = cur.next_sibling();
    }
}

}  // namespace

std::string_view stringValue(const pugi::xml_node& node, std::string& scratch) {
    switch (node.type()) {
        case pugi::node_element:
        case pugi::node_document: {
            pugi::xml_node first = node.first_child();
            if (!first)
                return {};
            if (isTextType(first.type()) && !first.next_sibling())
                return first.value();
            // Scratch may still hold an earlier value, and the walk only appends.
            scratch.clear();
            appendDescendantText(node, scratch);
            return scratch;
        }
        case pugi::node_pcdata:
        case pugi::node_cdata:
        case pugi::node_comment:
        case pugi::node_pi:
            return node.value();
        default:
            return {};
    }
}

std::string_view stringValue(const pugi::xpath_node& node, std::string& scratch) {
    // For an attribute match node() is null, so testing the node first would yield an empty value.
    if (pugi::xml_attribute attr = node.attribute())
        return attr.value();
    return stringValue(node.node(), scratch);
}

std::string_view nodeName(const pugi::xml_node& node) {
    switch (node.type()) {
        case pugi::node_pcdata:
            return "#text";
        case pugi::node_cdata:
            return "#cdata-section";
        case pugi::node_comment:
            return "#comment";
        case pugi::node_document:
            return "#document";
        default:
            return node.name();
    }
}

bool isXmlName(std::string_view name) {
    if (name.empty())
        return false;
    // Bytes are compared unsigned, so each byte of a multi-byte UTF-8 character is 0x80 or more
    // and passes; "a1" is accepted, "1a" fails at its first byte.
    auto isStart = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
               c >= 0x80;
    };
    auto isRest = [&](unsigned char c) {
        return isStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    };
    if (!isStart(static_cast<unsigned char>(name.front())))
        return false;
    for (char c : name.substr(1)) {
        if (!isRest(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

}  // namespace q7::xml
