// config [APP]: asks for the signed local configuration file ("GetLocalConfigXmlPath") and
// prints the answer: "<output>PATH</output>" when it passes its signature check,
// "<output></output>" when it is missing or fails. For the latter the reason the extension
// logged (the check's status and what it means) goes to stderr.
#include <cstdlib>
#include <iostream>

#include "config/signature_status.h"
#include "host_callbacks.h"
#include "verbs.h"
#include "xml_text.h"

namespace prefshost {
namespace {

constexpr char kDefaultApp[] = "prefs-host";
constexpr std::string_view kStatusText = "SGV Return status : ";

// What the extension's log lines say about a configuration file it did not report.
std::string reasonOf(const std::vector<LoggedLine>& lines) {
    for (const LoggedLine& line : lines) {
        if (const size_t at = line.message.find(kStatusText); at != std::string::npos) {
            const std::string number = line.message.substr(at + kStatusText.size());
            const auto status =
                static_cast<q7::config::SignatureStatus>(std::strtoul(number.c_str(), nullptr, 10));
            return "the signature check failed with status " + number + ": " +
                   q7::config::signatureStatusMeaning(status);
        }
        if (line.message == "Could not initialize Q7Config sig file as XML data")
            return "the signature file beside the configuration file is missing or not XML";
        if (line.message == "Q7Config is not Present")
            return "there is no configuration file";
    }
    return "the extension logged no reason";
}

VerbStatus runConfig(Session& session, const std::vector<std::string>& args) {
    const std::string app = args.empty() ? kDefaultApp : args[0];
    std::string answer;
    std::string reason;
    {
        const HostLogCapture capture;
        answer = session.sendAndPrint("GetLocalConfigXmlPath",
                                      "<q7prefs>" + xmlElement("appID", app) + "</q7prefs>");
        reason = reasonOf(capture.lines());
    }
    if (answer == "<output></output>")
        std::cerr << "prefs-host: config: no signed configuration file: " << reason << "\n";
    return VerbStatus::Done;
}

const VerbRegistration kConfig{
    {"config", "config [APP]",
     "Path of the signed local configuration file (GetLocalConfigXmlPath), or on stderr why "
     "there is none.",
     0, 1, runConfig}};

}  // namespace
}  // namespace prefshost
