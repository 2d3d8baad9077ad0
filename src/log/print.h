// The file logger's print family: eleven functions, narrow and wide, TRACE to FATAL
// (no narrow FATAL). Each returns at once when its level is not enabled; otherwise it
// formats into a 1023-unit buffer and dispatches under the print lock.
// fileLogger() is the process-wide Logger, created on first use.
#pragma once

class Logger;

Logger& fileLogger();

namespace q7::log {

void traceA(Logger& logger, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void debugA(Logger& logger, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void infoA(Logger& logger, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void warnA(Logger& logger, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void errorA(Logger& logger, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void traceW(Logger& logger, const char16_t* tag, const char16_t* format, ...);
void debugW(Logger& logger, const char16_t* tag, const char16_t* format, ...);
void infoW(Logger& logger, const char16_t* tag, const char16_t* format, ...);
void warnW(Logger& logger, const char16_t* tag, const char16_t* format, ...);
void errorW(Logger& logger, const char16_t* tag, const char16_t* format, ...);
void fatalW(Logger& logger, const char16_t* tag, const char16_t* format, ...);

}  // namespace q7::log
