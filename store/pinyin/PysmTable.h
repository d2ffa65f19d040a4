// The pinyin initials of the GB2312 characters ordered by radical (lead bytes 0xD8 to
// 0xF7), which no boundary table can cover. Generated data: see make_pysm_table.py.
#pragma once

#include <cstddef>

inline constexpr size_t kPysmRadicalCount = 3008;

// Entry k belongs to lead byte 0xD8 + k / 94, trail byte 0xA1 + k % 94; "[" marks a
// character without an initial. Zero-terminated.
extern const char16_t kPysmRadicalInitials[kPysmRadicalCount + 1];
