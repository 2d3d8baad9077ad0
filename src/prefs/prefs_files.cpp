#include "prefs/prefs_files.h"

#include <optional>
#include <string>

#include "log/file_logger.h"
#include "log/print.h"
#include "platform/file_ops.h"
#include "util/text_conversions.h"
#include "util/well_known_folders.h"
#include "xml/xml_parser.h"

namespace q7::prefs {
namespace {

constexpr char16_t kTag[] = u"PrefsFiles";
constexpr char16_t kFolderSuffix[] = u"/Zelbo/Vantu";

const NativeString kPropertyQuery = u"//prefs/property";
const NativeString kPrefsRootQuery = u"/prefs";
const NativeString kEmptyDocument = u"<prefs></prefs>";
const NativeString kPropertyName = u"property";
const NativeString kKeyName = u"key";

bool prefsFolder(NativeString& folder) {
    if (!getWellKnownFolder(kWkfLocalAppData, folder)) {
        q7::print::traceW(fileLogger(), kTag, u"Failed in getting path for appdata folder");
        return false;
    }
    folder += kFolderSuffix;
    q7::print::traceW(fileLogger(), kTag, u"getPrefsFilePath - %s", folder.c_str());
    return true;
}

// Loads the file into parser; false when it is missing or does not parse. A missing file
// is the usual case and is not worth the wrapper's load warning, so the read comes first
// (no separate existence check).
bool openPrefsFile(XMLParser& parser, const NativeString& path, const std::string& path8) {
    std::string bytes;
    return q7::platform::readFile(path8, bytes) && parser.initWithXMLBytes(bytes, path);
}

// Calls visit(element, key, text) for every property in document order until it returns
// false; false when the document holds none. Without withText the text stays empty.
template <typename Visit>
bool forEachProperty(XMLParser& parser, bool withText, Visit&& visit) {
    long count = 0;
    const XmlNodeList list = propertyNodes(parser, count);
    if (!list)
        return false;
    NativeString key;
    NativeString text;
    for (long i = 0; i < count; ++i) {
        const XmlElement property = parser.getNodeAtIndexFromNodeList(list, i);
        if (!parser.getAttributeOfNode(property, kKeyName, key))
            key.clear();
        if (withText && !parser.getNodeTextAtIndexFromNodeList(list, i, text))
            text.clear();
        if (!visit(property, key, text))
            break;
    }
    return true;
}

// The file of one write: its path, its folder made, and the advisory lock held for the
// whole read-modify-write.
class FileWrite {
  public:
    FileWrite(const NativeString& appID, const NativeString& owner) {
        if (!prefsFilePath(appID, owner, path_) || !Utilities::wideToMultiByte(path_, path8_))
            return;
        if (!q7::platform::createDirectories(q7::platform::parentPath(path8_)))
            return;
        lock_.emplace(path8_);
        ready_ = lock_->held();
    }

    bool ready() const { return ready_; }
    const NativeString& path() const { return path_; }
    const std::string& path8() const { return path8_; }

  private:
    NativeString path_;
    std::string path8_;
    std::optional<q7::platform::FileLock> lock_;
    bool ready_ = false;
};

// The file's document for an edit, or the empty document when the file is missing, does
// not parse or is not a preferences document.
void openForEdit(XMLParser& parser, const FileWrite& file) {
    if (openPrefsFile(parser, file.path(), file.path8()) &&
        parser.nodeExistsXQuery(kPrefsRootQuery))
        return;
    parser.initWithXMLString(kEmptyDocument);
}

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

bool prefsFilePath(const NativeString& appID, const NativeString& owner, NativeString& path) {
    if (!isFileNameComponent(appID) || !isFileNameComponent(owner))
        return false;
    NativeString folder;
    if (!prefsFolder(folder))
        return false;
    folder.reserve(folder.size() + appID.size() + owner.size() + 8);
    folder += u'/';
    folder += appID;
    folder += u'.';
    folder += owner;
    folder += u".prefs";
    path = std::move(folder);
    return true;
}

bool readPrefsFile(const NativeString& appID, const NativeString& owner, NativeString& path,
                   std::string& bytes) {
    std::string path8;
    return prefsFilePath(appID, owner, path) && Utilities::wideToMultiByte(path, path8) &&
           q7::platform::readFile(path8, bytes);
}

XmlNodeList propertyNodes(XMLParser& parser, long& count) {
    return parser.getNodeListForXQuery(kPropertyQuery, &count);
}

bool visitPrefsFile(const NativeString& appID, const NativeString& owner,
                    const PropertyVisitor& visit) {
    NativeString path;
    std::string bytes;
    XMLParser parser;
    if (!readPrefsFile(appID, owner, path, bytes) || !parser.initWithXMLBytes(bytes, path))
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
    const FileWrite file(appID, owner);
    if (!file.ready())
        return false;
    XMLParser parser;
    openForEdit(parser, file);
    XmlElement found;
    forEachProperty(parser, false,
                    [&](const XmlElement& property, NativeString& candidate, NativeString&) {
                        if (candidate != key)
                            return true;
                        found = property;
                        return false;
                    });
    bool edited = false;
    if (found) {
        edited = parser.setNodeText(found, value);
    } else {
        XmlElement root;
        edited = parser.getRootNode(root) && appendProperty(parser, root, key, value);
    }
    return edited && parser.saveXMLToFile(file.path());
}

bool writePrefsFile(const NativeString& appID, const NativeString& owner, const PrefsMap& map) {
    const FileWrite file(appID, owner);
    if (!file.ready())
        return false;
    q7::print::traceW(fileLogger(), kTag, u"filePath - %s", file.path().c_str());

    PrefsMap merged;
    {
        XMLParser current;
        if (openPrefsFile(current, file.path(), file.path8()) &&
            current.nodeExistsXQuery(kPrefsRootQuery)) {
            forEachProperty(current, true,
                            [&](const XmlElement&, NativeString& key, NativeString& text) {
                                merged.insert_or_assign(std::move(key), std::move(text));
                                return true;
                            });
        }
    }
    for (const auto& [key, value] : map) merged.insert_or_assign(key, value);

    XMLParser parser;
    XmlElement root;
    if (!parser.initWithXMLString(kEmptyDocument) || !parser.getRootNode(root))
        return false;
    for (const auto& [key, value] : merged) {
        if (!appendProperty(parser, root, key, value))
            return false;
    }
    return parser.saveXMLToFile(file.path());
}

}  // namespace q7::prefs
