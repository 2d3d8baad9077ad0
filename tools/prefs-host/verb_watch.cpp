// watch APP [--global] [--encrypted]: prints each change another process makes to the
// values of APP until interrupted (Ctrl+C), one line a change:
//   KEY set: VALUE / KEY changed: VALUE / KEY removed
// Encrypted keys are marked [encrypted] and shown without their value unless --encrypted.
// The files are watched with the system's notification; the secure store is polled (every
// kStorePollMs), since its changes land inside a database file another process holds.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <thread>
#include <utility>

#include "folder_watch.h"
#include "key_list.h"
#include "prefs_words.h"
#include "user_paths.h"
#include "verbs.h"
#include "xml_text.h"

namespace prefshost {
namespace {

constexpr int kWaitMs = 500;
constexpr int kStorePollMs = 2000;

using Values = std::map<std::pair<std::string, bool>, std::string>;  // (key, encrypted)

// What the extension answers now, read afresh from the file and the store.
Values currentValues(Session& session, const std::string& app, const PrefsWords& words) {
    session.send("ClearPrefCache", prefsDocument(xmlElement("appID", app)));
    Values values;
    for (const bool encrypted : {false, true}) {
        if (encrypted && !secureStorePresent())
            continue;
        std::vector<std::string> keys;
        if (!listKeys(session, app, words.global, encrypted, keys))
            continue;
        for (const std::string& key : keys) {
            values[{key, encrypted}] = session.send(
                "GetValue", prefsDocument(xmlElement("appID", app) + xmlElement("key", key) +
                                          ownerElements(words.global, encrypted)));
        }
        // A key removed while its value was read answered the empty default: it counts as
        // gone, not as changed to nothing, unless it is still listed afterwards.
        std::vector<std::string> still;
        if (!listKeys(session, app, words.global, encrypted, still))
            continue;
        for (const std::string& key : keys) {
            if (std::find(still.begin(), still.end(), key) == still.end())
                values.erase({key, encrypted});
        }
    }
    return values;
}

// "KEY [encrypted] what[: VALUE]"; an encrypted value only when secrets are shown.
std::string changeLine(const std::pair<std::string, bool>& key, const char* what,
                       const std::string* value, bool secrets) {
    std::string line = key.first + (key.second ? " [encrypted] " : " ") + what;
    if (value && (!key.second || secrets))
        line += ": " + *value;
    return line;
}

void printChanges(Session& session, const Values& before, const Values& after, bool secrets) {
    for (const auto& [key, value] : after) {
        auto old = before.find(key);
        if (old == before.end())
            session.print(changeLine(key, "set", &value, secrets));
        else if (old->second != value)
            session.print(changeLine(key, "changed", &value, secrets));
    }
    for (const auto& [key, value] : before) {
        if (after.count(key) == 0)
            session.print(changeLine(key, "removed", nullptr, secrets));
    }
    std::cout.flush();
}

VerbStatus runWatch(Session& session, const std::vector<std::string>& args) {
    PrefsWords words;
    if (!splitWords(args, kGlobal | kEncrypted, 1, words))
        return VerbStatus::Usage;
    if (session.inRequestFile()) {
        session.reportUsageError("watch cannot be used inside a request file");
        return VerbStatus::Done;
    }
    if (!words.global && !session.personKnown()) {
        session.reportUsageError("watch of a person's values needs --person GUID (or --global)");
        return VerbStatus::Done;
    }
    const std::string& app = words.values[0];
    const std::string folder = userPaths().prefsFolder;
    catchInterrupt();
    // The folder is watched and the values read before the watch says it has begun: a
    // change made after that line is then always seen.
    FolderWatch watch;
    watch.open(folder);
    Values values = currentValues(session, app, words);
    std::cerr << "prefs-host: watching " << app << " (files in " << folder
              << ", the secure store polled every " << kStorePollMs / 1000 << " s); Ctrl+C ends\n";
    int sinceStorePoll = 0;
    while (!interrupted()) {
        // The folder may come into being only with the first write.
        if (!watch.isOpen())
            watch.open(folder);
        bool changed = false;
        if (watch.isOpen())
            changed = watch.wait(kWaitMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
        sinceStorePoll += kWaitMs;
        if (sinceStorePoll >= kStorePollMs) {
            sinceStorePoll = 0;
            changed = true;
        }
        if (!changed || interrupted())
            continue;
        Values now = currentValues(session, app, words);
        printChanges(session, values, now, words.encrypted);
        values = std::move(now);
    }
    return VerbStatus::Done;
}

const VerbRegistration kWatch{
    {"watch", "watch APP [--global] [--encrypted]",
     "Prints each change other processes make to the values of APP until Ctrl+C (the store "
     "is polled; encrypted values shown only with --encrypted).",
     1, 3, runWatch}};

}  // namespace
}  // namespace prefshost
