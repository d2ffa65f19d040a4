// The indicator selection bar and the main chart's command bar over real stores: which
// indicators a bar lists and keeps checked, its radio behaviour and overflow menu; the
// command bar's buttons per page mode, its gap, stocks, watch-list and period menus and
// commands, and renders of both bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/charts/MainCommandBar.h"
#include "app/charts/SelectFormulaBar.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/core/Encoding.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/RecordingDC.h"
#include "platform/qt/tests/TestWindow.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace formula_bars_test {

using vt::test::Click;

// Where a button lies in its bar's picture.
QRect PlaceIn(CWnd& bar, CWnd& button) {
  CRect rect;
  button.GetWindowRect(&rect);
  bar.ScreenToClient(&rect);
  // QRect is built from left, top, width and height, so its right() is the last column inside the
  // button, one less than the rect's right edge. A button from 10 to 90 gives right() == 89, which
  // matters wherever edges are compared.
  return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// A formula record in common use of the library; its id.
int AddIndicator(int id, const char16_t* name, bool vice, int explains = 0, bool userful = true,
                 bool dayPeriod = true) {
  // Fields not set here keep the defaults of the record. Of the period flags just the day one is
  // written, so a test that looks at another period has to set that flag itself.
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = id;
  record._ParentId = 0;
  record._Name = name;
  record._IsDirectory = false;
  record._IsSystem = false;
  record._IsUserful = userful;
  record._IsVice = vice;
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  // A count above zero puts the indicator on the explain kind of bar: SAR with 2 and ENE with 1
  // are listed there, while MA and BOLL with 0 are on the plain one.
  record._Machine.ExplainOutputCount = explains;
  record._PeriodEnabled[KLINE_TYPE_DAY] = dayPeriod;
  CFormulaLibraryMemoryDb::AddRecord(record);
  return id;
}

// The captions of a button set, trimmed of the spaces round them.
std::vector<CXStringT> Captions(const CStockButtonSetPtr& set) {
  std::vector<CXStringT> captions;
  for (CStockButtonBase* button : *set) {
    CXStringT caption = button->m_strCaption;
    const size_t first = caption.find_first_not_of(u' ');
    const size_t last = caption.find_last_not_of(u' ');
    // For "   MA   " first is 3 and last is 4, so two characters are taken. A caption of spaces
    // alone, or an empty one, has no first character and must give an empty string, since substr
    // throws when it starts at npos.
    captions.push_back(first == CXStringT::npos ? CXStringT() : caption.substr(first, last - first + 1));
  }
  return captions;
}

// Keeps the order of the set, so a comparison with an expected list checks the order of the
// buttons as well as which ones there are.
std::vector<int> Ids(const CStockButtonSetPtr& set) {
  std::vector<int> ids;
  for (CStockButtonBase* button : *set) ids.push_back(button->GetDlgCtrlID());
  return ids;
}

// Reads the window's own style bit, so the answer tells what the bar's layout decided about the
// button and doesn't depend on whether the windows above it are shown.
bool Shown(CWnd& wnd) { return (wnd.GetStyle() & WS_VISIBLE) != 0; }

// Fills the formula library with eight indicators that differ in kind, explain outputs, common use
// and day period, so that each filter of the bar has something to leave out. A test creates the
// bar through Make; the library is shared by the whole process and is cleared before and after
// each test.
class FormulaSelectBarTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    CFormulaLibraryMemoryDb::Clear();
    // The bar filters by the current K-line period, so the period is fixed before a bar is created
    // and doesn't depend on what an earlier test left behind.
    CDataCacheEngine::SetKType(KLINE_MODE_KLINE, KLINE_TYPE_DAY);
    // MA is added after BOLL yet is expected ahead of it on the bar, so the expected lists in the
    // tests don't simply follow the order of these calls.
    AddIndicator(3030, u"BOLL", false);
    AddIndicator(3031, u"SAR", false, 2);
    AddIndicator(3032, u"MA", false);
    AddIndicator(3033, u"ENE", false, 1);
    AddIndicator(3034, u"BBI", false, 0, false);         // not in common use
    AddIndicator(3035, u"EXPMA", false, 0, true, false);  // not for day bars
    AddIndicator(3036, u"MACD", true);
    AddIndicator(3037, u"KDJ", true, 1);
    ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 800, 40)));
  }
  void TearDown() override {
    // A test may have destroyed the bar itself or never created it, hence the handle check. The
    // bar goes while its parent still exists.
    if (bar.m_hWnd != 0) bar.DestroyWindow();
    CFormulaLibraryMemoryDb::Clear();
    QtTest::TearDown();
  }

  // The kind flags come before Create because the buttons are already built when it returns. A
  // failed ASSERT leaves this helper but not the calling test, which then goes on without a usable
  // bar.
  void Make(bool vice, bool explain, int width = 800) {
    bar.m_bViceFormula = vice;
    bar.m_bExplainFormula = explain;
    ASSERT_TRUE(bar.Create(&parent, 99));
    bar.MoveWindow(0, 0, width, 20);
  }

  // Dereferences what FindButton returns, so it is for ids known to be on the bar; an absent id
  // gives a null pointer there.
  CStockButtonBase& Button(UINT id) { return *bar.m_helper.FindButton(id); }

  // Declared ahead of the bar so that it is destroyed after it: the child window object goes
  // first.
  CTestWnd parent;
  CSelectFormulaBar bar;
};

