// XML text helpers for building argument documents from command-line values (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace prefshost {

// Escapes & < > " and ' so the value is text, never markup, and a carriage return as a
// reference (a reader turns a raw one into a line feed).
std::string xmlEscape(std::string_view value);

// The same for an attribute value, where a reader also turns a raw line feed or tab into a
// blank.
std::string xmlAttributeEscape(std::string_view value);

// "<name>escaped value</name>".
std::string xmlElement(std::string_view name, std::string_view value);

}  // namespace prefshost
