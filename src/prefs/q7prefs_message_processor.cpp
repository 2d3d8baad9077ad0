#include "prefs/q7prefs_message_processor.h"

#include "entry/method_tables.h"

int Q7PrefsMessageProcessor::initialize(NativeStringView commandLine,
                                        const HostInitRecord& hostInitRecord) {
    if (ProcessMessageManager::initialize(commandLine, hostInitRecord) == 0)
        return 0;
    registerHandlers();
    return 1;
}

int Q7PrefsMessageProcessor::finalize(NativeStringView) {
    return 1;
}

void Q7PrefsMessageProcessor::registerHandlers() {
    // The preference methods are added here, in their fixed order, each with a null target:
    //   q7::entry::methodTable().add(u"GetValue", &handleGetValue);
}

namespace q7::prefs {

ProcessMessageManager& messageProcessor() {
    static Q7PrefsMessageProcessor processor;
    return processor;
}

}  // namespace q7::prefs