// Of the fixture's indicators BBI is missing from the lists because it is not in common use and
// EXPMA because it is not enabled for day bars. KDJ is a vice indicator with one explain output,
// so the plain vice bar leaves it out and shows MACD alone.
TEST_F(FormulaSelectBarTest, BarsListTheDayPeriodsCommonIndicatorsOfTheirKind) {
  struct Case {
    bool vice;
    bool explain;
    std::vector<CXStringT> captions;
  };
  const Case cases[] = {
      {false, false, {u"主图指标", u"MA", u"BOLL"}},
      {false, true, {u"主图指标", u"SAR", u"ENE"}},
      {true, false, {u"附图指标", u"MACD"}},
  };
  for (const Case& c : cases) {
    // A new bar for each case, because the flags have to be in place when the buttons are built.
    CSelectFormulaBar probe;
    probe.m_bViceFormula = c.vice;
    probe.m_bExplainFormula = c.explain;
    ASSERT_TRUE(probe.Create(&parent, 99));
    EXPECT_EQ(Captions(probe.m_helper.m_spLeftButtons), c.captions) << c.vice << c.explain;
    EXPECT_TRUE(probe.m_helper.m_spRightButtons->empty());
    // A live bar stays registered for library changes, so a probe left standing would raise the
    // count of one that is expected for the fixture's bar below.
    probe.DestroyWindow();
  }

  Make(false, false);
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_UpdateFormulaChanged), 1);
  CStockButtonBase& title = *(*bar.m_helper.m_spLeftButtons)[0];
  // The title is an ordinary member of the left set with id 0 and is disabled, which is why lists
  // of ids start with 0 and a click on it sends nothing.
  EXPECT_EQ(title.GetDlgCtrlID(), 0);
  EXPECT_FALSE(title.m_bEnabled);
  CStockButtonBase& ma = Button(3032);
  EXPECT_EQ(ma.m_strCaption, u"   MA   ");
  EXPECT_TRUE(ma.m_bToggleOnClick);
  EXPECT_EQ(ma.m_crNormalFace, 0x242424u);
  // A COLORREF holds red in its low byte: 0x240000 is red 0, green 0, blue 36, a dark blue. In the
  // same way 0xFFFF00 is cyan for hovering and 0x00FFFF is yellow for a checked caption.
  EXPECT_EQ(ma.m_crCheckedFace, 0x240000u);
  EXPECT_EQ(ma.m_crHoverText, 0xFFFF00u);
  EXPECT_EQ(ma.m_crCheckedText, 0x00FFFFu);
  CRect rect;
  ma.GetClientRect(&rect);
  EXPECT_EQ(rect.Width(), 80);
  bar.DestroyWindow();
  // Destroying the window has to take it off the hub, or later library changes would still be
  // addressed to a dead handle.
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_UpdateFormulaChanged), 0);
}

// The rebuild replaces the list of buttons from the library, so the checked state has to be
// carried over by id. Here 3030 stays checked while 3040 joins at the end, though the message
// named 3040.
TEST_F(FormulaSelectBarTest, AFormulaLibraryChangeRebuildsAndKeepsTheCheckedButton) {
  Make(false, false);
  CIntelligenceBarHelper::CheckButtonInSet(bar.m_helper.m_spLeftButtons, 3030);
  AddIndicator(3040, u"CDP", false);
  bar.SendMessage(StockMessage(SMT_UpdateFormulaChanged), 3040, 0);
  EXPECT_EQ(Ids(bar.m_helper.m_spLeftButtons), (std::vector<int>{0, 3032, 3030, 3040}));
  EXPECT_EQ(CIntelligenceBarHelper::GetCheckedButtonId(bar.m_helper.m_spLeftButtons), 3030);
  // The rebuilt button must also look checked: its current text colour is the yellow of the
  // checked state, not the normal one.
  EXPECT_EQ(Button(3030).m_crText, 0x00FFFFu);

  // A checked formula that is no longer listed leaves no button checked.
  CFormulaLibraryMemoryDb::Clear();
  // Only MA comes back after the clearing, so the id that was checked, 3030, finds no button in
  // the rebuilt set and -1 reports that none is checked.
  AddIndicator(3032, u"MA", false);
  bar.SendMessage(StockMessage(SMT_UpdateFormulaChanged), 0, 0);
  EXPECT_EQ(Ids(bar.m_helper.m_spLeftButtons), (std::vector<int>{0, 3032}));
  EXPECT_EQ(CIntelligenceBarHelper::GetCheckedButtonId(bar.m_helper.m_spLeftButtons), -1);
}

// Checks the sequence BOLL on, MA on with BOLL released, MA off. The last step is what sets these
// buttons apart from plain radio buttons: the set may end with nothing checked.
TEST_F(FormulaSelectBarTest, MainBarButtonsActAsRadioButtonsThatCanBeClickedOff) {
  Make(false, false);
  Click(Button(3030), CPoint(5, 5));
  EXPECT_TRUE(Button(3030).m_bChecked);
  Click(Button(3032), CPoint(5, 5));
  EXPECT_TRUE(Button(3032).m_bChecked);
  EXPECT_FALSE(Button(3030).m_bChecked);
  Click(Button(3032), CPoint(5, 5));
  EXPECT_EQ(CIntelligenceBarHelper::GetCheckedButtonId(bar.m_helper.m_spLeftButtons), -1);

  // Every click reached the owning chart first.
  std::vector<WPARAM> commands;
  // The parent's log holds messages of many sorts, so the commands are picked out in order of
  // arrival. The second 3032 shows that clicking a button off sends the same command as clicking
  // it on.
  for (const LoggedMessage& m : parent.Of(WM_COMMAND)) commands.push_back(m.wParam);
  EXPECT_EQ(commands, (std::vector<WPARAM>{3030, 3032, 3032}));

  // The title reacts to nothing.
  Click(*(*bar.m_helper.m_spLeftButtons)[0], CPoint(5, 5));
  // The log is never emptied, so the count staying at the three earlier commands proves that the
  // title sent none.
  EXPECT_EQ(parent.Of(WM_COMMAND).size(), 3u);
}

TEST_F(FormulaSelectBarTest, ButtonsThatDoNotFitAreOfferedByTheMoreButton) {
  // At 200 pixels there is room for the title and MA, but not for BOLL as well, so BOLL is the one
  // button that moves to the menu.
  Make(false, false, 200);
  CStockButtonBase& more = *bar.m_helper.m_spMoreButton;
  EXPECT_EQ(more.GetDlgCtrlID(), 300);
  ASSERT_TRUE(Shown(more));
  EXPECT_TRUE(Shown(Button(3032)));
  EXPECT_FALSE(Shown(Button(3030)));
  CRect rect;
  more.GetClientRect(&rect);
  EXPECT_EQ(rect.Height(), 16);

  CMenuChooserRecorder chooser;
  // The choice is queued before the click because the click opens the menu and takes its answer
  // there, before Click returns.
  chooser.QueueChoice(3030);
  Click(more, CPoint(5, 5));
  ASSERT_EQ(chooser.Tracks().size(), 1u);
  // The menu offers what is hidden and nothing else: MA is still on the bar and so is not
  // repeated. The item keeps the button's id and its padded caption.
  ASSERT_EQ(chooser.Tracks()[0].items.size(), 1u);
  EXPECT_EQ(chooser.Tracks()[0].items[0].id, 3030u);
  EXPECT_EQ(chooser.Tracks()[0].items[0].text, u"   BOLL   ");
  ASSERT_FALSE(parent.Of(WM_COMMAND).empty());
  // A choice from the menu arrives at the parent as the same WM_COMMAND a click on the hidden
  // button would send, so the chart needs no separate handling for it.
  EXPECT_EQ(parent.Of(WM_COMMAND).back().wParam, 3030u);

  // Widening the bar lays it out again; with room for all the buttons the more button has nothing
  // to offer and is hidden.
  bar.MoveWindow(0, 0, 800, 20);
  EXPECT_FALSE(Shown(more));
}

