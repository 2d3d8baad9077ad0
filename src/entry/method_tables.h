// The two process-wide method tables, created empty on first use and alive until unload.
// A processor's initialize fills them; afterwards they are only read, without a lock (the
// host calls initialize before any message).
//   methodTable():       handlers that take the arguments text.
//   recordMethodTable(): handlers that take the whole MessageRecord.
#pragma once

#include "base/native_string.h"
#include "entry/handler_table.h"

class MessageRecord;
struct MessageResult;

// A handler fills result and returns it; processor is the routing processor, or the
// entry's target object when one was registered. The arguments are valid for the call.
using MethodHandler = MessageResult& (*)(ProcessMessageManager& processor, MessageResult& result,
                                         NativeStringView arguments);
using RecordMethodHandler = MessageResult& (*)(ProcessMessageManager& processor,
                                               MessageResult& result, const MessageRecord& record);

using MethodTable = HandlerTable<MethodHandler>;
using RecordMethodTable = HandlerTable<RecordMethodHandler>;

namespace q7::entry {

MethodTable& methodTable();
RecordMethodTable& recordMethodTable();

}  // namespace q7::entry
