/*
 * Runs the dialogs' modal loops, animation, text input and delayed tip on top of CStockWndBase. A
 * modal run goes through RunModal, which disables the owner, creates the window, spins a nested
 * QEventLoop and undoes it all in a fixed order. EndModalDialog only marks the run as ended and
 * stops the loop; m_hWndOwner, m_bInRun, m_bEnded and m_loop carry that state between the two. The
 * input dialog hands its result over in m_strText, and the animation and the tip are driven by
 * window timers.
 */
#include "app/widgets/DialogBases.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <vector>

#include "platform/core/MessageBox.h"
#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/window/WinApp.h"

namespace {
constexpr DWORD kCaptionedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr DWORD kCaptionedExStyle = WS_EX_STATICEDGE | WS_EX_TOOLWINDOW;
// Both timers can use id 0 because timer ids belong to a window, and the two classes that use them
// never share one.
constexpr UINT_PTR kAnimationTimer = 0;
constexpr UINT_PTR kTipTimer = 0;
constexpr UINT kTipDelayMs = 500;
constexpr COLORREF kTipFrame = 0x10C6E7;

// A stored handle can outlive its window, hence the IsWindow test besides the one for zero.
bool Alive(HWND hwnd) { return hwnd != 0 && ::IsWindow(hwnd); }

void EnableHwnd(HWND hwnd, bool enable) {
  if (CWnd* wnd = CWnd::FromHandle(hwnd)) wnd->EnableWindow(enable ? TRUE : FALSE);
}

// The screen the program runs on, as GetDesktopWindow's rectangle gives it.
CRect DesktopRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return CRect(0, 0, 0, 0);
  const QRect r = screen->geometry();
  // The right and bottom edges of a CRect are exclusive, while QRect::right() is left + width - 1.
  // For a 1920 wide screen at 0, right() would give 1919, but the rectangle needs 1920.
  return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// In place, so that a password typed makes no second copy.
void TrimWhiteSpace(CXStringT& text) {
  // The end is cut first, then the start: "  ab " becomes "  ab" and then "ab". Text that is all
  // blanks is already empty after the first cut, so the second loop does not run.
  size_t last = text.size();
  while (last > 0 && IsBlank(text[last - 1])) --last;
  text.erase(last);
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  text.erase(0, first);
}
}  // namespace

// ---------------------------------------------------------------- CStockDialogBase

CStockDialogBase::CStockDialogBase() = default;

CStockDialogBase::~CStockDialogBase() {
  // A dialog object that goes while its owner is disabled still hands the owner back.
  if (m_hWndOwner != 0 && Alive(m_hWndOwner)) EnableHwnd(m_hWndOwner, true);
}

