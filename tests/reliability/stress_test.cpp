// Stress: 16 threads of one process, then 4 processes of 4 threads each, mix every method
// (GetValue, SetValue persisted, in memory and encrypted, Save, ClearPrefCache,
// SetPersonGuid, GetLocalConfigXmlPath) on shared applications, and write and read the shared store
// through references of their own. Each thread owns its keys; whatever it saw acknowledged
// must read back at the end, from a fresh cache. Run under the tsan preset for the threads.
// Q7_STRESS_ROUNDS sets the rounds per thread (default 40).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reliability/reliability_support.h"
#include "support/prefs_client.h"
#include "support/text16.h"

using enum VltStatus;

namespace {

using q7test::kGlobal;
using q7test::PrefsClient;
using q7test::text16;

const std::u16string kPerson = u"G";

std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// Per key: the last acknowledged value, then the values tried after it whose write reported
// a failure (such a write may still have landed, so a later read may find one of them).
class Track {
  public:
    void record(const std::string& key, const std::string& value, bool acknowledged) {
        if (acknowledged) {
            values_[key] = {value};
        } else if (auto it = values_.find(key); it != values_.end()) {
            it->second.push_back(value);
        }
    }
    bool allows(const std::string& key, const std::string& value) const {
        const std::vector<std::string>& list = values_.at(key);
        return std::find(list.begin(), list.end(), value) != list.end();
    }
    const std::map<std::string, std::vector<std::string>>& keys() const { return values_; }
    void add(const std::string& key, std::vector<std::string> list) {
        values_[key] = std::move(list);
    }

  private:
    std::map<std::string, std::vector<std::string>> values_;
};

// What one thread wrote: clear global, clear person, encrypted global, store.
struct Acks {
    Track global, person, secure, store;
};

const std::vector<std::pair<std::u16string, std::u16string>> kSecureGlobal = {
    {u"global", u"true"}, {u"encrypted", u"true"}};

int rounds() {
    const char* text = std::getenv("Q7_STRESS_ROUNDS");
    return text && *text ? std::atoi(text) : 40;
}

// A value kept in memory is dropped by a ClearPrefCache or SetPersonGuid of any thread, as
// it should be; so a set and the Save that acknowledges it exclude those two (and only them).
std::shared_mutex gDropping;

// One thread's traffic; id names its keys.
void mix(const std::string& id, const std::string& storePath, Acks& acks) {
    VltStatus status{-1};
    q7reliab::RefPtr ref = q7reliab::openStore(storePath, status);
    const int count = rounds();
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string value = "v" + id + "-" + n;
        const std::string gkey = "g" + id + "." + std::to_string(i % 7);
        const std::string pkey = "p" + id + "." + std::to_string(i % 5);
        const std::string mkey = "m" + id + "." + std::to_string(i % 3);
        const std::string ekey = "e" + id + "." + std::to_string(i % 3);
        // Shared applications: every thread writes into the same two files.
        const std::u16string app = i % 2 ? u"SharedA" : u"SharedB";
        acks.global.record(
            narrow(app) + "/" + gkey, value,
            PrefsClient::set(app, text16(gkey), text16(value), kGlobal) == u"Success");
        acks.person.record(narrow(app) + "/" + pkey, value,
                           PrefsClient::set(app, text16(pkey), text16(value)) == u"Success");
        {
            // Kept in memory, then saved: acknowledged by the Save.
            std::shared_lock<std::shared_mutex> keep(gDropping);
            const bool saved =
                PrefsClient::set(app, text16(mkey), text16(value),
                                 {{u"persist", u"false"}, {u"global", u"true"}}) == u"Success" &&
                PrefsClient::save(app, true) == u"Success";
            acks.global.record(narrow(app) + "/" + mkey, value, saved);
        }
        acks.secure.record(
            narrow(app) + "/" + ekey, value,
            PrefsClient::set(app, text16(ekey), text16(value), kSecureGlobal) == u"Success");
        PrefsClient::get(app, text16(ekey), kSecureGlobal);
        PrefsClient::get(app, text16(gkey), kGlobal);
        PrefsClient::get(app, text16(pkey));
        PrefsClient::send(u"GetLocalConfigXmlPath", q7test::q7prefs({{u"appID", app}}));
        if (status == kVldOk) {
            const std::string skey = "default.s" + id + "." + std::to_string(i % 4);
            acks.store.record(
                "SharedStore/" + skey, value,
                vld_setValueWithFields(ref.get(), "VRMT", "SharedStore", skey, value) == kVldOk);
            q7reliab::storedValues(ref.get(), "SharedStore", skey);
        }
        switch (i % 6) {
            case 1: {
                std::unique_lock<std::shared_mutex> drop(gDropping);
                PrefsClient::clear(app);
                break;
            }
            case 3: {
                std::unique_lock<std::shared_mutex> drop(gDropping);
                PrefsClient::person(kPerson);
                break;
            }
            case 5:
                PrefsClient::save(app, true);
                break;
            default:
                break;
        }
    }
}

