// The three exports of the library: C shims over the host entry logic, handing it the
// preferences processor singleton. The version script exports these names only.
#include "entry/host_entry.h"
#include "prefs/q7prefs_message_processor.h"

extern "C" {

int initialize(const q7_char* commandLine, const HostInitRecord* record) {
    return q7::entry::hostInitialize(&q7::prefs::messageProcessor, commandLine, record);
}

const q7_char* processMessage(const HostMessage* message, ReleaseFn* releaseOut) {
    return q7::entry::hostProcessMessage(&q7::prefs::messageProcessor, message, releaseOut);
}

int finalize(const q7_char* text) {
    return q7::entry::hostFinalize(&q7::prefs::messageProcessor, text);
}
}
