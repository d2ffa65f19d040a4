/*
 * Lists the selected stock's finance figures as caption and value pairs, leaving out those that
 * are zero. FillRows copies the figures under the store's lock and formats them through the field
 * table, so rows hold only text. Both subscribed messages lead to the same full rebuild, followed
 * by a repaint.
 */
#include "app/quotes/panels/FinanceWnd.h"

#include <algorithm>
#include <cmath>

#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"
#include "store/finance/TdxFinanceMemoryDb.h"

void CSpecialListFinanceRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool, bool) {
  // A bold glyph's ink reaches past its advance: both texts keep a few pixels from the
  // row's edges, which in a side column are the screen's or the splitter's. The value is
  // what the row is for; a caption that would run into it ends in an ellipsis.
  constexpr int kInset = 4;
  constexpr int kGap = 6;
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(0xC0C0C0);
  CFont* oldFont = dc->SelectObject(&System_16_8_Font_Bold);
  CRect value = rect;
  value.DeflateRect(kInset, 0);
  // The value claims its width first, at most the whole inset row, and the caption gets the rest.
  // In a row from 0 to 200 with a value 80 wide, the value ends at 196 and the caption runs from 4
  // to 110. The max stops the caption at zero width when the value leaves no room.
  const int valueWidth = std::min<int>(value.Width(), dc->GetTextExtent(m_strValue).cx);
  CRect caption = value;
  caption.right = std::max<int>(caption.left, value.right - valueWidth - kGap);
  dc->DrawText(m_strCaption, &caption, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
  dc->SetTextColor(0x5252FF);
  dc->DrawText(m_strValue, &value, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  dc->SelectObject(oldFont);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
}

IMPLEMENT_DYNAMIC(CFinanceWnd, CRowListPanelWnd)

CFinanceWnd::CFinanceWnd() : CRowListPanelWnd(u"财务明细", {SMT_SelectStock, SMT_UpdateFinance}) {}

CGraphWndBase* CFinanceWnd::CreateObject() { return new CFinanceWnd; }

std::shared_ptr<CSpecialListDataContainerBase> CFinanceWnd::NewContainer() {
  return std::make_shared<CSpecialListFinanceContainer>();
}

void CFinanceWnd::FillRows() {
  std::shared_ptr<CSpecialListDataContainerBase> rows = InstallEmptyContainer();
  CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  // The empty container is already installed, so a stock without a cache, series or finance record
  // shows an empty list.
  if (cache == nullptr) return;
  std::shared_ptr<tag_KLINE_STRUCT> series = cache->GetDataContainer(KLINE_MODE_FST);
  if (series == nullptr || series->m_pFinance == nullptr) return;
  float values[tag_DUV_FINANCE_STRUCT::kValueCount];
  {
    const auto lock = CTDX_FinanceMemoryDb::ReadLock();
    // The copy keeps the lock short: formatting and row building work on the local array after its
    // release.
    std::copy(std::begin(series->m_pFinance->Values), std::end(series->m_pFinance->Values), values);
  }
  for (int k = 0; k < kFinanceFieldCount; ++k) {
    // The index ties a value to its caption and format, so a skipped field must not shift the
    // others. The test is on the absolute value, which keeps negative figures.
    if (std::fabs(values[k]) < 1e-6f) continue;
    CXStringT value;
    value.Format(DUV_Finance_Field_Info[k].lpszFormat, static_cast<double>(values[k]));
    rows->AddRow(std::make_unique<CSpecialListFinanceRow>(DUV_Finance_Field_Info[k].lpszCaption, value));
  }
}

void CFinanceWnd::OnStockMessage(StockMessageType, WPARAM, LPARAM) {
  FillRows();
  // FillRows does not repaint by itself, and the list may not have a window yet when a message
  // arrives.
  if (m_wndList.m_hWnd != 0) m_wndList.Invalidate(TRUE);
}
