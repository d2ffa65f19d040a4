// The former-names store: the first name of a date stays, lookups of stocks without
// former names, and NameHisory.Dat.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Files.h"
#include "store/namehistory/StockDbStockNameHistory.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/tests/MarketTestData.h"
#include "store/tests/TestRecords.h"
#include "testsupport/TestSupport.h"

namespace {

using store_test::Id;

// Checks the in-memory store of former stock names and the file it is saved to. Records go in
// through AddRecord, are read back by pointer, by copy or as a whole list, and are then saved,
// cleared and loaded again. The store is static and shared by the whole process, so the fixture
// empties it before and after each test. Its Data folder has to exist before anything is saved.
class StockNameHistory : public testing::Test {
 protected:
  void SetUp() override {
    CStockNameHistoryMemoryDb::Clear();
    ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + "/Data"));
  }
  void TearDown() override { CStockNameHistoryMemoryDb::Clear(); }
  static std::string FilePath() { return vt::test::HomeDir() + "/Data/NameHisory.Dat"; }
};

TEST_F(StockNameHistory, FirstNameOfADateStaysAndUnknownStocksAnswerNothing) {
  // The list starts with two elements, so an empty result also shows that GetAll drops what the
  // caller's vector held.
  std::vector<tag_STOCKNAME_HISTORY_STRUCT> all(2);
  EXPECT_EQ(CStockNameHistoryMemoryDb::GetAll(all), 0u);
  EXPECT_TRUE(all.empty());

  const int32_t id = Id(u"000001SZ");
  CStockNameHistoryMemoryDb::AddRecord(id, CAdvDateTime(1991, 4, 3), u"深发展A");
  // Same stock and same date as the line before: the second name is dropped, not swapped in. The
  // 1987 name is added last yet comes first below, as the map sorts by date.
  CStockNameHistoryMemoryDb::AddRecord(id, CAdvDateTime(1991, 4, 3), u"深发展B");
  CStockNameHistoryMemoryDb::AddRecord(id, CAdvDateTime(1987, 12, 22), u"深发展银行");
  const tag_STOCKNAME_HISTORY_STRUCT* record = CStockNameHistoryMemoryDb::GetStockNameHistory(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->StockID, id);
  EXPECT_EQ(record->Names, (std::map<CAdvDateTime, CXStringT>{{CAdvDateTime(1987, 12, 22), u"深发展银行"},
                                                              {CAdvDateTime(1991, 4, 3), u"深发展A"}}));
  EXPECT_EQ(CStockNameHistoryMemoryDb::size(), 1u);

  tag_STOCKNAME_HISTORY_STRUCT untouched;
  // The marker value 42 shows that a failed lookup leaves the caller's record as it was.
  untouched.StockID = 42;
  EXPECT_EQ(CStockNameHistoryMemoryDb::GetStockNameHistory(Id(u"600000SH")), nullptr);
  EXPECT_FALSE(CStockNameHistoryMemoryDb::GetStockNameHistory(Id(u"600000SH"), untouched));
  EXPECT_EQ(untouched.StockID, 42);
  EXPECT_TRUE(untouched.Names.empty());

  tag_STOCKNAME_HISTORY_STRUCT copy;
  ASSERT_TRUE(CStockNameHistoryMemoryDb::GetStockNameHistory(id, copy));
  EXPECT_EQ(copy.Names, record->Names);
}

TEST_F(StockNameHistory, FileRoundTripsAndLoadingAddsToTheStore) {
  const int32_t a = Id(u"000001SZ"), b = Id(u"600000SH");
  CStockNameHistoryMemoryDb::AddRecord(a, CAdvDateTime(1991, 4, 3), u"深发展A");
  CStockNameHistoryMemoryDb::AddRecord(a, CAdvDateTime(1987, 12, 22), u"深发展银行");
  CStockNameHistoryMemoryDb::AddRecord(b, CAdvDateTime(1999, 11, 10), u"浦东发展");
  CStockDbStockNameHistory::Save();

  // A record's image: id, then date and name per entry in date order, then the count.
  tag_STOCKNAME_HISTORY_STRUCT one;
  // The 24 bytes are 4 for the id, 8 for the date, 4 for the name with its closing zero unit, 4
  // for the name's length in bytes (4, zero unit included) and 4 for the count of names.
  one.StockID = 5;
  one.Names.emplace(CAdvDateTime(1), u"x");
  EXPECT_EQ(store_test::ImageOf(one), (std::vector<uint8_t>{5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'x', 0, 0, 0, 4, 0,
                                                            0, 0, 1, 0, 0, 0}));

  // Loading adds to what is there; a date already held keeps its name.
  CStockNameHistoryMemoryDb::Clear();
  // This date is also in the file under another name, while the 2020 date below is not. The merged
  // record therefore has three names: one from the file, two from memory.
  CStockNameHistoryMemoryDb::AddRecord(a, CAdvDateTime(1991, 4, 3), u"kept");
  CStockNameHistoryMemoryDb::AddRecord(a, CAdvDateTime(2020, 1, 1), u"平安银行");
  CStockDbStockNameHistory::Load();
  ASSERT_EQ(CStockNameHistoryMemoryDb::size(), 2u);
  EXPECT_EQ(CStockNameHistoryMemoryDb::GetStockNameHistory(a)->Names,
            (std::map<CAdvDateTime, CXStringT>{{CAdvDateTime(1987, 12, 22), u"深发展银行"},
                                               {CAdvDateTime(1991, 4, 3), u"kept"},
                                               {CAdvDateTime(2020, 1, 1), u"平安银行"}}));
  EXPECT_EQ(CStockNameHistoryMemoryDb::GetStockNameHistory(b)->Names.size(), 1u);

  // A short file changes nothing.
  std::vector<uint8_t> bytes = vt::test::ReadBytes(FilePath());
  // Cutting three bytes leaves most of the data in place, yet nothing of it may reach the store,
  // not even the records before the cut.
  bytes.resize(bytes.size() - 3);
  vt::test::WriteBytes(FilePath(), bytes);
  CStockNameHistoryMemoryDb::Clear();
  CStockDbStockNameHistory::Load();
  EXPECT_EQ(CStockNameHistoryMemoryDb::size(), 0u);
}

}  // namespace
