#include "session.h"

#include <iostream>
#include <utility>

#include "util/utf.h"

namespace prefshost {

Session::Session(ExtensionLibrary& library, SessionIdentity identity)
    : library_(library), identity_(std::move(identity)) {}

std::string Session::send(std::string_view methodName, std::string_view arguments) {
    const NativeString method = q7::utf::toNative(methodName);
    const NativeString args = q7::utf::toNative(arguments);
    const NativeString sourceId = q7::utf::toNative(identity_.appletId);
    const NativeString sourceVersion = q7::utf::toNative(identity_.appletVersion);
    const NativeString sourceInstance = q7::utf::toNative(identity_.instanceId);

    HostMessage message{};
    message.version = 2;
    message.targetKind = u"Core";
    message.targetAppletId = u"";
    message.targetAppletVersion = u"";
    message.targetInstanceId = u"";
    message.sourceAppletId = sourceId.c_str();
    message.sourceAppletVersion = sourceVersion.c_str();
    message.sourceInstanceId = sourceInstance.c_str();
    message.methodName = method.c_str();
    message.arguments = args.c_str();
    message.flag2 = 1;
    message.extraText = u"";

    ReleaseFn release = nullptr;
    const q7_char* answer = library_.processMessage(&message, &release);
    std::string text = answer ? q7::utf::toUtf8(answer) : std::string();
    if (release && !release(answer)) {
        std::cerr << "prefs-host: the release function returned false\n";
        failed_ = true;
    }
    const bool failure = text == "Failure" || text == "InvalidArguments";
    if (failure != failureExpected_)
        failed_ = true;
    return text;
}

void Session::print(std::string_view answer) {
    if (!oneLine_) {
        std::cout << answer << "\n";
        return;
    }
    std::string line;
    line.reserve(answer.size() + 1);
    for (char c : answer) {
        if (c == '\n') {
            line += "\\n";
        } else {
            line += c;
        }
    }
    std::cout << line << "\n";
}

std::string Session::sendAndPrint(std::string_view methodName, std::string_view arguments) {
    std::string answer = send(methodName, arguments);
    print(answer);
    return answer;
}

void Session::reportUsageError(std::string_view message) {
    std::cerr << "prefs-host: ";
    if (!location_.empty())
        std::cerr << location_ << ": ";
    std::cerr << message << "\n";
    usageError_ = true;
}

int Session::exitStatus() const {
    if (usageError_)
        return kExitUsage;
    return failed_ ? kExitFailure : kExitOk;
}

}  // namespace prefshost
