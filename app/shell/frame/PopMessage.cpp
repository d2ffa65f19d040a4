/*
 * Shows pushed messages in a small translucent window at the bottom-right corner of the screen and
 * opens the full text of one in a read-only editor. WindowProc passes an arriving message to
 * AddMessage, which stores it, makes it current and calls ShowPopup. From there timers carry the
 * window: fade-in and rise run together, the end of the fade starts the hold, and the end of the
 * hold starts the sink. The mouse handlers break that chain while the pointer is over the window
 * and start the hold again when it leaves. m_nCurrentTop hands the position from one timer to the
 * next.
 */
#include "app/shell/frame/PopMessage.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>
#include <vector>

#include "guicommon/dialogkit/GdiPath.h"
#include "dispatch/Relayhub.h"
#include "platform/qt/gdi/Image.h"

namespace {

constexpr UINT kPopIcon = 175;
constexpr int kPeekTop = 110;  // the rise stops once the top is this far above the bottom
constexpr DWORD kHoldMs = 5000;
// Activation of the frame (Windows' number): the window stays on top, nothing else.
constexpr UINT kNcActivate = 0x0086;

// QRect::right() is left + width - 1, so the exclusive edges are computed from width and height
// instead: a 1920 by 1080 screen at the origin gives 0, 0, 1920, 1080. Without a primary screen
// the rectangle is empty.
CRect ScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return CRect(0, 0, 0, 0);
  const QRect r = screen->geometry();
  return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

// The rectangle is both the filled shape and the span of the gradient, so the two colours fall on
// its own top and bottom edges.
void FillVerticalGradient(CDC* dc, const CRect& rect, ARGB top, ARGB bottom) {
  CGdiPath path;
  path.MakeRectangle(ToRectF(rect));
  FillPathWithLinearGradient(dc, path, ToRectF(rect), top, bottom, Gdiplus::LinearGradientModeVertical);
}

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

}  // namespace

// 70 characters become 34, a line feed, 34, a line feed and 2. At exactly 68 the tail is empty and
// the result ends with a line feed; below 34 the text comes back unchanged.
CXStringT WrapEvery34(const CXStringT& text) {
  CXStringT result;
  size_t at = 0;
  for (; at + 34 <= text.size(); at += 34) {
    result += text.substr(at, 34);
    result += u"\n";
  }
  result += text.substr(at);
  return result;
}

// ---------------------------------------------------------------- CMsgDialog

CMsgDialog::CMsgDialog() {
  m_crBackground = 0x000000;
  m_nGrowX = 150;
  m_nGrowY = 130;
}

// Nothing to paint here, as OnSize keeps the editor over the whole client area.
void CMsgDialog::OnDraw(CDC*) {}

// The dialog window exists before its editor, so a size may arrive while there is nothing to move
// yet; ShowMessage fits the editor itself once it is made.
void CMsgDialog::OnSize(UINT type, int cx, int cy) {
  CStockAnimationDialogBase::OnSize(type, cx, cy);
  if (m_edit.m_hWnd != 0) m_edit.MoveWindow(0, 0, cx, cy, TRUE);
}

// Works line by line, each line keeping its own line feed, and measures in the editor's font, so
// ShowMessage makes the editor first. An 800 pixel rectangle gives a limit of 750.
CXStringT CMsgDialog::WrapText(const CXStringT& text, const RECT& rect) {
  const int limit = (rect.right - rect.left) - 50;
  CXStringT result;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find(u'\n', begin);
    end = end == CXStringT::npos ? text.size() : end + 1;
    const CXStringT line = text.substr(begin, end - begin);
    begin = end;

    std::vector<int> breaks;
    int start = 0;
    for (int column = 0; column < static_cast<int>(line.size()); ++column) {
      if (m_edit.GetTextExtent(line, column + 1, start).cx <= limit) continue;
      // A line that only just fits is not broken before its own line end.
      if (IsLineEnd(line[column])) continue;
      breaks.push_back(column);
      start = column + 1;
    }
    CXStringT wrapped = line;
    // Inserted from the last break to the first, so that an insertion does not shift the positions
    // still to come: with breaks at 10 and 20, the one at 20 goes in while 10 still points at its
    // own character.
    for (size_t i = breaks.size(); i-- > 0;) wrapped.insert(static_cast<size_t>(breaks[i]), u"\r\n");
    result += wrapped;
  }
  return result;
}

