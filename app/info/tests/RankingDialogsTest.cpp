// The four ranking dialogs against the simulated extended-data server on a loopback port:
// what each asks for (sort codes, first rows, row counts), the pages it shows, its header
// clicks, paging, cell texts and colours, the pages it drops because they answer an earlier
// request, the DDX grid's own scroll bar, Escape and a row's double click.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/info/rankings/AttentionRankingDialog.h"
#include "app/info/rankings/DDXRankingDialog.h"
#include "app/info/rankings/DiagnosisRankingDialog.h"
#include "app/info/rankings/EarningsRankingDialog.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "common/StockId.h"
#include "dispatch/HookSection.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/extended/Plusfeed.h"
#include "net/extended/tests/PlusfeedTestSupport.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/docking/Docking.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"
#include "standins/varnholt/VarnholtServer.h"
#include "store/market/MarketMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/tests/RenamingFeed.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace rankingdialogstest {

using varnholt::CVarnholtServer;
using varnholt::tag_VARNHOLT_SEEN_REQUEST_STRUCT;

constexpr int kDdxPage = 10130;
constexpr int kNxzgPage = 10090;
constexpr int kSdfxPage = 10040;
constexpr int kYjdqPage = 10110;
constexpr int kDdxColumn = 9;  // "当日" under "DDX"

CXStringT CodeOf(int32_t stockId) {
  CXStringT code;
  CMarketMemoryDb::GetStockCode(stockId, code);
  return code;
}

// The grid's rows as their code texts.
std::vector<CXStringT> GridCodes(const CSpecialListCtrl2& grid) {
  std::vector<CXStringT> codes;
  for (const auto& row : grid.m_rows.rows) codes.push_back(row->cells[1]->GetText());
  return codes;
}

class RankingDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    plusfeed_test::Market();
    CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount.clear();
    server = plusfeed_test::StartServer(settings);
    ASSERT_NE(server, nullptr);
    CPlusfeed::LoginTo(settings);
    ASSERT_TRUE(vt::test::PumpUntil([] { return CPlusfeed::IsLoggedIn(); })) << "no login";
    ASSERT_TRUE(host.Make(RECT{0, 0, 1400, 800}));
    vt::test::QtApp().m_pMainWnd = &host;
  }
  // The windows go first: the client's thread may be sending them a page.
  void TearDown() override {
    for (CWnd* wnd : std::initializer_list<CWnd*>{&ddx, &nxzg, &sdfx, &yjdq, &grid}) {
      if (wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd)) wnd->DestroyWindow();
    }
    if (host.m_hWnd != 0) host.DestroyWindow();
    vt::test::QtApp().m_pMainWnd = nullptr;
    vt::test::PumpPending();
    CPlusfeed::Shutdown();
    server.reset();
  }

  // The requests the server has read of one page id.
  std::vector<varnholt::tag_VARNHOLT_REQUEST_STRUCT> Asked(int msgId) const {
    std::vector<varnholt::tag_VARNHOLT_REQUEST_STRUCT> asked;
    for (const tag_VARNHOLT_SEEN_REQUEST_STRUCT& seen : server->ReceivedRequests()) {
      if (seen.MsgId == msgId) asked.push_back(seen.Request);
    }
    return asked;
  }
  bool AskedAtLeast(int msgId, size_t n) {
    return vt::test::PumpUntil([&] { return Asked(msgId).size() >= n; });
  }
  // The DDX page the server gives, as codes.
  std::vector<CXStringT> DdxCodes(int code, bool ascending, int start, int count) const {
    int32_t following = 0;
    std::vector<CXStringT> codes;
    for (const tag_DDX_INFO& row : server->Data().DdxPage(code, ascending, start, count, following)) {
      codes.push_back(CodeOf(row.StockID));
    }
    return codes;
  }
  int32_t DdxFollowing(int code, bool ascending, int start, int count) const {
    int32_t following = 0;
    server->Data().DdxPage(code, ascending, start, count, following);
    return following;
  }
  bool GridShows(const CSpecialListCtrl2& list, const std::vector<CXStringT>& codes) {
    return vt::test::PumpUntil([&] { return GridCodes(list) == codes; });
  }
  void OpenDdx() {
    ShowRankingDialog(ddx, u"DDX排名", RECT{0, 0, 1300, 700}, &host);
    ASSERT_TRUE(::IsWindow(ddx.m_hWnd));
    ASSERT_TRUE(GridShows(ddx.m_wndList, DdxCodes(0, false, 0, ddx.m_wndList.PageSize())));
  }
  void ClickHeader(CSpecialListCtrl2& list, int column) {
    const CRect item = list.HeaderItemRect(*list.GetColumn(column));
    vt::test::Click(list, item.CenterPoint());
  }
  void Command(CWnd& wnd, UINT id) { wnd.SendMessage(WM_COMMAND, id); }

  tag_PLUSFEED_SETTING_STRUCT settings;
  std::unique_ptr<CVarnholtServer> server;
  widget_test::CHostWnd host;
  CStock_DDXpm_Dialog ddx;
  CStock_THS_NXZG_PM_Dialog nxzg;
  CStock_UPCHINA_SDFX_Dialog sdfx;
  CStock_YjdqReport_Dialog yjdq;
  CStock_DDXpm_ListCtrl grid;  // on its own in the host
};

// ---------------------------------------------------------------- DDX

