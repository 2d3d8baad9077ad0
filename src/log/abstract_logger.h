// vantu::AbstractLogger: the logging interface of the system, sixteen operations in slot
// order. Narrow forms take UTF-8 texts, wide forms UTF-16; formats are printf-style.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace vantu {

class AbstractLogger {
  public:
    virtual ~AbstractLogger() = default;

    virtual void trace(const char* format, ...) = 0;
    virtual void trace(const char16_t* format, ...) = 0;
    virtual void debug(const char* format, ...) = 0;
    virtual void debug(const char16_t* format, ...) = 0;
    virtual void info(const char* format, ...) = 0;
    virtual void info(const char16_t* format, ...) = 0;
    virtual void warn(const char* context1, const char* format, ...) = 0;
    virtual void warn(const char16_t* context1, const char16_t* format, ...) = 0;
    virtual void error(const char* context1, const char* format, ...) = 0;
    virtual void error(const char16_t* context1, const char16_t* format, ...) = 0;
    virtual void fatal(const char* context1, const char* format, ...) = 0;
    virtual void fatal(const char16_t* context1, const char16_t* format, ...) = 0;
    virtual void log(int32_t level, const char* context1, const char* context2, const char* format,
                     ...) = 0;
    virtual void log(int32_t level, const char16_t* context1, const char16_t* context2,
                     const char16_t* format, ...) = 0;
    virtual void vlog(int32_t level, const char* context1, const char* context2, const char* format,
                      va_list args) = 0;
    virtual void vlog(int32_t level, const char16_t* context1, const char16_t* context2,
                      const char16_t* format, va_list args) = 0;
};

}  // namespace vantu
