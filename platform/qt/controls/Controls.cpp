/*
 * Presents edit, tree, rich edit and spin controls as Win32-style windows around a Qt widget, and
 * a progress bar that paints itself. CNativeCtrl::CreateNative makes the window, has MakeNative
 * build the widget and m_bridge, and then applies font and size; OnDestroy drops the bridge, so
 * calls before or after that time find no widget. Messages change the widget, while Qt signals
 * become WM_COMMAND, WM_NOTIFY or WM_VSCROLL for the parent unless the change was made inside
 * Quietly. The parent may destroy the control while answering, so signal handlers hold the handle
 * and test it with IsWindow.
 */
#include "platform/qt/controls/Controls.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QIcon>
#include <QPixmap>
#include <algorithm>

#include "platform/qt/controls/ControlsInternals.h"
#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/gdi/Image.h"
#include "platform/qt/detail/FontMapping.h"
#include "platform/qt/detail/GdiState.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/WndWidget.h"

namespace {

using qtlayer::ctrldetail::FromQ;
using qtlayer::ctrldetail::kDataRole;
using qtlayer::ctrldetail::ToQ;

// The C locale's upper case: a-z only, as the formula names that such fields hold are
// compared.
char16_t UpperAscii(char16_t ch) { return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - u'a' + u'A') : ch; }

// ES_UPPERCASE for what reaches a line edit other than by a character (a paste): every
// change of its text is taken in upper case.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // The line edit takes the changed string back as its text. The length stays the same, so the
  // cursor position needs no correction, and no input is refused.
  State validate(QString& input, int&) const override {
    for (QChar& c : input) c = QChar(UpperAscii(c.unicode()));
    return Acceptable;
  }
};

// Each tree item stores its two image indexes under these roles. They must differ from each other
// and from kDataRole, which holds the caller's item data.
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kSelectedImageRole = Qt::UserRole + 3;

// Runs `send` with a DC over a see-through picture of `size` whose top left is `origin` in
// the control's client coordinates, then shows what was drawn at `at` of the painter.
template <typename F>
LRESULT WithDcOver(QPainter* painter, QPoint at, QPoint origin, QSize size, CFont* font, F send) {
  // An empty area is never offered to `send`; the answer 0 then stands for default drawing.
  if (size.isEmpty()) return 0;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, size.width(), size.height());
  const qtlayer::GdiPtr pixels = qtlayer::Lookup(bitmap.GetSafeHandle());
  if (!pixels) return 0;
  // The bitmap's pixels are replaced by a transparent premultiplied image before the DC selects
  // it, so that whatever `send` leaves undrawn lets the painter's content show through.
  pixels->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
  pixels->image.fill(Qt::transparent);
  CBitmap* old = dc.SelectObject(&bitmap);
  CFont* oldFont = font != nullptr ? dc.SelectObject(font) : nullptr;
  // This lets `send` draw in control coordinates although the image starts at 0,0. With an origin
  // of (0, 40), a point at y = 45 lands in image row 5.
  dc.SetWindowOrg(origin.x(), origin.y());
  const LRESULT answer = send(dc);
  // Font and bitmap are selected back before the local bitmap is destroyed, and before its pixels
  // go to the painter.
  if (oldFont != nullptr) dc.SelectObject(oldFont);
  dc.SelectObject(old);
  painter->drawImage(at, pixels->image);
  return answer;
}

}  // namespace

// ---------------------------------------------------------------- the bridge, window side

CNativeCtrl::CNativeCtrl() = default;
CNativeCtrl::~CNativeCtrl() = default;

BOOL CNativeCtrl::CreateNative(DWORD exStyle, const char16_t* text, DWORD style, const RECT& rect, CWnd* parent,
                               UINT id) {
  // CreateEx sends WM_CREATE and WM_SIZE while there is no bridge yet, so those messages reach
  // only the window; the font and size are applied to the widget further down.
  if (!CWnd::CreateEx(exStyle, AfxRegisterWndClass(CS_DBLCLKS), text, style | WS_CHILD, rect, parent, id)) {
    return FALSE;
  }
  QWidget* host = qtlayer::WidgetOf(m_hWnd);
  // MakeNative must leave its widget in m_bridge. If it does not, the half-made window is
  // destroyed and the caller gets FALSE.
  MakeNative();
  QWidget* native = m_bridge != nullptr ? m_bridge->Widget() : nullptr;
  if (native == nullptr) {
    DestroyWindow();
    return FALSE;
  }
  // Focus moves through the layer: SetFocus on the window focuses the widget.
  host->setFocusProxy(native);
  native->setFocusPolicy(Qt::StrongFocus);
  // Sent as a message so that the window's record of its font and the widget's font are set
  // together by WindowProc.
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  CRect client;
  GetClientRect(&client);
  // The WM_SIZE of the creation came before the widget existed, so OnSize is called once more to
  // place it.
  OnSize(SIZE_RESTORED, client.Width(), client.Height());
  native->show();
  return TRUE;
}

LRESULT CNativeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // For this message lParam is either null or the key message a dialog is asking about, which lets
  // DialogCode answer per key.
  if (message == WM_GETDLGCODE) return DialogCode(reinterpret_cast<const MSG*>(lParam));
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  // The window keeps the font handle in the base call; the widget then gets a QFont made from the
  // handle's LOGFONT. A zero handle, or one that GetObject cannot describe, leaves the widget's
  // font as it was.
  if (message == WM_SETFONT && m_bridge != nullptr && m_bridge->Widget() != nullptr && wParam != 0) {
    LOGFONT font{};
    if (::GetObject(reinterpret_cast<HGDIOBJ>(wParam), sizeof font, &font) != 0) {
      m_bridge->Widget()->setFont(qtlayer::MakeQFont(font));
    }
  }
  return result;
}

LRESULT CNativeCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Keys and mouse input that no handler kept end here and go on to the widget through the bridge.
  // A subclass that overrides OnChar without calling the base therefore keeps that character out
  // of the widget.
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
      if (m_bridge != nullptr) m_bridge->DefaultKey(message, wParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEMOVE:
      if (m_bridge != nullptr) m_bridge->DefaultMouse();
      return 0;
    default: return CWnd::DefWindowProc(message, wParam, lParam);
  }
}

void CNativeCtrl::AfterMouse(UINT) {}

UINT CNativeCtrl::DialogCode(const MSG*) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

UINT CEdit::DialogCode(const MSG* msg) {
  UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  // A multi-line edit with ES_WANTRETURN claims the Return key for itself, so the dialog does not
  // press its default button. Both style bits must be set, and for any other key the ordinary
  // codes apply.
  if ((GetStyle() & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN) && msg != nullptr &&
      msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    code |= DLGC_WANTALLKEYS;
  }
  return code;
}

UINT CComboBox::DialogCode(const MSG*) {
  UINT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
  auto* combo = m_bridge != nullptr ? qobject_cast<QComboBox*>(m_bridge->Widget()) : nullptr;
  if (combo != nullptr && combo->isEditable()) code |= DLGC_HASSETSEL;
  // While the list is open the combo box wants all keys, so that Return and Escape act on the list
  // and not on the dialog.
  if (combo != nullptr && combo->view() != nullptr && combo->view()->isVisible()) code |= DLGC_WANTALLKEYS;
  return code;
}

UINT CRichEditCtrl::DialogCode(const MSG*) { return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; }