TEST_F(RankingDialogsTest, TheDdxGridShowsTheFirstPageInTheDefaultOrderWithItsColumns) {
  OpenDdx();
  CStock_DDXpm_ListCtrl& list = ddx.m_wndList;
  CRect window;
  ddx.GetWindowRect(&window);
  EXPECT_NEAR(window.Width(), 1300, 8);
  EXPECT_NEAR(window.Height(), 700, 8);
  CXStringT caption;
  ddx.GetWindowText(caption);
  EXPECT_EQ(caption, u"DDX排名");

  // Asked first with 35 rows (no row fitted yet), then again once the layout let more fit.
  const auto asked = Asked(kDdxPage);
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0].SortCode, 0);
  EXPECT_EQ(asked[0].Start, 0);
  EXPECT_EQ(asked[0].Count, 35);
  EXPECT_FALSE(asked[0].Ascending);
  const int rows = list.m_layout.nRowsPerPage;
  EXPECT_EQ(rows, (list.m_layout.rcCells.Height()) / list.m_layout.nRowHeight);
  EXPECT_EQ(asked.back().Count, rows);
  EXPECT_EQ(list.m_paging.m_nCount, DdxFollowing(0, false, 0, rows));

  ASSERT_EQ(list.GetColumnCount(), kDdxColumnCount);
  EXPECT_EQ(list.m_layout.nHeaderHeight, 50);
  EXPECT_EQ(list.m_layout.nFrozenColumns, 3);
  const tag_DDX_COLUMN_STRUCT* table = DdxColumnTable();
  for (int i = 0; i < kDdxColumnCount; ++i) {
    EXPECT_EQ(list.GetColumn(i)->strTitle, table[i].title) << i;
    EXPECT_EQ(list.GetColumn(i)->nWidth, table[i].width) << i;
  }
  // The rows are the server's, with their ranks and names.
  const CSpecialList2_Row& first = *list.m_rows.rows.front();
  EXPECT_EQ(first.cells[0]->GetText(), u"1");
  CXStringT name;
  CMarketMemoryDb::GetStockName(CalcStockId(first.cells[1]->GetText()), name);
  EXPECT_EQ(first.cells[2]->GetText(), name);

  // The page buttons sit right of the scroll bar, 20 pixels inside the right edge.
  CRect client;
  ddx.GetClientRect(&client);
  CStockButtonBase* last = ddx.m_strip.FindButton(kRankingLastPage);
  ASSERT_NE(last, nullptr);
  CRect button;
  last->GetWindowRect(&button);
  ddx.ScreenToClient(&button);
  EXPECT_EQ(button.right, client.right - 20);
  EXPECT_EQ(button.top, client.bottom - 18);
  EXPECT_EQ(button.Width(), 80);
  CRect bar;
  ddx.m_wndScrollBar.GetWindowRect(&bar);
  ddx.ScreenToClient(&bar);
  EXPECT_EQ(bar, CRect(2, client.bottom - 18, client.right - 4 * 80 - 22, client.bottom - 2));
  vt::test::RenderToPng(ddx, "ranking_ddx");
}

// The first click ranks by the column descending, the second ascending, the third goes back
// to the default order; the server sees each code, always from the first row.
TEST_F(RankingDialogsTest, ThreeClicksOnAColumnAskDescendingAscendingAndTheDefaultOrder) {
  OpenDdx();
  CStock_DDXpm_ListCtrl& list = ddx.m_wndList;
  const int rows = list.PageSize();
  Command(ddx, kRankingNextPage);
  ASSERT_TRUE(GridShows(list, DdxCodes(0, false, rows, rows)));

  struct Step {
    int code;
    bool ascending;
    int sortColumn;
    int sortState;
  };
  for (const Step& step : {Step{8, false, kDdxColumn, 1}, Step{8, true, kDdxColumn, 2}, Step{0, false, -1, 0}}) {
    const size_t before = Asked(kDdxPage).size();
    ClickHeader(list, kDdxColumn);
    ASSERT_TRUE(AskedAtLeast(kDdxPage, before + 1));
    const auto asked = Asked(kDdxPage);
    ASSERT_EQ(asked.size(), before + 1) << step.code;
    EXPECT_EQ(asked.back().SortCode, step.code);
    EXPECT_EQ(asked.back().Ascending, step.ascending);
    EXPECT_EQ(asked.back().Start, 0);
    EXPECT_EQ(list.m_layout.nSortColumn, step.sortColumn);
    EXPECT_EQ(list.m_layout.nSortState, step.sortState);
    ASSERT_TRUE(GridShows(list, DdxCodes(step.code, step.ascending, 0, rows))) << step.code << step.ascending;
    if (step.sortState == 1) vt::test::RenderToPng(ddx, "ranking_ddx_sorted");
  }

  // "No" and "名称" do not sort: nothing is asked and the order and its mark stay.
  ClickHeader(list, kDdxColumn);
  ASSERT_TRUE(GridShows(list, DdxCodes(8, false, 0, rows)));
  const size_t before = Asked(kDdxPage).size();
  for (int column : {0, 2}) {
    ClickHeader(list, column);
    EXPECT_EQ(list.m_layout.nSortColumn, kDdxColumn) << column;
    EXPECT_EQ(list.m_layout.nSortState, 1) << column;
  }
  vt::test::PumpPending();
  EXPECT_EQ(Asked(kDdxPage).size(), before);
  // A page turn keeps the order.
  Command(ddx, kRankingNextPage);
  ASSERT_TRUE(AskedAtLeast(kDdxPage, before + 1));
  EXPECT_EQ(Asked(kDdxPage).back().SortCode, 8);
  EXPECT_EQ(Asked(kDdxPage).back().Start, rows);
}

TEST_F(RankingDialogsTest, ThePageButtonsTurnPagesAndSayWhenThereIsNoFurtherPage) {
  CMessageBoxRecorder boxes;
  OpenDdx();
  CStock_DDXpm_ListCtrl& list = ddx.m_wndList;
  const int rows = list.PageSize();
  ASSERT_LT(rows, 30) << "the market's 30 stocks must fill more than a page";

  // On the first page "首页" and "上一页" refuse and ask nothing.
  const size_t start = Asked(kDdxPage).size();
  Command(ddx, kRankingFirstPage);
  Command(ddx, kRankingPreviousPage);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{kFirstPageText, kFirstPageText}));
  EXPECT_EQ(CXStringT(boxes.Requests()[0].caption), vt::test::QtApp().m_strAppName);

  // "末页" moves by the count the server sent: onto the last rows.
  const int32_t following = list.m_paging.m_nCount;
  ASSERT_GT(following, 0);
  Command(ddx, kRankingLastPage);
  ASSERT_TRUE(GridShows(list, DdxCodes(0, false, following, rows)));
  EXPECT_EQ(Asked(kDdxPage).back().Start, following);
  EXPECT_EQ(list.m_paging.m_nCount, 0);
  EXPECT_EQ(list.m_rows.rows.front()->cells[0]->GetText(), CXStringT().Format(u"%d", following + 1));
  vt::test::RenderToPng(ddx, "ranking_ddx_last_page");

  // Now nothing follows: "下一页" and "末页" refuse.
  boxes.Clear();
  Command(ddx, kRankingNextPage);
  Command(ddx, kRankingLastPage);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{kLastPageText, kLastPageText}));

  // "上一页" steps back a page, not below the first row.
  ASSERT_LT(following, rows);
  Command(ddx, kRankingPreviousPage);
  ASSERT_TRUE(GridShows(list, DdxCodes(0, false, 0, rows)));
  EXPECT_EQ(Asked(kDdxPage).back().Start, 0);
  EXPECT_EQ(Asked(kDdxPage).size(), start + 2);
}

