/*
 * Converts the text into utf8_, refuses what the scan or the reference check rejects, then parses
 * that buffer and keeps the tree only on success.
 */
#include "xml/text_document.h"

#include "log/host_log.h"
#include "log/utility_log.h"
#include "platform/last_error.h"
#include "xml/scanned_parse.h"
#include "xml/xml_chars.h"

namespace q7::xml {
bool TextDocument::parse(NativeStringView text) {
    if (parsed_ || text.data() == nullptr)
        return false;
    try {
        const TextScan scan = scanAndConvertText(text, utf8_);
        if (!scan.fit)
            return false;
        characterReferences_ = scan.characterReferences;
        wholeAscii_ = scan.ascii;
        // Runs before parsing: "&#0;" would expand to a NUL that cuts the value short, where a
        // check of the tree could not see it.
        if (scan.characterReferences && hasUnfitReference(utf8_))
            return false;
        if (!(root_ = parseScannedInPlace(document_, utf8_, scan))) {
            // A refused text may still have left nodes behind, such as two top-level elements.
            document_.reset();
            return false;
        }
    } catch (...) {
        // Out of memory in the conversion: refused, and said, as the parser does.
        q7::log::utilityLog(nullptr, q7::log::kWarn, u"XMLParser",
                            u"Caught exception in ... initWithXMLString. error:%d",
                            q7::platform::lastError());
        root_ = pugi::xml_node();
        document_.reset();
        return false;
    }
    parsed_ = true;
    return true;
}

pugi::xml_node TextDocument::documentElement() const {
    return root_;
}

}  // namespace q7::xml