void CNativeCtrl::OwnerDraw(QPainter* painter, const QRect& rect, int item, bool selected, bool focused,
                            DWORD_PTR data, UINT state) {
  // Draws one item by sending WM_DRAWITEM to the parent, which paints into an image that is then
  // copied to the item's place. An empty rectangle or a missing window draws nothing.
  if (rect.isEmpty() || m_hWnd == 0) return;
  // The item's rectangle in the control's client coordinates; the DC draws onto an image
  // of the item that is then shown in its place.
  const QWidget* native = m_bridge != nullptr ? m_bridge->Widget() : nullptr;
  const QPaintDevice* device = painter->device();
  QPoint origin = rect.topLeft();
  // The painter may work on an inner widget such as the viewport, whose coordinates are offset
  // from the control's. With the viewport at (1, 1), an item at (0, 20) is reported to the parent
  // at (1, 21).
  if (const auto* surface = dynamic_cast<const QWidget*>(device); surface != nullptr && native != nullptr) {
    origin = surface->mapTo(native, rect.topLeft());
  }
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, rect.width(), rect.height());
  CBitmap* old = dc.SelectObject(&bitmap);
  // The DC's origin matches rcItem below, so a parent that draws at rcItem's top left hits the
  // image's first pixel.
  dc.SetWindowOrg(origin.x(), origin.y());
  DRAWITEMSTRUCT draw;
  draw.CtlType = dynamic_cast<CComboBox*>(this) != nullptr ? ODT_COMBOBOX : ODT_LISTBOX;
  draw.CtlID = static_cast<UINT>(GetDlgCtrlID());
  draw.itemID = static_cast<UINT>(item);
  draw.itemAction = ODA_DRAWENTIRE;
  // `state` adds the caller's own ODS_ bits to those derived here from selection, focus and the
  // enabled state.
  draw.itemState =
      (selected ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | (IsWindowEnabled() ? 0 : ODS_DISABLED) | state;
  draw.hwndItem = m_hWnd;
  draw.hDC = dc.GetSafeHdc();
  draw.rcItem = RECT{origin.x(), origin.y(), origin.x() + rect.width(), origin.y() + rect.height()};
  draw.itemData = data;
  const HWND parent = ::GetParent(m_hWnd);
  if (parent != 0) ::SendMessage(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
  // The bitmap leaves the DC before its pixels are read and shown.
  dc.SelectObject(old);
  if (const qtlayer::GdiPtr pixels = qtlayer::Lookup(bitmap.GetSafeHandle())) {
    painter->drawImage(rect.topLeft(), pixels->image);
  }
}

// As with a button, the base only marks the probe, and OnChildNotify passes the message on to CWnd
// when the probe reports that no item was drawn here.
void CNativeCtrl::DrawItem(DRAWITEMSTRUCT*) { m_ownerDraw.MarkBase(); }

int CNativeCtrl::MeasureItemHeight(UINT ctlType, int standard) {
  MEASUREITEMSTRUCT item;
  item.CtlType = ctlType;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID());
  // The parent finds the standard height already filled in, so one that ignores WM_MEASUREITEM, or
  // no parent at all, leaves it in force. A negative standard counts as 0, and the answer is
  // capped at 0x7FFF.
  item.itemHeight = static_cast<UINT>(std::max(0, standard));
  const HWND parent = ::GetParent(m_hWnd);
  if (parent != 0) ::SendMessage(parent, WM_MEASUREITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  return static_cast<int>(std::min<UINT>(item.itemHeight, 0x7FFF));
}

BOOL CNativeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM && m_ownerDraw.Offer([&] { DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); })) {
    *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

void CNativeCtrl::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (m_bridge == nullptr || m_bridge->Widget() == nullptr) return;
  const auto* host = static_cast<qtlayer::WndWidget*>(qtlayer::WidgetOf(m_hWnd));
  const QMargins frame = host != nullptr ? host->Frame() : QMargins();
  // The host widget includes the window's frame, so the native widget is moved in by it. With a
  // frame of 2 on each side it sits at (2, 2) and has the client area's size.
  m_bridge->Widget()->setGeometry(frame.left(), frame.top(), cx, cy);
}

void CNativeCtrl::OnDestroy() {
  // The bridge goes first: messages that still arrive during the destruction then find no widget
  // and fall through to the plain window handling.
  m_bridge.reset();
  CWnd::OnDestroy();
}

void CNativeCtrl::NotifyCommand(UINT code) {
  // The parent gets the control id and code in wParam and the handle in lParam. Callers that touch
  // the control afterwards must check that it still exists.
  const HWND self = m_hWnd;
  const HWND parent = ::GetParent(self);
  if (parent != 0) ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), static_cast<LPARAM>(self));
}

// Fills in the common header, so callers set only their own fields. The parent casts lParam to the
// full structure, which means `header` has to be the first member of what the caller passes.
// Without a parent the answer is 0, which refuses nothing.
LRESULT CNativeCtrl::NotifyParent(NMHDR& header, UINT code) {
  header.hwndFrom = m_hWnd;
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  header.code = code;
  const HWND parent = ::GetParent(m_hWnd);
  return parent != 0 ? ::SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

// ---------------------------------------------------------------- CEdit

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CreateEx(0, style, rect, parent, id); }

BOOL CEdit::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateNative(exStyle, u"", style, rect, parent, id);
}

void CEdit::MakeNative() {
  QWidget* host = qtlayer::WidgetOf(m_hWnd);
  const DWORD style = GetStyle();
  const HWND self = m_hWnd;
  const bool password = (style & ES_PASSWORD) != 0;
  // Runs on each text change of the widget, whether typed, pasted or set by code. It keeps the
  // window's own text equal to the widget's, and tells the parent with EN_CHANGE unless the bridge
  // is quiet.
  const auto changed = [this, self, password](const QString& text) {
    if (!::IsWindow(self)) return;
    CXStringT& cached = qtlayer::WndAccess::Of(*this).text;
    // A password's earlier copy is overwritten, not just let go.
    if (password) WipeText(cached);
    cached = FromQ(text);
    if (!m_bridge->Quiet()) NotifyCommand(EN_CHANGE);
  };
  if ((style & ES_MULTILINE) != 0) {
    auto* edit = new QPlainTextEdit(host);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setReadOnly((style & ES_READONLY) != 0);
    // Tab moves to the next control instead of putting a tab character into the text.
    edit->setTabChangesFocus(true);
    // The bridge has to exist before the signal is connected, since the change handler asks it
    // whether to stay quiet.
    m_bridge = std::make_unique<qtlayer::NativeBridge>(this, edit);
    m_bridge->WatchMouse(edit->viewport());
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, changed] { changed(edit->toPlainText()); });
    return;
  }
  auto* edit = new QLineEdit(host);
  edit->setFrame(false);
  edit->setReadOnly((style & ES_READONLY) != 0);
  if ((style & ES_PASSWORD) != 0) edit->setEchoMode(QLineEdit::Password);
  // A line edit holds one validator, so ES_NUMBER wins when both styles are given. The pattern
  // also accepts an empty text, so the field can be cleared.
  if ((style & ES_NUMBER) != 0) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  } else if ((style & ES_UPPERCASE) != 0) {
    edit->setValidator(new UpperCaseValidator(edit));
  }
  if ((style & ES_CENTER) != 0) edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  // This comes after ES_CENTER, so ES_RIGHT decides when both bits are set.
  if ((style & ES_RIGHT) != 0) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_bridge = std::make_unique<qtlayer::NativeBridge>(this, edit);
  m_bridge->WatchMouse(edit);
  QObject::connect(edit, &QLineEdit::textChanged, edit, changed);
}

