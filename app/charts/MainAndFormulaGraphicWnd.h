// A whole chart column in one page pane: the main chart with its bars on top and up to
// eight indicator windows below it, each in a docking pane of the column's own manager.
// The user picks how many windows the column shows (short-cuts 1175 to 1183), adds an
// indicator window for a chosen formula (1185) or closes one with its "×" button (1184).
// A command from the buttons of the column's own windows reaches this column alone; the
// same short-cut broadcast by the menu or the keyboard reaches the column of the active
// page only.
// Each window count keeps its own arrangement in the page record, and the arrangement of
// the count used last comes back when the page opens again.
//
// Pane 10001 holds the main chart; panes 10002 to 10009 hold the indicator windows (10002
// with its own formula bar). Indicator windows are made when their pane is first shown and
// replaced when a pane id is used again. UI thread only.
#pragma once

#include <array>
#include <memory>

#include "app/charts/MainGraphicWnd.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/widgets/WindowBases.h"

class CKLineAndFormulaWndBase;

class CMain_And_Formula_GraphicWnd : public CGraphWndBase {
  DECLARE_DYNAMIC(CMain_And_Formula_GraphicWnd)

 public:
  static constexpr int kMainPaneId = 10001;
  static constexpr int kFirstFormulaPaneId = 10002;
  static constexpr int kLastFormulaPaneId = 10009;
  static constexpr int kMaxWindowCount = 9;
  static constexpr int kFormulaSlotCount = kLastFormulaPaneId - kFirstFormulaPaneId + 1;

  CMain_And_Formula_GraphicWnd();
  ~CMain_And_Formula_GraphicWnd() override;

  // A new, not yet created window, for the window-type catalogue.
  static CGraphWndBase* CreateObject();
  // Posts a column command (1175 .. 1185, with its value) from a button of a window inside
  // a column to that column alone; false when `from` sits in no column.
  static bool PostToOwnStack(CWnd* from, int command, LPARAM value);

  int m_nDefaultWndCount = 2;     // when the page has no stored arrangement
  int m_nPendingFormulaId = -1;   // what the next new indicator window shows; -1 none
  CStockDockingPaneManager m_paneManager;
  const CStockDockingPaneManager& GetPaneManager() const { return m_paneManager; }
  CMainGraphicWndWithFormulaBar m_mainGraphicWnd;
  CMainGraphicWndWithFormulaBar& GetMainGraphicWnd() { return m_mainGraphicWnd; }
  // Slot k holds the window of pane 10002 + k.
  std::array<std::shared_ptr<CKLineAndFormulaWndBase>, kFormulaSlotCount> m_formulaWnds;

  // The number of panes, the main chart's included.
  int GetWindowCount() const;
  // Stores the arrangement under the current window count and makes it the one used last.
  void SaveLayout();
  // Removes indicator panes from the end of the manager's list, or adds new ones below
  // the main chart, until the column shows n windows.
  void SetWindowCount(int n);
  // Sends the pending formula to the focused indicator windows; clears it in any case.
  void ApplyPendingFormula();
  // Gives a new indicator window the first classic indicator that no other indicator
  // window shows, when its own formula is none or already shown elsewhere.
  void ChooseDefaultFormula(CKLineAndFormulaWndBase* wnd);
  // The window of an indicator pane, or null.
  CKLineAndFormulaWndBase* GetFormulaWnd(int paneId) const;

  void OnDraw(CDC* dc) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data);
  // A broadcast short-cut: obeyed by the column of the active page in the current chart mode.
  void OnShortCut(WPARAM command, LPARAM value);
  void RunCommand(int command, LPARAM value);
  void MakePaneWindow(CXTPDockingPane* pane);
  void RemovePane(CXTPDockingPane* pane);
  // The lowest indicator pane id that no pane has; 0 when all are taken.
  int LowestFreeFormulaPaneId() const;
  void ApplyDefaultArrangement();
  // Empties a slot; a window nobody else holds is destroyed.
  void ReleaseSlot(size_t slot);

  bool m_bMainRefused = false;  // the main chart could not be made in this page
};
