// Input from outside: odd encodings, huge and deeply nested documents, DOCTYPE tricks and
// hostile queries must parse or fail cleanly, never crash, expand or reach outside.
#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"
#include "support/command_output.h"
#include "support/test_env.h"
#include "xml/xml_parser.h"
#include "xml_test_util.h"

namespace {

using q7xmltest::fixture;
using q7xmltest::wide;

// The size tests use this as a count of UTF-16 units, one for each ASCII character they append.
constexpr size_t kHuge = 16u << 20;  // 16 MiB

// Ignores the query's own result. The marker stays in place when a query writes nothing, so a
// failed lookup can be told apart from an empty value.
NativeString valueOf(XMLParser& parser, const NativeString& query) {
    NativeString out = u"<none>";
    parser.stringValueForXQuery(query, out);
    return out;
}

TEST(Encoding, CharactersXmlCannotCarryMakeTheTextUnparsable) {
    q7test::ThrowawayHome home;
    q7xmltest::HostLogCapture log;
    const char16_t lone[] = {0xD800, 0};
    const char16_t loneLow[] = {u'x', 0xDC00, 0};
    struct Case {
        NativeString body;  // inside <a>...</a>
        bool parses;
        NativeString value;  // of /a when it parses
    };
    // Covers raw characters, then references to the same kinds of code point, then attributes.
    // &#65535; is U+FFFF in decimal, &#x110000; is one past the last code point, and the
    // twenty-digit number exceeds 64 bits, so a wrapped value must not pass as valid. In CDATA, in
    // comments and after &amp; the same spelling is plain text, not a reference.
    const Case cases[] = {
        {u"x\x01y", false, u""},
        {u"esc\x1b", false, u""},
        {u"\uFFFE", false, u""},
        {u"\uFFFF", false, u""},
        {lone, false, u""},
        {loneLow, false, u""},
        {u"&#1;", false, u""},
        {u"&#x1B;", false, u""},
        {u"&#xFFFE;", false, u""},
        {u"&#65535;", false, u""},
        {u"&#xD800;", false, u""},
        {u"&#xdfff;", false, u""},
        {u"a&#0;b", false, u""},
        {u"a&#x000;b", false, u""},
        {u"&#x110000;", false, u""},
        {u"&#99999999999999999999;", false, u""},
        {u"<b c='&#1;'/>", false, u""},
        {u"<b c='x\x02'/>", false, u""},
        // What XML does carry still parses.
        {u"&#9;&#10;&#13;&#x20;&#xD7FF;&#xE000;&#xFFFD;&#x10FFFF;", true,
         u"\t\n\r \uD7FF\uE000\uFFFD\U0010FFFF"},
        {u"\U0001F600 \uFFFD \x7f", true, u"\U0001F600 \uFFFD \x7f"},
        {u"<![CDATA[&#1;]]>", true, u"&#1;"},
        {u"<!-- &#0; -->t", true, u"t"},
        {u"&amp;#1;", true, u"&#1;"},
    };
    for (const Case& c : cases) {
        XMLParser parser;
        const NativeString text = u"<a>" + c.body + u"</a>";
        EXPECT_EQ(parser.initWithXMLString(text), c.parses) << q7xmltest::narrow(c.body);
        if (c.parses) {
            EXPECT_EQ(valueOf(parser, u"/a"), c.value) << q7xmltest::narrow(c.body);
        }
        // The same characters in a file: refused there too (UTF-8 has no lone surrogates).
        if (wide(q7xmltest::narrow(text)) != text)
            continue;
        // Reached only when the text survives the trip through UTF-8. Each case overwrites the
        // same file, so a failed write has to stop the test or the previous case's text would be
        // read.
        const std::string file = home.root() + "/doc.xml";
        ASSERT_TRUE(q7test::writeText(file, q7xmltest::narrow(text)));
        XMLParser reader;
        EXPECT_EQ(reader.initWithXMLPath(wide(file)), c.parses) << q7xmltest::narrow(c.body);
    }
    // No message for text that does not parse.
    for (const auto& entry : log.entries()) {
        // Only the path loads above may log, and only in this format. A message from
        // initWithXMLString would show up here as a different one.
        EXPECT_EQ(entry.format, u"Failed to load xml %s. system error:%d");
    }
}

TEST(Encoding, MalformedUtf8InAFileReadsAsReplacementCharacters) {
    q7test::ThrowawayHome home;
    const std::string file = home.root() + "/doc.xml";
    // The byte FF never occurs in UTF-8, and ED A0 80 would encode the surrogate D800, which UTF-8
    // forbids.
    ASSERT_TRUE(q7test::writeText(file, "<a>x\xFFy\xED\xA0\x80z</a>"));
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLPath(wide(file)));
    // Compares three units only: x, one replacement for FF, and y. How many replacements the
    // three-byte sequence yields is left open.
    EXPECT_EQ(valueOf(parser, u"/a").substr(0, 3), u"x\uFFFDy");
    // Writes over the malformed source, so the check below reads what the parser produced and not
    // the original bytes.
    ASSERT_TRUE(parser.saveXMLToFile(wide(file)));
    EXPECT_EQ(q7test::standardXmlParsersRefusal(file), "");
}

