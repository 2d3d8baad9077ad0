// Setting a damaged store aside instead of deleting it: the file at path becomes the newest
// set-aside copy, path + ".bad", and its "-journal", "-wal" and "-shm" companions move under
// the same name, so that its rows can still be recovered by hand and no left-over journal
// meets a new store. Older copies are kept as path + ".bad.1" to ".bad.4" with their
// companions (set_aside_copies.h); only a sixth costs the oldest. It happens only while
// nobody else holds the store open: the exclusive lock on path + ".lock" is tried without
// waiting, and when another connection holds it (in this process or another) nothing
// moves. Nothing of another user's is moved or removed: then the store stays where it is.
#pragma once

#include <string>
#include <vector>

#include "store/store_names.h"

// True when the path is free afterwards (also when nothing was there).
bool vld_setAsideStore(const std::string& path);

// The set-aside copies of the store at path that exist, newest first.
std::vector<std::string> vld_setAsideCopies(const std::string& path);
