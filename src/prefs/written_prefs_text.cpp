#include "prefs/written_prefs_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "xml/xml_chars.h"

namespace q7::prefs {
namespace {

constexpr char kHead[] = "<?xml version=\"1.0\"?>\n<prefs";
constexpr char kOpen[] = "\t<property key=\"";
constexpr char kEmpty[] = " />\n";
constexpr char kClose[] = "</property>\n";
constexpr std::string_view kTail = "</prefs>\n";

// What a byte is inside a value as the writer writes it.
enum Kind : unsigned char {
    kRefused,  // the writer never writes it there
    kPlain,
    kWide,    // part of a character beyond ASCII
    kEscape,  // "&": one of the writer's escapes follows
    kEnd,     // ends the value
};
using Kinds = std::array<unsigned char, 256>;

// Printable ASCII is plain, except end (which ends the value), "&" and the refused ones;
// blanks are plain only in text: attributes hold them as references.
constexpr Kinds kindsFor(char end, std::initializer_list<char> refused, bool blanks) {
    Kinds kinds{};
    for (int c = 0x20; c < 0x80; ++c) kinds[c] = kPlain;
    for (int c = 0x80; c < 0x100; ++c) kinds[c] = kWide;
    if (blanks)
        kinds['\t'] = kinds['\n'] = kPlain;
    for (char c : refused) kinds[static_cast<unsigned char>(c)] = kRefused;
    kinds['&'] = kEscape;
    kinds[static_cast<unsigned char>(end)] = kEnd;
    return kinds;
}

constexpr Kinds kTextKinds = kindsFor('<', {'>'}, true);
constexpr Kinds kAttributeKinds = kindsFor('"', {'<'}, false);
constexpr std::string_view kTextEscapes[] = {"&amp;", "&lt;", "&gt;", "&#13;"};
constexpr std::string_view kAttributeEscapes[] = {"&amp;", "&lt;",  "&quot;",
                                                  "&#09;", "&#10;", "&#13;"};

// Sixteen bytes as one value, compared lane by lane (a lane of a comparison's result is all
// ones where it holds); compilers without the vector unit make it a loop. Signed, so that
// one comparison finds the controls and every byte beyond ASCII.
typedef signed char Lanes __attribute__((vector_size(16)));

// How many of the sixteen bytes at at lead with plain bytes of a text (inText) or an
// attribute value, as in kTextKinds and kAttributeKinds.
inline unsigned plainLead(const char* at, bool inText) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    Lanes odd = (lanes < 0x20) | (lanes == '&') | (lanes == '<');
    if (inText)
        odd = (odd & ~((lanes == '\t') | (lanes == '\n'))) | (lanes == '>');
    else
        odd = odd | (lanes == '"');
    uint64_t halves[2];
    std::memcpy(halves, &odd, sizeof halves);
    if (halves[0] != 0)
        return static_cast<unsigned>(__builtin_ctzll(halves[0])) / 8;
    if (halves[1] != 0)
        return 8 + static_cast<unsigned>(__builtin_ctzll(halves[1])) / 8;
    return sizeof lanes;
}

// Reads the text from the front, refusing anything the writer would not have written. The
// text ends with kTail, whose "<" ends or refuses every value: the loops over a value stop
// there at the latest.
class Reader {
  public:
    explicit Reader(std::string_view text)
        : at_(text.data()), start_(text.data()), end_(text.data() + text.size()) {}

    size_t position() const { return static_cast<size_t>(at_ - start_); }
    bool wide() const { return wide_; }
    bool atEnd() const { return at_ == end_; }
    template <size_t N>
    bool sees(const char (&part)[N]) const {
        return static_cast<size_t>(end_ - at_) >= N - 1 && std::memcmp(at_, part, N - 1) == 0;
    }
    template <size_t N>
    bool take(const char (&part)[N]) {
        if (!sees(part))
            return false;
        at_ += N - 1;
        return true;
    }

    // An attribute name as the writer's own documents have them (ASCII name characters).
    bool name() {
        const char* start = at_;
        while (isNameByte(*at_, at_ == start)) ++at_;
        return at_ > start;
    }
    // A value up to the byte that ends it (not taken); text must not be empty.
    bool attributeValue() { return value<false>(kAttributeKinds, kAttributeEscapes); }
    bool textValue() {
        const char* start = at_;
        return value<true>(kTextKinds, kTextEscapes) && at_ > start;
    }

