// Reading text out of pugixml nodes the way the XML wrapper reports it: the XPath string
// value of a node (concatenated text and CDATA of the node and its descendants; an
// attribute's value), the DOM name of a node of any type, and the XML name check used
// before a name is written into a document.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace q7::xml {

// String value of node. The common case (a single text child) is returned as a view into
// the document without copying; otherwise the pieces are gathered into scratch. The view
// is valid while the node and scratch are unchanged.
std::string_view stringValue(const pugi::xml_node& node, std::string& scratch);
std::string_view stringValue(const pugi::xpath_node& node, std::string& scratch);

// The DOM name of a node: the element or processing-instruction name, "#text",
// "#cdata-section", "#comment" or "#document" for the nameless kinds.
std::string_view nodeName(const pugi::xml_node& node);

// True when name is a well-formed XML name (non-ASCII characters are accepted as name
// characters), so that writing it cannot break the document's markup.
bool isXmlName(std::string_view name);

}  // namespace q7::xml