LRESULT CEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  QWidget* widget = m_bridge != nullptr ? m_bridge->Widget() : nullptr;
  auto* line = qobject_cast<QLineEdit*>(widget);
  auto* multi = qobject_cast<QPlainTextEdit*>(widget);
  // There is no widget before MakeNative and after OnDestroy. Below this line exactly one of
  // `line` and `multi` is set, which is why a null `line` is enough to use `multi`.
  if (widget == nullptr) return CNativeCtrl::WindowProc(message, wParam, lParam);
  switch (message) {
    case WM_SETTEXT: {
      if ((GetStyle() & ES_PASSWORD) != 0) WipeText(qtlayer::WndAccess::Of(*this).text);
      const LRESULT result = CNativeCtrl::WindowProc(message, wParam, lParam);
      const QString text = ToQ(reinterpret_cast<const char16_t*>(lParam));
      // The base has stored the text already; setting it in the widget is not done quietly, so a
      // text that differs from the old one also sends EN_CHANGE to the parent.
      if (line != nullptr) line->setText(text);
      if (multi != nullptr) multi->setPlainText(text);
      return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const HWND self = m_hWnd;
      const LRESULT result = CNativeCtrl::WindowProc(message, wParam, lParam);
      // The focus handler that has just run may have destroyed the window, so the handle is tested
      // before the parent is told.
      if (::IsWindow(self)) NotifyCommand(message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return result;
    }
    case EM_SETSEL: {
      // A document counts its closing paragraph mark as a character, which is taken off here so
      // that both kinds of edit count only the text.
      const int count = line != nullptr ? static_cast<int>(line->text().size())
                                        : static_cast<int>(multi->document()->characterCount() - 1);
      int start = static_cast<int>(wParam);
      int end = static_cast<int>(lParam);
      if (start < 0) {
        // No selection: the caret stays where the selection started.
        if (line != nullptr) line->deselect();
        if (multi != nullptr) {
          QTextCursor cursor = multi->textCursor();
          cursor.clearSelection();
          multi->setTextCursor(cursor);
        }
        return 0;
      }
      // An end of -1 means the end of the text, and both ends are held within it. In a text of 5
      // characters, (2, -1) selects 2 to 5 and (3, 99) selects 3 to 5.
      if (end < 0) end = count;
      start = std::min(start, count);
      end = std::min(end, count);
      if (line != nullptr) {
        line->setSelection(start, end - start);  // a negative length selects backwards
        // An empty range only places the caret.
        if (start == end) line->setCursorPosition(end);
      } else {
        QTextCursor cursor = multi->textCursor();
        cursor.setPosition(start);
        // Setting the first position drops the old selection; moving on with KeepAnchor then
        // selects from `start` to `end`, and the caret stands at `end`.
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        multi->setTextCursor(cursor);
      }
      return 0;
    }
    case EM_GETSEL: {
      int start = 0;
      int end = 0;
      if (line != nullptr) {
        if (line->hasSelectedText()) {
          start = line->selectionStart();
          end = line->selectionEnd();
        } else {
          // Without a selection both ends are the caret's position.
          start = end = line->cursorPosition();
        }
      } else {
        const QTextCursor cursor = multi->textCursor();
        start = cursor.selectionStart();
        end = cursor.selectionEnd();
      }
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      // The packed answer keeps 16 bits of each position, so 65536 would come back as 0. The two
      // optional pointers carry the full values.
      return MAKELPARAM(start, end);
    }
    case EM_REPLACESEL:
      if (line != nullptr) line->insert(ToQ(reinterpret_cast<const char16_t*>(lParam)));
      if (multi != nullptr) multi->insertPlainText(ToQ(reinterpret_cast<const char16_t*>(lParam)));
      return 0;
    case EM_SCROLLCARET:
      if (multi != nullptr) multi->ensureCursorVisible();
      return TRUE;
    case EM_SETREADONLY:
      if (line != nullptr) line->setReadOnly(wParam != 0);
      if (multi != nullptr) multi->setReadOnly(wParam != 0);
      // The style bit follows the widget, so code that reads GetStyle sees the current state.
      ModifyStyle(wParam != 0 ? 0 : ES_READONLY, wParam != 0 ? ES_READONLY : 0);
      return TRUE;
    case EM_SETPASSWORDCHAR:
      // The password glyph is the platform's own; any character hides the text.
      if (line != nullptr) line->setEchoMode(wParam != 0 ? QLineEdit::Password : QLineEdit::Normal);
      return 0;
    case EM_LIMITTEXT:
      // Zero asks for the greatest length. LimitText(-1) arrives as a huge unsigned value and is
      // cut to the same maximum, so the cast to int cannot turn negative.
      if (line != nullptr) line->setMaxLength(wParam != 0 ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE);
      return 0;
    default: return CNativeCtrl::WindowProc(message, wParam, lParam);
  }
}

void CEdit::OnDestroy() {
  // A password edit leaves its text behind nowhere it can reach: the widget's text is
  // overwritten with as many NULs, and the window's copy is wiped.
  if ((GetStyle() & ES_PASSWORD) != 0) {
    if (auto* line = m_bridge != nullptr ? qobject_cast<QLineEdit*>(m_bridge->Widget()) : nullptr) {
      // Done quietly so that the parent gets no EN_CHANGE while its control is being destroyed.
      m_bridge->Quietly([line] {
        line->setText(QString(line->text().size(), QChar(u'\0')));
        line->clear();
      });
    }
    WipeText(qtlayer::WndAccess::Of(*this).text);
  }
  // The base call comes last because it drops the bridge, and with it the way to the widget's
  // text.
  CNativeCtrl::OnDestroy();
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Typed characters are raised before they reach the widget. Only values of one UTF-16 unit are
  // converted, since a larger one would be cut by the cast.
  if (message == WM_CHAR && (GetStyle() & ES_UPPERCASE) != 0 && wParam <= 0xFFFF) {
    wParam = UpperAscii(static_cast<char16_t>(wParam));
  }
  return CNativeCtrl::DefWindowProc(message, wParam, lParam);
}

// A start of -1 survives the trip through WPARAM because the handler casts it back to int, so
// SetSel(-1, 0) removes the selection. The last argument has no effect here.
void CEdit::SetSel(int start, int end, BOOL) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
void CEdit::GetSel(int& start, int& end) const {
  DWORD s = 0;
  DWORD e = 0;
  // The full positions come back through the pointers; the packed return value is not used.
  // SendMessage is not const, though this message only reads.
  const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}
void CEdit::ReplaceSel(const char16_t* text, BOOL canUndo) {
  SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
}
void CEdit::SetReadOnly(BOOL readOnly) { SendMessage(EM_SETREADONLY, readOnly); }
void CEdit::SetPasswordChar(char16_t ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }
void CEdit::LimitText(int chars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }

// Sets the text and background colours on the widget's palette; CLR_NONE puts that one colour back
// to the application's. Working on a copy of the widget's own palette leaves its other colours
// alone.
void CEdit::SetColors(COLORREF text, COLORREF background) {
  QWidget* widget = m_bridge != nullptr ? m_bridge->Widget() : nullptr;
  if (widget == nullptr) return;
  QPalette palette = widget->palette();
  const QPalette standard = QApplication::palette();
  const auto color = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
  palette.setColor(QPalette::Text, text == CLR_NONE ? standard.color(QPalette::Text) : color(text));
  palette.setColor(QPalette::Base, background == CLR_NONE ? standard.color(QPalette::Base) : color(background));
  widget->setPalette(palette);
}

// ---------------------------------------------------------------- CTreeCtrl

namespace {

// An item handle is simply the address of its QTreeWidgetItem. It is valid until the item is
// deleted, and TVI_ROOT and TVI_FIRST are special values that must be sorted out before a handle
// is used as an item.
QTreeWidgetItem* ItemOf(HTREEITEM item) { return reinterpret_cast<QTreeWidgetItem*>(item); }
HTREEITEM HandleOf(QTreeWidgetItem* item) { return reinterpret_cast<HTREEITEM>(item); }

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// One image of a list as a picture, see-through where the list's mask says.
QPixmap ImageOf(const CImageList& list, int index) {
  const CSize size = list.GetImageSize();
  // An index outside the list gives a null picture, which the delegate takes as no image.
  if (index < 0 || index >= list.GetImageCount() || size.cx <= 0 || size.cy <= 0) return QPixmap();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, size.cx, size.cy);
  const qtlayer::GdiPtr pixels = qtlayer::Lookup(bitmap.GetSafeHandle());
  if (!pixels) return QPixmap();
  pixels->image = QImage(size.cx, size.cy, QImage::Format_ARGB32_Premultiplied);
  // The image starts out transparent, so the pixels that ILD_TRANSPARENT skips stay see-through in
  // the picture.
  pixels->image.fill(Qt::transparent);
  CBitmap* old = dc.SelectObject(&bitmap);
  list.Draw(&dc, index, POINT{0, 0}, ILD_TRANSPARENT);
  dc.SelectObject(old);
  return QPixmap::fromImage(pixels->image);
}

}  // namespace

