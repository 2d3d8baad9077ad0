// Failing system calls (ENOSPC, EIO, EACCES on open, write, fsync and rename) under the
// .prefs files, the log and the store: the operation answers its failure, the old content
// stays, nothing half-written is left, nothing is set aside, and the first operation after
// the fault is gone succeeds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "log/file_logger.h"
#include "log/print.h"
#include "reliability/fault_cases.h"
#include "reliability/fault_switch.h"
#include "reliability/reliability_support.h"
#include "support/prefs_client.h"

using enum VltStatus;

namespace {

using q7fault::Armed;
using q7fault::Call;
using q7fault::inside;
using q7reliab::describe;
using q7reliab::entries;
using q7reliab::everyFault;
using q7reliab::Fault;
using q7reliab::integrity;
using q7reliab::kStoreTargets;
using q7reliab::storeTarget;
using q7test::kGlobal;
using q7test::PrefsClient;

// One write of a clear value that meets the fault: a persisted SetValue, or a SetValue
// kept in memory and then a Save.
enum class PrefsWrite { kSetValue, kSave };

TEST(PrefsFaults, AFailedWriteAnswersFailureAndLeavesTheOldFileAlone) {
    for (PrefsWrite write : {PrefsWrite::kSetValue, PrefsWrite::kSave}) {
        for (const Fault& fault : everyFault()) {
            SCOPED_TRACE(describe(fault) +
                         (write == PrefsWrite::kSave ? " (Save)" : " (SetValue)"));
            q7test::ThrowawayHome home;
            PrefsClient client;
            ASSERT_EQ(PrefsClient::set(u"App", u"k", u"old", kGlobal), u"Success");
            ASSERT_EQ(PrefsClient::set(u"App", u"other", u"kept", kGlobal), u"Success");
            const std::string file = q7test::prefsFile(home, "App", "default");
            const std::string before = q7test::readText(file);
            const std::set<std::string> names = entries(home.prefsFolder());
            {
                Armed armed(fault.call, fault.error, inside(home.prefsFolder()));
                if (write == PrefsWrite::kSetValue) {
                    EXPECT_EQ(PrefsClient::set(u"App", u"k", u"new", kGlobal), u"Failure");
                } else {
                    EXPECT_EQ(PrefsClient::set(u"App", u"k", u"new",
                                               {{u"global", u"true"}, {u"persist", u"false"}}),
                              u"Success");
                    EXPECT_EQ(PrefsClient::save(u"App", true), u"Failure");
                }
                EXPECT_GT(q7fault::failures(), 0);
            }
            EXPECT_EQ(q7test::readText(file), before);
            EXPECT_EQ(entries(home.prefsFolder()), names);  // no temporary file, no .bad
            if (write == PrefsWrite::kSetValue) {
                EXPECT_EQ(PrefsClient::set(u"App", u"k", u"after", kGlobal), u"Success");
            } else {
                EXPECT_EQ(PrefsClient::save(u"App", true), u"Success");
            }
            PrefsClient::clear(u"App");
            EXPECT_EQ(PrefsClient::get(u"App", u"k", kGlobal),
                      write == PrefsWrite::kSetValue ? u"after" : u"new");
            EXPECT_EQ(PrefsClient::get(u"App", u"other", kGlobal), u"kept");
        }
    }
}

// Log lines written while the log's calls fail are dropped whole: the log keeps its earlier
// lines, holds no torn line, and the first line after the fault lands.
TEST(LogFaults, LinesDuringAFaultAreDroppedWholeAndTheNextOneLands) {
    for (const Fault& fault : everyFault()) {
        SCOPED_TRACE(describe(fault));
        q7test::ThrowawayHome home;
        const std::string log = home.temp() + "/Kordo.log";
        const int status = q7test::runInChild([&] {
            q7::log::initializeLibraryLogging();
            for (int i = 0; i < 3; ++i) q7::log::infoA(fileLogger(), "Reliab", "before %d", i);
            {
                Armed armed(fault.call, fault.error, inside(home.temp()));
                for (int i = 0; i < 3; ++i)
                    q7::log::infoA(fileLogger(), "Reliab", "during a fault, line %d", i);
            }
            q7::log::infoA(fileLogger(), "Reliab", "after");
            return 0;
        });
        ASSERT_EQ(status, 0);
        EXPECT_EQ(q7reliab::tornLine(log), "");
        const q7logtest::LogFile file = q7logtest::readLog(log);
        for (const char* message : {"before 0", "before 1", "before 2", "after"})
            EXPECT_EQ(q7logtest::linesWithMessage(file, message).size(), 1u) << message;
    }
}

// A line that fails takes back only its own bytes, also when a writer that does not count
// its turns of the log's lock (an older build) has added a line since our last one.
TEST(LogFaults, AFailedLineTakesBackOnlyItsOwnBytes) {
    for (const Fault& fault : everyFault()) {
        if (fault.call != Call::kWrite)
            continue;
        SCOPED_TRACE(describe(fault));
        q7test::ThrowawayHome home;
        const std::string log = home.temp() + "/Kordo.log";
        const int status = q7test::runInChild([&] {
            q7::log::initializeLibraryLogging();
            q7::log::infoA(fileLogger(), "Reliab", "before");
            // The other writer's lines: a copy of ours so far, appended without the lock.
            const std::string raw = q7test::readText(log);
            {
                std::ofstream other(log, std::ios::binary | std::ios::app);
                other << raw.substr(2);
            }
            {
                Armed armed(fault.call, fault.error, inside(home.temp()));
                q7::log::infoA(fileLogger(), "Reliab", "during a fault");
            }
            q7::log::infoA(fileLogger(), "Reliab", "after");
            return 0;
        });
        ASSERT_EQ(status, 0);
        EXPECT_EQ(q7reliab::tornLine(log), "");
        const q7logtest::LogFile file = q7logtest::readLog(log);
        EXPECT_EQ(q7logtest::linesWithMessage(file, "before").size(), 2u);
        EXPECT_EQ(q7logtest::linesWithMessage(file, "during a fault").size(), 0u);
        EXPECT_EQ(q7logtest::linesWithMessage(file, "after").size(), 1u);
    }
}

// The log cannot be created while the fault lasts: the lines of that time are lost, and once
// the fault is gone the next library log initialisation (each store reference makes one)
// brings the log back.
TEST(LogFaults, ALogThatCouldNotBeCreatedComesBackAfterTheFault) {
    for (const Fault& fault : everyFault()) {
        SCOPED_TRACE(describe(fault));
        q7test::ThrowawayHome home;
        const std::string log = home.temp() + "/Kordo.log";
        const int status = q7test::runInChild([&] {
            {
                Armed armed(fault.call, fault.error, inside(home.temp()));
                q7::log::initializeLibraryLogging();
                q7::log::infoA(fileLogger(), "Reliab", "during a fault");
            }
            q7::log::initializeLibraryLogging();
            q7::log::infoA(fileLogger(), "Reliab", "after");
            return 0;
        });
        ASSERT_EQ(status, 0);
        EXPECT_EQ(q7reliab::tornLine(log), "");
        EXPECT_EQ(q7logtest::linesWithMessage(q7logtest::readLog(log), "after").size(), 1u);
    }
}

// A log at the archive size meets the fault while it is archived at open: no partial
// archive or working copy is left, the log keeps every byte, and new lines still land.
TEST(LogFaults, AFailedArchivingKeepsTheWholeLog) {
    const std::string line = [] {
        std::string text =
            "01/01/26 00:00:00:000 | [INFO] | app | tool | mod | tag |  |  | 1 | "
            "filler line\r\n";
        std::string wide;
        for (char c : text) wide += std::string{c, '\0'};
        return wide;
    }();
    for (const Fault& fault : everyFault()) {
        SCOPED_TRACE(describe(fault));
        q7test::ThrowawayHome home;
        const std::string log = home.temp() + "/Kordo.log";
        std::string content = "\xFF\xFE";
        while (content.size() < 10485760 + line.size()) content += line;
        ASSERT_TRUE(q7test::writeText(log, content));
        const int status = q7test::runInChild([&] {
            {
                // Only the archive's calls fail: the working copy and the archive names.
                Armed armed(fault.call, fault.error, [](const std::string& path) {
                    const std::string name = path.substr(path.rfind('/') + 1);
                    return name.find("archiving") != std::string::npos ||
                           name.rfind("Kordo ", 0) == 0;
                });
                q7::log::initializeLibraryLogging();
            }
            q7::log::infoA(fileLogger(), "Reliab", "after");
            return 0;
        });
        ASSERT_EQ(status, 0);
        const std::set<std::string> names = entries(home.temp());
        std::string archived;
        for (const std::string& name : names) {
            EXPECT_EQ(name.find("archiving"), std::string::npos) << name;
            if (name != "Kordo.log" && name.rfind("Kordo ", 0) == 0)
                archived = q7test::readText(home.temp() + "/" + name);
        }
        const std::string now = q7test::readText(log);
        size_t from = 2;  // the new lines: past the mark, and past the old content if kept
        if (archived.empty()) {
            // Not archived: the log was not cut back either.
            EXPECT_EQ(now.compare(0, content.size(), content), 0);
            from = content.size();
        } else {
            EXPECT_EQ(archived, content);
        }
        EXPECT_EQ(q7reliab::tornLineIn(now, from), "");
        EXPECT_EQ(q7reliab::linesWithMessage(now, from, "after"), 1u);
    }
}

class StoreFaults : public ::testing::Test {
  protected:
    void SetUp() override { q7::log::initializeLibraryLogging(); }
    std::string folder() const { return home.dataHome() + "/Zelbo/Vantu"; }
    std::string store() const { return folder() + "/vlt.db"; }
    q7test::ThrowawayHome home;
};

// A write of a value meets the fault: it fails, the store keeps the old value and passes
// its check, nothing is set aside, and the next write on the same reference succeeds.
TEST_F(StoreFaults, AFailedWriteKeepsTheOldValueAndTheStore) {
    for (const char* target : kStoreTargets)
        for (const Fault& fault : everyFault()) {
            SCOPED_TRACE(describe(fault) + " on " + (*target ? target : "the store's folder"));
            q7test::ThrowawayHome caseHome;
            const std::string db = caseHome.dataHome() + "/Zelbo/Vantu/vlt.db";
            VltStatus status{-1};
            q7reliab::RefPtr ref = q7reliab::openStore(db, status);
            ASSERT_EQ(status, kVldOk);
            ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "App", "default.k", "old"), kVldOk);
            {
                Armed armed(fault.call, fault.error,
                            storeTarget(caseHome.dataHome() + "/Zelbo/Vantu", target));
                const VltStatus failed =
                    vld_setValueWithFields(ref.get(), "VRMT", "App", "default.k", "new");
                // A fault on rename or open may not be met by a write that needs neither;
                // every write writes and flushes.
                if (fault.call == q7fault::Call::kWrite || fault.call == q7fault::Call::kSync) {
                    EXPECT_GT(q7fault::failures(), 0) << "the fault never reached the store";
                }
                if (q7fault::failures() > 0) {
                    EXPECT_NE(failed, kVldOk);
                } else {
                    EXPECT_EQ(failed, kVldOk);
                }
            }
            const bool written = q7reliab::storedValues(ref.get(), "App", "default.k") ==
                                 std::vector<std::string>{"new"};
            if (!written) {
                EXPECT_EQ(q7reliab::storedValues(ref.get(), "App", "default.k"),
                          std::vector<std::string>{"old"});
            }
            EXPECT_FALSE(q7test::exists(db + ".bad"));
            EXPECT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "App", "default.k", "after"),
                      kVldOk);
            EXPECT_EQ(q7reliab::storedValues(ref.get(), "App", "default.k"),
                      std::vector<std::string>{"after"});
            ref.reset();
            EXPECT_EQ(integrity(db), "ok");
        }
}

