#include "base/utf.h"

#include <new>
#include <stdexcept>

namespace q7::base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void appendUtf16(NativeString& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    }
}

}  // namespace

bool toUtf8(NativeStringView in, std::string& out) {
    std::string result;
    result.resize(in.size());
    // ASCII runs are copied unit for unit; the general loop takes over at the first other unit.
    size_t i = 0;
    for (; i < in.size() && in[i] != 0 && in[i] < 0x80; ++i) result[i] = static_cast<char>(in[i]);
    result.resize(i);
    if (i < in.size() && in[i] != 0)
        result.reserve(in.size() + (in.size() - i) * 2);
    for (; i < in.size(); ++i) {
        char32_t u = in[i];
        if (u == 0)
            break;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00);
                ++i;
            } else {
                u = kReplacement;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            u = kReplacement;
        }
        appendUtf8(result, u);
    }
    out.swap(result);
    return true;
}

void appendNative(NativeString& out, std::string_view in) {
    const size_t start = out.size();
    out.resize(start + in.size());
    size_t i = 0;
    for (; i < in.size() && in[i] != 0 && static_cast<unsigned char>(in[i]) < 0x80; ++i) {
        out[start + i] = static_cast<char16_t>(in[i]);
    }
    out.resize(start + i);
    while (i < in.size()) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        if (b == 0)
            break;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= in.size() || (static_cast<unsigned char>(in[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(in[j]) & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(static_cast<char16_t>(kReplacement));
            i = j;  // resume at the first byte that did not fit
            continue;
        }
        appendUtf16(out, cp);
        i = j;
    }
}

bool toNative(std::string_view in, NativeString& out) {
    NativeString result;
    appendNative(result, in);
    out.swap(result);
    return true;
}

std::string toUtf8(NativeStringView in) {
    std::string out;
    toUtf8(in, out);
    return out;
}

NativeString toNative(std::string_view in) {
    NativeString out;
    toNative(in, out);
    return out;
}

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
    return guarded<std::string, NativeStringView>(in, out, &toUtf8);
}

ConversionStatus checkedToNative(std::string_view in, NativeString& out) noexcept {
    return guarded<NativeString, std::string_view>(in, out, &toNative);
}

size_t length(const char16_t* text) {
    if (!text)
        return 0;
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace q7::base