void CStockDialogBase::OnDraw(CDC* dc) {
  if (dc == nullptr) return;
  CRect client;
  GetClientRect(&client);
  CBrush brush;
  brush.CreateSolidBrush(m_crBackground);
  // Rectangle draws its outline with the pen; giving it the brush's colour leaves no visible
  // border.
  CPen pen;
  pen.CreatePen(PS_SOLID, 1, m_crBackground);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->Rectangle(&client);
  // The old objects go back in before the local pen and brush are destroyed, so the DC is not left
  // holding deleted ones.
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

int CStockDialogBase::DoModalPopup(const RECT& rect, CWnd* parent) {
  return RunModal(WS_POPUP, 0, CXStringT(), rect, parent, true);
}

int CStockDialogBase::DoModal(const CXStringT& title, const RECT& rect, CWnd* parent) {
  return RunModal(kCaptionedStyle, kCaptionedExStyle, title, rect, parent, m_bCenter);
}

// Creates the window, blocks in a nested loop and destroys the window before returning. A second
// call while the window exists returns -1 before it touches the owner or the run's state.
int CStockDialogBase::RunModal(DWORD style, DWORD exStyle, const CXStringT& title, const RECT& rect, CWnd* parent,
                               bool center) {
  // The object's window is in use (a run already on, or a modeless window).
  if (m_hWnd != 0) return -1;

  // The run starts with no capture held: the button that started it may still hold it.
  ::ReleaseCapture();
  // The safe owner: the top-level window over the parent, else the main window.
  CWnd* owner = parent;
  if (owner == nullptr && AfxGetApp() != nullptr) owner = AfxGetApp()->m_pMainWnd;
  // The whole top-level window is disabled; disabling only a child parent would leave the rest of
  // that window usable.
  if (owner != nullptr) owner = owner->GetTopLevelParent();
  const HWND ownerHwnd = owner != nullptr ? owner->GetSafeHwnd() : 0;
  if (Alive(ownerHwnd)) {
    EnableHwnd(ownerHwnd, false);
    m_hWndOwner = ownerHwnd;
  } else {
    m_hWndOwner = 0;
  }

  bool failed = false;
  m_bEnded = false;
  // Set before CreateEx, because handlers that run during creation may already call
  // EndModalDialog, which records the end only while this flag is on.
  m_bInRun = true;
  try {
    if (CreateEx(exStyle, StockWndClass(), title.c_str(), style, rect, parent, 0)) {
      if (center) CenterWindow();
      ShowWindow(SW_SHOW);
      // The dialog may have been ended or destroyed while it was created or shown; a loop started
      // then would have nothing left to stop it.
      if (!m_bEnded && m_hWnd != 0) {
        QEventLoop loop;
        // The loop lives on this stack frame, so m_loop may point to it only while exec runs; the
        // catch block clears the pointer too.
        m_loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_loop = nullptr;
      }
      // Ended some other way than EndModalDialog: the window went, or the program quits.
      if (!m_bEnded) failed = true;
    } else {
      failed = true;
    }
  } catch (...) {
    m_loop = nullptr;
    failed = true;
  }
  m_bInRun = false;
  // Read before the owner is enabled and the window destroyed, since both can move the activation.
  // No active window at all counts as active here.
  const bool wasActive = ::GetActiveWindow() == m_hWnd || ::GetActiveWindow() == 0;
  // Whatever ended the run, the owner is usable again; enabled before the window goes, so
  // that it takes the activation back.
  if (m_hWndOwner != 0) {
    if (Alive(m_hWndOwner)) EnableHwnd(m_hWndOwner, true);
    m_hWndOwner = 0;
  }
  DestroyWindow();
  // Looked up again by handle, because the owner may have been destroyed during the run. The local
  // copy is needed as m_hWndOwner is zero by now.
  CWnd* ownerWnd = Alive(ownerHwnd) ? CWnd::FromHandle(ownerHwnd) : nullptr;
  if (wasActive && ownerWnd != nullptr && ownerWnd->IsWindowEnabled() && ownerWnd->IsWindowVisible() &&
      ::GetActiveWindow() != ownerHwnd) {
    ::SetActiveWindow(ownerHwnd);
  }
  // m_nResult is not reset at the start of a run, so an object that is run twice returns the
  // earlier value unless it is set anew.
  return failed ? -1 : m_nResult;
}

// No owner is disabled and no run is marked, so EndModalDialog has no effect on a window made this
// way.
BOOL CStockDialogBase::CreatePopup(const CXStringT& title, const RECT& rect, CWnd* parent) {
  if (!CreateEx(kCaptionedExStyle, StockWndClass(), title.c_str(), kCaptionedStyle, rect, parent, 0)) return FALSE;
  if (m_bCenter) CenterWindow();
  ShowWindow(SW_SHOW);
  return TRUE;
}

void CStockDialogBase::ShowWithTitle(const CXStringT& title, const RECT& rect, CWnd* owner) {
  // A live window keeps its place and owner; rect and owner count only when the window has to be
  // made.
  if (Alive(m_hWnd)) {
    SetWindowText(title.c_str());
  } else if (!CreatePopup(title, rect, owner)) {
    return;
  }
  ShowWindow(SW_SHOW);
}

void CStockDialogBase::EndModalDialog() {
  if (m_hWndOwner != 0) {
    // Also when the owner changed meanwhile: the one this run disabled comes back.
    if (Alive(m_hWndOwner)) EnableHwnd(m_hWndOwner, true);
    m_hWndOwner = 0;
  }
  if (m_bInRun) m_bEnded = true;  // also before the loop has started: it then never does
  // The exit code is not read by RunModal; the caller gets m_nResult.
  if (m_loop != nullptr) m_loop->exit(IDOK);
}

BOOL CStockDialogBase::PreTranslateMessage(MSG* msg) {
  if (msg == nullptr) return FALSE;
  const bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                     (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
  if (input && PreTranslateInput(msg)) return TRUE;
  return CStockWndBase::PreTranslateMessage(msg);
}

bool CloseFloatingWindowOnEscape(CWnd& window, const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN || msg->wParam != VK_ESCAPE) return false;
  // WM_CLOSE is sent, not posted, so the window may be gone when this returns; nothing below
  // touches it.
  window.SendMessage(WM_CLOSE);
  CRelayhub::SetIsLockDialogEscape(true);
  return true;
}

bool PassKeyToMainFrame(const CWnd& window, MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
  CWinApp* app = AfxGetApp();
  CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  // The test against &window keeps the main frame from being handed its own key again.
  return main != nullptr && main != &window && main->m_hWnd != 0 && ::IsWindow(main->m_hWnd) &&
         main->PreTranslateMessage(msg) != FALSE;
}

BOOL CStockDialogBase::PreTranslateInput(MSG* msg) {
  if (msg->message != WM_KEYDOWN || msg->wParam != VK_TAB || m_hWnd == 0) return FALSE;
  std::vector<CWnd*> stops;
  for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    if ((child->GetStyle() & WS_TABSTOP) != 0 && child->IsWindowVisible() && child->IsWindowEnabled()) {
      stops.push_back(child);
    }
  }
  // With no tab stop the key is still swallowed.
  if (stops.empty()) return TRUE;
  const bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  CWnd* focus = CWnd::GetFocus();
  // An index equal to stops.size() means the focus is on none of the stops; Tab then starts at the
  // first one and Shift+Tab at the last.
  size_t at = stops.size();
  for (size_t i = 0; i < stops.size(); ++i) {
    if (stops[i] == focus) at = i;
  }
  size_t next = 0;
  if (at == stops.size()) {
    next = back ? stops.size() - 1 : 0;
  } else {
    // Adding the size before subtracting keeps the unsigned index from wrapping below zero: with 3
    // stops, Shift+Tab from 0 gives (0 + 3 - 1) % 3 = 2.
    next = back ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
  }
  stops[next]->SetFocus();
  return TRUE;
}

