#include "app/shell/startup/InstalledF10Writer.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "common/AppLog.h"
#include "dispatch/Relayhub.h"
#include "store/f10/StockDbF10.h"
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

InstalledF10ThreadStarter& TheStarter() {
  static InstalledF10ThreadStarter starter;
  return starter;
}

std::thread StartThread(std::function<void()> work) {
  return TheStarter() ? TheStarter()(std::move(work)) : std::thread(std::move(work));
}

void Write(InstalledF10Source source, std::vector<int32_t> stocks) {
  Writer& writer = TheWriter();
  int written = 0;
  bool stopped = false;
  try {
    // Stocks that have a record keep it (it may be newer than the installed one); the others
    // are those of a fresh installation, or those a run killed or stopped midway never
    // reached.
    for (const int32_t stockId : CStockDbF10::StocksWithoutRecord(stocks)) {
      if (writer.stop) {
        stopped = true;
        break;
      }
      TAG_F10_STRUCT record;
      if (!source(stockId, record)) continue;
      CRelayhub::UpdateF10(record);
      ++written;
    }
  } catch (const std::exception& error) {
    GetAppLog().Printf(u"写入安装的公司资料失败：%s\r\n", FromUtf8(error.what()).c_str());
    return;
  }
  if (written > 0) GetAppLog().Printf(u"已写入安装的公司资料 %d 条\r\n", written);
  writer.finished = !stopped;
}

}  // namespace

void StartInstalledF10Writer(InstalledF10Source source) {
  StopInstalledF10Writer();
  std::vector<tag_STOCK_MARKET_STRUCT> records;
  CMarketMemoryDb::GetAll(records);
  std::vector<int32_t> stocks;
  stocks.reserve(records.size());
  // An index has no company information: a later start need not ask for it again.
  for (const tag_STOCK_MARKET_STRUCT& record : records) {
    if (!CMarketMemoryDb::IsBelongZS(record.StockID)) stocks.push_back(record.StockID);
  }
  if (stocks.empty()) return;
  Writer& writer = TheWriter();
  writer.stop = false;
  writer.finished = false;
  // A refused thread costs this start its records, which the next start writes; the
  // program goes on without them.
  try {
    writer.thread = StartThread([source = std::move(source), stocks = std::move(stocks)]() mutable {
      Write(std::move(source), std::move(stocks));
    });
  } catch (const std::system_error& error) {
    GetAppLog().Printf(u"写入安装的公司资料的线程无法启动，留待下次启动: %S\r\n", error.what());
  }
}

void SetInstalledF10ThreadStarter(InstalledF10ThreadStarter starter) { TheStarter() = std::move(starter); }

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
