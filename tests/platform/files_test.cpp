// The File handle: which entries it opens with and without following a final link (a
// FIFO must be refused without waiting for a writer), and positioned reads that answer
// the full count inside the file, a short one at its end and nothing past it. The read of
// a user's own file in a private folder: what each check refuses, and whole contents.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "support/test_env.h"

namespace {

using q7::platform::File;
using q7::platform::ReadResult;

class FilesTest : public ::testing::Test {
  protected:
    std::string at(const std::string& name) const { return home_.root() + "/" + name; }

    q7test::ThrowawayHome home_;
};

TEST_F(FilesTest, OpenTakesARegularFileAndALinkOnlyWhenAskedToFollowIt) {
    ASSERT_TRUE(q7test::writeText(at("plain"), "0123456789"));
    ASSERT_EQ(::symlink(at("plain").c_str(), at("link").c_str()), 0);
    ASSERT_EQ(::symlink(at("missing").c_str(), at("dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0700), 0);

    struct Case {
        const char* name;
        File::FinalLink link;
        bool opens;
        int error;  // when it does not open
    };
    const Case cases[] = {
        {"plain", File::FinalLink::kRefuse, true, 0},
        {"plain", File::FinalLink::kFollow, true, 0},
        {"link", File::FinalLink::kRefuse, false, ELOOP},
        {"link", File::FinalLink::kFollow, true, 0},
        {"dangling", File::FinalLink::kFollow, false, ENOENT},
        {"fifo", File::FinalLink::kRefuse, false, EINVAL},
        {"fifo", File::FinalLink::kFollow, false, EINVAL},
        {"folder", File::FinalLink::kFollow, false, EINVAL},
        {"missing", File::FinalLink::kRefuse, false, ENOENT},
    };
    for (const Case& c : cases) {
        const bool follow = c.link == File::FinalLink::kFollow;
        SCOPED_TRACE(std::string(c.name) + (follow ? " followed" : " not followed"));
        File file;
        errno = 0;
        EXPECT_EQ(file.open(at(c.name), File::Access::Read, false, c.link), c.opens);
        if (!c.opens) {
            EXPECT_EQ(errno, c.error);
            EXPECT_FALSE(file.isOpen());
            continue;
        }
        std::string text;
        ASSERT_TRUE(file.readAll(text));
        EXPECT_EQ(text, "0123456789");
    }
}

TEST_F(FilesTest, ReadAtAnswersTheBytesThereAndLeavesThePosition) {
    ASSERT_TRUE(q7test::writeText(at("plain"), "0123456789"));
    File file;
    ASSERT_TRUE(file.open(at("plain"), File::Access::Read, false));

    struct Case {
        uint64_t offset;
        size_t size;
        const char* bytes;
    };
    const Case cases[] = {
        {0, 4, "0123"}, {6, 4, "6789"}, {8, 4, "89"},   {10, 4, ""},
        {20, 4, ""},    {0, 0, ""},     {~0ull, 4, ""},  // beyond any offset the system takes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.offset) + ", " + std::to_string(c.size) + " bytes");
        char buffer[8] = {};
        const ssize_t n = file.readAt(buffer, c.size, c.offset);
        ASSERT_GE(n, 0);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.bytes);
    }
    // The positioned reads left the position at the start.
    std::string all;
    ASSERT_TRUE(file.readAll(all));
    EXPECT_EQ(all, "0123456789");
}

// What stands at the folder or the file decides: only the user's own regular file in the
// user's own folder is read, and the folder is repaired to 0700 on the way.
TEST_F(FilesTest, AnOwnFileInAPrivateFolderIsReadAndNothingElse) {
    const std::string folder = at("private");
    q7test::makeDirs(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_TRUE(q7test::writeText(folder + "/plain", "content"));
    ASSERT_TRUE(q7test::writeText(at("outside"), "outside"));
    ASSERT_EQ(::symlink(at("outside").c_str(), (folder + "/link").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
    q7test::makeDirs(folder + "/sub");
    ASSERT_TRUE(q7test::writeText(at("notAFolder"), "x"));
    ASSERT_EQ(::symlink(folder.c_str(), at("linkedFolder").c_str()), 0);

    struct Case {
        std::string path;
        ReadResult result;
        const char* content;  // what is read, for kRead
    };
    const Case cases[] = {
        {folder + "/plain", ReadResult::kRead, "content"},
        // A link to the folder is followed, as for privateFolder; the file's own is not.
        {at("linkedFolder") + "/plain", ReadResult::kRead, "content"},
        {folder + "/missing", ReadResult::kMissing, ""},
        {at("noFolder") + "/plain", ReadResult::kMissing, ""},
        {folder + "/link", ReadResult::kRefused, ""},
        {folder + "/fifo", ReadResult::kRefused, ""},
        {folder + "/sub", ReadResult::kRefused, ""},
        {at("notAFolder") + "/plain", ReadResult::kRefused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string out = "untouched";
        EXPECT_EQ(q7::platform::readOwnFileInPrivateFolder(c.path, out), c.result);
        EXPECT_EQ(out, c.result == ReadResult::kRead ? c.content : "untouched");
    }
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A file read whole whatever its size: empty, exactly one read's worth, and larger than
// the first buffer of a file whose size the system does not report.
TEST_F(FilesTest, AnOwnFileIsReadWholeWhateverItsSize) {
    const std::string folder = at("sizes");
    q7test::makeDirs(folder);
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{200000}}) {
        SCOPED_TRACE(size);
        std::string content(size, 'x');
        for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(q7test::writeText(folder + "/file", content));
        std::string out;
        ASSERT_EQ(q7::platform::readOwnFileInPrivateFolder(folder + "/file", out),
                  ReadResult::kRead);
        EXPECT_EQ(out, content);
    }
}

// Another user's folder, or another user's file in the user's own folder, is refused.
TEST_F(FilesTest, AnotherUsersFolderOrFileIsRefused) {
    if (!q7test::runningAsRoot())
        GTEST_SKIP() << "files of another user need root to make (CI runs as root)";
    const std::string theirs = at("theirs");
    const std::string mine = at("mine");
    ASSERT_TRUE(q7test::writeText(theirs + "/file", "root's"));
    ASSERT_TRUE(q7test::writeText(mine + "/own", "own"));
    ASSERT_TRUE(q7test::writeText(mine + "/foreign", "root's"));
    home_.chownTree(0, 0);
    ASSERT_EQ(::chmod(home_.root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
    ASSERT_EQ(::chmod((theirs + "/file").c_str(), 0666), 0);
    ASSERT_EQ(::chown(mine.c_str(), q7test::kNobodyUid, q7test::kNobodyGid), 0);
    ASSERT_EQ(::chown((mine + "/own").c_str(), q7test::kNobodyUid, q7test::kNobodyGid), 0);
    ASSERT_EQ(::chmod((mine + "/foreign").c_str(), 0666), 0);
    const int status = q7test::runUnprivileged([&] {
        std::string out;
        if (q7::platform::readOwnFileInPrivateFolder(theirs + "/file", out) != ReadResult::kRefused)
            return 10;
        if (q7::platform::readOwnFileInPrivateFolder(mine + "/foreign", out) !=
            ReadResult::kRefused)
            return 11;
        if (q7::platform::readOwnFileInPrivateFolder(mine + "/own", out) != ReadResult::kRead)
            return 12;
        return out == "own" ? 0 : 13;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
