/*
 * Gives two ways to change the docking layout of the current page: a designer, where window kinds
 * are dragged from a list onto the page, and an editor for the layout's XML text. In the designer
 * a button press makes a closed pane for the kind, and moving out of the list floats it and hands
 * it to the docking manager's own drag; closing the dialog stores the resulting layout. The
 * designer and its list hold the page as a pointer together with its window handle, and check the
 * pair before using it. Both dialogs hide the window that opened them and show it again on close.
 */
#include "app/shell/pages/LayoutDesigner.h"

#include <vector>

#include "app/drawing/GdiText.h"
#include "app/shell/startup/AdvApp.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/docking/Docking.h"
#include "platform/qt/report/ReportColumn.h"
#include "platform/qt/report/ReportPaintManager.h"
#include "platform/qt/report/ReportRecord.h"
#include "platform/qt/report/ReportRow.h"
#include "store/market/MarketMemoryDb.h"
#include "store/setting/SystemSetting.h"

namespace {

constexpr UINT kListId = 100;
constexpr UINT kEditId = 99;
constexpr COLORREF kEditorBackground = RGB(240, 240, 240);
// Serves both as the size a pane is created with and as the size it floats at under the pointer.
constexpr CSize kNewPaneSize(200, 120);
// While designing, panes may be docked by dragging (0x20 clear).
constexpr DWORD kDesignPaneOptions = 0x4C6;
constexpr const char16_t* kBadScriptText =
    u"布局脚本格式错误，不是有效的页面布局，不能保存。\r\n是否放弃修改并关闭脚本编辑窗口?";

// Layouts are stored per page and per this answer, so a page can have one layout for indexes and
// another for other stocks.
bool SelectedStockIsIndex() { return CMarketMemoryDb::IsBelongZS(CDataCacheEngine::GetSelectedStockID()); }

// The page window of the current page of the live K-line frame; null when there is none.
CTemplatePageManagerFrame* CurrentPageWindow() {
  CTemplateManagerFrame* frame = CTemplateManagerFrame::GetLiveFrame();
  if (frame == nullptr) return nullptr;
  return frame->FindPageWindow(CStockSystemSettingMemoryDb::GetCurPageID());
}

// The handle is kept while a dialog is open and its window may go in the meantime, hence the check
// before use.
void ShowManagerWindow(HWND manager, bool show) {
  if (manager == 0 || !::IsWindow(manager)) return;
  if (CWnd* wnd = CWnd::FromHandle(manager)) wnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

// ---------------------------------------------------------------- the drag tip

CLayoutEditTransparentTip::CLayoutEditTransparentTip() {
  m_bVertical = true;
  // The text needs a colour other than black, which is see-through in this window.
  m_crText = RGB(255, 0, 0);
}

void CLayoutEditTransparentTip::OnDrawForeground(CDC*, const CRect&) {}

// Black is the colour key: the background is see-through.
void CLayoutEditTransparentTip::OnDrawBackground(CDC* dc, const CRect& rect) { dc->FillSolidRect(rect, RGB(0, 0, 0)); }

// ---------------------------------------------------------------- the list of window kinds

BOOL CCtrlNameListCtrl::CreateList(CWnd* parent) {
  // Created with an empty rectangle; the designer's OnSize gives the list its real size.
  if (!CreateEx(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, nullptr, u"XTPReport", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                parent, kListId)) {
    return FALSE;
  }
  ShowWindow(SW_SHOW);
  return TRUE;
}

int CCtrlNameListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CXTPReportControl::OnCreate(createStruct) == -1) return -1;
  CRelayhub::InstallMouseHook();
  if (GetColumns()->GetCount() > 0) return 0;
  auto* column = new CXTPReportColumn(0, u"功能窗口列表", 50, TRUE, XTP_REPORT_NOICON, TRUE, TRUE);
  column->SetHeaderAlignment(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  column->SetAlignment(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  AddColumn(column);
  std::vector<CXStringT> kinds;
  GetWndTypeDescriptions(kinds);
  // The row's text is also its key: OnLButtonDown reads it back and looks up the kind's tab names
  // with it.
  for (const CXStringT& kind : kinds) {
    auto* record = new CXTPReportRecord();
    record->AddItem(new CXTPReportRecordItemText(kind.c_str()));
    AddRecord(record);
  }
  Populate();
  // A COLORREF keeps blue in its high byte, so this is blue, not red.
  GetPaintManager()->m_clrWindowText = 0xFF0000;
  RedrawControl();
  // The button may be released outside the list, where OnLButtonUp is not called; WindowProc ends
  // the drag on this message instead.
  CRelayhub::RegisterMsg(m_hWnd, SMT_MouseLButtonUp);
  return 0;
}

void CCtrlNameListCtrl::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_MouseLButtonUp);
  CRelayhub::UnInstallMouseHook();
  // A drag cut short by the destruction has not been through EndDrag, so the button-up hook it
  // switched on is switched off here.
  if (m_bDragging) CRelayhub::EnableHookMouseLButtonUp(false);
  m_bDragging = false;
  if (m_tip.m_hWnd != 0) m_tip.DestroyWindow();
  CXTPReportControl::OnDestroy();
}

