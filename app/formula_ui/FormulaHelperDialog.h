// CFormulaHelperDialog: a formula's usage notes ("公式用法注释") in a text box, editable from
// the formula editor and read-only from a chart window, with 确定 (9000, result 1) and 取消
// (9001, result 2). Run it through CSpecialControlWndBase<CFormulaHelperDialog>.
#pragma once

#include "app/widgets/DialogBases.h"
#include "app/widgets/SimpleEditCtrl.h"
#include "common/XString.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/controls/Button.h"

class CFormulaHelperDialog : public CStockDialogBase {
 public:
  enum { IDC_TEXT = 1, IDC_OK_BUTTON = 9000, IDC_CANCEL_BUTTON = 9001 };

  CFormulaHelperDialog();
  ~CFormulaHelperDialog() override;

  bool m_bReadOnly = false;
  CAutoFont m_font;
  CSimpleEditCtrl m_edit;
  CButton m_btnOK;
  CButton m_btnCancel;
  CXStringT m_strText;

  // Runs the dialog modally on a copy of `text` (100,100 to 700,500, `parent` its owner);
  // on 确定 the edited text replaces `text`. Answers 1 for 确定, 2 for 取消, -99 when the
  // window was closed otherwise.
  int ShowUsage(CXStringT& text, bool readOnly, CWnd* parent = nullptr);

  void OnOK();
  void OnCancel();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