// The window and the editor are each made only when missing, and a failure of either leaves
// without showing text. A later call therefore just replaces the text, and the editor's settings
// are applied once.
void CMsgDialog::ShowMessage(const CXStringT& title, const CXStringT& text, const RECT& rect, CWnd* owner) {
  if (m_hWnd == 0 && !CreatePopup(title, rect, owner)) return;
  if (m_edit.m_hWnd == 0) {
    m_edit.bOwnScrollBars = true;
    if (!m_edit.Create(rect, this, 100)) return;
    m_edit.crTextBack = 0x000000;
    m_edit.crText = 0x0000FF;
    m_edit.bShowLineNumbers = false;
    m_edit.bShowLineEndMarks = false;
    m_edit.bHighlightCurrentLine = false;
    m_edit.bReadOnly = true;
    CRect client;
    GetClientRect(&client);
    // `rect` is the size asked for the pop-up; the editor has to fill the client area that is
    // really there.
    m_edit.MoveWindow(0, 0, client.Width(), client.Height(), TRUE);
  }
  m_edit.SetText(WrapText(text, rect));
  // Sends the view back to the start, so a new message is not opened where the reader had left the
  // previous one.
  m_edit.SetCaretPosition(0, 0);
  m_edit.EnsureCaretVisible(true);
  m_edit.SetFocus();
}

// ---------------------------------------------------------------- CAlphaPopWindow

CAlphaPopWindow::CAlphaPopWindow() : m_font(u"Tahoma", 13, 6, true), m_hoverFont(u"Tahoma", 13, 6, true) {
  // The underline is read from the LOGFONT only when a font is created, so the font made by the
  // constructor is dropped and created again with it set.
  m_hoverFont.DeleteObject();
  m_hoverFont.m_LogFont.lfUnderline = TRUE;
  m_hoverFont.CreateFontIndirect(&m_hoverFont.m_LogFont);
}

int CAlphaPopWindow::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  const CRect screen = ScreenRect();
  m_nScreenWidth = screen.Width();
  m_nScreenHeight = screen.Height();
  SetWindowPos(nullptr, m_nScreenWidth - kWidth, m_nScreenHeight - 108, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  // Parked at the bottom edge, which is the state before a rise: the first tick of the rise moves
  // the window there from the place it was just given.
  m_nCurrentTop = m_nScreenHeight;

  GetClientRect(&m_rcClient);
  const int w = m_rcClient.Width();
  const int h = m_rcClient.Height();
  // In a client area 300 wide the buttons span 245 to 260, 262 to 277 and 279 to 294, with two
  // pixels between them, and the title ends where the first begins.
  m_rcText.SetRect(20, 30, w - 20, h - 20);
  m_rcTitle.SetRect(28, 5, w - 55, 20);
  m_rcPrev.SetRect(w - 55, 4, w - 40, 19);
  m_rcNext.SetRect(w - 38, 4, w - 23, 19);
  m_rcClose.SetRect(w - 21, 4, w - 6, 19);

  // SetLayeredWindowAttributes, which SetAlpha relies on, works only on a layered window.
  ModifyStyleEx(0, WS_EX_LAYERED);
  SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  // The top three rows cut off and the top corners rounded.
  CRgn box;
  box.CreateRectRgn(-2, 3, w, h + 8);
  CRgn round;
  // The rounded rectangle reaches eight pixels below the window, so its lower corners fall outside
  // and the bottom stays square.
  round.CreateRoundRectRgn(0, 3, w + 1, h + 8, 6, 6);
  CRgn region;
  // CombineRgn writes into an existing region, so an empty one is made first.
  region.CreateRectRgn(0, 0, 0, 0);
  region.CombineRgn(&box, &round, RGN_AND);
  // The system owns the region after SetWindowRgn; Detach keeps the local object from deleting it.
  SetWindowRgn(static_cast<HRGN>(region.Detach()), FALSE);

  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketPopMsg);
  return 0;
}

// Takes back what OnCreate registered and stops whichever timers are running while the window
// handle is still valid.
void CAlphaPopWindow::OnDestroy() {
  for (UINT_PTR timer : {kFadeInTimer, kSlideUpTimer, kSlideDownTimer, kHoldTimer}) KillTimer(timer);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketPopMsg);
  CStockWndBase::OnDestroy();
}

