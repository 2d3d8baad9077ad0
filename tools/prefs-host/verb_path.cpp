// path: where this user's preference files, secure store and log are, one "what: where"
// line each, in the system's own path form. Nothing is created.
#include "base/utf.h"
#include "platform/path_syntax.h"
#include "user_paths.h"
#include "verbs.h"

namespace prefshost {
namespace {

VerbStatus runPath(Session& session, const std::vector<std::string>&) {
    const UserPaths paths = userPaths();
    const std::pair<const char*, const std::string*> lines[] = {
        {"prefs files: ", &paths.prefsFolder},
        {"store: ", &paths.store},
        {"roaming store (while the user-specific identity setting is on): ", &paths.roamingStore},
        {"log: ", &paths.log},
    };
    for (const auto& [what, where] : lines) {
        if (where->empty()) {
            session.print(std::string(what) + "(cannot be had)");
            session.noteFailure();
        } else {
            session.print(what +
                          q7::base::toUtf8(q7::platform::hostPathText(q7::base::toNative(*where))));
        }
    }
    return VerbStatus::Done;
}

const VerbRegistration kPath{{"path", "path",
                              "Shows where this user's .prefs files, secure store and log are.", 0,
                              0, runPath}};

}  // namespace
}  // namespace prefshost