// The tree's widget: each paint goes through the control's custom draw.
class TreeWidget : public QTreeWidget {
 public:
  TreeWidget(CTreeCtrl* ctrl, QWidget* parent) : QTreeWidget(parent), m_ctrl(ctrl) {}
  using QTreeWidget::itemFromIndex;
  bool itemNotes = false;  // the parent asked for the items of this paint

 protected:
  // Asks the parent first (CDDS_PREPAINT) and follows its answer: skip the painting, offer each
  // item to it through the delegate, or call it again after the items are drawn.
  void paintEvent(QPaintEvent* event) override {
    itemNotes = false;
    const HWND self = m_ctrl->m_hWnd;
    if (self == 0) return QTreeWidget::paintEvent(event);
    LRESULT answer = CDRF_DODEFAULT;
    {
      // The painter lives only in this block: Qt allows one active painter on a widget, and
      // QTreeWidget::paintEvent opens its own on the viewport.
      QPainter painter(viewport());
      answer = m_ctrl->CustomDrawArea(&painter, CDDS_PREPAINT);
    }
    if (!::IsWindow(self) || (answer & CDRF_SKIPDEFAULT) != 0) return;
    // Set only for the length of the base call, during which the delegate draws the items and
    // reads it.
    itemNotes = (answer & CDRF_NOTIFYITEMDRAW) != 0;
    QTreeWidget::paintEvent(event);
    itemNotes = false;
    if ((answer & CDRF_NOTIFYPOSTPAINT) != 0 && ::IsWindow(self)) {
      QPainter painter(viewport());
      m_ctrl->CustomDrawArea(&painter, CDDS_POSTPAINT);
    }
  }

 private:
  CTreeCtrl* m_ctrl;
};

// Draws the tree's items: their images from the control's image list, and the parent's
// custom draw of each item when it asked for it.
class TreeDelegate : public QStyledItemDelegate {
 public:
  TreeDelegate(CTreeCtrl* ctrl, TreeWidget* tree) : QStyledItemDelegate(tree), m_ctrl(ctrl), m_tree(tree) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Unless the parent asked for item notifications in this paint, items are drawn without
    // sending it anything.
    if (!m_tree->itemNotes) return QStyledItemDelegate::paint(painter, option, index);
    const HWND self = m_ctrl->m_hWnd;
    const auto item = reinterpret_cast<HTREEITEM>(m_tree->itemFromIndex(index));
    // The parent's colours go into a copy, because the option passed in is const. The same copy
    // serves the default drawing and the call after it.
    QStyleOptionViewItem changed(option);
    const LRESULT answer = m_ctrl->CustomDrawItem(painter, changed, item, CDDS_ITEMPREPAINT);
    // If the parent drew the item itself or destroyed the control, the default drawing is left
    // out.
    if (!::IsWindow(self) || (answer & CDRF_SKIPDEFAULT) != 0) return;
    QStyledItemDelegate::paint(painter, changed, index);
    if ((answer & CDRF_NOTIFYPOSTPAINT) != 0) m_ctrl->CustomDrawItem(painter, changed, item, CDDS_ITEMPOSTPAINT);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const CImageList* images = m_ctrl->GetImageList(TVSIL_NORMAL);
    if (images == nullptr || images->GetImageCount() == 0) return;
    const QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    if (item == nullptr) return;
    const bool selected = (option->state & QStyle::State_Selected) != 0;
    // A selected item uses its second image index. An item that was never given images shows image
    // 0 of the list.
    const QVariant image = item->data(0, selected ? kSelectedImageRole : kImageRole);
    const QPixmap picture = ImageOf(*images, image.isValid() ? image.toInt() : 0);
    if (picture.isNull()) return;
    // The same picture in every mode: the list's image is shown as it is.
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected, QIcon::Active, QIcon::Disabled}) {
      icon.addPixmap(picture, mode);
    }
    option->icon = icon;
    option->features |= QStyleOptionViewItem::HasDecoration;
    // The decoration takes the picture's own size, so the image is not scaled.
    option->decorationSize = picture.size();
  }

 private:
  CTreeCtrl* m_ctrl;
  TreeWidget* m_tree;
};

LRESULT CTreeCtrl::CustomDrawArea(QPainter* painter, DWORD stage) {
  auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr;
  const HWND parent = ::GetParent(m_hWnd);
  if (tree == nullptr || parent == 0) return CDRF_DODEFAULT;
  QWidget* viewport = tree->viewport();
  // The parent works in the tree's coordinates, while the painter draws on the viewport; the
  // offset between them becomes the DC's origin and the corner of the reported rectangle.
  const QPoint origin = viewport->mapTo(tree, QPoint(0, 0));
  return WithDcOver(painter, QPoint(0, 0), origin, viewport->size(), GetFont(), [&](CDC& dc) {
    NMTVCUSTOMDRAW custom;
    custom.nmcd.hdr.hwndFrom = m_hWnd;
    custom.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    custom.nmcd.hdr.code = NM_CUSTOMDRAW;
    custom.nmcd.dwDrawStage = stage;
    custom.nmcd.hdc = dc.GetSafeHdc();
    custom.nmcd.rc = RECT{origin.x(), origin.y(), origin.x() + viewport->width(), origin.y() + viewport->height()};
    return ::SendMessage(parent, WM_NOTIFY, custom.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&custom));
  });
}

LRESULT CTreeCtrl::CustomDrawItem(QPainter* painter, QStyleOptionViewItem& option, HTREEITEM item, DWORD stage) {
  auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr;
  const HWND parent = ::GetParent(m_hWnd);
  if (tree == nullptr || parent == 0 || item == nullptr) return CDRF_DODEFAULT;
  QWidget* viewport = tree->viewport();
  // The whole row, in the control's client coordinates.
  const QRect row(0, option.rect.top(), viewport->width(), option.rect.height());
  const QPoint origin = viewport->mapTo(tree, row.topLeft());
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const bool focused = (option.state & QStyle::State_HasFocus) != 0;
  // These are the colours the parent finds in the structure. They are kept apart so that a change
  // made by the parent can be recognised afterwards.
  const COLORREF defaultText = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                        : (m_textColor != CLR_NONE ? m_textColor : GetSysColor(COLOR_WINDOWTEXT));
  const COLORREF defaultBack = selected ? GetSysColor(COLOR_HIGHLIGHT)
                                        : (m_bkColor != CLR_NONE ? m_bkColor : GetSysColor(COLOR_WINDOW));
  NMTVCUSTOMDRAW custom;
  const LRESULT answer = WithDcOver(painter, row.topLeft(), origin, row.size(), GetFont(), [&](CDC& dc) {
    custom.nmcd.hdr.hwndFrom = m_hWnd;
    custom.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    custom.nmcd.hdr.code = NM_CUSTOMDRAW;
    custom.nmcd.dwDrawStage = stage;
    custom.nmcd.hdc = dc.GetSafeHdc();
    custom.nmcd.rc = RECT{origin.x(), origin.y(), origin.x() + row.width(), origin.y() + row.height()};
    custom.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
    custom.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (focused ? CDIS_FOCUS : 0) |
                             ((option.state & QStyle::State_MouseOver) != 0 ? CDIS_HOT : 0);
    custom.nmcd.lItemlParam = static_cast<LPARAM>(GetItemData(item));
    custom.clrText = defaultText;
    custom.clrTextBk = defaultBack;
    int level = 0;
    // The level is the number of ancestors: 0 for a top-level item, 2 for a grandchild of one.
    for (const QTreeWidgetItem* up = ItemOf(item)->parent(); up != nullptr; up = up->parent()) ++level;
    custom.iLevel = level;
    return ::SendMessage(parent, WM_NOTIFY, custom.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&custom));
  });
  // Only the call before painting can change colours. If the parent sets just a red text on a
  // selected row, the background is still the default highlight colour, so the row keeps its
  // highlight and gets red text.
  if (stage == CDDS_ITEMPREPAINT && (custom.clrText != defaultText || custom.clrTextBk != defaultBack)) {
    // The parent's colours take the place of the selection's.
    option.state &= ~QStyle::State_Selected;
    option.palette.setColor(QPalette::Text, ToQColor(custom.clrText));
    option.palette.setColor(QPalette::HighlightedText, ToQColor(custom.clrText));
    // Filled before the delegate draws the item, so the text lands on top. With the selected state
    // removed, Qt does not paint its own highlight over this.
    painter->fillRect(option.rect, ToQColor(custom.clrTextBk));
  }
  return answer;
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Handles from an earlier window of the same object would point to deleted items, so the
  // selection is cleared before a new tree is made.
  m_selected = nullptr;
  m_images = nullptr;
  return CreateNative(0, u"", style, rect, parent, id);
}

