// Placeholder until the routing lands.
#include "q7prefs/host_api.h"

extern "C" {
int initialize(const q7_char*, const HostInitRecord*) { return 0; }
const q7_char* processMessage(const HostMessage*, ReleaseFn* releaseOut) {
    if (releaseOut) *releaseOut = nullptr;
    return u"InvalidArguments";
}
int finalize(const q7_char*) { return 0; }
}
