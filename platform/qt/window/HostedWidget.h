// A Qt widget that code outside the layer makes (a browser view, a chart view) shown over
// the client area of one of the layer's windows, as an ActiveX control fills its site.
//
// The widget becomes a child of the window's Qt side, covers its client area and follows
// its size. Keys typed into the widget, or into any widget inside it, first go through the
// PreTranslateMessage walk from the window as WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* with Alt),
// as a Windows message loop gives an embedded control's keys to its ancestors first: a key
// the walk takes never reaches the widget; every other key the widget handles itself, and
// what it leaves unhandled goes no further. Focus that enters the widget makes the window
// the layer's focus window, and SetFocus on the window focuses the widget.
//
// Ownership: the window's Qt side owns the widget from then on; it goes with the window.
// UI thread only.
#pragma once

#include "platform/qt/window/Wnd.h"
#include "platform_qt_export.h"

class QWidget;

// Puts `widget` over the client area of the live window `wnd`. False (and the widget
// deleted) when the window is not live.
PLATFORM_QT_EXPORT BOOL HostQtWidget(CWnd& wnd, QWidget* widget);
