// Which stock a panel has asked the data service about since the last stock selection. A
// panel refreshes on every announcement of its kind, for any stock; asking again each time
// the selected stock still has no record would flood a service that answers without one.
// So a panel asks at most once per stock and selection.
#pragma once

#include <climits>

class CExtendAskOnce {
 public:
  // True, and remembered, the first time for a stock since the last Reset; never for a
  // negative id (no stock).
  bool First(int stockId) {
    if (stockId < 0 || stockId == m_asked) return false;
    m_asked = stockId;
    return true;
  }
  // A new selection: the next ask goes out again.
  void Reset() { m_asked = INT_MIN; }

 private:
  int m_asked = INT_MIN;
};
