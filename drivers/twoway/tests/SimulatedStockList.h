// The simulated market's stock list put into the market store, as the program's market
// download would give it, and its quotes of a minute as the driver delivers them: for tests
// that run the default driver, or stand in for it, against the simulated market.
#pragma once

#include <vector>

#include "common/AdvDateTime.h"
#include "standins/simmarket/SimMarket.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeRecord.h"

namespace simmarket_test {

inline void ListSimulatedStocks() {
  std::vector<tag_STOCK_MARKET_STRUCT> list;
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    const simmarket::SimStock& s = market.Stocks()[stock];
    tag_STOCK_MARKET_STRUCT record;
    record.MarketID.Market[0] = s.market[0];
    record.MarketID.Market[1] = s.market[1];
    record.MarketID.Index = static_cast<int16_t>(stock);
    record.StockCode = CXStringT(std::u16string(s.code.begin(), s.code.end()));
    record.StockName = CXStringT(market.Name(stock, market.SessionDay()));
    list.push_back(record);
  }
  CMarketMemoryDb::AddRecords(list, true);
}

// The quote of every security after a minute of a trading day.
inline std::vector<tag_REALTIME_STRUCT> SimulatedQuotes(int day, int minute) {
  std::vector<tag_REALTIME_STRUCT> quotes;
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    const simmarket::SimQuote q = market.Quote(stock, day, minute);
    tag_REALTIME_STRUCT quote;
    quote.m_StockID = market.StockId(stock);
    quote.m_Time = CAdvDateTime(q.time);
    quote.m_fLastClose = q.lastClose;
    quote.m_fOpen = q.open;
    quote.m_fHigh = q.high;
    quote.m_fLow = q.low;
    quote.m_fNewPrice = q.price;
    quote.m_fVolume = q.volume;
    quote.m_fAmount = q.amount;
    for (size_t i = 0; i < 5; ++i) {
      quote.m_fBuyPrice[i] = q.buyPrice[i];
      quote.m_fBuyVolume[i] = q.buyVolume[i];
      quote.m_fSellPrice[i] = q.sellPrice[i];
      quote.m_fSellVolume[i] = q.sellVolume[i];
    }
    quotes.push_back(quote);
  }
  return quotes;
}

}  // namespace simmarket_test
