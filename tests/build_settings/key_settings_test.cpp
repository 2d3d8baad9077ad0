// The key settings of the build: anything the key derivation cannot use stops the
// configuration with a clear message, and the message never shows the value itself. The
// configuration signing key: a release build refuses the repository's test keys, under any
// name, and every build states the fingerprint of the key it carries.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>

#include "config/local_config_key.h"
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

// CMake wraps long messages: every run of blanks and line ends reads as one blank.
std::string oneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank)
            out.push_back(c);
        else if (!out.empty() && out.back() != ' ')
            out.push_back(' ');
    }
    return out;
}

std::string keyFile(const std::string& name) {
    return Q7_TEST_SOURCE_DIR "/tests/config/keys/" + name;
}

std::string fingerprintOf(const std::string& file) {
    q7::config::ConfigPublicKey key;
    EXPECT_TRUE(q7::config::parseConfigKeyText(q7test::readText(file), key)) << file;
    return q7::config::configKeyFingerprint(key);
}

TEST(KeySettings, ReleaseBuildsRefuseTheRepositorysTestKeys) {
    q7test::ThrowawayHome home;
    const std::string copy = home.root() + "/deploy.pub";  // the test key under another name
    std::filesystem::copy_file(keyFile("test_public.key"), copy);
    const std::string truncated = home.root() + "/short.pub";
    ASSERT_TRUE(q7test::writeText(truncated, "modulus=ABCD\nexponent=11\n"));
    const std::string modulusLine = q7test::readText(keyFile("test_public.key")).substr(8, 40);

    struct Case {
        const char* name;
        std::string file;
        bool release;
        bool accepted;
        std::string says;  // in the output (the fingerprint when accepted with a key)
    };
    const Case cases[] = {
        {"suite build, test key", keyFile("test_public.key"), false, true,
         fingerprintOf(keyFile("test_public.key"))},
        {"suite build, no key", "", false, true, "Configuration signing key: none"},
        {"release, no key", "", true, true, "Configuration signing key: none"},
        {"release, the test key", keyFile("test_public.key"), true, false,
         keyFile("test_public.key") + " is a test key"},
        {"release, the test key's private file", keyFile("test_private.key"), true, false,
         "is a test key"},
        {"release, the second test key", keyFile("other_public.key"), true, false, "is a test key"},
        {"release, a copy of the test key", copy, true, false, copy + " is a test key"},
        {"release, a key of its own", "", true, true, ""},  // filled in below
        {"release, missing key file", home.root() + "/none.pub", true, false, "no file at"},
        {"release, a folder", home.root(), true, false, "no file at"},
        {"release, a short modulus", truncated, true, false, "expected a 3072-bit modulus"},
    };
    // A deployer's own key: made by keygen, so no private half is in the repository.
    const std::string own = home.root() + "/own.pub";
    int status = -1;
    const std::string keygen = q7test::commandOutput(
        "'" + std::filesystem::path(Q7_TEST_PREFS_HOST).parent_path().string() +
            "/sign-config' keygen '" + home.root() + "/own.key' '" + own + "'",
        status);
    ASSERT_EQ(status, 0) << keygen;

    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "release, a key of its own") {
            c.file = own;
            c.says = "Configuration signing key: " + own + " (SHA-256 " + fingerprintOf(own) + ")";
        }
        std::string definitions = "-DQ7_CONFIG_PUBLIC_KEY_FILE='" + c.file + "'";
        if (c.release)
            definitions += " -DQ7_RELEASE=ON";
        const Outcome outcome = checkSettings(definitions);
        EXPECT_EQ(outcome.status == 0, c.accepted) << outcome.output;
        EXPECT_NE(oneLine(outcome.output).find(c.says), std::string::npos) << outcome.output;
        // The refusal names the file, never its contents.
        EXPECT_EQ(outcome.output.find(modulusLine), std::string::npos) << outcome.output;
    }
}

}  // namespace
