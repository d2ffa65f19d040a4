// The window bases: painting through OnDraw with erasing swallowed, the scroll-bar styles
// stripped, mouse tracking by the switches, mouse moves and wheel short-cuts reported to
// the dispatch centre, the template page a window lives in, and the text-restoring DC.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "app/shell/base/TemplatePageFrame.h"
#include "app/widgets/WindowBases.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "guicommon/Panecommon.h"

namespace {

using widget_test::CHostWnd;
using widget_test::HubListener;
using widget_test::HubSeen;

// Puts real windows on a visible host, sends them messages and checks styles, pixels, counters and
// dispatch-centre traffic. The probe window paints one solid colour, counts its draws and page
// activations and logs message numbers, so a test can tell what arrived from what came of it. The
// fixture brings up Qt and the host before the test body, and its Make gives a probe a known place
// and size, which the pixel checks rely on. Tests of the dispatch centre register a HubListener
// before they send, then read it with Take, which also empties the record.
class CProbeGraphWnd : public CGraphWndBase {
 public:
  COLORREF fill = RGB(255, 0, 0);
  int draws = 0;
  int activations = 0;
  std::vector<UINT> seen;

  void OnDraw(CDC* dc) override {
    ++draws;
    // Fills the whole client area whatever part was asked for, so a pixel outside that part shows
    // whether the painting was clipped.
    const CRect client = GetSafeClientRect(this);
    dc->FillSolidRect(&client, fill);
  }
  void OnTemplatePageActive() override { ++activations; }
  size_t Count(UINT message) const { return static_cast<size_t>(std::count(seen.begin(), seen.end(), message)); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Logged before the base sees it, so a message the base swallows is still counted.
    seen.push_back(message);
    return CGraphWndBase::WindowProc(message, wParam, lParam);
  }
};

class WindowBasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    ASSERT_TRUE(host.Make());
  }
  // Runs while the host still exists, so messages the test body left pending are handled before
  // the fixture's members go.
  void TearDown() override { vt::test::PumpPending(); }

  // A shown child of the host at (10, 20, 210, 120).
  void Make(CProbeGraphWnd& wnd, CWnd* parent = nullptr, DWORD extraStyle = 0) {
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(wnd.Create(parent != nullptr ? parent : &host, 7, 1234));
    if (extraStyle != 0) {
      // Made again with the style, at a size the frame fits in.
      wnd.DestroyWindow();
      ASSERT_TRUE(wnd.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | extraStyle, CRect(0, 0, 50, 50),
                               parent != nullptr ? parent : &host, 1234));
    }
    // Takes width and height, not corners: the right edge is 10 + 200 = 210 and the bottom 20 +
    // 100 = 120.
    wnd.MoveWindow(10, 20, 200, 100);
    wnd.ShowWindow(SW_SHOW);
  }

  // Outlives the probes, which are locals of the test bodies, so a child is gone before its
  // parent.
  CHostWnd host;
};

