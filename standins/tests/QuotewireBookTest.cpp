// The quote-server stand-in's order book: the outer and inner volume grow through the day,
// each minute's volume on the side its trade took, and always add up to the day's volume.
#include <gtest/gtest.h>

#include <vector>

#include "standins/quotewire/TDXSocket.h"
#include "standins/simmarket/SimMarket.h"
#include "standins/tests/CompanyInfoTestMarket.h"
#include "store/realtime/RealtimeRecord.h"

namespace {

using company_info_test::Market;
using simmarket::CSimMarket;

TEST(QuotewireBookTest, OuterAndInnerVolumeGrowByEachMinutesVolumeOnItsSide) {
  CSimMarket& market = Market();
  const int64_t saved = market.Round();
  const int day = market.SessionDay();
  int stock = 2;
  while (market.Stocks()[static_cast<size_t>(stock)].index || market.IsSuspended(stock, day)) ++stock;
  std::vector<simmarket::SimBar> minutes, totals;
  market.Minutes(stock, day, CSimMarket::kMinutesPerDay - 1, minutes, totals);
  float before = market.Quote(stock, day, 0).lastClose;
  float outer = 0, inner = 0;
  int rises = 0, falls = 0;
  for (int minute = 0; minute < CSimMarket::kMinutesPerDay; ++minute) {
    market.SetRound(minute);
    tag_REALTIME_STRUCT book;
    ASSERT_TRUE(CTDXSocket::AskWeiTuoPan(market.StockId(stock), book));
    const float price = minutes[static_cast<size_t>(minute)].close;
    const float volume = minutes[static_cast<size_t>(minute)].volume;
    SCOPED_TRACE(minute);
    ASSERT_EQ(book.m_fWaiPan + book.m_fNeiPan, totals[static_cast<size_t>(minute)].volume);
    if (price > before) {
      // Above the last trade: at the ask, active buying.
      EXPECT_EQ(book.m_fWaiPan, outer + volume);
      EXPECT_EQ(book.m_fNeiPan, inner);
      ++rises;
    } else if (price < before) {
      EXPECT_EQ(book.m_fNeiPan, inner + volume);
      EXPECT_EQ(book.m_fWaiPan, outer);
      ++falls;
    } else {
      EXPECT_GE(book.m_fWaiPan, outer);
      EXPECT_GE(book.m_fNeiPan, inner);
    }
    outer = book.m_fWaiPan;
    inner = book.m_fNeiPan;
    before = price;
  }
  EXPECT_GT(rises, 10);
  EXPECT_GT(falls, 10);
  EXPECT_GT(outer, 0);
  EXPECT_GT(inner, 0);
  market.SetRound(saved);
}

}  // namespace
