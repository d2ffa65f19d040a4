// The flat toolbar: its four button sets and their places, the ids it forwards to the
// main window or runs itself, the view toggle, the ids taken from the link tables, the
// overflow menu and the classification menus' columns; rendered to a PNG.
#include "app/shell/frame/FlatToolbar.h"

#include "app/shell/frame/MainFrame.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/MessageBox.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace flat_toolbar_test {

using shelltest::App;
using shelltest::CRecorderWnd;

int AddStock(const char* market, const char16_t* code, int index) {
  tag_STOCK_MARKET_STRUCT record;
  record.MarketID.Market[0] = market[0];
  record.MarketID.Market[1] = market[1];
  record.MarketID.Index = static_cast<int16_t>(index);
  record.StockCode = code;
  record.StockName = u"股票";
  CMarketMemoryDb::AddRecord(record, true);
  return record.StockID;
}

// The main window of most tests here: it records what it gets and, as far as the buttons'
// updates can tell, handles every command.
class CMainRecorderWnd : public CRecorderWnd {
 public:
  BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe) override {
    if (code == CN_COMMAND && probe) return TRUE;
    return CRecorderWnd::OnCmdMsg(id, code, extra, probe);
  }
};

class FlatToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // After the application, whose own chooser and presenter they replace: no menu or
    // box waits for a user.
    chooser.emplace();
    boxes.emplace();
    ASSERT_TRUE(main.Make());
    main.recorded = {WM_COMMAND, WM_OPEN_STOCK_LIST, WM_OPEN_HOME_PAGE, WM_OPEN_STOCK_KLINE};
    App().m_pMainWnd = &main;
    ASSERT_TRUE(parent.Make());
  }
  void TearDown() override {
    if (toolbar.m_hWnd != 0) toolbar.DestroyWindow();
    App().m_pMainWnd = nullptr;
    vt::test::PumpPending();
    chooser.reset();
    boxes.reset();
  }

  void Create(int width = 1300) {
    ASSERT_TRUE(toolbar.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE,
                                 CRect(0, 0, width, 70), &parent, kToolbarWindowId));
    toolbar.MoveWindow(0, 0, width, 70);
    // Painted once, so that the split buttons know where their arrows are.
    vt::test::PumpPending();
  }
  // The commands that reached the main window, then forgotten.
  std::vector<WPARAM> Sent(UINT message = WM_COMMAND) {
    std::vector<WPARAM> sent = main.Of(message);
    main.log.clear();
    return sent;
  }
  static void Click(CStockButtonBase& button, CPoint point = CPoint(5, 5)) {
    CRect client;
    button.GetClientRect(&client);
    button.CalcLayout(client);  // as its first paint does: where the arrow starts
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
  }
  static CRect RectIn(CWnd& wnd, CWnd& host) {
    CRect rect;
    wnd.GetWindowRect(&rect);
    host.ScreenToClient(&rect);
    return rect;
  }
  static std::vector<CXStringT> Captions(const CStockButtonSetPtr& set) {
    std::vector<CXStringT> captions;
    for (CStockButtonBase* button : *set) captions.push_back(button->m_strCaption);
    return captions;
  }
  static std::vector<CXStringT> MenuTexts(HMENU menu) {
    std::vector<CXStringT> texts;
    CMenu* wrapped = CMenu::FromHandle(menu);
    for (UINT i = 0; i < wrapped->GetMenuItemCount(); ++i) {
      CXStringT text;
      wrapped->GetMenuString(i, text, MF_BYPOSITION);
      texts.push_back(text);
    }
    return texts;
  }

  CMainRecorderWnd main;
  CRecorderWnd parent;
  CDFCFStyleToolbar toolbar;
  std::optional<CMenuChooserRecorder> chooser;
  std::optional<CMessageBoxRecorder> boxes;
};

