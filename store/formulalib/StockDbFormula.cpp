/*
 * Moves formula records between the in-memory library and the FormulaLib.dat table, keyed by
 * record id. Load and LoadSingleFormula go from table to memory, Save writes the whole library,
 * and the remaining calls write or erase given records in the table without touching memory. A
 * caller changing a formula therefore has to update both sides. Writes answer true or false and
 * take an optional `why` for the reason.
 */
#include "store/formulalib/StockDbFormula.h"

#include "store/bdb/DbTable.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace {

constexpr char kTableName[] = "FormulaLib.dat";

}  // namespace

// Adds to whatever the library holds: an id already in memory keeps its record there, so a full
// reload needs the library cleared first.
void CStockDbFormula::Load() {
  WithTableMap(kTableName, [](Db* table) {
    bdb_detail::ForEachRecord<tag_STOCK_FORMULALIBRARY_STRUCT>(
        table, [](const tag_STOCK_FORMULALIBRARY_STRUCT& record) { CFormulaLibraryMemoryDb::AddRecord(record); });
  });
}

bool CStockDbFormula::Save(CXStringT* why) {
  FormulaPtrVector records;
  // Collects pointers, not copies, so the library must not change until the rewrite is done.
  CFormulaLibraryMemoryDb::GetAll(records);  // ascending id
  return AnswerTableWrite(
      kTableName,
      [&records] {
        // Held until the rewrite returns.
        const auto lock = LockTables();
        return RewriteTableMap(kTableName, [&records](Db* table) {
          // One image buffer for the whole library: most formulas fit the one before.
          CByteArchive image;
          for (FormulaRecordPtr record : records) {
            bdb_detail::EncodeRecord(*record, image);
            bdb_detail::PutValue(table, bdb_detail::IntKey(record->_Id), image);
          }
        });
      },
      why);
}

bool CStockDbFormula::AddRecord(const tag_STOCK_FORMULALIBRARY_STRUCT* record, CXStringT* why) {
  // A null record counts as done: true, with the table not opened and `why` left as it was.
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

bool CStockDbFormula::AddRecords(const FormulaPtrVector& records, CXStringT* why) {
  return AnswerTableWrite(
      kTableName,
      [&records] {
        return WithTableMap(kTableName, [&records](Db* table) {
          CByteArchive image;
          for (FormulaRecordPtr record : records) {
            // Null entries are skipped and do not make the call fail.
            if (record == nullptr) continue;
            bdb_detail::EncodeRecord(*record, image);
            bdb_detail::PutValue(table, bdb_detail::IntKey(record->_Id), image);
          }
        });
      },
      why);
}

bool CStockDbFormula::SaveRecord(const tag_STOCK_FORMULALIBRARY_STRUCT* record, CXStringT* why) {
  return AddRecord(record, why);
}

bool CStockDbFormula::DeleteRecord(int id, CXStringT* why) { return EraseIdRecord(kTableName, id, why); }

void CStockDbFormula::LoadSingleFormula(int id) {
  CByteArchive value;
  bool found = false;
  // The bytes land in `value`, outside the callback, so decoding happens after the table call has
  // returned. If the callback never runs, `found` stays false and memory is unchanged.
  WithTableMap(kTableName, [&](Db* table) { found = bdb_detail::GetValue(table, bdb_detail::IntKey(id), value); });
  if (!found) return;
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  // Directories and images that do not decode are dropped silently. As AddRecord ignores an id
  // already present, this brings in an absent formula but does not refresh a loaded one.
  if (bdb_detail::DecodeRecord(value.Data(), value.Size(), record) && !record._IsDirectory) {
    CFormulaLibraryMemoryDb::AddRecord(record);
  }
}
