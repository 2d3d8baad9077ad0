// The set-aside copies of a damaged file, kept as log files are: the newest is
// "<file>.bad", older ones "<file>.bad.1" to "<file>.bad.4", each with its companions
// (names that share the copy's name plus a suffix, such as a database's "-journal").
// makeRoomForSetAside frees the newest name by moving each older copy one age up; only a
// sixth copy costs the oldest. Nothing is followed through a link, and an entry of another
// user at any of these names is never moved or removed: the rotation stops before its first
// step and says which name stood in the way. Callers hold the lock that every writer of
// these names takes.
#pragma once

#include <string>
#include <vector>

namespace q7::util {

inline constexpr int kSetAsideCopies = 5;

// The name of the set-aside copy of path of the given age (0 newest, 4 oldest).
std::string setAsideName(const std::string& path, int age);

// The names of the copies of path that exist, newest first (a copy counts when its file or
// one of its companions is there).
std::vector<std::string> existingSetAsideCopies(const std::string& path,
                                                const std::vector<std::string>& companions);

// Frees setAsideName(path, 0) and its companions. False, with why naming the entry in the
// way, when a name holds something of another user, an entry whose owner cannot be told, or
// an oldest copy that cannot be removed; nothing has moved then. A move that fails half
// way also answers false: what moved keeps its newer name, nothing is lost.
bool makeRoomForSetAside(const std::string& path, const std::vector<std::string>& companions,
                         std::string& why);

}  // namespace q7::util
