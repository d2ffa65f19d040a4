/*
 * Turns window messages into calls of one drawing hook, OnDraw, and into notices to the dispatch
 * centre. Unless default painting is switched on, both WM_PAINT and the immediate PaintWindowNow
 * reach OnDraw through a buffer DC. A mouse move first renews hover and leave tracking and is then
 * relayed if the screen point changed; a left click takes the focus and opens the wheel to
 * short-cuts, with part notches kept between messages. Questions about the page walk the parent
 * chain afresh on each call, so no page pointer is stored that could go stale.
 */
#include "app/widgets/WindowBases.h"

#include <cstdlib>

#include "app/drawing/StockDC.h"
#include "app/drawing/MemDC.h"
#include "dispatch/Relayhub.h"
#include "platform/qt/frame/ControlBar.h"

IMPLEMENT_DYNAMIC(CStockWndBase, CWnd)
IMPLEMENT_DYNAMIC(CGraphWndBase, CStockWndBase)

namespace {
constexpr DWORD kScrollBarStyles = WS_HSCROLL | WS_VSCROLL;  // 0x300000
constexpr UINT kLeftoverPaneId = 0xE900;
constexpr int kShortcutWheelUp = 1119;
constexpr int kShortcutWheelDown = 1120;

// A non-zero handle alone is not enough, since its window may already be destroyed.
bool Alive(HWND hwnd) { return hwnd != 0 && ::IsWindow(hwnd); }
}  // namespace

// ---------------------------------------------------------------- CStockWndBase

const char16_t* CStockWndBase::StockWndClass() {
  return AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                             static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

BOOL CStockWndBase::Create(CWnd* parent, UINT id) {
  return CreateEx(0, StockWndClass(), u"", WS_CHILD, CRect(0, 0, 0, 0), parent, id);
}

BOOL CStockWndBase::CreateChildShown(CWnd* child, CWnd* parent, UINT id) {
  if (child == nullptr) return FALSE;
  const char16_t* cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                            static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH)));
  return child->CreateEx(0, cls, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, id);
}

