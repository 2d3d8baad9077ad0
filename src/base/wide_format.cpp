#include "base/wide_format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/utf.h"

namespace q7::base {
namespace {

// Appends to a bounded buffer or to a string; one sink type for both entry points.
class Sink {
  public:
    Sink(char16_t* buf, size_t capacity) : buf_(buf), cap_(capacity) {}
    explicit Sink(NativeString* out) : out_(out) {}

    void put(char16_t c) {
        if (out_) {
            out_->push_back(c);
        } else if (cap_ > 0 && len_ + 1 < cap_) {
            buf_[len_++] = c;
        }
    }
    void put(const char16_t* s, size_t n) {
        for (size_t i = 0; i < n; ++i) put(s[i]);
    }
    void putAscii(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) put(static_cast<char16_t>(static_cast<unsigned char>(s[i])));
    }
    void padTo(size_t have, int width, char16_t fill) {
        for (size_t i = have; width > 0 && i < static_cast<size_t>(width); ++i) put(fill);
    }
    size_t finish() {
        if (out_)
            return out_->size();
        if (cap_ > 0)
            buf_[len_] = 0;
        return len_;
    }

  private:
    char16_t* buf_ = nullptr;
    size_t cap_ = 0;
    size_t len_ = 0;
    NativeString* out_ = nullptr;
};

struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = -1;
    int precision = -1;
    int length = 0;  // 0 none, 'h', 'l', 'L' (ll), 'z'
};

void putString(Sink& sink, const Directive& directive, const char16_t* s) {
    static const char16_t kNull[] = u"(null)";
    if (!s)
        s = kNull;
    size_t n = 0;
    while (s[n] && (directive.precision < 0 || n < static_cast<size_t>(directive.precision))) ++n;
    if (!directive.left)
        sink.padTo(n, directive.width, u' ');
    sink.put(s, n);
    if (directive.left)
        sink.padTo(n, directive.width, u' ');
}

// Integers and pointers go through the C library with an ASCII directive, then widen.
void putNumber(Sink& sink, const Directive& directive, char conv, va_list& args) {
    char f[32];
    size_t k = 0;
    f[k++] = '%';
    if (directive.left)
        f[k++] = '-';
    if (directive.plus)
        f[k++] = '+';
    if (directive.space)
        f[k++] = ' ';
    if (directive.alt)
        f[k++] = '#';
    if (directive.zero)
        f[k++] = '0';
    f[k++] = '*';
    f[k++] = '.';
    f[k++] = '*';
    char text[128];
    int n = 0;
    const int width = directive.width < 0 ? 0 : directive.width;
    const int precision = directive.precision;
    if (conv == 'p') {
        f[k++] = 'p';
        f[k] = 0;
        n = std::snprintf(text, sizeof text, f, width, precision, va_arg(args, void*));
    } else {
        const bool isSigned = conv == 'd' || conv == 'i';
        f[k++] = 'j';
        f[k++] = conv == 'i' ? 'd' : conv;
        f[k] = 0;
        if (isSigned) {
            intmax_t v = 0;
            switch (directive.length) {
                case 'l':
                    v = va_arg(args, long);
                    break;
                case 'L':
                    v = va_arg(args, long long);
                    break;
                case 'z':
                    v = static_cast<intmax_t>(va_arg(args, ptrdiff_t));
                    break;
                case 'h':
                    v = static_cast<short>(va_arg(args, int));
                    break;
                default:
                    v = va_arg(args, int);
                    break;
            }
            n = std::snprintf(text, sizeof text, f, width, precision, v);
        } else {
            uintmax_t v = 0;
            switch (directive.length) {
                case 'l':
                    v = va_arg(args, unsigned long);
                    break;
                case 'L':
                    v = va_arg(args, unsigned long long);
                    break;
                case 'z':
                    v = va_arg(args, size_t);
                    break;
                case 'h':
                    v = static_cast<unsigned short>(va_arg(args, unsigned));
                    break;
                default:
                    v = va_arg(args, unsigned);
                    break;
            }
            n = std::snprintf(text, sizeof text, f, width, precision, v);
        }
    }
    if (n > 0)
        sink.putAscii(text, std::min(static_cast<size_t>(n), sizeof text - 1));
}

size_t run(Sink& sink, const char16_t* format, va_list args) {
    if (!format)
        return sink.finish();
    va_list ap;
    va_copy(ap, args);
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            sink.put(*p);
            continue;
        }
        const char16_t* start = p++;
        Directive directive;
        for (;; ++p) {
            if (*p == u'-')
                directive.left = true;
            else if (*p == u'+')
                directive.plus = true;
            else if (*p == u' ')
                directive.space = true;
            else if (*p == u'#')
                directive.alt = true;
            else if (*p == u'0')
                directive.zero = true;
            else
                break;
        }
        if (*p == u'*') {
            directive.width = va_arg(ap, int);
            if (directive.width < 0)
                directive.left = true, directive.width = -directive.width;
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9')
                directive.width = (directive.width < 0 ? 0 : directive.width * 10) + (*p++ - u'0');
        }
        if (*p == u'.') {
            ++p;
            directive.precision = 0;
            if (*p == u'*') {
                directive.precision = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9')
                    directive.precision = directive.precision * 10 + (*p++ - u'0');
            }
        }
        if (*p == u'h') {
            directive.length = 'h', ++p;
        } else if (*p == u'l') {
            ++p;
            directive.length = 'l';
            if (*p == u'l')
                directive.length = 'L', ++p;
        } else if (*p == u'z') {
            directive.length = 'z', ++p;
        }
        switch (*p) {
            case u'%':
                sink.put(u'%');
                break;
            case u's':
                if (directive.length == 'h') {
                    const char* s = va_arg(ap, const char*);
                    const NativeString w = s ? base::toNative(s) : NativeString(u"(null)");
                    Directive plain = directive;
                    putString(sink, plain, w.c_str());
                } else {
                    putString(sink, directive, va_arg(ap, const char16_t*));
                }
                break;
            case u'c': {
                const char16_t c[2] = {static_cast<char16_t>(va_arg(ap, int)), 0};
                Directive one = directive;
                one.precision = -1;
                if (!one.left)
                    sink.padTo(1, one.width, u' ');
                sink.put(c[0]);
                if (one.left)
                    sink.padTo(1, one.width, u' ');
                break;
            }
            case u'd':
            case u'i':
            case u'u':
            case u'x':
            case u'X':
            case u'o':
            case u'p':
                putNumber(sink, directive, static_cast<char>(*p), ap);
                break;
            case 0:
                // A lone '%' at the end is written as it stands.
                sink.put(start, static_cast<size_t>(p - start));
                va_end(ap);
                return sink.finish();
            default:
                // Unknown conversions are written as they stand, consuming nothing.
                sink.put(start, static_cast<size_t>(p - start + 1));
                break;
        }
    }
    va_end(ap);
    return sink.finish();
}

}  // namespace

size_t formatWide(char16_t* buf, size_t capacity, const char16_t* format, va_list args) {
    Sink sink(buf, capacity);
    return run(sink, format, args);
}

NativeString vformatWideString(const char16_t* format, va_list args) {
    NativeString out;
    Sink sink(&out);
    run(sink, format, args);
    return out;
}

NativeString formatWideString(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    NativeString out = vformatWideString(format, args);
    va_end(args);
    return out;
}

}  // namespace q7::base
