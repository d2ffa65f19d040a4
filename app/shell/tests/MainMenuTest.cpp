// The main menu built from the pages' menu resource and small fixture trees: its top-level
// order, the classification menus with their nesting, separators and columns, the pop-ups
// that are left out, the system pop-up's additions and the templates; rendered open.
#include "app/shell/frame/MainMenu.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include "app/shell/frame/MainFrame.h"
#include "app/shell/frame/SystemOutLink.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/core/MessageBox.h"
#include "standins/quotewire/TDXSocket.h"
#include "store/classify/StockClassify.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace mainmenutest {

using shelltest::App;

// The text keeps its mnemonic, as in 帮助(&H). At most 255 characters fit beside the terminator, and
// the zeroed buffer yields an empty string if nothing is copied.
CXStringT Text(HMENU menu, int position) {
  char16_t buffer[256] = {};
  ::GetMenuString(menu, static_cast<UINT>(position), buffer, 256, MF_BYPOSITION);
  return buffer;
}

// Index and menu position agree, separators included, so Texts(menu)[3] is the fourth item of the
// menu.
std::vector<CXStringT> Texts(HMENU menu) {
  std::vector<CXStringT> texts;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) texts.push_back(Text(menu, i));
  return texts;
}

// One line per item: "id text" for a command, "-" for a separator, "[text]" for a pop-up.
std::vector<CXStringT> Items(HMENU menu) {
  // A pop-up has no command id of its own, so the submenu check has to come before the id is read.
  std::vector<CXStringT> items;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if ((state & MF_SEPARATOR) != 0) {
      items.push_back(u"-");
    } else if (::GetSubMenu(menu, i) != nullptr) {
      items.push_back(u"[" + Text(menu, i) + u"]");
    } else {
      // Digits are plain ASCII, so widening the string character by character is enough.
      const std::string id = std::to_string(::GetMenuItemID(menu, i));
      items.push_back(CXStringT(id.begin(), id.end()) + u" " + Text(menu, i));
    }
  }
  return items;
}

// The name is given without its mnemonic: 帮助 finds 帮助(&H). Null comes back both for a missing item
// and for one that is no pop-up, so a caller that must tell them apart needs FindMenuItemByText.
HMENU PopupNamed(HMENU menu, const CXStringT& text) {
  const int at = FindMenuItemByText(menu, text);
  return at >= 0 ? ::GetSubMenu(menu, at) : nullptr;
}

// Parent 0 makes a top-level directory, and the name "@-" makes a separator. Fields not set here
// keep the record's defaults.
tag_STOCKCLASSIFY_STRUCT Dir(int id, int parent, const char16_t* name) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._Name = name;
  return record;
}

void AddSystem(std::initializer_list<tag_STOCKCLASSIFY_STRUCT> records) {
  for (const tag_STOCKCLASSIFY_STRUCT& record : records) CStockClassifySystem::AddRecordFromDb(record);
}

// Shanghai: a leaf, a separator, a nested directory two levels deep and a directory without
// sub-directories; Shenzhen: one leaf; boards: an industry group and a concept.
void AddFixtureTrees() {
  // The ids are chosen to be recognised in the menus: a command is 10000 plus the id for this
  // system tree, so 51 becomes 10051, and 20000 plus the id for the custom tree below, so 73
  // becomes 20073.
  AddSystem({Dir(50, 0, u"上海证券"), Dir(51, 50, u"上证A股"), Dir(52, 50, u"@-"), Dir(53, 50, u"债券"),
             Dir(54, 53, u"国债"), Dir(55, 53, u"企债"), Dir(56, 55, u"可转债"), Dir(57, 50, u"基金"),
             Dir(60, 0, u"深圳证券"), Dir(61, 60, u"深证A股")});
  // The boards menu is made from the children of 系统模板; that directory's own name does not appear
  // in it.
  CStockClassifyCustom::AddRecordFromDb({Dir(70, 0, u"系统模板"), Dir(71, 70, u"行业"), Dir(72, 71, u"银行"),
                                         Dir(73, 70, u"概念")});
}

// Adding the record is not enough to get a menu item: the name must also be in the list given to
// MakeMainMenu.
void AddUserIndicator(int id, const char16_t* name) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = id;
  record._ParentId = 3025;
  record._Name = name;
  record._IsDirectory = false;
  record._IsSystem = false;
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  CFormulaLibraryMemoryDb::AddRecord(record);
}