TEST(Encoding, TextEndsAtTheFirstNul) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    // The explicit length keeps the NUL inside the string: 8 units of document, the NUL and 3 more
    // make 12. If the tail were parsed, the unclosed <b> would make the load fail.
    const NativeString text(u"<a>1</a>\0<b>", 12);
    ASSERT_TRUE(parser.initWithXMLString(text));
    EXPECT_EQ(valueOf(parser, u"/a"), u"1");
    // Cut at the NUL, only the unclosed <a> is left, so the load must fail.
    EXPECT_FALSE(parser.initWithXMLString(NativeString(u"<a>\0</a>", 8)));
}

TEST(Encoding, DeclaredEncodingOfDecodedTextIsIgnored) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    for (const char16_t* decl : {u"UTF-16", u"ISO-8859-1", u"UTF-8", u"x-unknown"}) {
        // The text is already UTF-16, so acting on the declared name would convert it twice. The
        // euro sign does not exist in ISO-8859-1 and would expose that.
        const NativeString text =
            u"<?xml version=\"1.0\" encoding=\"" + NativeString(decl) + u"\"?><a>\u00e9\u20ac</a>";
        ASSERT_TRUE(parser.initWithXMLString(text)) << q7xmltest::narrow(decl);
        EXPECT_EQ(valueOf(parser, u"/a"), u"\u00e9\u20ac") << q7xmltest::narrow(decl);
    }
    // A leading byte order mark must not count as text before the document element.
    ASSERT_TRUE(parser.initWithXMLString(u"\uFEFF<a>bom</a>"));
    EXPECT_EQ(valueOf(parser, u"/a"), u"bom");
}

TEST(Doctype, EntityExpansionStopsAtThePredefinedOnes) {
    q7test::ThrowawayHome home;
    q7xmltest::HostLogCapture log;
    XMLParser parser;
    const std::string laughs = q7test::readText(fixture("billion_laughs.xml"));
    // Without the fixture's text the parse would be refused and the checks below skipped, so the
    // test would pass while proving nothing.
    ASSERT_FALSE(laughs.empty());
    // Refusing the document is acceptable. If it is accepted, the value has to stay shorter than
    // the source, which real expansion would exceed.
    if (parser.initWithXMLString(wide(laughs))) {
        NativeString out;
        ASSERT_TRUE(parser.stringValueForXQuery(u"/lolz", out));
        EXPECT_LT(out.size(), laughs.size());
        EXPECT_EQ(out.find(u"lollol"), NativeString::npos);
    }
    if (parser.initWithXMLPath(wide(fixture("billion_laughs.xml")))) {
        EXPECT_LT(valueOf(parser, u"/lolz").size(), laughs.size());
    }
    // The predefined entities and character references still work.
    ASSERT_TRUE(parser.initWithXMLString(
        u"<!DOCTYPE a [<!ENTITY amp2 \"&#38;\">]><a>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;</a>"));
    // The five predefined entities give the first five characters; &#65; is A, and &#x42; is 66,
    // which is B.
    EXPECT_EQ(valueOf(parser, u"/a"), u"<>&'\"AB");
}

TEST(Doctype, ExternalEntitiesAreNotFetched) {
    q7test::ThrowawayHome home;
    const std::string secret = home.root() + "/secret.txt";
    ASSERT_TRUE(q7test::writeText(secret, "TOPSECRET"));
    // Three ways to pull in a file: a general entity used in the content, an external DTD, and a
    // parameter entity used inside the DOCTYPE itself.
    const NativeString docs[] = {
        u"<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + wide(secret) + u"\">]><a>&x;</a>",
        u"<!DOCTYPE a SYSTEM \"file://" + wide(secret) + u"\"><a>&x;</a>",
        u"<!DOCTYPE a [<!ENTITY % p SYSTEM \"file://" + wide(secret) + u"\"> %p;]><a>t</a>",
    };
    for (const NativeString& doc : docs) {
        XMLParser parser;
        if (!parser.initWithXMLString(doc))
            continue;  // refusing is fine too
        EXPECT_EQ(valueOf(parser, u"/").find(u"TOPSECRET"), NativeString::npos);
        // The saved copy also shows parts that a string value leaves out, such as the DOCTYPE. The
        // file's path may appear there, but it is lower case and does not match the marker.
        EXPECT_TRUE(parser.saveXMLToFile(wide(home.root() + "/copy.xml")));
        EXPECT_EQ(q7test::readText(home.root() + "/copy.xml").find("TOPSECRET"), std::string::npos);
    }
}

