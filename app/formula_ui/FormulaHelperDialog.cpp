#include "app/formula_ui/FormulaHelperDialog.h"

CFormulaHelperDialog::CFormulaHelperDialog() = default;
CFormulaHelperDialog::~CFormulaHelperDialog() = default;
int CFormulaHelperDialog::ShowUsage(CXStringT&, bool, CWnd*) { return -99; }
void CFormulaHelperDialog::OnOK() {}
void CFormulaHelperDialog::OnCancel() {}
int CFormulaHelperDialog::OnCreate(LPCREATESTRUCT cs) { return CStockDialogBase::OnCreate(cs); }
BOOL CFormulaHelperDialog::OnCommand(WPARAM w, LPARAM l) { return CStockDialogBase::OnCommand(w, l); }