QColor Rgb(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

TEST_F(WindowBasesTest, CreatesAHiddenChildOfTheProgramClassAndPaintsThroughOnDraw) {
  CProbeGraphWnd wnd;
  ASSERT_TRUE(wnd.Create(&host, 7, 1234));
  EXPECT_EQ(wnd.m_nPageID, 7);
  // Masking with both bits and comparing with one checks two things at once: the window is a
  // child, and it is not yet visible.
  EXPECT_EQ(wnd.GetStyle() & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD));
  EXPECT_EQ(wnd.GetWindowControlId(), 1234);
  // Starts non-empty, so a GetWindowText that left it untouched would fail the check.
  CXStringT title = u"x";
  wnd.GetWindowText(title);
  EXPECT_TRUE(title.empty());
  EXPECT_TRUE(GetSafeClientRect(&wnd).IsRectEmpty());
  EXPECT_TRUE(RUNTIME_CLASS(CGraphWndBase)->IsDerivedFrom(RUNTIME_CLASS(CStockWndBase)));

  wnd.MoveWindowTo(10, 20, true);
  // SWP_NOMOVE makes the two zeros ignored: the position from MoveWindowTo stays and only the size
  // changes.
  wnd.SetWindowPos(nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
  wnd.ShowWindow(SW_SHOW);
  // The paint comes through the message loop, so the pixel checks must wait for the first draw.
  ASSERT_TRUE(vt::test::PumpUntil([&] { return wnd.draws > 0; }));
  CRect window;
  wnd.GetWindowRect(&window);
  // GetWindowRect answers in screen coordinates; the expected rectangle is in the host's client
  // coordinates.
  host.ScreenToClient(&window);
  EXPECT_EQ(window, CRect(10, 20, 210, 120));
  EXPECT_EQ(vt::test::BackingImage(wnd).pixelColor(150, 80), Rgb(RGB(255, 0, 0)));

  // Drawn at once outside WM_PAINT; a hidden window is not drawn.
  wnd.fill = RGB(0, 0, 255);
  // Counted from here because the number of paints so far is not fixed. One direct call must add
  // exactly one, turning (10, 10) blue while (150, 80), outside the 50 by 50 part, stays red.
  const int before = wnd.draws;
  wnd.PaintWindowNow(CRect(0, 0, 50, 50));
  EXPECT_EQ(wnd.draws, before + 1);
  EXPECT_EQ(vt::test::BackingImage(wnd).pixelColor(10, 10), Rgb(RGB(0, 0, 255)));
  EXPECT_EQ(vt::test::BackingImage(wnd).pixelColor(150, 80), Rgb(RGB(255, 0, 0)));
  wnd.ShowWindow(SW_HIDE);
  wnd.PaintWindowNow(CRect(0, 0, 50, 50));
  EXPECT_EQ(wnd.draws, before + 1);

  wnd.SetWindowControlId(99);
  EXPECT_EQ(wnd.GetDlgCtrlID(), 99);
}

TEST_F(WindowBasesTest, EraseIsSwallowedUnlessTheSwitchAsksForIt) {
  for (const bool defaultErase : {false, true}) {
    SCOPED_TRACE(defaultErase);
    CProbeGraphWnd wnd;
    wnd.m_bDefaultEraseBkgnd = defaultErase;
    Make(wnd);
    vt::test::PumpPending();
    CClientDC dc(&wnd);
    // Green is neither the probe's red nor the brush's black, so the pixel read back tells whether
    // the erase painted.
    dc.FillSolidRect(0, 0, 200, 100, RGB(0, 255, 0));
    // The answer is 1 with the switch on or off, so only the pixel below tells the two cases
    // apart.
    EXPECT_EQ(wnd.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc())), 1);
    // The class brush is black.
    EXPECT_EQ(dc.GetPixel(5, 5), defaultErase ? RGB(0, 0, 0) : RGB(0, 255, 0));
  }
}

TEST_F(WindowBasesTest, ScrollBarStylesGoWhileTheSwitchIsSet) {
  for (const bool noScrollBars : {true, false}) {
    SCOPED_TRACE(noScrollBars);
    CProbeGraphWnd wnd;
    // Set before Make, so the switch is already in force while the window is being created with
    // the bar styles.
    wnd.m_bNoScrollBars = noScrollBars;
    Make(wnd, nullptr, WS_VSCROLL | WS_HSCROLL);
    // A range that needs a bar shows the native one unless the style is stripped.
    wnd.SetScrollRange(SB_VERT, 0, 1000);
    wnd.SetScrollRange(SB_HORZ, 0, 1000);
    const CRect client = GetSafeClientRect(&wnd);
    if (noScrollBars) {
      EXPECT_EQ(wnd.GetStyle() & (WS_VSCROLL | WS_HSCROLL), 0u);
      EXPECT_EQ(client, CRect(0, 0, 200, 100));
    } else {
      EXPECT_NE(wnd.GetStyle() & WS_VSCROLL, 0u);
      // A native bar takes its room from the client area, so both sides must come out smaller than
      // the 200 by 100 window.
      EXPECT_LT(client.Width(), 200);
      EXPECT_LT(client.Height(), 100);
    }
  }
}

TEST_F(WindowBasesTest, MouseMovesTrackOnlyWhatTheSwitchesAsk) {
  struct Case {
    bool hover;
    bool leave;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "hover " << c.hover << " leave " << c.leave);
    CProbeGraphWnd wnd;
    wnd.m_bTrackMouseHover = c.hover;
    wnd.m_bTrackMouseLeave = c.leave;
    Make(wnd);
    vt::test::SendMouse(wnd, QEvent::MouseMove, CPoint(30, 30));
    if (c.hover) {
      // The result is not checked here: if the hover never comes, the exact count below fails.
      vt::test::PumpUntil([&] { return wnd.Count(WM_MOUSEHOVER) > 0; });
    } else {
      vt::test::PumpUntil([] { return false; }, std::chrono::milliseconds(50));  // time for a hover that must not come
    }
    vt::test::SendLeave(wnd);
    vt::test::PumpPending();
    EXPECT_EQ(wnd.Count(WM_MOUSEHOVER), c.hover ? 1u : 0u);
    EXPECT_EQ(wnd.Count(WM_MOUSELEAVE), c.leave ? 1u : 0u);
  }
}

