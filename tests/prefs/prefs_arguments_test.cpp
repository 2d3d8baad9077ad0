// The fields a handler reads out of a q7prefs arguments document, for ordinary and for
// hostile or odd documents: each field is the text of the first element of its name, in
// document order, whose parent is a q7prefs element anywhere in the document.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "prefs/prefs_arguments.h"
#include "support/test_env.h"

namespace {

using q7::prefs::PrefsArguments;

// Builds small XML documents as UTF-16 text, has readPrefsArguments read them and compares the
// eight fields by position. One table, oddDocuments, feeds two tests: the first compares each
// field's text with the wanted one, the second reads each document as texts and again as flags and
// requires both readings to agree. Two further tests cover the field mask and argumentFlag by
// themselves. Fields, kFieldNames, fieldsOf and the table rows share one field order, so a new
// field must take the same position in each and add its bit to this mask.
constexpr unsigned kAllFields = q7::prefs::kFieldAppId | q7::prefs::kFieldKey |
                                q7::prefs::kFieldValue | q7::prefs::kFieldDefault |
                                q7::prefs::kFieldEncrypted | q7::prefs::kFieldGlobal |
                                q7::prefs::kFieldPersist | q7::prefs::kFieldPguid;

// appID, key, value, default, encrypted, global, persist, pguid; absent ones are empty.
using Fields = std::array<std::u16string, 8>;
// Indexed with the same i as the Fields arrays, so entry 3 must name slot 3, the default. It
// serves failure messages alone: a wrong order would fail no test but would blame the wrong field.
constexpr const char* kFieldNames[] = {"appID",     "key",    "value",   "default",
                                       "encrypted", "global", "persist", "pguid"};

// Turns named members into positions so that expectFields can loop over them. This list ties
// defaultValue to slot 3 and pguid to slot 7; two swapped members would still compile.
Fields fieldsOf(const PrefsArguments& a) {
    return {a.appID, a.key, a.value, a.defaultValue, a.encrypted, a.global, a.persist, a.pguid};
}

// Uses EXPECT_EQ rather than ASSERT_EQ, so one run reports each slot that differs, and name leads
// back to the row in the table.
void expectFields(const Fields& got, const Fields& want, const std::string& name) {
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << name << ": " << kFieldNames[i];
}

// Writes as many closing tags as opening ones, so well-formed inner text stays well-formed, and
// depth 0 returns it unchanged. The wrapper n is no field name and adds no field. For "deep" and
// 3000 the result has 3000 * 3 + 4 + 3000 * 4 = 21004 units; a reader that recursed once per
// element would need 3000 nested calls.
std::u16string nested(const std::u16string& inner, int depth) {
    std::u16string text;
    for (int i = 0; i < depth; ++i) text += u"<n>";
    text += inner;
    for (int i = 0; i < depth; ++i) text += u"</n>";
    return text;
}

// want may list fewer than eight texts, because the rest of the array is initialised to empty
// strings: a row with just A and k wants the other six slots empty, and empty braces want nothing
// in any slot.
struct Case {
    std::string name;
    std::u16string document;
    Fields want;
};

// An all-empty want covers two outcomes that the fields cannot tell apart: a refused document,
// such as one with mismatched tags, and a readable one without a matching element, such as one
// with a wrong root. Refusal is total: a NUL reference in appID also loses the intact key k. The
// first element of a name wins even when it is empty. An appID inside key is no field, but its
// text A still counts as the text of key.
std::vector<Case> oddDocuments() {
    // In the rows about groups, xyz takes units 17 to 19 and the ampersand is unit 20, the last of
    // a group of four; after the fifteen letters a to o it is unit 32, the last of a group of
    // sixteen. Text of another length before the reference would move it off that boundary. A raw
    // NUL is appended as a char16_t, since a literal converted from a pointer would end there.
    return {
        {"every field",
         u"<q7prefs><appID>A</appID><key>k</key><value>v</value><default>d</default>"
         u"<encrypted>true</encrypted><global>false</global><persist>no</persist>"
         u"<pguid>g</pguid></q7prefs>",
         {u"A", u"k", u"v", u"d", u"true", u"false", u"no", u"g"}},
        {"fields in any order, some absent",
         u"<q7prefs><pguid>g</pguid><key>k</key><appID>A</appID></q7prefs>",
         {u"A", u"k", u"", u"", u"", u"", u"", u"g"}},
        {"several appID elements: the first",
         u"<q7prefs><appID>first</appID><key>k</key><appID>second</appID></q7prefs>",
         {u"first", u"k"}},
        {"an empty first appID hides a later one",
         u"<q7prefs><appID/><appID>second</appID><key></key><key>k</key></q7prefs>",
         {u"", u""}},
        {"nested q7prefs, deeper but earlier in document order",
         u"<q7prefs><x><q7prefs><appID>inner</appID></q7prefs></x><appID>outer</appID>"
         u"<key>k</key></q7prefs>",
         {u"inner", u"k"}},
        {"nested q7prefs as the first child",
         u"<q7prefs><q7prefs><key>inner</key></q7prefs><appID>A</appID><key>outer</key>"
         u"</q7prefs>",
         {u"A", u"inner"}},
        {"nested q7prefs after the outer fields",
         u"<q7prefs><appID>outer</appID><q7prefs><appID>inner</appID><value>v</value>"
         u"</q7prefs></q7prefs>",
         {u"outer", u"", u"v"}},
        {"q7prefs below another root", u"<root><q7prefs><appID>A</appID></q7prefs></root>", {u"A"}},
        {"q7prefs deep below another root",
         u"<root>" + nested(u"<q7prefs><key>deep</key></q7prefs>", 3000) + u"</root>",
         {u"", u"deep"}},
        {"a wrong root", u"<prefs><appID>A</appID><key>k</key></prefs>", {}},
        {"a field below a field is not a field",
         u"<q7prefs><key><appID>A</appID></key></q7prefs>",
         {u"", u"A"}},
        {"fields as attributes are not fields",
         u"<q7prefs appID=\"attr\" key=\"k\"><value x=\"y\">v</value></q7prefs>",
         {u"", u"", u"v"}},
        {"names are case-sensitive",
         u"<q7prefs><APPID>A</APPID><Key>k</Key></q7prefs><!-- -->",
         {}},
        {"an upper-case root", u"<Q7PREFS><appID>A</appID></Q7PREFS>", {}},
        {"prefixed names are other names",
         u"<q7prefs xmlns:p=\"urn:p\"><p:appID>A</p:appID><key>k</key></q7prefs>",
         {u"", u"k"}},
        {"a prefixed root", u"<p:q7prefs xmlns:p=\"urn:p\"><appID>A</appID></p:q7prefs>", {}},
        {"a default namespace changes nothing",
         u"<q7prefs xmlns=\"urn:q\"><appID>A</appID></q7prefs>",
         {u"A"}},
        {"comments inside and between fields",
         u"<q7prefs><!-- <appID>c</appID> --><appID>a<!-- x -->b</appID>"
         u"<key><!---->k</key></q7prefs>",
         {u"ab", u"k"}},
        {"CDATA, alone and mixed",
         u"<q7prefs><appID><![CDATA[<A&B>]]></appID><key>x<![CDATA[y]]>z</key>"
         u"<value><![CDATA[]]></value></q7prefs>",
         {u"<A&B>", u"xyz", u""}},
        {"predefined entities and character references",
         u"<q7prefs><appID>&lt;a&amp;b&gt;&quot;&apos;&#65;&#x42;&#x1F600;</appID></q7prefs>",
         {u"<a&b>\"'AB\U0001F600"}},
        {"an undeclared entity stays as written",
         u"<q7prefs><appID>a&foo;b</appID></q7prefs>",
         {u"a&foo;b"}},
        {"an internal entity is not expanded",
         u"<!DOCTYPE q7prefs [<!ENTITY e \"X\">]><q7prefs><appID>&e;</appID></q7prefs>",
         {u"&e;"}},
        {"declaration, doctype and processing instructions",
         u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!DOCTYPE q7prefs><?pi x?>"
         u"<q7prefs><?pi y?><appID>A<?pi z?>B</appID></q7prefs><?pi end?>",
         {u"AB"}},
        {"white space is kept as written",
         u"<q7prefs>\n  <appID>  A  </appID>\n  <key>\n\t</key>\r\n<value> a\r\nb </value>"
         u"</q7prefs>",
         {u"  A  ", u"\n\t", u" a\nb "}},
        {"white space around an element child is dropped",
         u"<q7prefs><appID> <b>x</b> </appID><key>a <b> b </b> c</key></q7prefs>",
         {u"x", u"a  b  c"}},
        {"element children give their text",
         u"<q7prefs><appID>a<b>c<d>e</d></b>f</appID></q7prefs>",
         {u"acef"}},
        {"text of the root itself is no field",
         u"<q7prefs>appID<appID>A</appID>key</q7prefs>",
         {u"A"}},
        {"non-ASCII text",
         u"<q7prefs><appID>\u00E9\u4E2D\U0001F600</appID></q7prefs>",
         {u"\u00E9\u4E2D\U0001F600"}},
        {"a deeply nested field value",
         u"<q7prefs><appID>" + nested(u"deep", 3000) + u"</appID></q7prefs>",
         {u"deep"}},
        {"not well-formed", u"<q7prefs><appID>A</appID>", {}},
        {"mismatched tags", u"<q7prefs><appID>A</key></q7prefs>", {}},
        {"two document elements", u"<q7prefs><appID>A</appID></q7prefs><q7prefs/>", {}},
        {"text beside the document element", u"<q7prefs><appID>A</appID></q7prefs>tail", {u"A"}},
        {"no element at all", u"<!-- only a comment -->", {}},
        {"empty", u"", {}},
        {"a NUL reference", u"<q7prefs><appID>A&#0;</appID><key>k</key></q7prefs>", {}},
        {"a surrogate reference", u"<q7prefs><appID>A&#xD800;</appID></q7prefs>", {}},
        {"a raw unpaired surrogate",
         std::u16string(u"<q7prefs><appID>A") + char16_t(0xDC00) + u"</appID></q7prefs>",
         {}},
        {"a control character", u"<q7prefs><appID>A\u0001</appID></q7prefs>", {}},
        {"a raw NUL ends the text",
         std::u16string(u"<q7prefs><appID>A</appID></q7prefs>") + char16_t(0) + u"<x>",
         {}},
        {"a raw NUL as the last unit, after non-ASCII text",
         std::u16string(u"<q7prefs><appID>\u00E9</appID></q7prefs>") + char16_t(0),
         {}},
        {"a raw NUL as the last unit of ASCII text",
         std::u16string(u"<q7prefs><appID>A</appID></q7prefs>") + char16_t(0),
         {}},
        // "<q7prefs><appID>" is 16 units: the "&" below ends a group of four and of sixteen,
        // and the "#" starts a group that holds a line feed or a non-ASCII unit.
        {"a NUL reference across groups, a line feed after it",
         u"<q7prefs><appID>xyz&#0;\n</appID></q7prefs>",
         {}},
        {"a NUL reference across sixteen units, a line feed after it",
         u"<q7prefs><appID>abcdefghijklmno&#0;\n</appID></q7prefs>",
         {}},
        {"a NUL reference across groups, non-ASCII after it",
         u"<q7prefs><appID>xyz&#0;\u00E9</appID></q7prefs>",
         {}},
        {"a reference across groups, a line feed after it",
         u"<q7prefs><appID>xyz&#65;\n</appID><key>abcdefghijklmno&#x42;\n</key></q7prefs>",
         {u"xyzA\n", u"abcdefghijklmnoB\n"}},
        {"a NUL reference inside a comment",
         u"<q7prefs><!-- &#0; --><appID>A</appID></q7prefs>",
         {}},
        {"a surrogate reference inside CDATA",
         u"<q7prefs><appID><![CDATA[&#xDC00;]]></appID></q7prefs>",
         {}},
        {"an unpaired high surrogate as the last unit",
         std::u16string(u"<q7prefs><appID>A</appID></q7prefs>") + char16_t(0xD800),
         {}},
        {"entities but no character reference",
         u"<q7prefs><appID>a&amp;b</appID><key>&lt;k&gt;</key></q7prefs>",
         {u"a&b", u"<k>"}},
        {"a field whose only child is an empty element",
         u"<q7prefs><appID><x/></appID><key>k</key></q7prefs>",
         {u"", u"k"}},
        {"a field whose only child is CDATA",
         u"<q7prefs><appID><![CDATA[ c ]]></appID></q7prefs>",
         {u" c "}},
        {"blanks as a field's only text",
         u"<q7prefs><appID>  </appID><key>\t</key></q7prefs>",
         {u"  ", u"\t"}},
        {"a processing instruction named as a field is no field",
         u"<q7prefs><?appID x?><appID>A</appID><?key?></q7prefs>",
         {u"A"}},
        {"a field whose only child is a comment, one with two text children",
         u"<q7prefs><appID><!-- c --></appID><key>a<![CDATA[b]]></key></q7prefs>",
         {u"", u"ab"}},
        {"a field element with attributes, and an empty one",
         u"<q7prefs><appID a=\"1\" b=\"2\">A</appID><key c=\"3\"/><key>k</key></q7prefs>",
         {u"A", u""}},
        {"a field below an earlier field's child q7prefs",
         u"<q7prefs><value><q7prefs><appID>inner</appID></q7prefs></value><appID>outer</appID>"
         u"</q7prefs>",
         {u"inner", u"", u"inner"}},
        {"a long non-ASCII value",
         u"<q7prefs><appID>" + std::u16string(40, u'\u00E9') + u"</appID></q7prefs>",
         {std::u16string(40, u'\u00E9')}},
        {"a long ASCII value",
         u"<q7prefs><appID>" + std::u16string(100, u'a') + u"</appID></q7prefs>",
         {std::u16string(100, u'a')}},
    };
}

TEST(PrefsArguments, FieldsOfOrdinaryAndOddDocuments) {
    q7test::ThrowawayHome home;
    for (const Case& c : oddDocuments()) {
        // No field is asked for as a flag, so encrypted, global and persist come back as text too.
        expectFields(fieldsOf(q7::prefs::readPrefsArguments(c.document, kAllFields)), c.want,
                     c.name);
    }
}

// A field asked for as a flag reads as argumentFlag reads its text, with its text left empty.
TEST(PrefsArguments, FlagsReadAsTheirTexts) {
    q7test::ThrowawayHome home;
    using namespace q7::prefs;
    // Starts from the whole table so that refused documents, nested q7prefs elements and missing
    // fields are read as flags as well. Only name and document matter here; want is not looked at.
    std::vector<Case> cases = oddDocuments();
    // Near misses of true: other case, a blank, a letter too few or too many. Each goes into
    // encrypted and persist while global stays absent, so one document tests a present and a
    // missing flag together.
    for (const char16_t* text :
         {u"true", u"false", u"", u"TRUE", u" true", u"true ", u"tru", u"truex", u"t", u"1"}) {
        cases.push_back({"flag text",
                         u"<q7prefs><encrypted>" + std::u16string(text) + u"</encrypted><persist>" +
                             std::u16string(text) + u"</persist><appID>A</appID></q7prefs>",
                         {}});
    }
    constexpr unsigned kFlags = kFieldEncrypted | kFieldGlobal | kFieldPersist;
    for (const Case& c : cases) {
        const PrefsArguments text = readPrefsArguments(c.document, kAllFields);
        // The second argument names the fields wanted as text, the third those wanted as flags.
        // The all-text reading of the same document gives the answers to compare with.
        const PrefsArguments flags = readPrefsArguments(c.document, kFieldAppId, kFlags);
        EXPECT_EQ(flags.appID, text.appID) << c.name;
        // A caller that asks for a flag must use flag(): the text members stay empty even where
        // the document has text for them.
        EXPECT_TRUE(flags.encrypted.empty() && flags.global.empty() && flags.persist.empty());
        // Both defaults are tried because an empty text takes its answer from whenEmpty: an empty
        // encrypted element must give false, then true.
        for (const bool whenEmpty : {false, true}) {
            EXPECT_EQ(flags.flag(kFieldEncrypted, whenEmpty),
                      argumentFlag(text.encrypted, whenEmpty))
                << c.name;
            EXPECT_EQ(flags.flag(kFieldGlobal, whenEmpty), argumentFlag(text.global, whenEmpty))
                << c.name;
            EXPECT_EQ(flags.flag(kFieldPersist, whenEmpty), argumentFlag(text.persist, whenEmpty))
                << c.name;
        }
    }
}

TEST(PrefsArguments, OnlyTheAskedFieldsAreRead) {
    q7test::ThrowawayHome home;
    const std::u16string document =
        u"<q7prefs><appID>A</appID><key>k</key><value>v</value><pguid>g</pguid></q7prefs>";
    const PrefsArguments a =
        q7::prefs::readPrefsArguments(document, q7::prefs::kFieldKey | q7::prefs::kFieldPguid);
    // Slots 0 and 2 must be empty although the document holds A and v for them; slots 1 and 7 are
    // the two asked for.
    expectFields(fieldsOf(a), {u"", u"k", u"", u"", u"", u"", u"", u"g"}, "key and pguid");
}

// Checks argumentFlag against fixed answers, because FlagsReadAsTheirTexts uses it as its
// reference and would not notice a change that hit both readings alike.
TEST(PrefsArguments, FlagsAreExactlyTrue) {
    struct Case {
        std::u16string text;
        bool whenEmpty;
        bool want;
    };
    // The two rows with an empty text want whenEmpty itself back. The last two set whenEmpty to
    // true and still want false, so the default must not stand in for a text that is present but
    // not exactly true.
    const Case cases[] = {
        {u"true", false, true},  {u"TRUE", false, false}, {u" true", false, false},
        {u"1", false, false},    {u"", false, false},     {u"", true, true},
        {u"false", true, false}, {u"true ", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(q7::prefs::argumentFlag(c.text, c.whenEmpty), c.want) << "'" << c.text.size();
}

}  // namespace
