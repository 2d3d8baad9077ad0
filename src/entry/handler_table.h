// HandlerTable: an ordered map from method name to {handler, target object or null}.
// Names compare ordinally by UTF-16 code unit (a shorter prefix first); adding a name that
// is present replaces its entry. Lookups take a view, so routing copies no name.
#pragma once

#include <functional>
#include <map>
#include <utility>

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
        entries_.insert_or_assign(std::move(name), Entry{handler, target});
    }

    const Entry* find(NativeStringView name) const {
        auto it = entries_.find(name);
        return it == entries_.end() ? nullptr : &it->second;
    }

    const Map& entries() const { return entries_; }

  private:
    Map entries_;
};
