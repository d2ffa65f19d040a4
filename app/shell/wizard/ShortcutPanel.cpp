/*
 * Runs a tabbed side panel that either slides over the MDI client on two timers or sits pinned in
 * a pane of the frame's docking manager. The page table built in the constructor drives the rest:
 * OnCreate turns its rows into panes of a second, inner docking manager, and that manager's
 * notifications come back through WindowProc to create and attach each page's window. ShowFlying
 * and StartClosing set the slide state and start a timer; OnTimer moves the window and reports to
 * CRelayhub. TogglePin switches between the two homes, moving the same window between parents, so
 * m_bPinned, m_bOpen and m_nSlideState must be kept in step.
 */
#include "app/shell/wizard/ShortcutPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "app/shell/startup/AdvApp.h"
#include "app/shell/base/DockingLook.h"
#include "dispatch/Relayhub.h"
#include "platform/qt/gdi/Image.h"
#include "platform/qt/frame/Mdi.h"

// ---------------------------------------------------------------- CShortcutTitleDockButton

CShortcutTitleDockButton::CShortcutTitleDockButton() {
  m_nIconWidth = 16;
  m_nIconHeight = 16;
  m_nAutoWidth = 18;
  m_nAutoHeight = 18;
  m_nWidth = 18;
  m_nHeight = 18;
  m_crGradientTop = 0;
  m_crGradientBottom = 0;
}

CShortcutTitleDockButton::~CShortcutTitleDockButton() {
  if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
}

// The old icon is destroyed before the new one is loaded, so repeated toggles leave no handles
// behind. It may run before the window exists; then just the repaint is left out.
void CShortcutTitleDockButton::ShowPinState(bool pinned) {
  if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
  m_nIconId = pinned ? kPinnedIcon : kUnpinnedIcon;
  m_hIcon = LoadIcon(m_nIconId, 16, 16);
  if (m_hWnd != 0) Invalidate();
}

int CShortcutTitleDockButton::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStock_Icon_Button::OnCreate(createStruct) == -1) return -1;
  // The first icon comes from the panel's present state, because the button may be created while
  // the panel is already pinned. Without a callback it counts as unpinned.
  ShowPinState(m_fnIsPinned && m_fnIsPinned());
  return 0;
}

void CShortcutTitleDockButton::OnLButtonUp(UINT flags, CPoint point) {
  // The handle is copied because the click can destroy this window: TogglePin destroys the whole
  // panel when it unpins and finds no MDI client. After each call that may do so, the copy is
  // tested before anything more is done with the button.
  const HWND self = m_hWnd;
  CStock_Icon_Button::OnLButtonUp(flags, point);
  if (!::IsWindow(self)) return;
  const bool pinned = m_fnTogglePin ? m_fnTogglePin() : false;
  if (!::IsWindow(self)) return;
  // Toggling can move the panel away from the pointer, so the hover and pressed looks are cleared
  // by hand. TogglePin has already set the icon; the call below repaints the button with the
  // cleared flags.
  m_bHover = false;
  m_bPressed = false;
  ShowPinState(pinned);
}

void CShortcutTitleDockButton::OnMouseLeave() {
  m_bHover = false;
  Invalidate();
}

// ---------------------------------------------------------------- CShortcutTitlebar

int CShortcutTitlebar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  m_wndCaption.m_crGradientStart = 0x140AFF;
  m_wndCaption.m_crGradientEnd = 0;
  m_wndCaption.m_crText = 0xFFFFFF;
  if (m_wndCaption.Create(m_strCaption, CRect(0, 0, 0, 0), this, kStaticId)) {
    m_wndCaption.ShowWindow(SW_SHOW);
    // The button is a child of the caption strip, not of the title bar, so it lies over the
    // gradient and its position counts from the strip's corner.
    if (m_wndDockButton.CreateLayered(&m_wndCaption, kDockButtonId)) {
      m_wndDockButton.MoveWindow(0, 1, kButtonSize, kButtonSize, FALSE);
      m_wndDockButton.ShowWindow(SW_SHOW);
    }
  }
  return 0;
}

