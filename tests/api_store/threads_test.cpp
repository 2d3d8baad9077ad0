// Eight host threads mixing encrypted and clear reads, writes and saves on two applications:
// every value acknowledged as persisted is there at the end, in its store or file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/prefs_client.h"
#include "support/text16.h"

namespace {

using q7test::kGlobal;
using q7test::PrefsClient;
using q7test::text16;

TEST(EncryptedThreads, EightThreadsMixingEncryptedAndClearValuesLoseNothing) {
    q7test::ThrowawayHome home;
    PrefsClient client;
    constexpr int kThreads = 8;
    constexpr int kRounds = 12;
    const std::u16string apps[] = {u"First", u"Second"};
    struct Ack {
        std::u16string app;
        bool encrypted;
        std::u16string value;
    };
    std::vector<std::map<std::u16string, Ack>> acks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &acks, &apps] {
            const std::u16string id = text16(std::to_string(t));
            for (int i = 0; i < kRounds; ++i) {
                const std::u16string& app = apps[(t + i) % 2];
                const bool encrypted = (i % 3) != 0;
                // A key is always clear or always encrypted: a clear copy of a key would answer
                // for it once its file is loaded, as a cached key answers whatever its mark.
                const std::u16string key =
                    (encrypted ? u"e" : u"c") + id + u"." + text16(std::to_string(i % 4));
                const std::u16string value = u"v" + id + u"-" + text16(std::to_string(i));
                std::vector<std::pair<std::u16string, std::u16string>> extra = {
                    {u"global", u"true"}, {u"encrypted", encrypted ? u"true" : u"false"}};
                if (PrefsClient::set(app, key, value, extra) == u"Success")
                    acks[t][key] = {app, encrypted, value};
                PrefsClient::get(app, key, extra);
                PrefsClient::get(app, u"t" + id + u".missing", extra);
                if (i % 4 == 1)
                    PrefsClient::save(app, true);
                if (i % 5 == 2)
                    PrefsClient::clear(app);
            }
        });
    }
    for (auto& thread : threads) thread.join();

    for (const std::u16string& app : apps) PrefsClient::clear(app);
    size_t checked = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (const auto& [key, ack] : acks[t]) {
            EXPECT_EQ(PrefsClient::get(ack.app, key,
                                       {{u"global", u"true"},
                                        {u"encrypted", ack.encrypted ? u"true" : u"false"}}),
                      ack.value);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