// A page that answers an earlier request is dropped: two clicks sent before either answer
// is handled show only the second order, and the first answer never changes the rows.
TEST_F(RankingDialogsTest, APageThatAnswersAnEarlierRequestIsDropped) {
  struct Seen {
    std::vector<CXStringT> before;
    std::vector<CXStringT> after;
  };
  class CWatchedGrid : public CStock_DDXpm_ListCtrl {
   public:
    std::vector<Seen> pages;

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message != StockMessage(SMT_UpdateExtendServer_DDX_Sort)) {
        return CStock_DDXpm_ListCtrl::WindowProc(message, wParam, lParam);
      }
      Seen seen{GridCodes(*this), {}};
      const LRESULT result = CStock_DDXpm_ListCtrl::WindowProc(message, wParam, lParam);
      seen.after = GridCodes(*this);
      pages.push_back(seen);
      return result;
    }
  };
  CWatchedGrid watched;
  ASSERT_TRUE(watched.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE,
                               CRect(0, 0, 1200, 600), &host, 98));
  const int rows = watched.PageSize();
  ASSERT_TRUE(GridShows(watched, DdxCodes(0, false, 0, rows)));
  watched.pages.clear();

  // Both requests go out before this thread handles any answer.
  for (int click = 1; click <= 2; ++click) {
    watched.ClickHeader(kDdxColumn);
    watched.OnHeaderClicked(kDdxColumn, watched.GetColumn(kDdxColumn), click);
  }
  ASSERT_TRUE(vt::test::PumpUntil([&] { return watched.pages.size() >= 2; }));
  EXPECT_EQ(watched.pages[0].after, watched.pages[0].before) << "the descending page was shown";
  EXPECT_EQ(watched.pages[1].after, DdxCodes(8, true, 0, rows));
  watched.DestroyWindow();
}

// A page whose answer the server sent under an id no client knows leaves its request
// waiting in the client, so the next page comes as the answer to that one: the grid still
// takes it, as it answers one of the requests it is waiting for, and paging goes on.
TEST_F(RankingDialogsTest, ALostPageDoesNotStopTheNextOne) {
  ASSERT_TRUE(grid.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 160),
                            &host, 98));
  const int rows = grid.PageSize();
  ASSERT_LT(3 * rows, 30) << "three pages of the market's 30 stocks";
  ASSERT_TRUE(GridShows(grid, DdxCodes(0, false, 0, rows)));
  // Every first-page request answered (the first layout may ask again) before the loss.
  const auto answered = [&] {
    const auto sent = server->SentReplies();
    return static_cast<size_t>(std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.first == kDdxPage; }));
  };
  ASSERT_TRUE(vt::test::PumpUntil([&] { return answered() == Asked(kDdxPage).size(); }));
  vt::test::PumpPending();
  const size_t before = Asked(kDdxPage).size();
  server->SetFault(varnholt::VarnholtFault::UnknownId, 1);
  grid.OnPageCommand(kRankingNextPage);  // its answer is lost
  ASSERT_TRUE(AskedAtLeast(kDdxPage, before + 1));
  grid.OnPageCommand(kRankingNextPage);
  ASSERT_TRUE(GridShows(grid, DdxCodes(0, false, 2 * rows, rows)));
  grid.OnPageCommand(kRankingPreviousPage);
  ASSERT_TRUE(GridShows(grid, DdxCodes(0, false, rows, rows)));
}

TEST_F(RankingDialogsTest, DdxCellsShowTheirFormatsAndColours) {
  ASSERT_TRUE(grid.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 400),
                            &host, 98));
  const int32_t stock = plusfeed_test::Market().StockId(plusfeed_test::ListedStock(0));
  tag_DDX_INFO record;
  record.StockID = stock;
  record.pMarket = CMarketMemoryDb::GetMarketFromStockID(stock);
  record.No = 7;
  record.m_fDDXval[0] = 0.1234f;
  record.m_fHistoryZhangDieFu[0] = -1.5f;
  record.m_fHistoryZhangDieFu[1] = 2.0f;
  record.m_RaiseTimeIn5Days = 3;
  record.m_fValume = 0;
  record.m_fBBDVal = 1234567.0f;
  record.m_fTongChiLv[0] = 12.34f;
  record.m_fLiuTongPan = 2000000.0f;
  const std::vector<const tag_DDX_INFO*> page = {&record};
  grid.SendMessage(StockMessage(SMT_UpdateExtendServer_DDX_Sort), reinterpret_cast<WPARAM>(&page), 4);
  ASSERT_EQ(grid.GetRowCount(), 1);
  EXPECT_EQ(grid.m_paging.m_nCount, 4);

  struct Case {
    int column;
    const char16_t* text;
    COLORREF colour;
  };
  const Case cases[] = {
      {0, u"7", 0x969696},
      {3, u"-1.50%", FallTextColor},   // a fall in per cent
      {4, u"+2.00%", RaiseTextColor},  // a rise: plus and per cent
      {5, u"-", EqualTextColor},       // 0 with the dash, also in per cent
      {10, u"-", EqualTextColor},      // 0 with the dash
      {9, u"+0.123", RaiseTextColor},  // three decimals, no per cent
      {20, u"3", 0xF4E202},            // a count of 1 or more
      {21, u"0", 0xFFFFFF},
      {24, u"0", 0xFFFFFF},  // 0 without the dash: no decimals
      {25, u"1234567.00", RaiseTextColor},
      {39, u"+12.3%", RaiseTextColor},
      // The figures keep the server's value: nothing is divided out for the unit.
      {46, u"2000000.00", 0xA6FDF7},
  };
  const CSpecialList2_Row& row = *grid.m_rows.rows.front();
  for (const Case& c : cases) {
    CSpecialList2_RowItemBase* cell = row.cells[static_cast<size_t>(c.column)].get();
    EXPECT_EQ(cell->GetText(), c.text) << c.column;
    EXPECT_EQ(grid.GetCellTextColor(cell), c.colour) << c.column;
  }
  EXPECT_EQ(row.cells[1]->GetText(), CodeOf(stock));
  EXPECT_EQ(static_cast<const CSpecialList2_RowItem_Float&>(*row.cells[46]).fValue, 2000000.0f);
}

