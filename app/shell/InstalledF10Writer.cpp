/*
 * Copies company records for the stocks in the market memory database into CRelayhub on one
 * background thread. Start collects the stock ids on the caller's thread and hands them to the
 * worker, which asks the source for one record at a time. Stop and Wait both join the thread; Stop
 * first raises the flag that ends the loop early.
 */
#include "app/shell/InstalledF10Writer.h"

#include <atomic>
#include <thread>
#include <vector>

#include "common/AppLog.h"
#include "dispatch/Relayhub.h"
#include "store/market/MarketMemoryDb.h"

namespace {

struct Writer {
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  // A process that ends without the shut-down's stop (a failed start) still ends the worker.
  ~Writer() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

Writer& TheWriter() {
  static Writer writer;
  return writer;
}

void Write(InstalledF10Source source, std::vector<int32_t> stocks) {
  Writer& writer = TheWriter();
  int written = 0;
  for (const int32_t stockId : stocks) {
    // Polled between stocks, so a stop waits for the record in hand.
    if (writer.stop) break;
    TAG_F10_STRUCT record;
    if (!source(stockId, record)) continue;
    CRelayhub::UpdateF10(record);
    ++written;
  }
  GetAppLog().Printf(u"已写入安装的公司资料 %d 条\r\n", written);
  writer.finished = true;
}

}  // namespace

void StartInstalledF10Writer(InstalledF10Source source) {
  // A thread that is still joinable must be joined first, since assigning over it would terminate
  // the program; the flags below are then reset with no worker reading them.
  StopInstalledF10Writer();
  std::vector<tag_STOCK_MARKET_STRUCT> records;
  CMarketMemoryDb::GetAll(records);
  std::vector<int32_t> stocks;
  stocks.reserve(records.size());
  for (const tag_STOCK_MARKET_STRUCT& record : records) stocks.push_back(record.StockID);
  if (stocks.empty()) return;
  Writer& writer = TheWriter();
  writer.stop = false;
  writer.finished = false;
  writer.thread = std::thread(Write, std::move(source), std::move(stocks));
}

void StopInstalledF10Writer() {
  Writer& writer = TheWriter();
  writer.stop = true;
  if (writer.thread.joinable()) writer.thread.join();
}

bool WaitInstalledF10Writer() {
  Writer& writer = TheWriter();
  if (writer.thread.joinable()) writer.thread.join();
  return writer.finished;
}
