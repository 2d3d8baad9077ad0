// The keys of an application as the extension's ListKeys answers them, read back from its
// "<keys><key>..</key></keys>" document.
#pragma once

#include <string>
#include <vector>

#include "session.h"

namespace prefshost {

// False when the answer is a failure or not such a document (reported through the session).
bool listKeys(Session& session, const std::string& app, bool global, bool encrypted,
              std::vector<std::string>& keys);

}  // namespace prefshost
