/*
 * Builds a dialog from a template and runs it modally on a nested Qt event loop. DoModal creates
 * the hidden window and its controls, lets WM_INITDIALOG run, disables the owner, then shows the
 * dialog and loops until EndDialog stores a result and stops the loop. Enter, Escape and the close
 * box all become WM_COMMAND messages, so they reach OnOK, OnCancel or a button's handler by the
 * same route as a click. Impl holds the state these steps share: the result, the running loop, the
 * font and the controls.
 */
#include "platform/qt/Dialog.h"

#include <QEventLoop>
#include <QWidget>
#include <algorithm>

#include "platform/qt/Button.h"
#include "platform/qt/FontMetrics.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/WinApp.h"
#include "platform/qt/detail/WindowInternals.h"

namespace {

// Win32's MulDiv: a * b / c rounded to the nearest.
int MulDiv(int a, int b, int c) {
  // Half the divisor is added away from zero before dividing, in 64 bits so the product cannot
  // overflow. For 5 * 7 / 4 that is (35 + 2) / 4 = 9, the nearest to 8.75. The divisor must be
  // positive.
  const int64_t product = static_cast<int64_t>(a) * b;
  return static_cast<int>((product + (product >= 0 ? c / 2 : -c / 2)) / c);
}

// The template's font at 96 dots per inch, as CFont::CreatePointFont makes it.
LOGFONT DialogFont(const CDialogTemplate& t) {
  LOGFONT font;
  // Adding 360, half of 720, rounds to the nearest pixel: 9 points give (8640 + 360) / 720 = 12,
  // stored as -12. A negative height means character height, not cell height.
  font.lfHeight = -((t.pointSize * 10 * kScreenDpi + 360) / 720);
  font.lfCharSet = DEFAULT_CHARSET;
  // A long face name is cut so that the last element stays free for the terminator.
  const size_t length = std::min<size_t>(t.fontFace.size(), LF_FACESIZE - 1);
  std::char_traits<char16_t>::copy(font.lfFaceName, t.fontFace.data(), length);
  return font;
}

}  // namespace

struct CDialog::Impl {
  CFont font;
  // Controls supplied by the caller, by id; they are not owned and must outlive their use here.
  std::map<UINT, CWnd*> bound;
  std::vector<std::unique_ptr<CWnd>> owned;  // controls the template made for the dialog
  int result = -1;
  bool ended = false;
  // Set only while DoModal's loop runs, so EndDialog can tell whether there is a loop to stop.
  QEventLoop* loop = nullptr;
};

CDialog::CDialog(CDialogTemplate dialogTemplate, CWnd* parent)
    : m_template(std::move(dialogTemplate)), m_pParentWnd(parent), m_impl(std::make_unique<Impl>()) {}

CDialog::~CDialog() {
  // The window goes first, while the controls it may still talk to exist.
  DestroyWindow();
}

// Call this before DoModal, as bindings are read while the controls are created. Binding an id
// again replaces the earlier control.
void CDialog::BindControl(UINT id, CWnd& control) { m_impl->bound[id] = &control; }