TEST_F(FlatToolbarTest, TheFourSetsHoldTheirButtonsInTheirPlaces) {
  Create();
  CStockButtonSetPtr top = toolbar.GetTopHelper().m_spLeftButtons;
  ASSERT_EQ(top->size(), 18u);
  EXPECT_EQ((*top)[0]->m_strCaption, u"首页  ");
  EXPECT_EQ((*top)[17]->m_strCaption, u"三季报");
  EXPECT_EQ(Captions(toolbar.GetRightTopHelper().m_spLeftButtons),
            (std::vector<CXStringT>{u"分时", u"人气排名", u"主力监控", u"横向统计", u"指标", u"明细", u"国内指数",
                                    u"大盘资金", u"DDX排名", u"停牌复牌", u"机构关注"}));
  EXPECT_EQ(Captions(toolbar.GetRightBottomHelper().m_spLeftButtons),
            (std::vector<CXStringT>{u"K线", u"综合排名", u"权息查询", u"板块解读", u"智能选股", u"策略", u"分价",
                                    u"股民学堂", u"自选股", u"机构雷达", u"博士排名"}));
  CStockButtonSetPtr left = toolbar.GetLeftHelper().m_spLeftButtons;
  ASSERT_EQ(left->size(), 6u);
  EXPECT_EQ((*left)[0]->m_strCaption, CVersionControler::GetFourWordAppName());
  EXPECT_EQ((*left)[0]->m_crText, 0x0000FFu);
  EXPECT_EQ((*left)[2]->m_strCaption, u"风控解盘");
  EXPECT_EQ((*left)[2]->GetDlgCtrlID(), 32202);

  // Top row from (2, 5), 62 wide and 2 apart; the left block's squares 15 apart from
  // (2, 24); the right rows from W + 20 at y 24 and 47, 72 x 20 and 10 apart.
  const int charHeight = (*top)[0]->GetAutoHeight();
  EXPECT_EQ(RectIn(*(*top)[0], toolbar), CRect(2, 5, 64, 5 + charHeight));
  EXPECT_EQ(RectIn(*(*top)[1], toolbar), CRect(66, 5, 128, 5 + charHeight));
  EXPECT_EQ(RectIn(*(*left)[0], toolbar), CRect(2, 24, 46, 68));
  EXPECT_EQ(RectIn(*(*left)[5], toolbar), CRect(2 + 5 * 59, 24, 46 + 5 * 59, 68));
  const int w = 6 * 44 + 5 * 15;
  EXPECT_EQ(RectIn(*(*toolbar.GetRightTopHelper().m_spLeftButtons)[0], toolbar), CRect(w + 20, 24, w + 92, 44));
  EXPECT_EQ(RectIn(*(*toolbar.GetRightBottomHelper().m_spLeftButtons)[1], toolbar),
            CRect(w + 102, 47, w + 174, 67));

  // The common look: white text, yellow under the mouse, the dark face, no toggling.
  for (CStockButtonBase* button : *toolbar.GetRightTopHelper().m_spLeftButtons) {
    EXPECT_EQ(button->m_crNormalText, 0xFFFFFFu);
    EXPECT_EQ(button->m_crHoverText, 0x00FFFFu);
    EXPECT_EQ(button->m_crPressedText, 0xC6C6C6u);
    EXPECT_EQ(button->m_crNormalFace, 0x303030u);
    EXPECT_FALSE(button->m_bToggleOnClick);
  }
}

TEST_F(FlatToolbarTest, ForwardedIdsGoToTheMainWindowAndTheOthersStayHere) {
  Create();
  const std::pair<UINT, bool> table[] = {
      {347, true},   {379, true},   {418, true},   {448, true},   {1263, true}, {1267, true},
      {20000, true}, {29999, true}, {32001, true}, {32100, true}, {23027, true},
      {99, false},   {300, false},  {1248, false}, {1250, false}, {1265, false}, {1268, false},
      {19999, false}, {32101, false}, {30001, false}, {1229, false}, {1260, false}};
  for (const auto& [id, forwarded] : table) {
    EXPECT_EQ(CDFCFStyleToolbar::IsForwardedCommand(id), forwarded) << id;
    toolbar.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    EXPECT_EQ(Sent(), forwarded ? std::vector<WPARAM>{id} : std::vector<WPARAM>{}) << id;
  }

  // A command posted to the toolbar is met before it is dispatched.
  MSG msg{toolbar.m_hWnd, WM_COMMAND, 394, 0, 0};
  EXPECT_TRUE(toolbar.PreTranslateMessage(&msg));
  EXPECT_EQ(Sent(), std::vector<WPARAM>{394});
}

TEST_F(FlatToolbarTest, TheViewToggleSwapsCaptionAndIdAndForwardsEachClick) {
  Create();
  CStockButtonBase* toggle = toolbar.GetLeftHelper().FindButton(32202);
  ASSERT_NE(toggle, nullptr);
  const CRect before = RectIn(*toggle, toolbar);

  Click(*toggle);
  EXPECT_EQ(Sent(), std::vector<WPARAM>{32202});
  EXPECT_EQ(toggle->m_strCaption, u"技术经典");
  EXPECT_EQ(toggle->GetDlgCtrlID(), 32201);
  EXPECT_EQ(RectIn(*toggle, toolbar), before);

  Click(*toggle);
  EXPECT_EQ(Sent(), std::vector<WPARAM>{32201});
  EXPECT_EQ(toggle->m_strCaption, u"风控解盘");
  EXPECT_EQ(toggle->GetDlgCtrlID(), 32202);
}