void CShortcutTitlebar::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  if (m_wndCaption.m_hWnd != 0) m_wndCaption.MoveWindow(0, 0, cx, cy);
  if (m_wndDockButton.m_hWnd != 0) {
    CRect button;
    m_wndDockButton.GetWindowRect(&button);
    // Right-aligned, one pixel down: with cx 299 and a button 18 wide, x is 281. The title bar's
    // cx serves here because the strip was just moved to 0, 0 at full size.
    m_wndDockButton.MoveWindow(cx - button.Width(), 1, button.Width(), button.Height());
    m_wndDockButton.Invalidate();
  }
}

void CShortcutTitlebar::SetCaption(const CXStringT& caption) {
  // The text is kept here as well as in the strip, so a caption set before the window exists is
  // the one OnCreate passes to Create.
  m_strCaption = caption;
  m_wndCaption.m_strText = caption;
  if (m_wndCaption.m_hWnd != 0) m_wndCaption.Invalidate();
}

// ---------------------------------------------------------------- CShortcutPanel

CShortcutPanel::CShortcutPanel(CWnd* frame, CXTPDockingPaneManager* frameDockManager)
    : m_pFrame(frame), m_pFrameDockManager(frameDockManager) {
  m_bTrackMouseLeave = true;
  QScreen* screen = QGuiApplication::primaryScreen();
  const int screenWidth = screen != nullptr ? screen->geometry().width() : 1280;
  // Row i must hold pane id i + 1, since OnPageNotify finds the row as id minus 1, and the main
  // force page must stay at index kMainForcePage. The title bar's minimum and maximum height are
  // both 20, which fixes it. The last four rows attach to pane 2 and so become tabs beside the
  // template page. Without a screen, 1280 stands in as the title bar's maximum width.
  m_pages = {
      {&m_titlebar, 1, 1.0F, 0.1F, xtpPaneDockTop, 0, 0, 20, screenWidth, 20, u"", 0},
      {&m_templatePage, 2, 1.0F, 1.0F, xtpPaneDockBottom, 0, 0, 0, 0, 0, u" 界面方案 ", 0},
      {&m_watchPage, 3, 1.0F, 1.0F, xtpPaneDockBottom, 2, 0, 0, 0, 0, u" 自选股 ", 2},
      {&m_formulaPage, 4, 1.0F, 1.0F, xtpPaneDockBottom, 2, 0, 0, 0, 0, u" 指标调用 ", 2},
      {&m_linkPage, 5, 1.0F, 1.0F, xtpPaneDockLeft, 2, 0, 0, 0, 0, u" 资讯中心 ", 2},
      {&m_mainForcePage, 6, 1.0F, 1.0F, xtpPaneDockLeft, 2, 0, 0, 0, 0, u" 主力监控 ", 2},
  };
  // The callbacks hold a bare pointer to the panel. That works because the containers and the
  // button that keep them are the panel's own members and do not outlive it.
  const auto isPinned = [this] { return m_bPinned; };
  m_templatePage.m_fnIsPinned = isPinned;
  m_watchPage.m_fnIsPinned = isPinned;
  m_formulaPage.m_fnIsPinned = isPinned;
  m_linkPage.m_fnIsPinned = isPinned;
  m_mainForcePage.m_fnIsPinned = isPinned;
  m_titlebar.m_wndInner.m_wndDockButton.m_fnTogglePin = [this] { return TogglePin(); };
  m_titlebar.m_wndInner.m_wndDockButton.m_fnIsPinned = isPinned;
}

CShortcutPanel::~CShortcutPanel() {
  // The window has to go here, while the object is still a CShortcutPanel; from a base destructor
  // the virtual OnDestroy of this class would no longer be reached.
  if (m_hWnd != 0) DestroyWindow();
}

CWnd* CShortcutPanel::MdiClient() const {
  auto* frame = dynamic_cast<CMDIFrameWnd*>(m_pFrame);
  if (frame == nullptr || frame->m_hWnd == 0) return nullptr;
  CWnd* client = frame->GetMDIClient();
  return client != nullptr && client->m_hWnd != 0 ? client : nullptr;
}

