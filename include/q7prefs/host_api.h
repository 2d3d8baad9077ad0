/* The host interface of the preferences extension: the records a host passes in,
 * the callbacks it hands over and the three exported functions. Texts are UTF-16,
 * zero-terminated, owned by their sender and valid only during the call. */
#ifndef Q7PREFS_HOST_API_H
#define Q7PREFS_HOST_API_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The one character type of the interface: 16-bit UTF-16 code units. A Windows host sees
 * wchar_t; one that keeps its texts as char16_t defines Q7_HOST_CHAR16 (the same code
 * units and layout, so the same library serves both). */
#if defined(_WIN32) && !defined(Q7_HOST_CHAR16)
typedef wchar_t q7_char;
#else
typedef char16_t q7_char;
#endif

/* Frees an answer that the extension allocated; always returns true. */
typedef bool (*ReleaseFn)(const q7_char* text);

/* One message, in either direction. On a 32-bit build the layout is exactly 52 bytes. */
typedef struct HostMessage {
    int32_t version; /* 2 in records the extension builds; extraText is read only from 2 on */
    const q7_char* targetKind;
    const q7_char* targetAppletId;
    const q7_char* targetAppletVersion;
    const q7_char* targetInstanceId;
    const q7_char* sourceAppletId;
    const q7_char* sourceAppletVersion;
    const q7_char* sourceInstanceId;
    const q7_char* methodName;
    const q7_char* arguments; /* an XML document as text */
    uint8_t flag1;
    uint8_t flag2;
    uint8_t flag3;
    const q7_char* extraText;
    uint8_t flag4;
} HostMessage;

/* The host's send function: returns the reply (or null) and may set a release function
 * that the extension calls once with the reply. */
typedef const q7_char* (*HostSendCallback)(const HostMessage* message, ReleaseFn* releaseOut);

/* The host's log function: level, tag, component, two further texts, a printf-style
 * wide format (%s takes a wide string) and its arguments. */
typedef void (*HostLogCallback)(int32_t level, const q7_char* tag, const q7_char* component,
                                const q7_char* text2, const q7_char* text3, const q7_char* format,
                                ...);

typedef struct HostInitRecord {
    uintptr_t reserved; /* host-defined, not read */
    HostSendCallback sendCallback;
    HostLogCallback logCallback;
    uintptr_t hostValue1; /* opaque, kept but not interpreted */
    uintptr_t hostValue2;
} HostInitRecord;

#if defined(__cplusplus) && (UINTPTR_MAX == 0xFFFFFFFFu)
static_assert(sizeof(HostMessage) == 52, "HostMessage is 52 bytes");
static_assert(offsetof(HostMessage, targetKind) == 4, "targetKind at 4");
static_assert(offsetof(HostMessage, targetInstanceId) == 16, "targetInstanceId at 16");
static_assert(offsetof(HostMessage, methodName) == 32, "methodName at 32");
static_assert(offsetof(HostMessage, arguments) == 36, "arguments at 36");
static_assert(offsetof(HostMessage, flag1) == 40, "flag1 at 40");
static_assert(offsetof(HostMessage, flag3) == 42, "flag3 at 42");
static_assert(offsetof(HostMessage, extraText) == 44, "extraText at 44");
static_assert(offsetof(HostMessage, flag4) == 48, "flag4 at 48");
static_assert(offsetof(HostInitRecord, sendCallback) == 4, "sendCallback at 4");
static_assert(offsetof(HostInitRecord, logCallback) == 8, "logCallback at 8");
static_assert(offsetof(HostInitRecord, hostValue2) == 16, "hostValue2 at 16");
#endif

/* Returns 1 once the extension is ready, 0 for a null argument. */
int initialize(const q7_char* commandLine, const HostInitRecord* record);

/* Returns the answer; *releaseOut is null for a static answer, else the function that
 * must be called exactly once with the answer. */
const q7_char* processMessage(const HostMessage* message, ReleaseFn* releaseOut);

/* Returns 1 once the extension has let go of its state, 0 for a null text. */
int finalize(const q7_char* text);

#ifdef __cplusplus
}
#endif

#endif /* Q7PREFS_HOST_API_H */
