// The ex-rights store: whole-list replacement, the three calendar queries with their
// date tests and filters, and Power.Dat. The store is never emptied, so each test uses
// stocks of its own.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/core/Files.h"
#include "store/flatfile/DatFile.h"
#include "store/market/MarketMemoryDb.h"
#include "store/power/PowerMemoryDb.h"
#include "store/power/StockDbPower.h"
#include "store/power/WatchedStocks.h"
#include "store/tests/MarketTestData.h"
#include "store/tests/TestRecords.h"
#include "testsupport/TestSupport.h"

namespace {

using store_test::Id;
using store_test::Raw;

// The default kind 1 is one the calendar queries return even without their flag for further kinds,
// so a test names a kind only when the filter matters.
tag_POWER_RECORD_STRUCT Event(CAdvDateTime date, int32_t kind = 1, float dividend = 0.5f) {
  tag_POWER_RECORD_STRUCT event;
  event.Date = date;
  event.Kind = kind;
  event.Dividend = dividend;
  return event;
}

tag_POWERSTRUCT Power(int32_t stockId, std::vector<tag_POWER_RECORD_STRUCT> events) {
  tag_POWERSTRUCT record;
  record.StockID = stockId;
  record.Records = std::move(events);
  return record;
}

// Kept at file scope because Watched is a plain function passed by address and can carry no state
// of its own.
std::set<int32_t> g_watched;
bool Watched(int32_t stockId) { return g_watched.count(stockId) > 0; }

// Only the market list and the watch function can be reset between tests. Ex-rights lists outlive
// a test, so a test that takes up a stock used elsewhere first replaces its whole list.
class PowerStore : public testing::Test {
 protected:
  void SetUp() override {
    CMarketMemoryDb::Clear();
    // Calendar queries pair each event with a market record, so just these two stocks can appear
    // in their results; 600402 is left out on purpose.
    std::vector<tag_STOCK_MARKET_STRUCT> list = {Raw(u"600400", "SH", 1, u"红豆股份"),
                                                 Raw(u"600401", "SH", 2, u"海润光伏")};
    CMarketMemoryDb::AddRecords(list, true);
  }
  void TearDown() override {
    CMarketMemoryDb::Clear();
    SetWatchedStockTest(nullptr);
    g_watched.clear();
  }

