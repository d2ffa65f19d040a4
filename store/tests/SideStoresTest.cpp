// The side-data stores: speed rankings over the real-time store, the account-server and
// extended-data stores with their add rules, and the main-force monitor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "store/account/AccountDetail.h"
#include "store/account/AccountMemoryDb.h"
#include "store/extended/ExtendedDetail.h"
#include "store/extended/ExtendedMemoryDb.h"
#include "store/mainforce/MainForceDetail.h"
#include "store/mainforce/ZljkMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/speedrank/SortZhangsuMemoryDb.h"
#include "store/tests/QuoteTestData.h"

namespace {

using store_test::At;
using store_test::Id;

// ---- Speed rankings

class SpeedRanking : public testing::Test {
 protected:
  // Builds fourteen stocks, 600000SH to 600013SH, each with a market record and a stored quote,
  // plus one quote that has no market record. `stocks` holds the ids in creation order, so the
  // tests can say which stock belongs at which place of a ranking.
  void SetUp() override {
    store_test::ResetQuoteStores();
    std::vector<tag_STOCK_MARKET_STRUCT> list;
    for (int i = 0; i < 14; ++i) {
      const CXStringT code = CXStringT().Format(u"6000%02d", i);
      list.push_back(store_test::Raw(code.c_str(), "SH", static_cast<int16_t>(i + 1), u"股票"));
      stocks.push_back(Id((code + u"SH").c_str()));
    }
    CMarketMemoryDb::AddRecords(list, true);
    std::vector<tag_REALTIME_STRUCT> quotes;
    for (int32_t id : stocks) {
      tag_REALTIME_STRUCT quote;
      quote.m_StockID = id;
      quote.m_Time = At(10, 0);
      // m_fZhangSu is left unset in the stored quotes. A speed found in a ranking therefore has to
      // come from the list handed to Update_ZSPM.
      quote.m_fLastClose = quote.m_fNewPrice = 10;
      quotes.push_back(quote);
    }
    CRealtimeMemoryDb::AddRecord(quotes, true);
    // A stored quote without a market record.
    tag_REALTIME_STRUCT orphan;
    // This id gets past a lookup in the real-time store and fails at the market lookup, which
    // makes it a different reason for being skipped than an id with no quote at all.
    orphan.m_StockID = Id(u"688999SH");
    orphan.m_Time = At(10, 0);
    CRealtimeMemoryDb::AddSingleRecord(orphan);
  }
  void TearDown() override { store_test::ResetQuoteStores(); }

  // Carries just an id and a speed, as a ranking entry must point at the stored quote and not at
  // this temporary one.
  static tag_REALTIME_STRUCT ServerQuote(int32_t stockId, float speed) {
    tag_REALTIME_STRUCT quote;
    quote.m_StockID = stockId;
    quote.m_fZhangSu = speed;
    return quote;
  }
  // The server's list over stocks [first, first + count), speeds from `speed` on.
  std::vector<tag_REALTIME_STRUCT> List(size_t first, size_t count, float speed) const {
    std::vector<tag_REALTIME_STRUCT> list;
    // The speed grows with the index into `stocks`: List(0, 10, 1) gives 1 to 10, and List(0, 10,
    // -20) gives -20 to -11.
    for (size_t i = first; i < first + count; ++i) list.push_back(ServerQuote(stocks[i], speed + i));
    return list;
  }

