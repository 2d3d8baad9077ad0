// "GetLocalConfigXmlPath" through the exports, as a host sees it: each answer form, the
// log lines, and prefs-host config. The product folder lies under the throwaway home's
// program-files folder (Q7_PROGRAM_FILES).
#include <gtest/gtest.h>

#include "api_host/host_process.h"
#include "config/config_fixture.h"
#include "support/prefs_client.h"

namespace {

using q7test::HostLogRecorder;
using q7test::PrefsClient;
using q7test::q7prefs;

// Sends one request against a temporary home and compares the exact answer text and the recorded
// log lines. The fixture's helpers put a signed config in place, ask for its path and search the
// log. Three answers are told apart: an output element holding the path when the signature checks
// out, an empty start and end tag pair when the file or its signature fails, and a self-closed
// element when appID is empty or unreadable. Files change between requests within a test, so the
// order of steps matters. The last test checks a host run's exit status and printed text instead.
class ConfigPath : public ::testing::Test {
  protected:
    std::u16string ask(const std::u16string& appID) {
        return PrefsClient::send(u"GetLocalConfigXmlPath", q7prefs({{u"appID", appID}})).text;
    }
    // The answer carries the path in the host's form ("\" on Windows).
    std::u16string expectedPath() const {
        const std::string text = q7test::hostPath(path);
        return std::u16string(text.begin(), text.end());  // ASCII in these tests
    }
    // A failed ASSERT_TRUE returns from this helper only: the signing is skipped, but the calling
    // test goes on.
    void installSigned() {
        ASSERT_TRUE(q7test::writeText(path, "<config><server>local</server></config>\n"));
        q7test::signWith(home, path);
    }
    bool logged(int level, const std::u16string& message) {
        for (const q7test::HostLogLine& line : HostLogRecorder::snapshot()) {
            if (line.level == level && line.message == message)
                return true;
        }
        return false;
    }

    // Members initialise in declaration order, and folder and path are built from home, so home
    // must stay first.
    q7test::ThrowawayHome home;
    const std::string folder = home.programFiles() + "/Zelbo/Zelbo Skyloom";
    const std::string path = folder + "/Q7Config.xml";
    PrefsClient client;
};

TEST_F(ConfigPath, SignedFileAnswersItsPath) {
    installSigned();
    const q7test::PrefsAnswer answer =
        PrefsClient::send(u"GetLocalConfigXmlPath", q7prefs({{u"appID", u"App"}}));
    EXPECT_EQ(answer.text, u"<output>" + expectedPath() + u"</output>")
        << "this build must carry the test key (the presets configure it)";
    EXPECT_TRUE(answer.allocated);
    EXPECT_TRUE(answer.released);
    // appID takes no part in the path.
    EXPECT_EQ(ask(u"../../etc"), u"<output>" + expectedPath() + u"</output>");
    const auto lines = HostLogRecorder::snapshot();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].level, 30);
    EXPECT_EQ(lines[0].component, u"Q7PrefsMessageProcessor");
    EXPECT_EQ(lines[0].message, u"Inside GetLocalConfigXmlPath");
}

TEST_F(ConfigPath, MissingFileAnswersEmptyOutput) {
    const q7test::PrefsAnswer answer =
        PrefsClient::send(u"GetLocalConfigXmlPath", q7prefs({{u"appID", u"App"}}));
    EXPECT_EQ(answer.text, u"<output></output>");
    EXPECT_TRUE(answer.allocated);
    EXPECT_TRUE(logged(10, u"Q7Config is not Present"));
}

TEST_F(ConfigPath, FailedChecksAnswerEmptyOutput) {
    installSigned();
    // The text installSigned writes has no capital X, so this overwrite is certain to change
    // content that is already signed.
    q7test::writeByteAt(path, 3, 'X');
    EXPECT_EQ(ask(u"App"), u"<output></output>");
    EXPECT_TRUE(
        logged(40, u"Signature validation failed for Q7Config file! SGV Return status : 6"));

    // Nothing is cached: a fresh signature passes at the next request.
    q7test::signWith(home, path);
    // The config still holds the changed byte; only the signature was renewed.
    EXPECT_EQ(ask(u"App"), u"<output>" + expectedPath() + u"</output>");

    std::filesystem::remove(q7test::signatureFileOf(path));
    // Clearing first means the line found below can only come from the request that follows.
    HostLogRecorder::clear();
    EXPECT_EQ(ask(u"App"), u"<output></output>");
    EXPECT_TRUE(logged(30, u"Could not initialize Q7Config sig file as XML data"));
}

TEST_F(ConfigPath, EmptyAppIdAnswersTheFixedOutputWithoutLookingAtFiles) {
    for (const std::u16string& arguments :
         {q7prefs({{u"appID", u""}}), q7prefs({}), std::u16string(u"not xml")}) {
        HostLogRecorder::clear();
        const q7test::PrefsAnswer answer = PrefsClient::send(u"GetLocalConfigXmlPath", arguments);
        EXPECT_EQ(answer.text, u"<output/>");
        // The missing-file answer is reported as allocated, so this flag separates the two empty
        // results as well as the text does.
        EXPECT_FALSE(answer.allocated);
        // Only the entry line: no look at the file (its absence would be logged).
        const auto lines = HostLogRecorder::snapshot();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, u"Inside GetLocalConfigXmlPath");
    }
    // With a valid signed file in place an empty appID still gets the fixed answer, so that answer
    // does not depend on the file being absent.
    installSigned();
    EXPECT_EQ(ask(u""), u"<output/>");
}

TEST_F(ConfigPath, MarkupInTheFolderNameIsEscapedInTheAnswer) {
    const std::string programs = home.root() + "/a&b <c>";
    ::setenv("Q7_PROGRAM_FILES", programs.c_str(), 1);
    const std::string odd = programs + "/Zelbo/Zelbo Skyloom/Q7Config.xml";
    ASSERT_TRUE(q7test::writeText(odd, "<config/>\n"));
    q7test::signWith(home, odd);
    const std::u16string answer = ask(u"App");
    ::setenv("Q7_PROGRAM_FILES", home.programFiles().c_str(), 1);
    // Only the folder name is written in escaped form here, which relies on the home's root
    // holding no markup characters itself.
    const std::string escaped =
        q7test::hostPath(home.root() + "/a&amp;b &lt;c&gt;/Zelbo/Zelbo Skyloom/Q7Config.xml");
    EXPECT_EQ(answer, u"<output>" + std::u16string(escaped.begin(), escaped.end()) + u"</output>");
}

TEST(ConfigPathHost, PrefsHostConfigPrintsTheAnswer) {
    q7test::ThrowawayHome home;
    const std::string path = home.programFiles() + "/Zelbo/Zelbo Skyloom/Q7Config.xml";
    q7test::HostRun run = q7test::runPrefsHost(home, {"config"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Run without an app argument, the command prints the missing-file form, not the self-closed
    // one an empty appID gets.
    EXPECT_EQ(run.out, "<output></output>\n");
    ASSERT_TRUE(q7test::writeText(path, "<config/>\n"));
    q7test::signWith(home, path);
    run = q7test::runPrefsHost(home, {"config", "SomeApp"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "<output>" + q7test::hostPath(path) + "</output>\n");
    run = q7test::runPrefsHost(home, {"config", "a", "b"});
    EXPECT_EQ(run.status, 2);
}

}  // namespace