void CTreeCtrl::MakeNative() {
  auto* tree = new TreeWidget(this, qtlayer::WidgetOf(m_hWnd));
  tree->setItemDelegate(new TreeDelegate(this, tree));
  tree->setFrameShape(QFrame::NoFrame);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setExpandsOnDoubleClick(true);
  tree->setRootIsDecorated((GetStyle() & TVS_LINESATROOT) != 0);
  m_bridge = std::make_unique<qtlayer::NativeBridge>(this, tree);
  m_bridge->WatchMouse(tree->viewport());
  const HWND self = m_hWnd;
  // Reports selection changes made by the user. Qt has already moved the current item when this
  // runs, so a refusal by the parent can only be carried out by moving it back, quietly, to avoid
  // a second report.
  QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                   [this, self, tree](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                     if (!::IsWindow(self) || m_bridge->Quiet()) return;
                     if (!NotifySelection(HandleOf(previous), HandleOf(current), TVC_UNKNOWN) && ::IsWindow(self)) {
                       // Refused: the old selection stays.
                       m_bridge->Quietly([&] { tree->setCurrentItem(previous); });
                     }
                   });
  // Qt signals an expansion after the fact, so both notifications are sent from here: a nonzero
  // answer to TVN_ITEMEXPANDING turns the item back quietly, otherwise TVN_ITEMEXPANDED follows.
  const auto expansion = [this, self](QTreeWidgetItem* item, bool expanded) {
    if (!::IsWindow(self) || m_bridge->Quiet()) return;
    NMTREEVIEW info;
    info.action = expanded ? TVE_EXPAND : TVE_COLLAPSE;
    info.itemNew.hItem = HandleOf(item);
    info.itemNew.lParam = static_cast<LPARAM>(item->data(0, kDataRole).toULongLong());
    if (NotifyParent(info.hdr, TVN_ITEMEXPANDING) != 0) {
      if (::IsWindow(self)) m_bridge->Quietly([&] { item->setExpanded(!expanded); });
      return;
    }
    if (::IsWindow(self)) NotifyParent(info.hdr, TVN_ITEMEXPANDED);
  };
  QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [expansion](QTreeWidgetItem* item) { expansion(item, true); });
  QObject::connect(tree, &QTreeWidget::itemCollapsed, tree,
                   [expansion](QTreeWidgetItem* item) { expansion(item, false); });
}

LRESULT CTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (info == nullptr) return 0;
      // The caller's structure receives both the item and the flags, and the item is also the
      // answer.
      info->hItem = HitTest(CPoint(info->pt.x, info->pt.y), &info->flags);
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_SETBKCOLOR: return static_cast<LRESULT>(SetBkColor(static_cast<COLORREF>(lParam)));
    case TVM_SETTEXTCOLOR: return static_cast<LRESULT>(SetTextColor(static_cast<COLORREF>(lParam)));
    default: return CNativeCtrl::WindowProc(message, wParam, lParam);
  }
}

// Asks the parent with TVN_SELCHANGING and, unless it refuses with a nonzero answer, records the
// new selection and sends TVN_SELCHANGED. It does not move the widget's current item; that is up
// to the caller. False means refused.
bool CTreeCtrl::NotifySelection(HTREEITEM oldItem, HTREEITEM newItem, UINT action) {
  const HWND self = m_hWnd;
  NMTREEVIEW info;
  info.action = action;
  info.itemOld.hItem = oldItem;
  info.itemNew.hItem = newItem;
  if (oldItem != nullptr) info.itemOld.lParam = static_cast<LPARAM>(GetItemData(oldItem));
  if (newItem != nullptr) info.itemNew.lParam = static_cast<LPARAM>(GetItemData(newItem));
  if (NotifyParent(info.hdr, TVN_SELCHANGING) != 0) return false;
  // A parent that destroyed the control during the question has not refused, so the answer is
  // true, but nothing more is stored or sent.
  if (!::IsWindow(self)) return true;
  // Stored before TVN_SELCHANGED goes out, so a parent that asks for TVGN_CARET in its handler
  // gets the new item.
  m_selected = newItem;
  NotifyParent(info.hdr, TVN_SELCHANGED);
  return true;
}

// Clicks are reported on the button's release and double clicks on the second press; other mouse
// messages send nothing.
void CTreeCtrl::AfterMouse(UINT message) {
  NMHDR header;
  switch (message) {
    case WM_LBUTTONUP: NotifyParent(header, NM_CLICK); break;
    case WM_RBUTTONUP: NotifyParent(header, NM_RCLICK); break;
    case WM_LBUTTONDBLCLK: NotifyParent(header, NM_DBLCLK); break;
    default: break;
  }
}

HTREEITEM CTreeCtrl::InsertItem(const char16_t* text, HTREEITEM parent, HTREEITEM after) {
  auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr;
  if (tree == nullptr) return nullptr;
  // A null parent means the same as TVI_ROOT. Top-level items are children of Qt's invisible root,
  // so both cases share the insertion below.
  QTreeWidgetItem* owner = parent == TVI_ROOT || parent == nullptr ? tree->invisibleRootItem() : ItemOf(parent);
  int at = owner->childCount();
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after != TVI_LAST && after != nullptr) {
    // The new item goes right behind `after`: behind the child at index 1 it gets index 2. If
    // `after` is not a child of this parent, the item is added at the end.
    const int index = owner->indexOfChild(ItemOf(after));
    if (index >= 0) at = index + 1;
  }
  auto* item = new QTreeWidgetItem(QStringList(ToQ(text)));
  // The insertion belongs to the code, not the user, so signals it may raise are not passed to the
  // parent.
  m_bridge->Quietly([&] { owner->insertChild(at, item); });
  return HandleOf(item);
}

