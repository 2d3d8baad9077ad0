// A host process for the first-operation benchmark: loads the library named by argv[1],
// initializes it, sends one encrypted message ("set" stores the value, "get" reads it),
// finalizes and exits; 0 when the answer was the expected one.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "q7prefs/host_api.h"

namespace {

using InitializeFn = int (*)(const q7_char*, const HostInitRecord*);
using ProcessFn = const q7_char* (*)(const HostMessage*, ReleaseFn*);
using FinalizeFn = int (*)(const q7_char*);

}  // namespace

// Loads the library, exchanges one message with it and turns the outcome into an exit code that
// tells where the run stopped: 3 for the load, 4 for a missing export, 5 for initialize, 6 for a
// wrong answer. A "get" run expects the value that an earlier "set" run stored, so the two have to
// be run in that order.
int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    // RTLD_NOW binds the library's functions here, so an unresolved one fails with 3 instead of
    // surfacing during a later call.
    void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return 3;
    auto initialize = reinterpret_cast<InitializeFn>(::dlsym(library, "initialize"));
    auto processMessage = reinterpret_cast<ProcessFn>(::dlsym(library, "processMessage"));
    auto finalize = reinterpret_cast<FinalizeFn>(::dlsym(library, "finalize"));
    if (!initialize || !processMessage || !finalize)
        return 4;
    HostInitRecord record;
    std::memset(&record, 0, sizeof record);
    if (initialize(u"<CommandLineArguments><appletID>Bench</appletID></CommandLineArguments>",
                   &record) != 1)
        return 5;
    // Any argument other than "set" is taken as a read.
    const bool set = std::strcmp(argv[2], "set") == 0;
    HostMessage message;
    std::memset(&message, 0, sizeof message);
    message.version = 2;
    message.targetKind = u"Core";
    message.targetAppletId = message.targetAppletVersion = message.targetInstanceId = u"";
    message.sourceAppletId = message.sourceAppletVersion = message.sourceInstanceId = u"";
    message.methodName = set ? u"SetValue" : u"GetValue";
    message.arguments =
        set ? u"<q7prefs><appID>FirstApp</appID><key>secret</key><value>a secret value</value>"
              u"<encrypted>true</encrypted><global>true</global></q7prefs>"
            : u"<q7prefs><appID>FirstApp</appID><key>secret</key><encrypted>true</encrypted>"
              u"<global>true</global></q7prefs>";
    message.extraText = u"";
    ReleaseFn release = nullptr;
    const q7_char* answer = processMessage(&message, &release);
    // The text is copied before release gets the pointer back. A null answer becomes empty text,
    // which matches neither expected answer and so ends in 6.
    const std::u16string text = answer ? answer : u"";
    if (release)
        release(answer);
    finalize(u"bench");
    if (text != (set ? u"Success" : u"a secret value")) {
        std::fputs("unexpected answer: ", stderr);
        // Works per UTF-16 unit, so a surrogate pair prints as two question marks.
        for (char16_t c : text) std::fputc(c < 0x80 ? static_cast<int>(c) : '?', stderr);
        std::fputc('\n', stderr);
        return 6;
    }
    return 0;
}
