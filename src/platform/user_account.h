// The name of the user the process runs as (getpwuid_r of the effective user), UTF-8.
// Tests replace the source through a hook so that key derivation sees a fixed name.
#pragma once

#include <string>

namespace q7::platform::user {

// False with the OS error code left in lastError() when the name cannot be read.
bool currentUserName(std::string& out);

// The account lookup of the target itself (what currentUserName asks without a test seam).
bool systemUserName(std::string& out);

// Test seam: replaces the account lookup; nullptr restores it. A failing source sets
// the error code it wants reported with setLastError().
using UserNameSource = bool (*)(std::string& out);
void setUserNameSourceForTesting(UserNameSource source);

}  // namespace q7::platform::user
