// The store interface through its references: the size protocol, arguments, values
// written and read back, the cipher text on disk (opened outside the library with the key
// of the fixture machine from tests/crypt/derivation_vectors.py), and failing writes.
#include <cctype>
#include <cstring>
#include <string>

#include "crypt/crypt_test_support.h"
#include "store/key_set.h"
#include "store_api_support.h"

namespace {

using q7storeapitest::Ref;
using q7storeapitest::shell;
using q7storeapitest::StoreApiTest;

// key2 of the "one_adapter" machine for alice without a processor brand, and the default
// key for alice, as derivation_vectors.py computes them.
constexpr char kOneAdapterKey2[] =
    "73010403737a0173020f7c0e080509720471057203017876097106070d0b7c02";
constexpr char kAliceDefaultKey[] =
    "0370077d7501757f70080504777d07007075090272000576777b097673060005";

class Interface : public StoreApiTest {};

TEST_F(Interface, SizeProtocol) {
    ASSERT_EQ(set("k", "hello"), 0);
    ASSERT_EQ(set("empty", ""), 0);
    Ref ref = open();
    ASSERT_NE(ref, nullptr);

    size_t size = 99;
    EXPECT_EQ(vlt_getValueForKey(ref.get(), "VRMT", "app", "never", nullptr, &size), -8);
    EXPECT_EQ(size, 99u) << "a missing record leaves the size";

    EXPECT_EQ(vlt_getValueForKey(ref.get(), "VRMT", "app", "k", nullptr, &size), 0);
    EXPECT_EQ(size, 6u);
    char exact[6];
    std::memset(exact, 'x', sizeof exact);
    char* buffer = exact;
    EXPECT_EQ(vlt_getValueForKey(ref.get(), "VRMT", "app", "k", &buffer, &size), 0);
    EXPECT_EQ(std::string(exact, 6), std::string("hello\0", 6));

    char larger[10];
    std::memset(larger, 'x', sizeof larger);
    buffer = larger;
    size = sizeof larger;
    EXPECT_EQ(vlt_getValueForKey(ref.get(), "VRMT", "app", "k", &buffer, &size), 0);
    EXPECT_EQ(std::string(larger, 10), std::string("hello\0\0\0\0\0", 10));

    char shortBuffer[5];
    std::memset(shortBuffer, 'x', sizeof shortBuffer);
    buffer = shortBuffer;
    size = 5;
    EXPECT_EQ(vlt_getValueForKey(ref.get(), "VRMT", "app", "k", &buffer, &size), -4);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::string(shortBuffer, 5), "xxxxx");

    EXPECT_EQ(vlt_getValueForKey(ref.get(), "VRMT", "app", "empty", nullptr, &size), 0);
    EXPECT_EQ(size, 1u);
    char one = 'x';
    buffer = &one;
    EXPECT_EQ(vlt_getValueForKey(ref.get(), "VRMT", "app", "empty", &buffer, &size), 0);
    EXPECT_EQ(one, '\0');
    EXPECT_EQ(shell(home, localStore(), "SELECT length(value) FROM vlt_data_v2 WHERE key='empty';"),
              "0")
        << "the empty value is stored as it is";
}

TEST_F(Interface, MissingOrEmptyArgumentsAnswerMinus3) {
    Ref ref = open();
    ASSERT_NE(ref, nullptr);
    size_t size = 0;
    struct Case {
        VltRef* ref;
        const char* domain;
        const char* subDomain;
        const char* key;
        size_t* size;
    };
    const Case cases[] = {
        {nullptr, "VRMT", "app", "k", &size},     {ref.get(), nullptr, "app", "k", &size},
        {ref.get(), "VRMT", nullptr, "k", &size}, {ref.get(), "VRMT", "app", nullptr, &size},
        {ref.get(), "VRMT", "app", "k", nullptr}, {ref.get(), "", "app", "k", &size},
        {ref.get(), "VRMT", "", "k", &size},      {ref.get(), "VRMT", "app", "", &size},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vlt_getValueForKey(c.ref, c.domain, c.subDomain, c.key, nullptr, c.size), -3);
        if (c.size != nullptr) {
            EXPECT_EQ(vlt_setValueForKey(c.ref, c.domain, c.subDomain, c.key, "v"), -3);
        }
    }
    EXPECT_EQ(vlt_setValueForKey(ref.get(), "VRMT", "app", "k", nullptr), -3);
    EXPECT_EQ(shell(home, localStore(), "SELECT count(*) FROM vlt_data_v2;"), "0");
}

TEST_F(Interface, WrittenValuesReadBackAndReleasingClearsThePointer) {
    const std::string values[] = {"plain", "with 'quote' and \"double\"",
                                  "Z\xC3\xA4hler \xF0\x9F\x98\x80", std::string(300, 'v')};
    for (size_t i = 0; i < std::size(values); ++i)
        ASSERT_EQ(set("k" + std::to_string(i), values[i]), 0);
    ASSERT_EQ(set("k0", "rewritten"), 0);
    for (size_t i = 0; i < std::size(values); ++i) {
        std::string value;
        ASSERT_EQ(get("k" + std::to_string(i), value), 0);
        EXPECT_EQ(value, i == 0 ? "rewritten" : values[i]);
    }
    VltRef* none = nullptr;
    EXPECT_EQ(vlt_freeLibRef(&none), 0);
    EXPECT_EQ(vlt_freeLibRef(nullptr), 0);
}

