// CXListCtrl: a report list whose rows carry their own text and background colours. The
// colours follow the rows through inserts and deletes; a selected row shows the list's
// selection colours instead. The list answers its own custom-draw notification, so the
// parent needs no code for it. UI thread only.
#pragma once

#include <vector>

#include "platform/qt/ListCtrl.h"

class CXListCtrl : public CListCtrl {
 public:
  // Inserts a row with one text and its colours; answers its index, -1 on failure. (Rows
  // come only this way, so that every row has its colours.)
  int InsertItem(int item, const char16_t* text, COLORREF textColor, COLORREF backColor);
  // Sets the row's text and background; the text becomes black.
  BOOL SetItemTextAndColor(int item, const char16_t* text, COLORREF backColor);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  COLORREF GetItemTextColor(int item) const;
  COLORREF GetItemBackColor(int item) const;

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  struct RowColors {
    COLORREF text = 0;
    COLORREF back = CLR_DEFAULT;
  };
  std::vector<RowColors> m_colors;
};
