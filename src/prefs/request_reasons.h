// Why a preferences request was refused, said once at WARN through the host's log
// callback ("SetValue failed: the value is empty"), so that a host or a tool can show the
// reason beside the bare "Failure". Only failing requests pay for finding the reason.
#pragma once

#include "base/native_string.h"

namespace q7::prefs {

struct PrefsArguments;

// The first problem of a request whose required fields (PrefsField bits) are not all
// given: the document does not parse (with its line), holds text no name can carry, or a
// required field is empty.
NativeString missingArgumentReason(const NativeString& document, const PrefsArguments& args,
                                   unsigned required);

// Logs "<method> failed: <reason>" at WARN.
void logRequestFailure(const char16_t* method, NativeStringView reason);

}  // namespace q7::prefs
