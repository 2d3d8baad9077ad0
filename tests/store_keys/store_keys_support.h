// Shared bits of the key set, location and user key table tests: a throwaway home with the
// file logger at TRACE, a fixed user name and processor brand, and the log read back as
// (level, tag, message) lines, in order, from a cursor that hands out each line once.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypt/crypt_engine.h"
#include "identity/fixture_tools.h"
#include "log/file_logger.h"
#include "log/log_file_reader.h"
#include "platform/cpuid.h"
#include "platform/user_account.h"
#include "support/test_env.h"

namespace q7storetest {

struct LogLine {
    std::string level;  // "[TRACE]" ... "[FATAL]"
    std::string tag;
    std::string message;
    bool operator==(const LogLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LogLine& line) {
    return out << line.level << " " << line.tag << " " << line.message;
}

inline bool alice(std::string& out) {
    out = "alice";
    return true;
}
inline bool bob(std::string& out) {
    out = "bob";
    return true;
}
inline bool carol(std::string& out) {
    out = "carol";
    return true;
}
inline bool fixedBrand(std::string& out) {
    out = "Fixture CPU";
    return true;
}

class StoreKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        q7test::writeText(home.temp() + "/Kordo.trace", "");
        q7::platform::user::setUserNameSourceForTesting(alice);
        q7::platform::cpuid::setBrandSourceForTesting(fixedBrand);
        q7::log::initializeLibraryLogging();
        newLines();  // the start lines of the logger
    }
    void TearDown() override {
        q7::platform::user::setUserNameSourceForTesting(nullptr);
        q7::platform::cpuid::setBrandSourceForTesting(nullptr);
    }

    // The lines written since the last call.
    std::vector<LogLine> newLines() {
        const q7logtest::LogFile log = q7logtest::readLog(q7logtest::logPath(home));
        std::vector<LogLine> lines;
        for (size_t i = seen_; i < log.lines.size(); ++i) {
            const std::vector<std::string> fields = q7logtest::splitFields(log.lines[i]);
            if (fields.size() == 10)
                lines.push_back({fields[1], fields[5], fields[9]});
        }
        seen_ = log.lines.size();
        return lines;
    }

    // The lines since the last call that carry tag.
    std::vector<LogLine> newLinesOf(const std::string& tag) {
        std::vector<LogLine> lines;
        for (LogLine& line : newLines()) {
            if (line.tag == tag)
                lines.push_back(std::move(line));
        }
        return lines;
    }

    static std::string sealWith(const std::string& key, const std::string& plain) {
        q7::crypt::CryptEngine engine;
        std::string cipher;
        EXPECT_TRUE(engine.init(nullptr, key));
        EXPECT_EQ(engine.encrypt(plain, cipher), 0);
        return cipher;
    }
    static std::string openWith(const std::string& key, const std::string& cipher) {
        q7::crypt::CryptEngine engine;
        std::string plain;
        EXPECT_TRUE(engine.init(nullptr, key));
        EXPECT_EQ(engine.decrypt(cipher, plain), 0);
        return plain;
    }
    static std::string keyFor(const NativeString& seed) {
        q7::crypt::CryptEngine engine;
        std::string key;
        EXPECT_TRUE(engine.generateKey(key, seed));
        return key;
    }

    q7test::ThrowawayHome home;

  private:
    size_t seen_ = 0;
};

inline size_t countMessage(const std::vector<LogLine>& lines, const std::string& message) {
    size_t n = 0;
    for (const LogLine& line : lines) n += line.message == message ? 1 : 0;
    return n;
}

}  // namespace q7storetest
