// No secret leaves the store: after a scenario of encrypted (and clear) preferences on a
// fixture machine with the user-specific identity setting on, no file anywhere in the home
// (logs, .prefs files, the store and its companions, temporary files) and no output of
// prefs-host holds a plain encrypted value, a seed, or any key of the key set or the user
// key, raw, in hex (either case) or in Base64.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crypt/crypt_engine.h"
#include "identity/disk_serials.h"
#include "identity/fixture_tools.h"
#include "platform/cpuid.h"
#include "platform/user_account.h"
#include "prefs/pref_cache_manager.h"
#include "prefs/secure_store.h"
#include "store/key_set.h"
#include "support/command_output.h"
#include "util/base64.h"

namespace {

bool alice(std::string& out) {
    out = "alice";
    return true;
}

std::string hex(const std::string& bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct Secret {
    std::string what;
    std::string text;
};

// Every form of a key that could show up in a text.
void addKey(std::vector<Secret>& secrets, const std::string& what, const std::string& key) {
    if (key.empty())
        return;
    std::string base64;
    ASSERT_TRUE(utilEncodeDataInBase64(reinterpret_cast<const unsigned char*>(key.data()),
                                       key.size(), base64));
    secrets.push_back({what + " raw", key});
    secrets.push_back({what + " hex", hex(key, false)});
    secrets.push_back({what + " HEX", hex(key, true)});
    secrets.push_back({what + " base64", base64});
}

// The bytes of every file below the home's root (the fixture machine's own facts aside), and
// the UTF-8 form of the UTF-16 log files.
std::vector<std::pair<std::string, std::string>> everyFile(const q7test::ThrowawayHome& home) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(home.root())) {
        if (entry.path().string().rfind(home.systemRoot(), 0) == 0)
            continue;
        if (entry.is_regular_file() && !entry.is_symlink())
            files.push_back({entry.path().string(), q7test::readText(entry.path().string())});
    }
    files.push_back({"logs as text", q7test::loggedText(home)});
    return files;
}

TEST(Secrets, NoKeySeedOrPlainValueLeavesTheStore) {
    q7test::ThrowawayHome home;
    q7test::writeText(home.temp() + "/Kordo.trace", "");  // the most verbose log
    q7::platform::user::setUserNameSourceForTesting(alice);
    q7test::installSystemFixture(home, "disks");
    q7test::installSystemFixture(home, "one_adapter");
    ASSERT_TRUE(q7test::writeText(
        home.registryRoot() + "/HKEY_LOCAL_MACHINE/SOFTWARE/Zelbo/Identity/UserSpecificIdentity/"
                              "Enabled",
        "1"));

    const std::vector<std::u16string> plain = {u"Plain-Secret-One", u"second s\u00E9cret",
                                               u"Third_Secret_Value"};
    {
        PrefCacheManager manager(q7::prefs::processSecureStore());
        // Three references: the user key table is made, filled, then read.
        for (int i = 0; i < 3; ++i) {
            std::u16string value;
            manager.copyValue(u"App", u"probe", u"", value, true, true);
            manager.clearPrefCache(u"App", true);
        }
        ASSERT_EQ(manager.setValue(u"App", u"one", plain[0], true, true, true), 1);
        manager.setPersonGuid(u"P");
        ASSERT_EQ(manager.setValue(u"App", u"two", plain[1], true, false, false), 1);
        ASSERT_EQ(manager.setValue(u"App", u"three", plain[2], true, false, true), 1);
        ASSERT_EQ(manager.setValue(u"App", u"visible", u"clear value", false, false, true), 1);
        ASSERT_EQ(manager.save(u"App", false), 1);
        ASSERT_EQ(manager.save(u"App", true), 1);
        manager.clearPrefCache(u"App", true);
        std::u16string value;
        ASSERT_EQ(manager.copyValue(u"App", u"one", u"", value, true, true), 1);
        EXPECT_EQ(value, plain[0]);
        ASSERT_EQ(manager.copyValue(u"App", u"two", u"", value, true, false), 1);
        EXPECT_EQ(value, plain[1]);
        // A failing write and a value no key opens add their error lines.
        ASSERT_EQ(q7test::writeText(home.root() + "/refuse.sql",
                                    "CREATE TRIGGER refuse BEFORE INSERT ON vlt_data_v2 WHEN "
                                    "NEW.key='default.refused' BEGIN SELECT RAISE(ABORT, 'no'); "
                                    "END;\n"),
                  true);
        int status = -1;
        q7test::commandOutput("sqlite3 -batch '" + home.configHome() + "/Zelbo/Vantu/vlt.db' < '" +
                                  home.root() + "/refuse.sql'",
                              status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(manager.setValue(u"App", u"refused", plain[0], true, true, true), -1);
    }
    int status = -1;
    const std::string hostOutput =
        q7test::commandOutput(std::string(Q7_TEST_PREFS_HOST) + " store", status);
    EXPECT_EQ(status, 0) << hostOutput;
    EXPECT_NE(hostOutput.find("user-specific identity: on"), std::string::npos) << hostOutput;

    std::vector<Secret> secrets;
    for (const std::u16string& value : plain)
        secrets.push_back({"plain value", q7::base::toUtf8(value)});
    const auto keys = q7::store::currentKeys();
    ASSERT_FALSE(keys->key2.empty());
    addKey(secrets, "key1", keys->key1);
    addKey(secrets, "key2", keys->key2);
    addKey(secrets, "default key", keys->defaultKey);
    for (size_t i = 0; i < keys->key3List.size(); ++i)
        addKey(secrets, "key3List[" + std::to_string(i) + "]", keys->key3List[i]);
    q7::crypt::CryptEngine engine;
    std::string userKey;
    ASSERT_TRUE(engine.generateUserKey(userKey));
    addKey(secrets, "user key", userKey);
    std::string signature;
    ASSERT_TRUE(engine.generateMsigKey(signature, true));
    secrets.push_back({"UIDB seed", signature});
    ASSERT_FALSE(q7::identity::diskSerialList().empty());
    secrets.push_back({"UIDA seed", q7::base::toUtf8(q7::identity::diskSerialList().back())});

    auto files = everyFile(home);
    files.push_back({"prefs-host output", hostOutput});
    size_t scanned = 0;
    for (const auto& [name, bytes] : files) {
        scanned += bytes.size();
        for (const Secret& secret : secrets) {
            EXPECT_EQ(bytes.find(secret.text), std::string::npos)
                << secret.what << " found in " << name;
        }
    }
    EXPECT_GT(scanned, 0u);
    EXPECT_NE(q7test::loggedText(home).find("Using Keys from user data table"), std::string::npos)
        << "the scenario reached the user key table";
    q7::platform::user::setUserNameSourceForTesting(nullptr);
}

}  // namespace
