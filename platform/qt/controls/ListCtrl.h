// CListCtrl: a list view in report mode (columns of text, one row per item), MFC-shaped.
//
// Items carry texts per column, a data value and state bits (LVIS_SELECTED,
// LVIS_FOCUSED, the state image used for check marks). With LVS_SINGLESEL at most one
// item is selected; one item at most has the focus. The selection mark is a separate
// index the code sets and reads (the mouse and the keys move it along with the
// selection). Extended styles: LVS_EX_FULLROWSELECT (a row is selected and highlighted
// across all columns; without it only the first column's label is), LVS_EX_TRACKSELECT
// (the item under a resting mouse becomes the selection after the hover time).
//
// The parent gets WM_NOTIFY with an NMITEMACTIVATE: NM_CLICK after a click and NM_DBLCLK
// on a double click (iItem -1 when not on an item). The items belong to the window: they
// go when it is destroyed. Painting sends NM_CUSTOMDRAW: pre-paint, and with
// CDRF_NOTIFYITEMDRAW each visible item (then each sub-item with CDRF_NOTIFYSUBITEMDRAW),
// whose colours the answer may change or whose drawing CDRF_SKIPDEFAULT leaves to the
// receiver; post-paint with CDRF_NOTIFYPOSTPAINT. The list scrolls with the window's own standard bars, which
// show when the rows or the columns do not fit.
#pragma once

#include <vector>

#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/OwnerDraw.h"

inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
inline constexpr DWORD LVS_ALIGNLEFT = 0x0800;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;

// LVS_EX_CHECKBOXES: each row shows its check mark in a box before the first column's
// text; a click on the box or the space bar on the focused row toggles it.
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x00000004;
inline constexpr DWORD LVS_EX_TRACKSELECT = 0x00000008;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;

inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;

inline constexpr int LVNI_ALL = 0x0000;
inline constexpr int LVNI_FOCUSED = 0x0001;
inline constexpr int LVNI_SELECTED = 0x0002;

inline constexpr UINT LVIR_BOUNDS = 0;
inline constexpr UINT LVIR_LABEL = 2;

inline constexpr UINT LVHT_NOWHERE = 0x0001;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004;

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};

// Custom draw of a list view (NM_CUSTOMDRAW): the colours an item or sub-item is drawn
// with, which the receiver may change (CLR_DEFAULT: the list's own background).
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = 0;
  COLORREF clrTextBk = CLR_DEFAULT;
  int iSubItem = 0;
};

// An iteration position over the selected items (index + 1; null at the end).
struct ListPositionTag;
using POSITION = ListPositionTag*;

class PLATFORM_QT_EXPORT CListCtrl : public CWnd {
 public:
  CListCtrl();
  ~CListCtrl() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Returns the new column's index, -1 without a window. A width of -1 fits the heading.
  int InsertColumn(int column, const char16_t* heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  // The column and its texts go; the columns after it move left. FALSE for no such column.
  BOOL DeleteColumn(int column);
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  int GetColumnWidth(int column) const;
  BOOL SetColumnWidth(int column, int width);

  // Returns the new item's index (the position is clamped to the list), -1 without a window.
  int InsertItem(int item, const char16_t* text);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  BOOL SetItemText(int item, int subItem, const char16_t* text);
  CXStringT GetItemText(int item, int subItem) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;

  // `item` -1 changes every item. Selecting an item of a single-selection list clears
  // the others' selection; focusing an item takes the focus from the others.
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  // Check marks live in the state image (1 unchecked, 2 checked); they are drawn and
  // toggled by the user only with LVS_EX_CHECKBOXES.
  BOOL SetCheck(int item, BOOL check = TRUE);
  BOOL GetCheck(int item) const;
  int GetSelectedCount() const;
  // The next item after `start` (-1: from the first) that has the LVNI_ state; -1 when none.
  int GetNextItem(int start, int flags) const;
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& position) const;
  int GetSelectionMark() const { return m_selectionMark; }
  int SetSelectionMark(int item);  // returns the previous mark

  DWORD SetExtendedStyle(DWORD exStyle);  // returns the previous extended style
  DWORD GetExtendedStyle() const { return m_extendedStyle; }

  // Scrolls so that the item shows (wholly, or in part when `partialOk`).
  BOOL EnsureVisible(int item, BOOL partialOk);
  int GetTopIndex() const { return m_topIndex; }
  int GetCountPerPage() const;
  BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
  int HitTest(CPoint point, UINT* flags = nullptr) const;

  // LVS_OWNERDRAWFIXED: the row height is asked with WM_MEASUREITEM (ODT_LISTVIEW) when the
  // list is made and when its font changes, and each row is drawn by WM_DRAWITEM with the
  // row's rectangle across all columns. Both come back to these first when a subclass
  // overrides them; otherwise the parent answers.
  virtual void MeasureItem(MEASUREITEMSTRUCT* item);
  virtual void DrawItem(DRAWITEMSTRUCT* item);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnNcDestroy() override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseHover(UINT flags, CPoint point) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKillFocus(CWnd* newWnd) override;

 private:
  struct Column {
    CXStringT heading;
    int width = 0;
    int format = LVCFMT_LEFT;
  };
  struct Item {
    std::vector<CXStringT> texts;  // one per column at most; missing ones are empty
    DWORD_PTR data = 0;
    UINT state = 0;
  };

  bool Valid(int item) const { return item >= 0 && item < static_cast<int>(m_items.size()); }
  int HeaderHeight() const;
  int RowHeight() const;
  int TotalWidth() const;
  CRect RowsArea() const;  // client area below the header, without the scroll bars
  void UpdateScrollBars();
  void ScrollTo(int top);
  // Makes `item` the only selected item, focused and the selection mark, and shows it.
  void SelectOnly(int item);
  void Notify(UINT code, int item, CPoint point);
  TEXTMETRIC Metrics() const;
  void Measure();

  std::vector<Column> m_columns;
  std::vector<Item> m_items;
  int m_selectionMark = -1;
  DWORD m_extendedStyle = 0;
  int m_topIndex = 0;
  int m_scrollX = 0;
  bool m_clickPending = false;
  bool m_updatingBars = false;
  int m_measuredHeight = 0;  // 0: none asked
  qtlayer::COwnerDrawProbe m_ownerDraw;
  qtlayer::COwnerDrawProbe m_ownerMeasure;
};
