/*
 * Builds the quote-list page's tab strip and carries out what the main frame asks of it.
 * OnInitialUpdate makes the pages in the order of the Tab enumerators, and the Show methods later
 * address them by those numbers. A Show method looks up its tab's list first and changes nothing
 * when there is none. Printing runs through OnPreparePrinting, OnBeginPrinting, OnPrint and
 * OnEndPrinting, which share m_print: the live list window is resized and scrolled for each sheet,
 * then put back at the end. Sorting and renumbering hold the quote-list lock.
 */
#include "app/quotes/lists/StockListView.h"

#include <algorithm>

#include "app/quotes/lists/StockCustomListCtrl.h"
#include "common/ShareSection.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/printing/Printing.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"

namespace {

// Passed to GetColumns()->GetAt, which takes a position, so the list's columns must stand in the
// order of CStockRowType's cells.
constexpr int kChangePercentColumn = CStockRowType::kChangePercent;

}  // namespace

IMPLEMENT_DYNCREATE(CStockListDoc, CDocument)
IMPLEMENT_DYNCREATE(CStockListChildFrame, CStockMDIChildFrm)
IMPLEMENT_DYNCREATE(CStockListView, CStockView)

CStockListChildFrame::CStockListChildFrame() { m_bHasTitleBar = CVersionControler::GetHasTitleBarOnMainFrm(); }

// ---------------------------------------------------------------- set-up

void CStockListView::OnInitialUpdate() {
  CStockView::OnInitialUpdate();
  // The framework can call OnInitialUpdate more than once for a view. An existing strip means the
  // tabs are built, and a second pass would append them all again.
  if (m_wndTabs.m_hWnd != 0) return;
  if (!m_wndTabs.Create(WS_VISIBLE | kTabStyle, m_rcTabs, this, kTabCtrlId)) return;
  CAutoStockTabListCtrl& tabs = m_wndTabs;

  // Each tab: its page, its entry for the next index, the tab at the end (now current),
  // then what the page shows.
  const auto addList = [&tabs](CStockListCtrl* page, const char16_t* caption, int kind, const char16_t* menu) {
    if (page == nullptr) return page;
    // The count before the insertion is the index the new tab will get, so the tab's kind is
    // registered under that number before InsertItem makes the tab.
    const int index = tabs.GetItemCount();
    if (kind == CStockTabListCtrl::kSystemMenuTab) {
      tabs.SetSystemMenuTab(index, menu);
    } else if (kind == CStockTabListCtrl::kCustomMenuTab) {
      tabs.SetCustomMenuTab(index, menu);
    } else {
      tabs.SetPlainTab(index);
    }
    tabs.InsertItem(index, caption, page);
    return page;
  };
  // From here down the order of the additions must match the Tab enumerators: the first page
  // becomes kShanghaiTab (0), the third kHsTab (2). A page put in between needs its enumerator at
  // the same place.
  if (CStockListCtrl* list = addList(CAutoStockTabListCtrl::CreateStockListPage(&tabs), StockTypeName[2],
                                     CStockTabListCtrl::kSystemMenuTab, u"上海证券")) {
    list->ShowStockType(2);
    g_pShanghaiAList = list;
  }
  if (CStockListCtrl* list = addList(CAutoStockTabListCtrl::CreateStockListPage(&tabs), StockTypeName[14],
                                     CStockTabListCtrl::kSystemMenuTab, u"深圳证券")) {
    list->ShowStockType(14);
    g_pShenzhenAList = list;
  }
  if (CStockListCtrl* list = addList(CAutoStockTabListCtrl::CreateStockListPage(&tabs), u"沪深A股",
                                     CStockTabListCtrl::kSystemMenuTab, u"沪深证券")) {
    // ShowStockType comes first and gives the list its first type; AddStockType then adds the
    // other three to it. ShowHsAShares repeats the same four types.
    list->ShowStockType(2);
    for (const int type : {14, 15, 28}) list->AddStockType(type);
  }
  if (CStockListCtrl* list = addList(CAutoStockTabListCtrl::CreateStockListPage(&tabs), StockTypeName[28],
                                     CStockTabListCtrl::kPlainTab, nullptr)) {
    list->ShowStockType(28);
    g_pChiNextList = list;
  }
  if (auto* list = static_cast<CStockCustomListCtrl*>(addList(CAutoStockTabListCtrl::CreateCustomListPage(&tabs),
                                                              u"自选股", CStockTabListCtrl::kPlainTab, nullptr))) {
    list->ShowCustomChoice();
  }
  tabs.AddLfcsPage(u"岭峰测算");
  if (CStockListCtrl* list = addList(CAutoStockTabListCtrl::CreateStockListPage(&tabs), u"工程建筑",
                                     CStockTabListCtrl::kCustomMenuTab, u"系统模板")) {
    // A missing directory (-1) gives an empty list.
    list->ShowClassifyDirectory(CStockClassifyCustom::GetDirectoryIdByName(u"工程建筑"));
  }
  // This page is a window around a list and not a CStockListCtrl, so it cannot go through addList
  // and repeats its steps by hand.
  if (CWnd* results = CAutoStockTabListCtrl::CreateSearchResultPage(&tabs)) {
    tabs.SetPlainTab(tabs.GetItemCount());
    tabs.InsertItem(tabs.GetItemCount(), u"选股结果", results);
  }

  // Inserting left the last tab current. The watch list must be selected before
  // MakeCurrentListLastUsed, which reads the current selection.
  tabs.SetCurSel(kWatchTab);
  MakeCurrentListLastUsed();
  CRect client;
  GetClientRect(&client);
  tabs.MoveWindow(0, 0, client.Width(), client.Height());
  // Nothing moves or changes size here; SWP_FRAMECHANGED makes the window work out its frame
  // again.
  tabs.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  Invalidate();
}

