// The shell's look: the off-screen DC, the menu bar that serves as a caption, and the
// quote lists' dark report look with its selection and header.
#include <QImage>

#include "app/shell/pages/ViewHistory.h"
#include "app/drawing/MemDC.h"
#include "app/shell/frame/MenuBar.h"
#include "app/shell/base/StockListCtrlLook.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/report/ReportColumn.h"
#include "platform/qt/report/ReportControl.h"
#include "platform/qt/report/ReportRow.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using shelltest::App;
using vt::test::BackingImage;
using vt::test::SendMouse;

// Rebuilds the pixel as a COLORREF, because the two formats hold red and blue at opposite ends: a
// QRgb of 0xFFFF0000 (opaque red) becomes 0x000000FF. Comparing the raw values would swap the two
// colours, and the alpha byte is dropped here.
COLORREF PixelAt(const QImage& image, int x, int y) {
  const QRgb rgb = image.pixel(x, y);
  return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

class ShellLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    GetViewHistory().Clear();
  }
  void TearDown() override {
    // A test may have stored the address of a frame local to its body, which is gone by the time
    // TearDown runs, so the pointer is cleared before pending events are handled.
    App().m_pMainWnd = nullptr;
    vt::test::PumpPending();
  }
};

// ---------------------------------------------------------------- CMyMemDC

TEST_F(ShellLookTest, AMemoryDcCoversItsRectangleOrTheClipBoxAndLosesWhatLiesOutside) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 120, 80)));
  const CRect given(10, 10, 50, 40);
  // The paint handler captures this flag by reference, so one handler serves both halves of the
  // test: null rectangle first, then the given one once the flag is flipped.
  bool useGiven = false;
  wnd.paint = [&](CDC& dc) {
    // The handler makes no copy call of its own; the red fill has to reach the window by the time
    // this object goes out of scope at the end of the handler.
    CMyMemDC memory(&dc, useGiven ? &given : nullptr);
    // In the target's coordinates, over the whole window.
    memory->FillSolidRect(0, 0, 120, 80, RGB(255, 0, 0));
  };
  // Only the invalidated part is the clip box.
  const CRect clip(60, 20, 100, 60);
  // Drops the update region left from creating the window. Otherwise the next paint would be
  // clipped to more than the small rectangle, and the blue checks outside it would fail.
  wnd.ValidateRect(nullptr);
  {
    // Paints the background directly, without going through the paint handler, so a pixel that is
    // still blue later is one the memory DC did not touch. The block releases the DC before the
    // update starts.
    CClientDC dc(&wnd);
    dc.FillSolidRect(0, 0, 120, 80, RGB(0, 0, 255));
  }
  wnd.InvalidateRect(&clip, FALSE);
  wnd.UpdateWindow();
  QImage image = BackingImage(wnd);
  // The clip spans x 60 to 99 and y 20 to 59, so (70, 30) lies inside it, (30, 30) to its left and
  // (105, 30) to its right.
  EXPECT_EQ(PixelAt(image, 70, 30), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(image, 30, 30), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(image, 105, 30), RGB(0, 0, 255));

  // With a rectangle of its own it covers that rectangle of the update.
  useGiven = true;
  {
    CClientDC dc(&wnd);
    dc.FillSolidRect(0, 0, 120, 80, RGB(0, 0, 255));
  }
  // The whole window is invalid this time, so only the given rectangle can limit the fill: (20,
  // 20) lies within 10 to 49 by 10 to 39, while (70, 30) is in the update but outside the
  // rectangle.
  wnd.InvalidateRect(nullptr, FALSE);
  wnd.UpdateWindow();
  image = BackingImage(wnd);
  EXPECT_EQ(PixelAt(image, 20, 20), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(image, 70, 30), RGB(0, 0, 255));
}

// ---------------------------------------------------------------- CDblClkMenuBar

class CCaptionlessFrame : public CStockMDIFrameWnd {
 public:
  std::vector<WPARAM> sysCommands;
  HMENU menu = LoadMenuResource(IDR_MAINFRAME);
  ~CCaptionlessFrame() override {
    // The window goes before the menu its bar was built from. The handle test covers a frame whose
    // creation failed or whose window is already destroyed.
    if (m_hWnd != 0) DestroyWindow();
    ::DestroyMenu(menu);
  }
  bool Make() {
    if (!CreateEx(0, nullptr, u"Vantora", WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, CRect(0, 0, 800, 400), nullptr, 0)) {
      return false;
    }
    m_pMenuBar = GetCommandBars()->SetMenu(u"Menu Bar", menu);
    // Lays out the bars now, since the test reads the rectangles of the bar's controls straight
    // after Make.
    RecalcLayout();
    return m_pMenuBar != nullptr;
  }

