/*
 * Shows the stocks of one board, ranked by their change, and the boards under a root directory,
 * alone or as three trees in tabbed panes. On each real-time message a list window builds a new
 * container, fills it from the stores and hands it to its list, so the rows painted are copies of
 * the quotes. The watch-list colours are instead looked up while painting, so a watch-list change
 * needs only a repaint. Column tables drive both headers and rows. Windows register for the
 * broadcasts once their list is filled and unregister in OnDestroy, while the handle still exists.
 */
#include "app/quotes/boards/BoardWnds.h"

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/shell/base/DockingLook.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/window/WinApp.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

IMPLEMENT_DYNCREATE(CHot_Industry_Spy_Resposible_StockList_Wnd, CGraphWndBase)
IMPLEMENT_DYNCREATE(CBKJC_Wnd, CGraphWndBase)

namespace {

// COLORREF values read 0x00BBGGRR and ARGB values 0xAARRGGBB: kText 0x00BFDE is red DE, green BF,
// blue 00, a yellow, while kChangeCellDash 0xFFB30000 is an opaque red.
constexpr COLORREF kText = 0x00BFDE;
constexpr COLORREF kHeaderText = 0x00FFFF;
constexpr COLORREF kSelectedFill = 0x6A240A;
constexpr COLORREF kChangeCellFill = 0x000018;
constexpr ARGB kChangeCellDash = 0xFFB30000;
constexpr COLORREF kWatchName = 0x9600C8;
constexpr COLORREF kVolumeText = 0x929296;
constexpr COLORREF kAmountText = 0xF4F400;
constexpr COLORREF kCountText = 0xD0B9BB;
constexpr UINT kListId = 99;

// A column's position here is its case number in CSpy_Resposible_StockList_Row::OnDrawRow, so the
// two must be reordered together. The last value is a DrawText format: 36 is one line, centred
// vertically; 37 also centres it across, and 38 sets it to the right.
constexpr tag_HOMEPAGE_COLUMN_STRUCT kStockColumns[] = {
    {20, u"", 38},     {80, u"股票名称", 36}, {50, u"现价", 37}, {60, u"涨幅%", 37}, {50, u"昨收", 37},
    {50, u"今开", 37}, {50, u"最高", 37},     {50, u"最低", 37}, {70, u"总手", 37},  {80, u"总额", 37},
    {60, u"现手", 37}, {60, u"换手率%", 37}};
constexpr int kStockColumnCount = static_cast<int>(std::size(kStockColumns));

// The case numbers in CSpecialListSpyIndustryRow::OnDrawRow follow this order in the same way.
constexpr tag_HOMEPAGE_COLUMN_STRUCT kBoardColumns[] = {
    {20, u"", 38},      {120, u"板块名称", 36}, {60, u"涨幅%", 37}, {70, u"成交量", 37},
    {80, u"成交额", 37}, {60, u"换手率%", 37},   {70, u"领涨股", 37}, {30, u"涨数", 37},
    {30, u"跌数", 37},  {30, u"家数", 37},      {60, u"总手比%", 37}, {60, u"金额比%", 37}};
constexpr int kBoardColumnCount = static_cast<int>(std::size(kBoardColumns));

// The handle is checked with the window system too, since a stored handle can outlast its window.
bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }


// The change cell: a dark face unless selected, dotted red edges, the percentage.
void DrawChangeCell(CDC* dc, const CRect& cell, float value, int format, bool selected) {
  // A selected row keeps its selection fill under the change cell; only the dotted edges and the
  // figure are drawn over it.
  if (!selected) dc->FillSolidRect(&cell, kChangeCellFill);
  for (int x : {cell.left, cell.right}) {
    DrawDashLine(dc, kChangeCellDash, 1, 1, 2, static_cast<float>(x), static_cast<float>(cell.top),
                 static_cast<float>(x), static_cast<float>(cell.bottom));
  }
  DrawPercentPrice(dc, cell, value, format, SongTi_12_6_Font_Bold);
}

