#include "log/log_target_default.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/utf.h"
#include "base/wide_format.h"
#include "log/last_error_keeper.h"
#include "log/log_file_names.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "platform/temp_folder.h"
#include "platform/thread_id.h"

namespace vantu {
namespace {

namespace fs = q7::platform;
using Access = fs::File::Access;

constexpr unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
constexpr size_t kFormatBuffer = 4095;

int64_t secondsOf(int64_t millis) {
    return millis / 1000 - (millis % 1000 < 0 ? 1 : 0);
}

fs::LocalTime localNow() {
    return fs::toLocalTime(secondsOf(fs::nowMillis()));
}

// Reads up to two bytes from the start of the file.
size_t readHead(fs::File& file, unsigned char (&head)[2]) {
    size_t have = 0;
    while (have < 2) {
        const ssize_t n = file.read(head + have, 2 - have);
        if (n <= 0)
            break;
        have += static_cast<size_t>(n);
    }
    return have;
}

bool writeUtf16Le(fs::File& file, const NativeString& text, size_t& written) {
    if constexpr (std::endian::native == std::endian::little) {
        return file.writeAll(text.data(), text.size() * sizeof(char16_t), &written);
    } else {
        std::string bytes;
        bytes.reserve(text.size() * 2);
        for (char16_t unit : text) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        return file.writeAll(bytes.data(), bytes.size(), &written);
    }
}

// Writes the byte order mark at the start of an empty log; a mark cut short is taken back,
// so that the next try starts clean instead of shifting every later line by a byte.
bool writeMark(fs::File& file) {
    if (file.writeAll(kByteOrderMark, sizeof kByteOrderMark))
        return true;
    file.truncate(0);
    return false;
}

// A writer killed mid-line (the system may cut a write short at a page when a process is
// killed) leaves the start of a line without its CR LF. The next writer cuts that piece
// off, back to the last whole line, instead of gluing its own line to it. size is the log's
// size; the answer is its size afterwards.
uint64_t dropTornTail(fs::File& file, uint64_t size) {
    constexpr uint64_t kMark = sizeof kByteOrderMark;
    static constexpr unsigned char kLineEnd[] = {'\r', 0, '\n', 0};
    if (size <= kMark)
        return size;
    unsigned char tail[2];
    if (file.readAt(tail, 2, size - 2) != 2 || (tail[0] == '\n' && tail[1] == 0))
        return size;
    // Search back for the last CR LF at a unit boundary.
    unsigned char chunk[4096 + 3];
    uint64_t end = size;
    uint64_t cut = kMark;
    while (end > kMark) {
        const uint64_t start = end - kMark > 4096 ? end - 4096 : kMark;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(end - start + 3, size - start));
        const ssize_t n = file.readAt(chunk, want, start);
        if (n < 0)
            return size;
        bool found = false;
        for (size_t i = static_cast<size_t>(std::min<uint64_t>(end - start, n)); i-- > 0;) {
            if ((start + i - kMark) % 2 == 0 && i + 4 <= static_cast<size_t>(n) &&
                std::memcmp(chunk + i, kLineEnd, 4) == 0) {
                cut = start + i + 4;
                found = true;
                break;
            }
        }
        if (found)
            break;
        end = start;
    }
    return file.truncate(cut) ? cut : size;
}

NativeStringView textOf(const char16_t* text, NativeString&) {
    return text ? NativeStringView(text) : NativeStringView();
}

NativeStringView textOf(const char* text, NativeString& scratch) {
    scratch.clear();
    if (text)
        q7::base::appendNative(scratch, text);
    return scratch;
}

}  // namespace

LogTargetDefault::LogTargetDefault() {
    name_ = u"RWK";
}

LogTargetDefault::~LogTargetDefault() {
    close();
}

std::string LogTargetDefault::pathUtf8() const {
    return q7::base::toUtf8(filePath_);
}

