// A persisted write of one property changes a file the writer wrote in its text instead of
// parsing and rewriting it: the bytes must be exactly those of the full write (parse, set
// every property with the key or append one, write the whole document), whatever the file
// holds, and files in any other form must take the full write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/utf.h"
#include "prefs/prefs_files.h"
#include "prefs/written_prefs_text.h"
#include "support/test_env.h"
#include "xml/xml_parser.h"

namespace {

using q7::prefs::PrefsEdit;

// The full write of key = value over text, through the parser and the document writer.
std::string fullWrite(const q7test::ThrowawayHome& home, const std::string& text,
                      const std::u16string& key, const std::u16string& value) {
    XMLParser parser;
    if (!parser.initWithXMLString(q7::base::toNative(text)) || !q7::prefs::hasPrefsRoot(parser)) {
        EXPECT_TRUE(parser.initWithXMLString(u"<prefs></prefs>"));
    }
    const std::string key8 = q7::base::toUtf8(key);
    bool found = false;
    for (XmlElement property = q7::prefs::firstProperty(parser); property;
         property = q7::prefs::nextProperty(property)) {
        if (key8 == property.node.attribute("key").value()) {
            found = true;
            EXPECT_TRUE(parser.setNodeText(property, value));
        }
    }
    if (!found) {
        XmlElement root;
        XmlElement added;
        EXPECT_TRUE(parser.getRootNode(root) &&
                    parser.createNodeWithNameAndValue(u"property", value, added) &&
                    parser.addAttributeToNode(added, u"key", key) &&
                    parser.addChildToNode(added, root));
    }
    const std::string out = home.temp() + "/full.prefs";
    EXPECT_TRUE(parser.saveXMLToFile(q7::base::toNative(out)));
    return q7test::readText(out);
}

const std::string kHead = "<?xml version=\"1.0\"?>\n<prefs>\n";
std::string line(const std::string& key, const std::string& text) {
    return "\t<property key=\"" + key + "\">" + text + "</property>\n";
}

struct Case {
    const char* name;
    std::string text;
    std::u16string key;
    std::u16string value;
    bool inPlace;  // the text is in the writer's form, so no parse is needed
};

std::vector<Case> cases() {
    const std::string flat = kHead + line("a", "1") + line("b", "two words") +
                             "\t<property key=\"empty\" />\n" + line("c", "3") + "</prefs>\n";
    const std::string escaped =
        kHead + line("k &amp; &lt;q> &quot;x&quot; 'y'&#09;&#10;&#13;", "v") +
        line("t", "a &amp; &lt;b&gt; \"c\" 'd'\tx\ny&#13;z ]]&gt;") + "</prefs>\n";
    const std::string wide =
        kHead + line("gr\xC3\xBC\xC3\x9F", "\xE2\x82\xAC \xF0\x9F\x98\x80") + "</prefs>\n";
    return {
        {"an existing key", flat, u"b", u"changed", true},
        {"the first key", flat, u"a", u"x", true},
        {"the last key", flat, u"c", u"x", true},
        {"an empty property gets text", flat, u"empty", u"now", true},
        {"a text becomes empty", flat, u"a", u"", true},
        {"a new key is appended", flat, u"new", u"value", true},
        {"a new key with no value", flat, u"new", u"", true},
        {"keys differ by case", flat, u"B", u"x", true},
        {"a value needing escapes", flat, u"a", u"a&b<c>d\"e'f\r\n\tg ]]>", true},
        {"a key needing escapes", flat, u"k&<>\"'\t\n\r", u"v", true},
        {"blank values", flat, u"a", u"   ", true},
        {"an escaped key is found", escaped, u"k & <q> \"x\" 'y'\t\n\r", u"w", true},
        {"escaped text is replaced", escaped, u"t", u"plain", true},
        {"characters beyond ASCII", wide, u"gr\u00FC\u00DF", u"\u00E9\U0001F600", true},
        {"every duplicate is set",
         kHead + line("d", "1") + line("e", "x") + line("d", "2") + "</prefs>\n", u"d", u"3", true},
        {"attributes of the root",
         "<?xml version=\"1.0\"?>\n<prefs version=\"2\" note=\"a&amp;b&quot;\">\n" +
             line("a", "1") + "</prefs>\n",
         u"a", u"2", true},
        // Other forms take the full write.
        {"a nested group",
         kHead + line("a", "1") +
             "\t<group>\n<property key=\"in\">v</property>\n"
             "</group>\n</prefs>\n",
         u"in", u"x", false},
        {"a property with another attribute",
         kHead + "\t<property key=\"a\" extra=\"e\">1</property>\n</prefs>\n", u"a", u"x", false},
        {"a property without a key", kHead + "\t<property>1</property>\n</prefs>\n", u"", u"x",
         false},
        {"another element", kHead + "\t<setting key=\"a\">1</setting>\n</prefs>\n", u"a", u"x",
         false},
        {"no declaration", "<prefs>\n" + line("a", "1") + "</prefs>\n", u"a", u"x", false},
        {"one line", "<?xml version=\"1.0\"?><prefs><property key=\"a\">1</property></prefs>", u"a",
         u"x", false},
        {"carriage returns",
         "<?xml version=\"1.0\"?>\r\n<prefs>\r\n\t<property key=\"a\">1"
         "</property>\r\n</prefs>\r\n",
         u"a", u"x", false},
        {"spaces for the tab",
         "<?xml version=\"1.0\"?>\n<prefs>\n  <property key=\"a\">1"
         "</property>\n</prefs>\n",
         u"a", u"x", false},
        {"a trailing line", kHead + line("a", "1") + "</prefs>\n\n", u"a", u"x", false},
        {"single quotes", kHead + "\t<property key='a'>1</property>\n</prefs>\n", u"a", u"x",
         false},
        {"a reference the writer does not make", kHead + line("&#97;", "&#x31;") + "</prefs>\n",
         u"a", u"x", false},
        {"a raw tab in a key", kHead + line("a\tb", "1") + "</prefs>\n", u"a b", u"x", false},
        {"a raw greater-than in text", kHead + line("a", "1>2") + "</prefs>\n", u"a", u"x", false},
        {"a CDATA section", kHead + line("a", "<![CDATA[x]]>") + "</prefs>\n", u"a", u"x", false},
        {"an empty text written out", kHead + line("a", "") + "</prefs>\n", u"a", u"x", false},
        {"no property", kHead + "</prefs>\n", u"a", u"x", false},
        {"an empty root", "<?xml version=\"1.0\"?>\n<prefs />\n", u"a", u"x", false},
        {"another root", "<?xml version=\"1.0\"?>\n<other>\n" + line("a", "1") + "</other>\n", u"a",
         u"x", false},
        {"a comment", kHead + "<!-- c -->\n" + line("a", "1") + "</prefs>\n", u"a", u"x", false},
        {"a byte order mark", "\xEF\xBB\xBF" + kHead + line("a", "1") + "</prefs>\n", u"a", u"x",
         false},
        {"malformed UTF-8", kHead + line("a", "\xC3") + "</prefs>\n", u"a", u"x", false},
        {"a character XML cannot carry", kHead + line("a", "\xEF\xBF\xBE") + "</prefs>\n", u"a",
         u"x", false},
    };
}

TEST(WrittenTextPatch, SameBytesAsTheFullWrite) {
    q7test::ThrowawayHome home;
    const std::string file = home.prefsFolder() + "/App.default.prefs";
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::string patched = c.text;
        EXPECT_EQ(q7::prefs::setInWrittenText(patched, q7::base::toUtf8(c.key),
                                              q7::base::toUtf8(c.value)),
                  c.inPlace);
        const std::string expected = fullWrite(home, c.text, c.key, c.value);
        EXPECT_EQ(patched, c.inPlace ? expected : c.text);
        ASSERT_TRUE(q7test::writeText(file, c.text));
        ASSERT_TRUE(q7::prefs::writePrefsProperty(u"App", u"default", c.key, c.value));
        EXPECT_EQ(q7test::readText(file), expected);
    }
}

