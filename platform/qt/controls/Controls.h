// The standard controls over native Qt widgets: edit, combo box, list box, tree view,
// read-only rich edit and up-down control, behind the MFC-shaped classes; and the progress
// bar, which this layer draws.
//
// Each control is a window of this layer whose client area is covered by a native widget,
// joined to the layer by one bridge (CNativeCtrl):
// - keys typed into the widget go through the PreTranslateMessage walk and arrive at the
//   window procedure as WM_KEYDOWN/WM_KEYUP and WM_CHAR (committed input-method text too);
//   only what reaches the default processing (DefWindowProc) acts on the widget, so a
//   subclass may swallow a key or a character, or pass another one on with
//   DefWindowProc(WM_CHAR, other, lParam);
// - a click that focuses the widget moves the layer's focus (WM_KILLFOCUS, WM_SETFOCUS),
//   and SetFocus on the control focuses the widget;
// - what the user does becomes the parent's WM_COMMAND and WM_NOTIFY notifications, which
//   come back to the control first (OnChildNotify) as any notification does;
// - the messages (EM_SETSEL, CB_ADDSTRING, LB_GETCURSEL, TVM_INSERTITEM ...) act on the
//   widget; the member functions send them.
// As in Win32, a change made by the code notifies only where the control would: setting
// an edit's text sends EN_CHANGE, selecting a tree item sends TVN_SELCHANGING/CHANGED,
// while CB_SETCURSEL and LB_SETCURSEL stay quiet.
#pragma once

#include <memory>

#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/OwnerDraw.h"

namespace qtlayer {
class NativeBridge;
}
class QPainter;
class QRect;
class QStyleOptionViewItem;
class CImageList;

// Edit control styles and messages.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;  // letters a-z typed, committed or pasted become A-Z
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;  // a one-line edit takes digits only
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;

// Combo box styles, messages and notifications.
inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_DBLCLK = 2;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;
inline constexpr UINT CB_ERR = static_cast<UINT>(-1);
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;

// List box styles, messages and notifications.
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
inline constexpr UINT LB_ERR = static_cast<UINT>(-1);
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;

// The bridge's window side, the base of every control here.
class PLATFORM_QT_EXPORT CNativeCtrl : public CWnd {
 public:
  CNativeCtrl();
  ~CNativeCtrl() override;

 protected:
  // Makes the window, then the native widget inside it (MakeNative).
  BOOL CreateNative(DWORD exStyle, const char16_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  virtual void MakeNative() = 0;
  // After a mouse button message that reached the default processing acted on the widget.
  virtual void AfterMouse(UINT message);
  // The WM_GETDLGCODE answer: which keys the control keeps from the dialog manager for
  // the key message `msg` (null when none is given). Arrows and characters unless changed.
  virtual UINT DialogCode(const MSG* msg);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnDestroy() override;
  // Owner-drawn items (CBS_/LBS_OWNERDRAWFIXED): each item is painted by WM_DRAWITEM to the
  // parent, with a DC over the item's rectangle (client coordinates of the control). The
  // notification comes back to DrawItem first when a subclass overrides it.
  // `state` adds ODS_ bits of its own (ODS_COMBOBOXEDIT for a combo box's selection field).
  void OwnerDraw(QPainter* painter, const QRect& rect, int item, bool selected, bool focused, DWORD_PTR data,
                 UINT state = 0);
  virtual void DrawItem(DRAWITEMSTRUCT* item);
  // The owner-drawn items' height: WM_MEASUREITEM to the parent, once, as the control is
  // made; `standard` is what the parent is offered.
  int MeasureItemHeight(UINT ctlType, int standard);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // WM_COMMAND (code, this control's id and handle) to the parent.
  void NotifyCommand(UINT code);
  // WM_NOTIFY to the parent; `header` is filled in (hwndFrom, idFrom, code).
  LRESULT NotifyParent(NMHDR& header, UINT code);

  std::unique_ptr<qtlayer::NativeBridge> m_bridge;
  friend class qtlayer::NativeBridge;

 private:
  qtlayer::COwnerDrawProbe m_ownerDraw;
};

// Edit: a single-line QLineEdit, or with ES_MULTILINE a plain-text QPlainTextEdit. The
// window text is the edit's text. EN_CHANGE follows every change of the text. With
// ES_PASSWORD the window's own copies of the text are overwritten when they are replaced
// and when the window goes.
class PLATFORM_QT_EXPORT CEdit : public CNativeCtrl {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // -1 for `end` (or start 0, end -1) selects to the end; start -1 removes the selection.
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  void ReplaceSel(const char16_t* text, BOOL canUndo = FALSE);
  void SetReadOnly(BOOL readOnly = TRUE);
  void SetPasswordChar(char16_t ch);
  void LimitText(int chars = 0);
  // The text colour and the background of the text field (a dialog's colouring of its
  // edits); CLR_NONE for either keeps the look's own.
  void SetColors(COLORREF text, COLORREF background);