LRESULT CAlphaPopWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketPopMsg)) {
    // Both parameters point to strings of the sender, read while its send is still waiting. A null
    // pointer counts as an empty text.
    const auto* summary = reinterpret_cast<const CXStringT*>(wParam);
    const auto* detail = reinterpret_cast<const CXStringT*>(lParam);
    AddMessage(summary != nullptr ? *summary : CXStringT(), detail != nullptr ? *detail : CXStringT());
    return 1;
  }
  if (message == kNcActivate) {
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}

// The index counts from 0 and the title from 1: the third of five messages reads (3/5). Callers
// hold m_lock, since the index and the count must belong together.
void CAlphaPopWindow::UpdateTitle() {
  m_strTitle.Format(u"%s(%d/%d)", u"弹出消息", m_nCurrentIndex + 1, static_cast<int>(m_messages.size()));
}

// Whatever the user was reading, the newest message becomes current. With 100 kept, the next one
// pushes out the oldest and the index is 99 again. The lock is released before the window is
// shown.
void CAlphaPopWindow::AddMessage(const CXStringT& summary, const CXStringT& detail) {
  {
    CShareSectionGuard guard(&m_lock);
    m_messages.push_back({0, summary, detail});
    while (m_messages.size() > kMaxKeptMessages) m_messages.pop_front();
    m_nCurrentIndex = static_cast<int>(m_messages.size()) - 1;
    m_strCurrentText = summary;
    UpdateTitle();
  }
  InvalidateWindow();
  ShowPopup();
}

// Before the window exists this does nothing, and the message stays in the list. m_nCurrentTop is
// left alone, so a half-sunk window rises from where it is.
void CAlphaPopWindow::ShowPopup() {
  if (m_hWnd == 0 || !::IsWindow(m_hWnd)) return;
  m_nFadeIn = 180;
  m_nFadeOut = 200;
  // A hold or sink still running would pull the window down against the new rise.
  for (UINT_PTR timer : {kFadeInTimer, kSlideUpTimer, kSlideDownTimer, kHoldTimer}) KillTimer(timer);
  SetTimer(kFadeInTimer, 10);
  SetTimer(kSlideUpTimer, 10);
  SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(SW_SHOWNOACTIVATE);
}

// m_nAlpha keeps the value as given; only the byte passed to the window is clamped.
void CAlphaPopWindow::SetAlpha(int alpha) {
  m_nAlpha = alpha;
  SetLayeredWindowAttributes(0, static_cast<BYTE>(std::clamp(alpha, 0, 255)), LWA_ALPHA);
}