TEST_F(RankingDialogsTest, TheDdxHeaderDrawsEachGroupCaptionOverItsColumnsAndTheSortMark) {
  ASSERT_TRUE(grid.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 400),
                            &host, 98));
  grid.ClickHeader(kDdxColumn);
  CRecordingDC dc(1300, 100);
  grid.DrawHeader(&dc);
  const auto texts = dc.Find("DrawText");
  const auto find = [&](const char16_t* text) {
    std::vector<CRect> rects;
    for (const CDrawRecord& r : texts) {
      if (r.text == text) rects.push_back(r.rect);
    }
    return rects;
  };
  const auto left = [&](int column) { return grid.HeaderItemRect(*grid.GetColumn(column)).left; };
  const auto right = [&](int column) { return grid.HeaderItemRect(*grid.GetColumn(column)).right; };
  // "DDX" heads columns 9 to 13 and again the two columns 22 and 23.
  const std::vector<CRect> ddx = find(u"DDX");
  ASSERT_GE(ddx.size(), 1u);
  EXPECT_EQ(ddx[0], CRect(left(9), 0, right(13), 25));
  EXPECT_EQ(find(u"涨跌幅%"), (std::vector<CRect>{CRect(left(3), 0, right(6), 25)}));
  // A column of one level has its title over the whole height; a group column below.
  EXPECT_EQ(find(u"No"), (std::vector<CRect>{CRect(left(0), 0, right(0), 50)}));
  // The sorted column's title moves 12 pixels left for the mark, drawn after it.
  bool moved = false;
  for (const CRect& r : find(u"当日")) moved |= r == CRect(left(9) - 12, 25, right(9) - 12, 50);
  EXPECT_TRUE(moved);
  EXPECT_FALSE(dc.Find("FillRgn").empty()) << "no sort arrow";
}

TEST_F(RankingDialogsTest, ALargerGridAsksAgainAndReopeningAsksForTheSamePage) {
  OpenDdx();
  CStock_DDXpm_ListCtrl& list = ddx.m_wndList;
  ClickHeader(list, kDdxColumn);
  const int rows = list.PageSize();
  ASSERT_TRUE(GridShows(list, DdxCodes(8, false, 0, rows)));

  // A smaller dialog asks nothing; a larger one asks again with the larger page.
  size_t before = Asked(kDdxPage).size();
  CRect window;
  ddx.GetWindowRect(&window);
  ddx.SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - 100, SWP_NOMOVE | SWP_NOZORDER);
  vt::test::PumpPending();
  EXPECT_EQ(Asked(kDdxPage).size(), before);
  ddx.SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + 100, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(AskedAtLeast(kDdxPage, before + 1));
  EXPECT_GT(Asked(kDdxPage).back().Count, rows);
  EXPECT_EQ(Asked(kDdxPage).back().SortCode, 8);

  // Closed with Escape and opened again: the same order and first row are asked.
  MSG escape{};
  escape.hwnd = list.m_hWnd;
  escape.message = WM_KEYDOWN;
  escape.wParam = VK_ESCAPE;
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(&escape));
  EXPECT_FALSE(::IsWindow(ddx.m_hWnd));
  before = Asked(kDdxPage).size();
  ShowRankingDialog(ddx, u"DDX排名", RECT{0, 0, 1300, 700}, &host);
  ASSERT_TRUE(AskedAtLeast(kDdxPage, before + 1));
  EXPECT_EQ(Asked(kDdxPage)[before].SortCode, 8);
  EXPECT_FALSE(Asked(kDdxPage)[before].Ascending);
  EXPECT_EQ(Asked(kDdxPage)[before].Start, 0);
  EXPECT_EQ(ddx.m_wndList.m_layout.nSortColumn, kDdxColumn);
}

// ---------------------------------------------------------------- diagnosis

TEST_F(RankingDialogsTest, TheDiagnosisRankingShowsScoresAndReSortsByAClickedFacet) {
  ShowRankingDialog(nxzg, u"  股博士分析排名", RECT{0, 0, 1024, 700}, &host);
  CTHS_NXZG_PM_SpecialList& list = nxzg.m_wndList;
  ASSERT_TRUE(vt::test::PumpUntil([&] { return list.Container() != nullptr && list.Container()->GetRowCount() > 0; }));
  auto asked = Asked(kNxzgPage);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].SortCode, 5);
  EXPECT_EQ(asked[0].Count, 35);
  int32_t following = 0;
  const auto expected = server->Data().DiagnosisPage(5, false, 0, 35, following);
  ASSERT_EQ(list.Container()->GetRowCount(), static_cast<int>(expected.size()));
  EXPECT_EQ(list.Container()->m_rows[0]->m_record.StockID, expected[0].StockID);
  EXPECT_EQ(list.m_paging.m_nCount, following);
  vt::test::RenderToPng(nxzg, "ranking_diagnosis");

  // "资金面诊断" asks ZDType 1 from the first row, and its title shows in brackets in yellow;
  // a second click on it asks nothing.
  list.Invalidate(FALSE);
  list.UpdateWindow();
  const CRect header = list.GetHeaderRect(0);
  const CPoint capital = CTHS_NXZG_PM_Column::GetColumnRect(header, 4).CenterPoint();
  vt::test::Click(list, capital);
  EXPECT_EQ(list.Container()->GetRowCount(), 0) << "the rows go at once";
  ASSERT_TRUE(AskedAtLeast(kNxzgPage, 2));
  vt::test::Click(list, capital);
  vt::test::Click(list, CTHS_NXZG_PM_Column::GetColumnRect(header, 1).CenterPoint());
  ASSERT_TRUE(vt::test::PumpUntil([&] { return list.Container()->GetRowCount() > 0; }));
  asked = Asked(kNxzgPage);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].SortCode, 1);
  EXPECT_EQ(asked[1].Start, 0);
  EXPECT_FALSE(asked[1].Ascending);
  CRecordingDC dc(1024, 40);
  auto* column = dynamic_cast<CTHS_NXZG_PM_Column*>(list.m_spColumn.get());
  ASSERT_NE(column, nullptr);
  column->OnDrawHeader(&dc, list.Container(), CRect(0, 0, 1020, 20));
  bool bracketed = false;
  for (const CDrawRecord& r : dc.Find("DrawText")) {
    if (r.text == u"[资金面诊断]") bracketed = r.textColor == RGB(255, 255, 0);
  }
  EXPECT_TRUE(bracketed);
}

