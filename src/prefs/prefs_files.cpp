#include "prefs/prefs_files.h"

#include <cstring>
#include <optional>
#include <string>

#include "base/utf.h"
#include "log/file_logger.h"
#include "log/print.h"
#include "platform/files.h"
#include "prefs/prefs_snapshot.h"
#include "prefs/written_prefs_text.h"
#include "util/set_aside_copies.h"
#include "util/text_conversions.h"
#include "util/well_known_folders.h"
#include "xml/node_text.h"
#include "xml/short_text.h"
#include "xml/xml_chars.h"
#include "xml/xml_parser.h"

namespace q7::prefs {
namespace {

namespace fs = q7::platform;

constexpr char16_t kTag[] = u"PrefsFiles";
constexpr char kNarrowTag[] = "PrefsFiles";
constexpr char kFolderSuffix[] = "/Zelbo/Vantu";
// One lock for every file of the folder: writes take milliseconds, and one file stays
// however many applications write.
constexpr char kLockName[] = "/.prefs.lock";

const NativeString kEmptyDocument = u"<prefs></prefs>";
const NativeString kPropertyName = u"property";
const NativeString kKeyName = u"key";

// The path of the folder of the files as UTF-8, with room for a file's name after it; the
// path goes to the trace, converted only when that level is on.
bool prefsFolder(std::string& folder) {
    constexpr size_t kNameRoom = 64;
    if (!getWellKnownFolderUtf8(kWkfLocalAppData, folder)) {
        q7::log::traceW(fileLogger(), kTag, u"Failed in getting path for appdata folder");
        return false;
    }
    folder.reserve(folder.size() + sizeof kFolderSuffix + kNameRoom);
    folder += kFolderSuffix;
    if (fileLogger().isEnabled(vantu::level::kTrace)) {
        q7::log::traceW(fileLogger(), kTag, u"getPrefsFilePath - %s",
                        q7::base::toNative(folder).c_str());
    }
    return true;
}

// Whether appID and owner name one file.
bool validNames(const NativeString& appID, const NativeString& owner) {
    return isFileNameComponent(appID) && isOwnerName(owner);
}

// Appends the name of the file of appID and owner (valid names) to its folder's path.
void appendFileName(std::string& path, const NativeString& appID, const NativeString& owner) {
    path += '/';
    path += q7::base::toUtf8(appID);
    path += '.';
    path += q7::base::toUtf8(owner);
    path += ".prefs";
}

// The same path as UTF-16, the names joined as they are: a name holding what UTF-8 cannot
// carry shows it in messages.
NativeString nativeFileIn(const std::string& folder, const NativeString& appID,
                          const NativeString& owner) {
    NativeString path = q7::base::toNative(folder);
    path.reserve(path.size() + appID.size() + owner.size() + 8);
    path.append(1, u'/').append(appID).append(1, u'.').append(owner).append(u".prefs");
    return path;
}

bool isPrefsDocument(XMLParser& parser, const std::string& bytes, const NativeString& path) {
    return parser.initWithXMLBytes(bytes, path) && hasPrefsRoot(parser);
}

// The first element named `property` among the siblings after node (the library compares
// the names), or a null node.
pugi::xml_node propertyAfter(pugi::xml_node node) {
    for (;;) {
        node = node.next_sibling("property");
        const pugi::xml_node_type type = node.type();
        if (type == pugi::node_element || type == pugi::node_null)
            return node;
    }
}

// The element itself or the first element sibling after it named `property`.
XmlElement propertyFrom(pugi::xml_node node) {
    if (node.type() == pugi::node_element && std::strcmp(node.name(), "property") == 0)
        return XmlElement{node};
    return XmlElement{node ? propertyAfter(node) : node};
}

// Calls visit(element, key, text) for every property in document order until it returns
// false; false when the document holds none. Without withText the text stays empty.
template <typename Visit>
bool forEachProperty(XMLParser& parser, bool withText, Visit&& visit) {
    XmlElement property = firstProperty(parser);
    if (!property)
        return false;
    NativeString key;
    NativeString text;
    std::string scratch;
    for (; property; property = nextProperty(property)) {
        if (const pugi::xml_attribute attr = property.node.attribute(kKeyAttribute))
            q7::xml::assignNative(attr.value(), key);
        else
            key.clear();
        if (withText)
            q7::xml::assignNative(q7::xml::stringValue(property.node, scratch), text);
        if (!visit(property, key, text))
            break;
    }
    return true;
}

// One write of a file: its path, its folder made private, the folder's lock held for the
// whole read-modify-write, left-over temporary files gone, and the current content read.
class FileWrite {
  public:
    FileWrite(const NativeString& appID, const NativeString& owner) {
        if (!prefsFilePath(appID, owner, path_) || !Utilities::wideToMultiByte(path_, path8_))
            return;
        const std::string folder = fs::parentPath(path8_);
        if (fs::privateFolder(folder, true) != fs::FolderResult::kReady)
            return;
        lock_.emplace(folder + kLockName, kLockWait);
        if (!lock_->held()) {
            q7::log::warnW(fileLogger(), kTag, u"Timed out waiting for the lock of %s",
                           path_.c_str());
            return;
        }
        fs::removeStaleTemporaries(path8_);
        switch (fs::readOwnFile(path8_, bytes_)) {
            case fs::ReadResult::kMissing:
                ready_ = true;
                break;
            case fs::ReadResult::kRead:
                read_ = true;
                ready_ = true;
                break;
            case fs::ReadResult::kRefused:
                q7::log::warnW(fileLogger(), kTag, u"Cannot read %s; it is not replaced",
                               path_.c_str());
                break;
        }
    }

