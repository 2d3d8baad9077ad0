#include "xml/xml_parser.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/utf.h"
#include "log/host_log.h"
#include "log/utility_log.h"
#include "platform/com.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "util/string_utils.h"
#include "xml/document_writer.h"
#include "xml/node_text.h"
#include "xml/scanned_parse.h"
#include "xml/short_text.h"
#include "xml/xml_chars.h"

namespace {

namespace com = q7::platform::com;
using q7::log::kDebug;
using q7::log::kError;
using q7::log::kWarn;

constexpr char16_t kTag[] = u"XMLParser";

template <typename... Args>
void say(vantu::AbstractLogger* logger, int32_t level, const char16_t* format, Args... args) {
    q7::log::utilityLog(logger, level, kTag, format, args...);
}

// A failure inside an operation's DOM work: the operation's "Caught exception" line with
// the thread's last OS error.
void sayCaught(vantu::AbstractLogger* logger, const char16_t* format) {
    say(logger, kWarn, format, q7::platform::lastError());
}

// Runs an operation's DOM work; an exception (a query that does not compile, memory
// exhaustion) becomes the logged failure result instead of leaving the wrapper.
template <typename Body>
bool guarded(vantu::AbstractLogger* logger, const char16_t* caughtFormat, Body&& body) {
    try {
        return body();
    } catch (...) {
        sayCaught(logger, caughtFormat);
        return false;
    }
}

// A file that could not be read or parsed; false, for the caller to return.
bool sayLoadFailed(vantu::AbstractLogger* logger, const NativeString& path) {
    say(logger, kWarn, u"Failed to load xml %s. system error:%d", path.c_str(),
        q7::platform::lastError());
    return false;
}

// A document or text that could not be written; false, for the caller to return.
bool sayWriteFailed(vantu::AbstractLogger* logger, const NativeString& path) {
    say(logger, kError, u"Caught exception while writing xml data to a file at path :%ls",
        path.c_str());
    return false;
}

pugi::xpath_query compile(const NativeString& query) {
    return pugi::xpath_query(q7::xml::Utf8Query(query).c_str());
}

// The first node the query selects, in document order (one evaluation).
pugi::xpath_node firstNode(const pugi::xml_document& doc, const NativeString& query) {
    return compile(query).evaluate_node(doc);
}

void assignValue(const pugi::xpath_node& node, NativeString& out) {
    std::string scratch;
    q7::xml::assignNative(q7::xml::stringValue(node, scratch), out);
}

// Saved text is always UTF-8, so a declaration naming another encoding is brought in line;
// otherwise the file would be read back in the wrong encoding.
void declareUtf8(pugi::xml_document& doc) {
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_declaration)
            continue;
        if (pugi::xml_attribute enc = child.attribute("encoding"))
            enc.set_value("UTF-8");
        return;
    }
}

// Removes every child of node. The library frees a subtree recursively, so the subtree is
// taken apart from its leaves up: a deeply nested document cannot exhaust the stack.
bool removeChildren(pugi::xml_node node) {
    pugi::xml_node cur = node;
    for (;;) {
        if (pugi::xml_node child = cur.first_child()) {
            cur = child;
            continue;
        }
        if (cur == node)
            return true;
        pugi::xml_node parent = cur.parent();
        if (!parent.remove_child(cur))
            return false;
        cur = parent;
    }
}

// The element's children give way to one text node holding value8 (none when it is empty).
bool replaceText(pugi::xml_node node, const std::string& value8) {
    return removeChildren(node) &&
           (value8.empty() || node.append_child(pugi::node_pcdata).set_value(value8.c_str()));
}

// Whether a document parsed from bytes holds only characters XML can carry. UTF-8 bytes
// without references are checked as they are, in one pass; otherwise the parsed tree is.
bool carriesOnlyXmlChars(const std::string& bytes, pugi::xml_encoding encoding,
                         const pugi::xml_document& doc) {
    if (encoding == pugi::encoding_utf8) {
        const q7::xml::DocumentScan scan = q7::xml::scanDocumentBytes(bytes);
        if (!scan.fit)
            return false;
        if (!scan.characterReferences)
            return true;
    }
    return !q7::xml::hasUnfitReference(bytes) && q7::xml::treeIsXmlText(doc);
}

