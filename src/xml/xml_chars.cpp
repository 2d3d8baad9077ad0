#include "xml/xml_chars.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/unit_words.h"
#include "base/utf.h"

namespace q7::xml {
namespace {

constexpr bool isXmlChar(char32_t c) {
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c < 0xD800)
        return true;
    if (c < 0xE000)
        return false;
    if (c < 0xFFFE)
        return true;
    return c >= 0x10000 && c <= 0x10FFFF;
}

bool isHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Checks text[i] (and its low half when it is a high surrogate); advances i past it.
bool fitUnitAt(NativeStringView text, size_t& i) {
    const char32_t u = text[i];
    if (isHighSurrogate(u)) {
        if (i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            i += 2;
            return true;
        }
        return false;
    }
    ++i;
    return isXmlChar(u);
}

// Decodes one UTF-8 sequence at s[i] into c and advances i; false for malformed input.
bool decodeUtf8(std::string_view s, size_t& i, char32_t& c) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int extra;
    char32_t minimum;
    if (b < 0x80) {
        c = b;
        ++i;
        return true;
    } else if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
        c = b & 0x1F;
        minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        c = b & 0x0F;
        minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        c = b & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    if (i + extra >= s.size())
        return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (next & 0x3F);
    }
    i += extra + 1;
    return c >= minimum;
}

