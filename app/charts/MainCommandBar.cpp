/*
 * Builds a strip of buttons in a left and a right set, gives some of them drop-down menus, and
 * turns the chosen command ids into calls on the relay hub, the data cache and the setting store.
 * RefreshButton is the one place where a button gets its look, and for the toggles its id and
 * caption, from the current state; creation, hub messages and commands all pass through it.
 * Captions are also kept whole in m_captions, so that the layout can shorten them and later
 * restore them. OnCreate registers the window for three hub messages and OnDestroy has to take
 * back the same three.
 */
#include "app/charts/MainCommandBar.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/charts/MainAndFormulaGraphicWnd.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/window/WinApp.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

const CXStringT kButtonFace = u"宋体";
const CSize kButtonFont(6, 12);

// The gap ids 1062 to 1066 have to stay consecutive: OnButtonCommand tests them as one range and
// counts gaps from kGap1. The same holds for 1076 to 1087, which are converted to K types by
// subtraction.
enum : UINT {
  kStocksButton = 1060,
  kWindowGroupButton = 1061,
  kShowGapButton = 1062,
  kHideGapButton = 1063,
  kGap1 = 1064,
  kGap2 = 1065,
  kGap3 = 1066,
  kPeriodButton = 1067,
  kF10Button = 1068,
  kPowerButton = 1070,
  kRefreshButton = 1071,
  kLockItem = 1072,
  kClearItem = 1073,
  kIntradayItem = 1075,
  kTicksItem = 1076,
  kYearItem = 1087,
  kAddWatchButton = 1091,
  kAuctionButton = 1092,
  kRemoveWatchButton = 1224,
  kMoreButton = 300,
};

// Room between the left set (or its more button) and the right set.
constexpr int kSetGap = 4;

// The window group commands and the stack short-cuts they stand for.
const std::pair<UINT, int> kWindowGroups[] = {{352, 1175}, {353, 1176}, {354, 1177}, {355, 1178}, {356, 1179},
                                              {358, 1180}, {360, 1181}, {362, 1182}, {363, 1183}};

// A caption "&-" stands for a separator.
struct MenuEntry {
  UINT id;
  const char16_t* caption;
};

// The id of a separator entry is ignored, so the tables below give 0 there.
void AppendEntries(CStockPopMenu& menu, std::initializer_list<MenuEntry> entries) {
  for (const MenuEntry& entry : entries) {
    // Compared as a string object, because comparing the two char16_t pointers would compare
    // addresses and not text.
    if (CXStringT(entry.caption) == u"&-") {
      menu.AppendMenu(MF_SEPARATOR);
    } else {
      menu.AppendMenu(MF_STRING, entry.id, entry.caption);
    }
  }
}

// Each builder begins here, so a menu that already has items is emptied first and a rebuild cannot
// double them.
void StartMenu(CStockPopMenu& menu) {
  menu.DestroyMenu();
  menu.CreatePopupMenu();
}

int SelectedCacheStock() {
  CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  return cache != nullptr ? cache->GetStockID() : -1;
}

// The period shown for a menu command: 1075 the intraday chart, 1076 ticks, 1077 .. 1087
// the K types 2 .. 12.
UINT PeriodItemOf(KLINE_TYPE type) {
  // Ticks and intraday are tested first because they lie outside the run of K types. For the rest,
  // the one-minute type 2 gives 1076 + 1 + 0 = 1077 and the year type 12 gives 1077 + 10 = 1087. A
  // result of 0 means that no menu item matches.
  if (type == KLINE_TYPE_PK) return kTicksItem;
  if (type == KLINE_TYPE_FENSHI) return kIntradayItem;
  if (type >= KLINE_TYPE_MIN1 && type <= KLINE_TYPE_YEAR) return kTicksItem + 1 + (type - KLINE_TYPE_MIN1);
  return 0;
}

void ApplyLook(CStockButtonBase& button, bool checked) { button.SetCheck(checked); }

}  // namespace

// The reverse of PeriodItemOf for 1076 to 1087: the daily item 1082 gives 1082 - 1077 + 2 = K type
// 7. The intraday item 1075 is refused, since it switches the page and does not choose a K type.
// When the result is false, type is left untouched.
bool CMainCommandBar::KLineTypeOfPeriodCommand(UINT id, KLINE_TYPE& type) {
  if (id < kTicksItem || id > kYearItem) return false;
  type = id == kTicksItem ? KLINE_TYPE_PK : static_cast<KLINE_TYPE>(id - (kTicksItem + 1) + KLINE_TYPE_MIN1);
  return true;
}

