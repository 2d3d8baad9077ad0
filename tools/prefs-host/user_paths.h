// Where this user's preference files, secure store and log are, as the extension finds
// them (the same environment decides): for the path verb and for the verbs that must not
// create a store just by looking.
#pragma once

#include <string>

namespace prefshost {

struct UserPaths {
    std::string prefsFolder;   // the .prefs files
    std::string store;         // the local store
    std::string roamingStore;  // where the store lives while the user-specific identity is on
    std::string log;           // the extension's log file
};

// Every path that can be had (the others stay empty).
UserPaths userPaths();

// True when something stands at the local store's path.
bool secureStorePresent();

}  // namespace prefshost