CRect CShortcutPanel::MdiClientRect() const {
  CRect rect;
  if (CWnd* client = MdiClient()) client->GetClientRect(&rect);
  return rect;
}

bool CShortcutPanel::CreatePanelWindow() {
  // An existing window is success, so callers may ask again at any time.
  if (m_hWnd != 0) return true;
  if (m_pFrame == nullptr || m_pFrame->m_hWnd == 0) {
    AfxMessageBox(u"错误：CMDIFrameWnd窗口尚未创建!", MB_OK);
    return false;
  }
  if (dynamic_cast<CMDIFrameWnd*>(m_pFrame) == nullptr) {
    AfxMessageBox(u"CShortcutPanel只能在CMDIFrameWnd的继承类下运行！", MB_OK);
    return false;
  }
  CWnd* client = MdiClient();
  if (client == nullptr) {
    AfxMessageBox(u"CShortcutPanel获取CMDIFrameWnd的Mdi客户区窗口失败！", MB_OK);
    return false;
  }
  // CS_DBLCLKS is needed for OnLButtonDblClk: without that class style Windows sends no
  // double-click messages, and a double click could not toggle the pin.
  const char16_t* panelClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                                   static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  // Created hidden and with no size; ShowFlying or the frame's docking pane gives it its place.
  return CreateEx(0, panelClass, u"", WS_CHILD, CRect(0, 0, 0, 0), client, kPanelId) != FALSE;
}

int CShortcutPanel::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  // Puts the panel above its sibling windows in the MDI client, which would otherwise cover it.
  SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  m_pageDockManager = std::make_unique<CStockDockingPaneManager>();
  m_pageDockManager->InstallDockingPanes(this, true);
  // The pages fill the panel: there is no client view between them.
  m_pageDockManager->HideClient(true);
  CXTPDockingPanePaintManager* paint = m_pageDockManager->GetPaintManager();
  if (auto* look = dynamic_cast<CStockDockingPanePaintManager*>(paint)) {
    look->SetTabPaintManager(new CStockDocking_RoundTail_TabPaintManager(false, false, 2));
  }
  paint->m_bShowCaption = false;
  m_pageDockManager->SetAlphaDockingContext(false);
  m_pageDockManager->SetShowDockingContextStickers(false);
  // The tabs are fixed: the user can switch between pages but not close, hide or float them.
  // OnPageNotify also cancels drags.
  m_pageDockManager->SetDefaultPaneOptions(xtpPaneNoCloseable | xtpPaneNoHideable | xtpPaneNoFloatable |
                                           xtpPaneNoCaption | xtpPaneNoFloatableByTabDoubleClick |
                                           xtpPaneNoFloatableByCaptionDoubleClick);
  CMyDockPlan plan;
  plan.Commit();
  // Table order matters to the reader of the plan: pane 2 is added before the four panes that name
  // it as neighbour and tab group.
  for (const tag_SHORTCUT_PAGE_STRUCT& page : m_pages) {
    plan.AddPane(m_pageDockManager.get(), page.paneId, page.direction, page.neighbourId, page.caption,
                 page.attachToId, page.widthFraction, page.heightFraction, page.minCx, page.minCy, page.maxCx,
                 page.maxCy);
  }
  // The rectangle is just a starting size; OnSize lays the panes out again when the panel gets its
  // real one.
  plan.Execute(CRect(0, 0, 100, 700));
  SelectMainForcePage();
  return 0;
}

void CShortcutPanel::OnDestroy() {
  KillTimer(kOpeningTimer);
  KillTimer(kClosingTimer);
  for (const tag_SHORTCUT_PAGE_STRUCT& page : m_pages) {
    // Page windows are made when their pane is first shown, so a page may have no window yet.
    if (page.window != nullptr && page.window->m_hWnd != 0) page.window->DestroyWindow();
  }
  CStockWndBase::OnDestroy();
}

// The title bar and the pages follow the panel's size as it slides or is pinned.
void CShortcutPanel::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  // A size message can arrive before OnCreate has made the manager, or after TogglePin has dropped
  // it.
  if (m_pageDockManager != nullptr) m_pageDockManager->RecalcLayout();
}

