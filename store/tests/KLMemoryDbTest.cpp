// The K-line store: records and index links, the driver requests (against the loader's
// recording test driver), merging day, 5-minute and tick deliveries with the K-line
// files, activation, ex-rights adjustment, the call-auction switch, the search cache,
// and several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "drivers/loader/StockDriverInterFace.h"
#include "store/power/PowerMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/tests/KLineTestData.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

using namespace kline_test;

const tag_ALL_PERIOD_KLSTRUCT& RecordOf(int32_t stockId) { return *CKLMemoryDb::GetKlData(stockId, KLINE_TYPE_PK)->m_pOwner; }

size_t SizeOf(int32_t stockId, int32_t type) { return CKLMemoryDb::GetKlData(stockId, type)->m_BaseVector.size(); }

void WriteBars(const std::string& path, const Bars& bars) { ASSERT_TRUE(SaveDatFile(FromUtf8(path), bars)); }

void WritePK(int32_t stockId, const tag_KLINE_STRUCT& ticks) { CStockDbKL::SavePK(stockId, ticks); }

// A quote of the day in the real-time store, so that the store knows the current day.
void QuoteAt(const char16_t* code, CAdvDateTime time) {
  std::vector<tag_REALTIME_STRUCT> batch = {store_test::Quote(code, time, 10, 10.2f)};
  CRealtimeMemoryDb::AddRecord(batch, true);
}

using KLineStore = KLineFixture;

TEST_F(KLineStore, NewStockGetsAnEmptySeriesLinkedToItsIndex) {
  const auto series = CKLMemoryDb::GetKlData(kPingan, KLINE_TYPE_WEEK);
  ASSERT_NE(series, nullptr);
  EXPECT_TRUE(series->m_BaseVector.empty());
  EXPECT_EQ(series->m_spIndex, CKLMemoryDb::GetKlData(kSzIndex, KLINE_TYPE_WEEK));
  EXPECT_EQ(CKLMemoryDb::GetDayKLData(kPufa)->m_spIndex, CKLMemoryDb::GetKlData(kShIndex, KLINE_TYPE_DAY));
  EXPECT_EQ(series->m_pOwner, &RecordOf(kPingan));
  // An index's own chart reads itself as its index.
  const auto index = CKLMemoryDb::GetKlData(kShIndex, KLINE_TYPE_WEEK);
  EXPECT_EQ(index->m_spIndex.get(), index.get());
  EXPECT_EQ(CKLMemoryDb::GetMin5KLData(kShIndex)->m_spIndex.get(), CKLMemoryDb::GetMin5KLData(kShIndex).get());
  EXPECT_EQ(CKLMemoryDb::GetKlData(kPingan, KLINE_TYPE_NONE), nullptr);
  EXPECT_EQ(CKLMemoryDb::GetKlData(kPingan, -1), nullptr);

  std::vector<int32_t> ids = {7};
  CKLMemoryDb::GetStockIDVector(ids);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(ids.size(), 4u);  // the two stocks and their two indexes
}

