// config [APP]: asks for the signed local configuration file ("GetLocalConfigXmlPath") and
// prints the answer: "<output>PATH</output>" when it passes its signature check,
// "<output></output>" when it is missing or fails.
#include "verbs.h"
#include "xml_text.h"

namespace prefshost {
namespace {

constexpr char kDefaultApp[] = "prefs-host";

VerbStatus runConfig(Session& session, const std::vector<std::string>& args) {
    const std::string app = args.empty() ? kDefaultApp : args[0];
    session.sendAndPrint("GetLocalConfigXmlPath",
                         "<q7prefs>" + xmlElement("appID", app) + "</q7prefs>");
    return VerbStatus::Done;
}

const VerbRegistration kConfig{
    {"config", "config [APP]",
     "Path of the signed local configuration file (GetLocalConfigXmlPath).", 0, 1, runConfig}};

}  // namespace
}  // namespace prefshost
