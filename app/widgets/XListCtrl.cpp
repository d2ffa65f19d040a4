#include "app/widgets/XListCtrl.h"

int CXListCtrl::InsertItem(int item, const char16_t* text, COLORREF textColor, COLORREF backColor) {
  const int index = CListCtrl::InsertItem(item, text);
  if (index < 0) return index;
  m_colors.resize(static_cast<size_t>(GetItemCount() - 1));  // in step with the rows
  m_colors.insert(m_colors.begin() + index, RowColors{textColor, backColor});
  return index;
}

BOOL CXListCtrl::SetItemTextAndColor(int item, const char16_t* text, COLORREF backColor) {
  if (!SetItemText(item, 0, text)) return FALSE;
  if (m_colors.size() < static_cast<size_t>(GetItemCount())) m_colors.resize(static_cast<size_t>(GetItemCount()));
  m_colors[static_cast<size_t>(item)] = RowColors{0x000000, backColor};
  Invalidate();
  return TRUE;
}

BOOL CXListCtrl::DeleteItem(int item) {
  if (!CListCtrl::DeleteItem(item)) return FALSE;
  if (static_cast<size_t>(item) < m_colors.size()) m_colors.erase(m_colors.begin() + item);
  return TRUE;
}

BOOL CXListCtrl::DeleteAllItems() {
  m_colors.clear();
  return CListCtrl::DeleteAllItems();
}

COLORREF CXListCtrl::GetItemTextColor(int item) const {
  return item >= 0 && static_cast<size_t>(item) < m_colors.size() ? m_colors[static_cast<size_t>(item)].text : 0;
}

COLORREF CXListCtrl::GetItemBackColor(int item) const {
  return item >= 0 && static_cast<size_t>(item) < m_colors.size() ? m_colors[static_cast<size_t>(item)].back
                                                                    : CLR_DEFAULT;
}

BOOL CXListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (message != WM_NOTIFY || header == nullptr || header->code != NM_CUSTOMDRAW || header->hwndFrom != m_hWnd) {
    return CListCtrl::OnChildNotify(message, wParam, lParam, result);
  }
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *result = CDRF_NOTIFYITEMDRAW;
    return TRUE;
  }
  *result = CDRF_DODEFAULT;
  const size_t row = static_cast<size_t>(draw->nmcd.dwItemSpec);
  if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && row < m_colors.size() &&
      (draw->nmcd.uItemState & CDIS_SELECTED) == 0) {
    draw->clrText = m_colors[row].text;
    draw->clrTextBk = m_colors[row].back;
  }
  return TRUE;
}