// Whether the text opens with an XML declaration (after a UTF-8 byte order mark) that
// names an encoding; the library may then read it as another encoding than UTF-8.
bool declaresEncoding(std::string_view bytes) {
    const size_t start = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    if (bytes.substr(start, 5) != "<?xml")
        return false;
    const std::string_view declaration = bytes.substr(start, bytes.find("?>", start) - start);
    return declaration.find("encoding") != std::string_view::npos;
}

// A name that writing cannot turn into broken markup or an unreadable file.
bool isWritableName(const std::string& name8) {
    return q7::xml::isXmlName(name8) && q7::xml::isXmlText(name8);
}

}  // namespace

XMLParser::XMLParser() = default;

XMLParser::XMLParser(vantu::AbstractLogger* logger) : logger_(logger) {}

XMLParser::~XMLParser() {
    detached_.reset();
    document_.reset();
    source_.reset();
    if (comInitialized_) {
        com::uninitialize();
        comInitialized_ = false;
    }
}

std::unique_ptr<pugi::xml_document> XMLParser::createDocument() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            return std::make_unique<pugi::xml_document>();
        } catch (const std::bad_alloc&) {
        }
        // The runtime is set up once per parser; only a successful set-up is undone later.
        if (attempt == 0 && !comInitialized_) {
            comInitialized_ = com::succeeded(com::initialize(com::Apartment::SingleThreaded));
        }
    }
    say(logger_, kWarn, u"Failed in MSXML create instance error:%d", q7::platform::lastError());
    return nullptr;
}

bool XMLParser::adopt(std::unique_ptr<pugi::xml_document> document,
                      std::unique_ptr<std::string> source) {
    document_ = std::move(document);
    source_ = std::move(source);
    return true;
}

// Converts to UTF-8 in one pass and parses that buffer in place; the declared encoding
// does not apply to text that is already decoded. Text with a character XML cannot carry,
// raw or as a reference, is not well-formed and is refused as a conforming parser would.
// Without references the raw check covers every character the tree can hold.
bool XMLParser::parseNative(NativeStringView xml) {
    auto source = std::make_unique<std::string>();
    const q7::xml::DocumentScan scan = q7::xml::scanAndConvertText(xml, *source);
    if (!scan.fit)
        return false;
    if (scan.characterReferences && q7::xml::hasUnfitReference(*source))
        return false;
    std::unique_ptr<pugi::xml_document> doc = createDocument();
    if (!doc)
        return false;
    if (!q7::xml::parseScannedInPlace(*doc, *source, scan))
        return false;
    return adopt(std::move(doc), std::move(source));
}

bool XMLParser::initWithXMLPath(const NativeString& path) {
    return guarded(logger_, u"Caught exception in ... initWithXMLPath. error:%d", [&] {
        std::string bytes;
        if (!q7::platform::readFile(q7::base::toUtf8(path), bytes)) {
            return sayLoadFailed(logger_, path);
        }
        return initWithXMLBytes(std::move(bytes), path);
    });
}

bool XMLParser::initWithXMLBytes(std::string&& bytes, const NativeString& path) {
    return guarded(logger_, u"Caught exception in ... initWithXMLPath. error:%d", [&] {
        // Text that is fit UTF-8 (so without the NULs or byte order marks of UTF-16 and
        // UTF-32) and declares no encoding is UTF-8 to the library as well: the checks that
        // need the text as read come first, then it is parsed in place. It would fail the
        // same way in the fallback of the copying form, which reads it as the same text.
        const q7::xml::DocumentScan scan = q7::xml::scanDocumentBytes(bytes);
        if (!scan.fit || declaresEncoding(bytes))
            return initWithXMLBytes(static_cast<const std::string&>(bytes), path);
        if (scan.characterReferences && q7::xml::hasUnfitReference(bytes))
            return sayLoadFailed(logger_, path);
        std::unique_ptr<pugi::xml_document> doc = createDocument();
        if (!doc)
            return false;
        auto source = std::make_unique<std::string>(std::move(bytes));
        if (!q7::xml::parseScannedInPlace(*doc, *source, scan))
            return sayLoadFailed(logger_, path);
        return adopt(std::move(doc), std::move(source));
    });
}