class MainMenuTest : public ::testing::Test {
 protected:
  // The application's own presenter comes with it: the recorder after it.
  void SetUp() override {
    App();
    recorder.emplace();
  }
  void TearDown() override {
    if (menu != nullptr) ::DestroyMenu(menu);
  }
  std::vector<std::u16string> Boxes() const { return recorder->Texts(); }

  // Holds one menu, which TearDown frees. A test that builds a second one has to destroy the first
  // itself.
  HMENU menu = nullptr;
  // Optional so that its construction can wait for SetUp; a plain member would be built with the
  // fixture, before App() has run.
  std::optional<CMessageBoxRecorder> recorder;
};

TEST_F(MainMenuTest, TheTopLevelRunsFromSystemToHelpWithTheLiveMenusBetween) {
  // The stores must be filled before MakeMainMenu, which builds the pop-ups from what they hold at
  // that moment.
  AddFixtureTrees();
  AddUserIndicator(5000, u"主力轨迹");
  CStockTemplateMemoryDb::NewTemplate(u"系统模板");
  CStockTemplateMemoryDb::NewTemplate(u"风控解盘");
  menu = MakeMainMenu(MainMenuFormulaList());
  ASSERT_NE(menu, nullptr);

  const CXStringT links = CVersionControler::GetOutsideLinkInfo().m_strTitle;
  // The links are compared with the profile's list further down, which would prove nothing if that
  // list were empty.
  ASSERT_FALSE(CVersionControler::GetOutsideLinkInfo().m_LinkVector.empty());
  EXPECT_EQ(Texts(menu), (std::vector<CXStringT>{u"系统(&X)", u"功能(&N)", u"公式(&G)", u"特色指标(&T)",
                                                 u"专业数据(&Z)", u"上证报价(&H)", u"深证报价(&Z)",
                                                 u"板块分类报价(&B)", links, u"帮助(&H)"}));
  EXPECT_TRUE(Boxes().empty());
  // The help item names the product as the about box and the message boxes do.
  EXPECT_EQ(Items(PopupNamed(menu, u"帮助")),
            std::vector<CXStringT>{u"57664 关于 " + CVersionControler::GetAppName() + u"(&A)..."});
  // The check above takes the name from the same call the expected text uses, so the literal here
  // is what pins the name itself.
  EXPECT_EQ(CVersionControler::GetAppName(), CXStringT(u"万拓证券分析系统 标准版"));

  // Nested at any depth; a directory without sub-directories is a command of its own.
  HMENU shanghai = PopupNamed(menu, u"上证报价");
  EXPECT_EQ(Items(shanghai), (std::vector<CXStringT>{u"10051 上证A股", u"-", u"[债券]", u"10057 基金"}));
  // Position 2, because the separator takes position 1.
  HMENU bonds = ::GetSubMenu(shanghai, 2);
  EXPECT_EQ(Items(bonds), (std::vector<CXStringT>{u"10054 国债", u"[企债]"}));
  EXPECT_EQ(Items(::GetSubMenu(bonds, 1)), (std::vector<CXStringT>{u"10056 可转债"}));
  EXPECT_EQ(Items(PopupNamed(menu, u"深证报价")), (std::vector<CXStringT>{u"10061 深证A股"}));
  HMENU boards = PopupNamed(menu, u"板块分类报价");
  EXPECT_EQ(Items(boards), (std::vector<CXStringT>{u"[行业]", u"20073 概念"}));
  EXPECT_EQ(Items(::GetSubMenu(boards, 0)), (std::vector<CXStringT>{u"20072 银行"}));

  EXPECT_EQ(Items(PopupNamed(menu, u"特色指标")), (std::vector<CXStringT>{u"37976 主力轨迹"}));
  // The expected items come from a pop-up built on its own, so the test follows the professional
  // data menu when its items change.
  CSystemOutLinkMenu professional;
  ASSERT_TRUE(professional.CreateMenu());
  EXPECT_EQ(Items(PopupNamed(menu, u"专业数据")), Items(professional));

  // The outside links in the profile's order, separators kept.
  std::vector<CXStringT> expectedLinks;
  // Written in the form Items gives, so that ids, names and separators are compared in one step.
  for (const tag_LINK_INFO_STRUCT& link : CVersionControler::GetOutsideLinkInfo().m_LinkVector) {
    const std::string id = std::to_string(link.m_nMenuID);
    expectedLinks.push_back(link.m_bSeparator ? CXStringT(u"-") : CXStringT(id.begin(), id.end()) + u" " + link.m_strName);
  }
  EXPECT_EQ(Items(PopupNamed(menu, links)), expectedLinks);

  // The system pop-up of this brand: change password before exit; no download item
  // without a downloading driver.
  ASSERT_NE(static_cast<int>(CVersionControler::GetOemMark()), 0);
  EXPECT_EQ(Items(PopupNamed(menu, u"系统")),
            (std::vector<CXStringT>{u"398 连接行情服务器", u"383 历史数据下载", u"403 修改密码", u"-", u"405 退出系统"}));

  // The templates close the functions pop-up, after one separator, in store order.
  const std::vector<CXStringT> functions = Items(PopupNamed(menu, u"功能"));
  // Guards the end() - 4 below. The four are the last fixed command, the separator and the two
  // templates, numbered from 32201 in the order they were added.
  ASSERT_GE(functions.size(), 4u);
  EXPECT_EQ(std::vector<CXStringT>(functions.end() - 4, functions.end()),
            (std::vector<CXStringT>{u"379 蓝光选股", u"-", u"32201 系统模板", u"32202 风控解盘"}));
}

