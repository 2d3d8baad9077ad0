// The file utilities as a table: each row prepares files, runs one operation in a child
// process (as the unprivileged user where permissions matter), and checks the result,
// the files afterwards and the exact lines the operation wrote to the log.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/utf.h"
#include "log/file_logger.h"
#include "log/log_file_reader.h"
#include "platform/last_error.h"
#include "support/test_env.h"
#include "util/base64.h"
#include "util/file_utils.h"
#include "util/text_conversions.h"

namespace {

using q7::base::toNative;

// The folder of one row. The rows build paths through it because its name depends on the row's
// index; at gives the UTF-8 path for checks and system calls, wide the same path in the form most
// of the utilities take.
struct Work {
    std::string dir;
    std::string at(const std::string& name) const { return dir + "/" + name; }
    NativeString wide(const std::string& name) const { return toNative(at(name)); }
};

// One log entry reduced to the fields that can be predicted. The defaulted comparison lets whole
// vectors be compared, so a missing, extra or reordered line fails a row.
struct Line {
    std::string level;
    std::string tag;
    std::string message;
    bool operator==(const Line&) const = default;
};

// Lets the test framework print readable entries when two lists of lines differ.
std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << "[" << line.level << "] " << line.tag << ": " << line.message;
}

// One row of a table. prepare, afterChown, lines and check run in the test process, run in the
// child. Variables changed by run are therefore lost to check, which can look only at files. lines
// is a function because the expected messages contain paths known only once the row has its
// folder.
struct Case {
    std::string name;
    std::function<void(const Work&)> prepare;
    std::function<int(const Work&)> run;  // in the child; its result is the exit status
    // May be negative: the comparison takes the low eight bits, as an exit status does.
    int expected;
    std::function<std::vector<Line>(const Work&)> lines;
    std::function<void(const Work&)> check;
    bool unprivileged = false;
    std::function<void(const Work&)> afterChown = nullptr;  // root's files of an unprivileged row
};