// The loader's test driver, installed and connected in the test's program folder.
class KLineDriverRequests : public KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    const std::string driver = vt::test::HomeDir() + "/driver/Twinfeed.drv";
    ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + "/driver"));
    ASSERT_TRUE(ReplaceFileAtomically(driver, vt::test::ReadBytes(KLINE_TEST_DRIVER)));
    CStockDriverInterFace::LoadDriverTable();
    CStockDriverInterFace::ConnectLYDriverDirectly();
    ASSERT_TRUE(CStockDriverInterFace::IsDriverConnected(0));
    ClearCalls();
  }
  void TearDown() override {
    CStockDriverInterFace::QuitStockDriver();
    CStockDriverInterFace::m_DriverTable.clear();
    CStockDriverInterFace::m_nCurrentDriverIndex = -1;
    ClearCalls();
    KLineFixture::TearDown();
  }

  static std::string LogPath() { return vt::test::HomeDir() + "/driver-calls.log"; }
  static void ClearCalls() { DeleteFile(LogPath()); }
  static std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    std::ifstream in(LogPath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(KLineDriverRequests, ActivationAsksForTicksDayAndFiveMinuteBarsUntilTheyArrive) {
  WriteBars(DayFile(kPufa), {DayBar(6, 13, 11)});  // read back from file: not an arrival
  EXPECT_TRUE(CKLMemoryDb::SetActived(kPufa));
  CKLMemoryDb::CheckCacheReady(kPufa);
  const std::string id = std::to_string(kPufa);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"AskPanKou " + id, "AskKline_Day " + id, "AskKline_5Min " + id}));

  Bars days = {DayBar(6, 14, 12)};
  ASSERT_TRUE(CKLMemoryDb::UpdateKLineDays(kPufa, days, false));
  ClearCalls();
  CKLMemoryDb::CheckCacheReady(kPufa);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"AskPanKou " + id, "AskKline_5Min " + id}));

  tag_KLINE_STRUCT ticks = Ticks({Tick(At(9, 30), 10, 100)});
  ASSERT_TRUE(CKLMemoryDb::UpdatePK(kPufa, ticks, false));
  ASSERT_TRUE(CKLMemoryDb::UpdateKLineMins(kPufa, {MinuteBar(At(9, 35), 10, 10, 10, 10)}, false));
  ClearCalls();
  CKLMemoryDb::CheckCacheReady(kPufa);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(KLineStore, DeliveredDayBarsMergeWithTheDayFileAndAreSaved) {
  WriteBars(DayFile(kPufa), {DayBar(6, 10, 10), DayBar(6, 11, 10.5f), DayBar(6, 12, 11)});
  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_DAY), 3u);
  // The file loses the 10th meanwhile: the first delivery replaces the store's series by
  // the file's history merged with the delivery.
  WriteBars(DayFile(kPufa), {DayBar(6, 11, 10.5f), DayBar(6, 12, 11)});

  Bars delivery = {DayBar(6, 12, 11.2f), DayBar(6, 13, 11.5f)};
  ASSERT_TRUE(CKLMemoryDb::UpdateKLineDays(kPufa, delivery, false));
  const std::vector<CAdvDateTime> merged = {CAdvDateTime(2024, 6, 11), CAdvDateTime(2024, 6, 12),
                                            CAdvDateTime(2024, 6, 13)};
  ASSERT_EQ(delivery.size(), 3u);  // the caller gets the file's whole merged series
  Bars file = ReadBarFile(DayFile(kPufa));
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(file[1].m_fClose, 11.2f);
  EXPECT_EQ(TimesOf(*CKLMemoryDb::GetDayKLData(kPufa)), merged);
  EXPECT_EQ(TimesOf(*CKLMemoryDb::GetDayKLRecordNoPower(kPufa)), merged);
  EXPECT_EQ(CKLMemoryDb::GetDayKLData(kPufa)->m_BaseVector[1].m_fClose, 11.2f);
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_WEEK), 1u);
  EXPECT_EQ(RecordOf(kPufa).m_bDayReady, 1);

  // Later deliveries merge into what the store holds: the day of a delivered bar is
  // replaced, the other days stay, all in date order.
  Bars second = {DayBar(6, 14, 12), DayBar(6, 13, 11.6f)};
  ASSERT_TRUE(CKLMemoryDb::UpdateKLineDays(kPufa, second, false));
  const auto day = CKLMemoryDb::GetDayKLData(kPufa);
  ASSERT_EQ(day->m_BaseVector.size(), 4u);
  EXPECT_EQ(day->m_BaseVector[2].m_fClose, 11.6f);
  EXPECT_EQ(day->m_BaseVector[3].m_Time, CAdvDateTime(2024, 6, 14));
  EXPECT_EQ(ReadBarFile(DayFile(kPufa)).size(), 4u);

  // Activation builds the week to year series once, at its end; deliveries after it
  // build them again.
  Bars nextWeek = {DayBar(6, 17, 12.5f)};
  ASSERT_TRUE(CKLMemoryDb::UpdateKLineDays(kPufa, nextWeek, false));
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_WEEK), 2u);
}

