#include "util/set_aside_copies.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace q7::util {
namespace {

namespace fs = q7::platform;

std::vector<std::string> namesOf(const std::string& copy,
                                 const std::vector<std::string>& companions) {
    std::vector<std::string> names{copy};
    for (const std::string& suffix : companions) names.push_back(copy + suffix);
    return names;
}

bool occupied(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (fs::entryKind(name) != fs::EntryKind::kAbsent)
            return true;
    }
    return false;
}

std::string withError(const std::string& text) {
    return text + " (" + std::strerror(errno) + ")";
}

// Empty when the entry at name may be moved or removed, else what keeps it.
std::string obstacle(const std::string& name) {
    bool own = false;
    switch (fs::entryKind(name, nullptr, nullptr, &own)) {
        case fs::EntryKind::kAbsent:
            return {};
        case fs::EntryKind::kUnknown:
            return withError(name + " cannot be examined");
        default:
            return own ? std::string() : name + " belongs to another user";
    }
}

}  // namespace

std::string setAsideName(const std::string& path, int age) {
    return age == 0 ? path + ".bad" : path + ".bad." + std::to_string(age);
}

std::vector<std::string> existingSetAsideCopies(const std::string& path,
                                                const std::vector<std::string>& companions) {
    std::vector<std::string> copies;
    for (int age = 0; age < kSetAsideCopies; ++age) {
        const std::string copy = setAsideName(path, age);
        if (occupied(namesOf(copy, companions)))
            copies.push_back(copy);
    }
    return copies;
}

bool makeRoomForSetAside(const std::string& path, const std::vector<std::string>& companions,
                         std::string& why) {
    std::vector<std::vector<std::string>> ages;
    for (int age = 0; age < kSetAsideCopies; ++age) {
        ages.push_back(namesOf(setAsideName(path, age), companions));
        for (const std::string& name : ages.back()) {
            why = obstacle(name);
            if (!why.empty())
                return false;
        }
    }
    // Copies move up only as far as the first free age, so a gap costs nobody's copy.
    int free = 0;
    while (free < kSetAsideCopies && occupied(ages[free])) ++free;
    if (free == kSetAsideCopies) {
        free = kSetAsideCopies - 1;
        for (const std::string& name : ages[free]) {
            if (!fs::removeEntry(name)) {
                why = withError("the oldest copy " + name + " cannot be removed");
                return false;
            }
        }
    }
    for (int age = free - 1; age >= 0; --age) {
        for (size_t i = 0; i < ages[age].size(); ++i) {
            const std::string& from = ages[age][i];
            if (fs::entryKind(from) != fs::EntryKind::kAbsent &&
                !fs::renameNoReplace(from, ages[age + 1][i])) {
                why = withError(from + " cannot be moved to " + ages[age + 1][i]);
                return false;
            }
        }
    }
    why.clear();
    return true;
}

}  // namespace q7::util
