// The two XMLParser operations the .prefs files use on an element in hand: one attribute's
// value, and replacing an element's text, without a query that could carry a key.
#include <gtest/gtest.h>

#include "support/test_env.h"
#include "xml/xml_parser.h"

namespace {

XmlElement firstProperty(XMLParser& parser) {
    return parser.getNodeAtIndexFromNodeList(parser.getNodeListForXQuery(u"//prefs/property"), 0);
}

TEST(XmlNodeAccess, OneAttributeIsReadWithoutAMap) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(
        u"<prefs><property key=\"it&apos;s &quot;x&quot; \u00FC\" other=\"o\">v</property>"
        u"</prefs>"));
    const XmlElement property = firstProperty(parser);
    std::u16string value = u"untouched";
    EXPECT_TRUE(parser.getAttributeOfNode(property, u"key", value));
    EXPECT_EQ(value, u"it's \"x\" \u00FC");
    value = u"untouched";
    EXPECT_FALSE(parser.getAttributeOfNode(property, u"missing", value));
    EXPECT_FALSE(parser.getAttributeOfNode(XmlElement{}, u"key", value));
    EXPECT_EQ(value, u"untouched");
}

TEST(XmlNodeAccess, AnElementsTextIsReplacedWhole) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(
        u"<prefs><property key=\"k\">old<b>bold</b>tail</property><property key=\"k\">second"
        u"</property></prefs>"));
    const XmlElement property = firstProperty(parser);
    ASSERT_TRUE(parser.setNodeText(property, u"<new> & 'value'"));
    std::u16string text;
    ASSERT_TRUE(parser.stringValueForXQuery(u"//prefs/property[1]", text));
    EXPECT_EQ(text, u"<new> & 'value'");
    EXPECT_FALSE(parser.nodeExistsXQuery(u"//b"));
    ASSERT_TRUE(parser.stringValueForXQuery(u"//prefs/property[2]", text));
    EXPECT_EQ(text, u"second");

    ASSERT_TRUE(parser.setNodeText(property, u""));
    EXPECT_TRUE(parser.stringValueForXQuery(u"//prefs/property[1]", text));
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(parser.setNodeText(XmlElement{}, u"x"));
}

}  // namespace