void CStockListView::OnSize(UINT type, int cx, int cy) {
  CStockView::OnSize(type, cx, cy);
  // Size messages can arrive before OnInitialUpdate has created the strip, hence the handle test.
  if (m_wndTabs.m_hWnd != 0) m_wndTabs.MoveWindow(0, 0, cx, cy);
}

// ---------------------------------------------------------------- what the main frame asks

CStockListCtrl* CStockListView::GetTabList(int tab) {
  if (m_wndTabs.m_hWnd == 0) return nullptr;
  return CStockTabListCtrl::ListOfPage(m_wndTabs.GetItemWindow(tab));
}

// FALSE asks for a descending sort. Sorting and renumbering sit under one lock, so no other holder
// of it sees rows whose indexes belong to the previous order. The list must not be null.
void CStockListView::SortByChangeFalling(CStockListCtrl* list) {
  CXTPReportColumns* columns = list->GetColumns();
  columns->SetSortColumn(columns->GetAt(kChangePercentColumn), FALSE);
  CShareSectionGuard lock(&GetQuoteListLock());
  list->ReSortRows();
  list->RebuildRowIndex();
}

// The tab is selected and captioned before the list is filled; the sort comes last because it has
// to cover the new rows.
void CStockListView::ShowStockTypeInTab(int tab, const char16_t* caption, int stockType) {
  CStockListCtrl* list = GetTabList(tab);
  if (list == nullptr) return;
  m_wndTabs.SetCurSel(tab);
  m_wndTabs.SetTabCaption(tab, caption);
  list->ShowStockType(stockType);
  SortByChangeFalling(list);
}

void CStockListView::ShowHsAShares() {
  CStockListCtrl* list = GetTabList(kHsTab);
  if (list == nullptr) return;
  m_wndTabs.SetCurSel(kHsTab);
  m_wndTabs.SetTabCaption(kHsTab, u"沪深A股");
  list->ShowStockType(2);
  for (const int type : {14, 15, 28}) list->AddStockType(type);
  SortByChangeFalling(list);
}

// Reuses the Shenzhen tab for type 15. The caption changes with the content, since the same tab
// also shows type 14 and whatever ShowStockType sends there.
void CStockListView::ShowSmeBoard() {
  CStockListCtrl* list = GetTabList(kShenzhenTab);
  if (list == nullptr) return;
  m_wndTabs.SetCurSel(kShenzhenTab);
  m_wndTabs.SetTabCaption(kShenzhenTab, u"深证A股(中小企业)");
  list->ShowStockType(15);
}

// Sets the caption again because ShowStockTypeInTab can have renamed this tab.
void CStockListView::ShowGemBoard() {
  if (GetTabList(kChiNextTab) == nullptr) return;
  m_wndTabs.SetCurSel(kChiNextTab);
  m_wndTabs.SetTabCaption(kChiNextTab, u"创业板");
}

