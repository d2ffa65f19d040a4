// The board and ranking lists at market scale: 5,000 stocks with quotes, three board trees
// of 60 boards of 30 stocks each, a watch list of 50 stocks.
// - "ListsPerBroadcast": what one real-time broadcast rebuilds of the home page's lists and
//   the board windows: the three board trees twice (the home sector pane and the sector
//   monitor window), one board's stocks twice (the home sector list and the hot-board list),
//   the watch list and the home page's eight ranking boards (four of the real-time store,
//   four of the server's speed rankings); target at most 2 ms on one core. Reference: a hand
//   loop over the same stores that sorts copies of the three trees' board pointers and of
//   the quotes of the board and the watch list, and copies the eight rankings' figures.
// - "NineRankings": the comprehensive ranking window's nine lists refilled from the
//   real-time store's rankings; target at most 0.5 ms. Reference: the nine ranking queries
//   with the ten figures of each entry copied by hand, without the names.
// The absolute targets are read from the "ours" lines, the ratios from the table at the end.
#include <algorithm>
#include <string>
#include <vector>

#include "app/quotes/boards/BoardWnds.h"
#include "app/quotes/homepage/HomePagePanes.h"
#include "app/quotes/boards/StockZHPMWnd.h"
#include "bench/RatioReporter.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/speedrank/SortZhangsuMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

constexpr int kStocks = 5000;
constexpr int kBoardsPerTree = 60;
constexpr int kStocksPerBoard = 30;
constexpr int kWatched = 50;
// The home page's ranking boards: Shanghai's rise, speed up, fall, speed down, then Shenzhen's.
constexpr int kHomeBoards[] = {0, 4, 1, 5, 6, 10, 7, 11};
bool IsSpeedRanking(int kind) { return kind == 4 || kind == 5 || kind == 10 || kind == 11; }

CXStringT SixDigits(int number) {
  std::u16string code(6, u'0');
  for (int d = 5; d >= 0; --d, number /= 10) code[d] = static_cast<char16_t>(u'0' + number % 10);
  return CXStringT(code.data(), code.size());
}

struct Market {
  std::vector<int> ids;
  std::vector<int> roots;
  int firstBoard = -1;
};

const Market& TheMarket() {
  static const Market market = [] {
    Market m;
    std::vector<tag_STOCK_MARKET_STRUCT> list;
    for (int i = 0; i < kStocks; ++i) {
      tag_STOCK_MARKET_STRUCT record;
      const bool shanghai = i < 3000;
      record.MarketID.Market[0] = 'S';
      record.MarketID.Market[1] = shanghai ? 'H' : 'Z';
      record.MarketID.Index = static_cast<int16_t>(shanghai ? i : i - 3000);
      record.StockCode = SixDigits(shanghai ? 600000 + i : 1 + i - 3000);
      record.StockName = u"股票" + SixDigits(i);
      list.push_back(record);
    }
    CMarketMemoryDb::AddRecords(list, true);
    for (const tag_STOCK_MARKET_STRUCT& record : list) m.ids.push_back(record.StockID);

    // Three trees named as the board windows look them up, each of 60 boards of 30 stocks.
    std::vector<tag_STOCKCLASSIFY_STRUCT> records;
    int nextId = 1;
    const SSJCBKArray& trees = CStockClassifyCustom::GetSSJCBKArray();
    for (int t = 0; t < 3; ++t) {
      tag_STOCKCLASSIFY_STRUCT root;
      root._Id = nextId++;
      root._ParentId = 0;
      root._Name = trees[t]._RootName;
      records.push_back(root);
      m.roots.push_back(root._Id);
      for (int b = 0; b < kBoardsPerTree; ++b) {
        tag_STOCKCLASSIFY_STRUCT board;
        board._Id = nextId++;
        board._ParentId = root._Id;
        board._Name = u"板块" + SixDigits(t * 100 + b);
        records.push_back(board);
        if (m.firstBoard < 0) m.firstBoard = board._Id;
        for (int s = 0; s < kStocksPerBoard; ++s) {
          tag_STOCKCLASSIFY_STRUCT entry;
          entry._Id = nextId++;
          entry._ParentId = board._Id;
          entry._IsDirectory = false;
          entry._StockId = m.ids[static_cast<size_t>((t * 1709 + b * 97 + s * 31) % kStocks)];
          records.push_back(entry);
        }
      }
    }
    CStockClassifyCustom::AddRecordFromDb(records);
    CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
    CCustomChoiceMemoryDb::AddDirectory(u"自选");
    for (int i = 0; i < kWatched; ++i) CCustomChoiceMemoryDb::AddStock(u"自选", m.ids[static_cast<size_t>(i * 97)], true);

    std::vector<tag_REALTIME_STRUCT> quotes;
    for (int i = 0; i < kStocks; ++i) {
      tag_REALTIME_STRUCT q;
      q.m_StockID = m.ids[static_cast<size_t>(i)];
      q.m_Time = CAdvDateTime(2024, 6, 14, 10, 0, 0);
      q.m_fLastClose = 10;
      q.m_fOpen = 10;
      q.m_fNewPrice = 10.0f * (1 + static_cast<float>((i * 7919) % 2001 - 1000) / 10000.0f);
      q.m_fHigh = std::max(q.m_fNewPrice, 10.0f);
      q.m_fLow = std::min(q.m_fNewPrice, 10.0f);
      q.m_fVolume = static_cast<float>(1000 + i);
      q.m_fAmount = q.m_fVolume * q.m_fNewPrice * 100;
      quotes.push_back(q);
    }
    CRealtimeMemoryDb::AddRecord(quotes, true);
    // The server's speed rankings, ten stocks each.
    for (int kind : kHomeBoards) {
      if (!IsSpeedRanking(kind)) continue;
      std::vector<tag_REALTIME_STRUCT> fastest(quotes.begin() + kind * 10, quotes.begin() + kind * 10 + 10);
      CSortZhangsuMemoryDb::Update_ZSPM(static_cast<ZHPMPOSTYPE>(kind), fastest);
    }
    return m;
  }();
  return market;
}

