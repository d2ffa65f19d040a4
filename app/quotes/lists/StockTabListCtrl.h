// The sheet tabs under the quote-list view's pages: arrow buttons, the tabs, a gripper and
// a thin scroll bar that scrolls the current page sideways in whole columns
// (CStockTabListCtrl, on the kit's sheet-tab control). A tab may carry the drop-down menu of
// a classification directory: a press on the mark at its right edge opens the menu, and
// the choice renames the tab and is handed to the tab's page, which shows those stocks.
// CAutoStockTabListCtrl adds the factories of the pages; the pages it makes are kept in
// one process-wide list and destroyed together at exit.
//
// UI thread only.
#pragma once

#include <map>

#include "app/quotes/lists/StockListCtrl.h"
#include "app/widgets/StockScrollBar.h"
#include "platform/qt/controls/TabCtrl.h"

class CStockTabListCtrl;

// The strip's scroll bar: rounder corners; it only tells the strip.
class CStockTabListScrollbar : public CAppleStyleScrollBar {
 public:
  CStockTabListScrollbar() { m_fRadius = 8.0f; }
  void DoScroll(UINT cmd, int pos) override { CXTPCommandBarScrollBarCtrl::DoScroll(cmd, pos); }
};

// How the strip draws tabs (with or without the menu mark) and buttons.
class CStockTabListCtrlTabPaintManager : public CXTPExcelTabCtrlTheme {
 public:
  CStockTabListCtrlTabPaintManager();

  // The kit's tab: no mark, white caption.
  int DrawTab(CDC* dc, CXTPExcelTabCtrl* ctrl, CPoint origin, int index, bool current) override;
  void DrawButton(CDC* dc, CXTPExcelTabCtrl* ctrl, const CRect& rect, XTPExcelTabButton button, UINT state) override;
  // A tab at `left` (the top of `dc` is the tab band's): its frame, the current tab's fill,
  // the caption in its state's colour and, with `menu`, the mark; answers its width.
  int DrawTabWithMark(CDC* dc, CXTPExcelTabCtrl* ctrl, int left, int index, bool current, bool menu, COLORREF text);
};

class CStockTabListCtrl : public CXTPExcelTabCtrl {
 public:
  enum Kind { kPlainTab = 0, kSystemMenuTab = 1, kCustomMenuTab = 2 };
  struct TabEntry {
    int kind = kPlainTab;
    CXStringT menuName;
  };
  // The strip's own scroll bar.
  static constexpr UINT kStripScrollBarId = 59920;
  // The mark zone: from this far before a menu tab's right edge up to kMarkZoneEnd before it.
  static constexpr int kMarkZoneStart = 20;
  static constexpr int kMarkZoneEnd = 5;

  CStockTabListCtrl();
  ~CStockTabListCtrl() override;

  // The entry of a tab (added right after the tab is inserted); an index with one already
  // keeps it.
  void SetPlainTab(int index);
  void SetSystemMenuTab(int index, const CXStringT& menuName);
  void SetCustomMenuTab(int index, const CXStringT& menuName);
  // A tab without an entry is plain.
  TabEntry GetTabEntry(int index) const;

  int InsertItem(int index, const char16_t* caption, CWnd* page = nullptr) override;
  // The caption, then the strip laid out again; false outside the tabs.
  bool SetTabCaption(int index, const CXStringT& text);
  int SetCurSel(int index) override;
  // The page's sideways scroll state into the strip's bar.
  void SyncScrollBar();
  // Whether a client point lies in the menu mark zone of a menu tab.
  bool IsInMarkZone(int index, CPoint point) const;
  int GetPressedTab() const { return m_nPressedTab; }
  CStockTabListScrollbar& GetStripScrollBar() { return m_wndScrollBar; }

  // The quote list of a page: the page itself, or the list inside the result window.
  static CStockListCtrl* ListOfPage(CWnd* page);

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The gripper right after the last tab, the strip's bar from there to the right end.
  void LayoutStrip();
  void PlaceScrollBar();
  CStockTabListCtrlTabPaintManager* PaintManager() const;

  CStockTabListScrollbar m_wndScrollBar;
  std::map<int, TabEntry> m_entries;
  int m_nReserved = 0;
  int m_nPressedTab = -1;
};

class CAutoStockTabListCtrl : public CStockTabListCtrl {
 public:
  // A page of each kind as a child of the tab control, not yet a tab; null (after telling
  // the user) when its window could not be made.
  static CStockListCtrl* CreateStockListPage(CStockTabListCtrl* tabs);
  static CStockListCtrl* CreateCustomListPage(CStockTabListCtrl* tabs);
  static CStockListCtrl* CreateLfcsListPage(CStockTabListCtrl* tabs);
  static CWnd* CreateSearchResultPage(CStockTabListCtrl* tabs);
  // A trade-model page as a plain tab at the end; its index, -1 when the page failed.
  int AddLfcsPage(const CXStringT& caption);
  // Destroys every page made here (at exit).
  static void DestroyAllPages();
  // The pages made here whose windows live.
  static int GetLivePageCount();
};
