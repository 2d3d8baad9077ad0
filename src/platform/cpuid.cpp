#include "platform/cpuid.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace q7::platform::cpuid {
namespace {

bool hardwareBrand(std::string& out) {
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned kFirstLeaf = 0x80000002u;
    constexpr unsigned kLastLeaf = 0x80000004u;
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr)) < kLastLeaf)
        return false;
    char brand[49] = {};
    for (unsigned leaf = kFirstLeaf; leaf <= kLastLeaf; ++leaf) {
        unsigned regs[4] = {};
        __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
        std::memcpy(brand + 16 * (leaf - kFirstLeaf), regs, sizeof regs);
    }
    out.assign(brand);
    return true;
#else
    (void)out;
    return false;
#endif
}

std::atomic<BrandSource> gSource{nullptr};

}  // namespace

bool processorBrand(std::string& out) {
    BrandSource source = gSource.load(std::memory_order_acquire);
    return source ? source(out) : hardwareBrand(out);
}

void setBrandSourceForTesting(BrandSource source) {
    gSource.store(source, std::memory_order_release);
}

}  // namespace q7::platform::cpuid
