// Loading documents (from text and from files), replacing and keeping them, the
// not-loaded results of every operation and the routes the messages take.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <pugixml.hpp>

#include "log/utility_log.h"
#include "log_capture.h"
#include "platform/com.h"
#include "support/test_env.h"
#include "xml/xml_parser.h"
#include "xml_test_util.h"

namespace {

using q7xmltest::FakeLogger;
using q7xmltest::fixture;
using q7xmltest::HostLogCapture;
using q7xmltest::wide;

// Returns an empty string both for a failed query and for an empty value. Tests that need to know
// whether a node is there call nodeExistsXQuery instead.
NativeString valueOf(XMLParser& parser, const NativeString& query) {
    NativeString out;
    parser.stringValueForXQuery(query, out);
    return out;
}

TEST(InitWithString, ParsesAndReplacesTheDocument) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    EXPECT_FALSE(parser.loaded());
    ASSERT_TRUE(parser.initWithXMLString(u"<a><v>1</v></a>"));
    EXPECT_TRUE(parser.loaded());
    EXPECT_EQ(valueOf(parser, u"//a/v"), u"1");
    ASSERT_TRUE(parser.initWithXMLString(u"<b><v>2</v></b>"));
    EXPECT_EQ(valueOf(parser, u"//b/v"), u"2");
    // The second load replaces the first document entirely; nothing is merged.
    EXPECT_FALSE(parser.nodeExistsXQuery(u"//a"));
}

TEST(InitWithString, MalformedTextFailsSilentlyAndKeepsTheDocument) {
    q7test::ThrowawayHome home;
    HostLogCapture log;
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(u"<keep>yes</keep>"));
    // Ranges from no markup at all, through unclosed tags, attributes and comments, to texts with
    // a prolog but no document element. The last entry is well formed except for its second root.
    const NativeString bad[] = {
        u"",
        u"   ",
        u"plain text",
        u"<a>",
        u"<a></b>",
        u"<a x=\"1></a>",
        u"<a><!-- open</a>",
        u"<?xml version=\"1.0\"?>",
        u"<!DOCTYPE a [<!ENTITY e \"x\">]>",
        u"<a>&#xZZ;</a",
        u"<a/><prefs/>",  // one document element only
    };
    for (const NativeString& text : bad) {
        // Both overloads get every text, and the kept document is checked after each one, so no
        // kind of failure can clear or half replace it.
        EXPECT_FALSE(parser.initWithXMLString(text)) << q7xmltest::narrow(text);
        EXPECT_FALSE(parser.initWithXMLString(text.data(), text.size()));
        EXPECT_TRUE(parser.loaded());
        EXPECT_EQ(valueOf(parser, u"/keep"), u"yes");
    }
    // A null pointer must be refused whatever length comes with it, without being read.
    EXPECT_FALSE(parser.initWithXMLString(nullptr, 10));
    // Failures from text leave no message, unlike failures from a path, which log one each.
    EXPECT_TRUE(log.entries().empty());
}

TEST(InitWithString, PointerAndLengthForm) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    const char16_t text[] = u"<a>1</a><b>not part of the length</b>";
    // The 8 units are exactly <a>1</a>. Reading on to the terminator would find a second root and
    // fail.
    ASSERT_TRUE(parser.initWithXMLString(text, 8));
    EXPECT_EQ(valueOf(parser, u"/a"), u"1");
    EXPECT_FALSE(parser.nodeExistsXQuery(u"/b"));
}

TEST(InitWithPath, LoadsAFile) {
    q7test::ThrowawayHome home;
    HostLogCapture log;
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLPath(wide(fixture("sample.prefs"))));
    long count = 0;
    XmlNodeList list = parser.getNodeListForXQuery(u"//prefs/property", &count);
    ASSERT_TRUE(list);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(valueOf(parser, u"//prefs/property[@key='beta']"), u"two words");
    // A successful load writes no message.
    EXPECT_TRUE(log.entries().empty());
}

