// ExtendedServer.txt is a file of the program folder that anyone may have edited: any text
// must read as settings, the defaults standing in for what does not read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/extended/PlusfeedSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tag_PLUSFEED_SETTING_STRUCT settings =
      ParsePlusfeedSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  if (settings.Port < 1 || settings.Port > 65535) std::abort();
  return 0;
}