// Skips a section that holds no references ("<!--...-->", "<![CDATA[...]]>", "<?...?>")
// when one starts at s[i]; true when it did (i then past its end, or at the end of s).
bool skipLiteralSection(std::string_view s, size_t& i) {
    struct Section {
        std::string_view open, close;
    };
    static constexpr Section kSections[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (const Section& section : kSections) {
        if (s.compare(i, section.open.size(), section.open) != 0)
            continue;
        const size_t end = s.find(section.close, i + section.open.size());
        i = end == std::string_view::npos ? s.size() : end + section.close.size();
        return true;
    }
    return false;
}

// Reads the reference that starts at s[i] ("&#"); false when it is not a complete one,
// which the parser then judges. code saturates above the Unicode range.
bool readReference(std::string_view s, size_t i, char32_t& code) {
    size_t j = i + 2;
    const bool hex = j < s.size() && s[j] == 'x';
    if (hex)
        ++j;
    const size_t digitsStart = j;
    code = 0;
    for (; j < s.size(); ++j) {
        const char ch = s[j];
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (hex && ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (hex && ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            break;
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        if (code > 0x10FFFF)
            code = 0x110000;
    }
    return j > digitsStart && j < s.size() && s[j] == ';';
}

}  // namespace

bool isXmlText(NativeStringView value) {
    for (size_t i = 0; i < value.size();) {
        if (!fitUnitAt(value, i))
            return false;
    }
    return true;
}

bool isXmlText(std::string_view utf8) {
    return scanDocumentBytes(utf8).fit;
}

// Sixteen bytes as one value, compared lane by lane (a lane of a comparison's result is
// all ones where it holds); compilers without the vector unit make it a loop. The bytes
// are signed, so that one comparison finds both the controls and every byte of 0x80 up.
typedef signed char Lanes __attribute__((vector_size(16)));

// True when the 2 * 16 bytes at text are ASCII characters XML carries, none of them "&".
// The vectors stay inside: passed or returned by value they would depend on the target's
// calling convention.
inline bool plainAsciiLanes(const char* text) {
    Lanes first;
    Lanes second;
    std::memcpy(&first, text, sizeof first);
    std::memcpy(&second, text + sizeof first, sizeof second);
    const Lanes odd =
        ((first < 0x20) & ~((first == '\t') | (first == '\n') | (first == '\r'))) | (first == '&') |
        ((second < 0x20) & ~((second == '\t') | (second == '\n') | (second == '\r'))) |
        (second == '&');
    uint64_t halves[2];
    std::memcpy(halves, &odd, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

DocumentScan scanDocumentBytes(std::string_view utf8) {
    DocumentScan scan;
    const size_t size = utf8.size();
    constexpr size_t kLanes = 2 * sizeof(Lanes);
    for (size_t i = 0; i < size;) {
        // Runs of plain bytes are passed over a vector at a time, any other one byte by byte.
        if (i + kLanes <= size && plainAsciiLanes(utf8.data() + i)) {
            i += kLanes;
            continue;
        }
        for (const size_t end = std::min(size, i + kLanes); i < end;) {
            const unsigned char b = static_cast<unsigned char>(utf8[i]);
            if (b >= 0x20 && b < 0x80) {  // the common case
                if (b == '&' && i + 1 < size && utf8[i + 1] == '#')
                    scan.characterReferences = true;
                ++i;
                continue;
            }
            char32_t c;
            if (!decodeUtf8(utf8, i, c) || !isXmlChar(c)) {
                scan.fit = false;
                return scan;
            }
        }
    }
    return scan;
}

DocumentScan scanDocumentText(NativeStringView text) {
    DocumentScan scan;
    for (size_t i = 0; i < text.size();) {
        const char16_t u = text[i];
        if (u == 0)
            break;
        if (u == u'&' && i + 1 < text.size() && text[i + 1] == u'#')
            scan.characterReferences = true;
        if (u >= 0x20 && u < 0xD800) {
            ++i;
            continue;
        }
        if (!fitUnitAt(text, i)) {
            scan.fit = false;
            break;
        }
    }
    return scan;
}

// Eight UTF-16 units as one value, lane by lane, as Lanes above.
typedef uint16_t UnitLanes __attribute__((vector_size(16)));

// When the 16 units at units are all printable ASCII (0x20 to 0x7F): writes their bytes to
// out, adds to ampersands the lanes that hold "&" and returns true. Otherwise writes nothing.
inline bool narrowPrintableLanes(const char16_t* units, char* out, UnitLanes& ampersands) {
    UnitLanes first;
    UnitLanes second;
    std::memcpy(&first, units, sizeof first);
    std::memcpy(&second, units + 8, sizeof second);
    // Below 0x20 wraps around, so one unsigned comparison finds both ends.
    const UnitLanes odd = (UnitLanes)(((first - 0x20) >= 0x60) | ((second - 0x20) >= 0x60));
    uint64_t halves[2];
    std::memcpy(halves, &odd, sizeof halves);
    if ((halves[0] | halves[1]) != 0)
        return false;
    ampersands |= (UnitLanes)((first == uint16_t{'&'}) | (second == uint16_t{'&'}));
    typedef uint8_t ByteLanes __attribute__((vector_size(16)));
    ByteLanes low;
    ByteLanes high;
    std::memcpy(&low, &first, sizeof low);
    std::memcpy(&high, &second, sizeof high);
    static_assert(std::endian::native == std::endian::little, "a unit's low byte comes first");
    const ByteLanes bytes = __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18,
                                                    20, 22, 24, 26, 28, 30);
    std::memcpy(out, &bytes, sizeof bytes);
    return true;
}

TextScan scanAndConvertText(NativeStringView text, std::string& out) {
    TextScan scan;
    out.resize(text.size());
    // Printable ASCII units are narrowed sixteen, then four at a time without a test per
    // unit; the loop below goes on from the first group that holds anything else.
    const char16_t* units = text.data();
    char* bytes = out.data();
    size_t i = 0;
    UnitLanes ampersandLanes{};
    while (i + 16 <= text.size() && narrowPrintableLanes(units + i, bytes + i, ampersandLanes))
        i += 16;
    uint64_t ampersandHalves[2];
    std::memcpy(ampersandHalves, &ampersandLanes, sizeof ampersandHalves);
    bool ampersand = (ampersandHalves[0] | ampersandHalves[1]) != 0;
    for (; i + 4 <= text.size(); i += 4) {
        const uint64_t word = q7::base::loadUnitWord(units + i);
        if (q7::base::anyLaneNotAscii(word) || q7::base::anyLaneBelow(word, 0x20))
            break;
        ampersand = ampersand || q7::base::anyLaneEqual(word, u'&');
        q7::base::storeAsciiWord(word, bytes + i);
    }
    if (ampersand) {
        // Up to the first unit the loops below look at: a reference may start just before it.
        for (size_t k = 1; k <= i && k < text.size(); ++k) {
            if (units[k - 1] == u'&' && units[k] == u'#')
                scan.characterReferences = true;
        }
    }
    for (; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0x80 || (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r'))
            break;
        if (u == u'&' && i + 1 < text.size() && text[i + 1] == u'#')
            scan.characterReferences = true;
        out[i] = static_cast<char>(u);
    }
    if (i == text.size()) {
        scan.ascii = true;
        return scan;
    }
    // Other characters, or a NUL: the general scan and conversion.
    static_cast<DocumentScan&>(scan) = scanDocumentText(text);
    if (scan.fit)
        q7::base::toUtf8(text, out);
    return scan;
}

bool hasUnfitReference(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const char ch = s[i];
        if (ch == '<' && i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?') &&
            skipLiteralSection(s, i)) {
            continue;
        }
        if (ch == '&' && i + 1 < s.size() && s[i + 1] == '#') {
            char32_t code;
            if (readReference(s, i, code) && !isXmlChar(code))
                return true;
        }
        ++i;
    }
    return false;
}

// Iterative, so that a deeply nested document cannot exhaust the stack.
bool treeIsXmlText(const pugi::xml_node& node) {
    pugi::xml_node cur = node;
    for (;;) {
        if (!isXmlText(std::string_view(cur.name())) || !isXmlText(std::string_view(cur.value())))
            return false;
        for (pugi::xml_attribute attr = cur.first_attribute(); attr; attr = attr.next_attribute()) {
            if (!isXmlText(std::string_view(attr.name())) ||
                !isXmlText(std::string_view(attr.value()))) {
                return false;
            }
        }
        if (pugi::xml_node child = cur.first_child()) {
            cur = child;
            continue;
        }
        while (cur != node && !cur.next_sibling()) cur = cur.parent();
        if (cur == node)
            return true;
        cur = cur.next_sibling();
    }
}

}  // namespace q7::xml
