// CFormulaEditorDialog ("公式编辑器", dialog 385): the modal editor of one formula of the
// library: name (upper case as typed), description, chart kind (sub-chart or main-chart
// overlay), the periods it may run in (a check combo box), its source in the syntax
// editor, its parameter text (参数精灵) and usage notes (用法注释). 插入函数 puts a built-in
// function's name at the source's caret; 智能排版 re-formats the source as one undoable
// edit; 编译公式 compiles the source and writes the outcome into the output box; 确认
// compiles it again and, when it compiles, stores the formula with its compiled form in
// the library and its table and tells every window that it changed, then ends with IDOK.
// A refusal leaves the dialog open. Enter in a field stores nothing and ends nothing.
//
// The caller sets the parent directory id and the formula id (-1 for a new formula) before
// DoModal; after IDOK the formula id holds the stored id. An existing formula saved under a
// changed name is renamed in place, keeping its id; for a built-in indicator the user is
// asked first whether to save a new formula under the name instead. Run it through
// CSpecialControlWndBase<CFormulaEditorDialog>. UI thread only.
//
// A password-protected formula keeps its source enciphered with the password; the record's
// digest (MD5 of the plain source's first n bytes as UTF-16LE, n its length in UTF-16 units)
// proves the password when the formula is opened again. The password is kept nowhere: the
// dialog's copies of it are overwritten once used, and the two password fields when the
// dialog closes.
#pragma once

#include "app/formula_ui/FormulaHelperDialog.h"
#include "app/formula_ui/InputParameterDialog.h"
#include "app/formula_ui/StockSyntaxEditCtrl.h"
#include "app/widgets/CheckComboBox.h"
#include "app/widgets/SimpleEditCtrl.h"
#include "common/XString.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/dialogs/Dialog.h"
#include "store/formulalib/FormulaRecord.h"

class CFormulaEditorDialog : public CDialog {
 public:
  enum {
    IDD = 385,
    IDC_NAME = 259,
    IDC_DESCRIPTION = 233,
    IDC_PERIODS = 386,
    IDC_SUB_CHART = 388,
    IDC_MAIN_CHART = 389,
    IDC_ENCRYPT = 390,
    IDC_PASSWORD = 391,
    IDC_PASSWORD_AGAIN = 392,
    IDC_CONFIRM = 240,
    IDC_CANCEL_BUTTON = 243,
    IDC_USAGE_NOTES = 238,
    IDC_INSERT_FUNCTION = 242,
    IDC_COMPILE = 384,
    IDC_PARAMETER_WIZARD = 387,
    IDC_SMART_COMPOSING = 393,
    IDC_SOURCE = 99,
    IDC_OUTPUT = 100,
  };

  CFormulaEditorDialog();
  ~CFormulaEditorDialog() override;

  CCheckComboBox m_comboPeriods;  // the 13 periods; an item's data is its check state
  CXStringT m_strParameters;      // the parameter form text
  CXStringT m_strUsage;           // the usage notes
  CStockSyntaxEditCtrl m_editSource;  // id 99
  CSimpleEditCtrl m_editOutput;       // id 100, read-only
  CSpecialControlWndBase<CInputParameterDialog> m_wizard;
  CSpecialControlWndBase<CFormulaHelperDialog> m_helper;
  int m_nParentID = -1;
  int m_nFormulaID = -1;
  const tag_STOCK_FORMULALIBRARY_STRUCT* m_pRecord = nullptr;

  // The source as CR LF separated lines.
  CXStringT GetSourceText();
  // Whether period item i (KLINE_TYPE order) is checked; SetPeriodChecked changes it.
  bool IsPeriodChecked(int index) const;
  void SetPeriodChecked(int index, bool checked);

  void OnConfirm();
  void OnCompile();
  void OnSmartComposing();
  void OnUsageNotes();
  void OnParameterWizard();
  void OnInsertFunction();
  void OnEncryptClicked();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Enter in a field stores nothing and ends nothing: only 确认 stores and ends with IDOK.
  void OnOK() override;
  // The password fields overwritten and emptied as the dialog goes.
  void OnDestroy() override;
  // False when the editor cancelled itself (password not given or wrong).
  bool LoadFormula();
  // The output box's text replaced.
  void SetOutput(const CXStringT& text);
  // Compiles the source under the name into `machine`; a failure is written into the
  // output box. The output box is cleared first either way.
  bool CompileSource(const CXStringT& name, const CXStringT& source, MACHINE_TYPE& machine);
};
