// The sampled digest: the plan for each size band, and the bytes that go into the MD5
// (whole file below 1 MiB, 4,096-byte chunks at the stride above, a short last chunk
// zero-filled), computed here from the file's bytes.
#include <gtest/gtest.h>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <random>

#include "config/config_fixture.h"
#include "config/local_config_digest.h"

namespace {

using namespace q7::config;

Md5Digest md5Of(const std::string& bytes) {
    Md5Digest digest;
    CryptoPP::Weak::MD5().CalculateDigest(
        digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return digest;
}

std::string randomBytes(size_t size) {
    std::mt19937 gen(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    return bytes;
}

// The chunks at the given offsets, each chunk bytes long, zero-filled past the end.
std::string chunksAt(const std::string& content, const std::vector<uint64_t>& offsets,
                     size_t chunk) {
    std::string out;
    for (uint64_t offset : offsets) {
        std::string piece = offset < content.size() ? content.substr(offset, chunk) : "";
        piece.resize(chunk, '\0');
        out += piece;
    }
    return out;
}

TEST(LocalConfigSampling, PlanForEachSizeBand) {
    struct Case {
        uint64_t size, stride, chunk, count;
    };
    const Case cases[] = {
        {1, 1, 1, 1},
        {1048575, 1048575, 1048575, 1},
        {1048576, 102400, 4096, 11},
        {10485759, 102400, 4096, 103},
        {10485760, 1024000, 4096, 11},
        {104857599, 1024000, 4096, 103},
        {104857600, 10240000, 4096, 11},
        {1073741824, 10240000, 4096, 105},
        {1ull << 40, 10240000, 4096, 107375},
    };
    for (const Case& c : cases) {
        const SamplePlan plan = samplePlan(c.size);
        EXPECT_EQ(plan.stride, c.stride) << c.size;
        EXPECT_EQ(plan.chunk, c.chunk) << c.size;
        EXPECT_EQ(plan.count, c.count) << c.size;
    }
}

class LocalConfigDigest : public ::testing::Test {
  protected:
    Md5Digest digestOf(const std::string& content) {
        EXPECT_TRUE(q7test::writeText(path, content));
        Md5Digest digest{};
        uint64_t size = 0;
        EXPECT_EQ(sampledFileDigest(path, digest, size), DigestOutcome::Done);
        EXPECT_EQ(size, content.size());
        return digest;
    }

    q7test::ThrowawayHome home;
    const std::string path = home.root() + "/Q7Config.xml";
};

TEST_F(LocalConfigDigest, JustBelowOneMebibyteIsHashedWhole) {
    const std::string content = randomBytes(1048575);
    EXPECT_EQ(digestOf(content), md5Of(content));
}

TEST_F(LocalConfigDigest, OneMebibyteIsElevenChunks) {
    const std::string content = randomBytes(1048576);
    std::vector<uint64_t> offsets;
    for (uint64_t i = 0; i <= 10; ++i) offsets.push_back(i * 102400);
    EXPECT_EQ(offsets.back(), 1024000u);
    EXPECT_EQ(digestOf(content), md5Of(chunksAt(content, offsets, 4096)));
}

TEST_F(LocalConfigDigest, ShortLastChunkIsZeroFilled) {
    // 1,126,410 bytes: 12 chunks, the last one holds 10 bytes of the file.
    const std::string content = randomBytes(1126410);
    std::vector<uint64_t> offsets;
    for (uint64_t i = 0; i <= 11; ++i) offsets.push_back(i * 102400);
    EXPECT_EQ(digestOf(content), md5Of(chunksAt(content, offsets, 4096)));
}

TEST_F(LocalConfigDigest, MissingAndEmptyFiles) {
    Md5Digest digest{};
    uint64_t size = 0;
    EXPECT_EQ(sampledFileDigest(path, digest, size), DigestOutcome::CannotOpen);
    ASSERT_TRUE(q7test::writeText(path, ""));
    EXPECT_EQ(sampledFileDigest(path, digest, size), DigestOutcome::EmptyFile);
}

TEST_F(LocalConfigDigest, LargeSparseFilesReadOnlyTheirSamples) {
    // 1 GiB of hole: the digest is the MD5 of 105 chunks (the first one starting with the
    // text makeSparseFile writes), which a whole read would take seconds to reach.
    q7test::makeSparseFile(path, 1073741824);
    Md5Digest digest{};
    uint64_t size = 0;
    ASSERT_EQ(sampledFileDigest(path, digest, size), DigestOutcome::Done);
    std::string expected(105 * 4096, '\0');
    expected.replace(0, 9, "<config/>");
    EXPECT_EQ(digest, md5Of(expected));
}

}  // namespace
