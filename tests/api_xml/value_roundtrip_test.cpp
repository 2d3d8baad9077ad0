// Values through the exports and back from the .prefs file: every value answered "Success"
// reads back unchanged after ClearPrefCache, and every file written parses with standard
// XML parsers. An arguments document holding a character XML cannot carry is refused as
// unparsable, before anything is stored.
#include <gtest/gtest.h>

#include <string>

#include "support/command_output.h"
#include "support/prefs_client.h"
#include "support/test_env.h"

namespace {

using q7test::PrefsClient;

// SetValue arguments as an XML writer builds them: markup escaped and carriage returns as
// references (a raw one in the document is a line feed by the rules of XML).
std::u16string setArguments(const std::u16string& app, const std::u16string& key,
                            const std::u16string& value) {
    std::u16string out;
    for (char16_t c : q7test::q7prefs(
             {{u"appID", app}, {u"key", key}, {u"value", value}, {u"global", u"true"}})) {
        if (c == u'\r')
            out += u"&#13;";
        else
            out += c;
    }
    return out;
}

std::u16string withUnit(const char16_t* before, char16_t unit, const char16_t* after) {
    return std::u16string(before) + unit + after;
}

TEST(ValueRoundTrip, EveryStoredValueReadsBackAndEveryFileParses) {
    q7test::ThrowawayHome home;
    PrefsClient client;
    const std::u16string values[] = {
        u"carriage\rreturn",
        u"\r\n",
        u"\r",
        u"lf\nand cr lf\r\nand tab\t",
        u"  blanks around  ",
        u"markup <a> & \"quotes\" 'and' ]]> <!-- -->",
        u"\u00e9\u20ac\U0001F600 \uFFFD \uD7FF \uE000 \x7f",
        u"&#13; as text",
    };
    int n = 0;
    for (const std::u16string& value : values) {
        const std::u16string key = u"k" + std::u16string(1, static_cast<char16_t>(u'a' + n++));
        EXPECT_EQ(PrefsClient::send(u"SetValue", setArguments(u"Rt", key, value)).text, u"Success");
    }
    // The file as another process would find it.
    EXPECT_EQ(PrefsClient::clear(u"Rt"), u"");
    n = 0;
    for (const std::u16string& value : values) {
        const std::u16string key = u"k" + std::u16string(1, static_cast<char16_t>(u'a' + n++));
        EXPECT_EQ(PrefsClient::get(u"Rt", key, {{u"default", u"missing"}, {u"global", u"true"}}),
                  value)
            << n;
    }
    EXPECT_EQ(q7test::standardXmlParsersRefusal(q7test::prefsFile(home, "Rt", "default")), "");

    // A carriage return sent as a reference is the same value.
    EXPECT_EQ(PrefsClient::send(u"SetValue",
                                u"<q7prefs><appID>Rt</appID><key>ref</key>"
                                u"<value>a&#13;b&#xD;</value>"
                                u"<global>true</global></q7prefs>")
                  .text,
              u"Success");
    EXPECT_EQ(PrefsClient::clear(u"Rt"), u"");
    EXPECT_EQ(PrefsClient::get(u"Rt", u"ref", q7test::kGlobal), u"a\rb\r");
    EXPECT_EQ(q7test::standardXmlParsersRefusal(q7test::prefsFile(home, "Rt", "default")), "");
}

TEST(ValueRoundTrip, ArgumentsWithCharactersXmlCannotCarryAreRefused) {
    q7test::ThrowawayHome home;
    PrefsClient client;
    const std::u16string unfit[] = {
        u"a\x01z",
        u"esc\x1b[0m",
        u"\uFFFE",
        u"\uFFFF",
        withUnit(u"lone ", char16_t(0xD800), u" high"),
        withUnit(u"lone ", char16_t(0xDC00), u" low"),
        u"&#1;",
        u"&#x1B;",
        u"&#xFFFF;",
        u"&#xD800;",
        u"a&#0;b",
    };
    for (const std::u16string& value : unfit) {
        // Sent as it is: raw characters and references both.
        const std::u16string arguments = u"<q7prefs><appID>Bad</appID><key>k</key><value>" + value +
                                         u"</value><global>true</global></q7prefs>";
        EXPECT_NE(PrefsClient::send(u"SetValue", arguments).text, u"Success");
        EXPECT_EQ(PrefsClient::get(u"Bad", u"k", {{u"default", u"none"}, {u"global", u"true"}}),
                  u"none");
    }
    // The same characters in a name refuse the document too: nothing reaches a file.
    EXPECT_NE(PrefsClient::send(u"SetValue",
                                u"<q7prefs><appID>a&#0;b</appID><key>k</key>"
                                u"<value>v</value><global>true</global></q7prefs>")
                  .text,
              u"Success");
    EXPECT_FALSE(q7test::exists(q7test::prefsFile(home, "a", "default")));
    EXPECT_FALSE(q7test::exists(q7test::prefsFile(home, "Bad", "default")));
}

}  // namespace
