#include "app/formula_ui/FormulaEditorDialog.h"

CFormulaEditorDialog::CFormulaEditorDialog() : CDialog(CDialogTemplate{}) {}
CFormulaEditorDialog::~CFormulaEditorDialog() = default;
CXStringT CFormulaEditorDialog::GetSourceText() { return {}; }
bool CFormulaEditorDialog::IsPeriodChecked(int) const { return false; }
void CFormulaEditorDialog::SetPeriodChecked(int, bool) {}
void CFormulaEditorDialog::OnConfirm() {}
void CFormulaEditorDialog::OnCompile() {}
void CFormulaEditorDialog::OnSmartComposing() {}
void CFormulaEditorDialog::OnUsageNotes() {}
void CFormulaEditorDialog::OnParameterText() {}
BOOL CFormulaEditorDialog::OnInitDialog() { return CDialog::OnInitDialog(); }
void CFormulaEditorDialog::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
BOOL CFormulaEditorDialog::OnCommand(WPARAM w, LPARAM l) { return CDialog::OnCommand(w, l); }
void CFormulaEditorDialog::LoadFormula() {}
void CFormulaEditorDialog::SetOutput(const CXStringT&) {}