HTREEITEM CTreeCtrl::InsertItem(const char16_t* text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after) {
  const HTREEITEM item = InsertItem(text, parent, after);
  if (item != nullptr) SetItemImage(item, image, selectedImage);
  return item;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  if (item == nullptr || item == TVI_ROOT || m_bridge == nullptr) return FALSE;
  m_bridge->Quietly([&] {
    ItemOf(item)->setData(0, kImageRole, image);
    ItemOf(item)->setData(0, kSelectedImageRole, selectedImage);
  });
  return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  if (item == nullptr || item == TVI_ROOT) return FALSE;
  // An item without stored images answers 0 for both, which matches the image it is drawn with.
  image = ItemOf(item)->data(0, kImageRole).toInt();
  selectedImage = ItemOf(item)->data(0, kSelectedImageRole).toInt();
  return TRUE;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind) {
  if (kind != TVSIL_NORMAL) return nullptr;
  CImageList* old = m_images;
  // The tree keeps the caller's pointer, not a copy, so the list must stay alive as long as it is
  // set. The previous list is returned and not deleted.
  m_images = list;
  if (auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr) {
    const CSize size = list != nullptr ? list->GetImageSize() : CSize(0, 0);
    tree->setIconSize(QSize(size.cx, size.cy));
    tree->viewport()->update();
  }
  return old;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  if (item == TVI_ROOT) return DeleteAllItems();
  auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr;
  if (tree == nullptr || item == nullptr) return FALSE;
  // Deleting the selected item (or an item above it) leaves no selection.
  QTreeWidgetItem* doomed = ItemOf(item);
  bool holdsSelection = false;
  // Walks from the selection up to the root. With B selected under A, deleting A meets B first and
  // then A, so the selection counts as lost.
  for (HTREEITEM s = m_selected; s != nullptr; s = GetParentItem(s)) holdsSelection |= s == item;
  m_bridge->Quietly([&] {
    // The current item is cleared before the deletion, so the widget has no current item left
    // inside the branch. Deleting an item also deletes its children, and their handles end with
    // it.
    if (holdsSelection) tree->setCurrentItem(nullptr);
    delete doomed;
  });
  if (holdsSelection) m_selected = nullptr;
  return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
  auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr;
  if (tree == nullptr) return FALSE;
  // Every handle given out for this tree is invalid afterwards, so the stored selection is cleared
  // as well. The parent is not notified.
  m_bridge->Quietly([&] { tree->clear(); });
  m_selected = nullptr;
  return TRUE;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
  auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr;
  if (tree == nullptr) return nullptr;
  QTreeWidgetItem* it = item != nullptr && item != TVI_ROOT ? ItemOf(item) : nullptr;
  switch (code) {
    // The first top-level item whatever `item` is; an empty tree gives null.
    case TVGN_ROOT: return HandleOf(tree->topLevelItem(0));
    case TVGN_CARET: return m_selected;
    case TVGN_CHILD: {
      // Without an item, or with TVI_ROOT, this is the first top-level item.
      QTreeWidgetItem* owner = it != nullptr ? it : tree->invisibleRootItem();
      return owner->childCount() > 0 ? HandleOf(owner->child(0)) : nullptr;
    }
    case TVGN_PARENT: return it != nullptr ? HandleOf(it->parent()) : nullptr;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      if (it == nullptr) return nullptr;
      // Qt reports no parent for a top-level item, so its siblings are looked up under the
      // invisible root. Stepping beyond the first or last sibling gives null.
      QTreeWidgetItem* owner = it->parent() != nullptr ? it->parent() : tree->invisibleRootItem();
      const int index = owner->indexOfChild(it) + (code == TVGN_NEXT ? 1 : -1);
      return index >= 0 && index < owner->childCount() ? HandleOf(owner->child(index)) : nullptr;
    }
    default: return nullptr;
  }
}

UINT CTreeCtrl::GetCount() const {
  auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr;
  if (tree == nullptr) return 0;
  UINT count = 0;
  // Counts items at all levels, also those in collapsed branches, by visiting each one; the cost
  // grows with the tree.
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) ++count;
  return count;
}

CXStringT CTreeCtrl::GetItemText(HTREEITEM item) const {
  return item != nullptr && item != TVI_ROOT ? FromQ(ItemOf(item)->text(0)) : CXStringT();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char16_t* text) {
  if (item == nullptr || item == TVI_ROOT) return FALSE;
  ItemOf(item)->setText(0, ToQ(text));
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  return item != nullptr && item != TVI_ROOT ? ItemOf(item)->data(0, kDataRole).toULongLong() : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  if (item == nullptr || item == TVI_ROOT) return FALSE;
  ItemOf(item)->setData(0, kDataRole, QVariant::fromValue(static_cast<qulonglong>(data)));
  return TRUE;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr;
  if (tree == nullptr) return FALSE;
  if (item == m_selected) return TRUE;
  // The parent is asked before the widget changes, so a refusal leaves both the widget and
  // m_selected as they were. A null item removes the selection.
  if (!NotifySelection(m_selected, item, TVC_UNKNOWN)) return FALSE;
  // NotifySelection has reported the change already; doing this quietly keeps the
  // currentItemChanged handler from reporting it twice.
  m_bridge->Quietly([&] {
    tree->setCurrentItem(ItemOf(item));
    if (item != nullptr) tree->scrollToItem(ItemOf(item));
  });
  return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  if (item == nullptr || item == TVI_ROOT || m_bridge == nullptr) return FALSE;
  QTreeWidgetItem* it = ItemOf(item);
  // Any code other than TVE_TOGGLE and TVE_EXPAND closes the item.
  const bool open = code == TVE_TOGGLE ? !it->isExpanded() : code == TVE_EXPAND;
  // The code's expanding is not reported, as in Win32.
  m_bridge->Quietly([&] { it->setExpanded(open); });
  return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
  auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr;
  if (tree == nullptr || item == nullptr || item == TVI_ROOT) return FALSE;
  // Scrolling to an item opens the collapsed items above it, which would otherwise be reported to
  // the parent as expansions.
  m_bridge->Quietly([&] { tree->scrollToItem(ItemOf(item)); });
  return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
  auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr;
  QTreeWidgetItem* item = nullptr;
  if (tree != nullptr) {
    // The point is in the control's client coordinates. The tree's own corner is found in them by
    // way of the screen, and the rest is mapped on into the viewport, where itemAt expects it.
    const QPoint global = tree->mapToGlobal(QPoint(0, 0));
    POINT origin{global.x(), global.y()};
    ScreenToClient(&origin);
    const QPoint inView = tree->viewport()->mapFrom(tree, QPoint(point.x - origin.x, point.y - origin.y));
    item = tree->itemAt(inView);
  }
  // There are only two outcomes: a hit on any part the widget assigns to an item counts as its
  // label.
  if (flags != nullptr) *flags = item != nullptr ? TVHT_ONITEMLABEL : TVHT_NOWHERE;
  return HandleOf(item);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
  auto* tree = m_bridge != nullptr ? qobject_cast<QTreeWidget*>(m_bridge->Widget()) : nullptr;
  if (tree == nullptr || item == nullptr || rect == nullptr) return FALSE;
  // An item under a collapsed ancestor is not shown and has no rectangle, so the answer is FALSE
  // and `rect` stays untouched.
  for (const QTreeWidgetItem* up = ItemOf(item)->parent(); up != nullptr; up = up->parent()) {
    if (!up->isExpanded()) return FALSE;
  }
  QRect row = tree->visualItemRect(ItemOf(item));
  if (!row.isValid()) return FALSE;
  // The full row begins at the viewport's left edge. Moving only the left side keeps the right
  // one, so the rectangle grows by the indentation.
  if (!textOnly) row.setLeft(0);
  const QPoint global = tree->viewport()->mapToGlobal(row.topLeft());
  POINT topLeft{global.x(), global.y()};
  ScreenToClient(&topLeft);
  *rect = CRect(topLeft.x, topLeft.y, topLeft.x + row.width(), topLeft.y + row.height());
  return TRUE;
}

COLORREF CTreeCtrl::SetTextColor(COLORREF color) {
  const COLORREF old = m_textColor;
  m_textColor = color;
  if (QWidget* tree = m_bridge != nullptr ? m_bridge->Widget() : nullptr) {
    QPalette palette = tree->palette();
    // CLR_NONE goes back to the application's colour. The value itself is stored, and
    // CustomDrawItem then offers the parent the system's window text colour.
    palette.setColor(QPalette::Text, color == CLR_NONE ? QApplication::palette().color(QPalette::Text) : ToQColor(color));
    tree->setPalette(palette);
  }
  return old;
}

