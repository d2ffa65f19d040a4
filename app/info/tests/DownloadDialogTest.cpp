// The history download dialog over the simulated market: how it opens, the start of the
// day-bar range, the class chooser, and runs on the worker: the day files written, the
// progress cells' counts and states, failures counted and shown, the unsupported items
// marked, a stop request taking effect after the stock under way, and the dialog refusing to
// close while a run goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "app/info/analysis/DownloadDialog.h"
#include "app/info/tests/InfoTestSupport.h"
#include "standins/quotewire/TDXSocket.h"
#include "platform/core/Encoding.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/klfile/StockDbKL.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A source that records its requests in order and can fail or act on chosen ones.
struct FakeSource {
  std::mutex lock;
  std::vector<std::pair<int, int>> asked;  // (item, stock id)
  std::set<int> failing;                   // stock ids whose requests fail
  std::function<void(int item, size_t count)> onAsk;

  bool Ask(int item, int stockId, tag_KLINE_STRUCT::BaseVector& bars) {
    size_t count = 0;
    {
      std::lock_guard<std::mutex> guard(lock);
      asked.emplace_back(item, stockId);
      count = asked.size();
    }
    if (onAsk) onAsk(item, count);
    if (failing.count(stockId) != 0) return false;
    tag_KLINE_STRUCT::KLBaseType bar;
    bar.m_Time = CAdvDateTime(2026, 2, 27, item == 1 ? 0 : 10, 0, 0);
    bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = 10;
    bars.push_back(bar);
    return true;
  }
  tag_TDX_DOWNLOAD_SOURCE_STRUCT Source() {
    tag_TDX_DOWNLOAD_SOURCE_STRUCT source;
    source.AskDay = [this](int id, CAdvDateTime, tag_KLINE_STRUCT::BaseVector& bars) { return Ask(1, id, bars); };
    source.AskMin5 = [this](int id, tag_KLINE_STRUCT::BaseVector& bars) { return Ask(2, id, bars); };
    return source;
  }
};

class DownloadDialogTest : public info_test::InfoFixture {
 protected:
  void SetUp() override {
    InfoFixture::SetUp();
    for (const char* folder : {"/Data/Day", "/Data/Min5"}) fs::create_directories(vt::test::HomeDir() + folder);
  }

