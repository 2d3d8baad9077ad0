// The key settings of the build: anything the key derivation cannot use stops the
// configuration with a clear message, and the message never shows the value itself.
#include <gtest/gtest.h>
#include <string>

#include "support/command_output.h"
#include "support/test_env.h"

namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs the settings checks alone, in CMake's script mode, with the given definitions.
Outcome checkSettings(const std::string& definitions) {
    Outcome outcome;
    outcome.output = q7test::commandOutput(
        "cmake " + definitions + " -P '" Q7_TEST_SOURCE_DIR "/cmake/Settings.cmake'",
        outcome.status);
    return outcome;
}

TEST(KeySettings, OnlyUsableKeyMaterialConfigures) {
    q7test::ThrowawayHome home;
    struct Case {
        const char* name;
        std::string definitions;
        bool accepted;
        const char* setting;  // named in the refusal
    };
    const Case cases[] = {
        {"defaults", "", true, ""},
        {"another 24-character constant", "-DQ7_AES_CONSTANT=abcdefghijklmnopqrstuvwx", true, ""},
        {"largest seed", "-DQ7_DEFAULT_KEY_SEED=2147483647", true, ""},
        {"smallest seed", "-DQ7_DEFAULT_KEY_SEED=1000000000", true, ""},
        {"17-character constant", "-DQ7_AES_CONSTANT=abcdefghijklmnopq", false, "Q7_AES_CONSTANT"},
        {"25-character constant", "-DQ7_AES_CONSTANT=abcdefghijklmnopqrstuvwxy", false,
         "Q7_AES_CONSTANT"},
        {"empty constant", "-DQ7_AES_CONSTANT=", false, "Q7_AES_CONSTANT"},
        {"non-ASCII constant", "-DQ7_AES_CONSTANT=abcdefghijklmnopqrstuv\xC3\xA9", false,
         "Q7_AES_CONSTANT"},
        {"constant with a quote", "-DQ7_AES_CONSTANT='abcdefghijklmnopqrstuvw\"'", false,
         "Q7_AES_CONSTANT"},
        {"two-digit seed", "-DQ7_DEFAULT_KEY_SEED=12", false, "Q7_DEFAULT_KEY_SEED"},
        {"eleven-digit seed", "-DQ7_DEFAULT_KEY_SEED=12345678901", false, "Q7_DEFAULT_KEY_SEED"},
        {"seed past 32 bits", "-DQ7_DEFAULT_KEY_SEED=2147483648", false, "Q7_DEFAULT_KEY_SEED"},
        {"seed with a leading zero", "-DQ7_DEFAULT_KEY_SEED=0123456789", false,
         "Q7_DEFAULT_KEY_SEED"},
        {"seed with a sign", "-DQ7_DEFAULT_KEY_SEED=-123456789", false, "Q7_DEFAULT_KEY_SEED"},
        {"seed with letters", "-DQ7_DEFAULT_KEY_SEED=12345abcde", false, "Q7_DEFAULT_KEY_SEED"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = checkSettings(c.definitions);
        if (c.accepted) {
            EXPECT_EQ(outcome.status, 0) << c.name << "\n" << outcome.output;
            continue;
        }
        EXPECT_NE(outcome.status, 0) << c.name;
        EXPECT_NE(outcome.output.find(c.setting), std::string::npos) << c.name << outcome.output;
        const std::string value = c.definitions.substr(c.definitions.find('=') + 1);
        if (value.size() > 3) {
            EXPECT_EQ(outcome.output.find(value), std::string::npos) << c.name;
        }
    }
}

}  // namespace
