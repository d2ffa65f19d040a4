// Outside bytes reach the converters from files and packets: none may read past its input
// or fail to round-trip what it produced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/Encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::u16string fromUtf8 = Utf8ToUtf16(bytes);
  if (Utf8ToUtf16(Utf16ToUtf8(fromUtf8)) != fromUtf8) std::abort();

  std::u16string fromGbk;
  GbkToUtf16(bytes, fromGbk);
  std::string gbk;
  if (Utf16ToGbk(fromGbk, gbk)) {
    std::u16string again;
    if (!GbkToUtf16(gbk, again) || again != fromGbk) std::abort();
  }

  // The same bytes read as UTF-16 code units, lone surrogates included.
  const std::u16string_view units(reinterpret_cast<const char16_t*>(data), size / 2);
  std::string narrow;
  Utf16ToGbk(units, narrow);
  Utf16ToUtf8(units);
  return 0;
}