    bool ready() const { return ready_; }
    const NativeString& path() const { return path_; }
    // The file's content, or null when it is missing; changing it changes what a damaged
    // file keeps beside it.
    std::string* bytes() { return read_ ? &bytes_ : nullptr; }
    // The file's preferences document (parsed on first use), or null when it is missing or
    // damaged.
    XMLParser* current() {
        if (read_ && !parsed_ && !damaged_) {
            parsed_ = isPrefsDocument(current_, bytes_, path_);
            damaged_ = !parsed_;
        }
        return parsed_ ? &current_ : nullptr;
    }

    // Writes document over the file; a damaged file's bytes are kept first, and when they
    // cannot be, the file stays as it is. current() has been asked before.
    bool save(XMLParser& document) {
        if (damaged_ && !keepDamaged())
            return false;
        return document.saveXMLToFile(path_);
    }
    // Writes text, the writer's text of a preferences document, over the file.
    bool save(const std::string& text) { return current_.saveTextToFile(text, path_); }

  private:
    // The damaged bytes become the newest set-aside copy; older copies are kept.
    bool keepDamaged() {
        std::string why;
        if (!q7::util::makeRoomForSetAside(path8_, {}, why)) {
            q7::log::warnA(fileLogger(), kNarrowTag, "%s is not replaced: %s", path8_.c_str(),
                           why.c_str());
            return false;
        }
        const std::string copy = q7::util::setAsideName(path8_, 0);
        if (!fs::writeFileAtomically(copy, bytes_))
            return false;
        q7::log::infoA(fileLogger(), kNarrowTag, "Kept the damaged %s as %s", path8_.c_str(),
                       copy.c_str());
        damaged_ = false;
        return true;
    }

