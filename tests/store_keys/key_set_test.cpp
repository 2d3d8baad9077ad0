// The process-wide key set and the value cipher on fixture system roots: loading, the
// decryption order with its labels, the key3List refresh, and a machine whose identity
// cannot be read. The key set lives for the process; ctest runs every case in its own.
#include <atomic>
#include <cctype>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crypt/crypt_test_support.h"

#include "identity/disk_serials.h"
#include "store/key_set.h"
#include "store/store_location.h"
#include "store/value_cipher.h"
#include "store_keys_support.h"
#include "util/base64.h"

using enum VltStatus;

namespace {

using namespace q7::store;
using q7storetest::countMessage;
using q7storetest::LogLine;
namespace user = q7::platform::user;

constexpr char kVlt[] = "VLT";

// The lines of a value that none of the keys loaded on the "disks" root opens.
std::vector<LogLine> everyLoadedKeyFailed() {
    return {
        {"[WARN]", kVlt, "Failed to decrypt in vld_tryDecrypting using Key1"},
        {"[ERROR]", kVlt, "Failed to decrypt in vld_tryDecrypting using Key2"},
        {"[ERROR]", kVlt, "Failed to decrypt in vld_tryDecrypting using Key3List[0]"},
        {"[ERROR]", kVlt, "Failed to decrypt in vld_tryDecrypting using Key3List[1]"},
        {"[ERROR]", kVlt,
         "Failed in vld_tryDecryptingWithUSBkeysRange in vld_tryDecryptingWithUSBkeys"},
    };
}

class KeySet : public q7storetest::StoreKeysTest {
  protected:
    std::shared_ptr<const StoreKeys> loadOn(const std::string& fixture) {
        if (!fixture.empty())
            q7test::installSystemFixture(home, fixture);
        EXPECT_EQ(vlt_loadKeys(nullptr), 0);
        return currentKeys();
    }
};

TEST_F(KeySet, LoadingTwiceKeepsOneEntryPerDistinctKey) {
    const auto first = loadOn("disks");
    ASSERT_EQ(first->key3List.size(), 2u);
    EXPECT_EQ(first->key3List[0], keyFor(u"S4EVNX0M"));
    EXPECT_EQ(first->key3List[1], keyFor(u"  WD-123 "));
    EXPECT_EQ(first->key1, first->key3List[1]);  // the last serial
    std::string msigKey;
    q7::crypt::CryptEngine engine;
    ASSERT_TRUE(engine.generateMsigKey(msigKey, false));
    EXPECT_EQ(first->key2, msigKey);
    std::string defaultKey;
    ASSERT_TRUE(engine.generateDefaultKey(defaultKey));
    EXPECT_EQ(first->defaultKey, defaultKey);
    const std::vector<LogLine> firstLines = newLinesOf(kVlt);
    EXPECT_EQ(countMessage(firstLines, "key1 found"), 1u);
    EXPECT_EQ(countMessage(firstLines, "key2 found"), 1u);
    EXPECT_EQ(countMessage(firstLines, "key3 found"), 2u);

    const auto second = loadOn("");
    EXPECT_EQ(second->key3List, first->key3List);
    EXPECT_EQ(second->key1, first->key1);
    EXPECT_EQ(second->key2, first->key2);
    const std::vector<LogLine> secondLines = newLinesOf(kVlt);
    EXPECT_EQ(countMessage(secondLines, "key1 found"), 0u) << "a set key is not derived again";
    EXPECT_EQ(countMessage(secondLines, "key3 found"), 2u);
}

TEST_F(KeySet, DecryptionTriesKey1Key2ThenKey3ListWithTheirLabels) {
    const auto keys = loadOn("disks");
    newLines();
    const LogLine key1Failed{"[WARN]", kVlt, "Failed to decrypt in vld_tryDecrypting using Key1"};
    const LogLine key2Failed{"[ERROR]", kVlt, "Failed to decrypt in vld_tryDecrypting using Key2"};
    struct Case {
        std::string label;
        std::string key;
        std::vector<std::string> overrideList;
        std::vector<LogLine> lines;
    };
    const std::vector<Case> cases = {
        {"key1", keys->key1, {}, {{"[TRACE]", kVlt, "decrypted using a1 in vld_tryDecrypting"}}},
        {"key2",
         keys->key2,
         {},
         {key1Failed, {"[TRACE]", kVlt, "decrypted using a2 in vld_tryDecrypting"}}},
        {"u0",
         keys->key3List[0],
         {},
         {key1Failed,
          key2Failed,
          {"[TRACE]", kVlt, "decrypted using u0 in vld_tryDecryptingWithUSBkeysRange"}}},
        {"override replaces key1",
         keys->defaultKey,
         {keys->defaultKey, keys->key2},
         {{"[TRACE]", kVlt, "decrypted using a1 in vld_tryDecrypting"}}},
        {"one override entry is ignored",
         keys->key1,
         {keys->defaultKey},
         {{"[TRACE]", kVlt, "decrypted using a1 in vld_tryDecrypting"}}},
    };
    for (const Case& c : cases) {
        const std::string cipher = sealWith(c.key, "value of " + c.label);
        std::string plain;
        EXPECT_EQ(vld_statusCode(vld_tryDecrypting(cipher, plain, false, c.overrideList)), 0)
            << c.label;
        EXPECT_EQ(plain, "value of " + c.label);
        EXPECT_EQ(newLinesOf(kVlt), c.lines) << c.label;
    }
}

TEST_F(KeySet, TheDefaultKeyIsNotTriedAndTheOutputStays) {
    const auto keys = loadOn("disks");
    newLines();
    std::string plain = "untouched";
    EXPECT_EQ(vld_statusCode(vld_tryDecrypting(sealWith(keys->defaultKey, "x"), plain, false, {})),
              -16);
    EXPECT_EQ(plain, "untouched");
    EXPECT_EQ(newLinesOf(kVlt), everyLoadedKeyFailed());

    EXPECT_EQ(vld_statusCode(vld_tryDecrypting("", plain, true, {})), -16);
    EXPECT_EQ(newLinesOf(kVlt), (std::vector<LogLine>{{"[WARN]", kVlt,
                                                       "inEncryptedString passed is empty in "
                                                       "vld_tryDecrypting"}}));
}

// The disk list is fixed for the process, so the keys that appear later here are those of
// another user name: the refresh derives them and appends them after the loaded ones.
TEST_F(KeySet, TheRefreshTriesOnlyTheNewKeysFromWhereTheyStart) {
    loadOn("disks");
    user::setUserNameSourceForTesting(q7storetest::bob);
    const std::string bobsSecond = keyFor(u"  WD-123 ");
    const std::string cipher = sealWith(bobsSecond, "only bob's second drive");
    newLines();

    std::string plain;
    EXPECT_EQ(vld_statusCode(vld_tryDecrypting(cipher, plain, false, {})), -16);
    EXPECT_EQ(currentKeys()->key3List.size(), 2u) << "no refresh without allowKeyRefresh";
    newLines();

    ASSERT_EQ(vld_statusCode(vld_tryDecrypting(cipher, plain, true, {})), 0);
    EXPECT_EQ(plain, "only bob's second drive");
    ASSERT_EQ(currentKeys()->key3List.size(), 4u);
    EXPECT_EQ(currentKeys()->key3List[3], bobsSecond);
    std::vector<LogLine> expected = everyLoadedKeyFailed();
    expected.insert(
        expected.end(),
        {
            {"[ERROR]", kVlt, "Failed to decrypt in vld_tryDecrypting using Key3List[2]"},
            {"[TRACE]", kVlt, "decrypted using u3 in vld_tryDecryptingWithUSBkeysRange"},
        });
    EXPECT_EQ(newLinesOf(kVlt), expected);

    // Nothing new to add: the failure of the first range stands, no second range runs.
    plain = "untouched";
    EXPECT_EQ(vld_statusCode(
                  vld_tryDecrypting(sealWith(currentKeys()->defaultKey, "x"), plain, true, {})),
              -16);
    EXPECT_EQ(plain, "untouched");
    EXPECT_EQ(currentKeys()->key3List.size(), 4u);
    const std::vector<LogLine> lines = newLinesOf(kVlt);
    EXPECT_EQ(countMessage(lines, "Failed to decrypt in vld_tryDecrypting using Key3List[0]"), 1u);
    EXPECT_EQ(countMessage(lines, "Failed to decrypt in vld_tryDecrypting using Key3List[3]"), 1u);
}

TEST_F(KeySet, ARefreshThatOpensNothingNamesTheIndexWhereItStarted) {
    loadOn("disks");
    user::setUserNameSourceForTesting(q7storetest::carol);
    const std::string cipher = sealWith(keyFor(u"nobody's drive"), "lost");
    user::setUserNameSourceForTesting(q7storetest::bob);
    newLines();
    std::string plain;
    EXPECT_EQ(vld_statusCode(vld_tryDecrypting(cipher, plain, true, {})), -16);
    const std::vector<LogLine> lines = newLinesOf(kVlt);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (LogLine{"[ERROR]", kVlt,
                                     "Failed in vld_tryDecryptingWithUSBkeysRange in "
                                     "vld_tryDecryptingWithUSBkeys with index=2"}));
}