// Sets the name 4 units in from the cell's left edge. The colour afterwards is kText, not whatever
// was set before, so it suits only rows whose base text colour is kText.
void DrawName(CDC* dc, const CRect& cell, const CXStringT& name, bool marked, int format) {
  CRect area = cell;
  area.left += 4;
  dc->SetTextColor(marked ? kWatchName : kText);
  dc->DrawText(name, &area, static_cast<UINT>(format));
  dc->SetTextColor(kText);
}

}  // namespace

// Draws the captions of either column table over a vertical gradient. The caller's background
// mode, text colour and font are saved first and put back at the end, so the same DC can go on to
// other drawing.
void DrawBoardListHeader(CDC* dc, const CRect& rect, const tag_HOMEPAGE_COLUMN_STRUCT* columns, int count) {
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF text = dc->SetTextColor(kHeaderText);
  CFont* font = dc->SelectObject(&SongTi_12_6_Font);
  CGdiPath path;
  path.MakeRectangle(ToRectF(rect));
  FillPathWithLinearGradient(dc, path, ToRectF(rect), 0xFF787300, 0xFF780000, Gdiplus::LinearGradientModeVertical);
  for (int i = 0; i < count; ++i) {
    CRect cell = GetHomePageColumnRect(columns, i, rect);
    // A column that would cross the right edge is dropped whole, with those after it; the rows
    // stop by the same test, which keeps captions and cells in step.
    if (cell.right > rect.right) break;
    dc->DrawText(columns[i].caption, &cell, static_cast<UINT>(columns[i].format));
  }
  dc->SetBkMode(mode);
  dc->SetTextColor(text);
  dc->SelectObject(font);
}

// ================================================================ hot-board stock list

void CSpy_Resposible_StockList_Row::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                              bool selected) {
  CRowTextScope state(dc, rect, selected, kText, SongTi_12_6_Font_Bold, kSelectedFill);
  CAutoFont& font = SongTi_12_6_Font_Bold;
  for (int i = 0; i < kStockColumnCount; ++i) {
    const CRect cell = GetHomePageColumnRect(kStockColumns, i, rect);
    if (cell.right > rect.right) break;
    const int format = kStockColumns[i].format;
    switch (i) {
      case 0: DrawIntPrice(dc, cell, m_nRank, 0xFFFFFF, format, font); break;
      // The watch list is asked at each paint and nothing is stored in the row, so a change there
      // shows at the next repaint.
      case 1: DrawName(dc, cell, m_strName, CCustomChoiceMemoryDb::ExistStockID(m_nStockID), format); break;
      case 2: DrawFloatPrice(dc, cell, m_fNewPrice, m_fLastClose, format, font); break;
      case 3: DrawChangeCell(dc, cell, m_fZhangDieFu, format, selected); break;
      // Yesterday's close is given as its own reference, so it compares as unchanged; the other
      // prices are measured against it.
      case 4: DrawFloatPrice(dc, cell, m_fLastClose, m_fLastClose, format, font); break;
      case 5: DrawFloatPrice(dc, cell, m_fOpen, m_fLastClose, format, font); break;
      case 6: DrawFloatPrice(dc, cell, m_fHigh, m_fLastClose, format, font); break;
      case 7: DrawFloatPrice(dc, cell, m_fLow, m_fLastClose, format, font); break;
      case 8: DrawAmountPrice(dc, cell, m_fVolume, 0, kVolumeText, format, font); break;
      case 9: DrawAmountPrice(dc, cell, m_fAmount, 0, kAmountText, format, font); break;
      case 10: DrawAmountPrice(dc, cell, m_fXianShou, 0, kVolumeText, format, font); break;
      case 11: DrawPercentPrice(dc, cell, m_fHuanShouLv, format, font); break;
      default: break;
    }
  }
}

