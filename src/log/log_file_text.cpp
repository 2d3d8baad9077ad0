/*
 * Finds the log file and turns its bytes into UTF-8 lines. The whole file is read first, its first
 * two bytes choose the decoding, and both UTF-16 orders go through one helper, so the line
 * splitter sees only UTF-8. The caller's vector is swapped in last, which leaves it unchanged when
 * reading fails.
 */
#include "log/log_file_text.h"

#include "base/utf.h"
#include "log/log_target_default.h"
#include "platform/files.h"
#include "platform/temp_folder.h"

namespace q7::log {
namespace {

// from must not exceed bytes.size(), or the unsigned subtraction wraps; the callers pass 2 only
// after two mark bytes were found. An odd last byte is dropped.
std::string utf16ToUtf8(const std::string& bytes, size_t from, bool littleEndian) {
    NativeString text;
    text.reserve((bytes.size() - from) / 2);
    for (size_t i = from; i + 1 < bytes.size(); i += 2) {
        const unsigned lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
        const unsigned hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
        text.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return q7::base::toUtf8(text);
}

}  // namespace

bool logFilePath(std::string& out) {
    std::string folder;
    if (!q7::platform::perUserTempFolder(folder))
        return false;
    out = folder + "/" + q7::base::toUtf8(vantu::LogTargetDefault::kLogFileName);
    return true;
}

bool readLogLines(const std::string& path, std::vector<std::string>& lines) {
    // Only a regular file is read: a FIFO or a device at the name fails at once.
    q7::platform::File file;
    std::string bytes;
    if (!file.open(path, q7::platform::File::Access::Read, false) || !file.readAll(bytes))
        return false;
    const auto startsWith = [&bytes](unsigned char a, unsigned char b) {
        return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == a &&
               static_cast<unsigned char>(bytes[1]) == b;
    };
    std::string text;
    if (startsWith(0xFF, 0xFE)) {
        text = utf16ToUtf8(bytes, 2, true);
    } else if (startsWith(0xFE, 0xFF)) {
        text = utf16ToUtf8(bytes, 2, false);
    } else {
        text.swap(bytes);
    }
    std::vector<std::string> result;
    size_t from = 0;
    // "a\r\n\r\nb" gives "a", "" and "b". A lone CR or LF stays inside its line.
    for (size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
        result.push_back(text.substr(from, end - from));
    }
    // Text after the last CR LF still counts as a line, while a file ending in CR LF gets no extra
    // empty one.
    if (from < text.size())
        result.push_back(text.substr(from));
    lines.swap(result);
    return true;
}

}  // namespace q7::log
