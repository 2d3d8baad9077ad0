// The signature check of the local configuration file: every status it answers, the log
// lines of a failing check, the size rule of FileSize and a build without a key.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "base/utf.h"
#include "config/config_fixture.h"
#include "config/local_config_check.h"
#include "config/local_config_key.h"
#include "config/local_config_signature.h"
#include "config/signature_bytes.h"
#include "log/host_log.h"
#include "support/host_log_recorder.h"

namespace {

using namespace q7::config;
using q7test::HostLogRecorder;

constexpr uint64_t kLargeSize = 2097152;  // 21 chunks, 102,400 bytes apart

ConfigPublicKey loadKey(const std::string& name) {
    ConfigPublicKey key;
    EXPECT_TRUE(parseConfigKeyText(q7test::readText(q7test::configKeyFile(name)), key)) << name;
    return key;
}

// Members are public so that the table's change functions can reach the paths.
class LocalConfigCheck : public ::testing::Test {
  public:
    void SetUp() override {
        q7::log::setHostCallback(&HostLogRecorder::callback);
        HostLogRecorder::clear();
    }
    void TearDown() override { q7::log::setHostCallback(nullptr); }

    void writeSmallConfig(const std::string& path) {
        std::string text = "<?xml version=\"1.0\"?>\n<config>\n";
        for (int i = 0; i < 200; ++i) text += "  <entry n=\"" + std::to_string(i) + "\"/>\n";
        ASSERT_TRUE(q7test::writeText(path, text + "</config>\n"));
    }

    LocalConfigOutcome check(const ConfigPublicKey& key) {
        return checkLocalConfig(q7::base::toNative(config), key);
    }
    SignatureStatus status() {
        const LocalConfigOutcome outcome = check(testKey);
        EXPECT_TRUE(outcome.signatureFileRead);
        return outcome.status;
    }

    // The message of the first recorded host log line with that text, or empty.
    q7test::HostLogLine logLine(const std::u16string& message) {
        for (const q7test::HostLogLine& line : HostLogRecorder::snapshot()) {
            if (line.message == message)
                return line;
        }
        return {};
    }

