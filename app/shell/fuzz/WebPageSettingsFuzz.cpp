// The web pages' settings file is outside bytes: whatever it holds, a finance host that is
// taken names a host (and port) only, never a path, a scheme or blanks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/shell/startup/WebPageSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const tag_WEB_PAGE_SETTING_STRUCT settings =
      ParseWebPageSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const char16_t c : settings.FinanceHost) {
    if (c == u'/' || c == u' ' || c == u'\t' || c == u'@' || c == u'?' || c == u'#') std::abort();
  }
  if (settings.FinanceHost.empty()) std::abort();
  return 0;
}
