// The extended-data stand-in's figures: each stock's closes come from a walk it keeps
// between data days, which meets the market's own closes as the data day moves on and back
// (an ex-rights day among them); rankings made day after day are those made afresh; a
// build that is interrupted keeps nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>
#include <vector>

#include "standins/simmarket/SimMarket.h"
#include "standins/varnholt/VarnholtData.h"

namespace {

using simmarket::CSimMarket;
using varnholt::CVarnholtData;

simmarket::SimOptions DataOptions(int stocks, int historyDays) {
  simmarket::SimOptions options;
  options.stockCount = stocks;
  options.sessionDate = 20260302;
  options.historyDays = historyDays;
  options.roundsPerSecond = 0;
  return options;
}

float RoundCents(double value) { return static_cast<float>(std::round(value * 100) / 100); }

std::vector<int32_t> Ids(const std::vector<tag_DDX_INFO>& rows) {
  std::vector<int32_t> ids;
  for (const tag_DDX_INFO& row : rows) ids.push_back(row.StockID);
  return ids;
}

TEST(VarnholtDataTest, TheFiguresFollowTheMarketsClosesAsTheDataDayMovesOnAndBack) {
  // The first session day is 130: the 61 days a data day reads hold the ex-rights day 120.
  CSimMarket market(DataOptions(16, 130));
  CVarnholtData data(market);
  constexpr int64_t kDay = CSimMarket::kMinutesPerDay;
  constexpr int kPeriods[] = {1, 3, 5, 10, 20, 60};
  // On a day, a day on, two days on, back one (within what the walk keeps), far on, and
  // back before all of them.
  for (const int64_t round : {int64_t{-1}, kDay, 2 * kDay + 7, kDay + 100, 70 * kDay, int64_t{-1}}) {
    market.SetRound(round);
    const int day = data.DataDay();
    SCOPED_TRACE(day);
    const CVarnholtData fresh(market);
    for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
      if (market.Stocks()[static_cast<size_t>(stock)].index) continue;
      const tag_DDX_INFO ddx = data.Ddx(stock);
      const float close = market.LastClose(stock, day + 1);
      ASSERT_EQ(ddx.m_fNewPrice, close) << stock;
      for (size_t i = 0; i < std::size(kPeriods); ++i) {
        const float before = market.LastClose(stock, std::max(0, day + 1 - kPeriods[i]));
        ASSERT_EQ(ddx.m_fHistoryZhangDieFu[i], before > 0 ? RoundCents((close / before - 1) * 100) : 0) << stock << " " << i;
      }
      const tag_DDX_INFO afresh = fresh.Ddx(stock);
      EXPECT_EQ(ddx.m_fDDXval[5], afresh.m_fDDXval[5]) << stock;
      EXPECT_EQ(ddx.m_KeepRaiseTime, afresh.m_KeepRaiseTime) << stock;
      EXPECT_EQ(data.Diagnosis(stock).m_ZhzdDescribe, fresh.Diagnosis(stock).m_ZhzdDescribe) << stock;
      EXPECT_EQ(data.Earnings(stock)[0].fGxl, fresh.Earnings(stock)[0].fGxl) << stock;
    }
    int32_t following = 0, freshFollowing = 0;
    const std::vector<tag_DDX_INFO> page = data.DdxPage(12, false, 2, 8, following);
    EXPECT_EQ(Ids(page), Ids(fresh.DdxPage(12, false, 2, 8, freshFollowing)));
    EXPECT_EQ(following, freshFollowing);
    ASSERT_EQ(page.size(), 8u);
    for (size_t i = 1; i < page.size(); ++i) EXPECT_GE(page[i - 1].m_fDDXval[5], page[i].m_fDDXval[5]);
    const auto scores = data.DiagnosisPage(5, true, 0, 5, following);
    const auto freshScores = fresh.DiagnosisPage(5, true, 0, 5, freshFollowing);
    ASSERT_EQ(scores.size(), freshScores.size());
    for (size_t i = 0; i < scores.size(); ++i) {
      EXPECT_EQ(scores[i].StockID, freshScores[i].StockID);
      EXPECT_EQ(scores[i].Overall, data.Diagnosis(market.FindStock(scores[i].StockID)).m_fZhpfval);
    }
    EXPECT_EQ(data.RankedDay(), day);
  }
}

// A page asked for while its rankings are being built comes back empty once the build is
// interrupted, instead of waiting for the whole market's walk; nothing half made is kept.
TEST(VarnholtDataTest, AnInterruptedBuildKeepsNothingAndItsPagesComeBackEmpty) {
  // Walks of 10,000 days for 3,000 stocks: far longer than the test waits.
  CSimMarket market(DataOptions(3000, 10000));
  CVarnholtData data(market);
  data.BeginPreparing();
  auto page = std::async(std::launch::async, [&data] {
    int32_t following = -1;
    const size_t rows = data.DdxPage(8, false, 0, 20, following).size();
    return std::make_pair(rows, following);
  });
  data.Interrupt(true);
  EXPECT_EQ(page.get(), std::make_pair(size_t{0}, int32_t{0}));
  EXPECT_EQ(data.RankedDay(), -1);
  // The stocks' own figures do not wait for rankings.
  EXPECT_GT(data.Ddx(2).m_fNewPrice, 0);
}

}  // namespace
