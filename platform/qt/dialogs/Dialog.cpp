/*
 * Builds dialogs from templates, runs them modally or modelessly, and moves values between
 * controls and variables. Create and DoModal share CreateDialogWindow, which makes the window,
 * then its items through a table of factories, and then sends WM_INITDIALOG, where OnInitDialog
 * loads the controls. Keys arrive through IsDialogMessage and become focus moves or WM_COMMAND;
 * OnCommand passes OK and Cancel on to OnOK and OnCancel, which finish in EndDialog unless
 * validation fails. Impl holds the state these steps share. Controls must be bound before the
 * window is created, because bindings are looked up while the items are made.
 */
#include "platform/qt/dialogs/Dialog.h"

#include <QEventLoop>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/controls/DateTimeCtrl.h"
#include "platform/qt/gdi/FontMetrics.h"
#include "platform/qt/controls/ListCtrl.h"
#include "platform/qt/controls/SliderCtrl.h"
#include "platform/qt/controls/Static.h"
#include "platform/qt/window/WinApp.h"
#include "platform/qt/detail/WindowInternals.h"

namespace {

// Win32's MulDiv: a * b / c rounded to the nearest.
int MulDiv(int a, int b, int c) {
  // The product is taken in 64 bits so it can't overflow before the division. Half the divisor is
  // added away from zero: 5 * 2 / 4 gives (10 + 2) / 4 = 3, and -5 * 2 / 4 gives -3. The divisor
  // must be positive.
  const int64_t product = static_cast<int64_t>(a) * b;
  return static_cast<int>((product + (product >= 0 ? c / 2 : -c / 2)) / c);
}

// The template's font at 96 dots per inch, as CFont::CreatePointFont makes it.
LOGFONT DialogFont(const CDialogTemplate& t) {
  LOGFONT font;
  // Works in tenths of a point, 720 to the inch, with 360 added to round. At 96 dots, 9 points
  // give (8640 + 360) / 720 = 12, hence -12. The minus sign asks for character height, not cell
  // height.
  font.lfHeight = -((t.pointSize * 10 * kScreenDpi + 360) / 720);
  font.lfCharSet = DEFAULT_CHARSET;
  // A longer face name is cut so that one unit stays free for the terminating zero.
  const size_t length = std::min<size_t>(t.fontFace.size(), LF_FACESIZE - 1);
  std::char_traits<char16_t>::copy(font.lfFaceName, t.fontFace.data(), length);
  return font;
}

// Button, edit and message numbers of the dialog manager's own dealings with controls.
constexpr UINT kBmGetCheck = 0x00F0;
constexpr UINT kBmSetCheck = 0x00F1;
constexpr UINT kBmClick = 0x00F5;
constexpr UINT kEmSetSel = 0x00B1;
constexpr DWORD kBsAutoCheckBox = 0x3;
constexpr DWORD kBsAuto3State = 0x6;
constexpr DWORD kBsAutoRadioButton = 0x9;
// The button type is a number in the low four bits, not a set of flags, so it has to be masked and
// compared. Testing 0x6 with & 0x3 would wrongly match.
constexpr DWORD kBsTypeMask = 0xF;
constexpr DWORD kEsMultiline = 0x4;

using Kind = CDialogItem::Kind;

// Reads the control's own WS_VISIBLE bit and doesn't ask whether it is on screen.
// CreateDialogWindow looks for the first control to focus while the dialog itself is still hidden.
bool IsUsable(const CWnd* wnd) { return (wnd->GetStyle() & WS_VISIBLE) != 0 && wnd->IsWindowEnabled(); }

// Asks about the control in general. IsDialogMessage sends the message itself when the answer may
// depend on the key.
UINT DlgCode(const CWnd* wnd) {
  return static_cast<UINT>(::SendMessage(wnd->m_hWnd, WM_GETDLGCODE, 0, 0));
}

// The window of an item kind that has no factory: a plain child that tells the dialog
// manager what kind it is, keeps a check state, and draws a plain likeness of itself.
class CDialogItemWnd : public CWnd {
 public:
  explicit CDialogItemWnd(Kind kind) : m_kind(kind) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_GETDLGCODE: return DlgCodeOfKind();
      case kBmGetCheck: return m_check;
      case kBmSetCheck:
        m_check = static_cast<int>(wParam);
        Invalidate();
        return 0;
      case kBmClick: Clicked(); return 0;
      default: break;
    }
    // The base class stores the new text first; the repaint requested afterwards then draws it.
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    if (message == WM_SETTEXT) Invalidate();
    return result;
  }

  // Only check boxes and radio buttons react to the mouse here. Clicked comes last, because the
  // parent's handler may destroy this window.
  void OnLButtonUp(UINT, CPoint) override {
    if (m_kind == Kind::CheckBox || m_kind == Kind::RadioButton) {
      SetFocus();
      Clicked();
    }
  }

  // Paints from the window's current text, font, enabled state and m_check, so a change to one of
  // them needs a repaint to show.
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    // A combo box's height in the template includes its drop-down list.
    if (m_kind == Kind::ComboBox) client.bottom = std::min<int>(client.bottom, client.top + 21);
    CFont* font = GetFont();
    CFont* oldFont = dc.SelectObject(font != nullptr ? font : CFont::FromHandle(GetStockObject(DEFAULT_GUI_FONT)));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(IsWindowEnabled() ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    CXStringT text;
    GetWindowText(text);
    const COLORREF frame = RGB(122, 122, 122);
    switch (m_kind) {
      case Kind::Static:
      case Kind::Picture: dc.DrawText(text.View(), &client, DT_LEFT | DT_WORDBREAK); break;
      case Kind::CheckBox:
      case Kind::RadioButton: {
        // The mark is at most 13 pixels high and is centred: in an item 21 pixels high it starts 4
        // pixels down.
        const int box = std::min(13, client.Height());
        CRect mark(client.left, client.top + (client.Height() - box) / 2, client.left + box,
                   client.top + (client.Height() - box) / 2 + box);
        dc.FillSolidRect(&mark, RGB(255, 255, 255));
        dc.Draw3dRect(&mark, frame, frame);
        // Checked and the third state look the same: a black square inset by 3 pixels, 7 pixels
        // wide in a full-size box.
        if (m_check != 0) {
          CRect inner = mark;
          inner.DeflateRect(3, 3);
          dc.FillSolidRect(&inner, RGB(0, 0, 0));
        }
        CRect label = client;
        label.left += box + 4;
        dc.DrawText(text.View(), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        break;
      }
      case Kind::GroupBox: {
        CRect border = client;
        // The frame starts 6 pixels down so that the caption sits across its top line. Filling the
        // label's rectangle with the face colour interrupts the line behind the text.
        border.top += 6;
        dc.Draw3dRect(&border, frame, frame);
        CRect label(client.left + 8, client.top, client.right - 8, client.top + 13);
        CSize size = dc.GetTextExtent(text.View());
        // The gap in the frame is the text's width plus 4 pixels, but stops 8 pixels before the
        // right edge when the caption is long.
        label.right = std::min<int>(label.right, label.left + size.cx + 4);
        dc.FillSolidRect(&label, GetSysColor(COLOR_BTNFACE));
        label.left += 2;
        dc.DrawText(text.View(), &label, DT_LEFT | DT_SINGLELINE);
        break;
      }
      default: {
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        dc.Draw3dRect(&client, frame, frame);
        CRect inside = client;
        inside.DeflateRect(3, 2);
        dc.DrawText(text.View(), &inside, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        break;
      }
    }
    // The old font goes back in before the device context is released, so the context doesn't keep
    // a font it doesn't own.
    dc.SelectObject(oldFont);
  }

 private:
  // These answers decide which keys IsDialogMessage leaves to the control. A multiline edit claims
  // all of them, so Enter and Tab reach it; a single-line edit keeps the arrows but lets Tab move
  // the focus.
  UINT DlgCodeOfKind() const {
    switch (m_kind) {
      case Kind::Edit:
      case Kind::RichEdit:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
               ((GetStyle() & kEsMultiline) != 0 ? DLGC_WANTALLKEYS : 0);
      case Kind::ComboBox:
      case Kind::ListBox:
      case Kind::TreeView:
      case Kind::DatePicker:
      case Kind::TabControl:
      case Kind::ListView: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case Kind::Trackbar:
      case Kind::UpDown: return DLGC_WANTARROWS;
      case Kind::CheckBox: return DLGC_BUTTON;
      case Kind::RadioButton: return DLGC_BUTTON | DLGC_RADIOBUTTON;
      case Kind::GroupBox:
      case Kind::Static:
      case Kind::Picture: return DLGC_STATIC;
      default: return 0;
    }
  }

  // A click: auto buttons change their state (an auto radio button unchecks the other
  // radio buttons of its group), then BN_CLICKED goes to the parent.
  void Clicked() {
    const DWORD type = GetStyle() & kBsTypeMask;
    if (m_kind == Kind::CheckBox && (type == kBsAutoCheckBox || type == kBsAuto3State)) {
      // Three states cycle 0, 1, 2 and back to 0. With two states, anything but 0 goes back to 0.
      // Sending the message stores the value and repaints in one place.
      SendMessage(kBmSetCheck, type == kBsAuto3State ? (m_check + 1) % 3 : (m_check == 0 ? 1 : 0));
    } else if (m_kind == Kind::RadioButton && type == kBsAutoRadioButton) {
      if (auto* dialog = dynamic_cast<CDialog*>(GetParent())) {
        // The group walk wraps round, so it ends when it comes back to this button, which is also
        // what it returns when no other item is usable.
        for (CWnd* other = dialog->GetNextDlgGroupItem(this); other != nullptr && other != this;
             other = dialog->GetNextDlgGroupItem(other)) {
          if ((DlgCode(other) & DLGC_RADIOBUTTON) != 0) other->SendMessage(kBmSetCheck, 0);
        }
      }
      SendMessage(kBmSetCheck, 1);
    }
    const HWND self = m_hWnd;
    const HWND parent = ::GetParent(self);
    // The parent may destroy this window while handling the click, so this is the last step and no
    // member is used after it.
    if (parent != 0) ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), static_cast<LPARAM>(self));
  }

  Kind m_kind;
  // 0 is unchecked, 1 checked and 2 the third state.
  int m_check = 0;
};

