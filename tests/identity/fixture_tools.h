// Helpers for the identity and crypt tests: install a fixture system root from
// tests/fixtures/identity/<name> (with the shared pci.ids), run a scenario in a child
// process so that process-wide state starts fresh, and collect what the file logger wrote.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/utf.h"
#include "support/test_env.h"

namespace q7test {

// Copies the fixture tree into the throwaway home's system root (links kept as links).
inline void installSystemFixture(const ThrowawayHome& home, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(Q7_TEST_FIXTURES) / "identity" / name;
    fs::copy(source, home.systemRoot(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                 fs::copy_options::overwrite_existing);
    const fs::path ids = fs::path(home.systemRoot()) / "usr/share/misc";
    fs::create_directories(ids);
    fs::copy_file(fs::path(Q7_TEST_FIXTURES) / "identity" / "pci.ids", ids / "pci.ids",
                  fs::copy_options::overwrite_existing);
}

// Everything the logger wrote under the throwaway temp folder, as UTF-8 (log files are
// UTF-16LE with a byte-order mark; other files are taken as they are).
inline std::string loggedText(const ThrowawayHome& home) {
    namespace fs = std::filesystem;
    std::string text;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(home.temp(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        const std::string bytes = readText(it->path().string());
        if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
            std::u16string wide;
            for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
                wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8);
            }
            // Zero units would end the conversion early; logs hold none but be safe.
            for (char16_t& c : wide) {
                if (c == 0)
                    c = u' ';
            }
            text += q7::base::toUtf8(wide);
        } else {
            text += bytes;
        }
    }
    return text;
}

}  // namespace q7test