CMainCommandBar::CMainCommandBar() = default;

CMainCommandBar::~CMainCommandBar() = default;

int CMainCommandBar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CIntelligenceBar::OnCreate(createStruct) == -1) return -1;
  // Under a parent that is no chart window the bar stays without buttons and m_nKLineMode stays 0,
  // but the hub messages are still registered below.
  if (auto* parent = dynamic_cast<CGraphWndBase*>(GetParent())) {
    m_nKLineMode = parent->GetPageKLineMode();
    const bool klinePage = m_nKLineMode == KLINE_MODE_KLINE;
    const bool intradayPage = m_nKLineMode == KLINE_MODE_FST;
    struct ButtonEntry {
      bool right;
      UINT id;
      const char16_t* caption;
      bool shown;
      MenuBuilder builder;
    };
    // The order of the entries is the order in which buttons are added to their set. The captions
    // of the toggles are only a start: RefreshButton replaces them at once with the text for the
    // current state.
    const ButtonEntry buttons[] = {
        {false, kStocksButton, u" 常用个股 ", true, &CMainCommandBar::BuildFavouritesMenu},
        {false, kWindowGroupButton, u" 窗口组合 ", true, &CMainCommandBar::BuildWindowGroupMenu},
        {false, kShowGapButton, u" 显示缺口 ", klinePage, &CMainCommandBar::BuildGapMenu},
        {false, kPeriodButton, u" 切换周期 ", true, &CMainCommandBar::BuildPeriodMenu},
        {true, kF10Button, u" F10 资料 ", true, nullptr},
        {true, kAddWatchButton, u"＋加入自选", true, nullptr},
        {true, kPowerButton, u" 复  权 ", klinePage, nullptr},
        {true, kAuctionButton, u" 打开竞价 ", intradayPage, nullptr},
        {true, kRefreshButton, u" 刷  新 ", true, nullptr},
    };
    m_helper.m_nMoreHeight = m_helper.m_nLeftButtonHeight;
    m_helper.SetMoreButton(kMoreButton, u">>", kButtonFace, kButtonFont);
    for (const ButtonEntry& entry : buttons) {
      if (!entry.shown) continue;
      CStockButtonBase* button = entry.right ? m_helper.AddRightButton(entry.id, entry.caption, kButtonFace, kButtonFont)
                                             : m_helper.AddButton(entry.id, entry.caption, kButtonFace, kButtonFont);
      // Stored before the refresh because stocks, window groups, periods, F10 and refresh take the
      // default case there, which sets no caption. This entry is then the only source from which
      // ShowCaptions can restore their padded text.
      m_captions[entry.id] = entry.caption;
      RefreshButton(button, entry.builder);
    }
  }
  // Keep these three in step with OnDestroy and with the tests in WindowProc.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateKLTypeChanged);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  return 0;
}

void CMainCommandBar::OnDestroy() {
  // Taken back before the base handler runs, while m_hWnd still names the registered window.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateKLTypeChanged);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CIntelligenceBar::OnDestroy();
}

LRESULT CMainCommandBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateKLTypeChanged)) {
    // The rebuild moves the check mark to the new period. FindButton may find nothing on a bar
    // created without buttons; RefreshButton then returns at once.
    RefreshButton(m_helper.FindButton(kPeriodButton), &CMainCommandBar::BuildPeriodMenu);
    LayoutButtons();
    return 0;
  }
  if (message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    RefreshWatchListButton();
    return 0;
  }
  if (message == StockMessage(SMT_SelectStock)) {
    // The check marks in this menu depend on the selected stock, and so does the choice between
    // adding to and removing from the watch list.
    RefreshButton(m_helper.FindButton(kStocksButton), &CMainCommandBar::BuildFavouritesMenu);
    RefreshWatchListButton();
    return 0;
  }
  return CIntelligenceBar::WindowProc(message, wParam, lParam);
}

void CMainCommandBar::OnSize(UINT type, int cx, int cy) {
  CIntelligenceBar::OnSize(type, cx, cy);
  LayoutButtons();
}

