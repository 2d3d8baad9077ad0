#include "build_info.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace prefshost {
namespace {

constexpr std::string_view kMarker = "Q7PREFS-BUILD-INFO ";
constexpr size_t kLongestText = 256;  // far more than a build information text needs
constexpr size_t kChunk = 1 << 20;

// The value of "name=" in the text, up to the next blank.
std::string field(std::string_view text, std::string_view name) {
    const std::string key = " " + std::string(name) + "=";
    const size_t at = (" " + std::string(text)).find(key);
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size() - 1;
    return std::string(text.substr(start, text.find(' ', start) - start));
}

// The text after the marker up to its terminating zero byte; the file is read in chunks
// that overlap by a whole text, so a text across a chunk border is found too.
bool findText(std::ifstream& file, std::string& out) {
    std::string window;
    std::string chunk(kChunk, '\0');
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        window.append(chunk.data(), static_cast<size_t>(file.gcount()));
        size_t at = window.find(kMarker);
        while (at != std::string::npos) {
            const size_t end = window.find('\0', at);
            if (end != std::string::npos) {
                out = window.substr(at + kMarker.size(), end - at - kMarker.size());
                return true;
            }
            if (window.size() - at > kLongestText)  // no terminator: not our text
                at = window.find(kMarker, at + 1);
            else
                break;  // the rest is in the next chunk
        }
        const size_t keep =
            at != std::string::npos ? window.size() - at : std::min(window.size(), kMarker.size());
        window.erase(0, window.size() - keep);
    }
    return false;
}

}  // namespace

bool readBuildInfo(const std::string& libraryFile, LibraryBuildInfo& out, std::string& problem) {
    std::ifstream file(libraryFile, std::ios::binary);
    if (!file) {
        problem = "cannot read " + libraryFile;
        return false;
    }
    std::string text;
    if (!findText(file, text)) {
        problem = libraryFile + " carries no build information (not a q7prefs library?)";
        return false;
    }
    LibraryBuildInfo info;
    info.version = field(text, "version");
    const std::string key = field(text, "configuration-key");
    constexpr std::string_view kSha256 = "sha256:";
    if (key.rfind(kSha256, 0) == 0) {
        info.keyFingerprint = key.substr(kSha256.size());
    } else if (key != "none") {
        problem = libraryFile + " carries unreadable build information: " + text;
        return false;
    }
    if (info.version.empty()) {
        problem = libraryFile + " carries unreadable build information: " + text;
        return false;
    }
    out = std::move(info);
    return true;
}

void printBuildInfo(std::ostream& out, const LibraryBuildInfo& info) {
    out << "version: " << info.version << "\n";
    if (info.keyFingerprint.empty()) {
        out << "configuration key: no key\n";
    } else {
        out << "configuration key: SHA-256 " << info.keyFingerprint << "\n";
    }
}

}  // namespace prefshost
