// An encrypted value holding a NUL: the conversion to the store's text ended there, and the
// store acknowledged the cut value as if it were the one given.
#include <gtest/gtest.h>

#include <string>

#include "prefs/pref_cache_manager.h"
#include "prefs/recording_store.h"
#include "support/test_env.h"

namespace {

TEST(SecureValueText, AValueHoldingANulIsRefusedAndTheStoredOneStays) {
    const std::u16string refused[] = {
        std::u16string(u"cut\0here", 8),
        std::u16string(u"\0", 1),
        std::u16string(u"end\0", 4),
    };
    for (const std::u16string& value : refused) {
        q7test::ThrowawayHome home;
        q7test::RecordingStore store;
        store.stored["App|default.token"] = "stored";
        PrefCacheManager manager{store};
        EXPECT_EQ(manager.setValue(u"App", u"token", value, true, true, true), -1);
        EXPECT_EQ(manager.save(u"App", true), -1) << "and no Save writes it either";
        EXPECT_TRUE(store.writes.empty());
        EXPECT_EQ(store.stored["App|default.token"], "stored");
    }
}

}  // namespace
