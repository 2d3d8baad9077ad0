#include "base/checked_conversion.h"

#include <new>
#include <stdexcept>

#include "base/utf.h"

namespace q7::conv {
namespace {

// Converts into a fresh string and swaps it in only when the whole conversion succeeded.
template <typename Out, typename In>
Status guarded(In in, Out& out, bool (*convert)(In, Out&)) noexcept {
    try {
        Out converted;
        if (!convert(in, converted))
            return Status::Failed;
        out.swap(converted);
        return Status::Ok;
    } catch (const std::bad_alloc&) {
        return Status::NoMemory;
    } catch (const std::length_error&) {
        return Status::NoMemory;
    }
}

}  // namespace

Status toUtf8(NativeStringView in, std::string& out) noexcept {
    return guarded<std::string, NativeStringView>(in, out, &q7::utf::toUtf8);
}

Status toNative(std::string_view in, NativeString& out) noexcept {
    return guarded<NativeString, std::string_view>(in, out, &q7::utf::toNative);
}

}  // namespace q7::conv
