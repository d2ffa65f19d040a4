// A feed thread that renames one stock over and over, as the quote thread may, between two
// names: for the tests that copy names from the market store while it runs. Started at
// construction (once it has renamed the stock, the constructor returns); stopped and joined
// at destruction, however the test ends.
#pragma once

#include <atomic>
#include <thread>

#include "common/XString.h"
#include "store/market/MarketMemoryDb.h"

namespace store_test {

class CRenamingFeed {
 public:
  CRenamingFeed(const tag_STOCK_MARKET_STRUCT& record, const CXStringT& first, const CXStringT& second)
      : m_record(record), m_names{first, second}, m_thread([this] { Run(); }) {
    while (m_renames.load() == 0) std::this_thread::yield();
  }
  ~CRenamingFeed() {
    m_stop = true;
    m_thread.join();
  }
  CRenamingFeed(const CRenamingFeed&) = delete;
  CRenamingFeed& operator=(const CRenamingFeed&) = delete;

  // Whether a copied name is one of the two whole names.
  bool Known(const CXStringT& name) const { return name == m_names[0] || name == m_names[1]; }

 private:
  void Run() {
    for (int i = 0; !m_stop.load(); ++i) {
      m_record.StockName = m_names[i % 2];
      CMarketMemoryDb::AddRecord(m_record, false);
      m_renames.fetch_add(1);
    }
  }

  tag_STOCK_MARKET_STRUCT m_record;
  const CXStringT m_names[2];
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_renames{0};
  std::thread m_thread;  // last: started once the rest is made
};

}  // namespace store_test
