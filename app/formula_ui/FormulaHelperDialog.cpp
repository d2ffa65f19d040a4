/*
 * Shows a text in a modal box and hands the edited version back only on confirmation. ShowUsage
 * parks the text and the read-only flag in members, OnCreate moves them into the edit control
 * while the window is built, and OnOK copies the control's text back. Both buttons reach their
 * handlers through OnCommand, and m_nResult records which one ended the dialog.
 */
#include "app/formula_ui/FormulaHelperDialog.h"

namespace {

constexpr int kButtonStripHeight = 40;

}  // namespace

CFormulaHelperDialog::CFormulaHelperDialog() : m_font(u"宋体", 12, 6, false) {}

CFormulaHelperDialog::~CFormulaHelperDialog() = default;

int CFormulaHelperDialog::ShowUsage(CXStringT& text, bool readOnly, CWnd* parent) {
  // The members must be filled before DoModal, since OnCreate reads them. The caller's text stays
  // untouched unless the result is 1.
  m_strText = text;
  m_bReadOnly = readOnly;
  m_nResult = -99;
  const int result = DoModal(CXStringT(u"公式用法注释"), CRect(100, 100, 700, 500), parent);
  if (result == 1) text = m_strText;
  return result;
}

int CFormulaHelperDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  CRect textRect = client;
  textRect.bottom -= kButtonStripHeight;
  m_edit.bShowLineEndMarks = false;
  m_edit.bShowLineNumbers = false;
  m_edit.bHighlightCurrentLine = false;
  m_edit.crText = 0x808080;
  m_edit.bReadOnly = m_bReadOnly;
  if (!m_edit.Create(textRect, this, IDC_TEXT)) return -1;
  m_edit.SetText(m_strText);
  const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  m_btnOK.Create(u"确定", buttonStyle, CRect(client.right - 160, client.bottom - 30, client.right - 90, client.bottom - 5),
                 this, IDC_OK_BUTTON);
  m_btnCancel.Create(u"取消", buttonStyle,
                     CRect(client.right - 80, client.bottom - 30, client.right - 10, client.bottom - 5), this,
                     IDC_CANCEL_BUTTON);
  m_btnOK.SetFont(&m_font, TRUE);
  m_btnCancel.SetFont(&m_font, TRUE);
  m_edit.SetFocus();
  return 0;
}

void CFormulaHelperDialog::OnOK() {
  // Read the control before the modal loop is ended, because ShowUsage copies m_strText
  // afterwards. A result of -1 is kept, not turned into 1.
  m_edit.GetText(m_strText);
  if (m_nResult != -1) m_nResult = 1;
  EndModalDialog();
}

void CFormulaHelperDialog::OnCancel() {
  if (m_nResult != -1) m_nResult = 2;
  EndModalDialog();
}

BOOL CFormulaHelperDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_OK_BUTTON:
      OnOK();
      return TRUE;
    case IDC_CANCEL_BUTTON:
      OnCancel();
      return TRUE;
    default:
      return CStockDialogBase::OnCommand(wParam, lParam);
  }
}