// The page may have been destroyed with its pointer left behind, so the saved handle is tested
// first and the pointer is read only if that handle still names a window.
bool CCtrlNameListCtrl::TargetPageAlive() const {
  return m_pTargetPage != nullptr && m_hWndTargetPage != 0 && ::IsWindow(m_hWndTargetPage) &&
         m_pTargetPage->m_hWnd == m_hWndTargetPage;
}

int CCtrlNameListCtrl::LowestFreePaneId(const CXTPDockingPaneManager& manager) {
  return LowestFreePaneId([&manager](int id) { return manager.FindPane(id) != nullptr; });
}

// Fills gaps first: with 1, 2 and 4 in use the result is 3. When every id up to and including
// kMaxDesignedPaneId is taken it is -1, and CreateKindPane then makes no pane.
int CCtrlNameListCtrl::LowestFreePaneId(const std::function<bool(int)>& used) {
  for (int id = 1; id <= kMaxDesignedPaneId; ++id) {
    if (!used(id)) return id;
  }
  return -1;
}

// Uses m_pTargetPage unchecked: the caller must have asked TargetPageAlive first.
CXTPDockingPane* CCtrlNameListCtrl::CreateKindPane(const CXStringT& description, const CXStringT& names) {
  if (description.empty() || names.empty()) return nullptr;
  CPageDynamicDockingManager& manager = m_pTargetPage->m_manager;
  const int id = LowestFreePaneId(manager);
  if (id < 0) return nullptr;
  CXTPDockingPane* pane = manager.CreatePane(id, CRect(CPoint(0, 0), kNewPaneSize), xtpPaneDockLeft, nullptr);
  if (pane == nullptr) return nullptr;
  // The title carries the kind on its first line and the tab names after the line break.
  pane->SetTitle(description + u"\n" + names);
  // Closed at once, so that it does not appear docked at the left; the manager keeps it until
  // FloatAndDrag brings it out.
  manager.ClosePane(pane);
  return pane;
}

void CCtrlNameListCtrl::OnLButtonDown(UINT flags, CPoint point) {
  CXTPReportControl::OnLButtonDown(flags, point);
  CXTPReportRow* row = HitTest(point);
  if (row == nullptr || row->GetRecord() == nullptr) return;
  auto* item = dynamic_cast<CXTPReportRecordItemText*>(row->GetRecord()->GetItem(0));
  if (item == nullptr) return;
  // A kind without tab names, or a page without room for another pane: no drag.
  const CXStringT description = item->GetValue();
  if (!TargetPageAlive()) return;
  CXTPDockingPane* pane = CreateKindPane(description, GetWndTypeNames(description));
  if (pane == nullptr) return;
  m_strDragKind = description;
  m_pDragPane = pane;
  m_bDragging = true;
  m_tip.m_strText = description;
  // A tip left from an earlier drag still shows the old text; on the first drag there is no window
  // yet and MoveTip makes it.
  if (m_tip.m_hWnd != 0) m_tip.InvalidateWindow();
  CRelayhub::EnableHookMouseLButtonUp(true);
}