TEST_F(FormulaSelectBarTest, RenderOfAMainChartSelectionBar) {
  Make(false, false, 420);
  AddIndicator(3041, u"云帆天衡线", false);
  // Adds 指标A to 指标D with ids 3050 to 3053 to fill the bar. The temporary string lives until the
  // end of the full expression, so its c_str() is valid throughout the call.
  for (int i = 0; i < 4; ++i) AddIndicator(3050 + i, (std::u16string(u"指标") + char16_t(u'A' + i)).c_str(), false);
  bar.SendMessage(StockMessage(SMT_UpdateFormulaChanged), 0, 0);
  CIntelligenceBarHelper::CheckButtonInSet(bar.m_helper.m_spLeftButtons, 3032);
  // Lets queued layout and paint work finish before the picture is taken.
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(bar, "charts_formula_select_bar").empty());
  // The checked MA on its dark blue face with yellow text; the others with grey text on the
  // bar's dark face, none yellow.
  const QImage image = vt::test::RenderImage(bar);
  // Thresholds rather than an exact colour, because smoothed text blends into its background at
  // the edges. Low blue is what tells yellow from the grey captions.
  const auto yellow = [](COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) > 150 && GetBValue(c) < 60; };
  const auto face = [](COLORREF wanted) { return [wanted](COLORREF c) { return c == wanted; }; };
  const QRect ma = PlaceIn(bar, Button(3032));
  // A third of the area is enough to prove the face colour, since the caption and any border take
  // up part of the button. RGB(0, 0, 36) is the checked face 0x240000.
  EXPECT_GT(vt::test::CountPixels(image, ma, face(RGB(0, 0, 36))), ma.width() * ma.height() / 3);
  EXPECT_GT(vt::test::CountPixels(image, ma, yellow), 20);
  const QRect other = PlaceIn(bar, Button(3041));
  EXPECT_LT(vt::test::CountPixels(image, other, face(RGB(0, 0, 36))), other.width() * other.height() / 3);
  // Grey is bright in both red and blue, so this test can't be met by yellow text, whose blue is
  // low.
  EXPECT_GT(vt::test::CountPixels(image, other, [](COLORREF c) { return GetRValue(c) > 150 && GetBValue(c) > 150; }), 10);
  EXPECT_EQ(vt::test::CountPixels(image, other, yellow), 0);
}

// A chart window of a page of the given mode, logging what it receives.
class CCommandBarHost : public CGraphWndBase {
 public:
  // May be changed while the bar is alive; the period menu is built from the mode found at that
  // moment.
  int m_nMode = KLINE_MODE_KLINE;
  std::vector<LoggedMessage> log;
  int GetPageKLineMode() override { return m_nMode; }
  void OnDraw(CDC* dc) override {
    CRect client;
    GetClientRect(&client);
    // Colour 0 is black.
    dc->FillSolidRect(client, 0);
  }
  // Returns copies in order of arrival, so a result stays as it was when more messages come in.
  std::vector<LoggedMessage> Of(UINT message) const {
    std::vector<LoggedMessage> found;
    for (const LoggedMessage& m : log) {
      if (m.message == message) found.push_back(m);
    }
    return found;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Logged before the base class handles it, so a message comes ahead of any others that its own
    // handling sends to this window.
    log.push_back({message, wParam, lParam});
    return CGraphWndBase::WindowProc(message, wParam, lParam);
  }
};

// Runs the command bar on a hosted chart window over the process-wide stores: market, recent
// stocks, watch list and settings. SetUp and TearDown bring those stores back to a known state,
// and a test fills in what it needs before MakeHosted, since the bar builds its buttons and menus
// from them when it is created.
class MainCommandBarTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    engine_test::MakeKLineFolders();
    ResetRecall();
    CCustomChoiceMemoryDb::InitData();
    CCustomChoiceMemoryDb::ClearAllCustomStock();
    // With a count of 0 the gap button starts as 1062, the one that shows gaps; any other count
    // would make it start as 1063.
    CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode = 0;
  }
  void TearDown() override {
    // Destroyed from the inside out: the bar is a child of the host.
    if (bar.m_hWnd != 0) bar.DestroyWindow();
    if (host.m_hWnd != 0) host.DestroyWindow();
    ResetRecall();
    CDataCacheEngine::Stop();
    QtTest::TearDown();
  }

  static void ResetRecall() {
    std::vector<tag_RECALLSTOCK_STRUCT> locked;
    std::vector<tag_RECALLSTOCK_STRUCT> recent;
    CRecallStockMemoryDb::LoadRecallStock(locked, recent);
    // Goes through the loaded copy, so unlocking in the store doesn't disturb the loop. An
    // unlocked stock falls back among the recent ones, so the unlocking comes first and the
    // clearing after it takes those too.
    for (const tag_RECALLSTOCK_STRUCT& entry : locked) CRecallStockMemoryDb::UnLockStock(entry._StockId);
    CRecallStockMemoryDb::ClearRecentStock();
  }

  // A Shanghai A share in the market store; its id.
  static int AddMarketStock(int number) {
    tag_STOCK_MARKET_STRUCT record;
    record.MarketID.Market[0] = 'S';
    record.MarketID.Market[1] = 'H';
    record.MarketID.Index = static_cast<int16_t>(number);
    record.StockCode = engine_test::SixDigits(600000 + number);
    record.StockName = u"股票" + record.StockCode;
    const CXStringT code = record.StockCode;
    CMarketMemoryDb::AddRecord(record, true);
    return CalcStockId(code + CXStringT(u"SH"));
  }

  void MakeHosted(int mode, int width = 700) {
    // Set before the bar is created, because the bar picks its set of buttons from the parent's
    // mode at that point.
    host.m_nMode = mode;
    ASSERT_TRUE(hostParent.Make(nullptr, CRect(0, 0, width, 60)));
    ASSERT_TRUE(host.Create(&hostParent, 1, 5));
    host.MoveWindow(0, 0, width, 60);
    host.ShowWindow(SW_SHOW);
    ASSERT_TRUE(bar.Create(&host, 97));
    bar.MoveWindow(0, 0, width, 20);
  }

  // SendMessage returns after the command has been carried out, so a test can check its effects at
  // once.
  void Command(UINT id) { bar.SendMessage(WM_COMMAND, id, 0); }
  // Null when the bar has no button of that id. Some buttons change their id with their state, so
  // a test looks them up again after such a change.
  CStockButtonBase* Button(UINT id) { return bar.m_helper.FindButton(id); }

  // The stocks menu as the bar builds it now.
  std::vector<std::pair<UINT, int>> StockItems() {
    // Uses a menu of its own rather than the one held by the button, so it shows the store as it
    // is now even if the button's menu was not refreshed.
    CStockPopMenu menu;
    bar.BuildFavouritesMenu(menu);
    std::vector<std::pair<UINT, int>> items;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
      const UINT id = menu.GetMenuItemID(static_cast<int>(i));
      // Keeps ids 13100 to 13199. Separators and the commands 1072 and 1073 fall outside and are
      // dropped.
      if (id >= CMainCommandBar::kFavouriteStockFirstId && id < 13200) {
        // The item's data is the stock id that choosing the item selects.
        items.emplace_back(id, static_cast<int>(menu.GetMenuItemData(i, MF_BYPOSITION)));
      }
    }
    return items;
  }

  CTestWnd hostParent;
  CCommandBarHost host;
  CMainCommandBar bar;
};

