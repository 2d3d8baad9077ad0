#include "base/checked_conversion.h"

#include <new>
#include <stdexcept>

#include "base/utf.h"

namespace q7::base {
namespace {

// Converts into a fresh string and swaps it in only when the whole conversion succeeded.
template <typename Out, typename In>
ConversionStatus guarded(In in, Out& out, bool (*convert)(In, Out&)) noexcept {
    try {
        Out converted;
        if (!convert(in, converted))
            return ConversionStatus::Failed;
        out.swap(converted);
        return ConversionStatus::Ok;
    } catch (const std::bad_alloc&) {
        return ConversionStatus::NoMemory;
    } catch (const std::length_error&) {
        return ConversionStatus::NoMemory;
    }
}

}  // namespace

ConversionStatus checkedToUtf8(NativeStringView in, std::string& out) noexcept {
    return guarded<std::string, NativeStringView>(in, out, &q7::base::toUtf8);
}

ConversionStatus checkedToNative(std::string_view in, NativeString& out) noexcept {
    return guarded<NativeString, std::string_view>(in, out, &q7::base::toNative);
}

}  // namespace q7::base
