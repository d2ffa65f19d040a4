// The trade-model service's reply bodies through the text conversion and all three reply
// readers, and the same bytes as the payload of the service setting file.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "formula/engines/LfcsReplies.h"
#include "formula/engines/LfcsServiceSetting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CXStringT text = lfcs::DecodeBody(std::string_view(reinterpret_cast<const char*>(data), size));
  std::set<int> pool;
  lfcs::ParsePoolReply(text, pool);
  lfcs::ParseSearchReply(text);
  lfcs::ParsePointReply(text);
  tag_LFCS_SERVICE_SETTING_STRUCT setting;
  if (DecodeLfcsServiceSetting(data, size, setting)) {
    setting.IsHostValid();
    setting.IsPoolIdValid();
  }
  return 0;
}