TEST_F(MainCommandBarTest, ButtonsFollowThePageModeOfTheParent) {
  struct Case {
    int mode;
    std::vector<int> left;
    std::vector<int> right;
  };
  // The K-line page has the gap button 1062 and the 复权 button 1070; the FST page has neither and
  // shows the call-auction button 1092 where 1070 would be.
  const Case cases[] = {
      {KLINE_MODE_KLINE, {1060, 1061, 1062, 1067}, {1068, 1091, 1070, 1071}},
      {KLINE_MODE_FST, {1060, 1061, 1067}, {1068, 1091, 1092, 1071}},
  };
  ASSERT_TRUE(hostParent.Make(nullptr, CRect(0, 0, 700, 60)));
  for (const Case& c : cases) {
    CCommandBarHost chart;
    chart.m_nMode = c.mode;
    ASSERT_TRUE(chart.Create(&hostParent, 1, 5));
    CMainCommandBar probe;
    ASSERT_TRUE(probe.Create(&chart, 97));
    EXPECT_EQ(Ids(probe.m_helper.m_spLeftButtons), c.left) << c.mode;
    EXPECT_EQ(Ids(probe.m_helper.m_spRightButtons), c.right) << c.mode;
    EXPECT_EQ(probe.m_nKLineMode, c.mode);
    // Refreshing a button the bar does not have does nothing.
    probe.RefreshButton(probe.m_helper.FindButton(c.mode == KLINE_MODE_KLINE ? 1092 : 1070), nullptr);
    probe.DestroyWindow();
    chart.DestroyWindow();
  }

  // Not on a chart window: no buttons.
  CMainCommandBar plain;
  // This parent is a plain test window and not a chart window, so there is no page mode to choose
  // buttons by; creation still succeeds.
  ASSERT_TRUE(plain.Create(&hostParent, 97));
  EXPECT_TRUE(plain.m_helper.m_spLeftButtons->empty());
  EXPECT_TRUE(plain.m_helper.m_spRightButtons->empty());
  plain.DestroyWindow();
}

// A bar narrower than its buttons (a small screen, a panel pinned beside the page) keeps
// its two sets apart: no button lies under another or past the bar, each is as wide as its
// caption, and a left-set button that does not fit is in the more button's menu. A wide bar
// shows the captions as they are.
TEST_F(MainCommandBarTest, ANarrowBarKeepsItsButtonsApartAndEveryCommandInReach) {
  ASSERT_TRUE(hostParent.Make(nullptr, CRect(0, 0, 1000, 60)));
  for (const int mode : {KLINE_MODE_KLINE, KLINE_MODE_FST}) {
    // From ample room, through a width where some buttons must give way, to one where few fit.
    for (const int width : {900, 437, 300}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", width " << width);
      CCommandBarHost chart;
      chart.m_nMode = mode;
      ASSERT_TRUE(chart.Create(&hostParent, 1, 5));
      chart.MoveWindow(0, 0, width, 60);
      CMainCommandBar narrow;
      ASSERT_TRUE(narrow.Create(&chart, 97));
      narrow.MoveWindow(0, 0, width, 20);
      vt::test::PumpPending();
      std::vector<std::pair<CRect, CXStringT>> shown;
      std::vector<CXStringT> hidden;
      for (const CStockButtonSetPtr& set : {narrow.m_helper.m_spLeftButtons, narrow.m_helper.m_spRightButtons}) {
        for (CStockButtonBase* button : *set) {
          CRect rect;
          button->GetWindowRect(&rect);
          narrow.ScreenToClient(&rect);
          if ((button->GetStyle() & WS_VISIBLE) != 0) {
            shown.emplace_back(rect, button->m_strCaption);
            // The caption is measured in the button's own font, as the needed width depends on it.
            // The small size of this DC has no bearing on text extents.
            CRecordingDC dc(10, 10);
            dc.SelectObject(&button->m_font);
            EXPECT_GE(rect.Width(), dc.GetTextExtent(button->m_strCaption).cx) << ToUtf8(button->m_strCaption);
          } else {
            hidden.push_back(button->m_strCaption);
          }
        }
      }
      const auto shows = [](CWnd* wnd) { return (wnd->GetStyle() & WS_VISIBLE) != 0; };
      // The more button may not exist or may be hidden. When shown it takes room on the bar, so it
      // joins the checks for overlap and bounds.
      if (CStockButtonBase* more = narrow.m_helper.m_spMoreButton.get(); more != nullptr && shows(more)) {
        CRect rect;
        more->GetWindowRect(&rect);
        narrow.ScreenToClient(&rect);
        shown.emplace_back(rect, u">>");
      }
      for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_GE(shown[i].first.left, 0) << ToUtf8(shown[i].second);
        EXPECT_LE(shown[i].first.right, width) << ToUtf8(shown[i].second);
        // Starting at i + 1 compares each pair once and never a button with itself.
        for (size_t j = i + 1; j < shown.size(); ++j) {
          CRect overlap;
          // IntersectRect is true for a shared area only. Buttons that merely touch, such as 0 to
          // 80 and 80 to 160, have an empty intersection and pass.
          EXPECT_FALSE(overlap.IntersectRect(shown[i].first, shown[j].first))
              << ToUtf8(shown[i].second) << " lies under " << ToUtf8(shown[j].second);
        }
      }
      // What is hidden is in the more button's menu.
      std::vector<CXStringT> offered;
      // Reads the more button's menu directly, without opening it.
      for (UINT i = 0; i < narrow.m_helper.m_overflowMenu.GetMenuItemCount(); ++i) {
        CXStringT text;
        narrow.m_helper.m_overflowMenu.GetMenuString(i, text, MF_BYPOSITION);
        offered.push_back(text);
      }
      // Holds the hidden captions of both sets, so a hidden right-set button missing from the menu
      // would fail here as well. Captions are compared in full, including their spaces.
      for (const CXStringT& caption : hidden) {
        EXPECT_NE(std::find(offered.begin(), offered.end(), caption), offered.end()) << ToUtf8(caption);
      }
      if (width == 900) {
        // At 900 nothing is hidden and the spaces round the caption are still there.
        EXPECT_TRUE(hidden.empty());
        EXPECT_EQ(narrow.m_helper.FindButton(1067)->m_strCaption, u" 切换周期 ");
      }
      if (width == 437) {
        EXPECT_TRUE(shows(narrow.m_helper.FindButton(1067))) << "切换周期 has room";
      }
      narrow.DestroyWindow();
      chart.DestroyWindow();
    }
  }
}

