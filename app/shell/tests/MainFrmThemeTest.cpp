// The main frame's theme: the menu bar's gradient, border and caption (and when it has
// none), the entries' and buttons' text colours, the sizes it measures, separators and
// borders; the themed menu bar rendered to a PNG.
#include "app/shell/frame/MainFrmTheme.h"

#include "app/shell/tests/ShellTestSupport.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/frame/Mdi.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/profile/VersionControler.h"

namespace main_frm_theme_test {

using shelltest::App;

// The theme with the title-bar setting under the test's control.
class CTestTheme : public CMainFrmTheme {
 public:
  // The flag is static because the theme that paints is made in SetUp and reached through the
  // paint manager; a test, or a second theme object such as the probe below, shares the same
  // value. SetUp puts it back to false so one test's choice does not leak into the next.
  static inline bool titleBar = false;

 protected:
  bool HasTitleBar() const override { return titleBar; }
};

// A frame with a menu bar of `titles` pop-ups, caption buttons, and a toolbar.
class CThemeFrame : public CXTPMDIFrameWnd {
 public:
  // To be filled before Make, which reads it once to build the menu; later changes have no effect
  // on the bar.
  std::vector<const char16_t*> titles;
  HMENU menu = nullptr;
  CXTPToolBar* toolbar = nullptr;

  // Builds the menu before the window, because CreateEx runs OnCreate before it returns and
  // OnCreate hands the finished menu to the command bars. A -1 from OnCreate makes the creation
  // fail, and Make then returns false.
  bool Make(int width) {
    menu = ::CreateMenu();
    for (const char16_t* title : titles) {
      // Once appended with MF_POPUP the pop-up belongs to the menu, so the destructor's single
      // DestroyMenu frees it as well.
      HMENU popup = ::CreatePopupMenu();
      ::AppendMenu(popup, MF_STRING, 100, u"项目");
      ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title);
    }
    m_hMenuDefault = menu;
    return CreateEx(0, nullptr, u"Vantora", WS_POPUP | WS_VISIBLE | WS_THICKFRAME, CRect(0, 0, width, 200), nullptr,
                    0) != FALSE;
  }
  ~CThemeFrame() override {
    // The window goes before the menu, since its menu bar was set up from that handle. Doing it
    // here also lets the window's last messages arrive while the object is still a whole
    // CThemeFrame.
    if (m_hWnd != 0) DestroyWindow();
    if (menu != nullptr) ::DestroyMenu(menu);
  }
  CXTPMenuBar* MenuBar() { return GetCommandBars()->GetMenuBar(); }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override {
    // The base class creates the window's own parts first, and the command bars must be
    // initialised before GetCommandBars is used below.
    if (CXTPMDIFrameWnd::OnCreate(createStruct) == -1 || !InitCommandBars()) return -1;
    CXTPMenuBar* bar = GetCommandBars()->SetMenu(u"Menu Bar", menu);
    if (bar == nullptr) return -1;
    bar->SetFlags(xtpFlagAlignTop | xtpFlagStretched);
    // The caption buttons give the caption box its right-hand limit.
    bar->SetCaptionButtons(true);
    toolbar = GetCommandBars()->Add(u"标准");
    toolbar->AddControl(xtpControlButton, 442, u"综合排名")->SetStyle(xtpButtonCaption);
    // Starting a group here is what puts a separator at this button's left edge, which the toolbar
    // test looks for.
    toolbar->AddControl(xtpControlButton, 1267, u"DDX排名")->SetBeginGroup(true);
    return 0;
  }
};

class MainFrmThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    CTestTheme::titleBar = false;
    CXTPPaintManager::SetCustomTheme(new CTestTheme);
  }
  void TearDown() override {
    // The frames are locals of the test bodies, so their windows are already gone when the theme
    // is taken away; pumping then clears what they left queued.
    CXTPPaintManager::SetCustomTheme(nullptr);
    vt::test::PumpPending();
  }
  // The cast is unchecked. It holds only between SetUp and TearDown, while the theme installed by
  // the fixture is the current one.
  static CMainFrmTheme& Theme() { return *static_cast<CMainFrmTheme*>(CXTPPaintManager::Instance()); }

  // What the bar draws when it paints itself whole.
  static CDrawRecordList Paint(CWnd& bar) {
    // The recorder must exist before the repaint. Invalidate without a rectangle marks the whole
    // client area, and UpdateWindow paints at once, so the records are complete when it returns.
    CWindowDrawRecorder recorder(bar);
    bar.Invalidate();
    bar.UpdateWindow();
    return recorder.Records();
  }
  // Keeps the drawing order, so index 0 is the first such call the bar made; the tests rely on
  // this to tell the background from what is painted over it.
  static std::vector<CDrawRecord> Of(const CDrawRecordList& records, std::string_view op) {
    std::vector<CDrawRecord> found;
    for (const CDrawRecord& record : records) {
      if (record.op == op) found.push_back(record);
    }
    return found;
  }
  static bool HasText(const CDrawRecordList& records, const CXStringT& text) {
    for (const CDrawRecord& record : records) {
      if (record.text == text) return true;
    }
    return false;
  }
  // Path records hold alpha-red-green-blue values, while text and 3D rectangle records hold a
  // COLORREF with red in the low byte. RGB(40, 0, 0) is 0x00000028 as a COLORREF and becomes
  // 0xFF280000 here, fully opaque.
  static Gdiplus::ARGB Argb(COLORREF color) {
    Gdiplus::Color c;
    c.SetFromCOLORREF(color);
    return c.GetValue();
  }
};

TEST_F(MainFrmThemeTest, TheMenuBarHasItsGradientBorderAndCaptionBetweenTheEntriesAndTheButtons) {
  CThemeFrame frame;
  frame.titles = {u"系统", u"功能", u"帮助"};
  ASSERT_TRUE(frame.Make(900));
  CXTPMenuBar* bar = frame.MenuBar();
  const CDrawRecordList records = Paint(*bar);

  const std::vector<CDrawRecord> fills = Of(records, "FillPath");
  ASSERT_GE(fills.size(), 2u);
  EXPECT_EQ(fills[0].color, Argb(RGB(40, 0, 0)));  // the bar
  EXPECT_EQ(fills[0].color2, Argb(RGB(0, 0, 0)));
  EXPECT_EQ(fills[1].color, Argb(RGB(150, 0, 0)));  // the caption box
  EXPECT_EQ(fills[1].color2, Argb(RGB(50, 0, 0)));
  const std::vector<CDrawRecord> border = Of(records, "Draw3dRect");
  ASSERT_FALSE(border.empty());
  EXPECT_EQ(border[0].color, RGB(87, 87, 87));
  EXPECT_EQ(border[0].color2, RGB(30, 30, 30));
  const std::vector<CDrawRecord> outline = Of(records, "DrawPath");
  ASSERT_EQ(outline.size(), 1u);
  // Read as alpha, red, green, blue: 0x80, 0x80, 0xFF, 0x00, a half-transparent yellow-green.
  EXPECT_EQ(outline[0].color, 0x8080FF00u);

  // The box spans from 20 after the last entry to 20 before the first caption button.
  const CRect last = bar->GetControl(2)->GetRect();
  CRect client;
  bar->GetClientRect(&client);
  const CRect box = fills[1].rect;
  EXPECT_EQ(box.left, last.right + 20);
  EXPECT_EQ(box.top, last.top + 3);
  EXPECT_EQ(box.bottom, client.bottom - 3);

  // The name in the caption font and colour.
  CDrawRecord name;
  for (const CDrawRecord& record : Of(records, "DrawText")) {
    if (record.text == CVersionControler::GetAppName()) name = record;
  }
  EXPECT_EQ(name.textColor, RGB(255, 255, 0));
  EXPECT_EQ(name.fontFace, CXStringT(HeiTi_16_8_Font_Bold.m_LogFont.lfFaceName));
  EXPECT_EQ(name.fontWeight, 700);

  // The entries in the bar text colour, in the bar item font.
  for (const CDrawRecord& record : Of(records, "DrawText")) {
    if (record.text == u"功能") {
      EXPECT_EQ(record.textColor, RGB(255, 254, 249));
      EXPECT_EQ(record.fontFace, CXStringT(SongTi_12_6_Font.m_LogFont.lfFaceName));
    }
  }
}

