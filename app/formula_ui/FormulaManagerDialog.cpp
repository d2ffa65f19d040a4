#include "app/formula_ui/FormulaManagerDialog.h"

int FormulaRunTargetKind = 2;
int FormulaRunChosenId = -1;
int FormulaManagerOrigin = 0;
CFormulaManagerDialog* ActiveFormulaManagerDialog = nullptr;

bool RunFormulaById(int) { return false; }

CFormulaManagerDialog::CFormulaManagerDialog() = default;
CFormulaManagerDialog::~CFormulaManagerDialog() = default;
int CFormulaManagerDialog::DoModal(CWnd*) { return IDCANCEL; }
void CFormulaManagerDialog::FillTree() {}
int CFormulaManagerDialog::GetSelectedFormulaID() const { return -1; }
bool CFormulaManagerDialog::SelectFormula(int) { return false; }
void CFormulaManagerDialog::OnOK() {}
void CFormulaManagerDialog::OnCancel() {}
int CFormulaManagerDialog::OnCreate(LPCREATESTRUCT cs) { return CStockDialogBase::OnCreate(cs); }
void CFormulaManagerDialog::OnDestroy() { CStockDialogBase::OnDestroy(); }
void CFormulaManagerDialog::OnSize(UINT type, int cx, int cy) { CStockDialogBase::OnSize(type, cx, cy); }
BOOL CFormulaManagerDialog::OnCommand(WPARAM w, LPARAM l) { return CStockDialogBase::OnCommand(w, l); }
BOOL CFormulaManagerDialog::OnNotify(WPARAM w, LPARAM l, LRESULT* r) { return CStockDialogBase::OnNotify(w, l, r); }
