// The chip window: its kind in the catalogue, its layout on the main chart's height, the
// tool bar and its commands, the paint over a selected stock's day bars (and a render of
// it beside the main chart), the settings dialog's checks and what it stores, and the
// band pages with their colour levels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "app/charts/ChartWndTypes.h"
#include "app/charts/CostsWnd.h"
#include "app/charts/MainGraphicWnd.h"
#include "app/charts/tests/MainChartTestSupport.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "dispatch/Relayhub.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/testing/RecordingDC.h"

namespace costs_wnd_test {

using mainchart_test::ChartPage;
using mainchart_test::SelectDayStock;

class CostsWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    CDataCacheEngine::SetKLineMainWndHeight(-1);
  }
  void TearDown() override {
    CStockSystemSettingMemoryDb::GetCostInitialization() = tag_COSTWND_DEFAULT_STRUCT();
    CDataCacheEngine::SetKLineMainWndHeight(-1);
    CDataCacheEngine::Stop();
  }

  static void Show(CCostsWnd& wnd, ChartPage& page, const CRect& rect) {
    ASSERT_TRUE(wnd.Create(&page.page, page.pageId, 9));
    wnd.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
    wnd.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
  }

  static std::vector<CXStringT> Texts(const CRecordingDC& dc) {
    std::vector<CXStringT> texts;
    for (const CDrawRecord& record : dc.Records()) {
      if (record.op == "TextOut" || record.op == "DrawText") texts.push_back(record.text);
    }
    return texts;
  }
};

// ---- Bands.

TEST(CostBands, ColourLevelsRiseWithTheDaysFromTheSecondEntryOn) {
  struct Case {
    int count;
    std::vector<int> levels;
  } cases[] = {{1, {0}}, {2, {0, 254}}, {4, {0, 126, 189, 252}}, {5, {0, 102, 153, 204, 255}}};
  for (const Case& c : cases) {
    for (int k = 0; k < c.count; ++k) {
      EXPECT_EQ(CCostTabItemPage::BandColorLevel(k, c.count), c.levels[static_cast<size_t>(k)]) << c.count << "," << k;
    }
  }
  CostBandList one = {{30, 0x123456}};
  CCostTabItemPage::ApplyBandColors(0, one);
  EXPECT_EQ(one, (CostBandList{{30, 0x0000FF}}));  // pure red
  CCostTabItemPage::ApplyBandColors(1, one);
  EXPECT_EQ(one, (CostBandList{{30, 0xFF0000}}));  // pure blue
  CostBandList four = {{120, 0}, {5, 0}, {60, 0}, {30, 0}};
  CCostTabItemPage::ApplyBandColors(0, four);
  EXPECT_EQ(four, (CostBandList{{5, RGB(255, 0, 0)}, {30, RGB(255, 126, 0)}, {60, RGB(255, 189, 0)},
                                {120, RGB(255, 252, 0)}}));
  CCostTabItemPage::ApplyBandColors(1, four);
  EXPECT_EQ(four[1].second, static_cast<int32_t>(RGB(0, 126, 129)));
}

