// The RT packet decoder against the real stores: quotes with their GBK names, the
// corrections, renames, the index volume, intraday minutes with the call auction, history
// bars, and damaged packets that must be refused without a read outside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/StockId.h"
#include "drivers/twoway/RtDecoder.h"
#include "drivers/twoway/TwinfeedSink.h"
#include "drivers/twoway/tests/RtBlocks.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "standins/simmarket/SimMarket.h"
#include "store/frame/FloatOrder.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/tests/TieRuleList.h"
#include "testsupport/TestSupport.h"

namespace {

using rtblocks::Report;

std::string Gbk(const std::u16string& text) {
  std::string out;
  EXPECT_TRUE(Utf16ToGbk(text, out));
  return out;
}

int32_t Id(const char16_t* fullCode) { return CalcStockId(fullCode); }

// Records every hand-over, then stores as the default sink does.
class RecordingSink : public CTwinfeedSink {
 public:
  void UpdateRealTime(std::vector<tag_REALTIME_STRUCT>& quotes) override {
    realtime.push_back(quotes);
    CTwinfeedSink::UpdateRealTime(quotes);
  }
  bool UpdatePK(int32_t stockId, tag_KLINE_STRUCT& series) override {
    pk.emplace_back(stockId, series.m_BaseVector);
    return CTwinfeedSink::UpdatePK(stockId, series);
  }
  bool UpdateKLDays(int32_t stockId, tag_KLINE_STRUCT::BaseVector& bars) override {
    days.emplace_back(stockId, bars);
    return false;
  }
  bool UpdateKLMins(int32_t stockId, tag_KLINE_STRUCT::BaseVector& bars) override {
    mins.emplace_back(stockId, bars);
    return false;
  }
  size_t Calls() const { return realtime.size() + pk.size() + days.size() + mins.size(); }

  std::vector<std::vector<tag_REALTIME_STRUCT>> realtime;
  std::vector<std::pair<int32_t, tag_KLINE_STRUCT::BaseVector>> pk, days, mins;
};

class RtDecoderTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"/Data/Day", "/Data/Min5", "/Data/Pankou"}) {
      ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + folder));
    }
    simmarket::SimOptions options;
    options.stockCount = 20;
    options.sessionDate = 20260302;
    simmarket::CSimMarket::Configure(options);
    SetTwinfeedSink(&m_sink);
  }
  void TearDown() override { SetTwinfeedSink(nullptr); }

  // Decodes from a heap copy of exactly the packet's bytes.
  bool Decode(int type, int32_t count, const std::vector<uint8_t>& bytes) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    return twinfeed::DecodeRtData(type, count, bytes.empty() ? nullptr : exact.get(), bytes.size());
  }

  RecordingSink m_sink;
};

TEST_F(RtDecoderTest, ReportsAddUnknownStocksWithTheirGbkNamesAndStoreTheQuotes) {
  // The first record's size (166) is the step; the second's own size field is not read.
  RT_REPORT_RECORD_166 first{};
  first.report = Report("SH", "600100", Gbk(u"浦发银行"), 10.0f, 10.5f);
  first.report.wSize = sizeof(RT_REPORT_RECORD_166);
  RT_REPORT_RECORD_166 second{};
  second.report = Report("SZ", "000101", Gbk(u"平安银行"), 12.0f, 11.8f);
  second.report.wSize = 3;
  std::vector<uint8_t> bytes;
  rtblocks::Append(bytes, first);
  rtblocks::Append(bytes, second);

  ASSERT_TRUE(Decode(RT_DATA_REPORT, 2, bytes));

  CXStringT name;
  ASSERT_TRUE(CMarketMemoryDb::GetStockName(Id(u"600100SH"), name));
  EXPECT_EQ(name, u"浦发银行");
  ASSERT_TRUE(CMarketMemoryDb::GetStockName(Id(u"000101SZ"), name));
  EXPECT_EQ(name, u"平安银行");
  auto lock = CRealtimeMemoryDb::ReadLock();
  const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::ExistRealTime(Id(u"000101SZ"));
  ASSERT_NE(quote, nullptr);
  EXPECT_FLOAT_EQ(quote->m_fNewPrice, 11.8f);
  EXPECT_FLOAT_EQ(quote->m_fLastClose, 12.0f);
  EXPECT_FLOAT_EQ(quote->m_fSellPrice[0], 11.81f);
  EXPECT_EQ(quote->m_Time.GetTime(), 1772415000);
  ASSERT_NE(quote->m_pMarket, nullptr);
}