void CShortcutPanel::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, 0);
}

void CShortcutPanel::SetTitleCaption(int page) {
  if (page < 0 || page >= static_cast<int>(m_pages.size())) return;
  m_titlebar.m_wndInner.SetCaption(m_pages[static_cast<size_t>(page)].caption);
}

LRESULT CShortcutPanel::OnPageNotify(WPARAM wParam, LPARAM lParam) {
  if (wParam == XTP_DPN_SHOWWINDOW) {
    auto* pane = reinterpret_cast<CXTPDockingPane*>(lParam);
    if (pane == nullptr) return 1;
    // Pane ids start at 1 and table rows at 0: pane 3 gives row 2, the watch list. Ids outside the
    // table are answered and ignored.
    const int index = pane->GetID() - 1;
    if (index < 0 || index >= static_cast<int>(m_pages.size())) return 1;
    CWnd* window = m_pages[static_cast<size_t>(index)].window;
    if (window->m_hWnd == 0) {
      const char16_t* pageClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                                      static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      window->CreateEx(0, pageClass, u"", WS_CHILD, CRect(0, 0, 0, 0), this, static_cast<UINT>(pane->GetID()));
      if (window->m_hWnd != 0) window->ShowWindow(SW_SHOW);
    }
    // The notification can come again for the same pane; a pane that already has its child is left
    // alone.
    if (window->m_hWnd != 0 && pane->GetChild() == nullptr) pane->Attach(window);
    // Row 0 is the title bar itself, whose caption is empty; showing it would blank the title.
    if (index > 0) SetTitleCaption(index);
    return 1;
  }
  if (wParam == XTP_DPN_ACTION) {
    auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
    if (action == nullptr || action->pPane == nullptr) return 1;
    const int index = action->pPane->GetID() - 1;
    // When a pane loses activation and no other takes it, the same pane is shown again, so the
    // group keeps a page in front.
    if (action->action == xtpPaneActionDeactivated && m_pageDockManager->GetActivePane() == nullptr) {
      m_pageDockManager->ShowPane(action->pPane, TRUE);
    } else if (action->action == xtpPaneActionDragging) {
      SetTitleCaption(index);
    }
    // No page pane leaves its group.
    if (action->action == xtpPaneActionDragging || action->action == xtpPaneActionFloating ||
        action->action == xtpPaneActionDocking) {
      action->bCancel = TRUE;
    }
    return 1;
  }
  return 1;
}

// Takes a row of the page table, not a pane id: index 5 shows pane 6. An index out of range, or a
// call before the inner manager exists, changes nothing.
void CShortcutPanel::SelectPage(int index) {
  if (index < 0 || m_pageDockManager == nullptr) return;
  if (index >= static_cast<int>(m_pageDockManager->GetPaneList().size())) return;
  if (index >= static_cast<int>(m_pages.size())) return;
  m_pageDockManager->ShowPane(m_pages[static_cast<size_t>(index)].paneId, TRUE);
  SetTitleCaption(index);
}

bool CShortcutPanel::SelectMainForcePage() {
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i].window != &m_mainForcePage) continue;
    if (m_pageDockManager == nullptr) return false;
    SelectPage(static_cast<int>(i));
    return true;
  }
  return false;
}

int CShortcutPanel::GetSelectedPage() const {
  if (m_pageDockManager == nullptr) return -1;
  // Starts at 1 because the title bar's pane is not a page.
  for (size_t i = 1; i < m_pages.size(); ++i) {
    CXTPDockingPane* pane = m_pageDockManager->FindPane(m_pages[i].paneId);
    if (pane != nullptr && !pane->IsClosed() && pane->IsSelected()) return static_cast<int>(i);
  }
  return -1;
}

