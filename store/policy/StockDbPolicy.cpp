#include "store/policy/StockDbPolicy.h"

#include "store/bdb/DbTable.h"
#include "store/policy/PolicyLibraryMemoryDb.h"

namespace {

constexpr char kTableName[] = "PolicyLib.dat";

}  // namespace

void CStockDbPolicy::Load() {
  WithTableMap(kTableName, [](Db* table) {
    bdb_detail::ForEachRecord<tag_POLICY_LIBRARY_STRUCT>(
        table, [](const tag_POLICY_LIBRARY_STRUCT& record) { CPolicyLibraryMemoryDb::AddRecord(record); });
  });
}

void CStockDbPolicy::Save() {
  PolicyPtrVector records;
  CPolicyLibraryMemoryDb::GetAll(records);
  const auto lock = LockTables();
  RewriteTableMap(kTableName, [&records](Db* table) {
    for (PolicyRecordPtr record : records) bdb_detail::PutRecord(table, bdb_detail::IntKey(record->_Id), *record);
  });
}

void CStockDbPolicy::AddRecord(const tag_POLICY_LIBRARY_STRUCT* record) {
  if (record == nullptr) return;
  WithTableMap(kTableName,
               [record](Db* table) { bdb_detail::PutRecord(table, bdb_detail::IntKey(record->_Id), *record); });
}

void CStockDbPolicy::SaveRecord(const tag_POLICY_LIBRARY_STRUCT* record) { AddRecord(record); }

void CStockDbPolicy::DeleteRecord(int id) {
  WithTableMap(kTableName, [id](Db* table) { bdb_detail::EraseValue(table, bdb_detail::IntKey(id)); });
}