  static std::vector<int> Listed(int count) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(info_test::ListedId(i));
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  static std::string DayFile(int stockId) { return vt::test::HomeDir() + "/Data/Day/" + std::to_string(stockId) + ".day"; }
  // Checks or unchecks item n (1 to 4) as a click on its box does.
  static void Check(CTDX_Download_ListCtrl& list, int n, bool on) {
    CItemInfo* info = list.GetNodeOfRow(n)->GetItemInfo();
    info->SetCheck(on ? TRUE : FALSE);
    list.SetCheck(n, on ? TRUE : FALSE);
  }
  static std::vector<int> States(const CTDX_Download_ListCtrl& list) {
    std::vector<int> states;
    for (int i = 0; i <= CTDX_Download_ListCtrl::kItemCount; ++i) states.push_back(list.GetCell(i).m_nState);
    return states;
  }
  static void Press(CDialog& dialog, UINT id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  static CXStringT Caption(CWnd& wnd) {
    CXStringT text;
    wnd.GetWindowText(text);
    return text;
  }
};

TEST_F(DownloadDialogTest, ItOpensOnADate30DaysBackWithTheShareClassesCheckedAndTheChooserFoldedIn) {
  CTDX_Download_Dialog dialog(&host);
  const int result = vt::test::RunModal(dialog, [&] {
    EXPECT_EQ(CTDX_Download_Dialog::GetOpen(), &dialog);
    EXPECT_EQ(dialog.m_nStartChoice, 3);
    EXPECT_EQ(dialog.GetStartTime(), CAdvDateTime(CAdvDateTime::Now().GetTime() - 2'592'000).GetDate());
    EXPECT_EQ(dialog.m_list.GetItemText(1, 1), CXStringT(u"下载时间段内的日线数据"));
    EXPECT_EQ(dialog.m_list.GetItemCount(), 5);
    // The chooser: every stock type the market has, the two A-share classes checked (the
    // small-and-medium class is not: its useful name is written with other brackets).
    CTDX_Download_Stock_Classify_ListCtrl& classes = dialog.m_classList;
    ASSERT_GT(classes.GetItemCount(), 1);
    for (int item = 0; item < classes.GetItemCount(); ++item) {
      const int type = static_cast<int>(classes.GetItemData(item));
      CXStringT text;
      text.Format(u"%s [%d]", StockTypeName[type], static_cast<int>(CMarketMemoryDb::GetStockCountByStockType(type)));
      EXPECT_EQ(classes.GetItemText(item, 0), text);
      EXPECT_EQ(classes.GetCheck(item) != FALSE, type == 2 || type == 14) << type;
    }
    // Folded in: the window ends just below the buttons; the fold button lets it out.
    CRect client, fold;
    dialog.GetClientRect(&client);
    dialog.m_foldButton.GetWindowRect(&fold);
    dialog.ScreenToClient(&fold);
    EXPECT_LE(client.bottom - fold.bottom, 4);
    vt::test::RenderToPng(dialog, "download_dialog");
    Press(dialog, CTDX_Download_Dialog::IDC_FOLD);
    EXPECT_EQ(Caption(dialog.m_foldButton), CXStringT(u"股票范围设定<<"));
    CRect unfolded;
    dialog.GetClientRect(&unfolded);
    EXPECT_EQ(unfolded.Height(), client.Height() + dialog.m_nFoldHeight);
    CRect chooser;
    dialog.m_classList.GetWindowRect(&chooser);
    dialog.ScreenToClient(&chooser);
    EXPECT_LE(chooser.bottom, unfolded.bottom) << "the class chooser shows whole";
    EXPECT_TRUE(dialog.m_classList.IsWindowVisible());
    vt::test::RenderToPng(dialog, "download_dialog_unfolded");
    Press(dialog, CTDX_Download_Dialog::IDC_FOLD);
    CRect folded;
    dialog.GetClientRect(&folded);
    EXPECT_EQ(folded, client) << "folded in again, as it opened";

    // The start choices describe the day-bar item.
    const struct {
      UINT button;
      const char16_t* text;
      int choice;
    } choices[] = {{CTDX_Download_Dialog::IDC_START_ALL, u"自发行日开始到今日的所有日线数据", 0},
                   {CTDX_Download_Dialog::IDC_START_TWO_YEARS, u"下载近两年的所有日线数据", 1},
                   {CTDX_Download_Dialog::IDC_START_ONE_YEAR, u"下载近一年的所有日线数据", 2}};
    for (const auto& c : choices) {
      vt::test::Click(*dialog.GetDlgItem(static_cast<int>(c.button)), CPoint(4, 4));
      EXPECT_EQ(dialog.m_list.GetItemText(1, 1), CXStringT(c.text));
      ASSERT_TRUE(dialog.UpdateData(TRUE));
      EXPECT_EQ(dialog.m_nStartChoice, c.choice);
    }
    Press(dialog, CTDX_Download_Dialog::IDC_EXIT);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(CTDX_Download_Dialog::GetOpen(), nullptr);
}

TEST_F(DownloadDialogTest, TheStartOfTheDayBarRangeFollowsTheChoice) {
  CTDX_Download_Dialog dialog;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  ASSERT_TRUE(CAdvDateTime::Now().GetParts(year, month, day, hour, minute, second));
  dialog.m_tPickerTime = CAdvDateTime(2024, 5, 17, 13, 45, 0);
  const CAdvDateTime expected[] = {CAdvDateTime(1991, 1, 1), CAdvDateTime(year - 2, month, day),
                                   CAdvDateTime(year - 1, month, day), CAdvDateTime(2024, 5, 17)};
  for (int choice = 0; choice < 4; ++choice) {
    dialog.m_nStartChoice = choice;
    EXPECT_EQ(dialog.GetStartTime(), expected[choice]) << choice;
  }
}

TEST_F(DownloadDialogTest, APickerDateAfterTodayIsRefusedAndNothingStarts) {
  CTDX_Download_Dialog dialog(&host);
  vt::test::RunModal(dialog, [&] {
    dialog.m_list.m_source = FakeSource().Source();
    dialog.m_tPickerTime = CAdvDateTime(CAdvDateTime::Now().GetTime() + 3 * 86400);
    dialog.UpdateData(FALSE);
    Press(dialog, CTDX_Download_Dialog::IDC_DOWNLOAD);
    EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"起始日期不能大于今天!"});
    EXPECT_EQ(dialog.m_list.GetCell(0).m_nState, TDX_DOWNLOAD_WAITING);
    Press(dialog, CTDX_Download_Dialog::IDC_EXIT);
  });
}

// The system refuses the run's thread: the user is told why, the list and the button are as
// before, and the dialog still closes and runs.
TEST_F(DownloadDialogTest, ARefusedThreadIsToldAndLeavesTheDialogAsItWas) {
  CTDX_Download_Dialog dialog(&host);
  FakeSource source;
  bool refuse = true;
  vt::test::RunModal(dialog, [&] {
    CTDX_Download_ListCtrl& list = dialog.m_list;
    list.m_source = source.Source();
    list.m_startWorker = [&](std::function<void()> work) {
      if (refuse) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(work));
    };
    Press(dialog, CTDX_Download_Dialog::IDC_DOWNLOAD);
    EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"系统无法启动下载线程，下载没有开始，请稍后再试。"});
    EXPECT_FALSE(list.IsRunning());
    EXPECT_EQ(States(list), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(list.GetLastStocks().empty());
    EXPECT_TRUE(source.asked.empty());
    EXPECT_TRUE(dialog.m_downloadButton.IsWindowEnabled());
    EXPECT_EQ(Caption(dialog.m_downloadButton), CXStringT(u"下载"));

    refuse = false;
    Press(dialog, CTDX_Download_Dialog::IDC_DOWNLOAD);
    EXPECT_EQ(boxes->Texts().size(), 1u);
    EXPECT_EQ(States(list), (std::vector<int>{3, 3, 0, 0, 0}));
    EXPECT_EQ(source.asked.size(), list.GetLastStocks().size());
    Press(dialog, CTDX_Download_Dialog::IDC_EXIT);
  });
  EXPECT_FALSE(::IsWindow(dialog.m_hWnd));
}