// The cipher text in both tables is upper-case hex of whole AES blocks, not the plain text,
// and openssl opens it with key2 of the fixture machine.
TEST_F(Interface, TheCipherTextOnDiskIsTheDescribedFormat) {
    if (!q7test::defaultKeyMaterial())
        GTEST_SKIP() << "the known keys were computed for the default build settings";
    install("one_adapter");
    const std::string plain = "Hello, value store!";
    ASSERT_EQ(set("greeting", plain), 0);
    const std::string both = rows("greeting");
    const std::string cipher = both.substr(0, both.find('|'));
    EXPECT_EQ(both, cipher + "|" + cipher) << "the trigger mirrors the row";
    EXPECT_EQ(cipher.size(), 2 * 16 * ((plain.size() + 16) / 16));
    for (char c : cipher) EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << cipher;
    EXPECT_EQ(cipher.find(plain), std::string::npos);
    EXPECT_NE(cipher, q7test::lowerHex(plain));

    const std::string file = home.root() + "/cipher.bin";
    ASSERT_TRUE(q7test::writeText(file, q7test::bytesFromHex(cipher)));
    int status = -1;
    const std::string opened = q7test::commandOutput(
        std::string("openssl enc -d -aes-256-cbc -K ") + kOneAdapterKey2 + " -iv " +
            q7test::lowerHex(std::string(16, 'Q')) + " -in '" + file + "'",
        status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(opened, plain);
}

// Without a machine identity the value is sealed with the default key, and openssl opens it
// with the default key of the known answers.
TEST_F(Interface, WithoutAnIdentityValuesAreSealedWithTheDefaultKey) {
    if (!q7test::defaultKeyMaterial())
        GTEST_SKIP() << "the known keys were computed for the default build settings";
    ASSERT_EQ(set("k", "abc"), 0);
    EXPECT_TRUE(q7::store::currentKeys()->key2.empty());
    const std::string both = rows("k");
    const std::string cipher = both.substr(0, both.find('|'));
    EXPECT_EQ(openWith(q7test::bytesFromHex(kAliceDefaultKey), cipher), "abc");
    std::string value;
    EXPECT_EQ(get("k", value), 0);
    EXPECT_EQ(value, "abc");
}

TEST_F(Interface, AFailingWriteAnswersMinus1AndLogsNoSuccess) {
    ASSERT_EQ(set("k", "v"), 0);
    ASSERT_EQ(shell(home, localStore(),
                    "CREATE TRIGGER refuse BEFORE INSERT ON vlt_data_v2 WHEN NEW.key='bad' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              "");
    EXPECT_EQ(set("bad", "v"), -1);
    EXPECT_EQ(logText().find("Successfully updated vlt.db for fields domain:VRMT subdomain:app "
                             "key:bad"),
              std::string::npos);
    EXPECT_NE(logText().find("Successfully updated vlt.db for fields domain:VRMT subdomain:app "
                             "key:k"),
              std::string::npos);
}

// The read refuses a value that does not open to valid UTF-8, so such a write used to be
// acknowledged and its value then never read back.
TEST_F(Interface, AWriteRefusesWhatAReadWouldRefuseAndKeepsTheStoredValue) {
    install("one_adapter");
    const std::string refused[] = {
        "\x80",                    // a lone continuation byte
        "cut \xC3",                // cut short
        "\xC0\xAF",                // overlong
        "\xED\xA0\x80",            // a surrogate
        "\xF4\x90\x80\x80",        // above U+10FFFF
        "Z\xC3\xA4hler \xFF end",  // one bad byte among good ones
    };
    ASSERT_EQ(set("k", "stored before"), 0);
    const std::string before = rows("k");
    for (const std::string& value : refused) {
        SCOPED_TRACE(value);
        newLines();
        EXPECT_EQ(set("k", value), -1);
        EXPECT_EQ(set("fresh", value), -1);
        std::string read;
        EXPECT_EQ(get("k", read), 0);
        EXPECT_EQ(read, "stored before");
        EXPECT_EQ(get("fresh", read), -8);
        EXPECT_EQ(rows("k"), before);
        for (const q7storetest::LogLine& line : newLinesOf("VLT"))
            EXPECT_EQ(line.message.find("Successfully updated"), std::string::npos) << line;
    }
}

// Two addresses whose fields hold the byte 0x1F joined to the same text, and the answer of
// the one read first was given for the other.
TEST_F(Interface, TheAnswerOfOneAddressIsNeverGivenForAnother) {
    struct Address {
        const char* subDomain;
        const char* key;
        const char* value;
    };
    const Address pairs[][2] = {
        {{"app\x1F"
          "a",
          "b", "first"},
         {"app",
          "a\x1F"
          "b",
          "second"}},
        {{"app", "a\x1F", "first"}, {"app\x1F", "a", "second"}},
    };
    for (const auto& pair : pairs) {
        for (const Address& address : pair)
            ASSERT_EQ(set(address.key, address.value, address.subDomain), 0);
        Ref ref = open();
        for (const Address& address : pair) {
            SCOPED_TRACE(address.value);
            size_t size = 0;
            ASSERT_EQ(vlt_getValueForKey(ref.get(), "VRMT", address.subDomain, address.key, nullptr,
                                         &size),
                      0);
            std::string buffer(size, 'x');
            char* data = buffer.data();
            ASSERT_EQ(
                vlt_getValueForKey(ref.get(), "VRMT", address.subDomain, address.key, &data, &size),
                0);
            EXPECT_EQ(buffer.substr(0, buffer.find('\0')), address.value);
        }
    }
}

TEST_F(Interface, NoReferenceWhenTheStoreCannotBeOpened) {
    q7test::makeDirs(localStore() + ".lock");
    EXPECT_EQ(vlt_createLibRef(), nullptr);
    EXPECT_NE(logText().find("Failed opening vlt database session in vlt_createLibRef"),
              std::string::npos);
}

}  // namespace