TEST_F(MainFrmThemeTest, NoCaptionWithATitleBarOrWithFewEntries) {
  // Each case breaks one condition only: the first has enough entries but a title bar, the second
  // no title bar but a single entry.
  const struct {
    bool titleBar;
    std::vector<const char16_t*> titles;
  } cases[] = {{true, {u"系统", u"功能", u"帮助"}}, {false, {u"系统"}}};
  for (const auto& c : cases) {
    CTestTheme::titleBar = c.titleBar;
    CThemeFrame frame;
    frame.titles = c.titles;
    ASSERT_TRUE(frame.Make(900));
    const CDrawRecordList records = Paint(*frame.MenuBar());
    EXPECT_EQ(Of(records, "FillPath").size(), 1u) << c.titleBar;  // the bar only
    EXPECT_FALSE(HasText(records, CVersionControler::GetAppName())) << c.titleBar;
  }
}

TEST_F(MainFrmThemeTest, ANarrowBandShowsTheNameWithoutTheIcon) {
  CThemeFrame frame;
  frame.titles = {u"系统", u"功能", u"帮助"};
  ASSERT_TRUE(frame.Make(900));
  CXTPMenuBar* bar = frame.MenuBar();
  CRect last = bar->GetControl(2)->GetRect();
  CRecordingDC dc(900, 40);
  struct Probe : CTestTheme {
    using CMainFrmTheme::DrawMenuBarCaption;
  } probe;
  // The caption font must be selected before measuring; the width in another font would miss the
  // exact limit tested below.
  dc.SelectObject(&HeiTi_16_8_Font_Bold);
  const int textWidth = dc.GetTextExtent(CVersionControler::GetAppName()).cx;

  // Made-up rectangles set the band to the pixel. With the last entry ending at 300 and a name 200
  // wide, the first button starts at 520, a band of 220; the shift by 1 below makes it 221, and
  // the icon appears as extra records.
  CRect first(last.right + textWidth + 20, last.top, last.right + textWidth + 40, last.bottom);
  probe.DrawMenuBarCaption(&dc, bar, last, first);  // the band is text + 20 wide: no icon
  EXPECT_TRUE(HasText(dc.Records(), CVersionControler::GetAppName()));
  const size_t withoutIcon = dc.Records().size();
  dc.Clear();
  first.OffsetRect(1, 0);
  probe.DrawMenuBarCaption(&dc, bar, last, first);
  EXPECT_GT(dc.Records().size(), withoutIcon);
}

TEST_F(MainFrmThemeTest, TextColoursFollowTheStateAndTheSpecialIndicatorsEntryIsAlwaysYellow) {
  CThemeFrame frame;
  frame.titles = {u"系统", u"特色指标(&T)"};
  ASSERT_TRUE(frame.Make(900));
  CMainFrmTheme& theme = Theme();
  CXTPControl* entry = frame.MenuBar()->GetControl(0);
  CXTPControl* special = frame.MenuBar()->GetControl(1);
  EXPECT_EQ(theme.GetControlTextColor(entry), RGB(255, 254, 249));
  EXPECT_EQ(theme.GetControlTextColor(special), RGB(255, 255, 0));
  // The same controls are asked again after being disabled, so the colour has to come from the
  // state at the time of the call.
  entry->SetEnabled(false);
  special->SetEnabled(false);
  EXPECT_EQ(theme.GetControlTextColor(entry), RGB(177, 177, 177));
  EXPECT_EQ(theme.GetControlTextColor(special), RGB(255, 255, 0));

  // Toolbar buttons: dark red, grey when disabled; the toolbar's buttons, which nothing
  // here handles, are drawn disabled.
  CXTPControl button(xtpControlButton, 1);
  EXPECT_EQ(CMainFrmTheme::GetButtonTextColor(&button), RGB(177, 2, 2));
  button.SetEnabled(false);
  EXPECT_EQ(CMainFrmTheme::GetButtonTextColor(&button), RGB(177, 177, 177));
  bool drawn = false;
  for (const CDrawRecord& record : Of(Paint(*frame.toolbar), "DrawText")) {
    if (record.text != u"综合排名") continue;
    drawn = true;
    EXPECT_EQ(record.textColor, RGB(177, 177, 177));
  }
  // Without this the loop would pass unnoticed if the button's text were never drawn.
  EXPECT_TRUE(drawn);
}

