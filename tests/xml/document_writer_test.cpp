// The writer's text for documents whose exposed blanks (white space beside other content,
// kept as references) sit below the document element: one query over the element decides
// for all its children, and a child holding none is written as the library writes it.
#include <gtest/gtest.h>

#include <string>

#include <pugixml.hpp>

#include "support/test_env.h"
#include "xml/document_writer.h"
#include "xml/scanned_parse.h"

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

const std::string kHead = "<?xml version=\"1.0\"?>\n";

std::string written(const pugi::xml_document& document) {
    std::string text = "left over";
    q7::xml::writeDocument(document, text);
    return text;
}

TEST(DocumentWriter, ExposedBlanksBelowTheDocumentElement) {
    q7test::ThrowawayHome home;
    const Case cases[] = {
        {"blank two levels down, beside a plain child",
         "<prefs><g><h><i/>&#32;<j/></h></g><p key=\"k\">v</p></prefs>",
         kHead + "<prefs>\n\t<g><h><i/>&#32;<j/></h></g>\n\t<p key=\"k\">v</p>\n</prefs>\n"},
        {"blank below a document element holding text", "<prefs>t<g><a/>&#9;<b/></g></prefs>",
         kHead + "<prefs>t<g><a/>&#9;<b/></g></prefs>\n"},
        {"CDATA of white space is no exposed blank",
         "<prefs><g><a/><![CDATA[ ]]></g><p>v</p></prefs>",
         kHead + "<prefs>\n\t<g>\n<a /><![CDATA[ ]]></g>\n\t<p>v</p>\n</prefs>\n"},
        {"white space with other text", "<prefs><g><a/>&#32;x<b/></g></prefs>",
         kHead + "<prefs>\n\t<g>\n<a /> x<b />\n</g>\n</prefs>\n"},
        {"a no-break space is no blank", "<prefs><g><a/>&#160;<b/></g></prefs>",
         kHead + "<prefs>\n\t<g>\n<a />\xc2\xa0<b />\n</g>\n</prefs>\n"},
        {"white space alone in an element", "<prefs><g><h> </h></g></prefs>",
         kHead + "<prefs>\n\t<g>\n<h> </h>\n</g>\n</prefs>\n"},
        {"only the child holding the blank is written raw",
         "<prefs><g><a/></g><h><a/>&#10;&#13;<b/></h><p>&#32;</p></prefs>",
         kHead +
             "<prefs>\n\t<g>\n<a />\n</g>\n\t<h><a/>&#10;&#13;<b/></h>\n\t<p> </p>\n</prefs>\n"},
        {"blank at the bottom of deep nesting",
         "<prefs>" + repeated("<a>", 200) + "<b/>&#32;<c/>" + repeated("</a>", 200) + "</prefs>",
         kHead + "<prefs>\n\t" + repeated("<a>", 200) + "<b/>&#32;<c/>" + repeated("</a>", 200) +
             "\n</prefs>\n"},
    };
    for (const Case& c : cases) {
        pugi::xml_document document;
        ASSERT_TRUE(document.load_buffer(c.input.data(), c.input.size(), q7::xml::kParseOptions))
            << c.name;
        EXPECT_EQ(written(document), c.expected) << c.name;
    }
}

// Text nodes made by edits, not by parsing: an empty one beside elements is no blank, and
// two beside each other are judged one by one.
TEST(DocumentWriter, EditedTextNodesBesideOthers) {
    q7test::ThrowawayHome home;
    pugi::xml_document empty;
    pugi::xml_node group = empty.append_child("prefs").append_child("g");
    group.append_child("a");
    group.append_child(pugi::node_pcdata);
    group.append_child("b");
    EXPECT_EQ(written(empty), kHead + "<prefs>\n\t<g>\n<a /><b />\n</g>\n</prefs>\n");

    pugi::xml_document pair;
    pugi::xml_node property = pair.append_child("prefs").append_child("p");
    property.append_child(pugi::node_pcdata).set_value("v");
    property.append_child(pugi::node_pcdata).set_value(" ");
    EXPECT_EQ(written(pair), kHead + "<prefs>\n\t<p>v&#32;</p>\n</prefs>\n");
}

}  // namespace