  // The events of this test's stocks only, as (stock id, date) pairs.
  static std::vector<std::pair<int32_t, CAdvDateTime>> Of(const std::vector<PowerEventPair>& events,
                                                          const std::set<int32_t>& stocks) {
    std::vector<std::pair<int32_t, CAdvDateTime>> out;
    for (const auto& [market, event] : events) {
      if (stocks.count(market->StockID) > 0) out.emplace_back(market->StockID, event->Date);
    }
    return out;
  }
};

TEST_F(PowerStore, CalendarQueriesTestDatesKindsAndWatchLists) {
  const int32_t a = Id(u"600400SH"), b = Id(u"600401SH"), unlisted = Id(u"600402SH");
  const CAdvDateTime day(2024, 6, 14);
  // These two lie one second outside the year window, before its start and after its end, to show
  // that the limits are tested to the second.
  const CAdvDateTime yearAgo(2023, 6, 14), beforeYear(2023, 6, 13, 23, 59, 59), later(2024, 6, 14, 0, 0, 1);
  // The dates are deliberately out of order, since results are expected in the order of each
  // stock's list, not sorted by date.
  CPowerMemoryDb::AddRecord({Power(a, {Event(later), Event(day), Event(yearAgo), Event(beforeYear), Event(day, 2)}),
                 Power(b, {Event(day), Event(later, 3)}), Power(unlisted, {Event(day), Event(later)})});
  const std::set<int32_t> mine = {a, b, unlisted};
  using Hits = std::vector<std::pair<int32_t, CAdvDateTime>>;

  std::vector<PowerEventPair> events;
  CPowerMemoryDb::GetFuturePower(day, events, false, false);
  // The future test is strict: the event at exactly the given moment is left out and the one a
  // second later is in. Kind 3 of the second stock needs the flag, and the unlisted stock never
  // appears.
  EXPECT_EQ(Of(events, mine), (Hits{{a, later}}));
  events.clear();
  CPowerMemoryDb::GetFuturePower(day, events, true, false);
  EXPECT_EQ(Of(events, mine), (Hits{{a, later}, {b, later}}));

  events.clear();
  CPowerMemoryDb::GetTodayPower(day, events, false, false);
  // The event one second past midnight is no hit although it falls on the same date. The first
  // stock's kind 2 event is dropped because the flag is off.
  EXPECT_EQ(Of(events, mine), (Hits{{a, day}, {b, day}}));
  // Called again on the same vector: every event twice.
  const size_t once = events.size();
  // Results are appended and the return value is the vector's total size. The count is relative
  // because stocks of other tests may add events.
  EXPECT_EQ(CPowerMemoryDb::GetTodayPower(day, events, false, false), 2 * once);

  events.clear();
  CPowerMemoryDb::GetToYearPower(day, events, true, false);
  // Both ends of the window count: the event exactly a year ago and the one at the day itself are
  // in. The second entry for the day is the kind 2 event, let in by the flag.
  EXPECT_EQ(Of(events, mine), (Hits{{a, day}, {a, yearAgo}, {a, day}, {b, day}}));
  // The market records come with the events.
  for (const auto& [market, event] : events) EXPECT_EQ(market, CMarketMemoryDb::GetMarketFromStockID(market->StockID));

  // Only watched stocks; with no watch lists installed, none.
  events.clear();
  CPowerMemoryDb::GetTodayPower(day, events, false, true);
  // Without an installed test function the watched-only filter lets nothing through, rather than
  // everything.
  EXPECT_TRUE(Of(events, mine).empty());
  g_watched = {b};
  SetWatchedStockTest(&Watched);
  events.clear();
  CPowerMemoryDb::GetTodayPower(day, events, false, true);
  EXPECT_EQ(Of(events, mine), (Hits{{b, day}}));
}

TEST_F(PowerStore, YearWindowOfTheTwentyNinthOfFebruary) {
  const int32_t a = Id(u"600400SH");
  const CAdvDateTime leapDay(2024, 2, 29, 15, 0, 0);
  CPowerMemoryDb::AddSingleRecord(Power(a, {Event(CAdvDateTime(2023, 2, 28)), Event(CAdvDateTime(2023, 3, 1)),
                                Event(CAdvDateTime(2024, 2, 29)), Event(leapDay)}));
  std::vector<PowerEventPair> events;
  // The time of day in the argument is dropped before the window is built, so even an event at the
  // very moment asked for, 15:00, falls after the end.
  CPowerMemoryDb::GetToYearPower(leapDay, events, false, false);
  // From 1 March 2023 to midnight of the day; the afternoon event is after the end.
  EXPECT_EQ(Of(events, {a}), (std::vector<std::pair<int32_t, CAdvDateTime>>{{a, CAdvDateTime(2023, 3, 1)},
                                                                               {a, CAdvDateTime(2024, 2, 29)}}));
}

TEST_F(PowerStore, ListsAreReplacedWholeAndUnknownStocksAnswerNothing) {
  // This stock is not in the market list; storing and direct lookup by id work without a market
  // record.
  const int32_t a = Id(u"600410SH");
  CPowerMemoryDb::AddSingleRecord(Power(a, {Event(CAdvDateTime(2020, 1, 1)), Event(CAdvDateTime(2021, 1, 1))}));
  const tag_POWERSTRUCT* stored = CPowerMemoryDb::GetPower(a);
  ASSERT_NE(stored, nullptr);
  CPowerMemoryDb::AddRecord({Power(a, {Event(CAdvDateTime(2022, 1, 1), 2)})});
  // Replacement assigns into the existing record, so pointers handed out earlier stay valid and
  // show the new list.
  EXPECT_EQ(CPowerMemoryDb::GetPower(a), stored);
  ASSERT_EQ(stored->Records.size(), 1u);
  EXPECT_EQ(stored->Records[0].Kind, 2);
  // An empty list is a replacement like any other: the events go, the stock's record stays.
  CPowerMemoryDb::AddSingleRecord(Power(a, {}));
  EXPECT_TRUE(stored->Records.empty());
  const size_t count = CPowerMemoryDb::size();
  CPowerMemoryDb::AddRecord({});
  EXPECT_EQ(CPowerMemoryDb::size(), count);

  // Recognisable contents, to show that a failed lookup leaves the caller's record as it was.
  tag_POWERSTRUCT untouched = Power(7, {Event(CAdvDateTime(2020, 1, 1))});
  EXPECT_EQ(CPowerMemoryDb::GetPower(Id(u"600419SH")), nullptr);
  EXPECT_FALSE(CPowerMemoryDb::GetPower(Id(u"600419SH"), untouched));
  EXPECT_EQ(untouched.StockID, 7);
  EXPECT_EQ(untouched.Records.size(), 1u);
}

// A download thread replaces lists while another thread reads: every copy is one whole
// list, and reads through handed-out records under the lock see whole lists too (under
// ThreadSanitizer, any read outside the lock is reported).
TEST_F(PowerStore, DownloadThreadReplacesListsWhileOthersRead) {
  const int32_t a = Id(u"600400SH");
  // Each event carries the length of its list as its dividend, so a mixture of two versions gives
  // itself away: an event worth 3 in a list of 2 is torn. The 2030 dates put all of them after the
  // 2029 query below.
  auto listOf = [](int n) {
    std::vector<tag_POWER_RECORD_STRUCT> events;
    for (int i = 0; i < n; ++i) events.push_back(Event(CAdvDateTime(2030, 1, 1 + i), 1, static_cast<float>(n)));
    return events;
  };
  // Stored before the writer starts, so the reader's lookups find the stock from the first round
  // on.
  CPowerMemoryDb::AddSingleRecord(Power(a, listOf(1)));
  const tag_POWERSTRUCT* stored = CPowerMemoryDb::GetPower(a);
  ASSERT_NE(stored, nullptr);

  constexpr int kRounds = 2000;
  std::thread writer([&] {
    // The length runs through 1, 2, 3, 4 and round again, so each replacement changes both the
    // size and the values.
    for (int i = 0; i < kRounds; ++i) CPowerMemoryDb::AddRecord({Power(a, listOf(1 + i % 4))});
  });
  auto whole = [](const std::vector<tag_POWER_RECORD_STRUCT>& events) {
    for (const tag_POWER_RECORD_STRUCT& event : events) {
      if (event.Dividend != static_cast<float>(events.size())) return false;
    }
    // No empty list is ever stored for this stock here, so seeing one counts as torn.
    return !events.empty();
  };
  int torn = 0;
  for (int i = 0; i < kRounds; ++i) {
    tag_POWERSTRUCT copy;
    ASSERT_TRUE(CPowerMemoryDb::GetPower(a, copy));
    torn += whole(copy.Records) ? 0 : 1;
    // The results of these two queries are not examined; they run so that their walks over the
    // store overlap with the writer.
    std::vector<tag_POWERSTRUCT> all;
    CPowerMemoryDb::GetAll(all);
    std::vector<PowerEventPair> events;
    CPowerMemoryDb::GetFuturePower(CAdvDateTime(2029, 1, 1), events, false, false);
    // The handed-out pointer reaches the live record, so the lock must be held while its list is
    // read. It is released at the end of each round, which lets the writer go on.
    const auto lock = CPowerMemoryDb::ReadLock();
    torn += whole(stored->Records) ? 0 : 1;
  }
  // The writer uses this function's locals by reference, so it has to finish before they go out of
  // scope.
  writer.join();
  EXPECT_EQ(torn, 0);
}

TEST_F(PowerStore, PowerFileRoundTrips) {
  ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + "/Data"));
  const CXStringT path = FromUtf8(vt::test::HomeDir() + "/Data/Power.Dat");

  // An event is 28 bytes: date, kind, then dividend, rights price, bonus and rights ratios.
  tag_POWER_RECORD_STRUCT event = Event(CAdvDateTime(0x0102030405), 1, 1.0f);
  event.RightsPrice = 2.0f;
  event.BonusRatio = 0.5f;
  event.RightsRatio = -2.0f;
  EXPECT_EQ(store_test::ImageOf(event),
            (std::vector<uint8_t>{0x05, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F,
                                  0, 0, 0, 0x40, 0, 0, 0, 0x3F, 0, 0, 0, 0xC0}));
  EXPECT_EQ(store_test::ImageOf(Power(3, {event})).size(), 4u + 28u + 4u);

  const int32_t a = Id(u"600420SH"), b = Id(u"600421SH");
  CPowerMemoryDb::AddSingleRecord(Power(a, {event, Event(CAdvDateTime(2024, 1, 2), 5)}));
  CStockDbPower::Save();
  std::vector<tag_POWERSTRUCT> inFile;
  ASSERT_TRUE(LoadDatFile(path, inFile));
  std::vector<tag_POWERSTRUCT> inStore;
  CPowerMemoryDb::GetAll(inStore);
  // The whole store is compared with the file, so records left by other tests are covered, as is
  // their order.
  EXPECT_EQ(store_test::ImageOf(inFile), store_test::ImageOf(inStore));

  ASSERT_TRUE(SaveDatFile(path, std::vector<tag_POWERSTRUCT>{Power(a, {}), Power(b, {event})}));
  // Loading merges into the store: the stock listed with no events loses its old list, and the one
  // not stored before is added.
  CStockDbPower::Load();
  EXPECT_TRUE(CPowerMemoryDb::GetPower(a)->Records.empty());
  ASSERT_NE(CPowerMemoryDb::GetPower(b), nullptr);
  EXPECT_EQ(store_test::ImageOf(*CPowerMemoryDb::GetPower(b)), store_test::ImageOf(Power(b, {event})));

  // A truncated file adds nothing.
  const int32_t c = Id(u"600422SH");
  ASSERT_TRUE(SaveDatFile(path, std::vector<tag_POWERSTRUCT>{Power(c, {event})}));
  std::vector<uint8_t> bytes = vt::test::ReadBytes(ToUtf8(path));
  // One missing byte at the end is enough for the file to be refused as a whole. The stock is used
  // nowhere else, so finding it would mean a partial load.
  bytes.pop_back();
  vt::test::WriteBytes(ToUtf8(path), bytes);
  CStockDbPower::Load();
  EXPECT_EQ(CPowerMemoryDb::GetPower(c), nullptr);
}

}  // namespace