void CDialog::MapDialogRect(LPRECT rect) const {
  if (rect == nullptr) return;
  const LOGFONT logFont = DialogFont(m_template);
  const CFontMetricsProvider& metrics = GetFontMetricsProvider();
  // Windows' base units: the average width of the 52 Latin letters, and the line height.
  const int letters = metrics.GetTextWidth(logFont, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Halves the width of 26 letter pairs with rounding: 338 pixels give (13 + 1) / 2 = 7. The lower
  // limit of 1 keeps a missing measurement from collapsing the layout to nothing.
  const int baseX = std::max(1, (letters / 26 + 1) / 2);
  const int baseY = std::max<int>(1, metrics.GetMetrics(logFont).tmHeight);
  // Four horizontal units make one base width and eight vertical units one base height. With a
  // base width of 7, 50 units become 87.5 pixels, rounded to 88.
  rect->left = MulDiv(rect->left, baseX, 4);
  rect->right = MulDiv(rect->right, baseX, 4);
  rect->top = MulDiv(rect->top, baseY, 8);
  rect->bottom = MulDiv(rect->bottom, baseY, 8);
}

bool CDialog::CreateItem(const CDialogItem& item) {
  CRect rect(item.x, item.y, item.x + item.cx, item.y + item.cy);
  MapDialogRect(&rect);
  const DWORD style = item.style | WS_CHILD;
  const auto boundIt = m_impl->bound.find(item.id);
  CWnd* bound = boundIt != m_impl->bound.end() ? boundIt->second : nullptr;
  CWnd* made = nullptr;
  switch (item.kind) {
    case CDialogItem::Kind::PushButton: {
      // A bound control of another class casts to null, and the whole dialog then fails to build
      // rather than replacing it silently.
      auto* button = bound != nullptr ? dynamic_cast<CButton*>(bound) : nullptr;
      std::unique_ptr<CButton> own;
      if (bound == nullptr) button = (own = std::make_unique<CButton>()).get();
      if (button == nullptr || !button->Create(item.text.c_str(), style, rect, this, item.id)) return false;
      // Ownership moves to the dialog only once Create has succeeded; on failure the local pointer
      // frees the control.
      if (own) m_impl->owned.push_back(std::move(own));
      made = button;
      break;
    }
    case CDialogItem::Kind::ListView: {
      auto* list = bound != nullptr ? dynamic_cast<CListCtrl*>(bound) : nullptr;
      std::unique_ptr<CListCtrl> own;
      if (bound == nullptr) list = (own = std::make_unique<CListCtrl>()).get();
      if (list == nullptr || !list->Create(style, rect, this, item.id)) return false;
      if (own) m_impl->owned.push_back(std::move(own));
      made = list;
      break;
    }
  }
  if (item.exStyle != 0) made->ModifyStyleEx(0, item.exStyle);
  made->SetFont(&m_impl->font, FALSE);
  return true;
}

bool CDialog::CreateDialogWindow() {
  const LOGFONT logFont = DialogFont(m_template);
  m_impl->font.CreateFontIndirect(&logFont);
  CRect rect(0, 0, m_template.cx, m_template.cy);
  MapDialogRect(&rect);
  CWnd* owner = m_pParentWnd != nullptr ? m_pParentWnd->GetTopLevelParent() : nullptr;
  // Without a parent the application's main window becomes the owner, unless this dialog is itself
  // the main window.
  if (owner == nullptr && AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != this) owner = AfxGetApp()->m_pMainWnd;
  // The window starts hidden whatever the template says, so that DoModal can show it after the
  // controls are made and initialised.
  const DWORD style = (m_template.style | DS_MODALFRAME) & ~(WS_CHILD | WS_VISIBLE);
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
  // Sent after all controls exist, so OnInitDialog can reach them. A nonzero answer asks for the
  // focus to go to the first visible, enabled tab stop; zero means the handler has set it. The
  // handle is checked again because the handler may have destroyed the window.
  if (SendMessage(WM_INITDIALOG) != FALSE && m_hWnd != 0) {
    QWidget* widget = qtlayer::WidgetOf(m_hWnd);
    for (QObject* object : widget != nullptr ? widget->children() : QObjectList()) {
      CWnd* child = qtlayer::WndOfWidget(qobject_cast<QWidget*>(object));
      if (child != nullptr && child != this && (child->GetStyle() & WS_TABSTOP) != 0 &&
          (child->GetStyle() & WS_VISIBLE) != 0 && child->IsWindowEnabled()) {
        child->SetFocus();
        break;
      }
    }
  }
  return m_hWnd != 0;
}

int CDialog::DoModal() {
  // A dialog that already has a window cannot be run again until that window is gone.
  if (m_hWnd != 0) return -1;
  m_impl->result = -1;
  m_impl->ended = false;
  m_impl->owned.clear();
  if (!CreateDialogWindow()) {
    // Creation can fail halfway, with the window and some controls already made.
    DestroyWindow();
    return -1;
  }
  const HWND owner = ::GetParent(m_hWnd);
  CWnd* ownerWnd = CWnd::FromHandle(owner);
  // Remembered so that an owner which was already disabled, for instance by another dialog, is not
  // enabled at the end.
  const bool disableOwner = ownerWnd != nullptr && ownerWnd->IsWindowEnabled();
  if (disableOwner) ownerWnd->EnableWindow(FALSE);
  if ((m_template.style & DS_CENTER) != 0) CenterWindow();
  // OnInitDialog may already have called EndDialog; the dialog is then never shown and its result
  // is returned directly.
  if (!m_impl->ended) {
    if (QWidget* widget = qtlayer::WidgetOf(m_hWnd)) widget->setWindowModality(Qt::ApplicationModal);
    ShowWindow(SW_SHOW);
    QEventLoop loop;
    m_impl->loop = &loop;
    loop.exec(QEventLoop::DialogExec);
    m_impl->loop = nullptr;
  }
  // The owner may have gone meanwhile.
  if (disableOwner) {
    // The owner is looked up again by handle, since the earlier pointer may no longer be valid.
    if (CWnd* again = CWnd::FromHandle(owner)) again->EnableWindow(TRUE);
  }
  // If the loop stopped without EndDialog, the caller gets -1.
  const int result = m_impl->ended ? m_impl->result : -1;
  DestroyWindow();
  return result;
}

// Only hides the window and records the result. DoModal destroys it after the loop returns, so the
// handler that called this can still use the dialog.
void CDialog::EndDialog(int result) {
  m_impl->result = result;
  m_impl->ended = true;
  if (m_hWnd != 0) ShowWindow(SW_HIDE);
  if (m_impl->loop != nullptr) m_impl->loop->exit(0);
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // The close box cancels, as Escape does.
    CWnd* cancel = GetDlgItem(IDCANCEL);
    // Sent even when there is no Cancel button, with a zero handle, so an overridden OnCancel
    // still decides what closing does.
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
      return 1;
    }
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return CWnd::OnCommand(wParam, lParam);  // reflection, then the command map
  }
}

