/*
 * Keeps the installed test in one atomic function pointer.
 */
#include "store/power/WatchedStocks.h"

#include <atomic>

namespace {

std::atomic<WatchedStockTest>& TheTest() {
  static std::atomic<WatchedStockTest> test{nullptr};
  return test;
}

}  // namespace

void SetWatchedStockTest(WatchedStockTest test) { TheTest().store(test); }

bool IsWatchedStock(int32_t stockId) {
  // Loaded once, so the null check and the call use the same pointer.
  const WatchedStockTest test = TheTest().load();
  return test != nullptr && test(stockId);
}