// A picture item is an icon unless its style names another picture kind.
DialogItemFactory PictureFactory() {
  return [](const CDialogItem& item, DWORD style, const RECT& rect, CWnd* dialog, CWnd* bound,
            std::unique_ptr<CWnd>& owned) -> CWnd* {
    // SS_LEFT is the zero value of the type field, so this matches a style that names no kind at
    // all.
    if ((style & SS_TYPEMASK) == SS_LEFT) style |= SS_ICON;
    return MakeDialogItemFactory<CStatic, true>()(item, style, rect, dialog, bound, owned);
  };
}

// A control whose Create takes no text, given the template's text afterwards.
template <class T>
DialogItemFactory TextAfterwardsFactory() {
  return [](const CDialogItem& item, DWORD style, const RECT& rect, CWnd* dialog, CWnd* bound,
            std::unique_ptr<CWnd>& owned) -> CWnd* {
    // `made` is null when creation failed, and the caller needs that null to give up the dialog,
    // so the text is set only on success.
    CWnd* made = MakeDialogItemFactory<T, false>()(item, style, rect, dialog, bound, owned);
    if (made != nullptr && !item.text.empty()) made->SetWindowText(item.text.c_str());
    return made;
  };
}

// One table for the whole program, built at first use and changed by SetDialogItemFactory. A kind
// without an entry gets a CDialogItemWnd in CreateItem, unless a control is bound to the item.
std::map<Kind, DialogItemFactory>& Factories() {
  static std::map<Kind, DialogItemFactory> factories = {
      {Kind::PushButton, MakeDialogItemFactory<CButton, true>()},
      {Kind::CheckBox, MakeDialogItemFactory<CButton, true>()},
      {Kind::RadioButton, MakeDialogItemFactory<CButton, true>()},
      {Kind::GroupBox, MakeDialogItemFactory<CButton, true>()},
      {Kind::Edit, TextAfterwardsFactory<CEdit>()},
      {Kind::RichEdit, TextAfterwardsFactory<CRichEditCtrl>()},
      {Kind::ComboBox, MakeDialogItemFactory<CComboBox, false>()},
      {Kind::ListBox, MakeDialogItemFactory<CListBox, false>()},
      {Kind::TreeView, MakeDialogItemFactory<CTreeCtrl, false>()},
      {Kind::Progress, MakeDialogItemFactory<CProgressCtrl, false>()},
      {Kind::UpDown, MakeDialogItemFactory<CSpinButtonCtrl, false>()},
      {Kind::ListView, MakeDialogItemFactory<CListCtrl, false>()},
      {Kind::Static, MakeDialogItemFactory<CStatic, true>()},
      {Kind::Picture, PictureFactory()},
      {Kind::DatePicker, MakeDialogItemFactory<CDateTimeCtrl, false>()},
      {Kind::Trackbar, MakeDialogItemFactory<CSliderCtrl, false>()},
  };
  return factories;
}

