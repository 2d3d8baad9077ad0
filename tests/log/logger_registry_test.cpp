// The target registry (add, remove, dispatch) and vantu::Logger's sixteen slots, seen
// through a recording target registered under a group of the test's own.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/utf.h"
#include "base/wide_format.h"
#include "log/log_levels.h"
#include "log/log_target_registry.h"
#include "log/logger.h"

namespace {

namespace level = vantu::level;
using q7::base::toUtf8;

// One delivered entry, flattened to owned UTF-8 strings so a test can compare it after the logging
// call has returned; wide records which write overload received it.
struct Seen {
    int32_t level;
    std::string app, tool, module, tag, context1, context2, message;
    bool wide;
};

// Null becomes a visible marker, so a null pointer can't pass for an empty string: a test
// expecting "" fails with "<null>".
std::string text(const char* s) {
    return s ? s : "<null>";
}
std::string text(const char16_t* s) {
    return s ? toUtf8(s) : "<null>";
}

std::string formatted(const vantu::NarrowEntry& e) {
    // An entry without args carries finished text, so its percent signs must stay as they are;
    // only an entry with args goes through the formatter.
    if (!e.args)
        return text(e.text);
    // Narrow output longer than 4094 characters is cut to leave room for the terminator.
    char buffer[4095];
    va_list args;
    // Formatting uses up a va_list. Working on a copy leaves the caller's list intact for whoever
    // reads the entry next.
    va_copy(args, *e.args);
    std::vsnprintf(buffer, sizeof buffer, e.text ? e.text : "", args);
    va_end(args);
    return buffer;
}

std::string formatted(const vantu::WideEntry& e) {
    if (!e.args)
        return text(e.text);
    va_list args;
    va_copy(args, *e.args);
    const NativeString out = q7::base::vformatWideString(e.text ? e.text : u"", args);
    va_end(args);
    return toUtf8(out);
}

// Counts opens and closes and keeps every written entry. The tests create targets as locals or
// fixture members and remove them from the registry before they are destroyed.
class RecordingTarget : public vantu::LogTargetBase {
  public:
    explicit RecordingTarget(const char16_t* group, bool openSucceeds = true)
        : openSucceeds_(openSucceeds) {
        // The name is what dispatch matches on: an entry sent to u"RegOnce" reaches a target
        // constructed with u"RegOnce".
        name_ = group;
    }
    bool openFile(q7::platform::File&) override { return true; }
    bool open() override {
        // Counted before the result is known, so refused attempts count too.
        ++opens;
        return openSucceeds_;
    }
    bool close() override {
        ++closes;
        return closeResult;
    }
    bool write(const vantu::NarrowEntry& e) override { return record(e, false); }
    bool write(const vantu::WideEntry& e) override { return record(e, true); }

    int opens = 0;
    int closes = 0;
    bool closeResult = true;
    std::vector<Seen> seen;

