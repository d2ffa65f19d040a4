#include "store/stat/StockDbHxtj.h"

#include "store/bdb/DbTable.h"
#include "store/stat/HXTJMemoryDb.h"

namespace {

constexpr char kTableName[] = "Hxtj.dat";

}  // namespace

void CStockDbHxtj::AddOrReplaceRecord(const tag_ZBHXTJ_LIBRARY_STRUCT& record) {
  CByteArchive image;
  bdb_detail::EncodeRecord(record, image);
  const auto lock = LockTables();
  bdb_detail::CTableHandle table(OpenTableMap(kTableName));
  if (!table) return;
  bdb_detail::PutValue(table.get(), bdb_detail::StringKey(record._Name), image);
  table.Close();
}

void CStockDbHxtj::DeleteRecord(const CXStringT& name) {
  const auto lock = LockTables();
  bdb_detail::CTableHandle table(OpenTableMap(kTableName));
  if (!table) return;
  bdb_detail::EraseValue(table.get(), bdb_detail::StringKey(name));
  table.Close();
}

void CStockDbHxtj::Load() {
  const auto lock = LockTables();
  bdb_detail::CTableHandle table(OpenTableMap(kTableName));
  if (!table) return;
  bdb_detail::ForEachValue(table.get(), [](const uint8_t*, uint32_t, const uint8_t* value, uint32_t size) {
    tag_ZBHXTJ_LIBRARY_STRUCT record;
    if (bdb_detail::DecodeRecord(value, size, record)) CHXTJMemoryDb::AddOrReplaceRecord(record);
  });
  table.Close();
}