void runThreads(const std::string& prefix, int threads, const std::string& storePath,
                std::vector<Acks>& acks) {
    acks.resize(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back(mix, prefix + std::to_string(t), std::cref(storePath),
                             std::ref(acks[t]));
    for (std::thread& thread : running) thread.join();
}

// Reads every acknowledged value back from a fresh cache, and from the store. Person values
// first: the cache is shared by both owners, and a global Save also writes the person
// values this process set into the global file (as it should), so a global read first
// would load older copies of them into the shared cache.
void verify(const std::vector<Acks>& all, const std::string& storePath) {
    size_t checked = 0;
    const auto check = [&checked](const Track& track, const auto& read) {
        for (const auto& [both, list] : track.keys()) {
            const size_t slash = both.find('/');
            const std::string found =
                read(text16(both.substr(0, slash)), text16(both.substr(slash + 1)));
            EXPECT_TRUE(track.allows(both, found))
                << both << " holds \"" << found << "\", acknowledged \"" << list.front() << "\"";
            ++checked;
        }
    };
    PrefsClient::person(kPerson);  // drops every cache
    for (const Acks& acks : all) {
        check(acks.person, [](const std::u16string& app, const std::u16string& key) {
            return narrow(PrefsClient::get(app, key));
        });
    }
    PrefsClient::person(kPerson);
    for (const Acks& acks : all) {
        check(acks.global, [](const std::u16string& app, const std::u16string& key) {
            return narrow(PrefsClient::get(app, key, kGlobal));
        });
        check(acks.secure, [](const std::u16string& app, const std::u16string& key) {
            return narrow(PrefsClient::get(app, key, kSecureGlobal));
        });
    }
    VltStatus status{-1};
    q7reliab::RefPtr ref = q7reliab::openStore(storePath, status);
    ASSERT_EQ(status, kVldOk);
    for (const Acks& acks : all) {
        check(acks.store, [&ref](const std::u16string& sub, const std::u16string& key) {
            const std::vector<std::string> values =
                q7reliab::storedValues(ref.get(), narrow(sub), narrow(key));
            return values.size() == 1 ? values.front() : std::string("<not one row>");
        });
    }
    EXPECT_GT(checked, 0u);
}

std::string storeOf(const q7test::ThrowawayHome& home) {
    return home.dataHome() + "/Zelbo/Vantu/vlt.db";
}

TEST(Stress, SixteenThreadsLoseNoAcknowledgedWrite) {
    q7test::ThrowawayHome home;
    PrefsClient client;
    PrefsClient::person(kPerson);
    std::vector<Acks> acks;
    runThreads("t", 16, storeOf(home), acks);
    verify(acks, storeOf(home));
}

// "KIND KEY VALUE..." lines.
std::string serialize(const std::vector<Acks>& all) {
    std::ostringstream out;
    for (const Acks& acks : all) {
        for (const auto& [kind, track] : {std::pair<char, const Track*>{'G', &acks.global},
                                          {'P', &acks.person},
                                          {'E', &acks.secure},
                                          {'S', &acks.store}}) {
            for (const auto& [key, list] : track->keys()) {
                out << kind << " " << key;
                for (const std::string& value : list) out << " " << value;
                out << "\n";
            }
        }
    }
    return out.str();
}

Acks deserialize(const std::string& text) {
    Acks acks;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, key, value;
        std::vector<std::string> list;
        fields >> kind >> key;
        while (fields >> value) list.push_back(value);
        (kind == "G"   ? acks.global
         : kind == "P" ? acks.person
         : kind == "E" ? acks.secure
                       : acks.store)
            .add(key, std::move(list));
    }
    return acks;
}

TEST(Stress, FourProcessesOfFourThreadsLoseNoAcknowledgedWrite) {
    q7test::ThrowawayHome home;
    constexpr int kProcesses = 4;
    const std::vector<int> statuses = q7test::runTogether(kProcesses, [&](int p) {
        std::vector<Acks> acks;
        {
            PrefsClient child;
            PrefsClient::person(kPerson);
            runThreads("p" + std::to_string(p) + "t", 4, storeOf(home), acks);
        }
        std::ofstream(home.root() + "/acks" + std::to_string(p)) << serialize(acks);
        return 0;
    });
    EXPECT_EQ(statuses, std::vector<int>(kProcesses, 0));
    std::vector<Acks> all;
    for (int p = 0; p < kProcesses; ++p)
        all.push_back(deserialize(q7test::readText(home.root() + "/acks" + std::to_string(p))));
    PrefsClient client;
    verify(all, storeOf(home));
}

}  // namespace