    q7test::ThrowawayHome home;
    const std::string config = home.root() + "/product/Q7Config.xml";
    const std::string sig = home.root() + "/product/Q7Config.sig";
    const ConfigPublicKey testKey = loadKey("test_public.key");
};

TEST_F(LocalConfigCheck, StatusOfEachKindOfChange) {
    struct Case {
        const char* name;
        bool large;
        std::function<void(LocalConfigCheck&)> change;
        SignatureStatus expected;
    };
    const Case cases[] = {
        {"untouched small file", false, [](LocalConfigCheck&) {}, kSignatureValid},
        {"untouched sampled file", true, [](LocalConfigCheck&) {}, kSignatureValid},
        {"byte changed in a small file", false,
         [](LocalConfigCheck& t) { q7test::writeByteAt(t.config, 100, 'X'); },
         kSignatureDigestMismatch},
        {"byte changed inside a sampled chunk", true,
         [](LocalConfigCheck& t) { q7test::writeByteAt(t.config, 102400 + 7, 'X'); },
         kSignatureDigestMismatch},
        {"byte changed in the last sampled chunk", true,
         [](LocalConfigCheck& t) { q7test::writeByteAt(t.config, 2048000 + 4095, 'X'); },
         kSignatureDigestMismatch},
        {"byte changed between sampled chunks", true,
         [](LocalConfigCheck& t) { q7test::writeByteAt(t.config, 102400 + 4096, 'X'); },
         kSignatureValid},
        {"one byte longer", true,
         [](LocalConfigCheck& t) { std::filesystem::resize_file(t.config, kLargeSize + 1); },
         kSignatureSizeMismatch},
        {"one byte shorter", false,
         [](LocalConfigCheck& t) {
             std::filesystem::resize_file(t.config, std::filesystem::file_size(t.config) - 1);
         },
         kSignatureSizeMismatch},
        {"FileSize 0", false,
         [](LocalConfigCheck& t) { q7test::setSignatureField(t.sig, "FileSize", "0"); },
         kSignatureMissingInput},
        {"FileSize empty", false,
         [](LocalConfigCheck& t) { q7test::setSignatureField(t.sig, "FileSize", ""); },
         kSignatureMissingInput},
        {"CheckSum empty", false,
         [](LocalConfigCheck& t) { q7test::setSignatureField(t.sig, "CheckSum", ""); },
         kSignatureMissingInput},
        {"no Signature elements", false,
         [](LocalConfigCheck& t) { q7test::writeText(t.sig, "<Other/>"); }, kSignatureMissingInput},
        {"signed by another key", false,
         [](LocalConfigCheck& t) {
             q7test::signWith(t.home, t.config, q7test::configKeyFile("other_private.key"));
         },
         kSignatureBadCoding},
        // Signers that drop leading zero bytes write 383 bytes for a signature whose
        // first byte is zero; it is the same number.
        {"383-byte signature without its leading zero", false,
         [](LocalConfigCheck& t) {
             q7test::setSignatureBytes(t.sig, q7test::signatureWithLeadingZero(t.config).substr(1));
         },
         kSignatureValid},
        {"385-byte signature with a zero byte in front", false,
         [](LocalConfigCheck& t) {
             q7test::setSignatureBytes(t.sig, '\0' + q7test::signatureBytes(t.sig));
         },
         kSignatureValid},
        {"385-byte signature with a non-zero byte in front", false,
         [](LocalConfigCheck& t) {
             q7test::setSignatureBytes(t.sig, '\x01' + q7test::signatureBytes(t.sig));
         },
         kSignatureBadCoding},
        {"383-byte signature missing a non-zero first byte", false,
         [](LocalConfigCheck& t) {
             // The signing is randomized: about one signature in 256 starts with a zero byte
             // and stays whole without it. Sign again until the dropped byte matters.
             std::string bytes = q7test::signatureBytes(t.sig);
             while (bytes.size() != 384 || bytes[0] == '\0') {
                 q7test::signWith(t.home, t.config);
                 bytes = q7test::signatureBytes(t.sig);
             }
             q7test::setSignatureBytes(t.sig, bytes.substr(1));
         },
         kSignatureBadCoding},
        {"383-byte signature missing its last byte", false,
         [](LocalConfigCheck& t) {
             const std::string bytes = q7test::signatureWithLeadingZero(t.config);
             q7test::setSignatureBytes(t.sig, bytes.substr(0, bytes.size() - 1));
         },
         kSignatureBadCoding},
        {"CheckSum of another length", false,
         [](LocalConfigCheck& t) { q7test::setSignatureField(t.sig, "CheckSum", "QUJD"); },
         kSignatureBadCoding},
        {"configuration file missing", false,
         [](LocalConfigCheck& t) { std::filesystem::remove(t.config); }, kSignatureFileError},
        {"configuration file emptied", false,
         [](LocalConfigCheck& t) { std::filesystem::resize_file(t.config, 0); },
         kSignatureFileError},
        {"a folder in place of the file", false,
         [](LocalConfigCheck& t) {
             std::filesystem::remove(t.config);
             q7test::makeDirs(t.config);
         },
         kSignatureFileError},
        // Opening a FIFO without a writer would wait forever; it is refused instead.
        {"a FIFO in place of the file", false,
         [](LocalConfigCheck& t) {
             std::filesystem::remove(t.config);
             ASSERT_EQ(::mkfifo(t.config.c_str(), 0644), 0);
         },
         kSignatureFileError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home.root() + "/product");
        if (c.large) {
            q7test::makeSparseFile(config, kLargeSize);
        } else {
            writeSmallConfig(config);
        }
        q7test::signWith(home, config);
        c.change(*this);
        EXPECT_EQ(status(), c.expected);
    }
}

TEST_F(LocalConfigCheck, GarbageCheckSumIsNeverValid) {
    writeSmallConfig(config);
    q7test::signWith(home, config);
    const std::string modulusSized(512, '/');  // 384 bytes of 0xFF: above the modulus
    for (const std::string garbage :
         {"!!!!", "****====", "not base64 at all", modulusSized.c_str()}) {
        SCOPED_TRACE(garbage);
        q7test::setSignatureField(sig, "CheckSum", garbage);
        const SignatureStatus got = status();
        EXPECT_TRUE(got == kSignatureBadCoding || got == kSignatureLibraryError) << got;
    }
}

TEST_F(LocalConfigCheck, UnreadableFileAnswersFileError) {
    writeSmallConfig(config);
    q7test::signWith(home, config);
    ASSERT_EQ(::chmod(config.c_str(), 0), 0);
    const ConfigPublicKey key = testKey;
    const std::string path = config;
    // As root the mode would not matter; the child runs as an unprivileged user then.
    const int childStatus = q7test::runUnprivileged([&] {
        const LocalConfigOutcome outcome = checkLocalConfig(q7::base::toNative(path), key);
        return outcome.signatureFileRead ? static_cast<int>(outcome.status) : 100;
    });
    EXPECT_EQ(childStatus, kSignatureFileError);
}

TEST_F(LocalConfigCheck, FailuresAreLoggedWithTheirStatus) {
    writeSmallConfig(config);
    q7test::signWith(home, config);
    EXPECT_TRUE(checkLocalConfigSignature(q7::base::toNative(config), testKey));
    EXPECT_TRUE(HostLogRecorder::snapshot().empty());

    q7test::writeByteAt(config, 10, 'X');
    EXPECT_FALSE(checkLocalConfigSignature(q7::base::toNative(config), testKey));
    const q7test::HostLogLine line =
        logLine(u"Signature validation failed for Q7Config file! SGV Return status : 6");
    EXPECT_EQ(line.level, 40);
    EXPECT_EQ(line.tag, u"Q7PrefsCoreExt");
}

TEST_F(LocalConfigCheck, MissingOrUnparsableSignatureFile) {
    writeSmallConfig(config);
    for (const char* sigText :
         {static_cast<const char*>(nullptr), "<Signature><FileSize>", "not xml", ""}) {
        SCOPED_TRACE(sigText ? sigText : "(no file)");
        std::filesystem::remove(sig);
        if (sigText)
            q7test::writeText(sig, sigText);
        HostLogRecorder::clear();
        EXPECT_FALSE(check(testKey).signatureFileRead);
        EXPECT_FALSE(checkLocalConfigSignature(q7::base::toNative(config), testKey));
        EXPECT_EQ(logLine(u"Could not initialize Q7Config sig file as XML data").level, 30);
    }
}

TEST_F(LocalConfigCheck, WithoutAKeyNothingPasses) {
    writeSmallConfig(config);
    q7test::signWith(home, config);
    EXPECT_EQ(check(ConfigPublicKey{}).status, kSignatureMissingInput);
    EXPECT_FALSE(checkLocalConfigSignature(q7::base::toNative(config), ConfigPublicKey{}));
    EXPECT_FALSE(checkLocalConfigSignature(u""));
    EXPECT_EQ(check(loadKey("other_public.key")).status, kSignatureBadCoding);
}

TEST(LocalConfigSize, FileSizeReadsAsStrtoullWithBaseZero) {
    const std::pair<const char*, uint64_t> cases[] = {
        {"16", 16},
        {"0x10", 16},
        {"0X1f", 31},
        {"010", 8},
        {"08", 0},  // octal stops at 8
        {"12abc", 12},
        {" 42", 42},
        {"", 0},
        {"abc", 0},
        {"0", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", 18446744073709551615ull},  // saturates
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseDeclaredSize(text), expected) << text;
    }
}

TEST_F(LocalConfigCheck, HexadecimalAndOctalFileSizes) {
    struct Case {
        size_t fileSize;
        const char* declared;
        SignatureStatus expected;
    };
    const Case cases[] = {
        {16, "0x10", kSignatureValid},
        {8, "010", kSignatureValid},
        {16, "010", kSignatureSizeMismatch},
        {10, "010", kSignatureSizeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        ASSERT_TRUE(q7test::writeText(config, std::string(c.fileSize, 'a')));
        q7test::signWith(home, config);
        q7test::setSignatureField(sig, "FileSize", c.declared);
        EXPECT_EQ(status(), c.expected);
    }
}

TEST_F(LocalConfigCheck, BytesInMemoryAreCheckedAgainstTheSameSignature) {
    writeSmallConfig(config);
    q7test::signWith(home, config);
    const std::string content = q7test::readText(config);
    const std::string text = q7test::readText(sig);
    const size_t start = text.find("<CheckSum>") + 10;
    SignatureCheckRequest request;
    request.mode = SignatureMode::MemoryDigest;
    request.data = content;
    request.declaredSize = content.size();
    request.modulus = reinterpret_cast<const unsigned char*>(testKey.modulus.data());
    request.modulusLength = testKey.modulus.size();
    request.exponent = reinterpret_cast<const unsigned char*>(testKey.exponent.data());
    request.exponentLength = testKey.exponent.size();
    request.checksum = text.substr(start, text.find("</CheckSum>") - start);
    EXPECT_EQ(verifySignature(request), kSignatureValid);
    request.data[0] ^= 1;
    EXPECT_EQ(verifySignature(request), kSignatureDigestMismatch);
    request.exponent = nullptr;
    EXPECT_EQ(verifySignature(request), kSignatureMissingInput);
}

}  // namespace

namespace {

TEST(LocalConfigBase64, SkipsCharactersOutsideTheAlphabet) {
    const std::pair<const char*, std::string> cases[] = {
        {"QUJD", "ABC"},        {"QUI=", "AB"},           {"QQ==", "A"},
        {"Q U\r\nJ\tD", "ABC"}, {"+/+/", "\xfb\xff\xbf"}, {"", ""},
        {"!!!*", ""},           {"QUJDRA", "ABCD"},  // without its padding
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(q7::config::decodeSignatureText(text), expected) << text;
    }
}

}  // namespace
