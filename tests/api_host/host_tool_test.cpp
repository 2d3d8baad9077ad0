// prefs-host as people use such tools: its exit statuses, the verbs that list, remove, dump,
// load and locate values, --person, values that come back exactly as given, the reasons
// and warnings on stderr. Runs the built prefs-host, or the installed one the install tests
// name (PREFS_HOST_UNDER_TEST).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_host/host_process.h"

namespace {

using q7test::HostRun;
using q7test::runPrefsHost;

// An empty part is found in any text, which is why the tables below treat "" as a case of its own.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each test gets a fresh home, and each call of host starts a new process in it. A value set by
// one call and read by the next has therefore travelled through the files in that home, not
// through memory.
class HostTool : public ::testing::Test {
  protected:
    HostRun host(const std::vector<std::string>& args, const std::string& input = {}) {
        return runPrefsHost(home, args, input);
    }
    // Writes a file into the home and returns its path, so it can be used right inside a table of
    // cases. A second call with the same name replaces the text.
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = home.root() + "/" + name;
        EXPECT_TRUE(q7test::writeText(path, text));
        return path;
    }
    q7test::ThrowawayHome home;
};

// The table sorts the outcomes by status: 0 for success, 3 for a value that is not set, 1 for a
// request that was refused, 2 for a wrong command line or a file that cannot be used. A default
// turns a missing value into success, even an empty default.
TEST_F(HostTool, ExitStatusTellsWhatHappened) {
    // One value is global and one belongs to P1. The table relies on the two being separate: P1
    // asking for color gets status 3, although a global color exists.
    ASSERT_EQ(host({"set", "App", "color", "blue", "--global"}).status, 0);
    ASSERT_EQ(host({"--person", "P1", "set", "App", "mine", "v"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;  // a part of stderr; "" for an empty stderr
    };
    const Case cases[] = {
        {{"get", "App", "color", "--global"}, 0, ""},
        {{"--person", "P1", "get", "App", "mine"}, 0, ""},
        {{"get", "App", "missing", "--global"}, 3, "prefs-host: missing is not set"},
        {{"get", "App", "missing", "--global", "--encrypted"}, 3, "missing is not set"},
        {{"--person", "P1", "get", "App", "color"}, 3, "color is not set"},
        {{"get", "App", "missing", "--global", "--default", ""}, 0, ""},
        {{"get", "App", "missing", "--global", "--default", "d"}, 0, ""},
        {{"set", "App", "", "v", "--global"}, 1, "SetValue failed: the key is empty"},
        {{"call", "NoSuchMethod", "<q7prefs/>"}, 1, "has no method \"NoSuchMethod\""},
        {{"call", "GetValue", "<q7prefs><appID>App"},
         1,
         "prefs-host: GetValue failed: the arguments are not well-formed XML (line 1)"},
        {{"--person", "a.b", "get", "App", "k"}, 1, "SetPersonGuid failed: the pguid may not"},
        {{"get", "App"}, 2, "usage:"},
        {{"list"}, 2, "usage:"},
        {{"unset", "App"}, 2, "usage:"},
        {{"run", "--yaml", "-"}, 2, "usage:"},
        {{"load", home.root() + "/missing.xml"}, 2, "cannot read"},
        {{"load", file("other.xml", "<prefs><property key=\"k\">v</property></prefs>")},
         2,
         "is not a document of prefs-host dump"},
        {{"set", "App", "k", "--value-file", home.root() + "/missing"}, 2, "cannot read"},
        {{"--person"}, 2, "--person needs a value"},
        {{"watch", "App"}, 2, "needs --person GUID (or --global)"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const HostRun run = host(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // A successful run has to leave stderr fully empty; a search for "" would pass whatever
        // was printed.
        if (*c.err == '\0')
            EXPECT_EQ(run.err, "");
        else
            EXPECT_TRUE(contains(run.err, c.err)) << run.err;
    }
}

// The steps run in order, and each relies on the values left by those before it. Only stdout and
// stderr are compared, not the exit status.
TEST_F(HostTool, ListUnsetDumpAndLoad) {
    const std::string dumpPath = home.root() + "/dump.xml";
    struct Step {
        std::vector<std::string> args;
        std::string out;
        const char* err;  // a part of stderr; "" for an empty stderr
    };
    // Keys are set in the order b, a, token but listed as a, b, token. The encrypted token is
    // marked in lists and left out of the plain dump, which says so on stderr. Removing the key
    // never, which was not set, still counts as success, while a command that names neither a
    // person nor --global is refused.
    const Step steps[] = {
        {{"list", "App", "--global"}, "", ""},
        {{"set", "App", "b", "2", "--global"}, "Success\n", ""},
        {{"set", "App", "a", "1 & <one>", "--global"}, "Success\n", ""},
        {{"set", "App", "token", "s3cret", "--global", "--encrypted"}, "Success\n", ""},
        {{"--person", "P1", "set", "App", "own", "p"}, "Success\n", ""},
        {{"list", "App", "--global"}, "a\nb\ntoken [encrypted]\n", ""},
        {{"list", "App", "--global", "--values"},
         "a = 1 & <one>\nb = 2\ntoken [encrypted] = s3cret\n",
         ""},
        {{"list", "App", "--global", "--encrypted"}, "token [encrypted]\n", ""},
        {{"--person", "P1", "list", "App"}, "own\n", ""},
        {{"list", "App"}, "", "ListKeys failed: no person is known yet"},
        {{"dump", "App", "--global"},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<prefs-dump app=\"App\" global=\"true\">\n"
         "  <value key=\"a\">1 &amp; &lt;one&gt;</value>\n"
         "  <value key=\"b\">2</value>\n"
         "</prefs-dump>\n",
         "1 encrypted values left out"},
        {{"dump", "App"}, "", "needs --person GUID (or --global)"},
        {{"unset", "App", "a", "--global"}, "Success\n", ""},
        {{"unset", "App", "token", "--global"}, "Success\n", ""},
        {{"unset", "App", "never", "--global"}, "Success\n", ""},
        {{"list", "App", "--global"}, "b\n", ""},
        {{"--person", "P1", "unset", "App", "own"}, "Success\n", ""},
        {{"--person", "P1", "list", "App"}, "", ""},
        {{"unset", "App", "b"}, "Failure\n", "RemoveValue failed: no person is known yet"},
    };
    for (const Step& step : steps) {
        std::string joined;
        for (const std::string& a : step.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const HostRun run = host(step.args);
        EXPECT_EQ(run.out, step.out);
        if (*step.err == '\0')
            EXPECT_EQ(run.err, "");
        else
            EXPECT_TRUE(contains(run.err, step.err)) << run.err;
    }
}

// The values are chosen for what XML parsing would change: a bare carriage return is read back as
// a line feed, and a bare tab in an attribute as a space. The dump has to write them as character
// references for these checks to hold.
TEST_F(HostTool, ADumpLoadsBackEveryValueForItsOwner) {
    ASSERT_EQ(host({"set", "App", "a", "x\r\ny", "--global"}).status, 0);
    ASSERT_EQ(host({"set", "App", "key with\ttab", " spaced ", "--global"}).status, 0);
    ASSERT_EQ(host({"set", "App", "token", "s3cret", "--global", "--encrypted"}).status, 0);
    ASSERT_EQ(host({"--person", "P1", "set", "App", "own", "p\r"}).status, 0);
    // With --encrypted the dump includes token, in plain text, hence the warning expected on
    // stderr.
    const HostRun global = host({"dump", "App", "--global", "--encrypted"});
    ASSERT_EQ(global.status, 0);
    EXPECT_TRUE(contains(global.err, "warning: the dump holds the encrypted values in plain text"))
        << global.err;
    const HostRun person = host({"--person", "P1", "dump", "App"});
    ASSERT_EQ(person.status, 0) << person.err;
    const std::string globalDump = file("global.xml", global.out);
    const std::string personDump = file("person.xml", person.out);
    // All four values are removed first, so whatever the checks below find can only come from the
    // dumps.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"unset", "App", "a", "--global"},
                                               {"unset", "App", "key with\ttab", "--global"},
                                               {"unset", "App", "token", "--global"},
                                               {"--person", "P1", "unset", "App", "own"}})
        ASSERT_EQ(host(args).out, "Success\n");
    // Neither load names a person or --global, so the owner has to come from the document itself.
    // One dump is read from a file, the other from stdin.
    EXPECT_EQ(host({"load", globalDump}).out, "Success\n");
    EXPECT_EQ(host({"load", "-"}, person.out).out, "Success\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // get adds one line feed to the value, so the stored p and carriage return print as "p\r\n".
    const Case cases[] = {
        {{"get", "App", "a", "--global"}, "x\r\ny\n"},
        {{"get", "App", "key with\ttab", "--global"}, " spaced \n"},
        {{"get", "App", "token", "--global", "--encrypted"}, "s3cret\n"},
        {{"--person", "P1", "get", "App", "own"}, "p\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        EXPECT_EQ(host(c.args).out, c.out);
    }
    // The encrypted value went back into the store, not into the file.
    EXPECT_FALSE(contains(q7test::readText(home.prefsFolder() + "/App.default.prefs"), "s3cret"));
}

TEST_F(HostTool, ValuesComeBackExactlyAsGiven) {
    // Each value holds something a layer on the way might alter: line ends, tabs, markup
    // characters, outer blanks, characters beyond ASCII, or sheer length.
    const std::string values[] = {
        "a\r\nb", "cr at the end\r",        "\r", "tab\there", "<&>\"'", "  blanks  ", "line\n",
        "ü € 😀",  std::string(200000, 'v'),
    };
    for (const std::string& value : values) {
        // The label is cut to 20 bytes, so that the 200,000-byte value does not flood a failure
        // message.
        SCOPED_TRACE(value.substr(0, 20));
        // The value as a word, from stdin and from a file.
        if (value.size() < 1000) {
            // The longest value skips this form because operating systems limit the length of a
            // command line; it still goes through stdin and a file.
            ASSERT_EQ(host({"set", "App", "word", value, "--global"}).out, "Success\n");
            EXPECT_EQ(host({"get", "App", "word", "--global"}).out, value + "\n");
        }
        ASSERT_EQ(host({"set", "App", "stdin", "-", "--global"}, value).out, "Success\n");
        // The output must be the value plus exactly one line feed: "line\n" comes back with two,
        // which shows that the input's own last line feed was stored and not trimmed.
        EXPECT_EQ(host({"get", "App", "stdin", "--global"}).out, value + "\n");
        const std::string path = file("value.txt", value);
        ASSERT_EQ(host({"set", "App", "file", "--value-file", path, "--global", "--encrypted"}).out,
                  "Success\n");
        EXPECT_EQ(host({"get", "App", "file", "--global", "--encrypted"}).out, value + "\n");
    }
}

// Answers are written as JSON strings so that each stays on one line whatever it contains. The
// stored value a\b has one backslash and prints with two.
TEST_F(HostTool, RunJsonPrintsEachAnswerAsOneJsonString) {
    const HostRun run = host({"run", "--json", "-"},
                             "set App k \"a\\b\" --global\n"
                             "call GetValue \"<q7prefs><appID>App</appID><key>k</key>"
                             "<global>true</global></q7prefs>\"\n"
                             "SetValue\t<q7prefs><appID>App</appID><key>m</key><value>x&#13;\n"
                             "\"y\"</value><global>true</global></q7prefs>\n"
                             "get App m --global\n"
                             "get App none --global --default \"\"\n");
    // The third request spans two lines of the file: its second line is a request of its own.
    EXPECT_EQ(run.out, "\"Success\"\n\"a\\\\b\"\n\"Failure\"\n\"\"\n\"\"\n");
    // The cut SetValue request answers Failure, and that must still show in the exit status
    // although later lines were served.
    EXPECT_NE(run.status, 0);
    // Here the line feed is written as &#10;, so the request stays on one line and succeeds. The
    // value read back holds a carriage return, a line feed, quotes and a tab, each escaped in the
    // JSON.
    const HostRun one = host({"run", "--json", "-"},
                             "SetValue\t<q7prefs><appID>App</appID><key>m</key><value>x&#13;&#10;"
                             "\"y\"&#9;</value><global>true</global></q7prefs>\n"
                             "get App m --global\n");
    EXPECT_EQ(one.out, "\"Success\"\n\"x\\r\\n\\\"y\\\"\\t\"\n") << one.err;
}

// The comment line and the blank line are neither echoed nor answered.
TEST_F(HostTool, RunEchoLabelsEachAnswerWithItsRequest) {
    const HostRun run = host({"run", "--echo", "-"},
                             "# skipped\nset App k v --global\n\nget App k --global\npath\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // The answer to path depends on the home, so the comparison stops where that answer begins.
    EXPECT_EQ(run.out.substr(0, run.out.find("prefs files: ")),
              "> set App k v --global\nSuccess\n> get App k --global\nv\n> path\n");
}

TEST_F(HostTool, TextThatIsNotUtf8IsRefusedAndNothingIsStored) {
    // In turn: a byte that UTF-8 never uses, a two-byte sequence cut short, an encoded surrogate,
    // an overlong form of the slash, and a null inside the text. The null is valid UTF-8 but is
    // refused as well; the explicit length 3 keeps it from ending the string early.
    const std::string bad[] = {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf", std::string("a\0b", 3)};
    for (const std::string& value : bad) {
        // PrintToString escapes the bytes, so the label stays readable.
        SCOPED_TRACE(testing::PrintToString(value));
        const HostRun in = host({"set", "App", "k", "-", "--global"}, value);
        EXPECT_EQ(in.status, 2);
        EXPECT_TRUE(contains(in.err, "not valid UTF-8")) << in.err;
        const HostRun fromFile =
            host({"set", "App", "k", "--value-file", file("bad.txt", value), "--global"});
        EXPECT_EQ(fromFile.status, 2);
    }
    // No refused run may leave a file behind, so this one check after the loop covers them all.
    EXPECT_FALSE(q7test::exists(home.prefsFolder() + "/App.default.prefs"));
}

// A value that will not outlive the process gets a warning when a single command sets it: no
// person is known, or --no-persist was given. Request files stay without one, since the value may
// yet be saved or claimed by a person.
TEST_F(HostTool, AValueThatGoesWithTheProcessIsAnnounced) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        const char* warning;  // "" for none
    };
    const Case cases[] = {
        {{"set", "App", "k", "v"}, "", "no person is known in this process"},
        {{"set", "App", "k", "v", "--global", "--no-persist"}, "", "--no-persist keeps the value"},
        {{"--person", "P", "set", "App", "k", "v", "--no-persist"}, "", "--no-persist keeps"},
        {{"set", "App", "k", "v", "--global"}, "", ""},
        {{"--person", "P", "set", "App", "k", "v"}, "", ""},
        // In a request file a later line may name the person or save.
        {{"run", "-"}, "set App k v --global --no-persist\nsave App --global\n", ""},
        {{"run", "-"}, "! set App q v\nperson P\n", ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const HostRun run = host(c.args, c.input);
        // Only the word warning is ruled out here, so other text on stderr does not fail the case.
        if (*c.warning == '\0') {
            EXPECT_FALSE(contains(run.err, "warning")) << run.err;
        } else {
            EXPECT_TRUE(contains(run.err, std::string("prefs-host: warning: ") + c.warning))
                << run.err;
        }
    }
}

// The places are printed in a home where nothing has been stored yet, so path has to work them out
// without the folder existing, and must not create it.
TEST_F(HostTool, PathAndVerboseSayWhereThingsAre) {
    const HostRun run = host({"-v", "path"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string folder = q7test::hostPath(home.prefsFolder());
    EXPECT_TRUE(contains(run.out, "prefs files: " + folder + "\n")) << run.out;
    EXPECT_TRUE(contains(
        run.out, "store: " + q7test::hostPath(home.dataHome() + "/Zelbo/Vantu/vlt.db") + "\n"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "log: ")) << run.out;
    EXPECT_TRUE(contains(run.err, "prefs-host: loaded ")) << run.err;
    // Looking creates nothing.
    EXPECT_FALSE(q7test::exists(home.prefsFolder()));
}

}  // namespace
