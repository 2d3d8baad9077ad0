#include "prefs/prefs_snapshot.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/utf.h"
#include "prefs/name_text.h"
#include "prefs/prefs_files.h"
#include "xml/node_text.h"
#include "xml/short_text.h"
#include "xml/xml_parser.h"

namespace q7::prefs {
namespace {

// The key of a property element: its first attribute named `key` (usually its first
// attribute, which is looked at without a search), the empty key without one.
const char* keyOf(const pugi::xml_node& property) {
    const pugi::xml_attribute first = property.first_attribute();
    const char* name = first.name();
    if (name[0] == 'k' && name[1] == 'e' && name[2] == 'y' && name[3] == 0)
        return first.value();
    return property.attribute(kKeyAttribute).value();
}

bool isProperty(const pugi::xml_node& node) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), "property") == 0;
}

// The last property of the document whose key is key8 (the one a read answers), found
// from the end; a null node when there is none. The key, which tells most nodes apart,
// is compared first.
pugi::xml_node lastPropertyWithKey(XMLParser& parser, std::string_view key8) {
    XmlElement root;
    if (key8.find('\0') != std::string_view::npos || !hasPrefsRoot(parser) ||
        !parser.getRootNode(root))
        return {};
    for (pugi::xml_node node = root.node.last_child(); node; node = node.previous_sibling()) {
        const char* key = keyOf(node);
        if (std::strncmp(key, key8.data(), key8.size()) == 0 && key[key8.size()] == '\0' &&
            isProperty(node))
            return node;
    }
    return {};
}

}  // namespace

bool snapshotKey(NativeStringView key, std::string& key8) {
    // An ASCII key without NUL, the usual one, is its own UTF-8 unit for unit.
    std::string ascii(key.size(), '\0');
    size_t i = 0;
    for (; i < key.size() && key[i] != 0 && key[i] < 0x80; ++i)
        ascii[i] = static_cast<char>(key[i]);
    if (i == key.size()) {
        key8.swap(ascii);
        return true;
    }
    for (size_t n; i < key.size(); i += n) {
        if ((n = nameCharacterAt(key, i)) == 0)
            return false;
    }
    return q7::base::toUtf8(key, key8);
}

PrefsSnapshot::PrefsSnapshot() = default;
PrefsSnapshot::~PrefsSnapshot() = default;
PrefsSnapshot::PrefsSnapshot(PrefsSnapshot&&) noexcept = default;
PrefsSnapshot& PrefsSnapshot::operator=(PrefsSnapshot&&) noexcept = default;

bool PrefsSnapshot::load(std::string bytes, const NativeString& path) {
    entries_.clear();
    indexed_ = false;
    lookedUp_ = false;
    parser_ = std::make_unique<XMLParser>();
    return parser_->initWithXMLBytes(std::move(bytes), path);
}

bool PrefsSnapshot::empty() const {
    if (indexed_)
        return entries_.empty();
    return !parser_ || !firstProperty(*parser_);
}

const std::vector<PrefsSnapshot::Entry>& PrefsSnapshot::index() const {
    if (indexed_ || !parser_)
        return entries_;
    indexed_ = true;
    // Files are written in key order, so the index is usually built in order: duplicates
    // are then neighbours, and the later one replaces the earlier.
    bool sorted = true;
    for (XmlElement property = firstProperty(*parser_); property;
         property = nextProperty(property)) {
        const Entry entry{keyOf(property.node), property.node};
        if (sorted && !entries_.empty()) {
            const int order = entries_.back().key.compare(entry.key);
            if (order == 0) {
                entries_.back() = entry;
                continue;
            }
            sorted = order < 0;
        }
        entries_.push_back(entry);
    }
    if (!sorted)
        sortAndMerge();
    return entries_;
}

// Sorts by key, keeping duplicates in document order, and keeps the last of each key.
void PrefsSnapshot::sortAndMerge() const {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (kept != 0 && entries_[kept - 1].key == entries_[i].key)
            entries_[kept - 1] = entries_[i];
        else
            entries_[kept++] = entries_[i];
    }
    entries_.resize(kept);
}

size_t PrefsSnapshot::indexOf(std::string_view key8) const {
    const std::vector<Entry>& entries = index();
    const auto it =
        std::lower_bound(entries.begin(), entries.end(), key8,
                         [](const Entry& entry, std::string_view key) { return entry.key < key; });
    return it == entries.end() || it->key != key8 ? entries.size()
                                                  : static_cast<size_t>(it - entries.begin());
}

bool PrefsSnapshot::find(std::string_view key8, NativeString& value) const {
    if (!indexed_ && !lookedUp_ && parser_) {
        lookedUp_ = true;
        const pugi::xml_node last = lastPropertyWithKey(*parser_, key8);
        if (!last)
            return false;
        std::string scratch;
        q7::xml::assignNative(q7::xml::stringValue(last, scratch), value);
        return true;
    }
    const size_t at = indexOf(key8);
    if (at == size())
        return false;
    valueAt(at, value);
    return true;
}

bool PrefsSnapshot::sameEntries(const PrefsSnapshot& other) const {
    const std::vector<Entry>& entries = index();
    const std::vector<Entry>& others = other.index();
    if (entries.size() != others.size())
        return false;
    std::string mine;
    std::string theirs;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& a = entries[i];
        const Entry& b = others[i];
        if (a.key != b.key ||
            q7::xml::stringValue(a.node, mine) != q7::xml::stringValue(b.node, theirs))
            return false;
    }
    return true;
}

void PrefsSnapshot::valueAt(size_t index, NativeString& value) const {
    std::string scratch;
    q7::xml::assignNative(valueAt(index, scratch), value);
}

std::string_view PrefsSnapshot::valueAt(size_t index, std::string& scratch) const {
    return q7::xml::stringValue(this->index()[index].node, scratch);
}

}  // namespace q7::prefs