TEST_F(MainMenuTest, MissingDirectoriesAndEmptyListsLeaveTheirPopupsOut) {
  // Only the Shanghai directory and a board tree without the boards' root; no special
  // indicators.
  AddSystem({Dir(50, 0, u"上海证券"), Dir(51, 50, u"上证A股")});
  CStockClassifyCustom::AddRecordFromDb({Dir(80, 0, u"其他")});
  AddUserIndicator(5001, u"不在清单");
  // With an empty list the stored indicator matches nothing, so its pop-up is left out and the
  // professional data moves up to position 3.
  menu = MakeMainMenu({});
  EXPECT_EQ(Texts(menu)[3], u"专业数据(&Z)");
  EXPECT_EQ(FindMenuItemByText(menu, u"特色指标"), -1);
  EXPECT_EQ(FindMenuItemByText(menu, u"深证报价"), -1);
  EXPECT_EQ(FindMenuItemByText(menu, u"板块分类报价"), -1);
  EXPECT_GE(FindMenuItemByText(menu, u"上证报价"), 0);
  // Both trees hold records but lack the directory looked for, and that is what raises a message;
  // a tree with no records at all stays silent, as the next test shows.
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"错误:在LoadMenu函数里找不到深圳证券目录!",
                                                        u"错误:在LoadMenu函数里找不到系统模板目录!"}));
}

TEST_F(MainMenuTest, EmptyTreesLeaveTheirPopupsOutWithoutAMessage) {
  // The special indicators and the professional data keep their place without the market
  // menus they stand before.
  AddUserIndicator(5000, u"主力轨迹");
  menu = MakeMainMenu(MainMenuFormulaList());
  EXPECT_EQ(Texts(menu), (std::vector<CXStringT>{u"系统(&X)", u"功能(&N)", u"公式(&G)", u"特色指标(&T)",
                                                 u"专业数据(&Z)", CVersionControler::GetOutsideLinkInfo().m_strTitle,
                                                 u"帮助(&H)"}));
  EXPECT_TRUE(Boxes().empty());
  ::DestroyMenu(menu);

  // A board tree alone: they stand before the sector menu.
  CStockClassifyCustom::AddRecordFromDb({Dir(70, 0, u"系统模板"), Dir(73, 70, u"概念")});
  // The indicator added above is still stored, but the empty list keeps its pop-up out.
  menu = MakeMainMenu({});
  EXPECT_EQ(Texts(menu)[3], u"专业数据(&Z)");
  EXPECT_EQ(Texts(menu)[4], u"板块分类报价(&B)");
}

