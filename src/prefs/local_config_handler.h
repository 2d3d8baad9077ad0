// The "GetLocalConfigXmlPath" handler: answers "<output>" + path + "</output>" when the
// product folder's Q7Config.xml passes its signature check, "<output></output>" when the
// file is missing or fails, and the fixed "<output/>" for an empty appID, without touching
// the file system. appID selects nothing else: every caller gets the same path.
#pragma once

#include "base/native_string.h"
#include "entry/message_result.h"

class ProcessMessageManager;

namespace q7::prefs {

MessageResult& handleGetLocalConfigXmlPath(ProcessMessageManager& processor, MessageResult& result,
                                           NativeStringView arguments);

}  // namespace q7::prefs