TEST_F(FlatToolbarTest, LocalIdsOpenTheirPagesAndPostTheRankingShortcuts) {
  Create();
  toolbar.SendMessage(WM_COMMAND, 1243);
  EXPECT_EQ(Sent(WM_OPEN_HOME_PAGE).size(), 1u);
  toolbar.SendMessage(WM_COMMAND, 1244);
  toolbar.SendMessage(WM_COMMAND, 1246);
  EXPECT_EQ(Sent(WM_OPEN_STOCK_LIST).size(), 2u);

  CRecorderWnd listener;
  ASSERT_TRUE(listener.Make());
  listener.recorded = {StockMessage(SMT_ShortCut)};
  CRelayhub::RegisterMsg(listener.m_hWnd, SMT_ShortCut);
  toolbar.SendMessage(WM_COMMAND, 1231);
  toolbar.SendMessage(WM_COMMAND, 1236);
  EXPECT_TRUE(listener.log.empty());  // posted, not sent
  vt::test::PumpPending();
  EXPECT_EQ(listener.Of(StockMessage(SMT_ShortCut)), (std::vector<WPARAM>{1231, 1236}));
  CRelayhub::UnRegisterMsg(listener.m_hWnd, SMT_ShortCut);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(FlatToolbarTest, TheMainForcePageTakesAStandInForAnIndexOutsideTheKLineView) {
  const int index = AddStock("SZ", u"399005", 0);
  const int stock = AddStock("SZ", u"000623", 1);
  const int other = AddStock("SH", u"600000", 2);
  CMarketMemoryDb::InitIndexMapArray();
  ASSERT_TRUE(CMarketMemoryDb::IsBelongZS(index));
  ASSERT_FALSE(CMarketMemoryDb::IsBelongZS(other));
  Create();

  CDataCacheEngine::SelectStock(index, false, false);
  toolbar.SendMessage(WM_COMMAND, 1260);
  EXPECT_EQ(Sent(WM_OPEN_STOCK_KLINE), std::vector<WPARAM>{static_cast<WPARAM>(stock)});

  CDataCacheEngine::SelectStock(other, false, false);
  toolbar.SendMessage(WM_COMMAND, 1261);
  EXPECT_EQ(Sent(WM_OPEN_STOCK_KLINE), std::vector<WPARAM>{static_cast<WPARAM>(other)});

  // The board index buttons select the index when the market has it, and else nothing.
  toolbar.SendMessage(WM_COMMAND, 1245);
  EXPECT_EQ(Sent(WM_OPEN_STOCK_KLINE), std::vector<WPARAM>{static_cast<WPARAM>(index)});
  toolbar.SendMessage(WM_COMMAND, 1247);
  EXPECT_TRUE(Sent(WM_OPEN_STOCK_KLINE).empty());
}

TEST_F(FlatToolbarTest, InsideTheKLineViewTheMainForcePageKeepsTheIndex) {
  const int index = AddStock("SZ", u"399005", 0);
  AddStock("SZ", u"000623", 1);
  CMarketMemoryDb::InitIndexMapArray();
  shelltest::PageTemplates templates;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  frame.ShowWindow(SW_SHOW);
  App().m_pMainWnd = &frame;
  std::vector<tag_STOCK_TEMPLATE_STRUCT> stored;
  if (CStockTemplateMemoryDb::GetTemplate(stored) == 0) CStockTemplateMemoryDb::NewTemplate(u"看盘");
  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockKLineChildView), u"", TRUE));
  ASSERT_EQ(frame.GetActiveViewKind(), 2);
  ASSERT_NE(frame.GetToolbar().m_hWnd, 0u);

  CDataCacheEngine::SelectStock(index, false, false);
  frame.GetToolbar().SendMessage(WM_COMMAND, 1260);
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), index);
  frame.DestroyWindow();
  App().m_pMainWnd = nullptr;
}

