// Reply documents come from a peer on the network. The first byte picks the reply, the rest
// is its JSON text (GBK): read into the reply's records and, where the reply converts, into
// the stores' records. Mistyped, missing, out-of-range or oversized members must read as
// their fallbacks, and nothing may be written past a record's arrays.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/extended/ReplyReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 10) {
    case 0: ReadSdfxReportPage(text); break;
    case 1: ReadSdfxInduce(text); break;
    case 2: ReadReportTitles(text); break;
    case 3: ReadReportContent(text); break;
    case 4: ReadDiagnosis(text); break;
    case 5: ReadDiagnosisPage(text); break;
    case 6: ConvertYjdqRows({ReadYjdq(text)}); break;
    case 7: ConvertYjdqRows(ReadYjdqPage(text).second); break;
    case 8: ConvertDdxRows({ReadDdx(text)}); break;
    default: ConvertDdxRows(ReadDdxPage(text).second); break;
  }
  return 0;
}