// The self-link of an index survives the store's replacing and copying of its series,
// never points at another series, and keeps no replaced series alive.
TEST_F(KLineStore, IndexSeriesStayLinkedToThemselves) {
  ASSERT_TRUE(CKLMemoryDb::SetActived(kShIndex));
  std::weak_ptr<tag_KLINE_STRUCT> first = CKLMemoryDb::GetDayKLData(kShIndex);
  Bars delivery = {DayBar(6, 12, 3000), DayBar(6, 13, 3010)};
  ASSERT_TRUE(CKLMemoryDb::UpdateKLineDays(kShIndex, delivery, false));
  EXPECT_TRUE(first.expired());

  const auto day = CKLMemoryDb::GetDayKLData(kShIndex);
  ASSERT_EQ(day->m_BaseVector.size(), 2u);
  EXPECT_EQ(day->m_spIndex.get(), day.get());
  EXPECT_EQ(CKLMemoryDb::GetDayKLData(kPufa)->m_spIndex, day);

  tag_KLINE_STRUCT copy = *day;
  EXPECT_EQ(copy.m_spIndex.get(), &copy);
  tag_KLINE_STRUCT assigned;
  assigned = copy;
  EXPECT_EQ(assigned.m_spIndex.get(), &assigned);
  tag_KLINE_STRUCT moved = std::move(assigned);
  EXPECT_EQ(moved.m_spIndex.get(), &moved);
  EXPECT_EQ(moved.m_BaseVector.size(), 2u);
  tag_KLINE_STRUCT stock = *CKLMemoryDb::GetDayKLData(kPufa);
  EXPECT_EQ(stock.m_spIndex, day);  // other series share the link as before
}

TEST_F(KLineStore, InactiveStocksRefuseDeliveriesAndSaveNothing) {
  Bars days = {DayBar(6, 14, 12)};
  tag_KLINE_STRUCT ticks = Ticks({Tick(At(9, 30), 10, 100)});
  std::vector<tag_POWER_RECORD_STRUCT> events(1);
  EXPECT_FALSE(CKLMemoryDb::UpdateKLineDays(kPufa, days, false));
  EXPECT_FALSE(CKLMemoryDb::UpdateKLineMins(kPufa, {MinuteBar(At(9, 35), 10, 10, 10, 10)}, false));
  EXPECT_FALSE(CKLMemoryDb::UpdatePK(kPufa, ticks, false));
  EXPECT_FALSE(CKLMemoryDb::UpdatePower(kPufa, events, false));
  EXPECT_EQ(events.size(), 1u);
  EXPECT_FALSE(FileExists(DayFile(kPufa)));
  EXPECT_FALSE(FileExists(MinFile(kPufa)));
  EXPECT_TRUE(CKLMemoryDb::GetDayKLData(kPufa)->m_BaseVector.empty());

  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  Bars none;
  EXPECT_FALSE(CKLMemoryDb::UpdateKLineDays(kPufa, none, false));
  EXPECT_FALSE(FileExists(DayFile(kPufa)));
}

TEST_F(KLineStore, FiveMinuteDeliveriesKeepTheStoredHistory) {
  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  // The file gains history after activation (written for a stock without an open cache).
  CStockDbKL::SaveMin(kPufa, {MinuteBar(At(14, 55, 0, 12), 9, 9, 9, 9), MinuteBar(At(15, 0, 0, 12), 9, 9, 9, 9),
                              MinuteBar(At(9, 35, 0, 13), 9.5f, 9.5f, 9.5f, 9.5f),
                              MinuteBar(At(9, 40, 0, 13), 9.6f, 9.6f, 9.6f, 9.6f),
                              MinuteBar(At(9, 45, 0, 13), 9.7f, 9.7f, 9.7f, 9.7f)});
  // A delivery of the 13th that is shorter than the stored day, then one of the 14th.
  ASSERT_TRUE(CKLMemoryDb::UpdateKLineMins(kPufa, {MinuteBar(At(9, 35, 0, 13), 9.8f, 9.8f, 9.8f, 9.8f),
                                          MinuteBar(At(9, 40, 0, 13), 9.9f, 9.9f, 9.9f, 9.9f)},
                                  false));
  ASSERT_TRUE(CKLMemoryDb::UpdateKLineMins(kPufa, {MinuteBar(At(9, 35), 10, 10, 10, 10)}, false));

  const std::vector<CAdvDateTime> expected = {At(14, 55, 0, 12), At(15, 0, 0, 12), At(9, 35, 0, 13), At(9, 40, 0, 13),
                                              At(9, 35)};
  EXPECT_EQ(TimesOf(*CKLMemoryDb::GetMin5KLData(kPufa)), expected);
  const Bars file = ReadBarFile(MinFile(kPufa));
  tag_KLINE_STRUCT fileSeries;
  fileSeries.m_BaseVector = file;
  EXPECT_EQ(TimesOf(fileSeries), expected);
  EXPECT_EQ(file[2].m_fClose, 9.8f);
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_MIN60), 3u);
  EXPECT_EQ(RecordOf(kPufa).m_bMin5Ready, 1);
}

