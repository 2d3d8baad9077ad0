// Registry string reads by full key path: the root names, the value text, failures.
#include <gtest/gtest.h>

#include <string>

#include "support/test_env.h"
#include "util/registry_reader.h"

namespace {

const char* const kRoots[] = {
    "HKEY_CLASSES_ROOT",   "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",    "HKEY_USERS",
    "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",     "HKEY_PERFORMANCE_DATA",
};

class RegistryReaderTest : public ::testing::Test {
  protected:
    void put(const std::string& hive, const std::string& key, const std::string& value,
             const std::string& text) {
        ASSERT_TRUE(
            q7test::writeText(home_.registryRoot() + "/" + hive + "/" + key + "/" + value, text));
    }
    q7test::ThrowawayHome home_;
};

TEST_F(RegistryReaderTest, EachRootNameReadsItsOwnTree) {
    for (const std::string root : kRoots) put(root, "SOFTWARE/Zelbo/Test", "Value", root + "\n");
    for (const std::string root : kRoots) {
        std::string out = "earlier";
        EXPECT_TRUE(readRegistryString(root + "\\SOFTWARE\\Zelbo\\Test", "Value", out)) << root;
        EXPECT_EQ(out, root);
    }
}

TEST_F(RegistryReaderTest, OtherRootNamesReadTheLocalMachine) {
    put("HKEY_LOCAL_MACHINE", "SOFTWARE/Zelbo/Test", "Value", "machine\n");
    put("HKEY_CURRENT_USER", "SOFTWARE/Zelbo/Test", "Value", "user\n");
    for (const std::string root : {"HKLM", "hkey_current_user", "", "HKEY_NOWHERE", ".."}) {
        std::string out;
        EXPECT_TRUE(readRegistryString(root + "\\SOFTWARE\\Zelbo\\Test", "Value", out)) << root;
        EXPECT_EQ(out, "machine") << root;
    }
}

TEST_F(RegistryReaderTest, UserSpecificIdentitySetting) {
    put("HKEY_LOCAL_MACHINE", "SOFTWARE/Zelbo/Identity/UserSpecificIdentity", "Enabled", "1\n");
    std::string out;
    ASSERT_TRUE(readRegistryString(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelbo\\Identity\\UserSpecificIdentity", "Enabled", out));
    EXPECT_EQ(out, "1");
}

TEST_F(RegistryReaderTest, ValueText) {
    struct Case {
        std::string file;
        std::string want;
    };
    const Case cases[] = {
        {"1", "1"},
        {"1\n", "1"},
        {"1\n\n", "1\n"},  // only one line feed goes
        {"1\r\n", "1\r"},
        {"\n", ""},
        {"", ""},
        {std::string("ab\0cd\n", 6), "ab"},  // text ends at its first NUL
        {std::string(260, 'v') + "\n", std::string(260, 'v')},
    };
    for (const Case& c : cases) {
        put("HKEY_LOCAL_MACHINE", "SOFTWARE/T", "V", c.file);
        std::string out = "earlier";
        EXPECT_TRUE(readRegistryString("HKEY_LOCAL_MACHINE\\SOFTWARE\\T", "V", out));
        EXPECT_EQ(out, c.want);
    }
}

TEST_F(RegistryReaderTest, FailuresLeaveOutputUntouched) {
    put("HKEY_LOCAL_MACHINE", "SOFTWARE/Zelbo/Test", "Value", "machine\n");
    put("HKEY_LOCAL_MACHINE", "SOFTWARE/Long", "V", std::string(261, 'v'));
    struct Case {
        std::string key;
        std::string value;
    };
    const Case cases[] = {
        {"HKEY_LOCAL_MACHINE", "Value"},  // no backslash: no root
        {"SOFTWARE/Zelbo/Test", "Value"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelbo\\Test", "Missing"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelbo\\Missing", "Value"},
        {"HKEY_CURRENT_USER\\SOFTWARE\\Zelbo\\Test", "Value"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelbo", "Test"},  // a key is no value
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Long", "V"},      // longer than the 260-byte buffer
    };
    for (const Case& c : cases) {
        std::string out = "earlier";
        EXPECT_FALSE(readRegistryString(c.key, c.value, out)) << c.key << " " << c.value;
        EXPECT_EQ(out, "earlier");
    }
}

TEST_F(RegistryReaderTest, NamesNeverLeaveTheRegistryRoot) {
    // Targets outside the registry root, reachable if ".." or "/" were taken as path parts.
    ASSERT_TRUE(q7test::writeText(home_.root() + "/secret/Value", "leaked\n"));
    ASSERT_TRUE(q7test::writeText(home_.registryRoot() + "/secret/Value", "leaked\n"));
    put("HKEY_LOCAL_MACHINE", "SOFTWARE/Zelbo", "Value", "fine\n");
    struct Case {
        std::string key;
        std::string value;
    };
    const Case cases[] = {
        {"HKEY_LOCAL_MACHINE\\..\\..\\secret", "Value"},
        {"HKEY_LOCAL_MACHINE\\..\\secret", "Value"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\..\\..\\secret", "Value"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE/../../../secret", "Value"},
        {"HKEY_LOCAL_MACHINE\\.\\SOFTWARE\\Zelbo", "Value"},
        {"HKEY_LOCAL_MACHINE\\", "../../secret/Value"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE", "../../../secret/Value"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE", "Zelbo/Value"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelbo", ".."},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelbo", "."},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelbo", std::string("Value\0/../x", 11)},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelbo", ""},
    };
    for (const Case& c : cases) {
        std::string out = "earlier";
        EXPECT_FALSE(readRegistryString(c.key, c.value, out)) << c.key << " " << c.value;
        EXPECT_EQ(out, "earlier");
    }
    std::string out;
    EXPECT_TRUE(readRegistryString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelbo", "Value", out));
    EXPECT_EQ(out, "fine");
}

}  // namespace