// Copies byte by byte, so it is right for ASCII only. The texts passed here are formatted numbers.
CXStringT Widen(const std::string& text) { return CXStringT(std::u16string(text.begin(), text.end())); }

// The shortest decimal form of a bound, as the range messages show it (0.1, 9, 1000).
CXStringT Shortest(double value) {
  char buffer[64];
  // to_chars ignores the locale and writes no terminating zero, so the string is built from the
  // returned end pointer.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return Widen(std::string(buffer, end));
}

// The window text as ASCII without surrounding blanks; nullopt when anything else is in it.
std::optional<std::string> AsciiNumberText(HWND hwnd) {
  // There are three outcomes: nullopt for a missing window or a non-ASCII character, an empty
  // string for blanks only, and otherwise the trimmed text. The numeric DDX_Text functions reject
  // the first two alike.
  CWnd* wnd = CWnd::FromHandle(hwnd);
  if (wnd == nullptr) return std::nullopt;
  CXStringT text;
  wnd->GetWindowText(text);
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  const auto first = ascii.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const auto last = ascii.find_last_not_of(" \t");
  return ascii.substr(first, last - first + 1);
}

void ShowDataMessage(CDataExchange* dx, const CXStringT& text) {
  ::MessageBox(dx->m_pDlgWnd != nullptr ? dx->m_pDlgWnd->m_hWnd : 0, text.c_str(), u"", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// An empty factory removes the kind's entry. The previous factory is returned, empty if there was
// none, so passing it back restores the earlier state.
DialogItemFactory SetDialogItemFactory(CDialogItem::Kind kind, DialogItemFactory factory) {
  auto& factories = Factories();
  DialogItemFactory previous;
  if (auto it = factories.find(kind); it != factories.end()) {
    previous = std::move(it->second);
    factories.erase(it);
  }
  if (factory) factories[kind] = std::move(factory);
  return previous;
}

// Remembers the control for Fail. The DDV_ functions name no control themselves, so each must
// directly follow the DDX_ call for the value it checks, or the focus goes to the wrong control.
HWND CDataExchange::PrepareCtrl(int id) {
  CWnd* control = m_pDlgWnd != nullptr ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  m_hWndLastControl = control != nullptr ? control->m_hWnd : 0;
  return m_hWndLastControl;
}

// Does not return: the exception leaves DoDataExchange and is caught in UpdateData. While saving,
// the focus first goes to the control at fault, with its text selected for retyping where the
// control supports that.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl != 0) {
    if (CWnd* control = CWnd::FromHandle(m_hWndLastControl)) {
      control->SetFocus();
      if ((DlgCode(control) & DLGC_HASSETSEL) != 0) control->SendMessage(kEmSetSel, 0, -1);
    }
  }
  throw CUserException();
}