TEST_F(KLineStore, TicksMergeByTimeAndRunningVolume) {
  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  tag_KLINE_STRUCT first = Ticks({Tick(At(9, 30), 10, 100), Tick(At(9, 31), 10.1f, 300), Tick(At(9, 31), 10.2f, 400),
                                  Tick(At(9, 35), 10.6f, 900)});
  ASSERT_TRUE(CKLMemoryDb::UpdatePK(kPufa, first, false));
  EXPECT_EQ(RecordOf(kPufa).m_bPKReady, 1);

  // Equal time and running volume: the held tick stays; a running volume that falls back
  // is held at the one before; the 9:35 tick after the delivery opens at the close before.
  tag_KLINE_STRUCT second = Ticks({Tick(At(9, 31), 99, 300), Tick(At(9, 32), 10.3f, 350), Tick(At(9, 33), 10.4f, 600)});
  ASSERT_TRUE(CKLMemoryDb::UpdatePK(kPufa, second, false));
  const auto ticks = CKLMemoryDb::GetKlData(kPufa, KLINE_TYPE_PK);
  ASSERT_EQ(TimesOf(*ticks),
            (std::vector<CAdvDateTime>{At(9, 30), At(9, 31), At(9, 31), At(9, 32), At(9, 33), At(9, 35)}));
  const Bars& bars = ticks->m_BaseVector;
  EXPECT_EQ(bars[1].m_fClose, 10.1f);
  const float volumes[] = {100, 200, 100, 0, 200, 300};
  for (size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(bars[i].m_fVolume, volumes[i]) << i;
    EXPECT_EQ(ticks->m_ExtVector[i].m_fExt[2], volumes[i]) << i;
  }
  EXPECT_EQ(bars[3].m_fTotalVolume, 400);
  EXPECT_EQ(bars[5].m_fOpen, 10.4f);
  EXPECT_EQ(bars[5].m_fLow, 10.4f);
  EXPECT_EQ(bars[5].m_fHigh, 10.6f);
  // Ticks build the intraday grid and 1 to 60 minutes.
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_FENSHI), 21u);
  EXPECT_EQ(TimesOf(*CKLMemoryDb::GetKlData(kPufa, KLINE_TYPE_MIN1)),
            (std::vector<CAdvDateTime>{At(9, 30), At(9, 31), At(9, 32), At(9, 33), At(9, 35)}));
  EXPECT_EQ(TimesOf(*CKLMemoryDb::GetMin5KLData(kPufa)), (std::vector<CAdvDateTime>{At(9, 35)}));
  EXPECT_EQ(TimesOf(*CKLMemoryDb::GetMin15KLData(kPufa)), (std::vector<CAdvDateTime>{At(9, 45)}));
  EXPECT_EQ(TimesOf(*CKLMemoryDb::GetMin30KLData(kPufa)), (std::vector<CAdvDateTime>{At(10, 0)}));
  EXPECT_EQ(TimesOf(*CKLMemoryDb::GetMin60KLData(kPufa)), (std::vector<CAdvDateTime>{At(9, 0)}));

  // Ticks of another day replace the held ones; the caller gets those back.
  tag_KLINE_STRUCT nextDay = Ticks({Tick(At(9, 30, 0, 17), 11, 50)});
  ASSERT_TRUE(CKLMemoryDb::UpdatePK(kPufa, nextDay, false));
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_PK), 1u);
  EXPECT_EQ(nextDay.m_BaseVector.size(), 6u);
}

