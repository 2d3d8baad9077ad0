// The store file's place below an application-data folder: "vlt.db" in "Zelbo/Vantu". The
// location, the migration link check and the inspection all compute it here, so the local
// and roaming paths they compare are always spelt the same way.
#pragma once

#include <string>

namespace q7::store {

inline constexpr char kStoreFolder[] = "/Zelbo/Vantu";
inline constexpr char kStoreFileName[] = "/vlt.db";

// The store path (UTF-8) below the well-known folder folderId (util/well_known_folders.h);
// false when that folder cannot be had or converted.
bool storePathBelow(int folderId, std::string& out);

}  // namespace q7::store
