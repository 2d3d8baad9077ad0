#include "util/string_utils.h"

#include <cerrno>

#include "base/utf.h"
#include "log/utility_log.h"
#include "platform/last_error.h"

namespace StringUtils {
namespace {

constexpr char16_t kTag[] = u"StringUtils";

// The two messages of one direction.
struct Texts {
    const char16_t* noMemory;
    const char16_t* failed;  // takes the last OS error
};

constexpr Texts kToUtf8{u"Error allocating memory while converting Native string to UTF8 string",
                        u"Failed to convert WideCharToMultiByte. ErrorCode::%d"};
constexpr Texts kToNative{u"Error allocating memory while converting UTF8 string to Native string",
                          u"Failed to convert MultiByteToWideChar. ErrorCode::%d"};

// Turns a conversion status into the result, reporting a failure.
bool finish(q7::base::ConversionStatus status, vantu::AbstractLogger* logger, const Texts& texts) {
    switch (status) {
        case q7::base::ConversionStatus::Ok:
            return true;
        case q7::base::ConversionStatus::NoMemory:
            q7::log::utilityLog(logger, q7::log::kWarn, kTag, texts.noMemory);
            return false;
        case q7::base::ConversionStatus::Failed:
            break;
    }
    q7::log::utilityLog(logger, q7::log::kWarn, kTag, texts.failed, q7::platform::lastError());
    return false;
}

}  // namespace

bool nativeToUTF8(const NativeString& in, std::string& out, vantu::AbstractLogger* logger) {
    return finish(q7::base::checkedToUtf8(in, out), logger, kToUtf8);
}

bool utf8ToNative(const char* in, NativeString& out) {
    if (!in) {
        // What the platform conversion answers for an absent text.
        q7::platform::setLastCause(EINVAL);
        return finish(q7::base::ConversionStatus::Failed, nullptr, kToNative);
    }
    return finish(q7::base::checkedToNative(in, out), nullptr, kToNative);
}

}  // namespace StringUtils