// The order outlives the window: opened again, the list asks for the kept facet, its header
// highlights that facet, and a click on "综合诊断" ranks by the overall score again.
TEST_F(RankingDialogsTest, AReopenedDiagnosisRankingHighlightsItsKeptOrderAndSortsBackByTheOverallScore) {
  CTHS_NXZG_PM_SpecialList& list = nxzg.m_wndList;
  const auto open = [&](size_t asks) {
    ShowRankingDialog(nxzg, u"  股博士分析排名", RECT{0, 0, 1024, 700}, &host);
    ASSERT_TRUE(AskedAtLeast(kNxzgPage, asks));
    ASSERT_TRUE(vt::test::PumpUntil([&] { return list.Container() != nullptr && list.Container()->GetRowCount() > 0; }));
    list.Invalidate(FALSE);
    list.UpdateWindow();
  };
  const auto highlighted = [&] {
    CRecordingDC dc(1024, 40);
    auto* column = dynamic_cast<CTHS_NXZG_PM_Column*>(list.m_spColumn.get());
    if (column != nullptr) column->OnDrawHeader(&dc, list.Container(), CRect(0, 0, 1020, 20));
    for (const CDrawRecord& r : dc.Find("DrawText")) {
      if (r.textColor == RGB(255, 255, 0)) return r.text;
    }
    return CXStringT();
  };
  const auto click = [&](int column) {
    vt::test::Click(list, CTHS_NXZG_PM_Column::GetColumnRect(list.GetHeaderRect(0), column).CenterPoint());
  };
  open(1);
  click(4);
  ASSERT_TRUE(AskedAtLeast(kNxzgPage, 2));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return list.Container()->GetRowCount() > 0; }));
  nxzg.SendMessage(WM_CLOSE);
  ASSERT_FALSE(::IsWindow(nxzg.m_hWnd));

  open(3);
  EXPECT_EQ(Asked(kNxzgPage)[2].SortCode, 1);
  EXPECT_EQ(highlighted(), u"[资金面诊断]");
  vt::test::RenderToPng(nxzg, "ranking_diagnosis_reopened");
  click(2);
  ASSERT_TRUE(AskedAtLeast(kNxzgPage, 4));
  EXPECT_EQ(Asked(kNxzgPage)[3].SortCode, 5);
  EXPECT_EQ(Asked(kNxzgPage)[3].Start, 0);
  EXPECT_EQ(highlighted(), u"[综合诊断]");
}

TEST_F(RankingDialogsTest, DiagnosisRowsColourWatchedNamesAndDrawOnlyWholeColumns) {
  const int32_t stock = plusfeed_test::Market().StockId(plusfeed_test::ListedStock(1));
  CTHS_NXZG_PM_Row row;
  row.m_record.StockID = stock;
  row.m_record.m_fZhpfval = 7.26f;
  row.m_strCode = CodeOf(stock);
  row.m_strName = u"名称";
  const auto draw = [&](const CRect& rect) {
    auto dc = std::make_unique<CRecordingDC>(1100, 30);
    row.OnDrawRow(dc.get(), nullptr, 0, rect, true, false);
    return dc;
  };
  const auto colourOf = [](const CRecordingDC& dc, const CXStringT& text) {
    for (const CDrawRecord& r : dc.Find("DrawText")) {
      if (r.text == text) return r.textColor;
    }
    return static_cast<COLORREF>(-1);
  };
  EXPECT_EQ(colourOf(*draw(CRect(3, 0, 1000, 20)), u"名称"), RGB(255, 255, 0));
  EXPECT_EQ(colourOf(*draw(CRect(3, 0, 1000, 20)), u"7.3"), RGB(255, 255, 255));
  CCustomChoiceMemoryDb::AddDirectory(u"自选");
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"自选", stock, true));
  EXPECT_EQ(colourOf(*draw(CRect(3, 0, 1000, 20)), u"名称"), RGB(255, 0, 255));
  // A window 330 wide holds the code, the name and one score.
  EXPECT_EQ(draw(CRect(3, 0, 333, 20))->Find("DrawText").size(), 3u);
  // A code of five characters or fewer draws nothing.
  row.m_strCode = u"60000";
  EXPECT_TRUE(draw(CRect(3, 0, 1000, 20))->Find("DrawText").empty());
}

// ---------------------------------------------------------------- institution attention

TEST_F(RankingDialogsTest, EachAttentionPaneAsksForItsOwnReportTypeWhenFirstShown) {
  ShowRankingDialog(sdfx, u"  机构关注", RECT{0, 0, 1200, 700}, &host);
  ASSERT_TRUE(::IsWindow(sdfx.m_hWnd));
  CStock_UPCHINA_SDFX_SpecialList& first = sdfx.Pane(0).m_wndList;
  ASSERT_TRUE(vt::test::PumpUntil([&] { return first.Container() != nullptr && first.Container()->GetRowCount() > 0; }));
  auto asked = Asked(kSdfxPage);
  ASSERT_EQ(asked.size(), 1u) << "only the pane shown first asks";
  EXPECT_EQ(asked[0].SortCode, 0);
  const varnholt::tag_VARNHOLT_SDFX_PAGE_STRUCT page = server->Data().SdfxPage(0, 0, asked[0].Count);
  EXPECT_EQ(first.Column()->m_titles, page.FieldInfo);
  EXPECT_EQ(first.Container()->m_rows[0]->m_cells, page.Rows[0].Cells);
  EXPECT_EQ(first.m_paging.m_nCount, page.Count);
  for (int t = 1; t < kSdfxReportTypes; ++t) EXPECT_EQ(sdfx.Pane(t).m_hWnd, 0) << t;
  vt::test::RenderToPng(sdfx, "ranking_attention");

  // Showing the third pane asks once for its type from the first row; the first pane keeps
  // its rows, as the page of another type is not its own.
  const int rows = first.Container()->GetRowCount();
  sdfx.m_spManager->ShowPane(3);
  ASSERT_TRUE(AskedAtLeast(kSdfxPage, 2));
  CStock_UPCHINA_SDFX_SpecialList& third = sdfx.Pane(2).m_wndList;
  ASSERT_TRUE(vt::test::PumpUntil([&] { return third.Container() != nullptr && third.Container()->GetRowCount() > 0; }));
  asked = Asked(kSdfxPage);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].SortCode, 2);
  EXPECT_EQ(asked[1].Start, 0);
  EXPECT_EQ(first.Container()->GetRowCount(), rows);
  EXPECT_EQ(first.Column()->m_titles, page.FieldInfo);
  vt::test::RenderToPng(sdfx, "ranking_attention_third");
}

