// The file utilities on Windows paths: "\" separates as "/" does and a drive starts a root,
// a full source path with a file in the way makes the restore fail without touching that
// file, and logged codes are the system's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/utf.h"
#include "log/file_logger.h"
#include "support/log_text.h"
#include "support/test_env.h"
#include "support/win_text.h"
#include "util/file_utils.h"

namespace {

std::string backslashed(std::string path) {
    return q7test::hostPath(std::move(path));
}

TEST(WindowsPathForms, RemoveFileSpecDropsTheLastComponentOfEitherForm) {
    struct Case {
        std::u16string in;
        bool removed;
        std::u16string out;
    };
    const Case cases[] = {
        {u"C:\\q7t\\a.db", true, u"C:\\q7t"},
        {u"C:\\q7t\\sub\\", true, u"C:\\q7t\\sub"},
        {u"C:/q7t/a.db", true, u"C:/q7t"},
        {u"C:\\q7t/mixed\\a.db", true, u"C:\\q7t/mixed"},
        {u"C:\\a.db", true, u"C:\\"},
        {u"q7t\\a.db", true, u"q7t"},
        {u"a.db", true, u""},
        {u"\\\\server\\share\\a.db", true, u"\\\\server\\share\\"},
        {u"C:\\", false, u"C:\\"},
        {u"\\", false, u"\\"},
        {u"", false, u""},
    };
    for (const Case& c : cases) {
        NativeString path = c.in;
        EXPECT_EQ(Utilities::removeFileSpec(path), c.removed) << q7::base::toUtf8(c.in);
        EXPECT_EQ(path, c.out) << q7::base::toUtf8(c.in);
    }
}

TEST(WindowsPathForms, ARestoreOntoAFullBackslashPathNeverReplacesAFileThere) {
    q7test::ThrowawayHome home;
    const std::string source = backslashed(home.root() + "/vlt.db");
    const std::string backup = backslashed(home.root() + "/vlt.db_bkp");
    ASSERT_TRUE(q7test::writeText(source, "in the way"));
    ASSERT_TRUE(q7test::writeText(backup, "backup"));
    EXPECT_FALSE(Utilities::restoreBackupFile(backup, source));
    EXPECT_EQ(q7test::readText(source), "in the way");
    EXPECT_EQ(q7test::readText(backup), "backup");

    ASSERT_TRUE(::DeleteFileW(q7test::wide(source).c_str()));
    EXPECT_TRUE(Utilities::restoreBackupFile(backup, source));
    EXPECT_EQ(q7test::readText(source), "backup");
    EXPECT_FALSE(q7test::exists(backup));
}

TEST(WindowsPathForms, AFailedDeletionLogsTheSystemsCode) {
    q7test::ThrowawayHome home;
    q7::log::initializeLibraryLogging();
    const std::string path = home.root() + "/kept.db";
    ASSERT_TRUE(q7test::writeText(path, "kept"));
    ASSERT_TRUE(::SetFileAttributesW(q7test::wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(Utilities::deleteFile(q7::base::toNative(path), false));
    const std::u16string expected =
        u"LastError:" + q7::base::toNative(std::to_string(ERROR_ACCESS_DENIED)) + u"\r\n";
    EXPECT_TRUE(q7test::logHas(home.temp() + "/Kordo.log", expected))
        << q7::base::toUtf8(q7test::logText(home.temp() + "/Kordo.log"));
    ::SetFileAttributesW(q7test::wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
