// The sampled MD5 digest of a configuration file. Below 1,048,576 bytes the whole file is
// one chunk; larger files are sampled as 4,096-byte chunks at a stride that grows with the
// size (102,400 / 1,024,000 / 10,240,000 bytes below 10 MB / 100 MB / above), count =
// size / stride + 1. The digest is the MD5 of the chunks one after another, a chunk that
// runs past the end of the file zero-filled. Only the sampled ranges are read, and they are
// hashed as they come, so memory stays at one small buffer whatever the file size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace q7::config {

using Md5Digest = std::array<unsigned char, 16>;

struct SamplePlan {
    uint64_t stride = 0;
    uint64_t chunk = 0;
    uint64_t count = 0;
};

// The plan for a file of size bytes (size > 0).
SamplePlan samplePlan(uint64_t size);

enum class DigestOutcome { Done, CannotOpen, EmptyFile, ReadError };

// Digest of the file at path (UTF-8) with the plan of its size; size receives the size.
DigestOutcome sampledFileDigest(const std::string& path, Md5Digest& digest, uint64_t& size);

// MD5 of bytes in memory.
Md5Digest bytesDigest(std::string_view bytes);

}  // namespace q7::config
