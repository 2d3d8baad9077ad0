// Q7PrefsMessageProcessor: the extension's only message processor and the singleton the
// exports hand every message to. initialize runs the base (applet identity, host context),
// creates the preferences manager and registers the preference methods "GetValue",
// "SetValue", "Save", "ClearPrefCache", "SetPersonGuid", "GetLocalConfigXmlPath" (the
// signed local configuration, local_config_handler.h), "ListKeys" and "RemoveValue"
// (key_handlers.h) in the method table; finalize destroys the manager and, unlike the base,
// returns 1. The handlers turn each q7prefs arguments document into one manager call and
// answer in text; they keep no state. A refused request logs its reason at WARN through
// the host's log callback ("SetValue failed: the value is empty").
#pragma once

#include "entry/process_message_manager.h"

class Q7PrefsMessageProcessor : public ProcessMessageManager {
  public:
    int initialize(NativeStringView commandLine, const HostInitRecord& hostInitRecord) override;
    int finalize(NativeStringView text) override;

  private:
    // Adds each method with its handler (null target) to the method table.
    void registerHandlers();
};

namespace q7::prefs {

// The singleton, built on first use (thread-safe) and destroyed at unload.
ProcessMessageManager& messageProcessor();

}  // namespace q7::prefs