// Records the stock among the recalled ones, then selects it through the main window. Nothing
// happens without a live main window or for a stock the market store does not know.
void CSpy_Resposible_StockList_Row::OnDoubleClick(CSpecialListDataContainerBase*) {
  CWinApp* app = AfxGetApp();
  CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  if (!Live(main) || !CMarketMemoryDb::ExistStockId(m_nStockID)) return;
  CRecallStockMemoryDb::AddRecallStock(m_nStockID, false);
  CRelayhub::SelectStock(main->m_hWnd, m_nStockID, true, false);
}

// Starts on the first record of the hot-board store, or on -1 when that store is empty.
CSpy_Resposible_StockListContainer::CSpy_Resposible_StockListContainer() {
  const tag_REALTIME_BKJC_STRUCT* first = CHotBKMemoryDb::GetFirstBkRecord();
  m_nBoardID = first != nullptr ? first->m_BKID : -1;
}

// The pointer leads into m_rows, so it does not outlive the next FillStocks; an index out of range
// gives null.
CSpecialListRowBase* CSpy_Resposible_StockListContainer::GetRow(int index) {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

// Rebuilds the rows in three steps: collect the quotes of the board's stocks, sort them by change,
// and copy them out. A stock without a quote gets no row, so there can be fewer rows than stocks
// in the board.
void CSpy_Resposible_StockListContainer::FillStocks() {
  m_rows.clear();
  std::vector<const tag_REALTIME_STRUCT*> quotes;
  for (int id : GetBoardStockIds(m_nBoardID)) {
    if (const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::GetRealTime(id)) quotes.push_back(quote);
  }
  // Held through the sort and the copy: std::sort needs an ordering that stays put, and a change
  // value updated between two comparisons would break it.
  auto lock = CRealtimeMemoryDb::ReadLock();
  std::sort(quotes.begin(), quotes.end(), [](const tag_REALTIME_STRUCT* a, const tag_REALTIME_STRUCT* b) {
    // Largest rise first: changes of 1.5, -2.0 and 9.9 come out as 9.9, 1.5, -2.0 with ranks 1, 2
    // and 3.
    return a->m_fZhangDieFu > b->m_fZhangDieFu;
  });
  // The names are read under the market store's lock too: the quote thread may rename a stock.
  auto nameLock = CMarketMemoryDb::ReadLock();
  m_rows.resize(quotes.size());
  for (size_t i = 0; i < quotes.size(); ++i) {
    const tag_REALTIME_STRUCT& q = *quotes[i];
    CSpy_Resposible_StockList_Row& row = m_rows[i];
    row.m_nRank = static_cast<int>(i) + 1;
    row.m_nStockID = q.m_StockID;
    // A quote without a market record keeps its row, with an empty name.
    row.m_strName = q.m_pMarket != nullptr ? q.m_pMarket->StockName : CXStringT();
    row.m_fNewPrice = q.m_fNewPrice;
    row.m_fZhangDieFu = q.m_fZhangDieFu;
    row.m_fLastClose = q.m_fLastClose;
    row.m_fOpen = q.m_fOpen;
    row.m_fHigh = q.m_fHigh;
    row.m_fLow = q.m_fLow;
    row.m_fVolume = q.m_fVolume;
    row.m_fAmount = q.m_fAmount;
    row.m_fXianShou = q.m_fXianShou;
    row.m_fHuanShouLv = q.m_fHuanShouLv;
  }
}

void CSpy_Resposible_StockList_Column::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  DrawBoardListHeader(dc, rect, kStockColumns, kStockColumnCount);
}

CGraphWndBase* CHot_Industry_Spy_Resposible_StockList_Wnd::CreateObject() {
  return new CHot_Industry_Spy_Resposible_StockList_Wnd;
}