// Follows one button through its two roles: 1062 shows gaps and 1063 hides them, while 1064 to
// 1066 in its menu set a count of 1 to 3. The count lives in the settings, and the chart is told
// to redraw by a message.
TEST_F(MainCommandBarTest, GapCommandsStoreTheCountAndTellTheChartOnlyOnAChange) {
  MakeHosted(KLINE_MODE_KLINE);
  CStockButtonBase* gap = Button(1062);
  ASSERT_NE(gap, nullptr);
  EXPECT_FALSE(gap->m_bMenuOnWholeButton) << "the face sends the button's own command";
  ASSERT_EQ(gap->m_menu.GetMenuItemCount(), 4u);
  EXPECT_EQ(gap->m_menu.GetMenuItemID(0), 1064u);
  EXPECT_EQ(gap->m_menu.GetMenuItemID(3), 1063u);

  const UINT screen = StockMessage(SMT_Update_UpdateKLineScreen);
  struct Step {
    UINT command;
    int count;
    size_t screens;  // type 15 messages the chart has had so far
  };
  // The second 1065 leaves the count at 2 and the message total at 2, and the second 1063 leaves 0
  // and 5: a command that changes nothing must not make the chart redraw.
  const Step steps[] = {{1062, 1, 1}, {1065, 2, 2}, {1065, 2, 2}, {1064, 1, 3}, {1066, 3, 4}, {1063, 0, 5}, {1063, 0, 5}};
  for (const Step& s : steps) {
    Command(s.command);
    EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode, s.count) << s.command;
    EXPECT_EQ(host.Of(screen).size(), s.screens) << s.command;
    const bool shown = s.count > 0;
    // The button changes its id and caption in place, so the pointer taken at the start stays
    // good, while a lookup of 1062 would find nothing as long as gaps are shown.
    EXPECT_EQ(gap->GetDlgCtrlID(), shown ? 1063 : 1062) << s.command;
    EXPECT_EQ(gap->m_strCaption, shown ? u"隐藏缺口" : u"显示缺口") << s.command;
  }
  // The chart got every command before the bar acted on it.
  EXPECT_EQ(host.Of(WM_COMMAND).size(), std::size(steps));

  // A click on the face of the button sends its own command; the arrow opens the menu.
  CMenuChooserRecorder chooser;
  vt::test::PumpPending();  // the button places its arrow as it paints
  // The steps ended with a count of 0, so the face carries 1062 and the click sets the count to 1
  // with no menu opened.
  Click(*gap, CPoint(3, 5));
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode, 1);
  EXPECT_TRUE(chooser.Tracks().empty());
  chooser.QueueChoice(1066);
  CRect face;
  gap->GetClientRect(&face);
  // Three pixels in from the right edge lies on the arrow, which opens the menu; the queued 1066
  // then sets the count to 3.
  Click(*gap, CPoint(face.right - 3, 5));
  ASSERT_EQ(chooser.Tracks().size(), 1u);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode, 3);
}

// Uses 35 stocks, five of them locked, so the numbering is checked well past a short list. Locked
// and recent stocks share one unbroken run of ids, 13100 to 13134.
TEST_F(MainCommandBarTest, StocksMenuNumbersLockedAndRecentStocksClearOfFormulaIds) {
  std::vector<int> ids;
  for (int i = 1; i <= 35; ++i) ids.push_back(AddMarketStock(i));
  for (size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(CRecallStockMemoryDb::AddRecallStock(ids[i], true));
    if (i < 5) {
      ASSERT_TRUE(CRecallStockMemoryDb::LockStock(ids[i]));
    }
  }
  MakeHosted(KLINE_MODE_KLINE);

  const auto items = StockItems();
  ASSERT_EQ(items.size(), 35u);
  for (size_t n = 0; n < items.size(); ++n) EXPECT_EQ(items[n].first, 13100u + n);
  CStockButtonBase* stocks = Button(1060);
  ASSERT_NE(stocks, nullptr);
  EXPECT_TRUE(stocks->m_bMenuOnWholeButton);
  // Locked, separator, recent, separator, 锁定, 清除记忆.
  EXPECT_EQ(stocks->m_menu.GetMenuItemCount(), 35u + 4u);
  // Positions count from 0, so 5 is the entry right after the five locked stocks. The state is
  // masked because it may carry other bits too.
  EXPECT_EQ(stocks->m_menu.GetMenuState(5, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));

  // A click anywhere on the button opens the menu.
  CMenuChooserRecorder chooser;
  // 13100 + 34, the last stock of the list.
  chooser.QueueChoice(13134);
  Click(*stocks, CPoint(3, 5));
  ASSERT_EQ(chooser.Tracks().size(), 1u);
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), items[34].second);

  for (size_t n = 0; n < 35; ++n) {
    // Read again in each round, so the id sent and the stock expected belong to the same list even
    // if a selection reorders the recent stocks.
    const auto now = StockItems();
    Command(now[n].first);
    EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), now[n].second) << n;
  }

  // An id past the list, or an entry whose stock left the market store, selects nothing.
  const int selected = CDataCacheEngine::GetSelectedStockID();
  // 13135 is the first id past the 35 entries, so the earlier selection has to stand.
  Command(13100 + 35);
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), selected);
}

