// The DDX ranking grid, in process and offscreen, against the simulated extended-data server
// on a loopback port.
//
// DdxPageTurn: a page turn as the user sees it: the request, the server's page, the client's
// decoding and announcement, the grid's rebuild of 50 rows and its repaint (UpdateWindow),
// against the same request announced to a window that only counts it (the network and
// decoding part alone). The turn should stay under 100 ms ("ms" counter).
// DdxGridRebuild: a page of 50 rows by 47 columns taken by the grid and painted, against the
// same grid only painted again. Rebuild and paint should stay under 10 ms ("ms" counter).
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/info/rankings/DDXRankingDialog.h"
#include "bench/RatioReporter.h"
#include "dispatch/Relayhub.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "net/extended/Plusfeed.h"
#include "platform/core/Messages.h"
#include "platform/qt/window/WinApp.h"
#include "standins/simmarket/SimMarket.h"
#include "standins/varnholt/VarnholtServer.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 50;
constexpr int kOtherStart = 10;

class CTopWnd : public CWnd {};

// Handles the UI thread's work until the condition holds (at most ten seconds).
bool PumpUntil(const std::function<bool()>& condition) {
  const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
  QTimer tick;
  tick.start(1);
  while (!condition()) {
    if (Clock::now() >= end) return false;
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The server, the logged-in client and a grid in a window tall and wide enough for a page of
// 50 rows and every column.
struct Setup {
  std::unique_ptr<varnholt::CVarnholtServer> server;
  CTopWnd top;
  CStock_DDXpm_ListCtrl grid;
  HWND counter = 0;
  int counted = 0;

  Setup() {
    simmarket_test::ListSimulatedStocks();
    CVersionControler profile;
    tag_PLUSFEED_SETTING_STRUCT settings;
    varnholt::tag_VARNHOLT_OPTIONS_STRUCT options;
    options.LoginKey = settings.LoginKey;
    options.LoginMarker = settings.LoginMarker;
    server = std::make_unique<varnholt::CVarnholtServer>(options);
    if (!server->Start()) std::abort();
    settings.Address = u"127.0.0.1";
    settings.Port = server->Port();
    CPlusfeed::LoginTo(settings);
    if (!PumpUntil([] { return CPlusfeed::IsLoggedIn(); })) std::abort();
    top.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1300, 50 + kRows * 22), nullptr, 0);
    grid.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1300, 50 + kRows * 22), &top, 98);
    if (!PumpUntil([this] { return grid.GetRowCount() == kRows; })) std::abort();
    counter = CreateCoreWindow([this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
      if (msg == StockMessage(SMT_UpdateExtendServer_DDX_Sort)) ++counted;
      return 1;
    });
  }
  ~Setup() {
    grid.DestroyWindow();
    top.DestroyWindow();
    DestroyWindow(counter);
    CPlusfeed::Shutdown();
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

CXStringT FirstRank(const CStock_DDXpm_ListCtrl& grid) {
  return grid.GetRowCount() > 0 ? grid.m_rows.rows.front()->cells[0]->GetText() : CXStringT();
}

void BM_PageTurn_ours(benchmark::State& state) {
  Setup& s = Shared();
  double total = 0;
  int64_t turns = 0;
  for (auto _ : state) {
    const int32_t start = s.grid.m_paging.m_nPos == 0 ? kOtherStart : 0;
    const CXStringT rank = CXStringT().Format(u"%d", start + 1);
    const Clock::time_point t0 = Clock::now();
    s.grid.m_paging.m_nPos = start;
    s.grid.AskPage();
    if (!PumpUntil([&] { return FirstRank(s.grid) == rank; })) state.SkipWithError("no page");
    s.grid.UpdateWindow();
    const double ms = Ms(Clock::now() - t0);
    state.SetIterationTime(ms / 1e3);
    total += ms;
    ++turns;
  }
  state.counters["ms"] = turns > 0 ? total / static_cast<double>(turns) : 0;
}
BENCHMARK(BM_PageTurn_ours)->Name("DdxPageTurn/ours")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PageTurn_reference(benchmark::State& state) {
  Setup& s = Shared();
  // Only the counting window hears the pages meanwhile.
  CRelayhub::UnRegisterMsg(s.grid.m_hWnd, SMT_UpdateExtendServer_DDX_Sort);
  CRelayhub::RegisterMsg(s.counter, SMT_UpdateExtendServer_DDX_Sort);
  for (auto _ : state) {
    tag_ASK_DNGW_DDX_SORT ask;
    ask.sPos = s.counted % 2 == 0 ? kOtherStart : 0;
    ask.AskCount = kRows;
    const int before = s.counted;
    const Clock::time_point t0 = Clock::now();
    CPlusfeed::AskDDXSort(ask);
    if (!PumpUntil([&] { return s.counted > before; })) state.SkipWithError("no page");
    state.SetIterationTime(Ms(Clock::now() - t0) / 1e3);
  }
  CRelayhub::UnRegisterMsg(s.counter, SMT_UpdateExtendServer_DDX_Sort);
  CRelayhub::RegisterMsg(s.grid.m_hWnd, SMT_UpdateExtendServer_DDX_Sort);
}
BENCHMARK(BM_PageTurn_reference)->Name("DdxPageTurn/reference")->UseManualTime()->Unit(benchmark::kMillisecond);

// A decoded page of 50 rows, as the client announces it.
const std::vector<tag_DDX_INFO>& PageRecords() {
  static const std::vector<tag_DDX_INFO> records = [] {
    int32_t following = 0;
    std::vector<tag_DDX_INFO> rows = Shared().server->Data().DdxPage(8, false, 0, kRows, following);
    for (tag_DDX_INFO& row : rows) row.pMarket = CMarketMemoryDb::GetMarketFromStockID(row.StockID);
    return rows;
  }();
  return records;
}

void BM_Rebuild_ours(benchmark::State& state) {
  Setup& s = Shared();
  std::vector<const tag_DDX_INFO*> page;
  for (const tag_DDX_INFO& row : PageRecords()) page.push_back(&row);
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    s.grid.SendMessage(StockMessage(SMT_UpdateExtendServer_DDX_Sort), reinterpret_cast<WPARAM>(&page), kRows);
    s.grid.UpdateWindow();
    const double ms = Ms(Clock::now() - t0);
    state.SetIterationTime(ms / 1e3);
    total += ms;
    ++runs;
  }
  if (s.grid.GetRowCount() != kRows) state.SkipWithError("not 50 rows");
  state.counters["ms"] = runs > 0 ? total / static_cast<double>(runs) : 0;
}
BENCHMARK(BM_Rebuild_ours)->Name("DdxGridRebuild/ours")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Rebuild_reference(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    s.grid.Invalidate(FALSE);
    s.grid.UpdateWindow();
    state.SetIterationTime(Ms(Clock::now() - t0) / 1e3);
  }
}
BENCHMARK(BM_Rebuild_reference)->Name("DdxGridRebuild/reference")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  setenv("TZ", "Asia/Shanghai", 1);
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "vantora_bench_rankings";
  std::filesystem::create_directories(home / "Data");
  setenv("VANTORA_HOME", home.c_str(), 1);
  simmarket::SimOptions options;
  options.stockCount = 60;
  options.sessionDate = 20260302;
  options.historyDays = 300;
  options.roundsPerSecond = 0;
  simmarket::CSimMarket::Configure(options);
  CWinApp app(u"Vantora");
  app.InitApplication(argc, argv);
  const int status = RunBenchmarksWithRatios(argc, argv);
  std::filesystem::remove_all(home);
  return status;
}