  std::vector<int32_t> stocks;
};

// A skipped quote must not use up a place. The list has 3 + 12 = 15 quotes for ten entries, so
// entry 0 is stocks[0] with speed 1, entry 9 is stocks[9] with speed 10, and stocks[10] and
// stocks[11] no longer fit.
TEST_F(SpeedRanking, EntriesFollowTheServersOrderSkippingUnknownStocks) {
  // Three quotes without a usable record (none stored, none stored, no market record),
  // then twelve usable ones: the entries come from quotes 4 to 13.
  std::vector<tag_REALTIME_STRUCT> list = {ServerQuote(Id(u"600999SH"), 9), ServerQuote(Id(u"000999SZ"), 9),
                                           ServerQuote(Id(u"688999SH"), 9)};
  for (const tag_REALTIME_STRUCT& quote : List(0, 12, 1)) list.push_back(quote);
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SZ_ZHANGSU, list);
  const auto& ranking = CSortZhangsuMemoryDb::GetZSPMArray(ZHPM_SZ_ZHANGSU);
  for (size_t i = 0; i < 10; ++i) {
    // Comparing addresses shows that the entry refers to the record in the real-time store, so it
    // stays usable after `list` is gone.
    EXPECT_EQ(ranking[i].m_pRealTime, CRealtimeMemoryDb::ExistRealTime(stocks[i])) << i;
    EXPECT_EQ(ranking[i].m_fSortValue, 1.0f + i);
  }
}

TEST_F(SpeedRanking, StrictNeedForUpdate) {
  // The four rankings start out full with positive speeds, where neither check asks for an update.
  // Each later step changes at most one of them, so a changed answer can be traced to that step.
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SH_ZHANGSU, List(0, 10, 1));
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SH_DIESU, List(0, 10, 1));
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SZ_ZHANGSU, List(0, 10, 1));
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SZ_DIESU, List(0, 10, 1));
  EXPECT_FALSE(CSortZhangsuMemoryDb::IsNeedUpdate());
  EXPECT_FALSE(CSortZhangsuMemoryDb::IsNeedUpdateStrictly());

  // Four usable quotes: entries 5 to 10 are emptied.
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SZ_DIESU, List(0, 4, 1));
  const auto& ranking = CSortZhangsuMemoryDb::GetZSPMArray(ZHPM_SZ_DIESU);
  EXPECT_NE(ranking[3].m_pRealTime, nullptr);
  EXPECT_EQ(ranking[4].m_pRealTime, nullptr);
  // The update before had left speed 10 in this entry. Reading 0 shows that a shorter list resets
  // the value as well as the pointer.
  EXPECT_EQ(ranking[9].m_fSortValue, 0);
  EXPECT_TRUE(CSortZhangsuMemoryDb::IsNeedUpdateStrictly());

  // Fallers with negative speeds are full, and still count as needing an update.
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SZ_DIESU, List(0, 10, -20));
  // The speeds here run from -20 to -11, so all ten places are taken and it is the values that
  // make the strict check answer true.
  EXPECT_TRUE(CSortZhangsuMemoryDb::IsNeedUpdateStrictly());

  // Other positions are ignored and read as ten empty entries.
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SH_ZHANGFU, {});
  // This state separates the two checks: the fallers' ranking is full but negative, which
  // satisfies the plain check and not the strict one. It also shows that the empty list given for
  // the ignored position cleared none of the four rankings.
  EXPECT_FALSE(CSortZhangsuMemoryDb::IsNeedUpdate());
  for (const tag_DUV_SORT_DATA_STRUCT& entry : CSortZhangsuMemoryDb::GetZSPMArray(ZHPM_SH_ZHANGFU)) {
    EXPECT_EQ(entry.m_pRealTime, nullptr);
    EXPECT_EQ(entry.m_fSortValue, 0);
  }
  // For a known position an empty list is not ignored: it empties the ranking, and then even the
  // plain check asks for an update.
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SH_ZHANGSU, {});
  EXPECT_TRUE(CSortZhangsuMemoryDb::IsNeedUpdate());
}

// ---- Account-server stores

class AccountStores : public testing::Test {
 protected:
  // The stores are static and outlive a test. Without a reset, the insert-only ones would keep a
  // record from an earlier test and the size checks would count it.
  void SetUp() override { account_detail::ResetForTests(); }
  void TearDown() override { account_detail::ResetForTests(); }
};