bool XMLParser::initWithXMLBytes(const std::string& bytes, const NativeString& path) {
    return guarded(logger_, u"Caught exception in ... initWithXMLPath. error:%d", [&] {
        std::unique_ptr<pugi::xml_document> doc = createDocument();
        if (!doc)
            return false;
        // load_buffer parses a copy, so bytes stay intact for the text fallback. A tree
        // holding malformed UTF-8 goes through the fallback, which reads it as replacement
        // characters; one holding characters XML cannot carry fails there too.
        const pugi::xml_parse_result parsed =
            doc->load_buffer(bytes.data(), bytes.size(), q7::xml::kParseOptions);
        if (parsed && q7::xml::onlyDocumentElement(*doc) &&
            carriesOnlyXmlChars(bytes, parsed.encoding, *doc))
            return adopt(std::move(doc), nullptr);
        if (parseNative(q7::base::toNative(bytes)))
            return true;
        return sayLoadFailed(logger_, path);
    });
}

bool XMLParser::initWithXMLString(const NativeString& xml) {
    return initWithXMLString(xml.data(), xml.size());
}

bool XMLParser::initWithXMLString(const char16_t* xml, size_t length) {
    if (!xml)
        return false;
    return guarded(logger_, u"Caught exception in ... initWithXMLString. error:%d",
                   [&] { return parseNative(NativeStringView(xml, length)); });
}

bool XMLParser::nodeExistsXQuery(const NativeString& query) {
    if (!document_)
        return false;
    return guarded(logger_, u"Caught exception in ... nodeExistsXQuery. error:%d",
                   [&] { return static_cast<bool>(firstNode(*document_, query)); });
}

bool XMLParser::stringValueForXQuery(const NativeString& query, NativeString& out) {
    if (!document_) {
        say(logger_, kDebug, u"stringValueForXQuery ... XMLParser not Initialized ...");
        return false;
    }
    return guarded(logger_, u"Caught exception in ... stringValueForXQuery. error:%d", [&] {
        pugi::xpath_node node = firstNode(*document_, query);
        if (!node)
            return false;
        assignValue(node, out);
        return true;
    });
}

bool XMLParser::stringValueForXQueryUTF8(const NativeString& query, std::string& out) {
    NativeString value;
    if (!stringValueForXQuery(query, value))
        return false;
    return StringUtils::nativeToUTF8(value, out, logger_);
}

XmlNodeList XMLParser::getNodeListForXQuery(const NativeString& query, long* count) {
    if (count)
        *count = 0;
    if (!document_) {
        say(logger_, kDebug, u"getNodeListForXQuery ... XMLParser not Initialized ...");
        return {};
    }
    XmlNodeList list;
    guarded(logger_, u"Caught exception in ... getNodeListForXQuery. error:%d", [&] {
        pugi::xpath_node_set nodes = compile(query).evaluate_node_set(*document_);
        if (nodes.empty())
            return false;
        nodes.sort();
        const long size = static_cast<long>(nodes.size());
        list.nodes = std::make_shared<const pugi::xpath_node_set>(std::move(nodes));
        if (count)
            *count = size;
        return true;
    });
    return list;
}

XmlElement XMLParser::getNodeAtIndexFromNodeList(const XmlNodeList& list, long index) {
    if (!list) {
        say(logger_, kDebug, u"getNodeAtIndexFromNodeList ... NodeList is null.");
        return {};
    }
    if (!document_) {
        say(logger_, kDebug, u"getNodeAtIndexFromNodeList ... XMLParser not Initialized ...");
        return {};
    }
    if (index < 0 || static_cast<size_t>(index) >= list.nodes->size())
        return {};
    pugi::xml_node node = (*list.nodes)[static_cast<size_t>(index)].node();
    if (node.type() != pugi::node_element)
        return {};
    return XmlElement{node};
}

