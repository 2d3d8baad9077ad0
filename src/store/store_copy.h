// Whole-store file work of the roaming move: a consistent copy of a store into a new file
// (SQLite's online backup, so that a hot journal left by a killed writer is rolled back
// first), written under a temporary name beside the destination, checked, synced and only
// then renamed into place; and the verdict on a file found at a store path. Paths are UTF-8
// and name regular files of the user (the caller checked them under the store locks).
#pragma once

#include <string>

namespace q7::store {

// Copies the store at source to destination, which must not exist. Nothing is left at
// destination or under a temporary name on failure (lastError tells why).
bool copyStoreToNewFile(const std::string& source, const std::string& destination);

enum class StoreVerdict {
    kSound,    // passes the integrity check and holds our data table
    kUnsound,  // empty, damaged, or no store of ours
    kUnknown,  // could not be judged now (busy, I/O, memory): to be left alone
};
StoreVerdict judgeStoreFile(const std::string& path);

// A new, unused name for a temporary file of path in its folder: the user's leftovers at
// such names are what platform::removeStaleTemporaries(path) removes.
std::string temporaryNameFor(const std::string& path);

}  // namespace q7::store
