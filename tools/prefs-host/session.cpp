#include "session.h"

#include <cstdio>
#include <iostream>
#include <utility>

#include "base/utf.h"
#include "host_callbacks.h"
#include "store/value_cipher.h"

namespace prefshost {
namespace {

constexpr int kWarnLevel = 40;

bool isFailure(std::string_view answer) {
    return answer == "Failure" || answer == "InvalidArguments";
}

// The lines the extension logged for a failed answer: its "... failed: ..." reason, else
// whatever it logged at WARN or above.
std::vector<std::string> reasonsOf(const std::vector<LoggedLine>& lines) {
    std::vector<std::string> reasons;
    std::vector<std::string> warnings;
    for (const LoggedLine& line : lines) {
        if (line.level < kWarnLevel)
            continue;
        (line.message.find(" failed: ") != std::string::npos ? reasons : warnings)
            .push_back(line.message);
    }
    return reasons.empty() ? warnings : reasons;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

}  // namespace

Session::Session(ExtensionLibrary& library, SessionIdentity identity)
    : library_(library), identity_(std::move(identity)) {}

std::string Session::send(std::string_view methodName, std::string_view arguments) {
    // The conversion would quietly turn malformed bytes into U+FFFD: such a value would
    // be stored as other text than given.
    if (!q7::store::isPlainValueText(methodName) || !q7::store::isPlainValueText(arguments)) {
        reportUsageError("the request is not valid UTF-8 text (or holds a NUL); nothing was sent");
        sent_ = false;
        return {};
    }
    sent_ = true;
    {}
    const NativeString method = q7::base::toNative(methodName);
    const NativeString args = q7::base::toNative(arguments);
    const NativeString sourceId = q7::base::toNative(identity_.appletId);
    const NativeString sourceVersion = q7::base::toNative(identity_.appletVersion);
    const NativeString sourceInstance = q7::base::toNative(identity_.instanceId);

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
    std::string text;
    std::vector<LoggedLine> logged;
    {
        const HostLogCapture capture;
        const q7_char* answer = library_.processMessage(&message, &release);
        text = answer ? q7::base::toUtf8(answer) : std::string();
        if (release && !release(answer)) {
            std::cerr << "prefs-host: the release function returned false\n";
            failed_ = true;
        }
        logged = capture.lines();
    }
    for (const LoggedLine& line : logged) {
        if (line.message == "MethodNotFound") {
            std::cerr << "prefs-host: the extension has no method \"" << methodName << "\"\n";
            failed_ = true;
        }
    }
    const bool failure = isFailure(text);
    if (failure != failureExpected_)
        failed_ = true;
    if (failure && !failureExpected_) {
        const std::vector<std::string> reasons = reasonsOf(logged);
        if (reasons.empty())
            std::cerr << "prefs-host: " << methodName << " answered " << text
                      << "; the extension logged no reason\n";
        const std::string where = location_.empty() ? std::string() : location_ + ": ";
        for (const std::string& reason : reasons)
            std::cerr << "prefs-host: " << where << reason << "\n";
    }
    return text;
}

void Session::print(std::string_view answer) {
    if (format_ == AnswerFormat::kAsIs) {
        std::cout << answer << "\n";
        return;
    }
    if (format_ == AnswerFormat::kJson) {
        std::cout << jsonString(answer) << "\n";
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
    if (sent_)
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
    if (failed_)
        return kExitFailure;
    return notSet_ ? kExitNotSet : kExitOk;
}

}  // namespace prefshost
