// The statistics library: copies and shared pointers in memory, the definition's image,
// and Hxtj.dat under the definitions' names.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "store/stat/HXTJMemoryDb.h"
#include "store/stat/StockDbHxtj.h"
#include "store/tests/BdbTestSupport.h"
#include "store/tests/TestRecords.h"

namespace {

using bdb_test::BdbTest;
using store_test::ImageOf;

// Exercises the in-memory statistics library, the byte image of a definition and the table behind
// both. The records come from a helper that sets just the name and comment, so the other fields
// keep their defaults unless a test fills them. They are read back through shared pointers or an
// iterator. The round trip writes through CStockDbHxtj, then needs Load before CHXTJMemoryDb shows
// the stored definitions. Exact counts and name lists are expected, so the tests rely on starting
// with an empty library and table.
tag_ZBHXTJ_LIBRARY_STRUCT Named(const CXStringT& name, const CXStringT& comment = u"") {
  tag_ZBHXTJ_LIBRARY_STRUCT record;
  record._Name = name;
  record._Comment = comment;
  return record;
}

// A null pointer turns into the text "(null)", so empty slots show up in a comparison instead of
// being dereferenced.
std::vector<CXStringT> Names(const std::vector<HxtjRecordPtr>& records) {
  std::vector<CXStringT> names;
  for (const HxtjRecordPtr& record : records) names.push_back(record ? record->_Name : CXStringT(u"(null)"));
  return names;
}

using StatisticsLibrary = BdbTest;

TEST_F(StatisticsLibrary, HoldsCopiesThatOutliveTheirReplacement) {
  tag_ZBHXTJ_LIBRARY_STRUCT mine = Named(u"AB", u"first");
  CHXTJMemoryDb::AddOrReplaceRecord(mine);
  EXPECT_TRUE(CHXTJMemoryDb::ExistName(u"AB"));
  const HxtjRecordPtr held = CHXTJMemoryDb::GetRecord(u"AB");
  ASSERT_TRUE(held);
  EXPECT_EQ(*held, mine);
  // A different address shows that the library holds its own copy, which later changes to mine
  // cannot reach.
  EXPECT_NE(held.get(), &mine);

  CHXTJMemoryDb::AddOrReplaceRecord(Named(u"AB", u"second"));
  EXPECT_EQ(held->_Comment, u"first") << "a pointer taken before keeps the old definition";
  EXPECT_EQ(CHXTJMemoryDb::GetRecord(u"AB")->_Comment, u"second");

  CHXTJMemoryDb::AddOrReplaceRecord(Named(u"B"));
  CHXTJMemoryDb::AddOrReplaceRecord(Named(u"A"));
  // The two nulls must survive: GetAllRecord appends to what the vector holds, and its own part
  // comes in name order although AB was added first.
  std::vector<HxtjRecordPtr> all = {nullptr, nullptr};
  CHXTJMemoryDb::GetAllRecord(all);
  EXPECT_EQ(Names(all), (std::vector<CXStringT>{u"(null)", u"(null)", u"A", u"AB", u"B"}));

  CHXTJMemoryDb::DeleteRecord(u"A");
  CHXTJMemoryDb::DeleteRecord(u"missing");
  EXPECT_FALSE(CHXTJMemoryDb::ExistName(u"A"));
  EXPECT_FALSE(CHXTJMemoryDb::GetRecord(u"A"));
  EXPECT_TRUE(held) << "still valid after the library dropped it";
}

TEST_F(StatisticsLibrary, ExistIteratorFindsTheHeldDefinition) {
  CHXTJMemoryDb::AddOrReplaceRecord(Named(u"B", u"second"));
  CHXTJMemoryDb::AddOrReplaceRecord(Named(u"A", u"first"));
  const auto found = CHXTJMemoryDb::ExistIterator(u"B");
  ASSERT_NE(found, CHXTJMemoryDb::EndIterator());
  EXPECT_EQ(found->first, u"B");
  EXPECT_EQ(found->second, CHXTJMemoryDb::GetRecord(u"B"));
  EXPECT_EQ(found->second->_Comment, u"second");
  EXPECT_EQ(std::prev(found)->first, u"A") << "a position in name order";
  // AB sorts between A and B, so a search for the next name would stop at B; only an exact match
  // may count.
  EXPECT_EQ(CHXTJMemoryDb::ExistIterator(u"AB"), CHXTJMemoryDb::EndIterator());
  EXPECT_EQ(CHXTJMemoryDb::ExistIterator(u""), CHXTJMemoryDb::EndIterator());
}

TEST_F(StatisticsLibrary, ImageCountsSeventeenBytesPerResultPoint) {
  tag_ZBHXTJ_LIBRARY_STRUCT record = Named(u"上证均价");
  // The size without points is the baseline, which keeps the test independent of the name's length
  // and the other fields.
  const size_t empty = ImageOf(record).size();
  EXPECT_EQ(record.ImageSize(), empty);
  for (int i = 0; i < 3; ++i) {
    tag_HXTJ_VALUE_STRUCT point;
    point._Time = CAdvDateTime(2024, 6, 12 + i);
    point._IsValid = i != 1;
    point._Value = 10.5 * i;
    record._Results[7].push_back(point);
  }
  const auto image = ImageOf(record);
  // Three points of 17 bytes make 51; the invalid middle one takes as much room as the others.
  EXPECT_EQ(image.size(), empty + 51);
  EXPECT_EQ(record.ImageSize(), image.size());
}

TEST_F(StatisticsLibrary, DefinitionsRoundTripThroughTheTable) {
  CStockDbHxtj::AddOrReplaceRecord(Named(u"默认"));

  tag_ZBHXTJ_LIBRARY_STRUCT full = Named(u"全部", u"注释");
  // The values from here on differ from the defaults checked below, such as K-line type 8 against
  // 7 and formula id 3030 against -1, so a field lost on the way shows up.
  full._Reserved = 9;
  full._KLineType = 8;
  full._CalcMode = 2;
  full._NoDataRule = 2;
  full._IsUsePower = false;
  full._FormulaId = 3030;
  full._FormulaName = u"MA";
  full._FormulaType = 1;
  full._Params = {{u"N", 0, 20.0}};
  full._ResultLine._LineName = u"MA1";
  full._ResultLine._LineIndex = 0;
  full._Results[0].push_back({CAdvDateTime(2024, 6, 14, 9, 31), true, 1.25});
  full._Results[12].push_back({CAdvDateTime(2024, 1, 1), false, 0.0});
  full._ClassifyDirIds = {51};
  full._StockTypes = {2};
  full._CalcTime = CAdvDateTime(2024, 6, 14, 15, 0);
  full._InitialValue = 1.5f;
  CStockDbHxtj::AddOrReplaceRecord(full);
  CStockDbHxtj::AddOrReplaceRecord(Named(u"删除"));
  CStockDbHxtj::DeleteRecord(u"删除");
  CStockDbHxtj::DeleteRecord(u"从未存过");

  // The stored definition replaces the one of the same name in memory.
  CHXTJMemoryDb::AddOrReplaceRecord(Named(u"全部", u"in memory"));
  CStockDbHxtj::Load();
  std::vector<HxtjRecordPtr> all;
  CHXTJMemoryDb::GetAllRecord(all);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(*CHXTJMemoryDb::GetRecord(u"全部"), full);
  // The reference outlives the temporary pointer because the library still holds the record.
  const tag_ZBHXTJ_LIBRARY_STRUCT& loaded = *CHXTJMemoryDb::GetRecord(u"默认");
  EXPECT_EQ(loaded._KLineType, 7);
  EXPECT_TRUE(loaded._IsUsePower);
  EXPECT_EQ(loaded._FormulaId, -1);
  EXPECT_EQ(loaded._StockTypes, (std::vector<int32_t>{2, 14, 15}));
  for (const HxtjSeries& series : loaded._Results) EXPECT_TRUE(series.empty());
  EXPECT_EQ(loaded._CalcTime, CAdvDateTime(1971, 1, 1));

  // The key is the archive string of the name.
  const auto stored = bdb_test::TableContents("Hxtj.dat");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].key, ImageOf(CXStringT(u"全部")));
}

}  // namespace