TEST_F(RtDecoderTest, NewStocksOfOneMarketNeverTakeEachOthersKey) {
  // The greatest key is a Shenzhen one, so "its index + 1" is the same key for every new
  // Shanghai stock of the message.
  const size_t listed = CMarketMemoryDb::size();
  std::vector<tag_STOCK_MARKET_STRUCT> list(1);
  list[0].MarketID.Market[0] = 'S';
  list[0].MarketID.Market[1] = 'Z';
  list[0].MarketID.Index = 30000;
  list[0].StockCode = u"000201";
  list[0].StockName = u"平安银行";
  CMarketMemoryDb::AddRecords(list, true);
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 3,
                     rtblocks::Reports({Report("SH", "600200", "A", 10, 10), Report("SH", "600236", "B", 20, 20),
                                        Report("SH", "601218", "C", 30, 30)})));
  EXPECT_EQ(CMarketMemoryDb::size(), listed + 4);
  for (const char16_t* code : {u"600200SH", u"600236SH", u"601218SH"}) {
    EXPECT_TRUE(CMarketMemoryDb::ExistStockId(Id(code))) << ToUtf8(CXStringT(code));
  }
  ASSERT_EQ(m_sink.realtime.size(), 1u);
  EXPECT_EQ(m_sink.realtime[0].size(), 3u);
}

TEST_F(RtDecoderTest, CorrectsMissingPricesAndSkipsQuotesWithoutAPreviousClose) {
  RT_REPORT_RECORD noPrice = Report("SH", "600300", Gbk(u"浦发银行"), 10.0f, 0.0f);
  noPrice.fBuyPrice[0] = 10.5f;
  noPrice.fHigh = noPrice.fLow = noPrice.fOpen = 0;
  noPrice.fVolume = 0;
  noPrice.fBuyVolume[0] = 7;
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({noPrice})));
  {
    auto lock = CRealtimeMemoryDb::ReadLock();
    const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::ExistRealTime(Id(u"600300SH"));
    ASSERT_NE(quote, nullptr);
    EXPECT_FLOAT_EQ(quote->m_fNewPrice, 10.5f);
    EXPECT_FLOAT_EQ(quote->m_fHigh, 10.5f);
    EXPECT_FLOAT_EQ(quote->m_fLow, 10.5f);
    EXPECT_FLOAT_EQ(quote->m_fOpen, 10.0f);
    EXPECT_FLOAT_EQ(quote->m_fVolume, 7.0f);
  }

  // No previous close: the stock joins the list, its quote is skipped and nothing is sent.
  m_sink.realtime.clear();
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({Report("SZ", "000302", Gbk(u"万科Ａ"), 0.0f, 9.0f)})));
  EXPECT_TRUE(m_sink.realtime.empty());
  EXPECT_TRUE(CMarketMemoryDb::ExistStockId(Id(u"000302SZ")));
  EXPECT_EQ(CRealtimeMemoryDb::ExistRealTime(Id(u"000302SZ")), nullptr);
}

TEST_F(RtDecoderTest, ARenamedStockIsUpdatedInPlace) {
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({Report("SH", "600400", Gbk(u"浦发银行"), 10, 10)})));
  const size_t stocks = CMarketMemoryDb::size();
  tag_MARKETID_STRUCT before;
  ASSERT_TRUE(CMarketMemoryDb::GetMarketId(Id(u"600400SH"), before));

  // Two messages with the new name, and one record of it twice in a message.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Decode(RT_DATA_REPORT, 2,
                       rtblocks::Reports({Report("SH", "600400", Gbk(u"ST浦发"), 10, 10.2f),
                                          Report("SH", "600400", Gbk(u"ST浦发"), 10, 10.3f)})));
  }

  EXPECT_EQ(CMarketMemoryDb::size(), stocks);
  tag_MARKETID_STRUCT after;
  ASSERT_TRUE(CMarketMemoryDb::GetMarketId(Id(u"600400SH"), after));
  EXPECT_EQ(after, before);
  CXStringT name;
  ASSERT_TRUE(CMarketMemoryDb::GetStockName(Id(u"600400SH"), name));
  EXPECT_EQ(name, u"ST浦发");
  auto lock = CMarketMemoryDb::ReadLock();
  const tag_STOCK_MARKET_STRUCT* record = CMarketMemoryDb::GetMarketFromStockID(Id(u"600400SH"));
  ASSERT_NE(record, nullptr);
  EXPECT_NEAR(record->ZhangDieRange, 0.0495f, 1e-6);  // the new name's special treatment applies
}