// A known board named X gives "<X>板块明细列表"; a negative number, an unknown board or an empty name
// gives the plain title.
CXStringT CHot_Industry_Spy_Resposible_StockList_Wnd::TitleOf(int boardId) {
  CXStringT name;
  if (boardId >= 0 && CStockClassifyCustom::GetDirectoryNameById(boardId, name) && !name.empty()) {
    return u"<" + name + u">板块明细列表";
  }
  return u"板块明细列表";
}

CHot_Industry_Spy_Resposible_StockList_Wnd::CHot_Industry_Spy_Resposible_StockList_Wnd() {
  m_bDefaultPaint = true;
  m_bWheelShortCut = false;
}

CHot_Industry_Spy_Resposible_StockList_Wnd::~CHot_Industry_Spy_Resposible_StockList_Wnd() {
  // Destroyed here, while the object is still of this class: from a base destructor the virtual
  // calls would no longer reach this class's OnDestroy, which unregisters the messages.
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

// Reads the board back from the list's current container, which is how Refresh carries it over to
// the next one; -1 when there is no container or it is of another type.
int CHot_Industry_Spy_Resposible_StockList_Wnd::GetBoardID() const {
  auto* container = dynamic_cast<CSpy_Resposible_StockListContainer*>(m_list.GetDataContainer().get());
  return container != nullptr ? container->m_nBoardID : -1;
}

int CHot_Industry_Spy_Resposible_StockList_Wnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  auto container = std::make_shared<CSpy_Resposible_StockListContainer>();
  if (!m_list.CStockWndBase::Create(this, kListId)) return -1;
  m_list.SetTitleText(TitleOf(container->m_nBoardID));
  m_list.m_nScrollBarWidth = 15;
  m_list.ShowWindow(SW_SHOW);
  // Must come before Refresh, which takes the board number from the container in place; without
  // one it would fill the list for board -1.
  m_list.SetDataContainer(container);
  m_list.SetColumnObject(std::make_shared<CSpy_Resposible_StockList_Column>());
  m_list.m_nMinBlockWidth = 2260;
  Refresh();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSpyIndustryListItemDoubleClicked);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return 1;
}

void CHot_Industry_Spy_Resposible_StockList_Wnd::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSpyIndustryListItemDoubleClicked);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CGraphWndBase::OnDestroy();
}

void CHot_Industry_Spy_Resposible_StockList_Wnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  // A size message can arrive before the list has a window, hence the test.
  if (Live(&m_list)) m_list.MoveWindow(0, 0, cx, cy);
}