TEST_F(KLineStore, ActivationRoundTrip) {
  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  EXPECT_FALSE(CKLMemoryDb::SetActived(kPufa));
  tag_KLINE_STRUCT ticks = Ticks({Tick(At(9, 30), 10, 100), Tick(At(9, 36), 10.1f, 300)});
  ASSERT_TRUE(CKLMemoryDb::UpdatePK(kPufa, ticks, false));
  Bars days = {DayBar(6, 13, 11), DayBar(6, 14, 12)};
  ASSERT_TRUE(CKLMemoryDb::UpdateKLineDays(kPufa, days, false));
  ASSERT_TRUE(CStockDbKL::WaitForWrites());  // the delivery's write is queued, not yet on disk
  const std::vector<uint8_t> dayFile = vt::test::ReadBytes(DayFile(kPufa));
  ASSERT_FALSE(dayFile.empty());

  CKLMemoryDb::SetInActived(kPufa);
  EXPECT_EQ(RecordOf(kPufa).m_bActive, 0);
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_PK), 2u);  // the ticks stay
  for (int type = KLINE_TYPE_FENSHI; type <= KLINE_TYPE_YEAR; ++type) EXPECT_EQ(SizeOf(kPufa, type), 0u) << type;
  EXPECT_TRUE(CKLMemoryDb::GetDayKLRecordNoPower(kPufa)->m_BaseVector.empty());

  // Re-activation reads the day file back without writing it; the rest comes from the
  // ticks, and the 5-minute series holds only their day.
  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_DAY), 2u);
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_YEAR), 1u);
  EXPECT_EQ(vt::test::ReadBytes(DayFile(kPufa)), dayFile);
  EXPECT_EQ(RecordOf(kPufa).m_bDayReady, 1);
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_MIN1), 2u);
  EXPECT_EQ(TimesOf(*CKLMemoryDb::GetMin5KLData(kPufa)), (std::vector<CAdvDateTime>{At(9, 30), At(9, 40)}));
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_FENSHI), 22u);

  // The two composite indexes stay active.
  for (int32_t index : {kShIndex, kSzIndex}) {
    ASSERT_TRUE(CKLMemoryDb::SetActived(index));
    CKLMemoryDb::SetInActived(index);
    EXPECT_EQ(RecordOf(index).m_bActive, 1);
    EXPECT_FALSE(CKLMemoryDb::SetActived(index));
  }
}

TEST_F(KLineStore, FirstActivationReadsTheTickFileOfTheQuoteDay) {
  QuoteAt(u"600000SH", At(10, 0));
  QuoteAt(u"000001SZ", At(10, 0));
  WritePK(kPufa, Ticks({Tick(At(9, 30, 5), 10, 100), Tick(At(9, 31, 10), 10.1f, 250), Tick(At(9, 40, 0, 13), 9, 1)}));
  WritePK(kPingan, Ticks({Tick(At(14, 59, 0, 13), 10, 100)}));

  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  const auto ticks = CKLMemoryDb::GetKlData(kPufa, KLINE_TYPE_PK);
  ASSERT_EQ(TimesOf(*ticks), (std::vector<CAdvDateTime>{At(9, 30, 5), At(9, 31, 10)}));
  EXPECT_EQ(ticks->m_ExtVector[1].m_fBuyPrice[0], 1);
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_MIN1), 2u);
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_FENSHI), 17u);
  EXPECT_EQ(RecordOf(kPufa).m_bPKReady, 0);  // read back, not arrived

  // A tick file of another day than the quote's gives nothing.
  ASSERT_TRUE(CKLMemoryDb::SetActived(kPingan));
  EXPECT_EQ(SizeOf(kPingan, KLINE_TYPE_PK), 0u);
}