 protected:
  void OnSysCommand(UINT id, LPARAM lParam) override {
    // Recorded before the filter, so a held-back move still shows in the list. The low four bits
    // belong to the system and are masked only for the comparison: 0xF012 & 0xFFF0 is 0xF010,
    // SC_MOVE, yet 0xF012 is what the list keeps.
    sysCommands.push_back(id);
    // The window system's move needs a real display; the others go on.
    if ((id & 0xFFF0) != SC_MOVE) CStockMDIFrameWnd::OnSysCommand(id, lParam);
  }
};

TEST_F(ShellLookTest, TheMenuBarsEmptyPartDragsAndTogglesTheFrameItsTitlesOpenTheirMenus) {
  CCaptionlessFrame frame;
  ASSERT_TRUE(frame.Make());
  App().m_pMainWnd = &frame;
  auto* bar = dynamic_cast<CDblClkMenuBar*>(frame.m_pMenuBar);
  ASSERT_NE(bar, nullptr);
  CRect client;
  bar->GetClientRect(&client);
  const CRect title = bar->GetControl(0)->GetRect();
  // A point 40 pixels right of the last control and halfway down the bar; the hit test below
  // confirms that no control lies there.
  const CPoint empty(bar->GetControl(bar->GetControlCount() - 1)->GetRect().right + 40, client.CenterPoint().y);
  ASSERT_EQ(bar->HitTest(empty), nullptr);

  // Pressing the empty part starts a move (posted), unless the frame is maximised.
  SendMouse(*bar, QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*bar, QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
  vt::test::PumpPending();
  EXPECT_EQ(frame.sysCommands, (std::vector<WPARAM>{0xF012}));

  frame.sysCommands.clear();
  SendMouse(*bar, QEvent::MouseButtonDblClick, empty, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(frame.IsZoomed());
  // A press on the maximised frame. It must add nothing to the list, which is why the check below
  // finds just the maximise and the restore, with no 0xF012 between them.
  SendMouse(*bar, QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*bar, QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
  vt::test::PumpPending();
  SendMouse(*bar, QEvent::MouseButtonDblClick, empty, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(frame.IsZoomed());
  EXPECT_EQ(frame.sysCommands, (std::vector<WPARAM>{SC_MAXIMIZE, SC_RESTORE}));

  // A title opens its menu and does not maximise.
  CMenuChooserRecorder chooser;
  frame.sysCommands.clear();
  SendMouse(*bar, QEvent::MouseButtonDblClick, title.CenterPoint(), Qt::LeftButton, Qt::LeftButton);
  vt::test::PumpPending();
  EXPECT_TRUE(frame.sysCommands.empty());
  EXPECT_FALSE(frame.IsZoomed());
}

// ---------------------------------------------------------------- quote-list look

class QuoteListLookTest : public ShellLookTest {
 protected:
  void SetUp() override {
    ShellLookTest::SetUp();
    ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 400, 300)));
    ASSERT_TRUE(report.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 360, 200), &parent, 77));
    report.SetPaintManager(new CStockListCtrlPaintManager);
    header = new CStockListCtrlHeader(&report, report.GetColumns());
    // Collects the column index of each click the header reports, so a test can tell an ignored
    // click from a handled one.
    header->m_onHeaderClick = [this](int index) { headerClicks.push_back(index); };
    report.SetReportHeader(header);
    report.AddColumn(new CXTPReportColumn(0, u"序", 40, FALSE));
    report.AddColumn(new CXTPReportColumn(1, u"名称", 100, FALSE));
    // The names are deliberately not in ascending order by code point (U+6D66, U+5E73, U+4E07 for
    // their first characters), so sorting the column visibly changes what Names returns.
    for (const char16_t* name : {u"浦发银行", u"平安银行", u"万科Ａ"}) {
      auto* record = new CXTPReportRecord;
      record->AddItem(new CXTPReportRecordItemText(u""));
      record->AddItem(new CXTPReportRecordItemText(name));
      report.AddRecord(record);
    }
    report.Populate();
  }
  QImage Painted() {
    report.RedrawControl();
    report.UpdateWindow();
    return BackingImage(report);
  }
  // Reads the names in row order, not in the order the records were added, so a sort shows up in
  // the result.
  std::vector<CXStringT> Names() {
    std::vector<CXStringT> names;
    for (int i = 0; i < report.GetRows()->GetCount(); ++i) {
      names.push_back(report.GetRows()->GetAt(i)->GetRecord()->GetItem(1)->GetCaption(nullptr));
    }
    return names;
  }

  CTestWnd parent;
  CXTPReportControl report;
  CStockListCtrlHeader* header = nullptr;
  std::vector<int> headerClicks;
};

