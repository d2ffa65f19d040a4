// CInputDialog ("修改公式参数"): the parameter form of the indicator a chart runs, in a
// dialog: the form built from the formula's parameter text (CScrollWnd) in a group box,
// and 确定 (9000), 取消 (9001) and 恢复默认 (9002) beside it. 确定 checks every field
// against its variable's range (a refused value leaves the dialog open and nothing
// written), writes the values into the compiled code and ends with 1; 取消 ends with 2
// and changes nothing; 恢复默认 shows the default values, stored only by 确定. Enter is
// 确定 (or the focused button), Escape 取消, and Tab moves over the fields and buttons.
//
// The caller gives the parameter text and the compiled code (SetFormula takes both from a
// record copy that outlives the run); the compiled code stays the caller's. Run it through
// CSpecialControlWndBase<CInputDialog>. UI thread only.
#pragma once

#include "app/formula_ui/ScrollWnd.h"
#include "app/widgets/DialogBases.h"
#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "platform/qt/controls/Button.h"
#include "store/formulalib/FormulaRecord.h"

class CInputDialog : public CStockDialogBase {
 public:
  enum { IDC_GROUP = 12, IDC_OK_BUTTON = 9000, IDC_CANCEL_BUTTON = 9001, IDC_DEFAULT_BUTTON = 9002 };

  CInputDialog();
  ~CInputDialog() override;

  CButton m_group;
  CScrollWnd m_form;
  CAutoFont m_font;
  CButton m_btnOK;
  CButton m_btnCancel;
  CButton m_btnDefault;
  CXStringT m_strParamText;            // the formula's parameter text
  MACHINE_TYPE* m_pMachine = nullptr;  // the compiled code the form edits; not owned
  CXStringT m_strTitle = CXStringT(u"修改公式参数");

  // Takes the parameter text and the compiled code of a record copy that outlives the run.
  void SetFormula(tag_STOCK_FORMULALIBRARY_STRUCT& record);

  using CStockDialogBase::DoModal;
  // Modal with m_strTitle over `parent`: 1 for 确定, 2 for 取消, -99 when closed otherwise.
  int DoModal(CWnd* parent = nullptr);

  void OnOK();
  void OnRestoreDefaults();

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // The fields that take input, then the three buttons: where Tab goes.
  std::vector<CWnd*> TabStops();
};
