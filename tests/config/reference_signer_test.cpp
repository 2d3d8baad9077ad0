// Independence: signatures made by the reference script (tests/config/pssr_reference.py,
// written from the encoding alone) pass the library's check, and sign-config's signatures
// pass the script's verifier, for a whole-file digest and for sampled ones.
#include <gtest/gtest.h>

#include "base/utf.h"
#include "config/config_fixture.h"
#include "config/local_config_check.h"
#include "config/local_config_key.h"

namespace {

using namespace q7::config;

struct Sample {
    const char* name;
    uint64_t size;
};
// A small file, a sampled one, one whose last chunk is short, one of the second stride.
const Sample kSamples[] = {{"small", 5000},
                           {"sampled", 2097152},
                           {"short last chunk", 1126410},
                           {"second band", 12000000}};

class ReferenceSigner : public ::testing::Test {
  protected:
    void makeConfig(uint64_t size) {
        std::filesystem::remove(q7test::signatureFileOf(config));
        q7test::makeSparseFile(config, size);
        // Some content in several chunks, so a wrong offset shows.
        for (uint64_t at = 0; at < size; at += 99991) q7test::writeByteAt(config, at, 'Z');
    }
    std::string referenceVerify() {
        const q7test::ToolRun run = q7test::referenceRun(
            home, {"verify", q7test::configKeyFile("test_public.key"), config});
        EXPECT_EQ(run.status, 0) << "python3 is needed for this test: " << run.err;
        return run.out;
    }

    q7test::ThrowawayHome home;
    const std::string config = home.root() + "/Q7Config.xml";
    ConfigPublicKey key;
};

TEST_F(ReferenceSigner, ItsSignaturesPassTheLibrarysCheck) {
    ASSERT_TRUE(
        parseConfigKeyText(q7test::readText(q7test::configKeyFile("test_public.key")), key));
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.name);
        makeConfig(s.size);
        const q7test::ToolRun run =
            q7test::referenceRun(home, {"sign", q7test::configKeyFile("test_private.key"), config});
        ASSERT_EQ(run.status, 0) << "python3 is needed for this test: " << run.err;
        const LocalConfigOutcome outcome = checkLocalConfig(q7::base::toNative(config), key);
        EXPECT_TRUE(outcome.signatureFileRead);
        EXPECT_EQ(outcome.status, kSignatureValid);
    }
}

TEST_F(ReferenceSigner, SignConfigSignaturesPassItsVerifier) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.name);
        makeConfig(s.size);
        q7test::signWith(home, config);
        EXPECT_EQ(referenceVerify(), "0\n");
        // The verifier is not blind: a change in the first chunk is caught.
        q7test::writeByteAt(config, 1, 'Y');
        EXPECT_EQ(referenceVerify(), "6\n");
    }
}

}  // namespace