void CShortcutPanel::ShowFlying() {
  // A running slide is left to finish, so calls during opening or closing do not restart it.
  if (m_bPinned || m_nSlideState != kSlideAtRest) return;
  CWnd* client = MdiClient();
  if (m_hWnd != 0) {
    SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    if (client != nullptr) SetParent(client);
    CRect rect;
    GetClientRect(&rect);
    // A window with some width is already open and needs no slide. One that slid shut still exists
    // with width 0 and goes on below, where CreatePanelWindow returns at once.
    if (rect.Width() > 0) return;
  }
  if (!CreatePanelWindow()) return;
  ShowWindow(SW_SHOW);
  ::SetActiveWindow(m_hWnd);
  m_nSlideState = kSlideOpening;
  const CRect area = MdiClientRect();
  // Starts at width 0. The height leaves a pixel free above and below: in a client area 600 high
  // the panel runs from 1 to 599.
  MoveWindow(0, area.top + 1, 0, area.bottom - 2);
  SetTimer(kOpeningTimer, 1);
}

void CShortcutPanel::StartClosing() {
  if (m_bPinned || m_hWnd == 0) return;
  CRect rect;
  GetClientRect(&rect);
  ClientToScreen(&rect);
  const QPoint cursor = QCursor::pos();
  // Moving onto a child window also counts as leaving the panel, so the cursor's real position
  // decides. Both sides of the test are in screen coordinates.
  if (rect.PtInRect(CPoint(cursor.x(), cursor.y()))) return;
  // This may overrule an opening slide halfway; the opening timer then finds the state changed and
  // stops itself in OnTimer.
  m_nSlideState = kSlideClosing;
  SetTimer(kClosingTimer, 1);
}

void CShortcutPanel::EndSlide(UINT_PTR timer) {
  KillTimer(timer);
  m_nSlideState = kSlideAtRest;
}

void CShortcutPanel::OnTimer(UINT_PTR id) {
  if (id != kOpeningTimer && id != kClosingTimer) {
    CStockWndBase::OnTimer(id);
    return;
  }
  if (m_bPinned) {
    // A pinned panel does not slide: the slide that ran is over.
    EndSlide(id);
    return;
  }
  // A timer whose slide has been replaced by the other one ends here without moving the window, so
  // the two never pull against each other.
  if ((id == kOpeningTimer && m_nSlideState != kSlideOpening) ||
      (id == kClosingTimer && m_nSlideState != kSlideClosing)) {
    KillTimer(id);
    return;
  }
  CRelayhub::UpdateShortcutPanelFlying(1, m_bOpen ? 1 : 0);
  const CRect area = MdiClientRect();
  CRect window;
  GetWindowRect(&window);
  const int w = window.Width();
  if (id == kOpeningTimer) {
    // The last step is cut to land exactly on the full width. From 0, ten ticks of 30 reach 300;
    // since w is read before the move, the eleventh tick sees 300 and ends the slide.
    const int step = w >= m_nFullWidth - m_nSlideStep ? m_nFullWidth - w : m_nSlideStep;
    MoveWindow(0, area.top + 1, w + step, area.bottom - 2);
    if (w >= m_nFullWidth) {
      EndSlide(kOpeningTimer);
      m_bOpen = true;
      CRelayhub::UpdateShortcutPanelOpenOrClosed(1);
      CRelayhub::UpdateShortcutPanelFlying(0, (m_bPinned || m_bOpen) ? 1 : 0);
    }
  } else {
    // The step never exceeds what is left: a panel turned back at 100 goes to 70, 40, 10 and 0,
    // and the next tick ends the slide.
    MoveWindow(0, area.top + 1, w - std::min(w, m_nSlideStep), area.bottom - 2);
    if (w < 1) {
      EndSlide(kClosingTimer);
      m_bPinned = false;
      m_bOpen = false;
      CRelayhub::UpdateShortcutPanelOpenOrClosed(0);
      CRelayhub::UpdateShortcutPanelFlying(0, 0);
    }
  }
}

