// The simulated market: the same seed gives the same market, prices keep to their
// limits, suspended days trade nothing, the session runs into a new day, and the RT
// driver stand-in delivers it only through a sized callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/RtRecords.h"
#include "platform/core/Encoding.h"
#include "platform/core/Module.h"
#include "standins/simmarket/SimMarket.h"
#include "testsupport/TestSupport.h"

namespace {

using simmarket::CSimMarket;
using simmarket::SimOptions;

SimOptions Small(uint64_t seed) {
  SimOptions options;
  options.seed = seed;
  options.stockCount = 60;
  options.sessionDate = 20260302;
  options.historyDays = 300;
  return options;
}

float Round2(double value) { return static_cast<float>(std::round(value * 100.0) / 100.0); }

// Yesterday's close, after the ex-rights event of the day if it has one.
float ReferencePrice(const CSimMarket& market, int stock, int day) {
  const float close = market.Quote(stock, day - 1, 240).price;
  simmarket::SimExRights event;
  if (!market.ExRightsOn(stock, day, event)) return close;
  return std::max(0.01f, Round2((close - event.cashDividend / 10.0) / (1 + event.bonusShares / 10.0)));
}

TEST(SimMarketTest, TheSameSeedGivesTheSameMarket) {
  const CSimMarket a(Small(11));
  const CSimMarket b(Small(11));
  const CSimMarket other(Small(12));
  bool differs = false;
  for (int stock = 0; stock < 62; ++stock) {
    EXPECT_EQ(a.Name(stock, 300), b.Name(stock, 300));
    const simmarket::SimBar barA = a.DayBar(stock, 250);
    const simmarket::SimBar barB = b.DayBar(stock, 250);
    EXPECT_EQ(barA.close, barB.close);
    EXPECT_EQ(barA.volume, barB.volume);
    EXPECT_EQ(a.Quote(stock, 300, 77).price, b.Quote(stock, 300, 77).price);
    differs = differs || other.DayBar(stock, 250).close != barA.close;
  }
  EXPECT_TRUE(differs);
}

// Walks are resumed from remembered days: a market first walked to its last day, as the
// live feed does, gives the history the same bars as one asked from the first day on.
TEST(SimMarketTest, TheHistoryIsTheSameInWhateverOrderItIsAsked) {
  const CSimMarket inOrder(Small(11));
  const CSimMarket liveFirst(Small(11));
  for (int stock : {0, 5, 33}) {
    const std::vector<simmarket::SimBar> expected = inOrder.DayBars(stock, 0, 299);
    const std::vector<float> expectedCloses = inOrder.Closes(stock, 31, 97);
    EXPECT_EQ(liveFirst.Quote(stock, 300, 120).lastClose, inOrder.Quote(stock, 300, 120).lastClose);
    EXPECT_EQ(liveFirst.Closes(stock, 31, 97), expectedCloses);
    const std::vector<simmarket::SimBar> bars = liveFirst.DayBars(stock, 0, 299);
    ASSERT_EQ(bars.size(), expected.size());
    for (size_t i = 0; i < bars.size(); ++i) {
      EXPECT_EQ(bars[i].time, expected[i].time);
      EXPECT_EQ(bars[i].open, expected[i].open);
      EXPECT_EQ(bars[i].close, expected[i].close);
      EXPECT_EQ(bars[i].volume, expected[i].volume);
    }
  }
}

// A day bar is what the day's minutes add up to, field for field, whether a stretch of
// days is asked at once or one day alone: stocks, indexes that follow, share or sum
// others' hands, suspended days and ex-rights days alike. The history of a seed is pinned
// by a checksum, so day files saved by an earlier run still agree with the market.
TEST(SimMarketTest, ADayBarIsItsMinutesAddedUpAndTheHistoryKeepsItsFigures) {
  const CSimMarket market(Small(11));
  const auto fromMinutes = [&](int stock, int day) {
    std::vector<simmarket::SimBar> minutes, totals;
    market.Minutes(stock, day, CSimMarket::kMinutesPerDay - 1, minutes, totals);
    simmarket::SimBar bar;
    bar.time = market.DayTime(day);
    bar.open = bar.high = bar.low = minutes.front().close;
    bar.close = minutes.back().close;
    for (const simmarket::SimBar& minute : minutes) {
      bar.high = std::max(bar.high, minute.close);
      bar.low = std::min(bar.low, minute.close);
    }
    bar.volume = totals.back().volume;
    bar.amount = totals.back().amount;
    return bar;
  };
  const auto same = [](const simmarket::SimBar& a, const simmarket::SimBar& b) {
    return a.time == b.time && a.open == b.open && a.high == b.high && a.low == b.low && a.close == b.close &&
           a.volume == b.volume && a.amount == b.amount;
  };
  // Stocks (5 renamed at the session, 7 under special treatment), the composite, an index
  // that follows it, the A-share index (a share of its hands) and the Shenzhen composite
  // (the sum of two others').
  const CSimMarket fresh(Small(11));
  int suspended = 0, exRights = 0;
  for (const int stock : {2, 5, 7, 33, 0, 1, 62, 65, 85}) {
    const std::vector<simmarket::SimBar> bars = fresh.DayBars(stock, 100, 299);
    size_t next = 0;
    for (int day = 100; day <= 299; ++day) {
      simmarket::SimExRights event;
      exRights += market.ExRightsOn(stock, day, event);
      if (market.IsSuspended(stock, day)) {
        ++suspended;
        continue;
      }
      const simmarket::SimBar expected = fromMinutes(stock, day);
      ASSERT_LT(next, bars.size()) << stock << " " << day;
      EXPECT_TRUE(same(bars[next++], expected)) << stock << " " << day;
      EXPECT_TRUE(same(market.DayBar(stock, day), expected)) << stock << " " << day;
    }
    EXPECT_EQ(next, bars.size()) << stock;
  }
  EXPECT_GT(suspended, 0);
  EXPECT_GT(exRights, 0);

  uint64_t checksum = 1469598103934665603ULL;  // FNV-1a over the bars' fields
  const auto mix = [&](const void* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      checksum ^= static_cast<const unsigned char*>(bytes)[i];
      checksum *= 1099511628211ULL;
    }
  };
  for (int stock = 0; stock < 60 + CSimMarket::kIndexCount; ++stock) {
    for (const simmarket::SimBar& bar : market.DayBars(stock, 0, 299)) {
      for (const void* field : {static_cast<const void*>(&bar.open), static_cast<const void*>(&bar.high),
                                static_cast<const void*>(&bar.low), static_cast<const void*>(&bar.close),
                                static_cast<const void*>(&bar.volume), static_cast<const void*>(&bar.amount)}) {
        mix(field, sizeof(float));
      }
      mix(&bar.time, sizeof(bar.time));
    }
  }
  EXPECT_EQ(checksum, 0x41afec8381b2bf51ULL);
}

