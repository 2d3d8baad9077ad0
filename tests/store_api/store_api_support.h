// Shared bits of the store interface tests: a throwaway home with the file logger at
// TRACE, the user "alice" and no processor brand (so that the known answers of
// tests/crypt/derivation_vectors.py hold for the fixture machines), references made and
// released through the interface, and the sqlite3 shell to look at the file from outside.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "crypt/crypt_engine.h"
#include "identity/fixture_tools.h"
#include "log/file_logger.h"
#include "platform/cpuid.h"
#include "platform/user_account.h"
#include "store/schema_sql.h"
#include "store/vlt_interface.h"
#include "store_keys/store_keys_support.h"
#include "support/command_output.h"
#include "support/test_env.h"

namespace q7storeapitest {

inline bool alice(std::string& out) {
    out = "alice";
    return true;
}
inline bool noBrand(std::string&) {
    return false;
}

struct RefFree {
    void operator()(VltRef* ref) const {
        EXPECT_EQ(vlt_freeLibRef(&ref), 0);
        EXPECT_EQ(ref, nullptr);
    }
};
using Ref = std::unique_ptr<VltRef, RefFree>;

// Runs statements with the sqlite3 shell on db; its output without the last line feeds.
inline std::string shell(const q7test::ThrowawayHome& home, const std::string& db,
                         const std::string& sql) {
    static int counter = 0;
    const std::string script = home.root() + "/shell" + std::to_string(counter++) + ".sql";
    q7test::writeText(script, sql + "\n");
    int status = -1;
    std::string out =
        q7test::commandOutput("sqlite3 -batch '" + db + "' < '" + script + "'", status);
    std::remove(script.c_str());
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return status == 0 ? out : "shell failed: " + out;
}

// The key set tests' base (alice, TRACE logging, sealing and key helpers), without a
// processor brand.
class StoreApiTest : public q7storetest::StoreKeysTest {
  public:
    void SetUp() override {
        StoreKeysTest::SetUp();
        q7::platform::cpuid::setBrandSourceForTesting(noBrand);
    }

    std::string localStore() const { return home.dataHome() + "/Zelbo/Vantu/vlt.db"; }
    std::string roamingStore() const { return home.configHome() + "/Zelbo/Vantu/vlt.db"; }
    void install(const std::string& fixture) { q7test::installSystemFixture(home, fixture); }
    void setSetting(const std::string& text) {
        ASSERT_TRUE(q7test::writeText(home.registryRoot() +
                                          "/HKEY_LOCAL_MACHINE/SOFTWARE/Zelbo/Identity/"
                                          "UserSpecificIdentity/Enabled",
                                      text));
    }

    static Ref open() {
        Ref ref(vlt_createLibRef());
        EXPECT_NE(ref, nullptr);
        return ref;
    }
    static int set(const std::string& key, const std::string& value,
                   const std::string& subDomain = "app") {
        Ref ref = open();
        return ref ? vlt_setValueForKey(ref.get(), "VRMT", subDomain.c_str(), key.c_str(),
                                        value.c_str())
                   : -100;
    }
    // Reads through the size protocol as the preferences manager does.
    static int get(const std::string& key, std::string& value,
                   const std::string& subDomain = "app") {
        Ref ref = open();
        if (!ref)
            return -100;
        size_t size = 0;
        int result =
            vlt_getValueForKey(ref.get(), "VRMT", subDomain.c_str(), key.c_str(), nullptr, &size);
        if (result != 0)
            return result;
        std::string buffer(size, 'x');
        char* data = buffer.data();
        result =
            vlt_getValueForKey(ref.get(), "VRMT", subDomain.c_str(), key.c_str(), &data, &size);
        if (result == 0)
            value = buffer.substr(0, buffer.find('\0'));
        return result;
    }
    // The value column of both tables for one key, as "v2|old".
    std::string rows(const std::string& key, const std::string& db = std::string()) const {
        const std::string path = db.empty() ? localStore() : db;
        return shell(home, path, "SELECT value FROM vlt_data_v2 WHERE key='" + key + "';") + "|" +
               shell(home, path, "SELECT value FROM vlt_data WHERE key='" + key + "';");
    }
    // Puts value into one or both tables from outside (the trigger aside).
    void plant(const std::string& key, const std::string& v2, const std::string& old) const {
        std::string sql = "DROP TRIGGER IF EXISTS Duplicate_from_DUP_to_VLT;";
        if (!v2.empty())
            sql += "INSERT OR REPLACE INTO vlt_data_v2 VALUES ('VRMT','app','" + key + "','" + v2 +
                   "');";
        if (!old.empty())
            sql += "INSERT OR REPLACE INTO vlt_data VALUES ('VRMT','app','" + key + "','" + old +
                   "');";
        sql += q7::store::kInsertTrigger;
        EXPECT_EQ(shell(home, localStore(), sql), "");
    }

    // The plain text under key, or "<closed>".
    static std::string openWith(const std::string& key, const std::string& cipher) {
        q7::crypt::CryptEngine engine;
        std::string plain;
        if (!engine.init(nullptr, key) || engine.decrypt(cipher, plain) != 0)
            return "<closed>";
        return plain;
    }
    std::string logText() const { return q7test::loggedText(home); }
};

}  // namespace q7storeapitest