TEST_F(CostsWndTest, BandPagesAddDeleteAndStoreTheirLists) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 500, 300)));
  CCostTabItemPage page(1);
  ASSERT_TRUE(page.Create(&owner));
  // The recent bands, as a page shows them: ascending, recoloured, black text.
  ASSERT_EQ(page.m_list.GetItemCount(), 4);
  EXPECT_EQ(page.m_list.GetItemText(0, 0), CXStringT(u"5天内的筹码分布"));
  EXPECT_EQ(page.m_list.GetItemData(3), 120u);
  EXPECT_EQ(page.m_list.GetItemBackColor(0), RGB(0, 0, 255));
  EXPECT_EQ(page.m_list.GetItemBackColor(3), RGB(0, 252, 3));
  EXPECT_EQ(page.m_list.GetItemTextColor(2), 0x000000u);
  EXPECT_EQ(page.m_list.GetColumnCount(), 1);
  // The list paints each row on its band's colour, a check box before its text.
  EXPECT_EQ(page.m_list.GetExtendedStyle(), LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  page.m_list.Invalidate();
  vt::test::PumpPending();
  const QImage image = vt::test::BackingImage(page.m_list);
  EXPECT_EQ(image.pixel(30, 3) & 0xFFFFFF, 0x0000FFu);
  CRect row0;
  ASSERT_TRUE(page.m_list.GetItemRect(0, &row0, LVIR_BOUNDS));
  const int mid = row0.CenterPoint().y;
  EXPECT_EQ(image.pixel(12, mid) & 0xFFFFFF, 0xFFFFFFu) << "the box";
  vt::test::RenderToPng(page, "cost_band_page");

  CMessageBoxRecorder boxes;
  CWnd* days = page.GetDlgItem(CCostTabItemPage::IDC_DAYS);
  ASSERT_NE(days, nullptr);
  struct Case {
    const char16_t* text;
    int rows;
    bool refused;
  } cases[] = {{u"0", 4, true}, {u"1001", 4, true}, {u"30", 4, false}, {u"1000", 5, false}, {u"10", 6, false}};
  for (const Case& c : cases) {
    boxes.Clear();
    days->SetWindowText(c.text);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(CCostTabItemPage::IDC_ADD, BN_CLICKED), 0);
    EXPECT_EQ(page.m_list.GetItemCount(), c.rows) << c.rows;
    EXPECT_EQ(boxes.Texts(), c.refused ? std::vector<std::u16string>{u"请中输入一个介于1和1000之间的整数！"}
                                       : std::vector<std::u16string>{})
        << c.rows;
  }
  EXPECT_EQ(page.m_list.GetItemText(1, 0), CXStringT(u"10天内的筹码分布"));

  // Deleting the selected rows by their days, then storing: the recent list is stored with
  // the widest band first.
  page.m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  page.m_list.SetItemState(5, LVIS_SELECTED, LVIS_SELECTED);
  page.SendMessage(WM_COMMAND, MAKEWPARAM(CCostTabItemPage::IDC_DELETE, BN_CLICKED), 0);
  ASSERT_EQ(page.m_list.GetItemCount(), 4);
  page.StoreBands();
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCostInitialization().m_ActiveBands,
            (CostBandList{{120, RGB(0, 252, 3)}, {60, RGB(0, 189, 66)}, {30, RGB(0, 126, 129)}, {10, RGB(0, 0, 255)}}));

  // Every band deleted: an empty list, and the mode shows no band.
  page.m_list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
  page.SendMessage(WM_COMMAND, MAKEWPARAM(CCostTabItemPage::IDC_DELETE, BN_CLICKED), 0);
  EXPECT_EQ(page.m_list.GetItemCount(), 0);
  page.StoreBands();
  EXPECT_TRUE(CStockSystemSettingMemoryDb::GetCostInitialization().m_ActiveBands.empty());
  page.DestroyWindow();
  owner.DestroyWindow();
}

// ---- The settings dialog.

