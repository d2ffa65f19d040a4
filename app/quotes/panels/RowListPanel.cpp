/*
 * Runs a list panel from creation to teardown. OnCreate builds the list, gives it an empty
 * container, lets the derived class set up and fill it, then subscribes to the panel's message
 * types. Later broadcasts enter through WindowProc, which hands the subscribed ones to
 * OnStockMessage; OnDestroy ends the subscriptions.
 */
#include "app/quotes/panels/RowListPanel.h"

#include <algorithm>

void CRowListContainer::AddRow(std::unique_ptr<CSpecialListRowBase> row) {
  if (row != nullptr) m_rows.push_back(std::move(row));
}

CSpecialListRowBase* CRowListContainer::GetRow(int index) {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return m_rows[static_cast<size_t>(index)].get();
}

IMPLEMENT_DYNAMIC(CRowListPanelWnd, CGraphWndBase)

CRowListPanelWnd::CRowListPanelWnd(const char16_t* title, std::initializer_list<StockMessageType> types)
    : m_title(title), m_types(types) {
  m_bDefaultPaint = true;
  m_bWheelShortCut = false;
}

std::shared_ptr<CSpecialListDataContainerBase> CRowListPanelWnd::InstallEmptyContainer() {
  std::shared_ptr<CSpecialListDataContainerBase> container = NewContainer();
  // The list and the caller share this one container, so rows the caller adds afterwards are the
  // list's rows.
  m_wndList.SetDataContainer(container);
  return container;
}

void CRowListPanelWnd::RepaintRows() {
  if (m_wndList.m_hWnd != 0) m_wndList.InvalidateWindowRect(m_wndList.m_rcRows);
}

int CRowListPanelWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  if (!m_wndList.Create(CRect(0, 0, 0, 0), this, kListId)) return -1;
  m_wndList.SetTitleText(m_title);
  m_wndList.ShowWindow(SW_SHOW);
  InstallEmptyContainer();
  if (std::shared_ptr<CSpecialListColumnBase> column = NewColumn()) m_wndList.SetColumnObject(column);
  m_wndList.m_nMinBlockWidth = 260;
  SetUpList();
  FirstFill();
  // Subscribing last means OnStockMessage isn't called for a broadcast before the list, container
  // and first rows exist.
  for (StockMessageType type : m_types) CRelayhub::RegisterMsg(m_hWnd, type);
  return 0;
}

void CRowListPanelWnd::OnDestroy() {
  // Unregister before the base handler runs, while m_hWnd still names this window.
  for (StockMessageType type : m_types) CRelayhub::UnRegisterMsg(m_hWnd, type);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  CGraphWndBase::OnDestroy();
}

void CRowListPanelWnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  // A size message can arrive before OnCreate has made the list.
  if (m_wndList.m_hWnd != 0) m_wndList.MoveWindow(0, 0, cx, cy);
}

LRESULT CRowListPanelWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A stock message is kStockMessageBase plus its type, so base + 3 is type 3. Types outside
  // m_types, such as a page activation the panel didn't list, go on to the base class.
  if (message >= kStockMessageBase && message < kStockMessageBase + kStockMessageTypeCount) {
    const auto type = static_cast<StockMessageType>(message - kStockMessageBase);
    if (std::find(m_types.begin(), m_types.end(), type) != m_types.end()) {
      OnStockMessage(type, wParam, lParam);
      return 1;
    }
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}
