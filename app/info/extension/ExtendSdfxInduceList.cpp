/*
 * Merges the listed categories of the selected stock's summary into one list ordered by date and
 * draws each entry's text. Refresh builds the rows, or asks for the summary when the store has
 * none, and then attaches the container. Rows point into the stored summary instead of copying
 * entries, so each also holds a share of it.
 */
#include "app/info/extension/ExtendSdfxInduceList.h"

#include <algorithm>

#include "app/drawing/StockDC.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/extended/Plusfeed.h"

CSpecialListRowBase* CExtend_UPCHINA_SdfxInduceListContainer::GetRow(int index) {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

// The selected state is ignored, so a selected row looks like the others.
void CExtend_UPCHINA_SdfxInduceListRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                                  bool) {
  if (dc == nullptr || m_pEntry == nullptr) return;
  const COLORREF oldText = dc->SetTextColor(0x00FFFF);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CStockFontDC font(dc, &SongTi_14_7_Font);
  CRect box = rect;
  dc->DrawText(m_pEntry->Describe, &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

CExtend_UPCHINA_SdfxInduceList::CExtend_UPCHINA_SdfxInduceList()
    : CExtendStockListBase(SMT_UpdateExtendServer_UPCHINA_SDFX_Induce) {}

void CExtend_UPCHINA_SdfxInduceList::Refresh() {
  auto container = std::make_shared<CExtend_UPCHINA_SdfxInduceListContainer>();
  const int stock = CDataCacheEngine::GetSelectedStockID();
  if (const auto summary = CUPCHINA_SDFX_Report_Induce_MemoryDb::GetInduceInfo(stock)) {
    for (int category = 0; category < kListedCategories; ++category) {
      for (const tag_UPCHINA_SDFX_INDUCE_ITEM_STRUCT& entry : summary->InduceInfoArray[static_cast<size_t>(category)]) {
        CExtend_UPCHINA_SdfxInduceListRow row;
        row.m_nCategory = category;
        // Points into the summary's own list. The shared pointer set next to it keeps that memory
        // alive even if the store drops the summary while the row exists.
        row.m_pEntry = &entry;
        row.m_spSummary = summary;
        container->m_rows.push_back(std::move(row));
      }
    }
    // Equal dates keep the order of insertion: of two entries from the same day, one in category 2
    // stays ahead of one in category 4.
    std::stable_sort(container->m_rows.begin(), container->m_rows.end(),
                     [](const CExtend_UPCHINA_SdfxInduceListRow& a, const CExtend_UPCHINA_SdfxInduceListRow& b) {
                       return a.m_pEntry->ReportDate > b.m_pEntry->ReportDate;
                     });
  } else if (m_ask.First(stock)) {
    CPlusfeed::AskUPCHINASdfxInduce(stock);
  }
  Attach(container);
}

namespace {

// Fits the lookup to the plain function pointer that DrawListOrNoDataLine takes. A summary without
// listed entries still counts as data, so the list is then drawn empty, without the no-attention
// line.
bool HasSummary(int stockId) { return CUPCHINA_SDFX_Report_Induce_MemoryDb::GetInduceInfo(stockId) != nullptr; }

}  // namespace

void CExtend_UPCHINA_SdfxInduceList::OnDraw(CDC* dc) { DrawListOrNoDataLine(dc, &HasSummary, kNoAttention); }
