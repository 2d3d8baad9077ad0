// call METHOD [ARGUMENTS-XML]: one message, the answer on stdout.
#include "verbs.h"

namespace prefshost {
namespace {

VerbStatus runCall(Session& session, const std::vector<std::string>& args) {
    session.sendAndPrint(args[0], args.size() > 1 ? args[1] : std::string());
    return VerbStatus::Done;
}

const VerbRegistration kCall{{"call", "call METHOD [ARGUMENTS-XML]",
                              "Sends one message and prints the answer.", 1, 2, runCall}};

}  // namespace
}  // namespace prefshost
