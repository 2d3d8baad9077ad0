// The process-wide user-specific identity flag: set from the machine's setting at every
// reference creation, read by the store location (whether the store roams) and by the key
// loading (whether key1 and key2 come from the user key table).
#pragma once

namespace q7::store {

void setUserSpecificIdentityFlag(bool on);
bool userSpecificIdentityFlag();

}  // namespace q7::store
