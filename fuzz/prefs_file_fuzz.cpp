// Fuzz target: a .prefs file of arbitrary bytes through the preferences reader and one
// single-property write. Records (RS-separated): the file, then optionally the key and the
// value of the write (UTF-8). Checked after a write that reports success: the first
// property with the key holds the value, and in a file that was a preferences document
// every other key still reads back as before.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/utf.h"
#include "fuzz_support.h"
#include "prefs/prefs_files.h"
#include "xml/xml_parser.h"

namespace {

const NativeString kApp = u"Fuzz";
const NativeString kOwner = u"default";

// The key and text of the first property named key; false when there is none.
bool firstProperty(const NativeString& key, NativeString& text) {
    bool found = false;
    q7::prefs::visitPrefsFile(kApp, kOwner, [&](NativeString& k, NativeString& t) {
        if (!found && k == key) {
            text = t;
            found = true;
        }
    });
    return found;
}

// True when the bytes parse and have a top-level prefs element.
bool isPrefsDocument(const std::string& bytes) {
    XMLParser parser;
    return parser.initWithXMLBytes(bytes, u"fuzz.prefs") && parser.nodeExistsXQuery(u"/prefs");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    q7fuzz::home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = q7fuzz::records(data, size, 3);
    const NativeString key = parts.size() > 1 ? q7fuzz::hostText(parts[1], false) : u"fuzz.key";
    const NativeString value = parts.size() > 2 ? q7fuzz::hostText(parts[2], false) : u"fuzz value";
    const std::string file = q7fuzz::home().prefsFolder() + "/Fuzz.default.prefs";
    q7fuzz::check(q7fuzz::putFile(file, parts[0]), "fixture file written");

    q7::prefs::PrefsMap before;
    const bool loaded = q7::prefs::loadPrefsFile(kApp, kOwner, before);
    const bool prefsDocument = loaded && isPrefsDocument(std::string(parts[0]));

    if (q7::prefs::writePrefsProperty(kApp, kOwner, key, value)) {
        NativeString stored;
        q7fuzz::check(firstProperty(key, stored), "the written key is in the file");
        q7fuzz::check(stored == value, "the written key holds the value");
        if (prefsDocument) {
            q7::prefs::PrefsMap after;
            q7fuzz::check(q7::prefs::loadPrefsFile(kApp, kOwner, after), "the file still loads");
            for (const auto& [k, v] : before) {
                if (k == key)
                    continue;
                const auto it = after.find(k);
                q7fuzz::check(it != after.end(), "no other key is lost");
                q7fuzz::check(it->second == v, "no other value changes");
            }
        }
    }
    q7fuzz::removePath(file);
    return 0;
}
