/*
 * Turns logging calls, narrow or wide, into entries for the registry. The variadic methods pass
 * through vlog and dispatchMessage takes finished text; both end in dispatch, which adds the
 * column texts and sends the entry to the current group. No level is filtered here: that is left
 * to the targets. The column texts and the group name are shared by all threads that use the
 * logger and are guarded by columnsLock_.
 */
#include "log/logger.h"

#include <mutex>

#include "base/utf.h"
#include "log/log_levels.h"

namespace vantu {
namespace {

// This overload pair lets the dispatch template pick the registry's narrow or wide entry point
// from the entry type alone.
void dispatchEntry(LogTargetRegistry& registry, const char16_t* group, const NarrowEntry& entry) {
    registry.dispatchNarrow(group, entry);
}

void dispatchEntry(LogTargetRegistry& registry, const char16_t* group, const WideEntry& entry) {
    registry.dispatchWide(group, entry);
}

}  // namespace

// Each variadic slot: nothing without a format, else vlog with the slot's level.
#define Q7_VANTU_SLOT(LEVEL, CONTEXT1, CONTEXT2)   \
    if (!format)                                   \
        return;                                    \
    va_list args;                                  \
    va_start(args, format);                        \
    vlog(LEVEL, CONTEXT1, CONTEXT2, format, args); \
    va_end(args)

// The starting group is the name LogTargetDefault gives itself, so entries reach such a target
// once it is registered, without a call to setGroupName.
Logger::Logger() : registry_(LogTargetRegistry::instance()), groupName_(u"RWK") {}
Logger::~Logger() = default;

void Logger::trace(const char* format, ...) {
    Q7_VANTU_SLOT(level::kTrace, "", "");
}
void Logger::trace(const char16_t* format, ...) {
    Q7_VANTU_SLOT(level::kTrace, u"", u"");
}
void Logger::debug(const char* format, ...) {
    Q7_VANTU_SLOT(level::kDebug, "", "");
}
void Logger::debug(const char16_t* format, ...) {
    Q7_VANTU_SLOT(level::kDebug, u"", u"");
}
void Logger::info(const char* format, ...) {
    Q7_VANTU_SLOT(level::kInfo, "", "");
}
void Logger::info(const char16_t* format, ...) {
    Q7_VANTU_SLOT(level::kInfo, u"", u"");
}
void Logger::warn(const char* context1, const char* format, ...) {
    // A null context becomes empty text here, but a null format drops the whole call.
    Q7_VANTU_SLOT(level::kWarn, context1 ? context1 : "", "");
}
void Logger::warn(const char16_t* context1, const char16_t* format, ...) {
    Q7_VANTU_SLOT(level::kWarn, context1 ? context1 : u"", u"");
}
void Logger::error(const char* context1, const char* format, ...) {
    Q7_VANTU_SLOT(level::kError, context1 ? context1 : "", "");
}
void Logger::error(const char16_t* context1, const char16_t* format, ...) {
    Q7_VANTU_SLOT(level::kError, context1 ? context1 : u"", u"");
}
void Logger::fatal(const char* context1, const char* format, ...) {
    Q7_VANTU_SLOT(level::kFatal, context1 ? context1 : "", "");
}
void Logger::fatal(const char16_t* context1, const char16_t* format, ...) {
    Q7_VANTU_SLOT(level::kFatal, context1 ? context1 : u"", u"");
}
void Logger::log(int32_t level, const char* context1, const char* context2, const char* format,
                 ...) {
    Q7_VANTU_SLOT(level, context1 ? context1 : "", context2 ? context2 : "");
}
void Logger::log(int32_t level, const char16_t* context1, const char16_t* context2,
                 const char16_t* format, ...) {
    Q7_VANTU_SLOT(level, context1 ? context1 : u"", context2 ? context2 : u"");
}

#undef Q7_VANTU_SLOT

// The copy is needed for its address: where va_list is an array type, a va_list parameter is
// really a pointer, and &args would not be a va_list*. It also leaves the caller's list unread. A
// target that formats the entry makes a further copy, so several targets can each read the
// arguments from the start.
void Logger::vlog(int32_t level, const char* context1, const char* context2, const char* format,
                  va_list args) {
    va_list copy;
    va_copy(copy, args);
    dispatch<char>(level, nullptr, context1, context2, format, &copy);
    va_end(copy);
}

void Logger::vlog(int32_t level, const char16_t* context1, const char16_t* context2,
                  const char16_t* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    dispatch<char16_t>(level, nullptr, context1, context2, format, &copy);
    va_end(copy);
}

// With null args the message is taken literally, so "100%d" is logged as it stands. A null tag
// becomes empty text, because a null passed on would make dispatch put subModuleName_ in that
// column.
void Logger::dispatchMessage(int32_t level, const char16_t* tag, const char* message) {
    dispatch<char>(level, tag ? tag : u"", "", "", message, nullptr);
}

void Logger::dispatchMessage(int32_t level, const char16_t* tag, const char16_t* message) {
    dispatch<char16_t>(level, tag ? tag : u"", u"", u"", message, nullptr);
}

// tag null: the fourth column is subModuleName.
template <typename Char>
void Logger::dispatch(int32_t level, const char16_t* tag, const Char* context1,
                      const Char* context2, const Char* text, va_list* args) {
    // Held until every target has written, since the entry carries bare pointers into the column
    // strings and a setter could free them midway. Setters therefore wait for running writes, and
    // a target must not call one from its write. The registry's lock is taken while this one is
    // held; taking them in the opposite order elsewhere could deadlock.
    std::shared_lock<std::shared_mutex> guard(columnsLock_);
    LogEntry<Char> entry;
    entry.level = level;
    entry.columns.appName = appName_.c_str();
    entry.columns.toolName = toolName_.c_str();
    entry.columns.moduleName = moduleName_.c_str();
    entry.columns.tag = tag ? tag : subModuleName_.c_str();
    entry.context1 = context1;
    entry.context2 = context2;
    entry.text = text;
    // The entry borrows the argument list and the texts, which are valid only during this call; a
    // target that wants them later must copy them.
    entry.args = args;
    dispatchEntry(registry_, groupName_.c_str(), entry);
}

void Logger::setAppName(NativeStringView text) {
    std::unique_lock<std::shared_mutex> guard(columnsLock_);
    appName_ = text;
}

void Logger::setToolName(NativeStringView text) {
    std::unique_lock<std::shared_mutex> guard(columnsLock_);
    toolName_ = text;
}

void Logger::setModuleName(NativeStringView text) {
    std::unique_lock<std::shared_mutex> guard(columnsLock_);
    moduleName_ = text;
}

void Logger::setSubModuleName(NativeStringView text) {
    std::unique_lock<std::shared_mutex> guard(columnsLock_);
    subModuleName_ = text;
}

void Logger::setGroupName(const char* utf8) {
    // The conversion runs before the lock is taken, to keep the exclusive section short. After the
    // swap, name holds the old text and, being declared before the guard, is destroyed after the
    // unlock. Null gives an empty group name, not the starting one.
    NativeString name = q7::base::toNative(utf8 ? utf8 : "");
    std::unique_lock<std::shared_mutex> guard(columnsLock_);
    groupName_.swap(name);
}

// Returns a copy made under the lock; a reference could be read while a setter changes the string.
NativeString Logger::moduleName() const {
    std::shared_lock<std::shared_mutex> guard(columnsLock_);
    return moduleName_;
}

NativeString Logger::groupName() const {
    std::shared_lock<std::shared_mutex> guard(columnsLock_);
    return groupName_;
}

}  // namespace vantu