TEST(SimMarketTest, ListsSixDigitCodesOfBothExchangesWithGbkNames) {
  SimOptions options = Small(3);
  options.stockCount = 5000;
  const CSimMarket market(options);
  ASSERT_EQ(market.Stocks().size(), 5000u + CSimMarket::kIndexCount + 80);  // 40 B shares of each exchange
  EXPECT_EQ(market.Name(0, 0), u"上证指数");
  EXPECT_EQ(market.Name(1, 0), u"深证成指");
  EXPECT_EQ(market.Name(5002, 0), u"中小板指");
  EXPECT_EQ(market.Name(5003, 0), u"创业板指");
  EXPECT_TRUE(market.Stocks()[5003].index);
  for (int stock = 5002; stock < 5000 + CSimMarket::kIndexCount; ++stock) EXPECT_TRUE(market.Stocks()[stock].index);
  std::set<int32_t> ids;
  int shanghai = 0;
  for (int stock = 2; stock < 5002; ++stock) {
    const simmarket::SimStock& s = market.Stocks()[stock];
    ASSERT_EQ(s.code.size(), 6u);
    EXPECT_EQ(s.code.find_first_not_of("0123456789"), std::string::npos);
    shanghai += s.market[1] == 'H';
    ids.insert(market.StockId(stock));
    EXPECT_EQ(market.FindStock(market.StockId(stock)), stock);
    std::u16string back;
    ASSERT_TRUE(GbkToUtf16(market.NameGbk(stock, 0), back));
    EXPECT_EQ(back, market.Name(stock, 0));
    EXPECT_LE(market.NameGbk(stock, 0).size(), 31u);
  }
  EXPECT_EQ(ids.size(), 5000u);
  EXPECT_EQ(shanghai, 2500);
  // The B shares come last: Shanghai's 900xxx and Shenzhen's 200xxx in turn, named so.
  for (int k = 0; k < 80; ++k) {
    const int stock = 5000 + CSimMarket::kIndexCount + k;
    const simmarket::SimStock& s = market.Stocks()[stock];
    EXPECT_TRUE(s.bShare && !s.index) << stock;
    EXPECT_EQ(s.market[1], k % 2 == 0 ? 'H' : 'Z') << stock;
    EXPECT_EQ(s.code.substr(0, 3), k % 2 == 0 ? "900" : "200") << stock;
    EXPECT_TRUE(market.Name(stock, 0).ends_with(u"B股")) << stock;
    EXPECT_EQ(market.FindStock(market.StockId(stock)), stock);
    ids.insert(market.StockId(stock));
  }
  EXPECT_EQ(ids.size(), 5080u);
}