// Eight stocks: the first two locked, the sixth selected. Clearing the memory must leave exactly
// these three, although the sixth is not locked by then.
TEST_F(MainCommandBarTest, LockAndClearingTheMemoryKeepLockedAndCurrentStocks) {
  std::vector<int> ids;
  for (int i = 1; i <= 8; ++i) ids.push_back(AddMarketStock(i));
  for (int id : ids) CRecallStockMemoryDb::AddRecallStock(id, true);
  CRecallStockMemoryDb::LockStock(ids[0]);
  CRecallStockMemoryDb::LockStock(ids[1]);
  // A current stock is needed before the lock command, which acts on it and takes no stock of its
  // own.
  CDataCacheEngine::SelectStock(ids[5], false, false);
  MakeHosted(KLINE_MODE_KLINE);

  // 锁定 follows the current stock: on, then off again.
  Command(1072);
  EXPECT_TRUE(CRecallStockMemoryDb::IsLockNow(ids[5]));
  CMenu& menu = Button(1060)->m_menu;
  EXPECT_EQ(menu.GetMenuState(1072, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  Command(1072);
  EXPECT_FALSE(CRecallStockMemoryDb::IsLockNow(ids[5]));

  CMessageBoxRecorder boxes;
  // The answer is queued first because the command asks its question and waits for the reply
  // before it returns.
  boxes.QueueAnswer(IDCANCEL);
  Command(1073);
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].text, u"将从菜单上删除所有非锁定的常用股票，确定吗?");
  EXPECT_EQ(boxes.Requests()[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes.Requests()[0].owner, 0);
  EXPECT_EQ(StockItems().size(), 8u) << "Cancel keeps the list";

  boxes.QueueAnswer(IDOK);
  Command(1073);
  std::vector<tag_RECALLSTOCK_STRUCT> locked;
  std::vector<tag_RECALLSTOCK_STRUCT> recent;
  // Checked in the store itself as well as in the menu: the locked pair in its order, then the
  // selected stock as the one recent entry.
  CRecallStockMemoryDb::LoadRecallStock(locked, recent);
  ASSERT_EQ(locked.size(), 2u);
  EXPECT_EQ(locked[0]._StockId, ids[0]);
  EXPECT_EQ(locked[1]._StockId, ids[1]);
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]._StockId, ids[5]);
  EXPECT_EQ(StockItems().size(), 3u);
  // Three stocks, two separators and two commands. This reads the menu held by the button, which
  // StockItems doesn't touch.
  EXPECT_EQ(Button(1060)->m_menu.GetMenuItemCount(), 3u + 4u) << "the button's menu was refreshed";
}

// The watch-list button is 1091 to add and 1224 to remove, so one of the two is absent at any
// time. The change is brought in by two different messages: a watch-list change on the way in and
// a stock selection on the way out.
TEST_F(MainCommandBarTest, WatchListButtonFollowsTheSelectedStock) {
  const int id = AddMarketStock(7);
  CDataCacheEngine::SelectStock(id, false, false);
  MakeHosted(KLINE_MODE_KLINE);
  ASSERT_NE(Button(1091), nullptr);
  EXPECT_FALSE(Button(1091)->m_bChecked);

  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(kDefaultCustomChoiceFolder, id, true));
  // Sent straight to the bar, so the test rests on the bar's own handling of the message.
  bar.SendMessage(StockMessage(SMT_UpdateCustomChoiceLibChanged), 0, 0);
  EXPECT_EQ(Button(1091), nullptr);
  CStockButtonBase* remove = Button(1224);
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->m_strCaption, u"－删除自选");
  EXPECT_TRUE(remove->m_bChecked);
  // The colour in use has to follow the checked state, not just the flag.
  EXPECT_EQ(remove->m_crText, remove->m_crCheckedText);

  CCustomChoiceMemoryDb::DeleteStock(id);
  bar.SendMessage(StockMessage(SMT_SelectStock), 0, 0);
  ASSERT_NE(Button(1091), nullptr);
  EXPECT_EQ(Button(1091)->m_strCaption, u"＋加入自选");
  EXPECT_FALSE(Button(1091)->m_bChecked);
}