TEST_F(MainMenuTest, TheInstalledStockTypeTreeGivesBothMarketMenus) {
  std::vector<tag_STOCKCLASSIFY_STRUCT> records;
  ASSERT_TRUE(CTDXSocket::AskSystemClassify(records));
  // Only the system tree is filled; the custom one stays empty, so no boards menu and no message
  // are expected.
  for (const tag_STOCKCLASSIFY_STRUCT& record : records) CStockClassifySystem::AddRecordFromDb(record);
  menu = MakeMainMenu({});
  const std::vector<CXStringT> texts = Texts(menu);
  ASSERT_GE(texts.size(), 6u);
  EXPECT_EQ(std::vector<CXStringT>(texts.begin() + 3, texts.begin() + 6),
            (std::vector<CXStringT>{u"专业数据(&Z)", u"上证报价(&H)", u"深证报价(&Z)"}));
  EXPECT_TRUE(Boxes().empty()) << "the board tree is missing but empty: no message";

  // Each market's types, grouped; an item shows the quote list of its type.
  std::vector<CXStringT> shanghai;
  // Cuts the id off: "10051 上证A股" becomes "上证A股". A separator has no space, so find returns npos,
  // adding 1 wraps to 0, and "-" is kept whole.
  for (const CXStringT& item : Items(PopupNamed(menu, u"上证报价"))) shanghai.push_back(item.substr(item.find(u' ') + 1));
  EXPECT_EQ(shanghai, (std::vector<CXStringT>{u"上证A股", u"上证B股", u"上证指数", u"-", u"上证基金", u"上证ETF基金",
                                              u"上证开放基金", u"-", u"上证债券", u"上证可转换债券", u"上证国债回购",
                                              u"-", u"上证权证", u"上证配股", u"上证其它"}));
  HMENU shenzhen = PopupNamed(menu, u"深证报价");
  ASSERT_NE(shenzhen, nullptr);
  // The count includes the separators.
  EXPECT_EQ(::GetMenuItemCount(shenzhen), 17);
  const UINT growth = ::GetMenuItemID(shenzhen, 2);
  CXStringT name;
  // Taking the base off the command id gives back the directory id, the reverse of how the item
  // was numbered.
  ASSERT_TRUE(CStockClassifySystem::GetDirectoryNameById(static_cast<int32_t>(growth - kSystemClassifyCommandBase), name));
  EXPECT_EQ(name, u"创业板");
  std::vector<CStockClassifyBase::RecordPtr> types;
  ASSERT_EQ(CStockClassifySystem::GetStockTypeUnderDir(static_cast<int32_t>(growth - kSystemClassifyCommandBase), types),
            1u);
  EXPECT_EQ(types[0]->_StockId, 28);
}

TEST_F(MainMenuTest, TheSeparatorMarkIsRefusedAndAFailedLoadKeepsTheMenu) {
  AddSystem({Dir(50, 0, u"上海证券"), Dir(51, 50, u"上证A股")});
  CStockTabListDynamicMenu popup;
  ASSERT_TRUE(popup.LoadSystemClassifyMenu(u"上海证券"));
  // The handle is kept to show that the two refused loads neither replace nor drop the menu built
  // by the good one.
  HMENU built = popup.GetSafeHmenu();
  EXPECT_FALSE(popup.LoadSystemClassifyMenu(u"@-"));
  EXPECT_FALSE(popup.LoadCustomClassifyMenu(u"没有"));
  EXPECT_EQ(popup.GetSafeHmenu(), built);
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"错误:在LoadMenu函数里无法接受@-分隔条标志作为主菜单项！",
                                                        u"错误:在LoadMenu函数里找不到没有目录!"}));
}

// A new column starts at every thirtieth leaf, so the columns hold L1 to L29, L30 to L59 and L60
// to L65. The separators after L10 and L40 shift positions but not the count: L30 sits at position
// 30 and L60 at 61, and the menu has 65 + 2 = 67 items.
TEST_F(MainMenuTest, SixtyFiveLeavesFillThreeColumnsAndSeparatorsDoNotCount) {
  std::vector<tag_STOCKCLASSIFY_STRUCT> records = {Dir(100, 0, u"多列")};
  int id = 101;
  for (int leaf = 1; leaf <= 65; ++leaf) {
    const std::string name = "L" + std::to_string(leaf);
    records.push_back(Dir(id++, 100, u""));
    records.back()._Name = CXStringT(name.begin(), name.end());
    // Separators use up an id too: L10 is 110, the separator 111 and L11 112.
    if (leaf == 10 || leaf == 40) records.push_back(Dir(id++, 100, u"@-"));
  }
  for (const auto& record : records) CStockClassifySystem::AddRecordFromDb(record);

  CStockTabListDynamicMenu popup;
  ASSERT_TRUE(popup.LoadSystemClassifyMenu(u"多列"));
  ASSERT_EQ(popup.GetMenuItemCount(), 67u);
  std::vector<CXStringT> breaks;
  for (UINT i = 0; i < popup.GetMenuItemCount(); ++i) {
    // The break flag sits on the item that opens a column, not on the last one of the column
    // before.
    if ((popup.GetMenuState(i, MF_BYPOSITION) & MF_MENUBARBREAK) != 0) breaks.push_back(Text(popup, static_cast<int>(i)));
  }
  EXPECT_EQ(breaks, (std::vector<CXStringT>{u"L30", u"L60"}));
}

