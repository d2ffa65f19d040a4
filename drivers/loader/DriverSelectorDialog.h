// The driver selection dialog: lists the drivers of the driver table and starts (or, with
// its hidden button, closes) the one the user picks. Works directly on the table of
// CStockDriverInterFace; UI thread only.
#pragma once

#include "feedmount_export.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/dialogs/Dialog.h"
#include "platform/qt/controls/ListCtrl.h"

class FEEDMOUNT_EXPORT CDialogDriverSelector : public CDialog {
 public:
  enum { IDD = 2000, IDC_DRIVER_LIST = 2000, IDC_START = 2001, IDC_CLOSE = 2002 };

  explicit CDialogDriverSelector(CWnd* parent = nullptr);

  CListCtrl m_DriverList;

 protected:
  BOOL OnInitDialog() override;
  // Enter: start the selected driver and end the dialog whatever the start gave.
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // The selected row, or -1 after telling the user to pick one.
  int SelectedRowOrAsk();
  // Connects the selected row's driver; ends the dialog with IDOK when it connected.
  void OnStart();
  void OnCloseDriver();
  bool ConnectSelected(int row);
};