void CDialog::OnNcDestroy() {
  m_impl->owned.clear();  // their windows went with the dialog's
  CWnd::OnNcDestroy();
}

// A focused button that is the dialog's direct child wins, then the first child with the default
// style, and last IDOK, even if no such control exists.
UINT CDialog::EnterCommandId() const {
  CWnd* focus = CWnd::GetFocus();
  if (auto* button = dynamic_cast<CButton*>(focus); button != nullptr && button->GetParent() == this) {
    return static_cast<UINT>(button->GetDlgCtrlID());
  }
  QWidget* widget = qtlayer::WidgetOf(m_hWnd);
  for (QObject* object : widget != nullptr ? widget->children() : QObjectList()) {
    auto* button = dynamic_cast<CButton*>(qtlayer::WndOfWidget(qobject_cast<QWidget*>(object)));
    if (button != nullptr && button != static_cast<const CWnd*>(this) && button->GetButtonStyle() == BS_DEFPUSHBUTTON) {
      return static_cast<UINT>(button->GetDlgCtrlID());
    }
  }
  return IDOK;
}

// Turns Enter and Escape into button commands before they reach the focused control. TRUE means
// the key has been used up; FALSE lets it go on as usual.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN || m_hWnd == 0) return FALSE;
  if (msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE) return FALSE;
  // A control that wants every key (a multi-line editor) keeps Enter and Escape.
  if (msg->hwnd != m_hWnd && msg->hwnd != 0) {
    const LRESULT code = ::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if ((code & DLGC_WANTALLKEYS) != 0) return FALSE;
  }
  const UINT id = msg->wParam == VK_ESCAPE ? static_cast<UINT>(IDCANCEL) : EnterCommandId();
  CWnd* control = GetDlgItem(static_cast<int>(id));
  SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(id), BN_CLICKED), control != nullptr ? control->m_hWnd : 0);
  return TRUE;
}