void CStockDialogBase::OnClose() {
  // The run is marked as ended before the base handles the close; if the window were destroyed
  // first, RunModal would report a failure.
  if (Alive(m_hWndOwner)) EndModalDialog();
  CStockWndBase::OnClose();
}

void CStockDialogBase::OnNcDestroy() {
  // A window destroyed under its run ends the loop; the run then reports the failure.
  if (m_loop != nullptr) m_loop->exit(0);
  CStockWndBase::OnNcDestroy();
}

// ---------------------------------------------------------------- CStockAnimationDialogBase

int CStockAnimationDialogBase::OnCreate(LPCREATESTRUCT createStruct) {
  const int result = CStockDialogBase::OnCreate(createStruct);
  if (result != -1) StartShowAnimation();
  return result;
}

void CStockAnimationDialogBase::StartShowAnimation() {
  CRect window;
  GetWindowRect(&window);
  const CRect desktop = DesktopRect();
  const int left = desktop.left + (desktop.Width() - window.Width()) / 2;
  const int top = desktop.top + (desktop.Height() - window.Height()) / 2;
  // The full size must be saved before the SetWindowPos below, which has no SWP_NOSIZE and so sets
  // width and height to 0.
  m_nFullWidth = window.Width();
  m_nFullHeight = window.Height();
  SetWindowPos(nullptr, left, top, 0, 0, SWP_NOZORDER);
  SetTimer(kAnimationTimer, 1);
}

