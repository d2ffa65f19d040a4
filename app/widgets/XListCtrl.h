// CXListCtrl: a report list whose rows carry their own text and background colours. The
// colours follow the rows through inserts and deletes; a selected row shows the list's
// selection colours instead; a cell may show a progress bar. The list answers its own custom-draw notification, so the
// parent needs no code for it. UI thread only.
#pragma once

#include <vector>

#include "platform/qt/controls/ListCtrl.h"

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

  // A progress cell: the cell shows a bar filled to `percent` (0 to 100) with the percentage
  // in place of its text, until ClearProgress. One cell per row.
  void SetProgress(int item, int subItem, int percent = 0);
  void ClearProgress(int item, int subItem);
  // The cell's percentage; -1 when it is no progress cell.
  int GetProgress(int item, int subItem) const;
  // Repaints the cell at once.
  void UpdateSubItem(int item, int subItem);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  struct RowColors {
    COLORREF text = 0;
    COLORREF back = CLR_DEFAULT;
    int progressColumn = -1;
    int percent = 0;
  };
  void DrawProgress(CDC* dc, const CRect& cell, int percent) const;
  std::vector<RowColors> m_colors;
};