void DDX_Text(CDataExchange* dx, int id, CXStringT& value) {
  const HWND hwnd = dx->PrepareCtrl(id);
  CWnd* control = CWnd::FromHandle(hwnd);
  // An id without a control is skipped silently and the variable keeps its value. The other
  // exchange functions do the same.
  if (control == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    // A password's earlier copy is overwritten, not just let go.
    if ((control->GetStyle() & ES_PASSWORD) != 0) WipeText(value);
    control->GetWindowText(value);
  } else {
    control->SetWindowText(value.c_str());
  }
}

// When saving, `value` changes only after the whole text has been parsed. Otherwise the user gets
// a message and Fail throws.
void DDX_Text(CDataExchange* dx, int id, int& value) {
  const HWND hwnd = dx->PrepareCtrl(id);
  CWnd* control = CWnd::FromHandle(hwnd);
  if (control == nullptr) return;
  if (!dx->m_bSaveAndValidate) {
    control->SetWindowText(Widen(std::to_string(value)).c_str());
    return;
  }
  const std::optional<std::string> text = AsciiNumberText(hwnd);
  int parsed = 0;
  if (text && !text->empty()) {
    // from_chars doesn't accept a leading '+', so it is stepped over here.
    const char* begin = text->data() + (text->front() == '+' ? 1 : 0);
    const char* end = text->data() + text->size();
    const auto [ptr, error] = std::from_chars(begin, end, parsed);
    // The whole text must be used up: "12a" stops at the 'a' and is refused, and a number too
    // large for int sets `error`.
    if (error == std::errc() && ptr == end) {
      value = parsed;
      return;
    }
  }
  ShowDataMessage(dx, CXStringT(u"请输入一个整数。"));
  dx->Fail();
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
  const HWND hwnd = dx->PrepareCtrl(id);
  CWnd* control = CWnd::FromHandle(hwnd);
  if (control == nullptr) return;
  if (!dx->m_bSaveAndValidate) {
    char buffer[64];
    // Fifteen significant digits hide binary rounding: 0.1 shows as 0.1, where seventeen digits
    // would show 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    control->SetWindowText(Widen(buffer).c_str());
    return;
  }
  const std::optional<std::string> text = AsciiNumberText(hwnd);
  if (text && !text->empty()) {
    // strtod reads the C locale's decimal point: the process locale is never changed.
    char* end = nullptr;
    const double parsed = std::strtod(text->c_str(), &end);
    // strtod also accepts "inf" and "nan" and returns infinity on overflow, so the result has to
    // be finite as well as use up the whole text.
    if (end == text->c_str() + text->size() && std::isfinite(parsed)) {
      value = parsed;
      return;
    }
  }
  ShowDataMessage(dx, CXStringT(u"请输入一个数字。"));
  dx->Fail();
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  const HWND hwnd = dx->PrepareCtrl(id);
  if (hwnd == 0) return;
  if (dx->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessage(hwnd, kBmGetCheck, 0, 0));
  } else {
    ::SendMessage(hwnd, kBmSetCheck, static_cast<WPARAM>(value), 0);
  }
}

// `id` names the first button of the group and `value` is an index in it, counted from 0. With
// buttons A, B and C and B checked, the value is 1; -1 stands for none checked, in both
// directions.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
  const HWND first = dx->PrepareCtrl(id);
  CWnd* control = CWnd::FromHandle(first);
  if (control == nullptr) return;
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (CWnd* item = control; item != nullptr; item = item->GetWindow(GW_HWNDNEXT)) {
    // The next item with WS_GROUP starts another group. The first control is exempt, since it
    // normally carries that style itself.
    if (item != control && (item->GetStyle() & WS_GROUP) != 0) break;
    // Other items between the buttons, such as labels, are passed over without using up an index.
    if ((DlgCode(item) & DLGC_RADIOBUTTON) == 0) continue;
    if (dx->m_bSaveAndValidate) {
      if (item->SendMessage(kBmGetCheck) != 0) value = index;
    } else {
      item->SendMessage(kBmSetCheck, index == value ? 1 : 0);
    }
    ++index;
  }
}

// Checks only while saving, with both bounds allowed. The DDX_ call before it has already stored
// the value, and failing doesn't put the old one back.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
  if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
  CXStringT text(u"请中输入一个介于");
  text += Widen(std::to_string(minimum));
  text += u"和";
  text += Widen(std::to_string(maximum));
  text += u"之间的整数！";
  ShowDataMessage(dx, text);
  dx->Fail();
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum) {
  // Written as "inside the range" and then negated, so a NaN, for which every comparison is false,
  // is refused too.
  if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
  CXStringT text(u"请中输入一个介于");
  text += Shortest(minimum);
  text += u"和";
  text += Shortest(maximum);
  text += u"之间的数值";
  ShowDataMessage(dx, text);
  dx->Fail();
}

