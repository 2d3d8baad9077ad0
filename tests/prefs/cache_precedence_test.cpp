// Which value the manager answers when one key is known several ways at once: set values,
// the loaded files of both owners of an application, defaults and encrypted reads; and
// what Save writes from all of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"
#include "prefs/pref_cache_manager.h"
#include "prefs/recording_store.h"
#include "support/test_env.h"

namespace {

using q7test::RecordingStore;
using q7test::SecureEntry;

class Precedence : public ::testing::Test {
  protected:
    std::string file(const std::string& owner) const {
        return home.prefsFolder() + "/App." + owner + ".prefs";
    }
    void writeFile(const std::string& owner, const std::string& body) {
        ASSERT_TRUE(q7test::writeText(file(owner), "<prefs>" + body + "</prefs>"));
    }
    bool fileHas(const std::string& owner, const std::string& text) const {
        return q7test::readText(file(owner)).find(text) != std::string::npos;
    }
    std::u16string get(const std::u16string& key, bool global = true, bool encrypted = false,
                       const std::u16string& fallback = u"<default>") {
        std::u16string value;
        EXPECT_EQ(manager.copyValue(u"App", key, fallback, value, encrypted, global), 1);
        return value;
    }

    q7test::ThrowawayHome home;
    RecordingStore store;
    PrefCacheManager manager{store};
};

TEST_F(Precedence, TheEarliestLoadOfASharedKeyWins) {
    manager.setPersonGuid(u"G");
    writeFile("default",
              "<property key=\"both\">global</property>"
              "<property key=\"shared\">global</property>"
              "<property key=\"gonly\">g</property>");
    writeFile("G",
              "<property key=\"both\">person</property>"
              "<property key=\"shared\">person</property>"
              "<property key=\"ponly\">p</property>");
    EXPECT_EQ(get(u"gonly"), u"g");
    // A key only the person's file has loads it too; the shared key, first asked for now,
    // has the value of the earlier load whichever owner asks.
    EXPECT_EQ(get(u"ponly", false), u"p");
    EXPECT_EQ(get(u"shared", false), u"global");
    EXPECT_EQ(get(u"shared", true), u"global");

    // Values only read are not Save's to write: the person's file keeps its own.
    EXPECT_EQ(manager.save(u"App", false), 1);
    EXPECT_TRUE(fileHas("G", "<property key=\"both\">person</property>"));
    EXPECT_TRUE(fileHas("G", "<property key=\"shared\">person</property>"));
    EXPECT_TRUE(fileHas("G", "<property key=\"ponly\">p</property>"));
    EXPECT_FALSE(fileHas("G", "gonly"));
}

TEST_F(Precedence, ASetValueOutranksEveryLoad) {
    manager.setPersonGuid(u"G");
    writeFile("G", "<property key=\"o\">person file</property>");
    writeFile("default", "<property key=\"k\">file</property><property key=\"o\">other</property>");
    EXPECT_EQ(get(u"o"), u"other");
    EXPECT_EQ(manager.setValue(u"App", u"k", u"memory", false, false, true), 1);
    EXPECT_EQ(get(u"k"), u"memory");
    // A later load of the other owner's file does not bring the file's value back either.
    manager.setValue(u"App", u"o", u"set", false, false, true);
    EXPECT_EQ(get(u"missing", false), u"<default>");
    EXPECT_EQ(get(u"o"), u"set");
    EXPECT_EQ(manager.save(u"App", true), 1);
    EXPECT_TRUE(fileHas("default", "<property key=\"k\">memory</property>"));
    EXPECT_TRUE(fileHas("default", "<property key=\"o\">set</property>"));
}

TEST_F(Precedence, AClearedCacheReadsTheChangedFile) {
    writeFile("default", "<property key=\"a\">1</property><property key=\"b\">2</property>");
    EXPECT_EQ(get(u"a"), u"1");
    writeFile("default", "<property key=\"a\">10</property><property key=\"b\">20</property>");
    EXPECT_EQ(get(u"b"), u"2");  // still the first load
    EXPECT_EQ(manager.clearPrefCache(u"App", true), 1);
    EXPECT_EQ(get(u"b"), u"20");
    EXPECT_EQ(get(u"a"), u"10");
    // Clearing drops set values and defaults as well.
    manager.setValue(u"App", u"a", u"memory", false, false, true);
    EXPECT_EQ(get(u"none", true, false, u"first default"), u"first default");
    manager.clearPrefCache(u"App", true);
    EXPECT_EQ(get(u"a"), u"10");
    EXPECT_EQ(get(u"none", true, false, u"second default"), u"second default");
}

TEST_F(Precedence, RepeatedLoadsKeepTheirOrder) {
    writeFile("default", "<property key=\"a\">1</property>");
    EXPECT_EQ(get(u"a"), u"1");
    // Keys the file lacks load it again: an unchanged file adds nothing, a changed one adds
    // only keys not known before.
    EXPECT_EQ(get(u"x"), u"<default>");
    EXPECT_EQ(get(u"y"), u"<default>");
    writeFile("default", "<property key=\"a\">2</property><property key=\"z\">new</property>");
    EXPECT_EQ(get(u"z"), u"new");
    EXPECT_EQ(get(u"a"), u"1");
    EXPECT_EQ(get(u"x"), u"<default>");
    EXPECT_EQ(manager.save(u"App", true), 1);
    // The value answered from the first load is not written over the file's newer one.
    const std::string saved = q7test::readText(file("default"));
    EXPECT_NE(saved.find("<property key=\"a\">2</property>"), std::string::npos);
    EXPECT_NE(saved.find("<property key=\"x\">&lt;default&gt;</property>"), std::string::npos);
    EXPECT_NE(saved.find("<property key=\"z\">new</property>"), std::string::npos);
}

TEST_F(Precedence, TheFilesLastDuplicateIsAnsweredAndSaved) {
    writeFile("default",
              "<property key=\"d\">first</property><property key=\"a\">1</property>"
              "<property key=\"d\">last</property>");
    EXPECT_EQ(get(u"a"), u"1");
    EXPECT_EQ(get(u"d"), u"last");
    // A rewrite keeps one property per key, the one reads answer.
    manager.setValue(u"App", u"n", u"new", false, false, true);
    EXPECT_EQ(manager.save(u"App", true), 1);
    EXPECT_TRUE(fileHas("default", "<property key=\"d\">last</property>"));
    EXPECT_FALSE(fileHas("default", ">first<"));
}

TEST_F(Precedence, SaveMergesLoadsWithSetAndEncryptedEntries) {
    writeFile("default",
              "<property key=\"a\">1</property><property key=\"b\">2</property>"
              "<property key=\"s\">clear in file</property>");
    EXPECT_EQ(get(u"a"), u"1");
    manager.setValue(u"App", u"b", u"20", false, false, true);
    manager.setValue(u"App", u"c", u"3", false, false, true);
    manager.setValue(u"App", u"s", u"secret", true, false, true);
    EXPECT_EQ(manager.save(u"App", true), 1);
    EXPECT_TRUE(fileHas("default", "<property key=\"a\">1</property>"));
    EXPECT_TRUE(fileHas("default", "<property key=\"b\">20</property>"));
    EXPECT_TRUE(fileHas("default", "<property key=\"c\">3</property>"));
    ASSERT_EQ(store.writes.size(), 1u);
    EXPECT_EQ(store.writes[0].entries, (std::vector<SecureEntry>{{"default.s", "secret"}}));
    // Now in the store, the key leaves the clear file: a clear copy would answer later.
    EXPECT_FALSE(fileHas("default", "key=\"s\""));
}

TEST_F(Precedence, AnEncryptedKeyLeavesTheClearFileOnlyOnceTheStoreHasIt) {
    struct Case {
        const char* name;
        q7::prefs::SecureStatus store;
        bool clearCopyStays;
    };
    const Case cases[] = {
        {"store written", q7::prefs::SecureStatus::kOk, false},
        {"store failed", q7::prefs::SecureStatus::kFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("default",
                  "<property key=\"secret\">old-clear</property>"
                  "<property key=\"other\">o</property>");
        manager.clearPrefCache(u"App", true);
        store.writeStatus = c.store;
        EXPECT_EQ(get(u"other"), u"o");
        manager.setValue(u"App", u"secret", u"new", true, false, true);
        EXPECT_EQ(manager.save(u"App", true), c.store == q7::prefs::SecureStatus::kOk ? 1 : -1);
        EXPECT_EQ(fileHas("default", "old-clear"), c.clearCopyStays);
        EXPECT_TRUE(fileHas("default", "<property key=\"other\">o</property>"));
    }
}

// Another process changes the file between this process's reads and its Save: Save writes
// what this process set, and defaults only where the file still lacks the key; a value it
// only read never goes back over the file's current one.
TEST_F(Precedence, SaveNeverWritesReadValuesOverNewerOnes) {
    struct Case {
        const char* key;
        const char* before;  // in the file when this process reads; null: absent
        const char* mine;    // set here (not persisted); null: only read
        const char* theirs;  // set by the other process afterwards; null: untouched
        const char* saved;   // in the file after Save
    };
    const Case cases[] = {
        {"read", "v1", nullptr, "v2", "v2"},
        {"readUntouched", "v1", nullptr, nullptr, "v1"},
        {"set", "v1", "mine", "v2", "mine"},
        {"defaulted", nullptr, nullptr, "v2", "v2"},
        {"defaultedUntouched", nullptr, nullptr, nullptr, "<default>"},
    };
    std::string body;
    for (const Case& c : cases) {
        if (c.before)
            body += std::string("<property key=\"") + c.key + "\">" + c.before + "</property>";
    }
    writeFile("default", body);
    for (const Case& c : cases) {
        get(q7::base::toNative(c.key));
        if (c.mine)
            manager.setValue(u"App", q7::base::toNative(c.key), q7::base::toNative(c.mine), false,
                             false, true);
    }
    PrefCacheManager other{store};
    for (const Case& c : cases) {
        if (c.theirs) {
            ASSERT_EQ(other.setValue(u"App", q7::base::toNative(c.key),
                                     q7::base::toNative(c.theirs), false, true, true),
                      1);
        }
    }
    EXPECT_EQ(manager.save(u"App", true), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string saved = c.saved == std::string("<default>") ? "&lt;default&gt;" : c.saved;
        EXPECT_TRUE(fileHas(
            "default", std::string("<property key=\"") + c.key + "\">" + saved + "</property>"));
    }
    // A second Save owes nothing: it does not write the saved values over newer ones.
    ASSERT_EQ(other.setValue(u"App", u"set", u"v3", false, true, true), 1);
    EXPECT_EQ(manager.save(u"App", true), 1);
    EXPECT_TRUE(fileHas("default", "<property key=\"set\">v3</property>"));
}

// The cache is shared by both owners, so a value set once is owed to each owner's file,
// and written to each once: a later Save does not put it back over a newer value.
TEST_F(Precedence, ASetValueIsOwedToEachOwnersFileOnce) {
    manager.setPersonGuid(u"G");
    manager.setValue(u"App", u"k", u"mine", false, false, true);
    EXPECT_EQ(manager.save(u"App", false), 1);
    EXPECT_TRUE(fileHas("G", "<property key=\"k\">mine</property>"));
    writeFile("G", "<property key=\"k\">newer</property>");
    EXPECT_EQ(manager.save(u"App", true), 1);
    EXPECT_TRUE(fileHas("default", "<property key=\"k\">mine</property>"));
    EXPECT_EQ(manager.save(u"App", false), 1);
    EXPECT_TRUE(fileHas("G", "<property key=\"k\">newer</property>"));
}

// Reading keys the file lacks while it keeps changing reloads it each time; the answers
// keep their precedence and the file's loads do not pile up.
TEST_F(Precedence, ReloadsOfAChangingFileKeepTheFirstAnswers) {
    writeFile("default", "<property key=\"a\">1</property><property key=\"b\">1</property>");
    EXPECT_EQ(get(u"a"), u"1");
    PrefCacheManager other{store};
    for (int i = 0; i < 50; ++i) {
        const std::u16string n = q7::base::toNative(std::to_string(i));
        ASSERT_EQ(other.setValue(u"App", u"new" + n, n, false, true, true), 1);
        ASSERT_EQ(other.setValue(u"App", u"b", n, false, true, true), 1);
        EXPECT_EQ(get(u"missing" + n), u"<default>");
        EXPECT_EQ(get(u"new" + n), n);
    }
    // "b", never asked for, keeps the value of the first load.
    EXPECT_EQ(get(u"a"), u"1");
    EXPECT_EQ(get(u"b"), u"1");
}

TEST_F(Precedence, AnEncryptedRequestForALoadedKeyIsAnsweredFromTheFile) {
    store.stored["App|default.tok"] = "from store";
    writeFile("default",
              "<property key=\"tok\">from file</property>"
              "<property key=\"x\">x</property>");
    EXPECT_EQ(get(u"x"), u"x");
    EXPECT_EQ(get(u"tok", true, true), u"from file");
    EXPECT_TRUE(store.reads.empty());
    // It stays a clear value: Save writes it to the file, not to the store.
    EXPECT_EQ(manager.save(u"App", true), 1);
    EXPECT_TRUE(store.writes.empty());
    EXPECT_TRUE(fileHas("default", "<property key=\"tok\">from file</property>"));
    // An encrypted read cached before a load keeps its value over the file's.
    manager.clearPrefCache(u"App", true);
    EXPECT_EQ(get(u"tok", true, true), u"from store");
    EXPECT_EQ(get(u"x"), u"x");
    EXPECT_EQ(get(u"tok"), u"from store");
}

TEST_F(Precedence, KeysNoFileCanHoldAreAnsweredWithTheDefault) {
    writeFile("default",
              "<property key=\"a\">truncated match</property>"
              "<property key=\"\xEF\xBF\xBD\">replacement</property>");
    const std::u16string keys[] = {
        std::u16string(u"a\0b", 3),
        std::u16string(1, char16_t(0xD800)),
    };
    for (const std::u16string& key : keys) EXPECT_EQ(get(key), u"<default>");
    EXPECT_EQ(get(u"a"), u"truncated match");
    EXPECT_EQ(get(u"\uFFFD"), u"replacement");
}

}  // namespace