TEST_F(KLineStore, ExRightsAdjustment) {
  tag_POWER_RECORD_STRUCT dividend;  // 0.5 in cash on the 12th
  dividend.Date = CAdvDateTime(2024, 6, 12);
  dividend.Dividend = 0.5f;
  tag_POWER_RECORD_STRUCT bonus;  // one bonus share per share on the 12th
  bonus.Date = CAdvDateTime(2024, 6, 12);
  bonus.BonusRatio = 1;
  tag_POWER_RECORD_STRUCT rights;  // 0.3 rights shares at 8.00 on the 14th
  rights.Date = CAdvDateTime(2024, 6, 14);
  rights.RightsRatio = 0.3f;
  rights.RightsPrice = 8;
  tag_POWER_RECORD_STRUCT a;  // A: 1.0 in cash and half a bonus share on the 11th
  a.Date = CAdvDateTime(2024, 6, 11);
  a.Dividend = 1;
  a.BonusRatio = 0.5f;
  tag_POWER_RECORD_STRUCT b;  // B: 1.0 in cash on the 13th
  b.Date = CAdvDateTime(2024, 6, 13);
  b.Dividend = 1;
  tag_POWER_RECORD_STRUCT other = dividend;
  other.Kind = 2;
  other.Dividend = 5;

  struct Case {
    const char* name;
    std::vector<tag_POWER_RECORD_STRUCT> events;
    float closes[5];  // the bars of the 10th to the 14th, delivered at 10, 10, 10, 12, 10
  };
  const Case cases[] = {
      {"dividend", {dividend}, {9.5f, 9.5f, 10, 12, 10}},
      {"bonus", {bonus}, {5, 5, 10, 12, 10}},
      {"rights", {rights}, {9.5384617f, 9.5384617f, 9.5384617f, 11.076923f, 10}},
      // B applies first, then A: ((10 - 1) - 1) / 1.5, not (10 - 1) / 1.5 - 1.
      {"two events", {a, b}, {5.3333335f, 9, 9, 12, 10}},
      {"other kind", {other}, {10, 10, 10, 12, 10}},
  };
  int32_t stockId = 700000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++stockId;
    ASSERT_TRUE(CKLMemoryDb::SetActived(stockId));
    Bars days = {DayBar(6, 10, 10), DayBar(6, 11, 10), DayBar(6, 12, 10), DayBar(6, 13, 12), DayBar(6, 14, 10)};
    ASSERT_TRUE(CKLMemoryDb::UpdateKLineDays(stockId, days, true));
    const Bars delivered = CKLMemoryDb::GetDayKLData(stockId)->m_BaseVector;
    std::vector<tag_POWER_RECORD_STRUCT> events = c.events;
    EXPECT_FALSE(CKLMemoryDb::UpdatePower(stockId, events, false));  // stored; adjustment is off
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(CKLMemoryDb::UsedPowerChanged(stockId, true));
    EXPECT_FALSE(CKLMemoryDb::UsedPowerChanged(stockId, true));

    const auto day = CKLMemoryDb::GetDayKLData(stockId);
    for (int i = 0; i < 5; ++i) {
      const Bar& bar = day->m_BaseVector[i];
      EXPECT_FLOAT_EQ(bar.m_fClose, c.closes[i]) << i;
      EXPECT_EQ(bar.m_fVolume, delivered[i].m_fVolume);
      EXPECT_EQ(bar.m_fAmount, delivered[i].m_fAmount);
    }
    EXPECT_FLOAT_EQ(CKLMemoryDb::GetWeekKLData(stockId)->m_BaseVector[0].m_fOpen, day->m_BaseVector[0].m_fOpen);

    // Off again: exactly the delivered prices.
    EXPECT_TRUE(CKLMemoryDb::UsedPowerChanged(stockId, false));
    const auto restored = CKLMemoryDb::GetDayKLData(stockId);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(restored->m_BaseVector[i].m_fOpen, delivered[i].m_fOpen);
      EXPECT_EQ(restored->m_BaseVector[i].m_fClose, delivered[i].m_fClose);
      EXPECT_EQ(restored->m_BaseVector[i].m_fLastClose, delivered[i].m_fLastClose);
    }
    EXPECT_EQ(CKLMemoryDb::GetDayKLRecordNoPower(stockId)->m_BaseVector[0].m_fClose, 10);
  }

  // All five prices move; an event list with as many events and the same last date is
  // taken as the one held, even when earlier events differ.
  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  Bars days = {DayBar(6, 11, 10), DayBar(6, 12, 10)};
  days[0].m_fLastClose = 9.8f;
  ASSERT_TRUE(CKLMemoryDb::UpdateKLineDays(kPufa, days, true));
  ASSERT_TRUE(CKLMemoryDb::UsedPowerChanged(kPufa, true));
  std::vector<tag_POWER_RECORD_STRUCT> events = {a, dividend};
  EXPECT_TRUE(CKLMemoryDb::UpdatePower(kPufa, events, false));
  const Bar& first = CKLMemoryDb::GetDayKLData(kPufa)->m_BaseVector[0];
  EXPECT_FLOAT_EQ(first.m_fOpen, 9.4f);
  EXPECT_FLOAT_EQ(first.m_fHigh, 10);
  EXPECT_FLOAT_EQ(first.m_fLow, 9);
  EXPECT_FLOAT_EQ(first.m_fLastClose, 9.3f);
  std::vector<tag_POWER_RECORD_STRUCT> same = {b, dividend};
  EXPECT_FALSE(CKLMemoryDb::UpdatePower(kPufa, same, false));
  EXPECT_FLOAT_EQ(CKLMemoryDb::GetDayKLData(kPufa)->m_BaseVector[0].m_fClose, 9.5f);
}