TEST_F(RankingDialogsTest, AttentionHeadersDrawAGroupCaptionOnceOverItsColumns) {
  CStock_UPCHINA_SDFX_Column column(0, {u"代码", u"评级|最新", u"评级|上次", u"目标|价", u"收盘价"});
  CRecordingDC dc(900, 60);
  CStock_UPCHINA_SDFX_Container container(0);
  column.OnDrawHeader(&dc, &container, CRect(2, 0, 900, 40));
  std::vector<std::pair<CXStringT, CRect>> texts;
  for (const CDrawRecord& r : dc.Find("DrawText")) texts.emplace_back(r.text, r.rect);
  // Widths of type 0: 80, 100, 100, 150, 150.
  const std::vector<std::pair<CXStringT, CRect>> expected = {
      {u"代码", CRect(0, 0, 80, 40)},     {u"最新", CRect(80, 20, 180, 40)}, {u"上次", CRect(180, 20, 280, 40)},
      {u"评级", CRect(80, 0, 280, 20)},   {u"价", CRect(280, 20, 430, 40)},  {u"目标", CRect(280, 0, 430, 20)},
      {u"收盘价", CRect(430, 0, 580, 40)},
  };
  EXPECT_EQ(texts, expected);
  // A group alone is framed whole; the others below their caption.
  std::vector<CRect> frames;
  for (const CDrawRecord& r : dc.Find("FrameRect")) frames.push_back(r.rect);
  EXPECT_EQ(frames, (std::vector<CRect>{CRect(0, 0, 80, 40), CRect(80, 20, 180, 40), CRect(180, 20, 280, 40),
                                        CRect(280, 0, 430, 40), CRect(430, 0, 580, 40)}));
  // Type 4 has 20-pixel headers: a two-level title gets 10-pixel halves.
  EXPECT_EQ(CStock_UPCHINA_SDFX_Container(4).GetHeaderHeight(), 20);
  EXPECT_EQ(CStock_UPCHINA_SDFX_Container(6).GetHeaderHeight(), 40);
  EXPECT_EQ(CStock_UPCHINA_SDFX_Column::ColumnWidth(1, 2), 200);
  EXPECT_EQ(CStock_UPCHINA_SDFX_Column::ColumnWidth(1, 8), 80) << "past the type's widths";
  EXPECT_EQ(CStock_UPCHINA_SDFX_Column::ColumnWidth(9, 0), 80) << "an unknown type";
}

// A server's page may name any number of columns: the header draws those up to its right
// edge, and a page keeps at most kMaxSdfxColumns titles and cells.
TEST_F(RankingDialogsTest, AnAttentionPageKeepsItsColumnsWithinBounds) {
  std::vector<CXStringT> titles;
  for (int i = 0; i < 5000; ++i) titles.push_back(i % 3 == 0 ? CXStringT(u"单列") : CXStringT(u"组|列"));
  CStock_UPCHINA_SDFX_Column column(0, titles);
  CRecordingDC dc(900, 60);
  CStock_UPCHINA_SDFX_Container container(0);
  column.OnDrawHeader(&dc, &container, CRect(0, 0, 900, 40));
  const std::vector<CDrawRecord> texts = dc.Find("DrawText");
  ASSERT_FALSE(texts.empty());
  EXPECT_LT(texts.size(), 20u) << "only the columns that begin inside the band";
  for (const CDrawRecord& r : texts) EXPECT_LT(r.rect.left, 900);

  CStock_UPCHINA_SDFX_SpecialList list(1);
  UPCHINA_SDFX_REPORT_PAGE page;
  page.second.ReportType = 1;
  page.second.FieldInfo = titles;
  SdfxReportRow row;
  row.StockID = plusfeed_test::Market().StockId(plusfeed_test::ListedStock(0));
  row.RecordVector = titles;
  page.second.DataInfo.push_back(row);
  list.TakePage(page);
  ASSERT_NE(list.Column(), nullptr);
  EXPECT_EQ(list.Column()->m_titles.size(), kMaxSdfxColumns);
  ASSERT_EQ(list.Container()->GetRowCount(), 1);
  EXPECT_EQ(list.Container()->m_rows[0]->m_cells.size(), kMaxSdfxColumns);
}

// ---------------------------------------------------------------- earnings

TEST_F(RankingDialogsTest, TheEarningsRankingShowsOneRowPerPeriodAndReSortsDescending) {
  ShowRankingDialog(yjdq, u"股市业绩排名", RECT{0, 0, 1300, 700}, &host);
  CStock_Yjdq_ListCtrl& list = yjdq.m_wndList;
  ASSERT_TRUE(vt::test::PumpUntil([&] { return list.Container() != nullptr && list.Container()->GetRowCount() > 0; }));
  ASSERT_EQ(Asked(kYjdqPage).size(), 1u);
  EXPECT_EQ(Asked(kYjdqPage)[0].SortCode, 0);
  vt::test::RenderToPng(yjdq, "ranking_earnings");

  // "截止日期" is the order already: nothing; "每股收益" asks ColumnType 2 from the first row.
  list.Invalidate(FALSE);
  list.UpdateWindow();
  const CRect header = list.GetHeaderRect(0);
  const auto column = [&](int i) {
    return CStock_Yjdq_ListColumn::GetColumnRect(header, i, list.Container()->ColumnWidths()).CenterPoint();
  };
  vt::test::Click(list, column(3));
  vt::test::Click(list, column(2));
  vt::test::PumpPending();
  EXPECT_EQ(Asked(kYjdqPage).size(), 1u);
  vt::test::Click(list, column(4));
  ASSERT_TRUE(AskedAtLeast(kYjdqPage, 2));
  EXPECT_EQ(Asked(kYjdqPage)[1].SortCode, 2);
  EXPECT_EQ(Asked(kYjdqPage)[1].Start, 0);
  EXPECT_FALSE(Asked(kYjdqPage)[1].Ascending);

  // A page of three stocks with 4, 1 and 2 periods: 7 rows, each with its stock's rank.
  std::vector<tag_YJDQ_STRUCT> records(3);
  const int periods[] = {4, 1, 2};
  for (int i = 0; i < 3; ++i) {
    records[i].StockID = plusfeed_test::Market().StockId(plusfeed_test::ListedStock(i));
    records[i].pMarket = CMarketMemoryDb::GetMarketFromStockID(records[i].StockID);
    records[i].No = 11 + i;
    records[i].ItemVector.resize(static_cast<size_t>(periods[i]));
  }
  ASSERT_TRUE(vt::test::PumpUntil([&] { return list.m_paging.m_nCount != 0 || list.Container()->GetRowCount() > 0; }));
  list.SendMessage(StockMessage(SMT_UpdateExtendServer_DFCF_YjdqSort), reinterpret_cast<WPARAM>(&records), 9);
  ASSERT_EQ(list.Container()->GetRowCount(), 7);
  EXPECT_EQ(list.m_paging.m_nCount, 9);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(list.Container()->m_rows[static_cast<size_t>(r)]->m_nNo, 11);
  EXPECT_EQ(list.Container()->m_rows[4]->m_nNo, 12);
  EXPECT_EQ(list.Container()->m_rows[6]->m_strCode, CodeOf(records[2].StockID));
}

