// CCustomSetupDialog ("加入自选股", dialog 145): adds one stock to a watch-list folder chosen
// from a list box of the folders; the folders can be created and deleted here. The opener
// sets the stock id and runs DoModal; IDOK after 确定 (or a double click on a folder),
// IDCANCEL after 取消. Every change goes straight to the watch-list store; the windows hear
// of it through the dispatch centre when the dialog ends. Run it through
// CSpecialControlWndBase<CCustomSetupDialog>. UI thread only.
#pragma once

#include <cstdint>

#include "common/XString.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/dialogs/Dialog.h"

class CCustomSetupDialog : public CDialog {
 public:
  enum { IDD = 145, IDC_FOLDER_LIST = 250, IDC_ADD_FOLDER = 252, IDC_DELETE_FOLDER = 253 };

  CCustomSetupDialog();
  ~CCustomSetupDialog() override;

  CListBox m_list;
  int32_t m_nStockID = -1;

  // Refills the list box with the folder names (sorted).
  void FillList();
  void OnAddFolder();
  void OnDeleteFolder();
  void OnOK() override;
  void OnCancel() override;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
