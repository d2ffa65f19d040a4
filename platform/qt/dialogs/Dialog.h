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
// OnOK and OnCancel, which end the dialog with that id. Keys typed into a native control
// reach IsDialogMessage before the control, as on Windows; the control's WM_GETDLGCODE
// keeps what it wants (arrows in lists and combo boxes, Enter in a multi-line edit with
// ES_WANTRETURN, everything in a dropped-down combo box).
//
// A template control is made as the dialog's own object, or, when the code bound one to
// its id (BindControl, the counterpart of DDX_Control), as that object, which must be of
// the control's class (CButton, CListCtrl).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/window/Wnd.h"

struct CDialogItem {
  // The item kinds of a dialog resource. Check boxes, radio buttons and group boxes are
  // buttons of that BS_ style, as in the resource; the kind names which one.
  enum class Kind {
    PushButton,
    ListView,
    Edit,
    ComboBox,
    ListBox,
    TreeView,
    RichEdit,
    CheckBox,
    RadioButton,
    GroupBox,
    Static,
    Picture,
    Progress,
    UpDown,
    Trackbar,
    DatePicker,
    TabControl,
  };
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

// How the items of one kind are made. `bound` is the object the dialog's code bound to the
// item's id (null: none; the factory fails when it is of the wrong class); without one the
// factory makes a new object and hands it over in `owned`. Answers the control, whose
// window exists, or null on failure. `style` already holds WS_CHILD.
using DialogItemFactory = std::function<CWnd*(const CDialogItem& item, DWORD style, const RECT& rect,
                                              CWnd* dialog, CWnd* bound, std::unique_ptr<CWnd>& owned)>;
// Sets the factory of a kind (empty: back to none) and returns the previous one. Every
// kind but the tab control has its control class from the start (buttons, CEdit and
// CRichEditCtrl with the item's text, CComboBox, CListBox, CTreeCtrl, CListCtrl, CStatic,
// CProgressCtrl, CSpinButtonCtrl, CSliderCtrl, CDateTimeCtrl); a kind without one is made
// as a plain child window of the item's styles that answers WM_GETDLGCODE for its kind
// (and keeps a check state for check boxes and radio buttons), so that keyboard
// navigation and data exchange work on it.
PLATFORM_QT_EXPORT DialogItemFactory SetDialogItemFactory(CDialogItem::Kind kind, DialogItemFactory factory);

// Makes a factory for a control class T whose Create takes (text, style, rect, parent, id)
// or (style, rect, parent, id), chosen by `withText`.
template <class T, bool withText>
DialogItemFactory MakeDialogItemFactory() {
  return [](const CDialogItem& item, DWORD style, const RECT& rect, CWnd* dialog, CWnd* bound,
            std::unique_ptr<CWnd>& owned) -> CWnd* {
    T* control = bound != nullptr ? dynamic_cast<T*>(bound) : nullptr;
    std::unique_ptr<T> own;
    if (bound == nullptr) control = (own = std::make_unique<T>()).get();
    if (control == nullptr) return nullptr;
    BOOL made = FALSE;
    if constexpr (withText) {
      made = control->Create(item.text.c_str(), style, rect, dialog, item.id);
    } else {
      made = control->Create(style, rect, dialog, item.id);
    }
    if (!made) return nullptr;
    owned = std::move(own);
    return control;
  };
}

// Dialog manager messages: the default push button's id (DM_GETDEFID answers
// MAKELRESULT(id, DC_HASDEFID), or 0 when none was set).
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;

// Thrown by CDataExchange::Fail; UpdateData catches it.
class CUserException {};

// One data exchange between a dialog's controls and its members (DoDataExchange):
// m_bSaveAndValidate TRUE reads the controls into the members and validates them.
class PLATFORM_QT_EXPORT CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  // The control with that id, remembered as the one a failure points at; null when absent.
  HWND PrepareCtrl(int id);
  // Ends the exchange as failed: the last prepared control takes the focus (an edit with
  // its whole text selected) and UpdateData answers FALSE. The message was shown already.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = 0;
};

