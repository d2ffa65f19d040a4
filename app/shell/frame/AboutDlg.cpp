/*
 * Builds the about box from a template made in code and fills it from the version profile. The
 * constructor takes the text, OnCreate sets the caption, and the data exchange links the text with
 * the static control.
 */
#include "app/shell/frame/AboutDlg.h"

#include "platform/qt/controls/Button.h"
#include "platform/qt/controls/Static.h"
#include "store/profile/VersionControler.h"

namespace {

CDialogTemplate AboutTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"关于 Vantora");
  t.cx = 260;
  t.cy = 74;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  using Kind = CDialogItem::Kind;
  t.items = {
      {Kind::Static, CAboutDlg::IDC_ABOUT_TEXT, CXStringT(), 40, 14, 200, 34, WS_VISIBLE | SS_LEFT, 0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 203, 53, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
  };
  return t;
}

}  // namespace

CAboutDlg::CAboutDlg() : CDialog(AboutTemplate()) {
  const CXStringT& text = CVersionControler::GetAboutText();
  // An empty profile text leaves the member empty, and the static shows nothing.
  if (!text.empty()) m_strAboutText = text;
}

int CAboutDlg::OnCreate(LPCREATESTRUCT createStruct) {
  if (CDialog::OnCreate(createStruct) == -1) return -1;
  // Replaces the template's caption, so the title follows the profile's application name.
  SetWindowText((CXStringT(u"关于  ") + CVersionControler::GetAppName()).c_str());
  return 0;
}

void CAboutDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_ABOUT_TEXT, m_strAboutText);
}
