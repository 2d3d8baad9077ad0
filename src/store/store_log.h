// The file-logger tag of the secure store's lines.
#pragma once

inline constexpr char kVltTag[] = "VLT";
inline constexpr char16_t kVltWideTag[] = u"VLT";
