// The scan of a document's bytes, which passes over plain text many bytes at a time: a
// character XML cannot carry, malformed UTF-8 or a character reference is found wherever it
// stands, across the steps of the scan included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/utf.h"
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

// The scan and conversion of a document's UTF-16 text, which narrows printable ASCII many
// units at a time: what the unit by unit scan finds and the bytes the conversion gives,
// wherever a part stands and whatever the loops meet after it (a line feed or a non-ASCII
// unit makes them go on one unit at a time).
TEST(DocumentText, ConvertedAndFoundAtEveryPosition) {
    const std::u16string parts[] = {
        u"\t",
        u"\n",
        u"\r",
        u"&amp;",
        u"&#38;",
        u"&#0;",
        u"&#9;",
        u"\u00E9",
        u"\x7F",
        u"\U0001F600",
        std::u16string(1, u'\0'),
        u"\x01",
        u"\x1F",
        u"\uFFFE",
        std::u16string(1, char16_t(0xD800)),
        std::u16string(1, char16_t(0xDC00)),
    };
    const std::u16string tails[] = {u"", u"\n", u"\u00E9"};
    const std::u16string plain(40, u'x');
    for (const std::u16string& part : parts) {
        for (size_t at = 0; at + part.size() <= plain.size(); ++at) {
            for (const std::u16string& tail : tails) {
                for (size_t after = at + part.size(); after + tail.size() <= plain.size();
                     ++after) {
                    std::u16string text = plain;
                    text.replace(at, part.size(), part);
                    text.replace(after, tail.size(), tail);
                    const q7::xml::DocumentScan want = q7::xml::scanDocumentText(text);
                    std::string bytes;
                    const q7::xml::TextScan got = q7::xml::scanAndConvertText(text, bytes);
                    const std::string where = std::to_string(at) + " " + std::to_string(after) +
                                              " " + std::to_string(part[0]) + " " +
                                              std::to_string(tail.size());
                    ASSERT_EQ(got.fit, want.fit) << where;
                    if (!want.fit)
                        continue;
                    ASSERT_EQ(got.characterReferences, want.characterReferences) << where;
                    ASSERT_EQ(bytes, q7::base::toUtf8(text)) << where;
                    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char b) {
                        return static_cast<unsigned char>(b) < 0x80;
                    });
                    ASSERT_EQ(got.ascii, ascii && bytes.size() == text.size()) << where;
                }
            }
        }
    }
}

}  // namespace
