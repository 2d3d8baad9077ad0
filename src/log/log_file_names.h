// Names around the log file: verbosity marker names (the log's name with another
// extension) and the archive name of an old log ("Kordo 12-25-2026 22-05-09.log").
#pragma once

#include "platform/clock.h"
#include "util/native_string.h"

namespace vantu {

// fileName with the extension of its last component replaced (or added): ".trace".
NativeString replaceExtension(NativeStringView fileName, NativeStringView extension);

// path with " M-d-yyyy HH-mm-ss" inserted before the extension of its last component.
NativeString archivedLogName(NativeStringView path, const q7::platform::LocalTime& time);

}  // namespace vantu
