// The logic of the three exports, apart from their C shims so tests can drive it with a
// processor of their own. Each takes the accessor of the processor singleton, called only
// once the arguments passed their check. No exception leaves these functions.
//   hostInitialize:     stores the host's log callback, then the singleton's initialize.
//   hostProcessMessage: reads the message in place (MessageView), routes it and turns the
//                       answer into a static text (release slot null) or an allocated
//                       copy with releaseAnswer;
//                       a computed answer without a release slot to hand it through is
//                       "InvalidArguments", so nothing is allocated that nobody frees.
//   hostFinalize:       the singleton's finalize.
// initialize and finalize wait for the messages in flight (OperationGate); messages that
// arrive meanwhile wait for them and are then handled by what they left.
#pragma once

#include "q7prefs/host_api.h"

class ProcessMessageManager;

namespace q7::entry {

using ProcessorAccess = ProcessMessageManager& (*)();

int hostInitialize(ProcessorAccess singleton, const q7_char* commandLine,
                   const HostInitRecord* record);
const q7_char* hostProcessMessage(ProcessorAccess singleton, const HostMessage* message,
                                  ReleaseFn* releaseOut);
int hostFinalize(ProcessorAccess singleton, const q7_char* text);

// The release function of allocated answers: frees text (null is ignored), returns true.
bool releaseAnswer(const q7_char* text);

}  // namespace q7::entry