TEST(InitWithPath, Utf16FileWithByteOrderMark) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLPath(wide(fixture("utf16le.xml"))));
    // U+1F600 lies outside the basic plane and takes a surrogate pair, so the expected value is
    // three units long.
    EXPECT_EQ(valueOf(parser, u"//prefs/property[@key='k']"), u"\u00e9\U0001F600");
}

TEST(InitWithPath, TextFallbackLoadsWhatTheLoaderRejects) {
    q7test::ThrowawayHome home;
    HostLogCapture log;
    // The fixture starts with a UTF-16 byte order mark but holds UTF-8 text.
    pugi::xml_document direct;
    // Shows that pugixml alone refuses this fixture. If it accepted it, the load below would
    // succeed without the fallback and the test would prove nothing.
    ASSERT_FALSE(direct.load_file(fixture("bom_mismatch.xml").c_str()));

    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLPath(wide(fixture("bom_mismatch.xml"))));
    EXPECT_EQ(valueOf(parser, u"//prefs/property[@key='greeting']"), u"h\u00e9llo");
    // The fallback succeeded, so the refused first attempt must not be reported.
    EXPECT_TRUE(log.entries().empty());
}

TEST(InitWithPath, FailuresNameThePathAndKeepTheDocument) {
    q7test::ThrowawayHome home;
    HostLogCapture log;
    const std::string folder = home.root() + "/a folder";
    q7test::makeDirs(folder);
    struct Case {
        std::string path;
        int error;  // expected system error; -1: not checked
    };
    // The space and the accented letter in the first path show that the message repeats the path
    // unchanged. The two malformed fixtures can be opened, so no particular system error is
    // expected of them.
    const Case cases[] = {
        {home.root() + "/missing \xC3\xA9.xml", ENOENT},
        {home.root() + "/no/such/folder/x.xml", ENOENT},
        {folder, EISDIR},
        {fixture("malformed.xml"), -1},
        {fixture("two_roots.xml"), -1},
    };
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(u"<keep>yes</keep>"));
    for (const Case& c : cases) {
        // Leaves only this case's message in the log, which the count of one below depends on.
        log.clear();
        const NativeString path = wide(c.path);
        EXPECT_FALSE(parser.initWithXMLPath(path)) << c.path;
        EXPECT_EQ(valueOf(parser, u"/keep"), u"yes");
        ASSERT_EQ(log.entries().size(), 1u) << c.path;
        const auto& e = log.entries()[0];
        EXPECT_EQ(e.level, 40);
        EXPECT_EQ(e.format, u"Failed to load xml %s. system error:%d");
        const NativeString prefix = u"Failed to load xml " + path + u". system error:";
        // rfind with position 0 matches at the very start or not at all, so this is a prefix test.
        EXPECT_EQ(e.text.rfind(prefix, 0), 0u) << c.path;
        if (c.error >= 0) {
            // With a known error the whole text must match, so nothing may follow the number.
            EXPECT_EQ(e.text, prefix + wide(std::to_string(c.error)));
        }
    }
}

TEST(InitWithPath, MissingFileOnFreshParser) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    EXPECT_FALSE(parser.initWithXMLPath(wide(home.root() + "/none.xml")));
    // A failed first load must not leave the parser looking loaded.
    EXPECT_FALSE(parser.loaded());
}

