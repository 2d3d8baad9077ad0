// sign-config as deployers run it: help, usage errors, keys that are never overwritten,
// file modes, and verify's status lines and exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include "config/config_fixture.h"

namespace {

using q7test::configKeyFile;
using q7test::signConfig;
using q7test::ToolRun;

std::string sha256Hex(const std::string& bytes) {
    std::string digest;
    CryptoPP::SHA256 hash;
    CryptoPP::StringSource source(
        bytes, true,
        new CryptoPP::HashFilter(
            hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest), false)));
    return digest;
}

// verify's second line: the status and its meaning.
std::string statusLine(const std::string& out) {
    return out.substr(out.find('\n') + 1);
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(SignConfigTool, HelpAndUsageErrors) {
    q7test::ThrowawayHome home;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"keygen", "--help"},
                                                 {"sign", "-h"},
                                                 {"verify", "--help"}}) {
        const ToolRun run = signConfig(home, args);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("sign-config keygen"), std::string::npos);
        EXPECT_NE(run.out.find("1 MiB"), std::string::npos);
    }
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "no verb given"},
        {{"frobnicate"}, "unknown verb"},
        {{"sign", "only-one"}, "sign takes a key file and a configuration file"},
        {{"verify", "a", "b", "c"}, "verify takes"},
        {{"keygen", "a"}, "keygen takes a private and a public key file"},
        {{"keygen", "--exponent"}, "--exponent needs a value"},
        {{"keygen", "--exponent=x", "a", "b"}, "the exponent must be a number"},
        {{"sign", "--fast", "a", "b"}, "unknown option --fast"},
    };
    for (const Case& c : cases) {
        const ToolRun run = signConfig(home, c.args);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Usage:"), std::string::npos);
    }
}

TEST(SignConfigTool, KeygenSignVerify) {
    q7test::ThrowawayHome home;
    const std::string priv = home.root() + "/deploy.key";
    const std::string pub = home.root() + "/deploy.pub";
    const std::string config = home.root() + "/Q7Config.xml";
    ToolRun run = signConfig(home, {"keygen", "--exponent", "4", priv, pub});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("odd number from 3 to 255"), std::string::npos) << run.err;
    EXPECT_FALSE(q7test::exists(priv));

    run = signConfig(home, {"keygen", "--exponent=3", priv, pub});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(modeOf(priv), 0600u);
    EXPECT_EQ(modeOf(pub), 0644u);
    const std::string keyText = q7test::readText(priv);
    EXPECT_NE(q7test::readText(pub).find("exponent=03\n"), std::string::npos);

    // Existing keys are kept as they are.
    run = signConfig(home, {"keygen", priv, home.root() + "/other.pub"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("already exists"), std::string::npos);
    EXPECT_EQ(q7test::readText(priv), keyText);
    EXPECT_FALSE(q7test::exists(home.root() + "/other.pub"));

    ASSERT_TRUE(q7test::writeText(config, "<config/>\n"));
    run = signConfig(home, {"sign", priv, config});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(modeOf(home.root() + "/Q7Config.sig"), 0644u);
    run = signConfig(home, {"verify", pub, config});
    EXPECT_EQ(run.status, 0);
    // The key it used, by the SHA-256 of the public key file (what sha256sum prints).
    EXPECT_EQ(run.out, "key: SHA-256 " + sha256Hex(q7test::readText(pub)) + " (" + pub +
                           ")\nstatus 0: the signature is valid and the file matches it\n");
    // The private key file holds the public lines too.
    EXPECT_EQ(signConfig(home, {"verify", priv, config}).status, 0);
    // The key this build was not given rejects it.
    run = signConfig(home, {"verify", configKeyFile("test_public.key"), config});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(statusLine(run.out).rfind("status 3: ", 0), 0u) << run.out;
    EXPECT_EQ(
        run.out.rfind(
            "key: SHA-256 " + sha256Hex(q7test::readText(configKeyFile("test_public.key"))), 0),
        0u)
        << run.out;

    ASSERT_TRUE(q7test::writeText(config, "<config/>!\n"));
    run = signConfig(home, {"verify", pub, config});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(statusLine(run.out).rfind("status 5: ", 0), 0u) << run.out;
}

TEST(SignConfigTool, ClearErrorsForBadInputs) {
    q7test::ThrowawayHome home;
    const std::string config = home.root() + "/Q7Config.xml";
    const std::string priv = configKeyFile("test_private.key");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    ASSERT_TRUE(q7test::writeText(home.root() + "/empty.xml", ""));
    ASSERT_TRUE(q7test::writeText(home.root() + "/a.sig", "x"));
    ASSERT_TRUE(q7test::writeText(home.root() + "/unsigned.xml", "<config/>"));
    const Case cases[] = {
        {{"sign", priv, config}, "cannot read"},
        {{"sign", priv, home.root() + "/empty.xml"}, "is empty"},
        {{"sign", priv, home.root() + "/a.sig"}, "would replace the file itself"},
        {{"sign", configKeyFile("test_public.key"), home.root() + "/unsigned.xml"},
         "not a private key file"},
        {{"sign", home.root() + "/missing.key", home.root() + "/unsigned.xml"},
         "cannot read the key file"},
        {{"verify", configKeyFile("test_public.key"), home.root() + "/unsigned.xml"},
         "cannot read " + home.root() + "/unsigned.sig as XML"},
    };
    for (const Case& c : cases) {
        const ToolRun run = signConfig(home, c.args);
        EXPECT_EQ(run.status, 1) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_FALSE(q7test::exists(home.root() + "/empty.sig"));
    EXPECT_EQ(q7test::readText(home.root() + "/a.sig"), "x");
}

}  // namespace