TEST_F(QuoteListLookTest, ThePaintManagerSetsTheDarkColoursFlatColumnsAndTwentyPixelRows) {
  auto* paint = static_cast<CStockListCtrlPaintManager*>(report.GetPaintManager());
  const std::pair<COLORREF, COLORREF> colours[] = {
      {paint->m_clrBtnFace, 0x000000},           {paint->m_clrBtnText, 0xFFFFFF},
      {paint->m_clrControlDark, 0x000000},       {paint->m_clrControlLightLight, 0x000000},
      {paint->m_clrControlBack, 0x000000},       {paint->m_clrHighlightText, 0x00FFFF},
      {paint->m_clrHeaderControl, 0x000000},     {paint->m_clrCaptionText, 0xFFFFFF},
      {paint->m_clrSelectedRowText, 0xFFFFFF},
  };
  for (const auto& [colour, wanted] : colours) EXPECT_EQ(colour, wanted);
  EXPECT_EQ(paint->GetColumnStyle(), xtpReportColumnFlat);
  EXPECT_EQ(paint->GetRowHeight(), 20);
}

TEST_F(QuoteListLookTest, ASelectedRowIsDarkBlueInARaisedFrameUnlessTheSelectionLookIsOff) {
  CXTPReportRow* row = report.GetRows()->GetAt(1);
  report.SetFocusedRow(row);
  ASSERT_TRUE(row->IsSelected());
  QImage image = Painted();
  const CRect rect = row->GetRect();
  // x = 20 falls in the first column, 40 pixels wide with empty captions, so no text can cover the
  // sampled fill.
  EXPECT_EQ(PixelAt(image, 20, rect.CenterPoint().y), kStockListSelectionFill);
  EXPECT_EQ(PixelAt(image, rect.left, rect.top), kStockListSelectionLight);
  EXPECT_EQ(PixelAt(image, rect.right - 1, rect.bottom - 1), kStockListSelectionShadow);
  const CRect other = report.GetRows()->GetAt(0)->GetRect();
  EXPECT_EQ(PixelAt(image, 20, other.CenterPoint().y), RGB(0, 0, 0));

  // The row stays selected; only the way it is drawn changes, so the same pixels are sampled
  // again.
  report.EnableSelectionLook(FALSE);
  image = Painted();
  EXPECT_NE(PixelAt(image, 20, rect.CenterPoint().y), kStockListSelectionFill);
  EXPECT_NE(PixelAt(image, rect.left, rect.top), kStockListSelectionLight);
}

TEST_F(QuoteListLookTest, TheHeaderIsFramedAndItsFirstColumnIgnoresClicks) {
  const CRect band = report.GetHeaderRect();
  QImage image = Painted();
  EXPECT_EQ(PixelAt(image, band.left, band.top), UITEMPLATE_PAGE_SPLITTER_COLOR);
  EXPECT_EQ(PixelAt(image, band.right - 1, band.bottom - 1), UITEMPLATE_PAGE_SPLITTER_COLOR);

  const std::vector<CXStringT> before = Names();
  // The columns are 40 and 100 pixels wide, so x = 15 hits the first and x = 80, further down,
  // hits the second.
  vt::test::Click(report, CPoint(15, band.CenterPoint().y));
  EXPECT_EQ(Names(), before);
  EXPECT_TRUE(headerClicks.empty());
  EXPECT_EQ(report.GetColumns()->GetSortOrder()->GetCount(), 0);

  vt::test::Click(report, CPoint(80, band.CenterPoint().y));
  EXPECT_EQ(headerClicks, (std::vector<int>{1}));
  EXPECT_EQ(report.GetColumns()->GetSortOrder()->GetCount(), 1);
  EXPECT_NE(Names(), before);
}

}  // namespace