// Tries the full captions first and shortens them only when the total is too wide. Starting from
// the full ones each time lets a bar that was narrow get its padding back when it grows.
void CMainCommandBar::LayoutButtons() {
  CRect client;
  GetClientRect(&client);
  // The client width cancels out, leaving right edge minus left edge minus the gap. With a width
  // of 800, m_nLeftX 5 and m_nRightX 795 the room is 800 - 5 - 5 - 4 = 786.
  const int room = client.Width() - m_helper.m_nLeftX - (client.Width() - m_helper.m_nRightX) - kSetGap;
  ShowCaptions(false);
  if (m_helper.GetTotalWidth() > room) ShowCaptions(true);
  // The right set first: the left one stops before it, its overflow in the more button.
  // Room for that button is kept only when the left set does not fit whole.
  m_helper.LayoutRightToLeft();
  const int right = CIntelligenceBarHelper::GetButtonSetWidth(m_helper.m_spRightButtons, m_helper.m_nRightSpacing);
  const int left = CIntelligenceBarHelper::GetButtonSetWidth(m_helper.m_spLeftButtons, m_helper.m_nLeftSpacing);
  // With m_nRightX 795 and a right set 300 wide the limit is 795 - 300 - 4 = 491. A left set of
  // 480 from x = 5 ends at 485 and fits, so the limit grows by the more button's width to cancel
  // the room held for it. One of 490 ends at 495, and the limit stays at 491. The max keeps a very
  // narrow bar from getting a negative limit.
  int limit = right > 0 ? std::max(0, m_helper.m_nRightX - right - kSetGap) : client.Width();
  if (m_helper.m_nLeftX + left <= limit) limit += m_helper.m_nMoreWidth;
  m_helper.m_nLeftLimit = limit;
  m_helper.LayoutLeftToRight();
}

// The map gets the whole caption and the button gets the shortened one, so shortening never loses
// text. ShowCaptions passes in the map's own entry, in which case the first line assigns the
// string to itself and adds no key.
void CMainCommandBar::SetFullCaption(CStockButtonBase* button, UINT id, const CXStringT& caption) {
  m_captions[id] = caption;
  CXStringT shown = caption;
  if (m_bCompactCaptions) {
    // " 刷  新 " becomes "刷新"; "F10 资料" keeps the space between its words.
    shown.Trim();
    // Spaces go in pairs, and the search starts again from the front after each erase. A run of
    // two vanishes, while a run of three leaves one.
    for (size_t at = shown.find(u"  "); at != CXStringT::npos; at = shown.find(u"  ")) shown.erase(at, 2);
  }
  // A layout may call this twice per button, so an unchanged caption is not set again.
  if (button->m_strCaption != shown) button->SetCaption(shown);
}

void CMainCommandBar::ShowCaptions(bool compact) {
  // Set before the loop, because SetFullCaption reads the flag to decide which form to show.
  m_bCompactCaptions = compact;
  for (const CStockButtonSetPtr& set : {m_helper.m_spLeftButtons, m_helper.m_spRightButtons}) {
    if (!set) continue;
    for (CStockButtonBase* button : *set) {
      if (button == nullptr || button->m_hWnd == 0) continue;
      // Looked up under the button's present id. A toggle that has changed its id is still found,
      // since RefreshButton stores the caption under the new one. Buttons without an entry keep
      // what they show.
      const auto found = m_captions.find(static_cast<UINT>(button->GetDlgCtrlID()));
      if (found != m_captions.end()) SetFullCaption(button, found->first, found->second);
    }
  }
}

// One button carries either id, as RefreshButton swaps them, so both have to be tried.
void CMainCommandBar::RefreshWatchListButton() {
  if (CStockButtonBase* add = m_helper.FindButton(kAddWatchButton)) {
    RefreshButton(add, nullptr);
  } else {
    RefreshButton(m_helper.FindButton(kRemoveWatchButton), nullptr);
    LayoutButtons();
  }
}