// Makes the tip's window on first use, then fits it to the text and puts it at the pointer. The
// position is in screen coordinates, as the tip is a pop-up.
void CCtrlNameListCtrl::MoveTip(CPoint screen) {
  if (m_tip.m_hWnd == 0) {
    CWnd* main = AfxGetMainWnd();
    if (!m_tip.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_POPUP, CRect(0, 0, 0, 0), main, 0)) return;
    m_tip.SetColorKeyTransparent();
  }
  CSize size;
  {
    // The inner block ends the device context before the window is resized; the old font goes back
    // in first, because a font must not stay selected in a context that is given up.
    CClientDC dc(&m_tip);
    CFont* old = dc.SelectObject(&m_tip.m_font);
    size = MeasureVerticalText(&dc, m_tip.m_strText);
    dc.SelectObject(old);
  }
  // Shown without activation, so that the tip does not take the focus away during the drag.
  m_tip.SetWindowPos(nullptr, screen.x, screen.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
  m_tip.InvalidateWindow();
}

void CCtrlNameListCtrl::OnMouseMove(UINT flags, CPoint point) {
  CXTPReportControl::OnMouseMove(flags, point);
  if (!m_bDragging) return;
  ::SetCursor(::LoadCursor(nullptr, IDC_NO));
  CPoint screen = point;
  ClientToScreen(&screen);
  MoveTip(screen);
  CRect client;
  GetClientRect(&client);
  // Inside the list only the tip follows the pointer; the pane is floated once the pointer has
  // left the list.
  if (client.PtInRect(point)) return;
  if (!TargetPageAlive()) return;
  CPoint pagePoint = screen;
  m_pTargetPage->ScreenToClient(&pagePoint);
  FloatAndDrag(pagePoint);
}

// Floats the pane with its top left corner at the pointer, then starts the manager's drag. With
// the pointer at screen position (500, 300) the frame covers (500, 300) to (700, 420).
void CCtrlNameListCtrl::FloatAndDrag(CPoint pagePoint) {
  CPageDynamicDockingManager& manager = m_pTargetPage->m_manager;
  if (m_pDragPane == nullptr || manager.FindPane(m_pDragPane->GetID()) != m_pDragPane) return;
  // A pointer left of or above the page, say at (-5, 40), floats nothing; the drag stays on and
  // the next move tries again.
  if (manager.GetTopContainer() == nullptr || pagePoint.x <= 0 || pagePoint.y <= 0) return;
  CPoint screen = pagePoint;
  m_pTargetPage->ClientToScreen(&screen);
  CRect rect(screen, kNewPaneSize);
  CXTPDockingPaneMiniWnd* frame = manager.FloatPane(m_pDragPane, rect);
  if (frame == nullptr) return;
  // Only raises the frame: the zeros for place and size are ignored because of the two flags.
  if (CWnd* floating = frame->GetFrameWnd()) floating->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  CWnd* surface = manager.GetSurface();
  if (surface == nullptr) return;
  CPoint start = screen;
  surface->ScreenToClient(&start);
  // The drag's loop ends with the button's release, which the list then no longer sees.
  CXTPDockingPane* pane = m_pDragPane;
  // Clearing the drag state first also keeps later mouse moves from floating the pane a second
  // time.
  EndDrag();
  manager.DragPane(pane, start);
}

// May run twice for one release, from OnLButtonUp and from the hook's message; the flag sees to it
// that the hook is switched off only once.
void CCtrlNameListCtrl::EndDrag() {
  if (m_bDragging) CRelayhub::EnableHookMouseLButtonUp(false);
  m_bDragging = false;
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  if (m_tip.m_hWnd != 0) m_tip.ShowWindow(SW_HIDE);
  UpdateWindow();
}

