// What only the Linux form shows: the --help examples run as printed by a shell, in order,
// each answering what the help says; a command-line word that is not UTF-8 (a Windows
// command line is UTF-16 text) is refused; and watch reports the changes other processes
// make until a signal interrupts it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api_host/host_process.h"

namespace {

using q7test::HostRun;
using q7test::runPrefsHost;

struct Example {
    std::string command;
    std::vector<std::string> output;  // empty: not shown in the help
};

// The "  $ command" lines of the Examples section and the lines printed under each.
std::vector<Example> helpExamples(const std::string& help) {
    std::vector<Example> examples;
    std::istringstream in(help);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Examples:", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside)
            continue;
        if (line.empty() || line.rfind("  ", 0) != 0)
            break;
        if (line.rfind("  $ ", 0) == 0)
            examples.push_back({line.substr(4), {}});
        else if (!examples.empty())
            examples.back().output.push_back(line.substr(2));
    }
    return examples;
}

TEST(HostHelp, TheExamplesRunAsPrinted) {
    q7test::ThrowawayHome home;
    const HostRun help = runPrefsHost(home, {"--help"});
    const std::vector<Example> examples = helpExamples(help.out);
    ASSERT_FALSE(examples.empty()) << help.out;
    const std::string tool = q7test::prefsHostUnderTest();
    const std::string folder = tool.substr(0, tool.find_last_of('/'));
    for (const Example& example : examples) {
        SCOPED_TRACE(example.command);
        const std::string script = "cd '" + home.root() + "' && export PATH='" + folder +
                                   "':\"$PATH\" && " + example.command;
        const std::string out = home.root() + "/example.out";
        const std::string err = home.root() + "/example.err";
        ASSERT_TRUE(q7test::writeText(home.root() + "/example.in", ""));
        EXPECT_EQ(
            q7test::runProgram({"/bin/sh", "-c", script}, home.root() + "/example.in", out, err), 0)
            << q7test::readText(err);
        if (example.output.empty())
            continue;
        std::string expected;
        for (const std::string& line : example.output) expected += line + "\n";
        EXPECT_EQ(q7test::readText(out), expected);
    }
}

TEST(HostWords, AWordThatIsNotUtf8IsRefused) {
    q7test::ThrowawayHome home;
    for (const std::string value : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        SCOPED_TRACE(testing::PrintToString(value));
        const HostRun word = runPrefsHost(home, {"set", "App", "k", value, "--global"});
        EXPECT_EQ(word.status, 2);
        EXPECT_EQ(word.out, "");
        EXPECT_NE(word.err.find("not valid UTF-8"), std::string::npos) << word.err;
    }
    EXPECT_FALSE(q7test::exists(home.prefsFolder() + "/App.default.prefs"));
}

// A watch in a child process, its stdout and stderr in files of the home.
class Watch {
  public:
    Watch(const q7test::ThrowawayHome& home, const std::vector<std::string>& args)
        : out_(home.root() + "/watch.out"), err_(home.root() + "/watch.err") {
        std::vector<std::string> argv{q7test::prefsHostUnderTest()};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!std::freopen(out_.c_str(), "w", stdout) ||
                !std::freopen(err_.c_str(), "w", stderr))
                ::_exit(126);
            std::vector<char*> raw;
            for (std::string& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
    }
    ~Watch() {
        if (pid_ > 0 && !stopped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Waits until the output holds text; false when the watch ended first, or when a
    // minute went by (a missed change, so that a run through the installed tool, which has
    // no timeout of its own per case, fails instead of hanging).
    bool waitFor(const std::string& file, const std::string& text) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (q7test::readText(file).find(text) == std::string::npos) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_ ||
                std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    int interrupt() {
        ::kill(pid_, SIGINT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        stopped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string out_;
    const std::string err_;

  private:
    pid_t pid_ = -1;
    bool stopped_ = false;
};

TEST(HostWatch, ReportsTheChangesOfOtherProcessesUntilInterrupted) {
    q7test::ThrowawayHome home;
    ASSERT_EQ(runPrefsHost(home, {"set", "App", "old", "1", "--global"}).status, 0);
    Watch watch(home, {"watch", "App", "--global"});
    ASSERT_TRUE(watch.waitFor(watch.err_, "Ctrl+C ends")) << q7test::readText(watch.err_);
    struct Step {
        std::vector<std::string> args;
        std::string line;
    };
    const Step steps[] = {
        {{"set", "App", "color", "blue", "--global"}, "color set: blue\n"},
        {{"set", "App", "color", "red", "--global"}, "color changed: red\n"},
        {{"unset", "App", "old", "--global"}, "old removed\n"},
        {{"set", "App", "token", "s3cret", "--global", "--encrypted"}, "token [encrypted] set\n"},
        {{"set", "App", "other", "x"}, ""},  // the person's file: not watched with --global
        {{"set", "Another", "k", "v", "--global"}, ""},
        {{"set", "App", "last", "z", "--global"}, "last set: z\n"},
    };
    std::string expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.args[2]);
        runPrefsHost(home, step.args);
        if (step.line.empty())
            continue;
        expected += step.line;
        EXPECT_TRUE(watch.waitFor(watch.out_, expected)) << q7test::readText(watch.out_);
    }
    EXPECT_EQ(watch.interrupt(), 0);
    EXPECT_EQ(q7test::readText(watch.out_), expected);
    EXPECT_EQ(q7test::readText(watch.out_).find("s3cret"), std::string::npos);
}

}  // namespace
