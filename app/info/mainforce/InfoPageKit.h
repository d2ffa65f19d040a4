// What the main-force and research-report pages share: the docking frames that hold their
// windows in panes (each window made the first time its pane shows), the page windows that
// ask the account server for the selected stock's record while their page is shown, the
// remaking of a chart control, and the tables' header and rows in equal columns.
//
// UI thread only.
#pragma once

#include <vector>

#include "app/shell/base/StockDockingPaneManager.h"
#include "app/widgets/ProEssentialCtrl.h"
#include "app/widgets/WindowBases.h"

class CStockDockingTabPaintManagerBase;

// Installs a frame's own pane manager on `site`: no client area, panes that the user can
// neither close, hide nor float, tabs of the given paint manager (the manager takes it; null
// keeps the program's default).
void InstallInfoPanes(CStockDockingPaneManager& manager, CWnd* site, CStockDockingTabPaintManagerBase* tabs);

// The pane of a pane notification that is being shown without a window, or null.
CXTPDockingPane* PaneShownWithoutWindow(WPARAM code, LPARAM data);

// Creates `wnd` as an invisible child of `parent` with the control id when it has no window
// yet, and attaches it to the pane.
void CreateAndAttach(CXTPDockingPane* pane, CStockWndBase& wnd, CWnd* parent, UINT id);

// Whether a page should ask for the stock's record: the stock is in the stock list and is
// not an index (stock types 1 and 13), whose records the server does not keep.
bool IsAskableStock(int stockId);

// Remakes a chart window's chart control from the helper over its whole client area: made
// over an empty rectangle, then shrunk and grown again so that it lays itself out.
void RemakeChart(CProEssentialCtrlBase& wnd, CProEssentialHelper& helper);

// A docking frame of the pages: its own pane manager, laid out on every resize; its panes'
// windows cover it. A subclass plans its panes on creation and makes a pane's window when
// the pane is first shown.
class CInfoDockFrameWnd : public CStockWndBase {
 public:
  CInfoDockFrameWnd();

  CStockDockingPaneManager m_paneManager;

  void OnDraw(CDC*) override {}

 protected:
  // A pane is being shown without a window: make and attach it (CreateAndAttach).
  virtual void OnPaneShown(CXTPDockingPane* pane) = 0;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The page window of a data page: its docking frame fills it (control id 99); it hears the
// page's activation (type 33) and the stock selection (type 10) and then asks for the
// selected stock's record when its page is the one shown, the store has none and the stock
// is no index. Nothing is asked at creation.
class CInfoPageWnd : public CGraphWndBase {
 public:
  void OnTemplatePageActive() override { AskIfNeeded(); }
  void OnDraw(CDC*) override {}

 protected:
  explicit CInfoPageWnd(CStockWndBase& frame) : m_pageFrame(frame) {}
  virtual bool HasRecord(int stockId) const = 0;
  // Asks the account server; its answer arrives as a dispatch-centre message.
  virtual void AskRecord(int stockId) = 0;
  void AskIfNeeded();

  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CStockWndBase& m_pageFrame;
};

// Column i of n equal columns across the rectangle (width / n each); the last runs to its
// right edge.
CRect TableColumnRect(const CRect& rect, int i, int n);
// A table's header: filled 0x303030, outlined and divided in red, captions in yellow in
// SongTi_12_6_Font, centred in their columns. The dividers stand at the right edges of the
// columns, the last one's too when `lastDivider`.
void DrawTableHeader(CDC* dc, const CRect& rect, const std::vector<CXStringT>& captions, bool lastDivider);
// A table's row: the texts in white in SongTi_16_8_Font, centred in their columns.
void DrawTableRow(CDC* dc, const CRect& rect, const CXStringT* texts, int count);
