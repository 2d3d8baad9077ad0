/*
 * Turns one fuzz input into records, host text and files under a shared home; the records are
 * views into the input buffer, so they must not outlive it.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/utf.h"

namespace q7fuzz {

const q7test::ThrowawayHome& home() {
    static const q7test::ThrowawayHome instance;
    return instance;
}

std::vector<std::string_view> records(const uint8_t* data, size_t size, size_t maxRecords) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> out;
    // Leaves room for the final push: with maxRecords 2, "a RS b RS c" gives "a" and "b RS c", and
    // a limit of 0 or 1 still gives one record.
    while (out.size() + 1 < maxRecords) {
        const size_t cut = rest.find(kRecordSeparator);
        if (cut == std::string_view::npos)
            break;
        out.push_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);
    }
    out.push_back(rest);
    return out;
}

NativeString hostText(std::string_view bytes, bool raw) {
    if (!raw)
        return q7::base::toNative(bytes);
    NativeString text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Low byte first, so 3D D8 becomes 0xD83D; the unsigned casts stop a byte from 0x80 up
        // sign-extending over the other half.
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

bool putFile(const std::string& path, std::string_view bytes) {
    return q7test::writeText(path, std::string(bytes));
}

void removePath(const std::string& path) {
    std::error_code ec;
    // With ec, a failed removal does not throw.
    std::filesystem::remove_all(path, ec);
}

void check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace q7fuzz
