// PrefsSnapshot: one loaded ".prefs" file kept as parsed, so that a load costs little more
// than parsing. It holds the document and an index of its properties sorted by key (the
// file's last duplicate of a key winning); a value is converted to UTF-16 only when it is
// asked for. Keys are compared as UTF-8 bytes. A snapshot is immutable once loaded and is
// used under its owner's lock.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "base/native_string.h"

class XMLParser;

namespace q7::prefs {

// The UTF-8 form of a wanted key for find(); false when no file key can equal it (it holds
// a NUL or an unpaired surrogate, which no property key read from a file can).
bool snapshotKey(NativeStringView key, std::string& key8);

class PrefsSnapshot {
  public:
    PrefsSnapshot();
    ~PrefsSnapshot();
    PrefsSnapshot(PrefsSnapshot&&) noexcept;
    PrefsSnapshot& operator=(PrefsSnapshot&&) noexcept;

    // Parses bytes, the content of the file at path; false when they do not parse.
    bool load(const std::string& bytes, const NativeString& path);

    // True when other holds exactly the same keys with the same values.
    bool sameEntries(const PrefsSnapshot& other) const;

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }

    // The value of the property with key key8; false (value untouched) when there is none.
    bool find(std::string_view key8, NativeString& value) const;

    // The position of the property with key key8 in key order; size() when there is none.
    size_t indexOf(std::string_view key8) const;

    // The index-th property in key order: its UTF-8 key, and its value (as UTF-16, or as
    // UTF-8 valid while scratch and the snapshot are unchanged).
    std::string_view keyAt(size_t index) const { return entries_[index].key; }
    void valueAt(size_t index, NativeString& value) const;
    std::string_view valueAt(size_t index, std::string& scratch) const;

  private:
    struct Entry {
        std::string_view key;  // into the document
        pugi::xml_node node;
    };

    void sortAndMerge();

    std::unique_ptr<XMLParser> parser_;
    std::vector<Entry> entries_;
};

}  // namespace q7::prefs
