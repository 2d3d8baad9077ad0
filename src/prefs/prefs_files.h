// The ".prefs" files: one XML file per application and owner, "<appID>.<owner>.prefs" in
// the local application data folder + "/Zelbo/Vantu", root `prefs` with `property`
// children (attribute `key`, the value as text). Read all properties, set one property,
// rewrite the whole file.
//
// Writes create the folder when it is missing, replace the file atomically and hold an
// advisory lock beside it across their read-modify-write, so concurrent writers in other
// processes lose nothing. An application identifier or owner that cannot be one file-name
// component never reaches the file system: reads answer as for a missing file, writes
// fail. No lock of its own within the process: the preferences manager serialises callers.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "util/native_string.h"
#include "xml/xml_parser.h"

namespace q7::prefs {

using PrefsMap = std::map<NativeString, NativeString, std::less<>>;
// Receives each property (key, text) in document order; it may move from both.
using PropertyVisitor = std::function<void(NativeString& key, NativeString& text)>;

// False for a text holding "/", "\" or NUL; any other text (even empty) can be a name part.
bool isFileNameComponent(NativeStringView text);

// The file of appID and owner; false when the folder is unknown or a name is not valid.
bool prefsFilePath(const NativeString& appID, const NativeString& owner, NativeString& path);

// The name of the attribute that holds a property's key.
inline constexpr char kKeyAttribute[] = "key";

// The file's path and content as read; false when the file is missing or unreadable or a
// name is not valid.
bool readPrefsFile(const NativeString& appID, const NativeString& owner, NativeString& path,
                   std::string& bytes);

// The property elements of a loaded preferences document in document order; count is set
// to their number (0 and an empty list when there are none).
XmlNodeList propertyNodes(XMLParser& parser, long& count);

// Hands every property of the file to visit, in document order (a property without a key
// has the empty key). True when the file existed and parsed.
bool visitPrefsFile(const NativeString& appID, const NativeString& owner,
                    const PropertyVisitor& visit);

// Adds every property of the file to map, overwriting equal keys (the last duplicate wins).
// True when the file existed and parsed; map is unchanged otherwise.
bool loadPrefsFile(const NativeString& appID, const NativeString& owner, PrefsMap& map);

// Sets the first property whose key equals key (compared literally), or appends a new one;
// an unreadable file is started afresh. True when the file was written.
bool writePrefsProperty(const NativeString& appID, const NativeString& owner,
                        const NativeString& key, const NativeString& value);

// Rewrites the file in key order with its current properties overlaid by map, so no
// stored entry is lost. True when the file was written.
bool writePrefsFile(const NativeString& appID, const NativeString& owner, const PrefsMap& map);

}  // namespace q7::prefs