TEST_F(CostsWndTest, TheSettingsDialogRefusesValuesOutsideTheirRangesAndStoresTheRest) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 600, 500)));
  CCostParameterSetupDialog dialog(&owner);
  ASSERT_TRUE(dialog.Create(&owner));
  ASSERT_EQ(dialog.m_tab.GetItemCount(), 2);
  EXPECT_EQ(dialog.m_tab.GetItemText(0), CXStringT(u"活跃度"));
  EXPECT_EQ(dialog.m_tab.GetItemText(1), CXStringT(u"火焰山"));
  EXPECT_EQ(dialog.m_tab.GetItemWindow(0), &dialog.m_recentPage);
  EXPECT_FALSE(vt::test::RenderToPng(dialog, "chip_settings_dialog").empty());

  CMessageBoxRecorder boxes;
  const auto set = [&](UINT id, const char16_t* text) { dialog.GetDlgItem(static_cast<int>(id))->SetWindowText(text); };
  struct Case {
    UINT id;
    const char16_t* bad;
    const char16_t* good;
    const char16_t* message;
  } cases[] = {
      {CCostParameterSetupDialog::IDC_DECAY, u"9.5", u"2.5", u"请中输入一个介于0.1和9之间的数值"},
      {CCostParameterSetupDialog::IDC_BOLD_LIMIT, u"0.5", u"20", u"请中输入一个介于1和90之间的数值"},
      {CCostParameterSetupDialog::IDC_DAY_COUNT, u"5", u"250", u"请中输入一个介于10和1000之间的数值"},
  };
  for (const Case& c : cases) {
    boxes.Clear();
    set(c.id, c.bad);
    EXPECT_FALSE(dialog.Apply());
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{c.message});
    EXPECT_EQ(CStockSystemSettingMemoryDb::GetCostInitialization().m_fDecay, 1.0f);  // nothing stored yet
    set(c.id, c.good);
  }
  dialog.GetDlgItem(CCostParameterSetupDialog::IDC_METHOD_AVERAGE)->SendMessage(BM_SETCHECK, 0);
  dialog.GetDlgItem(CCostParameterSetupDialog::IDC_METHOD_TRIANGLE)->SendMessage(BM_SETCHECK, 1);
  dialog.GetDlgItem(CCostParameterSetupDialog::IDC_FINE)->SendMessage(BM_SETCHECK, 1);
  boxes.Clear();
  EXPECT_TRUE(dialog.Apply());
  EXPECT_TRUE(boxes.Texts().empty());
  const tag_COSTWND_DEFAULT_STRUCT& stored = CStockSystemSettingMemoryDb::GetCostInitialization();
  EXPECT_EQ(stored.m_nDistribution, 1);
  EXPECT_FLOAT_EQ(stored.m_fDecay, 2.5f);
  EXPECT_FLOAT_EQ(stored.m_fBoldLimit, 20.0f);
  EXPECT_EQ(stored.m_nNoCapitalDays, 250);
  EXPECT_TRUE(stored.m_bFine);
  // The pages store their lists recoloured: earlier bands ascending, recent ones descending.
  EXPECT_EQ(stored.m_FireBands,
            (CostBandList{{5, RGB(255, 0, 0)}, {30, RGB(255, 126, 0)}, {60, RGB(255, 189, 0)}, {120, RGB(255, 252, 0)}}));
  EXPECT_EQ(stored.m_ActiveBands.front().first, 120);
  EXPECT_EQ(stored.m_ActiveBands.back(), (std::pair<int32_t, int32_t>{5, static_cast<int32_t>(RGB(0, 0, 255))}));
  dialog.DestroyWindow();
  owner.DestroyWindow();
}

TEST_F(CostsWndTest, CancelStoresNothing) {
  SelectDayStock(60);
  ChartPage page(KLINE_MODE_KLINE);
  CCostsWnd wnd;
  Show(wnd, page, CRect(0, 0, 260, 500));
  CCostParameterSetupDialog dialog(&wnd);
  const int result = vt::test::RunModal(dialog, [&] {
    dialog.GetDlgItem(CCostParameterSetupDialog::IDC_DECAY)->SetWindowText(u"3");
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCostInitialization().m_fDecay, 1.0f);
}

TEST_F(CostsWndTest, TheSettingsCommandRunsTheDialogModally) {
  SelectDayStock(60);
  ChartPage page(KLINE_MODE_KLINE);
  CCostsWnd wnd;
  Show(wnd, page, CRect(0, 0, 260, 500));
  QString title;
  bool modal = false;
  // Looked at and closed from inside the dialog's own loop.
  QTimer::singleShot(50, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    modal = true;
    title = dialog->windowTitle();
    dialog->close();
  });
  wnd.SendMessage(WM_COMMAND, kCostSettingsCommand, 0);
  EXPECT_TRUE(modal);
  EXPECT_EQ(title, QString::fromUtf8("移动成本分布设置"));
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCostInitialization().m_fDecay, 1.0f);
}

// ---- The window.

TEST_F(CostsWndTest, TheCatalogueMakesTheChipWindowAsA260PixelPane) {
  RegisterChartWndTypes();
  ChartPage page(KLINE_MODE_KLINE);
  EXPECT_EQ(GetWndTypeNames(u"成本分布数据窗"), CXStringT(u"筹,筹码,筹码分布"));
  CGraphWndBase* wnd = CreateWndByType(u"成本分布数据窗", &page.page, page.pageId, 3);
  ASSERT_NE(wnd, nullptr);
  EXPECT_NE(dynamic_cast<CCostsWnd*>(wnd), nullptr);
  EXPECT_EQ(wnd->GetDefaultSize(), CSize(260, 0));
  wnd->DestroyWindow();
  delete wnd;
}

