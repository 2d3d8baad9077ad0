#include "xml/text_document.h"

#include "base/unit_words.h"
#include "log/host_log.h"
#include "log/utility_log.h"
#include "platform/last_error.h"
#include "xml/scanned_parse.h"
#include "xml/xml_chars.h"

namespace q7::xml {
namespace {

bool allAscii(const std::string& bytes) {
    size_t i = 0;
    uint64_t high = 0;
    for (; i + 8 <= bytes.size(); i += 8)
        high |= q7::base::bytesNotAscii(q7::base::loadByteWord(bytes.data() + i));
    for (; i < bytes.size(); ++i) high |= static_cast<unsigned char>(bytes[i]) & 0x80u;
    return high == 0;
}

}  // namespace

bool TextDocument::parse(NativeStringView text) {
    if (parsed_ || text.data() == nullptr)
        return false;
    try {
        const DocumentScan scan = scanAndConvertText(text, utf8_);
        if (!scan.fit)
            return false;
        characterReferences_ = scan.characterReferences;
        wholeAscii_ = utf8_.size() == text.size() && allAscii(utf8_);
        if (scan.characterReferences && hasUnfitReference(utf8_))
            return false;
        if (!(root_ = parseScannedInPlace(document_, utf8_, scan))) {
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
