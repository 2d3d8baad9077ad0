// The executable path stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/module_path.h"
#include "support/test_env.h"

namespace {

TEST(ModulePath, IsThisTestProgram) {
    q7test::ThrowawayHome h;
    std::string path;
    ASSERT_TRUE(q7::platform::executablePath(path));
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(path.ends_with("/test_platform"));
    // Compares the file itself rather than its name, so the path must lead to the very program the
    // kernel is running.
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

}  // namespace
