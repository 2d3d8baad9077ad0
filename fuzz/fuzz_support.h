// What the fuzz targets share: one throwaway home per process (every root the library reads
// points into it), the split of an input into records, and the ways bytes become host text
// or files of a fixture tree. A failed check aborts, so libFuzzer and the replay driver
// both report it with the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/native_string.h"
#include "support/test_env.h"

namespace q7fuzz {

// The process's throwaway home, made on first use, removed at exit.
const q7test::ThrowawayHome& home();

// The record separator of multi-part inputs (ASCII RS).
inline constexpr char kRecordSeparator = '\x1e';

// Splits the input at each separator into at most maxRecords records (the last keeps the
// rest, separators included). An empty input is one empty record.
std::vector<std::string_view> records(const uint8_t* data, size_t size, size_t maxRecords);

// Bytes as host text: UTF-8 (malformed sequences become U+FFFD, a NUL ends it) or, with
// raw, little-endian 16-bit units taken as they are, lone surrogates included (an odd last
// byte is dropped).
NativeString hostText(std::string_view bytes, bool raw);

// Writes bytes to path (parents made); false when it cannot.
bool putFile(const std::string& path, std::string_view bytes);
// Removes the file or the whole tree at path; a missing one is fine.
void removePath(const std::string& path);

// Aborts with the message when ok is false.
void check(bool ok, const char* what);

}  // namespace q7fuzz