struct CDialog::Impl {
  CFont font;
  // Controls that belong to the caller, by item id. The dialog only points to them, so they must
  // outlive its window.
  std::map<UINT, CWnd*> bound;
  std::vector<std::unique_ptr<CWnd>> owned;  // controls the template made for the dialog
  // Stays -1 until EndDialog sets it, so -1 also reports a dialog that failed or was never ended.
  int result = -1;
  // Kept apart from the result because EndDialog can run inside OnInitDialog, before there is a
  // loop to leave.
  bool ended = false;
  UINT defId = 0;  // DM_SETDEFID; 0: none
  // Points to the loop on DoModal's stack and is set only while that loop runs.
  QEventLoop* loop = nullptr;
  HWND disabledOwner = 0;  // the owner this modal run disabled, until it is enabled again
};

CDialog::CDialog(CDialogTemplate dialogTemplate, CWnd* parent)
    : m_template(std::move(dialogTemplate)), m_pParentWnd(parent), m_impl(std::make_unique<Impl>()) {}

CDialog::~CDialog() {
  // The window goes first, while the controls it may still talk to exist.
  DestroyWindow();
}

// Has an effect only before Create or DoModal. Binding the same id again replaces the earlier
// control.
void CDialog::BindControl(UINT id, CWnd& control) { m_impl->bound[id] = &control; }

