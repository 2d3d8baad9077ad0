// TextDocument: a document given as UTF-16 text, parsed for reading in place, on the
// caller's stack: no parser object and no document on the heap, only the UTF-8 buffer and
// the library's pages. It accepts what XMLParser::initWithXMLString accepts and builds the
// same tree: the text up to its first NUL, no character XML cannot carry (raw or as a
// reference outside comments, CDATA and processing instructions), the same parse options
// (white space kept where it is an element's only text) and exactly one document element.
// Nothing is logged but what the parser logs when memory runs out. For message arguments,
// read once and thrown away.
#pragma once

#include <string>

#include <pugixml.hpp>

#include "base/native_string.h"

namespace q7::xml {

class TextDocument {
  public:
    TextDocument() = default;
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    // False when the text is refused or is not a well-formed document; the tree is then
    // empty. The first call only.
    bool parse(NativeStringView text);

    // The document element; null before a successful parse.
    pugi::xml_node documentElement() const;

    // After parse: whether "&#" occurs in the text, and whether each unit of the whole
    // text (no NUL cut it short) became one ASCII byte.
    bool characterReferences() const { return characterReferences_; }
    bool wholeAsciiText() const { return wholeAscii_; }

  private:
    std::string utf8_;  // the tree's strings point into it
    pugi::xml_document document_;
    pugi::xml_node root_;
    bool parsed_ = false;
    bool characterReferences_ = false;
    bool wholeAscii_ = false;
};

}  // namespace q7::xml
