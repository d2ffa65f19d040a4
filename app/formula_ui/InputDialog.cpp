#include "app/formula_ui/InputDialog.h"

CInputDialog::CInputDialog() = default;
CInputDialog::~CInputDialog() = default;
void CInputDialog::SetFormula(tag_STOCK_FORMULALIBRARY_STRUCT& record) {
  m_strParamText = record._Parameters;
  m_pMachine = &record._Machine;
}
int CInputDialog::DoModal(CWnd*) { return IDCANCEL; }
CXStringT CInputDialog::GetValueText(const CXStringT&) const { return {}; }
void CInputDialog::SetValueText(const CXStringT&, const CXStringT&) {}
bool CInputDialog::ValidateValues() { return true; }
void CInputDialog::OnOK() {}
void CInputDialog::OnCancel() {}
void CInputDialog::OnRestoreDefaults() {}
CXStringT CInputDialog::FormatValue(double) { return {}; }
int CInputDialog::OnCreate(LPCREATESTRUCT cs) { return CStockDialogBase::OnCreate(cs); }
BOOL CInputDialog::OnCommand(WPARAM w, LPARAM l) { return CStockDialogBase::OnCommand(w, l); }