// The two kinds of value tell copying from adding: m_DayValue is 100 + day, so a sum record that
// shows 105 took it from day 5, while m_fValue can be added up. Day 5 has 5 in entry 0 and 55 in
// entry 10.
tag_ZJLX_DETAIL_STRUCT Day(int day) {
  tag_ZJLX_DETAIL_STRUCT record;
  record.m_Time = CAdvDateTime(2024, 5, day);
  record.m_DayValue = 100.0f + day;
  for (int i = 0; i < 11; ++i) record.m_fValue[i] = static_cast<float>(day * (i + 1));
  return record;
}

TEST_F(AccountStores, MoneyFlowSumsCoverFiveTenAndTwentyDays) {
  struct Case {
    int days;
    // The sums run from the front of m_DayVector: with 25 days the five-day sum covers days 1 to
    // 5, not 21 to 25. A history shorter than the span is summed whole, so 7 days give 5, 7 and 7.
    int last5, last10, last20;  // the last day in each sum, 0 for none
  } cases[] = {{0, 0, 0, 0}, {3, 3, 3, 3}, {7, 5, 7, 7}, {25, 5, 10, 20}};
  // For last = 5 this is 15, so entry 10 of the five-day sum is expected to be 11 * 15 = 165. For
  // last = 0 it is 0, which fits the empty history.
  const auto sumOf = [](int last) {  // days 1..last of Day(): day * (i + 1) for entry i
    return static_cast<float>(last * (last + 1) / 2);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    tag_STOCK_ZJLX_STRUCT history;
    for (int day = 1; day <= c.days; ++day) history.m_DayVector.push_back(Day(day));
    // All cases use the same stock, so each one overwrites the history before it. Sums left over
    // from the previous case would show up here.
    const tag_STOCK_ZJLX_STRUCT* stored = CZJLX_History_MemoryDb::AddRecord(Id(u"600000SH"), history);
    ASSERT_EQ(stored, CZJLX_History_MemoryDb::GetRecord(Id(u"600000SH")));
    const std::pair<const tag_ZJLX_DETAIL_STRUCT*, int> sums[] = {
        {&stored->m_Sum5, c.last5}, {&stored->m_Sum10, c.last10}, {&stored->m_Sum20, c.last20}};
    for (const auto& [sum, last] : sums) {
      // A sum record carries the time and day value of the last day it includes. Without days both
      // stay at their defaults.
      EXPECT_EQ(sum->m_Time, last == 0 ? CAdvDateTime() : CAdvDateTime(2024, 5, last));
      EXPECT_EQ(sum->m_DayValue, last == 0 ? 0 : 100.0f + last);
      EXPECT_EQ(sum->m_fValue[0], sumOf(last));
      EXPECT_EQ(sum->m_fValue[10], 11 * sumOf(last));
      EXPECT_EQ(sum->m_fFlow[0], 0);
    }
    EXPECT_EQ(history.m_Sum20.m_fValue[0], stored->m_Sum20.m_fValue[0]);  // computed in the caller's record
    // The record exists in each case, also the one without days. An empty history still has to be
    // asked for, just like a stock with no record at all.
    EXPECT_EQ(CZJLX_History_MemoryDb::IsNeedAskLSZJLX(Id(u"600000SH")), c.days == 0);
  }
  EXPECT_EQ(CZJLX_History_MemoryDb::size(), 1u);  // overwritten, not added
  EXPECT_TRUE(CZJLX_History_MemoryDb::IsNeedAskLSZJLX(Id(u"600036SH")));
}

