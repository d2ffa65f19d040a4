/*
 * Keeps a side array of row records, indexed like the list's rows, and feeds it into the list's
 * custom drawing. Inserting and deleting shift the array together with the rows, so a record stays
 * with its row. Painting comes back through OnChildNotify, which reads the records to set a row's
 * colours or to draw a bar in one cell. The array can be shorter than the list, so readers check
 * the index and writers grow it first.
 */
#include "app/widgets/XListCtrl.h"

#include <algorithm>

int CXListCtrl::InsertItem(int item, const char16_t* text, COLORREF textColor, COLORREF backColor) {
  const int index = CListCtrl::InsertItem(item, text);
  if (index < 0) return index;
  // The base call has already counted the new row, so the count minus one is the number of rows
  // before it. With 4 rows, 3 records and an insert at 1, the count is 5, the array grows to 4 and
  // the insert makes it 5. Without the resize, begin() + index could lie past the end.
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
  // The base goes first: if it refuses, the records must stay as they are.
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
  // lParam is read as a header only once the message is known to be WM_NOTIFY. Custom draw sent by
  // another window goes to the base like any other message.
  if (message != WM_NOTIFY || header == nullptr || header->code != NM_CUSTOMDRAW || header->hwndFrom != m_hWnd) {
    return CListCtrl::OnChildNotify(message, wParam, lParam, result);
  }
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
  // Custom draw goes in steps: single rows are reported only if this first answer asks for them,
  // and cells only if the row's answer does.
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *result = CDRF_NOTIFYITEMDRAW;
    return TRUE;
  }
  *result = CDRF_DODEFAULT;
  const size_t row = static_cast<size_t>(draw->nmcd.dwItemSpec);
  const bool progressRow = row < m_colors.size() && m_colors[row].progressColumn >= 0;
  if (draw->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
    if (progressRow && draw->iSubItem == m_colors[row].progressColumn) {
      DrawProgress(CDC::FromHandle(draw->nmcd.hdc), CRect(draw->nmcd.rc), m_colors[row].percent);
      *result = CDRF_SKIPDEFAULT;
    }
    return TRUE;
  }
  // Cell steps are requested just for rows with a progress cell; the other rows are settled by
  // this one answer.
  if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && progressRow) *result = CDRF_NOTIFYSUBITEMDRAW;
  if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && row < m_colors.size() &&
      (draw->nmcd.uItemState & CDIS_SELECTED) == 0) {
    draw->clrText = m_colors[row].text;
    draw->clrTextBk = m_colors[row].back;
  }
  return TRUE;
}

void CXListCtrl::SetProgress(int item, int subItem, int percent) {
  if (item < 0 || item >= GetItemCount()) return;
  if (m_colors.size() < static_cast<size_t>(GetItemCount())) m_colors.resize(static_cast<size_t>(GetItemCount()));
  RowColors& row = m_colors[static_cast<size_t>(item)];
  row.progressColumn = subItem;
  // The clamp keeps the fill inside its frame: 150 is stored as 100 and -5 as 0.
  row.percent = std::clamp(percent, 0, 100);
}

void CXListCtrl::ClearProgress(int item, int subItem) {
  if (item < 0 || static_cast<size_t>(item) >= m_colors.size()) return;
  RowColors& row = m_colors[static_cast<size_t>(item)];
  // A row has one progress column, so clearing a different column leaves the bar alone.
  if (row.progressColumn != subItem) return;
  row.progressColumn = -1;
  row.percent = 0;
  UpdateSubItem(item, subItem);
}

int CXListCtrl::GetProgress(int item, int subItem) const {
  if (item < 0 || static_cast<size_t>(item) >= m_colors.size()) return -1;
  const RowColors& row = m_colors[static_cast<size_t>(item)];
  return row.progressColumn == subItem ? row.percent : -1;
}

// Both arguments are ignored: the whole client area is invalidated, without erasing the
// background, and painted before the call returns.
void CXListCtrl::UpdateSubItem(int, int) {
  if (m_hWnd == 0) return;
  Invalidate(FALSE);
  UpdateWindow();
}

void CXListCtrl::DrawProgress(CDC* dc, const CRect& cell, int percent) const {
  if (dc == nullptr) return;
  CRect bar = cell;
  bar.DeflateRect(2, 2);
  dc->FillSolidRect(&bar, GetSysColor(COLOR_WINDOW));
  dc->Draw3dRect(&bar, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
  CRect filled = bar;
  filled.DeflateRect(1, 1);
  // Integer division rounds down: in a cell 106 pixels wide the frame takes 102 and the fill area
  // 100, so 45 percent fills 45 pixels. In a narrow cell a small percentage gives no width, which
  // the next test skips.
  filled.right = filled.left + filled.Width() * percent / 100;
  if (filled.right > filled.left) dc->FillSolidRect(&filled, GetSysColor(COLOR_HIGHLIGHT));
  CXStringT text;
  text.Format(u"%d%%", percent);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  dc->DrawText(text.View(), &bar, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
}