TEST_F(MainCommandBarTest, PeriodMenuChecksTheKTypeOfThePageMode) {
  struct Case {
    int mode;
    KLINE_TYPE type;
    UINT checked;
  };
  const Case cases[] = {
      {KLINE_MODE_KLINE, KLINE_TYPE_WEEK, 1083},
      {KLINE_MODE_KLINE, KLINE_TYPE_PK, 1076},
      {KLINE_MODE_KLINE, KLINE_TYPE_MIN1, 1077},
      {KLINE_MODE_FST, KLINE_TYPE_FENSHI, 1075},
  };
  MakeHosted(KLINE_MODE_KLINE);
  for (const Case& c : cases) {
    // The bar was created in K-line mode; the menu must go by the mode the parent reports now, so
    // the last case checks 1075 without a new bar.
    host.m_nMode = c.mode;
    CDataCacheEngine::SetKType(static_cast<KLINE_MODE>(c.mode), c.type);
    CStockPopMenu menu;
    bar.BuildPeriodMenu(menu);
    ASSERT_EQ(menu.GetMenuItemCount(), 15u);
    // Gathers all the checked entries, so a stale second check mark would fail the comparison.
    std::vector<UINT> checked;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
      if (menu.GetMenuState(i, MF_BYPOSITION) & MF_CHECKED) checked.push_back(menu.GetMenuItemID(static_cast<int>(i)));
    }
    EXPECT_EQ(checked, std::vector<UINT>{c.checked}) << c.type;
  }

  // Choosing a period sets the K-line mode's type and the button's menu follows.
  host.m_nMode = KLINE_MODE_KLINE;
  // The loop left the K-line type at one minute, so month is a real change, and the button's own
  // menu has to show it.
  Command(1084);
  EXPECT_EQ(CDataCacheEngine::GetKType(KLINE_MODE_KLINE), KLINE_TYPE_MONTH);
  CMenu& menu = Button(1067)->m_menu;
  EXPECT_EQ(menu.GetMenuState(1084, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  // The period is kept by the engine and not by the bar. The test of the period commands expects
  // day in its first rows without setting it.
  CDataCacheEngine::SetKType(KLINE_MODE_KLINE, KLINE_TYPE_DAY);
}

// Choosing a window group or F10 does not act in the bar: the command is turned into a shortcut
// number and passed to the windows registered for shortcuts.
TEST_F(MainCommandBarTest, WindowGroupsAndF10PostTheirShortCuts) {
  MakeHosted(KLINE_MODE_KLINE);
  CMenu& groups = Button(1061)->m_menu;
  ASSERT_EQ(groups.GetMenuItemCount(), 9u);
  CXStringT text;
  groups.GetMenuString(5, text, MF_BYPOSITION);
  // The tab separates the label from the key text, as is usual in menus. Position 5 is the sixth
  // entry.
  EXPECT_EQ(text, u"6图组合\tAlt+6");
  EXPECT_EQ(groups.GetMenuItemID(5), 358u);

  CRelayhub::RegisterMsg(hostParent.m_hWnd, SMT_ShortCut);
  for (UINT command : {352u, 363u, 1068u}) Command(command);
  // The shortcuts are posted, not sent, so they reach the window's log only once the queue has
  // run.
  vt::test::PumpPending();
  std::vector<WPARAM> shortCuts;
  for (const LoggedMessage& m : hostParent.Of(StockMessage(SMT_ShortCut))) {
    shortCuts.push_back(m.wParam);
    EXPECT_EQ(m.lParam, -1);
  }
  // In the order sent: 352 becomes 1175, 363 becomes 1183 and 1068 becomes 1112.
  EXPECT_EQ(shortCuts, (std::vector<WPARAM>{1175, 1183, 1112}));
  // The window would otherwise stay on the hub's list after the test.
  CRelayhub::UnRegisterMsg(hostParent.m_hWnd, SMT_ShortCut);
}

// A loaded, connected row of the driver table that notes every ask it is given.
class CAskRecordingDriver {
 public:
  CAskRecordingDriver() {
    // The list is static and outlives the object, so what an earlier driver noted is dropped here.
    Asks().clear();
    tag_DRIVER_ENTRY_STRUCT row;
    row.m_hModule = this;  // a loaded row; the table is emptied before anything unloads it
    row.m_pfnIsConnected = [] { return true; };
    // The lambdas capture nothing and reach the list through static functions, so the row depends
    // on no state of this object.
    row.m_pfnAskPanKou = [](int id) { return Note("AskPanKou", id); };
    row.m_pfnAskKline_Day = [](int id) { return Note("AskKline_Day", id); };
    row.m_pfnAskKline_5Min = [](int id) { return Note("AskKline_5Min", id); };
    row.m_pfnAskWeiTuoPan = [](int id) { return Note("AskWeiTuoPan", id); };
    // The blocking asks are noted under names of their own, so one that was made directly would
    // show up as an unexpected entry.
    row.m_pfnBlockAsk_DUV_Day = [](int id) { Note("BlockAsk_DUV_Day", id); };
    row.m_pfnBlockAsk_DUV_WeiTuoPan = [](int id) { Note("BlockAsk_DUV_WeiTuoPan", id); };
    // Puts a table of one row in place of whatever was there and makes that row the current
    // driver.
    CStockDriverInterFace::m_DriverTable = {row};
    CStockDriverInterFace::m_nCurrentDriverIndex = 0;
  }
  ~CAskRecordingDriver() {
    CStockDriverInterFace::m_DriverTable.clear();
    // -1 goes with the empty table: no row is current.
    CStockDriverInterFace::m_nCurrentDriverIndex = -1;
  }
  // A copy would clear the shared table when destroyed, while the first object still counts on it.
  CAskRecordingDriver(const CAskRecordingDriver&) = delete;
  CAskRecordingDriver& operator=(const CAskRecordingDriver&) = delete;

  // The asks so far, as "name id"; cleared by the call.
  static std::vector<std::string> Take() { return std::exchange(Asks(), {}); }

 private:
  static std::vector<std::string>& Asks() {
    static std::vector<std::string> asks;
    return asks;
  }
  static bool Note(const char* name, int id) {
    Asks().push_back(std::string(name) + " " + std::to_string(id));
    // Reports the ask as accepted to those callbacks that return a result.
    return true;
  }
};

// Runs the commands as one sequence and compares, for each, the hub messages, the driver's asks,
// the K-line period and the button's look. State carries over between rows, so their order
// matters: the second 1070 undoes the first, and the year set by 1087 is still in force in the
// last rows.
TEST_F(MainCommandBarTest, ButtonAndPeriodCommandsAskWhatTheirButtonsSay) {
  const int id = AddMarketStock(7);
  CAskRecordingDriver driver;
  widget_test::HubListener hub({SMT_UsedPowerChanged, SMT_SwitchToFstPage, SMT_SwitchToKLinePage,
                                SMT_UpdateKLTypeChanged});
  // The order is part of the check. The asks are compared as a list, with the stock's id added to
  // each name.
  const std::vector<std::string> refresh = {"AskPanKou", "AskKline_5Min", "AskKline_Day", "AskWeiTuoPan"};
  const std::vector<int> toPeriod = {SMT_UpdateKLTypeChanged, SMT_SwitchToKLinePage};
  struct Case {
    int mode;  // of the bar's page
    UINT command;
    bool selected;  // a stock is selected
    bool auction;   // the call-auction setting
    std::vector<int> heard;
    std::vector<std::string> asks;  // of the driver, each for the selected stock
    KLINE_TYPE period;              // of the K-line charts afterwards
    // 0 means that the row checks no button.
    UINT button;                    // whose look follows: caption and checked
    const char16_t* caption;
    bool checked;
  };
  const Case cases[] = {
      {KLINE_MODE_KLINE, 1070, true, false, {SMT_UsedPowerChanged}, {}, KLINE_TYPE_DAY, 1070, u"不复权", true},
      {KLINE_MODE_KLINE, 1070, true, false, {SMT_UsedPowerChanged}, {}, KLINE_TYPE_DAY, 1070, u" 复权 ", false},
      // 刷新: every kind of data of the stock, the slow ones on the driver's workers.
      {KLINE_MODE_KLINE, 1071, true, false, {}, refresh, KLINE_TYPE_DAY, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1071, false, false, {}, {}, KLINE_TYPE_DAY, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1075, true, false, {SMT_SwitchToFstPage}, {}, KLINE_TYPE_DAY, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1076, true, false, toPeriod, {}, KLINE_TYPE_PK, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1077, true, false, toPeriod, {}, KLINE_TYPE_MIN1, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1078, true, false, toPeriod, {}, KLINE_TYPE_MIN5, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1079, true, false, toPeriod, {}, KLINE_TYPE_MIN15, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1080, true, false, toPeriod, {}, KLINE_TYPE_MIN30, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1081, true, false, toPeriod, {}, KLINE_TYPE_MIN60, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1082, true, false, toPeriod, {}, KLINE_TYPE_DAY, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1083, true, false, toPeriod, {}, KLINE_TYPE_WEEK, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1084, true, false, toPeriod, {}, KLINE_TYPE_MONTH, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1085, true, false, toPeriod, {}, KLINE_TYPE_QUARTER, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1086, true, false, toPeriod, {}, KLINE_TYPE_HALFYEAR, 0, nullptr, false},
      {KLINE_MODE_KLINE, 1087, true, false, toPeriod, {}, KLINE_TYPE_YEAR, 0, nullptr, false},
      // The same period again: only the page switch.
      {KLINE_MODE_KLINE, 1087, true, false, {SMT_SwitchToKLinePage}, {}, KLINE_TYPE_YEAR, 0, nullptr, false},
      // 打开竞价: the chart switches the setting; the bar's button follows it.
      {KLINE_MODE_FST, 1092, true, true, {}, {}, KLINE_TYPE_YEAR, 1092, u"关闭竞价", true},
      {KLINE_MODE_FST, 1092, true, false, {}, {}, KLINE_TYPE_YEAR, 1092, u"打开竞价", false},
  };
  int hosted = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << (c.selected ? " with a stock" : " without a stock"));
    // The bar picks its buttons at creation, so a change of mode needs new windows. Rows of the
    // same mode share one bar, which is what lets the toggles be followed.
    if (c.mode != hosted) {
      if (bar.m_hWnd != 0) bar.DestroyWindow();
      if (host.m_hWnd != 0) host.DestroyWindow();
      if (hostParent.m_hWnd != 0) hostParent.DestroyWindow();
      MakeHosted(c.mode);
      hosted = c.mode;
    }
    if (c.selected) {
      CDataCacheEngine::SelectStock(id, false, false);
    } else {
      CDataCacheEngine::UnSelect();
    }
    // The setting is already in place when the command arrives, so the row checks that the
    // button's look follows it: true gives 关闭竞价 and checked, false gives 打开竞价 and unchecked.
    CStockSystemSettingMemoryDb::GetSettingRecord().m_bUseJhjj = c.auction;
    // Drops what creating the windows and selecting the stock may have announced, so the next Take
    // holds the command's messages alone.
    hub.Take();
    Command(c.command);
    std::vector<int> heard;
    for (const auto& seen : hub.Take()) heard.push_back(static_cast<int>(seen.type));
    EXPECT_EQ(heard, c.heard);
    std::vector<std::string> asks;
    for (const std::string& ask : c.asks) asks.push_back(ask + " " + std::to_string(id));
    // Nothing empties this list between the selection and the command, so an empty expectation
    // also shows that selecting the stock this way asked the driver for nothing.
    EXPECT_EQ(CAskRecordingDriver::Take(), asks);
    // Asks for the K-line mode in the FST rows too: those commands must leave its period alone.
    EXPECT_EQ(CDataCacheEngine::GetKType(KLINE_MODE_KLINE), c.period);
    if (c.button != 0) {
      ASSERT_NE(Button(c.button), nullptr);
      EXPECT_EQ(Button(c.button)->m_strCaption, c.caption);
      EXPECT_EQ(Button(c.button)->m_bChecked, c.checked);
    }
  }
  // The settings are shared by the whole process, so the flag is put back for later tests.
  CStockSystemSettingMemoryDb::GetSettingRecord().m_bUseJhjj = false;
}

