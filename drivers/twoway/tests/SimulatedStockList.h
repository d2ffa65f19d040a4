// The simulated market's stock list put into the market store, as the program's market
// download would give it: for tests that run the default driver against the simulated market.
#pragma once

#include <vector>

#include "platform/standins/simmarket/SimMarket.h"
#include "store/market/MarketMemoryDb.h"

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

}  // namespace simmarket_test