TEST_F(AccountStores, RealtimeMoneyFlowTellsWhetherTheFlowsChanged) {
  tag_ZJLX_DETAIL_STRUCT record;
  record.m_Time = At(10, 0);
  record.m_fFlow[7] = 5;
  // There is no earlier record to compare with, so the first one counts as a change.
  EXPECT_TRUE(CZJLX_Realtime_MemoryDb::AddRecord(7, record));

  // Same flows, other time and values: no change reported, the record still replaced.
  record.m_Time = At(10, 1);
  record.m_fValue[3] = 9;
  EXPECT_FALSE(CZJLX_Realtime_MemoryDb::AddRecord(7, record));
  EXPECT_EQ(CZJLX_Realtime_MemoryDb::GetRecord(7)->m_Time, At(10, 1));
  EXPECT_EQ(CZJLX_Realtime_MemoryDb::GetRecord(7)->m_fValue[3], 9);

  record.m_fFlow[7] = 5.0000001f;  // within 1e-6
  EXPECT_FALSE(CZJLX_Realtime_MemoryDb::AddRecord(7, record));
  // The difference of about 0.01 is well past the tolerance. The record is replaced under the same
  // key, so the size stays 1.
  record.m_fFlow[7] = 5.01f;
  EXPECT_TRUE(CZJLX_Realtime_MemoryDb::AddRecord(7, record));
  EXPECT_EQ(CZJLX_Realtime_MemoryDb::size(), 1u);
  EXPECT_EQ(CZJLX_Realtime_MemoryDb::GetRecord(8), nullptr);
}

// A second add for the same key drops the new content and answers with the record already stored.
// A caller has to read the returned pointer, as its own data may not be what the store holds.
TEST_F(AccountStores, InsertOnlyStoresKeepTheFirstRecord) {
  tag_ZLKP_CBJG_JGCYD_STRUCT control;
  control.m_wHead = 1;
  const tag_ZLKP_CBJG_JGCYD_STRUCT* first = CZLKPD_MemoryDb::AddRecord(7, control);
  control.m_wHead = 2;
  EXPECT_EQ(CZLKPD_MemoryDb::AddRecord(7, control), first);
  EXPECT_EQ(first->m_wHead, 1);

  tag_GGYB_STRUCT report;
  report.m_SummaryVector.push_back({u"2024", 1.5f, 2.5f});
  const tag_GGYB_STRUCT* stored = CGgyb_MemoryDb::AddRecord(7, report);
  // Changing the caller's report also tests the copy: if the store shared the vector with the
  // caller, the period would read 2025 even though the second add was refused.
  report.m_SummaryVector[0].m_Period = u"2025";
  EXPECT_EQ(CGgyb_MemoryDb::AddRecord(7, report), stored);
  EXPECT_EQ(CGgyb_MemoryDb::GetRecord(7)->m_SummaryVector[0].m_Period, u"2024");
  EXPECT_EQ(CGgyb_MemoryDb::size(), 1u);
  EXPECT_EQ(CGgyb_MemoryDb::GetRecord(8), nullptr);
}

TEST_F(AccountStores, TopListsAndSearchResults) {
  tag_HUMAN_STOCK_TOP10_STRUCT top;
  top.m_TopVector[2].push_back({Id(u"600000SH"), u"600000", u"浦发银行", 12});
  CHumanTop10MemoryDb().SetData(top);
  const tag_HUMAN_STOCK_TOP10_STRUCT* stored = CHumanTop10MemoryDb().GetData();  // any instance: one record
  EXPECT_TRUE(stored->m_TopVector[0].empty());
  ASSERT_EQ(stored->m_TopVector[2].size(), 1u);
  EXPECT_EQ(stored->m_TopVector[2][0].m_Name, u"浦发银行");
  // The argument is the store's own record here. A SetData that cleared its lists before copying
  // would wipe the source and leave m_TopVector[2] empty.
  CHumanTop10MemoryDb().SetData(*stored);  // its own record: unchanged
  EXPECT_EQ(CHumanTop10MemoryDb().GetData()->m_TopVector[2].size(), 1u);

  // AddLGSearchs exchanges: the second call hands the first batch back.
  std::vector<tag_LGSEARCHRESULT_STRUCT> first = {{1, At(10, 0), 7}};
  // The store was empty, so the exchange leaves the caller with an empty vector. A caller that
  // still needs its batch has to read it through GetAll.
  CLGSearchResultMemoryDb::AddLGSearchs(first);
  EXPECT_TRUE(first.empty());
  std::vector<tag_LGSEARCHRESULT_STRUCT> second = {{2, At(10, 1), 8}, {3, At(10, 2), 9}};
  CLGSearchResultMemoryDb::AddLGSearchs(second);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].m_StockID, 7);
  EXPECT_EQ(CLGSearchResultMemoryDb::GetAll().size(), 2u);
  // Exchanging the store's vector with itself must keep both results. Clearing the target first,
  // or moving into itself, could lose them.
  CLGSearchResultMemoryDb::AddLGSearchs(
      const_cast<std::vector<tag_LGSEARCHRESULT_STRUCT>&>(CLGSearchResultMemoryDb::GetAll()));
  EXPECT_EQ(CLGSearchResultMemoryDb::GetAll().size(), 2u);
}

