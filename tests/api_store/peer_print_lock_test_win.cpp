// The print lock through the DLL, as peers on the machine share it: a semaphore of count 1
// that another process created under the lock's name first. The library takes that
// semaphore and logs; while a peer holds it, the library's messages are dropped after
// their bounded wait and the host's calls still answer.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/log_text.h"
#include "support/prefs_client.h"

namespace {

using q7test::PrefsClient;

constexpr wchar_t kPrintLock[] = L"Local\\{5071F542-DF26-4e46-810E-74570ED35255}";
constexpr char16_t kBuildLine[] = u"Build Version - 10.0.0.99";

const std::vector<std::pair<std::u16string, std::u16string>> kEncrypted = {{u"global", u"true"},
                                                                           {u"encrypted", u"true"}};

struct Semaphore {
    HANDLE h = ::CreateSemaphoreW(nullptr, 1, 1, kPrintLock);
    ~Semaphore() {
        if (h)
            ::CloseHandle(h);
    }
};

TEST(PeerPrintLock, ASemaphoreAPeerCreatedFirstLetsTheLibraryLog) {
    q7test::ThrowawayHome home;
    const Semaphore peer;
    ASSERT_NE(peer.h, nullptr);
    PrefsClient client;
    EXPECT_EQ(PrefsClient::set(u"App", u"secret", u"value", kEncrypted), u"Success");
    EXPECT_TRUE(q7test::logHas(home.temp() + "/Kordo.log", kBuildLine));
    // The library let go of it: the peer takes it at once.
    EXPECT_EQ(::WaitForSingleObject(peer.h, 0), WAIT_OBJECT_0);
    ::ReleaseSemaphore(peer.h, 1, nullptr);
}

TEST(PeerPrintLock, WhileAPeerHoldsItMessagesAreDroppedAndCallsStillAnswer) {
    q7test::ThrowawayHome home;
    const Semaphore peer;
    ASSERT_NE(peer.h, nullptr);
    ASSERT_EQ(::WaitForSingleObject(peer.h, 0), WAIT_OBJECT_0);
    PrefsClient client;
    EXPECT_EQ(PrefsClient::set(u"App", u"secret", u"value", kEncrypted), u"Success");
    EXPECT_FALSE(q7test::logHas(home.temp() + "/Kordo.log", kBuildLine));

    ASSERT_TRUE(::ReleaseSemaphore(peer.h, 1, nullptr));
    PrefsClient::clear(u"App");  // the next read goes to the store
    EXPECT_EQ(PrefsClient::get(u"App", u"secret", kEncrypted), u"value");
    EXPECT_TRUE(q7test::logHas(home.temp() + "/Kordo.log", kBuildLine));
}

}  // namespace