void CCtrlNameListCtrl::OnLButtonUp(UINT flags, CPoint point) {
  CXTPReportControl::OnLButtonUp(flags, point);
  EndDrag();
}

LRESULT CCtrlNameListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_MouseLButtonUp)) {
    if (m_bDragging) EndDrag();
    return 0;
  }
  return CXTPReportControl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the designer

CLayoutEditDialog::CLayoutEditDialog() {
  m_crBackground = kEditorBackground;
  m_bCenter = false;
}

bool CLayoutEditDialog::TargetPageAlive() const {
  return m_pTargetPage != nullptr && m_hWndTargetPage != 0 && ::IsWindow(m_hWndTargetPage) &&
         m_pTargetPage->m_hWnd == m_hWndTargetPage;
}

// Returning -1 cancels the creation, as when there is no current page to design.
int CLayoutEditDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  CTemplatePageManagerFrame* page = CurrentPageWindow();
  if (page == nullptr) return -1;
  if (!m_pList) m_pList = std::make_shared<CCtrlNameListCtrl>();
  if (m_pList->m_hWnd == 0 && !m_pList->CreateList(this)) return -1;
  m_pTargetPage = page;
  m_hWndTargetPage = page->m_hWnd;
  m_pList->m_pTargetPage = page;
  m_pList->m_hWndTargetPage = page->m_hWnd;
  // The target has to be set before this call, since SetDesignMode does nothing without a live
  // page.
  SetDesignMode(true);
  m_hWndManager = createStruct != nullptr ? createStruct->hwndParent : 0;
  // Hidden last: each failure above returns while the manager window is still visible.
  ShowManagerWindow(m_hWndManager, false);
  return 0;
}

void CLayoutEditDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  // A size can arrive before the list exists or after it has been dropped.
  if (m_pList && m_pList->m_hWnd != 0) m_pList->MoveWindow(0, 0, cx, cy);
}

// Switches the captions and the default pane options together; the new layout pass and redraw
// bring the change to panes already on show.
void CLayoutEditDialog::SetDesignMode(bool on) {
  if (!TargetPageAlive()) return;
  CPageDynamicDockingManager& manager = m_pTargetPage->m_manager;
  manager.GetPaintManager()->m_bShowCaption = on;
  manager.SetDefaultPaneOptions(on ? kDesignPaneOptions : CPageDynamicDockingManager::kPagePaneOptions);
  manager.RecalcLayout();
  manager.RedrawPanes();
}

void CLayoutEditDialog::OnClose() {
  if (TargetPageAlive()) {
    // Done before the layout is read, so that the stored text includes what this call changes.
    m_pTargetPage->ShowAllPanesAndDropEmpty();
    const bool index = SelectedStockIsIndex();
    const int pageId = m_pTargetPage->GetPageId();
    const CXStringT layout = m_pTargetPage->GetLayoutXml();
    // An unchanged layout is not written again.
    if (layout != CStockTemplateMemoryDb::GetLayoutString(pageId, index)) {
      CStockTemplateMemoryDb::SetLayoutString(pageId, index, layout);
    }
    SetDesignMode(false);
  }
  ShowManagerWindow(m_hWndManager, true);
  if (m_pList) {
    if (m_pList->m_hWnd != 0) m_pList->DestroyWindow();
    m_pList.reset();
  }
  // With the target cleared, the OnDestroy that follows does not switch design mode off a second
  // time.
  m_pTargetPage = nullptr;
  m_hWndTargetPage = 0;
  CStockDialogBase::OnClose();
}

// Stores no layout: that happens in OnClose alone.
void CLayoutEditDialog::OnDestroy() {
  // Destroyed without a close (its owner went): the page leaves design mode all the same.
  if (m_pTargetPage != nullptr) SetDesignMode(false);
  m_pTargetPage = nullptr;
  m_hWndTargetPage = 0;
  m_pList.reset();
  CStockDialogBase::OnDestroy();
}

// ---------------------------------------------------------------- the script editor

