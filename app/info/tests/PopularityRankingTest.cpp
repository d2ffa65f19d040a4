// The popularity ranking dialog: its four panes and titles, the one request of an empty store
// at opening and the rows the account server's reply brings, ranks that keep their gaps,
// repricing on quotes, one selected row across the lists, and the column geometry.
#include <gtest/gtest.h>

#include "app/info/rankings/PopularityRankingDialog.h"
#include "app/info/tests/AccountPageSupport.h"
#include "store/account/AccountMemoryDb.h"
#include "store/frame/MemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace popularity_test {

class PopularityRankingTest : public info_test::AccountPageFixture {
 protected:
  void TearDown() override {
    dialog.reset();
    MemoryDb.m_HumanTop10MemoryDb.SetData({});
    AccountPageFixture::TearDown();
  }
  void Open() {
    ASSERT_TRUE(dialog->CreatePopup(u"  沪深个股人气排名", CRect(0, 0, 1024, 700), &host));
    dialog->MoveWindow(0, 0, 1024, 700);  // the opening animation's end
    vt::test::PumpPending();
  }
  CSpecialListRQPMRow* Row(int list, int row) {
    return static_cast<CSpecialListRQPMRow*>(dialog->m_lists[static_cast<size_t>(list)].GetRowAt(row));
  }
  static void Price(int stockId, float lastClose, float price) {
    std::vector<tag_REALTIME_STRUCT> quotes(1);
    quotes[0].m_StockID = stockId;
    quotes[0].m_Time = CAdvDateTime(2024, 6, 14, 10, 0, 0);
    quotes[0].m_fLastClose = lastClose;
    quotes[0].m_fOpen = lastClose;
    quotes[0].m_fHigh = std::max(price, lastClose);
    quotes[0].m_fLow = std::min(price, lastClose);
    quotes[0].m_fNewPrice = price;
    quotes[0].m_fVolume = 100;
    CRealtimeMemoryDb::AddRecord(quotes, true);
  }
  static tag_HUMAN_TOP10_ROW_STRUCT Entry(int stockId, const char16_t* code, const char16_t* name, float value) {
    tag_HUMAN_TOP10_ROW_STRUCT entry;
    entry.m_StockID = stockId;
    entry.m_Code = code;
    entry.m_Name = name;
    entry.m_fValue = value;
    return entry;
  }

  std::unique_ptr<CStock_RQPM_Dialog> dialog = std::make_unique<CStock_RQPM_Dialog>();
};

TEST_F(PopularityRankingTest, AnEmptyStoreIsAskedOnceAtOpeningAndTheRowsComeWithTheReply) {
  // Without the account server the request fails unseen and the panes stay empty.
  Open();
  EXPECT_EQ(dialog->m_nRequests, 1);
  for (size_t k = 0; k < 4; ++k) {
    CSpecialListCtrl& list = dialog->m_lists[k];
    ASSERT_NE(list.m_hWnd, 0u) << k;
    EXPECT_EQ(*list.m_spTitle, CXStringT(CStock_RQPM_Dialog::kPanes[k].caption));
    EXPECT_EQ(list.m_nMinBlockWidth, 400);
    EXPECT_EQ(list.GetDataContainer()->GetRowCount(), 0);
  }
  // Two by two: Shanghai's rising beside Shenzhen's, the falling lists below.
  CRect first, second, third;
  dialog->m_lists[0].GetWindowRect(&first);
  dialog->m_lists[1].GetWindowRect(&second);
  dialog->m_lists[2].GetWindowRect(&third);
  EXPECT_EQ(first.top, second.top);
  EXPECT_LT(first.right, second.right);
  EXPECT_GT(third.top, first.top);
  EXPECT_EQ(third.left, first.left);
  vt::test::RenderToPng(*dialog, "popularity_ranking_empty");

  dialog->DestroyWindow();
  StartAccountServer();
  Open();
  EXPECT_EQ(dialog->m_nRequests, 2);  // once per creation of the window
  // The reply fills the store; its stocks get quotes, and the next announcement shows them.
  ASSERT_TRUE(vt::test::PumpUntil([] {
    auto lock = CHumanTop10MemoryDb::ReadLock();
    return !MemoryDb.m_HumanTop10MemoryDb.GetData()->m_TopVector[0].empty();
  }));
  tag_HUMAN_STOCK_TOP10_STRUCT record;
  {
    auto lock = CHumanTop10MemoryDb::ReadLock();
    record = *MemoryDb.m_HumanTop10MemoryDb.GetData();
  }
  for (const auto& entries : record.m_TopVector) {
    for (const auto& entry : entries) Price(entry.m_StockID, 10, 10.5f);
  }
  dialog->SendMessage(StockMessage(SMT_UpdateSocketHumanMsg), 0, 0);
  ASSERT_EQ(dialog->m_lists[0].GetDataContainer()->GetRowCount(), static_cast<int>(record.m_TopVector[0].size()));
  EXPECT_EQ(Row(0, 0)->m_nRank, 1);
  EXPECT_EQ(Row(0, 0)->m_strCode, record.m_TopVector[0][0].m_Code);
  EXPECT_EQ(Row(0, 0)->m_strName, record.m_TopVector[0][0].m_Name);
  EXPECT_NEAR(Row(0, 0)->m_fNewPrice, 10.5f, 1e-4);
  vt::test::RenderToPng(*dialog, "popularity_ranking");

  // Opened again with lists in the store: no further request.
  dialog->DestroyWindow();
  dialog = std::make_unique<CStock_RQPM_Dialog>();
  Open();
  EXPECT_EQ(dialog->m_nRequests, 0);
  EXPECT_EQ(AccountRequests(kMarkRequest), 2);  // the first opening's and the marker
}

