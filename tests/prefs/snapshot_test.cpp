// A loaded .prefs file on its own: which properties it answers (the last duplicate of a
// key, in any key order), what a value is, and which wanted keys can match a file key.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "prefs/prefs_snapshot.h"

namespace {

using q7::prefs::PrefsSnapshot;

PrefsSnapshot loaded(const std::string& xml) {
    PrefsSnapshot snapshot;
    EXPECT_TRUE(snapshot.load(xml, u"test.prefs"));
    return snapshot;
}

std::u16string valueOf(const PrefsSnapshot& snapshot, const std::string& key) {
    std::u16string value = u"<absent>";
    snapshot.find(key, value);
    return value;
}

TEST(Snapshot, TheLastDuplicateWinsInAnyKeyOrder) {
    const std::string documents[] = {
        // In key order, as the extension writes files.
        "<prefs><property key=\"a\">1</property><property key=\"b\">first</property>"
        "<property key=\"b\">last</property><property key=\"c\">3</property></prefs>",
        // Out of order, with the duplicates apart.
        "<prefs><property key=\"c\">3</property><property key=\"b\">first</property>"
        "<property key=\"a\">1</property><property key=\"b\">last</property></prefs>",
    };
    for (const std::string& xml : documents) {
        // The first lookup of a snapshot walks the properties, later ones use the index:
        // each key as a first lookup too.
        for (const auto& [key, value] : {std::pair<std::string, std::u16string>{"a", u"1"},
                                         {"b", u"last"},
                                         {"c", u"3"},
                                         {"d", u"<absent>"}})
            EXPECT_EQ(valueOf(loaded(xml), key), value) << key;
        const PrefsSnapshot snapshot = loaded(xml);
        EXPECT_EQ(valueOf(snapshot, "a"), u"1");
        EXPECT_EQ(valueOf(snapshot, "b"), u"last");
        EXPECT_EQ(valueOf(snapshot, "c"), u"3");
        EXPECT_EQ(valueOf(snapshot, "d"), u"<absent>");
        // One entry per key, in key order.
        ASSERT_EQ(snapshot.size(), 3u);
        EXPECT_EQ(snapshot.keyAt(0), "a");
        EXPECT_EQ(snapshot.keyAt(1), "b");
        EXPECT_EQ(snapshot.keyAt(2), "c");
        std::u16string value;
        snapshot.valueAt(1, value);
        EXPECT_EQ(value, u"last");
    }
}

TEST(Snapshot, OnlyPropertiesOfAPrefsRootCount) {
    // Reads and writes agree: a preferences document has `prefs` as its root, and a
    // `prefs` element further down is not one.
    const PrefsSnapshot nested = loaded(
        "<root><property key=\"stray\">no</property>"
        "<group><prefs><property key=\"nested\">no</property></prefs></group></root>");
    EXPECT_TRUE(nested.empty());
    const std::string xml =
        "<prefs><property key=\"top\">yes</property>"
        "<group><property key=\"deeper\">no</property></group>"
        "<other key=\"other\">no</other><property>keyless</property>"
        "<property note=\"n\" key=\"second\">attribute</property></prefs>";
    for (const auto& [key, value] : {std::pair<std::string, std::u16string>{"top", u"yes"},
                                     {"deeper", u"<absent>"},
                                     {"other", u"<absent>"},
                                     {"", u"keyless"},
                                     {"n", u"<absent>"},
                                     {"second", u"attribute"}})
        EXPECT_EQ(valueOf(loaded(xml), key), value) << key;  // as a first lookup
    const PrefsSnapshot root = loaded(xml);
    EXPECT_EQ(valueOf(root, "top"), u"yes");
    EXPECT_EQ(valueOf(root, "deeper"), u"<absent>");
    EXPECT_EQ(valueOf(root, "other"), u"<absent>");
    // A property without a key has the empty key.
    EXPECT_EQ(valueOf(root, ""), u"keyless");
    EXPECT_EQ(valueOf(root, "second"), u"attribute");
}

TEST(Snapshot, ValuesAreTheWholeTextOfTheProperty) {
    const PrefsSnapshot snapshot = loaded(
        "<?xml version=\"1.0\"?><prefs>"
        "<property key=\"markup\">a &lt;b&gt; &amp; c</property>"
        "<property key=\"pieces\">one<![CDATA[<two>]]><i>three</i></property>"
        "<property key=\"blank\">  </property><property key=\"empty\"/>"
        "<property key=\"gr\xC3\xBC\xC3\x9F\">\xE2\x82\xAC \xF0\x9F\x98\x80</property></prefs>");
    EXPECT_EQ(valueOf(snapshot, "markup"), u"a <b> & c");
    EXPECT_EQ(valueOf(snapshot, "pieces"), u"one<two>three");
    EXPECT_EQ(valueOf(snapshot, "blank"), u"  ");
    EXPECT_EQ(valueOf(snapshot, "empty"), u"");
    EXPECT_EQ(valueOf(snapshot, "gr\xC3\xBC\xC3\x9F"), u"\u20AC \U0001F600");
}

TEST(Snapshot, DamagedDocumentsDoNotLoad) {
    PrefsSnapshot snapshot;
    EXPECT_FALSE(snapshot.load("<prefs><property key=\"a\">1</prefs>", u"test.prefs"));
    EXPECT_TRUE(snapshot.empty());
    EXPECT_TRUE(loaded("<prefs/>").empty());
}

TEST(Snapshot, EqualEntriesAreRecognised) {
    const std::string xml = "<prefs><property key=\"a\">1</property></prefs>";
    const PrefsSnapshot first = loaded(xml);
    EXPECT_TRUE(first.sameEntries(loaded("<prefs>\n\t<property key=\"a\">1</property>\n</prefs>")));
    EXPECT_FALSE(first.sameEntries(loaded("<prefs><property key=\"a\">2</property></prefs>")));
    EXPECT_FALSE(first.sameEntries(loaded("<prefs><property key=\"b\">1</property></prefs>")));
    EXPECT_FALSE(first.sameEntries(
        loaded("<prefs><property key=\"a\">1</property><property key=\"b\"/></prefs>")));
}

TEST(Snapshot, WantedKeysThatNoFileKeyCanEqual) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"plain", true},
        {u"", true},
        {u"gr\u00FC\u00DF \U0001F600", true},
        {std::u16string(u"a\0b", 3), false},  // a file key never holds a NUL
        {std::u16string(1, char16_t(0xD83D)), false},
        {std::u16string(u"x") + char16_t(0xDE00), false},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, false},
    };
    for (const auto& [key, matchable] : cases) {
        std::string key8;
        EXPECT_EQ(q7::prefs::snapshotKey(key, key8), matchable);
    }
    std::string key8;
    ASSERT_TRUE(q7::prefs::snapshotKey(u"\U0001F600", key8));
    EXPECT_EQ(key8, "\xF0\x9F\x98\x80");
}

}  // namespace
