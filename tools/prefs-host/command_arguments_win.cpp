#include <windows.h>

#include <shellapi.h>

#include <memory>

#include "base/utf.h"
#include "command_arguments.h"

namespace prefshost {

std::vector<std::string> commandArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> owned(wide, &LocalFree);
    std::vector<std::string> words;
    for (int i = 1; i < count; ++i)
        words.push_back(q7::base::toUtf8(reinterpret_cast<const char16_t*>(wide[i])));
    return words;
}

}  // namespace prefshost
