// The MessageBox presenter of a GUI program (CWinApp installs it).
//
// On the UI thread a box is a modal Qt dialog with the Windows buttons, icon and default
// button; Escape and the close box answer Cancel (or OK for a lone OK button) and do
// nothing on a box without either, as in Windows. From any other thread the caller is
// never blocked on a dialog: the box is shown on the UI thread without modality and the
// call answers the box's default button at once.
#pragma once

#include "platform/core/MessageBox.h"
#include "platform_qt_export.h"

// The presenter for a UI thread (a thread that runs Qt's event loop).
PLATFORM_QT_EXPORT MessageBoxPresenter MakeQtMessageBoxPresenter(DWORD uiThreadId);