TEST_F(RankingDialogsTest, EarningsColumnsShareSpareWidthAndCellsShowTheirFigures) {
  // 1370 wide: every column grows by 10; narrower than 1180 they keep their widths.
  EXPECT_EQ(CStock_Yjdq_ListColumn::TotalWidth(), 1180);
  EXPECT_EQ(CStock_Yjdq_ListColumn::GetColumnRect(CRect(0, 0, 1370, 20), 0), CRect(0, 0, 30, 20));
  EXPECT_EQ(CStock_Yjdq_ListColumn::GetColumnRect(CRect(0, 0, 1370, 20), 18), CRect(1310, 0, 1370, 20));
  EXPECT_EQ(CStock_Yjdq_ListColumn::GetColumnRect(CRect(5, 0, 900, 20), 2), CRect(85, 0, 165, 20));

  CStock_Yjdq_ListRow row;
  row.m_nNo = 3;
  row.m_item.fMgsy = 0.2345f;
  row.m_item.f_YYSR_Yysr = 2000000.0f;
  row.m_item.f_JLR_Jlr = 999999.0f;
  row.m_item.fXsmll = -4.5f;
  row.m_item.Jzrq = u"2025-12-31";
  CRecordingDC dc(1300, 30);
  row.OnDrawRow(&dc, nullptr, 0, CRect(0, 0, 1180, 20), true, false);
  std::vector<std::pair<CXStringT, COLORREF>> texts;
  for (const CDrawRecord& r : dc.Find("DrawText")) texts.emplace_back(r.text, r.textColor);
  const auto has = [&](const char16_t* text, COLORREF colour) {
    return std::find(texts.begin(), texts.end(), std::make_pair(CXStringT(text), colour)) != texts.end();
  };
  EXPECT_TRUE(has(u"3", RGB(100, 0, 0)));
  EXPECT_TRUE(has(u"0.2345", RaiseTextColor));
  EXPECT_TRUE(has(u"2025-12-31", RGB(192, 192, 192)));
  // The amounts: over a million in ten-thousands; the row keeps the figure as sent, so a
  // larger amount stays larger.
  EXPECT_TRUE(has(u"200万", RGB(192, 192, 0)));
  EXPECT_TRUE(has(u"999,999", RGB(192, 192, 0)));
  EXPECT_GT(row.m_item.f_YYSR_Yysr, row.m_item.f_JLR_Jlr);
  EXPECT_TRUE(has(u"-4.50%", FallTextColor));

  int dashes = 0;
  for (const auto& [text, colour] : texts) dashes += text == u"--";
  EXPECT_EQ(dashes, 9) << "every zero figure shows two dashes";
}

// The columns take the width their texts need (the period's date, the dividend plan) from
// the spare width, or from the columns with room to spare when the dialog is narrower; no
// text is cut by its cell or runs into the next.
TEST_F(RankingDialogsTest, EarningsColumnsFitTheirDatesAndDividendPlans) {
  ShowRankingDialog(yjdq, u"股市业绩排名", RECT{0, 0, 1300, 700}, &host);
  CStock_Yjdq_ListCtrl& list = yjdq.m_wndList;
  ASSERT_TRUE(vt::test::PumpUntil([&] { return list.Container() != nullptr && list.Container()->GetRowCount() > 0; }));
  bool dividends = false;
  for (const auto& row : list.Container()->m_rows) dividends |= row->m_item.Lrfp.size() >= 8;
  ASSERT_TRUE(dividends) << "the page has no long dividend plan to show";
  for (const int width : {1300, 1024}) {
    yjdq.MoveWindow(0, 0, width, 700);
    CWindowDrawRecorder recorder(list, true);
    list.Invalidate(FALSE);
    list.UpdateWindow();
    vt::test::PumpPending();
    const std::vector<std::string> faults = TextCollisions(recorder.Records());
    EXPECT_TRUE(faults.empty()) << width << ": " << faults.front();
    int dates = 0;
    for (const CDrawRecord& text : recorder.Find("DrawText")) {
      if (text.text.size() == 10 && text.text[4] == u'-') {
        ++dates;
        EXPECT_EQ(text.shown, text.text);
      }
    }
    EXPECT_GT(dates, 0) << width;
    vt::test::RenderToPng(yjdq, "ranking_earnings_" + std::to_string(width));
  }
}

// ---------------------------------------------------------------- all four

TEST_F(RankingDialogsTest, TheDdxScrollBarMovesTheColumnsAfterTheFirstThree) {
  OpenDdx();
  CStock_DDXpm_ListCtrl& list = ddx.m_wndList;
  const auto left = [&](int column) { return list.HeaderItemRect(*list.GetColumn(column)).left; };
  std::vector<CRect> frozen;
  for (int c = 0; c < 3; ++c) frozen.push_back(list.HeaderItemRect(*list.GetColumn(c)));
  const int fourth = left(3);
  // Two steps to the right by the dialog's own bar: 涨跌幅 3日 (column 5) stands where
  // 当日 (column 3) stood, the first three stay, and the bar shows the new position.
  ddx.m_wndScrollBar.DoScroll(SB_LINERIGHT, 0);
  ddx.m_wndScrollBar.DoScroll(SB_LINERIGHT, 0);
  EXPECT_EQ(list.m_layout.nFirstScrolledColumn, 2);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(list.HeaderItemRect(*list.GetColumn(c)), frozen[static_cast<size_t>(c)]) << c;
  EXPECT_EQ(left(5), fourth);
  EXPECT_EQ(ddx.m_wndScrollBar.GetScrollPos(), 2);
  // A dragged thumb goes where it is let go; the first three stay still.
  ddx.m_wndScrollBar.DoScroll(SB_THUMBPOSITION, 6);
  EXPECT_EQ(list.m_layout.nFirstScrolledColumn, 6);
  EXPECT_EQ(left(9), fourth);
  EXPECT_EQ(list.HeaderItemRect(*list.GetColumn(2)), frozen[2]);
  vt::test::RenderToPng(ddx, "ranking_ddx_scrolled");
}

