// The handlers of "ListKeys" and "RemoveValue", registered beside the other preference
// methods, with their argument and answer rules.
//   ListKeys (appID, global, encrypted): the keys the owner's file (or the secure store)
//     holds, no values: "<keys><key>a</key><key>b</key></keys>", keys in order, each
//     XML-escaped ("<keys></keys>" for none).
//   RemoveValue (appID, key, global, encrypted): "Success" once the key is in neither the
//     cache nor the owner's file (or the store), also when it was not there.
// Both answer "Failure" with a logged reason when appID (or key) is empty, when a
// person's keys are asked for before SetPersonGuid (a removal is never queued: it would
// act later on values the person may have set meanwhile), or when the file or store fails.
#pragma once

#include <string>
#include <vector>
#include "entry/message_result.h"
#include "entry/process_message_manager.h"

#include "base/native_string.h"

namespace q7::prefs {

MessageResult& handleListKeys(ProcessMessageManager&, MessageResult& result,
                              NativeStringView arguments);
MessageResult& handleRemoveValue(ProcessMessageManager&, MessageResult& result,
                                 NativeStringView arguments);

// The ListKeys answer of keys.
NativeString keyListDocument(const std::vector<NativeString>& keys);

}  // namespace q7::prefs
