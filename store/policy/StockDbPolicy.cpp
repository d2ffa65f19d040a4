/*
 * Carries strategies between the table and the library in memory. Load feeds the decoded records
 * to the library, and Save rewrites the table from it; the single-record calls touch the table
 * alone, so their caller changes the library itself.
 */
#include "store/policy/StockDbPolicy.h"

#include "store/bdb/DbTable.h"
#include "store/policy/PolicyLibraryMemoryDb.h"

namespace {

constexpr char kTableName[] = "PolicyLib.dat";

}  // namespace

void CStockDbPolicy::Load() {
  WithTableMap(kTableName, [](Db* table) {
    // An id already in the library keeps its record there, so loading again does not undo changes
    // made in memory.
    bdb_detail::ForEachRecord<tag_POLICY_LIBRARY_STRUCT>(
        table, [](const tag_POLICY_LIBRARY_STRUCT& record) { CPolicyLibraryMemoryDb::AddRecord(record); });
  });
}

bool CStockDbPolicy::Save(CXStringT* why) {
  PolicyPtrVector records;
  CPolicyLibraryMemoryDb::GetAll(records);
  return AnswerTableWrite(
      kTableName,
      [&records] {
        const auto lock = LockTables();
        return RewriteTableMap(kTableName, [&records](Db* table) {
          // These point into the library, which must not change until the rewrite ends.
          for (PolicyRecordPtr record : records) {
            bdb_detail::PutRecord(table, bdb_detail::IntKey(record->_Id), *record);
          }
        });
      },
      why);
}

bool CStockDbPolicy::AddRecord(const tag_POLICY_LIBRARY_STRUCT* record, CXStringT* why) {
  if (record == nullptr) return true;
  return AnswerTableWrite(
      kTableName,
      [record] {
        return WithTableMap(kTableName, [record](Db* table) {
          bdb_detail::PutRecord(table, bdb_detail::IntKey(record->_Id), *record);
        });
      },
      why);
}

bool CStockDbPolicy::SaveRecord(const tag_POLICY_LIBRARY_STRUCT* record, CXStringT* why) {
  return AddRecord(record, why);
}

bool CStockDbPolicy::DeleteRecord(int id, CXStringT* why) { return EraseIdRecord(kTableName, id, why); }
