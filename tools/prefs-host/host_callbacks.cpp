#include "host_callbacks.h"

#include <algorithm>
#include <cstdarg>
#include <iostream>

#include "base/utf.h"
#include "base/wide_format.h"
#include "xml_text.h"

namespace {

prefshost::HostCallbackSettings gSettings;
NativeString gRelationReply;  // built once from the settings
size_t gUnreleased = 0;
std::vector<prefshost::LoggedLine>* gCapture = nullptr;

std::string utf8(const q7_char* text) {
    return text ? q7::base::toUtf8(text) : std::string();
}

void printOutgoing(const HostMessage& m) {
    std::cerr << "send " << utf8(m.targetKind) << " " << utf8(m.methodName)
              << " target=" << utf8(m.targetAppletId) << ":" << utf8(m.targetAppletVersion)
              << " source=" << utf8(m.sourceAppletId) << ":" << utf8(m.sourceAppletVersion) << ":"
              << utf8(m.sourceInstanceId) << " flag1=" << int(m.flag1)
              << " arguments=" << utf8(m.arguments) << "\n";
}

const q7_char* allocatedCopy(const NativeString& text) {
    auto* copy = new q7_char[text.size() + 1];
    std::copy_n(text.c_str(), text.size() + 1, copy);
    ++gUnreleased;
    return copy;
}

}  // namespace

// The extension calls these as C functions.
extern "C" {

static bool releaseReply(const q7_char* text) {
    if (!text)
        return true;
    delete[] text;
    if (gUnreleased > 0)
        --gUnreleased;
    return true;
}

static void hostLog(int32_t level, const q7_char* tag, const q7_char* component, const q7_char*,
                    const q7_char*, const q7_char* format, ...) {
    if (!gSettings.verbose && !gCapture)
        return;
    NativeString message;
    if (format) {
        va_list args;
        va_start(args, format);
        message = q7::base::vformatWideString(format, args);
        va_end(args);
    }
    if (gCapture)
        gCapture->push_back({level, q7::base::toUtf8(message)});
    if (gSettings.verbose) {
        std::cerr << level << " " << utf8(tag) << " " << utf8(component) << ": "
                  << q7::base::toUtf8(message) << "\n";
    }
}

static const q7_char* hostSend(const HostMessage* message, ReleaseFn* releaseOut) {
    if (releaseOut)
        *releaseOut = nullptr;
    if (!message)
        return nullptr;
    if (gSettings.verbose)
        printOutgoing(*message);
    const bool relation =
        message->methodName && NativeStringView(message->methodName) == u"GetAppletRelation";
    if (!relation || !gSettings.hasRelative || !releaseOut)
        return u"";
    *releaseOut = &releaseReply;
    return allocatedCopy(gRelationReply);
}

}  // extern "C"

namespace prefshost {

void configureHostCallbacks(const HostCallbackSettings& settings) {
    gSettings = settings;
    gRelationReply = q7::base::toNative(
        "<relation>" + xmlElement("relative_name", settings.relativeName) +
        xmlElement("relative_version", settings.relativeVersion) + "</relation>");
}

HostInitRecord hostInitRecord() {
    HostInitRecord record{};
    record.sendCallback = &hostSend;
    record.logCallback = &hostLog;
    return record;
}

size_t unreleasedReplies() {
    return gUnreleased;
}

HostLogCapture::HostLogCapture() : outer_(gCapture) {
    gCapture = &lines_;
}

HostLogCapture::~HostLogCapture() {
    if (outer_)
        outer_->insert(outer_->end(), lines_.begin(), lines_.end());
    gCapture = outer_;
}

}  // namespace prefshost
