// The K-line engine. Activating a stock whose files hold 8,000 day bars, 20,000 5-minute
// bars and 5,000 ticks of the quote day: read, merge, adjust and rebuild every period (it
// should stay under 10 ms), against reading the same three files alone. And 10,000
// quotes folded into the series of 50 active stocks, against a hand-written fold of each
// quote into plain vectors of bars by the same period keys.
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "common/StockId.h"
#include "platform/core/Files.h"
#include "store/klfile/StockDbKL.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/klstore/KLStoreDetail.h"
#include "store/market/MarketMemoryDb.h"
#include "store/power/PowerMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {

using Bar = tag_KLINE_STRUCT::KLBaseType;
using Bars = tag_KLINE_STRUCT::BaseVector;

constexpr int kDayBars = 8000;
constexpr int kMinuteBars = 20000;
constexpr int kTicks = 5000;
constexpr int kFoldStocks = 50;
constexpr int kFolds = 10000;

const CAdvDateTime kQuoteDay(2024, 6, 14);

CXStringT SixDigits(int number) {
  std::u16string code(6, u'0');
  for (int d = 5; d >= 0; --d, number /= 10) code[d] = static_cast<char16_t>(u'0' + number % 10);
  return CXStringT(code.data(), code.size());
}

Bar MakeBar(int64_t time, float price, float volume) {
  Bar bar;
  bar.m_Time = CAdvDateTime(time);
  bar.m_fOpen = price;
  bar.m_fHigh = price + 0.2f;
  bar.m_fLow = price - 0.2f;
  bar.m_fClose = price + 0.05f;
  bar.m_fVolume = volume;
  bar.m_fAmount = volume * price * 100;
  bar.m_fLastClose = price;
  return bar;
}

// The trading minutes of a day as offsets from midnight: 9:30 to 11:30, 13:01 to 15:00.
std::vector<int> TradingMinutes() {
  std::vector<int> minutes;
  for (int m = 9 * 60 + 30; m <= 11 * 60 + 30; ++m) minutes.push_back(m);
  for (int m = 13 * 60 + 1; m <= 15 * 60; ++m) minutes.push_back(m);
  return minutes;
}

// Weekdays going back from the day before the quote day, oldest first.
std::vector<CAdvDateTime> Weekdays(int count) {
  std::vector<CAdvDateTime> days;
  for (int back = 1; static_cast<int>(days.size()) < count; ++back) {
    const CAdvDateTime day(2024, 6, 14 - back);
    std::tm tm{};
    const time_t t = static_cast<time_t>(day.GetTime());
    localtime_r(&t, &tm);
    if (tm.tm_wday != 0 && tm.tm_wday != 6) days.push_back(day);
  }
  return std::vector<CAdvDateTime>(days.rbegin(), days.rend());
}

void Quote(int32_t stockId, CAdvDateTime time, float price, float volume) {
  tag_REALTIME_STRUCT quote;
  quote.m_StockID = stockId;
  quote.m_Time = time;
  quote.m_fLastClose = quote.m_fOpen = 10;
  quote.m_fHigh = 11;
  quote.m_fLow = 9;
  quote.m_fNewPrice = price;
  quote.m_fVolume = volume;
  quote.m_fAmount = volume * price * 100;
  std::vector<tag_REALTIME_STRUCT> batch = {quote};
  CRealtimeMemoryDb::AddRecord(batch, true);
}