  private:
    // Both entry types share field names, so one body serves both; the overloads of text and
    // formatted pick the conversion.
    template <typename Entry>
    bool record(const Entry& e, bool wide) {
        // The message is formatted here, during the write, because the argument list behind the
        // entry ends with the logging call.
        seen.push_back({e.level, text(e.columns.appName), text(e.columns.toolName),
                        text(e.columns.moduleName), text(e.columns.tag), text(e.context1),
                        text(e.context2), formatted(e), wide});
        return true;
    }
    bool openSucceeds_;
};

// All tests in the process share this one instance, hence a group name for each test and the
// removal at its end.
vantu::LogTargetRegistry& registry() {
    return vantu::LogTargetRegistry::instance();
}

TEST(LogTargetRegistry, AddOpensAndRegistersOnce) {
    RecordingTarget target(u"RegOnce");
    EXPECT_TRUE(registry().add(&target));
    EXPECT_TRUE(registry().add(&target));
    EXPECT_EQ(target.opens, 2);  // opened again, but neither listed twice nor counted twice
    EXPECT_EQ(target.refCount(), 1);
    vantu::NarrowEntry entry;
    entry.text = "once";
    registry().dispatchNarrow(u"RegOnce", entry);
    EXPECT_EQ(target.seen.size(), 1u);
    // One remove undoes both adds: a single close, and the count goes from 1 to 0.
    EXPECT_TRUE(registry().remove(&target));
    EXPECT_EQ(target.closes, 1);
    EXPECT_EQ(target.refCount(), 0);
    // The size stays 1, since a removed target no longer receives its group's entries.
    registry().dispatchNarrow(u"RegOnce", entry);
    EXPECT_EQ(target.seen.size(), 1u);
}

// When open returns false, add returns false too, the count stays 0 and later dispatches pass the
// target by.
TEST(LogTargetRegistry, FailedOpenRegistersNothing) {
    RecordingTarget target(u"RegFail", false);
    EXPECT_FALSE(registry().add(&target));
    EXPECT_EQ(target.refCount(), 0);
    vantu::WideEntry entry;
    entry.text = u"lost";
    registry().dispatchWide(u"RegFail", entry);
    EXPECT_TRUE(target.seen.empty());
    EXPECT_FALSE(registry().add(nullptr));
}

// Removing null fails, removing from a group nobody registered succeeds, and removing an unlisted
// target from a known group fails without closing it.
TEST(LogTargetRegistry, RemoveResults) {
    RecordingTarget listed(u"RegRemove");
    RecordingTarget unlisted(u"RegRemove");
    RecordingTarget unknownGroup(u"RegNobody");
    ASSERT_TRUE(registry().add(&listed));
    EXPECT_FALSE(registry().remove(nullptr));
    EXPECT_TRUE(registry().remove(&unknownGroup));
    EXPECT_FALSE(registry().remove(&unlisted));
    listed.closeResult = false;  // the close result is the remove result
    EXPECT_FALSE(registry().remove(&listed));
    EXPECT_EQ(listed.closes, 1);
    EXPECT_EQ(unlisted.closes, 0);
}

TEST(LogTargetRegistry, DispatchReachesTheGroupInRegistrationOrder) {
    std::vector<std::string> order;
    // Overrides only the narrow write, which is enough because this test dispatches narrow entries
    // alone.
    struct Ordered : RecordingTarget {
        Ordered(std::vector<std::string>& order, std::string id)
            : RecordingTarget(u"RegOrder"), order_(order), id_(std::move(id)) {}
        bool write(const vantu::NarrowEntry&) override {
            order_.push_back(id_);
            return true;
        }
        // A reference, so both targets append to one shared sequence and their relative order
        // shows.
        std::vector<std::string>& order_;
        std::string id_;
    };
    Ordered first(order, "first");
    Ordered second(order, "second");
    RecordingTarget other(u"RegOther");
    ASSERT_TRUE(registry().add(&first));
    ASSERT_TRUE(registry().add(&second));
    ASSERT_TRUE(registry().add(&other));
    vantu::NarrowEntry entry;
    entry.text = "x";
    registry().dispatchNarrow(u"RegOrder", entry);
    // An unknown group and a null group are both accepted and deliver nothing, so order keeps just
    // its two ids.
    registry().dispatchNarrow(u"RegUnknown", entry);
    registry().dispatchNarrow(nullptr, entry);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(other.seen.empty());
    registry().remove(&first);
    registry().remove(&second);
    registry().remove(&other);
}

class LoggerSlots : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set as narrow text, yet it has to match the UTF-16 name of target_, or no entry would
        // arrive.
        logger_.setGroupName("SlotGroup");
        logger_.setAppName(u"App");
        logger_.setToolName(u"Tool");
        logger_.setModuleName(u"Module");
        // The submodule name is what arrives in the tag column, as "Sub".
        logger_.setSubModuleName(u"Sub");
        ASSERT_TRUE(registry().add(&target_));
    }
    // Runs before the fixture's members are destroyed, so the registry lets go of target_ while it
    // still exists.
    void TearDown() override { registry().remove(&target_); }

    vantu::Logger logger_;
    RecordingTarget target_{u"SlotGroup"};
};

