/*
 * Parses a scanned buffer in place and returns its document element only when the tree's shape and
 * expanded values pass.
 */
#include "xml/scanned_parse.h"

namespace q7::xml {

pugi::xml_node onlyDocumentElement(const pugi::xml_document& document) {
    pugi::xml_node element;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        if (element)
            return pugi::xml_node();
        element = node;
    }
    return element;
}

pugi::xml_node parseScannedInPlace(pugi::xml_document& document, std::string& utf8,
                                   const DocumentScan& scan) {
    if (!document.load_buffer_inplace(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8))
        return pugi::xml_node();
    const pugi::xml_node root = onlyDocumentElement(document);
    // Parsing expands references into characters the scan saw only as digits, such as "&#1;", so
    // the values are checked again; without "&#" that pass is skipped.
    if (!root || (scan.characterReferences && !treeIsXmlText(document)))
        return pugi::xml_node();
    return root;
}

}  // namespace q7::xml