TEST_F(FlatToolbarTest, TheViewToggleOpensTheTwoBuiltInTemplatesInTheFrame) {
  shelltest::PageTemplates templates;
  CStockTemplateMemoryDb::NewTemplate(u"看盘");
  const int classic = CStockTemplateMemoryDb::NewTemplate(u"系统经典看盘方案");
  const int risk = CStockTemplateMemoryDb::NewTemplate(u"风控看盘方案");
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  frame.ShowWindow(SW_SHOW);
  App().m_pMainWnd = &frame;
  CStockButtonBase* toggle = frame.GetToolbar().GetLeftHelper().FindButton(32202);
  ASSERT_NE(toggle, nullptr);

  Click(*toggle);
  EXPECT_EQ(frame.GetActiveViewKind(), 2);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), risk);
  Click(*toggle);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), classic);
  frame.DestroyWindow();
  App().m_pMainWnd = nullptr;
}

// A frame in which nothing handles the tick detail (440) until `tickDetailHandled` is set.
class CFrameWithoutTickDetail : public CMainFrame {
 public:
  bool tickDetailHandled = false;
  BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe = false) override {
    if (id == 440 && !tickDetailHandled) return FALSE;
    return CMainFrame::OnCmdMsg(id, code, extra, probe);
  }
};

TEST_F(FlatToolbarTest, AButtonWhoseCommandNothingHandlesIsDisabledUntilSomethingDoes) {
  shelltest::PageTemplates templates;
  CFrameWithoutTickDetail frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  frame.ShowWindow(SW_SHOW);
  App().m_pMainWnd = &frame;
  CDFCFStyleToolbar& bar = frame.GetToolbar();
  bar.UpdateButtonStates();
  const auto find = [&bar](UINT id) -> CStockButtonBase* {
    for (CFlatToolbarHelper* helper : std::initializer_list<CFlatToolbarHelper*>{
             &bar.GetTopHelper(), &bar.GetLeftHelper(), &bar.GetRightTopHelper(), &bar.GetRightBottomHelper()}) {
      if (CStockButtonBase* button = helper->FindButton(id)) return button;
    }
    return nullptr;
  };
  const struct {
    UINT id;
    bool enabled;
  } cases[] = {
      {394, true},                  // the main frame's formula manager
      {406, true},                  // the main frame's intraday page
      {1229, true},                 // the toolbar's own ranking shortcut
      {1255, true},                 // nothing of its own, but its menu of pages
      {kToolbarNameLabelId, true},  // the application's name is a label
      {350, true},                  // the cross-sectional statistics
      {440, false},                 // no tick detail in this frame
      {401, true},                  // the strategy centre
      {1248, false},                // no board tree: neither a menu nor a command
  };
  for (const auto& c : cases) {
    CStockButtonBase* button = find(c.id);
    ASSERT_NE(button, nullptr) << c.id;
    EXPECT_EQ(button->IsWindowEnabled() != FALSE, c.enabled) << c.id;
  }

  // Disabled, a button shows its caption grey and a click sends nothing; once a handler
  // comes, the next update enables it by itself.
  CStockButtonBase* tickDetail = find(440);
  EXPECT_EQ(tickDetail->m_crText, 0x808080u);
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(bar, "flat_toolbar_disabled_buttons").empty());
  int ran = 0;
  Click(*tickDetail);
  frame.MapCommand(440, [&ran] { ++ran; });
  frame.tickDetailHandled = true;
  EXPECT_EQ(ran, 0);
  // The next thing the program does (here a message it handles) brings the update, at the
  // latest a second later.
  ::PostMessage(frame.m_hWnd, WM_NULL, 0, 0);
  ASSERT_TRUE(vt::test::PumpUntil([&] { return tickDetail->IsWindowEnabled() != FALSE; }));
  EXPECT_EQ(tickDetail->m_crText, 0xFFFFFFu);
  Click(*tickDetail);
  EXPECT_EQ(ran, 1);
  frame.DestroyWindow();
  App().m_pMainWnd = nullptr;
}

