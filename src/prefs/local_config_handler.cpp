#include "prefs/local_config_handler.h"

#include "config/local_config_check.h"
#include "log/host_log.h"
#include "platform/path_syntax.h"
#include "prefs/answer_text.h"
#include "prefs/prefs_arguments.h"
#include "util/file_utils.h"
#include "util/well_known_folders.h"

namespace q7::prefs {
namespace {

constexpr char16_t kComponent[] = u"Q7PrefsMessageProcessor";
constexpr char16_t kConfigFileName[] = u"Q7Config.xml";

}  // namespace

MessageResult& handleGetLocalConfigXmlPath(ProcessMessageManager&, MessageResult& result,
                                           NativeStringView arguments) {
    log::hostLogWithComponent(log::kInfo, kComponent, u"Inside GetLocalConfigXmlPath");
    const PrefsArguments args = readPrefsArguments(arguments, kFieldAppId);
    if (args.appID.empty()) {
        result.setStatic(kAnswerEmptyOutput);
        return result;
    }
    NativeString answer = u"<output>";
    NativeString path;
    if (getWellKnownFolder(kWkfProductFolder, path)) {
        path += u"/";
        path += kConfigFileName;
    }
    if (path.empty() || !Utilities::fileExists(path)) {
        log::hostLogWithComponent(log::kTrace, kComponent, u"Q7Config is not Present");
    } else if (config::checkLocalConfigSignature(path)) {
        // Hosts compare the path in the system's own form.
        // The answer is an XML document: a folder name holding markup must not break it.
        appendXmlText(answer, q7::platform::hostPathText(path));
    }
    answer += u"</output>";
    result.setText(std::move(answer));
    return result;
}

}  // namespace q7::prefs