TEST_F(MainFrmThemeTest, SizesSeparatorsAndBordersAreTheThemes) {
  CThemeFrame frame;
  frame.titles = {u"系统", u"功能"};
  ASSERT_TRUE(frame.Make(900));
  CMainFrmTheme& theme = Theme();
  CRecordingDC dc;
  dc.SelectObject(theme.GetRegularFont());
  const CSize text = theme.TextSize(&dc, u"功能");
  // Called for its returned size. The padding differs by bar: a text of 24 by 12 gives 40 by 20
  // for a menu entry, but 34 by 22 for a toolbar button.
  EXPECT_EQ(theme.DrawControlToolBarParent(&dc, frame.MenuBar()->GetControl(1), FALSE), CSize(text.cx + 16, text.cy + 8));
  const CSize button = theme.TextSize(&dc, u"综合排名");
  EXPECT_EQ(theme.DrawControlToolBarParent(&dc, frame.toolbar->GetControl(0), FALSE),
            CSize(button.cx + 10, button.cy + 10));
  // A control type outside the ones the theme measures takes no room.
  CXTPControl other(static_cast<XTPControlType>(99), 1);
  EXPECT_EQ(theme.DrawControlToolBarParent(&dc, &other, FALSE), CSize(0, 0));

  EXPECT_EQ(theme.GetCommandBarBorders(frame.MenuBar()), CRect(0, 0, 0, 0));
  EXPECT_EQ(theme.GetCommandBarBorders(frame.toolbar), CRect(0, 5, 0, 5));

  // The toolbar: light grey, its border, and the group's separator beside a white line.
  const CDrawRecordList records = Paint(*frame.toolbar);
  const std::vector<CDrawRecord> solid = Of(records, "FillSolidRect");
  ASSERT_FALSE(solid.empty());
  EXPECT_EQ(solid[0].color, RGB(233, 233, 233));
  const CRect second = frame.toolbar->GetControl(1)->GetRect();
  bool separator = false;
  bool white = false;
  // The flags gather over all the fills, so the test does not depend on when the separator is
  // drawn, only on its colour and left edge.
  for (const CDrawRecord& record : solid) {
    separator |= record.color == RGB(160, 160, 160) && record.rect.left == second.left;
    white |= record.color == RGB(255, 255, 255) && record.rect.left == second.left + 1;
  }
  EXPECT_TRUE(separator);
  EXPECT_TRUE(white);
  EXPECT_EQ(theme.DrawCommandBarSeparator(&dc, frame.toolbar, nullptr, FALSE), CSize(6, 6));
}

TEST_F(MainFrmThemeTest, TheThemedMenuBarRenders) {
  CThemeFrame frame;
  frame.titles = {u"系统(&S)", u"功能(&N)", u"特色指标(&T)", u"帮助(&H)"};
  ASSERT_TRUE(frame.Make(900));
  frame.MenuBar()->GetControl(1)->SetEnabled(true);
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(frame, "main_frame_theme_menu_bar").empty());
}

}  // namespace main_frm_theme_test