void CStockListView::ShowStockType(int stockType) {
  // Every type of a market's quote menu has its market's tab: "上证其它" (12) with Shanghai's,
  // "深证其它", the third-board types and "创业板" (25-28) with Shenzhen's.
  int tab = -1;
  // Type 12 goes to tab 0 and type 28 to tab 1, not to kChiNextTab; 0 or 29 leaves tab at -1 and
  // nothing happens. The two ranges also bound the index into StockTypeName below.
  if (stockType >= 1 && stockType <= 12) tab = kShanghaiTab;
  if (stockType >= 13 && stockType <= 28) tab = kShenzhenTab;
  CStockListCtrl* list = tab >= 0 ? GetTabList(tab) : nullptr;
  if (list == nullptr) return;
  list->ShowStockType(stockType);
  m_wndTabs.SetTabCaption(tab, StockTypeName[stockType]);
  m_wndTabs.SetCurSel(tab);
}

void CStockListView::ShowClassifyDirectory(int directoryId, const CXStringT& name) {
  CStockListCtrl* list = GetTabList(kBoardTab);
  if (list == nullptr) return;
  list->ShowClassifyDirectory(directoryId);
  m_wndTabs.SetTabCaption(kBoardTab, name);
  m_wndTabs.SetCurSel(kBoardTab);
}

int CStockListView::GetFirstStockID() {
  if (CStockListCtrl* list = GetCurrentList()) {
    CXTPReportRow* row = list->GetSelectedRows()->GetAt(0);
    // No selection, a row with a negative index and a row without a stock all end in -1, which
    // leads to the fallback stock below.
    const int stockId = row != nullptr && row->GetIndex() >= 0 ? CStockListCtrl::StockIdOfRow(row) : -1;
    if (stockId >= 0) return stockId;
  }
  return CMarketMemoryDb::GetUserfulStockID(static_cast<USERFUL_STOCK_ENUM_TYPE>(0));
}

void CStockListView::ScrollListPage(bool down) {
  CStockListCtrl* list = GetCurrentList();
  if (list == nullptr || list->m_hWnd == 0) return;
  const WPARAM key = down ? VK_NEXT : VK_PRIOR;
  // The last argument is the key message's lParam: repeat count 1, scan code 0x51 for Page Down or
  // 0x49 for Page Up, and the extended-key bit. The key-up values add the two top bits, for a key
  // that was down and is being released.
  list->SendMessage(WM_KEYDOWN, key, down ? 0x01510001 : 0x01490001);
  list->SendMessage(WM_KEYUP, key, down ? 0xC1510001 : 0xC1490001);
}

void CStockListView::SelectTab(int tab) {
  if (m_wndTabs.m_hWnd != 0) m_wndTabs.SetCurSel(tab);
}

void CStockListView::MakeCurrentListLastUsed() {
  // A current tab without a quote list leaves g_pLastUsedList as it was.
  if (CStockListCtrl* list = GetCurrentList()) g_pLastUsedList = list;
}

BOOL CStockListView::OnCmdMsg(UINT id, int code, void* extra, bool probe) {
  if (code == CN_COMMAND && (id == ID_FILE_PRINT || id == ID_FILE_PRINT_DIRECT || id == ID_FILE_PRINT_PREVIEW)) {
    // A probe just asks whether the command has a handler, so it gets TRUE without starting a
    // print run.
    if (!probe) {
      if (id == ID_FILE_PRINT) OnFilePrint();
      if (id == ID_FILE_PRINT_DIRECT) OnFilePrintDirect();
      if (id == ID_FILE_PRINT_PREVIEW) OnFilePrintPreview();
    }
    return TRUE;
  }
  return CStockView::OnCmdMsg(id, code, extra, probe);
}

// ---------------------------------------------------------------- printing

BOOL CStockListView::OnPreparePrinting(CPrintInfo* info) {
  CStockListCtrl* list = GetCurrentList();
  // FALSE cancels the print run before any page is laid out.
  if (list == nullptr || list->m_hWnd == 0) return FALSE;
  return DoPreparePrinting(info);
}

