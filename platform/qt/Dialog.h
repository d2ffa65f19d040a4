// CDialog: a dialog made from a template written in code (the Windows dialog resource):
// caption, size and control positions in dialog units, the dialog font and the controls.
//
// Dialog units: x units are a quarter of the font's average character width, y units an
// eighth of its line height (MapDialogRect), as Windows computes them.
//
// DoModal makes the window (the controls, every one with the dialog font, then
// WM_INITDIALOG / OnInitDialog), disables the owner, and runs a nested Qt loop — the UI
// queue keeps draining inside it — until EndDialog; then it enables the owner again,
// destroys the window and returns the EndDialog value (-1 when the window could not be
// made or the loop ended without EndDialog, e.g. by WM_QUIT). Keys: Enter sends
// WM_COMMAND with the id of the focused push button, else of the BS_DEFPUSHBUTTON
// button, else IDOK; Escape and the close box send IDCANCEL. IDOK and IDCANCEL reach
// OnOK and OnCancel, which end the dialog with that id.
//
// A template control is made as the dialog's own object, or, when the code bound one to
// its id (BindControl, the counterpart of DDX_Control), as that object, which must be of
// the control's class (CButton, CListCtrl).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/Wnd.h"

struct CDialogItem {
  enum class Kind { PushButton, ListView };
  Kind kind = Kind::PushButton;
  UINT id = 0;
  CXStringT text;
  int x = 0;  // dialog units
  int y = 0;
  int cx = 0;
  int cy = 0;
  DWORD style = 0;  // WS_CHILD is implied; WS_VISIBLE makes it shown
  DWORD exStyle = 0;
};

struct CDialogTemplate {
  CXStringT caption;
  int cx = 0;  // client size in dialog units
  int cy = 0;
  CXStringT fontFace = CXStringT(u"MS Shell Dlg");
  int pointSize = 8;
  // DS_CENTER centres the dialog over its owner; WS_EX_TOPMOST keeps it on top.
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  DWORD exStyle = 0;
  std::vector<CDialogItem> items;
};

class PLATFORM_QT_EXPORT CDialog : public CWnd {
 public:
  explicit CDialog(CDialogTemplate dialogTemplate, CWnd* parent = nullptr);
  ~CDialog() override;

  void BindControl(UINT id, CWnd& control);
  virtual int DoModal();
  void EndDialog(int result);
  // Dialog units to pixels with the template's font; usable before the window exists.
  void MapDialogRect(LPRECT rect) const;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  // TRUE gives the focus to the first visible, enabled control with WS_TABSTOP.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnNcDestroy() override;

  CDialogTemplate m_template;
  CWnd* m_pParentWnd = nullptr;

 private:
  bool CreateDialogWindow();
  bool CreateItem(const CDialogItem& item);
  // The id Enter stands for: the focused push button, the default button, or IDOK.
  UINT EnterCommandId() const;

  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
