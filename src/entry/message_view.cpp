#include "entry/message_view.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "log/host_log.h"

namespace {

// Eight UTF-16 units as one value, compared lane by lane; compilers without a vector unit
// make it a loop. The vector stays inside: passed by value it would depend on the target's
// calling convention.
typedef uint16_t UnitLanes __attribute__((vector_size(16)));

// The eight units of the aligned block as two words, four lanes each: a lane is all ones
// where the unit is a NUL.
struct NulLanes {
    uint64_t low;
    uint64_t high;
};
__attribute__((no_sanitize("address"))) inline NulLanes nulLanes(const char16_t* block) {
    UnitLanes units;
    std::memcpy(&units, __builtin_assume_aligned(block, 16), sizeof units);
    const UnitLanes nul = (UnitLanes)(units == 0);
    NulLanes lanes;
    std::memcpy(&lanes.low, &nul, sizeof lanes.low);
    std::memcpy(&lanes.high, reinterpret_cast<const char*>(&nul) + 8, sizeof lanes.high);
    return lanes;
}

// The first NUL's lane, or 8 when there is none.
inline size_t firstNul(const NulLanes& lanes) {
    if (lanes.low != 0)
        return static_cast<size_t>(std::countr_zero(lanes.low)) / 16;
    if (lanes.high != 0)
        return 4 + static_cast<size_t>(std::countr_zero(lanes.high)) / 16;
    return 8;
}

// The host's NUL-terminated text, measured eight units a step: the arguments are the one
// long text of a message and routing measures them on every call. Each step reads an
// aligned block of sixteen bytes, which never crosses a page: where the text does not
// fill the block (before its start, past its terminator) the bytes read are mapped, and
// the lanes they make are never used. The address sanitizer would take those bytes for a
// read outside the host's buffer, so this function and its loads alone are not
// instrumented.
__attribute__((no_sanitize("address"))) NativeStringView measured(const q7_char* hostText) {
    const char16_t* text = q7::log::ownText(hostText);
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    static_assert(std::endian::native == std::endian::little, "lanes are read in unit order");
    if (address % alignof(char16_t) != 0)
        return NativeStringView(text);  // not a unit array's address: one unit at a time
    const size_t before = (address % 16) / sizeof(char16_t);  // lanes ahead of the text
    NulLanes lanes = nulLanes(reinterpret_cast<const char16_t*>(address - address % 16));
    if (before < 4) {
        lanes.low &= ~uint64_t{0} << (16 * before);
    } else {
        lanes.low = 0;
        lanes.high &= ~uint64_t{0} << (16 * (before - 4));
    }
    size_t lane = firstNul(lanes);
    if (lane < 8)
        return NativeStringView(text, lane - before);
    for (size_t n = 8 - before;; n += 8) {
        if ((lane = firstNul(nulLanes(text + n))) < 8)
            return NativeStringView(text, n + lane);
    }
}

}  // namespace

MessageView::MessageView(const HostMessage& message)
    : host_(&message),
      methodName_(measured(message.methodName)),
      arguments_(measured(message.arguments)),
      targetInstanceId_(measured(message.targetInstanceId)) {}

MessageView::MessageView(const MessageRecord& record)
    : given_(&record),
      methodName_(record.methodName),
      arguments_(record.arguments),
      targetInstanceId_(record.targetInstanceId) {}

const MessageRecord& MessageView::record() const {
    if (given_)
        return *given_;
    if (!copy_)
        copy_.emplace(*host_);
    return *copy_;
}
