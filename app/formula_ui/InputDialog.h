// CInputDialog: the parameter form of a formula: one row per input parameter of its
// compiled form (name, value field, allowed range), with 确定 (9000), 取消 (9001) and 恢复默认
// (9002). 确定 checks every value against its range (a value outside it is refused with a
// message naming the parameter and the range, and the dialog stays open), then writes the
// values into the compiled form as the parameters' current values and ends with 1 (IDOK);
// 取消 ends with 2 and changes nothing; 恢复默认 puts the default values into the fields.
// As in every dialog, Enter is 确定 and Escape 取消 (Tab moves between the fields and buttons).
//
// The caller gives a record copy (SetFormula) or the parameter text and compiled form, and
// runs DoModal with its title; the compiled form stays the caller's. Run it through
// CSpecialControlWndBase<CInputDialog>.
#pragma once

#include <memory>
#include <vector>

#include "app/widgets/DialogBases.h"
#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/Button.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Static.h"
#include "store/formulalib/FormulaRecord.h"

class CInputDialog : public CStockDialogBase {
 public:
  enum { IDC_GROUP = 12, IDC_OK_BUTTON = 9000, IDC_CANCEL_BUTTON = 9001, IDC_DEFAULT_BUTTON = 9002 };

  CInputDialog();
  ~CInputDialog() override;

  CXStringT m_strParamText;            // the formula's parameter text
  MACHINE_TYPE* m_pMachine = nullptr;  // the compiled form edited; not owned
  CXStringT m_strTitle = CXStringT(u"修改公式参数");
  CAutoFont m_font;
  CButton m_group;
  CButton m_btnOK;
  CButton m_btnCancel;
  CButton m_btnDefault;

  // One row of the form: the input parameter's upper-case name and its controls.
  struct Row {
    CXStringT name;
    std::unique_ptr<CStatic> label;
    std::unique_ptr<CEdit> value;
    std::unique_ptr<CStatic> range;
  };
  std::vector<Row> m_rows;

  // Takes the parameter text and the compiled form of a record copy that outlives the run.
  void SetFormula(tag_STOCK_FORMULALIBRARY_STRUCT& record);

  using CStockDialogBase::DoModal;
  // Modal with m_strTitle; 1 (IDOK) when accepted, 2 (IDCANCEL) when cancelled.
  int DoModal(CWnd* parent = nullptr);

  // The text of a parameter's field; empty for a name without a row.
  CXStringT GetValueText(const CXStringT& name) const;
  void SetValueText(const CXStringT& name, const CXStringT& text);

  // Checks every field against its range; the first one outside gets a message and false.
  bool ValidateValues();
  void OnOK();
  void OnCancel();
  void OnRestoreDefaults();

  // How a parameter value is shown: two decimals with a positive fraction, else none.
  static CXStringT FormatValue(double value);

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