void CDialog::MapDialogRect(LPRECT rect) const {
  if (rect == nullptr) return;
  const LOGFONT logFont = DialogFont(m_template);
  // Measures the template's font through the provider and not through the window, so
  // CreateDialogWindow can size the dialog before its window exists.
  const CFontMetricsProvider& metrics = GetFontMetricsProvider();
  // Windows' base units: the average width of the 52 Latin letters, and the line height.
  const int letters = metrics.GetTextWidth(logFont, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Averages 52 letters with rounding: a total width of 338 gives 338 / 26 = 13, then (13 + 1) / 2
  // = 7. With that base, an x of 50 units becomes 50 * 7 / 4 = 87.5, rounded to 88 pixels.
  const int baseX = std::max(1, (letters / 26 + 1) / 2);
  const int baseY = std::max<int>(1, metrics.GetMetrics(logFont).tmHeight);
  rect->left = MulDiv(rect->left, baseX, 4);
  rect->right = MulDiv(rect->right, baseX, 4);
  rect->top = MulDiv(rect->top, baseY, 8);
  rect->bottom = MulDiv(rect->bottom, baseY, 8);
}

bool CDialog::CreateItem(const CDialogItem& item) {
  // Corners are converted, not sizes, so two items that share an edge in template units still
  // share it in pixels after rounding.
  CRect rect(item.x, item.y, item.x + item.cx, item.y + item.cy);
  MapDialogRect(&rect);
  const DWORD style = item.style | WS_CHILD;
  const auto boundIt = m_impl->bound.find(item.id);
  CWnd* bound = boundIt != m_impl->bound.end() ? boundIt->second : nullptr;
  CWnd* made = nullptr;
  std::unique_ptr<CWnd> owned;
  const auto factory = Factories().find(item.kind);
  if (factory != Factories().end()) {
    // `bound` may be null. An object the factory leaves in `owned` is kept by the dialog below; a
    // failed one is destroyed when this function returns.
    made = factory->second(item, style, rect, this, bound, owned);
  } else {
    // No class for the kind: a bound object is taken as it is, else a plain item window.
    if (bound == nullptr) owned = std::make_unique<CDialogItemWnd>(item.kind);
    CWnd* wnd = bound != nullptr ? bound : owned.get();
    if (wnd->CreateEx(0, nullptr, item.text.c_str(), style, rect, this, item.id)) made = wnd;
  }
  if (made == nullptr) return false;
  if (owned) m_impl->owned.push_back(std::move(owned));
  if (item.exStyle != 0) made->ModifyStyleEx(0, item.exStyle);
  // The font lives in Impl, so it stays valid as long as the controls use it. No redraw is
  // requested, because the dialog is not shown yet.
  made->SetFont(&m_impl->font, FALSE);
  return true;
}

// Leaves the window hidden, with its items made and WM_INITDIALOG handled. It does not clean up
// after a failure: Create and DoModal destroy whatever was made.
bool CDialog::CreateDialogWindow(CWnd* parent, bool modeless) {
  const LOGFONT logFont = DialogFont(m_template);
  m_impl->font.CreateFontIndirect(&logFont);
  CRect rect(0, 0, m_template.cx, m_template.cy);
  MapDialogRect(&rect);
  const bool child = modeless && (m_template.style & WS_CHILD) != 0;
  CWnd* owner = parent;
  if (!child) {
    // A popup is owned by a top-level window, so a control or page given as parent is replaced by
    // the window around it. Without a parent the main window is the owner, unless the main window
    // is this dialog.
    owner = parent != nullptr ? parent->GetTopLevelParent() : nullptr;
    if (owner == nullptr && AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != this) owner = AfxGetApp()->m_pMainWnd;
  }
  // WS_VISIBLE is held back so that the user doesn't see the dialog being filled; the callers show
  // it later. A modal dialog can't be a child, so it loses WS_CHILD as well.
  const DWORD style = modeless ? m_template.style & ~WS_VISIBLE
                               : (m_template.style | DS_MODALFRAME) & ~(WS_CHILD | WS_VISIBLE);
  // Dialogs erase with the button face colour.
  static CBrush* const face = new CBrush(GetSysColor(COLOR_BTNFACE));
  if (!CreateEx(m_template.exStyle, AfxRegisterWndClass(CS_DBLCLKS, nullptr, face->m_hObject), m_template.caption.c_str(),
                style, rect, owner, 0)) {
    return false;
  }
  SetFont(&m_impl->font, FALSE);
  for (const CDialogItem& item : m_template.items) {
    if (!CreateItem(item)) return false;
  }
  // TRUE from OnInitDialog asks for the focus to be set here; a handler that has set it itself
  // returns FALSE. The handle is checked because the handler may have destroyed the window.
  if (SendMessage(WM_INITDIALOG) != FALSE && m_hWnd != 0) {
    if (CWnd* first = GetNextDlgTabItem(nullptr)) GotoDlgCtrl(first);
  }
  return m_hWnd != 0;
}

// Refuses a second window for the same object. A null parent keeps the one given to the
// constructor.
BOOL CDialog::Create(CWnd* parent) {
  if (m_hWnd != 0) return FALSE;
  if (parent != nullptr) m_pParentWnd = parent;
  m_impl->result = -1;
  m_impl->ended = false;
  // Controls left from an earlier window are dropped before the template makes new ones.
  m_impl->owned.clear();
  if (!CreateDialogWindow(m_pParentWnd, true)) {
    DestroyWindow();
    return FALSE;
  }
  if ((m_template.style & DS_CENTER) != 0 && (m_template.style & WS_CHILD) == 0) CenterWindow();
  // The style bit was removed at creation, so the template's wish is carried out here, unless
  // OnInitDialog has already ended the dialog.
  if ((m_template.style & WS_VISIBLE) != 0 && !m_impl->ended) ShowWindow(SW_SHOW);
  return TRUE;
}

// Returns EndDialog's value, or -1 when the window exists already, can't be created, or the loop
// stops without EndDialog.
int CDialog::DoModal() {
  if (m_hWnd != 0) return -1;
  m_impl->result = -1;
  m_impl->ended = false;
  m_impl->owned.clear();
  if (!CreateDialogWindow(m_pParentWnd, false)) {
    DestroyWindow();
    return -1;
  }
  // The run starts with no capture held, whichever window had it (also without an owner).
  ::ReleaseCapture();
  const HWND owner = ::GetParent(m_hWnd);
  CWnd* ownerWnd = CWnd::FromHandle(owner);
  // An owner that is disabled already, for instance by another modal run, is left alone, so this
  // run doesn't enable it too early at its end.
  const bool disableOwner = ownerWnd != nullptr && ownerWnd->IsWindowEnabled();
  if (disableOwner) ownerWnd->EnableWindow(FALSE);
  m_impl->disabledOwner = disableOwner ? owner : 0;
  if ((m_template.style & DS_CENTER) != 0) CenterWindow();
  // When OnInitDialog has ended the dialog, it is neither shown nor run, and the result is
  // returned straight away.
  if (!m_impl->ended) {
    if (QWidget* widget = qtlayer::WidgetOf(m_hWnd)) widget->setWindowModality(Qt::ApplicationModal);
    ShowWindow(SW_SHOW);
    QEventLoop loop;
    m_impl->loop = &loop;
    loop.exec(QEventLoop::DialogExec);
    m_impl->loop = nullptr;
  }
  // Does nothing after EndDialog, which has cleared the handle. It matters when the loop was left
  // some other way.
  EnableDisabledOwner();
  const int result = m_impl->ended ? m_impl->result : -1;
  DestroyWindow();
  return result;
}

void CDialog::EnableDisabledOwner() {
  // The owner may have gone meanwhile.
  if (CWnd* owner = CWnd::FromHandle(std::exchange(m_impl->disabledOwner, HWND{0}))) owner->EnableWindow(TRUE);
}

// Only hides the window. DoModal destroys it after the loop, while a modeless dialog stays hidden
// until its user destroys it.
void CDialog::EndDialog(int result) {
  m_impl->result = result;
  m_impl->ended = true;
  // As in Windows the owner is enabled before the dialog hides, and takes the activation
  // back when the dialog had it (or when nothing is active: the toolkit may have told of
  // the dialog's deactivation first).
  const HWND owner = m_impl->disabledOwner;
  EnableDisabledOwner();
  // Read before hiding, since hiding can itself move the activation and the dialog would no longer
  // be found active.
  const HWND active = ::GetActiveWindow();
  if (m_hWnd != 0) ShowWindow(SW_HIDE);
  CWnd* ownerWnd = CWnd::FromHandle(owner);
  if (ownerWnd != nullptr && (active == 0 || active == m_hWnd) && ::GetActiveWindow() != owner &&
      ownerWnd->IsWindowVisible()) {
    ::SetActiveWindow(owner);
  }
  // There is no loop for a modeless dialog or during OnInitDialog; DoModal then relies on the
  // `ended` flag.
  if (m_impl->loop != nullptr) m_impl->loop->exit(0);
}

// Loads the controls from the variables. An override that skips this leaves them unfilled unless
// it calls UpdateData itself.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

// TRUE reads the controls into the variables, FALSE fills the controls. When Fail throws, FALSE is
// returned, but variables exchanged before the failing one keep their new values.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  // On invalid input the dialog stays open, with the focus already on the control that Fail
  // remembered.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  if (message == DM_SETDEFID) {
    m_impl->defId = static_cast<UINT>(wParam);
    return TRUE;
  }
  // The low word carries the id and the high word DC_HASDEFID, so a caller can tell a set default
  // from none, which answers 0.
  if (message == DM_GETDEFID) return m_impl->defId != 0 ? static_cast<LRESULT>(MAKEWPARAM(m_impl->defId, DC_HASDEFID)) : 0;
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // The close box cancels, as Escape does.
    CWnd* cancel = GetDlgItem(IDCANCEL);
    // Sent as a button click and not called directly, so an override of OnCommand or OnCancel sees
    // the close box too.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), cancel != nullptr ? cancel->m_hWnd : 0);
    return 0;
  }
  if (message == WM_ERASEBKGND) {
    // The dialog's own WM_CTLCOLORDLG may give the background brush; else the class's.
    const auto brush = reinterpret_cast<HBRUSH>(SendMessage(WM_CTLCOLORDLG, wParam, static_cast<LPARAM>(m_hWnd)));
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    if (brush != nullptr && dc != nullptr && m_hWnd != 0) {
      CRect client;
      GetClientRect(&client);
      dc->FillRect(&client, CBrush::FromHandle(brush));
      // Nonzero says the background has been drawn, so the class brush isn't painted over it.
      return 1;
    }
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Only a click (or a menu or accelerator command, code 0) is OK or Cancel: an edit with
  // id 1 or 2 sends its EN_ notifications with those ids too.
  if (HIWORD(wParam) != BN_CLICKED) return CWnd::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return CWnd::OnCommand(wParam, lParam);  // reflection, then the command map
  }
}

