#include "entry/message_view.h"

#include "log/host_log.h"

namespace {

// The host's NUL-terminated text, measured four units a step: the arguments are the one
// long text of a message and routing measures them on every call.
NativeStringView measured(const q7_char* hostText) {
    const char16_t* text = q7::log::ownText(hostText);
    size_t n = 0;
    for (;; n += 4) {
        if (text[n] == 0)
            break;
        if (text[n + 1] == 0)
            return NativeStringView(text, n + 1);
        if (text[n + 2] == 0)
            return NativeStringView(text, n + 2);
        if (text[n + 3] == 0)
            return NativeStringView(text, n + 3);
    }
    return NativeStringView(text, n);
}

}  // namespace

MessageView::MessageView(const HostMessage& message)
    : host_(&message),
      methodName_(measured(message.methodName)),
      arguments_(measured(message.arguments)),
      targetInstanceId_(measured(message.targetInstanceId)) {}

MessageView::MessageView(const MessageRecord& record)
    : given_(&record),
      methodName_(record.methodName),
      arguments_(record.arguments),
      targetInstanceId_(record.targetInstanceId) {}

const MessageRecord& MessageView::record() const {
    if (given_)
        return *given_;
    if (!copy_)
        copy_.emplace(*host_);
    return *copy_;
}
