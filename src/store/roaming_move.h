// The move of the local store to the roaming folder, safe across processes and kills. It
// runs under one cross-process lock taken on the lock files of both stores, so no
// connection has either store open and no other process moves at the same time; a process
// that gets the lock after another one moved finds the link and uses its result. The local
// path only ever changes by one rename: it holds the local store, whole, until a complete
// and synced roaming store is in place, and then it is the link to that store.
//
// A roaming store that is already there is used only when it is a sound store of ours;
// the local rows it lacks are copied into it first, and a local store that holds values of
// its own at addresses the roaming store also holds is set aside. An empty or damaged
// roaming file of the user's is set aside and the local store moves. Another user's file,
// a link or a special file at the roaming path stops the move.
#pragma once

#include <string>

namespace q7::store {

enum class MoveResult {
    kDone,        // the roaming store is the store now
    kNotStarted,  // nothing was changed: the local store stays in use
    kReverted,    // the file work began and was undone or not finished; the local store stays
};

// local and roaming are the UTF-8 store paths; roaming's folder is the user's own.
MoveResult moveStoreToRoaming(const std::string& local, const std::string& roaming);

}  // namespace q7::store