// Handles the three broadcasts and passes everything else to the base class. A double-click in a
// board list brings the board number in wParam.
LRESULT CHot_Industry_Spy_Resposible_StockList_Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateRealTime)) {
    Refresh();
    return 1;
  }
  if (message == StockMessage(SMT_UpdateSpyIndustryListItemDoubleClicked)) {
    ShowBoard(static_cast<int>(wParam));
    return 1;
  }
  if (message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    // Membership is looked up while painting, so the rows need no refill.
    if (Live(&m_list)) m_list.InvalidateRect(&m_list.m_rcContent, FALSE);
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

// Fills a new container for the same board before giving it to the list, so the list is never
// handed a half-filled one. The scroll position and the selected row are left alone, since the
// user may be reading the list as quotes come in.
void CHot_Industry_Spy_Resposible_StockList_Wnd::Refresh() {
  auto container = std::make_shared<CSpy_Resposible_StockListContainer>(GetBoardID());
  container->FillStocks();
  m_list.SetDataContainer(container);
  if (Live(&m_list)) m_list.InvalidateRect(&m_list.m_rcContent, FALSE);
}

// Switches to another board. Unlike Refresh it also sets the title, goes back to the first row and
// clears the selection, as the old positions belong to the old board's rows.
void CHot_Industry_Spy_Resposible_StockList_Wnd::ShowBoard(int boardId) {
  auto container = std::make_shared<CSpy_Resposible_StockListContainer>(boardId);
  container->FillStocks();
  m_list.SetTitleText(TitleOf(boardId));
  m_list.SetDataContainer(container);
  m_list.m_nTopRow = 0;
  m_list.SetSelectedRow(-1);
  if (Live(&m_list)) {
    CRect client;
    m_list.GetClientRect(&client);
    // The new board may have a different number of rows, so the layout is worked out again before
    // painting; the whole window is repainted because the title has changed too.
    m_list.RecalcLayout(client);
    m_list.Invalidate(FALSE);
  }
}

// ================================================================ sector monitor

void CSpecialListSpyIndustryRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                           bool selected) {
  CRowTextScope state(dc, rect, selected, kText, SongTi_12_6_Font_Bold, kSelectedFill);
  CAutoFont& font = SongTi_12_6_Font_Bold;
  for (int i = 0; i < kBoardColumnCount; ++i) {
    const CRect cell = GetHomePageColumnRect(kBoardColumns, i, rect);
    if (cell.right > rect.right) break;
    const int format = kBoardColumns[i].format;
    switch (i) {
      case 0: DrawIntPrice(dc, cell, m_nRank, 0xFFFFFF, format, font); break;
      // The name takes the watch colour by the watch store's answer for the whole board, not for a
      // single stock.
      case 1: DrawName(dc, cell, m_strName, CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(m_nBoardID), format); break;
      case 2: DrawChangeCell(dc, cell, m_fAvgZhangDieFu, format, selected); break;
      case 3: DrawAmountPrice(dc, cell, m_fVolume, 0, kVolumeText, format, font); break;
      case 4: DrawAmountPrice(dc, cell, m_fAmount, 0, kAmountText, format, font); break;
      case 5: DrawPercentPrice(dc, cell, m_fAvgHuanShouLv, format, font); break;
      case 6: {
        // DrawText takes a rectangle it may alter, so it gets a copy of the const cell.
        CRect leader = cell;
        dc->DrawText(m_strLeader, &leader, static_cast<UINT>(format));
        break;
      }
      case 7: DrawIntPrice(dc, cell, m_nRiseCount, kCountText, format, font); break;
      case 8: DrawIntPrice(dc, cell, m_nFallCount, kCountText, format, font); break;
      case 9: DrawIntPrice(dc, cell, m_nStockCount, kCountText, format, font); break;
      case 10: DrawPercentPrice(dc, cell, m_fVolumeRatio, format, font); break;
      case 11: DrawPercentPrice(dc, cell, m_fAmountRatio, format, font); break;
      default: break;
    }
  }
}

CSpecialListRowBase* CSpecialListSpyIndustryContainer::GetRow(int index) {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

// Leaves the figures to the home page's board builder, called with this container's root, and
// wraps each of its rows in this list's row type, which draws more columns its own way.
void CSpecialListSpyIndustryContainer::FillBoards() {
  std::vector<CHomePageSpecialListSpyIndustryRow> rows;
  CHomePageSpecialListSpyIndustryContainer::BuildBoardRows(m_nRootID, rows);
  m_rows.clear();
  m_rows.reserve(rows.size());
  for (const CHomePageSpecialListSpyIndustryRow& row : rows) m_rows.emplace_back(row);
}

void CSpecialListSpyIndustryColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  DrawBoardListHeader(dc, rect, kBoardColumns, kBoardColumnCount);
}

// Keeps the root's name, not its number; the number is looked up from the name whenever a
// container is made.
CHot_Industry_Spy_Wnd::CHot_Industry_Spy_Wnd(const CXStringT& caption, const CXStringT& shortName)
    : m_strCaption(caption), m_strShortName(shortName) {
  m_bDefaultPaint = true;
}