// ---- Extended-data stores

class ExtendedStores : public testing::Test {
 protected:
  void SetUp() override { extended_detail::ResetForTests(); }
  void TearDown() override { extended_detail::ResetForTests(); }

  static tag_THS_YBZX_REPORT_STRUCT Report(int32_t reportId, int32_t stockId, const char16_t* title) {
    tag_THS_YBZX_REPORT_STRUCT report;
    report.ReportID = reportId;
    report.StockID = stockId;
    report.ReportTitle = title;
    return report;
  }
  // The vector starts with a null pointer on purpose: GetReportByStockID has to replace what it is
  // given, or the loop below would dereference null.
  static std::vector<int32_t> ReportIds(int32_t stockId) {
    std::vector<CTHS_StockYBZXReportMemoryDb::ReportPtr> reports = {nullptr};
    CTHS_StockYBZXReportMemoryDb::GetReportByStockID(stockId, reports);
    std::vector<int32_t> ids;
    for (const auto& report : reports) ids.push_back(report->ReportID);
    return ids;
  }
};

TEST_F(ExtendedStores, DdxOverwritesAndYjdqKeepsTheFirst) {
  tag_DDX_INFO first;
  first.StockID = 7;
  first.No = 1;
  tag_DDX_INFO second = first;
  second.No = 2;
  // Both records have the same StockID. The result has one pointer for each input, and both lead
  // to the one stored record, which holds the later content: No is 2 also through stored[0].
  const std::vector<const tag_DDX_INFO*> stored = CDDXMemoryDb::AddRecords({first, second});
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], stored[1]);
  EXPECT_EQ(stored[0]->No, 2);
  EXPECT_EQ(CDDXMemoryDb::GetRecord(7), stored[0]);
  EXPECT_EQ(CDDXMemoryDb::size(), 1u);

  tag_YJDQ_STRUCT forecast;
  forecast.StockID = 7;
  forecast.No = 1;
  const tag_YJDQ_STRUCT* kept = CYjdqMemoryDb::AddRecord(forecast);
  forecast.No = 2;
  // The opposite rule to the store above: the second forecast is dropped and the first record
  // comes back with No still 1.
  EXPECT_EQ(CYjdqMemoryDb::AddRecord(forecast), kept);
  EXPECT_EQ(kept->No, 1);
  EXPECT_EQ(CYjdqMemoryDb::GetRecord(8), nullptr);
}

