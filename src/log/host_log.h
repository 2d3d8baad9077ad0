// The host's log callback: stored once by initialize, read by every host log call.
// hostLog passes the format and its arguments straight to the callback, as the host
// formats them itself; nothing is formatted here when no callback is set.
#pragma once

#include <atomic>
#include <cstdint>

#include "q7prefs/host_api.h"

namespace q7::log {

inline constexpr int32_t kTrace = 10;
inline constexpr int32_t kDebug = 20;
inline constexpr int32_t kInfo = 30;
inline constexpr int32_t kWarn = 40;
inline constexpr int32_t kError = 50;

inline constexpr char16_t kHostTag[] = u"Q7PrefsCoreExt";

// Host texts are UTF-16 on every target; only the host's name for the code unit differs
// (wchar_t on Windows). These see the same code units through the other type.
inline const q7_char* hostText(const char16_t* text) {
    return reinterpret_cast<const q7_char*>(text);
}
inline const char16_t* ownText(const q7_char* text) {
    return reinterpret_cast<const char16_t*>(text);
}

// The process-wide callback variable (null until initialize stores one).
std::atomic<HostLogCallback>& hostCallbackSlot();

inline void setHostCallback(HostLogCallback cb) {
    hostCallbackSlot().store(cb, std::memory_order_release);
}
inline HostLogCallback hostCallback() {
    return hostCallbackSlot().load(std::memory_order_acquire);
}

// One call of the host's log callback with the extension's tag and the given component.
template <typename... Args>
void hostLogWithComponent(int32_t level, const char16_t* component, const char16_t* format,
                          Args... args) {
    if (HostLogCallback cb = hostCallback()) {
        cb(level, hostText(kHostTag), hostText(component), hostText(u""), hostText(u""),
           hostText(format), args...);
    }
}

template <typename... Args>
void hostLog(int32_t level, const char16_t* format, Args... args) {
    hostLogWithComponent(level, u"", format, args...);
}

}  // namespace q7::log
