// The text of a .prefs file as the document writer wrote it, changed for one property
// without a parse. Text in the writer's exact form for a flat preferences document (the
// declaration line, a `prefs` root, then one `property` a line that holds only a `key`
// attribute and a text that is not empty, or nothing) parses to that document, and the
// writer gives that document back byte for byte; so setting a property there (every
// property with the key, as the full write does) or appending a new one changes only those
// lines, and the result is what parsing, editing and writing the whole document gives. Any
// other text (another shape, escapes the writer does not make, characters XML cannot carry)
// is refused and left to the full write.
#pragma once

#include <string>
#include <string_view>

namespace q7::prefs {

// Sets the property key8 to value8 (both UTF-8 that XML can carry) in text itself; false,
// and text unchanged, when text is not in the writer's flat form.
bool setInWrittenText(std::string& text, std::string_view key8, std::string_view value8);

}  // namespace q7::prefs
