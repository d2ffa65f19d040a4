// The stock-picking results (选股结果): result sets of strategy runs and of the account
// server's "蓝光选股", each a group of rows of a quote list (CStockSearchResultListCtrl),
// under the strategy bar whose buttons ask the main frame for a search
// (CStockSearchResultWnd, the tab page "选股结果"). Strategy result sets arrive with
// SMT_UpdateAddStockFromSearchResult and are kept in the selection-result store; "蓝光选股"
// rows arrive with SMT_UpdateSocketLgxgMsg and are only shown. The list's pop-up menu
// deletes a set or a stock and imports or exports every stored set as a text file.
//
// UI thread only; fills, appends and removals hold the quote-list lock.
#pragma once

#include "app/quotes/lists/StockListCtrl.h"
#include "app/shell/base/PolicyBar.h"
#include "app/widgets/WindowBases.h"

// The main frame's stock searches (its window messages): a strategy of the library (wParam
// = strategy id), and the account server's "蓝光选股".
inline constexpr UINT kPolicySearchMessage = 0x4D5;
inline constexpr UINT kRemoteStockPickMessage = 0x4D6;
// The command of the "蓝光选股" button and the range of strategy ids the buttons carry.
inline constexpr UINT kRemoteStockPickCommand = 379;
inline constexpr UINT kPolicyCommandFirst = 13025;
inline constexpr UINT kPolicyCommandLast = 23025;

class CStockSearchResultListCtrl : public CStockListCtrl {
  DECLARE_DYNCREATE(CStockSearchResultListCtrl)

 public:
  // The column the rows are grouped by, and the name of the account server's search.
  static constexpr const char16_t* kTitleColumn = u"单次搜股标题";
  static constexpr const char16_t* kRemotePickName = u"蓝光选股";
  // Shown while no set is listed: where the sets come from.
  static constexpr const char16_t* kNoResultsText = u"还没有选股结果：点击上方的“蓝光选股”或策略按钮开始选股";

  ~CStockSearchResultListCtrl() override;

  // Refills the rows from the selection-result store ("蓝光选股" rows go).
  void ShowSearchResult();
  // Appends a strategy run's set and stores it.
  void AddSearchResult(const CXStringT& title, const std::vector<int>& stockIds);
  // Shows the account server's last "蓝光选股" reply in place of the rows before it;
  // `value` is the reply's first field (0: always replace).
  void ShowRemotePick(WPARAM value);
  void OnDeleteSelected();
  void OnImport();
  void OnExport();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnRButtonUp(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The result list the main frame renumbers after a strategy run; null when none is open
// (the list clears it when its window goes).
extern CStockSearchResultListCtrl* g_pCurrentResultList;

class CStockSearchResultWnd : public CStockWndBase {
  DECLARE_DYNCREATE(CStockSearchResultWnd)

 public:
  ~CStockSearchResultWnd() override;

  CStockPolicyBar m_wndBar;
  const CStockPolicyBar& GetPolicyBar() const { return m_wndBar; }
  CStockSearchResultListCtrl m_wndList;

  // The two children cover it.
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // A click on a bar button comes as the bar's click notice, then as the button's strategy
  // command: the button whose notice came and whose command is awaited.
  HWND m_hClickedBarButton = 0;
};
