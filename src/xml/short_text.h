// Conversions of the short texts on the query path (queries and node values): ASCII text,
// the usual case, is narrowed or widened in place without a heap allocation; any other
// text goes through q7::base. Both end at the first NUL, as every conversion does.
#pragma once

#include <string>
#include <string_view>

#include "base/native_string.h"

namespace q7::xml {

// The NUL-terminated UTF-8 form of a query.
class Utf8Query {
  public:
    explicit Utf8Query(NativeStringView query);
    Utf8Query(const Utf8Query&) = delete;
    Utf8Query& operator=(const Utf8Query&) = delete;
    const char* c_str() const { return text_; }

  private:
    char small_[128];
    std::string large_;
    const char* text_ = small_;
};

// Assigns the UTF-16 form of utf8 to out, reusing out's storage.
void assignNative(std::string_view utf8, NativeString& out);
// The same for a NUL-terminated text, measured in the same pass when it is ASCII.
void assignNative(const char* utf8, NativeString& out);

}  // namespace q7::xml
