// Reads on fixture machines whose values were sealed under the keys of the key fallback:
// the default key, key1, a newly attached drive's key, rows only in the old table, values
// no key opens, an unreadable machine identity, and a wrong key whose garbage happens to
// end in valid padding. A value no key opens is kept, never deleted.
#include <filesystem>
#include <functional>
#include <string>

#include "store/key_set.h"
#include "store/value_cipher.h"
#include "store_api_support.h"

namespace {

using q7::store::currentKeys;
using q7::store::StoreKeys;
using q7storeapitest::Ref;
using q7storeapitest::shell;

bool bob(std::string& out) {
    out = "bob";
    return true;
}

class KeyFallback : public q7storeapitest::StoreApiTest {
  protected:
    // Loads the key set of a machine with the "disks" drives and the "one_adapter" identity,
    // and creates the store.
    std::shared_ptr<const StoreKeys> machine() {
        install("disks");
        install("one_adapter");
        Ref ref = open();
        const auto keys = currentKeys();
        EXPECT_FALSE(keys->key1.empty());
        EXPECT_FALSE(keys->key2.empty());
        EXPECT_NE(keys->key1, keys->key2);
        return keys;
    }
    // Both rows of key opened with key2, as "v2|old".
    std::string underKey2(const std::string& key) {
        const std::string both = rows(key);
        const size_t bar = both.find('|');
        return openWith(currentKeys()->key2, both.substr(0, bar)) + "|" +
               openWith(currentKeys()->key2, both.substr(bar + 1));
    }
};

TEST_F(KeyFallback, AValueSealedWhileKey2WasEmptyIsReadThroughTheDefaultKey) {
    const auto keys = machine();
    const std::string cipher = sealWith(keys->defaultKey, "sealed without key2");
    plant("d", cipher, cipher);
    std::string value;
    EXPECT_EQ(get("d", value), 0);
    EXPECT_EQ(value, "sealed without key2");
}

TEST_F(KeyFallback, AKey1ValueInTheOldTableWinsAndIsRewrittenUnderKey2) {
    const auto keys = machine();
    plant("k", sealWith(keys->key2, "stale"), sealWith(keys->key1, "fresh"));
    std::string value;
    EXPECT_EQ(get("k", value), 0);
    EXPECT_EQ(value, "fresh");
    EXPECT_EQ(underKey2("k"), "fresh|fresh");
    EXPECT_NE(logText().find("decrypted using a1 in vld_tryDecrypting"), std::string::npos);
}

// key2 and the default key fail; key1 opens it: answered and rewritten, not deleted.
TEST_F(KeyFallback, AValueOnlyKey1OpensIsAnsweredAndRewrittenInsteadOfDeleted) {
    const auto keys = machine();
    const std::string cipher = sealWith(keys->key1, "kept");
    plant("k", cipher, cipher);
    std::string value;
    EXPECT_EQ(get("k", value), 0);
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(underKey2("k"), "kept|kept");
    EXPECT_EQ(logText().find("Deleting record"), std::string::npos);
}

TEST_F(KeyFallback, AValueANewlyAttachedDriveOpensIsReadAfterTheRefresh) {
    const auto keys = machine();
    const size_t drives = keys->key3List.size();
    ASSERT_GE(drives, 1u);
    // Another user name stands in for new drives: the drive list is fixed per process, and
    // the refresh derives its keys again with the current name.
    q7::platform::user::setUserNameSourceForTesting(bob);
    const std::string cipher = sealWith(keyFor(u"S4EVNX0M"), "on the new drive");
    q7::platform::user::setUserNameSourceForTesting(q7storeapitest::alice);
    plant("k", cipher, cipher);
    Ref ref = open();
    q7::platform::user::setUserNameSourceForTesting(bob);
    size_t size = 0;
    EXPECT_EQ(vlt_getValueForKey(ref.get(), "VRMT", "app", "k", nullptr, &size), 0);
    EXPECT_EQ(size, std::string("on the new drive").size() + 1);
    EXPECT_EQ(currentKeys()->key3List.size(), 2 * drives);
    EXPECT_NE(logText().find("decrypted using u" + std::to_string(drives) +
                             " in vld_tryDecryptingWithUSBkeysRange"),
              std::string::npos)
        << "the first serial's new key, tried from where the new keys start";
    EXPECT_EQ(underKey2("k"), "on the new drive|on the new drive");
}

TEST_F(KeyFallback, ARowOnlyInTheOldTableIsCopiedAndAnswered) {
    const auto keys = machine();
    plant("old", "", sealWith(keys->key1, "from an older component"));
    std::string value;
    EXPECT_EQ(get("old", value), 0);
    EXPECT_EQ(value, "from an older component");
    EXPECT_EQ(underKey2("old"), "from an older component|from an older component");
}

// Read once, such a value used to be deleted from both tables: the next read found no
// record, and the host's default took its place for good.
TEST_F(KeyFallback, AValueNoKeyOpensIsKeptAndAnsweredAsUndecryptable) {
    struct Case {
        const char* name;
        bool inNewTable;
        bool inOldTable;
        const char* rowsAfter;  // "cipher" stands for the planted cipher text
    };
    const Case cases[] = {
        {"in both tables", true, true, "cipher|cipher"},
        // The old table's row used to be dropped from the answer: "no record".
        {"only in the old table", false, true, "|cipher"},
        // Copied unchanged into the old table, as every row of the new table is.
        {"only in the new table", true, false, "cipher|cipher"},
    };
    machine();
    const std::string cipher = sealWith(keyFor(u"somewhere else"), "foreign");
    const auto expand = [&cipher](std::string text) {
        for (size_t at; (at = text.find("cipher")) != std::string::npos;)
            text.replace(at, 6, cipher);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(set("k", "to be replaced"), 0);
        ASSERT_EQ(shell(home, localStore(), "DELETE FROM vlt_data_v2; DELETE FROM vlt_data;"), "");
        plant("k", c.inNewTable ? cipher : "", c.inOldTable ? cipher : "");
        plant("other", cipher, cipher);
        newLines();
        for (int read = 0; read < 2; ++read) {
            std::string value = "untouched";
            EXPECT_EQ(get("k", value), -10);
            EXPECT_EQ(value, "untouched");
        }
        EXPECT_EQ(rows("k"), expand(c.rowsAfter));
        EXPECT_EQ(rows("other"), cipher + "|" + cipher);
        std::string log;
        for (const q7storetest::LogLine& line : newLinesOf("VLT")) log += line.message + "\n";
        EXPECT_NE(log.find("Keeping record with fields domain:VRMT subDomain:app key:k, no key of "
                           "this machine and user opens its value"),
                  std::string::npos);
        EXPECT_EQ(log.find("Deleting record"), std::string::npos);

        ASSERT_EQ(set("k", "written again"), 0);
        std::string value;
        EXPECT_EQ(get("k", value), 0);
        EXPECT_EQ(value, "written again");
        EXPECT_EQ(underKey2("k"), "written again|written again");
    }
}

// A second network card changes the machine signature and with it key2: the values sealed
// before are kept while it is in, and read again once it is out.
TEST_F(KeyFallback, AValueOfAnotherIdentityIsKeptUntilThatIdentityComesBack) {
    // Each step in a fresh process: the key set is loaded once per process.
    const auto onMachine = [this](const char* fixture, const std::function<int()>& step) {
        std::filesystem::remove_all(home.systemRoot());
        install(fixture);
        return q7test::runInChild(step);
    };
    const auto answer = [](const std::string& key, std::string& value) {
        value.clear();
        return get(key, value);
    };
    ASSERT_EQ(onMachine("one_adapter", [] { return set("k", "sealed here") == 0 ? 0 : 1; }), 0);
    const std::string sealed = rows("k");

    EXPECT_EQ(onMachine("two_adapters",
                        [&] {
                            std::string value;
                            const int first = answer("k", value);
                            const int second = answer("k", value);
                            return first == -10 && second == -10 ? 0 : 1;
                        }),
              0);
    EXPECT_EQ(rows("k"), sealed) << "both rows kept as they were";

    EXPECT_EQ(onMachine("one_adapter",
                        [&] {
                            std::string value;
                            return answer("k", value) == 0 && value == "sealed here" ? 0 : 1;
                        }),
              0);
    EXPECT_EQ(onMachine("two_adapters",
                        [&] {
                            std::string value;
                            return set("k", "replaced") == 0 && answer("k", value) == 0 &&
                                           value == "replaced"
                                       ? 0
                                       : 1;
                        }),
              0);
}

TEST_F(KeyFallback, WithAnUnreadableIdentityNothingIsDeleted) {
    // No fixture: the machine cannot be read, its fallback signature gives no key2.
    Ref first = open();
    ASSERT_TRUE(currentKeys()->key2.empty());
    first.reset();
    const std::string cipher = sealWith(keyFor(u"somewhere else"), "not ours to judge");
    plant("k", cipher, cipher);
    std::string value;
    EXPECT_EQ(get("k", value), -1);
    EXPECT_EQ(get("k", value), -1);
    EXPECT_EQ(rows("k"), cipher + "|" + cipher);
    EXPECT_NE(logText().find("key2 is empty"), std::string::npos);
    EXPECT_EQ(logText().find("Deleting record"), std::string::npos);
}

TEST(PlainValueText, OnlyValidUtf8WithoutNulCounts) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"Z\xC3\xA4hler \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", true},
        {std::string("a\0b", 3), false},
        {"\x80", false},
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xC3\x28", false},          // no continuation byte
        {"\xFF", false},
    };
    for (const Case& c : cases) EXPECT_EQ(q7::store::isPlainValueText(c.text), c.valid) << c.text;
}