TEST_F(KLineStore, CallAuctionSwitchRebuildsEveryCachedIntradaySeries) {
  for (int32_t stockId : {kPufa, kPingan}) {
    ASSERT_TRUE(CKLMemoryDb::SetActived(stockId));
    tag_KLINE_STRUCT ticks = Ticks({Tick(At(9, 30, 5), 10, 100), Tick(At(9, 33), 10.1f, 200)});
    ASSERT_TRUE(CKLMemoryDb::UpdatePK(stockId, ticks, true));
    ASSERT_EQ(SizeOf(stockId, KLINE_TYPE_FENSHI), 19u);  // 9:15 to 9:33
  }
  const auto before = CKLMemoryDb::GetKlData(kPingan, KLINE_TYPE_FENSHI);
  EXPECT_TRUE(CKLMemoryDb::UsedJhjjChanged(kPufa, false));
  EXPECT_FALSE(CKFruZidido::GetIsUseJhjj());
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_FENSHI), 4u);  // 9:30 to 9:33
  EXPECT_EQ(SizeOf(kPingan, KLINE_TYPE_FENSHI), 4u);
  EXPECT_EQ(before->m_BaseVector.size(), 19u);  // a new series; the old one is untouched
  EXPECT_FALSE(CKLMemoryDb::UsedJhjjChanged(kPingan, false));
}

TEST_F(KLineStore, SearchCacheReadsTheFilesOnceAndBuildsOnDemand) {
  const int32_t id = Id(u"600036SH");
  WriteBars(DayFile(id), {DayBar(6, 10, 10), DayBar(6, 11, 10), DayBar(6, 12, 10), DayBar(6, 13, 12)});
  WriteBars(MinFile(id), {MinuteBar(At(9, 35), 10, 10, 10, 10), MinuteBar(At(9, 40), 10, 10, 10, 10)});
  WritePK(id, Ticks({Tick(At(9, 30), 10, 100), Tick(At(9, 31), 10, 200)}));
  tag_POWERSTRUCT power;
  power.StockID = id;
  tag_POWER_RECORD_STRUCT event;
  event.Date = CAdvDateTime(2024, 6, 12);
  event.Dividend = 1;
  tag_POWER_RECORD_STRUCT otherKind = event;
  otherKind.Kind = 3;
  power.Records = {otherKind, event};
  CPowerMemoryDb::AddSingleRecord(power);

  const auto week = CKLMemoryDb::GetKLDataForSearch(id, KLINE_TYPE_WEEK, true);
  ASSERT_EQ(week->m_BaseVector.size(), 1u);
  EXPECT_FLOAT_EQ(week->m_BaseVector[0].m_fOpen, 8.9f);  // the adjusted first day
  EXPECT_EQ(week->m_spIndex, CKLMemoryDb::GetKlData(kShIndex, KLINE_TYPE_WEEK));
  const tag_ALL_PERIOD_KLSTRUCT* record = CKLMemoryDb::GetArrayRecordForSearch(id);
  EXPECT_TRUE(record->m_bActive && record->m_bActivated && record->m_bUsePower);
  EXPECT_EQ(record->m_spPower->size(), 2u);  // every kind
  EXPECT_EQ(CKLMemoryDb::GetKLDataForSearch(id, KLINE_TYPE_MIN15, false)->m_BaseVector.size(), 1u);
  EXPECT_EQ(CKLMemoryDb::GetKLDataForSearch(id, KLINE_TYPE_MIN1, false)->m_BaseVector.size(), 2u);
  EXPECT_EQ(CKLMemoryDb::GetKLDataForSearch(id, KLINE_TYPE_NONE, false), nullptr);

  // Read once: the files are not looked at again until the record is cleared.
  DeleteFile(DayFile(id));
  EXPECT_EQ(CKLMemoryDb::GetKLDataForSearch(id, KLINE_TYPE_DAY, true)->m_BaseVector.size(), 4u);
  std::vector<int32_t> chart;
  CKLMemoryDb::GetStockIDVector(chart);
  EXPECT_EQ(std::count(chart.begin(), chart.end(), id), 0);
  CKLMemoryDb::ClearSearchData(id);
  EXPECT_TRUE(CKLMemoryDb::GetKLDataForSearch(id, KLINE_TYPE_DAY, true)->m_BaseVector.empty());
}