TEST_F(DownloadDialogTest, ADayBarRunWritesEveryStocksDayFileAndEndsDone) {
  CTDX_Download_Dialog dialog(&host);
  vt::test::RunModal(dialog, [&] {
    const std::vector<int> stocks = dialog.m_classList.GetSelectedStocks();
    ASSERT_GE(stocks.size(), 10u);
    dialog.m_nStartChoice = 0;  // all the simulated server has
    dialog.UpdateData(FALSE);
    Press(dialog, CTDX_Download_Dialog::IDC_DOWNLOAD);
    CTDX_Download_ListCtrl& list = dialog.m_list;
    EXPECT_FALSE(list.IsRunning());
    EXPECT_EQ(Caption(dialog.m_downloadButton), CXStringT(u"下载"));
    EXPECT_EQ(list.GetLastStocks(), stocks);
    EXPECT_EQ(States(list), (std::vector<int>{3, 3, 0, 0, 0}));
    EXPECT_EQ(list.GetCell(1).GetText(), CXStringT(u"下载完毕"));
    int lower = 0, upper = 0;
    list.GetCell(0).m_progress.GetRange(lower, upper);
    EXPECT_EQ(upper, static_cast<int>(stocks.size()));
    EXPECT_EQ(list.GetCell(0).m_progress.GetPos(), static_cast<int>(stocks.size()) - 1);
    for (const int id : stocks) {
      EXPECT_TRUE(fs::exists(DayFile(id))) << id;
      tag_KLINE_STRUCT::BaseVector bars;
      CStockDbKL::LoadDayForSearch(id, bars);
      EXPECT_GT(bars.size(), 250u) << id;
    }
    vt::test::RenderToPng(dialog, "download_dialog_done");
    Press(dialog, CTDX_Download_Dialog::IDC_EXIT);
  });
}

