#include "prefs/prefs_snapshot.h"

#include <algorithm>
#include <utility>

#include "base/utf.h"
#include "prefs/name_text.h"
#include "prefs/prefs_files.h"
#include "xml/node_text.h"
#include "xml/short_text.h"
#include "xml/xml_parser.h"

namespace q7::prefs {
bool snapshotKey(NativeStringView key, std::string& key8) {
    for (size_t i = 0, n; i < key.size(); i += n) {
        if ((n = nameCharacterAt(key, i)) == 0)
            return false;
    }
    return q7::base::toUtf8(key, key8);
}

PrefsSnapshot::PrefsSnapshot() = default;
PrefsSnapshot::~PrefsSnapshot() = default;
PrefsSnapshot::PrefsSnapshot(PrefsSnapshot&&) noexcept = default;
PrefsSnapshot& PrefsSnapshot::operator=(PrefsSnapshot&&) noexcept = default;

bool PrefsSnapshot::load(const std::string& bytes, const NativeString& path) {
    entries_.clear();
    parser_ = std::make_unique<XMLParser>();
    if (!parser_->initWithXMLBytes(bytes, path))
        return false;
    // Files are written in key order, so the index is usually built in order: duplicates
    // are then neighbours, and the later one replaces the earlier.
    bool sorted = true;
    for (XmlElement property = firstProperty(*parser_); property;
         property = nextProperty(property)) {
        const Entry entry{property.node.attribute(kKeyAttribute).value(), property.node};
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
    return true;
}

// Sorts by key, keeping duplicates in document order, and keeps the last of each key.
void PrefsSnapshot::sortAndMerge() {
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
    const auto it =
        std::lower_bound(entries_.begin(), entries_.end(), key8,
                         [](const Entry& entry, std::string_view key) { return entry.key < key; });
    return it == entries_.end() || it->key != key8 ? entries_.size()
                                                   : static_cast<size_t>(it - entries_.begin());
}

bool PrefsSnapshot::find(std::string_view key8, NativeString& value) const {
    const size_t index = indexOf(key8);
    if (index == entries_.size())
        return false;
    valueAt(index, value);
    return true;
}

bool PrefsSnapshot::sameEntries(const PrefsSnapshot& other) const {
    if (entries_.size() != other.entries_.size())
        return false;
    std::string mine;
    std::string theirs;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& a = entries_[i];
        const Entry& b = other.entries_[i];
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
    return q7::xml::stringValue(entries_[index].node, scratch);
}

}  // namespace q7::prefs