TEST_F(MainMenuTest, TheMainFrameRendersWithTheQuoteMenuOpen) {
  AddFixtureTrees();
  // Enough Shanghai leaves for a second column.
  for (int i = 0; i < 35; ++i) {
    const std::string name = "A股" + std::to_string(i + 1);
    // Ids 200 to 234 stay clear of those in the fixture trees.
    tag_STOCKCLASSIFY_STRUCT leaf = Dir(200 + i, 50, u"");
    // The name holds non-ASCII UTF-8, so it needs a real conversion, not the
    // character-by-character widening used for digits.
    const QString text = QString::fromStdString(name);
    leaf._Name = CXStringT(text.toStdU16String().c_str());
    CStockClassifySystem::AddRecordFromDb(leaf);
  }
  shelltest::PageTemplates templates;
  ::DestroyMenu(templates.menu);
  templates.menu = MakeMainMenu({});
  // The templates still hold the handle of the menu just destroyed, so each must be given the new
  // one before the frame and its view are made.
  for (CAdvMultiDocTemplate* t : {templates.list, templates.kline, templates.home}) t->m_hMenuShared = templates.menu;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  // The application points at a local object from here on, which is why the pointer is cleared
  // once the window is destroyed at the end.
  App().m_pMainWnd = &frame;
  frame.ShowWindow(SW_SHOW);
  frame.MoveWindow(0, 0, 1100, 600);
  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockHomePageView), u"首页", TRUE));
  vt::test::PumpPending();

  CXTPMenuBar* menuBar = frame.GetCommandBars()->GetMenuBar();
  std::vector<CXStringT> captions;
  CXTPControl* shanghai = nullptr;
  for (int i = 0; i < menuBar->GetControlCount(); ++i) {
    captions.push_back(menuBar->GetControl(i)->GetCaption());
    if (captions.back() == u"上证报价(&H)") shanghai = menuBar->GetControl(i);
  }
  EXPECT_EQ(captions.front(), u"系统(&X)");
  EXPECT_EQ(captions.back(), u"帮助(&H)");
  ASSERT_NE(shanghai, nullptr);

  // The frame with the menu dropped below its item.
  const std::string framePath = vt::test::RenderToPng(frame, "main_menu_frame");
  // The pop-up is built as a separate widget and never opened from the bar, so the test does not
  // enter a menu loop; its command handler does nothing.
  std::unique_ptr<QWidget> popup(CreateMenuWidget(shanghai->GetPopupMenu(), 0, [](UINT) {}));
  const std::string popupPath = vt::test::RenderToPng(*popup, "main_menu_shanghai_quotes");
  ASSERT_FALSE(framePath.empty());
  ASSERT_FALSE(popupPath.empty());
  QImage shown(QString::fromStdString(framePath));
  const QImage menuImage(QString::fromStdString(popupPath));
  CRect bar;
  menuBar->GetWindowRect(&bar);
  CRect outer;
  frame.GetWindowRect(&outer);
  const CRect item = shanghai->GetRect();
  {
    // The two window rectangles share the screen's coordinates, so their difference places the bar
    // in the frame's picture; the item's rectangle is relative to the bar. A bar 4 right of the
    // frame's edge and an item at 200 put the menu at x = 204, its top at the item's bottom. The
    // block ends the painter before the image is saved.
    QPainter painter(&shown);
    painter.drawImage(bar.left - outer.left + item.left, bar.top - outer.top + item.bottom, menuImage);
  }
  // Saved under a third name, so the picture of the frame alone is kept.
  EXPECT_TRUE(shown.save(QString::fromStdString(framePath).replace("main_menu_frame", "main_menu_open")));
  frame.DestroyWindow();
  App().m_pMainWnd = nullptr;
  vt::test::PumpPending();
}

}  // namespace mainmenutest
