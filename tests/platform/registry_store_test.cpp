// The registry stand-in: the tree layout, the value text and its bound, refused names.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry_store.h"
#include "support/test_env.h"

namespace {

using q7::platform::readRegistryValue;

class RegistryStoreTest : public ::testing::Test {
  protected:
    // The tests name folders they never make, so writeText is relied on to create them. A failed
    // assertion here leaves only this helper, and the test that called it goes on.
    void put(const std::string& relative, const std::string& text) {
        ASSERT_TRUE(q7test::writeText(home_.registryRoot() + "/" + relative, text));
    }
    q7test::ThrowawayHome home_;
};

TEST_F(RegistryStoreTest, KeyPathIsAFolderPathBelowTheHive) {
    put("HKEY_USERS/A/B C/D/Name", "value\n");
    std::string out;
    // The file ends in a newline that is not part of the value. The key's backslashes become
    // folder levels, and a space in a name is kept.
    ASSERT_TRUE(readRegistryValue("HKEY_USERS", "A\\B C\\D", "Name", 260, out));
    EXPECT_EQ(out, "value");
    // Doubled and outer backslashes name the same key.
    ASSERT_TRUE(readRegistryValue("HKEY_USERS", "\\A\\\\B C\\D\\", "Name", 260, out));
    EXPECT_EQ(out, "value");
    put("HKEY_USERS/Top", "top");
    // An empty key names the hive itself, so the value is a file directly in the hive's folder.
    ASSERT_TRUE(readRegistryValue("HKEY_USERS", "", "Top", 260, out));
    EXPECT_EQ(out, "top");
}

TEST_F(RegistryStoreTest, RootComesFromTheEnvironment) {
    const std::string other = home_.root() + "/other-registry";
    ASSERT_TRUE(q7test::writeText(other + "/HKEY_LOCAL_MACHINE/K/V", "other\n"));
    put("HKEY_LOCAL_MACHINE/K/V", "usual\n");
    std::string out;
    ASSERT_TRUE(readRegistryValue("HKEY_LOCAL_MACHINE", "K", "V", 260, out));
    EXPECT_EQ(out, "usual");
    ::setenv("Q7_REGISTRY_ROOT", other.c_str(), 1);
    // The same call now answers from the other tree, so the root must be looked up for each read
    // and not kept from the first one.
    ASSERT_TRUE(readRegistryValue("HKEY_LOCAL_MACHINE", "K", "V", 260, out));
    EXPECT_EQ(out, "other");
}

TEST_F(RegistryStoreTest, ValueBound) {
    struct Case {
        std::string file;
        size_t capacity;
        bool ok;
    };
    // The capacity counts the text after one final newline is taken off. Eight characters and a
    // newline are nine bytes in the file and still fit in 8, while a second newline counts as text
    // and makes nine, which is refused. An empty value fits even a capacity of 0.
    const Case cases[] = {
        {std::string(8, 'x'), 8, true},      {std::string(8, 'x') + "\n", 8, true},
        {std::string(9, 'x'), 8, false},     {std::string(8, 'x') + "\n\n", 8, false},
        {std::string(300, 'x'), 260, false}, {"", 0, true},
    };
    for (const Case& c : cases) {
        put("HKEY_LOCAL_MACHINE/K/V", c.file);
        std::string out = "earlier";
        EXPECT_EQ(readRegistryValue("HKEY_LOCAL_MACHINE", "K", "V", c.capacity, out), c.ok)
            << c.file.size() << " in " << c.capacity;
        if (!c.ok) {
            EXPECT_EQ(out, "earlier");
        }
    }
}

TEST_F(RegistryStoreTest, RefusedNames) {
    // Each would reach an existing file if it were taken as a path.
    ASSERT_TRUE(q7test::writeText(home_.root() + "/outside/V", "leaked"));
    put("HKEY_LOCAL_MACHINE/K/V", "inside");
    struct Case {
        std::string hive;
        std::string key;
        std::string value;
    };
    // Hive, key and value name are each tried with dots, slashes or nothing at all. The two names
    // with a NUL are built with an explicit length, since a plain literal would end at the NUL.
    // Passed on as a C string, "K\0x" would be cut to "K" and find the value put above.
    const Case cases[] = {
        {"..", "outside", "V"},
        {"HKEY_LOCAL_MACHINE/..", "HKEY_LOCAL_MACHINE\\K", "V"},
        {".", "HKEY_LOCAL_MACHINE\\K", "V"},
        {"", "HKEY_LOCAL_MACHINE\\K", "V"},
        {"HKEY_LOCAL_MACHINE", "..\\..\\outside", "V"},
        {"HKEY_LOCAL_MACHINE", "K\\..\\..\\..\\outside", "V"},
        {"HKEY_LOCAL_MACHINE", "K/../../../outside", "V"},
        {"HKEY_LOCAL_MACHINE", ".\\K", "V"},
        {"HKEY_LOCAL_MACHINE", std::string("K\0x", 3), "V"},
        {"HKEY_LOCAL_MACHINE", "", "K/V"},
        {"HKEY_LOCAL_MACHINE", "K", "../../../outside/V"},
        {"HKEY_LOCAL_MACHINE", "K", ".."},
        {"HKEY_LOCAL_MACHINE", "K", "."},
        {"HKEY_LOCAL_MACHINE", "K", ""},
        {"HKEY_LOCAL_MACHINE", "K", std::string("V\0", 2)},
    };
    for (const Case& c : cases) {
        std::string out = "earlier";
        EXPECT_FALSE(readRegistryValue(c.hive, c.key, c.value, 260, out))
            << c.hive << " | " << c.key << " | " << c.value;
        EXPECT_EQ(out, "earlier");
    }
}

TEST_F(RegistryStoreTest, MissingKeysValuesAndFoldersFail) {
    put("HKEY_LOCAL_MACHINE/K/Sub/V", "deep");
    // The last pair names something that does exist, but Sub is a folder and so a key, not a
    // value.
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"K", "Missing"}, {"Missing", "V"}, {"K", "Sub"}}) {
        std::string out = "earlier";
        EXPECT_FALSE(readRegistryValue("HKEY_LOCAL_MACHINE", key, value, 260, out)) << key;
        EXPECT_EQ(out, "earlier");
    }
}

}  // namespace