// The decoder remembers what each place of the last packet named; a change of the stock
// list made elsewhere between two equal packets must still be seen.
TEST_F(RtDecoderTest, AnEqualPacketAfterTheStockListChangedFindsItsStocksAgain) {
  const std::vector<uint8_t> packet = rtblocks::Reports({Report("SH", "600410", Gbk(u"浦发银行"), 10, 10.1f)});
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, packet));
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, packet));

  // Renamed by another writer: the packet's name wins again.
  tag_STOCK_MARKET_STRUCT renamed = *CMarketMemoryDb::GetMarketFromStockID(Id(u"600410SH"));
  renamed.StockName = u"别名";
  CMarketMemoryDb::AddRecord(renamed, false);
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, packet));
  CXStringT name;
  ASSERT_TRUE(CMarketMemoryDb::GetStockName(Id(u"600410SH"), name));
  EXPECT_EQ(name, u"浦发银行");

  // The list emptied: the stock is listed again and its quote links to the new record.
  CMarketMemoryDb::Clear();
  m_sink.realtime.clear();
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, packet));
  const tag_STOCK_MARKET_STRUCT* listed = CMarketMemoryDb::GetMarketFromStockID(Id(u"600410SH"));
  ASSERT_NE(listed, nullptr);
  ASSERT_EQ(m_sink.realtime.size(), 1u);
  ASSERT_EQ(m_sink.realtime[0].size(), 1u);
  EXPECT_EQ(m_sink.realtime[0][0].m_pMarket, listed);
}

TEST_F(RtDecoderTest, TheCompositeIndexTakesTheVolumeOfTheAAndBShareIndexes) {
  RT_REPORT_RECORD composite = Report("SH", "1A0001", Gbk(u"上证指数"), 3000, 3010);
  RT_REPORT_RECORD shareA = Report("SH", "1A0002", Gbk(u"Ａ股指数"), 3100, 3110);
  RT_REPORT_RECORD shareB = Report("SH", "1A0003", Gbk(u"Ｂ股指数"), 300, 301);
  composite.fVolume = 1;
  shareA.fVolume = 500;
  shareA.fAmount = 7000;
  shareB.fVolume = 20;
  shareB.fAmount = 300;
  // Before the other two ever had a quote, the composite keeps its own volume.
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({composite})));
  EXPECT_FLOAT_EQ(m_sink.realtime[0][0].m_fVolume, 1);

  ASSERT_TRUE(Decode(RT_DATA_REPORT, 3, rtblocks::Reports({composite, shareA, shareB})));
  ASSERT_EQ(m_sink.realtime.size(), 2u);
  EXPECT_FLOAT_EQ(m_sink.realtime[1][0].m_fVolume, 520);
  EXPECT_FLOAT_EQ(m_sink.realtime[1][0].m_fAmount, 7300);

  // Without the other two in the message, the stored quotes stand in.
  composite.tTime += 60;
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({composite})));
  EXPECT_FLOAT_EQ(m_sink.realtime[2][0].m_fVolume, 520);

  // Stored quotes of the day before do not: the next day's first minute keeps its own
  // volume rather than the whole of the day before.
  composite.tTime += 86400;
  composite.fVolume = 3;
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({composite})));
  EXPECT_FLOAT_EQ(m_sink.realtime[3][0].m_fVolume, 3);
  // Nor does one half of that day beside the other of the day before.
  shareA.tTime = composite.tTime;
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 2, rtblocks::Reports({composite, shareA})));
  EXPECT_FLOAT_EQ(m_sink.realtime[4][0].m_fVolume, 3);

  // Without the composite nothing is summed.
  shareA.fVolume = 900;
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 2, rtblocks::Reports({shareA, shareB})));
  EXPECT_FLOAT_EQ(m_sink.realtime[5][0].m_fVolume, 900);
}