// A file rewritten by other operations (a removal, a rewrite in key order) and set again
// in turns: each set gives what the full write of the file as it then is gives.
TEST(WrittenTextPatch, TurnsOfSetsAndRewrites) {
    q7test::ThrowawayHome home;
    const std::string file = home.prefsFolder() + "/App.default.prefs";
    struct Step {
        std::u16string key;
        std::u16string value;
        bool remove = false;
    };
    const Step steps[] = {
        {u"m", u"1"},         {u"a", u"2"},    {u"z", u"3 & <4>"},  {u"a", u""},
        {u"m", {}, true},     {u"a", u"back"}, {u"q\t\"", u"\r\n"}, {u"z", {}, true},
        {u"q\t\"", u"again"}, {u"n", u"   "},
    };
    std::string expected;
    for (const Step& step : steps) {
        const std::string before = q7test::exists(file) ? q7test::readText(file) : std::string();
        if (step.remove) {
            PrefsEdit edit;
            edit.remove.insert(step.key);
            ASSERT_TRUE(q7::prefs::writePrefsFile(u"App", u"default", edit));
            continue;
        }
        expected = fullWrite(home, before, step.key, step.value);
        ASSERT_TRUE(q7::prefs::writePrefsProperty(u"App", u"default", step.key, step.value));
        EXPECT_EQ(q7test::readText(file), expected) << q7::base::toUtf8(step.key);
    }
}

// Values XML cannot carry are refused as by the full write, and the file stays.
TEST(WrittenTextPatch, UnfitValuesLeaveTheFile) {
    q7test::ThrowawayHome home;
    const std::string file = home.prefsFolder() + "/App.default.prefs";
    const std::string text = kHead + line("a", "1") + "</prefs>\n";
    for (const std::u16string& value :
         {std::u16string(u"a\u0001b"), std::u16string(1, char16_t(0xD800)),
          std::u16string(u"x\uFFFE")}) {
        ASSERT_TRUE(q7test::writeText(file, text));
        EXPECT_FALSE(q7::prefs::writePrefsProperty(u"App", u"default", u"a", value));
        EXPECT_FALSE(q7::prefs::writePrefsProperty(u"App", u"default", value, u"v"));
        EXPECT_EQ(q7test::readText(file), text);
    }
}

}  // namespace