// The B shares are added after every other security: the stocks and indexes of a seed
// keep their places, names and prices (the checksum of the history test above covers
// their bars), and the B shares trade like the stocks, at their lower prices.
TEST(SimMarketTest, BSharesFollowEverySecurityAndTradeLikeTheStocks) {
  const CSimMarket market(Small(11));
  ASSERT_EQ(market.Stocks().size(), 60u + CSimMarket::kIndexCount + 4);
  for (const int stock : {2, 33, 61}) EXPECT_FALSE(market.Stocks()[static_cast<size_t>(stock)].bShare);
  EXPECT_EQ(market.Name(2, 300), u"润长传媒");  // as before there were B shares
  EXPECT_EQ(market.Name(33, 300), u"达盛实业");
  for (int stock = 60 + CSimMarket::kIndexCount; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    const simmarket::SimQuote quote = market.Quote(stock, 300, 120);
    EXPECT_GT(quote.volume, 0) << stock;
    EXPECT_GT(quote.buyPrice[0] + quote.sellPrice[0], 0) << stock;
    EXPECT_LT(market.DayBar(stock, 0).close, 10) << stock;
    EXPECT_GT(market.Finance(stock).totalShares, 0) << stock;
  }
  EXPECT_EQ(CSimMarket::BShareCount(0), 0);
  EXPECT_EQ(CSimMarket::BShareCount(30), 2);
  EXPECT_EQ(CSimMarket::BShareCount(700), 7);
  EXPECT_EQ(CSimMarket::BShareCount(6000), 40);
}

TEST(SimMarketTest, PricesKeepToTheirLimitsAndSuspendedDaysTradeNothing) {
  const CSimMarket market(Small(5));
  int limitUp = 0, limitDown = 0, suspended = 0;
  for (int stock = 2; stock < 32; ++stock) {
    const double limit = market.IsSpecialTreatment(stock, 0) ? 0.05 : 0.10;
    for (int day = 1; day < 150; ++day) {
      const float last = market.LastClose(stock, day);
      ASSERT_EQ(last, ReferencePrice(market, stock, day));  // yesterday's close, ex-rights
      const simmarket::SimBar bar = market.DayBar(stock, day);
      if (market.IsSuspended(stock, day)) {
        ++suspended;
        EXPECT_EQ(bar.volume, 0);
        EXPECT_EQ(bar.close, last);
        continue;
      }
      EXPECT_LE(bar.high, std::round(last * (1 + limit) * 100) / 100 + 1e-3);
      EXPECT_GE(bar.low, std::round(last * (1 - limit) * 100) / 100 - 1e-3);
      const simmarket::SimQuote close = market.Quote(stock, day, 240);
      limitUp += close.sellPrice[0] == 0;
      limitDown += close.buyPrice[0] == 0;
    }
    // One walk gives the bars' closes, from a day before or after the cached ones.
    const std::vector<float> closes = market.Closes(stock, 100, 149);
    ASSERT_EQ(closes.size(), 50u);
    for (int day = 100; day < 150; ++day) ASSERT_EQ(closes[day - 100], market.DayBar(stock, day).close) << day;
    EXPECT_EQ(market.Closes(stock, 3, 5), (std::vector<float>{market.DayBar(stock, 3).close, market.DayBar(stock, 4).close,
                                                              market.DayBar(stock, 5).close}));
    size_t closed = 0;
    for (int day = 0; day < 150; ++day) closed += market.IsSuspended(stock, day) ? 1 : 0;
    EXPECT_EQ(market.DayBars(stock, 0, 149).size(), 150 - closed);
  }
  EXPECT_GT(limitUp, 0);
  EXPECT_GT(limitDown, 0);
  EXPECT_GT(suspended, 0);
}

