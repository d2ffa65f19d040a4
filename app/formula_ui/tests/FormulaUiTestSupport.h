// What the formula dialog tests share: a modal run of a program dialog with a script in its
// loop, a button press as its parent gets it, and a window's text.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "app/widgets/DialogBases.h"
#include "formula/compiler/Reckoner.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/frame/MemoryDb.h"
#include "testsupport/TestSupport.h"

namespace formula_ui_test {

// The storage core started in the test's program folder, with a library of the built-in
// indicators in memory and in its table; false when the core does not start.
inline bool StartLibraryWithBuiltIns() {
  vt::test::QtApp();
  std::filesystem::create_directories(vt::test::HomeDir() + "/Data");
  if (!DatavaultStart()) return false;
  CFormulaLibraryMemoryDb::Clear();
  for (int id : CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile)) {
    CStockDbFormula::AddRecord(CFormulaLibraryMemoryDb::GetRecordByID(id));
  }
  return CFormulaLibraryMemoryDb::GetIDByName(u"MACD") != -1;
}

// The number of built-in (system) formulas the library holds.
inline int BuiltInCount() {
  FormulaPtrVector all;
  CFormulaLibraryMemoryDb::GetAll(all);
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](FormulaRecordPtr r) {
    return !r->_IsDirectory && r->_IsSystem;
  }));
}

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

template <class T>
void PollForWindow(std::function<void(T&)> act, std::chrono::steady_clock::time_point deadline) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* wnd = dynamic_cast<T*>(qtlayer::WndOfWidget(widget));
    if (wnd != nullptr && widget->isVisible()) {
      act(*wnd);
      return;
    }
  }
  if (std::chrono::steady_clock::now() < deadline) {
    QTimer::singleShot(1, [act, deadline] { PollForWindow<T>(act, deadline); });
  }
}

// Runs `act` on the first shown top-level window of class T, from the event loop, so that
// a modal run which the test starts next meets it; gives up after five seconds.
template <class T>
void WhenShown(std::function<void(T&)> act) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  QTimer::singleShot(0, [act, deadline] { PollForWindow<T>(act, deadline); });
}

}  // namespace formula_ui_test