TEST_F(RtDecoderTest, IntradayMinutesFollowTheCallAuctionBar) {
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({Report("SH", "600000", Gbk(u"浦发银行"), 10, 10)})));
  for (const int minutes : {10, 30}) {
    m_sink.pk.clear();
    ASSERT_TRUE(Decode(RT_DATA_PANKOU, minutes, rtblocks::Minutes("SH", "600000", 10.0f, 9.9f, minutes, 1772415000)));
    ASSERT_EQ(m_sink.pk.size(), 1u);
    const auto& bars = m_sink.pk[0].second;
    // 600000SH is a stock of the simulated market, so the quote server has its call auction.
    ASSERT_EQ(bars.size(), static_cast<size_t>(minutes) + 1);
    EXPECT_EQ(bars[0].m_Time.FormatTime(), u"09:25:00");
    EXPECT_FLOAT_EQ(bars[1].m_fOpen, minutes > 20 ? 9.9f : 10.0f) << minutes;
    EXPECT_FLOAT_EQ(bars[2].m_fVolume, 100);
    EXPECT_FLOAT_EQ(bars[2].m_fTotalVolume, 200);
    EXPECT_FLOAT_EQ(bars[2].m_fLastClose, 10.0f);
  }
  // A stock the list does not hold ends the work.
  m_sink.pk.clear();
  ASSERT_TRUE(Decode(RT_DATA_PANKOU, 5, rtblocks::Minutes("SZ", "300999", 10.0f, 9.9f, 5, 1772415000)));
  EXPECT_TRUE(m_sink.pk.empty());
}

TEST_F(RtDecoderTest, HistoryBarsGoOutOncePerKnownStockInItemOrder) {
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 2,
                     rtblocks::Reports({Report("SH", "600000", Gbk(u"浦发银行"), 10, 10),
                                        Report("SZ", "000001", Gbk(u"平安银行"), 12, 12)})));
  std::vector<uint8_t> bytes;
  rtblocks::Append(bytes, rtblocks::BarItem(1772380800, 1, 2));  // before any stock item: dropped
  rtblocks::Append(bytes, rtblocks::StockItem("SZ", "000001"));
  rtblocks::Append(bytes, rtblocks::BarItem(1772380800, 12, 12.5f));
  rtblocks::Append(bytes, rtblocks::BarItem(1772467200, 12.5f, 12.2f));
  rtblocks::Append(bytes, rtblocks::StockItem("SZ", "300999"));  // not listed: dropped
  rtblocks::Append(bytes, rtblocks::BarItem(1772380800, 5, 5));
  rtblocks::Append(bytes, rtblocks::StockItem("SH", "600000"));
  rtblocks::Append(bytes, rtblocks::BarItem(1772380800, 10, 10.4f));
  ASSERT_TRUE(Decode(RT_DATA_KLINE_DAY, 8, bytes));

  ASSERT_EQ(m_sink.days.size(), 2u);
  EXPECT_EQ(m_sink.days[0].first, Id(u"000001SZ"));
  ASSERT_EQ(m_sink.days[0].second.size(), 2u);
  EXPECT_FLOAT_EQ(m_sink.days[0].second[0].m_fLastClose, 12);    // the open of the first bar
  EXPECT_FLOAT_EQ(m_sink.days[0].second[1].m_fLastClose, 12.5f);  // the close before
  EXPECT_EQ(m_sink.days[1].first, Id(u"600000SH"));
  EXPECT_TRUE(m_sink.mins.empty());

  ASSERT_TRUE(Decode(RT_DATA_KLINE_5MIN, 8, bytes));
  EXPECT_EQ(m_sink.mins.size(), 2u);
  // Other data types are ignored.
  EXPECT_FALSE(Decode(RT_DATA_KLINE_EXTRA, 8, bytes));
  EXPECT_EQ(m_sink.days.size(), 2u);
}