COLORREF CTreeCtrl::SetBkColor(COLORREF color) {
  const COLORREF old = m_bkColor;
  m_bkColor = color;
  if (QWidget* tree = m_bridge != nullptr ? m_bridge->Widget() : nullptr) {
    QPalette palette = tree->palette();
    // As with the text colour, CLR_NONE restores the application's background, and the rest of the
    // palette is kept.
    palette.setColor(QPalette::Base, color == CLR_NONE ? QApplication::palette().color(QPalette::Base) : ToQColor(color));
    tree->setPalette(palette);
  }
  return old;
}

// ---------------------------------------------------------------- CRichEditCtrl

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The widget brings its own scroll bar: the window keeps none of its own.
  return CreateNative(0, u"", style & ~(WS_VSCROLL | WS_HSCROLL), rect, parent, id);
}

void CRichEditCtrl::MakeNative() {
  auto* edit = new QTextEdit(qtlayer::WidgetOf(m_hWnd));
  edit->setFrameShape(QFrame::NoFrame);
  // Pasted text comes in plain; formatting is applied only through the character format messages.
  edit->setAcceptRichText(false);
  edit->setReadOnly((GetStyle() & ES_READONLY) != 0);
  edit->setLineWrapMode(QTextEdit::NoWrap);
  m_bridge = std::make_unique<qtlayer::NativeBridge>(this, edit);
  m_bridge->WatchMouse(edit->viewport());
  const HWND self = m_hWnd;
  QObject::connect(edit, &QTextEdit::textChanged, edit, [this, self, edit] {
    // The window's own text follows each change of the widget. Unlike the edit control, this one
    // sends the parent no EN_CHANGE.
    if (::IsWindow(self)) qtlayer::WndAccess::Of(*this).text = FromQ(edit->toPlainText());
  });
}

namespace {

// Applies the fields of a character format that its mask names.
void Apply(const CHARFORMAT& format, QTextCharFormat& out, const QColor& autoColor) {
  if ((format.dwMask & CFM_FACE) != 0) {
    LOGFONT font{};
    // One element is left out so that the zeroed array keeps its closing NUL even when the source
    // name fills its field.
    std::copy_n(format.szFaceName, std::size(font.lfFaceName) - 1, font.lfFaceName);
    font.lfHeight = -12;
    // Only the font families are taken over, so the height set above has no influence on the
    // text's size.
    out.setFontFamilies(qtlayer::MakeQFont(font).families());
  }
  // Twips: 20 to the point.
  if ((format.dwMask & CFM_SIZE) != 0 && format.yHeight > 0) out.setFontPointSize(format.yHeight / 20.0);
  if ((format.dwMask & CFM_BOLD) != 0) out.setFontWeight((format.dwEffects & CFE_BOLD) != 0 ? QFont::Bold : QFont::Normal);
  if ((format.dwMask & CFM_COLOR) != 0) {
    out.setForeground((format.dwEffects & CFE_AUTOCOLOR) != 0 ? autoColor : ToQColor(format.crTextColor));
  }
}

}  // namespace

LRESULT CRichEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto* edit = m_bridge != nullptr ? qobject_cast<QTextEdit*>(m_bridge->Widget()) : nullptr;
  if (edit == nullptr) return CNativeCtrl::WindowProc(message, wParam, lParam);
  switch (message) {
    case WM_SETTEXT: {
      const LRESULT result = CNativeCtrl::WindowProc(message, wParam, lParam);
      edit->setPlainText(ToQ(reinterpret_cast<const char16_t*>(lParam)));
      return result;
    }
    case EM_SETBKGNDCOLOR: {
      const COLORREF old = m_background;
      // A nonzero wParam asks for the system's window colour, and the colour in lParam is then
      // ignored. The answer is the previous colour.
      m_background = wParam != 0 ? GetSysColor(COLOR_WINDOW) : static_cast<COLORREF>(lParam);
      QPalette palette = edit->palette();
      palette.setColor(QPalette::Base, ToQColor(m_background));
      edit->setPalette(palette);
      return static_cast<LRESULT>(old);
    }
    case EM_SETCHARFORMAT: {
      const auto* format = reinterpret_cast<const CHARFORMAT*>(lParam);
      if (format == nullptr) return FALSE;
      const QColor autoColor = QApplication::palette().color(QPalette::Text);
      if ((wParam & SCF_SELECTION) != 0) {
        QTextCharFormat change;
        Apply(*format, change, autoColor);
        QTextCursor cursor = edit->textCursor();
        // The cursor's merge changes the selected text. The merge on the widget also sets the
        // format for text inserted next, which EM_REPLACESEL reads; with nothing selected that is
        // how the format takes effect.
        cursor.mergeCharFormat(change);
        edit->mergeCurrentCharFormat(change);
      } else {
        // The default format: the document's font and colour, which text without a
        // format of its own shows.
        QTextCharFormat change;
        Apply(*format, change, autoColor);
        // Only properties that Apply set are copied, so a format naming just the size keeps the
        // document's family and weight.
        QFont font = edit->document()->defaultFont();
        if (change.hasProperty(QTextFormat::FontFamilies)) font.setFamilies(change.fontFamilies().toStringList());
        if (change.hasProperty(QTextFormat::FontPointSize)) font.setPointSizeF(change.fontPointSize());
        if (change.hasProperty(QTextFormat::FontWeight)) font.setWeight(change.font().weight());
        edit->document()->setDefaultFont(font);
        if (change.hasProperty(QTextFormat::ForegroundBrush)) {
          QPalette palette = edit->palette();
          palette.setColor(QPalette::Text, change.foreground().color());
          edit->setPalette(palette);
        }
      }
      return TRUE;
    }
    case EM_SETREADONLY:
      edit->setReadOnly(wParam != 0);
      ModifyStyle(wParam != 0 ? 0 : ES_READONLY, wParam != 0 ? ES_READONLY : 0);
      return TRUE;
    case EM_SETTARGETDEVICE:
      // Only the line width counts, not the DC: 0 wraps at the widget's edge, any other value
      // turns wrapping off.
      edit->setLineWrapMode(lParam == 0 ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
      return TRUE;
    case EM_SETSEL: {
      const int count = static_cast<int>(edit->document()->characterCount() - 1);
      QTextCursor cursor = edit->textCursor();
      if (static_cast<int>(wParam) < 0) {
        cursor.clearSelection();
      } else {
        // As in the edit control, an end of -1 means the end of the text. A range of (0, -1)
        // selects everything, and positions past the end are pulled back to it.
        const int end = static_cast<int>(lParam) < 0 ? count : std::min(static_cast<int>(lParam), count);
        cursor.setPosition(std::min(static_cast<int>(wParam), count));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
      }
      edit->setTextCursor(cursor);
      return 0;
    }
    case EM_REPLACESEL: {
      // The new text takes the selection's format (what EM_SETCHARFORMAT gave it).
      QTextCursor cursor = edit->textCursor();
      // Read before the insertion, which replaces the selected text. The cursor is a copy, so it
      // is set on the widget again to move the visible caret behind the new text.
      const QTextCharFormat format = edit->currentCharFormat();
      cursor.insertText(ToQ(reinterpret_cast<const char16_t*>(lParam)), format);
      edit->setTextCursor(cursor);
      return 0;
    }
    default: return CNativeCtrl::WindowProc(message, wParam, lParam);
  }
}