TEST_F(KeySet, AnEmptyKey3ListEndsWithItsSizeMessage) {
    // An empty system root: no drives, and a machine that cannot be read.
    const auto keys = loadOn("");
    EXPECT_TRUE(keys->key1.empty());
    EXPECT_TRUE(keys->key3List.empty());
    newLines();
    std::string plain;
    EXPECT_EQ(vld_statusCode(vld_tryDecrypting(sealWith(keys->defaultKey, "x"), plain, true, {})),
              -16);
    const std::vector<LogLine> expected = {
        {"[WARN]", kVlt, "key1 found empty in vld_tryDecrypting"},
        {"[WARN]", kVlt, "key2 found empty in vld_tryDecrypting"},
        {"[WARN]", kVlt,
         "Existing key3List size is 0 or startIndex=0 is invalid in vld_tryDecryptingWithUSBkeys"},
        {"[ERROR]", kVlt,
         "Failed in vld_tryDecryptingWithUSBkeysRange in vld_tryDecryptingWithUSBkeys"},
        {"[WARN]", kVlt,
         "Could not connect while getting hdd serial number. Error code = 0x80004005"},
        {"[WARN]", kVlt, "Failed in key3List generation"},
        {"[ERROR]", kVlt, "Failed in key3List generation in vld_tryDecryptingWithUSBkeys"},
    };
    EXPECT_EQ(newLinesOf(kVlt), expected);
    EXPECT_EQ(vld_statusCode(vld_tryDecryptingWithUSBkeysRange("00", plain, 0)), -16);
}

