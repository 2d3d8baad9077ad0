// The log file read back as text, for tools: where the file logger writes it ("Kordo.log"
// in the per-user temp folder) and its lines in UTF-8. The byte-order mark tells UTF-16LE
// from UTF-16BE; a file without one (an old log) is taken as UTF-8. Lines end at CR LF.
#pragma once

#include <string>
#include <vector>

namespace q7::log {

bool logFilePath(std::string& out);

// False (lines untouched) when the file cannot be read.
bool readLogLines(const std::string& path, std::vector<std::string>& lines);

}  // namespace q7::log
