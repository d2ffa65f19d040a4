// CInputParameterDialog ("参数精灵"): the parameter wizard of the formula editor, in which
// the user writes a formula's parameter text: ordinary text with param<name> markers where
// the parameter form puts a field for the input variable of that name. 确定 (9000) hands
// the text back with CR LF line breaks; 取消 (9001) leaves the caller's text as it was.
// Run it through CSpecialControlWndBase<CInputParameterDialog>. UI thread only.
#pragma once

#include "app/formula_ui/StockParameterEditCtrl.h"
#include "app/widgets/DialogBases.h"
#include "platform/qt/controls/Button.h"

class CInputParameterDialog : public CStockDialogBase {
 public:
  enum { IDC_EDITOR = 1, IDC_OK_BUTTON = 9000, IDC_CANCEL_BUTTON = 9001 };

  CInputParameterDialog();
  ~CInputParameterDialog() override;

  // Runs the dialog modally over `parent` on a copy of `text`; on 确定 the edited text
  // replaces it. 1 for 确定, 2 for 取消, -99 when the window was closed otherwise.
  int RunWizard(CWnd* parent, CXStringT& text);

  CAutoFont m_font;
  CStockParameterEditCtrl m_editor;
  CButton m_btnOK;
  CButton m_btnCancel;
  CXStringT m_strText;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
