#include "xml/document_writer.h"

#include <cstring>

namespace q7::xml {
namespace {

// Collects the library's output. Only text nodes can carry a raw carriage return into it:
// the library escapes attribute values itself, names cannot hold one, and parsing turns
// those of CDATA sections into line feeds.
class TextWriter : public pugi::xml_writer {
  public:
    explicit TextWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override {
        const char* text = static_cast<const char*>(data);
        const char* end = text + size;
        while (text < end) {
            const char* cr = static_cast<const char*>(std::memchr(text, '\r', end - text));
            if (!cr) {
                out_.append(text, end);
                return;
            }
            out_.append(text, cr);
            out_ += "&#13;";
            text = cr + 1;
        }
    }
    void put(const char* text) { out_ += text; }

  private:
    std::string& out_;
};

constexpr unsigned kRaw = pugi::format_raw;
// One element a line, with an empty indentation string: no white space grows with depth.
constexpr unsigned kLines = pugi::format_indent;

// The start tag of element with its attributes, written by the library: a copy without
// children but with an empty text, whose end tag is then cut off.
void writeStartTag(const pugi::xml_node& element, TextWriter& writer) {
    pugi::xml_document shell;
    pugi::xml_node copy = shell.append_child(element.name());
    for (pugi::xml_attribute attr : element.attributes()) copy.append_copy(attr);
    copy.append_child(pugi::node_pcdata);
    std::string text;
    TextWriter shellWriter(text);
    copy.print(shellWriter, "", kRaw, pugi::encoding_utf8);
    text.resize(text.size() - std::strlen(element.name()) - 3);  // "</" name ">"
    writer.put(text.c_str());
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Text made only of white space beside other content: the reader drops such a run (it keeps
// white space only as an element's sole text), so written raw it would be lost on reread.
bool isExposedBlank(const pugi::xml_node& node) {
    if (node.type() != pugi::node_pcdata || (!node.previous_sibling() && !node.next_sibling()))
        return false;
    const char* text = node.value();
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (!isBlank(*text))
            return false;
    }
    return true;
}

// The run as character references, which the reader keeps as text.
void writeBlankAsReferences(const pugi::xml_node& node, TextWriter& writer) {
    for (const char* text = node.value(); *text; ++text) {
        switch (*text) {
            case ' ':
                writer.put("&#32;");
                break;
            case '\t':
                writer.put("&#9;");
                break;
            case '\n':
                writer.put("&#10;");
                break;
            default:
                writer.put("&#13;");
                break;
        }
    }
}

// node and everything below it without added white space, exposed blanks as references.
// A loop, not recursion: documents may nest deeper than the stack allows.
void writeKeepingBlanks(const pugi::xml_node& node, TextWriter& writer) {
    pugi::xml_node current = node;
    for (;;) {
        if (current.type() == pugi::node_element && current.first_child()) {
            writeStartTag(current, writer);
            current = current.first_child();
            continue;
        }
        if (isExposedBlank(current)) {
            writeBlankAsReferences(current, writer);
        } else {
            current.print(writer, "", kRaw, pugi::encoding_utf8);
        }
        while (current != node && !current.next_sibling()) {
            current = current.parent();
            writer.put("</");
            writer.put(current.name());
            writer.put(">");
        }
        if (current == node)
            return;
        current = current.next_sibling();
    }
}

// Whether a node below node is an exposed blank. The library's query walks the subtree
// inside the library, about twice as fast as a walker it calls back for every node; its
// matches (text and CDATA made only of white space) are then checked, each in constant
// time: a test of the siblings in the query would cost a pass over them per match.
bool holdsExposedBlank(const pugi::xml_node& node) {
    static const pugi::xpath_query kCandidates(".//text()[normalize-space() = '']");
    for (const pugi::xpath_node& match : kCandidates.evaluate_node_set(node)) {
        if (isExposedBlank(match.node()))
            return true;
    }
    return false;
}

// node as the library writes it with flags. A subtree holding an exposed blank is written
// without added white space instead, and the blank as references; flags other than raw
// still end it with a line break.
void writeNode(const pugi::xml_node& node, TextWriter& writer, unsigned flags) {
    if (!isExposedBlank(node) && !holdsExposedBlank(node)) {
        node.print(writer, "", flags, pugi::encoding_utf8);
        return;
    }
    writeKeepingBlanks(node, writer);
    if (!(flags & kRaw))
        writer.put("\n");
}

// The shape of the document element's children, in one pass over them.
struct Children {
    bool text = false;  // one is text or CDATA: the element holds text of its own
    bool flat = true;   // each is an element, empty or holding one text node
};

// A null node has the type node_null, so each step asks the library once per node.
Children childrenOf(const pugi::xml_node& element) {
    Children shape;
    for (pugi::xml_node child = element.first_child();; child = child.next_sibling()) {
        const pugi::xml_node_type type = child.type();
        if (type == pugi::node_null)
            return shape;
        if (type == pugi::node_pcdata || type == pugi::node_cdata) {
            shape.text = true;
            return shape;
        }
        if (!shape.flat)
            continue;
        if (type != pugi::node_element) {
            shape.flat = false;
            continue;
        }
        const pugi::xml_node inner = child.first_child();
        const pugi::xml_node_type innerType = inner.type();
        shape.flat =
            innerType == pugi::node_null ||
            (innerType == pugi::node_pcdata && inner.next_sibling().type() == pugi::node_null);
    }
}

void writeElement(const pugi::xml_node& element, TextWriter& writer) {
    if (!element.first_child()) {
        element.print(writer, "", kLines, pugi::encoding_utf8);
        return;
    }
    const Children shape = childrenOf(element);
    if (shape.text) {
        writeNode(element, writer, kRaw);
        writer.put("\n");
        return;
    }
    // Flat: children one a line, indented once, with no deeper level to keep unindented
    // and no text beside other content; the library writes that in one go.
    if (shape.flat) {
        element.print(writer, "\t", kLines, pugi::encoding_utf8);
        return;
    }
    // One query for the whole element: without an exposed blank below it, no child needs
    // a check of its own.
    const bool blanks = holdsExposedBlank(element);
    writeStartTag(element, writer);
    writer.put("\n");
    for (pugi::xml_node child : element.children()) {
        writer.put("\t");
        if (blanks) {
            writeNode(child, writer, kLines);
        } else {
            child.print(writer, "", kLines, pugi::encoding_utf8);
        }
    }
    writer.put("</");
    writer.put(element.name());
    writer.put(">\n");
}

}  // namespace

void writeDocument(const pugi::xml_document& document, std::string& out) {
    out.clear();
    TextWriter writer(out);
    bool declared = false;
    for (pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_declaration)
            declared = true;
    }
    if (!declared)
        writer.put("<?xml version=\"1.0\"?>\n");
    for (pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_element) {
            writeElement(node, writer);
        } else {
            writeNode(node, writer, kLines);
        }
    }
}

}  // namespace q7::xml