CHot_Industry_Spy_Wnd::~CHot_Industry_Spy_Wnd() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CHot_Industry_Spy_Wnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  if (!m_list.CStockWndBase::Create(this, kListId)) return -1;
  m_list.SetTitleText(m_strCaption);
  m_list.m_nScrollBarWidth = 16;
  m_list.ShowWindow(SW_SHOW);
  m_list.SetDataContainer(
      std::make_shared<CSpecialListSpyIndustryContainer>(CStockClassifyCustom::GetDirectoryIdByName(m_strShortName)));
  m_list.SetColumnObject(std::make_shared<CSpecialListSpyIndustryColumn>());
  m_list.m_nMinBlockWidth = 2260;
  // Replaces the empty container set above with a filled one, before the first broadcast can
  // arrive.
  RefreshBoards();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return 0;
}

void CHot_Industry_Spy_Wnd::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CStockWndBase::OnDestroy();
}

void CHot_Industry_Spy_Wnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  if (Live(&m_list)) m_list.MoveWindow(0, 0, cx, cy);
}

LRESULT CHot_Industry_Spy_Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateRealTime)) {
    RefreshBoards();
    return 1;
  }
  if (message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    // Only the name colours depend on the watch list, and they are looked up while painting.
    if (Live(&m_list)) m_list.Invalidate(FALSE);
    return 1;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}

// Looks the root directory up by name again on every refresh, so a changed number is picked up,
// then fills a new container and swaps it in. Scroll position and selection are not touched.
void CHot_Industry_Spy_Wnd::RefreshBoards() {
  auto container =
      std::make_shared<CSpecialListSpyIndustryContainer>(CStockClassifyCustom::GetDirectoryIdByName(m_strShortName));
  container->FillBoards();
  m_list.SetDataContainer(container);
  if (Live(&m_list)) m_list.Invalidate(FALSE);
}

CGraphWndBase* CBKJC_Wnd::CreateObject() { return new CBKJC_Wnd; }

// Builds one pane and one board window for each of the first three trees. Pane numbers start at 1
// and m_boards at 0, so tree 1 is pane 2 and m_boards[1]; WindowProc relies on this when it
// attaches the windows.
CBKJC_Wnd::CBKJC_Wnd() {
  const SSJCBKArray& trees = CStockClassifyCustom::GetSSJCBKArray();
  for (int i = 0; i < 3; ++i) {
    m_panes.push_back({i + 1, trees[i]._Caption});
    m_boards.push_back(std::make_unique<CHot_Industry_Spy_Wnd>(trees[i]._Caption, trees[i]._RootName));
  }
  m_bRepositionBarsOnSize = true;
  m_bDefaultPaint = true;
  m_bWheelShortCut = false;
}

CBKJC_Wnd::~CBKJC_Wnd() {
  // The window goes first, while the board objects that its panes show still exist; only then are
  // they released.
  if (::IsWindow(m_hWnd)) DestroyWindow();
  m_boards.clear();
}

int CBKJC_Wnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  // The rounded tabs are set only when the pane manager's painter is of the stock type; any other
  // painter keeps its own tabs.
  if (auto* look = dynamic_cast<CStockDockingPanePaintManager*>(m_paneManager.GetPaintManager())) {
    auto* tabs = new CStockDocking_Round_TabPaintManager(false, false, 2);
    tabs->SetStockAppearance();
    look->SetTabPaintManager(tabs);
  }
  CreateHomePageTabs(this, m_paneManager, m_panes);
  return 0;
}

void CBKJC_Wnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  m_paneManager.RecalcLayout();
}

LRESULT CBKJC_Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) {
    // Gives the window for a pane number: 1 to 3 map to m_boards[0] to m_boards[2], and any other
    // number, such as 0 or 4, gives null. Each docking notification is answered with 1 and does
    // not reach the base class.
    AttachTabPaneWindow(this, wParam, lParam, [this](int id) -> CStockWndBase* {
      return id >= 1 && id <= static_cast<int>(m_boards.size()) ? m_boards[static_cast<size_t>(id - 1)].get() : nullptr;
    });
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}
