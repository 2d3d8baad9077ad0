// Fuzz target: the input, as it is, is the store file (vlt.db in the throwaway home's data
// folder) that one encrypted read, one encrypted write and a read-back meet, each through a
// reference of its own, as the preferences manager uses the store interface. The machine is
// the one-adapter fixture, so the key set derives from a small fixture tree.
// Checked: every reference is released; a size query that answers 0 is followed by a read
// that fits the size it gave; after a write answered 0, a new reference reads that value
// (or the store proves damaged at that read and is set aside with it);
// and what was at the path is never lost: afterwards it is still the store (it was a
// database, or nothing), or it lies untouched at the path, or in vlt.db.bad with exactly its
// bytes (or with the acknowledged write as well, when the damage showed only after it).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "identity/fixture_tools.h"
#include "store/vlt_interface.h"

namespace {

constexpr char kDomain[] = "VRMT";
constexpr char kSubDomain[] = "app";
constexpr char kKey[] = "default.k";
constexpr char kValue[] = "fuzz value";
constexpr std::string_view kDatabaseHeader{"SQLite format 3\0", 16};

std::string storeFolder() {
    return q7fuzz::home().dataHome() + "/Zelbo/Vantu";
}

// Releases the reference; its release must succeed.
void release(VltRef* ref) {
    q7fuzz::check(vlt_freeLibRef(&ref) == kVltOk, "a reference is released");
    q7fuzz::check(ref == nullptr, "a released reference is cleared");
}

// Reads the address through the size protocol; the answer of the read (or of the size
// query when it failed), -100 when no reference could be made.
int read(std::string& value) {
    VltRef* ref = vlt_createLibRef();
    if (ref == nullptr)
        return -100;
    size_t size = 0;
    int result = vlt_getValueForKey(ref, kDomain, kSubDomain, kKey, nullptr, &size);
    if (result == kVltOk) {
        q7fuzz::check(size >= 1, "a size query counts the terminating zero");
        std::string buffer(size, '\x7f');
        char* data = buffer.data();
        result = vlt_getValueForKey(ref, kDomain, kSubDomain, kKey, &data, &size);
        q7fuzz::check(result == kVltOk, "a read with the size it asked for succeeds");
        q7fuzz::check(buffer.back() == '\0', "the value ends with its zero");
        value = buffer.substr(0, std::strlen(buffer.c_str()));
    }
    release(ref);
    return result;
}

int write() {
    VltRef* ref = vlt_createLibRef();
    if (ref == nullptr)
        return -100;
    const int result = vlt_setValueForKey(ref, kDomain, kSubDomain, kKey, kValue);
    release(ref);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    q7test::installSystemFixture(q7fuzz::home(), "one_adapter");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view original(reinterpret_cast<const char*>(data), size);
    const std::string store = storeFolder() + "/vlt.db";
    // A fresh folder per input (companions, lock and set-aside files included), so that
    // every input replays alone.
    q7fuzz::removePath(storeFolder());
    q7fuzz::check(q7fuzz::putFile(store, original), "store file written");

    std::string value;
    read(value);
    const bool written = write() == kVltOk;
    const std::string setAside = store + ".bad";
    if (written) {
        // On some damaged pages what SQLite answers rests on memory beyond the page, so the
        // write's own read-back can pass and the next read still meet the damage; that read
        // sets the store aside, and the value lies in it.
        const bool asideBefore = q7test::exists(setAside);
        std::string back;
        const int result = read(back);
        q7fuzz::check(result == kVltOk || (!asideBefore && q7test::exists(setAside)),
                      "a written value reads back, or went aside with a store found damaged");
        q7fuzz::check(result != kVltOk || back == kValue, "the value read back is the one written");
    }

    if (q7test::exists(setAside)) {
        // A damaged store may take a write before its damage shows; set aside later, it
        // holds that acknowledged write too (which the new store also holds, see above).
        q7fuzz::check(written || q7test::readText(setAside) == original,
                      "the store set aside holds the original bytes");
    } else {
        const bool database =
            original.empty() || original.substr(0, kDatabaseHeader.size()) == kDatabaseHeader;
        q7fuzz::check(database || q7test::readText(store) == original,
                      "a file that is no database is set aside or left alone, not overwritten");
    }
    return 0;
}