void CStockListView::OnBeginPrinting(CDC*, CPrintInfo* info) {
  CStockListCtrl* list = GetCurrentList();
  m_print = PrintLayout();
  if (list == nullptr || list->m_hWnd == 0) {
    info->m_bContinuePrinting = FALSE;
    return;
  }
  m_print.list = list;
  list->GetWindowRect(&m_print.place);
  // MoveWindow takes the parent's client coordinates, so the screen rectangle is converted now for
  // OnEndPrinting to use as it is.
  list->GetParent()->ScreenToClient(&m_print.place);
  m_print.topRow = list->GetTopRowIndex();
  m_print.leftOffset = list->GetLeftOffset();
  // Every column, and the strip of the list's own scroll bar.
  int width = list->GetCustomScrollBarWidth();
  for (int i = 0; i < list->GetColumns()->GetCount(); ++i) {
    CXTPReportColumn* column = list->GetColumns()->GetAt(i);
    if (column->IsVisible()) width += column->GetWidth();
  }
  m_print.width = width;
  // Fits the width to the sheet but enlarges at most 1.5 times: 1200 units for a 2000-pixel list
  // give 0.6, while 4800 units would give 2.4 and are held to 1.5.
  m_print.scale = std::min(1.5, static_cast<double>(info->m_rectDraw.Width()) / width);
  const int header = list->GetPaintManager()->GetHeaderHeight();
  const int row = std::max(1, list->GetPaintManager()->GetRowHeight());
  const int pageHeight = static_cast<int>(info->m_rectDraw.Height() / m_print.scale);
  // Counted in list pixels, after the header. With 2000 pixels, a 20-pixel header and 20-pixel
  // rows, 99 rows fit.
  m_print.rowsPerPage = std::max(1, (pageHeight - header) / row);
  const int rows = list->GetRows()->GetCount();
  // Rounds up: 250 rows at 99 a page make (250 + 98) / 99 = 3 pages. An empty list still gets one
  // page.
  info->SetMaxPage(static_cast<UINT>(std::max(1, (rows + m_print.rowsPerPage - 1) / m_print.rowsPerPage)));
}

void CStockListView::OnPrint(CDC* dc, CPrintInfo* info) {
  CStockListCtrl* list = m_print.list;
  if (list == nullptr || list->m_hWnd == 0) {
    info->m_bContinuePrinting = FALSE;
    return;
  }
  // The list shows the page's rows, all columns, at a size made for them.
  const int first = static_cast<int>(info->m_nCurPage - 1) * m_print.rowsPerPage;
  // Pages count from 1. In the example above page 3 starts at row 198 and has 52 rows; a page past
  // the end has none and shows the header alone.
  const int rows = std::clamp(list->GetRows()->GetCount() - first, 0, m_print.rowsPerPage);
  const int height = list->GetPaintManager()->GetHeaderHeight() + rows * list->GetPaintManager()->GetRowHeight();
  list->MoveWindow(m_print.place.left, m_print.place.top, m_print.width, std::max(1, height), FALSE);
  list->SetLeftOffset(0);
  list->SetTopRow(first);
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap picture;
  // Made compatible with the target context, not with the memory one, whose initial bitmap is
  // monochrome and would give a picture without colours.
  picture.CreateCompatibleBitmap(dc, m_print.width, std::max(1, height));
  CBitmap* old = memory.SelectObject(&picture);
  list->OnDraw(&memory);
  dc->SetStretchBltMode(HALFTONE);
  dc->StretchBlt(info->m_rectDraw.left, info->m_rectDraw.top, static_cast<int>(m_print.width * m_print.scale),
                 static_cast<int>(height * m_print.scale), &memory, 0, 0, m_print.width, height, SRCCOPY);
  // The bitmap has to leave the memory context before both are destroyed, since a selected bitmap
  // cannot be deleted.
  memory.SelectObject(old);
}

void CStockListView::OnEndPrinting(CDC*, CPrintInfo*) {
  CStockListCtrl* list = m_print.list;
  // Undoes what OnPrint did to the window. Clearing m_print afterwards drops the list pointer, so
  // a later run starts from its own measurements.
  if (list != nullptr && list->m_hWnd != 0) {
    list->MoveWindow(&m_print.place, TRUE);
    list->SetTopRow(m_print.topRow);
    list->SetLeftOffset(m_print.leftOffset);
    list->RedrawControl();
  }
  m_print = PrintLayout();
}
