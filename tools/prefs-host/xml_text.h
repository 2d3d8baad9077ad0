// XML text helpers for building argument documents from command-line values (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace prefshost {

// Escapes & < > " and ' so the value is text, never markup.
std::string xmlEscape(std::string_view value);

// "<name>escaped value</name>".
std::string xmlElement(std::string_view name, std::string_view value);

}  // namespace prefshost
