// The .prefs files as other programs see them: a standard XML parser (pugixml, used
// directly) reads what the extension wrote; properties are in key order after a rewrite
// and appended after a single write; a writer killed mid-rewrite leaves a whole file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "base/utf.h"
#include "prefs/killed_writer.h"
#include "prefs/pref_cache_manager.h"
#include "prefs/prefs_files.h"
#include "support/test_env.h"

namespace {

using q7::prefs::PrefsMap;

struct Property {
    std::string key;
    std::string value;
    bool operator==(const Property&) const = default;
};

// The properties of a file as pugixml reads it; fails the test when it does not parse or
// is not a preferences document.
std::vector<Property> parseWithPugixml(const std::string& path) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_file(path.c_str());
    EXPECT_TRUE(result) << path << ": " << result.description();
    EXPECT_STREQ(doc.document_element().name(), "prefs");
    std::vector<Property> out;
    for (pugi::xml_node child : doc.document_element().children()) {
        EXPECT_STREQ(child.name(), "property");
        EXPECT_EQ(std::distance(child.attributes_begin(), child.attributes_end()), 1);
        out.push_back({child.attribute("key").value(), child.text().get()});
    }
    return out;
}

std::string fileOf(const q7test::ThrowawayHome& home, const std::string& app) {
    return home.prefsFolder() + "/" + app + ".default.prefs";
}

TEST(FileFormat, ARewrittenFileHoldsItsPropertiesInKeyOrder) {
    q7test::ThrowawayHome home;
    PrefCacheManager manager(q7::prefs::processSecureStore());
    // Ordinal UTF-16 order: a surrogate pair (U+1F600) sorts before U+E000, though its code
    // point is larger; upper case before lower case.
    const std::u16string keys[] = {u"beta",       u"Alpha",      u"alpha", u"\uE000",
                                   u"\U0001F600", u"a<b&c\"d'e", u"10",    u"9"};
    for (const std::u16string& key : keys) {
        ASSERT_EQ(manager.setValue(u"App", key, u"value of " + key, false, false, true), 1);
    }
    ASSERT_EQ(manager.save(u"App", true), 1);

    const std::vector<Property> expected = {
        {"10", "value of 10"},
        {"9", "value of 9"},
        {"Alpha", "value of Alpha"},
        {"a<b&c\"d'e", "value of a<b&c\"d'e"},
        {"alpha", "value of alpha"},
        {"beta", "value of beta"},
        {"\xF0\x9F\x98\x80", "value of \xF0\x9F\x98\x80"},
        {"\xEE\x80\x80", "value of \xEE\x80\x80"},
    };
    EXPECT_EQ(parseWithPugixml(fileOf(home, "App")), expected);
}

TEST(FileFormat, ASingleWriteAppendsAfterTheExistingProperties) {
    q7test::ThrowawayHome home;
    ASSERT_TRUE(q7::prefs::writePrefsProperty(u"App", u"default", u"zulu", u"1"));
    ASSERT_TRUE(q7::prefs::writePrefsProperty(u"App", u"default", u"alpha", u"2"));
    ASSERT_TRUE(q7::prefs::writePrefsProperty(u"App", u"default", u"zulu", u"3"));
    const std::vector<Property> expected = {{"zulu", "3"}, {"alpha", "2"}};
    EXPECT_EQ(parseWithPugixml(fileOf(home, "App")), expected);
}

TEST(FileFormat, ValuesKeepTheirCharacters) {
    q7test::ThrowawayHome home;
    const std::u16string value = u"<b>bold</b> & \"quoted\" 'single' ]]> ünï \U0001F600";
    ASSERT_TRUE(q7::prefs::writePrefsProperty(u"App", u"default", u"k", value));
    const std::vector<Property> expected = {{"k", q7::base::toUtf8(value)}};
    EXPECT_EQ(parseWithPugixml(fileOf(home, "App")), expected);
}

TEST(FileFormat, SaveKeepsTheStoredEntriesTheCacheLacks) {
    q7test::ThrowawayHome home;
    ASSERT_TRUE(q7::prefs::writePrefsProperty(u"App", u"default", u"stored", u"s"));
    ASSERT_TRUE(q7::prefs::writePrefsProperty(u"App", u"default", u"changed", u"old"));
    ASSERT_TRUE(q7::prefs::writePrefsFile(u"App", u"default", PrefsMap{{u"changed", u"new"}}));
    const std::vector<Property> expected = {{"changed", "new"}, {"stored", "s"}};
    EXPECT_EQ(parseWithPugixml(fileOf(home, "App")), expected);
}

// Rewrites a file of many properties in a loop, alternating two versions, and kills the
// writer at varying moments: the file always parses and holds one whole version.
TEST(FileFormat, AWriterKilledMidRewriteLeavesTheOldOrTheNewFile) {
    q7test::ThrowawayHome home;
    constexpr int kProperties = 4000;
    auto version = [](char tag) {
        PrefsMap map;
        for (int i = 0; i < kProperties; ++i) {
            const std::u16string n = q7::base::toNative(std::to_string(i));
            map.emplace(u"key." + n, std::u16string(1, char16_t(tag)) + u" value number " + n);
        }
        return map;
    };
    const PrefsMap versions[2] = {version('A'), version('B')};
    ASSERT_TRUE(q7::prefs::writePrefsFile(u"Big", u"default", versions[0]));
    const std::string path = fileOf(home, "Big");

    for (int attempt = 0; attempt < 6; ++attempt) {
        ASSERT_TRUE(q7test::killWhileLooping(
            [&](int round) {
                q7::prefs::writePrefsFile(u"Big", u"default", versions[(round + 1) % 2]);
            },
            3 + attempt * 7));

        const std::vector<Property> properties = parseWithPugixml(path);
        ASSERT_EQ(properties.size(), static_cast<size_t>(kProperties));
        const char tag = properties.front().value.front();
        for (const Property& p : properties) {
            ASSERT_EQ(p.value.front(), tag) << "a mixed file after attempt " << attempt;
        }
    }
}

}  // namespace
