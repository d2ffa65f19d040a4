/*
 * Edits a private copy of the caller's parameter text in a modal editor window. RunWizard loads
 * the copy, OnCreate puts it into the editor, and OnCommand reads it back before the window
 * closes.
 */
#include "app/formula_ui/InputParameterDialog.h"

CInputParameterDialog::CInputParameterDialog() : m_font(u"宋体", 12, 6, false) {}

CInputParameterDialog::~CInputParameterDialog() = default;

int CInputParameterDialog::RunWizard(CWnd* parent, CXStringT& text) {
  m_strText = text;
  m_nResult = -99;
  const int result = DoModal(CXStringT(u"参数精灵"), CRect(100, 100, 700, 500), parent);
  // Any result other than 1 leaves the caller's string untouched, because the edits so far exist
  // in m_strText or the editor.
  if (result == 1) text = m_strText;
  return result;
}

int CInputParameterDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  CRect area = client;
  // The bottom 40 pixels are kept free for the buttons, which occupy the strip from 30 to 5 pixels
  // above the client edge.
  area.bottom -= 40;
  if (!m_editor.Create(area, this, IDC_EDITOR)) return -1;
  m_editor.SetText(m_strText);
  m_editor.bShowLineEndMarks = false;
  m_editor.bShowLineNumbers = false;
  m_editor.bHighlightCurrentLine = false;
  m_editor.EnsureCaretVisible(true);
  m_editor.SetFocus();
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  m_btnOK.Create(u"确定", style, CRect(client.right - 160, client.bottom - 30, client.right - 90, client.bottom - 5),
                 this, IDC_OK_BUTTON);
  m_btnCancel.Create(u"取消", style, CRect(client.right - 80, client.bottom - 30, client.right - 10, client.bottom - 5),
                     this, IDC_CANCEL_BUTTON);
  m_btnOK.SetFont(&m_font, TRUE);
  m_btnCancel.SetFont(&m_font, TRUE);
  return 0;
}

BOOL CInputParameterDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id != IDC_OK_BUTTON && id != IDC_CANCEL_BUTTON) return CStockDialogBase::OnCommand(wParam, lParam);
  // The text must be fetched before EndModalDialog, while the editor window still exists.
  if (id == IDC_OK_BUTTON) m_editor.GetText(m_strText);
  if (m_nResult != -1) m_nResult = id == IDC_OK_BUTTON ? 1 : 2;
  EndModalDialog();
  return TRUE;
}
