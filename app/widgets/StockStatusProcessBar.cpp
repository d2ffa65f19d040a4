/*
 * Runs a progress bar in a window class of its own, styled once in OnCreate and framed after each
 * base drawing. A double click asks for confirmation and then sends the main window the stop
 * message, returning when that window has handled it.
 */
#include "app/widgets/StockStatusProcessBar.h"

#include "platform/core/MessageBox.h"
#include "platform/qt/window/WinApp.h"

namespace {

const char16_t* StatusBarClass() {
  // The background brush lives as long as the class, the whole process.
  static CBrush* brush = [] {
    auto* b = new CBrush;
    b->CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    return b;
  }();
  return AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                             brush->m_hObject);
}

}  // namespace

BOOL CStockStatusProcessBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, StatusBarClass(), u"", style | WS_CHILD, rect, parent, id);
}

int CStockStatusProcessBar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CProgressCtrlX::OnCreate(createStruct) == -1) return -1;
  SetBkColor(0);
  // COLORREF holds blue in the high byte, so 0xFF0000 is blue.
  SetGradientColors({0xFF0000, 0x808080, 0xFF0000});
  SetTextColor(0xFF0000, 0xB4B4B4);
  ModifyBarStyle(PBS_TEXTMASK, PBS_SHOW_PERCENT);
  SetTextFormat(u"%d%%");
  SetTooltipFormat(u"鼠标双击进度条,可以终止正在进行中的任务!", PBS_SHOW_TEXTONLY);
  return 0;
}

void CStockStatusProcessBar::Draw(CDC* dc, const CRect& rect, BOOL buffered) {
  CProgressCtrlX::Draw(dc, rect, buffered);
  dc->Draw3dRect(&rect, 0, 0xFFFFFF);
}

void CStockStatusProcessBar::OnLButtonDblClk(UINT flags, CPoint point) {
  CProgressCtrlX::OnLButtonDblClk(flags, point);
  CWinApp* app = AfxGetApp();
  const char16_t* caption = app != nullptr ? app->m_strAppName.c_str() : u"";
  if (::MessageBox(m_hWnd, u"是否停止搜股？", caption, MB_OKCANCEL) != IDOK) return;
  // The application may have gone on without a main window: nothing to stop then.
  app = AfxGetApp();
  // The question runs a message loop of its own, in which the bar may be destroyed; from here on
  // no member of this object is used, the message number being a static constant.
  if (app != nullptr && app->m_pMainWnd != nullptr && ::IsWindow(app->m_pMainWnd->m_hWnd)) {
    ::SendMessage(app->m_pMainWnd->m_hWnd, kStopSearchMessage, 0, 0);
  }
}
