/*
 * Keeps one packed company-information image per stock in a database table and unpacks it only
 * when a reader asks. AddF10 writes the images, the detail query decodes and unpacks them, and the
 * remaining queries only test for presence. All of them reach the table through WithTableMap.
 */
#include "store/f10/StockDbF10.h"

#include <utility>

#include "common/Coding.h"
#include "store/bdb/DbTable.h"

namespace {

constexpr char kTableName[] = "F10.dat";

// The update stamp is the last field of a stored image.
bool StoredStamp(const CByteArchive& image, uint32_t& stamp) {
  if (image.Size() < 4) return false;
  stamp = DecodeFixed32(image.Data() + image.Size() - 4);
  return true;
}

}  // namespace

bool CStockDbF10::AddF10(const TAG_F10_STRUCT* record) {
  if (record == nullptr) return false;
  CByteArchive image;
  image << *record;
  const CByteArchive key = bdb_detail::IntKey(record->StockID);
  return WithTableMap(kTableName, [&](Db* table) {
    // An equal stamp means the stored text is already this one.
    CByteArchive stored;
    uint32_t stamp = 0;
    // StoredStamp runs only once an image was found, and the stamps are compared only once one was
    // read; an image too short to hold a stamp is therefore overwritten.
    if (!bdb_detail::GetValue(table, key, stored) || !StoredStamp(stored, stamp) || stamp != record->UpdateStamp) {
      bdb_detail::PutValue(table, key, image);
    }
  });
}

bool CStockDbF10::GetF10DetailRecord(int stockId, unsigned long& stamp, tag_F10_DETAIL_STRUCT& detail) {
  CByteArchive stored;
  bool found = false;
  // Only the copy out happens inside the table call; decoding and unpacking follow on the local
  // copy. Without a table, found stays false.
  WithTableMap(kTableName,
               [&](Db* table) { found = bdb_detail::GetValue(table, bdb_detail::IntKey(stockId), stored); });
  if (!found) return false;
  TAG_F10_STRUCT record;
  tag_F10_DETAIL_STRUCT unpacked;
  if (!bdb_detail::DecodeRecord(stored.Data(), stored.Size(), record) || !UnpackF10Detail(record, unpacked)) {
    return false;
  }
  stamp = record.UpdateStamp;
  detail = std::move(unpacked);
  return true;
}

bool CStockDbF10::HasRecords() {
  bool any = false;
  WithTableMap(kTableName, [&](Db* table) { any = bdb_detail::HasAnyValue(table); });
  return any;
}

std::vector<int32_t> CStockDbF10::StocksWithoutRecord(const std::vector<int32_t>& stocks) {
  std::vector<int32_t> missing;
  WithTableMap(kTableName, [&](Db* table) {
    for (const int32_t stockId : stocks) {
      if (!bdb_detail::HasValue(table, bdb_detail::IntKey(stockId))) missing.push_back(stockId);
    }
  });
  return missing;
}
