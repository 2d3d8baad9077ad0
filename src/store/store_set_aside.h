// Setting a damaged store aside instead of deleting it: the file at path becomes
// path + ".bad" (replacing an older one) and its "-journal", "-wal" and "-shm" companions
// move under the same suffix, so that its rows can still be recovered by hand and no
// left-over journal meets a new store. It happens only while nobody else holds the store
// open: the exclusive lock on path + ".lock" is tried without waiting, and when another
// connection holds it (in this process or another) nothing moves.
#pragma once

#include <string>

// True when the path is free afterwards (also when nothing was there).
bool vld_setAsideStore(const std::string& path);

// The lock file beside a store.
std::string vld_lockPathFor(const std::string& path);
