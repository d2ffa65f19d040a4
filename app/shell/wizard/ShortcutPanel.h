// The shortcut panel: 300 pixels along the left edge of the main window's pages, with a
// title bar over five tabbed pages (" 界面方案 ", " 自选股 ", " 指标调用 ", " 资讯中心 ",
// " 主力监控 ", ShortcutPanelPages.h).
//
// Flying, the panel is a child of the MDI client that slides open 30 pixels a tick when the
// mouse touches the left edge of the maximised main window and slides shut when the mouse
// leaves it. Pinned, it sits in pane 2 of the main frame's docking manager beside the pages;
// the frame attaches it there when the pane asks for its window.
//
// UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/shell/base/ShortcutPanelPages.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/widgets/StockButton.h"
#include "app/widgets/StockStatic.h"
#include "app/widgets/WindowBases.h"
#include "common/XString.h"

class CShortcutPanel;

// The dock button at the title bar's right end: pins and unpins the panel.
class CShortcutTitleDockButton : public CStock_Icon_Button {
 public:
  static constexpr UINT kPinnedIcon = 248;
  static constexpr UINT kUnpinnedIcon = 249;

  CShortcutTitleDockButton();
  ~CShortcutTitleDockButton() override;

  std::function<bool()> m_fnTogglePin;  // answers the new pinned state
  std::function<bool()> m_fnIsPinned;
  UINT GetIconId() const { return m_nIconId; }
  // Shows the icon of the state and repaints.
  void ShowPinState(bool pinned);

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseLeave() override;

 private:
  UINT m_nIconId = 0;
};

class CShortcutTitlebar : public CStockWndBase {
 public:
  static constexpr UINT kStaticId = 98;
  static constexpr UINT kDockButtonId = 99;
  static constexpr int kButtonSize = 18;

  CXStringT m_strCaption;
  CStockGradientStatic m_wndCaption;
  CShortcutTitleDockButton m_wndDockButton;
  const CShortcutTitleDockButton& GetDockButton() const { return m_wndDockButton; }

  void SetCaption(const CXStringT& caption);
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
};

// A plain child window holding one page (or the title bar) and giving it its room.
template <class T>
class CShortcutPaneWndContainer : public CStockWndBase {
 public:
  static constexpr UINT kInnerId = 99;
  T m_wndInner;
  std::function<bool()> m_fnIsPinned;  // null for the title bar's container

  void OnDraw(CDC* dc) override {
    CRect client;
    GetClientRect(&client);
    CPen pen(PS_SOLID, 3, 0xFFFFFF);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(client.left, client.top);
    dc->LineTo(client.right - 1, client.top);
    dc->LineTo(client.right - 1, client.bottom);
    dc->SelectObject(old);
  }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override {
    if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
    if constexpr (requires(T& t) { t.GetCtrl(); }) {
      // The pages with custom scroll bars: a window of the program's class.
      if (m_wndInner.CreateEx(0, StockWndClass(), u"", WS_CHILD, CRect(0, 0, 0, 0), this, kInnerId)) {
        m_wndInner.ShowWindow(SW_SHOW);
      }
    } else {
      CStockWndBase::CreateChildShown(&m_wndInner, this, kInnerId);
    }
    return 0;
  }
  void OnSize(UINT type, int cx, int cy) override {
    CStockWndBase::OnSize(type, cx, cy);
    const bool pinned = m_fnIsPinned && m_fnIsPinned();
    if (m_wndInner.m_hWnd != 0) m_wndInner.MoveWindow(0, 1, cx - 1, pinned ? cy - 6 : cy, FALSE);
  }
};

// One page of the panel.
struct tag_SHORTCUT_PAGE_STRUCT {
  CWnd* window = nullptr;  // the page's container, not owned
  int paneId = 0;
  float widthFraction = 0, heightFraction = 0;
  int direction = 0;  // 0 left, 2 top, 3 bottom
  int neighbourId = 0;
  int minCx = 0, minCy = 0;
  int maxCx = 0, maxCy = 0;  // 0: none
  CXStringT caption;
  int attachToId = 0;
};