// An ex-rights event moves the price on its day: the day opens from the reference price
// the event leaves, within its limits, so a history adjusted for it has no jump there.
TEST(SimMarketTest, ExRightsEventsMoveThePriceOnTheirDay) {
  const CSimMarket market(Small(5));
  int withBonus = 0;
  for (int stock = 2; stock < 62; ++stock) {
    const std::vector<simmarket::SimExRights> events = market.ExRights(stock);
    ASSERT_EQ(events.size(), 1u) << stock;  // day 120 of 300
    ASSERT_EQ(events[0].time, market.DayTime(120));
    const simmarket::SimBar before = market.DayBar(stock, 119);
    const float reference = market.LastClose(stock, 120);
    // The adjustment a chart makes: (price - cash per share) / (1 + bonus per share).
    const double adjusted = (before.close - events[0].cashDividend / 10.0) / (1 + events[0].bonusShares / 10.0);
    EXPECT_NEAR(reference, adjusted, 0.006) << stock;
    // A walk of a caller's own, one day at a time, meets the same prices, the event's too.
    float close = market.Stocks()[static_cast<size_t>(stock)].basePrice;
    for (int day = 0; day <= 122; ++day) {
      const CSimMarket::SimDayStep step = market.StepDay(stock, day, close);
      ASSERT_EQ(step.lastClose, market.LastClose(stock, day)) << stock << " " << day;
      ASSERT_EQ(step.close, market.DayBar(stock, day).close) << stock << " " << day;
      close = step.close;
    }
    if (market.IsSuspended(stock, 120)) continue;
    const double limit = market.IsSpecialTreatment(stock, 120) ? 0.05 : 0.10;
    const simmarket::SimBar on = market.DayBar(stock, 120);
    EXPECT_LE(on.high, reference * (1 + limit) + 0.01) << stock;
    EXPECT_GE(on.low, reference * (1 - limit) - 0.01) << stock;
    withBonus += events[0].bonusShares > 0 ? 1 : 0;
  }
  EXPECT_GT(withBonus, 0);
  EXPECT_TRUE(market.ExRights(0).empty()) << "indexes have none";
}

// A feed's round lists every security once, in market order, except that the composite's
// A- and B-share halves (and its copy under the six-digit code) follow it at once: with
// 5,000 stocks they would otherwise come packets later than the composite they add up to.
TEST(SimMarketTest, AFeedReportsTheCompositesHalvesRightAfterIt) {
  SimOptions options = Small(3);
  options.stockCount = 5000;
  const CSimMarket market(options);
  const std::vector<int> order = market.ReportOrder();
  const char sh[2] = {'S', 'H'};
  const int shares[] = {market.FindStock(sh, "1A0002"), market.FindStock(sh, "1A0003"), market.FindStock(sh, "000001")};
  ASSERT_EQ(order.size(), market.Stocks().size());
  EXPECT_EQ(order[0], market.FindStock(sh, "1A0001"));
  EXPECT_EQ(std::vector<int>(order.begin() + 1, order.begin() + 4), std::vector<int>(std::begin(shares), std::end(shares)));
  std::vector<int> rest(order.begin() + 4, order.end());
  EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
  std::vector<int> all = order;
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "each once";
}

