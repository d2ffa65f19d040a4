/*
 * Sets up a report control with its own paint manager and header, a solid dark grid and a child
 * scroll bar in place of the built-in vertical one. The constructor needs no window; Create makes
 * the list window first and then the bar, which must be its child. Scroll updates arriving before
 * both windows exist are ignored. Header clicks travel through a callback to a virtual hook, so a
 * derived list can react to a new order.
 */
#include "app/quotes/lists/StockListCtrlBase.h"

#include <algorithm>

#include "app/shell/base/StockListCtrlLook.h"

namespace {

constexpr COLORREF kGridColor = 0x0A0A0A;
constexpr COLORREF kNoItemsColor = 0x808080;
// Centred, broken at words, no prefixes, edit-control breaking, end and word ellipsis.
constexpr UINT kNoItemsFormat =
    DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS;

}  // namespace

// ---------------------------------------------------------------- CStockListCtrlBase

IMPLEMENT_DYNCREATE(CStockListCtrlBase, CWnd)

CStockListCtrlBase::CStockListCtrlBase() {
  SetPaintManager(new CStockListCtrlPaintManager);
  auto* header = new CStockListCtrlHeader(this, GetColumns());
  // The virtual call is resolved when the click happens, so the derived override runs although the
  // callback is set in the base constructor.
  header->m_onHeaderClick = [this](int column) { OnRowsReordered(column); };
  SetReportHeader(header);
  // Columns keep their widths: the list scrolls sideways instead, by the tab strip's bar;
  // the window's own bars stay hidden.
  GetReportHeader()->SetAutoColumnSizing(FALSE);
  EnableOwnHScrollBar(FALSE);
  SetGridStyle(FALSE, xtpReportGridSmallDots);
  SetGridStyle(TRUE, xtpReportGridSolid);
  SetGridColor(kGridColor);
  GetPaintManager()->m_strNoItems.clear();
}

CStockListCtrlBase::~CStockListCtrlBase() {
  // The report's own handlers still see the bar while the windows go.
  if (m_hWnd != 0) DestroyWindow();
}

BOOL CStockListCtrlBase::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, CCreateContext*) {
  if (!CXTPReportControl::Create(style, rect, parent, id)) return FALSE;
  return CreateCustomScrollBar() ? TRUE : FALSE;
}

bool CStockListCtrlBase::CreateCustomScrollBar() {
  if (m_hWnd == 0) return false;
  // A repeated call keeps the existing bar and only attaches it again, or detaches it with null
  // when the custom bar is switched off.
  if (m_wndScrollBar.m_hWnd == 0 &&
      !m_wndScrollBar.Create(WS_CHILD | SBS_VERT, CRect(0, 0, 0, 0), this, kStockListScrollBarId)) {
    return false;
  }
  SetCustomVScrollBar(m_bCustomScrollBar ? &m_wndScrollBar : nullptr, m_nCustomScrollWidth);
  return true;
}

void CStockListCtrlBase::SetCustomScrollBarWidth(int width) {
  m_nCustomScrollWidth = width;
  if (m_wndScrollBar.m_hWnd != 0 && m_bCustomScrollBar) SetCustomVScrollBar(&m_wndScrollBar, width);
}

void CStockListCtrlBase::ToggleGroupByColumn(const char16_t* internalName) {
  CXTPReportColumnOrder* groups = GetColumns()->GetGroupsOrder();
  // Any grouping is cleared, whichever column it uses; an unknown name adds none, but the rows are
  // still populated again.
  if (groups->GetCount() > 0) {
    groups->Clear();
  } else if (CXTPReportColumn* column = GetColumns()->Find(internalName)) {
    groups->Add(column, TRUE);
  }
  Populate();
}

void CStockListCtrlBase::ResetVerticalScrollRange() {
  SendMessage(WM_SETREDRAW, FALSE);
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMin = 0;
  // The range is zero-based: 200 rows give 0 to 199, and an empty list gives 0 instead of -1.
  info.nMax = std::max(0, GetRows()->GetCount() - 1);
  info.nPage = 0;
  SendMessage(WM_SETREDRAW, TRUE);
  if (m_wndScrollBar.m_hWnd != 0) m_wndScrollBar.SetScrollInfo(&info);
  // The layout sets the page and position that go with the range again.
  AdjustLayout();
}

void CStockListCtrlBase::AdjustScrollBars() {
  if (m_hWnd == 0 || m_wndScrollBar.m_hWnd == 0) return;
  CXTPReportControl::AdjustScrollBars();
  if (GetReportRectangle().IsRectEmpty()) return;
  if (m_bCustomScrollBar) {
    m_wndScrollBar.EnableWindow(TRUE);
  } else {
    ShowScrollBar(SB_VERT, FALSE);
  }
}

void CStockListCtrlBase::DrawNoItems(CDC* dc, const CRect& rcRows) {
  const CXStringT& text = GetPaintManager()->m_strNoItems;
  if (text.empty()) return;
  CFont* old = dc->SelectObject(&GetPaintManager()->m_fontText);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(kNoItemsColor);
  CRect rc = rcRows;
  rc.DeflateRect(5, 5);
  dc->DrawText(text, &rc, kNoItemsFormat);
  // The font belongs to the paint manager, so the device context must not keep it selected after
  // drawing.
  dc->SelectObject(old);
}

void CStockListCtrlBase::OnRowsReordered(int) {}
