// A host log callback for tests that records every call. It reads the arguments the
// formats of the entry layer take (%s and %ls wide texts, %d, %u, %lu) to build the
// message, and keeps the two detail texts that follow the "MethodNotFound" format.
// Header-only and free of the library's helpers, so the api tests can use it too.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "q7prefs/host_api.h"

namespace q7test {

struct HostLogLine {
    int32_t level = 0;
    std::u16string tag, component, text2, text3, format, message;
    std::vector<std::u16string> details;  // the texts after "MethodNotFound"
};

class HostLogRecorder {
  public:
    static void clear() {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
    }
    static std::vector<HostLogLine> snapshot() {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }

    static void callback(int32_t level, const q7_char* tag, const q7_char* component,
                         const q7_char* text2, const q7_char* text3, const q7_char* format, ...) {
        HostLogLine line;
        line.level = level;
        line.tag = orEmpty(tag);
        line.component = orEmpty(component);
        line.text2 = orEmpty(text2);
        line.text3 = orEmpty(text3);
        line.format = orEmpty(format);
        va_list args;
        va_start(args, format);
        line.message = render(line.format, args);
        if (line.format == u"MethodNotFound") {
            for (int i = 0; i < 2; ++i)
                line.details.push_back(orEmpty(va_arg(args, const q7_char*)));
        }
        va_end(args);
        std::lock_guard<std::mutex> lock(mutex());
        lines().push_back(std::move(line));
    }

  private:
    static std::u16string orEmpty(const q7_char* text) { return text ? text : u""; }

    static std::u16string number(unsigned long long value, bool negative) {
        std::u16string digits;
        do {
            digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
            value /= 10;
        } while (value);
        return negative ? u"-" + digits : digits;
    }

    static std::u16string render(const std::u16string& format, va_list& args) {
        std::u16string out;
        for (size_t i = 0; i < format.size(); ++i) {
            if (format[i] != u'%' || i + 1 == format.size()) {
                out += format[i];
                continue;
            }
            const std::u16string rest = format.substr(i + 1, 2);
            if (rest.rfind(u"ls", 0) == 0 || rest.rfind(u"lu", 0) == 0) {
                if (rest[1] == u's') {
                    out += orEmpty(va_arg(args, const q7_char*));
                } else {
                    out += number(va_arg(args, unsigned long), false);
                }
                i += 2;
            } else if (rest[0] == u's') {
                out += orEmpty(va_arg(args, const q7_char*));
                ++i;
            } else if (rest[0] == u'd') {
                const int v = va_arg(args, int);
                out += number(v < 0 ? 0ull - static_cast<unsigned long long>(v) : v, v < 0);
                ++i;
            } else if (rest[0] == u'u') {
                out += number(va_arg(args, unsigned), false);
                ++i;
            } else {
                out += format[++i];  // %% and anything the entry layer never passes
            }
        }
        return out;
    }

    static std::vector<HostLogLine>& lines() {
        static std::vector<HostLogLine> all;
        return all;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
};

}  // namespace q7test