TEST_F(FlatToolbarTest, ButtonsTakeTheirIdsFromTheLinkTablesAndTheirMenusFromTheLinkMenu) {
  Create();
  CTopToolbarHelper& top = toolbar.GetTopHelper();
  // "新股申购": all three pages present, so the left side sends the first one.
  CStockButtonBase* newShares = (*top.m_spLeftButtons)[9];
  const UINT firstNewShares = 32001 + 27;  // "新股申购与中签查询"
  EXPECT_EQ(static_cast<UINT>(newShares->GetDlgCtrlID()), firstNewShares);
  EXPECT_EQ(MenuTexts(newShares->m_menu), (std::vector<CXStringT>{u"新股申购与中签查询", u"新股申购日历", u"新股上会一览"}));
  Click(*newShares, CPoint(3, 3));
  EXPECT_EQ(Sent(), std::vector<WPARAM>{firstNewShares});

  // One-page buttons take the page's id and carry no menu.
  CStockButtonBase* unlock = (*top.m_spLeftButtons)[10];
  EXPECT_EQ(unlock->GetDlgCtrlID(), 32001 + 28);  // "大小非解禁一览"
  EXPECT_FALSE(unlock->m_bHasMenu);

  // Every report menu holds all five pages, the detail page included.
  for (size_t i = 14; i < 18; ++i) {
    CStockButtonBase* report = (*top.m_spLeftButtons)[i];
    EXPECT_EQ(MenuTexts(report->m_menu).size(), 5u) << i;
    EXPECT_TRUE(report->m_bMenuOnWholeButton);
  }
  EXPECT_EQ(MenuTexts((*top.m_spLeftButtons)[15]->m_menu)[1], u"一季报详情");
  chooser->QueueChoice(32015);  // "中报详情"
  Click(*(*top.m_spLeftButtons)[16]);
  EXPECT_EQ(Sent(), std::vector<WPARAM>{32015});

  // Web-link names give the right rows' ids, which reach the main window.
  CStockButtonBase* bbd = toolbar.GetRightTopHelper().FindButton(23027);
  ASSERT_NE(bbd, nullptr);
  EXPECT_EQ(bbd->m_strCaption, u"大盘资金");
  Click(*bbd);
  EXPECT_EQ(Sent(), std::vector<WPARAM>{23027});
  EXPECT_NE(toolbar.GetRightBottomHelper().FindButton(23026), nullptr);  // "股民学堂"
}

TEST_F(FlatToolbarTest, ABoardButtonWithoutItsDirectoryHasNoMenuAndDoesNothing) {
  Create();
  CStockButtonBase* sectors = (*toolbar.GetTopHelper().m_spLeftButtons)[7];
  EXPECT_EQ(sectors->GetDlgCtrlID(), 1248);
  EXPECT_FALSE(sectors->m_bHasMenu);
  Click(*sectors);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(chooser->Tracks().empty());
  // No classification installed at all: no error box either.
  EXPECT_TRUE(boxes->Texts().empty());
}

TEST_F(FlatToolbarTest, ANarrowToolbarOffersTheRowsHiddenButtonsInTheOverflowMenu) {
  Create(400);
  CTopToolbarHelper& top = toolbar.GetTopHelper();
  // 62 + 2 per button from x 2, room for the 20-pixel overflow button kept: five fit.
  std::vector<bool> shown;
  for (CStockButtonBase* button : *top.m_spLeftButtons) shown.push_back(button->IsWindowVisible() != FALSE);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), true), 5);
  ASSERT_TRUE(top.m_spMoreButton->IsWindowVisible());
  EXPECT_EQ(top.m_spMoreButton->m_strCaption, u">>");
  EXPECT_EQ(top.m_spMoreButton->GetDlgCtrlID(), 300);
  EXPECT_EQ(RectIn(*top.m_spMoreButton, toolbar), CRect(2 + 5 * 64 - 2, 5, 2 + 5 * 64 + 18, 23));

  const std::vector<CXStringT> hidden = MenuTexts(top.m_overflowMenu);
  ASSERT_EQ(hidden.size(), 13u);
  EXPECT_EQ(hidden[0], u"中小板");
  // A hidden button's drop-down comes along as a sub-menu.
  ASSERT_NE(top.m_overflowMenu.GetSubMenu(0), nullptr);
  EXPECT_EQ(MenuTexts(*top.m_overflowMenu.GetSubMenu(0)), (std::vector<CXStringT>{u"中小板", u"中小板指"}));
  // The left block has no overflow button; the right rows have theirs.
  EXPECT_EQ(toolbar.GetLeftHelper().m_spMoreButton, nullptr);
  EXPECT_TRUE(toolbar.GetRightTopHelper().m_spMoreButton->IsWindowVisible());

  // Widened, every button of the row shows again.
  toolbar.MoveWindow(0, 0, 1300, 70);
  for (CStockButtonBase* button : *top.m_spLeftButtons) EXPECT_TRUE(button->IsWindowVisible());
  EXPECT_FALSE(top.m_spMoreButton->IsWindowVisible());
}