// Every operation on a parser without a document: its failure result and its message.
TEST(NotLoaded, EveryOperationFails) {
    q7test::ThrowawayHome home;
    HostLogCapture log;
    XMLParser parser;
    XMLParser other;
    ASSERT_TRUE(other.initWithXMLString(u"<r><a>1</a></r>"));
    // The list and element come from a parser that has a document, so they are valid arguments and
    // each failure below is due to the missing document.
    XmlNodeList foreignList = other.getNodeListForXQuery(u"//a");
    XmlElement foreign;
    ASSERT_TRUE(other.getRootNode(foreign));

    // Starting values that no operation would produce, so any write to them is noticed. The 9 lets
    // the getNodeListForXQuery case see its count reset to 0.
    NativeString out = u"sentinel";
    std::string out8 = "sentinel";
    long count = 9;
    XmlElement created;
    errno = 0;
    struct Case {
        const char* name;
        // Returns true when the operation gave its failure result, so the loop can treat bool,
        // list and map results alike.
        std::function<bool()> failed;
        int level;  // 0: no message
        // Null marks the one message that contains a path under the temporary home, which the loop
        // builds itself.
        const char16_t* text;
    };
    // The UTF-8 query reports under the same name as the wide one. Two operations fail without a
    // message and have level 0.
    const Case cases[] = {
        {"nodeExistsXQuery", [&] { return !parser.nodeExistsXQuery(u"//a"); }, 0, u""},
        {"stringValueForXQuery", [&] { return !parser.stringValueForXQuery(u"//a", out); }, 20,
         u"stringValueForXQuery ... XMLParser not Initialized ..."},
        {"stringValueForXQueryUTF8", [&] { return !parser.stringValueForXQueryUTF8(u"//a", out8); },
         20, u"stringValueForXQuery ... XMLParser not Initialized ..."},
        {"getNodeListForXQuery",
         [&] { return !parser.getNodeListForXQuery(u"//a", &count) && count == 0; }, 20,
         u"getNodeListForXQuery ... XMLParser not Initialized ..."},
        {"getNodeAtIndexFromNodeList",
         [&] { return !parser.getNodeAtIndexFromNodeList(foreignList, 0); }, 20,
         u"getNodeAtIndexFromNodeList ... XMLParser not Initialized ..."},
        {"getNodeTextAtIndexFromNodeList",
         [&] { return !parser.getNodeTextAtIndexFromNodeList(foreignList, 0, out); }, 0, u""},
        {"getAttrsMapOfNode", [&] { return parser.getAttrsMapOfNode(foreign).empty(); }, 20,
         u"getAttrsMapOfNode ... XMLParser not Initialized ..."},
        {"getMapFromNode", [&] { return parser.getMapFromNode(foreign).empty(); }, 20,
         u"getMapFromNode ... XMLParser not Initialized ..."},
        {"getRootNode", [&] { return !parser.getRootNode(created); }, 20,
         u"getRootNode ... XMLParser not Initialized ..."},
        {"createNodeWithNameAndValue",
         [&] { return !parser.createNodeWithNameAndValue(u"n", u"v", created); }, 20,
         u"createNodeWithNameAndValue ... XMLParser not Initialized ..."},
        {"addChildToNode", [&] { return !parser.addChildToNode(foreign, foreign); }, 20,
         u"addChildToNode ... XMLParser not Initialized ..."},
        {"addAttributeToNode", [&] { return !parser.addAttributeToNode(foreign, u"n", u"v"); }, 50,
         u"xmldoc not initialized"},
        {"setValueForXQuery", [&] { return !parser.setValueForXQuery(u"//a", u"v"); }, 20,
         u" setValueForXQuery... XMLParser not Initialized ...:0"},
        {"saveXMLToFile", [&] { return !parser.saveXMLToFile(wide(home.root() + "/out.xml")); }, 50,
         nullptr},
    };
    for (const Case& c : cases) {
        log.clear();
        // Cleared for each case so that an error left by an earlier call cannot turn up in a
        // message, such as the one expected to end in :0.
        errno = 0;
        EXPECT_TRUE(c.failed()) << c.name;
        if (c.level == 0) {
            EXPECT_TRUE(log.entries().empty()) << c.name;
            continue;
        }
        // Has to stop the test on a mismatch, because the lines below index the first entry.
        ASSERT_EQ(log.entries().size(), 1u) << c.name;
        EXPECT_EQ(log.entries()[0].level, c.level) << c.name;
        const NativeString want =
            c.text ? NativeString(c.text)
                   : u"Caught exception while writing xml data to a file at path :" +
                         wide(home.root() + "/out.xml");
        EXPECT_EQ(log.entries()[0].text, want) << c.name;
    }
    // Failed operations leave text outputs as they were, in contrast to the node count, which is
    // set to 0.
    EXPECT_EQ(out, u"sentinel");
    EXPECT_EQ(out8, "sentinel");
    EXPECT_FALSE(created);
    EXPECT_FALSE(q7test::exists(home.root() + "/out.xml"));
    // The other parser's document was not touched.
    EXPECT_EQ(valueOf(other, u"//a"), u"1");
}

