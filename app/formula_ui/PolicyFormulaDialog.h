// CDialogPolicyFormula ("选择指标", dialog 152): edits one condition of a strategy. The user
// picks a formula in the picker tree, adjusts its parameters in the parameter form, picks
// the period and, by the formula's kind, an output line, an operator and one or two further
// operands (technical indicators) or the trade signal (trading systems). The caller sets
// m_pCondition and runs the dialog modally; creation fails without a condition. On OK the
// condition holds the formula, parameters, period, operator, operands and signal; what the
// live changes wrote stays in it after Cancel (the strategy editor restores its own copy).
// Run it through CSpecialControlWndBase<CDialogPolicyFormula>. UI thread only.
#pragma once

#include <memory>

#include "app/formula_ui/FormulaPickerTree.h"
#include "app/formula_ui/ScrollWnd.h"
#include "platform/qt/dialogs/Dialog.h"
#include "store/formulalib/FormulaRecord.h"
#include "store/policy/PolicyRecord.h"

class CDialogPolicyFormula : public CDialog {
 public:
  enum {
    IDD = 152,
    IDC_TREE = 281,
    IDC_USAGE = 284,
    IDC_EDIT_FORMULA = 286,
    IDC_PERIOD = 287,
    IDC_OUTPUT = 289,
    IDC_OPERATOR = 290,
    IDC_SECOND = 292,
    IDC_THIRD = 293,
    IDC_PARAM_GROUP = 294,
    IDC_THIRD_LABEL = 303,
    IDC_BETWEEN_LABEL = 304,
    IDC_OUTPUT_LABEL = 305,
    IDC_CONDITION_LABEL = 306,
    IDC_FORM = 99,
  };
  enum { kSignalBuy = 1, kSignalSell = 3 };

  CDialogPolicyFormula();
  ~CDialogPolicyFormula() override;

  tag_SEARCH_FORMULA_STRUCT* m_pCondition = nullptr;  // not owned
  CPolicyFormulaTreeCtrl m_tree;
  CComboBox m_period;
  CComboBox m_output;
  CComboBox m_operator;
  CComboBox m_second;
  CComboBox m_third;
  CScrollWnd m_form;
  // The copy of the picked formula that the parameter form edits.
  std::unique_ptr<tag_STOCK_FORMULALIBRARY_STRUCT> m_formula;

  void OnOK() override;
  // Shows the third operand and its labels for operators 5 to 7, hides them otherwise.
  void ApplyOperatorRule(int op);
  void OnOperatorChanged();
  void OnPeriodChanged();
  // A selection change of 289, 292 or 293 (index 0, 1, 2), or typing in 292, 293.
  void OnOperandChanged(int operand, bool typed);

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
