// CFormulaManagerDialog ("公式管理器"): the formula library in three tab pages. The main
// frame runs it to manage the library; the chart windows run it as a picker: they set the
// process-wide settings below, run it modally and read back the chosen formula.
//
// The settings (process-wide, UI thread only):
// - FormulaManagerOrigin, the picker mode: 0 management (opened by the main frame),
//   1 a chart window adds an indicator window, 2 a chart window changes its indicator;
// - FormulaRunTargetKind, the chart restriction: 0 sub-chart formulas only, 1 main-chart
//   formulas only, 2 none;
// - FormulaRunChosenId: the chosen formula id, -1 none.
// Openers set the chosen id -1, the mode and the restriction before the run, read the chosen
// id after it and reset the three to -1, 0 and 2.
//
// Three pages: "所有公式" (the whole library with its management command bar),
// "常用技术指标" and "用户技术指标". A double click on a formula in any page chooses it
// (RunFormulaById): opened by a chart window, the dialog then closes with IDOK; opened by the
// main frame, the formula is applied to the current chart.
#pragma once

#include "app/formula_ui/FormulaTreeCtrl.h"
#include "app/shell/base/SheetTabCtrl.h"
#include "app/widgets/DialogBases.h"
#include "common/XString.h"
#include "platform/core/MessageBox.h"

class CFormulaManagerDialog;

extern int FormulaRunTargetKind;
extern int FormulaRunChosenId;
extern int FormulaManagerOrigin;
// The open manager, null when none; set while its window exists.
extern CFormulaManagerDialog* ActiveFormulaManagerDialog;

// The run rules of a formula chosen in the library (a technical indicator, no explain-text
// functions, the restriction, the current period), each refusal a message box. A permitted
// formula becomes the chosen id; opened by a chart window, the open manager closes with
// IDOK; opened by the main frame, the main window gets WM_COMMAND with the id. True when the
// formula was chosen.
bool RunFormulaById(int id);

class CFormulaManagerDialog : public CStockDialogBase {
 public:
  enum { IDC_TABS = 911, IDC_FRAME = 99, IDC_COMMON_TREE = 98, IDC_USER_TREE = 97 };
  enum { kPageAll = 0, kPageCommon = 1, kPageUser = 2 };

  CFormulaManagerDialog();
  ~CFormulaManagerDialog() override;

  bool m_bRunning = false;  // set by the opener before the modal run, cleared on destruction
  CFormulaTreeManagerFrame m_frame;  // page "所有公式": the whole library and its command bar
  const CFormulaTreeManagerFrame& GetFrame() const { return m_frame; }
  CFormulaTreeCtrl m_treeCommon;     // page "常用技术指标"
  CFormulaTreeCtrl m_treeUser;       // page "用户技术指标"
  CVisualStudio2005TabCtrl m_tabs;
  const CVisualStudio2005TabCtrl& GetTabs() const { return m_tabs; }

  using CStockDialogBase::DoModal;
  // Modal, captioned "公式管理器", 480 x 580; IDOK when a formula was chosen, else IDCANCEL.
  int DoModal(CWnd* parent = nullptr);

  // The close handler: ends the run with IDCANCEL.
  void OnCancel();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  // Every resize shows the page of the opener again: the library for the main frame, the
  // indicators in common use for a chart window.
  void OnSize(UINT type, int cx, int cy) override;
};
