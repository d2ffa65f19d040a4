// One record image of a formula export file, as its table holds it, through the decoder
// the reader program and the program both use (bdb_detail::DecodeRecord), and what the
// program does with a record it read: the type check and, for code it cannot recompile,
// the consistency check. Decoding never reads outside the image and changes nothing of a
// record it does not finish; a record that decodes writes an image that decodes to a
// record writing the same image, and that image sent as a frame of the reader's stream
// comes back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/Coding.h"
#include "store/bdb/DbTable.h"
#include "store/formulaexport/ExportFileReader.h"
#include "store/formulalib/MachineCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > formula_export::kMaxRecordImage) return 0;
  // A copy of exactly the input's size, so that a read past the image is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Name = u"untouched";
  if (!bdb_detail::DecodeRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), record)) {
    if (record._Name != u"untouched") std::abort();
    return 0;
  }
  const bool typed = record._FormulaType >= FORMULA_TYPE_NONE && record._FormulaType <= FORMULA_TYPE_COLORK;
  if (typed) (void)IsMachineConsistent(record._Machine);

  // Compared by their images: a NaN read back is the same record, but unequal to itself.
  CByteArchive image;
  bdb_detail::EncodeRecord(record, image);
  const std::vector<uint8_t> written(image.Data(), image.Data() + image.Size());
  auto sameImage = [&written](const tag_STOCK_FORMULALIBRARY_STRUCT& other) {
    CByteArchive again;
    bdb_detail::EncodeRecord(other, again);
    return std::vector<uint8_t>(again.Data(), again.Data() + again.Size()) == written;
  };
  tag_STOCK_FORMULALIBRARY_STRUCT again;
  if (!bdb_detail::DecodeRecord(image.Data(), image.Size(), again) || !sameImage(again)) std::abort();

  if (image.Size() > formula_export::kMaxRecordImage) return 0;
  std::vector<uint8_t> stream(4);
  EncodeFixed32(stream.data(), image.Size());
  stream.insert(stream.end(), image.Data(), image.Data() + image.Size());
  const size_t end = stream.size();
  stream.resize(end + 12);
  EncodeFixed32(stream.data() + end, formula_export::kEndOfRecords);
  EncodeFixed32(stream.data() + end + 4, 1);
  EncodeFixed32(stream.data() + end + 8, 0);
  formula_export::CExportStreamReader reader;
  if (!reader.Feed(stream.data(), stream.size()) || !reader.Complete() || reader.Records().size() != 1 ||
      !sameImage(reader.Records()[0])) {
    std::abort();
  }
  return 0;
}