TEST_F(ExtendedStores, ReportsKeepTheirOrderWhenReplaced) {
  EXPECT_FALSE(CTHS_StockYBZXReportMemoryDb::ExistReportByStockID(7));
  CTHS_StockYBZXReportMemoryDb::AddReports(
      {Report(11, 7, u"a"), Report(12, 7, u"b"), Report(13, 7, u"c"), Report(20, 8, u"other")});
  // Holds on to the records as they are now. The later checks compare them with what the store
  // hands out after a replacement and after a text has arrived.
  std::vector<CTHS_StockYBZXReportMemoryDb::ReportPtr> before;
  ASSERT_TRUE(CTHS_StockYBZXReportMemoryDb::GetReportByStockID(7, before));

  CTHS_StockYBZXReportMemoryDb::AddReports({Report(12, 7, u"b2")});
  EXPECT_EQ(ReportIds(7), (std::vector<int32_t>{11, 12, 13}));
  std::vector<CTHS_StockYBZXReportMemoryDb::ReportPtr> after;
  CTHS_StockYBZXReportMemoryDb::GetReportByStockID(7, after);
  EXPECT_EQ(after[1]->ReportTitle, u"b2");
  EXPECT_EQ(before[1]->ReportTitle, u"b");  // a reader's record stays whole
  // The size counts reports over all stocks: three of stock 7 and one of stock 8. Replacing report
  // 12 adds none.
  EXPECT_EQ(CTHS_StockYBZXReportMemoryDb::Size(), 4);

  CTHS_StockYBZXReportMemoryDb::SetReportContent(13, u"text");
  // A text for an unknown report id is dropped. It creates no report, which the size of 4 below
  // confirms.
  CTHS_StockYBZXReportMemoryDb::SetReportContent(99, u"nobody's");
  CTHS_StockYBZXReportMemoryDb::GetReportByStockID(7, after);
  EXPECT_EQ(after[2]->ReportContent, u"text");
  EXPECT_EQ(after[2]->ReportTitle, u"c");
  // Setting a text also puts a new record in place of the old one. A reader that fetched the
  // report earlier keeps it without the text.
  EXPECT_TRUE(before[2]->ReportContent.empty());
  EXPECT_EQ(ReportIds(7), (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ(CTHS_StockYBZXReportMemoryDb::Size(), 4);

  // Starts out filled, so the check below shows that a failed lookup empties the vector and does
  // not leave another stock's reports in it.
  std::vector<CTHS_StockYBZXReportMemoryDb::ReportPtr> none = after;
  EXPECT_FALSE(CTHS_StockYBZXReportMemoryDb::GetReportByStockID(9, none));
  EXPECT_TRUE(none.empty());
}

// The texts of the reports used last are kept, the few of kMaxKeptContents, and the whole
// store stays within its bytes: past them, the reports stored longest ago go.
TEST_F(ExtendedStores, ReportTextsAndTheWholeStoreStayWithinTheirBounds) {
  using Db = CTHS_StockYBZXReportMemoryDb;
  std::vector<tag_THS_YBZX_REPORT_STRUCT> reports;
  for (int32_t id = 1; id <= 20; ++id) reports.push_back(Report(id, 7, u"t"));
  Db::AddReports(reports);
  // The baseline before any text is stored. The later byte check then measures the texts alone.
  const size_t titles = Db::Bytes();
  const CXStringT text(1000, u'x');
  for (int32_t id = 1; id <= 8; ++id) Db::SetReportContent(id, text);
  Db::SetReportContent(1, text + u"again");  // used again: the text of 2 is now the oldest
  // The ninth text is one over the limit of eight. The text of report 2 goes, because report 1 was
  // set again just before; by first arrival it would have been report 1.
  Db::SetReportContent(9, text);
  std::vector<int32_t> withText;
  std::vector<Db::ReportPtr> stored;
  ASSERT_TRUE(Db::GetReportByStockID(7, stored));
  for (const auto& report : stored) {
    if (!report->ReportContent.empty()) withText.push_back(report->ReportID);
  }
  ASSERT_EQ(Db::kMaxKeptContents, 8u);
  EXPECT_EQ(withText, (std::vector<int32_t>{1, 3, 4, 5, 6, 7, 8, 9}));
  // Two bytes for each char16_t: eight texts of 1000 characters and the five of "again" make 2 *
  // 8005 = 16010 bytes. The evicted text must no longer be counted.
  EXPECT_EQ(Db::Bytes(), titles + 2 * (8 * text.size() + 5));
  // Losing its text does not remove a report: number 2 is still listed with its title.
  EXPECT_EQ(Db::Size(), 20);

  // Long titles for stock after stock: the oldest reports go, the store stays in bounds.
  const CXStringT title(Db::kMaxTitleLength, u'T');
  // Ids from 1000 upwards do not meet the 1 to 20 used above, so each of these reports is new and
  // none replaces a stored one.
  int32_t id = 1000;
  for (int32_t stock = 100; stock < 500; ++stock) {
    std::vector<tag_THS_YBZX_REPORT_STRUCT> many;
    for (size_t i = 0; i < Db::kMaxReportsPerStock; ++i) many.push_back(Report(id++, stock, title.c_str()));
    Db::AddReports(many);
    // Checked after each batch, since the bound has to hold at any time between adds and not just
    // once the loop is done.
    ASSERT_LE(Db::Bytes(), Db::kMaxStoreBytes) << stock;
  }
  EXPECT_FALSE(Db::ExistReportByStockID(7)) << "stored first, gone first";
  EXPECT_FALSE(Db::ExistReportByStockID(100));
  ASSERT_TRUE(Db::GetReportByStockID(499, stored));
  EXPECT_EQ(stored.size(), Db::kMaxReportsPerStock);
  // Trimming may drop no more than it has to. A store that threw everything away on reaching its
  // limit would pass the upper bound but could fail here.
  EXPECT_GT(Db::Bytes(), Db::kMaxStoreBytes / 2);
}

TEST_F(ExtendedStores, DiagnosesAndSummariesHandOutWholeRecords) {
  tag_THS_ZG_STOCKINFO_STRUCT diagnosis;
  diagnosis.m_ZhzdDescribe = u"first";
  CTHS_NXZG_MemoryDb::AddNXZGInfos(7, diagnosis);
  // Holding the pointer keeps the first record alive and unchanged while the store moves on to the
  // second, so a reader never sees a mix of the two.
  const CTHS_NXZG_MemoryDb::InfoPtr held = CTHS_NXZG_MemoryDb::GetNXZGInfo(7);
  diagnosis.m_ZhzdDescribe = u"second";
  CTHS_NXZG_MemoryDb::AddNXZGInfos(7, diagnosis);
  EXPECT_EQ(held->m_ZhzdDescribe, u"first");
  EXPECT_EQ(CTHS_NXZG_MemoryDb::GetNXZGInfo(7)->m_ZhzdDescribe, u"second");
  EXPECT_EQ(CTHS_NXZG_MemoryDb::GetNXZGInfo(8), nullptr);
  EXPECT_EQ(CTHS_NXZG_MemoryDb::Size(), 1);

  tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT summary;
  summary.StockID = 7;
  summary.InduceInfoArray[6].push_back({1700000000, u"关注", 1});
  CUPCHINA_SDFX_Report_Induce_MemoryDb::AddInduceInfo(summary);
  const auto kept = CUPCHINA_SDFX_Report_Induce_MemoryDb::GetInduceInfo(7);
  // Clearing the caller's list changes neither the stored record nor `kept`. After the second add
  // the store hands out the empty list, while the holder of the first record still sees its one
  // entry.
  summary.InduceInfoArray[6].clear();
  CUPCHINA_SDFX_Report_Induce_MemoryDb::AddInduceInfo(summary);
  EXPECT_EQ(kept->InduceInfoArray[6].size(), 1u);
  EXPECT_TRUE(CUPCHINA_SDFX_Report_Induce_MemoryDb::GetInduceInfo(7)->InduceInfoArray[6].empty());
  EXPECT_EQ(CUPCHINA_SDFX_Report_Induce_MemoryDb::Size(), 1);
}

// ---- Main-force monitor

class MainForce : public testing::Test {
 protected:
  void SetUp() override { mainforce_detail::ResetForTests(); }
  void TearDown() override { mainforce_detail::ResetForTests(); }

  static tag_DUV_ZLJK_STRUCT Event(int64_t key, CAdvDateTime time) {
    tag_DUV_ZLJK_STRUCT event;
    event.m_EventKey = key;
    event.m_Time = time;
    return event;
  }
  // The three null pointers have to be gone after the call, also for n of 0 or below, because the
  // loop reads through each pointer.
  static std::vector<int64_t> LastKeys(int32_t n) {
    std::vector<const tag_DUV_ZLJK_STRUCT*> records(3, nullptr);
    CZljkMemoryDb::GetLastSomeRecordsByTime(records, n);
    std::vector<int64_t> keys;
    for (const tag_DUV_ZLJK_STRUCT* record : records) keys.push_back(record->m_EventKey);
    return keys;
  }
};

// AddZljkRecords answers whether anything new was stored: false for an empty batch and for one
// whose keys are all known.
TEST_F(MainForce, EventsAreUniqueAndListedByTime) {
  EXPECT_FALSE(CZljkMemoryDb::AddZljkRecords({}));
  std::vector<tag_DUV_ZLJK_STRUCT> events;
  // Key 100 is at 10:30 and key 109 at 10:21, so a listing by key or by arrival would come out
  // reversed and be noticed.
  for (int i = 0; i < 10; ++i) events.push_back(Event(100 + i, At(10, 30 - i)));  // keys and times run opposite
  EXPECT_TRUE(CZljkMemoryDb::AddZljkRecords(events));
  EXPECT_FALSE(CZljkMemoryDb::AddZljkRecords(events));
  EXPECT_EQ(CZljkMemoryDb::Size(), 10);

  // Equal times keep their arrival order; n above the size gives all, oldest first.
  EXPECT_TRUE(CZljkMemoryDb::AddZljkRecords({Event(5, At(10, 21)), Event(1, At(10, 21)), Event(3, At(10, 40))}));
  // Keys 109, 5 and 1 share 10:21 and stay in the order they came, which is not key order. Key 3
  // is at 10:40 and goes last, although its key is small.
  EXPECT_EQ(LastKeys(60), (std::vector<int64_t>{109, 5, 1, 108, 107, 106, 105, 104, 103, 102, 101, 100, 3}));
  // The newest four, still oldest first: 10:28, 10:29, 10:30 and 10:40.
  EXPECT_EQ(LastKeys(4), (std::vector<int64_t>{102, 101, 100, 3}));
  EXPECT_TRUE(LastKeys(0).empty());
  EXPECT_TRUE(LastKeys(-1).empty());
}

TEST_F(MainForce, GgdlSetsPerStock) {
  const auto record = [](int64_t key, const char16_t* text2) {
    tag_DUV_GGDL_INFO_STRUCT info;
    info.m_GgdlKey = key;
    info.m_Text2 = text2;
    return info;
  };
  std::vector<const tag_DUV_GGDL_INFO_STRUCT*> added(3, nullptr);  // the vector is appended to
  // The return value is the length of `added`, not the number of new records: three nulls and two
  // records make 5.
  EXPECT_EQ(CGGDLMemoryDb::AddDL(7, {record(2, u"b"), record(1, u"z")}, added), 5);
  // Key and m_Text2 together decide what a duplicate is. The pair 2 and "b" is known and appends
  // nothing, while 2 and "a" is new and brings the length to 6.
  EXPECT_EQ(CGGDLMemoryDb::AddDL(7, {record(2, u"b"), record(2, u"a")}, added), 6);  // one duplicate

  std::vector<const tag_DUV_GGDL_INFO_STRUCT*> all;
  ASSERT_EQ(CGGDLMemoryDb::GetDL(7, all), 3u);
  // The set is ordered by key and then by m_Text2, whatever the order of arrival: (1, z), (2, a),
  // (2, b).
  EXPECT_EQ(all[0]->m_GgdlKey, 1);
  EXPECT_EQ(all[1]->m_Text2, u"a");
  EXPECT_EQ(all[2]->m_Text2, u"b");
  // added[3] is the first record after the three nulls, (2, b). It is still the stored one, so a
  // later add to the set does not move records already handed out.
  EXPECT_EQ(all[2], added[3]);
  // The vector keeps its three records and the result is again its length, so 3 does not mean that
  // stock 8 has any. Callers must compare with the length before the call or pass an empty vector.
  EXPECT_EQ(CGGDLMemoryDb::GetDL(8, all), 3u);  // nothing for a stock without a set
}

}  // namespace