void LogTargetDefault::setLevel(int32_t requested) {
    int32_t chosen = requested;
    std::string folder;
    if (fs::perUserTempFolder(folder)) {
        const auto present = [&folder](const std::string& name) {
            return fs::pathExists(folder + "/" + name);
        };
        const std::string stem = q7::base::toUtf8(replaceExtension(fileName_, u""));
        if (present(stem + ".trace")) {
            chosen = level::kTrace;
        } else if (present(stem + ".debug")) {
            if (requested > level::kDebug)
                chosen = level::kDebug;
        } else if (present("rwk.trace")) {
            chosen = level::kTrace;
        } else if (present("rwk.debug") && requested > level::kDebug) {
            chosen = level::kDebug;
        }
    }
    level_.store(chosen, std::memory_order_relaxed);
}

void LogTargetDefault::setup() {
    std::string folder;
    if (!fs::perUserTempFolder(folder)) {
        enabled_ = false;
        return;
    }
    if (!fs::isDirectory(folder))
        fs::createDirectories(folder);
    fileName_ = kLogFileName;
    filePath_ = q7::base::toNative(folder) + u"/" + fileName_;
    file_.close();
    bool opened = false;
    {
        // Under the file lock, so that two processes starting at once agree on the mark.
        ensureFileLock();
        fs::NamedLockGuard guard(fileLock_.get());
        opened = openFile(file_);
    }
    if (!isOpen_)
        file_.close();
    enabled_ = opened;
}

bool LogTargetDefault::openFile(fs::File& out) {
    ownEnd_ = UINT64_MAX;  // a file opened again is measured again
    const std::string path = pathUtf8();
    bool knownFormat = true;
    {
        fs::File probe;
        if (probe.open(path, Access::Read, true)) {
            unsigned char head[2] = {0, 0};
            const size_t have = readHead(probe, head);
            // An empty log (one just cut back by archiving) only lacks its mark.
            knownFormat = have == 0 || (have == 2 && ((head[0] == 0xFF && head[1] == 0xFE) ||
                                                      (head[0] == 0xFE && head[1] == 0xFF)));
        }
    }
    if (!knownFormat) {
        out.close();
        const NativeString archived = archivedLogName(filePath_, localNow());
        if (fs::moveFile(path, q7::base::toUtf8(archived), false))
            archivedPath_ = archived;
    }
    if (out.open(path, Access::Append, true)) {
        uint64_t size = 0;
        if (out.size(size) && size == 0)
            writeMark(out);
        return true;
    }
    if (!out.createNew(path, Access::Append))
        return false;
    writeMark(out);
    return true;
}

void LogTargetDefault::ensureFileLock() {
    if (!fileLock_)
        fileLock_ = std::make_unique<fs::NamedLock>(q7::base::toUtf8(fileName_));
}

bool LogTargetDefault::open() {
    if (!enabled_)
        return false;
    if (filePath_.empty()) {
        std::string folder;
        if (!fs::perUserTempFolder(folder) || !fs::createDirectories(folder))
            return false;
        filePath_ = q7::base::toNative(folder) + u"/" + fileName_;
    }
    ensureFileLock();
    fs::NamedLockGuard guard(fileLock_.get());
    if (!guard)
        lockUsable_.store(false, std::memory_order_relaxed);
    if (!file_.isOpen() && !openFile(file_))
        return false;
    lastSizeCheck_ = lastLineTime_ = secondsOf(fs::nowMillis());
    if (guard && lockUsable())
        rotateIfLarge();
    isOpen_ = true;
    return true;
}

bool LogTargetDefault::close() {
    file_.close();
    fileLock_.reset();
    isOpen_ = false;
    return true;
}

// Runs under the file lock.
bool LogTargetDefault::rotateIfLarge() {
    const std::string path = pathUtf8();
    uint64_t size = 0;
    fs::File reader;
    if (!reader.open(path, Access::Read, true) || !reader.size(size)) {
        // Here an open log can be deleted (the platform's cannot): start a new one.
        if (!fs::pathExists(path)) {
            file_.close();
            return openFile(file_);
        }
        return false;
    }
    if (size < kArchiveSize)
        return true;
    file_.close();
    if (archive(reader))
        cutBack(path);
    return openFile(file_);
}

