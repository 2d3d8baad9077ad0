// The process-wide diskSerialList: serial numbers of the machine's disk drives, in the order
// the drive query returns them. It is filled once, by whichever query runs first while it is
// empty, only grows and is never cleared. Readers get copies.
#pragma once

#include <vector>

#include "base/native_string.h"

namespace q7::identity {

// Queries the fixed drives (usb false) or the USB drives (usb true) and appends every serial
// reported as text, unchanged (leading blanks kept). True when the list holds serials
// afterwards; a list that already holds serials is left as it is and gives true at once.
bool getHardDiskSerialNumber(bool usb);

std::vector<NativeString> diskSerialList();
bool diskSerialListEmpty();

}  // namespace q7::identity
