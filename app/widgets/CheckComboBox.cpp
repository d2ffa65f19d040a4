/*
 * Gives a combo box a check box per item and shows the checked labels, joined by commas, in its
 * closed field. The check state lives in the item data as 1 or 0, so that value is not free for
 * other use. A click in the drop list toggles it through SetCheck, which invalidates the control,
 * and DrawItem then reads it back.
 */
#include "app/widgets/CheckComboBox.h"

#include "platform/qt/gdi/Dc.h"

namespace {

constexpr COLORREF kText = 0x000000;
constexpr COLORREF kSelectedText = 0xFFFFFF;
constexpr COLORREF kSelectedBack = 0xC56A31;
constexpr COLORREF kBack = 0xFFFFFF;
constexpr int kCheckSize = 13;

}  // namespace

BOOL CCheckComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CComboBox::Create(style | kStyle, rect, parent, id);
}

// Data other than 1 counts as unchecked, and so does an index out of range.
BOOL CCheckComboBox::GetCheck(int index) const {
  return index >= 0 && index < GetCount() && GetItemData(index) == 1 ? TRUE : FALSE;
}

int CCheckComboBox::SetCheck(int index, BOOL check) {
  if (index < 0 || index >= GetCount()) return static_cast<int>(CB_ERR);
  SetItemData(index, check ? 1 : 0);
  Invalidate(FALSE);
  return index;
}

// Follows list order, not click order: with the first and third of A, B, C checked the result is
// "A,C".
CXStringT CCheckComboBox::GetCheckedText() const {
  CXStringT joined;
  for (int i = 0; i < GetCount(); ++i) {
    if (!GetCheck(i)) continue;
    CXStringT text;
    GetLBText(i, text);
    if (!joined.empty()) joined += u",";
    joined += text;
  }
  return joined;
}

void CCheckComboBox::DrawItem(DRAWITEMSTRUCT* item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  if (dc == nullptr) return;
  CRect rect(item->rcItem);
  const bool field = (item->itemState & ODS_COMBOBOXEDIT) != 0;
  // The closed field is never drawn as selected, so its text keeps the normal colours.
  const bool selected = (item->itemState & ODS_SELECTED) != 0 && !field;
  dc->FillSolidRect(&rect, selected ? kSelectedBack : kBack);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->SetTextColor(selected ? kSelectedText : kText);
  CFont* oldFont = dc->SelectObject(GetFont());
  CRect text = rect;
  text.left += 2;
  if (field) {
    dc->DrawText(GetCheckedText(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  } else if (static_cast<int>(item->itemID) >= 0) {
    // Centres the box: in a row 20 high, (20 - 13) / 2 puts it 3 below the top.
    const int top = rect.top + (rect.Height() - kCheckSize) / 2;
    CRect box(rect.left + 2, top, rect.left + 2 + kCheckSize, top + kCheckSize);
    dc->DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | (item->itemData == 1 ? DFCS_CHECKED : 0));
    text.left = box.right + 4;
    CXStringT label;
    GetLBText(static_cast<int>(item->itemID), label);
    dc->DrawText(label, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (oldFont != nullptr) dc->SelectObject(oldFont);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldMode);
}

BOOL CCheckComboBox::OnDropListItemClick(int item) {
  // For a bad index GetCheck answers FALSE and SetCheck then fails, so the parent is not notified.
  if (SetCheck(item, !GetCheck(item)) == static_cast<int>(CB_ERR)) return FALSE;
  if (CWnd* parent = GetParent()) {
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CBN_SELCHANGE), static_cast<LPARAM>(m_hWnd));
  }
  return TRUE;
}
