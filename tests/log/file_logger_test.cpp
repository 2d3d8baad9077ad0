// The process-wide file logger and its print family, each scenario in a child process so
// that it meets a fresh logger: nothing before the library log initialisation, the two
// initialisation lines, levels with and without marker files, the 1023-unit buffers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_settings.h"
#include "log/file_logger.h"
#include "log/print.h"
#include "log_file_reader.h"
#include "platform/last_error.h"
#include "support/test_env.h"

namespace {

using namespace q7::log;
using q7logtest::LogFile;
using q7logtest::readLog;
using q7logtest::runInChild;
using q7logtest::splitFields;

// Every print function once, narrow and wide, with the level name as message.
void printEveryLevel() {
    Logger& log = fileLogger();
    traceA(log, "Levels", "TRACE narrow");
    traceW(log, u"Levels", u"TRACE wide");
    debugA(log, "Levels", "DEBUG narrow");
    debugW(log, u"Levels", u"DEBUG wide");
    infoA(log, "Levels", "INFO narrow");
    infoW(log, u"Levels", u"INFO wide");
    warnA(log, "Levels", "WARN narrow");
    warnW(log, u"Levels", u"WARN wide");
    errorA(log, "Levels", "ERROR narrow");
    errorW(log, u"Levels", u"ERROR wide");
    fatalW(log, u"Levels", u"FATAL wide");
}

std::vector<std::string> messagesTagged(const LogFile& log, const std::string& tag) {
    std::vector<std::string> out;
    for (const std::string& line : log.lines) {
        const std::vector<std::string> f = splitFields(line);
        if (f.size() == 10 && f[5] == tag)
            out.push_back(f[9]);
    }
    return out;
}

TEST(FileLogger, PrintCallsBeforeTheLibraryInitialisationWriteNothing) {
    q7test::ThrowawayHome home;
    ASSERT_TRUE(q7test::writeText(home.temp() + "/rwk.trace", ""));
    EXPECT_EQ(runInChild([] {
                  printEveryLevel();
                  return 0;
              }),
              0);
    const LogFile log = readLog(q7logtest::logPath(home));
    EXPECT_TRUE(log.exists);
    EXPECT_TRUE(log.hasBom);
    EXPECT_TRUE(log.lines.empty());
}

TEST(FileLogger, InitialisationWritesVersionAndVerbosity) {
    q7test::ThrowawayHome home;
    EXPECT_EQ(runInChild([] {
                  q7::log::initializeLibraryLogging();
                  return 0;
              }),
              0);
    const LogFile log = readLog(q7logtest::logPath(home));
    ASSERT_EQ(log.lines.size(), 2u);
    const std::vector<std::string> version = splitFields(log.lines[0]);
    const std::vector<std::string> verbosity = splitFields(log.lines[1]);
    ASSERT_EQ(version.size(), 10u);
    ASSERT_EQ(verbosity.size(), 10u);
    EXPECT_EQ(version[1], "[INFO]");
    EXPECT_EQ(version[2], "");
    EXPECT_EQ(version[3], "RWK");
    EXPECT_EQ(version[4], "VLT");
    EXPECT_EQ(version[5], "VLT");
    EXPECT_EQ(version[6], "");
    EXPECT_EQ(version[7], "");
    EXPECT_FALSE(version[8].empty());
    EXPECT_EQ(version[8].find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(version[9], std::string("Build Version - ") + q7::settings::kBuildVersion);
    EXPECT_EQ(verbosity[9], "Logging Level verbosity Set  to 4");
    EXPECT_EQ(verbosity[8], version[8]);
}

TEST(FileLogger, LevelsAfterInitialisationFollowTheMarkers) {
    q7test::ThrowawayHome home;
    struct Case {
        const char* marker;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> fromInfo = {"INFO narrow", "INFO wide",    "WARN narrow",
                                               "WARN wide",   "ERROR narrow", "ERROR wide",
                                               "FATAL wide"};
    std::vector<std::string> fromDebug = {"DEBUG narrow", "DEBUG wide"};
    fromDebug.insert(fromDebug.end(), fromInfo.begin(), fromInfo.end());
    std::vector<std::string> fromTrace = {"TRACE narrow", "TRACE wide"};
    fromTrace.insert(fromTrace.end(), fromDebug.begin(), fromDebug.end());
    const Case cases[] = {
        {nullptr, fromInfo},        {"rwk.debug", fromDebug},   {"rwk.trace", fromTrace},
        {"Kordo.trace", fromTrace}, {"Kordo.debug", fromDebug}, {"Vantu.trace", fromInfo},
    };
    int index = 0;
    for (const Case& c : cases) {
        const q7logtest::ScopedTempFolder temp(home, index++);
        if (c.marker) {
            ASSERT_TRUE(q7test::writeText(temp.path() + "/" + c.marker, "x"));
        }
        EXPECT_EQ(runInChild([] {
                      q7::log::initializeLibraryLogging();
                      printEveryLevel();
                      return 0;
                  }),
                  0);
        const LogFile log = readLog(temp.path() + "/Kordo.log");
        EXPECT_EQ(messagesTagged(log, "Levels"), c.expected) << (c.marker ? c.marker : "none");
    }
}

TEST(FileLogger, PrintLinesCarryTheColumnsAndTheTag) {
    q7test::ThrowawayHome home;
    EXPECT_EQ(runInChild([] {
                  q7::log::initializeLibraryLogging();
                  errorA(fileLogger(), "T\xC3\xA4g", "narrow %d %s", 5, "five");
                  warnW(fileLogger(), u"Wide", u"wide %d %s %hs", 6, u"six", "sechs");
                  infoW(fileLogger(), u"Utilities", u"File '%s' is here", u"/a/b");
                  return 0;
              }),
              0);
    const LogFile log = readLog(q7logtest::logPath(home));
    ASSERT_EQ(log.lines.size(), 5u);
    const std::vector<std::string> narrow = splitFields(log.lines[2]);
    EXPECT_EQ(narrow[1], "[ERROR]");
    EXPECT_EQ(narrow[3], "RWK");
    EXPECT_EQ(narrow[4], "VLT");
    EXPECT_EQ(narrow[5], "T\xC3\xA4g");
    EXPECT_EQ(narrow[9], "narrow 5 five");
    const std::vector<std::string> wide = splitFields(log.lines[3]);
    EXPECT_EQ(wide[1], "[WARN]");
    EXPECT_EQ(wide[5], "Wide");
    EXPECT_EQ(wide[9], "wide 6 six sechs");
    const std::string utilities = log.lines[4];
    EXPECT_EQ(utilities.substr(21), " | [INFO] |  | RWK | VLT | Utilities |  |  | " +
                                        splitFields(utilities)[8] + " | File '/a/b' is here");
}

TEST(FileLogger, MessagesAreCutTo1022Units) {
    q7test::ThrowawayHome home;
    EXPECT_EQ(runInChild([] {
                  q7::log::initializeLibraryLogging();
                  const std::string narrow(2000, 'n');
                  const NativeString wide(2000, u'w');
                  infoA(fileLogger(), "Cut", "%s", narrow.c_str());
                  infoW(fileLogger(), u"Cut", u"%s", wide.c_str());
                  return 0;
              }),
              0);
    const std::vector<std::string> cut = messagesTagged(readLog(q7logtest::logPath(home)), "Cut");
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0], std::string(1022, 'n'));
    EXPECT_EQ(cut[1], std::string(1022, 'w'));
}

TEST(FileLogger, DirectSlotsAreNotGatedByTheFlags) {
    q7test::ThrowawayHome home;
    // At construction the markers of the first name ("Vantu") count.
    ASSERT_TRUE(q7test::writeText(home.temp() + "/Vantu.trace", ""));
    EXPECT_EQ(runInChild([] {
                  vantu::AbstractLogger& slots = fileLogger();
                  slots.trace("direct trace");
                  traceA(fileLogger(), "Print", "print trace");
                  q7::log::initializeLibraryLogging();
                  slots.trace("direct trace after");
                  traceA(fileLogger(), "Print", "print trace after");
                  slots.log(vantu::level::kWarn, u"", u"Slot", u"slot %d", 13);
                  return 0;
              }),
              0);
    const LogFile log = readLog(q7logtest::logPath(home));
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(splitFields(log.lines[0])[9], "direct trace");
    EXPECT_EQ(splitFields(log.lines[0])[1], "[TRACE]");
    EXPECT_EQ(splitFields(log.lines[1])[9],
              "Build Version - " + std::string(q7::settings::kBuildVersion));
    const std::vector<std::string> slot = splitFields(log.lines[3]);
    EXPECT_EQ(slot[1], "[WARN]");
    EXPECT_EQ(slot[6], "");
    EXPECT_EQ(slot[7], "Slot");
    EXPECT_EQ(slot[9], "slot 13");
}

TEST(FileLogger, PrintingKeepsTheLastError) {
    q7test::ThrowawayHome home;
    EXPECT_EQ(runInChild([] {
                  q7::log::initializeLibraryLogging();
                  q7::platform::setLastError(1234);
                  errorA(fileLogger(), "Err", "failed");
                  return q7::platform::lastError() == 1234 ? 0 : 1;
              }),
              0);
    EXPECT_EQ(messagesTagged(readLog(q7logtest::logPath(home)), "Err"),
              std::vector<std::string>{"failed"});
}

}  // namespace