// lstat describes a link itself and not its target. A path that cannot be examined gives 0, so a
// missing file fails a comparison with any nonzero mode.
mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The mode is set after writing, so a read-only file can still receive its text and the umask has
// no influence on the result. A failed ASSERT leaves this function only; the caller carries on.
void makeFile(const std::string& path, const std::string& text, mode_t mode = 0600) {
    ASSERT_TRUE(q7test::writeText(path, text));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

std::string err(int code) {
    return std::to_string(code);
}

Line trace(const std::string& m) {
    return {"TRACE", "Utilities", m};
}
Line info(const std::string& m) {
    return {"INFO", "Utilities", m};
}
Line warn(const std::string& m) {
    return {"WARN", "Utilities", m};
}
Line error(const std::string& m) {
    return {"ERROR", "Utilities", m};
}
Line fatal(const std::string& m) {
    return {"FATAL", "Utilities", m};
}
// These messages carry another tag than the helpers above, so the level is passed in.
Line vlt(const std::string& level, const std::string& m) {
    return {level, "VLT", m};
}
// The existence check writes this line. It also shows up in rows for deleting, copying and backing
// up, where it reveals that the operation looked for the path first.
Line missing(const std::string& path) {
    return trace("File '" + path + "' does not exist");
}

std::vector<Line> none(const Work&) {
    return {};
}

// Runs one row from start to end: set up the files, hand them over if the row is unprivileged, run
// the operation in a child, then compare exit status, log lines and files. The order matters,
// because the log can be read only after the child has ended and ownership must be settled before
// it starts.
void runCase(const q7test::ThrowawayHome& home, const Case& c, int index) {
    SCOPED_TRACE(c.name);
    // Must live until the log has been read, as the log is looked up in its folder.
    const q7logtest::ScopedTempFolder temp(home, index);
    ASSERT_TRUE(q7test::writeText(temp.path() + "/rwk.trace", ""));  // TRACE lines too
    const Work work{home.root() + "/work-" + std::to_string(index)};
    q7test::makeDirs(work.dir);
    if (c.prepare)
        c.prepare(work);
    // Logging is started inside the child, so each row writes its own log and the test process
    // keeps its logging state untouched.
    const auto body = [&] {
        q7::log::initializeLibraryLogging();
        return c.run(work);
    };
    int status = 0;
    if (c.unprivileged) {
        // The files were made by the test process, so they are given to the user the child will
        // run as. afterChown has to come later: a file handed back to root before this call would
        // be changed over again.
        home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
        if (c.afterChown)
            c.afterChown(work);
        status = q7test::runUnprivileged(body);
    } else {
        status = q7logtest::runInChild(body);
    }
    // An exit status keeps eight bits, so an expected -1 is compared as 255.
    EXPECT_EQ(status, c.expected & 0xFF);
    const q7logtest::LogFile log = q7logtest::readLog(temp.path() + "/Kordo.log");
    ASSERT_GE(log.lines.size(), 2u);  // the two initialisation lines come first
    std::vector<Line> written;
    // Starts at 2 to skip the initialisation lines, whose number the check above has confirmed to
    // be at least two.
    for (size_t i = 2; i < log.lines.size(); ++i) {
        const std::vector<std::string> f = q7logtest::splitFields(log.lines[i]);
        ASSERT_EQ(f.size(), 10u);
        // Field 1 is the level with one extra character at each end, which is cut off; field 5 is
        // the tag and field 9 the message. The other fields are not compared.
        written.push_back({f[1].substr(1, f[1].size() - 2), f[5], f[9]});
    }
    EXPECT_EQ(written, c.lines(work));
    if (c.check)
        c.check(work);
}

// The index gives each row its own work folder, so files left by one row cannot affect the next
// although they share a home.
void runTable(const q7test::ThrowawayHome& home, const std::vector<Case>& cases) {
    int index = 0;
    for (const Case& c : cases) runCase(home, c, index++);
}

// For tables that do not need to know the home's folders in advance.
void runTable(const std::vector<Case>& cases) {
    q7test::ThrowawayHome home;
    runTable(home, cases);
}

// Turns a utility's answer into an exit status: 1 for true and 0 for false, the reverse of the
// usual shell meaning. Rows that make several checks in one go may use other codes.
int result(bool ok) {
    return ok ? 1 : 0;
}

// Creating a folder that is already there succeeds silently, but a file of that name is an error.
// Existence is a question about the name itself: a link with no target still counts as existing.
TEST(FileUtilities, DirectoriesAndExistence) {
    runTable({
        {"nested folders are created", nullptr,
         [](const Work& w) { return result(Utilities::createDirectoryPath(w.wide("a/b/c"))); }, 1,
         none,
         [](const Work& w) {
             EXPECT_EQ(modeOf(w.at("a/b/c")), 0700u);
             // The folders made on the way get the same owner-only mode as the last one.
             EXPECT_EQ(modeOf(w.at("a")), 0700u);
         }},
        {"an existing folder is fine", [](const Work& w) { q7test::makeDirs(w.at("here")); },
         [](const Work& w) { return result(Utilities::createDirectoryPath(w.wide("here"))); }, 1,
         none, nullptr},
        {"a file in the way is no folder", [](const Work& w) { makeFile(w.at("plain"), "x"); },
         [](const Work& w) { return result(Utilities::createDirectoryPath(w.wide("plain"))); }, 0,
         [](const Work& w) {
             return std::vector<Line>{warn("Unable to create directoryPath ...Error Code is:(" +
                                           err(EEXIST) +
                                           "). At desired location:" + w.at("plain"))};
         },
         nullptr},
        {"an empty path fails", nullptr,
         [](const Work&) { return result(Utilities::createDirectoryPath(u"")); }, 0,
         [](const Work&) {
             // The path is empty, so the message ends right after the colon.
             return std::vector<Line>{warn("Unable to create directoryPath ...Error Code is:(" +
                                           err(ENOENT) + "). At desired location:")};
         },
         nullptr},
        {"a folder the user may not write to",
         [](const Work& w) { q7test::makeDirs(w.at("locked")); },
         [](const Work& w) { return result(Utilities::createDirectoryPath(w.wide("locked/new"))); },
         0,
         [](const Work& w) {
             // The folder belongs to the child's user, but afterChown takes its write bit away.
             // The row is unprivileged because root would ignore that bit and succeed.
             return std::vector<Line>{warn("Unable to create directoryPath ...Error Code is:(" +
                                           err(EACCES) +
                                           "). At desired location:" + w.at("locked/new"))};
         },
         [](const Work& w) { EXPECT_FALSE(q7test::exists(w.at("locked/new"))); }, true,
         [](const Work& w) { ::chmod(w.at("locked").c_str(), 0500); }},
        {"an existing file exists", [](const Work& w) { makeFile(w.at("f"), "x"); },
         [](const Work& w) { return result(Utilities::fileExists(w.wide("f"))); }, 1, none,
         nullptr},
        {"a missing file is reported at TRACE", nullptr,
         [](const Work& w) { return result(Utilities::fileExists(w.wide("nothing"))); }, 0,
         [](const Work& w) { return std::vector<Line>{missing(w.at("nothing"))}; }, nullptr},
        {"a dangling link exists as a link",
         [](const Work& w) { ASSERT_EQ(::symlink("/nonexistent-target", w.at("l").c_str()), 0); },
         [](const Work& w) { return result(Utilities::fileExists(w.wide("l"))); }, 1, none,
         nullptr},
    });
}

// A file that is already missing counts as deleted. The second argument says whether a read-only
// file may be made writable and removed; without it such a file is refused and left as it was.
TEST(FileUtilities, Deletion) {
    runTable({
        {"a missing file is already gone", nullptr,
         [](const Work& w) { return result(Utilities::deleteFile(w.wide("gone"), true)); }, 1,
         [](const Work& w) { return std::vector<Line>{missing(w.at("gone"))}; }, nullptr},
        {"a normal file is deleted", [](const Work& w) { makeFile(w.at("f"), "x"); },
         [](const Work& w) { return result(Utilities::deleteFile(w.wide("f"), false)); }, 1, none,
         [](const Work& w) { EXPECT_FALSE(q7test::exists(w.at("f"))); }},
        {"a read-only file is deleted when clearing is allowed",
         [](const Work& w) { makeFile(w.at("ro"), "x", 0400); },
         [](const Work& w) { return result(Utilities::deleteFile(w.wide("ro"), true)); }, 1, none,
         [](const Work& w) { EXPECT_FALSE(q7test::exists(w.at("ro"))); }},
        {"a read-only file stays when clearing is not allowed",
         [](const Work& w) { makeFile(w.at("ro"), "x", 0400); },
         [](const Work& w) { return result(Utilities::deleteFile(w.wide("ro"), false)); }, 0,
         [](const Work& w) {
             // The system would let the owner of the folder unlink a read-only file, since that
             // depends on the folder's mode. The EACCES here therefore reflects the utility's own
             // rule, and the check confirms that the mode was not changed on the way.
             return std::vector<Line>{
                 error("Failed to delete file: '" + w.at("ro") + "' LastError:" + err(EACCES))};
         },
         [](const Work& w) {
             EXPECT_TRUE(q7test::exists(w.at("ro")));
             EXPECT_EQ(modeOf(w.at("ro")), 0400u);
         }},
        {"a writable file in a locked folder is not read-only",
         [](const Work& w) {
             // The file is writable and its folder is not, so clearing the read-only state cannot
             // help.
             q7test::makeDirs(w.at("locked"));
             makeFile(w.at("locked/f"), "x", 0600);
         },
         [](const Work& w) { return result(Utilities::deleteFile(w.wide("locked/f"), true)); }, 0,
         [](const Work& w) {
             // The attribute is the mode in decimal: 0600 is 6 * 64 = 384. The INFO line explains
             // why no clearing was tried, and the ERROR line then carries the error of the failed
             // removal.
             return std::vector<Line>{
                 info("File '" + w.at("locked/f") + "' is not read-only. Its attribute is: '384'"),
                 error("Failed to delete file: '" + w.at("locked/f") +
                       "' LastError:" + err(EACCES))};
         },
         [](const Work& w) { EXPECT_TRUE(q7test::exists(w.at("locked/f"))); }, true,
         [](const Work& w) { ::chmod(w.at("locked").c_str(), 0500); }},
        {"a link is deleted, its target is not",
         [](const Work& w) {
             // The target holds text so that the check can tell an untouched file from one that
             // was deleted or emptied through the link.
             makeFile(w.at("target"), "keep");
             ASSERT_EQ(::symlink(w.at("target").c_str(), w.at("link").c_str()), 0);
         },
         [](const Work& w) { return result(Utilities::deleteFile(w.wide("link"), true)); }, 1, none,
         [](const Work& w) {
             EXPECT_FALSE(q7test::exists(w.at("link")));
             EXPECT_EQ(q7test::readText(w.at("target")), "keep");
         }},
        {"the UTF-8 form never clears read-only",
         [](const Work& w) { makeFile(w.at("ro"), "x", 0400); },
         [](const Work& w) { return result(Utilities::deleteFileUTF8(w.at("ro"))); }, 0,
         [](const Work& w) {
             // This form takes no second argument and acts like the wide form with clearing not
             // allowed: same message, same error.
             return std::vector<Line>{
                 error("Failed to delete file: '" + w.at("ro") + "' LastError:" + err(EACCES))};
         },
         [](const Work& w) { EXPECT_TRUE(q7test::exists(w.at("ro"))); }},
        {"the UTF-8 form deletes a normal file with a non-ASCII name",
         [](const Work& w) { makeFile(w.at("d\xC3\xA9j\xC3\xA0"), "x"); },
         [](const Work& w) {
             return result(Utilities::deleteFileUTF8(w.at("d\xC3\xA9j\xC3\xA0")));
         },
         1, none, [](const Work& w) { EXPECT_FALSE(q7test::exists(w.at("d\xC3\xA9j\xC3\xA0"))); }},
    });
}

TEST(FileUtilities, PathsAndFolders) {
    // The home is made here and passed on, because the expected folders must come from the same
    // home the child will see. The strings are captured by value in the row that uses them.
    q7test::ThrowawayHome home;
    const std::string localExpected = home.dataHome();
    const std::string roamingExpected = home.configHome();
    runTable(home, {
                       {"removeFileSpec drops the last component", nullptr,
                        [](const Work&) {
                            struct Row {
                                const char16_t* in;
                                const char16_t* out;
                            };
                            // A trailing separator counts as an empty last component, so "/a/b/"
                            // gives "/a/b" and not "/a". The parent of "/a" is the root, which
                            // keeps its separator, and a bare name leaves an empty path.
                            const Row rows[] = {{u"/a/b/c.txt", u"/a/b"},
                                                {u"/a/b/", u"/a/b"},
                                                {u"/a", u"/"},
                                                {u"c.txt", u""},
                                                {u"a/b", u"a"},
                                                // A backslash or a colon is part of a name here.
                                                {u"/q7t/a\\b.db", u"/q7t"},
                                                {u"C:\\q7t\\a.db", u""}};
                            for (const Row& row : rows) {
                                NativeString path = row.in;
                                // Both the answer and the changed path must be right. The first
                                // row that differs ends the child with 1, while the expected
                                // status is 0.
                                if (!Utilities::removeFileSpec(path) || path != row.out)
                                    return 1;
                            }
                            // An empty path has nothing to remove and must be answered with false,
                            // but unlike the root it leaves no line in the log.
                            NativeString empty;
                            return Utilities::removeFileSpec(empty) ? 1 : 0;
                        },
                        0, none, nullptr},
                       {"removeFileSpec of the root removes nothing", nullptr,
                        [](const Work&) {
                            NativeString root = u"/";
                            q7::platform::setLastError(
                                0);  // nothing failed, so the error is the thread's last
                            // Gives 0 only when the call fails and the path is still "/"; success
                            // or a changed path would give 1.
                            return result(Utilities::removeFileSpec(root) || root != u"/");
                        },
                        0,
                        [](const Work&) {
                            // The number logged is the last error of the thread, set to 0 just
                            // before the call. Without that step the line could hold a value left
                            // by earlier work and the text could not be predicted.
                            return std::vector<Line>{
                                error("Failed to remove file spec error:" + std::to_string(0))};
                        },
                        nullptr},
                       {"removeDiscriminator strips trailing separators", nullptr,
                        [](const Work&) {
                            struct Row {
                                const char* in;
                                const char* out;
                            };
                            // Slashes and backslashes are both stripped here, in any mixture,
                            // unlike in removeFileSpec, where a backslash is part of a name. The
                            // root stays "/", and an empty string succeeds unchanged.
                            const Row rows[] = {{"/a/b//", "/a/b"}, {"/a/b\\\\", "/a/b"},
                                                {"/a/b", "/a/b"},   {"/a/b/\\/", "/a/b"},
                                                {"/", "/"},         {"", ""},
                                                {"rel\\", "rel"}};
                            for (const Row& row : rows) {
                                std::string path = row.in;
                                if (!Utilities::removeDiscriminator(path) || path != row.out)
                                    return 1;
                            }
                            return 0;
                        },
                        0, none, nullptr},
                       {"application-data folders", nullptr,
                        [localExpected, roamingExpected](const Work&) {
                            NativeString local;
                            NativeString roaming;
                            if (!Utilities::getLocalAppDataPath(local) ||
                                !Utilities::getRoamingAppDataPath(roaming)) {
                                // A separate code, so a folder that could not be found is told
                                // apart from a wrong path, which gives 0.
                                return 2;
                            }
                            return result(local == toNative(localExpected) &&
                                          roaming == toNative(roamingExpected));
                        },
                        1, none, nullptr},
                   });
}

// The rows show the order of the work: the source must exist and be acceptable before the old
// destination is removed. A refusal of the source therefore leaves the old destination in place
// with its content.
TEST(FileUtilities, DurableCopy) {
    runTable({
        {"a missing source", nullptr,
         [](const Work& w) {
             return result(Utilities::utilCopySrcFileToDstFile(w.wide("src"), w.wide("dst")));
         },
         0,
         [](const Work& w) {
             // The first line comes from the existence check, the second from the copy giving up.
             // There is no line about the destination, as it was not reached.
             return std::vector<Line>{
                 missing(w.at("src")),
                 error("Source file does not exist in utilCopySrcFileToDstFile")};
         },
         [](const Work& w) { EXPECT_FALSE(q7test::exists(w.at("dst"))); }},
        {"a new destination", [](const Work& w) { makeFile(w.at("src"), "content\n", 0640); },
         [](const Work& w) {
             return result(Utilities::utilCopySrcFileToDstFile(w.wide("src"), w.wide("dst")));
         },
         1, [](const Work& w) { return std::vector<Line>{missing(w.at("dst"))}; },
         [](const Work& w) {
             EXPECT_EQ(q7test::readText(w.at("dst")), "content\n");
             // The source had 0640, so the copy does not take over the source's mode but gets one
             // for the owner alone.
             EXPECT_EQ(modeOf(w.at("dst")), 0600u);
         }},
        {"a read-only destination is replaced and left normal",
         [](const Work& w) {
             makeFile(w.at("src"), "new");
             // The old text is longer than the new one, so overwriting without cutting the file
             // short would leave a tail and fail the check.
             makeFile(w.at("dst"), "old and longer", 0400);
         },
         [](const Work& w) {
             return result(Utilities::utilCopySrcFileToDstFile(w.wide("src"), w.wide("dst")));
         },
         1, none,
         [](const Work& w) {
             EXPECT_EQ(q7test::readText(w.at("dst")), "new");
             EXPECT_EQ(modeOf(w.at("dst")) & 0600, 0600u);
         }},
        {"source and destination the same file",
         [](const Work& w) {
             // The destination is a link to the source, so comparing the two path texts would not
             // show that they are the same file. The copy must notice it and refuse with EINVAL.
             makeFile(w.at("same"), "precious");
             ASSERT_EQ(::symlink(w.at("same").c_str(), w.at("alias").c_str()), 0);
         },
         [](const Work& w) {
             return result(Utilities::utilCopySrcFileToDstFile(w.wide("same"), w.wide("alias")));
         },
         0,
         [](const Work& w) {
             return std::vector<Line>{error("Failed to copy file at the destination:'" +
                                            w.at("alias") + "'. LastError: " + err(EINVAL))};
         },
         [](const Work& w) { EXPECT_EQ(q7test::readText(w.at("same")), "precious"); }},
        {"a folder as destination",
         [](const Work& w) {
             makeFile(w.at("src"), "x");
             q7test::makeDirs(w.at("dir"));
         },
         [](const Work& w) {
             return result(Utilities::utilCopySrcFileToDstFile(w.wide("src"), w.wide("dir")));
         },
         0,
         [](const Work& w) {
             // The failure is reported by the deletion of the old destination, not by the copy
             // itself, hence the other message and EISDIR.
             return std::vector<Line>{
                 error("Failed to delete file: '" + w.at("dir") + "' LastError:" + err(EISDIR))};
         },
         nullptr},
        // A source that is not a regular file is refused at once: no wait on a FIFO, no
        // endless read of a device, and the destination stays as it was.
        {"a FIFO as source",
         [](const Work& w) {
             ASSERT_EQ(::mkfifo(w.at("fifo").c_str(), 0600), 0);
             makeFile(w.at("dst"), "kept");
         },
         [](const Work& w) {
             ::alarm(10);  // a wait on the FIFO ends the child instead of the test run
             return result(Utilities::utilCopySrcFileToDstFile(w.wide("fifo"), w.wide("dst")));
         },
         0,
         [](const Work& w) {
             // The copy's own message appears and no deletion line does. Together with the kept
             // text this shows that the FIFO is refused before the destination is touched.
             return std::vector<Line>{error("Failed to copy file at the destination:'" +
                                            w.at("dst") + "'. LastError: " + err(EINVAL))};
         },
         [](const Work& w) { EXPECT_EQ(q7test::readText(w.at("dst")), "kept"); }},
        {"a link to an endless device as source",
         [](const Work& w) {
             ASSERT_EQ(::symlink("/dev/zero", w.at("zero").c_str()), 0);
             makeFile(w.at("dst"), "kept");
         },
         [](const Work& w) {
             ::alarm(10);
             // Without the alarm, reading the device would go on forever and block the whole run.
             // It belongs to the child, so other rows are not affected.
             return result(Utilities::utilCopySrcFileToDstFile(w.wide("zero"), w.wide("dst")));
         },
         0,
         [](const Work& w) {
             // The code is ELOOP, not the EINVAL of the FIFO and folder rows, because here the
             // source is a link.
             return std::vector<Line>{error("Failed to copy file at the destination:'" +
                                            w.at("dst") + "'. LastError: " + err(ELOOP))};
         },
         [](const Work& w) {
             EXPECT_EQ(q7test::readText(w.at("dst")), "kept");
             EXPECT_EQ(modeOf(w.at("dst")), 0600u);
         }},
        {"a folder as source",
         [](const Work& w) {
             q7test::makeDirs(w.at("dir"));
             makeFile(w.at("dst"), "kept");
         },
         [](const Work& w) {
             return result(Utilities::utilCopySrcFileToDstFile(w.wide("dir"), w.wide("dst")));
         },
         0,
         [](const Work& w) {
             return std::vector<Line>{error("Failed to copy file at the destination:'" +
                                            w.at("dst") + "'. LastError: " + err(EINVAL))};
         },
         [](const Work& w) { EXPECT_EQ(q7test::readText(w.at("dst")), "kept"); }},
        {"a copy under a umask that takes the owner's write bit is still normal",
         [](const Work& w) { makeFile(w.at("src"), "content"); },
         [](const Work& w) {
             ::umask(0277);
             // A file created with 0600 under this mask would get 0600 & ~0277 = 0400, that is,
             // read-only. The check for 0600 shows that the mode does not depend on the mask. The
             // mask is set in the child and ends with it.
             return result(Utilities::utilCopySrcFileToDstFile(w.wide("src"), w.wide("dst")));
         },
         1, [](const Work& w) { return std::vector<Line>{missing(w.at("dst"))}; },
         [](const Work& w) {
             EXPECT_EQ(q7test::readText(w.at("dst")), "content");
             EXPECT_EQ(modeOf(w.at("dst")), 0600u);
         }},
        {"a link at the destination is replaced, its target untouched",
         [](const Work& w) {
             makeFile(w.at("src"), "copy");
             makeFile(w.at("victim"), "keep");
             ASSERT_EQ(::symlink(w.at("victim").c_str(), w.at("dst").c_str()), 0);
         },
         [](const Work& w) {
             return result(Utilities::utilCopySrcFileToDstFile(w.wide("src"), w.wide("dst")));
         },
         1, none,
         [](const Work& w) {
             // Writing through the link would have put "copy" into this file.
             EXPECT_EQ(q7test::readText(w.at("victim")), "keep");
             EXPECT_EQ(q7test::readText(w.at("dst")), "copy");
             struct stat st;
             // Reading dst gives the same text whether it is a file or a link to one, so lstat is
             // needed to show that the link itself has been replaced.
             ASSERT_EQ(::lstat(w.at("dst").c_str(), &st), 0);
             EXPECT_TRUE(S_ISREG(st.st_mode));
         }},
    });
}

// Two utilities change modes here. acquirePermission answers true or false and logs success at
// INFO; setFileAttributesToDefault answers 0 or -1, logs under the VLT tag and treats a missing
// file as no error.
TEST(FileUtilities, Permissions) {
    runTable({
        {"a read-only file gets owner read and write",
         [](const Work& w) { makeFile(w.at("f"), "x", 0400); },
         [](const Work& w) { return result(Utilities::acquirePermission(w.wide("f"))); }, 1,
         [](const Work& w) {
             // Logged on success alone: the rows for a missing path and for another user's file
             // expect false and an empty log.
             return std::vector<Line>{info("ACQUIRED_PERMISSION: for folder/file " + w.at("f"))};
         },
         [](const Work& w) { EXPECT_EQ(modeOf(w.at("f")), 0600u); }},
        {"a folder gets owner rwx",
         [](const Work& w) {
             // A folder also needs its execute bit to be entered, so 0500 becomes 0700, while a
             // file of 0400 becomes 0600.
             q7test::makeDirs(w.at("d"));
             ::chmod(w.at("d").c_str(), 0500);
         },
         [](const Work& w) { return result(Utilities::acquirePermission(w.wide("d"))); }, 1,
         [](const Work& w) {
             return std::vector<Line>{info("ACQUIRED_PERMISSION: for folder/file " + w.at("d"))};
         },
         [](const Work& w) { EXPECT_EQ(modeOf(w.at("d")), 0700u); }},
        {"a missing path", nullptr,
         [](const Work& w) { return result(Utilities::acquirePermission(w.wide("none"))); }, 0,
         none, nullptr},
        {"a file of another user", [](const Work& w) { makeFile(w.at("roots"), "x", 0444); },
         [](const Work& w) { return result(Utilities::acquirePermission(w.wide("roots"))); }, 0,
         none, [](const Work& w) { EXPECT_EQ(modeOf(w.at("roots")), 0444u); }, true,
         [](const Work& w) { ASSERT_EQ(::chown(w.at("roots").c_str(), 0, 0), 0); }},
        {"default attributes: empty path", nullptr,
         [](const Work&) { return Utilities::setFileAttributesToDefault(""); }, -1,
         [](const Work&) {
             // An empty path gives -1, but a missing file in the next row gives 0, so callers
             // cannot learn from 0 that the file exists.
             return std::vector<Line>{
                 vlt("INFO", "Invalid arguments to setFileAttributesToDefault")};
         },
         nullptr},
        {"default attributes: missing file", nullptr,
         [](const Work& w) { return Utilities::setFileAttributesToDefault(w.at("none")); }, 0,
         [](const Work& w) {
             return std::vector<Line>{
                 missing(w.at("none")),
                 vlt("INFO", "File Path :" + w.at("none") + " does not exist")};
         },
         nullptr},
        {"default attributes: a read-only file",
         [](const Work& w) { makeFile(w.at("ro"), "x", 0400); },
         [](const Work& w) { return Utilities::setFileAttributesToDefault(w.at("ro")); }, 0,
         [](const Work& w) {
             // The message reports the state found before the change; the check below then sees
             // 0600.
             return std::vector<Line>{vlt("INFO", "File :" + w.at("ro") + " is read only")};
         },
         [](const Work& w) { EXPECT_EQ(modeOf(w.at("ro")), 0600u); }},
        {"default attributes: a normal file keeps its other bits",
         [](const Work& w) { makeFile(w.at("f"), "x", 0640); },
         [](const Work& w) { return Utilities::setFileAttributesToDefault(w.at("f")); }, 0, none,
         [](const Work& w) { EXPECT_EQ(modeOf(w.at("f")), 0640u); }},
        {"default attributes: a read-only file of another user",
         [](const Work& w) { makeFile(w.at("roots"), "x", 0444); },
         [](const Work& w) { return Utilities::setFileAttributesToDefault(w.at("roots")); }, -1,
         [](const Work& w) {
             // The file is handed back to root after the tree was given to the child's user, so
             // changing its mode must fail there. The second message ends with a space, which
             // belongs to the expected text.
             return std::vector<Line>{
                 vlt("INFO", "File :" + w.at("roots") + " is read only"),
                 vlt("INFO",
                     "Failed to remove readonly attribute from File :" + w.at("roots") + " ")};
         },
         [](const Work& w) { EXPECT_EQ(modeOf(w.at("roots")), 0444u); }, true,
         [](const Work& w) { ASSERT_EQ(::chown(w.at("roots").c_str(), 0, 0), 0); }},
    });
}

// Writes the backup path the child got into a file beside the work folder.
int backupAndRecord(const Work& w, const std::string& name) {
    std::string backup;
    // The name is relative to the work folder, and the utility fills in the backup path.
    const bool ok = Utilities::createBackupFile(w.at(name), backup);
    // A file is needed because the string dies with the child. It is written on failure too, and
    // lies outside the work folder so that it cannot disturb the files under test.
    q7test::writeText(w.dir + ".backup-path", backup);
    return result(ok);
}

// Called from the checks in the test process, after the child has ended.
std::string recordedBackup(const Work& w) {
    return q7test::readText(w.dir + ".backup-path");
}

// A backup is a move, not a copy: the original name is free afterwards. Restoring moves the file
// back, and it treats an occupied destination differently for a full path and for a bare name.
TEST(FileUtilities, BackupAndRestore) {
    runTable({
        {"backup of a missing file", nullptr,
         [](const Work& w) { return backupAndRecord(w, "db"); }, 1,
         [](const Work& w) {
             // Nothing to back up counts as success. Callers have to look at the returned path,
             // which is empty in this case, to know that no backup was made.
             return std::vector<Line>{missing(w.at("db")),
                                      warn("File does not exists to create backup")};
         },
         [](const Work& w) {
             EXPECT_EQ(recordedBackup(w), "");
             EXPECT_FALSE(q7test::exists(w.at("db_bkp")));
         }},
        {"backup moves the file to its _bkp name",
         [](const Work& w) { makeFile(w.at("vlt.db"), "data"); },
         [](const Work& w) { return backupAndRecord(w, "vlt.db"); }, 1,
         [](const Work& w) {
             // The first line comes from looking for an older backup under the _bkp name before
             // the move.
             return std::vector<Line>{missing(w.at("vlt.db_bkp")), info("Backup file Created")};
         },
         [](const Work& w) {
             EXPECT_EQ(recordedBackup(w), w.at("vlt.db_bkp"));
             EXPECT_FALSE(q7test::exists(w.at("vlt.db")));
             EXPECT_EQ(q7test::readText(w.at("vlt.db_bkp")), "data");
         }},
        {"backup replaces an older read-only backup",
         [](const Work& w) {
             makeFile(w.at("vlt.db"), "new");
             // The older backup is read-only, so it can be replaced only if clearing that state is
             // allowed when it is removed.
             makeFile(w.at("vlt.db_bkp"), "old", 0400);
         },
         [](const Work& w) { return backupAndRecord(w, "vlt.db"); }, 1,
         [](const Work&) { return std::vector<Line>{info("Backup file Created")}; },
         [](const Work& w) { EXPECT_EQ(q7test::readText(w.at("vlt.db_bkp")), "new"); }},
        {"backup in a folder the user may not change",
         [](const Work& w) {
             q7test::makeDirs(w.at("locked"));
             makeFile(w.at("locked/vlt.db"), "data");
         },
         [](const Work& w) { return backupAndRecord(w, "locked/vlt.db"); }, 0,
         [](const Work& w) {
             // The lines trace the attempt: no older backup, then permission acquired on the file,
             // then failure. Permission on the file cannot help, because renaming needs write
             // access to the folder, which has mode 0500. The original stays where it was.
             return std::vector<Line>{
                 missing(w.at("locked/vlt.db_bkp")),
                 info("ACQUIRED_PERMISSION: for folder/file " + w.at("locked/vlt.db")),
                 error("Failed to create Backup file :" + err(EACCES))};
         },
         [](const Work& w) { EXPECT_EQ(q7test::readText(w.at("locked/vlt.db")), "data"); }, true,
         [](const Work& w) { ::chmod(w.at("locked").c_str(), 0500); }},
        {"restore to a free full path", [](const Work& w) { makeFile(w.at("vlt.db_bkp"), "data"); },
         [](const Work& w) {
             return result(Utilities::restoreBackupFile(w.at("vlt.db_bkp"), w.at("vlt.db")));
         },
         1,
         [](const Work& w) {
             // The first line is written before the move is tried, so it is also expected in the
             // rows where restoring fails.
             return std::vector<Line>{
                 info("Backup File " + w.at("vlt.db_bkp") + " Source File :" + w.at("vlt.db")),
                 info("Backup Folder is restored to original File")};
         },
         [](const Work& w) {
             EXPECT_EQ(q7test::readText(w.at("vlt.db")), "data");
             EXPECT_FALSE(q7test::exists(w.at("vlt.db_bkp")));
         }},
        {"restore never replaces a file at a full path",
         [](const Work& w) {
             makeFile(w.at("vlt.db_bkp"), "backup");
             makeFile(w.at("vlt.db"), "current");
         },
         [](const Work& w) {
             return result(Utilities::restoreBackupFile(w.at("vlt.db_bkp"), w.at("vlt.db")));
         },
         0,
         [](const Work& w) {
             return std::vector<Line>{
                 info("Backup File " + w.at("vlt.db_bkp") + " Source File :" + w.at("vlt.db")),
                 fatal("Failed to Restore the Backup File")};
         },
         [](const Work& w) {
             // Both files must survive, since losing either one would destroy data that the caller
             // may still want.
             EXPECT_EQ(q7test::readText(w.at("vlt.db")), "current");
             EXPECT_EQ(q7test::readText(w.at("vlt.db_bkp")), "backup");
         }},
        {"restore to a bare name removes its remains first",
         [](const Work& w) {
             makeFile(w.at("vlt.db_bkp"), "backup");
             // The remains are read-only, and no line about a failed deletion is expected, so they
             // must be removed in spite of their mode.
             makeFile(w.at("vlt.db"), "remains", 0400);
         },
         [](const Work& w) {
             // A bare name is resolved against the current folder, so the child moves into the
             // work folder first. This does not affect the test process. The status 9 tells a
             // failed chdir apart from an answer of the utility.
             if (::chdir(w.dir.c_str()) != 0)
                 return 9;
             return result(Utilities::restoreBackupFile(w.at("vlt.db_bkp"), "vlt.db"));
         },
         1,
         [](const Work& w) {
             // The destination appears in the message as it was given, not as a full path.
             return std::vector<Line>{
                 info("Backup File " + w.at("vlt.db_bkp") + " Source File :vlt.db"),
                 info("Backup Folder is restored to original File")};
         },
         [](const Work& w) { EXPECT_EQ(q7test::readText(w.at("vlt.db")), "backup"); }},
        {"restore of a missing backup", nullptr,
         [](const Work& w) {
             return result(Utilities::restoreBackupFile(w.at("none_bkp"), w.at("none")));
         },
         0,
         [](const Work& w) {
             return std::vector<Line>{
                 info("Backup File " + w.at("none_bkp") + " Source File :" + w.at("none")),
                 fatal("Failed to Restore the Backup File")};
         },
         nullptr},
    });
}

// The conversions and the Base64 encoder report to the file logger too.
TEST(FileUtilities, ConversionAndEncoderMessages) {
    runTable({
        {"a null character array", nullptr,
         [](const Work&) {
             NativeString out = u"kept";
             // Gives 0 only if the call fails and the output is unchanged, so one status covers
             // both conditions.
             return result(Utilities::charArrayToWide(nullptr, out) || out != u"kept");
         },
         0,
         [](const Work&) {
             // The blank and the newline at the end are part of the message and have to match as
             // well.
             return std::vector<Line>{
                 {"WARN", "Utilities", "Input Array is null, can't convert \n"}};
         },
         nullptr},
        {"Base64 of no bytes", nullptr,
         [](const Work&) {
             // The pointer is valid, so the length of zero alone is what gets refused.
             const unsigned char byte = 0x41;
             std::string out = "kept";
             return result(utilEncodeDataInBase64(&byte, 0, out) || out != "kept");
         },
         0,
         [](const Work&) {
             return std::vector<Line>{warn("Invalid arguments to utilEncodeDataInBase64")};
         },
         nullptr},
        {"successful conversions write nothing", nullptr,
         [](const Work&) {
             NativeString wide;
             std::string narrow;
             std::string encoded;
             const unsigned char bytes[] = {1, 2, 3};
             // The chain stops at the first call that fails, and the status is 1 only if all four
             // succeed. The empty list of lines then shows that success is silent even with TRACE
             // lines switched on.
             return result(Utilities::multiByteToWide("x", wide) &&
                           Utilities::wideToMultiByte(u"y", narrow) &&
                           Utilities::charArrayToWide("z", wide) &&
                           utilEncodeDataInBase64(bytes, sizeof bytes, encoded));
         },
         1, none, nullptr},
    });
}

}  // namespace
