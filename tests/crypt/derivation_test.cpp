// Key derivation: known answers from tests/crypt/derivation_vectors.py (an implementation
// written apart from this code: Python for the text steps, openssl for AES), the helpers,
// and the failure rules when the user name cannot be read.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "crypt/crypt_engine.h"
#include "crypt/crypt_test_support.h"
#include "identity/disk_serials.h"
#include "identity/fixture_tools.h"
#include "log/file_logger.h"
#include "platform/cpuid.h"
#include "platform/last_error.h"
#include "platform/user_account.h"
#include "support/test_env.h"

namespace {

using q7::crypt::CryptEngine;
using q7test::lowerHex;
namespace user = q7::platform::user;

constexpr char kAliceDefaultKey[] =
    "0370077d7501757f70080504777d07007075090272000576777b097673060005";
constexpr char kBobDefaultKey[] =
    "71027c767704770504727775050605017471080771747d7c7306047603747176";
constexpr char kAliceUserKey[] = "72037201070f7777730106750f027e047b7577097307037c7d01767206710375";
constexpr char kOneAdapterSignature[] = "8000lfviarnVxIzFtSXp4T+kDQn6h23A";
constexpr char kAliceMsigKey[] = "73010403737a0173020f7c0e080509720471057203017876097106070d0b7c02";

bool alice(std::string& out) {
    out = "alice";
    return true;
}
bool bob(std::string& out) {
    out = "bob";
    return true;
}
bool letterY(std::string& out) {
    out = "y";
    return true;
}
bool jurgen(std::string& out) {
    out = "J\xC3\xBCrgen";
    return true;
}
bool noUser(std::string&) {
    q7::platform::setLastError(EACCES);
    return false;
}
bool noBrand(std::string&) {
    return false;
}

std::string keyFor(NativeStringView seed) {
    CryptEngine engine;
    std::string key;
    EXPECT_TRUE(engine.generateKey(key, seed));
    return key;
}

class Derivation : public ::testing::Test {
  protected:
    void SetUp() override {
        user::setUserNameSourceForTesting(alice);
        q7::platform::cpuid::setBrandSourceForTesting(noBrand);
    }
    void TearDown() override {
        user::setUserNameSourceForTesting(nullptr);
        q7::platform::cpuid::setBrandSourceForTesting(nullptr);
    }
    void requireDefaults() {
        if (!q7test::defaultKeyMaterial())
            GTEST_SKIP() << "answers computed for the defaults";
    }