// A program folder with the K-line folders, the market list and the big stock's files.
// Returns the big stock's id.
int32_t Setup() {
  static const int32_t stockId = [] {
    // Keep freed blocks in the heap. Each fresh page costs a fault, and under the
    // virtualised machines that run these benchmarks a fault takes tens of microseconds:
    // left to glibc's defaults, every series of a few hundred kilobytes is mapped and
    // unmapped again, and the figures measure the host's page faults, not the code.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    char pattern[] = "/tmp/vantora-bench-kline-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    setenv("VANTORA_HOME", pattern, 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(std::getenv("VANTORA_HOME"), ignored);
    });
    for (const char* folder : {"/Data/Day", "/Data/Min5", "/Data/Pankou"}) CreateDirectories(std::string(pattern) + folder);

    std::vector<tag_STOCK_MARKET_STRUCT> list;
    for (int i = 0; i <= kFoldStocks; ++i) {
      tag_STOCK_MARKET_STRUCT record;
      record.MarketID.Market[0] = 'S';
      record.MarketID.Market[1] = 'H';
      record.MarketID.Index = static_cast<int16_t>(i);
      record.StockCode = SixDigits(600000 + i);
      record.StockName = u"股票";
      list.push_back(record);
    }
    CMarketMemoryDb::AddRecords(list, true);
    const int32_t id = CalcStockId(u"600000SH");
    Quote(id, CAdvDateTime(kQuoteDay.GetTime() + 15 * 3600), 10, 1e6f);

    const std::vector<CAdvDateTime> days = Weekdays(kDayBars);
    Bars dayBars;
    for (size_t i = 0; i < days.size(); ++i) {
      dayBars.push_back(MakeBar(days[i].GetTime(), 10 + static_cast<float>(i % 300) / 100, 1e5f));
    }
    CStockDbKL::SaveDay(id, dayBars);

    // The latest 20,000 of 48 bars a day.
    const std::vector<int> minutes = TradingMinutes();
    Bars minuteBars;
    for (const CAdvDateTime& day : Weekdays(kMinuteBars / 48 + 1)) {
      for (size_t m = 4; m < minutes.size(); m += 5) minuteBars.push_back(MakeBar(day.GetTime() + minutes[m] * 60, 10, 500));
    }
    minuteBars.erase(minuteBars.begin(), minuteBars.end() - kMinuteBars);
    CStockDbKL::SaveMin(id, minuteBars);

    // Ticks spread evenly over the trading minutes of the quote day.
    const int64_t tradingSeconds = static_cast<int64_t>(minutes.size()) * 60;
    tag_KLINE_STRUCT ticks;
    for (int i = 0; i < kTicks; ++i) {
      const int64_t into = i * tradingSeconds / kTicks;
      const int64_t time = kQuoteDay.GetTime() + minutes[static_cast<size_t>(into / 60)] * 60 + into % 60;
      Bar tick = MakeBar(time, 10 + static_cast<float>(i % 50) / 100, 10);
      tick.m_fTotalVolume = 10.0f * (i + 1);
      tick.m_fTotalAmount = tick.m_fTotalVolume * 1000;
      ticks.m_BaseVector.push_back(tick);
      ticks.m_ExtVector.emplace_back();
    }
    CStockDbKL::SavePK(id, ticks);

    tag_POWERSTRUCT power;
    power.StockID = id;
    for (int year = 2000; year < 2024; ++year) {
      tag_POWER_RECORD_STRUCT event;
      event.Date = CAdvDateTime(year, 6, 1);
      event.Dividend = 0.1f;
      power.Records.push_back(event);
    }
    CPowerMemoryDb::AddSingleRecord(power);
    return id;
  }();
  return stockId;
}

void ActivateOurs(benchmark::State& state) {
  const int32_t id = Setup();
  for (auto _ : state) {
    state.PauseTiming();
    klstore_detail::ResetForTests();
    state.ResumeTiming();
    CKLMemoryDb::SetActived(id);
  }
  if (CKLMemoryDb::GetDayKLData(id)->m_BaseVector.size() < static_cast<size_t>(kDayBars) ||
      CKLMemoryDb::GetMin5KLData(id)->m_BaseVector.size() < static_cast<size_t>(kMinuteBars) ||
      CKLMemoryDb::GetKlData(id, KLINE_TYPE_PK)->m_BaseVector.size() != static_cast<size_t>(kTicks)) {
    state.SkipWithError("the files did not load");
  }
  klstore_detail::ResetForTests();
}

void ActivateReference(benchmark::State& state) {
  const int32_t id = Setup();
  for (auto _ : state) {
    Bars days, minutes;
    tag_KLINE_STRUCT ticks;
    CStockDbKL::LoadDayForSearch(id, days);
    CStockDbKL::LoadMinForSearch(id, minutes);
    CStockDbKL::LoadPKForSearch(id, ticks);
    benchmark::DoNotOptimize(days.data());
    benchmark::DoNotOptimize(minutes.data());
    benchmark::DoNotOptimize(ticks.m_BaseVector.data());
  }
}

// 50 active stocks, each with a year of day bars.
std::vector<int32_t> FoldStocks() {
  std::vector<int32_t> ids;
  const std::vector<CAdvDateTime> days = Weekdays(250);
  for (int i = 1; i <= kFoldStocks; ++i) {
    const int32_t id = CalcStockId(SixDigits(600000 + i) + u"SH");
    CKLMemoryDb::SetActived(id);
    Bars bars;
    for (const CAdvDateTime& day : days) bars.push_back(MakeBar(day.GetTime(), 10, 1e5f));
    CKLMemoryDb::UpdateKLineDays(id, bars, true);
    ids.push_back(id);
  }
  return ids;
}

