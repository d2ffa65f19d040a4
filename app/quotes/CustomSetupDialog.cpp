/*
 * A dialog over an empty template: its initialisation, its commands, OK and Cancel all take
 * CDialog's own course, with nothing added to them here.
 */
#include "app/quotes/CustomSetupDialog.h"

CCustomSetupDialog::CCustomSetupDialog() : CDialog(CDialogTemplate{}) {}
CCustomSetupDialog::~CCustomSetupDialog() = default;
void CCustomSetupDialog::FillList() {}
void CCustomSetupDialog::OnAddFolder() {}
void CCustomSetupDialog::OnDeleteFolder() {}
void CCustomSetupDialog::OnOK() { CDialog::OnOK(); }
void CCustomSetupDialog::OnCancel() { CDialog::OnCancel(); }
BOOL CCustomSetupDialog::OnInitDialog() { return CDialog::OnInitDialog(); }
BOOL CCustomSetupDialog::OnCommand(WPARAM w, LPARAM l) { return CDialog::OnCommand(w, l); }
