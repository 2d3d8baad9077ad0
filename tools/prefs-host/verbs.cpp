#include "verbs.h"

namespace prefshost {
namespace {

std::map<std::string, Verb, std::less<>>& registry() {
    static std::map<std::string, Verb, std::less<>> all;
    return all;
}

}  // namespace

VerbRegistration::VerbRegistration(const Verb& verb) {
    registry().insert_or_assign(verb.name, verb);
}

const std::map<std::string, Verb, std::less<>>& verbs() {
    return registry();
}

const Verb* findVerb(std::string_view name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : &it->second;
}

bool checkVerbWords(const std::vector<std::string>& words, std::string& problem) {
    if (words.empty()) {
        problem = "no verb given (see --help)";
        return false;
    }
    const Verb* verb = findVerb(words.front());
    if (!verb) {
        problem = "unknown verb \"" + words.front() + "\" (see --help)";
        return false;
    }
    const int count = static_cast<int>(words.size()) - 1;
    if (count < verb->minArgs || (verb->maxArgs >= 0 && count > verb->maxArgs)) {
        problem = std::string("usage: ") + verb->usage;
        return false;
    }
    return true;
}

void runVerbWords(Session& session, const std::vector<std::string>& words) {
    std::string problem;
    if (!checkVerbWords(words, problem)) {
        session.reportUsageError(problem);
        return;
    }
    const Verb* verb = findVerb(words.front());
    const std::vector<std::string> args(words.begin() + 1, words.end());
    if (verb->run(session, args) == VerbStatus::Usage) {
        session.reportUsageError(std::string("usage: ") + verb->usage);
    }
}

}  // namespace prefshost