// The copy is made under a hidden working name, flushed, and only then renamed to a free
// archive name: an archive is never partial, whenever the process dies. An archive of
// the same name is never overwritten; the next free counter is taken instead.
bool LogTargetDefault::archive(fs::File& log) {
    const std::string working = q7::base::toUtf8(workingArchiveName(filePath_));
    fs::removeFile(working);  // left by an archiver that died; we hold the file lock
    if (!fs::copyToNewFile(log, working))
        return false;
    const fs::LocalTime now = localNow();
    for (unsigned counter = 0; counter < kArchiveNameTries; ++counter) {
        if (fs::moveFile(working, q7::base::toUtf8(archivedLogName(filePath_, now, counter)),
                         false)) {
            return true;
        }
        if (fs::lastCause() != EEXIST)
            break;
    }
    fs::removeFile(working);
    return false;
}

void LogTargetDefault::cutBack(const std::string& path) {
    fs::File writer;
    if (writer.open(path, Access::Write, true))
        writer.truncate(0);
}

NativeStringView LogTargetDefault::messageOf(const NarrowEntry& entry) {
    if (!entry.args)
        return textOf(entry.text, message_);
    char buffer[kFormatBuffer];
    va_list args;
    va_copy(args, *entry.args);
    const int n = std::vsnprintf(buffer, sizeof buffer, entry.text ? entry.text : "", args);
    va_end(args);
    if (n < 0)
        buffer[0] = '\0';
    return textOf(buffer, message_);
}

NativeStringView LogTargetDefault::messageOf(const WideEntry& entry) {
    if (!entry.args)
        return textOf(entry.text, message_);
    char16_t buffer[kFormatBuffer];
    va_list args;
    va_copy(args, *entry.args);
    const size_t n =
        q7::base::formatWide(buffer, kFormatBuffer, entry.text ? entry.text : u"", args);
    va_end(args);
    message_.assign(buffer, n);
    return message_;
}

template <typename Char>
bool LogTargetDefault::writeEntry(const LogEntry<Char>& entry) {
    if (entry.level < level() || !lockUsable())
        return true;
    fs::NamedLockGuard guard(fileLock_.get());
    if (!guard) {
        // From now on this target writes nothing.
        lockUsable_.store(false, std::memory_order_relaxed);
        return true;
    }
    LineFields fields;
    fields.timeMillis = entry.timeMillis != 0 ? entry.timeMillis : fs::nowMillis();
    lastLineTime_ = secondsOf(fields.timeMillis);
    if (lastLineTime_ - lastSizeCheck_ > kSizeCheckInterval && rotateIfLarge()) {
        lastSizeCheck_ = lastLineTime_;
    }
    fields.level = entry.level;
    fields.columns = entry.columns;
    fields.context1 = textOf(entry.context1, context1_);
    fields.context2 = textOf(entry.context2, context2_);
    fields.threadId = fs::currentThreadId();
    fields.message = messageOf(entry);
    if (looksLikeToken(fields.message)) {
        fields.message = kTokenNotice;
        fields.level = level::kWarn;
    }
    formatter_.build(line_, separator_, fields);
    if (file_.isOpen()) {
        // A line that did not go out whole (a full disk) is taken back, so that the log
        // never holds a torn line and the next line starts on its own.
        // The size is known without asking when nobody else took the file's lock since our
        // last line: every writer, archiver or starter of the log holds it.
        uint64_t before = ownEnd_;
        const bool unmoved = ownEnd_ != UINT64_MAX && fileLock_->nobodyElseHeldSinceOurLastTurn();
        const bool sized = unmoved || file_.size(before);
        if (sized && before != ownEnd_)
            before = dropTornTail(file_, before);
        // An empty log (its mark lost to a failed write) gets its mark first.
        const bool marked = !sized || before != 0 || writeMark(file_);
        size_t written = 0;
        if (marked && writeUtf16Le(file_, line_, written)) {
            ownEnd_ = (before != 0 ? before : sizeof kByteOrderMark) + line_.size() * 2;
        } else if (sized) {
            // Only this line's own bytes are taken back. A known end is measured again
            // first: a writer that does not count its turns may have added lines since.
            uint64_t now = 0;
            if (!unmoved)
                file_.truncate(before);
            else if (file_.size(now) && now >= written)
                file_.truncate(now - written);
            ownEnd_ = UINT64_MAX;
        }
    }
    return true;
}

bool LogTargetDefault::write(const NarrowEntry& entry) {
    return writeEntry(entry);
}
bool LogTargetDefault::write(const WideEntry& entry) {
    return writeEntry(entry);
}

}  // namespace vantu
