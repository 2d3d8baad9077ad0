// Helpers of the store tests: a throwaway home with the store's folder, references opened
// through the database layer, the sqlite3 shell to look at files from outside, and a
// child process that holds a store (a connection of its own, or an exclusive transaction)
// until the test lets it go.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log/file_logger.h"
#include "log/log_file_reader.h"
#include "store/record_operations.h"
#include "store/store_session.h"
#include "store/vlt_ref.h"
#include "support/test_env.h"

namespace q7storetest {

using enum VltStatus;

// Runs sql with the sqlite3 shell on db; its output (lines joined by "\n", no trailing
// line feed). The shell reads the statements from a file, so no quoting is involved.
std::string shell(const std::string& db, const std::string& sql);

// The bytes of a file; empty when absent.
std::string bytes(const std::string& path);
bool writeBytes(const std::string& path, const std::string& data);
unsigned modeOf(const std::string& path);  // permission bits, 0 when absent
unsigned ownerOf(const std::string& path);

struct RefCloser {
    void operator()(VltRef* ref) const {
        vld_releaseRef(ref);
        delete ref;
    }
};
using RefPtr = std::unique_ptr<VltRef, RefCloser>;

inline RefPtr newRef() {
    return RefPtr(new VltRef);
}

// Opens path through vld_openSession; status into *status.
RefPtr openAt(const std::string& path, VltStatus* status);

// Reads the value column of the rows of one table for an address.
std::vector<std::string> values(VltRef* ref, const std::string& domain,
                                const std::string& subDomain, const std::string& key,
                                bool fromV2 = true);

// A child process that runs setUp, tells the parent, and waits until released (or killed).
class Holder {
  public:
    // setUp answers true when the child holds what it should.
    explicit Holder(const std::function<bool()>& setUp);
    ~Holder();
    bool ready() const { return ready_; }
    void release();  // lets the child finish and waits for it
    void kill();     // SIGKILL and wait

  private:
    int pid_ = -1;
    int release_ = -1;
    bool ready_ = false;
};

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override { q7::log::initializeLibraryLogging(); }

    std::string folder() const { return home.dataHome() + "/Zelbo/Vantu"; }
    std::string store() const { return folder() + "/vlt.db"; }
    std::vector<std::string> logLines() const {
        return q7logtest::readLog(home.temp() + "/Kordo.log").lines;
    }
    bool logged(const std::string& text) const;

    q7test::ThrowawayHome home;
};

// A StoreTest with a reference open on a new store.
class OpenStoreTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        VltStatus status{-1};
        ref = openAt(store(), &status);
        ASSERT_EQ(status, kVldOk);
    }
    RefPtr ref;
};

}  // namespace q7storetest
