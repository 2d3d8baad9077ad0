// The store's process-wide key set: key1 (label a1), key2 (a2), the default key and
// key3List (u0, u1, ...). Each key is a byte string; an empty one is not available.
// Every change happens under keysLock; readers take currentKeys(), a consistent view
// that stays valid while later changes publish a new one, so no key is copied to read it.
//
// vlt_loadKeys fills what is still empty: key1 and key2 from the user key table when the
// user-specific identity setting is on (through the reader its caller passes), otherwise
// key1 from the last disk serial and key2 from the machine signature; key3List gains the
// keys of every disk serial not yet in it; the default key from its built-in seed. A machine
// signature in its random fallback form identifies nothing, so it gives no key2.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread_annotations.h"
#include "store/vlt_status.h"

namespace q7::crypt {
class CryptEngine;
}

namespace q7::store {

struct StoreKeys {
    std::string key1;
    std::string key2;
    std::string defaultKey;
    std::vector<std::string> key3List;
    // How many disk serials key3List was last derived from at load: the list only grows,
    // so a load derives again only when it has grown (the refresh always derives).
    size_t derivedSerials = 0;
};

// Serialises every change of the key set (and the store's migration to the roaming folder).
platform::Mutex& keysLock();

// The keys as they stand now; never null.
std::shared_ptr<const StoreKeys> currentKeys();

// Reads the user key table's key1 and key2 into keys[0] and keys[1] (keys arrive as two
// empty strings); answers the table's status, 0 on success.
using UserKeysReader = std::function<VltStatus(std::vector<std::string>& keys)>;

// Loads the key set; always 0, a missing key only narrows the decryption fallback.
// readUserKeys is asked only while the user-specific identity setting is on.
int vlt_loadKeys(const UserKeysReader& readUserKeys);

// Appends to key3List the keys not yet in it (exact bytes), under keysLock; the number added.
size_t appendToKey3List(const std::vector<std::string>& keys);

// The raw machine-signature key: the 32 signature characters. False, with a WARN line, when
// the machine could not be read and the signature is only the random fallback.
bool rawMachineSignatureKey(crypt::CryptEngine& engine, std::string& raw);

}  // namespace q7::store
