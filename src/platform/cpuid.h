// The processor's brand text from the extended CPUID leaves 0x80000002..0x80000004, when the
// processor reports them. Tests replace the source (for example with one that reports no
// brand) so that results do not depend on the machine running them.
#pragma once

#include <string>

namespace q7::platform::cpuid {

// The 48-byte brand text up to its first zero byte. False (out untouched) when the extended
// leaves are not there.
bool processorBrand(std::string& out);

// Test seam: replaces the CPUID source; nullptr restores the processor's own.
using BrandSource = bool (*)(std::string& out);
void setBrandSourceForTesting(BrandSource source);

}  // namespace q7::platform::cpuid