TEST_F(RtDecoderTest, DamagedPacketsAreRefusedWithNothingStored) {
  const std::vector<uint8_t> two = rtblocks::Reports({Report("SH", "600000", "A", 10, 10), Report("SH", "600036", "B", 10, 10)});
  std::vector<uint8_t> smallSize = two;
  smallSize[0] = 157;
  smallSize[1] = 0;
  std::vector<uint8_t> bigSize = two;
  bigSize[0] = 0xFF;
  bigSize[1] = 0xFF;
  const std::vector<uint8_t> minutes = rtblocks::Minutes("SH", "600000", 10, 10, 3, 1772415000);
  std::vector<uint8_t> history;
  rtblocks::Append(history, rtblocks::StockItem("SH", "600000"));
  rtblocks::Append(history, rtblocks::BarItem(1772380800, 10, 10));

  struct Case {
    const char* what;
    int type;
    int32_t count;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"report: one byte", RT_DATA_REPORT, 1, {158}},
      {"report: no bytes", RT_DATA_REPORT, 1, {}},
      {"report: record size below 158", RT_DATA_REPORT, 2, smallSize},
      {"report: count beyond the bytes", RT_DATA_REPORT, 3, two},
      {"report: huge count", RT_DATA_REPORT, INT32_MAX, two},
      {"report: size beyond the bytes", RT_DATA_REPORT, 1, bigSize},
      {"report: short last record", RT_DATA_REPORT, 2, std::vector<uint8_t>(two.begin(), two.end() - 1)},
      {"minutes: short head", RT_DATA_PANKOU, 0, std::vector<uint8_t>(minutes.begin(), minutes.begin() + 27)},
      {"minutes: count beyond the bytes", RT_DATA_PANKOU, 4, minutes},
      {"minutes: negative count", RT_DATA_PANKOU, -1, minutes},
      {"minutes: huge count", RT_DATA_PANKOU, INT32_MAX, minutes},
      {"history: count beyond the bytes", RT_DATA_KLINE_DAY, 3, history},
      {"history: negative count", RT_DATA_KLINE_DAY, INT32_MIN, history},
      {"history: huge count", RT_DATA_KLINE_5MIN, INT32_MAX, history},
  };
  const size_t listed = CMarketMemoryDb::size();
  const size_t quoted = CRealtimeMemoryDb::size();
  for (const Case& c : cases) {
    EXPECT_FALSE(Decode(c.type, c.count, c.bytes)) << c.what;
  }
  EXPECT_EQ(m_sink.Calls(), 0u);
  EXPECT_EQ(CMarketMemoryDb::size(), listed);
  EXPECT_EQ(CRealtimeMemoryDb::size(), quoted);
}

TEST_F(RtDecoderTest, TextFieldsWithoutANulAreReadWithinTheirWidth) {
  RT_REPORT_RECORD full = Report("SZ", "000509", "", 10, 10);
  std::string name;
  for (int i = 0; i < 16; ++i) name += Gbk(u"名");  // 32 bytes, no NUL
  std::memcpy(full.szName, name.data(), sizeof(full.szName));
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({full})));
  CXStringT stored;
  ASSERT_TRUE(CMarketMemoryDb::GetStockName(Id(u"000509SZ"), stored));
  EXPECT_EQ(stored.size(), 16u);

  // A name whose last GBK character is cut by the field's end is not valid text: the
  // stock is listed without a name, and the name does not run on into the price.
  RT_REPORT_RECORD cut = Report("SZ", "000510", "", 10, 10);
  std::memcpy(cut.szName, (std::string("X") + name).data(), sizeof(cut.szName));
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({cut})));
  ASSERT_TRUE(CMarketMemoryDb::GetStockName(Id(u"000510SZ"), stored));
  EXPECT_TRUE(stored.empty());
}

TEST_F(RtDecoderTest, RecordsWithoutCodeAndMarketAreSkipped) {
  const size_t listed = CMarketMemoryDb::size();
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({Report("\0\0", "", "X", 10, 10)})));
  EXPECT_EQ(CMarketMemoryDb::size(), listed);
  EXPECT_TRUE(m_sink.realtime.empty());
}

