// The reader program's output is outside bytes to the program: a reader fed a damaged file
// may send anything before it dies. Each input is a stream for CExportStreamReader, fed in
// pieces whose size the input's first byte chooses, under a record limit its second byte
// chooses. Whatever the pieces, the reader comes to the same end as when fed the stream at
// once; it never holds more records than the limit; once it fails it stays failed; and a
// stream it calls complete holds exactly the records whose frames it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "store/bdb/DbTable.h"
#include "store/formulaexport/ExportFileReader.h"

namespace {

using formula_export::CExportStreamReader;

std::vector<std::vector<uint8_t>> Images(CExportStreamReader& reader) {
  std::vector<std::vector<uint8_t>> images;
  CByteArchive image;
  for (const tag_STOCK_FORMULALIBRARY_STRUCT& record : reader.Records()) {
    bdb_detail::EncodeRecord(record, image);
    images.emplace_back(image.Data(), image.Data() + image.Size());
  }
  return images;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t piece = 1 + data[0];
  const uint32_t limit = data[1] == 0xFF ? 10000u : data[1] % 16u;
  data += 2;
  size -= 2;

  CExportStreamReader whole(limit);
  const bool wholeFed = whole.Feed(data, size);
  if (wholeFed == whole.Failed()) std::abort();

  CExportStreamReader pieces(limit);
  bool fed = true;
  for (size_t at = 0; at < size; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    const bool failedBefore = pieces.Failed();
    fed = pieces.Feed(data + at, n) && fed;
    if (failedBefore && (!pieces.Failed() || fed)) std::abort();  // a failure stays
    if (pieces.Records().size() > limit) std::abort();
  }
  if (fed != wholeFed || pieces.Failed() != whole.Failed() || pieces.Complete() != whole.Complete() ||
      pieces.TooMany() != whole.TooMany()) {
    std::abort();
  }
  if (whole.Complete() && whole.Failed()) std::abort();
  if (whole.TooMany() && (!whole.Failed() || whole.Records().size() != limit)) std::abort();
  if (!whole.Failed() && Images(pieces) != Images(whole)) std::abort();
  return 0;
}