TEST_F(DownloadDialogTest, DayBarsOfAllStocksComeBeforeAnyFiveMinuteBarsAndFailuresAreCountedAndShown) {
  CTDX_Download_ListCtrl& list = *new CTDX_Download_ListCtrl;
  std::unique_ptr<CTDX_Download_ListCtrl> owned(&list);
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 700, 200}, &host, 5));
  list.Setup();
  FakeSource source;
  const std::vector<int> stocks = Listed(10);
  source.failing = {stocks[3], stocks[7]};
  list.m_source = source.Source();
  Check(list, 2, true);
  Check(list, 3, true);  // finance data: nothing to ask
  list.RunDownload(stocks, CAdvDateTime(2026, 1, 1));

  ASSERT_EQ(source.asked.size(), 20u);
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(source.asked[i], std::make_pair(i < 10 ? 1 : 2, stocks[i % 10])) << i;
  }
  int lower = 0, upper = 0;
  list.GetCell(0).m_progress.GetRange(lower, upper);
  EXPECT_EQ(upper, 20) << "two items that ask, ten stocks";
  EXPECT_EQ(States(list), (std::vector<int>{3, 3, 3, 5, 0}));
  EXPECT_EQ(list.GetCell(1).GetText(), CXStringT(u"下载完毕，失败 2 只"));
  EXPECT_EQ(list.GetCell(2).GetText(), CXStringT(u"下载完毕，失败 2 只"));
  EXPECT_EQ(list.GetCell(0).GetText(), CXStringT(u"下载完毕，失败 4 只"));
  EXPECT_EQ(list.GetCell(3).GetText(), CXStringT(u"暂不支持下载"));
  EXPECT_TRUE(list.IsItemChecked(1) && list.IsItemChecked(2) && list.IsItemChecked(3));
  EXPECT_FALSE(list.IsItemChecked(4) || list.IsItemChecked(0) || list.IsItemChecked(5));
  EXPECT_FALSE(fs::exists(DayFile(stocks[3]))) << "a failed stock stores nothing";
  EXPECT_TRUE(fs::exists(DayFile(stocks[4])));
  vt::test::RenderToPng(host, "download_list_failures");

  // No stocks: the items go through to done at once.
  list.RunDownload({}, CAdvDateTime(2026, 1, 1));
  EXPECT_EQ(States(list), (std::vector<int>{3, 3, 3, 5, 0}));
  EXPECT_EQ(list.GetCell(1).GetText(), CXStringT(u"下载完毕"));
}

// A program folder where nothing can be written (here the day and 5-minute folders are
// files, which refuses writes to anyone, root included): every stock fails, whether it
// goes to its file alone or through a chart's cache, and the cells say so.
TEST_F(DownloadDialogTest, StocksWhoseFilesCannotBeWrittenCountAsFailed) {
  for (const char* folder : {"/Data/Day", "/Data/Min5"}) {
    fs::remove_all(vt::test::HomeDir() + folder);
    std::ofstream(vt::test::HomeDir() + folder) << "not a folder";
  }
  CTDX_Download_ListCtrl& list = *new CTDX_Download_ListCtrl;
  std::unique_ptr<CTDX_Download_ListCtrl> owned(&list);
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 700, 200}, &host, 5));
  list.Setup();
  FakeSource source;
  const std::vector<int> stocks = Listed(4);
  ASSERT_NE(CDataCacheEngine::GetCache(stocks[1]), nullptr);  // a chart works on this one
  list.m_source = source.Source();
  Check(list, 2, true);
  list.RunDownload(stocks, CAdvDateTime(2026, 1, 1));
  EXPECT_EQ(source.asked.size(), 8u);
  EXPECT_EQ(States(list), (std::vector<int>{3, 3, 3, 0, 0}));
  EXPECT_EQ(list.GetCell(1).GetText(), CXStringT(u"下载完毕，失败 4 只"));
  EXPECT_EQ(list.GetCell(2).GetText(), CXStringT(u"下载完毕，失败 4 只"));
  EXPECT_EQ(list.GetCell(0).GetText(), CXStringT(u"下载完毕，失败 8 只"));
  vt::test::RenderToPng(host, "download_list_unwritable");
}