// The well-known indexes come after the stocks under their own names; the Shanghai ones
// that share six digits with a Shenzhen stock are told apart by the market letters, and a
// bare code resolves as the exchanges number their securities.
TEST(SimMarketTest, TheWellKnownIndexesFollowTheStocksAndTheirExchangesMainIndex) {
  SimOptions options = Small(9);
  options.stockCount = 700;  // Shenzhen stocks up to 000350
  const CSimMarket market(options);
  ASSERT_EQ(market.Stocks().size(), 740u);  // and 7 B shares of each exchange
  struct Case {
    const char* full;
    const char16_t* name;
  };
  const Case cases[] = {
      {"000300SH", u"沪深300"}, {"1A0002SH", u"A股指数"}, {"1A0003SH", u"B股指数"},  {"399107SZ", u"深证A指"},
      {"399108SZ", u"深证B指"}, {"1B0007SH", u"上证180"}, {"1B0016SH", u"上证50"},   {"000009SH", u"上证380"},
      {"000132SH", u"上证100"}, {"000133SH", u"上证150"}, {"1B0009SH", u"国债指数"}, {"1B0008SH", u"基金指数"},
      {"1B0010SH", u"企债指数"}, {"399002SZ", u"成分A指"}, {"399003SZ", u"成分B指"},  {"399004SZ", u"深证100R"},
      {"399007SZ", u"深证300"}, {"399008SZ", u"中小300"}, {"000001SH", u"上证指数"}, {"000018SH", u"180金融"},
      {"399300SZ", u"沪深100"}, {"399106SZ", u"深证综指"},
  };
  int position = 704;
  for (const Case& c : cases) {
    const std::string code(c.full, 6);
    const char letters[2] = {c.full[6], c.full[7]};
    ASSERT_EQ(market.FindStock(letters, code), position) << c.full;
    EXPECT_TRUE(market.Stocks()[position].index);
    EXPECT_EQ(market.Name(position, 300), c.name) << c.full;
    std::u16string back;
    ASSERT_TRUE(GbkToUtf16(market.NameGbk(position, 0), back));
    EXPECT_EQ(back, c.name);
    const simmarket::SimBar bar = market.DayBar(position, 300);
    EXPECT_GT(bar.close, 100) << c.full;
    EXPECT_GT(bar.volume, 0) << c.full;
    EXPECT_FALSE(market.IsSuspended(position, 300));
    ++position;
  }
  // An A-share index keeps near its exchange's main index over the whole history.
  for (const auto& [follower, leader] : {std::pair{705, 0}, {707, 1}, {725, 1}}) {
    const double start = market.LastClose(follower, 0) / market.LastClose(leader, 0);
    const double end = market.DayBar(follower, 300).close / market.DayBar(leader, 300).close;
    EXPECT_NEAR(end / start, 1.0, 0.1) << follower;
  }
  // The A- and B-share indexes trade what the composite does, minute by minute.
  const simmarket::SimQuote composite = market.Quote(0, 300, 150);
  const simmarket::SimQuote shareA = market.Quote(705, 300, 150);
  const simmarket::SimQuote shareB = market.Quote(706, 300, 150);
  EXPECT_FLOAT_EQ(shareA.volume + shareB.volume, composite.volume);
  EXPECT_FLOAT_EQ(shareA.amount + shareB.amount, composite.amount);
  EXPECT_LT(shareB.volume, composite.volume / 100);
  // 000001SH is the composite under its six-digit code: the same minute, price and hands.
  const simmarket::SimQuote same = market.Quote(722, 300, 150);
  EXPECT_EQ(same.price, composite.price);
  EXPECT_EQ(same.volume, composite.volume);
  EXPECT_EQ(same.amount, composite.amount);
  EXPECT_EQ(market.DayBar(722, 120).close, market.DayBar(0, 120).close);
  // The Shenzhen composite trades what its A- and B-share indexes do together.
  const simmarket::SimQuote shenzhen = market.Quote(725, 300, 150);
  EXPECT_FLOAT_EQ(market.Quote(707, 300, 150).volume + market.Quote(708, 300, 150).volume, shenzhen.volume);
  EXPECT_FLOAT_EQ(market.DayBar(707, 300).volume + market.DayBar(708, 300).volume, market.DayBar(725, 300).volume);
  // Six digits shared: the stocks 000009SZ, 000001SZ and 000018SZ and the Shanghai indexes
  // of the same digits; a bare code is the stock's.
  for (const char* code : {"000009", "000001", "000018"}) {
    const int stock = market.FindStock("SZ", code);
    const int index = market.FindStock("SH", code);
    ASSERT_GE(stock, 2) << code;
    EXPECT_FALSE(market.Stocks()[stock].index);
    EXPECT_TRUE(market.Stocks()[index].index);
    EXPECT_NE(market.StockId(stock), market.StockId(index));
    EXPECT_EQ(market.FindStock(market.StockId(index)), index);
    EXPECT_EQ(market.FindBareCode(code, false), stock) << code;
    EXPECT_EQ(market.FindBareCode(code, true), stock) << code;
  }
  EXPECT_EQ(market.FindBareCode("600000", true), market.FindStock("SH", "600000"));
  EXPECT_EQ(market.FindBareCode("1A0002", false), 705);
  EXPECT_EQ(market.FindBareCode("1A0002", true), -1);
  EXPECT_EQ(market.FindBareCode("399001", false), 1);
  EXPECT_EQ(market.FindBareCode("000999", false), -1);
  EXPECT_EQ(market.FindBareCode("", false), -1);
  // With no Shenzhen 000300 listed, the bare code is the Shanghai index's, but never a stock's.
  const CSimMarket small(Small(9));
  EXPECT_EQ(small.FindBareCode("000300", false), small.FindStock("SH", "000300"));
  EXPECT_EQ(small.FindBareCode("000300", true), -1);
}