TEST_F(PopularityRankingTest, RanksKeepTheirGapsPricesFollowQuotesAndOneRowStaysSelected) {
  const int bank = info_test::ListedId(0);
  const int second = info_test::ListedId(1);
  const int third = info_test::ListedId(2);
  Price(bank, 10, 11);
  Price(third, 20, 19);
  tag_HUMAN_STOCK_TOP10_STRUCT record;
  // The second entry's stock has no quote record: it is left out and its rank stays used.
  record.m_TopVector[0] = {Entry(bank, u"600000", u"浦发银行", 12.5f), Entry(second, u"600001", u"其二", 3),
                           Entry(third, u"600002", u"其三", 1.5f)};
  record.m_TopVector[3] = {Entry(third, u"600002", u"其三", -4)};
  MemoryDb.m_HumanTop10MemoryDb.SetData(record);
  Open();
  EXPECT_EQ(dialog->m_nRequests, 0);  // the first list has rows
  ASSERT_EQ(dialog->m_lists[0].GetDataContainer()->GetRowCount(), 2);
  EXPECT_EQ(Row(0, 0)->m_nRank, 1);
  EXPECT_EQ(Row(0, 1)->m_nRank, 3);
  EXPECT_EQ(Row(0, 1)->m_nStockID, third);
  EXPECT_NEAR(Row(0, 0)->m_fZhangDieFu, 10, 1e-3);
  EXPECT_NEAR(Row(0, 0)->m_fHumanChange, 12.5f, 1e-4);
  EXPECT_EQ(dialog->m_lists[1].GetDataContainer()->GetRowCount(), 0);
  EXPECT_EQ(dialog->m_lists[3].GetDataContainer()->GetRowCount(), 1);

  // A quote moves the price in place; the order stays.
  Price(third, 20, 21);
  dialog->SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  EXPECT_NEAR(Row(0, 1)->m_fNewPrice, 21, 1e-4);
  EXPECT_NEAR(Row(3, 0)->m_fNewPrice, 21, 1e-4);
  EXPECT_EQ(Row(0, 1)->m_nRank, 3);

  // A click in one list clears the selected row of the others.
  dialog->m_lists[0].SetSelectedRow(1);
  dialog->m_lists[3].SetSelectedRow(0);
  Row(3, 0)->OnClick(dialog->m_lists[3].GetDataContainer().get());
  EXPECT_EQ(dialog->m_lists[0].m_nSelectedRow, -1);
  EXPECT_EQ(dialog->m_lists[3].m_nSelectedRow, 0);
  vt::test::RenderToPng(*dialog, "popularity_ranking_fixture");
}

TEST_F(PopularityRankingTest, TheColumnsShareTheWidthInFourteenths) {
  const std::array<CRect, 6> cells = RQPMColumns(CRect(10, 0, 1410, 30));
  const int edges[] = {10, 110, 410, 710, 910, 1110, 1408};
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i].left, edges[i]) << i;
    EXPECT_EQ(cells[i].right, edges[i + 1]) << i;
  }
}

}  // namespace popularity_test