void CAlphaPopWindow::MoveTo(int top) {
  CRect window;
  GetWindowRect(&window);
  SetWindowPos(nullptr, m_nScreenWidth - window.Width(), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAlphaPopWindow::OnTimer(UINT_PTR id) {
  switch (id) {
    case kFadeInTimer:
      // Counts from 180 to 199, one per tick, then starts the hold. The test is for equality, so
      // the counter must start at or below 200, as ShowPopup sees to.
      if (m_nFadeIn == 200) {
        KillTimer(kFadeInTimer);
        m_dwHoldStart = ::GetTickCount();
        SetTimer(kHoldTimer, 500);
      } else {
        SetAlpha(m_nFadeIn++);
      }
      break;
    case kSlideUpTimer:
      // The position is moved to first and lowered afterwards. On a 1080 pixel screen the last
      // move is to 972, and the next tick finds 968, less than 970, and stops.
      if (m_nCurrentTop < m_nScreenHeight - kPeekTop) {
        KillTimer(kSlideUpTimer);
      } else {
        MoveTo(m_nCurrentTop);
        m_nCurrentTop -= kStep;
      }
      break;
    case kSlideDownTimer:
      // Equality is reached because rise and sink share kStep: from 968, 28 steps of 4 give
      // exactly 1080. Steps of different sizes could jump over the end. The opacity drops by 3 a
      // tick on the way, starting at 198.
      if (m_nCurrentTop == m_nScreenHeight) {
        KillTimer(kSlideDownTimer);
      } else {
        SetAlpha(m_nFadeOut - 2);
        m_nFadeOut -= 3;
        MoveTo(m_nCurrentTop);
        m_nCurrentTop += kStep;
      }
      break;
    case kHoldTimer:
      // The unsigned difference stays right when the tick count wraps around to 0.
      if (::GetTickCount() - m_dwHoldStart > kHoldMs) {
        KillTimer(kHoldTimer);
        SetTimer(kSlideDownTimer, 20);
      }
      break;
    default:
      CStockWndBase::OnTimer(id);
  }
}

CAlphaPopWindow::Button CAlphaPopWindow::ButtonAt(CPoint point) const {
  if (m_rcPrev.PtInRect(point)) return kPrevButton;
  if (m_rcNext.PtInRect(point)) return kNextButton;
  if (m_rcClose.PtInRect(point)) return kCloseButton;
  return kNoButton;
}

// Holds the window in place under the pointer: fade-in, hold and sink stop, while a rise is left
// to finish.
void CAlphaPopWindow::OnMouseMove(UINT flags, CPoint point) {
  CStockWndBase::OnMouseMove(flags, point);
  SetAlpha(230);
  KillTimer(kFadeInTimer);
  KillTimer(kSlideDownTimer);
  KillTimer(kHoldTimer);
  // Sends a window caught part-way up again. With a height of 1080 that means a position between
  // 970 and 1080; resting at 968 or parked at 1080 it is left alone.
  if (m_nScreenHeight - kPeekTop < m_nCurrentTop && m_nCurrentTop != m_nScreenHeight) ShowPopup();
  m_hoverButton = ButtonAt(point);
  if (m_rcText.PtInRect(point)) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    m_bTextHover = true;
  } else {
    m_bTextHover = false;
  }
  InvalidateWindow();
  if (!m_bTrackingLeave) {
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    m_bTrackingLeave = ::TrackMouseEvent(&track) != FALSE;
  }
}

void CAlphaPopWindow::OnMouseLeave() {
  SetAlpha(200);
  // The full hold time starts over. m_nFadeOut is set to the opacity just applied, so the sink
  // begins without a jump in brightness.
  m_dwHoldStart = ::GetTickCount();
  SetTimer(kHoldTimer, 20);
  m_nFadeOut = 200;
  // A leave request is used up once it has fired; the next mouse move has to ask again.
  m_bTrackingLeave = false;
  m_bTextHover = false;
  m_hoverButton = kNoButton;
  m_pressedButton = kNoButton;
  InvalidateWindow();
}

// TRUE ends the cursor handling here, otherwise the default would replace the hand over the text.
BOOL CAlphaPopWindow::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (m_bTextHover) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
  }
  return CStockWndBase::OnSetCursor(wnd, hitTest, message);
}

void CAlphaPopWindow::OnLButtonDown(UINT, CPoint point) {
  ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
  m_pressedButton = ButtonAt(point);
  if (m_pressedButton != kNoButton) InvalidateWindow();
}

// Acts on the button under the pointer at release, wherever the press began.
void CAlphaPopWindow::OnLButtonUp(UINT, CPoint point) {
  CShareSectionGuard guard(&m_lock);
  const Button button = ButtonAt(point);
  const int count = static_cast<int>(m_messages.size());
  if (button == kCloseButton) {
    // Below the screen; a rise still running brings it back.
    m_nCurrentTop = m_nScreenHeight;
    MoveTo(m_nCurrentTop);
  } else if (button == kPrevButton || button == kNextButton) {
    const int next = m_nCurrentIndex + (button == kPrevButton ? -1 : 1);
    // Paging stops at both ends instead of wrapping.
    if (next >= 0 && next < count) {
      m_nCurrentIndex = next;
      m_strCurrentText = m_messages[static_cast<size_t>(next)].strSummary;
      UpdateTitle();
    }
  }
  m_pressedButton = kNoButton;
  InvalidateWindow();
  if (button == kNoButton && m_rcText.PtInRect(point) && m_nCurrentIndex >= 0 && m_nCurrentIndex < count) {
    // Copied because showing the dialog may let another handler in, and the recursive lock would
    // let it change the list meanwhile. The index test above also covers -1, when no message has
    // come yet.
    const tag_SOCKET_MESSAGE_STRUCT message = m_messages[static_cast<size_t>(m_nCurrentIndex)];
    m_dialog.ShowMessage(message.strSummary, message.strDetail, CRect(0, 0, 800, 600), this);
  }
}

