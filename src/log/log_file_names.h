// Names around the log file: verbosity marker names (the log's name with another
// extension) and the archive name of an old log ("Kordo 12-25-2026 22-05-09.log", then
// "Kordo 12-25-2026 22-05-09 (1).log" when that one is taken).
#pragma once

#include "base/native_string.h"
#include "platform/clock.h"

namespace vantu {

// fileName with the extension of its last component replaced (or added): ".trace".
NativeString replaceExtension(NativeStringView fileName, NativeStringView extension);

// The hidden name an archive is written under before it gets its archive name:
// "/tmp/Kordo.log" -> "/tmp/.Kordo.log.archiving".
NativeString workingArchiveName(NativeStringView path);

// path with " M-d-yyyy HH-mm-ss" inserted before the extension of its last component;
// a counter above 0 follows the stamp as " (counter)", for a name already taken.
NativeString archivedLogName(NativeStringView path, const q7::platform::LocalTime& time,
                             unsigned counter = 0);

}  // namespace vantu
