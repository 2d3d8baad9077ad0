// Which characters an XML 1.0 document can carry: tab, line feed, carriage return,
// U+0020 to U+D7FF, U+E000 to U+FFFD and U+10000 to U+10FFFF. Anything else (other
// control characters, U+FFFE, U+FFFF, unpaired surrogates, NUL) makes standard parsers
// refuse the whole file, so documents holding one are refused as not well-formed and
// values holding one are never put into a document.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "base/native_string.h"

namespace q7::xml {

// True when every character of value is one XML can carry (NUL included in the check).
bool isXmlText(NativeStringView value);
// The same for UTF-8; malformed UTF-8 (surrogates encoded as such included) is refused too.
bool isXmlText(std::string_view utf8);

// The raw characters of a document's text, up to its first NUL (where the text ends, as
// for every conversion): fit is false at the first character XML cannot carry.
// characterReferences tells whether "&#" occurs, for the checks that only references need.
struct DocumentScan {
    bool fit = true;
    bool characterReferences = false;
};
DocumentScan scanDocumentText(NativeStringView text);
// scanDocumentText and, when the text is fit, its UTF-8 form in out (up to the first NUL,
// as q7::base::toUtf8 gives it), in one pass for the usual ASCII text; ascii tells whether
// each unit of the whole text (no NUL cut it short) became one ASCII byte.
struct TextScan : DocumentScan {
    bool ascii = false;
};
TextScan scanAndConvertText(NativeStringView text, std::string& out);
// The same for the bytes of a UTF-8 document (no NUL allowed: bytes have a length);
// malformed UTF-8 is unfit.
DocumentScan scanDocumentBytes(std::string_view utf8);

// True when a character reference ("&#...;" or "&#x...;") names a character XML cannot
// carry. The parser would otherwise decode U+0000 into a value that silently ends there.
// References inside comments, CDATA sections and processing instructions are text, not
// references, and are passed over.
bool hasUnfitReference(std::string_view utf8);

// True when every name and value in the tree below node is XML text.
bool treeIsXmlText(const pugi::xml_node& node);

}  // namespace q7::xml
