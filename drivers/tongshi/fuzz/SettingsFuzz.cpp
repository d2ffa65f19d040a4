// Stock.xml is edited by hand: reading any text must fail cleanly or give settings that
// write and read back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "drivers/tongshi/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CStkSettings settings;
  if (!settings.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  const int newCodelist = settings.GetNewCodelist();
  const tag_DUV_ENDPOINT_STRUCT quote = settings.GetQuoteServer();
  settings.GetLinkServer();
  settings.GetDumpFolder();

  const std::string saved = settings.SaveToText();
  if (saved.size() > (1u << 20)) return 0;  // beyond what the reader takes
  CStkSettings again;
  if (!again.LoadFromText(saved)) std::abort();
  if (again.GetNewCodelist() != newCodelist || again.GetVersion() != settings.GetVersion()) std::abort();
  if (again.GetQuoteServer().strAddress != quote.strAddress || again.GetQuoteServer().wPort != quote.wPort)
    std::abort();
  return 0;
}