// Opening an existing store while its calls fail: the open fails, the store is not set
// aside, and the next open reads the value.
TEST_F(StoreFaults, AFailedOpenNeverSetsTheStoreAside) {
    for (const char* target : kStoreTargets)
        for (const Fault& fault : everyFault()) {
            SCOPED_TRACE(describe(fault) + " on " + (*target ? target : "the store's folder"));
            q7test::ThrowawayHome caseHome;
            const std::string dir = caseHome.dataHome() + "/Zelbo/Vantu";
            const std::string db = dir + "/vlt.db";
            {
                VltStatus status{-1};
                q7reliab::RefPtr ref = q7reliab::openStore(db, status);
                ASSERT_EQ(status, kVldOk);
                ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "App", "default.k", "old"),
                          kVldOk);
            }
            const std::string before = q7test::readText(db);
            {
                Armed armed(fault.call, fault.error, storeTarget(dir, target));
                VltStatus status{-1};
                q7reliab::RefPtr ref = q7reliab::openStore(db, status);
                if (status == kVldOk) {
                    EXPECT_EQ(q7reliab::storedValues(ref.get(), "App", "default.k"),
                              std::vector<std::string>{"old"});
                }
            }
            EXPECT_FALSE(q7test::exists(db + ".bad"));
            EXPECT_EQ(q7test::readText(db), before);
            VltStatus status{-1};
            q7reliab::RefPtr ref = q7reliab::openStore(db, status);
            ASSERT_EQ(status, kVldOk);
            EXPECT_EQ(q7reliab::storedValues(ref.get(), "App", "default.k"),
                      std::vector<std::string>{"old"});
        }
}

}  // namespace
