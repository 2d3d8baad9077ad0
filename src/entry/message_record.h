// MessageRecord: the extension's own copy of a HostMessage. It owns its texts and a
// zero-filled HostMessage block that fillBlock() points at those texts just before the
// record is handed to the host. A copy gets the texts and flags, and a fresh block.
#pragma once

#include <cstdint>

#include "base/native_string.h"
#include "q7prefs/host_api.h"

class MessageRecord {
  public:
    MessageRecord();
    // Copies the nine texts and the flags; extraText only from version 2 on (null is empty).
    // The caller has checked that the nine text pointers are not null.
    explicit MessageRecord(const HostMessage& message);
    MessageRecord(const MessageRecord& other);
    MessageRecord& operator=(const MessageRecord& other);
    ~MessageRecord() = default;

    // Points the block at this record's texts (version 2) and returns it. The block is
    // valid until the record changes or goes.
    const HostMessage& fillBlock();
    const HostMessage& block() const { return block_; }

    NativeString targetKind = u"Invalid";
    NativeString targetAppletId;
    NativeString targetAppletVersion;
    NativeString targetInstanceId;
    NativeString sourceAppletId;
    NativeString sourceAppletVersion;
    NativeString sourceInstanceId;
    NativeString extraText;
    NativeString methodName;
    NativeString arguments;
    uint8_t flag1 = 0;
    uint8_t flag2 = 1;
    uint8_t flag3 = 0;
    uint8_t flag4 = 0;

  private:
    void copyContent(const MessageRecord& other);

    HostMessage block_{};
};
