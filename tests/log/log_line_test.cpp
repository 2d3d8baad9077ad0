// The text of a log line, the token check, level names and the names around the log file.
#include <gtest/gtest.h>

#include "base/utf.h"
#include "log/log_file_names.h"
#include "log/log_levels.h"
#include "log/log_line.h"
#include "log_file_reader.h"

namespace {

using q7::base::toUtf8;

std::string buildLine(vantu::LogLineFormatter& formatter, const vantu::LineFields& fields) {
    NativeString line;
    formatter.build(line, u" | ", fields);
    return toUtf8(line);
}

vantu::LineFields utilitiesFields(int64_t millis) {
    vantu::LineFields fields;
    fields.timeMillis = millis;
    fields.level = vantu::level::kInfo;
    fields.columns = {u"", u"RWK", u"VLT", u"Utilities"};
    fields.threadId = 4242;
    fields.message = u"Backup file Created";
    return fields;
}

TEST(LogLine, UtilitiesLineFieldByField) {
    q7test::ThrowawayHome home;
    vantu::LogLineFormatter formatter;
    const std::string line = buildLine(formatter, utilitiesFields(q7logtest::christmasEvening()));
    EXPECT_EQ(line,
              "12/25/26 22:05:09:045 | [INFO] |  | RWK | VLT | Utilities |  |  | 4242 | "
              "Backup file Created\r\n");
    const std::vector<std::string> fields = q7logtest::splitFields(line.substr(0, line.size() - 2));
    ASSERT_EQ(fields.size(), 10u);
    EXPECT_EQ(fields[0], "12/25/26 22:05:09:045");
    EXPECT_EQ(fields[1], "[INFO]");
    EXPECT_EQ(fields[2], "");
    EXPECT_EQ(fields[3], "RWK");
    EXPECT_EQ(fields[4], "VLT");
    EXPECT_EQ(fields[5], "Utilities");
    EXPECT_EQ(fields[6], "");
    EXPECT_EQ(fields[7], "");
    EXPECT_EQ(fields[8], "4242");
    EXPECT_EQ(fields[9], "Backup file Created");
}

TEST(LogLine, EveryColumnAndContextInItsPlace) {
    q7test::ThrowawayHome home;
    vantu::LogLineFormatter formatter;
    vantu::LineFields fields = utilitiesFields(q7logtest::christmasEvening());
    fields.level = vantu::level::kError;
    fields.columns = {u"App", u"Tool", u"Module", u"Tag"};
    fields.context1 = u"first";
    fields.context2 = u"second";
    fields.threadId = 7;
    fields.message = u"text with | a separator";
    EXPECT_EQ(buildLine(formatter, fields),
              "12/25/26 22:05:09:045 | [ERROR] | App | Tool | Module | Tag | first | second | 7 | "
              "text with | a separator\r\n");
}

TEST(LogLine, TimeStampDigits) {
    q7test::ThrowawayHome home;
    struct Case {
        int64_t millis;
        const char* stamp;
    };
    const Case cases[] = {
        {q7logtest::localMillis(2026, 1, 2, 3, 4, 5, 0), "01/02/26 03:04:05:000"},
        {q7logtest::localMillis(2026, 1, 2, 3, 4, 5, 7), "01/02/26 03:04:05:007"},
        {q7logtest::localMillis(2009, 11, 30, 23, 59, 59, 999), "11/30/09 23:59:59:999"},
        {q7logtest::localMillis(2000, 7, 4, 12, 0, 0, 100), "07/04/00 12:00:00:100"},
    };
    vantu::LogLineFormatter formatter;
    for (const Case& c : cases) {
        const std::string line = buildLine(formatter, utilitiesFields(c.millis));
        EXPECT_EQ(line.substr(0, line.find(" | ")), c.stamp);
    }
    // The same second again, after another one: the cached text follows the time.
    const std::string again = buildLine(formatter, utilitiesFields(cases[0].millis + 1));
    EXPECT_EQ(again.substr(0, again.find(" | ")), "01/02/26 03:04:05:001");
}

TEST(LogLine, LevelNames) {
    struct Case {
        int32_t level;
        const char* name;
    };
    const Case cases[] = {{10, "TRACE"}, {20, "DEBUG"}, {30, "INFO"}, {40, "WARN"},
                          {50, "ERROR"}, {60, "FATAL"}, {70, "NONE"}, {0, "ALL"},
                          {35, "ALL"},   {-1, "ALL"},   {80, "ALL"}};
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(vantu::level::name(c.level)), c.name) << c.level;
    }
}

TEST(LogLine, TokenShapes) {
    struct Case {
        const char16_t* message;
        bool token;
    };
    const Case cases[] = {
        {u"Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln", true},
        {u"eyJ.eyJ", true},
        {u"only one eyJhbGciOiJIUzI1NiJ9 here", false},
        {u"x.eyJabc", false},  // the first eyJ follows a dot; no further ".eyJ"
        {u"x.eyJabc.eyJdef", true},
        {u"EYJ.eyJ", false},  // the first "eyJ" is the one after the dot
        {u"eyj.eyj", false},
        {u"no token at all", false},
        {u"", false},
        {u".eyJ then eyJ", false},
        {u"eyJ then later .eyJ", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vantu::looksLikeToken(c.message), c.token) << toUtf8(c.message);
    }
}

TEST(LogFileNames, MarkersReplaceTheExtension) {
    struct Case {
        const char16_t* name;
        const char16_t* extension;
        const char* expected;
    };
    const Case cases[] = {
        {u"Kordo.log", u".trace", "Kordo.trace"},
        {u"Vantu.log", u".debug", "Vantu.debug"},
        {u"Kordo", u".trace", "Kordo.trace"},
        {u"a.b.log", u".debug", "a.b.debug"},
        {u"/t/dir.d/Kordo", u".trace", "/t/dir.d/Kordo.trace"},
        {u"Kordo.log", u"", "Kordo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(vantu::replaceExtension(c.name, c.extension)), c.expected);
    }
}

TEST(LogFileNames, ArchiveNameCarriesDateAndTime) {
    struct Case {
        q7::platform::LocalTime time;
        const char16_t* path;
        unsigned counter;  // above 0 for a name already taken
        const char* expected;
    };
    const Case cases[] = {
        {{2026, 12, 25, 22, 5, 9}, u"/tmp/x/Kordo.log", 0, "/tmp/x/Kordo 12-25-2026 22-05-09.log"},
        {{2026, 1, 2, 3, 4, 5}, u"/tmp/x/Kordo.log", 0, "/tmp/x/Kordo 1-2-2026 03-04-05.log"},
        {{2031, 10, 9, 0, 0, 0}, u"/a.b/Kordo", 0, "/a.b/Kordo 10-9-2031 00-00-00"},
        {{2026, 12, 25, 22, 5, 9},
         u"/tmp/x/Kordo.log",
         1,
         "/tmp/x/Kordo 12-25-2026 22-05-09 (1).log"},
        {{2026, 12, 25, 22, 5, 9},
         u"/tmp/x/Kordo.log",
         999,
         "/tmp/x/Kordo 12-25-2026 22-05-09 (999).log"},
        {{2031, 10, 9, 0, 0, 0}, u"/a.b/Kordo", 2, "/a.b/Kordo 10-9-2031 00-00-00 (2)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(vantu::archivedLogName(c.path, c.time, c.counter)), c.expected);
    }
    EXPECT_EQ(toUtf8(vantu::workingArchiveName(u"/tmp/x/Kordo.log")),
              "/tmp/x/.Kordo.log.archiving");
}

}  // namespace
