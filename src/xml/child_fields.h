// Finding the elements a "//<parent>/<name>" query selects first, for several names in one
// walk of the tree and without compiling a query: for each name, the first element of that
// name, in document order, whose parent is an element named parent. Names compare as
// written (prefixes included), as the query's name tests do.
#pragma once

#include <span>

#include <pugixml.hpp>

namespace q7::xml {

// found[i] becomes the first element named names[i] below a parent element; null when none.
// Iterative, so a deeply nested document cannot exhaust the stack.
void findChildFields(const pugi::xml_node& root, const char* parent,
                     std::span<const char* const> names, std::span<pugi::xml_node> found);

}  // namespace q7::xml
