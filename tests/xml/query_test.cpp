// Reading documents: value queries, node lists, maps and the root element.
#include <gtest/gtest.h>

#include "log_capture.h"
#include "support/test_env.h"
#include "xml/xml_parser.h"
#include "xml_test_util.h"

namespace {

using q7xmltest::HostLogCapture;

constexpr char16_t kDoc[] =
    u"<q7prefs a=\"1\" b=\"2\">"
    u"<appID>MyApp</appID>"
    u"<key>k1</key><key>k2</key>"
    u"<mixed>one<b>two</b><![CDATA[three]]><!--not text-->four</mixed>"
    u"<empty/>"
    u"<wide>\u00e9\U0001F600</wide>"
    u"<item id=\"x\">1</item><item id=\"y\">2</item>"
    u"</q7prefs>";

class QueryTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(parser.initWithXMLString(kDoc)); }
    q7test::ThrowawayHome home;
    HostLogCapture log;
    XMLParser parser;
};

TEST_F(QueryTest, StringValueOfFirstSelectedNode) {
    struct Case {
        const char16_t* query;
        const char16_t* want;
    };
    const Case cases[] = {
        {u"//q7prefs/appID", u"MyApp"},
        {u"//q7prefs/key", u"k1"},  // several matches: the first in document order
        {u"(//key)[2]", u"k2"},
        {u"//q7prefs/mixed", u"onetwothreefour"},
        {u"//q7prefs/@b", u"2"},
        {u"//q7prefs/item[@id='y']", u"2"},
        {u"//q7prefs/empty", u""},
        {u"//q7prefs/wide", u"\u00e9\U0001F600"},
        {u"//appID/text()", u"MyApp"},
        // A reverse axis still yields the first node in document order.
        {u"//item[@id='y']/preceding-sibling::*", u"MyApp"},
        {u"/", u"MyAppk1k2onetwothreefour\u00e9\U0001F60012"},
    };
    for (const Case& c : cases) {
        NativeString out = u"sentinel";
        EXPECT_TRUE(parser.stringValueForXQuery(c.query, out)) << q7xmltest::narrow(c.query);
        EXPECT_EQ(out, c.want) << q7xmltest::narrow(c.query);
        EXPECT_TRUE(parser.nodeExistsXQuery(c.query)) << q7xmltest::narrow(c.query);
    }
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(QueryTest, NoMatchLeavesOutUntouchedWithoutMessage) {
    for (const char16_t* query : {u"//q7prefs/missing", u"//q7prefs/item[@id='z']", u"/other"}) {
        NativeString out = u"sentinel";
        std::string out8 = "sentinel";
        EXPECT_FALSE(parser.stringValueForXQuery(query, out));
        EXPECT_FALSE(parser.stringValueForXQueryUTF8(query, out8));
        EXPECT_FALSE(parser.nodeExistsXQuery(query));
        EXPECT_EQ(out, u"sentinel");
        EXPECT_EQ(out8, "sentinel");
    }
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(QueryTest, QueryThatDoesNotCompileFailsWithWarning) {
    struct Case {
        const char16_t* query;
        std::function<bool()> run;
        const char16_t* op;
    };
    NativeString out = u"sentinel";
    long count = 7;
    const NativeString bad[] = {u"//q7prefs[", u"", u"count(//key)", u"//*[", u"/a/b/!"};
    for (const NativeString& query : bad) {
        const Case cases[] = {
            {query.c_str(), [&] { return parser.nodeExistsXQuery(query); }, u"nodeExistsXQuery"},
            {query.c_str(), [&] { return parser.stringValueForXQuery(query, out); },
             u"stringValueForXQuery"},
            {query.c_str(), [&] { return bool(parser.getNodeListForXQuery(query, &count)); },
             u"getNodeListForXQuery"},
            {query.c_str(), [&] { return parser.setValueForXQuery(query, u"v"); },
             u"setValueForXQuery"},
        };
        for (const Case& c : cases) {
            log.clear();
            EXPECT_FALSE(c.run()) << q7xmltest::narrow(query);
            ASSERT_EQ(log.entries().size(), 1u) << q7xmltest::narrow(query);
            const auto& e = log.entries().front();
            EXPECT_EQ(e.level, 40);
            EXPECT_EQ(e.tag, u"VantuUtils");
            EXPECT_EQ(e.component, u"XMLParser");
            EXPECT_EQ(
                e.text.rfind(u"Caught exception in ... " + NativeString(c.op) + u". error:", 0),
                0u);
            EXPECT_EQ(e.format, u"Caught exception in ... " + NativeString(c.op) + u". error:%d");
        }
    }
    EXPECT_EQ(out, u"sentinel");
    EXPECT_EQ(count, 0);
    // The document is still usable afterwards.
    EXPECT_TRUE(parser.stringValueForXQuery(u"//appID", out));
    EXPECT_EQ(out, u"MyApp");
}

TEST(QueryText, NonAsciiAndLongQueries) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    const NativeString longName(300, u'n');
    ASSERT_TRUE(parser.initWithXMLString(u"<r><k n=\"\u00e9\U0001F600\">1</k><" + longName +
                                         u">2</" + longName + u"><k n=\"plain\">3</k></r>"));
    struct Case {
        NativeString query;
        const char16_t* want;
    };
    const Case cases[] = {
        {u"//k[@n='\u00e9\U0001F600']", u"1"},
        {u"/r/" + longName, u"2"},
        {u"//k[@n='plain']", u"3"},
        {u"//k[@n='plain']" + NativeString(200, u' '), u"3"},
    };
    for (const Case& c : cases) {
        NativeString out;
        EXPECT_TRUE(parser.stringValueForXQuery(c.query, out)) << q7xmltest::narrow(c.query);
        EXPECT_EQ(out, c.want);
    }
}

TEST_F(QueryTest, Utf8VariantConvertsTheValue) {
    std::string out;
    ASSERT_TRUE(parser.stringValueForXQueryUTF8(u"//q7prefs/wide", out));
    EXPECT_EQ(out, "\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_TRUE(parser.stringValueForXQueryUTF8(u"//q7prefs/empty", out));
    EXPECT_EQ(out, "");
}

TEST_F(QueryTest, NodeListInDocumentOrderWithCount) {
    long count = -1;
    XmlNodeList list = parser.getNodeListForXQuery(u"//q7prefs/item", &count);
    ASSERT_TRUE(list);
    EXPECT_EQ(count, 2);
    NativeString text;
    ASSERT_TRUE(parser.getNodeTextAtIndexFromNodeList(list, 0, text));
    EXPECT_EQ(text, u"1");
    ASSERT_TRUE(parser.getNodeTextAtIndexFromNodeList(list, 1, text));
    EXPECT_EQ(text, u"2");
    XmlElement second = parser.getNodeAtIndexFromNodeList(list, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(parser.getAttrsMapOfNode(second), (XmlStringMap{{u"id", u"y"}}));

    // A reverse axis is handed out in document order too.
    list = parser.getNodeListForXQuery(u"//item[@id='y']/preceding-sibling::key", &count);
    ASSERT_TRUE(list);
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(parser.getNodeTextAtIndexFromNodeList(list, 0, text));
    EXPECT_EQ(text, u"k1");

    // Without a count argument.
    EXPECT_TRUE(parser.getNodeListForXQuery(u"//key"));
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(QueryTest, NodeListWithoutMatchIsEmptyAndCountZero) {
    long count = 5;
    EXPECT_FALSE(parser.getNodeListForXQuery(u"//nothing", &count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(QueryTest, ItemsOutOfRangeOrNotElements) {
    XmlNodeList items = parser.getNodeListForXQuery(u"//item");
    XmlNodeList attrs = parser.getNodeListForXQuery(u"//item/@id");
    XmlNodeList texts = parser.getNodeListForXQuery(u"//appID/text()");
    ASSERT_TRUE(items && attrs && texts);
    for (long index : {-1L, 2L, 1000L}) {
        EXPECT_FALSE(parser.getNodeAtIndexFromNodeList(items, index));
        NativeString out = u"sentinel";
        EXPECT_FALSE(parser.getNodeTextAtIndexFromNodeList(items, index, out));
        EXPECT_EQ(out, u"sentinel");
    }
    // Attribute and text items have no element handle, but they have text.
    EXPECT_FALSE(parser.getNodeAtIndexFromNodeList(attrs, 0));
    EXPECT_FALSE(parser.getNodeAtIndexFromNodeList(texts, 0));
    NativeString out;
    ASSERT_TRUE(parser.getNodeTextAtIndexFromNodeList(attrs, 1, out));
    EXPECT_EQ(out, u"y");
    ASSERT_TRUE(parser.getNodeTextAtIndexFromNodeList(texts, 0, out));
    EXPECT_EQ(out, u"MyApp");
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(QueryTest, EmptyListHandle) {
    NativeString out = u"sentinel";
    EXPECT_FALSE(parser.getNodeTextAtIndexFromNodeList(XmlNodeList{}, 0, out));
    EXPECT_EQ(out, u"sentinel");
    EXPECT_TRUE(log.entries().empty());  // the text read writes no message
    EXPECT_FALSE(parser.getNodeAtIndexFromNodeList(XmlNodeList{}, 0));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, 20);
    EXPECT_EQ(log.entries()[0].text, u"getNodeAtIndexFromNodeList ... NodeList is null.");
}

TEST_F(QueryTest, AttributeMap) {
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    EXPECT_EQ(parser.getAttrsMapOfNode(root), (XmlStringMap{{u"a", u"1"}, {u"b", u"2"}}));

    XmlElement plain =
        parser.getNodeAtIndexFromNodeList(parser.getNodeListForXQuery(u"//appID"), 0);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(parser.getAttrsMapOfNode(plain).empty());
    EXPECT_TRUE(log.entries().empty());

    EXPECT_TRUE(parser.getAttrsMapOfNode(XmlElement{}).empty());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, 20);
    EXPECT_EQ(log.entries()[0].text, u"getAttrsMapOfNode ... Node is null.");
}

TEST(AttributeMap, RepeatedNameKeepsTheFirst) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    // The parser is lenient about repeated attributes; the map keeps the first value.
    ASSERT_TRUE(parser.initWithXMLString(u"<r k=\"first\" k=\"second\" a=\"\"/>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    EXPECT_EQ(parser.getAttrsMapOfNode(root), (XmlStringMap{{u"a", u""}, {u"k", u"first"}}));
}

TEST(ChildMap, EmptyTextsLeftOutDuplicatesKeepFirst) {
    q7test::ThrowawayHome home;
    HostLogCapture log;
    XMLParser parser;
    ASSERT_TRUE(
        parser.initWithXMLString(u"<reply>"
                                 u"<relative_name>Tool</relative_name>"
                                 u"<empty></empty><blank>   </blank><selfclosed/>"
                                 u"<dup/><dup>second</dup><dup>third</dup>"
                                 u"<nested><x>1</x><y>2</y></nested>"
                                 u"<relative_version>1.2</relative_version>"
                                 u"<relative_name>Other</relative_name>"
                                 u"</reply>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    // White space that is an element's only text is its value, so "blank" is kept.
    const XmlStringMap want{{u"blank", u"   "},
                            {u"dup", u"second"},
                            {u"nested", u"12"},
                            {u"relative_name", u"Tool"},
                            {u"relative_version", u"1.2"}};
    EXPECT_EQ(parser.getMapFromNode(root), want);
    EXPECT_TRUE(log.entries().empty());
}

TEST(ChildMap, NonElementChildrenKeyedByTheirDomName) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    // Comments are not kept by the parser; text and CDATA children are.
    ASSERT_TRUE(parser.initWithXMLString(u"<r>lead<!--note--><a>1</a><![CDATA[raw]]>tail</r>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    const XmlStringMap want{{u"#cdata-section", u"raw"}, {u"#text", u"lead"}, {u"a", u"1"}};
    EXPECT_EQ(parser.getMapFromNode(root), want);
}

TEST(ChildMap, LeafAndEmptyHandle) {
    q7test::ThrowawayHome home;
    HostLogCapture log;
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(u"<r/>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    EXPECT_TRUE(parser.getMapFromNode(root).empty());
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(parser.getMapFromNode(XmlElement{}).empty());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, 20);
    EXPECT_EQ(log.entries()[0].text, u"getMapFromNode ... Node is null.");
}

TEST(RootNode, IsTheDocumentElement) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(u"<?xml version=\"1.0\"?><!--c--><top><a/></top>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    ASSERT_TRUE(root);
    EXPECT_STREQ(root.node.name(), "top");
}

}  // namespace