TEST(Routes, HostCallbackGetsUtilityTagAndComponent) {
    q7test::ThrowawayHome home;
    HostLogCapture log;
    XMLParser parser;
    XmlElement root;
    // Asking an empty parser for its root is a simple way to raise exactly one message.
    EXPECT_FALSE(parser.getRootNode(root));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].tag, u"VantuUtils");
    EXPECT_EQ(log.entries()[0].component, u"XMLParser");
    // The host callback reports slot 0, whereas messages that reach a logger object arrive in slot
    // 13, as the next two tests show.
    EXPECT_EQ(log.entries()[0].slot, 0);
}

TEST(Routes, ExplicitLoggerComesFirstThroughItsWideLog) {
    q7test::ThrowawayHome home;
    // Both routes are in place, so an empty host log proves that the parser's own logger replaces
    // the callback and does not merely come before it.
    HostLogCapture host;
    FakeLogger logger;
    XMLParser parser(&logger);
    EXPECT_FALSE(parser.initWithXMLPath(wide(home.root() + "/missing.xml")));
    EXPECT_TRUE(host.entries().empty());
    ASSERT_EQ(logger.entries.size(), 1u);
    const auto& e = logger.entries[0];
    EXPECT_EQ(e.slot, 13);
    EXPECT_EQ(e.level, 40);
    // The tag is empty on this route; only the component identifies the source.
    EXPECT_EQ(e.tag, u"");
    EXPECT_EQ(e.component, u"XMLParser");
    EXPECT_EQ(e.text, u"Failed to load xml " + wide(home.root() + "/missing.xml") +
                          u". system error:" + wide(std::to_string(ENOENT)));
}

TEST(Routes, UtilityLoggerWithoutHostCallbackElseDropped) {
    q7test::ThrowawayHome home;
    FakeLogger fallback;
    {
        // No host callback, utility logger or explicit logger is set at this point, so the message
        // has nowhere to go.
        XMLParser parser;
        EXPECT_FALSE(parser.addAttributeToNode(XmlElement{}, u"a", u"b"));  // dropped, no crash
    }
    // The setting is global and holds a pointer to a local object, so it must be undone before
    // this test ends.
    q7::log::setUtilityLogger(&fallback);
    XMLParser parser;
    EXPECT_FALSE(parser.addAttributeToNode(XmlElement{}, u"a", u"b"));
    // Reset before the ASSERT below, which returns early on failure and would otherwise leave the
    // global pointing at a destroyed logger.
    q7::log::setUtilityLogger(nullptr);
    ASSERT_EQ(fallback.entries.size(), 1u);
    EXPECT_EQ(fallback.entries[0].slot, 13);
    EXPECT_EQ(fallback.entries[0].level, 50);
    EXPECT_EQ(fallback.entries[0].component, u"XMLParser");
    EXPECT_EQ(fallback.entries[0].text, u"xmldoc not initialized");
}

TEST(ComponentRuntime, OrdinaryUseLeavesTheThreadAlone) {
    q7test::ThrowawayHome home;
    {
        XMLParser parser;
        ASSERT_TRUE(parser.initWithXMLString(u"<a/>"));
        EXPECT_FALSE(parser.initWithXMLPath(wide(home.root() + "/none.xml")));
        // Checked while the parser is alive and again after its destruction, so neither loading, a
        // failed load nor cleanup may initialise the runtime on this thread.
        EXPECT_EQ(q7::platform::com::initCount(), 0);
    }
    EXPECT_EQ(q7::platform::com::initCount(), 0);
}

}  // namespace