COLORREF CRichEditCtrl::SetBackgroundColor(BOOL sysColor, COLORREF color) {
  return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, sysColor, static_cast<LPARAM>(color)));
}
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& format) {
  return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)));
}
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& format) {
  return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
}
BOOL CRichEditCtrl::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
BOOL CRichEditCtrl::SetTargetDevice(HDC dc, long lineWidth) {
  return static_cast<BOOL>(SendMessage(EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(dc), lineWidth));
}
void CRichEditCtrl::SetSel(long start, long end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
void CRichEditCtrl::ReplaceSel(const char16_t* text, BOOL canUndo) {
  SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
}

// ---------------------------------------------------------------- CProgressCtrl

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The usual Win32 defaults, set before the window exists, so an object that is created again
  // does not keep its old range.
  m_lower = 0;
  m_upper = 100;
  m_pos = 0;
  m_step = 10;
  return CreateEx(0, AfxRegisterWndClass(0), u"", style | WS_CHILD, rect, parent, id);
}

LRESULT CProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Takes the smaller and larger bound itself, because a range may be given the wrong way round
  // and std::clamp needs them in order. It works in 64 bits so that position plus step cannot
  // overflow.
  const auto clamp = [this](long long pos) {
    return static_cast<int>(std::clamp<long long>(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper)));
  };
  // Returns the previous position, as the messages do, and repaints only on a change. No erasing
  // is needed because OnPaint fills the whole client area.
  const auto move = [this](int pos) {
    const int old = m_pos;
    if (pos != old) {
      m_pos = pos;
      Invalidate(FALSE);
    }
    return static_cast<LRESULT>(old);
  };
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      const LRESULT old = MAKELPARAM(m_lower, m_upper);
      // PBM_SETRANGE packs both bounds into lParam as 16-bit words, while PBM_SETRANGE32 passes
      // them as full ints. The returned old range is packed into words in both cases.
      m_lower = message == PBM_SETRANGE ? LOWORD(lParam) : static_cast<int>(wParam);
      m_upper = message == PBM_SETRANGE ? HIWORD(lParam) : static_cast<int>(lParam);
      // A position outside the new range moves to its nearest bound.
      m_pos = clamp(m_pos);
      Invalidate(FALSE);
      return old;
    }
    case PBM_GETRANGE: return wParam != 0 ? m_lower : m_upper;
    case PBM_SETPOS: return move(clamp(static_cast<int>(wParam)));
    case PBM_GETPOS: return m_pos;
    case PBM_DELTAPOS: return move(clamp(static_cast<long long>(m_pos) + static_cast<int>(wParam)));
    case PBM_SETSTEP: {
      const int old = m_step;
      m_step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      // Past the end it starts again from the beginning.
      long long next = static_cast<long long>(m_pos) + m_step;
      // What goes over the end is carried past the beginning: at 95 of 0 to 100, a step of 10
      // gives 105 and so 5. With a negative step, falling below the range lands on the upper
      // bound.
      if (next > std::max(m_lower, m_upper)) next = std::min(m_lower, m_upper) + (next - std::max(m_lower, m_upper));
      if (next < std::min(m_lower, m_upper)) next = std::max(m_lower, m_upper);
      // A step longer than the range can still overshoot after wrapping, so the result is clamped
      // once more.
      return move(clamp(next));
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

void CProgressCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(230, 230, 230));
  const long long span = static_cast<long long>(m_upper) - m_lower;
  // An empty or reversed range shows no bar, which also keeps the division away from zero.
  if (span > 0) {
    CRect done = client;
    // Multiplied in 64 bits before dividing: position 30 of 0 to 100 in a width of 200 gives 60
    // pixels.
    done.right = client.left + static_cast<int>(client.Width() * (static_cast<long long>(m_pos) - m_lower) / span);
    dc.FillSolidRect(&done, RGB(6, 176, 37));
  }
  dc.Draw3dRect(&client, RGB(188, 188, 188), RGB(188, 188, 188));
}

// ---------------------------------------------------------------- CSpinButtonCtrl

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Buddy, range and position are reset, so a window made again from the same object has no tie to
  // an earlier buddy.
  m_buddy = 0;
  m_lower = 0;
  m_upper = 100;
  m_pos = 0;
  return CreateNative(0, u"", style, rect, parent, id);
}

void CSpinButtonCtrl::MakeNative() {
  auto* pane = new QWidget(qtlayer::WidgetOf(m_hWnd));
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const HWND self = m_hWnd;
  // The first pass adds the up arrow, so it stands above the down arrow. The ignored size policies
  // let the two share the pane's height evenly, however small it is.
  for (const int direction : {1, -1}) {
    auto* arrow = new QToolButton(pane);
    arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
    // Holding an arrow down sends repeated clicks, and each one is a Step.
    arrow->setAutoRepeat(true);
    // Without this a click on an arrow would take the focus away from the field being edited.
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    arrow->setObjectName(direction > 0 ? QStringLiteral("up") : QStringLiteral("down"));
    layout->addWidget(arrow);
    QObject::connect(arrow, &QToolButton::clicked, arrow, [this, self, direction] {
      if (::IsWindow(self)) Step(direction);
    });
  }
  m_bridge = std::make_unique<qtlayer::NativeBridge>(this, pane);
}

void CSpinButtonCtrl::Step(int direction) {
  const HWND self = m_hWnd;
  const int current = GetPos32();
  // The up arrow goes towards the upper bound as given, whichever way round the range is.
  const int delta = m_upper >= m_lower ? direction : -direction;
  NMUPDOWN change;
  change.iPos = current;
  change.iDelta = delta;
  // The parent may refuse the step with a nonzero answer, or change iDelta, which is read back
  // below; setting it to 5 makes the step five units.
  if (NotifyParent(change.hdr, UDN_DELTAPOS) != 0 || !::IsWindow(self)) return;
  // Added in 64 bits and then held within the range, so a large delta from the parent stops at the
  // bound.
  const long long next = std::clamp<long long>(static_cast<long long>(current) + change.iDelta,
                                               std::min(m_lower, m_upper), std::max(m_lower, m_upper));
  m_pos = static_cast<int>(next);
  // The buddy shows the new number before WM_VSCROLL goes out, so a parent that reads the field in
  // its handler finds the new value. That message carries only the low 16 bits of the position;
  // GetPos32 gives it in full.
  ShowInBuddy();
  const HWND parent = ::GetParent(self);
  if (parent != 0) {
    ::SendMessage(parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(m_pos)),
                  static_cast<LPARAM>(self));
  }
}

void CSpinButtonCtrl::ShowInBuddy() {
  // The buddy is kept as a handle, not a pointer, so one that was destroyed in the meantime is
  // noticed here and skipped.
  if ((GetStyle() & UDS_SETBUDDYINT) == 0 || !::IsWindow(m_buddy)) return;
  const CXStringT text = FromQ(QString::number(m_pos));
  ::SendMessage(m_buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  // The old buddy is looked up before its handle is overwritten. The new one's text is not changed
  // until the next Step or SetPos32.
  CWnd* old = GetBuddy();
  m_buddy = buddy != nullptr ? buddy->m_hWnd : 0;
  return old;
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  // The bounds may come in either order. Only the range is stored here; the position is left as it
  // is until a new one is set.
  m_lower = lower;
  m_upper = upper;
}

int CSpinButtonCtrl::SetPos32(int pos) {
  // Read before the change, because with a number-showing buddy the old position comes from the
  // text that ShowInBuddy is about to replace.
  const int old = GetPos32();
  m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
  ShowInBuddy();
  return old;
}

int CSpinButtonCtrl::GetPos32() const {
  // With a buddy that shows the number, the number in it is the position.
  if ((GetStyle() & UDS_SETBUDDYINT) != 0 && ::IsWindow(m_buddy)) {
    if (CWnd* buddy = CWnd::FromHandle(m_buddy)) {
      CXStringT text;
      buddy->GetWindowText(text);
      bool ok = false;
      const int value = ToQ(text).trimmed().toInt(&ok);
      // What the user typed counts at once: " 42 " gives 42, and 150 in a range of 0 to 100 gives
      // 100. Text that is not a number falls back to the last stored position.
      if (ok) return std::clamp(value, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    }
  }
  return m_pos;
}