void CStockWndBase::SetColorKeyTransparent() {
  if (!Alive(m_hWnd)) return;
  // Set rather than flipped, so that a second call does not make the window opaque again.
  ::SetWindowLong(m_hWnd, GWL_EXSTYLE, ::GetWindowLong(m_hWnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
  ::SetLayeredWindowAttributes(m_hWnd, 0, 0, LWA_COLORKEY);
  InvalidateWindow();
}

// DT_VCENTER works only together with DT_SINGLELINE. A null font draws with whatever font the DC
// holds, and the text colour and background mode set here also stay on the DC.
void CStockWndBase::DrawCenteredText(CDC* dc, const CXStringT& text, CFont* font, COLORREF color) {
  if (dc == nullptr || !Alive(m_hWnd)) return;
  CRect client;
  GetClientRect(&client);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(color);
  if (font != nullptr) dc->SelectObject(font);
  dc->DrawText(text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CStockWndBase::PaintWindowNow(const RECT& rect) {
  if (!Alive(m_hWnd) || !IsWindowVisible()) return;
  CClientDC dc(this);
  // Declared after the client DC, so the buffer is destroyed first, while the DC it was built on
  // still exists. OnPaint depends on the same order.
  CStockBufferDC buffer(dc.GetSafeHdc(), rect);
  OnDraw(&buffer);
}

void CStockWndBase::InvalidateWindow() {
  if (Alive(m_hWnd)) InvalidateRect(nullptr, FALSE);
}

void CStockWndBase::InvalidateWindowRect(const RECT& rect) {
  if (Alive(m_hWnd)) InvalidateRect(&rect, FALSE);
}

void CStockWndBase::MoveWindowTo(int x, int y, bool repaint) {
  if (!Alive(m_hWnd)) return;
  // The zero width and height are ignored because of SWP_NOSIZE, and the null insert-after window
  // because of SWP_NOZORDER.
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
  if (repaint) InvalidateWindow();
}

int CStockWndBase::GetWindowControlId() const {
  // 0 stands for no live window, so it cannot be told apart from a control id that really is 0.
  return Alive(m_hWnd) ? static_cast<int>(::GetWindowLong(m_hWnd, GWL_ID)) : 0;
}

void CStockWndBase::SetWindowControlId(int id) {
  if (Alive(m_hWnd)) ::SetWindowLong(m_hWnd, GWL_ID, id);
}

void CStockWndBase::RepositionControlBars() {
  if (!Alive(m_hWnd)) return;
  ::RepositionControlBars(*this, GetDlgItem(static_cast<int>(kLeftoverPaneId)));
}

LRESULT CStockWndBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The styles must go before the base call below, which works out the client area from them;
  // stripped afterwards, the bars would still take up room in this pass.
  if (message == WM_NCCALCSIZE && m_bNoScrollBars) {
    // Plain style change: the frame is being worked out right now.
    const LONG style = ::GetWindowLong(m_hWnd, GWL_STYLE);
    if ((static_cast<DWORD>(style) & kScrollBarStyles) != 0) {
      ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(style) & ~kScrollBarStyles));
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CStockWndBase::OnEraseBkgnd(CDC* dc) {
  if (m_bDefaultEraseBkgnd) return CWnd::OnEraseBkgnd(dc);
  // TRUE reports the background as erased, so the black class brush is not painted first and does
  // not flash before the buffered drawing.
  return TRUE;
}

void CStockWndBase::OnPaint() {
  if (m_bDefaultPaint) {
    CWnd::OnPaint();
    return;
  }
  CPaintDC dc(this);
  CMyMemDC memDC(&dc);
  OnDraw(&memDC);
}

void CStockWndBase::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (m_bRepositionBarsOnSize) RepositionControlBars();
}

void CStockWndBase::OnMouseMove(UINT flags, CPoint point) {
  // Windows drops a tracking request once its hover or leave message has been delivered, so each
  // move has to ask again.
  TrackMouse();
  CWnd::OnMouseMove(flags, point);
}

void CStockWndBase::TrackMouse() { TrackStockMouse(m_hWnd, m_bTrackMouseHover, m_bTrackMouseLeave); }

void TrackStockMouse(HWND hwnd, bool hover, bool leave) {
  if (!hover && !leave) return;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = (hover ? TME_HOVER : 0) | (leave ? TME_LEAVE : 0);
  track.hwndTrack = hwnd;
  track.dwHoverTime = 1;
  ::TrackMouseEvent(&track);
}

// ---------------------------------------------------------------- CGraphWndBase

BOOL CGraphWndBase::Create(CWnd* parent, int pageId, UINT id) {
  m_nPageID = pageId;
  return CStockWndBase::Create(parent, id);
}

CTemplatePageHost* CGraphWndBase::GetTemplatePageHost() const {
  for (CWnd* wnd = GetParent(); wnd != nullptr; wnd = wnd->GetParent()) {
    // CTemplatePageHost is not derived from CWnd, so this is a cross-cast that needs the run-time
    // type; a static_cast would not compile. The walk starts at the parent, so a window never
    // counts as its own host.
    if (auto* host = dynamic_cast<CTemplatePageHost*>(wnd)) return host;
  }
  return nullptr;
}

CTemplatePageManagerFrame* CGraphWndBase::GetTemplatePageManagerFrame() const {
  CTemplatePageHost* host = GetTemplatePageHost();
  return host != nullptr ? host->GetPageFrame() : nullptr;
}

CSize CGraphWndBase::GetDefaultSize() { return CSize(-1, -1); }

int CGraphWndBase::GetPageKLineMode() {
  const CTemplatePageHost* host = GetTemplatePageHost();
  if (host == nullptr) return 0;
  if (m_bForceKLineMode) return 1;
  return host->GetKLineMode();
}

void CGraphWndBase::OnTemplatePageActive() {}

bool CGraphWndBase::IsInActivePage() const {
  if (!Alive(m_hWnd)) return false;
  const CTemplatePageHost* host = GetTemplatePageHost();
  return host != nullptr && host->IsActivePage();
}

LRESULT CGraphWndBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateUITemplatePageActive)) {
    // The window checks for itself whether its page is active, so the message does nothing in a
    // window of another page. It is answered with 1 either way and does not reach the base.
    if (IsInActivePage()) OnTemplatePageActive();
    return 1;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}

void CGraphWndBase::OnMouseMove(UINT flags, CPoint point) {
  TrackMouse();
  // Goes straight to CWnd, because CStockWndBase::OnMouseMove would ask for tracking a second
  // time.
  CWnd::OnMouseMove(flags, point);
  CPoint screen = point;
  ClientToScreen(&screen);
  // Windows can send WM_MOUSEMOVE when the mouse has not moved, for example after windows change
  // beneath it. Comparing screen points filters these out even if this window itself has shifted
  // and the client point differs.
  if (screen == m_ptLastMouse) return;
  // Type 1 is sent, so the point on the stack outlives every handler.
  CRelayhub::MouseMove(0, reinterpret_cast<LPARAM>(&screen));
  m_ptLastMouse = screen;
}

void CGraphWndBase::OnLButtonDown(UINT flags, CPoint point) {
  CStockWndBase::OnLButtonDown(flags, point);
  m_pClicked = this;
  // Wheel messages go to the window with the focus, so the click that enables the short-cuts must
  // also take it.
  SetFocus();
}

BOOL CGraphWndBase::OnMouseWheel(UINT flags, short delta, CPoint point) {
  if (m_bWheelShortCut && m_pClicked == this) {
    // A page for each whole notch, not for each part a touchpad sends.
    const int pages = m_wheel.Add(delta);
    // The sign picks the direction and the size the number of short-cuts: a delta of 240 from an
    // empty remainder sends two page-ups.
    for (int i = 0; i < std::abs(pages); ++i) {
      CRelayhub::ShortCut(pages > 0 ? kShortcutWheelUp : kShortcutWheelDown, -1, false);
    }
  }
  return CStockWndBase::OnMouseWheel(flags, delta, point);
}

int CWheelNotches::Add(int delta, int perNotch) {
  // Without this reset, a remainder of 100 would swallow a turn of -50 and leave 50; instead
  // counting restarts at -50.
  if ((m_rest < 0 && delta > 0) || (m_rest > 0 && delta < 0)) m_rest = 0;
  m_rest += perNotch * delta;
  // Division truncates toward zero, so the remainder keeps the sign of the turn and stays below
  // WHEEL_DELTA (120) in size. With perNotch 3, a delta of 50 gives 150: one step, 30 kept. The
  // next 50 gives 180: one step, 60 kept.
  const int steps = m_rest / WHEEL_DELTA;
  m_rest -= steps * WHEEL_DELTA;
  return steps;
}

void CGraphWndBase::OnDestroy() {
  // Done before the base handling, while m_hWnd still names the window to be taken off.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  CStockWndBase::OnDestroy();
}

// ---------------------------------------------------------------- CGdiTextClientDC

CGdiTextClientDC::CGdiTextClientDC(CWnd* wnd) : CClientDC(wnd) {
  m_crOldText = GetTextColor();
  m_crOldBack = GetBkColor();
  m_nOldBkMode = GetBkMode();
}

CGdiTextClientDC::~CGdiTextClientDC() {
  // This body runs before the CClientDC destructor, so the DC is still held while its state is put
  // back.
  if (m_pOldFont != nullptr) CDC::SelectObject(m_pOldFont);
  SetTextColor(m_crOldText);
  SetBkColor(m_crOldBack);
  SetBkMode(m_nOldBkMode);
}

CFont* CGdiTextClientDC::SelectObject(CFont* font) {
  CFont* old = CDC::SelectObject(font);
  // Only the first replaced font is kept. Selecting A and then B returns A from the second call,
  // but the destructor must restore the font that was there before A.
  if (m_pOldFont == nullptr) m_pOldFont = old;
  return old;
}

// ---------------------------------------------------------------- GetSafeClientRect

CRect GetSafeClientRect(const CWnd* wnd) {
  CRect rect(0, 0, 0, 0);
  if (wnd == nullptr || !Alive(wnd->GetSafeHwnd())) return rect;
  wnd->GetClientRect(&rect);
  return rect;
}