// Three moves over two points must give two reports, since the second repeats (40, 50). The
// reported point is in screen coordinates, hence the ClientToScreen on the expected one.
TEST_F(WindowBasesTest, MouseMovesReachTheDispatchCentreOncePerScreenPoint) {
  HubListener hub({SMT_MouseMove});
  CProbeGraphWnd wnd;
  Make(wnd);
  CPoint screen(40, 50);
  wnd.ClientToScreen(&screen);
  wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(40, 50));
  wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(40, 50));
  wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(41, 50));
  const std::vector<HubSeen> seen = hub.Take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].wParam, 0u);
  EXPECT_EQ(seen[0].point.x, screen.x);
  EXPECT_EQ(seen[0].point.y, screen.y);
  EXPECT_EQ(seen[1].point.x, screen.x + 1);
  EXPECT_EQ(wnd.m_ptLastMouse, CPoint(screen.x + 1, screen.y));
}

TEST_F(WindowBasesTest, TheWheelGivesPageShortCutsOnlyAfterAClick) {
  HubListener hub({SMT_ShortCut});
  CProbeGraphWnd wnd;
  CProbeGraphWnd other;
  Make(wnd);
  Make(other);
  // Turns the wheel once and returns the commands it caused. Take empties the listener, so a call
  // sees nothing of the turns before it.
  const auto wheel = [&](short delta) {
    // The cast to WORD keeps the bits of a negative turn: -120 travels as 0xFF88 in the high word.
    wnd.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(50, 50));
    std::vector<WPARAM> commands;
    for (const HubSeen& s : hub.Take()) {
      EXPECT_EQ(s.lParam, -1);
      commands.push_back(s.wParam);
    }
    return commands;
  };
  EXPECT_TRUE(wheel(120).empty());
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(wnd.m_pClicked, &wnd);
  EXPECT_EQ(CWnd::GetFocus(), &wnd);
  EXPECT_EQ(wheel(120), (std::vector<WPARAM>{1119}));
  EXPECT_EQ(wheel(-120), (std::vector<WPARAM>{1120}));
  // The focus elsewhere and back: still clicked.
  other.SetFocus();
  wnd.SetFocus();
  EXPECT_EQ(wheel(-240), (std::vector<WPARAM>{1120, 1120}));
  // A touchpad's parts of a notch make one page when they add up to a whole notch; a
  // turn the other way starts again.
  struct Step {
    short delta;
    std::vector<WPARAM> pages;
  };
  // The steps share one running remainder, so their order matters. The 100 is dropped when -30
  // turns the other way; -30, -50 and -40 then add up to -120 and give 1120. Had the 100 been
  // kept, the sum would be -20 and no page would come. Next, -200 gives one page and leaves -80,
  // which the following -40 completes.
  const Step steps[] = {{0, {}},      {40, {}},  {40, {}},   {40, {1119}}, {100, {}},      {-30, {}},
                        {-50, {}},    {-40, {1120}}, {-200, {1120}}, {-40, {1120}}, {119, {}}, {1, {1119}}};
  for (const Step& step : steps) EXPECT_EQ(wheel(step.delta), step.pages) << step.delta;
  wnd.m_bWheelShortCut = false;
  EXPECT_TRUE(wheel(120).empty());
}

