// The ".prefs" files: one XML file per application and owner, "<appID>.<owner>.prefs" in
// the local application data folder + "/Zelbo/Vantu", root `prefs` with `property`
// children (attribute `key`, the value as text). Read all properties, set one property,
// rewrite the whole file.
//
// The folder is the user's alone: it is refused unless the user owns it and is repaired
// to 0700; a file is read only when it is the user's own regular file (never through a
// link, never waiting on a FIFO). A document whose root is not `prefs` is not a
// preferences document, for reads and writes alike.
//
// Writes create the folder when it is missing, replace the file atomically (always 0600)
// and hold the folder's advisory lock, waiting at most kLockWait, across their
// read-modify-write, so concurrent writers in other processes lose nothing. A file that
// exists but cannot be read is never replaced; an unparsable one is replaced only after
// its bytes are kept beside it as "<file>.bad", the older copies moving on to
// "<file>.bad.1" .. "<file>.bad.4" (another user's file at one of these names keeps the
// file as it is). An application identifier or owner that
// cannot be one name part never reaches the file system: reads answer as for a missing
// file, writes fail. No lock of its own within the process: the preferences manager
// serialises callers.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "base/native_string.h"
#include "xml/xml_parser.h"

namespace q7::prefs {

using PrefsMap = std::map<NativeString, NativeString, std::less<>>;
using PrefsKeys = std::set<NativeString, std::less<>>;
// Receives each property (key, text) in document order; it may move from both.
using PropertyVisitor = std::function<void(NativeString& key, NativeString& text)>;

// How long a write waits for another process's hold on the folder's lock.
inline constexpr std::chrono::milliseconds kLockWait{2000};

// False for a text holding "/", "\" or NUL; any other text (even empty) can be a name part.
bool isFileNameComponent(NativeStringView text);
// An owner is a name part without ".", so that "<appID>.<owner>" names one pair only.
bool isOwnerName(NativeStringView text);

// The file of appID and owner; false when the folder is unknown or a name is not valid.
bool prefsFilePath(const NativeString& appID, const NativeString& owner, NativeString& path);

// The name of the attribute that holds a property's key.
inline constexpr char kKeyAttribute[] = "key";

// The file's path and content as read; false when the file is missing or unreadable or a
// name is not valid.
bool readPrefsFile(const NativeString& appID, const NativeString& owner, NativeString& path,
                   std::string& bytes);

// True when a loaded document's root is `prefs`.
bool hasPrefsRoot(XMLParser& parser);
// The property elements of a loaded preferences document (the `property` children of its
// `prefs` root), in document order: the first, and the one after a given one; an empty
// handle when there are no more or the root is not `prefs`.
XmlElement firstProperty(XMLParser& parser);
XmlElement nextProperty(const XmlElement& property);

// Hands every property of the file to visit, in document order (a property without a key
// has the empty key). True when the file existed and parsed.
bool visitPrefsFile(const NativeString& appID, const NativeString& owner,
                    const PropertyVisitor& visit);

// Adds every property of the file to map, overwriting equal keys (the last duplicate wins).
// True when the file existed and parsed; map is unchanged otherwise.
bool loadPrefsFile(const NativeString& appID, const NativeString& owner, PrefsMap& map);

// Sets every property whose key equals key (compared literally), or appends a new one; an
// unparsable file is started afresh. True when the file was written.
bool writePrefsProperty(const NativeString& appID, const NativeString& owner,
                        const NativeString& key, const NativeString& value);

// A change to a file's current properties.
struct PrefsEdit {
    PrefsMap set;           // written whatever the file holds
    PrefsMap addIfMissing;  // written only under keys the file lacks
    PrefsKeys remove;       // left out of the file
    bool empty() const { return set.empty() && addIfMissing.empty() && remove.empty(); }
};

// Rewrites the file in key order: its current properties (the last duplicate of a key
// winning) changed by edit. Nothing is written when nothing changes. True when the file
// holds the result.
bool writePrefsFile(const NativeString& appID, const NativeString& owner, const PrefsEdit& edit);
// The same with every entry of map set.
bool writePrefsFile(const NativeString& appID, const NativeString& owner, const PrefsMap& map);

}  // namespace q7::prefs
