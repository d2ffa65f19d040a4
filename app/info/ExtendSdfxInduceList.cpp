/*
 * Shows the induce entries of the selected stock, newest report first. A stock selection or a data
 * update leads to Refresh, which rebuilds the rows from the stored summary or, when there is none,
 * asks the server for it. OnDraw then paints the rows, or a centred line when the stock has no
 * summary.
 */
#include "app/info/ExtendSdfxInduceList.h"

#include <algorithm>

#include "app/drawing/StockDC.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/extended/Plusfeed.h"

namespace {

bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

}  // namespace

CSpecialListRowBase* CExtend_UPCHINA_SdfxInduceListContainer::GetRow(int index) {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

void CExtend_UPCHINA_SdfxInduceListRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                                  bool) {
  if (dc == nullptr || m_pEntry == nullptr) return;
  const COLORREF oldText = dc->SetTextColor(0x00FFFF);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CStockFontDC font(dc, &SongTi_14_7_Font);
  // DrawText takes a rectangle it may modify, so it gets a copy.
  CRect box = rect;
  dc->DrawText(m_pEntry->Describe, &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  // The DC is the caller's, so its colour and mode go back as they were.
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

CExtend_UPCHINA_SdfxInduceList::CExtend_UPCHINA_SdfxInduceList() = default;

CExtend_UPCHINA_SdfxInduceList::~CExtend_UPCHINA_SdfxInduceList() {
  // Destroyed here while the object is still of this class, so that OnDestroy below runs and
  // unregisters the window; in a base destructor the override would no longer be reached.
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CExtend_UPCHINA_SdfxInduceList::OnCreate(LPCREATESTRUCT createStruct) {
  if (CSpecialListCtrl::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateExtendServer_UPCHINA_SDFX_Induce);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  m_nScrollBarWidth = 12;
  m_nMinBlockWidth = 2260;
  // Fills the list for the stock already selected, without waiting for a message.
  Refresh();
  return 0;
}

void CExtend_UPCHINA_SdfxInduceList::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateExtendServer_UPCHINA_SDFX_Induce);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CSpecialListCtrl::OnDestroy();
}

LRESULT CExtend_UPCHINA_SdfxInduceList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool selection = message == StockMessage(SMT_SelectStock);
  if (selection || message == StockMessage(SMT_UpdateExtendServer_UPCHINA_SDFX_Induce)) {
    // Only a new selection allows another request. An update that still brings no summary does not
    // ask again, which would otherwise repeat with every answer.
    if (selection) m_ask.Reset();
    Refresh();
    return 1;
  }
  return CSpecialListCtrl::WindowProc(message, wParam, lParam);
}

void CExtend_UPCHINA_SdfxInduceList::Refresh() {
  auto container = std::make_shared<CExtend_UPCHINA_SdfxInduceListContainer>();
  const int stock = CDataCacheEngine::GetSelectedStockID();
  if (const auto summary = CUPCHINA_SDFX_Report_Induce_MemoryDb::GetInduceInfo(stock)) {
    for (int category = 0; category < kListedCategories; ++category) {
      for (const tag_UPCHINA_SDFX_INDUCE_ITEM_STRUCT& entry : summary->InduceInfoArray[static_cast<size_t>(category)]) {
        CExtend_UPCHINA_SdfxInduceListRow row;
        row.m_nCategory = category;
        row.m_pEntry = &entry;
        // m_pEntry points into the summary, so each row holds on to the summary for as long as the
        // row exists.
        row.m_spSummary = summary;
        container->m_rows.push_back(std::move(row));
      }
    }
    // Stable, so entries of one date keep their category order: categories 0 and 2 with equal
    // dates stay in that order.
    std::stable_sort(container->m_rows.begin(), container->m_rows.end(),
                     [](const CExtend_UPCHINA_SdfxInduceListRow& a, const CExtend_UPCHINA_SdfxInduceListRow& b) {
                       return a.m_pEntry->ReportDate > b.m_pEntry->ReportDate;
                     });
  } else if (m_ask.First(stock)) {
    CPlusfeed::AskUPCHINASdfxInduce(stock);
  }
  // Set even when empty, so the previous stock's rows disappear.
  SetDataContainer(container);
  // All of it: the line that stood for no summary may have to go.
  if (Live(this)) Invalidate(FALSE);
}

void CExtend_UPCHINA_SdfxInduceList::OnDraw(CDC* dc) {
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  if (!cache || dc == nullptr) return;
  // Tests for the summary, not for rows: a summary without entries shows an empty list, not the
  // line below.
  if (CUPCHINA_SDFX_Report_Induce_MemoryDb::GetInduceInfo(cache->GetStockID())) {
    CSpecialListCtrl::OnDraw(dc);
    return;
  }
  CXStringT text;
  text.Format(kNoAttention, cache->GetStockName()->c_str());
  DrawCenteredText(dc, text, &KaiTi_20_10_Font, 0xC0C0C0);
}
