#include "store/formulalib/StockDbFormula.h"

#include "store/bdb/DbTable.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace {

constexpr char kTableName[] = "FormulaLib.dat";

}  // namespace

void CStockDbFormula::Load() {
  const auto lock = LockTables();
  bdb_detail::CTableHandle table(OpenTableMap(kTableName));
  if (!table) return;
  bdb_detail::ForEachValue(table.get(), [](const uint8_t*, uint32_t, const uint8_t* value, uint32_t size) {
    tag_STOCK_FORMULALIBRARY_STRUCT record;
    if (bdb_detail::DecodeRecord(value, size, record)) CFormulaLibraryMemoryDb::AddRecord(record);
  });
  table.Close();
}

void CStockDbFormula::Save() {
  FormulaPtrVector records;
  CFormulaLibraryMemoryDb::GetAll(records);  // ascending id
  const auto lock = LockTables();
  RewriteTableMap(kTableName, [&records](Db* table) {
    CByteArchive image;
    for (FormulaRecordPtr record : records) {
      bdb_detail::EncodeRecord(*record, image);
      bdb_detail::PutValue(table, bdb_detail::IntKey(record->_Id), image);
    }
  });
}

void CStockDbFormula::AddRecord(const tag_STOCK_FORMULALIBRARY_STRUCT* record) {
  if (record == nullptr) return;
  CByteArchive image;
  bdb_detail::EncodeRecord(*record, image);
  const auto lock = LockTables();
  bdb_detail::CTableHandle table(OpenTableMap(kTableName));
  if (!table) return;
  bdb_detail::PutValue(table.get(), bdb_detail::IntKey(record->_Id), image);
  table.Close();
}

void CStockDbFormula::SaveRecord(const tag_STOCK_FORMULALIBRARY_STRUCT* record) { AddRecord(record); }

void CStockDbFormula::DeleteRecord(int id) {
  const auto lock = LockTables();
  bdb_detail::CTableHandle table(OpenTableMap(kTableName));
  if (!table) return;
  bdb_detail::EraseValue(table.get(), bdb_detail::IntKey(id));
  table.Close();
}

void CStockDbFormula::LoadSingleFormula(int id) {
  CByteArchive value;
  {
    const auto lock = LockTables();
    bdb_detail::CTableHandle table(OpenTableMap(kTableName));
    if (!table) return;
    const bool found = bdb_detail::GetValue(table.get(), bdb_detail::IntKey(id), value);
    table.Close();
    if (!found) return;
  }
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  if (bdb_detail::DecodeRecord(value.Data(), value.Size(), record) && !record._IsDirectory) {
    CFormulaLibraryMemoryDb::AddRecord(record);
  }
}
