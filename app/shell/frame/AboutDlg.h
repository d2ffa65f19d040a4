// The about box, dialog 100: the profile's about text in static 325 and an OK button; the
// caption names the application.
#pragma once

#include "platform/qt/dialogs/Dialog.h"

class CAboutDlg : public CDialog {
 public:
  enum { IDD = 100, IDC_ABOUT_TEXT = 325 };

  CAboutDlg();

  CXStringT m_strAboutText;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void DoDataExchange(CDataExchange* dx) override;
};
