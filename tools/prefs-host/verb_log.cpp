// log [--tail N]: prints the extension's log file as UTF-8 text (only its last N lines
// with --tail).
#include <charconv>
#include <cstdint>
#include <iostream>

#include "log/log_file_text.h"
#include "verbs.h"

namespace prefshost {
namespace {

bool parseCount(const std::string& text, size_t& out) {
    size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

VerbStatus runLog(Session& session, const std::vector<std::string>& args) {
    size_t tail = SIZE_MAX;
    if (!args.empty()) {
        const bool joined = args.size() == 1 && args[0].rfind("--tail=", 0) == 0;
        const bool separate = args.size() == 2 && args[0] == "--tail";
        if (!(joined || separate) || !parseCount(joined ? args[0].substr(7) : args[1], tail)) {
            return VerbStatus::Usage;
        }
    }
    std::string path;
    std::vector<std::string> lines;
    if (!q7::log::logFilePath(path) || !q7::log::readLogLines(path, lines)) {
        std::cerr << "prefs-host: cannot read the log file" << (path.empty() ? "" : " ") << path
                  << "\n";
        session.noteFailure();
        return VerbStatus::Done;
    }
    const size_t first = lines.size() > tail ? lines.size() - tail : 0;
    std::string text;
    for (size_t i = first; i < lines.size(); ++i) {
        if (i > first)
            text += '\n';
        text += lines[i];
    }
    if (first < lines.size())
        session.print(text);
    return VerbStatus::Done;
}

const VerbRegistration kLog{{"log", "log [--tail N]",
                             "Prints the extension's log file (the last N lines with --tail).", 0,
                             2, runLog}};

}  // namespace
}  // namespace prefshost
