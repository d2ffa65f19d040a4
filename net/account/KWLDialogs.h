// The login dialog (CDialog_KWL_Login, dialog 154 "登录服务器") and the change-password
// dialog (CDialog_KWL_ChangePwd, dialog 1000 "修改密码") of the account server. Each runs
// modally inside CSpecialControlWndBase<T>.
//
// Login: OK makes and connects the socket and sends the login request (to a server on
// another machine without TLS only after the user agreed, once per host, to send the
// password in the clear); the dialog stays
// open until the server's verdict arrives as type 42 (ends it with IDOK, the account saved
// in the system setting) or type 43 (back to editing). Cancel, the close box and Escape ask
// "退出程序？" first. Under a brand's OEM mark the dialog shows the brand's picture (JPG
// 1012) with the controls moved onto it; a missing picture leaves the plain layout.
//
// The password lives in the dialog's members only while it is moved: the remembered one
// from the setting record into the edit (then wiped), and the typed one from the edit into
// the login request (wiped once the request is built, sent or not). Afterwards only the
// password edit holds it, which overwrites its copies when it goes. On a successful login
// the setting record takes it from the edit, and keeps it (sealed on disk by the store)
// only when 记住密码 is ticked.
//
// UI thread only.
#pragma once

#include "guicommon/dialogkit/ImageHelper.h"
#include "guicommon/dialogkit/MacButtons.h"
#include "common/XString.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/dialogs/Dialog.h"
#include "platform/qt/gdi/GdiObjects.h"

class CDialog_KWL_Login : public CDialog {
 public:
  enum {
    IDD = 154,
    IDC_REMEMBER = 1000,
    IDC_ACCOUNT_LABEL = 1002,
    IDC_PASSWORD_LABEL = 1003,
    IDC_ACCOUNT = 1054,
    IDC_PASSWORD = 1055,
    IDJ_BACKGROUND = 1012,
  };

  explicit CDialog_KWL_Login(CWnd* parent = nullptr);
  ~CDialog_KWL_Login() override;

  CXStringT m_strAccount;
  CXStringT m_strPassword;
  int m_bRemember = FALSE;
  CMacCheckBox m_checkBox;
  CButton m_btnOK;
  CButton m_btnCancel;
  CEdit m_editAccount;
  CEdit m_editPassword;
  COLORREF m_crText = RGB(0, 0, 0);
  CImageHelper m_image;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool Branded() const;
  void EnableInput(BOOL enable);
  void ApplyBrandedLayout();
  // The picture (and the brand's panel) over the client area.
  void PaintBackground(CDC* dc, const CRect& client);
  // What the labels and the check box are filled with, so the picture shows through them.
  void MakeBackgroundBrush();
  void OnLoginSucceeded();
  void OnLoginOver();
  void WipePassword();

  CBitmap m_backgroundBitmap;
  CBrush m_backgroundBrush;
};

class CDialog_KWL_ChangePwd : public CDialog {
 public:
  enum { IDD = 1000, IDC_OLD_PASSWORD = 1001, IDC_NEW_PASSWORD = 1002 };

  explicit CDialog_KWL_ChangePwd(CWnd* parent = nullptr);
  ~CDialog_KWL_ChangePwd() override;

  CXStringT m_strOldPassword;
  CXStringT m_strNewPassword;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Overwrites a text's whole buffer (also what a longer text left past its end) before it is
// emptied.
void WipeText(CXStringT& text);
