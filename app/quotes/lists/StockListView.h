// The quote-list page: the first document type of the program (CStockListDoc,
// CStockListChildFrame, CStockListView), whose view shows its lists as the pages of a sheet
// tab strip: 上证A股, 深证A股, 沪深A股 and 创业板 (their lists are the market lists the main
// frame steps through), the watch list, the trade-model list, one board of the user's
// classification and the stock-picking results. The main frame drives it: its menus,
// toolbars and keys show a market section in its tab, page through the current list, open
// the stock of the selection, and print the current list.
//
// UI thread only. The sorts and renumberings it asks for hold the quote-list lock.
#pragma once

#include "app/quotes/lists/StockTabListCtrl.h"
#include "app/shell/base/StockViewBases.h"
#include "common/XString.h"

class CPrintInfo;

class CStockListDoc : public CDocument {
  DECLARE_DYNCREATE(CStockListDoc)
};

class CStockListChildFrame : public CStockMDIChildFrm {
  DECLARE_DYNCREATE(CStockListChildFrame)

 public:
  // Keeps its title bar as the built-in profile says.
  CStockListChildFrame();
};

class CStockListView : public CStockView {
  DECLARE_DYNCREATE(CStockListView)

 public:
  // The tabs the view makes, in order.
  enum Tab {
    kShanghaiTab = 0, kShenzhenTab, kHsTab, kChiNextTab, kWatchTab, kLfcsTab, kBoardTab, kResultTab, kTabCount
  };
  static constexpr UINT kTabCtrlId = 911;
  // Tabs along the bottom, arrow buttons, tooltips, the scroll bar with its gripper.
  static constexpr DWORD kTabStyle = FTS_XT_BOTTOM | FTS_XT_HASARROWS | FTS_XT_TOOLTIPS | FTS_XT_HSCROLL;

  // The tab made current, captioned and filled with the stock type, then sorted by 涨幅%
  // falling and renumbered.
  virtual void ShowStockTypeInTab(int tab, const char16_t* caption, int stockType);
  // 沪深A股: types 2, 14, 15 and 28 in tab 2, sorted as above.
  virtual void ShowHsAShares();
  // The small and medium board in tab 1 (its sort left as it is).
  virtual void ShowSmeBoard();
  // Tab 3 current under the caption 创业板, its content left as it is.
  virtual void ShowGemBoard();
  // Types 1 to 11 into tab 0, 13 to 24 into tab 1, under the type's name; others nothing.
  virtual void ShowStockType(int stockType);
  // A directory of the custom classification tree in tab 6, under its name.
  virtual void ShowClassifyDirectory(int directoryId, const CXStringT& name);
  // The stock of the current list's first selected row, else the Shanghai composite index.
  virtual int GetFirstStockID();
  // A page of the current list down (up), as the keys do.
  virtual void ScrollListPage(bool down);
  // Makes a tab current.
  virtual void SelectTab(int tab);
  // The current list becomes the one that stepping through stocks starts from.
  virtual void MakeCurrentListLastUsed();

  CAutoStockTabListCtrl& GetTabs() { return m_wndTabs; }
  // The quote list of a tab (the result window's inner list for tab 7); null without one.
  CStockListCtrl* GetTabList(int tab);
  CStockListCtrl* GetCurrentList() { return GetTabList(m_wndTabs.GetCurSel()); }

  void OnInitialUpdate() override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe = false) override;

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  // Printing: the current list, a page of rows to a sheet.
  BOOL OnPreparePrinting(CPrintInfo* info) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

 private:
  // Sorts the tab's list by 涨幅% falling and renumbers it.
  void SortByChangeFalling(CStockListCtrl* list);

  CRect m_rcTabs;
  CAutoStockTabListCtrl m_wndTabs;

  // A print run's list and how it is laid on the pages: all its columns, scaled to the
  // page's width, so many rows a page; its place and scroll state to restore afterwards.
  struct PrintLayout {
    CStockListCtrl* list = nullptr;
    CRect place;
    int topRow = 0;
    int leftOffset = 0;
    int width = 0;
    int rowsPerPage = 1;
    double scale = 1;
  } m_print;
};
