/*
 * Carries the common work of the data pages: lazy panes, record requests, chart remaking and table
 * drawing. A pane notification enters the frame's WindowProc, which passes on just the panes that
 * have no child window, and the subclass answers with CreateAndAttach. The page window reacts to a
 * selection or an activation by running the checks in AskIfNeeded before it calls the subclass's
 * AskRecord. Header and rows both take their columns from TableColumnRect, so they line up when
 * drawn at the same left edge and width.
 */
#include "app/info/mainforce/InfoPageKit.h"

#include <algorithm>

#include "app/drawing/StockDC.h"
#include "app/shell/base/DockingLook.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"
#include "store/market/MarketMemoryDb.h"

void InstallInfoPanes(CStockDockingPaneManager& manager, CWnd* site, CStockDockingTabPaintManagerBase* tabs) {
  manager.InstallDockingPanes(site, true);
  manager.HideClient(true);
  manager.SetDefaultPaneOptions(xtpPaneNoCloseable | xtpPaneNoHideable | xtpPaneNoFloatable);
  auto* look = dynamic_cast<CStockDockingPanePaintManager*>(manager.GetPaintManager());
  if (look != nullptr && tabs != nullptr) {
    look->SetTabPaintManager(tabs);
  } else {
    // Ownership of `tabs` has passed to this function, so it must be freed when there is no paint
    // manager of the expected type to take it. With null tabs the delete does nothing.
    delete tabs;
  }
}

CXTPDockingPane* PaneShownWithoutWindow(WPARAM code, LPARAM data) {
  if (code != XTP_DPN_SHOWWINDOW) return nullptr;
  auto* pane = reinterpret_cast<CXTPDockingPane*>(data);
  return pane != nullptr && pane->GetChild() == nullptr ? pane : nullptr;
}

void CreateAndAttach(CXTPDockingPane* pane, CStockWndBase& wnd, CWnd* parent, UINT id) {
  if (pane == nullptr) return;
  // A handle whose window is already gone counts as no window, so the window is made again. If
  // creation fails the pane stays without a child, and its next showing tries once more.
  if (wnd.m_hWnd == 0 || !::IsWindow(wnd.m_hWnd)) {
    if (!wnd.CStockWndBase::Create(parent, id)) return;
  }
  pane->Attach(&wnd);
}

bool IsAskableStock(int stockId) {
  const CMarketMemoryDb::RecordPtr market = CMarketMemoryDb::GetMarketFromStockID(stockId);
  // An id that is not in the stock list gives a null record and is refused like an index.
  return market != nullptr && market->StockType != 1 && market->StockType != 13;
}

void RemakeChart(CProEssentialCtrlBase& wnd, CProEssentialHelper& helper) {
  helper.CreateChart(&wnd.m_hChart, &wnd, CRect(0, 0, 0, 0));
  if (wnd.m_hChart == 0) return;
  CRect client;
  wnd.GetClientRect(&client);
  if (CWnd* chart = CWnd::FromHandle(wnd.m_hChart)) {
    // The two sizes must differ, since moving a window to the size it already has brings no size
    // message. A client of 300 x 200 gives 299 x 199 and then 300 x 200; the max keeps an empty
    // client from giving -1.
    chart->MoveWindow(0, 0, std::max(0, client.Width() - 1), std::max(0, client.Height() - 1), FALSE);
    chart->MoveWindow(0, 0, client.Width(), client.Height(), FALSE);
  }
}

// ---------------------------------------------------------------- the docking frames

CInfoDockFrameWnd::CInfoDockFrameWnd() {
  m_bRepositionBarsOnSize = true;
  m_bDefaultPaint = true;
}

void CInfoDockFrameWnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  m_paneManager.RecalcLayout();
}

LRESULT CInfoDockFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != XTPWM_DOCKINGPANE_NOTIFY) return CStockWndBase::WindowProc(message, wParam, lParam);
  if (CXTPDockingPane* pane = PaneShownWithoutWindow(wParam, lParam)) OnPaneShown(pane);
  // Each pane notification ends here with 1, whether or not a window had to be made; the base
  // class does not see it.
  return 1;
}

// ---------------------------------------------------------------- the page windows

void CInfoPageWnd::AskIfNeeded() {
  if (!IsInActivePage()) return;
  const int stock = CDataCacheEngine::GetSelectedStockID();
  // No pending request is remembered here, so selecting the stock again before its record arrives
  // calls AskRecord again.
  if (HasRecord(stock) || !IsAskableStock(stock)) return;
  AskRecord(stock);
}

int CInfoPageWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  if (m_pageFrame.m_hWnd == 0 && !CStockWndBase::CreateChildShown(&m_pageFrame, this, 99)) return -1;
  m_pageFrame.ShowWindow(SW_SHOW);
  m_bDefaultPaint = true;
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  return 0;
}

void CInfoPageWnd::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CGraphWndBase::OnDestroy();
}

void CInfoPageWnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  // Size messages can arrive while the frame has no window yet.
  if (m_pageFrame.m_hWnd != 0) m_pageFrame.MoveWindow(0, 0, cx, cy);
}

LRESULT CInfoPageWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_SelectStock)) {
    AskIfNeeded();
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the tables

namespace {
constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}  // namespace

CRect TableColumnRect(const CRect& rect, int i, int n) {
  // Integer division leaves a remainder, which the last column takes: 100 pixels over 7 columns
  // gives 14 each, and the last runs from 84 to 100. The test on n keeps an empty table from
  // dividing by zero.
  const int width = n > 0 ? rect.Width() / n : 0;
  return CRect(rect.left + i * width, rect.top, i == n - 1 ? rect.right : rect.left + (i + 1) * width, rect.bottom);
}

void DrawTableHeader(CDC* dc, const CRect& rect, const std::vector<CXStringT>& captions, bool lastDivider) {
  if (dc == nullptr) return;
  // COLORREF holds blue in the high byte, so 0x0000FF is red and 0x00FFFF below is yellow.
  CPen red(PS_SOLID, 1, 0x0000FF);
  CBrush face(0x303030);
  CPen* oldPen = dc->SelectObject(&red);
  CBrush* oldBrush = dc->SelectObject(&face);
  // GDI leaves out the right and bottom edges: with a right edge of 100 the outline stands at 99,
  // which is why the dividers are held to rect.right - 1.
  dc->Rectangle(&rect);
  CStockFontDC font(dc, &SongTi_12_6_Font);
  const COLORREF oldText = dc->SetTextColor(0x00FFFF);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const int n = static_cast<int>(captions.size());
  for (int i = 0; i < n; ++i) {
    CRect column = TableColumnRect(rect, i, n);
    dc->DrawText(captions[static_cast<size_t>(i)].View(), &column, kCentred);
    if (i == n - 1 && !lastDivider) break;
    // The last divider is the header's own right edge.
    const int x = std::min(column.right, rect.right - 1);
    dc->MoveTo(x, rect.top);
    dc->LineTo(x, rect.bottom);
  }
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldText);
  // The old brush and pen go back before the local ones are destroyed, because GDI objects must
  // not be deleted while selected.
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

void DrawTableRow(CDC* dc, const CRect& rect, const CXStringT* texts, int count) {
  if (dc == nullptr) return;
  CStockFontDC font(dc, &SongTi_16_8_Font);
  const COLORREF oldText = dc->SetTextColor(0xFFFFFF);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  for (int i = 0; i < count; ++i) {
    CRect cell = TableColumnRect(rect, i, count);
    dc->DrawText(texts[i].View(), &cell, kCentred);
  }
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldText);
}
