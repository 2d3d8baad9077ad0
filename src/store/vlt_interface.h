// The secure store interface, the only entry into the store. A reference is made for one
// operation: it opens (creating or upgrading) the store at its location and loads the key
// set; a value is addressed by domain, sub-domain and key (UTF-8, NUL-terminated, none
// empty). Reads answer through the size protocol: without a buffer the size needed (value
// length plus one) is set; with a buffer of at least that size the value is copied with its
// NUL. Values are sealed with key2 (the default key while key2 is not available), so they
// are bound to the machine and the user they were written for. A write takes only a valid
// UTF-8 text (what a read gives back); anything else fails and leaves the stored value. A
// record no key of this machine and user opens (or one without a value) is never deleted
// or rewritten by a read: it answers -10 each time, opens again when its machine and user
// come back, and a later write replaces it.
// Results: 0, -1 failed, -3 invalid arguments, -4 buffer too small, -8 the store answered
// and holds no record at the address, -10 the record is kept but no key opens it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/vlt_ref.h"
#include "store/vlt_status.h"

inline constexpr int kVltOk = 0;
inline constexpr int kVltErrFailed = -1;
inline constexpr int kVltErrInvalidArgs = -3;
inline constexpr int kVltErrBufferTooSmall = -4;
inline constexpr int kVltErrNoRecord = -8;
inline constexpr int kVltErrUndecryptable = -10;

// A new reference, or null.
VltRef* vlt_createLibRef();
// 0 (and *ref cleared), or -1 when the store cannot be closed (the reference stays).
int vlt_freeLibRef(VltRef** ref);
// buffer may be null, or point at a null pointer: a size query.
int vlt_getValueForKey(VltRef* ref, const char* domain, const char* subDomain, const char* key,
                       char** buffer, size_t* size);
int vlt_setValueForKey(VltRef* ref, const char* domain, const char* subDomain, const char* key,
                       const char* value);
// True when a call that failed with status is worth repeating (after a recovery step).
bool _vlt_handle_VLDReturnedStatus(VltRef* ref, VltStatus status);

// Writes value only while the store holds no record for the address, in either table: the
// look and the write share one immediate transaction, so a record that another process
// writes meanwhile is never replaced. For a value that stands in for a missing one (a
// default the host was answered). 0 written, kVltRecordPresent when a record was there and
// stays, -1 failed, -3 invalid arguments.
inline constexpr int kVltRecordPresent = 1;
int vlt_setValueForKeyIfAbsent(VltRef* ref, const char* domain, const char* subDomain,
                               const char* key, const char* value);

// Deletes the record of the address from both tables in one immediate transaction. 0
// removed, -8 when neither table held it, -1 failed (nothing removed), -3 invalid arguments.
int vlt_removeValueForKey(VltRef* ref, const char* domain, const char* subDomain, const char* key);

// The keys stored under domain and sub-domain in either table, sorted, each once; no value
// is read. 0, -1 failed (keys empty), -3 invalid arguments.
int vlt_listKeys(VltRef* ref, const char* domain, const char* subDomain,
                 std::vector<std::string>& keys);
