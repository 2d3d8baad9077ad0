// PrefsSnapshot: one loaded ".prefs" file kept as parsed, so that a load costs little more
// than parsing. It holds the document and, once more than one key has been looked up, an
// index of its properties sorted by key (the file's last duplicate of a key winning): the
// first lookup walks the properties instead, which answers one key for less than the index
// costs. A value is converted to UTF-16 only when it is asked for. Keys are compared as
// UTF-8 bytes. A snapshot does not change once loaded (the index is made on demand) and is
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
    bool load(std::string bytes, const NativeString& path);

    // True when other holds exactly the same keys with the same values.
    bool sameEntries(const PrefsSnapshot& other) const;

    // Whether the file holds no property, and the number of keys it holds.
    bool empty() const;
    size_t size() const { return index().size(); }

    // The value of the property with key key8; false (value untouched) when there is none.
    bool find(std::string_view key8, NativeString& value) const;

    // The position of the property with key key8 in key order; size() when there is none.
    size_t indexOf(std::string_view key8) const;

    // The index-th property in key order: its UTF-8 key, and its value (as UTF-16, or as
    // UTF-8 valid while scratch and the snapshot are unchanged).
    std::string_view keyAt(size_t index) const { return this->index()[index].key; }
    void valueAt(size_t index, NativeString& value) const;
    std::string_view valueAt(size_t index, std::string& scratch) const;

  private:
    struct Entry {
        std::string_view key;  // into the document
        pugi::xml_node node;
    };

    // The index, made on first use.
    const std::vector<Entry>& index() const;
    void sortAndMerge() const;

    std::unique_ptr<XMLParser> parser_;
    mutable std::vector<Entry> entries_;
    mutable bool indexed_ = false;
    mutable bool lookedUp_ = false;  // a key was looked up by walking the properties
};

}  // namespace q7::prefs
