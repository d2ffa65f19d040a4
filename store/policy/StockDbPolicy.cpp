#include "store/policy/StockDbPolicy.h"

#include "store/bdb/DbTable.h"
#include "store/policy/PolicyLibraryMemoryDb.h"

namespace {

constexpr char kTableName[] = "PolicyLib.dat";

}  // namespace

void CStockDbPolicy::Load() {
  const auto lock = LockTables();
  bdb_detail::CTableHandle table(OpenTableMap(kTableName));
  if (!table) return;
  bdb_detail::ForEachValue(table.get(), [](const uint8_t*, uint32_t, const uint8_t* value, uint32_t size) {
    tag_POLICY_LIBRARY_STRUCT record;
    if (bdb_detail::DecodeRecord(value, size, record)) CPolicyLibraryMemoryDb::AddRecord(record);
  });
  table.Close();
}

void CStockDbPolicy::Save() {
  PolicyPtrVector records;
  CPolicyLibraryMemoryDb::GetAll(records);
  const auto lock = LockTables();
  RewriteTableMap(kTableName, [&records](Db* table) {
    CByteArchive image;
    for (PolicyRecordPtr record : records) {
      bdb_detail::EncodeRecord(*record, image);
      bdb_detail::PutValue(table, bdb_detail::IntKey(record->_Id), image);
    }
  });
}

void CStockDbPolicy::AddRecord(const tag_POLICY_LIBRARY_STRUCT* record) {
  if (record == nullptr) return;
  CByteArchive image;
  bdb_detail::EncodeRecord(*record, image);
  const auto lock = LockTables();
  bdb_detail::CTableHandle table(OpenTableMap(kTableName));
  if (!table) return;
  bdb_detail::PutValue(table.get(), bdb_detail::IntKey(record->_Id), image);
  table.Close();
}

void CStockDbPolicy::SaveRecord(const tag_POLICY_LIBRARY_STRUCT* record) { AddRecord(record); }

void CStockDbPolicy::DeleteRecord(int id) {
  const auto lock = LockTables();
  bdb_detail::CTableHandle table(OpenTableMap(kTableName));
  if (!table) return;
  bdb_detail::EraseValue(table.get(), bdb_detail::IntKey(id));
  table.Close();
}
