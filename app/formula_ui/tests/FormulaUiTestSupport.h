// What the formula dialog tests share: a modal run of a program dialog with a script in its
// loop, a button press as its parent gets it, and a window's text.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "app/widgets/DialogBases.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace formula_ui_test {

// Runs a modal run of a CStockDialogBase dialog with `script` inside its loop; a dialog
// left open is ended after five seconds so that the test fails instead of hanging.
inline int RunStockDialog(CStockDialogBase& dialog, const std::function<int()>& run,
                          const std::function<void()>& script) {
  QObject scope;
  std::function<void()> start = [&] {
    if (dialog.m_hWnd == 0 || !dialog.IsWindowVisible()) {
      QTimer::singleShot(0, &scope, start);
      return;
    }
    script();
  };
  QTimer::singleShot(0, &scope, start);
  QTimer::singleShot(5000, &scope, [&] {
    dialog.m_nResult = vt::test::kAbandonedDialog;
    dialog.EndModalDialog();
  });
  return run();
}

// Clicks a push button of a dialog through the notification its parent would get.
inline void Press(CWnd& dialog, UINT id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

inline CXStringT Text(CWnd* wnd) {
  CXStringT text;
  if (wnd != nullptr) wnd->GetWindowText(text);
  return text;
}

}  // namespace formula_ui_test
