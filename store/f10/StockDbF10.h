// CStockDbF10: the latest company-information record of every stock, in "F10.dat" of the
// storage core's environment under the stock id (4 little-endian bytes), and its
// unpacking for the company-information window.
//
// Records come from the quote driver, so they are outside bytes: the stored image, the
// unpacked length (at most kMaxF10UnpackedSize) and the unpacked texts are all checked
// before anything is handed out.
//
// Threading: AddF10 runs on the thread that delivers the record, GetF10DetailRecord on the
// UI thread; the table lock of CStockDbBase keeps them out of each other's way.
// Failures of the table reach the caller as DbException.
#pragma once

#include <cstdint>
#include <vector>

#include "datavault_export.h"
#include "store/bdb/StockDbBase.h"
#include "store/f10/F10Record.h"

class DATAVAULT_EXPORT CStockDbF10 : public CStockDbBase {
 public:
  // Stores the record under its stock id unless the stored record has the same update
  // stamp (then nothing changes, even if the bodies differ). True when the table was
  // reached; false when there is no table (no environment) or no record.
  static bool AddF10(const TAG_F10_STRUCT* record);
  // The stored record of the stock, unpacked: true, and `stamp` and `detail` set, when a
  // record is stored and its body unpacks into the stock id and sixteen texts. False, and
  // both left as they were, for a missing record, an empty body, an unpacked length
  // outside 1 to kMaxF10UnpackedSize, or a body that does not unpack or read back whole.
  static bool GetF10DetailRecord(int stockId, unsigned long& stamp, tag_F10_DETAIL_STRUCT& detail);
  // Whether the table holds any record (false also without a table).
  static bool HasRecords();
  // The stocks of `stocks` that have no record, in the order given; none without a table.
  static std::vector<int32_t> StocksWithoutRecord(const std::vector<int32_t>& stocks);
};