bool CShortcutPanel::TogglePin() {
  // The frame places its pages again beside (or over) the frame's panes as they now stand.
  const auto placeFramesPages = [this] {
    if (auto* frame = dynamic_cast<CMDIFrameWnd*>(m_pFrame); frame != nullptr && frame->m_hWnd != 0) {
      frame->RecalcLayout();
    }
  };
  // Flipped before any layout, because the page containers ask for the pinned state in OnSize and
  // OnTimer uses it to stop a running slide.
  m_bPinned = !m_bPinned;
  if (m_bPinned) {
    if (m_pFrameDockManager != nullptr) {
      CXTPDockingPane* pane = m_pFrameDockManager->FindPane(kFramePaneId);
      // Beside the pages, under the toolbar: docked at the site's own left edge it would
      // take its width from the toolbar too, moving every button under the pointer.
      if (pane == nullptr) {
        pane = m_pFrameDockManager->CreatePane(kFramePaneId, CRect(0, 0, m_nFullWidth, 600), xtpPaneDockLeft,
                                               m_pFrameDockManager->GetClientPane());
      }
      if (pane != nullptr) {
        pane->SetOptions(xtpPaneNoCloseable | xtpPaneNoHideable | xtpPaneNoFloatable | xtpPaneNoCaption |
                         xtpPaneNoFloatableByTabDoubleClick | xtpPaneNoFloatableByCaptionDoubleClick);
        m_pFrameDockManager->ShowPane(pane, TRUE);
        // The frame attaches the panel when the pane asks for its window; a manager whose
        // owner does not gets it here.
        if (pane->GetChild() == nullptr && CreatePanelWindow()) pane->Attach(this);
        m_pFrameDockManager->RecalcLayout();
      }
    }
  } else {
    if (m_pFrameDockManager != nullptr) {
      if (CXTPDockingPane* pane = m_pFrameDockManager->FindPane(kFramePaneId)) {
        // The pane gives the panel up before it is destroyed, since the panel's window lives on in
        // the MDI client.
        if (pane->GetChild() == this) pane->Detach();
        // The pinned place goes; the frame's other panes stay where they are.
        m_pFrameDockManager->DestroyPane(pane);
        m_pFrameDockManager->RecalcLayout();
      }
    }
    // The pages take the left edge back first: the panel's place over them, and whether
    // the cursor lies in it, follow from where they now are.
    placeFramesPages();
    if (CWnd* client = MdiClient(); client != nullptr && m_hWnd != 0) {
      CRect window;
      // The width is read before the parent changes, so the panel keeps the width it had while
      // pinned.
      GetWindowRect(&window);
      SetParent(client);
      const CRect area = MdiClientRect();
      MoveWindow(0, area.top + 1, window.Width(), area.bottom - 2);
      ShowWindow(SW_SHOW);
      ::SetActiveWindow(m_hWnd);
      StartClosing();
      // Left standing under the cursor, it is the open flying panel: the cursor leaving it
      // lets it slide shut.
      if (m_nSlideState != kSlideClosing) m_bOpen = true;
    } else if (m_hWnd != 0) {
      // With no MDI client left there is nowhere to fly. The manager is dropped last, because
      // destroying the window can still send messages that use it; the next OnCreate makes a new
      // one.
      if (m_pageDockManager != nullptr) m_pageDockManager->CloseAllPanes();
      DestroyWindow();
      m_pageDockManager.reset();
    }
  }
  // When pinning, the frame's layout must wait until the pane is docked; when unpinning it has
  // already run above.
  if (m_bPinned) placeFramesPages();
  // However the pin changed (button, double-click, command), the button shows the state.
  CShortcutTitleDockButton& button = m_titlebar.m_wndInner.m_wndDockButton;
  if (button.m_hWnd != 0) button.ShowPinState(m_bPinned);
  CRelayhub::UpdateShortcutPanelOpenOrClosed(m_bPinned ? 1 : 0);
  return m_bPinned;
}

void CShortcutPanel::OnLButtonDblClk(UINT flags, CPoint point) {
  CStockWndBase::OnLButtonDblClk(flags, point);
  TogglePin();
}

void CShortcutPanel::OnMouseLeave() {
  CStockWndBase::OnMouseLeave();
  // Leaving is just a request: StartClosing ignores it while the panel is pinned or the cursor is
  // still inside.
  StartClosing();
}

LRESULT CShortcutPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnPageNotify(wParam, lParam);
  // Lets a sender ask by message for the same closing check that leaving with the mouse makes.
  if (message == WM_SHORTCUT_PANEL_START_CLOSING) {
    StartClosing();
    return 1;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}
