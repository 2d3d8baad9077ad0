// MessageResult: a handler's answer. Exactly one of the two is meaningful: staticText for a
// fixed answer (the host gets it as is, nothing to release), else the computed text.
#pragma once

#include <utility>

#include "base/native_string.h"

// The fixed answers of the extension. inline constexpr gives each one address everywhere.
inline constexpr char16_t kAnswerSuccess[] = u"Success";
inline constexpr char16_t kAnswerFailure[] = u"Failure";
inline constexpr char16_t kAnswerInvalidArguments[] = u"InvalidArguments";
inline constexpr char16_t kAnswerEmptyOutput[] = u"<output/>";
inline constexpr char16_t kAnswerEmpty[] = u"";

struct MessageResult {
    NativeString text;
    const char16_t* staticText = nullptr;  // null when the answer is text

    void setStatic(const char16_t* fixed) {
        text.clear();
        staticText = fixed;
    }
    void setText(NativeString computed) {
        text = std::move(computed);
        staticText = nullptr;
    }
};