TEST_F(WindowBasesTest, ThePageComesFromTheParentChainEachTime) {
  CTemplatePageManagerFrame page;
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 5));
  // Stands between page and window, so finding the page takes more than a look at the direct
  // parent.
  CWnd middle;
  ASSERT_TRUE(middle.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &page, 6));

  CProbeGraphWnd wnd;
  Make(wnd);
  EXPECT_EQ(wnd.GetTemplatePageManagerFrame(), nullptr);
  EXPECT_EQ(wnd.GetPageKLineMode(), 0);
  wnd.m_bForceKLineMode = true;
  EXPECT_EQ(wnd.GetPageKLineMode(), 0);  // outside a page even when forced
  EXPECT_EQ(wnd.GetDefaultSize(), CSize(-1, -1));

  wnd.SetParent(&middle);
  EXPECT_EQ(wnd.GetTemplatePageManagerFrame(), &page);
  EXPECT_EQ(wnd.GetPageKLineMode(), 1);
  wnd.m_bForceKLineMode = false;
  // The page's own mode is 2 here, so the 1 just before came from the forcing switch. Once the
  // page is set to 1, the window follows without being told.
  EXPECT_EQ(wnd.GetPageKLineMode(), 2);
  page.m_nKLineMode = 1;
  EXPECT_EQ(wnd.GetPageKLineMode(), 1);

  // Page activation reaches the window only when its page is the active one.
  const UINT pageActive = StockMessage(SMT_UpdateUITemplatePageActive);
  // The message is answered with 1 whether or not it is acted on, so the activation counter is
  // what decides.
  EXPECT_EQ(wnd.SendMessage(pageActive), 1);
  EXPECT_EQ(wnd.activations, 0);
  EXPECT_FALSE(wnd.IsInActivePage());
  page.m_bActivePage = true;
  EXPECT_TRUE(wnd.IsInActivePage());
  EXPECT_EQ(wnd.SendMessage(pageActive), 1);
  EXPECT_EQ(wnd.activations, 1);
  // The page is still active; only the parent changed, and that alone must stop the activation.
  wnd.SetParent(&host);
  EXPECT_FALSE(wnd.IsInActivePage()) << "outside any page";
  EXPECT_EQ(wnd.SendMessage(pageActive), 1);
  EXPECT_EQ(wnd.activations, 1);

  // Destroying the window takes it off the type-33 list.
  CRelayhub::RegisterMsg(wnd.m_hWnd, SMT_UpdateUITemplatePageActive);
  // The list is shared by the whole program, so the check is on the difference and not on an
  // absolute count.
  const int registered = CRelayhub::GetNumberOfMsgWnd(SMT_UpdateUITemplatePageActive);
  wnd.DestroyWindow();
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_UpdateUITemplatePageActive), registered - 1);
}

TEST_F(WindowBasesTest, SmallOperationsDoNothingWithoutAWindow) {
  CProbeGraphWnd wnd;
  wnd.InvalidateWindow();
  wnd.PaintWindowNow(CRect(0, 0, 10, 10));
  wnd.MoveWindowTo(1, 2, true);
  wnd.SetWindowControlId(5);
  wnd.SetColorKeyTransparent();
  wnd.RepositionControlBars();
  EXPECT_EQ(wnd.GetWindowControlId(), 0);
  EXPECT_EQ(wnd.draws, 0);
  EXPECT_TRUE(GetSafeClientRect(nullptr).IsRectEmpty());
  EXPECT_TRUE(GetSafeClientRect(&wnd).IsRectEmpty());

  // With a window: the colour key is black, also when asked twice.
  Make(wnd);
  wnd.SetColorKeyTransparent();
  wnd.SetColorKeyTransparent();
  EXPECT_NE(wnd.GetExStyle() & WS_EX_LAYERED, 0u);
  // Starts at 1 so that the 0 expected below must have been written by the call.
  COLORREF key = 1;
  DWORD flags = 0;
  ASSERT_TRUE(wnd.GetLayeredWindowAttributes(&key, nullptr, &flags));
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(flags, LWA_COLORKEY);
}

TEST_F(WindowBasesTest, CenteredTextIsDrawnTransparentlyAndLeavesItsFontSelected) {
  vt::test::FixedFontMetricsScope metrics;
  CProbeGraphWnd wnd;
  Make(wnd);
  // Lets the probe's own red paint happen first, or it could cover what the test draws next.
  vt::test::PumpPending();
  CClientDC dc(&wnd);
  dc.FillSolidRect(0, 0, 200, 100, RGB(0, 0, 0));
  // An opaque green background is a trap: if the text were drawn without switching to transparent,
  // green would show along the middle row.
  dc.SetBkColor(RGB(0, 255, 0));
  dc.SetBkMode(OPAQUE);
  wnd.DrawCenteredText(&dc, u"██", &SongTi_14_7_Font, RGB(255, 255, 255));
  EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
  EXPECT_EQ(dc.GetTextColor(), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetCurrentFont(), &SongTi_14_7_Font);
  // Centred: the middle is written, the corners keep the black, nothing is green.
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(199, 99), RGB(0, 0, 0));
  bool written = false;
  // Looks at a stretch around the centre, x = 100, because a single pixel could fall in a gap
  // between the two glyphs.
  for (int x = 90; x < 110; ++x) written = written || dc.GetPixel(x, 50) != RGB(0, 0, 0);
  EXPECT_TRUE(written);
  for (int x = 0; x < 200; x += 3) EXPECT_NE(dc.GetPixel(x, 50), RGB(0, 255, 0));
}

}  // namespace
