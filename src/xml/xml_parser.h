// XMLParser: the one way the system reads, queries, edits and writes XML documents
// (message arguments, the command line, .prefs and signature files). Operations are
// addressed by XPath 1.0 queries and node handles and report failure by their result;
// messages go to the utility log route with the tag "XMLParser".
//
// Node text is the XPath string value. Queries are XPath 1.0; a query that does not
// compile is a failure of the operation, never an exception. An element made by
// createNodeWithNameAndValue lives outside the tree until addChildToNode puts a copy of it
// there; addChildToNode then points the caller's handle at the element in the tree, so
// later edits through that handle reach the document (other handles into the detached
// element still point at the detached original). A parser belongs to the thread that
// created it.
//
// Documents and values hold only characters XML 1.0 can carry: text with any other
// character (raw or as a reference) does not parse, and edits refuse such values, so every
// saved file reads back, with this parser and with any other.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "base/native_string.h"

namespace vantu {
class AbstractLogger;
}

// Node handles point into the parser's document and are valid while it lives unchanged.
struct XmlNodeList {
    std::shared_ptr<const pugi::xpath_node_set> nodes;  // empty handle: null
    explicit operator bool() const { return static_cast<bool>(nodes); }
};
struct XmlElement {
    pugi::xml_node node;  // empty handle: a null node; always an element when set
    explicit operator bool() const { return static_cast<bool>(node); }
};

using XmlStringMap = std::map<NativeString, NativeString>;

class XMLParser {
  public:
    XMLParser();
    explicit XMLParser(vantu::AbstractLogger* logger);
    ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    bool initWithXMLPath(const NativeString& path);
    // As initWithXMLPath for a file's content already read from path (named in messages).
    bool initWithXMLBytes(const std::string& bytes, const NativeString& path);
    // The same, taking the content over (it is left unspecified): UTF-8 text that names no
    // encoding is then parsed where it lies, without a copy.
    bool initWithXMLBytes(std::string&& bytes, const NativeString& path);
    bool initWithXMLString(const NativeString& xml);
    bool initWithXMLString(const char16_t* xml, size_t length);

    bool nodeExistsXQuery(const NativeString& query);
    bool stringValueForXQuery(const NativeString& query, NativeString& out);
    bool stringValueForXQueryUTF8(const NativeString& query, std::string& out);
    XmlNodeList getNodeListForXQuery(const NativeString& query, long* count = nullptr);
    XmlElement getNodeAtIndexFromNodeList(const XmlNodeList& list, long index);
    bool getNodeTextAtIndexFromNodeList(const XmlNodeList& list, long index, NativeString& out);
    XmlStringMap getAttrsMapOfNode(const XmlElement& node);
    // One attribute's value without building the map; false (out untouched) when absent.
    bool getAttributeOfNode(const XmlElement& node, const NativeString& name, NativeString& out);
    XmlStringMap getMapFromNode(const XmlElement& node);
    bool getRootNode(XmlElement& out);
    bool createNodeWithNameAndValue(const NativeString& name, const NativeString& value,
                                    XmlElement& out);
    // On success newNode is the appended element of the document.
    bool addChildToNode(XmlElement& newNode, const XmlElement& node);
    bool addAttributeToNode(const XmlElement& element, const NativeString& name,
                            const NativeString& value);
    bool setValueForXQuery(const NativeString& query, const NativeString& value);
    // As setValueForXQuery for an element already in hand, without a query.
    bool setNodeText(const XmlElement& element, const NativeString& value);
    bool saveXMLToFile(const NativeString& path);
    // Writes text, a document's text as saveXMLToFile makes it, to path as saveXMLToFile
    // writes (atomically and flushed, with the same message when that fails).
    bool saveTextToFile(const std::string& text, const NativeString& path);

    bool loaded() const { return document_ != nullptr; }

  private:
    std::unique_ptr<pugi::xml_document> createDocument();
    bool parseNative(NativeStringView xml);
    bool adopt(std::unique_ptr<pugi::xml_document> document, std::unique_ptr<std::string> source);

    vantu::AbstractLogger* logger_ = nullptr;
    std::unique_ptr<pugi::xml_document> document_;
    // The UTF-8 text document_ was parsed from in place; it holds the document's strings.
    std::unique_ptr<std::string> source_;
    // Home of elements created but not yet added to the tree (made on first use).
    std::unique_ptr<pugi::xml_document> detached_;
    bool comInitialized_ = false;
};
