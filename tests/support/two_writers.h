// Two host processes, started together, each set values of keys of their own under one
// application; afterwards every one of them must read back here. Shared by the clear and
// the encrypted form of the check (the fields passed select which).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/prefs_client.h"
#include "support/test_env.h"
#include "support/text16.h"

namespace q7test {

// "proc<process>.<index>"; its value is "value " and the key.
inline std::u16string writerKey(int process, int index) {
    return text16("proc" + std::to_string(process) + "." + std::to_string(index));
}

inline void expectTwoWritersLoseNothing(
    int keys, const std::vector<std::pair<std::u16string, std::u16string>>& fields) {
    const std::vector<int> statuses = runTogether(2, [&](int p) {
        int failures = 0;
        PrefsClient child;
        for (int i = 0; i < keys; ++i) {
            const std::u16string key = writerKey(p, i);
            if (PrefsClient::set(u"Both", key, u"value " + key, fields) != u"Success")
                ++failures;
        }
        return failures == 0 ? 0 : 1;
    });
    EXPECT_EQ(statuses, std::vector<int>(2, 0)) << "a writer had a write not answered Success";
    PrefsClient client;
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < keys; ++i) {
            const std::u16string key = writerKey(p, i);
            ASSERT_EQ(PrefsClient::get(u"Both", key, fields), u"value " + key);
        }
    }
}

}  // namespace q7test