// Each environment setting is taken only as a number in its range; anything else keeps
// the setting's default.
TEST(SimMarketTest, EnvironmentSettingsOutsideTheirRangeKeepTheirDefaults) {
  const SimOptions defaults;
  struct Case {
    const char* name;
    const char* value;
    double expected;
  };
  const Case cases[] = {
      {"VANTORA_SIM_SEED", "42", 42},          {"VANTORA_SIM_SEED", "-1", 1},
      {"VANTORA_SIM_SEED", "1e3", 1},          {"VANTORA_SIM_SEED", "18446744073709551616", 1},
      {"VANTORA_SIM_STOCKS", "30", 30},        {"VANTORA_SIM_STOCKS", "6001", 5000},
      {"VANTORA_SIM_STOCKS", "-5", 5000},      {"VANTORA_SIM_STOCKS", "1e30", 5000},
      {"VANTORA_SIM_STOCKS", "12abc", 5000},   {"VANTORA_SIM_DATE", "20240229", 20240229},
      {"VANTORA_SIM_DATE", "0", 0},            {"VANTORA_SIM_DATE", "20230229", 0},
      {"VANTORA_SIM_DATE", "20261301", 0},     {"VANTORA_SIM_DATE", "19691231", 0},
      {"VANTORA_SIM_DATE", "2026030", 0},      {"VANTORA_SIM_RATE", "2.5", 2.5},
      {"VANTORA_SIM_RATE", "1e9", 1000},       {"VANTORA_SIM_RATE", "nan", 2},
      {"VANTORA_SIM_RATE", "inf", 2},          {"VANTORA_SIM_RATE", "-1", 2},
      {"VANTORA_SIM_ROUNDS", "100", 100},      {"VANTORA_SIM_ROUNDS", "-1", -1},
      {"VANTORA_SIM_ROUNDS", "-2", -1},        {"VANTORA_SIM_ROUNDS", "1e3", -1},
  };
  for (const Case& c : cases) {
    setenv(c.name, c.value, 1);
    const SimOptions options = CSimMarket::OptionsFromEnvironment();
    unsetenv(c.name);
    const std::string name = c.name;
    const double got = name == "VANTORA_SIM_SEED"     ? static_cast<double>(options.seed)
                       : name == "VANTORA_SIM_STOCKS" ? options.stockCount
                       : name == "VANTORA_SIM_DATE"   ? options.sessionDate
                       : name == "VANTORA_SIM_RATE"   ? options.roundsPerSecond
                                                      : static_cast<double>(options.maxRounds);
    EXPECT_EQ(got, c.expected) << c.name << "=" << c.value;
  }
  EXPECT_EQ(CSimMarket::OptionsFromEnvironment().stockCount, defaults.stockCount);
}

