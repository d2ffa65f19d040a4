// Helpers of the Berkeley DB tests: a fixture with a fresh Data folder and the storage
// core's environment open in it, access to the table routines, and sample records.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/CompiledFormula.h"
#include "store/bdb/DbTable.h"
#include "store/bdb/StockDbBase.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/FormulaRecord.h"
#include "store/policy/PolicyLibraryMemoryDb.h"
#include "store/stat/HXTJMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace bdb_test {

// The protected routines of CStockDbBase, for looking into tables.
struct DbAccess : CStockDbBase {
  using CStockDbBase::CloseTable;
  using CStockDbBase::LockTables;
  using CStockDbBase::OpenTableMap;
  using CStockDbBase::OpenTableMultiMap;
  using CStockDbBase::OpenTableMultiSet;
  using CStockDbBase::OpenTableSet;
  using CStockDbBase::OpenTableVector;
  using CStockDbBase::pDbEnv;
  using CStockDbBase::Unicode_To_UTF8;
  using CStockDbBase::WithTableMap;
};

inline std::string DataDir() { return vt::test::HomeDir() + "/Data"; }
inline std::string DataFile(const std::string& name) { return DataDir() + "/" + name; }

// The keys and values of a table of the storage core's environment, in table order.
struct StoredRecord {
  std::vector<uint8_t> key;
  std::vector<uint8_t> value;
};
inline std::vector<StoredRecord> TableContents(const char* name) {
  std::vector<StoredRecord> records;
  const auto lock = DbAccess::LockTables();
  bdb_detail::CTableHandle table(DbAccess::OpenTableMap(name));
  bdb_detail::ForEachValue(table.get(), [&](const uint8_t* k, uint32_t ks, const uint8_t* v, uint32_t vs) {
    records.push_back({std::vector<uint8_t>(k, k + ks), std::vector<uint8_t>(v, v + vs)});
  });
  table.Close();
  return records;
}

// Each test starts with an empty Data folder, the environment open in it and the
// libraries empty, and leaves the environment closed.
class BdbTest : public testing::Test {
 protected:
  void SetUp() override {
    CStockDbBase::CloseDb();
    CStockDbBase::Startup();
    std::filesystem::remove_all(DataDir());
    std::filesystem::create_directories(DataDir());
    CStockDbBase::OpenDb();
    ClearLibraries();
  }
  void TearDown() override {
    CStockDbBase::CloseDb();
    ClearLibraries();
  }
  static void ClearLibraries() {
    CFormulaLibraryMemoryDb::Clear();
    CPolicyLibraryMemoryDb::Clear();
    std::vector<HxtjRecordPtr> all;
    CHXTJMemoryDb::GetAllRecord(all);
    for (const HxtjRecordPtr& record : all) CHXTJMemoryDb::DeleteRecord(record->_Name);
  }
  // Closes and reopens the environment with every library emptied: what a restart sees.
  static void Restart() {
    CStockDbBase::CloseDb();
    ClearLibraries();
    CStockDbBase::OpenDb();
  }
};

// A compiled indicator "MA1: MA(CLOSE(), N)" with an input N, as the compiler lays it out:
// every index consistent with its tables.
inline MACHINE_TYPE SampleMachine() {
  MACHINE_TYPE m;
  m.OutputLineCount = 1;
  m.SlotCount = 2;
  m.InputCount = 1;
  m.ReferenceCallCount = 1;
  tag_MACHINE_VAR_STRUCT n;
  n.DataType = 2;
  n.Slot = 0;
  n.InitNumber = 5;
  n.IsInput = true;
  n.InputNumber = 0;
  n.InputMax = 100;
  n.InputMin = 1;
  n.InputDefault = 5;
  m.Variables[u"N"] = n;
  tag_MACHINE_VAR_STRUCT out;
  out.DataType = 2;
  out.Slot = 1;
  out.IsOutput = true;
  m.Variables[u"MA1"] = out;

  auto emit = [&m](int32_t opcode) -> tag_MACHINE_CODE_STRUCT& {
    m.Code.emplace_back();
    m.Code.back().Opcode = opcode;
    return m.Code.back();
  };
  emit(801).Slot[SLOT_ARG_COUNT] = 0;  // CLOSE()
  auto& load = emit(1);                // LOADNUM N
  load.Text2 = u"N";
  load.Slot[SLOT_VAR_SLOT] = 0;
  load.Slot[SLOT_VAR_SIZE] = 1;
  emit(1008).Slot[SLOT_REFERENCE] = 0;  // MA
  auto& store = emit(6);                // STORENUMOUT MA1
  store.Text2 = u"MA1";
  store.Slot[SLOT_VAR_SLOT] = 1;
  store.Slot[SLOT_VAR_SIZE] = 1;
  auto& output = emit(17);
  output.OutputIndex = 0;
  const int32_t style[6] = {0xFFFFFF, 1, 1, 0, 2, 0};
  for (int i = 0; i < 6; ++i) output.Style[i] = style[i];
  emit(15);  // END
  m.RefLines = {20.0, 80.0};
  m.Strings = {u"均线"};
  return m;
}

// A formula record with every field away from its default.
inline tag_STOCK_FORMULALIBRARY_STRUCT SampleFormula(int32_t id, const CXStringT& name, int32_t parent = 3026) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._Name = name;
  record._Pysm = u"JX";
  record._Description = u"简单移动平均";
  record._IsDirectory = false;
  record._IsUserful = true;
  record._Source = u"INPUT: N(5,100,1);\r\nMA1: MA(CLOSE(),N);\r\n";
  record._Parameters = u"N=5";
  record._UsageNotes = u"均线向上为多头";
  record._IsSystem = false;
  record._IsVice = false;
  record._SourceDigest = u"0123456789abcdef0123456789abcdef";
  record._Machine = SampleMachine();
  record._PeriodEnabled[0] = false;
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  return record;
}

inline tag_STOCK_FORMULALIBRARY_STRUCT Directory(int32_t id, const CXStringT& name, int32_t parent = 0) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._Name = name;
  return record;
}

}  // namespace bdb_test
