// AccountServer.txt is a file of the program folder that anyone may have edited: any text
// gives an endpoint whose numbers lie in their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/account/AccountEndpoint.h"
#include "platform/core/Encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const tag_ACCOUNT_ENDPOINT_STRUCT endpoint = ParseAccountEndpoint(CXStringT(std::u16string_view(text)));
  if (endpoint.m_nPort == 0 || endpoint.m_strAddress.empty()) std::abort();
  if (endpoint.m_nConnectTimeoutMs < 100 || endpoint.m_nConnectTimeoutMs > 600000) std::abort();
  if (endpoint.m_nReplyTimeoutMs < 100 || endpoint.m_nReplyTimeoutMs > 600000) std::abort();
  return 0;
}
