// What other processes on the machine share with the library, on the system's own calls:
// named semaphores and mutexes created by peers (also with less access for us), the
// system's own error codes after failing calls, registry values of every type, and paths
// in the form a host compares.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/last_error.h"
#include "platform/named_lock.h"
#include "platform/path_syntax.h"
#include "platform/registry_store.h"
#include "support/test_env.h"

namespace {

namespace platform = q7::platform;
using namespace std::chrono_literals;
using Kind = platform::NamedLock::Kind;

// A peer's object, closed at the end of the test.
struct PeerHandle {
    // Null means there is nothing to close. CreateSemaphoreW and CreateMutexW both report failure
    // as null, so this one check covers them.
    HANDLE h = nullptr;
    ~PeerHandle() {
        if (h)
            ::CloseHandle(h);
    }
};

// Builds the name a peer would use in the session's own namespace. NamedLock is given the bare
// name, so the tests hold only while it puts its objects under the same prefix.
std::wstring sessionName(const char* name) {
    return L"Local\\" + std::filesystem::path(name).wstring();
}

TEST(PeerLocks, ASemaphoreAPeerCreatedFirstIsTheLockBothSidesShare) {
    constexpr char kName[] = "q7test.peer.semaphore";
    // A count of 1 out of at most 1 is a free lock with room for one holder.
    PeerHandle peer{::CreateSemaphoreW(nullptr, 1, 1, sessionName(kName).c_str())};
    ASSERT_NE(peer.h, nullptr);

    platform::NamedLock lock(kName, Kind::Semaphore);
    ASSERT_TRUE(lock.tryLockFor(1000ms)) << platform::lastError();
    // A wait of zero only asks. The timeout shows that our lock took the count of the peer's
    // object and not of a separate one.
    EXPECT_EQ(::WaitForSingleObject(peer.h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    lock.unlock();

    // A wait that succeeds takes the count, so from here the peer is the holder and our attempt
    // has to run out of time until ReleaseSemaphore gives the count back.
    ASSERT_EQ(::WaitForSingleObject(peer.h, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(lock.tryLockFor(50ms));
    ASSERT_TRUE(::ReleaseSemaphore(peer.h, 1, nullptr));
    EXPECT_TRUE(lock.tryLockFor(1000ms));
    lock.unlock();
}

TEST(PeerLocks, ASemaphoreThatADeadHolderKeptDropsTheBoundedWait) {
    constexpr char kName[] = "q7test.dead.holder";
    // Declared outside the thread, so the lock object and its semaphore outlive the thread that
    // took the count.
    platform::NamedLock holder(kName, Kind::Semaphore);
    // A semaphore has no owner: the count taken by a thread that ended stays taken.
    std::thread([&] { ASSERT_TRUE(holder.tryLockFor(1000ms)); }).join();
    platform::NamedLock waiter(kName, Kind::Semaphore);
    EXPECT_FALSE(waiter.tryLockFor(100ms));
    // A lock that stayed taken is reported as a timeout, which lets a caller tell it from a name
    // that could not be opened.
    EXPECT_EQ(platform::lastError(), static_cast<int>(WAIT_TIMEOUT));
    // Gives back, from this thread, the count the ended thread took. This works only for a
    // semaphore: a mutex can be released by its owning thread alone.
    holder.unlock();
    EXPECT_TRUE(waiter.tryLockFor(1000ms));
    waiter.unlock();
}

TEST(PeerLocks, EachKindOpensOnlyItsOwnKindOfObject) {
    struct Case {
        const char* name;
        Kind peerKind;
        Kind ourKind;
        bool shared;
    };
    // Each row has a name of its own, so no row can meet an object left by another.
    const Case cases[] = {
        {"q7test.kind.sem.sem", Kind::Semaphore, Kind::Semaphore, true},
        {"q7test.kind.mutex.mutex", Kind::Mutex, Kind::Mutex, true},
        // A name taken by the other kind is a lock nobody can have through it.
        {"q7test.kind.mutex.sem", Kind::Mutex, Kind::Semaphore, false},
        {"q7test.kind.sem.mutex", Kind::Semaphore, Kind::Mutex, false},
    };
    for (const Case& c : cases) {
        const std::wstring name = sessionName(c.name);
        // Both kinds are created free, the semaphore with its count at 1 and the mutex with no
        // first owner. A failed attempt below therefore comes from the kind of object and not from
        // a holder.
        PeerHandle peer{c.peerKind == Kind::Semaphore
                            ? ::CreateSemaphoreW(nullptr, 1, 1, name.c_str())
                            : ::CreateMutexW(nullptr, FALSE, name.c_str())};
        ASSERT_NE(peer.h, nullptr) << c.name;
        platform::NamedLock lock(c.name, c.ourKind);
        EXPECT_EQ(lock.tryLockFor(200ms), c.shared) << c.name;
        if (c.shared) {
            lock.unlock();
        } else {
            // Windows answers ERROR_INVALID_HANDLE when a name belongs to another kind of object.
            // Expecting that code, and not WAIT_TIMEOUT, shows that the lock failed to open rather
            // than waited in vain.
            EXPECT_EQ(platform::lastError(), static_cast<int>(ERROR_INVALID_HANDLE)) << c.name;
        }
    }
}

TEST(PeerLocks, AnObjectThatRefusesFullAccessIsOpenedToWaitAndRelease) {
    struct Case {
        const char* name;
        Kind kind;
        const wchar_t* rights;  // what every user may do with the peer's object
    };
    // Rights: 0x00100000 SYNCHRONIZE, 0x0001 MUTEX_MODIFY_STATE, 0x0002 SEMAPHORE_MODIFY_STATE;
    // the standard rights (0x000F0000) are denied.
    const Case cases[] = {
        {"q7test.narrow.mutex", Kind::Mutex, L"D:(D;;0x000F0000;;;WD)(A;;0x00100001;;;WD)"},
        {"q7test.narrow.semaphore", Kind::Semaphore, L"D:(D;;0x000F0000;;;WD)(A;;0x00100002;;;WD)"},
    };
    for (const Case& c : cases) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        // The conversion allocates the descriptor and the caller must free it with LocalFree. That
        // can be done right after the create call, since the object keeps its own copy.
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            c.rights, SDDL_REVISION_1, &descriptor, nullptr));
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        const std::wstring name = sessionName(c.name);
        // The process that creates an object gets its handle whatever the descriptor says, and the
        // rights are checked when the name is opened again. So the peer can be made here although
        // the same user is refused full access next.
        PeerHandle peer{c.kind == Kind::Semaphore
                            ? ::CreateSemaphoreW(&attributes, 1, 1, name.c_str())
                            : ::CreateMutexW(&attributes, FALSE, name.c_str())};
        ::LocalFree(descriptor);
        ASSERT_NE(peer.h, nullptr) << c.name;
        // Creating it again asks for every right, which the object refuses.
        PeerHandle full{c.kind == Kind::Semaphore ? ::CreateSemaphoreW(nullptr, 1, 1, name.c_str())
                                                  : ::CreateMutexW(nullptr, FALSE, name.c_str())};
        // Checks the setup itself. If the object granted every right, the lock below would succeed
        // without ever needing the narrower access this test is about.
        ASSERT_EQ(full.h, nullptr) << c.name << ": the object must refuse full access";
        ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.name;

        platform::NamedLock lock(c.name, c.kind);
        // Waiting needs SYNCHRONIZE and releasing needs the kind's modify right. Those are the two
        // rights the object grants, so the lock must ask for no more than them.
        ASSERT_TRUE(lock.tryLockFor(1000ms)) << c.name << ": " << platform::lastError();
        lock.unlock();
        // Released: taken again at once, as a peer would take it.
        ASSERT_TRUE(lock.tryLockFor(1000ms)) << c.name;
        lock.unlock();
    }
}

TEST(SystemErrors, FailedCallsLeaveTheSystemsCodeAndItsErrnoForm) {
    q7test::ThrowawayHome home;
    const std::string file = home.root() + "/present.txt";
    // Serves two rows: it is the file that createNew must not replace, and the target of the move
    // whose source is missing.
    ASSERT_TRUE(platform::writeFileAtomically(file, "text"));
    struct Case {
        const char* what;
        std::function<bool()> call;
        // The system's own code, as lastError reports it.
        DWORD code;
        // The errno value for the same failure, as lastCause reports it.
        int cause;
    };
    // Several codes can share one errno value. A missing file and a missing folder are both
    // ENOENT, and only the system's code tells them apart.
    const Case cases[] = {
        {"open a missing file",
         [&] {
             // The File is local to the call, so it is destroyed before the codes are read. Its
             // destructor must leave both of them as the failed open set them.
             platform::File f;
             return f.open(home.root() + "/missing.txt", platform::File::Access::Read, true);
         },
         ERROR_FILE_NOT_FOUND, ENOENT},
        {"open in a missing folder",
         [&] {
             platform::File f;
             return f.open(home.root() + "/none/missing.txt", platform::File::Access::Read, true);
         },
         ERROR_PATH_NOT_FOUND, ENOENT},
        {"create over a file",
         [&] {
             platform::File f;
             return f.createNew(file, platform::File::Access::Write);
         },
         ERROR_FILE_EXISTS, EEXIST},
        {"move a missing file", [&] { return platform::moveFile(file + ".x", file, false); },
         ERROR_FILE_NOT_FOUND, ENOENT},
        {"remove a missing file", [&] { return platform::removeFile(home.root() + "/gone"); },
         ERROR_FILE_NOT_FOUND, ENOENT},
        {"size of a closed file",
         [&] {
             // Never opened, so there is no system handle to ask, and the failure still has to set
             // both codes.
             platform::File f;
             uint64_t size = 0;
             return f.size(size);
         },
         ERROR_INVALID_HANDLE, EBADF},
    };
    for (const Case& c : cases) {
        ::SetLastError(ERROR_SUCCESS);
        // Both codes are cleared before each call. Several rows expect the same pair, and a value
        // left by an earlier row would otherwise pass for this one's.
        errno = 0;
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(platform::lastError(), static_cast<int>(c.code)) << c.what;
        EXPECT_EQ(platform::lastCause(), c.cause) << c.what;
    }
}

TEST(SystemErrors, AMoveOntoAnExistingFileIsRefusedWithTheSystemsCode) {
    q7test::ThrowawayHome home;
    const std::string from = home.root() + "/from.txt";
    const std::string to = home.root() + "/to.txt";
    ASSERT_TRUE(platform::writeFileAtomically(from, "new"));
    ASSERT_TRUE(platform::writeFileAtomically(to, "old"));
    EXPECT_FALSE(platform::moveFile(from, to, false));
    // A move onto an existing file gives ERROR_ALREADY_EXISTS, while createNew over one gives
    // ERROR_FILE_EXISTS. Both become EEXIST.
    EXPECT_EQ(platform::lastError(), static_cast<int>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(platform::lastCause(), EEXIST);
    // Kept across a logging call as both forms.
    const platform::SavedError saved = platform::saveLastError();
    ::SetLastError(ERROR_SUCCESS);
    errno = 0;
    platform::restoreLastError(saved);
    EXPECT_EQ(platform::lastError(), static_cast<int>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(platform::lastCause(), EEXIST);
}

class RegistryTypes : public ::testing::Test {
  protected:
    // The same key is spelled out again as narrow text in read(), and the two must stay equal.
    static constexpr wchar_t kKey[] = L"SOFTWARE\\Zelbo\\Identity\\ValueTypes";

    void SetUp() override {
        // Opens the key if it is already there, so every test can run this. The handle may only
        // set values, since reading goes through the library. The 64-bit view is named outright,
        // so a 32-bit build writes to the same place, and readRegistryValue has to look there too.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0,
                                    KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override { ::RegCloseKey(key_); }

    // Takes a size in bytes, not characters, and stores the data as given. That is how a row can
    // hold text without a terminator or an odd number of bytes.
    void set(const wchar_t* name, DWORD type, const void* data, size_t bytes) {
        ASSERT_EQ(::RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data),
                                   static_cast<DWORD>(bytes)),
                  ERROR_SUCCESS);
    }
    bool read(const char* name, std::string& out) {
        return platform::readRegistryValue("HKEY_LOCAL_MACHINE",
                                           "SOFTWARE\\Zelbo\\Identity\\ValueTypes", name, 260, out);
    }

    HKEY key_ = nullptr;
};

TEST_F(RegistryTypes, EveryTypeIsReadAsTheTextItsDataHoldsWithinTheBuffer) {
    const std::wstring fits(129, L'f');     // and its terminator: 260 bytes
    const std::wstring tooLong(130, L't');  // and its terminator: 262 bytes
    const DWORD character = 0x31;           // "1" in its low unit
    const DWORD one = 1;
    // The first two bytes form the unit "1" and the third is half a unit, which must be dropped.
    const unsigned char oddBytes[] = {'1', 0, '2'};
    struct Case {
        const char* name;
        DWORD type;
        std::vector<unsigned char> data;
        bool read;
        // What is read, for a row that succeeds.
        std::string text;
    };
    const auto bytes = [](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        return std::vector<unsigned char>(b, b + n);
    };
    // A wchar_t is two bytes on Windows. The count includes a terminator only where the row says
    // so: "1" with 2 units is terminated, with 1 unit it is not.
    const auto wide = [&](const wchar_t* s, size_t units) { return bytes(s, units * 2); };
    // Whatever the type, the data is taken as UTF-16 text up to its first zero unit. Multi
    // therefore yields only its first string, and the number 0x31, stored as the bytes 31 00 00
    // 00, yields "1". The limit of 260 counts bytes, terminator included: 129 characters need 260
    // and fit, 130 need 262 and are refused.
    const Case cases[] = {
        {"String", REG_SZ, wide(L"1", 2), true, "1"},
        {"Expandable", REG_EXPAND_SZ, wide(L"%TEMP%", 7), true, "%TEMP%"},  // not expanded
        {"Multi", REG_MULTI_SZ, wide(L"1\0two\0", 7), true, "1"},
        {"BinaryText", REG_BINARY, wide(L"1", 1), true, "1"},
        {"OddBytes", REG_BINARY, bytes(oddBytes, sizeof oddBytes), true, "1"},
        {"Character", REG_DWORD, bytes(&character, sizeof character), true, "1"},
        {"Number", REG_DWORD, bytes(&one, sizeof one), true, "\x01"},
        {"Empty", REG_BINARY, {}, true, ""},
        {"Fits", REG_SZ, wide(fits.c_str(), fits.size() + 1), true, std::string(129, 'f')},
        {"Unterminated", REG_SZ, wide(L"uuuuu", 5), true, "uuuuu"},
        {"TooLong", REG_SZ, wide(tooLong.c_str(), tooLong.size() + 1), false, ""},
    };
    for (const Case& c : cases) {
        set(std::filesystem::path(c.name).c_str(), c.type, c.data.data(), c.data.size());
        std::string value = "untouched";
        EXPECT_EQ(read(c.name, value), c.read) << c.name;
        EXPECT_EQ(value, c.read ? c.text : "untouched") << c.name;
    }
}

TEST_F(RegistryTypes, ASlashBelongsToTheKeysName) {
    HKEY slashed = nullptr;
    // In the registry only a backslash separates keys, so this makes one key named "a/b" below
    // Zelbo.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zelbo\\a/b", 0, nullptr, 0,
                                KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &slashed, nullptr),
              ERROR_SUCCESS);
    // The size of 4 is "1" and its terminator at two bytes each.
    ASSERT_EQ(
        ::RegSetValueExW(slashed, L"Enabled", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 4),
        ERROR_SUCCESS);
    ::RegCloseKey(slashed);
    std::string value;
    ASSERT_TRUE(platform::readRegistryValue("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zelbo\\a/b", "Enabled",
                                            260, value));
    EXPECT_EQ(value, "1");
    value = "untouched";
    // Without a backslash the whole text is the name of a single key directly below the hive, and
    // there is none. The slashes must not be turned into separators on the way.
    EXPECT_FALSE(platform::readRegistryValue("HKEY_LOCAL_MACHINE", "SOFTWARE/Zelbo/a/b", "Enabled",
                                             260, value));
    EXPECT_EQ(value, "untouched");
}

TEST(PathSyntax, RootsSeparatorsAndTheHostsForm) {
    struct Case {
        std::u16string path;
        // Length of the root in UTF-16 units, with the separator that follows it when there is
        // one.
        size_t root;
        bool folderPart;
    };
    // For "\\server\share\a" the two backslashes and the server make 8, the next separator and the
    // share bring it to 14, and the separator behind the share to 15. A drive without a separator,
    // as in "C:a.db", has a root of 2 and already counts as a folder part, whereas a bare "a.db"
    // has neither.
    const Case cases[] = {
        {u"C:\\q7t\\a.db", 3, true},
        {u"C:/q7t/a.db", 3, true},
        {u"C:\\", 3, true},
        {u"C:", 2, true},
        {u"C:a.db", 2, true},
        {u"\\q7t", 1, true},
        {u"\\\\server\\share\\a", 15, true},
        {u"\\\\server\\share", 14, true},
        {u"\\\\server", 8, true},
        {u"a.db", 0, false},
        {u"", 0, false},
        {u"q7t\\a.db", 0, true},
    };
    for (const Case& c : cases) {
        // Copies unit by unit into narrow text for the failure message, which works because all
        // the rows are plain ASCII.
        const std::string shown(c.path.begin(), c.path.end());
        EXPECT_EQ(platform::pathRootLength(c.path), c.root) << shown;
        EXPECT_EQ(platform::hasFolderPart(c.path), c.folderPart) << shown;
    }
    EXPECT_TRUE(platform::isPathSeparator(u'\\'));
    EXPECT_TRUE(platform::isPathSeparator(u'/'));
    // The host's form uses backslashes throughout, while spaces and letter case stay as they were.
    EXPECT_EQ(platform::hostPathText(u"C:/Program Files/Zelbo/Zelbo Skyloom/Q7Config.xml"),
              u"C:\\Program Files\\Zelbo\\Zelbo Skyloom\\Q7Config.xml");
}

}  // namespace
