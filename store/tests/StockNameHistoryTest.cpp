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
using Db = CStockNameHistoryMemoryDb;

class StockNameHistory : public testing::Test {
 protected:
  void SetUp() override {
    Db::Clear();
    ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + "/Data"));
  }
  void TearDown() override { Db::Clear(); }
  static std::string FilePath() { return vt::test::HomeDir() + "/Data/NameHisory.Dat"; }
};

TEST_F(StockNameHistory, FirstNameOfADateStaysAndUnknownStocksAnswerNothing) {
  std::vector<tag_STOCKNAME_HISTORY_STRUCT> all(2);
  EXPECT_EQ(Db::GetAll(all), 0u);
  EXPECT_TRUE(all.empty());

  const int32_t id = Id(u"000001SZ");
  Db::AddRecord(id, CAdvDateTime(1991, 4, 3), u"深发展A");
  Db::AddRecord(id, CAdvDateTime(1991, 4, 3), u"深发展B");
  Db::AddRecord(id, CAdvDateTime(1987, 12, 22), u"深发展银行");
  const tag_STOCKNAME_HISTORY_STRUCT* record = Db::GetStockNameHistory(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->StockID, id);
  EXPECT_EQ(record->Names, (std::map<CAdvDateTime, CXStringT>{{CAdvDateTime(1987, 12, 22), u"深发展银行"},
                                                              {CAdvDateTime(1991, 4, 3), u"深发展A"}}));
  EXPECT_EQ(Db::size(), 1u);

  tag_STOCKNAME_HISTORY_STRUCT untouched;
  untouched.StockID = 42;
  EXPECT_EQ(Db::GetStockNameHistory(Id(u"600000SH")), nullptr);
  EXPECT_FALSE(Db::GetStockNameHistory(Id(u"600000SH"), untouched));
  EXPECT_EQ(untouched.StockID, 42);
  EXPECT_TRUE(untouched.Names.empty());

  tag_STOCKNAME_HISTORY_STRUCT copy;
  ASSERT_TRUE(Db::GetStockNameHistory(id, copy));
  EXPECT_EQ(copy.Names, record->Names);
}

TEST_F(StockNameHistory, FileRoundTripsAndLoadingAddsToTheStore) {
  const int32_t a = Id(u"000001SZ"), b = Id(u"600000SH");
  Db::AddRecord(a, CAdvDateTime(1991, 4, 3), u"深发展A");
  Db::AddRecord(a, CAdvDateTime(1987, 12, 22), u"深发展银行");
  Db::AddRecord(b, CAdvDateTime(1999, 11, 10), u"浦东发展");
  CStockDbStockNameHistory::Save();

  // A record's image: id, then date and name per entry in date order, then the count.
  tag_STOCKNAME_HISTORY_STRUCT one;
  one.StockID = 5;
  one.Names.emplace(CAdvDateTime(1), u"x");
  EXPECT_EQ(store_test::ImageOf(one), (std::vector<uint8_t>{5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'x', 0, 0, 0, 4, 0,
                                                            0, 0, 1, 0, 0, 0}));

  // Loading adds to what is there; a date already held keeps its name.
  Db::Clear();
  Db::AddRecord(a, CAdvDateTime(1991, 4, 3), u"kept");
  Db::AddRecord(a, CAdvDateTime(2020, 1, 1), u"平安银行");
  CStockDbStockNameHistory::Load();
  ASSERT_EQ(Db::size(), 2u);
  EXPECT_EQ(Db::GetStockNameHistory(a)->Names,
            (std::map<CAdvDateTime, CXStringT>{{CAdvDateTime(1987, 12, 22), u"深发展银行"},
                                               {CAdvDateTime(1991, 4, 3), u"kept"},
                                               {CAdvDateTime(2020, 1, 1), u"平安银行"}}));
  EXPECT_EQ(Db::GetStockNameHistory(b)->Names.size(), 1u);

  // A short file changes nothing.
  std::vector<uint8_t> bytes = vt::test::ReadBytes(FilePath());
  bytes.resize(bytes.size() - 3);
  vt::test::WriteBytes(FilePath(), bytes);
  Db::Clear();
  CStockDbStockNameHistory::Load();
  EXPECT_EQ(Db::size(), 0u);
}

}  // namespace