// Only a six-character code of ASCII letters and digits in the Shanghai or Shenzhen market
// names a stock; any other record is one of a stock the list does not hold.
TEST_F(RtDecoderTest, OnlySixCharacterCodesOfShanghaiAndShenzhenNameAStock) {
  struct Case {
    const char* market;
    std::string code;  // up to the field's ten bytes
    bool listed;
  };
  const Case cases[] = {
      {"SH", "600601", true},       {"SZ", "000601", true},       {"SH", "1A0601", true},
      {"SZ", "0000000601", false},  {"SH", "60060", false},       {"SH", "6006011", false},
      {"SH", "60 601", false},      {"SH", "60060\xC3", false},   {"SX", "600602", false},
      {"sh", "600603", false},      {"S", "600604", false},       {"SZ", "00-601", false},
  };
  for (const Case& c : cases) {
    m_sink.realtime.clear();
    const size_t listed = CMarketMemoryDb::size();
    RT_REPORT_RECORD record = Report("SH", "", "X", 10, 10);
    std::memcpy(record.szMarket, c.market, std::strlen(c.market) < 2 ? std::strlen(c.market) + 1 : 2);
    std::memset(record.szCode, 0, sizeof(record.szCode));
    std::memcpy(record.szCode, c.code.data(), c.code.size());
    ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({record}))) << c.code;
    EXPECT_EQ(CMarketMemoryDb::size(), listed + (c.listed ? 1 : 0)) << c.market << " " << c.code;
    EXPECT_EQ(m_sink.realtime.size(), c.listed ? 1u : 0u) << c.market << " " << c.code;
  }
}

// NaN and infinite values never reach a store: a report, a minute or a bar holding one is
// skipped, the rest of its packet is taken.
TEST_F(RtDecoderTest, RecordsMinutesAndBarsWithNonFiniteValuesAreSkipped) {
  struct Field {
    const char* name;
    float RT_REPORT_RECORD::*member;
  };
  const Field fields[] = {{"last close", &RT_REPORT_RECORD::fLastClose}, {"open", &RT_REPORT_RECORD::fOpen},
                          {"high", &RT_REPORT_RECORD::fHigh},            {"low", &RT_REPORT_RECORD::fLow},
                          {"price", &RT_REPORT_RECORD::fNewPrice},       {"volume", &RT_REPORT_RECORD::fVolume},
                          {"amount", &RT_REPORT_RECORD::fAmount},        {"ask volume 5", &RT_REPORT_RECORD::fSellVolume5}};
  int code = 600700;
  for (const Field& field : fields) {
    for (const float bad : {NAN, INFINITY, -INFINITY}) {
      m_sink.realtime.clear();
      const size_t listed = CMarketMemoryDb::size();
      RT_REPORT_RECORD damaged = Report("SH", std::to_string(code++), "X", 10, 10.5f);
      // The record is packed: its floats are written as bytes, not through a float.
      const auto at = reinterpret_cast<const unsigned char*>(&(damaged.*field.member)) -
                      reinterpret_cast<const unsigned char*>(&damaged);
      std::memcpy(reinterpret_cast<unsigned char*>(&damaged) + at, &bad, sizeof bad);
      const RT_REPORT_RECORD sound = Report("SH", std::to_string(code++), "Y", 10, 10.5f);
      ASSERT_TRUE(Decode(RT_DATA_REPORT, 2, rtblocks::Reports({damaged, sound})));
      ASSERT_EQ(m_sink.realtime.size(), 1u) << field.name;
      EXPECT_EQ(m_sink.realtime[0].size(), 1u) << field.name << " " << bad;
      EXPECT_EQ(CMarketMemoryDb::size(), listed + 1) << field.name << " " << bad;
    }
  }

  // Minutes of a listed stock that the quote server does not know (no call auction).
  ASSERT_TRUE(Decode(RT_DATA_REPORT, 1, rtblocks::Reports({Report("SH", "603990", "Z", 10, 10)})));
  std::vector<uint8_t> minutes = rtblocks::Minutes("SH", "603990", 10.0f, 9.9f, 4, 1772415000);
  float infinity = INFINITY;
  std::memcpy(minutes.data() + sizeof(RT_PANKOU_HEAD) + sizeof(RT_PANKOU_MINUTE) + 12, &infinity, 4);
  m_sink.pk.clear();
  ASSERT_TRUE(Decode(RT_DATA_PANKOU, 4, minutes));
  ASSERT_EQ(m_sink.pk.size(), 1u);
  const auto& kept = m_sink.pk[0].second;
  ASSERT_EQ(kept.size(), 3u);
  for (const auto& bar : kept) EXPECT_TRUE(std::isfinite(bar.m_fOpen) && std::isfinite(bar.m_fClose));
  EXPECT_FLOAT_EQ(kept[1].m_fOpen, kept[0].m_fClose) << "the skipped minute is not the previous one";
  // A head without a finite previous close spoils every minute.
  minutes = rtblocks::Minutes("SH", "603990", 10.0f, 9.9f, 4, 1772415000);
  float nan = NAN;
  std::memcpy(minutes.data() + 16, &nan, 4);
  m_sink.pk.clear();
  ASSERT_TRUE(Decode(RT_DATA_PANKOU, 4, minutes));
  EXPECT_TRUE(m_sink.pk.empty());

  std::vector<uint8_t> history;
  rtblocks::Append(history, rtblocks::StockItem("SH", "603990"));
  rtblocks::Append(history, rtblocks::BarItem(1772380800, 10, 10.4f));
  RT_HISTORY_ITEM spoilt = rtblocks::BarItem(1772467200, 10.4f, 10.6f);
  spoilt.fHigh = INFINITY;
  rtblocks::Append(history, spoilt);
  rtblocks::Append(history, rtblocks::BarItem(1772553600, 10.6f, 10.2f));
  m_sink.days.clear();
  ASSERT_TRUE(Decode(RT_DATA_KLINE_DAY, 4, history));
  ASSERT_EQ(m_sink.days.size(), 1u);
  ASSERT_EQ(m_sink.days[0].second.size(), 2u);
  EXPECT_FLOAT_EQ(m_sink.days[0].second[1].m_fLastClose, 10.4f);
}

