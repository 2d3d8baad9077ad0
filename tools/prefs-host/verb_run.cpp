// run [--json] [--echo] FILE|-: a session of requests, one a line, one answer a line, in this
// process. "METHOD<TAB>ARGUMENTS" sends a message; a line without a tab is a verb command line;
// empty lines and lines starting with # are skipped. A line starting with ! is a request
// that is meant to fail: its failure answer does not count against the exit status.
#include <fstream>
#include <iostream>

#include "command_words.h"
#include "verbs.h"

namespace prefshost {
namespace {

void runRequest(Session& session, const std::string& line) {
    if (const auto tab = line.find('\t'); tab != std::string::npos) {
        session.sendAndPrint(std::string_view(line).substr(0, tab),
                             std::string_view(line).substr(tab + 1));
        return;
    }
    std::vector<std::string> words;
    if (!splitCommandWords(line, words)) {
        session.reportUsageError("a double quote is left open");
        return;
    }
    // A request file that ran itself would never end.
    if (!words.empty() && words.front() == "run") {
        session.reportUsageError("run cannot be used inside a request file");
        return;
    }
    runVerbWords(session, words);
}

void runRequestLine(Session& session, const std::string& line) {
    if (line.front() != '!') {
        runRequest(session, line);
        return;
    }
    const size_t start = line.find_first_not_of(' ', 1);
    session.setFailureExpected(true);
    runRequest(session, start == std::string::npos ? std::string() : line.substr(start));
    session.setFailureExpected(false);
}

void runRequests(Session& session, std::istream& in, const std::string& name, bool echo) {
    std::string line;
    for (long number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        session.setLocation(name + ":" + std::to_string(number));
        if (echo) {
            std::cout << "> " << line << "\n";
            std::cout.flush();
        }
        runRequestLine(session, line);
    }
    session.setLocation({});
}

VerbStatus runRun(Session& session, const std::vector<std::string>& args) {
    bool json = false;
    bool echo = false;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--json")
            json = true;
        else if (args[i] == "--echo")
            echo = true;
        else
            return VerbStatus::Usage;
    }
    const std::string& source = args.back();
    const AnswerFormat was = session.answerFormat();
    session.setAnswerFormat(json ? AnswerFormat::kJson : AnswerFormat::kOneLine);
    session.setInRequestFile(true);
    if (source == "-") {
        runRequests(session, std::cin, "stdin", echo);
    } else if (std::ifstream file(source); file) {
        runRequests(session, file, source, echo);
    } else {
        session.reportUsageError("cannot read " + source);
    }
    session.setInRequestFile(false);
    session.setAnswerFormat(was);
    return VerbStatus::Done;
}

const VerbRegistration kRun{
    {"run", "run [--json] [--echo] FILE|-",
     "Runs the requests of FILE (- for stdin), one answer a line (with --json each as a JSON "
     "string; with --echo each request first, as \"> REQUEST\").",
     1, 3, runRun}};

}  // namespace
}  // namespace prefshost
