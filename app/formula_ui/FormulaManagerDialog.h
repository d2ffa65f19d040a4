// CFormulaManagerDialog ("公式管理器"): the formula library shown as a tree of its directories
// and formulas. The chart windows run it as a picker: they set the process-wide settings
// below, run it modally and read back the chosen formula.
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
// In picker mode the tree holds the technical indicators that pass the restriction; a
// double click on one, or OK with one selected, chooses it (RunFormulaById) and closes the
// dialog with IDOK. Cancel leaves the chosen id as it was. In management mode the tree
// lists the whole library; nothing is edited here.
#pragma once

#include "app/widgets/DialogBases.h"
#include "common/XString.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/Button.h"
#include "platform/qt/Controls.h"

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
  enum { IDC_FORMULA_TREE = 98, IDC_OK_BUTTON = 9000, IDC_CANCEL_BUTTON = 9001 };

  CFormulaManagerDialog();
  ~CFormulaManagerDialog() override;

  bool m_bRunning = false;  // set by the opener before the modal run, cleared on destruction
  CAutoFont m_font;
  CTreeCtrl m_tree;
  CButton m_btnOK;
  CButton m_btnCancel;

  using CStockDialogBase::DoModal;
  // Modal, captioned "公式管理器", 480 x 580; IDOK when a formula was chosen, else IDCANCEL.
  int DoModal(CWnd* parent = nullptr);

  // Refills the tree from the library under the current settings.
  void FillTree();
  // The formula id of the selected tree item; -1 when none or a directory is selected.
  int GetSelectedFormulaID() const;
  // Selects the item of a formula id; false when the tree does not show it.
  bool SelectFormula(int id);

  // OK chooses the selected formula (nothing without one); Cancel ends with IDCANCEL.
  void OnOK();
  void OnCancel();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