TEST_F(FlatToolbarTest, ClassificationMenusBreakIntoColumnsEveryThirtyItems) {
  std::vector<tag_STOCKCLASSIFY_STRUCT> records;
  const auto dir = [&records](int id, int parent, const char16_t* name) {
    tag_STOCKCLASSIFY_STRUCT record;
    record._Id = id;
    record._ParentId = parent;
    record._Name = name;
    records.push_back(record);
  };
  dir(1, 0, u"行业");
  dir(2, 1, u"金融");
  dir(3, 2, u"银行");
  dir(4, 1, u"@-");
  for (int i = 0; i < 65; ++i) dir(10 + i, 1, CXStringT(u"板块").append(1, static_cast<char16_t>(u'A' + i % 26)).c_str());
  CStockClassifyCustom::AddRecordFromDb(records);
  Create();

  CStockButtonBase* sectors = (*toolbar.GetTopHelper().m_spLeftButtons)[7];
  ASSERT_TRUE(sectors->m_bHasMenu);
  EXPECT_TRUE(sectors->m_bMenuOnWholeButton);
  CMenu& menu = sectors->m_menu;
  ASSERT_EQ(menu.GetMenuItemCount(), 67u);
  EXPECT_NE(menu.GetSubMenu(0), nullptr);  // 金融 holds 银行
  EXPECT_EQ(menu.GetSubMenu(0)->GetMenuItemID(0), 20003u);
  EXPECT_EQ(menu.GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  std::vector<int> breaks;
  for (int i = 0; i < 65; ++i) {
    const UINT position = static_cast<UINT>(2 + i);
    EXPECT_EQ(menu.GetMenuItemID(static_cast<int>(position)), static_cast<UINT>(20010 + i));
    if (menu.GetMenuState(position, MF_BYPOSITION) & MF_MENUBARBREAK) breaks.push_back(i + 1);
  }
  EXPECT_EQ(breaks, (std::vector<int>{30, 60}));
  // The 概念 directory is missing: its message, and no menu.
  EXPECT_FALSE((*toolbar.GetTopHelper().m_spLeftButtons)[8]->m_bHasMenu);
  EXPECT_EQ(boxes->Texts(), (std::vector<std::u16string>{u"错误:在LoadMenu函数里找不到概念目录!"}));

  // A chosen board reaches the main window.
  chooser->QueueChoice(20011);
  Click(*sectors);
  EXPECT_EQ(Sent(), std::vector<WPARAM>{20011});
}

TEST_F(FlatToolbarTest, TheToolbarRenders) {
  Create(1100);
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(toolbar, "flat_toolbar").empty());
  // Every shown button draws its caption on the dark bar; the large ones of the left set
  // their gloss in their own colours: 主力控盘 red, 资金流向 blue.
  const QImage image = vt::test::RenderImage(toolbar);
  const auto place = [this](CWnd& button) {
    CRect rect;
    button.GetWindowRect(&rect);
    toolbar.ScreenToClient(&rect);
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
  };
  int shown = 0;
  for (CFlatToolbarHelper* helper : std::initializer_list<CFlatToolbarHelper*>{
           &toolbar.GetTopHelper(), &toolbar.GetLeftHelper(), &toolbar.GetRightTopHelper(),
           &toolbar.GetRightBottomHelper()}) {
    for (const CStockButtonSetPtr& set : {helper->m_spLeftButtons, helper->m_spRightButtons}) {
      if (!set) continue;
      for (CStockButtonBase* button : *set) {
        if (button == nullptr || !button->IsWindowVisible()) continue;
        ++shown;
        const QRect at = place(*button);
        EXPECT_GE(vt::test::CountColours(image, at), 3) << Utf16ToUtf8(button->m_strCaption);
      }
    }
  }
  EXPECT_GT(shown, 30);
  const QRect red = place(*toolbar.GetLeftHelper().FindButton(1260));
  const QRect blue = place(*toolbar.GetLeftHelper().FindButton(1261));
  const auto reddish = [](COLORREF c) { return GetRValue(c) > GetGValue(c) + 60 && GetRValue(c) > GetBValue(c) + 60; };
  const auto bluish = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; };
  EXPECT_GT(vt::test::CountPixels(image, red, reddish), red.width() * red.height() / 3);
  EXPECT_EQ(vt::test::CountPixels(image, red, bluish), 0);
  EXPECT_GT(vt::test::CountPixels(image, blue, bluish), blue.width() * blue.height() / 3);
  EXPECT_EQ(vt::test::CountPixels(image, blue, reddish), 0);
}

}  // namespace flat_toolbar_test
