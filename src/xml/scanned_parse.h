// The one way the library turns text into a tree: the parse options every reader uses
// (white space kept where it is an element's only text), a UTF-8 buffer that passed the
// character scan parsed where it lies, exactly one document element (the library reads
// several top-level elements as one tree; a well-formed document has one), and no value
// that a character reference made unfit.
#pragma once

#include <string>

#include <pugixml.hpp>

#include "xml/xml_chars.h"

namespace q7::xml {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// The only element among document's children; null when there is none or several.
pugi::xml_node onlyDocumentElement(const pugi::xml_document& document);

// Parses utf8, whose scan found it fit and free of unfit references, in place into
// document; its document element, or null when it is not one well-formed document. The
// tree's strings point into utf8.
pugi::xml_node parseScannedInPlace(pugi::xml_document& document, std::string& utf8,
                                   const DocumentScan& scan);

}  // namespace q7::xml
