// Editing documents and writing them: new elements, attributes, replaced values and the
// atomic save.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "log_capture.h"
#include "support/command_output.h"
#include "support/test_env.h"
#include "xml/xml_parser.h"
#include "xml_test_util.h"

namespace {

using q7xmltest::HostLogCapture;
using q7xmltest::wide;

NativeString valueOf(XMLParser& parser, const NativeString& query) {
    NativeString out = u"<none>";
    parser.stringValueForXQuery(query, out);
    return out;
}

long countOf(XMLParser& parser, const NativeString& query) {
    long count = -1;
    parser.getNodeListForXQuery(query, &count);
    return count;
}

// Appends <property key=...>value</property> to the root the way the preferences writer does.
bool appendProperty(XMLParser& parser, const NativeString& key, const NativeString& value) {
    XmlElement root;
    XmlElement element;
    return parser.getRootNode(root) &&
           parser.createNodeWithNameAndValue(u"property", value, element) &&
           parser.addAttributeToNode(element, u"key", key) && parser.addChildToNode(element, root);
}

class EditTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(parser.initWithXMLString(u"<prefs></prefs>")); }
    std::string path(const std::string& name) const { return home.root() + "/" + name; }
    q7test::ThrowawayHome home;
    HostLogCapture log;
    XMLParser parser;
};

TEST_F(EditTest, CreatedElementStaysOutsideTheTreeUntilAdded) {
    XmlElement element;
    ASSERT_TRUE(parser.createNodeWithNameAndValue(u"property", u"v", element));
    ASSERT_TRUE(element);
    EXPECT_STREQ(element.node.name(), "property");
    EXPECT_FALSE(parser.nodeExistsXQuery(u"//property"));
    ASSERT_TRUE(parser.addAttributeToNode(element, u"key", u"k"));
    EXPECT_EQ(parser.getAttrsMapOfNode(element), (XmlStringMap{{u"key", u"k"}}));
    EXPECT_EQ(parser.getMapFromNode(element), (XmlStringMap{{u"#text", u"v"}}));

    ASSERT_TRUE(parser.saveXMLToFile(wide(path("before.xml"))));
    EXPECT_EQ(q7test::readText(path("before.xml")).find("property"), std::string::npos);

    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    ASSERT_TRUE(parser.addChildToNode(element, root));
    EXPECT_EQ(valueOf(parser, u"//prefs/property[@key='k']"), u"v");

    // The handle now is the element in the tree: later edits through it reach the document.
    ASSERT_TRUE(parser.addAttributeToNode(element, u"extra", u"x"));
    ASSERT_TRUE(parser.setNodeText(element, u"w"));
    EXPECT_EQ(valueOf(parser, u"//prefs/property[@key='k'][@extra='x']"), u"w");
    EXPECT_EQ(countOf(parser, u"//property"), 1);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(EditTest, ChildrenAreAppendedLastAndNestedElementsComeAlong) {
    ASSERT_TRUE(appendProperty(parser, u"a", u"1"));
    ASSERT_TRUE(appendProperty(parser, u"b", u"2"));
    XmlElement outer;
    XmlElement inner;
    ASSERT_TRUE(parser.createNodeWithNameAndValue(u"group", u"", outer));
    ASSERT_TRUE(parser.createNodeWithNameAndValue(u"leaf", u"3", inner));
    ASSERT_TRUE(parser.addChildToNode(inner, outer));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    ASSERT_TRUE(parser.addChildToNode(outer, root));

    XmlNodeList list = parser.getNodeListForXQuery(u"/prefs/*");
    NativeString first;
    NativeString last;
    ASSERT_TRUE(parser.getNodeTextAtIndexFromNodeList(list, 0, first));
    ASSERT_TRUE(parser.getNodeTextAtIndexFromNodeList(list, 2, last));
    EXPECT_EQ(first, u"1");
    EXPECT_EQ(last, u"3");
    EXPECT_EQ(valueOf(parser, u"/prefs/group/leaf"), u"3");
}

TEST_F(EditTest, NodesOfTheTreeMove) {
    ASSERT_TRUE(parser.initWithXMLString(u"<r><a><x>1</x></a><b/></r>"));
    XmlElement x = parser.getNodeAtIndexFromNodeList(parser.getNodeListForXQuery(u"//x"), 0);
    XmlElement b = parser.getNodeAtIndexFromNodeList(parser.getNodeListForXQuery(u"//b"), 0);
    ASSERT_TRUE(parser.addChildToNode(x, b));
    EXPECT_EQ(countOf(parser, u"//x"), 1);
    EXPECT_EQ(valueOf(parser, u"/r/b/x"), u"1");
    EXPECT_FALSE(parser.nodeExistsXQuery(u"/r/a/x"));
}

TEST_F(EditTest, RefusedAppendsLeaveTheDocumentAlone) {
    ASSERT_TRUE(parser.initWithXMLString(u"<r><a><x>1</x></a></r>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    XmlElement x = parser.getNodeAtIndexFromNodeList(parser.getNodeListForXQuery(u"//x"), 0);
    ASSERT_TRUE(x);

    // Empty handles: DEBUG message, nothing changes.
    for (auto [child, parent] : {std::pair{XmlElement{}, root}, std::pair{x, XmlElement{}},
                                 std::pair{XmlElement{}, XmlElement{}}}) {
        log.clear();
        EXPECT_FALSE(parser.addChildToNode(child, parent));
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, 20);
        EXPECT_EQ(log.entries()[0].text, u"addChildToNode ... newNode or node is null!");
    }
    // A node cannot go below itself or below its own descendant.
    for (auto [child, parent] : {std::pair{root, x}, std::pair{x, x}}) {
        log.clear();
        EXPECT_FALSE(parser.addChildToNode(child, parent));
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, 40);
        EXPECT_EQ(log.entries()[0].format, u"Caught exception in ... addChildToNode. error:%d");
    }
    EXPECT_EQ(valueOf(parser, u"/r/a/x"), u"1");
    EXPECT_EQ(countOf(parser, u"//*"), 3);
}

TEST_F(EditTest, InvalidElementNamesAreRefused) {
    for (const NativeString& name :
         {NativeString(u""), NativeString(u"a b"), NativeString(u"1st"), NativeString(u"a<b"),
          NativeString(u"x\"y"), NativeString(u"-x")}) {
        log.clear();
        XmlElement out;
        EXPECT_FALSE(parser.createNodeWithNameAndValue(name, u"v", out)) << q7xmltest::narrow(name);
        EXPECT_FALSE(out);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, 40);
        EXPECT_EQ(log.entries()[0].format,
                  u"Caught exception in ... createNodeWithNameAndValue. error:%d");
    }
    XmlElement ok;
    EXPECT_TRUE(parser.createNodeWithNameAndValue(u"ns:x-1.\u00e9", u"", ok));
}

