// The text of a document as the wrapper saves it: UTF-8, the declaration line, then each
// top-level node on a line; the children of the document element one a line, each
// indented by one tab. Deeper elements also start lines of their own but get no
// indentation, so the text grows with the document and never with its depth. A document
// element holding text of its own is written without added white space, which would
// change that text. Carriage returns in text are written as character references, since
// readers turn a raw one into a line feed. So is text made only of white space beside other
// content (elements, CDATA), which readers drop when it is raw; the subtree holding it is
// then written without added white space.
#pragma once

#include <string>

#include <pugixml.hpp>

namespace q7::xml {

// Replaces out with the document's text. May throw std::bad_alloc.
void writeDocument(const pugi::xml_document& document, std::string& out);

}  // namespace q7::xml