TEST_F(DownloadDialogTest, AStopDuringTheDayBarsEndsTheRunAfterTheStockUnderWay) {
  CTDX_Download_Dialog dialog(&host);
  FakeSource source;
  vt::test::RunModal(dialog, [&] {
    CTDX_Download_ListCtrl& list = dialog.m_list;
    list.m_source = source.Source();
    Check(list, 2, true);
    // At the third request the user presses "停止" and answers No, at the fifth "退出" and the
    // close box (both refused), at the sixth "停止" again and answers Yes.
    const HWND hwnd = dialog.m_hWnd;
    boxes->QueueAnswer(IDNO);
    source.onAsk = [&](int, size_t count) {
      const auto post = [hwnd](UINT message, WPARAM wParam) {
        ::PostMessage(hwnd, message, wParam, 0);
      };
      if (count == 3) post(WM_COMMAND, MAKEWPARAM(CTDX_Download_Dialog::IDC_DOWNLOAD, BN_CLICKED));
      if (count == 5) {
        post(WM_COMMAND, MAKEWPARAM(CTDX_Download_Dialog::IDC_EXIT, BN_CLICKED));
        post(WM_CLOSE, 0);
      }
      if (count == 6) post(WM_COMMAND, MAKEWPARAM(CTDX_Download_Dialog::IDC_DOWNLOAD, BN_CLICKED));
      // The worker waits for the UI thread to have handled what it asked, as a slow server
      // would keep it.
      const size_t seen = count == 3 ? 1 : count == 5 ? 3 : count == 6 ? 4 : 0;
      if (seen != 0) vt::test::WaitUntil([&] { return boxes->Texts().size() >= seen; });
      if (count == 6) vt::test::WaitUntil([&] { return !list.IsRunning(); });
    };
    boxes->QueueAnswer(IDOK);
    boxes->QueueAnswer(IDOK);
    boxes->QueueAnswer(IDYES);
    dialog.m_nStartChoice = 0;
    dialog.UpdateData(FALSE);
    Press(dialog, CTDX_Download_Dialog::IDC_DOWNLOAD);
    EXPECT_EQ(boxes->Texts(), (std::vector<std::u16string>{u"正在下载历史数据，是否停止？", u"请先停止下载任务！",
                                                           u"请先停止下载任务！", u"正在下载历史数据，是否停止？"}));
    EXPECT_EQ(source.asked.size(), 6u) << "the stock under way ends, no other starts";
    EXPECT_EQ(States(list), (std::vector<int>{4, 4, 4, 0, 0}));
    EXPECT_EQ(list.GetCell(1).GetText(), CXStringT(u"下载被用户中止"));
    EXPECT_FALSE(list.IsRunning());
    EXPECT_TRUE(::IsWindow(dialog.m_hWnd)) << "the close requests during the run were refused";
    vt::test::RenderToPng(dialog, "download_dialog_stopped");
    Press(dialog, CTDX_Download_Dialog::IDC_EXIT);
  });
}