  private:
    static bool isNameByte(char c, bool first) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
               (!first && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
    }

    // Plain bytes are passed over sixteen at a time where that many are left.
    template <bool inText, size_t N>
    bool value(const Kinds& kinds, const std::string_view (&escapes)[N]) {
        for (;;) {
            while (end_ - at_ >= static_cast<ptrdiff_t>(sizeof(Lanes))) {
                const unsigned plain = plainLead(at_, inText);
                at_ += plain;
                if (plain < sizeof(Lanes))
                    break;
            }
            unsigned char kind;
            while ((kind = kinds[static_cast<unsigned char>(*at_)]) == kPlain) ++at_;
            switch (kind) {
                case kWide:
                    wide_ = true;
                    ++at_;
                    break;
                case kEscape:
                    if (!takeOneOf(escapes))
                        return false;
                    break;
                case kEnd:
                    return true;
                default:
                    return false;
            }
        }
    }

    template <size_t N>
    bool takeOneOf(const std::string_view (&escapes)[N]) {
        for (std::string_view escape : escapes) {
            if (static_cast<size_t>(end_ - at_) >= escape.size() &&
                std::memcmp(at_, escape.data(), escape.size()) == 0) {
                at_ += escape.size();
                return true;
            }
        }
        return false;
    }

    const char* at_;
    const char* start_;
    const char* end_;
    bool wide_ = false;
};

// value as the writer escapes it in an attribute value or in text; false for a
// control character XML cannot carry.
bool appendEscaped(std::string& out, std::string_view value, bool attribute) {
    for (const char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += attribute ? ">" : "&gt;";
                break;
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += attribute ? "&#09;" : "\t";
                break;
            case '\n':
                out += attribute ? "&#10;" : "\n";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    return false;
                out += c;
        }
    }
    return true;
}

}  // namespace

bool setInWrittenText(std::string& written, std::string_view key8, std::string_view value8) {
    const std::string_view text = written;
    std::string key;
    // What follows a property's key: its text and end tag, or the end of an empty element.
    std::string content;
    if (!appendEscaped(key, key8, true))
        return false;
    if (value8.empty()) {
        content = " />";
    } else {
        content = ">";
        if (!appendEscaped(content, value8, false))
            return false;
        content += "</property>";
    }

    if (!text.ends_with(kTail))
        return false;
    Reader reader(text);
    if (!reader.take(kHead))
        return false;
    while (reader.take(" ")) {
        if (!reader.name() || !reader.take("=\"") || !reader.attributeValue() || !reader.take("\""))
            return false;
    }
    if (!reader.take(">\n"))
        return false;
    // The spans of the matching properties' contents, up to the line break.
    std::vector<std::pair<size_t, size_t>> matches;
    bool properties = false;
    while (!reader.sees("</prefs>\n")) {
        if (!reader.take(kOpen))
            return false;
        const size_t keyStart = reader.position();
        if (!reader.attributeValue())
            return false;
        const bool match = text.substr(keyStart, reader.position() - keyStart) == key;
        reader.take("\"");
        const size_t contentStart = reader.position();
        if (!reader.take(kEmpty) &&
            !(reader.take(">") && reader.textValue() && reader.take(kClose)))
            return false;
        if (match)
            matches.emplace_back(contentStart, reader.position() - 1);
        properties = true;
    }
    reader.take("</prefs>\n");
    // Without a property the writer writes the root as an empty element.
    if (!properties || !reader.atEnd() || (reader.wide() && !q7::xml::isXmlText(text)))
        return false;

    // In place, from the back, so that the spans still to change keep their positions.
    if (matches.empty()) {
        std::string line = kOpen;
        line.append(key).append("\"").append(content).append("\n");
        written.insert(written.size() - kTail.size(), line);
        return true;
    }
    for (auto match = matches.rbegin(); match != matches.rend(); ++match)
        written.replace(match->first, match->second - match->first, content);
    return true;
}

}  // namespace q7::prefs
