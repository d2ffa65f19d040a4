// CCheckComboBox: a drop-down list combo box whose items carry check boxes. The check state
// of an item is its item data (CB_GETITEMDATA / CB_SETITEMDATA, 1 = checked), so an owner
// may read and write it through the plain combo box messages; it then repaints the box.
//
// Create it (or bind it in a dialog) with CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
// CBS_HASSTRINGS: it draws its own items, a check box before each text, and its field,
// which lists the checked items' texts. A click on an item, or Space on the current one,
// toggles that item and leaves the list open; the parent then gets CBN_SELCHANGE.
// UI thread only.
#pragma once

#include "common/XString.h"
#include "platform/qt/controls/Controls.h"

class CCheckComboBox : public CComboBox {
 public:
  // The styles the box needs besides WS_CHILD, WS_VISIBLE and WS_TABSTOP.
  static constexpr DWORD kStyle = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  BOOL GetCheck(int index) const;
  // Sets the item's check state and repaints the box; CB_ERR for no such item.
  int SetCheck(int index, BOOL check);
  // The texts of the checked items, in item order, joined by ",".
  CXStringT GetCheckedText() const;

 protected:
  void DrawItem(DRAWITEMSTRUCT* item) override;
  BOOL OnDropListItemClick(int item) override;
};