TEST_F(KeySet, AFallbackSignatureGivesNoKey2AndWritesUseTheDefaultKey) {
    const auto keys = loadOn("");
    EXPECT_TRUE(keys->key2.empty());
    ASSERT_FALSE(keys->defaultKey.empty());
    const std::vector<LogLine> loadLines = newLines();
    EXPECT_EQ(
        countMessage(loadLines,
                     "Machine identity could not be read, its fallback signature gives no key"),
        1u);
    EXPECT_EQ(countMessage(loadLines, "Failed in key2 generation"), 1u);
    EXPECT_EQ(countMessage(loadLines, "key2 found"), 0u);

    std::string cipher;
    ASSERT_EQ(vld_statusCode(vld_tryEncrypting("written without key2", cipher)), 0);
    EXPECT_EQ(openWith(keys->defaultKey, cipher), "written without key2");
    EXPECT_EQ(newLinesOf(kVlt),
              (std::vector<LogLine>{{"[ERROR]", kVlt, "key generated from MSIG cannot be null "}}));

    std::string rewritten = "untouched";
    EXPECT_EQ(vld_statusCode(vld_EncryptWithMsig("x", rewritten)), -16);
    EXPECT_EQ(rewritten, "untouched");
    EXPECT_EQ(newLinesOf(kVlt),
              (std::vector<LogLine>{
                  {"[ERROR]", kVlt,
                   "key generated from MSIG cannot be null, failed in vld_EncryptWithMsig "}}));

    // A later load on a machine that reads normally derives key2 as usual.
    const auto later = loadOn("one_adapter");
    q7::crypt::CryptEngine engine;
    std::string msigKey;
    ASSERT_TRUE(engine.generateMsigKey(msigKey, false));
    EXPECT_EQ(later->key2, msigKey);
    EXPECT_EQ(later->key1, keyFor(u"VDISK-01"));
    ASSERT_EQ(vld_statusCode(vld_tryEncrypting("now under key2", cipher)), 0);
    EXPECT_EQ(openWith(msigKey, cipher), "now under key2");
}