tag_REALTIME_STRUCT FoldQuote(int32_t stockId, int n) {
  tag_REALTIME_STRUCT quote;
  quote.m_StockID = stockId;
  quote.m_Time = CAdvDateTime(kQuoteDay.GetTime() + (9 * 60 + 30) * 60 + n);
  quote.m_fLastClose = quote.m_fOpen = 10;
  quote.m_fHigh = 11;
  quote.m_fLow = 9;
  quote.m_fNewPrice = 10 + static_cast<float>(n % 40) / 100;
  quote.m_fVolume = 1000.0f + 10.0f * n;
  quote.m_fAmount = quote.m_fVolume * quote.m_fNewPrice * 100;
  quote.m_fBuyPrice[0] = quote.m_fNewPrice - 0.01f;
  quote.m_fSellPrice[0] = quote.m_fNewPrice + 0.01f;
  return quote;
}

std::vector<tag_REALTIME_STRUCT> FoldQuotes(const std::vector<int32_t>& ids) {
  std::vector<tag_REALTIME_STRUCT> quotes;
  for (int i = 0; i < kFolds; ++i) quotes.push_back(FoldQuote(ids[i % ids.size()], i / static_cast<int>(ids.size()) * 3));
  return quotes;
}

void FoldOurs(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    state.PauseTiming();
    klstore_detail::ResetForTests();
    const std::vector<int32_t> ids = FoldStocks();
    const std::vector<tag_REALTIME_STRUCT> quotes = FoldQuotes(ids);
    state.ResumeTiming();
    CKLMemoryDb::UpdateRealtime(quotes);
  }
  state.SetItemsProcessed(state.iterations() * kFolds);
  klstore_detail::ResetForTests();
}

// The same work by hand: each quote appended as a tick and folded into the last bar of
// thirteen plain series (intraday, 1, 5, 15, 30 and 60 minutes, the day twice, week to
// year), or starting a new bar there, by period keys worked out from the quote's calendar
// parts, taken once per quote from the cached calendar.
void FoldReference(benchmark::State& state) {
  Setup();
  std::vector<int32_t> ids;
  for (int i = 1; i <= kFoldStocks; ++i) ids.push_back(i);
  const std::vector<tag_REALTIME_STRUCT> quotes = FoldQuotes(ids);
  constexpr size_t kSeries = 14;  // the ticks and the thirteen periods
  // New bars are copies of one blank bar. Building a bar builds the unset time, whose
  // per-thread copy is checked against the zone globals that mktime and localtime_r
  // rewrite; built between the week and the day calendar calls of each quote, it would
  // send every call of the loop back to the C library.
  const Bar blank;
  for (auto _ : state) {
    std::vector<std::array<Bars, kSeries>> series(kFoldStocks);
    std::vector<std::array<int64_t, kSeries>> lastKeys(kFoldStocks);
    for (auto& keys : lastKeys) keys.fill(-1);
    for (const tag_REALTIME_STRUCT& quote : quotes) {
      int year, month, day, hour, minute, second;
      quote.m_Time.GetParts(year, month, day, hour, minute, second);
      const int64_t date = year * 10000 + month * 100 + day;
      const int64_t minutes = date * 1440 + hour * 60 + minute;
      const int64_t week = year * 100 + quote.m_Time.GetWeekOfYear();
      const int64_t keys[kSeries] = {quote.m_Time.GetTime(),
                                     minutes,
                                     minutes,
                                     minutes / 5,
                                     minutes / 15,
                                     minutes / 30,
                                     minutes / 60,
                                     date,
                                     date,
                                     week,
                                     year * 100 + month,
                                     year * 10 + (month + 2) / 3,
                                     year * 10 + (month < 7 ? 1 : 2),
                                     year};
      const size_t stock = static_cast<size_t>(quote.m_StockID - 1);
      for (size_t k = 0; k < kSeries; ++k) {
        Bars& bars = series[stock][k];
        if (!bars.empty() && lastKeys[stock][k] == keys[k]) {
          Bar& last = bars.back();
          last.m_fHigh = std::max(last.m_fHigh, quote.m_fNewPrice);
          last.m_fLow = std::min(last.m_fLow, quote.m_fNewPrice);
          last.m_fClose = quote.m_fNewPrice;
          last.m_fVolume += quote.m_fVolume - last.m_fTotalVolume;
          last.m_fTotalVolume = quote.m_fVolume;
          continue;
        }
        Bar bar = blank;
        bar.m_Time = quote.m_Time;
        bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = quote.m_fNewPrice;
        bar.m_fTotalVolume = quote.m_fVolume;
        bars.push_back(bar);
        lastKeys[stock][k] = keys[k];
      }
    }
    benchmark::DoNotOptimize(series.data());
  }
  state.SetItemsProcessed(state.iterations() * kFolds);
}

}  // namespace

BENCHMARK(ActivateOurs)->Name("SetActived8000Days20000Min5Ticks5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ActivateReference)->Name("SetActived8000Days20000Min5Ticks5000/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(FoldOurs)->Name("QuoteFold10000Over50Stocks/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FoldReference)->Name("QuoteFold10000Over50Stocks/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