TEST_F(MainCommandBarTest, RenderOfTheCommandBar) {
  MakeHosted(KLINE_MODE_KLINE, 640);
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(bar, "charts_main_command_bar").empty());
  // Every shown button draws its caption light on the black bar, the menu buttons from the
  // left edge and the others against the right edge, and nothing lies between the two.
  const QImage image = vt::test::RenderImage(bar);
  const auto light = [](COLORREF c) { return GetRValue(c) > 150; };
  int shown = 0;
  // The two bounds start at the opposite ends of the 640-pixel bar, so the first button seen on
  // each side replaces them.
  int leftEnd = 0;
  int rightStart = 640;
  for (const CStockButtonSetPtr& set : {bar.m_helper.m_spLeftButtons, bar.m_helper.m_spRightButtons}) {
    for (CStockButtonBase* button : *set) {
      if (!button->IsWindowVisible()) continue;
      ++shown;
      const QRect place = PlaceIn(bar, *button);
      EXPECT_GT(vt::test::CountPixels(image, place, light), 10) << Utf16ToUtf8(button->m_strCaption);
      // right() is the last column of the button, so adding 1 gives the first free column: left 10
      // and width 80 give 89, then 90.
      if (set == bar.m_helper.m_spLeftButtons) leftEnd = std::max(leftEnd, place.right() + 1);
      if (set == bar.m_helper.m_spRightButtons) rightStart = std::min(rightStart, place.left());
    }
  }
  // The four left and four right buttons of a K-line page, so none has moved to the more button at
  // this width.
  EXPECT_EQ(shown, 8);
  EXPECT_LT(leftEnd, rightStart);
  // The strip is drawn in by two pixels at both ends, to keep clear of the button edges. With ends
  // at 300 and 400 it starts at 302 and is 96 wide.
  EXPECT_EQ(vt::test::CountPixels(image, QRect(leftEnd + 2, 0, rightStart - leftEnd - 4, 20), light), 0);
}

}  // namespace formula_bars_test