TEST_F(KeySet, EncryptionFailuresAnswerTheirCodes) {
    loadOn("disks");
    std::string cipher = "untouched";
    EXPECT_EQ(vld_statusCode(vld_tryEncrypting("", cipher)), 12);
    EXPECT_EQ(vld_statusCode(vld_EncryptWithMsig("", cipher)), -16);
    EXPECT_EQ(cipher, "untouched");
    const std::vector<LogLine> lines = newLinesOf(kVlt);
    EXPECT_EQ(countMessage(lines, "failed to encrypt in vld_tryEncrypting"), 1u);
    EXPECT_EQ(countMessage(lines,
                           "inString paramater should not be null, failed in vld_EncryptWithMsig "),
              1u);
}

TEST_F(KeySet, TheUserTableSuppliesKey1AndKey2WhileTheSettingIsOn) {
    q7test::installSystemFixture(home, "disks");
    int reads = 0;
    const UserKeysReader reader = [&](std::vector<std::string>& keys) {
        ++reads;
        keys = {"table key one", ""};  // an empty entry leaves key2 to the hardware
        return kVldOk;
    };
    setUserSpecificIdentityFlag(false);
    ASSERT_EQ(vlt_loadKeys(reader), 0);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(currentKeys()->key1, keyFor(u"  WD-123 "));

    setUserSpecificIdentityFlag(true);
    newLines();
    ASSERT_EQ(vlt_loadKeys(reader), 0);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(currentKeys()->key1, "table key one");
    std::string msigKey;
    q7::crypt::CryptEngine engine;
    ASSERT_TRUE(engine.generateMsigKey(msigKey, false));
    EXPECT_EQ(currentKeys()->key2, msigKey);
    EXPECT_EQ(countMessage(newLinesOf(kVlt), "Using Keys from user data table"), 1u);

    ASSERT_EQ(vlt_loadKeys([](std::vector<std::string>&) { return kVldErrNotFound; }), 0);
    EXPECT_EQ(countMessage(newLinesOf(kVlt), "Keys not generated from User data table, 8"), 1u);
    EXPECT_EQ(currentKeys()->key1, "table key one") << "a set key stays";
}

}  // namespace

namespace {

using namespace q7::store;

std::string upperHex(const std::string& bytes) {
    std::string hex = q7test::lowerHex(bytes);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::string base64Of(const std::string& bytes) {
    std::string text;
    EXPECT_TRUE(utilEncodeDataInBase64(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size(), text));
    return text;
}

class KeySetThreads : public q7storetest::StoreKeysTest {};

TEST_F(KeySetThreads, ConcurrentLoadsAndRefreshesAddEachKeyOnce) {
    q7test::installSystemFixture(home, "disks");
    ASSERT_EQ(vlt_loadKeys(nullptr), 0);
    q7::platform::user::setUserNameSourceForTesting(q7storetest::bob);
    const std::string cipher = sealWith(keyFor(u"S4EVNX0M"), "bob's first drive");
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&, i] {
            if (i % 3 == 0) {
                vlt_loadKeys(nullptr);
                return;
            }
            std::string plain;
            if (vld_tryDecrypting(cipher, plain, true, {}) == kVldOk &&
                plain == "bob's first drive")
                ++opened;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(opened.load(), 4);
    EXPECT_EQ(currentKeys()->key3List.size(), 4u);
}

TEST_F(KeySetThreads, NoKeySeedOrValueReachesTheLog) {
    q7test::installSystemFixture(home, "disks");
    ASSERT_EQ(vlt_loadKeys(nullptr), 0);
    const auto keys = currentKeys();
    std::string cipher;
    ASSERT_EQ(vld_statusCode(vld_tryEncrypting("plain secret value", cipher)), 0);
    std::string plain;
    ASSERT_EQ(vld_statusCode(vld_tryDecrypting(cipher, plain, true, {})), 0);
    vld_tryDecrypting(sealWith(keys->defaultKey, "another secret value"), plain, true, {});
    std::string raw;
    q7::crypt::CryptEngine engine;
    ASSERT_TRUE(engine.generateMsigKey(raw, true));

    const std::string log = q7test::loggedText(home);
    ASSERT_NE(log.find("decrypted using a2"), std::string::npos) << "the log was written";
    std::vector<std::string> secrets = {"plain secret value", "another secret value", raw};
    for (const std::string& key : {keys->key1, keys->key2, keys->defaultKey, keys->key3List[0]}) {
        secrets.insert(secrets.end(), {key, q7test::lowerHex(key), upperHex(key), base64Of(key)});
    }
    for (const std::string& secret : secrets) EXPECT_EQ(log.find(secret), std::string::npos);
}

}  // namespace