TEST_F(CostsWndTest, TheChipAreaFollowsTheMainChartsHeightAndTheBarSitsOnTop) {
  SelectDayStock(60);
  ChartPage page(KLINE_MODE_KLINE);
  CCostsWnd wnd;
  Show(wnd, page, CRect(0, 0, 260, 500));
  // No main chart: the window's own height.
  EXPECT_EQ(wnd.m_rcChip, CRect(0, 20, 260, 480));
  EXPECT_FLOAT_EQ(wnd.m_rcChipArea.Height, 460);
  CRect bar;
  wnd.m_wndCostBar.GetWindowRect(&bar);
  wnd.ScreenToClient(&bar);
  EXPECT_EQ(bar, CRect(0, 0, 260, 20));
  // The buttons from the right edge: settings, recent, earlier, lines, a pixel apart.
  int right = 260;
  for (UINT command : {kCostSettingsCommand, kCostModeRecentCommand, kCostModeEarlierCommand, kCostModeLinesCommand}) {
    CRect button;
    wnd.m_wndCostBar.GetButton(command)->GetWindowRect(&button);
    wnd.m_wndCostBar.ScreenToClient(&button);
    EXPECT_EQ(button, CRect(right - 21, 0, right - 1, 20)) << command;
    right -= 21;
  }

  // A main chart taller than the chip window: the chip area still follows it, through type 22.
  CDataCacheEngine::SetKLineMainWndHeight(700);
  CRelayhub::UpdateKLine_MainWnd_Size_Changed();
  vt::test::PumpUntil([&] { return wnd.m_rcChip.bottom == 680; });
  EXPECT_EQ(wnd.m_rcChip, CRect(0, 20, 260, 680));
  EXPECT_FLOAT_EQ(wnd.m_rcChipArea.Height, 660);
}

TEST_F(CostsWndTest, TheToolBarsCommandsSetTheDisplayMode) {
  SelectDayStock(60);
  ChartPage page(KLINE_MODE_KLINE);
  CCostsWnd wnd;
  Show(wnd, page, CRect(0, 0, 260, 500));
  for (const auto& [command, mode] : {std::pair{kCostModeRecentCommand, 2}, {kCostModeEarlierCommand, 1},
                                      {kCostModeLinesCommand, 0}}) {
    // A click on the button goes through the bar to the window.
    vt::test::Click(*wnd.m_wndCostBar.GetButton(command), CPoint(10, 10));
    vt::test::PumpPending();
    EXPECT_EQ(wnd.m_nDisplayMode, mode) << command;
  }
}