// Locked stocks come first, then recent ones, numbered through with one counter. With 3 locked and
// 5 recent stocks the ids are 13100 to 13102 and 13103 to 13107. OnButtonCommand calls this again
// to find out what an id stands for, so the order must depend on the stored lists alone.
void CMainCommandBar::BuildFavouritesMenu(CStockPopMenu& menu) {
  StartMenu(menu);
  std::vector<tag_RECALLSTOCK_STRUCT> locked;
  std::vector<tag_RECALLSTOCK_STRUCT> recent;
  CRecallStockMemoryDb::LoadRecallStock(locked, recent);
  const int current = SelectedCacheStock();

  int n = 0;
  const auto append = [&](const std::vector<tag_RECALLSTOCK_STRUCT>& entries) {
    for (const tag_RECALLSTOCK_STRUCT& entry : entries) {
      // The cap of 100 counts both lists together, so the highest id is 13199 and stays within the
      // range OnButtonCommand accepts.
      if (n >= kFavouriteStockMaxCount) return;
      const UINT id = kFavouriteStockFirstId + static_cast<UINT>(n++);
      menu.AppendMenu(MF_STRING | (entry._StockId == current ? MF_CHECKED : MF_UNCHECKED), id, entry._Text.c_str());
      // The stock id travels as item data, because the command id only tells the position in the
      // list.
      menu.SetMenuItemData(id, MF_BYCOMMAND, static_cast<UINT_PTR>(entry._StockId));
    }
  };
  append(locked);
  if (!locked.empty()) menu.AppendMenu(MF_SEPARATOR);
  append(recent);
  menu.AppendMenu(MF_SEPARATOR);
  // OnButtonCommand reads this check mark to decide between locking and unlocking.
  menu.AppendMenu(MF_STRING | (CRecallStockMemoryDb::IsLockNow(current) ? MF_CHECKED : MF_UNCHECKED), kLockItem,
                  u"锁定");
  menu.AppendMenu(MF_STRING, kClearItem, u"清除记忆");
}

void CMainCommandBar::BuildWindowGroupMenu(CStockPopMenu& menu) {
  StartMenu(menu);
  // These ids have gaps and must match kWindowGroups one by one. An id that is only here would
  // fall through OnButtonCommand without effect.
  AppendEntries(menu, {{352, u"1图组合\tAlt+1"},
                       {353, u"2图组合\tAlt+2"},
                       {354, u"3图组合\tAlt+3"},
                       {355, u"4图组合\tAlt+4"},
                       {356, u"5图组合\tAlt+5"},
                       {358, u"6图组合\tAlt+6"},
                       {360, u"7图组合\tAlt+7"},
                       {362, u"8图组合\tAlt+8"},
                       {363, u"9图组合\tAlt+9"}});
}

void CMainCommandBar::BuildGapMenu(CStockPopMenu& menu) {
  StartMenu(menu);
  // The last entry reuses the id of the hide button, so the menu item and the button face run the
  // same code.
  AppendEntries(menu, {{kGap1, u"显示1个缺口"}, {kGap2, u"显示2个缺口"}, {kGap3, u"显示3个缺口"}, {kHideGapButton, u"隐藏缺口"}});
}

void CMainCommandBar::BuildPeriodMenu(CStockPopMenu& menu) {
  StartMenu(menu);
  AppendEntries(menu, {{kIntradayItem, u" 分时图 "},
                       {0, u"&-"},
                       {kTicksItem, u" 分笔 "},
                       {1077, u" 1分钟 "},
                       {1078, u" 5分钟 "},
                       {1079, u" 15分钟 "},
                       {1080, u" 30分钟 "},
                       {1081, u" 60分钟 "},
                       {0, u"&-"},
                       {1082, u" 日线 "},
                       {1083, u" 周线 "},
                       {1084, u" 月线 "},
                       {1085, u" 季线 "},
                       {1086, u" 半年线 "},
                       {kYearItem, u" 年线 "}});
  if (auto* parent = dynamic_cast<CGraphWndBase*>(GetParent())) {
    // The type is asked for the mode of the parent's page, so an intraday page checks 1075 when
    // its type is the intraday one.
    const KLINE_TYPE type = CDataCacheEngine::GetKType(static_cast<KLINE_MODE>(parent->GetPageKLineMode()));
    if (const UINT item = PeriodItemOf(type); item != 0) menu.CheckMenuItem(item, MF_BYCOMMAND | MF_CHECKED);
  }
}