void BM_ListsPerBroadcastOurs(benchmark::State& state) {
  const Market& m = TheMarket();
  std::vector<int> watched;
  for (int i = 0; i < kWatched; ++i) watched.push_back(m.ids[static_cast<size_t>(i * 97)]);
  size_t rows = 0;
  std::vector<CPagePMContainer> boards(std::size(kHomeBoards));
  for (auto _ : state) {
    for (size_t b = 0; b < std::size(kHomeBoards); ++b) FillPagePMBoard(kHomeBoards[b], boards[b]);
    for (int root : m.roots) {
      CHomePageSpecialListSpyIndustryContainer home(root);
      home.FillBoards();
      CSpecialListSpyIndustryContainer monitor(root);
      monitor.FillBoards();
      rows += home.m_rows.size() + monitor.m_rows.size();
    }
    CHomePageBKJCResposibleStockListContainer sector(m.firstBoard);
    sector.FillStocks();
    CSpy_Resposible_StockListContainer hot(m.firstBoard);
    hot.FillStocks();
    CHomePageQuoteListContainer watch;
    watch.FillFromStockIds(watched);
    rows += sector.m_rows.size() + hot.m_rows.size() + watch.m_rows.size();
  }
  benchmark::DoNotOptimize(rows);
  if (rows == 0) state.SkipWithError("no rows");
  for (CPagePMContainer& board : boards) {
    if (static_cast<CPagePMRow*>(board.GetRow(9))->m_nStockID < 0) state.SkipWithError("an empty ranking board");
  }
}

