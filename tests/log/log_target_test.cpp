// The log file target: file, mark and mode, levels and marker files, the line written,
// token masking, old-format logs, archiving by size, and the refusal of planted links and
// of logs that belong to someone else.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/utf.h"
#include "log/log_file_names.h"
#include "log/log_levels.h"
#include "log/log_target_default.h"
#include "log_file_reader.h"
#include "platform/clock.h"
#include "platform/thread_id.h"
#include "support/test_env.h"
#include "support/text16.h"

namespace {

using vantu::LogTargetDefault;
namespace level = vantu::level;

// Derived from the pinned clock: the test time is 25 December 2026, 22:05:09, which also stands at
// the start of the lines as 12/25/26 22:05:09:045. A different test time changes this name too.
constexpr char kArchiveName[] = "Kordo 12-25-2026 22-05-09.log";

// gtest builds a new fixture for each test, so every test has its own home_ and starts at the same
// pinned moment. Archive names and line times can therefore be written out as constants.
class LogTargetTest : public ::testing::Test {
  protected:
    void SetUp() override { q7::platform::pinClockForTesting(q7logtest::christmasEvening()); }
    // The pinned clock belongs to the process and not to the fixture, so it has to be undone
    // before other tests run.
    void TearDown() override { q7::platform::unpinClock(); }

    std::string logPath() const { return q7logtest::logPath(home_); }
    std::string inTemp(const std::string& name) const { return home_.temp() + "/" + name; }

    // A target as the file logger builds it: level, setup, open.
    std::unique_ptr<LogTargetDefault> openTarget(int32_t requested = level::kInfo) {
        auto target = std::make_unique<LogTargetDefault>();
        target->setLevel(requested);
        target->setup();
        target->open();
        // Before setup() the name is still Vantu.log and the marker files of that name count.
        // Setting the level again lets the markers of the final name, Kordo.log, decide; the table
        // in LevelFollowsTheMarkerFiles shows both stages.
        target->setLevel(requested);
        return target;
    }

