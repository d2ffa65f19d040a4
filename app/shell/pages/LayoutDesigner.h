// The two editors of a page's docking layout, both opened from the template manager tree
// and both working on the layout of the selected stock's kind (index or individual stock):
//
// - the layout designer (CLayoutEditDialog): a list of every window kind of the catalogue;
//   pressing the button on a kind adds a hidden pane for it to the current page, and
//   dragging it out of the list floats that pane and starts the docking drag over the
//   page. While the designer is open the page shows pane captions and its panes can be
//   re-docked; on close every pane is shown, the empty ones dropped, and the layout stored.
// - the layout script editor (CLayoutScriptEditDialog): the stored layout text of one page
//   in a plain editor; a changed text is stored and applied on close after a question.
//
// The template manager window, their owner, is hidden while either is open. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/widgets/DialogBases.h"
#include "app/widgets/StockStatic.h"
#include "dispatch/HookSection.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/report/ReportControl.h"
#include "store/template/StockTemplateMemoryDb.h"

class CTemplatePageManagerFrame;
class CXTPDockingPane;
class CXTPDockingPaneManager;

// The highest pane id the designer gives a new pane.
inline constexpr int kMaxDesignedPaneId = 9999;

// The drag tip: the dragged kind's name, one character under the other, on a see-through
// background.
class CLayoutEditTransparentTip : public CStockStaticBase {
 public:
  CLayoutEditTransparentTip();
  void OnDrawForeground(CDC* dc, const CRect& rect) override;
  void OnDrawBackground(CDC* dc, const CRect& rect) override;
};

// The list of window kinds ("功能窗口列表"), the start of every drag.
class CCtrlNameListCtrl : public CXTPReportControl {
 public:
  CCtrlNameListCtrl() = default;

  CLayoutEditTransparentTip m_tip;
  bool m_bDragging = false;
  CXStringT m_strDragKind;                       // the dragged kind's description
  CXTPDockingPane* m_pDragPane = nullptr;        // the new pane, in the target page's manager
  CTemplatePageManagerFrame* m_pTargetPage = nullptr;
  // The keyboard hook's enable flags stay cleared while the list exists.
  CControlLocker m_locker{true};

  // The list as the designer's child (id 100), shown.
  BOOL CreateList(CWnd* parent);
  // The smallest pane id from 1 up that no pane of the manager uses; -1 past 9999.
  static int LowestFreePaneId(const CXTPDockingPaneManager& manager);
  // The same over any set of ids in use.
  static int LowestFreePaneId(const std::function<bool(int)>& used);

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The hidden pane of the kind in the target page; null when it cannot be made.
  CXTPDockingPane* CreateKindPane(const CXStringT& description, const CXStringT& names);
  void MoveTip(CPoint screen);
  // Floats the new pane at `pagePoint` (client coordinates of the page) and runs the
  // docking drag there.
  void FloatAndDrag(CPoint pagePoint);
  void EndDrag();
  bool TargetPageAlive() const;

 public:
  HWND m_hWndTargetPage = 0;  // the target page's window, to tell a page that went
};

class CLayoutEditDialog : public CStockDialogBase {
 public:
  CLayoutEditDialog();

  CTemplatePageManagerFrame* m_pTargetPage = nullptr;
  std::shared_ptr<CCtrlNameListCtrl> m_pList;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnClose() override;
  void OnDestroy() override;

 private:
  // Captions shown and panes dockable by dragging while designing; the page's own look
  // otherwise.
  void SetDesignMode(bool on);
  bool TargetPageAlive() const;

  HWND m_hWndTargetPage = 0;
  HWND m_hWndManager = 0;  // the template manager window, hidden meanwhile
};

class CLayoutScriptEditDialog : public CStockDialogBase {
 public:
  CLayoutScriptEditDialog();

  // Given by the tree before the window is made; the window is not made without both.
  std::optional<tag_STOCK_TEMPLATE_STRUCT> m_template;
  std::optional<tag_STOCK_TEMPLATE_STRUCT> m_page;
  CRichEditCtrl m_edit;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnClose() override;

 private:
  HWND m_hWndManager = 0;
  CXStringT m_strShown;  // the text as the editor showed it at first
};
