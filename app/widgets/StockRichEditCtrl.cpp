/*
 * Carries scroll state both ways between the hidden Qt scroll bars of the edit widget and the
 * window's SB_VERT/SB_HORZ scroll information. Create hides the widget's bars and hooks each
 * requested one, so that a change of its range or value runs PublishScrollInfo. WM_VSCROLL and
 * WM_HSCROLL go to Scroll, which moves the Qt bar; the new position then comes back through the
 * same hooks and isn't written there.
 */
#include "app/widgets/StockRichEditCtrl.h"

#include <algorithm>

#include <QScrollBar>
#include <QTextEdit>

#include "platform/qt/detail/NativeBridge.h"

namespace {

QTextEdit* EditOf(HWND hwnd) { return qobject_cast<QTextEdit*>(qtlayer::NativeWidgetOf(hwnd)); }

QScrollBar* BarOf(HWND hwnd, int bar) {
  QTextEdit* edit = EditOf(hwnd);
  if (edit == nullptr) return nullptr;
  return bar == SB_VERT ? edit->verticalScrollBar() : edit->horizontalScrollBar();
}

}  // namespace

BOOL CStockRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  m_scrollStyles = style & (WS_VSCROLL | WS_HSCROLL);
  if (!CRichEditCtrl::Create(style, rect, parent, id)) return FALSE;
  QTextEdit* edit = EditOf(m_hWnd);
  if (edit == nullptr) return TRUE;
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const HWND self = m_hWnd;
  for (const int bar : {SB_VERT, SB_HORZ}) {
    if ((m_scrollStyles & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) == 0) continue;
    QScrollBar* scroll = bar == SB_VERT ? edit->verticalScrollBar() : edit->horizontalScrollBar();
    const auto publish = [this, self, bar] {
      // The widget may still signal while the window is going, so the handle captured at creation
      // is checked before the member function uses the window.
      if (::IsWindow(self)) PublishScrollInfo(bar);
    };
    QObject::connect(scroll, &QScrollBar::rangeChanged, edit, publish);
    QObject::connect(scroll, &QScrollBar::valueChanged, edit, publish);
    PublishScrollInfo(bar);
  }
  return TRUE;
}

void CStockRichEditCtrl::PublishScrollInfo(int bar) {
  const QScrollBar* scroll = BarOf(m_hWnd, bar);
  if (scroll == nullptr) return;
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMin = scroll->minimum();
  si.nPage = static_cast<UINT>(std::max(scroll->pageStep(), 0));
  // Win32 ranges are inclusive and count the page: a Qt maximum of 300 with a page of 100 gives
  // nMax 399, whose last thumb position is 399 - 100 + 1 = 300 again.
  si.nMax = scroll->maximum() + std::max(scroll->pageStep() - 1, 0);
  si.nPos = scroll->value();
  SCROLLINFO old;
  // An unchanged state isn't set again, which spares the bar a redraw for a signal that brings
  // nothing new.
  if (GetScrollInfo(bar, &old, SIF_ALL) && old.nMin == si.nMin && old.nMax == si.nMax && old.nPage == si.nPage &&
      old.nPos == si.nPos) {
    return;
  }
  SetScrollInfo(bar, &si, TRUE);
}

void CStockRichEditCtrl::Scroll(int bar, UINT code) {
  QScrollBar* scroll = BarOf(m_hWnd, bar);
  if (scroll == nullptr) return;
  switch (code) {
    case SB_LINEUP: scroll->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: scroll->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: scroll->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The whole position, not the 16 bits of the message.
      SCROLLINFO si;
      if (GetScrollInfo(bar, &si, SIF_TRACKPOS)) scroll->setValue(si.nTrackPos);
      break;
    }
    case SB_TOP: scroll->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case SB_BOTTOM: scroll->triggerAction(QAbstractSlider::SliderToMaximum); break;
    default: break;
  }
}

LRESULT CStockRichEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VSCROLL || message == WM_HSCROLL) {
    Scroll(message == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
    return 0;
  }
  return CRichEditCtrl::WindowProc(message, wParam, lParam);
}
