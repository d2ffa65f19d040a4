// Library records are outside bytes when they come from an export file, a damaged table
// or the quote driver. The first byte picks the reader; the rest is the stored image.
// Reading must never leave the image, whatever reads must write back stably, an imported
// formula's code goes through the consistency check, and a company record goes through
// the unpacking with its length checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "store/archive/ByteArchive.h"
#include "store/f10/F10Record.h"
#include "store/formulalib/FormulaRecord.h"
#include "store/formulalib/MachineCheck.h"
#include "store/policy/PolicyRecord.h"
#include "store/stat/HxtjRecord.h"

namespace {

// Reads a T from the end of the image. Whatever reads must write an image that reads back
// whole into a record writing the same image (bytes may differ from the input: any
// non-zero flag reads as true, a repeated variable name keeps one entry), and writers
// that size their buffer first must size it exactly.
template <class T>
bool ReadAndRewrite(const uint8_t* data, size_t size, T& record) {
  CByteArchive image;
  image.Assign(data, static_cast<uint32_t>(size));
  try {
    image >> record;
  } catch (const CArchiveError&) {
    return false;
  }
  CByteArchive again;
  again << record;
  if constexpr (requires { record.ImageSize(); }) {
    if (record.ImageSize() != again.Size()) std::abort();
  }
  T reread;
  CByteArchive copy;
  copy.Assign(again.Data(), again.Size());
  try {
    copy >> reread;
  } catch (const CArchiveError&) {
    std::abort();
  }
  CByteArchive third;
  third << reread;
  if (copy.Size() != 0 || third.Size() != again.Size() ||
      (again.Size() > 0 && std::memcmp(third.Data(), again.Data(), again.Size()) != 0)) {
    std::abort();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t kind = data[0] % 4;
  ++data;
  --size;
  if (kind == 0) {
    tag_STOCK_FORMULALIBRARY_STRUCT formula;
    if (ReadAndRewrite(data, size, formula)) IsMachineConsistent(formula._Machine);
  } else if (kind == 1) {
    tag_POLICY_LIBRARY_STRUCT strategy;
    ReadAndRewrite(data, size, strategy);
  } else if (kind == 2) {
    tag_ZBHXTJ_LIBRARY_STRUCT statistic;
    ReadAndRewrite(data, size, statistic);
  } else {
    TAG_F10_STRUCT company;
    tag_F10_DETAIL_STRUCT detail;
    if (ReadAndRewrite(data, size, company)) UnpackF10Detail(company, detail);
  }
  return 0;
}