TEST(PowerRecordTexts, KindsAndFigureCaptionsAsTheListsShowThem) {
  // Kind 4 has an unknown text of its own, different from the one shared by 7, 11, 12, 15 and
  // values outside the table such as 0 and -1.
  const std::pair<int32_t, const char16_t*> kinds[] = {
      {1, u"除权除息"},     {2, u"送配股上市"},   {3, u"非流通股上市"}, {4, u"未知股本变动"}, {5, u"股本变化"},
      {6, u"增发新股"},     {7, u"未知变动"},     {8, u"增发新股上市"}, {9, u"转配股上市"},   {10, u"可转债上市"},
      {11, u"未知变动"},    {12, u"未知变动"},    {13, u"送认购权证"},  {14, u"送认沽权证"},  {15, u"未知变动"},
      {0, u"未知变动"},     {-1, u"未知变动"}};
  for (const auto& [kind, text] : kinds) {
    tag_POWER_RECORD_STRUCT record;
    record.Kind = kind;
    EXPECT_EQ(record.GetTypeText(), CXStringT(text)) << kind;
  }
  tag_POWER_RECORD_STRUCT dividend;
  dividend.Kind = 1;
  dividend.Dividend = 0.5f;
  dividend.RightsRatio = 0.3f;
  // The two records differ only in kind, which shows that the caption of one and the same figure
  // index depends on the kind.
  tag_POWER_RECORD_STRUCT capital = dividend;
  capital.Kind = 5;
  const char16_t* const dividendNames[] = {u"每股红利", u"配股价", u"送转股", u"每股配"};
  const char16_t* const capitalNames[] = {u"前流通盘", u"前总股本", u"后流通盘", u"后总股本"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(dividend.GetFieldName(k), CXStringT(dividendNames[k]));
    EXPECT_EQ(capital.GetFieldName(k), CXStringT(capitalNames[k]));
  }
  // Valid indexes are 0 to 3; outside them the caption is empty and the figure zero, with no error
  // raised.
  EXPECT_TRUE(dividend.GetFieldName(4).empty());
  EXPECT_EQ(dividend.GetFigure(0), 0.5f);
  EXPECT_EQ(dividend.GetFigure(3), 0.3f);
  EXPECT_EQ(dividend.GetFigure(-1), 0.0f);
}