void CStockAnimationDialogBase::OnTimer(UINT_PTR id) {
  CRect window;
  GetWindowRect(&window);
  const CRect desktop = DesktopRect();
  int stepX = m_nGrowX;
  int stepY = m_nGrowY;
  const int width = window.Width();
  const int height = window.Height();
  if (id == kAnimationTimer) {
    // The last step is cut to what is left. With a full width of 200 and a step of 60 the widths
    // run 60, 120, 180, 200. A direction that is already full gets a step of 0 while the other
    // catches up.
    if (width >= m_nFullWidth - stepX) stepX = m_nFullWidth - width;
    if (height >= m_nFullHeight - stepY) stepY = m_nFullHeight - height;
    const int newWidth = width + stepX;
    const int newHeight = height + stepY;
    const CPoint centre = desktop.CenterPoint();
    // The position is worked out from the desktop's centre on each tick, so the window grows
    // evenly to all sides.
    SetWindowPos(nullptr, centre.x - newWidth / 2, centre.y - newHeight / 2, newWidth, newHeight, SWP_NOZORDER);
  }
  // The tick that reaches the full size both ways is the last.
  if (width >= m_nFullWidth - stepX && height >= m_nFullHeight - stepY) KillTimer(kAnimationTimer);
  CStockDialogBase::OnTimer(id);
}

// ---------------------------------------------------------------- CStringInputDialog

CStringInputDialog::CStringInputDialog() : m_font(u"宋体", 16, 8, false) {}

CStringInputDialog::~CStringInputDialog() { WipeText(m_strText); }

CXStringT CStringInputDialog::GetInputText(const CXStringT& title, CWnd* parent, bool password) {
  m_bPassword = password;
  // A cancelled run must not hand back the text of the run before.
  WipeText(m_strText);
  // The result of the run is not needed: m_strText is filled only by an accepted Enter, so a
  // cancelled, closed or failed run yields empty text.
  DoModal(title, CRect(0, 0, m_nWidth, m_nHeight), parent);
  CXStringT text = m_strText;
  // A password lives on only in what the caller was handed.
  if (m_bPassword) WipeText(m_strText);
  return text;
}

void CStringInputDialog::EndInput() {
  if (m_bPassword && m_edit.GetSafeHwnd() != 0) {
    CXStringT typed;
    m_edit.GetWindowText(typed);
    if (!typed.empty()) m_edit.SetWindowText(CXStringT(typed.size(), u'\0').c_str());
    m_edit.SetWindowText(u"");
    WipeText(typed);
  }
  // This only stops the loop; RunModal destroys the window later, so the edit still exists when
  // the key handler goes on.
  EndModalDialog();
}

int CStringInputDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  // Without WS_TABSTOP the edit is no stop for PreTranslateInput, so Tab does not move the focus
  // out of it.
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (m_bPassword) style |= ES_PASSWORD;
  m_edit.CreateEx(WS_EX_CLIENTEDGE, style, client, this, 1);
  if (m_bPassword) m_edit.SetPasswordChar(u'*');
  m_edit.SetFont(&m_font, TRUE);
  m_edit.SetFocus();
  return 0;
}

BOOL CStringInputDialog::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN) {
    // Enter counts only when it is aimed at the edit, whereas Escape below works wherever the
    // focus is in the dialog.
    if (msg->wParam == VK_RETURN && m_edit.m_hWnd != 0 && msg->hwnd == m_edit.m_hWnd) {
      CXStringT text;
      m_edit.GetWindowText(text);
      TrimWhiteSpace(text);
      if (!text.empty()) {
        m_strText = text;
        EndInput();
      }
      WipeText(text);
      return TRUE;  // Enter on blank input keeps the dialog open
    }
    if (msg->wParam == VK_ESCAPE) {
      WipeText(m_strText);
      EndInput();
      return TRUE;
    }
  }
  return CStockDialogBase::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------- CStockTipMessageDialog

