/*
 * Connects the definitions to their table, with the name as key. Both writes run inside
 * AnswerTableWrite, which gives the result and fills why, while Load calls WithTableMap directly
 * and so lets its exceptions through.
 */
#include "store/stat/StockDbHxtj.h"

#include "store/bdb/DbTable.h"
#include "store/stat/HXTJMemoryDb.h"

namespace {

constexpr char kTableName[] = "Hxtj.dat";

}  // namespace

bool CStockDbHxtj::AddOrReplaceRecord(const tag_ZBHXTJ_LIBRARY_STRUCT& record, CXStringT* why) {
  return AnswerTableWrite(
      kTableName,
      [&record] {
        return WithTableMap(kTableName, [&record](Db* table) {
          bdb_detail::PutRecord(table, bdb_detail::StringKey(record._Name), record);
        });
      },
      why);
}

bool CStockDbHxtj::DeleteRecord(const CXStringT& name, CXStringT* why) {
  return AnswerTableWrite(
      kTableName,
      [&name] {
        return WithTableMap(kTableName,
                            [&name](Db* table) { bdb_detail::EraseValue(table, bdb_detail::StringKey(name)); });
      },
      why);
}

void CStockDbHxtj::Load() {
  WithTableMap(kTableName, [](Db* table) {
    // This merges into memory: a definition held there but absent from the table stays.
    bdb_detail::ForEachRecord<tag_ZBHXTJ_LIBRARY_STRUCT>(
        table, [](const tag_ZBHXTJ_LIBRARY_STRUCT& record) { CHXTJMemoryDb::AddOrReplaceRecord(record); });
  });
}