void CDialog::OnNcDestroy() {
  // Only controls the dialog owns are deleted; bound ones stay with their owner and can serve the
  // next window.
  m_impl->owned.clear();  // their windows went with the dialog's
  CWnd::OnNcDestroy();
}

void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }

DWORD CDialog::GetDefID() const { return m_impl->defId != 0 ? static_cast<DWORD>(MAKEWPARAM(m_impl->defId, DC_HASDEFID)) : 0; }

// Decides which button Enter presses: a focused push button first, then the id from DM_SETDEFID,
// then the first child styled as default button, and IDOK last.
UINT CDialog::EnterCommandId() const {
  CWnd* focus = CWnd::GetFocus();
  // The plain and the default push button have the two lowest style numbers, so <= lets in just
  // those. A focused check box or radio button doesn't take Enter.
  if (auto* button = dynamic_cast<CButton*>(focus); button != nullptr && button->GetParent() == this &&
                                                     button->GetButtonStyle() <= BS_DEFPUSHBUTTON) {
    return static_cast<UINT>(button->GetDlgCtrlID());
  }
  if (m_impl->defId != 0) return m_impl->defId;
  for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    auto* button = dynamic_cast<CButton*>(child);
    if (button != nullptr && button->GetButtonStyle() == BS_DEFPUSHBUTTON) {
      return static_cast<UINT>(button->GetDlgCtrlID());
    }
  }
  return IDOK;
}

// Walks the children in window order, wrapping at the ends, and returns the next visible, enabled
// one with WS_TABSTOP, or null.
CWnd* CDialog::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
  std::vector<CWnd*> items;
  for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) items.push_back(child);
  const int count = static_cast<int>(items.size());
  if (count == 0) return nullptr;
  const auto at = std::find(items.begin(), items.end(), control);
  // A control that is null or not a direct child starts just outside the list, so the first step
  // lands on index 0 going forward or on the last one going back.
  int index = at != items.end() ? static_cast<int>(at - items.begin()) : (previous ? count : -1);
  for (int step = 0; step < count; ++step) {
    // C++ keeps the sign in %, so count is added before the second %: from 0 back among 5 gives
    // (-1 + 5) % 5 = 4. After `count` steps the starting control itself has been tried too.
    index = ((previous ? index - 1 : index + 1) % count + count) % count;
    CWnd* item = items[static_cast<size_t>(index)];
    if ((item->GetStyle() & WS_TABSTOP) != 0 && IsUsable(item)) return item;
  }
  return nullptr;
}

