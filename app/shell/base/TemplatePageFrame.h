// One page of a UI template: a window whose area is divided into docked panes, each pane
// holding a window of a kind from the window-type catalogue, made from the pane's title the
// first time the pane is shown. The page keeps two layouts in the template store, one while
// the selected stock is an index and one for other stocks, and swaps them when the
// selected stock changes kind. The page id is the window's control id.
//
// The windows inside a page read its K-line mode and whether it is the active page; the
// template frame sets both. The page owns the windows of its panes. UI thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "app/shell/base/StockDockingPaneManager.h"
#include "app/widgets/WindowBases.h"
#include "platform/qt/window/RuntimeClass.h"

class CTemplatePageManagerFrame : public CStockWndBase, public CTemplatePageHost {
  DECLARE_DYNAMIC(CTemplatePageManagerFrame)

 public:
  CTemplatePageManagerFrame() = default;
  ~CTemplatePageManagerFrame() override;

  CPageDynamicDockingManager m_manager;
  const CPageDynamicDockingManager& GetManager() const { return m_manager; }
  int m_nKLineMode = 2;  // KLINE_MODE: 1 K-line, 2 intraday
  bool m_bActivePage = false;

  CTemplatePageManagerFrame* GetPageFrame() override { return this; }
  int GetKLineMode() const override { return m_nKLineMode; }
  bool IsActivePage() const override { return m_bActivePage; }
  int GetPageId() const { return GetDlgCtrlID(); }
  CXStringT GetLayoutXml() const { return m_manager.SaveLayoutToXml(); }
  // Stores the current layout for the selected stock's kind, unless the page still shows
  // what a layout that failed to load left behind (the stored text is then kept).
  void SaveLayout();
  // Whether the current layout differs from the one stored for the selected stock's kind
  // in a way worth saving.
  bool IsLayoutChanged() const;
  // Applies the layout stored for the selected stock's kind.
  void SwitchLayoutByStockKind();
  bool HasMainGraphicWnd() const;
  // Shows every pane with focus and drops the panes that hold no window.
  void ShowAllPanesAndDropEmpty();
  void DestroyAllPaneWindows();
  // The window of the pane, or null.
  CGraphWndBase* FindPaneWindow(int paneId) const;

  void OnDraw(CDC* dc) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data);
  void DestroyPaneWindow(CXTPDockingPane* pane);
  static bool SelectedStockIsIndex();

  std::map<int, std::unique_ptr<CGraphWndBase>> m_paneWindows;  // by pane id
  // Panes of the layout shown whose window the catalogue could not make (by pane id, with the
  // kind): each is tried once per layout, so a window that refuses its page, with a message
  // box, does not refuse again at every layout pass.
  std::set<std::pair<int, CXStringT>> m_refusedPanes;
  // After a stored layout failed to load: what the page showed then, for the kind it was
  // stored for. While the page still shows exactly this, nothing is stored over the text.
  bool m_bLoadFailed = false;
  bool m_bFailedKindIsIndex = false;
  CXStringT m_strFailedRendering;
};
