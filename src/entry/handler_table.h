// HandlerTable: an ordered map from method name to {handler, target object or null}.
// Names compare ordinally by UTF-16 code unit (a shorter prefix first); adding a name that
// is present replaces its entry. Lookups take a view, so routing copies no name, and go
// through an index by name length built when a name is added: a lookup compares only the
// names of its length, with memcmp, never walking the ordered map.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "base/native_string.h"

class ProcessMessageManager;

template <typename Handler>
class HandlerTable {
  public:
    struct Entry {
        Handler handler = nullptr;
        ProcessMessageManager* target = nullptr;  // null: the routing processor itself
    };
    using Map = std::map<NativeString, Entry, std::less<>>;

    void add(NativeString name, Handler handler, ProcessMessageManager* target = nullptr) {
        auto [it, inserted] = entries_.insert_or_assign(std::move(name), Entry{handler, target});
        if (inserted)
            buckets_[bucketOf(it->first.size())].push_back(&*it);
    }

    const Entry* find(NativeStringView name) const {
        for (const typename Map::value_type* entry : buckets_[bucketOf(name.size())]) {
            const NativeString& key = entry->first;
            if (key.size() == name.size() &&
                std::memcmp(key.data(), name.data(), name.size() * sizeof(char16_t)) == 0)
                return &entry->second;
        }
        return nullptr;
    }

    const Map& entries() const { return entries_; }

  private:
    static constexpr size_t kBuckets = 32;
    static size_t bucketOf(size_t length) { return length % kBuckets; }

    Map entries_;
    // Map nodes stay where they are until the table goes, so the index points at them.
    std::array<std::vector<const typename Map::value_type*>, kBuckets> buckets_;
};