// After a stop the stock under way still finishes, and no new run can start before it has:
// until then "下载" is disabled rather than taking a press that would be lost; the run's end
// enables it again.
TEST_F(DownloadDialogTest, AfterAStopTheDownloadButtonWaitsDisabledUntilTheStockUnderWayEnds) {
  // A window of the UI thread that looks at the button when the worker asks it to.
  class CButtonProbe : public CWnd {
   public:
    CButton* button = nullptr;
    std::atomic<int> looks{0};
    bool enabled = true;

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message != WM_APP) return CWnd::WindowProc(message, wParam, lParam);
      enabled = button->IsWindowEnabled() != FALSE;
      ++looks;
      return 0;
    }
  } probe;
  ASSERT_TRUE(probe.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  CTDX_Download_Dialog dialog(&host);
  probe.button = &dialog.m_downloadButton;
  FakeSource source;
  vt::test::RunModal(dialog, [&] {
    CTDX_Download_ListCtrl& list = dialog.m_list;
    list.m_source = source.Source();
    const HWND hwnd = dialog.m_hWnd;
    boxes->QueueAnswer(IDYES);
    // During the second stock: "停止" and Yes, then a look at the button while the stock is
    // still under way.
    source.onAsk = [&](int, size_t count) {
      if (count != 2) return;
      ::PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(CTDX_Download_Dialog::IDC_DOWNLOAD, BN_CLICKED), 0);
      vt::test::WaitUntil([&] { return !list.IsRunning(); });
      ::PostMessage(probe.m_hWnd, WM_APP, 0, 0);
      vt::test::WaitUntil([&] { return probe.looks.load() == 1; });
    };
    dialog.m_nStartChoice = 0;
    dialog.UpdateData(FALSE);
    Press(dialog, CTDX_Download_Dialog::IDC_DOWNLOAD);
    EXPECT_EQ(probe.looks.load(), 1);
    EXPECT_FALSE(probe.enabled) << "disabled while the stopped run finishes its stock";
    EXPECT_EQ(source.asked.size(), 2u);
    EXPECT_TRUE(dialog.m_downloadButton.IsWindowEnabled());
    EXPECT_EQ(Caption(dialog.m_downloadButton), CXStringT(u"下载"));
    Press(dialog, CTDX_Download_Dialog::IDC_EXIT);
  });
  probe.DestroyWindow();
}

TEST_F(DownloadDialogTest, AFoldedTreeShowsOnlyTheRootsCellAndAColumnPastTheCellsIsLoggedNotShown) {
  CTDX_Download_ListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 700, 200}, &host, 5));
  list.Setup();
  list.UpdateWindow();
  EXPECT_FALSE(list.GetCell(3).m_rect.IsRectEmpty());
  list.CollapseNode(list.GetNodeOfRow(0));
  list.Invalidate();
  list.UpdateWindow();
  EXPECT_EQ(list.GetItemCount(), 1);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(list.GetCell(i).m_rect.IsRectEmpty()) << i;
  EXPECT_FALSE(list.GetCell(0).m_rect.IsRectEmpty());

  CClientDC dc(&list);
  LV_COLUMN column;
  list.DrawColumnExceptTree(&dc, CRect(0, 0, 50, 20), 0, 5, &column, nullptr, nullptr);
  EXPECT_TRUE(boxes->Texts().empty());
  EXPECT_NE(Utf16ToUtf8(vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt")).find("nCol不能大于4"),
            std::string::npos);
}

// The contrast ratio of two colours as the web's accessibility guidelines define it (1 to 21;
// 4.5 is what they ask of text).
double Contrast(COLORREF a, COLORREF b) {
  const auto luminance = [](COLORREF c) {
    const auto channel = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
  };
  const double x = luminance(a) + 0.05;
  const double y = luminance(b) + 0.05;
  return x > y ? x / y : y / x;
}

// A running item's percentage is readable where it lies over its bar and where it lies
// over the empty rest of the cell.
TEST(DownloadProgressCell, ThePercentageContrastsWithTheBarAndWithTheCellBesideIt) {
  vt::test::QtApp();
  CTDX_Download_ProgressCell cell;
  cell.m_nState = TDX_DOWNLOAD_RUNNING;
  cell.m_rect = CRect(0, 0, 220, 20);
  cell.m_progress.SetRange(0, 100);
  cell.m_progress.SetPos(50);
  CRecordingDC dc(220, 20);
  cell.Draw(&dc);
  vt::test::RenderToPng(dc, 220, 20, "download_progress_cell");
  COLORREF bar = 0;
  COLORREF empty = 0;
  for (const CDrawRecord& fill : dc.Find("FillSolidRect")) {
    if (fill.rect.left == 1 && fill.rect.right < 219) bar = fill.color;  // the filled part
    if (fill.rect.left == 1 && fill.rect.right == 219) empty = fill.color;  // the whole bar's ground
  }
  const std::vector<CDrawRecord> texts = dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, CXStringT(u"50%"));
  EXPECT_GE(Contrast(texts[0].textColor, bar), 4.5) << std::hex << texts[0].textColor << " on " << bar;
  EXPECT_GE(Contrast(texts[1].textColor, empty), 4.5) << std::hex << texts[1].textColor << " on " << empty;
}

}  // namespace