CLayoutScriptEditDialog::CLayoutScriptEditDialog() { m_crBackground = kEditorBackground; }

int CLayoutScriptEditDialog::OnCreate(LPCREATESTRUCT createStruct) {
  // The template and the page must be set before the dialog is created; without them it does not
  // open.
  if (!m_template || !m_page) return -1;
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  if (!m_edit.Create(style, CRect(0, 0, 0, 0), this, kEditId)) return -1;
  CHARFORMAT format;
  // The mask names the fields that count. Bold is in the mask but not in the effects, which turns
  // it off; the height is in twentieths of a point, so 160 is 8 points.
  format.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD;
  format.dwEffects = 0;
  format.yHeight = 160;
  format.crTextColor = RGB(0, 139, 211);
  const char16_t face[] = u"宋体";
  // The copy includes the closing zero of the array, which ends the face name.
  std::copy(std::begin(face), std::end(face), format.szFaceName);
  m_edit.SetDefaultCharFormat(format);
  m_edit.SetWindowText(CStockTemplateMemoryDb::GetLayoutString(m_page->_Id, SelectedStockIsIndex()).c_str());
  // Reads the text back from the control, so that OnClose compares two texts that have both been
  // through it.
  m_edit.GetWindowText(m_strShown);
  m_edit.SetReadOnly(FALSE);
  m_edit.ShowWindow(SW_SHOW);
  // No device and a line width of 0 make a rich edit control wrap its lines at the window's edge.
  m_edit.SetTargetDevice(nullptr, 0);
  // The edit exists by now, so the size message this causes lets OnSize fit it to the dialog.
  SetWindowPos(nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_hWndManager = createStruct != nullptr ? createStruct->hwndParent : 0;
  ShowManagerWindow(m_hWndManager, false);
  return 0;
}

void CLayoutScriptEditDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  if (m_edit.m_hWnd != 0) m_edit.MoveWindow(0, 0, cx, cy, TRUE);
}

// Unchanged text closes at once. For a changed valid text, Yes stores and applies it and No drops
// it; for an invalid one, Yes drops it and No returns to the editor.
void CLayoutScriptEditDialog::OnClose() {
  if (m_template && m_page && m_edit.m_hWnd != 0) {
    const bool index = SelectedStockIsIndex();
    CXStringT edited;
    m_edit.GetWindowText(edited);
    // The editor may give line ends back its own way: untouched text is no change.
    if (edited != m_strShown && edited != CStockTemplateMemoryDb::GetLayoutString(m_page->_Id, index)) {
      // A text that is no layout is never stored: it would leave the page empty. An empty
      // text is the page without a layout of its own.
      const bool layout =
          edited.empty() || CXTPDockingPaneManager::IsLayoutXml(edited, kLayoutRootName, kLayoutSectionName);
      CXStringT question;
      question.Format(u"布局脚本已经被改变，是否切换到[模板:%s] : <页面:%s>，保存并立即执行新的脚本?",
                      m_template->_Name.c_str(), m_page->_Name.c_str());
      if (!layout) {
        // Not Yes: the editor stays open with the text for correcting.
        if (AfxMessageBox(kBadScriptText, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2) != IDYES) return;
      } else if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Stored before the switches, which are passed no text themselves. The first goes to the
        // page now on show, which need not be the edited one; the second takes the frame to the
        // edited template and page.
        CStockTemplateMemoryDb::SetLayoutString(m_page->_Id, index, edited);
        if (CTemplatePageManagerFrame* page = CurrentPageWindow()) page->SwitchLayoutByStockKind();
        if (CTemplateManagerFrame* frame = CTemplateManagerFrame::GetLiveFrame()) {
          frame->SwitchTemplateAndPage(TemplateCommandOf(m_template->_Id), PageCommandOf(m_page->_Id));
        }
      }
    }
  }
  // Not reached when the user goes back to correct the text: the editor is then still open and the
  // manager stays hidden.
  ShowManagerWindow(m_hWndManager, true);
  CStockDialogBase::OnClose();
}