TEST_F(CostsWndTest, PaintsTheSelectedStocksChipsWithItsFiguresAndBands) {
  const auto cache = SelectDayStock(200);
  ChartPage page(KLINE_MODE_KLINE);
  CCostsWnd wnd;
  Show(wnd, page, CRect(0, 0, 260, 500));
  CDataCacheEngine::SetMainKLineWndTopPrice(26);
  CDataCacheEngine::SetMainKLineWndLowPrice(14);
  const auto container = cache->GetDataContainer(KLINE_MODE_KLINE);
  ASSERT_NE(container, nullptr);
  ASSERT_GT(container->m_fCapital, 10000.0f);

  CRecordingDC dc(260, 500);
  wnd.OnDraw(&dc);
  double sum = 0;
  for (const float v : wnd.m_ChipLevels) sum += v;
  EXPECT_NEAR(sum, container->m_fCapital, container->m_fCapital * 1e-4);
  EXPECT_GT(wnd.m_fProfitRatio, 0.0f);
  EXPECT_LE(wnd.m_fProfitRatio, 1.0f);
  EXPECT_LE(wnd.m_f90Range[0], wnd.m_f70Range[0]);
  EXPECT_GE(wnd.m_f90Range[1], wnd.m_f70Range[1]);
  EXPECT_GT(wnd.m_fAverageCost, wnd.m_f90Range[0]);
  EXPECT_LT(wnd.m_fAverageCost, wnd.m_f90Range[1]);
  EXPECT_GE(wnd.m_f90Concentration, wnd.m_f70Concentration);
  EXPECT_TRUE(dc.Find("Polygon").empty());
  // The red separator 90 pixels above the bottom, then the six texts of the cursor bar.
  bool separator = false;
  for (const CDrawRecord& line : dc.Find("LineTo")) {
    separator = separator || (line.points[0] == CPoint(0, 410) && line.penColor == 0x0000FF);
  }
  EXPECT_TRUE(separator);
  const std::vector<CXStringT> texts = Texts(dc);
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts[0], CXStringT(u"成本分布,  日期：24-06-13"));
  EXPECT_EQ(texts[1], CXStringT(u"获利比例："));
  CXStringT average;
  average.Format(u"平均成本：%.2f", static_cast<double>(wnd.m_fAverageCost));
  EXPECT_EQ(texts[4], average);

  // The earlier bands: every default band whose days fit before the cursor bar.
  wnd.SendMessage(WM_COMMAND, kCostModeEarlierCommand, 0);
  CRecordingDC earlier(260, 500);
  wnd.OnDraw(&earlier);
  const std::vector<CDrawRecord> bands = earlier.Find("Polygon");
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_EQ(bands[0].brushColor, 0x0000FFu);
  EXPECT_EQ(bands[3].brushColor, 0x00FFFFu);
  // Days beyond the cursor bar leave their band out; 0 days draws the whole distribution.
  CStockSystemSettingMemoryDb::GetCostInitialization().m_FireBands = {{0, 0x00AA00}, {500, 0x0000AA}};
  CRecordingDC some(260, 500);
  wnd.OnDraw(&some);
  ASSERT_EQ(some.Find("Polygon").size(), 1u);
  EXPECT_EQ(some.Find("Polygon")[0].brushColor, 0x00AA00u);

  // The mouse over any chart moves the probe to the price at its height: the plot's top
  // (y 40) is the top price.
  CPoint screen(5, 40);
  wnd.ClientToScreen(&screen);
  wnd.SendMessage(StockMessage(SMT_MouseMove), 0, reinterpret_cast<LPARAM>(&screen));
  EXPECT_FLOAT_EQ(wnd.m_fProbePrice, 26.0f);

  // Cursor keys put the probe on the cursor bar's close.
  cache->SetCurPos(KLINE_MODE_KLINE, 0);
  wnd.SendMessage(StockMessage(SMT_Key_Left), 0, 0);
  EXPECT_FLOAT_EQ(wnd.m_fProbePrice, container->m_BaseVector[static_cast<size_t>(cache->GetStartPos(KLINE_MODE_KLINE))].m_fClose);
}

TEST_F(CostsWndTest, RendersBesideTheMainChart) {
  // A turnover high enough that the chips follow the prices within the bars shown.
  CStockSystemSettingMemoryDb::GetCostInitialization().m_fDecay = 8;
  const auto cache = SelectDayStock(160);
  ChartPage page(KLINE_MODE_KLINE, CRect(0, 0, 1000, 600));
  CMainGraphicWnd chart;
  ASSERT_TRUE(chart.Create(&page.page, page.pageId, 5));
  chart.MoveWindow(0, 0, 740, 600, TRUE);
  chart.ShowWindow(SW_SHOW);
  vt::test::PumpPending();
  CCostsWnd wnd;
  Show(wnd, page, CRect(740, 0, 1000, 600));
  wnd.SendMessage(WM_COMMAND, kCostModeRecentCommand, 0);
  chart.Invalidate();
  vt::test::PumpPending();
  // The chart has stored its axis: the chip window paints on it, at a cursor bar.
  cache->SetCurPos(KLINE_MODE_KLINE, cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE) - 30);
  wnd.SendMessage(StockMessage(SMT_Update_UpdateKLineScreen), 0, 0);
  wnd.Invalidate();
  vt::test::PumpPending();
  // The chip rows lie on the main chart's price axis.
  EXPECT_EQ(wnd.m_fTopPrice, CDataCacheEngine::GetMainKLineWndTopPrice());
  EXPECT_LT(wnd.m_fTopPrice, 3e38f);
  EXPECT_FALSE(vt::test::RenderToPng(page.top, "chip_window").empty());
}

}  // namespace costs_wnd_test
