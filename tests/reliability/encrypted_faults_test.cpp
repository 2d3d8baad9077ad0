// Encrypted values through processMessage while the store's calls fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability/fault_cases.h"
#include "reliability/fault_switch.h"
#include "store/store_location.h"
#include "support/prefs_client.h"
#include "support/test_env.h"

namespace {

using q7fault::Armed;
using q7reliab::describe;
using q7reliab::everyFault;
using q7reliab::Fault;
using q7reliab::integrity;
using q7reliab::kStoreTargets;
using q7reliab::storeTarget;
using q7test::PrefsClient;

// An encrypted value written through processMessage meets the fault on the store: the
// answer is "Failure", the old value reads back, nothing is set aside, and the next write
// succeeds.
TEST(EncryptedFaults, AFailedEncryptedWriteKeepsTheStore) {
    const std::vector<std::pair<std::u16string, std::u16string>> secure = {{u"global", u"true"},
                                                                           {u"encrypted", u"true"}};
    for (const char* target : kStoreTargets) {
        for (const Fault& fault : everyFault()) {
            SCOPED_TRACE(describe(fault) + " on " + (*target ? target : "the store's folder"));
            q7test::ThrowawayHome home;
            PrefsClient client;
            ASSERT_EQ(PrefsClient::set(u"App", u"k", u"old", secure), u"Success");
            std::string db;
            ASSERT_TRUE(q7::store::vlt_getDefaultStorePath(db));
            const std::string dir = db.substr(0, db.rfind('/'));
            {
                Armed armed(fault.call, fault.error, storeTarget(dir, target));
                const std::u16string answer = PrefsClient::set(u"App", u"k", u"new", secure);
                // Every write opens, writes and flushes the store; only a rename is never
                // asked for.
                if (fault.call != q7fault::Call::kRename) {
                    EXPECT_GT(q7fault::failures(), 0) << "the fault never reached the store";
                }
                EXPECT_EQ(answer, q7fault::failures() > 0 ? u"Failure" : u"Success");
            }
            const bool failed = q7fault::failures() > 0;
            EXPECT_FALSE(q7test::exists(db + ".bad"));
            PrefsClient::clear(u"App");
            EXPECT_EQ(PrefsClient::get(u"App", u"k", secure), failed ? u"old" : u"new");
            EXPECT_EQ(PrefsClient::set(u"App", u"k", u"after", secure), u"Success");
            PrefsClient::clear(u"App");
            EXPECT_EQ(PrefsClient::get(u"App", u"k", secure), u"after");
            EXPECT_EQ(integrity(db), "ok");
        }
    }
}

}  // namespace
