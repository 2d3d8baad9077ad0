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

bool holdsText(const pugi::xml_node& element) {
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return true;
    }
    return false;
}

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

void writeElement(const pugi::xml_node& element, TextWriter& writer) {
    if (!element.first_child()) {
        element.print(writer, "", kLines, pugi::encoding_utf8);
        return;
    }
    if (holdsText(element)) {
        element.print(writer, "", kRaw, pugi::encoding_utf8);
        writer.put("\n");
        return;
    }
    writeStartTag(element, writer);
    writer.put("\n");
    for (pugi::xml_node child : element.children()) {
        writer.put("\t");
        child.print(writer, "", kLines, pugi::encoding_utf8);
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
            node.print(writer, "", kLines, pugi::encoding_utf8);
        }
    }
}

}  // namespace q7::xml
