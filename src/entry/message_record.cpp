#include "entry/message_record.h"

namespace {

constexpr int32_t kDefaultBlockVersion = 1;
constexpr int32_t kOutgoingVersion = 2;

const char16_t* orEmpty(const char16_t* text) {
    return text ? text : u"";
}

}  // namespace

MessageRecord::MessageRecord() {
    block_.version = kDefaultBlockVersion;
}

MessageRecord::MessageRecord(const MessageRecord& other) {
    copyContent(other);
}

MessageRecord& MessageRecord::operator=(const MessageRecord& other) {
    if (this != &other) {
        copyContent(other);
        block_ = HostMessage{};
    }
    return *this;
}

void MessageRecord::copyContent(const MessageRecord& other) {
    targetKind = other.targetKind;
    targetAppletId = other.targetAppletId;
    targetAppletVersion = other.targetAppletVersion;
    targetInstanceId = other.targetInstanceId;
    sourceAppletId = other.sourceAppletId;
    sourceAppletVersion = other.sourceAppletVersion;
    sourceInstanceId = other.sourceInstanceId;
    extraText = other.extraText;
    methodName = other.methodName;
    arguments = other.arguments;
    flag1 = other.flag1;
    flag2 = other.flag2;
    flag3 = other.flag3;
    flag4 = other.flag4;
}

MessageRecord::MessageRecord(const HostMessage& message) : MessageRecord() {
    targetKind = message.targetKind;
    targetAppletId = message.targetAppletId;
    targetAppletVersion = message.targetAppletVersion;
    targetInstanceId = message.targetInstanceId;
    sourceAppletId = message.sourceAppletId;
    sourceAppletVersion = message.sourceAppletVersion;
    sourceInstanceId = message.sourceInstanceId;
    methodName = message.methodName;
    arguments = message.arguments;
    flag1 = message.flag1;
    flag2 = message.flag2;
    flag3 = message.flag3;
    flag4 = message.flag4;
    // Older hosts' records end before extraText: the field may hold anything.
    if (message.version >= kOutgoingVersion)
        extraText = orEmpty(message.extraText);
}

const HostMessage& MessageRecord::fillBlock() {
    block_.version = kOutgoingVersion;
    block_.targetKind = targetKind.c_str();
    block_.targetAppletId = targetAppletId.c_str();
    block_.targetAppletVersion = targetAppletVersion.c_str();
    block_.targetInstanceId = targetInstanceId.c_str();
    block_.sourceAppletId = sourceAppletId.c_str();
    block_.sourceAppletVersion = sourceAppletVersion.c_str();
    block_.sourceInstanceId = sourceInstanceId.c_str();
    block_.methodName = methodName.c_str();
    block_.arguments = arguments.c_str();
    block_.flag1 = flag1;
    block_.flag2 = flag2;
    block_.flag3 = flag3;
    block_.extraText = extraText.c_str();
    block_.flag4 = flag4;
    return block_;
}
