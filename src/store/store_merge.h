// Bringing a local store's rows into a roaming store that already exists, before the local
// path becomes the link to it: every address that the roaming store holds in neither data
// table is copied in with the local rows (in one transaction), and the roaming store's own
// rows are never changed. Whether the local store holds a value of its own at an address
// the roaming store also holds is reported, so that the caller keeps that store aside.
#pragma once

#include <string>

namespace q7::store {

struct MergeOutcome {
    bool merged = false;     // the transaction committed
    bool conflicts = false;  // a local value differs from all of the roaming ones at its address
};

// Both paths name sound stores of the user, held under the move's locks.
MergeOutcome mergeMissingRows(const std::string& roaming, const std::string& local);

}  // namespace q7::store