class CShortcutPanel : public CStockWndBase {
 public:
  static constexpr UINT kPanelId = 77;
  static constexpr UINT_PTR kOpeningTimer = 1;
  static constexpr UINT_PTR kClosingTimer = 2;
  static constexpr int kSlideOpening = 0, kSlideClosing = 1, kSlideAtRest = 2;
  static constexpr int kFramePaneId = 2;
  static constexpr int kMainForcePage = 5;

  // `frame` is the MDI frame the panel belongs to; `frameDockManager` the frame's docking
  // manager that holds the pinned panel as its pane 2. Neither is owned.
  explicit CShortcutPanel(CWnd* frame = nullptr, CXTPDockingPaneManager* frameDockManager = nullptr);
  ~CShortcutPanel() override;

  // The panel's window in the MDI client (made once); false with a message box when the
  // frame, its MDI kind or its MDI client is missing.
  bool CreatePanelWindow();
  CWnd* GetPanelWindow() { return m_hWnd != 0 ? this : nullptr; }
  void ShowFlying();
  void StartClosing();
  bool TogglePin();
  bool IsPinned() const { return m_bPinned; }
  bool IsOpen() const { return m_bOpen; }
  bool IsShown() const { return m_bPinned || m_bOpen; }
  int GetSlideState() const { return m_nSlideState; }
  void SelectPage(int index);
  bool SelectMainForcePage();
  // The page whose pane is selected in the page group; -1 when none.
  int GetSelectedPage() const;
  bool IsMainForcePageSelected() const { return GetSelectedPage() == kMainForcePage; }

  const std::vector<tag_SHORTCUT_PAGE_STRUCT>& GetPages() const { return m_pages; }
  CStockDockingPaneManager* GetPageDockManager() const { return m_pageDockManager.get(); }
  CShortcutTitlebar& GetTitlebar() { return m_titlebar.m_wndInner; }
  CShortcutPaneWndContainer<CPanelUITemplatePage>& GetTemplatePage() { return m_templatePage; }
  CShortcutPaneWndContainer<CPanelCustomStockListCtrl>& GetWatchPage() { return m_watchPage; }
  CShortcutPaneWndContainer<CPanelFormulaTreePage>& GetFormulaPage() { return m_formulaPage; }
  CShortcutPaneWndContainer<CPanelOutsideLinkPage>& GetLinkPage() { return m_linkPage; }
  CShortcutPaneWndContainer<CPanelZljkListCtrl>& GetMainForcePage() { return m_mainForcePage; }

  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CWnd* MdiClient() const;
  CRect MdiClientRect() const;
  LRESULT OnPageNotify(WPARAM wParam, LPARAM lParam);
  void SetTitleCaption(int page);
  void EndSlide(UINT_PTR timer);

  int m_nSlideState = kSlideAtRest;
  bool m_bPinned = false;
  bool m_bOpen = false;
  CWnd* m_pFrame = nullptr;
  CXTPDockingPaneManager* m_pFrameDockManager = nullptr;
  int m_nFullWidth = 300;
  int m_nSlideStep = 30;
  std::unique_ptr<CStockDockingPaneManager> m_pageDockManager;
  std::vector<tag_SHORTCUT_PAGE_STRUCT> m_pages;
  CShortcutPaneWndContainer<CShortcutTitlebar> m_titlebar;
  CShortcutPaneWndContainer<CPanelUITemplatePage> m_templatePage;
  CShortcutPaneWndContainer<CPanelCustomStockListCtrl> m_watchPage;
  CShortcutPaneWndContainer<CPanelFormulaTreePage> m_formulaPage;
  CShortcutPaneWndContainer<CPanelOutsideLinkPage> m_linkPage;
  CShortcutPaneWndContainer<CPanelZljkListCtrl> m_mainForcePage;
};
