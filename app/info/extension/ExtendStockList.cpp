/*
 * Keeps a list panel in step with the selected stock: creation, a selection and a data arrival all
 * end in the derived class's Refresh, which builds a container and passes it to Attach. Painting
 * asks the store anew whether there is data and draws either the rows or one line of text.
 */
#include "app/info/extension/ExtendStockList.h"

#include "formula/cache/DataCacheEngine.h"

// Here virtual calls reach only this class's OnDestroy. A derived class with its own OnDestroy
// must destroy the window in its own destructor.
CExtendStockListBase::~CExtendStockListBase() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CExtendStockListBase::OnCreate(LPCREATESTRUCT createStruct) {
  if (CSpecialListCtrl::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, m_arrival);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  m_nScrollBarWidth = 12;
  m_nMinBlockWidth = 2260;
  Refresh();
  return 0;
}

void CExtendStockListBase::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, m_arrival);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CSpecialListCtrl::OnDestroy();
}

LRESULT CExtendStockListBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool selection = message == StockMessage(SMT_SelectStock);
  if (selection || message == StockMessage(m_arrival)) {
    // Reset before Refresh, so the request made there is not held back by an earlier one.
    if (selection) m_ask.Reset();
    Refresh();
    return 1;
  }
  return CSpecialListCtrl::WindowProc(message, wParam, lParam);
}

void CExtendStockListBase::Attach(const std::shared_ptr<CSpecialListDataContainerBase>& container) {
  SetDataContainer(container);
  // All of it: a line that stood for no data may have to go.
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CExtendStockListBase::DrawListOrNoDataLine(CDC* dc, bool (*hasData)(int stockId), const char16_t* format) {
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  if (!cache || dc == nullptr) return;
  if (hasData(cache->GetStockID())) {
    CSpecialListCtrl::OnDraw(dc);
    return;
  }
  CXStringT text;
  // The name is the only argument, so the format must hold exactly one %s.
  text.Format(format, cache->GetStockName()->c_str());
  DrawCenteredText(dc, text, &KaiTi_20_10_Font, 0xC0C0C0);
}