    NativeString path_;
    std::string path8_;
    std::optional<fs::FileLock> lock_;
    std::string bytes_;
    XMLParser current_;
    bool read_ = false;
    bool parsed_ = false;
    bool damaged_ = false;
    bool ready_ = false;
};

bool appendProperty(XMLParser& parser, const XmlElement& root, const NativeString& key,
                    const NativeString& value) {
    XmlElement property;
    return parser.createNodeWithNameAndValue(kPropertyName, value, property) &&
           parser.addAttributeToNode(property, kKeyName, key) &&
           parser.addChildToNode(property, root);
}

}  // namespace

bool isFileNameComponent(NativeStringView text) {
    return text.find_first_of(NativeStringView(u"/\\\0", 3)) == NativeStringView::npos;
}

bool isOwnerName(NativeStringView text) {
    return isFileNameComponent(text) && text.find(u'.') == NativeStringView::npos;
}

bool prefsFilePath(const NativeString& appID, const NativeString& owner, NativeString& path) {
    std::string folder;
    if (!validNames(appID, owner) || !prefsFolder(folder))
        return false;
    path = nativeFileIn(folder, appID, owner);
    return true;
}

bool readPrefsFile(const NativeString& appID, const NativeString& owner, NativeString& path,
                   std::string& bytes) {
    // The names come first: an invalid one never looks up the folder.
    std::string folder;
    if (!validNames(appID, owner) || !prefsFolder(folder))
        return false;
    std::string file = folder;
    appendFileName(file, appID, owner);
    if (fs::readOwnFileInPrivateFolder(file, bytes) != fs::ReadResult::kRead)
        return false;
    path = nativeFileIn(folder, appID, owner);
    return true;
}

bool hasPrefsRoot(XMLParser& parser) {
    XmlElement root;
    return parser.loaded() && parser.getRootNode(root) && root &&
           std::strcmp(root.node.name(), "prefs") == 0;
}

XmlElement firstProperty(XMLParser& parser) {
    XmlElement root;
    if (!hasPrefsRoot(parser) || !parser.getRootNode(root))
        return {};
    return propertyFrom(root.node.first_child());
}

XmlElement nextProperty(const XmlElement& property) {
    return property ? XmlElement{propertyAfter(property.node)} : XmlElement{};
}

bool visitPrefsFile(const NativeString& appID, const NativeString& owner,
                    const PropertyVisitor& visit) {
    NativeString path;
    std::string bytes;
    XMLParser parser;
    if (!readPrefsFile(appID, owner, path, bytes) || !isPrefsDocument(parser, bytes, path))
        return false;
    return forEachProperty(parser, true,
                           [&](const XmlElement&, NativeString& key, NativeString& text) {
                               visit(key, text);
                               return true;
                           });
}

bool loadPrefsFile(const NativeString& appID, const NativeString& owner, PrefsMap& map) {
    return visitPrefsFile(appID, owner, [&](NativeString& key, NativeString& text) {
        map.insert_or_assign(std::move(key), std::move(text));
    });
}

bool writePrefsProperty(const NativeString& appID, const NativeString& owner,
                        const NativeString& key, const NativeString& value) {
    FileWrite file(appID, owner);
    if (!file.ready())
        return false;
    // A file as the writer wrote it changes in its text, with the bytes a full write gives.
    if (std::string* bytes = file.bytes();
        bytes && q7::xml::isXmlText(key) && q7::xml::isXmlText(value) &&
        setInWrittenText(*bytes, q7::base::toUtf8(key), q7::base::toUtf8(value)))
        return file.save(*bytes);
    XMLParser fresh;
    XMLParser* parser = file.current();
    if (!parser) {
        if (!fresh.initWithXMLString(kEmptyDocument))
            return false;
        parser = &fresh;
    }
    // Every property with the key changes, so that a read, which keeps the last, answers
    // what was written. Keys are compared as UTF-8, without converting every key of the
    // file; a key that no file key can equal (a NUL, an unpaired surrogate) matches none.
    bool found = false;
    bool edited = true;
    std::string key8;
    if (snapshotKey(key, key8)) {
        for (XmlElement property = firstProperty(*parser); property;
             property = nextProperty(property)) {
            // An absent attribute reads as the empty key.
            if (key8 == property.node.attribute(kKeyAttribute).value()) {
                found = true;
                edited = parser->setNodeText(property, value) && edited;
            }
        }
    }
    if (!found) {
        XmlElement root;
        edited = parser->getRootNode(root) && appendProperty(*parser, root, key, value);
    }
    return edited && file.save(*parser);
}

bool writePrefsFile(const NativeString& appID, const NativeString& owner, const PrefsEdit& edit) {
    FileWrite file(appID, owner);
    if (!file.ready())
        return false;
    XMLParser* current = file.current();
    q7::log::traceW(fileLogger(), kTag, u"filePath - %s", file.path().c_str());

    PrefsMap merged;
    bool changed = false;
    if (current) {
        forEachProperty(*current, true,
                        [&](const XmlElement&, NativeString& key, NativeString& text) {
                            merged.insert_or_assign(std::move(key), std::move(text));
                            return true;
                        });
    }
    for (const auto& [key, value] : edit.set) {
        auto [it, added] = merged.try_emplace(key, value);
        if (!added && it->second != value) {
            it->second = value;
            changed = true;
        }
        changed = changed || added;
    }
    for (const auto& [key, value] : edit.addIfMissing)
        changed = merged.try_emplace(key, value).second || changed;
    for (const NativeString& key : edit.remove) changed = merged.erase(key) != 0 || changed;
    if (!changed)
        return true;

    XMLParser parser;
    XmlElement root;
    if (!parser.initWithXMLString(kEmptyDocument) || !parser.getRootNode(root))
        return false;
    for (const auto& [key, value] : merged) {
        if (!appendProperty(parser, root, key, value))
            return false;
    }
    return file.save(parser);
}

bool writePrefsFile(const NativeString& appID, const NativeString& owner, const PrefsMap& map) {
    PrefsEdit edit;
    edit.set = map;
    return writePrefsFile(appID, owner, edit);
}

}  // namespace q7::prefs