// Unlike the Tab order this ignores WS_TABSTOP. With A, B, C and D, where A and D have WS_GROUP,
// the group of C is A to C, so the item after C is A.
CWnd* CDialog::GetNextDlgGroupItem(CWnd* control, BOOL previous) const {
  if (control == nullptr || control->GetParent() != this) return nullptr;
  std::vector<CWnd*> items;
  for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) items.push_back(child);
  const size_t at = static_cast<size_t>(std::find(items.begin(), items.end(), control) - items.begin());
  // The group runs from the item with WS_GROUP at or before the control to the next one.
  size_t first = at;
  while (first > 0 && (items[first]->GetStyle() & WS_GROUP) == 0) --first;
  size_t last = at + 1;
  while (last < items.size() && (items[last]->GetStyle() & WS_GROUP) == 0) ++last;
  const int size = static_cast<int>(last - first);
  int index = static_cast<int>(at - first);
  // One step fewer than the group's size, so the control itself isn't tried. It is returned when
  // no other item is usable, and callers compare against it to stop.
  for (int step = 1; step < size; ++step) {
    index = ((previous ? index - 1 : index + 1) % size + size) % size;
    CWnd* item = items[first + static_cast<size_t>(index)];
    if (IsUsable(item)) return item;
  }
  return control;
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control == nullptr) return;
  control->SetFocus();
  // Entering an edit selects all its text, so typing replaces it.
  if ((DlgCode(control) & DLGC_HASSETSEL) != 0) control->SendMessage(kEmSetSel, 0, -1);
}

void CDialog::NextDlgCtrl() {
  CWnd* focus = CWnd::GetFocus();
  // If the focus is elsewhere, or deeper inside an item, the search starts from the first tab
  // stop.
  GotoDlgCtrl(GetNextDlgTabItem(focus != nullptr && focus->GetParent() == this ? focus : nullptr, FALSE));
}

void CDialog::PrevDlgCtrl() {
  CWnd* focus = CWnd::GetFocus();
  GotoDlgCtrl(GetNextDlgTabItem(focus != nullptr && focus->GetParent() == this ? focus : nullptr, TRUE));
}

// TRUE means the key has been used up and must not be dispatched; FALSE lets it go on to the
// focused window.
BOOL CDialog::IsDialogMessage(MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN || m_hWnd == 0) return FALSE;
  // The item of this dialog the key was meant for (the key may come from inside it).
  CWnd* control = nullptr;
  if (msg->hwnd != m_hWnd && msg->hwnd != 0) {
    for (CWnd* wnd = CWnd::FromHandle(msg->hwnd); wnd != nullptr; wnd = wnd->GetParent()) {
      if (wnd->GetParent() == this) {
        control = wnd;
        break;
      }
    }
    // The key belongs to a window outside this dialog.
    if (control == nullptr) return FALSE;
  }
  // Sent to the window that gets the key, which may lie inside the item, together with the
  // message, so the answer can depend on the key pressed.
  const UINT code = control != nullptr ? static_cast<UINT>(::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam,
                                                                         reinterpret_cast<LPARAM>(msg)))
                                       : 0;
  if ((code & DLGC_WANTALLKEYS) != 0) return FALSE;
  switch (msg->wParam) {
    case VK_TAB: {
      // Ctrl+Tab is left alone, so that another handler can use it.
      if ((code & DLGC_WANTTAB) != 0 || (::GetKeyState(VK_CONTROL) & 0x8000) != 0) return FALSE;
      const BOOL back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
      CWnd* next = GetNextDlgTabItem(control, back);
      // A radio group is entered at its checked button.
      if (next != nullptr && (DlgCode(next) & DLGC_RADIOBUTTON) != 0 && next->SendMessage(kBmGetCheck) == 0) {
        // Looks once round the group. If no button is checked, `next` stays the tab stop that was
        // found.
        for (CWnd* item = GetNextDlgGroupItem(next); item != nullptr && item != next; item = GetNextDlgGroupItem(item)) {
          if ((DlgCode(item) & DLGC_RADIOBUTTON) != 0 && item->SendMessage(kBmGetCheck) != 0) {
            next = item;
            break;
          }
        }
      }
      GotoDlgCtrl(next);
      return TRUE;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if ((code & DLGC_WANTARROWS) != 0 || control == nullptr) return FALSE;
      CWnd* next = GetNextDlgGroupItem(control, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
      // With nowhere to go the arrow is still used up, so it doesn't reach the control.
      if (next == nullptr || next == control) return TRUE;
      if ((DlgCode(next) & DLGC_RADIOBUTTON) != 0) {
        next->SetFocus();
        // Moving to an auto radio button also selects it, through a click, so that the parent gets
        // BN_CLICKED. One that is checked already only takes the focus.
        if ((next->GetStyle() & kBsTypeMask) == kBsAutoRadioButton && next->SendMessage(kBmGetCheck) == 0) {
          next->SendMessage(kBmClick);
        }
      } else {
        GotoDlgCtrl(next);
      }
      return TRUE;
    }
    case VK_RETURN:
    case VK_ESCAPE: {
      // A page inside another dialog leaves these to the dialog around it.
      if ((GetStyle() & WS_CHILD) != 0) return FALSE;
      // Escape always stands for IDCANCEL, even without such a button, and the command is then
      // sent with a zero handle.
      const UINT id = msg->wParam == VK_ESCAPE ? static_cast<UINT>(IDCANCEL) : EnterCommandId();
      CWnd* target = GetDlgItem(static_cast<int>(id));
      if (target != nullptr && !target->IsWindowEnabled()) return TRUE;  // a disabled button does nothing
      SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(id), BN_CLICKED), target != nullptr ? target->m_hWnd : 0);
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL CDialog::PreTranslateMessage(MSG* msg) { return IsDialogMessage(msg); }