// A day file in date order is taken as it is; one out of order, or with a day twice, is
// put in date order with the last bar of a day kept.
TEST_F(KLineStore, SearchCacheOrdersADayFileOutOfOrder) {
  const int32_t id = Id(u"600036SH");
  const std::vector<CAdvDateTime> days = {CAdvDateTime(2024, 6, 10), CAdvDateTime(2024, 6, 11),
                                          CAdvDateTime(2024, 6, 12)};
  WriteBars(DayFile(id), {DayBar(6, 10, 10), DayBar(6, 11, 11), DayBar(6, 12, 12)});
  EXPECT_EQ(TimesOf(*CKLMemoryDb::GetKLDataForSearch(id, KLINE_TYPE_DAY, false)), days);
  CKLMemoryDb::ClearSearchData(id);

  WriteBars(DayFile(id), {DayBar(6, 12, 12), DayBar(6, 10, 10), DayBar(6, 11, 11), DayBar(6, 10, 10.5f)});
  const auto day = CKLMemoryDb::GetKLDataForSearch(id, KLINE_TYPE_DAY, false);
  EXPECT_EQ(TimesOf(*day), days);
  EXPECT_EQ(day->m_BaseVector[0].m_fClose, 10.5f);
  CKLMemoryDb::ClearSearchData(id);
}

// Driver threads deliver and fold while the UI thread names new stocks and reads.
TEST_F(KLineStore, ThreadsShareTheStore) {
  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  constexpr int kQuotes = 1500;
  std::thread receiver([] {
    for (int i = 0; i < kQuotes; ++i) {
      const CAdvDateTime time(At(9, 30).GetTime() + i);
      CKLMemoryDb::UpdateRealtime(kPufa, store_test::Quote(u"600000SH", time, 10, 10 + static_cast<float>(i % 7) / 100, 1000.0f + i));
    }
  });
  std::thread worker([] {
    for (int i = 0; i < 100; ++i) {
      Bars days = {DayBar(6, 1 + i % 14, 10)};
      CKLMemoryDb::UpdateKLineDays(kPufa, days, true);
    }
  });
  std::thread ui([] {
    for (int i = 0; i < 300; ++i) {
      CKLMemoryDb::GetKlData(900000 + i, i % kKLineTypeCount);
      const auto ticks = CKLMemoryDb::GetKlData(kPufa, KLINE_TYPE_PK);
      auto lock = CKLMemoryDb::ReadLock();
      EXPECT_EQ(ticks->m_BaseVector.size(), ticks->m_ExtVector.size());
    }
  });
  receiver.join();
  worker.join();
  ui.join();
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_PK), static_cast<size_t>(kQuotes));
  std::vector<int32_t> ids;
  CKLMemoryDb::GetStockIDVector(ids);
  EXPECT_GE(ids.size(), 300u);
}

// A batch of quotes is folded under one hold of the lock: a reader sees each batch (one
// quote of each of two stocks) whole or not at all, never one stock ahead of the other.
TEST_F(KLineStore, AReaderSeesABatchWholeOrNotAtAll) {
  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  ASSERT_TRUE(CKLMemoryDb::SetActived(kPingan));
  constexpr int kBatches = 2000;
  std::atomic<bool> done{false};
  std::thread receiver([&done] {
    for (int i = 0; i < kBatches; ++i) {
      const CAdvDateTime time(At(9, 30).GetTime() + i);
      const float price = 10 + static_cast<float>(i % 7) / 100;
      CKLMemoryDb::UpdateRealtime({store_test::Quote(u"600000SH", time, 10, price, 1000.0f + i),
                                   store_test::Quote(u"000001SZ", time, 10, price, 1000.0f + i)});
    }
    done = true;
  });
  const auto pufa = CKLMemoryDb::GetKlData(kPufa, KLINE_TYPE_PK);
  const auto pingan = CKLMemoryDb::GetKlData(kPingan, KLINE_TYPE_PK);
  int uneven = 0;
  while (!done) {
    {
      auto lock = CKLMemoryDb::ReadLock();
      if (pufa->m_BaseVector.size() != pingan->m_BaseVector.size()) ++uneven;
      if (pufa->m_BaseVector.size() != pufa->m_ExtVector.size()) ++uneven;
    }
    std::this_thread::yield();  // the receiver's turn
  }
  receiver.join();
  EXPECT_EQ(uneven, 0);
  EXPECT_EQ(SizeOf(kPufa, KLINE_TYPE_PK), static_cast<size_t>(kBatches));
  EXPECT_EQ(SizeOf(kPingan, KLINE_TYPE_PK), static_cast<size_t>(kBatches));
}

}  // namespace