TEST_F(EditTest, AttributesAreSetAndReplaced) {
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    ASSERT_TRUE(parser.addAttributeToNode(root, u"k", u"first"));
    ASSERT_TRUE(parser.addAttributeToNode(root, u"k", u"second"));
    ASSERT_TRUE(parser.addAttributeToNode(root, u"q", u"a'b\"c<&>"));
    EXPECT_EQ(parser.getAttrsMapOfNode(root),
              (XmlStringMap{{u"k", u"second"}, {u"q", u"a'b\"c<&>"}}));
    EXPECT_TRUE(log.entries().empty());

    for (const NativeString& name : {NativeString(u""), NativeString(u"a b"), NativeString(u"=")}) {
        log.clear();
        EXPECT_FALSE(parser.addAttributeToNode(root, name, u"v"));
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, 50);
        EXPECT_EQ(log.entries()[0].format, u"Error Occured. com error:%x system error:%d\n");
    }
    log.clear();
    EXPECT_FALSE(parser.addAttributeToNode(XmlElement{}, u"k", u"v"));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text.rfind(u"Error Occured. com error:80004005 system error:", 0),
              0u);
    EXPECT_EQ(parser.getAttrsMapOfNode(root).size(), 2u);
}

TEST_F(EditTest, SetValueChangesOnlyTheFirstSelectedNode) {
    ASSERT_TRUE(parser.initWithXMLString(
        u"<prefs><property key=\"a\">1</property><property key=\"a\">2</property>"
        u"<property key=\"b\">old<sub>nested</sub>text</property></prefs>"));
    ASSERT_TRUE(parser.setValueForXQuery(u"//prefs/property[@key='a']", u"9"));
    XmlNodeList list = parser.getNodeListForXQuery(u"//prefs/property[@key='a']");
    NativeString first;
    NativeString second;
    ASSERT_TRUE(parser.getNodeTextAtIndexFromNodeList(list, 0, first));
    ASSERT_TRUE(parser.getNodeTextAtIndexFromNodeList(list, 1, second));
    EXPECT_EQ(first, u"9");
    EXPECT_EQ(second, u"2");

    // Children give way to one text node.
    ASSERT_TRUE(parser.setValueForXQuery(u"//prefs/property[@key='b']", u"new"));
    EXPECT_EQ(valueOf(parser, u"//prefs/property[@key='b']"), u"new");
    EXPECT_FALSE(parser.nodeExistsXQuery(u"//sub"));
    ASSERT_TRUE(parser.setValueForXQuery(u"//prefs/property[@key='b']", u""));
    EXPECT_EQ(valueOf(parser, u"//prefs/property[@key='b']"), u"");

    // Attributes and text nodes take the value directly.
    ASSERT_TRUE(parser.setValueForXQuery(u"//prefs/property[2]/@key", u"c"));
    EXPECT_EQ(valueOf(parser, u"//prefs/property[@key='c']"), u"2");
    ASSERT_TRUE(parser.setValueForXQuery(u"//prefs/property[2]/text()", u"3"));
    EXPECT_EQ(valueOf(parser, u"//prefs/property[@key='c']"), u"3");
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(EditTest, SetValueWithoutMatchFailsAndTheWriterAppends) {
    errno = 0;
    EXPECT_FALSE(parser.setValueForXQuery(u"//prefs/property[@key='k']", u"v"));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, 20);
    EXPECT_EQ(log.entries()[0].text, u" setValueForXQuery... Node does not exists");
    ASSERT_TRUE(appendProperty(parser, u"k", u"v"));
    EXPECT_TRUE(parser.setValueForXQuery(u"//prefs/property[@key='k']", u"w"));
    EXPECT_EQ(countOf(parser, u"//prefs/property"), 1);
    EXPECT_EQ(valueOf(parser, u"//prefs/property[@key='k']"), u"w");
}

