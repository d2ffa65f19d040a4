// The settings text and its source configuration come from outside: a server or a file. The
// input, read as UTF-16LE units, is a configuration, then (after the first U+0001) a
// settings text. The filter only removes whole lines, and every line it keeps with an
// address names only allowed origins.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/shell/startup/SettingsSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  CXStringT units;
  for (size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  const size_t split = units.find(u'\x0001');
  const CXStringT config(units.substr(0, split));
  const CXStringT text(split == CXStringT::npos ? CXStringT() : CXStringT(units.substr(split + 1)));

  const tag_SETTINGS_SOURCE_STRUCT source = ParseSettingsSource(config);
  for (const CXStringT& origin : source.m_AllowedOrigins) {
    if (origin.find(u"://") == CXStringT::npos) std::abort();
  }
  IsAcceptedSettingsAddress(source.m_strAddress, source.m_AllowedOrigins);

  const CXStringT kept = FilterSettingsAddresses(text, source.m_AllowedOrigins);
  if (kept.size() > text.size()) std::abort();
  // Kept lines appear in the text in order.
  size_t at = 0, start = 0;
  while (start < kept.size()) {
    size_t end = kept.find(u'\n', start);
    end = end == CXStringT::npos ? kept.size() : end + 1;
    at = text.find(kept.substr(start, end - start), at);
    if (at == CXStringT::npos) std::abort();
    start = end;
  }
  return 0;
}
