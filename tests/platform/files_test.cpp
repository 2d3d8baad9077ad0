// The File handle: which entries it opens with and without following a final link (a
// FIFO must be refused without waiting for a writer), and positioned reads that answer
// the full count inside the file, a short one at its end and nothing past it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "support/test_env.h"

namespace {

using q7::platform::File;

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

}  // namespace