void CAlphaPopWindow::DrawButton(CDC* dc, Button button, const CRect& rect) {
  const bool hover = m_hoverButton == button;
  const bool pressed = m_pressedButton == button;
  // Hovering swaps the two gradient colours, so the button looks turned over.
  if (hover) {
    FillVerticalGradient(dc, rect, 0xFF1B2336, 0xFF31415B);
  } else {
    FillVerticalGradient(dc, rect, 0xFF31415B, 0xFF1B2336);
  }
  if (button == kCloseButton) {
    CRect cross = rect;
    cross.DeflateRect(4, 4);
    if (pressed) {
      cross.left += 1;
      cross.top += 1;
    }
    // These are ARGB values, while the text colours in OnDraw are COLORREF with red in the lowest
    // byte: 0xFFFFFF00 here and 0x00FFFF there are the same yellow.
    const ARGB color = hover ? 0xFFFFFF00 : 0xFFFFFFFF;
    DrawSmoothLine(dc, color, 2, static_cast<float>(cross.left), static_cast<float>(cross.top),
                   static_cast<float>(cross.right), static_cast<float>(cross.bottom));
    DrawSmoothLine(dc, color, 2, static_cast<float>(cross.right), static_cast<float>(cross.top),
                   static_cast<float>(cross.left), static_cast<float>(cross.bottom));
    return;
  }
  CRect arrow = rect;
  arrow.DeflateRect(5, 3);
  if (pressed) arrow.OffsetRect(1, 1);
  CGdiPath path;
  path.MakeArrow(ToRectF(arrow), button == kPrevButton ? 1 : 2);
  FillPathSolid(dc, path, hover ? 0xFFFFFF00 : 0xFFFFFFFF, true);
}

void CAlphaPopWindow::OnDraw(CDC* dc) {
  CShareSectionGuard guard(&m_lock);
  CRect client;
  GetClientRect(&client);
  CBrush background;
  background.CreateSolidBrush(m_crBackground);
  CBrush* oldBrush = dc->SelectObject(&background);
  dc->Rectangle(&client);
  // The old brush goes back before the local one is destroyed, as GDI must not lose an object
  // still selected; the pens and fonts below follow the same rule.
  dc->SelectObject(oldBrush);

  // Three lines framing the body below the title bar, darkest outside.
  const COLORREF frames[] = {0x323130, 0x646464, 0x403C41};
  for (int i = 0; i < 3; ++i) {
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, frames[i]);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(client.left + i, 20);
    dc->LineTo(client.left + i, client.bottom - 1 - i);
    dc->LineTo(client.right - 1 - i, client.bottom - 1 - i);
    // LineTo leaves out its end point, so aiming at 19 makes row 20 the last one drawn, level with
    // the start on the left.
    dc->LineTo(client.right - 1 - i, 19);
    dc->SelectObject(oldPen);
  }

  // Painted after the frame lines, whose top rows, 20 to 22, it covers.
  FillVerticalGradient(dc, CRect(0, 0, client.Width(), 23), 0xFF5B626C, 0xFF05080D);
  DrawButton(dc, kPrevButton, m_rcPrev);
  DrawButton(dc, kNextButton, m_rcNext);
  DrawButton(dc, kCloseButton, m_rcClose);

  if (HICON icon = ::LoadIcon(kPopIcon, 16, 11)) {
    ::DrawIconEx(dc->GetSafeHdc(), 7, 7, icon, 16, 11, 0, nullptr, DI_NORMAL);
    ::DestroyIcon(icon);
  }

  CFont* oldFont = dc->SelectObject(&m_font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(0xFFFFFF);
  CRect title = m_rcTitle;
  dc->DrawText(m_strTitle, &title, DT_VCENTER | DT_SINGLELINE);

  dc->SelectObject(m_bTextHover ? &m_hoverFont : &m_font);
  dc->SetTextColor(m_bTextHover ? 0x00FFFF : 0xC0C0C0);
  CRect text = m_rcText;
  // Without DT_WORDBREAK the text breaks only at line feeds, which WrapEvery34 supplies.
  dc->DrawText(WrapEvery34(m_strCurrentText), &text, DT_CENTER | DT_VCENTER);
  dc->SelectObject(oldFont);
}