void CMainCommandBar::RefreshButton(CStockButtonBase* button, MenuBuilder builder) {
  if (button == nullptr) return;
  // Read once and then kept up to date by the toggles below, so that a caption is stored under the
  // id the button has afterwards.
  UINT id = static_cast<UINT>(button->GetDlgCtrlID());
  if (builder != nullptr) {
    CStockPopMenu menu;
    (this->*builder)(menu);
    // The gap button keeps its own command on the face; the others open the menu anywhere.
    button->m_bMenuOnWholeButton = id != kShowGapButton && id != kHideGapButton;
    button->AttachMenuCopy(menu, true);
  }

  button->m_crNormalText = 0xFFFFFF;
  button->m_crPressedText = 0xC6C6C6;
  button->m_crHoverText = 0x00FFFF;
  button->m_crNormalFace = button->m_crPressedFace = button->m_crHoverFace = button->m_crCheckedFace = 0;
  button->HideMenuSeparator();

  switch (id) {
    case kShowGapButton:
    case kHideGapButton: {
      const bool shown = CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode > 0;
      // The id and caption name what a click will do, not what is shown now. With m_nGapMode at 2
      // the button becomes 1063 and offers to hide the gaps.
      id = shown ? kHideGapButton : kShowGapButton;
      button->SetDlgCtrlID(static_cast<int>(id));
      SetFullCaption(button, id, shown ? u"隐藏缺口" : u"显示缺口");
      break;
    }
    case kPowerButton: {
      const bool on = CDataCacheEngine::GetIsUsedPower();
      // The id stays the same here; the caption names the action offered and the check tells that
      // the adjustment is on.
      SetFullCaption(button, id, on ? u"不复权" : u" 复权 ");
      ApplyLook(*button, on);
      break;
    }
    case kAddWatchButton:
    case kRemoveWatchButton: {
      const bool listed = CCustomChoiceMemoryDb::ExistStockID(CDataCacheEngine::GetSelectedStockID());
      id = listed ? kRemoveWatchButton : kAddWatchButton;
      // Changing the id makes the next click send the opposite command, so the parent needs no
      // state of its own to tell adding from removing.
      button->SetDlgCtrlID(static_cast<int>(id));
      SetFullCaption(button, id, listed ? u"－删除自选" : u"＋加入自选");
      ApplyLook(*button, listed);
      break;
    }
    case kAuctionButton: {
      const bool on = CStockSystemSettingMemoryDb::GetSettingRecord().m_bUseJhjj;
      SetFullCaption(button, id, on ? u"关闭竞价" : u"打开竞价");
      ApplyLook(*button, on);
      break;
    }
    default:
      // Sets the check state the button already has, so a plain button keeps it through a refresh.
      ApplyLook(*button, button->m_bChecked);
      break;
  }
}

