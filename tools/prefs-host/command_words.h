// Splits a verb command line into words: blanks separate words, a pair of double quotes
// groups blanks into one word ("" is an empty word). There are no escapes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prefshost {

// False when a quote is left open (words then holds no useful result).
bool splitCommandWords(std::string_view line, std::vector<std::string>& words);

}  // namespace prefshost