 protected:
  void MakeNative() override;
  // A multi-line edit keeps Enter with ES_WANTRETURN; Tab and Escape stay the dialog's.
  UINT DialogCode(const MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // ES_UPPERCASE acts here, as in the edit class's own procedure: a subclass's OnChar still
  // sees the character as typed.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // An ES_PASSWORD edit overwrites its text as it goes.
  void OnDestroy() override;
};

// Combo box over QComboBox: CBS_DROPDOWNLIST picks from the list, CBS_DROPDOWN also has an
// edit field (CBN_EDITCHANGE as the user types in it). CBN_SELCHANGE when the user picks
// another item, with the mouse in the list or with the arrow keys. With CBS_OWNERDRAWFIXED
// the parent draws each item of the list and, for a CBS_DROPDOWNLIST, the selection field
// too (WM_DRAWITEM with ODS_COMBOBOXEDIT, itemID the selection or -1).
class PLATFORM_QT_EXPORT CComboBox : public CNativeCtrl {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(const char16_t* text);
  int InsertString(int index, const char16_t* text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetLBText(int index, CXStringT& text) const;
  int GetLBTextLen(int index) const;
  int FindStringExact(int start, const char16_t* text) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  // Drops the list down or closes it; whether it is down.
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;

 protected:
  // The user clicked item `item` of the dropped-down list, or pressed Space on it, before
  // the list acts on it: TRUE keeps the list open and the selection as it was, as a
  // subclassed list window that swallows the click does. The base answers FALSE.
  virtual BOOL OnDropListItemClick(int item);
  void MakeNative() override;
  // While the list is dropped down, Enter and Escape close it.
  UINT DialogCode(const MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// List box over QListWidget (single selection). With LBS_NOTIFY the parent gets
// LBN_SELCHANGE when the user selects another item and LBN_DBLCLK on a double click.
class PLATFORM_QT_EXPORT CListBox : public CNativeCtrl {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(const char16_t* text);
  int InsertString(int index, const char16_t* text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetText(int index, CXStringT& text) const;
  int GetTextLen(int index) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);

 protected:
  void MakeNative() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Tree view over QTreeWidget. Items are HTREEITEM handles, valid until deleted.
struct _TREEITEM;
using HTREEITEM = _TREEITEM*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<DWORD_PTR>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<DWORD_PTR>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<DWORD_PTR>(-0x0FFFE));
inline constexpr DWORD TVS_HASBUTTONS = 0x0001;
inline constexpr DWORD TVS_HASLINES = 0x0002;
inline constexpr DWORD TVS_LINESATROOT = 0x0004;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
inline constexpr UINT TVGN_ROOT = 0x0;
inline constexpr UINT TVGN_NEXT = 0x1;
inline constexpr UINT TVGN_PREVIOUS = 0x2;
inline constexpr UINT TVGN_PARENT = 0x3;
inline constexpr UINT TVGN_CHILD = 0x4;
inline constexpr UINT TVGN_CARET = 0x9;
inline constexpr UINT TVE_COLLAPSE = 0x1;
inline constexpr UINT TVE_EXPAND = 0x2;
inline constexpr UINT TVE_TOGGLE = 0x3;
inline constexpr UINT TVC_UNKNOWN = 0x0;
inline constexpr UINT TVC_BYMOUSE = 0x1;
inline constexpr UINT TVC_BYKEYBOARD = 0x2;
inline constexpr UINT TVHT_NOWHERE = 0x0001;
inline constexpr UINT TVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT TVHT_ONITEM = 0x0046;
inline constexpr UINT TVN_SELCHANGING = 0u - 450u;
inline constexpr UINT TVN_SELCHANGED = 0u - 451u;
inline constexpr UINT TVN_ITEMEXPANDING = 0u - 454u;
inline constexpr UINT TVN_ITEMEXPANDED = 0u - 455u;
inline constexpr UINT NM_RCLICK = 0u - 5u;
inline constexpr UINT TVM_HITTEST = 0x1111;
inline constexpr UINT TVM_SETBKCOLOR = 0x111D;
inline constexpr UINT TVM_SETTEXTCOLOR = 0x111E;

struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  char16_t* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  int iSelectedImage = 0;
  int cChildren = 0;
  LPARAM lParam = 0;
};
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag{};
};
struct TVHITTESTINFO {
  POINT pt{};
  UINT flags = 0;
  HTREEITEM hItem = nullptr;
};

inline constexpr int TVSIL_NORMAL = 0;
// Custom draw of a tree item: the colours it is about to be drawn with, which the parent
// may change at CDDS_ITEMPREPAINT, and its depth (0 for a top-level item).
struct NMTVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = 0;
  COLORREF clrTextBk = 0;
  int iLevel = 0;
};

// The parent gets TVN_SELCHANGING (TRUE keeps the old selection) and TVN_SELCHANGED when
// the selection moves, by the user or the code; TVN_ITEMEXPANDING (TRUE refuses) and
// TVN_ITEMEXPANDED when the user opens or closes an item; NM_CLICK, NM_RCLICK and
// NM_DBLCLK after clicks. Mouse buttons reach the window procedure first, as keys do.
//
// With a normal image list each item shows its image (0 unless given), and its selected
// image while it is selected; the list is the caller's and is read at each paint.
// Custom draw (NM_CUSTOMDRAW, NMTVCUSTOMDRAW): each paint asks CDDS_PREPAINT with a DC over
// the client area; CDRF_NOTIFYITEMDRAW asks for every item drawn (dwItemSpec the
// HTREEITEM, lItemlParam its data, uItemState CDIS_SELECTED, CDIS_FOCUS and CDIS_HOT)
// with a DC over its row. Colours changed there draw the item's label in place of the
// selection highlight; CDRF_SKIPDEFAULT leaves the row to what the parent drew, and
// CDRF_NOTIFYPOSTPAINT asks again after the default drawing.
class PLATFORM_QT_EXPORT CTreeCtrl : public CNativeCtrl {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  HTREEITEM InsertItem(const char16_t* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(const char16_t* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
  UINT GetCount() const;
  CXStringT GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, const char16_t* text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  // Null clears the selection.
  BOOL SelectItem(HTREEITEM item);
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL EnsureVisible(HTREEITEM item);
  // `point` in client coordinates.
  HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
  // The item's row (textOnly: its label) in client coordinates; FALSE when the item is not
  // shown (a collapsed parent).
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  // CLR_NONE (-1) gives back the system colour; each returns the previous colour.
  COLORREF SetTextColor(COLORREF color);
  COLORREF SetBkColor(COLORREF color);
  // Returns the previous list of that kind; only TVSIL_NORMAL is shown.
  CImageList* SetImageList(CImageList* list, int kind);
  CImageList* GetImageList(int kind) const { return kind == TVSIL_NORMAL ? m_images : nullptr; }
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;

 protected:
  void MakeNative() override;
  void AfterMouse(UINT message) override;
  // TVM_HITTEST, TVM_SETBKCOLOR and TVM_SETTEXTCOLOR act as the members do.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Sends the selection notifications for a move from `oldItem` to `newItem`; false when
  // the parent refused it.
  bool NotifySelection(HTREEITEM oldItem, HTREEITEM newItem, UINT action);
  // Custom draw, called by the widget's paint: the whole area before and after.
  friend class TreeWidget;
  friend class TreeDelegate;
  LRESULT CustomDrawArea(QPainter* painter, DWORD stage);
  // One item's row, before or after its default drawing, which `option` is set up for;
  // the parent's answer.
  LRESULT CustomDrawItem(QPainter* painter, QStyleOptionViewItem& option, HTREEITEM item, DWORD stage);
  HTREEITEM m_selected = nullptr;
  CImageList* m_images = nullptr;
  COLORREF m_textColor = static_cast<COLORREF>(-1);
  COLORREF m_bkColor = static_cast<COLORREF>(-1);
};

// Rich edit over QTextEdit, for showing formatted read-only text: a background colour,
// character formats for the default and the selection (face, size, bold, colour), word
// wrap at the window edge, and text replaced through the selection.
inline constexpr UINT EM_SETCHARFORMAT = 0x0444;
inline constexpr UINT EM_SETBKGNDCOLOR = 0x0443;
inline constexpr UINT EM_SETTARGETDEVICE = 0x0448;
inline constexpr WPARAM SCF_DEFAULT = 0x0000;
inline constexpr WPARAM SCF_SELECTION = 0x0001;
inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_SIZE = 0x80000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFE_BOLD = 0x00000001;
inline constexpr DWORD CFE_AUTOCOLOR = 0x40000000;
struct CHARFORMAT {
  UINT cbSize = sizeof(CHARFORMAT);
  DWORD dwMask = 0;
  DWORD dwEffects = 0;
  LONG yHeight = 0;  // twips
  LONG yOffset = 0;
  COLORREF crTextColor = 0;
  BYTE bCharSet = 0;
  BYTE bPitchAndFamily = 0;
  char16_t szFaceName[32] = {};
};

class PLATFORM_QT_EXPORT CRichEditCtrl : public CNativeCtrl {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Returns the previous background colour.
  COLORREF SetBackgroundColor(BOOL sysColor, COLORREF color);
  BOOL SetDefaultCharFormat(CHARFORMAT& format);
  BOOL SetSelectionCharFormat(CHARFORMAT& format);
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  // A null device and width 0 wrap at the window edge; width 1 does not wrap.
  BOOL SetTargetDevice(HDC dc, long lineWidth);
  void SetSel(long start, long end);
  void ReplaceSel(const char16_t* text, BOOL canUndo = FALSE);

 protected:
  void MakeNative() override;
  UINT DialogCode(const MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  COLORREF m_background = 0x00FFFFFF;
};

// Progress bar: a range (0 to 100 at first), a position kept inside it and a step. Drawn by
// this layer, so that a subclass can paint it its own way in OnPaint.
inline constexpr DWORD PBS_SMOOTH = 0x01;
inline constexpr UINT PBM_SETRANGE = 0x0401;
inline constexpr UINT PBM_SETPOS = 0x0402;
inline constexpr UINT PBM_DELTAPOS = 0x0403;
inline constexpr UINT PBM_SETSTEP = 0x0404;
inline constexpr UINT PBM_STEPIT = 0x0405;
inline constexpr UINT PBM_SETRANGE32 = 0x0406;
inline constexpr UINT PBM_GETRANGE = 0x0407;
inline constexpr UINT PBM_GETPOS = 0x0408;

class PLATFORM_QT_EXPORT CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  void GetRange(int& lower, int& upper) const {
    lower = m_lower;
    upper = m_upper;
  }
  // Each returns the previous position or step.
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
  int GetPos() const { return m_pos; }
  int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
  int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

 private:
  int m_lower = 0;
  int m_upper = 100;
  int m_pos = 0;
  int m_step = 10;
};

// Up-down control: two arrow buttons over a position in a range (0 to 100 at first; a
// range given high to low makes the up arrow decrease). A click on an arrow sends
// UDN_DELTAPOS (TRUE from the parent refuses the step), moves the position within the
// range, writes it into the buddy window with UDS_SETBUDDYINT (which it also reads from
// first), and sends WM_VSCROLL (SB_THUMBPOSITION) to the parent.
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
inline constexpr UINT UDN_DELTAPOS = 0u - 722u;
struct NMUPDOWN {
  NMHDR hdr;
  int iPos = 0;
  int iDelta = 0;
};

class PLATFORM_QT_EXPORT CSpinButtonCtrl : public CNativeCtrl {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  CWnd* SetBuddy(CWnd* buddy);  // returns the previous buddy
  CWnd* GetBuddy() const { return CWnd::FromHandle(m_buddy); }
  void SetRange32(int lower, int upper);
  void GetRange32(int& lower, int& upper) const {
    lower = m_lower;
    upper = m_upper;
  }
  int SetPos32(int pos);  // returns the previous position
  int GetPos32() const;

 protected:
  void MakeNative() override;

 private:
  // One click on an arrow: +1 up, -1 down.
  void Step(int direction);
  void ShowInBuddy();
  HWND m_buddy = 0;
  int m_lower = 0;
  int m_upper = 100;
  int m_pos = 0;
};