    q7test::ThrowawayHome home_;
};

// Hands the entry straight to the target with no logger in between. entry.args stays unset, so
// percent signs in the message are not read as a format.
void writeNarrow(vantu::LogTargetBase& target, int32_t lvl, const char* message,
                 const char* context1 = nullptr, const char* context2 = nullptr) {
    vantu::NarrowEntry entry;
    entry.level = lvl;
    entry.columns = {u"", u"RWK", u"VLT", u"Test"};
    entry.context1 = context1;
    entry.context2 = context2;
    entry.text = message;
    target.write(entry);
}

// The entry points at this function's own va_list, so the target has to be done with the arguments
// when write() returns; after va_end() they are gone.
void writeNarrowFormat(vantu::LogTargetBase& target, int32_t lvl, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vantu::NarrowEntry entry;
    entry.level = lvl;
    entry.columns = {u"", u"RWK", u"VLT", u"Test"};
    entry.text = format;
    entry.args = &args;
    target.write(entry);
    va_end(args);
}

// In the wide format %s takes a UTF-16 string and %hs a narrow one, as the formatting test below
// uses them.
void writeWideFormat(vantu::LogTargetBase& target, int32_t lvl, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    vantu::WideEntry entry;
    entry.level = lvl;
    entry.columns = {u"", u"RWK", u"VLT", u"Test"};
    entry.text = format;
    entry.args = &args;
    target.write(entry);
    va_end(args);
}

// The message is the last field of a line, so the messages in these tests contain no field
// separator.
std::string messageOf(const std::string& line) {
    return q7logtest::splitFields(line).back();
}

TEST_F(LogTargetTest, NewLogIsPrivateAndStartsWithItsMark) {
    auto target = openTarget();
    EXPECT_TRUE(target->enabled());
    EXPECT_TRUE(target->isOpen());
    EXPECT_EQ(q7::base::toUtf8(target->fileName()), "Kordo.log");
    EXPECT_EQ(q7::base::toUtf8(target->filePath()), logPath());
    EXPECT_EQ(q7::base::toUtf8(target->name()), "RWK");
    struct stat st;
    ASSERT_EQ(::stat(logPath().c_str(), &st), 0);
    // Only the owner may read or write the log. The mask takes the file type bits out of st_mode
    // before the comparison.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // open() alone already writes the two bytes of the mark, before there is any line.
    EXPECT_EQ(q7test::readText(logPath()), std::string("\xFF\xFE"));
}

TEST_F(LogTargetTest, WritesOneWellFormedUtf16Line) {
    auto target = openTarget();
    // The text covers both UTF-16 cases: the accented letter, two bytes in UTF-8, becomes one
    // unit, and the four-byte character becomes a surrogate pair. The reader turns them back into
    // UTF-8.
    writeNarrow(*target, level::kInfo, "caf\xC3\xA9 \xF0\x9F\x99\x82", "ctx\xC3\xA9", "two");
    const q7logtest::LogFile log = q7logtest::readLog(logPath());
    EXPECT_TRUE(log.hasBom);
    ASSERT_EQ(log.lines.size(), 1u);
    // Comparing the whole line fixes the order of the fields: time, level, the four columns, the
    // two contexts, thread id, message.
    EXPECT_EQ(log.lines[0],
              "12/25/26 22:05:09:045 | [INFO] |  | RWK | VLT | Test | ctx\xC3\xA9 | two | " +
                  std::to_string(q7::platform::currentThreadId()) +
                  " | caf\xC3\xA9 \xF0\x9F\x99\x82");
    // Every line ends with CR LF as UTF-16 units.
    EXPECT_EQ(log.raw.substr(log.raw.size() - 4), std::string("\r\0\n\0", 4));
}

TEST_F(LogTargetTest, LevelFollowsTheMarkerFiles) {
    // The rules in the table: a marker only ever makes the log more detailed, so kTrace stays
    // kTrace beside Kordo.debug. Markers with the log's own name win over the rwk ones:
    // Kordo.debug with rwk.trace gives kDebug. Of the two rwk markers, trace wins. Vantu markers
    // count only before setup() and Kordo ones only after it, while rwk ones count at both stages.
    struct Case {
        const char* markers[2];
        bool afterSetup;  // false: the name is still "Vantu.log"
        int32_t requested;
        int32_t expected;
    };
    const Case cases[] = {
        {{nullptr, nullptr}, true, level::kInfo, level::kInfo},
        {{"Kordo.trace", nullptr}, true, level::kInfo, level::kTrace},
        {{"Kordo.trace", nullptr}, true, level::kError, level::kTrace},
        {{"Kordo.debug", nullptr}, true, level::kInfo, level::kDebug},
        {{"Kordo.debug", nullptr}, true, level::kDebug, level::kDebug},
        {{"Kordo.debug", nullptr}, true, level::kTrace, level::kTrace},
        {{"Kordo.debug", "rwk.trace"}, true, level::kInfo, level::kDebug},
        {{"Kordo.debug", "rwk.trace"}, true, level::kDebug, level::kDebug},
        {{"rwk.trace", nullptr}, true, level::kInfo, level::kTrace},
        {{"rwk.debug", nullptr}, true, level::kInfo, level::kDebug},
        {{"rwk.debug", nullptr}, true, level::kDebug, level::kDebug},
        {{"rwk.debug", nullptr}, true, level::kTrace, level::kTrace},
        {{"rwk.debug", "rwk.trace"}, true, level::kInfo, level::kTrace},
        {{"Vantu.trace", nullptr}, true, level::kInfo, level::kInfo},
        {{"Vantu.trace", nullptr}, false, level::kInfo, level::kTrace},
        {{"Vantu.debug", nullptr}, false, level::kWarn, level::kDebug},
        {{"Kordo.trace", nullptr}, false, level::kInfo, level::kInfo},
        {{"rwk.trace", nullptr}, false, level::kInfo, level::kTrace},
    };
    for (const Case& c : cases) {
        // A home for each case, so that no marker is left over for the next one.
        q7test::ThrowawayHome home;
        std::string label;
        for (const char* marker : c.markers) {
            if (!marker)
                continue;
            // The text in the file shows that only its presence matters.
            ASSERT_TRUE(q7test::writeText(home.temp() + "/" + marker, "ignored content"));
            label += std::string(marker) + " ";
        }
        LogTargetDefault target;
        if (c.afterSetup)
            target.setup();
        target.setLevel(c.requested);
        EXPECT_EQ(target.level(), c.expected)
            << label << (c.afterSetup ? "after setup" : "before setup") << ", requested "
            << c.requested;
    }
}

TEST_F(LogTargetTest, LinesBelowTheLevelAreNotWritten) {
    // The level asked for is itself still written: of the six levels kWarn, kError and kFatal
    // pass, which makes the three lines.
    auto target = openTarget(level::kWarn);
    const int32_t levels[] = {level::kTrace, level::kDebug, level::kInfo,
                              level::kWarn,  level::kError, level::kFatal};
    for (int32_t lvl : levels)
        writeNarrow(*target, lvl, vantu::level::name(lvl).data() ? "m" : "m");
    const q7logtest::LogFile log = q7logtest::readLog(logPath());
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(q7logtest::splitFields(log.lines[0])[1], "[WARN]");
    EXPECT_EQ(q7logtest::splitFields(log.lines[1])[1], "[ERROR]");
    EXPECT_EQ(q7logtest::splitFields(log.lines[2])[1], "[FATAL]");
}

TEST_F(LogTargetTest, TokensAreMaskedAndLoggedAsWarn) {
    // What counts is a piece starting with eyJ followed directly by a dot and another eyJ. One
    // such piece alone, or a dot and eyJ after other text, goes through unchanged.
    auto target = openTarget();
    writeNarrow(*target, level::kInfo, "token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln");
    writeNarrow(*target, level::kInfo, "one eyJhbGciOiJIUzI1NiJ9 only");
    writeNarrow(*target, level::kInfo, "x.eyJabc");
    // The format itself holds no token, only its argument does, so the search has to look at the
    // formatted text.
    writeNarrowFormat(*target, level::kError, "id %s", "eyJa.eyJb");
    // The level filter sees the message's own level: a TRACE token stays out.
    writeNarrow(*target, level::kTrace, "eyJa.eyJb");
    const q7logtest::LogFile log = q7logtest::readLog(logPath());
    // Five messages make four lines, because the TRACE one is dropped before it could be turned
    // into a WARN.
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(q7logtest::splitFields(log.lines[0])[1], "[WARN]");
    // The whole message is replaced and not just the token, and the line becomes WARN whether the
    // message came as INFO or as ERROR.
    EXPECT_EQ(messageOf(log.lines[0]), "Found access/device token. Log skipped.");
    EXPECT_EQ(q7logtest::splitFields(log.lines[1])[1], "[INFO]");
    EXPECT_EQ(messageOf(log.lines[1]), "one eyJhbGciOiJIUzI1NiJ9 only");
    EXPECT_EQ(messageOf(log.lines[2]), "x.eyJabc");
    EXPECT_EQ(q7logtest::splitFields(log.lines[3])[1], "[WARN]");
    EXPECT_EQ(messageOf(log.lines[3]), "Found access/device token. Log skipped.");
}

TEST_F(LogTargetTest, FormatsWithArgumentsIntoA4095UnitBuffer) {
    auto target = openTarget();
    const std::string longText(5000, 'a');
    const NativeString longWide(5000, u'b');
    writeNarrowFormat(*target, level::kInfo, "n=%d %s", 42, "x");
    writeNarrowFormat(*target, level::kInfo, "%s", longText.c_str());
    writeWideFormat(*target, level::kInfo, u"w=%d %s %hs", 7, u"wide", "narrow");
    writeWideFormat(*target, level::kInfo, u"%s", longWide.c_str());
    // Without an argument list the text is the message as it stands.
    writeNarrow(*target, level::kInfo, "100% %s %d");
    const q7logtest::LogFile log = q7logtest::readLog(logPath());
    ASSERT_EQ(log.lines.size(), 5u);
    EXPECT_EQ(messageOf(log.lines[0]), "n=42 x");
    // One of the 4095 units is kept for the terminator, so 5000 characters are cut to 4094. The
    // limit counts units and not bytes, and it is the same for the narrow and the wide format.
    EXPECT_EQ(messageOf(log.lines[1]), std::string(4094, 'a'));
    EXPECT_EQ(messageOf(log.lines[2]), "w=7 wide narrow");
    EXPECT_EQ(messageOf(log.lines[3]), std::string(4094, 'b'));
    EXPECT_EQ(messageOf(log.lines[4]), "100% %s %d");
}

TEST_F(LogTargetTest, StartOfAnExistingLogDecidesWhetherItIsKept) {
    // A log that begins with a UTF-16 mark of either byte order is kept, and so is an empty one.
    // Any other start means an old format, even a single byte that is too short for a mark, and
    // sends the log to the archive.
    struct Case {
        std::string content;
        bool archived;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFold UTF-8 log\r\n", true},
        {"plain old text", true},
        {"x", true},
        {std::string("\xFF\xFE", 2) + std::string("o\0l\0d\0\r\0\n\0", 10), false},
        {std::string("\xFE\xFF", 2) + std::string("\0o\0l\0d", 6), false},
        {"", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case works in a temp folder of its own, so all of them can expect the same archive
        // name.
        const q7logtest::ScopedTempFolder temp(home_, index++);
        const std::string log = temp.path() + "/Kordo.log";
        const std::string archive = temp.path() + "/" + kArchiveName;
        ASSERT_TRUE(q7test::writeText(log, c.content));
        LogTargetDefault target;
        target.setup();
        target.open();
        writeNarrow(target, level::kInfo, "new line");
        const q7logtest::LogFile now = q7logtest::readLog(log);
        if (c.archived) {
            // The old log arrives byte for byte, without being converted to UTF-16.
            EXPECT_EQ(q7test::readText(archive), c.content);
            EXPECT_EQ(q7::base::toUtf8(target.archivedPath()), archive);
            EXPECT_TRUE(now.hasBom);
            ASSERT_EQ(now.lines.size(), 1u);
            EXPECT_EQ(messageOf(now.lines[0]), "new line");
        } else {
            EXPECT_FALSE(q7test::exists(archive)) << c.content;
            EXPECT_TRUE(target.archivedPath().empty());
            // What was there must stay in front of the new line. An empty log has nothing to keep,
            // so its first two bytes must be the new mark. The big-endian case keeps its text
            // although it has no line end, unlike the torn little-endian lines in the next test.
            EXPECT_EQ(now.raw.substr(0, c.content.empty() ? 2 : c.content.size()),
                      c.content.empty() ? std::string("\xFF\xFE") : c.content);
            EXPECT_EQ(messageOf(now.lines.back()), "new line");
        }
    }
}

// The log is cut back to the end of its last whole line, or to the mark when there is none. In the
// first case mark and whole line take 2 + 58 = 60 bytes and the torn text 26 more, so the log goes
// from 86 bytes back to 60 before the new line is added.
TEST_F(LogTargetTest, APieceOfALineLeftByAKilledWriterIsCutOffBeforeTheNextLine) {
    const std::string mark("\xFF\xFE", 2);
    const std::string whole = q7test::utf16leBytes("12/25/26 earlier whole line\r\n");
    // 5000 characters are 10000 bytes, so the search for the last line end has to go back further
    // than one read, as the name of its case says.
    const std::string longPiece = q7test::utf16leBytes(std::string(5000, 'p'));
    struct Case {
        const char* name;
        std::string before;  // the log as the killed writer left it
        std::string kept;    // what stays of it
    };
    // A CR without its LF does not end a line, so "x" and its CR go as well. The last case is the
    // counterpart: with nothing torn, nothing may be cut.
    const Case cases[] = {
        {"piece after a whole line", mark + whole + q7test::utf16leBytes("12/25/26 torn"),
         mark + whole},
        {"piece alone", mark + q7test::utf16leBytes("12/25/26 torn"), mark},
        {"piece ending in half a line end", mark + whole + q7test::utf16leBytes("x\r"),
         mark + whole},
        {"piece longer than a read", mark + whole + longPiece, mark + whole},
        {"whole lines only", mark + whole + whole, mark + whole + whole},
    };
    int index = 0;
    for (const Case& c : cases) {
        const q7logtest::ScopedTempFolder temp(home_, index++);
        const std::string log = temp.path() + "/Kordo.log";
        ASSERT_TRUE(q7test::writeText(log, c.before));
        LogTargetDefault target;
        target.setup();
        target.open();
        writeNarrow(target, level::kInfo, "new line");
        const std::string after = q7test::readText(log);
        ASSERT_GE(after.size(), c.kept.size()) << c.name;
        EXPECT_EQ(after.substr(0, c.kept.size()), c.kept) << c.name;
        const q7logtest::LogFile now = q7logtest::readLog(log);
        EXPECT_EQ(messageOf(now.lines.back()), "new line") << c.name;
        EXPECT_EQ(after.substr(after.size() - 4), std::string("\r\0\n\0", 4)) << c.name;
    }

    // Another writer's piece appended while this target is open is cut off too.
    auto target = openTarget();
    writeNarrow(*target, level::kInfo, "first");
    const std::string withFirst = q7test::readText(logPath());
    {
        // The inner block closes the stream, so the piece is in the file before the target writes
        // again.
        std::ofstream other(logPath(), std::ios::binary | std::ios::app);
        other << q7test::utf16leBytes("12/25/26 other process, kill");
    }
    writeNarrow(*target, level::kInfo, "second");
    const std::string after = q7test::readText(logPath());
    EXPECT_EQ(after.substr(0, withFirst.size()), withFirst);
    const q7logtest::LogFile now = q7logtest::readLog(logPath());
    // Just "first" and "second" remain; the other writer's piece has neither become a line nor
    // joined the next one.
    ASSERT_EQ(now.lines.size(), 2u);
    EXPECT_EQ(messageOf(now.lines[1]), "second");
}

// An old-format log is not given a counter when its archive name is taken, unlike a log that is
// archived for its size. It stays in place, the earlier archive is untouched, and new lines go to
// its end.
TEST_F(LogTargetTest, OldLogStaysWhenItsArchiveNameIsTaken) {
    const std::string old = "\xEF\xBB\xBFold log";
    ASSERT_TRUE(q7test::writeText(logPath(), old));
    ASSERT_TRUE(q7test::writeText(inTemp(kArchiveName), "earlier archive"));
    auto target = openTarget();
    writeNarrow(*target, level::kInfo, "appended");
    EXPECT_EQ(q7test::readText(inTemp(kArchiveName)), "earlier archive");
    EXPECT_TRUE(target->archivedPath().empty());
    const std::string raw = q7test::readText(logPath());
    ASSERT_GT(raw.size(), old.size());
    EXPECT_EQ(raw.substr(0, old.size()), old);
    const std::string tail = raw.substr(old.size());
    // The log now mixes UTF-8 and UTF-16, so raw bytes are searched: "appended" with CR and LF is
    // ten units, hence the length of 20.
    EXPECT_NE(tail.find(std::string("a\0p\0p\0e\0n\0d\0e\0d\0\r\0\n\0", 20)), std::string::npos);
}

// A sparse log of the given size that starts with its mark.
void makeSparseLog(const std::string& path, off_t size) {
    // truncate() grows the file with a hole that reads as zeros, so a log of ten mebibytes needs
    // almost no disk space or time.
    ASSERT_TRUE(q7test::writeText(path, "\xFF\xFE"));
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

TEST_F(LogTargetTest, LogIsArchivedAtOpenFromTenMebibytes) {
    struct Case {
        off_t size;
        bool archived;
    };
    // 10 x 1024 x 1024 = 10485760. The limit itself is already enough for archiving; one byte less
    // is not.
    const Case cases[] = {{10485759, false}, {10485760, true}, {10485761, true}};
    int index = 0;
    for (const Case& c : cases) {
        const q7logtest::ScopedTempFolder temp(home_, index++);
        const std::string log = temp.path() + "/Kordo.log";
        const std::string archive = temp.path() + "/" + kArchiveName;
        makeSparseLog(log, c.size);
        LogTargetDefault target;
        target.setup();
        target.open();
        writeNarrow(target, level::kInfo, "after the check");
        struct stat st;
        ASSERT_EQ(::stat(log.c_str(), &st), 0);
        if (c.archived) {
            struct stat ar;
            ASSERT_EQ(::stat(archive.c_str(), &ar), 0) << c.size;
            // The archive takes everything that was in the log, while "after the check" is the
            // only line of the new one.
            EXPECT_EQ(ar.st_size, c.size);
            const q7logtest::LogFile now = q7logtest::readLog(log);
            EXPECT_TRUE(now.hasBom);
            ASSERT_EQ(now.lines.size(), 1u);
            EXPECT_EQ(messageOf(now.lines[0]), "after the check");
        } else {
            EXPECT_FALSE(q7test::exists(archive)) << c.size;
            EXPECT_GT(st.st_size, c.size);
        }
    }
}

TEST_F(LogTargetTest, SizeIsCheckedAgainAfterAnHour) {
    const int64_t start = q7logtest::christmasEvening();
    auto target = openTarget();
    writeNarrow(*target, level::kInfo, "small");
    ASSERT_EQ(::truncate(logPath().c_str(), 10485760), 0);  // grown by someone else
    // The pinned clock counts milliseconds. 3599 seconds after the open the hour is not over yet,
    // so this line still goes into the oversized log.
    q7::platform::pinClockForTesting(start + 3599 * 1000);
    writeNarrow(*target, level::kInfo, "not checked yet");
    const std::string laterArchive = inTemp("Kordo 12-25-2026 23-05-09.log");
    // 22:05:09 plus 3601 seconds is 23:05:10, the moment of the write that finds the log too big.
    const std::string firstArchive = inTemp("Kordo 12-25-2026 23-05-10.log");
    EXPECT_FALSE(q7test::exists(laterArchive));
    q7::platform::pinClockForTesting(start + 3601 * 1000);
    writeNarrow(*target, level::kInfo, "checked");
    // This also shows that the write before did not archive: it would have left a small log, with
    // nothing to archive now.
    ASSERT_TRUE(q7test::exists(firstArchive));
    const q7logtest::LogFile now = q7logtest::readLog(logPath());
    EXPECT_TRUE(now.hasBom);
    ASSERT_EQ(now.lines.size(), 1u);
    EXPECT_EQ(messageOf(now.lines[0]), "checked");
}

TEST_F(LogTargetTest, ADeletedLogIsStartedAgainAtTheNextCheck) {
    const int64_t start = q7logtest::christmasEvening();
    auto target = openTarget();
    writeNarrow(*target, level::kInfo, "into the first file");
    ASSERT_EQ(::unlink(logPath().c_str()), 0);
    // A process with an open descriptor can go on writing to an unlinked file without an error.
    // Moving the clock past the hour makes the next write look at the log's name again and start a
    // new file there.
    q7::platform::pinClockForTesting(start + 3601 * 1000);
    writeNarrow(*target, level::kInfo, "into a new file");
    const q7logtest::LogFile now = q7logtest::readLog(logPath());
    EXPECT_TRUE(now.hasBom);
    ASSERT_EQ(now.lines.size(), 1u);
    EXPECT_EQ(messageOf(now.lines[0]), "into a new file");
}

// An archive of the same name is never overwritten: the next free counter is taken, so
// the log is cut back at this check whatever already sits at the archive names.
TEST_F(LogTargetTest, ATakenArchiveNameGetsACounter) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> plant;
        const char* expectedArchive;
    };
    // All the cases share this file, so one look at the end shows that no link was followed for
    // writing.
    const std::string victim = home_.root() + "/victim";
    ASSERT_TRUE(q7test::writeText(victim, "precious"));
    const auto at = [](const std::string& folder, const char* name) { return folder + "/" + name; };
    const Case cases[] = {
        {"an earlier archive",
         [&](const std::string& f) {
             ASSERT_TRUE(q7test::writeText(at(f, kArchiveName), "keep me"));
         },
         "Kordo 12-25-2026 22-05-09 (1).log"},
        {"two earlier archives",
         [&](const std::string& f) {
             ASSERT_TRUE(q7test::writeText(at(f, kArchiveName), "keep me"));
             ASSERT_TRUE(q7test::writeText(at(f, "Kordo 12-25-2026 22-05-09 (1).log"), "me too"));
         },
         "Kordo 12-25-2026 22-05-09 (2).log"},
        {"a link to another file",
         [&](const std::string& f) {
             ASSERT_EQ(::symlink(victim.c_str(), at(f, kArchiveName).c_str()), 0);
         },
         "Kordo 12-25-2026 22-05-09 (1).log"},
        {"a FIFO",
         [&](const std::string& f) { ASSERT_EQ(::mkfifo(at(f, kArchiveName).c_str(), 0600), 0); },
         "Kordo 12-25-2026 22-05-09 (1).log"},
        {"a link at the working name",
         [&](const std::string& f) {
             // The archive name is free in this case and no counter is needed. The link at the
             // working name has to give way without the file behind it being written.
             ASSERT_EQ(::symlink(victim.c_str(), at(f, ".Kordo.log.archiving").c_str()), 0);
         },
         kArchiveName},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const q7logtest::ScopedTempFolder temp(home_, index++);
        const std::string log = temp.path() + "/Kordo.log";
        makeSparseLog(log, 10485760);
        c.plant(temp.path());
        struct stat before;
        const std::string taken = at(temp.path(), kArchiveName);
        // lstat() looks at the planted thing itself; stat() would describe the file behind a link.
        const bool hadTaken = ::lstat(taken.c_str(), &before) == 0;
        // Text is read from a regular file only: a FIFO without a writer would block the read, and
        // a link would lead to the other file.
        const std::string takenText =
            hadTaken && S_ISREG(before.st_mode) ? q7test::readText(taken) : std::string();
        LogTargetDefault target;
        target.setup();
        target.open();
        writeNarrow(target, level::kInfo, "into the new log");
        struct stat ar;
        ASSERT_EQ(::lstat(at(temp.path(), c.expectedArchive).c_str(), &ar), 0);
        // The archive has to be a new regular file of full size that only the owner can read,
        // whatever stood at the first name.
        EXPECT_TRUE(S_ISREG(ar.st_mode));
        EXPECT_EQ(ar.st_size, 10485760);
        EXPECT_EQ(ar.st_mode & 0777, 0600u);
        // Where the archive name was free there is nothing to compare. Otherwise the same inode
        // number shows that the thing was not replaced, and the same mode that it was not changed.
        if (hadTaken && std::string(c.expectedArchive) != kArchiveName) {
            struct stat after;
            ASSERT_EQ(::lstat(taken.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            if (S_ISREG(after.st_mode)) {
                EXPECT_EQ(q7test::readText(taken), takenText);
            }
        }
        EXPECT_FALSE(q7test::exists(at(temp.path(), ".Kordo.log.archiving")));
        const q7logtest::LogFile now = q7logtest::readLog(log);
        EXPECT_TRUE(now.hasBom);
        ASSERT_EQ(now.lines.size(), 1u);
        EXPECT_EQ(messageOf(now.lines[0]), "into the new log");
    }
    EXPECT_EQ(q7test::readText(victim), "precious");
}

// Names taken at every hourly check never let the log grow past its cap by more than the
// lines of one interval.
TEST_F(LogTargetTest, LogStaysNearItsCapWhileArchiveNamesAreTaken) {
    const int64_t start = q7logtest::christmasEvening();
    auto target = openTarget();
    const std::string line(2000, 'x');
    // Each round ends with a small log again, so the truncate() has to push it past the cap anew
    // before the next check.
    for (int hour = 1; hour <= 4; ++hour) {
        // Someone grew the log past the cap, and the archive name of this check is taken.
        ASSERT_EQ(::truncate(logPath().c_str(), 10485760 + 4096), 0);
        // Every round is 3601 seconds after the one before, just over an hour, so its first write
        // is due for a size check.
        const int64_t when = start + hour * 3601 * 1000;
        const q7::platform::LocalTime local = q7::platform::toLocalTime(when / 1000);
        // Built with the target's own naming function for the moment of the coming check; the
        // clock counts milliseconds and toLocalTime() takes seconds, hence the division. Each
        // round has a new time and so a new name, which is why counter 1 is always enough.
        const NativeString name = vantu::archivedLogName(q7::base::toNative(logPath()), local);
        ASSERT_TRUE(q7test::writeText(q7::base::toUtf8(name), "taken"));
        q7::platform::pinClockForTesting(when);
        for (int i = 0; i < 10; ++i) writeNarrow(*target, level::kInfo, line.c_str());
        struct stat st;
        ASSERT_EQ(::stat(logPath().c_str(), &st), 0);
        // Ten lines of 2000 characters with up to 200 more for the other fields, at two bytes
        // each: 44000 bytes. A log that had not been cut back would still be over ten mebibytes.
        EXPECT_LT(st.st_size, 10 * 2 * 2200) << "hour " << hour;
        EXPECT_EQ(q7test::readText(q7::base::toUtf8(name)), "taken");
        const NativeString counted =
            vantu::archivedLogName(q7::base::toNative(logPath()), local, 1);
        EXPECT_TRUE(q7test::exists(q7::base::toUtf8(counted))) << "hour " << hour;
    }
}

// Whatever someone planted at the log's name is refused at once, never followed, read,
// waited on or written: the target stays disabled and the thing stays as it was.
TEST_F(LogTargetTest, AnythingButTheUsersOwnRegularLogIsRefused) {
    struct Case {
        const char* what;
        std::function<void(const std::string& log, const std::string& victim)> plant;
        bool needsRoot;  // a file of another user
    };
    const Case cases[] = {
        {"a link to another file",
         [](const std::string& log, const std::string& victim) {
             ASSERT_EQ(::symlink(victim.c_str(), log.c_str()), 0);
         },
         false},
        {"a dangling link",
         [](const std::string& log, const std::string& victim) {
             // An open that may create files would follow this link and make a new file at its far
             // end.
             ASSERT_EQ(::symlink((victim + ".none").c_str(), log.c_str()), 0);
         },
         false},
        {"a FIFO",
         [](const std::string& log, const std::string&) {
             ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0);
         },
         false},
        {"a link to an endless device",
         [](const std::string& log, const std::string&) {
             // Reading this one for a mark or a line end would never come to an end.
             ASSERT_EQ(::symlink("/dev/zero", log.c_str()), 0);
         },
         false},
        {"a folder", [](const std::string& log, const std::string&) { q7test::makeDirs(log); },
         false},
        {"root's log, writable for everybody",
         [](const std::string& log, const std::string&) {
             // This log has the right mark and is writable for everybody, so only its owner gives
             // a reason to refuse it.
             ASSERT_TRUE(q7test::writeText(log, "\xFF\xFE"));
             ASSERT_EQ(::chown(log.c_str(), 0, 0), 0);
             ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
         },
         true},
    };
    // Skipped cases are only counted here. The skip is reported after the loop, so the other cases
    // are run and checked without root too.
    int notRun = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !q7test::runningAsRoot()) {
            ++notRun;
            continue;
        }
        q7test::ThrowawayHome home;
        const std::string log = q7logtest::logPath(home);
        const std::string victim = home.root() + "/victim.txt";
        ASSERT_TRUE(q7test::writeText(victim, "precious"));
        // The home goes to the unprivileged user before the planting. Afterwards it would hand
        // over root's log as well, and that case would test nothing.
        home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
        c.plant(log, victim);
        struct stat before;
        ASSERT_EQ(::lstat(log.c_str(), &before), 0);
        // The target runs without root's rights, because root could open other users' files
        // whatever their mode says.
        const int status = q7test::runUnprivileged([] {
            ::alarm(10);  // a wait on a FIFO ends the child instead of the test run
            LogTargetDefault target;
            target.setup();
            // setup() must already leave the target disabled and open() must fail as well. The
            // write after it uses the highest level, so no level filter can be what keeps the
            // message out.
            if (target.enabled() || target.open())
                return 1;
            writeNarrow(target, level::kFatal, "must not arrive");
            return 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(q7test::readText(victim), "precious");
        struct stat after;
        ASSERT_EQ(::lstat(log.c_str(), &after), 0);
        // Same inode, mode and size: the thing was neither replaced, changed nor written to.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
    }
    if (notRun > 0)
        GTEST_SKIP() << "making a file of another user needs root (CI runs as root)";
}

// Anything but a regular file of the user at the log lock's name silences the target at
// once; nothing waits on it and nothing behind it is touched.
TEST_F(LogTargetTest, APlantedThingAtTheLockFileSilencesTheTarget) {
    struct Case {
        const char* what;
        std::function<void(const std::string& lock, const std::string& victim)> plant;
    };
    const Case cases[] = {
        {"a link to another file",
         [](const std::string& lock, const std::string& victim) {
             ASSERT_EQ(::symlink(victim.c_str(), lock.c_str()), 0);
         }},
        {"a FIFO", [](const std::string& lock,
                      const std::string&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& lock, const std::string&) { q7test::makeDirs(lock); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const q7logtest::ScopedTempFolder temp(home_, index++);
        const std::string victim = temp.path() + "-victim.txt";
        ASSERT_TRUE(q7test::writeText(victim, "precious"));
        c.plant(temp.path() + "/.Kordo.log.lock", victim);
        // In a child, so that a wait on the FIFO is ended by the alarm and shows up as a status
        // other than 0. The target is opened and written to as usual, and only lockUsable() tells
        // that it has gone silent.
        const int status = q7logtest::runInChild([&] {
            ::alarm(10);
            auto target = openTarget();
            writeNarrow(*target, level::kError, "not without the lock");
            return target->lockUsable() ? 1 : 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(q7test::readText(victim), "precious");
        // Without its lock the target must not write a line, even though the log's own name is
        // free in these cases.
        EXPECT_TRUE(q7logtest::readLog(temp.path() + "/Kordo.log").lines.empty());
    }
}

TEST_F(LogTargetTest, AClosedTargetWritesNothingMore) {
    auto target = openTarget();
    writeNarrow(*target, level::kInfo, "before close");
    // After close() a write is dropped without an error, and lockUsable() turns false just as it
    // does for a lock file that was refused.
    EXPECT_TRUE(target->close());
    EXPECT_FALSE(target->isOpen());
    writeNarrow(*target, level::kInfo, "after close");
    EXPECT_FALSE(target->lockUsable());
    const q7logtest::LogFile log = q7logtest::readLog(logPath());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(messageOf(log.lines[0]), "before close");
}

}  // namespace