bool XMLParser::getNodeTextAtIndexFromNodeList(const XmlNodeList& list, long index,
                                               NativeString& out) {
    if (!document_ || !list)
        return false;
    if (index < 0 || static_cast<size_t>(index) >= list.nodes->size())
        return false;
    try {
        assignValue((*list.nodes)[static_cast<size_t>(index)], out);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

XmlStringMap XMLParser::getAttrsMapOfNode(const XmlElement& node) {
    XmlStringMap map;
    if (!node) {
        say(logger_, kDebug, u"getAttrsMapOfNode ... Node is null.");
        return map;
    }
    if (!document_) {
        say(logger_, kDebug, u"getAttrsMapOfNode ... XMLParser not Initialized ...");
        return map;
    }
    guarded(logger_, u"Caught exception in ... getAttrsMapOfNode. error:%d", [&] {
        for (pugi::xml_attribute attr : node.node.attributes()) {
            map.emplace(q7::base::toNative(attr.name()), q7::base::toNative(attr.value()));
        }
        return true;
    });
    return map;
}

bool XMLParser::getAttributeOfNode(const XmlElement& node, const NativeString& name,
                                   NativeString& out) {
    if (!node) {
        say(logger_, kDebug, u"getAttributeOfNode ... Node is null.");
        return false;
    }
    if (!document_) {
        say(logger_, kDebug, u"getAttributeOfNode ... XMLParser not Initialized ...");
        return false;
    }
    return guarded(logger_, u"Caught exception in ... getAttributeOfNode. error:%d", [&] {
        const pugi::xml_attribute attr = node.node.attribute(q7::xml::Utf8Query(name).c_str());
        if (!attr)
            return false;
        q7::xml::assignNative(attr.value(), out);
        return true;
    });
}

XmlStringMap XMLParser::getMapFromNode(const XmlElement& node) {
    XmlStringMap map;
    if (!node) {
        say(logger_, kDebug, u"getMapFromNode ... Node is null.");
        return map;
    }
    if (!document_) {
        say(logger_, kDebug, u"getMapFromNode ... XMLParser not Initialized ...");
        return map;
    }
    guarded(logger_, u"Caught exception in ... getMapFromNode. error:%d", [&] {
        std::string scratch;
        for (pugi::xml_node child : node.node.children()) {
            std::string_view text = q7::xml::stringValue(child, scratch);
            if (text.empty())
                continue;
            NativeString key = q7::base::toNative(q7::xml::nodeName(child));
            if (map.find(key) != map.end())
                continue;
            map.emplace(std::move(key), q7::base::toNative(text));
        }
        return true;
    });
    return map;
}

bool XMLParser::getRootNode(XmlElement& out) {
    if (!document_) {
        say(logger_, kDebug, u"getRootNode ... XMLParser not Initialized ...");
        return false;
    }
    out.node = document_->document_element();
    return true;
}

bool XMLParser::createNodeWithNameAndValue(const NativeString& name, const NativeString& value,
                                           XmlElement& out) {
    constexpr const char16_t* kCaught =
        u"Caught exception in ... createNodeWithNameAndValue. error:%d";
    if (!document_) {
        say(logger_, kDebug, u"createNodeWithNameAndValue ... XMLParser not Initialized ...");
        return false;
    }
    return guarded(logger_, kCaught, [&] {
        const std::string name8 = q7::base::toUtf8(name);
        // A name that is not an XML name, or a value XML cannot carry, would make the
        // saved file unreadable.
        if (!isWritableName(name8) || !q7::xml::isXmlText(value)) {
            sayCaught(logger_, kCaught);
            return false;
        }
        if (!detached_)
            detached_ = std::make_unique<pugi::xml_document>();
        pugi::xml_node element = detached_->append_child(pugi::node_element);
        bool ok = element && element.set_name(name8.c_str());
        if (ok && !value.empty()) {
            ok = element.append_child(pugi::node_pcdata).set_value(q7::base::toUtf8(value).c_str());
        }
        if (!ok) {
            if (element)
                detached_->remove_child(element);
            sayCaught(logger_, kCaught);
            return false;
        }
        out.node = element;
        return true;
    });
}

bool XMLParser::addChildToNode(XmlElement& newNode, const XmlElement& node) {
    constexpr const char16_t* kCaught = u"Caught exception in ... addChildToNode. error:%d";
    if (!newNode || !node) {
        say(logger_, kDebug, u"addChildToNode ... newNode or node is null!");
        return false;
    }
    if (!document_) {
        say(logger_, kDebug, u"addChildToNode ... XMLParser not Initialized ...");
        return false;
    }
    return guarded(logger_, kCaught, [&] {
        pugi::xml_node parent = node.node;
        // Within one document the node moves; from elsewhere (a detached element) a copy
        // goes in. A node cannot become a child of itself or of its own descendant.
        const bool sameDocument = newNode.node.root() == parent.root();
        pugi::xml_node added =
            sameDocument ? parent.append_move(newNode.node) : parent.append_copy(newNode.node);
        if (!added) {
            sayCaught(logger_, kCaught);
            return false;
        }
        newNode.node = added;
        return true;
    });
}

bool XMLParser::addAttributeToNode(const XmlElement& element, const NativeString& name,
                                   const NativeString& value) {
    if (!document_) {
        say(logger_, kError, u"xmldoc not initialized");
        return false;
    }
    auto refused = [&] {
        say(logger_, kError, u"Error Occured. com error:%x system error:%d\n", com::E_FAIL,
            q7::platform::lastError());
        return false;
    };
    try {
        const std::string name8 = q7::base::toUtf8(name);
        pugi::xml_node target = element.node;
        if (target.type() != pugi::node_element || !isWritableName(name8) ||
            !q7::xml::isXmlText(value)) {
            return refused();
        }
        pugi::xml_attribute attr = target.attribute(name8.c_str());
        if (!attr)
            attr = target.append_attribute(name8.c_str());
        if (!attr || !attr.set_value(q7::base::toUtf8(value).c_str()))
            return refused();
        return true;
    } catch (...) {
        return refused();
    }
}

bool XMLParser::setValueForXQuery(const NativeString& query, const NativeString& value) {
    constexpr const char16_t* kCaught = u"Caught exception in ... setValueForXQuery. error:%d";
    if (!document_) {
        say(logger_, kDebug, u" setValueForXQuery... XMLParser not Initialized ...:%d",
            q7::platform::lastError());
        return false;
    }
    return guarded(logger_, kCaught, [&] {
        pugi::xpath_node target = firstNode(*document_, query);
        if (!target) {
            say(logger_, kDebug, u" setValueForXQuery... Node does not exists");
            return false;
        }
        const std::string value8 = q7::base::toUtf8(value);
        bool ok = false;
        if (!q7::xml::isXmlText(value)) {
            ok = false;  // the saved file would be unreadable
        } else if (pugi::xml_attribute attr = target.attribute()) {
            ok = attr.set_value(value8.c_str());
        } else if (pugi::xml_node node = target.node(); node.type() == pugi::node_element) {
            ok = replaceText(node, value8);
        } else if (node.type() != pugi::node_document) {
            ok = node.set_value(value8.c_str());
        }
        if (!ok)
            sayCaught(logger_, kCaught);
        return ok;
    });
}

bool XMLParser::setNodeText(const XmlElement& element, const NativeString& value) {
    constexpr const char16_t* kCaught = u"Caught exception in ... setNodeText. error:%d";
    if (!element) {
        say(logger_, kDebug, u"setNodeText ... Node is null.");
        return false;
    }
    if (!document_) {
        say(logger_, kDebug, u"setNodeText ... XMLParser not Initialized ...");
        return false;
    }
    return guarded(logger_, kCaught, [&] {
        const bool ok =
            q7::xml::isXmlText(value) && replaceText(element.node, q7::base::toUtf8(value));
        if (!ok)
            sayCaught(logger_, kCaught);
        return ok;
    });
}

bool XMLParser::saveXMLToFile(const NativeString& path) {
    std::string text;
    bool made = false;
    if (document_) {
        try {
            declareUtf8(*document_);
            q7::xml::writeDocument(*document_, text);
            made = true;
        } catch (...) {
        }
    }
    return made ? saveTextToFile(text, path) : sayWriteFailed(logger_, path);
}

bool XMLParser::saveTextToFile(const std::string& text, const NativeString& path) {
    try {
        if (q7::platform::writeFileAtomically(q7::base::toUtf8(path), text))
            return true;
    } catch (...) {
    }
    return sayWriteFailed(logger_, path);
}