// Window text <-> string, int or double. An int or double that does not parse shows a
// message box and fails the exchange. Doubles are shown with 15 significant digits.
PLATFORM_QT_EXPORT void DDX_Text(CDataExchange* dx, int id, CXStringT& value);
PLATFORM_QT_EXPORT void DDX_Text(CDataExchange* dx, int id, int& value);
PLATFORM_QT_EXPORT void DDX_Text(CDataExchange* dx, int id, double& value);
// Check state (BM_GETCHECK / BM_SETCHECK): 0 unchecked, 1 checked, 2 indeterminate.
PLATFORM_QT_EXPORT void DDX_Check(CDataExchange* dx, int id, int& value);
// The radio group that begins with `id` (which must have WS_GROUP) <-> the index of its
// checked button among the group's radio buttons, -1 when none is checked.
PLATFORM_QT_EXPORT void DDX_Radio(CDataExchange* dx, int id, int& value);
// On saving, a value outside [minimum, maximum] shows a message box with the bounds and
// fails the exchange on the last prepared control.
PLATFORM_QT_EXPORT void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
PLATFORM_QT_EXPORT void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum);

class PLATFORM_QT_EXPORT CDialog : public CWnd {
 public:
  explicit CDialog(CDialogTemplate dialogTemplate, CWnd* parent = nullptr);
  ~CDialog() override;

  void BindControl(UINT id, CWnd& control);
  const CDialogTemplate& GetTemplate() const { return m_template; }
  virtual int DoModal();
  // A modeless dialog: makes the window and its controls (WM_INITDIALOG included) under
  // `parent` (null: the one given at construction) and shows it when the template has
  // WS_VISIBLE. With WS_CHILD in the template it is a child window of the parent (a page
  // inside another window). DestroyWindow ends it; EndDialog only hides it.
  virtual BOOL Create(CWnd* parent = nullptr);
  void EndDialog(int result);
  // Dialog units to pixels with the template's font; usable before the window exists.
  void MapDialogRect(LPRECT rect) const;

  BOOL PreTranslateMessage(MSG* msg) override;
  // The dialog keys, as Windows' dialog manager handles them, for a WM_KEYDOWN in this
  // dialog: Tab and Shift+Tab move the focus over the visible, enabled WS_TABSTOP items
  // (into a radio group at its checked button); the arrow keys move within the WS_GROUP
  // group (a radio button they reach is clicked when it is an auto radio button); Enter
  // sends the default command, Escape IDCANCEL. The focused control's WM_GETDLGCODE
  // answer keeps the keys it wants (DLGC_WANTALLKEYS: all, DLGC_WANTTAB, DLGC_WANTARROWS).
  // A child dialog leaves Enter and Escape to the dialog around it. TRUE: handled.
  BOOL IsDialogMessage(MSG* msg);
  // The next (or previous) item after `control` that takes the focus with Tab; with null
  // the first (last). Null when there is none.
  CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
  // The next (previous) visible, enabled item of `control`'s WS_GROUP group, wrapping
  // round within the group; `control` itself when it is the only one.
  CWnd* GetNextDlgGroupItem(CWnd* control, BOOL previous = FALSE) const;
  // Gives the focus to a control; an edit gets its whole text selected.
  void GotoDlgCtrl(CWnd* control);
  void NextDlgCtrl();
  void PrevDlgCtrl();
  void SetDefID(UINT id);
  // MAKELRESULT(id, DC_HASDEFID), or 0 when no default id was set.
  DWORD GetDefID() const;

  // Runs DoDataExchange: TRUE moves the controls into the members and validates them,
  // FALSE fills the controls. FALSE when a validation failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

 protected:
  // Fills the controls (UpdateData(FALSE)); TRUE gives the focus to the first visible,
  // enabled control with WS_TABSTOP.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange* dx);
  // Takes the data (UpdateData(TRUE)) and ends the dialog with IDOK; a failed validation
  // leaves it open.
  virtual void OnOK();
  virtual void OnCancel();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnNcDestroy() override;

  CDialogTemplate m_template;
  CWnd* m_pParentWnd = nullptr;

 private:
  bool CreateDialogWindow(CWnd* parent, bool modeless);
  // Enables the owner a modal run disabled, once.
  void EnableDisabledOwner();
  bool CreateItem(const CDialogItem& item);
  // The id Enter stands for: the focused push button, the default button, or IDOK.
  UINT EnterCommandId() const;

  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