TEST(Doctype, DeeplyNestedDeclarationsFailOrParse) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    NativeString doc = u"<!DOCTYPE a [";
    // Every pass opens a declaration that is never closed, so a parser that recursed once per
    // level would run out of stack.
    for (int i = 0; i < 200000; ++i) doc += u"<!";
    doc += u"]><a/>";
    parser.initWithXMLString(doc);  // must not crash; either outcome is acceptable
    EXPECT_FALSE(parser.initWithXMLString(u"<!DOCTYPE a [" + NativeString(100000, u'[') + u"<a/>"));
}

TEST(Size, HugeTextDocument) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    NativeString doc = u"<a><b>";
    doc.append(kHuge, u'x');
    doc += u"</b><c>end</c></a>";
    ASSERT_TRUE(parser.initWithXMLString(doc));
    NativeString out;
    ASSERT_TRUE(parser.stringValueForXQuery(u"/a/b", out));
    EXPECT_EQ(out.size(), kHuge);
    EXPECT_EQ(valueOf(parser, u"/a/c"), u"end");
    // Cut anywhere, it fails cleanly.
    EXPECT_FALSE(parser.initWithXMLString(doc.data(), doc.size() - 5));
    // The failed load must leave the earlier document in place.
    EXPECT_EQ(valueOf(parser, u"/a/c"), u"end");
}

TEST(Size, HugeDocumentOfManyElements) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    NativeString doc = u"<r>";
    doc.reserve(kHuge + 16);
    while (doc.size() < kHuge) doc += u"<e k=\"v\">1</e>";
    doc += u"</r>";
    // Each element is 14 units long, and the 7 removed are <r> and </r>. The loop stops at 1198373
    // elements, 9 units past kHuge.
    const long elements = static_cast<long>((doc.size() - 7) / 14);
    ASSERT_TRUE(parser.initWithXMLString(doc));
    long count = 0;
    EXPECT_TRUE(parser.getNodeListForXQuery(u"/r/e", &count));
    EXPECT_EQ(count, elements);
    EXPECT_EQ(valueOf(parser, u"/r/e[last()]"), u"1");
    EXPECT_TRUE(parser.saveXMLToFile(wide(home.root() + "/big.xml")));
}

TEST(Size, DeeplyNestedElements) {
    q7test::ThrowawayHome home;
    XMLParser parser;
    constexpr int kDepth = 1000000;
    NativeString doc;
    // Each level takes 3 units to open and 4 to close; the spare 8 cover the single x.
    doc.reserve(kDepth * 7 + 8);
    for (int i = 0; i < kDepth; ++i) doc += u"<a>";
    doc += u"x";
    for (int i = 0; i < kDepth; ++i) doc += u"</a>";
    ASSERT_TRUE(parser.initWithXMLString(doc));
    // The value lies a million levels down, so collecting it must not use stack in proportion to
    // depth.
    EXPECT_EQ(valueOf(parser, u"/"), u"x");
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    EXPECT_EQ(parser.getMapFromNode(root), (XmlStringMap{{u"a", u"x"}}));
    // Saved, it stays about the size it was read at: no indentation grows with depth.
    const std::string file = home.root() + "/deep.xml";
    ASSERT_TRUE(parser.saveXMLToFile(wide(file)));
    const std::string saved = q7test::readText(file);
    // The limit is about 14 million bytes. Even one space of indentation per level would add some
    // 5 x 10^11 for the start tags alone.
    EXPECT_LE(saved.size(), 2 * q7xmltest::narrow(doc).size() + 64);
    XMLParser reader;
    ASSERT_TRUE(reader.initWithXMLPath(wide(file)));
    EXPECT_EQ(valueOf(reader, u"/"), u"x");

    // Replaces the whole nested content, so removing a subtree this deep has to work too. Any x
    // left over would show in the value.
    EXPECT_TRUE(parser.setValueForXQuery(u"/a", u"flat"));
    EXPECT_EQ(valueOf(parser, u"/a"), u"flat");
    // Unbalanced nesting of the same depth fails cleanly.
    EXPECT_FALSE(parser.initWithXMLString(doc.substr(0, kDepth * 3 + 1)));
}

TEST(Query, HostileQueriesFailCleanly) {
    q7test::ThrowawayHome home;
    q7xmltest::HostLogCapture log;
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(u"<a><b>1</b></a>"));
    // The first query is well formed but nested 100000 deep; the last is an ordinary //b once it
    // is cut at its NUL.
    const NativeString queries[] = {
        NativeString(100000, u'(') + u"1" + NativeString(100000, u')'),
        NativeString(200000, u'/'),
        u"//b[" + NativeString(100000, u'[') + u"]",
        NativeString(u"//b\0junk", 8),
    };
    for (const NativeString& query : queries) {
        // Results are not checked, because these queries only have to return. Each one goes
        // through all three query entry points.
        NativeString out = u"sentinel";
        parser.stringValueForXQuery(query, out);  // must not crash
        parser.nodeExistsXQuery(query);
        long count = 3;
        parser.getNodeListForXQuery(query, &count);
    }
    // A query ends at its first NUL, like every text conversion.
    EXPECT_EQ(valueOf(parser, NativeString(u"//b\0junk", 8)), u"1");
}

}  // namespace