    q7test::ThrowawayHome home;
    CryptEngine engine;
};

TEST_F(Derivation, KnownAnswersForSeedsAndUsers) {
    requireDefaults();
    struct Case {
        user::UserNameSource user;
        NativeString seed;
        const char* key;
    };
    const Case cases[] = {
        {alice, u"1486203957", kAliceDefaultKey},
        {bob, u"1486203957", kBobDefaultKey},
        {alice, u"alice", kAliceUserKey},
        {alice, u"WD-WCC4N1234567",
         "7373750107027b720608740572767e730102037476060473757374710101777a"},
        {letterY, u"x", "0206060c71000772727b060b0405027305757474050271727c020d04747c7f05"},
        {jurgen, u"Z\u00e4hler",
         "767501730b730775000073740600717a0007010f740071710473757670097e73"},
    };
    for (const Case& c : cases) {
        user::setUserNameSourceForTesting(c.user);
        EXPECT_EQ(lowerHex(keyFor(c.seed)), c.key);
    }
}

TEST_F(Derivation, KeysAre32BytesBelow128WithZerosKept) {
    const std::string key = keyFor(u"1486203957");
    ASSERT_EQ(key.size(), CryptEngine::kDerivedKeyLength);
    for (char c : key) EXPECT_LT(static_cast<unsigned char>(c), 128u);
    if (q7test::defaultKeyMaterial()) {
        EXPECT_NE(key.find('\0'), std::string::npos);  // this answer holds zero bytes
    }
}

TEST_F(Derivation, DefaultAndUserKeys) {
    requireDefaults();
    std::string key;
    ASSERT_TRUE(engine.generateDefaultKey(key));
    EXPECT_EQ(lowerHex(key), kAliceDefaultKey);
    ASSERT_TRUE(engine.generateUserKey(key));
    EXPECT_EQ(lowerHex(key), kAliceUserKey);
}

TEST_F(Derivation, TwoUsersGetDifferentKeys) {
    q7test::installSystemFixture(home, "disks");
    ASSERT_TRUE(q7::identity::getHardDiskSerialNumber(false));
    struct Keys {
        std::string key1, key2, user;
        std::vector<std::string> key3List;
    };
    auto keysOf = [&](user::UserNameSource who) {
        user::setUserNameSourceForTesting(who);
        Keys keys;
        CryptEngine e;
        EXPECT_TRUE(e.generateKey(keys.key1, q7::identity::diskSerialList().back()));
        EXPECT_TRUE(e.generateMsigKey(keys.key2, false));
        EXPECT_TRUE(e.generateUserKey(keys.user));
        EXPECT_TRUE(e.generateKey3List(keys.key3List));
        return keys;
    };
    const Keys a = keysOf(alice);
    const Keys b = keysOf(bob);
    EXPECT_NE(a.key1, b.key1);
    EXPECT_NE(a.key2, b.key2);
    EXPECT_NE(a.user, b.user);
    ASSERT_EQ(a.key3List.size(), 2u);
    ASSERT_EQ(b.key3List.size(), 2u);
    EXPECT_NE(a.key3List[0], b.key3List[0]);
    EXPECT_NE(a.key3List[1], b.key3List[1]);
}

TEST_F(Derivation, MachineSignatureKeyRawAndDerived) {
    q7test::installSystemFixture(home, "one_adapter");
    std::string raw;
    ASSERT_TRUE(engine.generateMsigKey(raw, true));
    EXPECT_EQ(raw, kOneAdapterSignature);
    if (!q7test::defaultKeyMaterial())
        return;
    std::string derived;
    ASSERT_TRUE(engine.generateMsigKey(derived, false));
    EXPECT_EQ(lowerHex(derived), kAliceMsigKey);
}

TEST_F(Derivation, Key3ListFollowsTheDiskList) {
    requireDefaults();
    q7test::installSystemFixture(home, "disks");
    ASSERT_TRUE(q7::identity::getHardDiskSerialNumber(false));
    std::vector<std::string> keys;
    ASSERT_TRUE(engine.generateKey3List(keys));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(lowerHex(keys[0]),
              "0104750a75047373020f09057276730277750501727a70750e0409027f71760d");
    EXPECT_EQ(lowerHex(keys[1]),
              "0602067e0e03737e020800727175010004720f75077671777502727770717903");
}

TEST_F(Derivation, Key3ListQueriesUsbDrivesWhenTheListIsEmpty) {
    requireDefaults();
    q7test::installSystemFixture(home, "disks_usb_only");
    ASSERT_FALSE(q7::identity::getHardDiskSerialNumber(false));
    std::vector<std::string> keys;
    ASSERT_TRUE(engine.generateKey3List(keys));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(lowerHex(keys[0]),
              "0402767e080171007c72067304767c73030601720470770c73030000710e0402");
}

TEST_F(Derivation, Key3ListFailsWithoutAnyDrive) {
    std::vector<std::string> keys = {"kept"};
    EXPECT_FALSE(engine.generateKey3List(keys));
    EXPECT_EQ(keys, std::vector<std::string>{"kept"});
}

TEST_F(Derivation, UnreadableUserNameFailsEveryKeyButTheUserKey) {
    q7test::installSystemFixture(home, "disks");
    ASSERT_TRUE(q7::identity::getHardDiskSerialNumber(false));
    q7test::installSystemFixture(home, "one_adapter");
    user::setUserNameSourceForTesting(noUser);

    std::string key = "kept";
    EXPECT_FALSE(engine.generateKey(key, u"seed"));
    EXPECT_FALSE(engine.generateDefaultKey(key));
    EXPECT_FALSE(engine.generateMsigKey(key, false));
    EXPECT_EQ(key, "kept");
    std::vector<std::string> keys;
    EXPECT_FALSE(engine.generateKey3List(keys));
    EXPECT_TRUE(keys.empty());

    std::string userKey = "old";
    EXPECT_TRUE(engine.generateUserKey(userKey));
    EXPECT_TRUE(userKey.empty());

    // The raw signature needs no user name.
    EXPECT_TRUE(engine.generateMsigKey(key, true));
    EXPECT_EQ(key, kOneAdapterSignature);
}

TEST(DerivationHelpers, InterleaveHalves) {
    struct Case {
        NativeString a, b, mixed;
    };
    const Case cases[] = {
        {u"x", u"y", u"xy"},  // both first halves are empty
        {u"", u"", u""},
        {u"", u"ab", u"ab"},
        {u"abcd", u"1234", u"ab12cd34"},
        {u"abc", u"12345", u"a12bc345"},
        {u"abcdef", u"1", u"abcdef1"},  // b = 0: B comes whole at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CryptEngine::interleaveHalves(c.a, c.b), c.mixed);
    }
}

TEST(DerivationHelpers, SwapPairs) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},         {"a", "a"},         {"ab", "ba"},
        {"abcd", "badc"}, {"abcde", "badce"}, {std::string("\0x\0", 3), std::string("x\0\0", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(CryptEngine::swapPairs(c.in), c.out);
}

TEST(DerivationHelpers, FoldKeyText) {
    std::string text(64, '\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i);
    const std::string folded = CryptEngine::foldKeyText(text);
    ASSERT_EQ(folded.size(), 32u);
    for (size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(static_cast<unsigned char>(folded[i]), (i ^ (i + 32)) & 0xFF) << i;
    }
    EXPECT_EQ(CryptEngine::foldKeyText("short"), "short");
    std::string forty(40, 'A');
    const std::string foldedForty = CryptEngine::foldKeyText(forty);
    EXPECT_EQ(foldedForty, std::string(8, '\0') + std::string(24, 'A'));
}

TEST_F(Derivation, NoKeyMaterialReachesTheLog) {
    q7::log::initializeLibraryLogging();
    std::string key;
    ASSERT_TRUE(engine.generateDefaultKey(key));
    CryptEngine bad;
    ASSERT_TRUE(bad.init(nullptr, std::string(8, 'k')));
    std::string out;
    bad.encrypt("abc", out);
    user::setUserNameSourceForTesting(noUser);
    engine.generateKey(out, u"seed");
    engine.generateUserKey(out);
    CryptEngine noDefault;
    noDefault.init(nullptr, "");

    const std::string log = q7test::loggedText(home);
    EXPECT_NE(log.find("Failed to encrypt data"), std::string::npos) << "the log was written";
    EXPECT_NE(log.find(" Failed in getting user name while generating key"), std::string::npos);
    EXPECT_NE(log.find("Error occured while getting key from user name 13"), std::string::npos);
    EXPECT_NE(log.find("Failed in key generation"), std::string::npos);
    const std::string constant = q7::settings::kAesConstant;
    for (const std::string& secret :
         {constant, CryptEngine::swapPairs(constant), std::string(q7::settings::kDefaultKeySeed),
          lowerHex(key), key}) {
        EXPECT_EQ(log.find(secret), std::string::npos);
    }
}

}  // namespace
