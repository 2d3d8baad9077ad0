// Finding the elements a "//<parent>/<name>" query selects first, for several names in one
// walk of the tree and without compiling a query: for each name, the first element of that
// name, in document order, whose parent is an element named parent. Names compare as
// written (prefixes included), as the query's name tests do.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include <pugixml.hpp>

namespace q7::xml {

// Called once for each field found, with its index in names and its NUL-terminated string
// value (node_text.h), which is valid during the call only.
using FieldReader = void (*)(void* context, size_t index, const char* text);

// The fields within the subtree of top (top may be a parent; it is never a field), their
// texts read in the walk that finds them; iterative, so a deeply nested document cannot
// exhaust the stack. A field whose only child is its text, the usual case,
// is read without a second look at it and without a copy. At most kMostChildFields names
// are read; the names are distinct and not empty, and so is parent.
inline constexpr size_t kMostChildFields = 64;
void readChildFields(const pugi::xml_node& top, std::string_view parent,
                     std::span<const std::string_view> names, FieldReader read, void* context);

}  // namespace q7::xml
