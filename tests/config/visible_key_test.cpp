// Which configuration key a build carries is visible: prefs-host --version reads it from
// the library file it loads, and prefs-host config says why no configuration file was
// reported, with the check's status and its meaning.
#include <gtest/gtest.h>

#include <filesystem>

#include "build_settings.h"
#include "config/config_fixture.h"
#include "config/local_config_key.h"

namespace {

using q7test::configKeyFile;

std::string testKeyFingerprint() {
    q7::config::ConfigPublicKey key;
    EXPECT_TRUE(
        q7::config::parseConfigKeyText(q7test::readText(configKeyFile("test_public.key")), key));
    return q7::config::configKeyFingerprint(key);
}

// The value of the "name: " line of a tool's output, or empty.
std::string lineValue(const std::string& out, const std::string& name) {
    const std::string start = name + ": ";
    const size_t at = out.find("\n" + start);
    if (at == std::string::npos)
        return {};
    const size_t value = at + 1 + start.size();
    return out.substr(value, out.find('\n', value) - value);
}

TEST(PrefsHostVersion, ShowsTheLibraryAndTheKeyItCarries) {
    q7test::ThrowawayHome home;
    const q7test::HostRun run = q7test::runPrefsHost(home, {"--version"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("prefs-host ", 0), 0u) << run.out;
    EXPECT_TRUE(std::filesystem::equivalent(lineValue(run.out, "library"), Q7_TEST_LIBRARY))
        << run.out;
    EXPECT_EQ(lineValue(run.out, "version"), q7::settings::kBuildVersion);
    // The suite's build carries the test key.
    const std::string fingerprint = testKeyFingerprint();
    ASSERT_EQ(fingerprint.size(), 64u);
    EXPECT_EQ(lineValue(run.out, "configuration key"), "SHA-256 " + fingerprint);

    // --version stops before any verb is run or checked.
    EXPECT_EQ(q7test::runPrefsHost(home, {"--version", "no-such-verb"}).status, 0);
}

TEST(PrefsHostVersion, LibrariesWithoutBuildInformation) {
    q7test::ThrowawayHome home;
    struct Case {
        const char* name;
        std::string library;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"another extension", Q7_TEST_FAKE_EXTENSION, 1, "carries no build information"},
        {"no library there", home.root() + "/missing.so", 2, "cannot load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const q7test::HostRun run =
            q7test::runPrefsHost(home, {"--library", c.library, "--version"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("configuration key"), std::string::npos) << run.out;
    }
}

TEST(PrefsHostConfig, SaysWhyNoConfigurationFileIsReported) {
    struct Case {
        const char* name;
        void (*setUp)(const q7test::ThrowawayHome& home, const std::string& config);
        const char* reason;  // on stderr; empty: the file is reported
    };
    const Case cases[] = {
        {"no file", [](const q7test::ThrowawayHome&, const std::string&) {},
         "there is no configuration file"},
        {"no signature file",
         [](const q7test::ThrowawayHome&, const std::string& config) {
             q7test::writeText(config, "<config/>\n");
         },
         "the signature file beside the configuration file is missing or not XML"},
        {"changed after signing",
         [](const q7test::ThrowawayHome& home, const std::string& config) {
             q7test::writeText(config, "<config/>\n");
             q7test::signWith(home, config);
             q7test::writeByteAt(config, 2, 'X');
         },
         "status 6: the file's content differs from what was signed"},
        {"signed with another key",
         [](const q7test::ThrowawayHome& home, const std::string& config) {
             q7test::writeText(config, "<config/>\n");
             q7test::signWith(home, config, configKeyFile("other_private.key"));
         },
         "status 3: the signature does not decode to a valid message"},
        {"signed with the build's key",
         [](const q7test::ThrowawayHome& home, const std::string& config) {
             q7test::writeText(config, "<config/>\n");
             q7test::signWith(home, config);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q7test::ThrowawayHome home;
        const std::string config = home.programFiles() + "/Zelbo/Zelbo Skyloom/Q7Config.xml";
        c.setUp(home, config);
        const q7test::HostRun run = q7test::runPrefsHost(home, {"config"});
        EXPECT_EQ(run.status, 0) << run.err;
        if (*c.reason == '\0') {
            EXPECT_EQ(run.out, "<output>" + q7test::hostPath(config) + "</output>\n");
            EXPECT_EQ(run.err, "");
            continue;
        }
        EXPECT_EQ(run.out, "<output></output>\n");
        EXPECT_EQ(run.err.rfind("prefs-host: config: no signed configuration file: ", 0), 0u)
            << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

}  // namespace
