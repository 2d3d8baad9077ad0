// The bytes saveXMLToFile writes, for documents as read from files and after the edits the
// preferences writer makes, compared with the files this writer has always produced
// (fixtures/xml/written/expected): a rewritten .prefs file must not change a byte.
#include <gtest/gtest.h>

#include <string>

#include "support/test_env.h"
#include "xml/xml_parser.h"
#include "xml_test_util.h"

namespace {

using q7xmltest::fixture;
using q7xmltest::wide;

const char* const kInputs[] = {
    "flat.prefs",        "declared_latin1.prefs",  "no_declaration.prefs",
    "empty_root.prefs",  "self_closed_root.prefs", "root_attributes.prefs",
    "root_text.prefs",   "mixed_property.prefs",   "exposed_blank.prefs",
    "cdata.prefs",       "other_children.prefs",   "deep.xml",
    "deep_siblings.xml", "doctype_pi.xml",
};

// The text saved for the fixture, as read and (with edited) after the writer's edits: the
// first property's text replaced and a property appended.
std::string savedText(const q7test::ThrowawayHome& home, const std::string& name, bool edited) {
    XMLParser parser;
    EXPECT_TRUE(parser.initWithXMLPath(wide(fixture("written/" + name)))) << name;
    if (edited) {
        const XmlElement first =
            parser.getNodeAtIndexFromNodeList(parser.getNodeListForXQuery(u"/*/*"), 0);
        if (first) {
            EXPECT_TRUE(parser.setNodeText(first, u"changed\r\n& <value>")) << name;
        }
        XmlElement root;
        XmlElement added;
        EXPECT_TRUE(parser.getRootNode(root) &&
                    parser.createNodeWithNameAndValue(u"property", u" new\tvalue\r", added) &&
                    parser.addAttributeToNode(added, u"key", u"added \"k\"\r\n") &&
                    parser.addChildToNode(added, root))
            << name;
    }
    const std::string out = home.temp() + "/written.xml";
    EXPECT_TRUE(parser.saveXMLToFile(wide(out))) << name;
    return q7test::readText(out);
}

TEST(WrittenText, SameBytesAsEver) {
    q7test::ThrowawayHome home;
    for (const char* name : kInputs) {
        for (bool edited : {false, true}) {
            const std::string expected =
                fixture(std::string("written/expected/") + name + (edited ? ".edited" : ""));
            ASSERT_TRUE(q7test::exists(expected)) << expected;
            EXPECT_EQ(savedText(home, name, edited), q7test::readText(expected))
                << name << (edited ? " edited" : "");
        }
    }
}

}  // namespace
