#include "store/formulalib/StockDbFormula.h"

#include "store/bdb/DbTable.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace {

constexpr char kTableName[] = "FormulaLib.dat";

}  // namespace

void CStockDbFormula::Load() {
  WithTableMap(kTableName, [](Db* table) {
    bdb_detail::ForEachRecord<tag_STOCK_FORMULALIBRARY_STRUCT>(
        table, [](const tag_STOCK_FORMULALIBRARY_STRUCT& record) { CFormulaLibraryMemoryDb::AddRecord(record); });
  });
}

void CStockDbFormula::Save() {
  FormulaPtrVector records;
  CFormulaLibraryMemoryDb::GetAll(records);  // ascending id
  const auto lock = LockTables();
  RewriteTableMap(kTableName, [&records](Db* table) {
    // One image buffer for the whole library: most formulas fit the one before.
    CByteArchive image;
    for (FormulaRecordPtr record : records) {
      bdb_detail::EncodeRecord(*record, image);
      bdb_detail::PutValue(table, bdb_detail::IntKey(record->_Id), image);
    }
  });
}

void CStockDbFormula::AddRecord(const tag_STOCK_FORMULALIBRARY_STRUCT* record) {
  if (record == nullptr) return;
  WithTableMap(kTableName,
               [record](Db* table) { bdb_detail::PutRecord(table, bdb_detail::IntKey(record->_Id), *record); });
}

void CStockDbFormula::AddRecords(const FormulaPtrVector& records) {
  WithTableMap(kTableName, [&records](Db* table) {
    CByteArchive image;
    for (FormulaRecordPtr record : records) {
      if (record == nullptr) continue;
      bdb_detail::EncodeRecord(*record, image);
      bdb_detail::PutValue(table, bdb_detail::IntKey(record->_Id), image);
    }
  });
}

void CStockDbFormula::SaveRecord(const tag_STOCK_FORMULALIBRARY_STRUCT* record) { AddRecord(record); }

void CStockDbFormula::DeleteRecord(int id) {
  WithTableMap(kTableName, [id](Db* table) { bdb_detail::EraseValue(table, bdb_detail::IntKey(id)); });
}

void CStockDbFormula::LoadSingleFormula(int id) {
  CByteArchive value;
  bool found = false;
  WithTableMap(kTableName, [&](Db* table) { found = bdb_detail::GetValue(table, bdb_detail::IntKey(id), value); });
  if (!found) return;
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  if (bdb_detail::DecodeRecord(value.Data(), value.Size(), record) && !record._IsDirectory) {
    CFormulaLibraryMemoryDb::AddRecord(record);
  }
}
