#include "util/text_conversions.h"

#include "base/utf.h"
#include "log/print.h"
#include "platform/last_error.h"

namespace Utilities {
namespace {

// Message hooks for the file logger (print family, tag "Utilities"). Each comment gives
// the level and the exact text; "\n" is a line feed at the end of the text.

// INFO "Failed to convert wide path to multibyte::%d \n" with the last OS error.
void reportWideToMultiByteFailure([[maybe_unused]] int lastError) {
    q7::log::infoW(fileLogger(), u"Utilities", u"Failed to convert wide path to multibyte::%d \n",
                   lastError);
}

// FATAL "Error allocating memory\n" (multiByteToWide and charArrayToWide).
void reportAllocationFailure() {
    q7::log::fatalW(fileLogger(), u"Utilities", u"Error allocating memory\n");
}

// INFO "Failed to convert multibyte to wide :%d\n" with the last OS error.
void reportMultiByteToWideFailure([[maybe_unused]] int lastError) {
    q7::log::infoW(fileLogger(), u"Utilities", u"Failed to convert multibyte to wide :%d\n",
                   lastError);
}

// WARN "Input Array is null, can't convert \n"
void reportNullInputArray() {
    q7::log::warnW(fileLogger(), u"Utilities", u"Input Array is null, can't convert \n");
}

// INFO "Failed to convert multibyte to wide \n"
void reportCharArrayConversionFailure() {
    q7::log::infoW(fileLogger(), u"Utilities", u"Failed to convert multibyte to wide \n");
}

// The narrow-to-wide conversion of multiByteToWide and charArrayToWide: running out of
// memory has its own message, any other failure the caller's.
bool toNativeReporting(std::string_view in, NativeString& out, void (*reportFailure)()) {
    switch (q7::base::checkedToNative(in, out)) {
        case q7::base::ConversionStatus::Ok:
            return true;
        case q7::base::ConversionStatus::NoMemory:
            reportAllocationFailure();
            return false;
        case q7::base::ConversionStatus::Failed:
            break;
    }
    reportFailure();
    return false;
}

}  // namespace

bool wideToMultiByte(const NativeString& in, std::string& out) {
    if (q7::base::checkedToUtf8(in, out) == q7::base::ConversionStatus::Ok)
        return true;
    // This family has one message for every failure, running out of memory included.
    reportWideToMultiByteFailure(q7::platform::lastError());
    return false;
}

bool multiByteToWide(const std::string& in, NativeString& out) {
    return toNativeReporting(in, out,
                             [] { reportMultiByteToWideFailure(q7::platform::lastError()); });
}

bool charArrayToWide(const char* maybeNull, NativeString& out) {
    if (!maybeNull) {
        reportNullInputArray();
        return false;
    }
    return toNativeReporting(maybeNull, out, &reportCharArrayConversionFailure);
}

}  // namespace Utilities