TEST_F(LoggerSlots, EachSlotPassesItsLevelAndContexts) {
    // Calling through the base reference picks overloads from the interface, not from Logger.
    vantu::AbstractLogger& log = logger_;
    log.trace("t %d", 1);
    log.trace(u"t %d", 2);
    log.debug("d %s", "x");
    log.debug(u"d %s", u"y");
    log.info("i");
    log.info(u"i");
    log.warn("w-ctx", "w %d", 3);
    // A null context has to arrive as an empty string; passed on as null it would be recorded as
    // "<null>".
    log.warn(static_cast<const char*>(nullptr), "w none");
    log.warn(u"w-ctx", u"w %d", 4);
    log.error("e-ctx", "e");
    log.error(static_cast<const char16_t*>(nullptr), u"e none");
    log.fatal("f-ctx", "f");
    log.fatal(u"f-ctx", u"f");
    log.log(33, "c1", "c2", "l %d", 5);
    log.log(44, static_cast<const char16_t*>(nullptr), nullptr, u"l %s", u"w");
    struct Expected {
        int32_t level;
        const char* context1;
        const char* context2;
        const char* message;
        bool wide;
    };
    // One row for each call above, in call order. Levels 33 and 44 must come through unchanged,
    // and calls without contexts yield empty ones.
    const Expected expected[] = {
        {level::kTrace, "", "", "t 1", false},
        {level::kTrace, "", "", "t 2", true},
        {level::kDebug, "", "", "d x", false},
        {level::kDebug, "", "", "d y", true},
        {level::kInfo, "", "", "i", false},
        {level::kInfo, "", "", "i", true},
        {level::kWarn, "w-ctx", "", "w 3", false},
        {level::kWarn, "", "", "w none", false},
        {level::kWarn, "w-ctx", "", "w 4", true},
        {level::kError, "e-ctx", "", "e", false},
        {level::kError, "", "", "e none", true},
        {level::kFatal, "f-ctx", "", "f", false},
        {level::kFatal, "f-ctx", "", "f", true},
        {33, "c1", "c2", "l 5", false},
        {44, "", "", "l w", true},
    };
    // Stops the test on a mismatch, because the loop indexes seen by the length of expected.
    ASSERT_EQ(target_.seen.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Seen& s = target_.seen[i];
        EXPECT_EQ(s.level, expected[i].level) << i;
        EXPECT_EQ(s.context1, expected[i].context1) << i;
        EXPECT_EQ(s.context2, expected[i].context2) << i;
        EXPECT_EQ(s.message, expected[i].message) << i;
        EXPECT_EQ(s.wide, expected[i].wide) << i;
        EXPECT_EQ(s.app, "App");
        EXPECT_EQ(s.tool, "Tool");
        EXPECT_EQ(s.module, "Module");
        EXPECT_EQ(s.tag, "Sub");
    }
}

// A null format drops the call entirely, even when contexts are given, instead of writing an empty
// message.
TEST_F(LoggerSlots, NoFormatNoMessage) {
    vantu::AbstractLogger& log = logger_;
    // The cast selects the narrow overload; a bare nullptr would fit both character types.
    log.trace(static_cast<const char*>(nullptr));
    log.info(static_cast<const char16_t*>(nullptr));
    log.warn("ctx", nullptr);
    log.fatal(u"ctx", nullptr);
    log.log(30, "a", "b", nullptr);
    log.log(30, u"a", u"b", static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(target_.seen.empty());
}

// The tag passed in replaces the "Sub" set by the fixture, and "100% %s" arrives verbatim because
// no arguments travel with it.
TEST_F(LoggerSlots, DispatchedMessagesCarryTheTagAndNoFormatting) {
    logger_.dispatchMessage(level::kInfo, u"Tag", "100% %s");
    logger_.dispatchMessage(level::kError, u"WTag", u"50% %d");
    ASSERT_EQ(target_.seen.size(), 2u);
    EXPECT_EQ(target_.seen[0].tag, "Tag");
    EXPECT_EQ(target_.seen[0].message, "100% %s");
    EXPECT_EQ(target_.seen[0].context1, "");
    EXPECT_EQ(target_.seen[1].tag, "WTag");
    EXPECT_EQ(target_.seen[1].message, "50% %d");
    EXPECT_TRUE(target_.seen[1].wide);
}

// With no setter called, the columns must be empty strings, not null pointers, which would show as
// "<null>".
TEST(LoggerDefaults, GroupIsRwkAndColumnsStartEmpty) {
    vantu::Logger logger;
    EXPECT_EQ(toUtf8(logger.groupName()), "RWK");
    EXPECT_TRUE(logger.moduleName().empty());
    RecordingTarget target(u"RWK");
    ASSERT_TRUE(registry().add(&target));
    logger.info("hello");
    // Removed before the checks, since a failing ASSERT returns at once and would leave a
    // destroyed local registered.
    registry().remove(&target);
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].app, "");
    EXPECT_EQ(target.seen[0].tool, "");
    EXPECT_EQ(target.seen[0].module, "");
    EXPECT_EQ(target.seen[0].tag, "");
}

}  // namespace