// Ranges and tables are tested before the single ids. An id that matches nothing, such as the
// watch-list commands the parent deals with, reaches the default case and does nothing.
void CMainCommandBar::OnButtonCommand(WPARAM wParam) {
  const UINT id = LOWORD(wParam);
  if (id >= kFavouriteStockFirstId && id < kFavouriteStockFirstId + kFavouriteStockMaxCount) {
    CStockPopMenu menu;
    // Rebuilding the menu turns the id back into a stock: 13103 is the fourth entry, with the
    // locked ones counted first.
    BuildFavouritesMenu(menu);
    // An id in the range but beyond the end of the list has no item, and there is no stock to
    // select.
    if (menu.GetMenuState(id, MF_BYCOMMAND) == kNoMenuItem) return;
    const int stock = static_cast<int>(menu.GetMenuItemData(id, MF_BYCOMMAND));
    // A remembered stock may no longer be in the market data; choosing it then does nothing.
    if (CMarketMemoryDb::ExistStockId(stock)) {
      CWinApp* app = AfxGetApp();
      CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
      CRelayhub::SelectStock(main != nullptr ? main->m_hWnd : 0, stock, true, false);
    }
    return;
  }
  for (const auto& [command, shortCut] : kWindowGroups) {
    if (id == command) {
      // A bar over a column's main chart arranges that column; any other bar asks as the
      // menu does.
      if (!CMain_And_Formula_GraphicWnd::PostToOwnStack(this, shortCut, -1)) CRelayhub::ShortCut(shortCut, -1, false);
      return;
    }
  }
  if (id >= kShowGapButton && id <= kGap3) {
    // 1063 gives 0, 1062 and 1064 both give 1, 1065 gives 2 and 1066 gives 3.
    const int count = id == kHideGapButton ? 0 : id == kShowGapButton ? 1 : static_cast<int>(id - kGap1) + 1;
    int& stored = CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode;
    if (count == stored) return;
    // Written before the message is sent: SendMessage returns only when the parent has handled it,
    // and RefreshButton reads the same field afterwards.
    stored = count;
    if (CWnd* parent = GetParent()) parent->SendMessage(StockMessage(SMT_Update_UpdateKLineScreen), 0, 0);
    // The button has whichever of the two ids fitted the previous count.
    CStockButtonBase* gap = m_helper.FindButton(kShowGapButton);
    if (gap == nullptr) gap = m_helper.FindButton(kHideGapButton);
    RefreshButton(gap, &CMainCommandBar::BuildGapMenu);
    return;
  }
  switch (id) {
    case kF10Button:
      CRelayhub::ShortCut(1112, -1, false);
      break;
    case kPowerButton:
      CRelayhub::UsedPowerChanged(!CDataCacheEngine::GetIsUsedPower());
      // Refreshed after the hub call, since the caption is taken from the engine's state at that
      // moment.
      RefreshButton(m_helper.FindButton(kPowerButton), nullptr);
      break;
    case kRefreshButton: {
      const int stock = CDataCacheEngine::GetSelectedStockID();
      if (stock < 0) break;  // nothing selected: nothing to ask for
      CStockDriverInterFace::AskPanKou(stock);
      CStockDriverInterFace::AskKline_5Min(stock);
      // The day history and the order book come from the quote server: asked on the
      // driver's workers, never on this thread; the answers arrive through the dispatch
      // centre like any other.
      CStockDriverInterFace::AskKline_Day(stock);
      CStockDriverInterFace::AskWeiTuoPan(stock);
      break;
    }
    case kLockItem: {
      CStockPopMenu menu;
      BuildFavouritesMenu(menu);
      const int stock = SelectedCacheStock();
      // The menu was built just now, so its check mark is the present lock state and not the one
      // from when the drop-down was opened.
      if ((menu.GetMenuState(kLockItem, MF_BYCOMMAND) & MF_CHECKED) != 0) {
        CRecallStockMemoryDb::UnLockStock(stock);
      } else {
        CRecallStockMemoryDb::LockStock(stock);
      }
      RefreshButton(m_helper.FindButton(kStocksButton), &CMainCommandBar::BuildFavouritesMenu);
      break;
    }
    case kClearItem:
      if (::MessageBox(0, u"将从菜单上删除所有非锁定的常用股票，确定吗?", CVersionControler::GetAppName().c_str(),
                       MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK) {
        CRecallStockMemoryDb::ClearRecentStock();
        // The current stock goes back in after the clear. In the other order it would be cleared
        // too, unless it is locked.
        CRecallStockMemoryDb::AddRecallStock(SelectedCacheStock(), false);
        RefreshButton(m_helper.FindButton(kStocksButton), &CMainCommandBar::BuildFavouritesMenu);
      }
      break;
    case kIntradayItem:
      CRelayhub::SwitchToFstPage();
      RefreshButton(m_helper.FindButton(kPeriodButton), &CMainCommandBar::BuildPeriodMenu);
      break;
    case kAuctionButton:
      // The parent chart has already flipped the setting when the command arrives here. The bar
      // only reads it again; flipping it here too would undo the change.
      RefreshButton(m_helper.FindButton(kAuctionButton), nullptr);
      break;
    default:
      if (KLINE_TYPE type; KLineTypeOfPeriodCommand(id, type)) {
        // The type is set before the page switch, so the K-line page comes up with the chosen
        // period.
        CRelayhub::UpdateKLTypeChanged(KLINE_MODE_KLINE, type);
        CRelayhub::SwitchToKLinePage();
        RefreshButton(m_helper.FindButton(kPeriodButton), &CMainCommandBar::BuildPeriodMenu);
      }
      break;
  }
}

void CMainCommandBar::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(client.left, client.bottom - 1);
  dc->LineTo(client.right, client.bottom - 1);
  // The old pen goes back before the local one is destroyed, because a GDI pen must not be deleted
  // while it is selected.
  dc->SelectObject(old);
}