TEST_F(RankingDialogsTest, EscapeClosesEachRankingAndIsKeptFromTheProgram) {
  const struct {
    CStockDialogBase* dialog;
    CWnd* child;
    const char16_t* caption;
    RECT rect;
  } rankings[] = {{&ddx, &ddx.m_wndList, u"DDX排名", RECT{0, 0, 1300, 700}},
                  {&nxzg, &nxzg.m_wndList, u"  股博士分析排名", RECT{0, 0, 1024, 700}},
                  {&sdfx, nullptr, u"  机构关注", RECT{0, 0, 1200, 700}},
                  {&yjdq, &yjdq.m_wndList, u"股市业绩排名", RECT{0, 0, 1300, 700}}};
  for (const auto& r : rankings) {
    SCOPED_TRACE(ToUtf8(CXStringT(r.caption)));
    ShowRankingDialog(*r.dialog, r.caption, r.rect, &host);
    ASSERT_TRUE(::IsWindow(r.dialog->m_hWnd));
    CRelayhub::SetIsLockDialogEscape(false);
    MSG escape{};
    escape.hwnd = r.child != nullptr ? r.child->m_hWnd : sdfx.Pane(0).m_wndList.m_hWnd;
    escape.message = WM_KEYDOWN;
    escape.wParam = VK_ESCAPE;
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(&escape)) << "the key is taken";
    vt::test::PumpPending();
    EXPECT_FALSE(::IsWindow(r.dialog->m_hWnd));
    EXPECT_EQ(HookSection().bLockDialogEscape, 1) << "the program's Escape does not follow";
  }
  CRelayhub::SetIsLockDialogEscape(false);
}

TEST_F(RankingDialogsTest, ADoubleClickedRowSelectsItsStockAndShowsItsIntradayPage) {
  ShowRankingDialog(nxzg, u"  股博士分析排名", RECT{0, 0, 1024, 700}, &host);
  ShowRankingDialog(sdfx, u"  机构关注", RECT{0, 0, 1200, 700}, &host);
  ShowRankingDialog(yjdq, u"股市业绩排名", RECT{0, 0, 1300, 700}, &host);
  CStock_UPCHINA_SDFX_SpecialList& attention = sdfx.Pane(0).m_wndList;
  // Each list with the stock of its first row, which a test may change.
  const struct {
    CSpecialListCtrl* list;
    std::function<int32_t&()> firstStock;
  } lists[] = {{&nxzg.m_wndList, [&]() -> int32_t& { return nxzg.m_wndList.Container()->m_rows[0]->m_record.StockID; }},
               {&attention, [&]() -> int32_t& { return attention.Container()->m_rows[0]->m_nStockID; }},
               {&yjdq.m_wndList, [&]() -> int32_t& { return yjdq.m_wndList.Container()->m_rows[0]->m_nStockID; }}};
  for (const auto& l : lists) {
    ASSERT_TRUE(vt::test::PumpUntil([&] {
      return l.list->GetDataContainer() != nullptr && l.list->GetDataContainer()->GetRowCount() > 0;
    }));
  }
  const int32_t other = plusfeed_test::Market().StockId(plusfeed_test::ListedStock(5));
  for (size_t i = 0; i < std::size(lists); ++i) {
    SCOPED_TRACE(i);
    const auto& l = lists[i];
    widget_test::HubListener hub({SMT_SelectStock, SMT_SwitchToFstPage});
    CDataCacheEngine::SelectStock(other, false, false);
    const int32_t stock = l.firstStock();
    ASSERT_NE(stock, other);
    widget_test::DoubleClickRow(*l.list, 0);
    EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), stock);
    std::vector<UINT> types;
    for (const widget_test::HubSeen& seen : hub.Take()) types.push_back(seen.type);
    EXPECT_EQ(types, (std::vector<UINT>{SMT_SwitchToFstPage, SMT_SelectStock}));

    // A stock that left the market since the page came: nothing happens.
    l.firstStock() = 123456789;
    CDataCacheEngine::SelectStock(other, false, false);
    hub.Take();
    widget_test::DoubleClickRow(*l.list, 0);
    EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), other);
    EXPECT_TRUE(hub.Take().empty());
  }
}

// The quote feed renames a stock on its own thread while the three rankings take pages
// that name it: each name is copied whole, under the market store's lock (the
// ThreadSanitizer build checks that no copy races the rename).
TEST_F(RankingDialogsTest, NamesAreCopiedWholeWhileTheFeedRenamesAStock) {
  ASSERT_TRUE(grid.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 400),
                            &host, 98));
  CTHS_NXZG_PM_SpecialList diagnosis;
  CStock_Yjdq_ListCtrl earnings;
  const int32_t stock = plusfeed_test::Market().StockId(plusfeed_test::ListedStock(0));
  tag_STOCK_MARKET_STRUCT record;
  {
    auto lock = CMarketMemoryDb::ReadLock();
    const tag_STOCK_MARKET_STRUCT* market = CMarketMemoryDb::GetMarketFromStockID(stock);
    ASSERT_NE(market, nullptr);
    record = *market;
  }
  const CXStringT names[] = {u"更名前", u"更名后的一个很长的股票名称"};
  tag_DDX_INFO ddxRecord;
  ddxRecord.StockID = stock;
  ddxRecord.pMarket = CMarketMemoryDb::GetMarketFromStockID(stock);
  const std::vector<const tag_DDX_INFO*> ddxPage = {&ddxRecord};
  THS_NXZG_SORT_PAGE diagnosisPage;
  diagnosisPage.first = 1;
  diagnosisPage.second.resize(1);
  diagnosisPage.second[0].StockID = stock;
  std::vector<tag_YJDQ_STRUCT> earningsPage(1);
  earningsPage[0].StockID = stock;
  earningsPage[0].pMarket = ddxRecord.pMarket;
  earningsPage[0].ItemVector.resize(1);

  const store_test::CRenamingFeed feed(record, names[0], names[1]);
  const auto known = [&feed](const CXStringT& name) { return feed.Known(name); };
  for (int pass = 0; pass < 200; ++pass) {
    grid.TakePage(ddxPage, 1);
    diagnosis.TakePage(diagnosisPage);
    earnings.TakePage(earningsPage, 1);
    ASSERT_EQ(grid.GetRowCount(), 1);
    EXPECT_TRUE(known(grid.m_rows.rows.front()->cells[2]->GetText()));
    ASSERT_EQ(diagnosis.Container()->GetRowCount(), 1);
    EXPECT_TRUE(known(diagnosis.Container()->m_rows[0]->m_strName));
    ASSERT_EQ(earnings.Container()->GetRowCount(), 1);
    EXPECT_TRUE(known(earnings.Container()->m_rows[0]->m_strName));
  }
}

}  // namespace rankingdialogstest