// A wrong key "opens" a cipher text about 1 time in 256: its garbage ends in valid padding.
// Tried first, key1 would then hand garbage to reconciliation, which rewrote it under key2.
TEST_F(KeyFallback, AWrongKeyWhoseGarbagePadsValidlyIsNoKey) {
    const auto keys = machine();
    std::string plain;
    std::string cipher;
    std::string garbage;
    for (int i = 0; i < 100000 && garbage.empty(); ++i) {
        plain = "value " + std::to_string(i);
        cipher = sealWith(keys->key2, plain);
        q7::crypt::CryptEngine engine;
        ASSERT_TRUE(engine.init(nullptr, keys->key1));
        std::string opened;
        if (engine.decrypt(cipher, opened) == 0 && !q7::store::isPlainValueText(opened))
            garbage = opened;
    }
    ASSERT_FALSE(garbage.empty()) << "no cipher text found that key1 opens to garbage";

    std::string opened;
    EXPECT_EQ(vld_statusCode(q7::store::vld_tryDecrypting(cipher, opened, false, {})), 0);
    EXPECT_EQ(opened, plain);
    EXPECT_EQ(q7::store::decryptWithKey(keys->key1, cipher, opened),
              q7::store::DecryptAttempt::kWrongKey);

    // The old table's value wins in reconciliation: it is opened with key2, not key1.
    plant("k", sealWith(keys->key2, "older"), cipher);
    std::string value;
    EXPECT_EQ(get("k", value), 0);
    EXPECT_EQ(value, plain);
    EXPECT_EQ(underKey2("k"), plain + "|" + plain);
}

}  // namespace