// The rankings the windows read and the market counters, after each packet of a session,
// against a recount: each ordering kept on a plain list that takes the stored quotes one
// at a time in the packet's order by the tie rule, and the counters counted afresh from
// the stored quotes. Prices on a one-cent grid around one previous close give many equal
// changes, amplitudes and amounts, so quotes move onto keys that others hold.
TEST_F(RtDecoderTest, RankingsAndCountersAfterEachPacketMatchARecount) {
  ASSERT_EQ(CRealtimeMemoryDb::size(), 0u);
  constexpr int kStocks = 150;  // half Shanghai A shares, half Shenzhen A shares
  auto code = [](int stock) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", stock < kStocks / 2 ? 600300 + stock : 300 + stock);
    return std::string(text);
  };
  auto market = [](int stock) { return stock < kStocks / 2 ? "SH" : "SZ"; };
  struct Packet {
    const char* what;
    int step;       // price: 10 + ((stock * step + shift) % 5 - 2) cents ...
    int shift;
    int volume;     // ... and volume + stock % 4 hands at that price
    int nanEvery;   // every n-th stock's price is NaN (0: none)
    bool reversed;  // the stocks in reverse order
  };
  const Packet packets[] = {
      {"new stocks", 2, 0, 1000, 0, false},
      {"prices change and reorder", 3, 1, 1100, 0, false},
      {"nothing changes", 3, 1, 1100, 0, true},
      {"some skipped as non-finite", 4, 2, 1200, 3, true},
      {"back onto the first prices", 2, 0, 1300, 0, false},
      {"most rise onto held keys", 2, 1, 1300, 7, true},
  };

  using Key = uint64_t;
  enum { kChange, kAmplitude, kTurnover, kAmount, kOrderings };
  auto keyOf = [](int ordering, const tag_REALTIME_STRUCT& r) -> Key {
    switch (ordering) {
      case kChange: return GroupedFloatRank(r.m_nRankGroup, r.m_fZhangDieFu);
      case kAmplitude: return GroupedFloatRank(r.m_nRankGroup, r.m_fZhenFu);
      case kTurnover: return GroupedFloatRank(r.m_nRankGroup, r.m_fHuanShouLv);
      default: return GroupedFloatRank(r.m_bRankable ? 1 : 0, r.m_fAmount);
    }
  };
  std::array<CTieRuleList<int32_t>, kOrderings> lists;
  // The top 10 of a group in a list, largest or smallest first.
  auto top = [](const CTieRuleList<int32_t>& list, int32_t group, bool largestFirst) {
    std::vector<int32_t> ids;
    for (const auto& [id, key] : list.items()) {
      if (static_cast<int32_t>((key >> 32) ^ 0x80000000u) == group) ids.push_back(id);
    }
    if (largestFirst) std::reverse(ids.begin(), ids.end());
    ids.resize(std::min<size_t>(ids.size(), 10));
    ids.resize(10, 0);
    return ids;
  };
  struct Position {
    ZHPMPOSTYPE type;
    int ordering;
    int32_t group;
    bool largestFirst;
  };
  const Position positions[] = {
      {ZHPM_SH_ZHANGFU, kChange, 0, true},      {ZHPM_SH_DIEFU, kChange, 0, false},
      {ZHPM_SH_ZHENFU, kAmplitude, 0, true},    {ZHPM_SH_HUANSHOU, kTurnover, 0, true},
      {ZHPM_SZ_ZHANGFU, kChange, 1, true},      {ZHPM_SZ_DIEFU, kChange, 1, false},
      {ZHPM_SZ_ZHENFU, kAmplitude, 1, true},    {ZHPM_SZ_HUANSHOU, kTurnover, 1, true},
      {ZHPM_AMOUNT, kAmount, 1, true},
  };

  int32_t time = 1772415000;
  for (const Packet& packet : packets) {
    time += 60;
    std::vector<RT_REPORT_RECORD> records;
    for (int n = 0; n < kStocks; ++n) {
      const int stock = packet.reversed ? kStocks - 1 - n : n;
      float price = 10.0f + static_cast<float>((stock * packet.step + packet.shift) % 5 - 2) * 0.01f;
      if (packet.nanEvery > 0 && stock % packet.nanEvery == 0) price = NAN;
      RT_REPORT_RECORD r = Report(market(stock), code(stock), "A", 10.0f, price, time);
      r.fVolume = static_cast<float>(packet.volume + stock % 4);
      r.fAmount = r.fVolume * 100 * price;
      records.push_back(r);
    }
    m_sink.realtime.clear();
    ASSERT_TRUE(Decode(RT_DATA_REPORT, kStocks, rtblocks::Reports(records)));
    ASSERT_EQ(m_sink.realtime.size(), 1u) << packet.what;

    int32_t counters[2][6] = {};
    {
      auto lock = CRealtimeMemoryDb::ReadLock();
      for (const tag_REALTIME_STRUCT& quote : m_sink.realtime[0]) {
        const tag_REALTIME_STRUCT* stored = CRealtimeMemoryDb::ExistRealTime(quote.m_StockID);
        ASSERT_NE(stored, nullptr) << packet.what;
        for (int o = 0; o < kOrderings; ++o) lists[o].Update(quote.m_StockID, keyOf(o, *stored));
      }
      std::vector<CRealtimeMemoryDb::RecordPtr> all;
      CRealtimeMemoryDb::GetAll(all);
      for (const tag_REALTIME_STRUCT* r : all) {
        // Shanghai A and B shares, and Shenzhen's main board, small and medium board, B
        // shares and growth board, with a price limit.
        const int32_t type = r->m_pMarket->StockType;
        const int set = type == 2 || type == 3 ? 0 : type == 14 || type == 15 || type == 16 || type == 28 ? 1 : -1;
        const float limit = r->m_pMarket->ZhangDieRange;
        if (set < 0 || limit < 0) continue;
        const float c = (r->m_fNewPrice - r->m_fLastClose) / r->m_fLastClose;
        const bool hits[6] = {c > 0, c < 0, std::fabs(c) <= 1e-6f, c >= limit || std::fabs(c - limit) < 1e-6f,
                              c <= -limit || std::fabs(c + limit) < 1e-6f, std::fabs(r->m_fVolume) <= 1e-6f};
        for (int i = 0; i < 6; ++i) counters[set][i] += hits[i] ? 1 : 0;
      }
    }
    for (const Position& p : positions) {
      std::vector<int32_t> ids;
      for (const tag_REALTIME_STRUCT* r : CRealtimeMemoryDb::GetZHPMWndArray(p.type)) ids.push_back(r != nullptr ? r->m_StockID : 0);
      EXPECT_EQ(ids, top(lists[p.ordering], p.group, p.largestFirst)) << packet.what << ", position " << p.type;
    }
    for (int set = 0; set < 2; ++set) {
      const bool shanghai = set == 0;
      const int32_t stored[6] = {CRealtimeMemoryDb::GetSZJS(shanghai), CRealtimeMemoryDb::GetXDJS(shanghai),
                                 CRealtimeMemoryDb::GetPPJS(shanghai), CRealtimeMemoryDb::GetZTJS(shanghai),
                                 CRealtimeMemoryDb::GetDTJS(shanghai), CRealtimeMemoryDb::GetTPJS(shanghai)};
      for (int i = 0; i < 6; ++i) EXPECT_EQ(stored[i], counters[set][i]) << packet.what << ", set " << set << ", counter " << i;
    }
  }
}

}  // namespace
