// MessageView: a message as the host handed it, read in place for the length of one call.
// Routing reads only the method name, the arguments and the target instance; the whole
// MessageRecord (a copy of every text) is made only when a handler asks for it, once.
// A view of a record the caller owns reads that record instead, with no copy.
#pragma once

#include <optional>

#include "base/native_string.h"
#include "entry/message_record.h"
#include "q7prefs/host_api.h"

class MessageView {
  public:
    // The caller has checked that the nine text pointers are not null; message outlives
    // the view.
    explicit MessageView(const HostMessage& message);
    explicit MessageView(const MessageRecord& record);
    MessageView(const MessageView&) = delete;
    MessageView& operator=(const MessageView&) = delete;

    NativeStringView methodName() const { return methodName_; }
    NativeStringView arguments() const { return arguments_; }
    NativeStringView targetInstanceId() const { return targetInstanceId_; }

    // The record the view was made of, or a copy of the host's message made on first use.
    const MessageRecord& record() const;

  private:
    const HostMessage* host_ = nullptr;
    const MessageRecord* given_ = nullptr;
    mutable std::optional<MessageRecord> copy_;
    NativeStringView methodName_;
    NativeStringView arguments_;
    NativeStringView targetInstanceId_;
};
