#include "config/local_config_digest.h"

#include <algorithm>
#include <cstring>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include "platform/files.h"

namespace q7::config {
namespace {

constexpr uint64_t kWholeFileLimit = 1048576;
constexpr uint64_t kSampleChunk = 4096;
// Whole-file chunks are read through a buffer of this size.
constexpr size_t kReadPiece = 65536;

}  // namespace

SamplePlan samplePlan(uint64_t size) {
    if (size < kWholeFileLimit)
        return {size, size, 1};
    uint64_t stride = 10240000;
    if (size < 10485760)
        stride = 102400;
    else if (size < 104857600)
        stride = 1024000;
    return {stride, kSampleChunk, size / stride + 1};
}

DigestOutcome sampledFileDigest(const std::string& path, Md5Digest& digest, uint64_t& size) {
    // The file may be a link the user made to it: sampling follows it.
    platform::File reader;
    if (!reader.open(path, platform::File::Access::Read, false,
                     platform::File::FinalLink::kFollow) ||
        !reader.size(size))
        return DigestOutcome::CannotOpen;
    if (size == 0)
        return DigestOutcome::EmptyFile;
    const SamplePlan plan = samplePlan(size);
    CryptoPP::Weak::MD5 md5;
    unsigned char buffer[kReadPiece];
    for (uint64_t i = 0; i < plan.count; ++i) {
        const uint64_t start = i * plan.stride;
        bool atEnd = false;
        for (uint64_t done = 0; done < plan.chunk;) {
            const size_t want =
                static_cast<size_t>(std::min<uint64_t>(kReadPiece, plan.chunk - done));
            size_t got = 0;
            if (!atEnd) {
                const ssize_t n = reader.readAt(buffer, want, start + done);
                if (n < 0)
                    return DigestOutcome::ReadError;
                got = static_cast<size_t>(n);
                atEnd = got < want;
            }
            // The part of a chunk beyond the end of the file counts as zero bytes.
            std::memset(buffer + got, 0, want - got);
            md5.Update(buffer, want);
            done += want;
        }
    }
    md5.Final(digest.data());
    return DigestOutcome::Done;
}

Md5Digest bytesDigest(std::string_view bytes) {
    Md5Digest digest;
    CryptoPP::Weak::MD5 md5;
    md5.CalculateDigest(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                        bytes.size());
    return digest;
}

}  // namespace q7::config