TEST(SimMarketTest, TheSessionRunsIntoANewDayAndRenamesTakeEffect) {
  const CSimMarket market(Small(9));
  const int day = market.SessionDay();
  EXPECT_EQ(market.RoundDay(240), day);
  EXPECT_EQ(market.RoundDay(241), day + 1);
  EXPECT_EQ(market.RoundMinute(241), 0);
  EXPECT_EQ(market.DayTime(day), CAdvDateTime(2026, 3, 2).GetTime());
  EXPECT_EQ(market.DayTime(day + 5) - market.DayTime(day), 7 * 86400);  // over the weekend
  EXPECT_EQ(CAdvDateTime(market.MinuteTime(day, 121)).FormatTime(), u"13:01:00");
  const int renamed = 5;  // renamed at the first day change
  EXPECT_NE(market.Name(renamed, day), market.Name(renamed, day + 1));
  EXPECT_EQ(market.FormerName(renamed), market.Name(renamed, day));
}

// A feed started again goes on after the quotes of the run before: the clock moves on to
// the round that reported the saved time, whatever minute of which day it lies at, and
// never back.
TEST(SimMarketTest, TheSessionClockResumesAfterTheLastSavedQuote) {
  CSimMarket market(Small(9));
  const int day = market.SessionDay();  // Monday 2026-03-02
  const auto at = [](int d, int hour, int minute, int second = 0) {
    return CAdvDateTime(2026, 3, d, hour, minute, second).GetTime();
  };
  struct Case {
    int64_t time;
    int64_t round;
  };
  const Case cases[] = {
      {market.MinuteTime(day, 0), 0},
      {at(2, 14, 33), 213},                       // the first day's 14:33
      {at(2, 14, 33, 59), 213},                   // within that minute
      {at(2, 11, 45), 120},                       // the midday break: 11:30 reported
      {at(2, 13, 0, 30), 120},
      {at(2, 13, 1), 121},
      {at(2, 15, 0), 240},                        // the close
      {at(2, 18, 0), 240},                        // the evening
      {at(3, 8, 0), 240},                         // the next morning before the opening
      {at(3, 9, 30), 241},                        // the next day's opening
      {at(6, 10, 0), 4 * 241 + 30},               // Friday
      {at(7, 12, 0), 4 * 241 + 240},              // Saturday: Friday's close
      {at(9, 9, 29), 4 * 241 + 240},              // Monday before the opening
      {at(2, 9, 29), -1},                         // before the first session day
      {CAdvDateTime(2025, 6, 3, 10, 0).GetTime(), -1},
      {market.MinuteTime(day + 20, 77), 20 * 241 + 77},
  };
  for (const Case& c : cases) EXPECT_EQ(market.RoundAt(c.time), c.round) << ToUtf8(CAdvDateTime(c.time).FormatDateTime());

  EXPECT_EQ(market.Round(), -1);
  market.ResumeAfter(at(2, 9, 29));  // before the first day: the session starts at its first minute
  EXPECT_EQ(market.Round(), -1);
  market.ResumeAfter(at(2, 14, 33));  // the next round reports 14:34
  EXPECT_EQ(market.Round(), 213);
  EXPECT_EQ(market.MinuteTime(market.RoundDay(market.Round() + 1), market.RoundMinute(market.Round() + 1)), at(2, 14, 34));
  market.ResumeAfter(at(2, 10, 0));  // never back
  EXPECT_EQ(market.Round(), 213);
  market.ResumeAfter(at(2, 15, 0));  // after the close, the next round opens the next day
  EXPECT_EQ(market.RoundDay(market.Round() + 1), day + 1);
  EXPECT_EQ(market.RoundMinute(market.Round() + 1), 0);
  market.ResumeAfter(market.MinuteTime(day + CSimMarket::kMaxResumeDays + 1, 0));  // another market's quotes
  EXPECT_EQ(market.Round(), 240);
}