TEST_F(EditTest, SetValueOnTheDocumentIsRefused) {
    EXPECT_FALSE(parser.setValueForXQuery(u"/", u"x"));
    EXPECT_TRUE(parser.nodeExistsXQuery(u"/prefs"));
}

TEST_F(EditTest, SavedFileReadsBackWithEveryCharacter) {
    const NativeString tricky =
        u"a<b>&c\"d'e \u00e9\U0001F600 tab\there ]]> cr\rlf\ncrlf\r\n\r \uFFFD\uD7FF\uE000 end";
    ASSERT_TRUE(appendProperty(parser, u"k'\"]\r\n", tricky));
    ASSERT_TRUE(appendProperty(parser, u"plain", u"v"));
    ASSERT_TRUE(parser.saveXMLToFile(wide(path("out.prefs"))));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(q7test::standardXmlParsersRefusal(path("out.prefs")), "");

    XMLParser reader;
    ASSERT_TRUE(reader.initWithXMLPath(wide(path("out.prefs"))));
    XmlNodeList list = reader.getNodeListForXQuery(u"//prefs/property");
    ASSERT_TRUE(list);
    EXPECT_EQ(reader.getAttrsMapOfNode(reader.getNodeAtIndexFromNodeList(list, 0)),
              (XmlStringMap{{u"key", u"k'\"]\r\n"}}));
    NativeString text;
    ASSERT_TRUE(reader.getNodeTextAtIndexFromNodeList(list, 0, text));
    EXPECT_EQ(text, tricky);
    EXPECT_EQ(valueOf(reader, u"//prefs/property[@key='plain']"), u"v");

    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(path("out.prefs")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(EditTest, ValuesXmlCannotCarryAreRefused) {
    ASSERT_TRUE(appendProperty(parser, u"k", u"old"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    XmlElement property =
        parser.getNodeAtIndexFromNodeList(parser.getNodeListForXQuery(u"//property"), 0);
    ASSERT_TRUE(property);
    const NativeString unfit[] = {
        NativeString(u"a\x01b"),           NativeString(u"esc\x1b"),
        NativeString(u"\uFFFE"),           NativeString(u"\uFFFF"),
        NativeString(1, char16_t(0xD800)), NativeString(u"x") + char16_t(0xDC00),
        NativeString(u"a\0b", 3),          NativeString(u"\x7f ok, backspace \x08 not"),
    };
    for (const NativeString& value : unfit) {
        XmlElement created;
        EXPECT_FALSE(parser.createNodeWithNameAndValue(u"property", value, created));
        EXPECT_FALSE(parser.setValueForXQuery(u"//property", value));
        EXPECT_FALSE(parser.setValueForXQuery(u"//property/@key", value));
        EXPECT_FALSE(parser.setNodeText(property, value));
        EXPECT_FALSE(parser.addAttributeToNode(root, u"a", value));
    }
    XmlElement created;
    EXPECT_FALSE(parser.createNodeWithNameAndValue(u"n\uFFFF", u"v", created));
    EXPECT_FALSE(parser.addAttributeToNode(root, u"n\uFFFE", u"v"));
    EXPECT_EQ(valueOf(parser, u"//property[@key='k']"), u"old");
    EXPECT_TRUE(parser.getAttrsMapOfNode(root).empty());
    ASSERT_TRUE(parser.saveXMLToFile(wide(path("out.prefs"))));
    EXPECT_EQ(q7test::standardXmlParsersRefusal(path("out.prefs")), "");
}

TEST_F(EditTest, BlankValuesSurviveSaveAndReload) {
    for (const NativeString& value :
         {NativeString(u" "), NativeString(u"\t \n"), NativeString(u"  x  ")}) {
        XMLParser writer;
        ASSERT_TRUE(writer.initWithXMLString(u"<prefs></prefs>"));
        ASSERT_TRUE(appendProperty(writer, u"k", value));
        ASSERT_TRUE(writer.saveXMLToFile(wide(path("blank.prefs"))));
        XMLParser reader;
        ASSERT_TRUE(reader.initWithXMLPath(wide(path("blank.prefs"))));
        EXPECT_EQ(valueOf(reader, u"//prefs/property[@key='k']"), value);
    }
}

TEST_F(EditTest, SavedLayoutIsAPropertyALineIndentedOnce) {
    struct Case {
        const char16_t* document;
        const char* saved;
    };
    const Case cases[] = {
        {u"<prefs></prefs>", "<?xml version=\"1.0\"?>\n<prefs />\n"},
        {u"<prefs><property key=\"a\">1</property><property key=\"b\"/></prefs>",
         "<?xml version=\"1.0\"?>\n<prefs>\n\t<property key=\"a\">1</property>\n"
         "\t<property key=\"b\" />\n</prefs>\n"},
        // Deeper elements get lines of their own but no indentation.
        {u"<prefs v=\"1&gt;\"><g><h>1</h><i><j/></i></g></prefs>",
         "<?xml version=\"1.0\"?>\n<prefs v=\"1>\">\n\t<g>\n<h>1</h>\n<i>\n<j />\n</i>\n</g>\n"
         "</prefs>\n"},
        // Text of the document element stays as it is.
        {u"<prefs>t<p/>u</prefs>", "<?xml version=\"1.0\"?>\n<prefs>t<p/>u</prefs>\n"},
        // A carriage return is a reference, so it does not read back as a line feed.
        {u"<prefs><property key=\"k\">a&#13;b\nc</property></prefs>",
         "<?xml version=\"1.0\"?>\n<prefs>\n\t<property key=\"k\">a&#13;b\nc</property>\n"
         "</prefs>\n"},
        // White space beside other content stays a reference, since a reread drops it raw;
        // the subtree holding it gets no added white space.
        {u"<prefs><property key=\"k\"><![CDATA[c]]>&#32;</property></prefs>",
         "<?xml version=\"1.0\"?>\n<prefs>\n\t<property key=\"k\"><![CDATA[c]]>&#32;</property>\n"
         "</prefs>\n"},
        {u"<prefs><property><p>a</p>&#9;&#10; &#13;<p>b</p></property></prefs>",
         "<?xml version=\"1.0\"?>\n<prefs>\n\t<property><p>a</p>&#9;&#10;&#32;&#13;<p>b</p>"
         "</property>\n</prefs>\n"},
        {u"<prefs><g><h><i/>&#32;</h><j><k/></j></g><l><m/></l></prefs>",
         "<?xml version=\"1.0\"?>\n<prefs>\n\t<g><h><i/>&#32;</h><j><k/></j></g>\n"
         "\t<l>\n<m />\n</l>\n</prefs>\n"},
        {u"<prefs><p/>&#32;<p/></prefs>",
         "<?xml version=\"1.0\"?>\n<prefs><p/>&#32;<p/></prefs>\n"},
        // The shapes that decide how the document element's children are written: a lone
        // CDATA section is not flat, a blank deep down keeps only its own child raw, text
        // beside an element inside a child, and text of the document element at its end.
        {u"<prefs><property key=\"c\"><![CDATA[x]]></property><property key=\"d\">v</property>"
         u"</prefs>",
         "<?xml version=\"1.0\"?>\n<prefs>\n\t<property key=\"c\"><![CDATA[x]]></property>\n"
         "\t<property key=\"d\">v</property>\n</prefs>\n"},
        {u"<prefs><a>1</a><g><h><i><j/>&#32;<k/></i></h></g><l>2</l></prefs>",
         "<?xml version=\"1.0\"?>\n<prefs>\n\t<a>1</a>\n\t<g><h><i><j/>&#32;<k/></i></h></g>\n"
         "\t<l>2</l>\n</prefs>\n"},
        {u"<prefs><p>x<q/></p><r>y</r></prefs>",
         "<?xml version=\"1.0\"?>\n<prefs>\n\t<p>x<q />\n</p>\n\t<r>y</r>\n</prefs>\n"},
        {u"<prefs><p/>t</prefs>", "<?xml version=\"1.0\"?>\n<prefs><p/>t</prefs>\n"},
        {u"<prefs><p><q>1</q></p><r/><s>&#9;</s></prefs>",
         "<?xml version=\"1.0\"?>\n<prefs>\n\t<p>\n<q>1</q>\n</p>\n\t<r />\n\t<s>\t</s>\n"
         "</prefs>\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(parser.initWithXMLString(c.document)) << c.saved;
        ASSERT_TRUE(parser.saveXMLToFile(wide(path("layout.prefs"))));
        EXPECT_EQ(q7test::readText(path("layout.prefs")), c.saved);
        // The added layout is the only white space a reread drops.
        XMLParser reader;
        ASSERT_TRUE(reader.initWithXMLPath(wide(path("layout.prefs")))) << c.saved;
        EXPECT_EQ(valueOf(reader, u"/"), valueOf(parser, u"/")) << c.saved;
    }
}

TEST_F(EditTest, SaveReplacesTheFileWhole) {
    ASSERT_TRUE(q7test::writeText(path("out.prefs"), std::string(10000, 'x')));
    ASSERT_TRUE(appendProperty(parser, u"k", u"v"));
    ASSERT_TRUE(parser.saveXMLToFile(wide(path("out.prefs"))));
    const std::string text = q7test::readText(path("out.prefs"));
    EXPECT_EQ(text.find("xxxx"), std::string::npos);
    EXPECT_NE(text.find("<property key=\"k\">v</property>"), std::string::npos);
}

TEST_F(EditTest, DeclaredEncodingMatchesTheSavedBytes) {
    ASSERT_TRUE(q7test::writeText(path("latin.xml"),
                                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                  "<prefs><property key=\"k\">caf\xE9</property></prefs>"));
    ASSERT_TRUE(parser.initWithXMLPath(wide(path("latin.xml"))));
    EXPECT_EQ(valueOf(parser, u"//property"), u"caf\u00e9");
    ASSERT_TRUE(parser.setValueForXQuery(u"//property", u"na\u00efve \u20ac"));
    ASSERT_TRUE(parser.saveXMLToFile(wide(path("latin.xml"))));
    XMLParser reader;
    ASSERT_TRUE(reader.initWithXMLPath(wide(path("latin.xml"))));
    EXPECT_EQ(valueOf(reader, u"//property"), u"na\u00efve \u20ac");
}

TEST_F(EditTest, FailedSaveKeepsTheOldFile) {
    struct Case {
        const char* name;
        std::string target;
    };
    q7test::makeDirs(path("folder"));
    const Case cases[] = {
        {"missing folder", path("no/such/dir/out.prefs")},
        {"target is a folder", path("folder")},
        {"empty path", ""},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_FALSE(parser.saveXMLToFile(wide(c.target))) << c.name;
        ASSERT_EQ(log.entries().size(), 1u) << c.name;
        EXPECT_EQ(log.entries()[0].level, 50);
        EXPECT_EQ(log.entries()[0].format,
                  u"Caught exception while writing xml data to a file at path :%ls");
        EXPECT_EQ(log.entries()[0].text,
                  u"Caught exception while writing xml data to a file at path :" + wide(c.target));
    }
    EXPECT_TRUE(std::filesystem::is_directory(path("folder")));
    EXPECT_TRUE(std::filesystem::is_empty(path("folder")));
}

TEST_F(EditTest, ReadOnlyTargetFailsAndKeepsItsContent) {
    const std::string target = path("ro.prefs");
    ASSERT_TRUE(q7test::writeText(target, "<prefs><property key=\"old\">1</property></prefs>"));
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    if (q7test::runningAsRoot())
        home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
    ASSERT_TRUE(appendProperty(parser, u"new", u"2"));
    const int status = q7test::runUnprivileged([&] {
        HostLogCapture childLog;
        if (parser.saveXMLToFile(wide(target)))
            return 1;
        if (childLog.entries().size() != 1 || childLog.entries()[0].level != 50)
            return 2;
        if (childLog.entries()[0].text !=
            u"Caught exception while writing xml data to a file at path :" + wide(target)) {
            return 3;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(q7test::readText(target), "<prefs><property key=\"old\">1</property></prefs>");
}

}  // namespace