void BM_ListsPerBroadcastReference(benchmark::State& state) {
  const Market& m = TheMarket();
  std::vector<int> watched;
  for (int i = 0; i < kWatched; ++i) watched.push_back(m.ids[static_cast<size_t>(i * 97)]);
  const std::vector<int> members = GetBoardStockIds(m.firstBoard);
  const auto sortQuotes = [](const std::vector<int>& ids) {
    std::vector<const tag_REALTIME_STRUCT*> quotes;
    for (int id : ids) quotes.push_back(CRealtimeMemoryDb::GetRealTime(id));
    std::sort(quotes.begin(), quotes.end(), [](const tag_REALTIME_STRUCT* a, const tag_REALTIME_STRUCT* b) {
      return a->m_fZhangDieFu > b->m_fZhangDieFu;
    });
    return quotes.size();
  };
  struct Slot {
    int id;
    float price, close, value;
  };
  Slot copied[std::size(kHomeBoards)][10] = {};
  size_t rows = 0;
  for (auto _ : state) {
    for (size_t b = 0; b < std::size(kHomeBoards); ++b) {
      const auto kind = static_cast<ZHPMPOSTYPE>(kHomeBoards[b]);
      if (IsSpeedRanking(kind)) {
        const CSortZhangsuMemoryDb::ZSPMArray ranking = CSortZhangsuMemoryDb::GetZSPMArray(kind);
        auto lock = CRealtimeMemoryDb::ReadLock();
        for (int i = 0; i < 10; ++i) {
          const tag_REALTIME_STRUCT* q = ranking[static_cast<size_t>(i)].m_pRealTime;
          copied[b][i] = q != nullptr ? Slot{q->m_StockID, q->m_fNewPrice, q->m_fLastClose, ranking[static_cast<size_t>(i)].m_fSortValue}
                                      : Slot{-1, 0, 0, 0};
        }
      } else {
        const auto ranking = CRealtimeMemoryDb::GetZHPMWndArray(kind);
        auto lock = CRealtimeMemoryDb::ReadLock();
        for (int i = 0; i < 10; ++i) {
          const tag_REALTIME_STRUCT* q = ranking[static_cast<size_t>(i)];
          copied[b][i] = q != nullptr ? Slot{q->m_StockID, q->m_fNewPrice, q->m_fLastClose, q->m_fZhangDieFu} : Slot{-1, 0, 0, 0};
        }
      }
    }
    benchmark::DoNotOptimize(copied);
    for (int pass = 0; pass < 2; ++pass) {
      for (int root : m.roots) {
        const auto* stored = CHotBKMemoryDb::GetBkVectorByParentDir(root);
        std::vector<const tag_REALTIME_BKJC_STRUCT*> boards(stored->begin(), stored->end());
        std::sort(boards.begin(), boards.end(), [](const tag_REALTIME_BKJC_STRUCT* a, const tag_REALTIME_BKJC_STRUCT* b) {
          return a->m_fAvgZhangDieFu > b->m_fAvgZhangDieFu;
        });
        rows += boards.size();
      }
      rows += sortQuotes(members);
    }
    rows += sortQuotes(watched);
  }
  benchmark::DoNotOptimize(rows);
}

void BM_NineRankingsOurs(benchmark::State& state) {
  TheMarket();
  std::vector<CSpecialListZHPMWndContainer> lists;
  for (const CStock_ZHPM_Wnd::PaneEntry& pane : CStock_ZHPM_Wnd::kPanes) lists.emplace_back(pane.kind, nullptr);
  for (auto _ : state) {
    for (CSpecialListZHPMWndContainer& list : lists) {
      FillZHPMRanking(list.m_nKind, [&list](int i, const CPagePMRow& row) { list.SetRow(i, row); });
    }
  }
  if (static_cast<CPagePMRow*>(lists[0].GetRow(0))->m_nStockID < 0) state.SkipWithError("an empty ranking");
}

void BM_NineRankingsReference(benchmark::State& state) {
  TheMarket();
  struct Slot {
    int id;
    float price, close, value;
  };
  Slot copied[9][10] = {};
  for (auto _ : state) {
    for (int n = 0; n < 9; ++n) {
      const auto ranking =
          CRealtimeMemoryDb::GetZHPMWndArray(static_cast<ZHPMPOSTYPE>(CStock_ZHPM_Wnd::kPanes[static_cast<size_t>(n)].kind));
      auto lock = CRealtimeMemoryDb::ReadLock();
      for (int i = 0; i < 10; ++i) {
        const tag_REALTIME_STRUCT* q = ranking[static_cast<size_t>(i)];
        copied[n][i] = q != nullptr ? Slot{q->m_StockID, q->m_fNewPrice, q->m_fLastClose, q->m_fZhangDieFu} : Slot{-1, 0, 0, 0};
      }
    }
    benchmark::DoNotOptimize(copied);
  }
}

}  // namespace

BENCHMARK(BM_ListsPerBroadcastOurs)->Name("ListsPerBroadcast/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListsPerBroadcastReference)->Name("ListsPerBroadcast/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NineRankingsOurs)->Name("NineRankings/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NineRankingsReference)->Name("NineRankings/reference")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
