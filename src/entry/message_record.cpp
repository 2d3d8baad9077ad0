#include "entry/message_record.h"

#include "log/host_log.h"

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
    targetKind = q7::log::ownText(message.targetKind);
    targetAppletId = q7::log::ownText(message.targetAppletId);
    targetAppletVersion = q7::log::ownText(message.targetAppletVersion);
    targetInstanceId = q7::log::ownText(message.targetInstanceId);
    sourceAppletId = q7::log::ownText(message.sourceAppletId);
    sourceAppletVersion = q7::log::ownText(message.sourceAppletVersion);
    sourceInstanceId = q7::log::ownText(message.sourceInstanceId);
    methodName = q7::log::ownText(message.methodName);
    arguments = q7::log::ownText(message.arguments);
    flag1 = message.flag1;
    flag2 = message.flag2;
    flag3 = message.flag3;
    flag4 = message.flag4;
    // Older hosts' records end before extraText: the field may hold anything.
    if (message.version >= kOutgoingVersion)
        extraText = orEmpty(q7::log::ownText(message.extraText));
}

const HostMessage& MessageRecord::fillBlock() {
    block_.version = kOutgoingVersion;
    block_.targetKind = q7::log::hostText(targetKind.c_str());
    block_.targetAppletId = q7::log::hostText(targetAppletId.c_str());
    block_.targetAppletVersion = q7::log::hostText(targetAppletVersion.c_str());
    block_.targetInstanceId = q7::log::hostText(targetInstanceId.c_str());
    block_.sourceAppletId = q7::log::hostText(sourceAppletId.c_str());
    block_.sourceAppletVersion = q7::log::hostText(sourceAppletVersion.c_str());
    block_.sourceInstanceId = q7::log::hostText(sourceInstanceId.c_str());
    block_.methodName = q7::log::hostText(methodName.c_str());
    block_.arguments = q7::log::hostText(arguments.c_str());
    block_.flag1 = flag1;
    block_.flag2 = flag2;
    block_.flag3 = flag3;
    block_.extraText = q7::log::hostText(extraText.c_str());
    block_.flag4 = flag4;
    return block_;
}