CStockTipMessageDialog::CStockTipMessageDialog() : m_font(u"宋体", 12, 6, false) {}

// Prepares the texts and the rectangle and starts the timer; OnTimer does the showing. The window
// is made on first use, hidden and without size, and then reused.
void CStockTipMessageDialog::ShowTip(int x, int y, const CXStringT& title, const CXStringT& text) {
  m_strTitle = title;
  m_strText = text;
  if (m_hWnd == 0) {
    if (!CreateEx(0, StockWndClass(), u"", WS_POPUP, CRect(0, 0, 0, 0), nullptr, 0)) return;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(WS_EX_STATICEDGE | WS_EX_TOOLWINDOW));
  }
  CRect measure(0, 0, 0, 0);
  {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    // DT_CALCRECT draws nothing and only sizes the rectangle to the widest line and the height of
    // all lines. It needs the font that OnDraw uses, or the tip would not fit its text.
    dc.DrawText(m_strText, &measure, DT_CALCRECT);
    if (old != nullptr) dc.SelectObject(old);
  }
  // For a point (100, 200), a text of 80 by 30 and a title of 20 this gives (95, 195, 190, 250), a
  // tip of 95 by 55.
  m_rcTip = CRect(x - 5, y - 5, x + measure.Width() + 10, y + m_nTitleHeight + measure.Height());
  if (IsWindowVisible()) {
    ShowWindow(SW_HIDE);
    KillTimer(kTipTimer);
  }
  SetTimer(kTipTimer, kTipDelayMs);
}

// Stops a tip that is still waiting as well as one already on screen.
void CStockTipMessageDialog::HideTip() {
  if (m_hWnd == 0) return;
  KillTimer(kTipTimer);
  ShowWindow(SW_HIDE);
}

void CStockTipMessageDialog::OnTimer(UINT_PTR id) {
  if (id == kTipTimer) {
    // SWP_NOACTIVATE leaves the keyboard with the window in use. SWP_FRAMECHANGED makes the
    // extended style set after creation take effect on the frame.
    SetWindowPos(&wndTop, m_rcTip.left, m_rcTip.top, m_rcTip.Width(), m_rcTip.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    {
      CClientDC dc(this);
      // Painted directly, so the content appears without waiting for a paint message.
      OnDraw(&dc);
    }
    // The timer would repeat; stopping it makes the delay run once per ShowTip.
    KillTimer(kTipTimer);
  }
  CStockWndBase::OnTimer(id);
}

void CStockTipMessageDialog::OnDraw(CDC* dc) {
  if (dc == nullptr) return;
  CRect client;
  GetClientRect(&client);
  CPen pen;
  pen.CreatePen(PS_SOLID, 1, kTipFrame);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH))));
  dc->Rectangle(&client);

  CRect title(client.left, client.top, client.right, client.top + m_nTitleHeight);
  // The body starts one pixel above the title's bottom, so the two outlines share a line instead
  // of doubling it.
  CRect body(client.left, title.bottom - 1, client.right, client.bottom);
  CBrush titleBrush;
  titleBrush.CreateSolidBrush(m_crTitleBack);
  CBrush bodyBrush;
  bodyBrush.CreateSolidBrush(m_crBodyBack);
  dc->SelectObject(&titleBrush);
  dc->Rectangle(&title);
  dc->SelectObject(&bodyBrush);
  dc->Rectangle(&body);

  CFont* oldFont = dc->SelectObject(&m_font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(m_crText);
  dc->DrawText(m_strTitle, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  CRect text = body;
  text.OffsetRect(5, 5);
  // Without DT_SINGLELINE the line breaks in the text take effect, matching how ShowTip measured
  // it.
  dc->DrawText(m_strText, &text, 0);

  if (oldFont != nullptr) dc->SelectObject(oldFont);
  if (oldBrush != nullptr) dc->SelectObject(oldBrush);
  if (oldPen != nullptr) dc->SelectObject(oldPen);
}
