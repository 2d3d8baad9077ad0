// The scan of a document's bytes, which passes over plain text many bytes at a time: a
// character XML cannot carry, malformed UTF-8 or a character reference is found wherever it
// stands, across the steps of the scan included.
#include <gtest/gtest.h>

#include <string>

#include "xml/xml_chars.h"

namespace {

TEST(DocumentBytes, FoundAtEveryPosition) {
    struct Case {
        std::string part;
        bool fit;
        bool reference;
    };
    const Case cases[] = {
        {"\t", true, false},
        {"\n", true, false},
        {"\r", true, false},
        {"&amp;", true, false},
        {"&#38;", true, true},
        {"\xC3\xA9", true, false},
        {"\xE2\x82\xAC", true, false},
        {"\xF0\x9F\x98\x80", true, false},
        {"\x7F", true, false},
        {std::string(1, '\0'), false, false},
        {"\x01", false, false},
        {"\x1F", false, false},
        {"\x0B", false, false},
        {"\xFF", false, false},
        {"\xC3", false, false},
        {"\x80", false, false},
        {"\xEF\xBF\xBE", false, false},
        {"\xED\xA0\x80", false, false},
    };
    const std::string plain(80, 'x');
    for (const Case& c : cases) {
        for (size_t at = 0; at + c.part.size() <= plain.size(); ++at) {
            std::string text = plain;
            text.replace(at, c.part.size(), c.part);
            const q7::xml::DocumentScan scan = q7::xml::scanDocumentBytes(text);
            EXPECT_EQ(scan.fit, c.fit) << at << " " << c.part;
            if (c.fit) {
                EXPECT_EQ(scan.characterReferences, c.reference) << at << " " << c.part;
            }
        }
    }
    EXPECT_TRUE(q7::xml::scanDocumentBytes(plain).fit);
    EXPECT_FALSE(q7::xml::scanDocumentBytes(plain).characterReferences);
}

}  // namespace
