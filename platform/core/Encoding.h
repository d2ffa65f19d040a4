// Text encodings: UTF-16 <-> UTF-8, and UTF-16 <-> the system multi-byte code page,
// which is GBK (code page 936) whatever the locale. Locale-free.
#pragma once

#include <string>
#include <string_view>

#include "platform_core_export.h"

// Malformed input (a lone surrogate, a bad UTF-8 sequence) becomes U+FFFD.
PLATFORM_CORE_EXPORT std::string Utf16ToUtf8(std::u16string_view text);
PLATFORM_CORE_EXPORT std::u16string Utf8ToUtf16(std::string_view text);

// GBK -> UTF-16. Every byte sequence that is not GBK becomes U+FFFD in `out`; the
// result says whether the whole input was GBK.
PLATFORM_CORE_EXPORT bool GbkToUtf16(std::string_view text, std::u16string& out);
// UTF-16 -> GBK. A character without a GBK form becomes '?' in `out` (as Windows' default
// character); the result says whether every character had one.
PLATFORM_CORE_EXPORT bool Utf16ToGbk(std::u16string_view text, std::string& out);