// The RT driver stand-in, loaded as the driver loads it.
std::mutex g_mutex;
std::vector<std::pair<int, int32_t>> g_packets;
std::atomic<bool> g_reportsFit{true};

int Receive(int type, const RT_DATA_HEADER* header, uint64_t bytes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const int32_t count = header->nCount;  // a packed field: read, never bound
  g_packets.emplace_back(type, count);
  if (type == RT_DATA_REPORT && bytes != static_cast<uint64_t>(count) * sizeof(RT_REPORT_RECORD)) {
    g_reportsFit = false;
  }
  return 1;
}

TEST(RtDriverStandInTest, DeliversOnlyThroughASizedCallback) {
  SimOptions options = Small(4);
  options.roundsPerSecond = 1000;
  options.maxRounds = 2;
  ASSERT_TRUE(CSimMarket::Configure(options));
  const HMODULE module = LoadLibrary(RTDRIVER_PATH);
  ASSERT_NE(module, nullptr);
  auto init = GetProc<int (*)(int, STK_SOFT_DATA*)>(module, "RTStockInit");
  auto quit = GetProc<int (*)(int, STK_SOFT_DATA*)>(module, "RTStockQuit");
  auto request = GetProc<int (*)(int, const char*, int)>(module, "RTRequestData");
  ASSERT_TRUE(init && quit && request);

  STK_SOFT_DATA window{};
  window.hWnd = 1;
  window.uMsg = WM_RT_DATA;
  EXPECT_EQ(init(3, &window), 0);  // a window receiver would get raw addresses
  STK_SOFT_DATA unsized = window;
  unsized.nUseCallback = 1;
  RtSetCallback(unsized, [](int, RT_DATA_HEADER*) { return 1; });
  EXPECT_EQ(init(3, &unsized), 0);

  STK_SOFT_DATA receiver = window;
  RtSetSizedCallback(receiver, &Receive);
  ASSERT_EQ(init(3, &receiver), 1);
  EXPECT_EQ(request(0x4853 /* "SH", index 0 */, "600000", 0), 1);
  EXPECT_EQ(request(0x4853, "999999", 0), 0);
  // Each round reports all, the B shares too.
  const int securities = options.stockCount + CSimMarket::kIndexCount + 2 * CSimMarket::BShareCount(options.stockCount);
  // Both rounds' reports and the minutes: the clock moves to a round before the round's
  // reports are out, so the clock alone does not say the feed is done.
  ASSERT_TRUE(vt::test::WaitUntil([securities] {
    std::lock_guard<std::mutex> lock(g_mutex);
    int reports = 0, minutes = 0;
    for (const auto& [type, count] : g_packets) {
      reports += type == RT_DATA_REPORT ? count : 0;
      minutes += type == RT_DATA_PANKOU;
    }
    return reports >= 2 * securities && minutes >= 1 && CSimMarket::Get().Round() == 1;
  }));
  EXPECT_EQ(quit(3, &receiver), 1);
  EXPECT_EQ(request(0x4853, "600000", 0), 0);
  FreeLibrary(module);

  std::lock_guard<std::mutex> lock(g_mutex);
  ASSERT_FALSE(g_packets.empty());
  EXPECT_EQ(g_packets.front().first, RT_DATA_LOGINED);
  int reports = 0, minutes = 0;
  for (const auto& [type, count] : g_packets) {
    reports += type == RT_DATA_REPORT ? count : 0;
    minutes += type == RT_DATA_PANKOU;
  }
  EXPECT_EQ(reports, 2 * securities);
  EXPECT_EQ(minutes, 1);
  EXPECT_TRUE(g_reportsFit);
}

}  // namespace
