/*
 * Paints two owner-drawn buttons and runs their mouse and keyboard states by hand. Creation
 * switches each window to BS_OWNERDRAW; from then on the input handlers change the pressed or
 * checked flag and invalidate the mark, and the repaint that follows arrives in DrawItem. Free
 * helpers shared by both classes place the mark, track a captured press and send the click.
 * Siblings between two WS_GROUP borders form a group, within which a radio button clears or hands
 * over the check. The setters also work before the window exists: they store the value and the
 * first paint picks it up.
 */
#include "guicommon/dialogkit/MacButtons.h"

#include <initializer_list>
#include <vector>

#include "guicommon/dialogkit/GdiPath.h"
#include "platform/qt/gdi/GdiObjects.h"

namespace {
// The pixel coordinates in both DrawItem paths and in DrawMark are written for a square of 12, so
// changing this value alone does not scale the drawing.
constexpr int kMarkSize = 12;
constexpr int kCheckMarkWidth = 14;  // the tick reaches 2 pixels beyond the square
constexpr DWORD kFlatStyle = 0x8000;        // BS_FLAT
// Tested with a bitwise and, where any common bit counts: BS_OWNERDRAW is 0xB and 0xB & 0x9 is
// 0x9, while a plain push button, type 0, gives 0.
constexpr DWORD kRadioLikeBits = 0x9;       // BS_AUTORADIOBUTTON and the owner-drawn buttons
constexpr UINT kSysColorChange = 0x0015;    // WM_SYSCOLORCHANGE
constexpr int kPressedDarkening = 40;

int Channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Each channel a + (b - a) / 2, the difference halved by an arithmetic shift.
COLORREF MeanColor(COLORREF a, COLORREF b) {
  COLORREF mean = 0;
  for (const int shift : {0, 8, 16}) {
    const int ca = Channel(a, shift);
    const int cb = Channel(b, shift);
    // The shift rounds down for either sign, so the order of the colours does not matter: 10 and 5
    // give 10 - 3 = 7, 5 and 10 give 5 + 2 = 7.
    mean |= static_cast<COLORREF>(ca + ((cb - ca) >> 1)) << shift;
  }
  return mean;
}

// Channels of 40 or more lose 40; lower ones stay.
COLORREF Darken(COLORREF c) {
  COLORREF dark = 0;
  for (const int shift : {0, 8, 16}) {
    int v = Channel(c, shift);
    // The test keeps a channel from going negative and spilling into its neighbours: 200 becomes
    // 160, 40 becomes 0, 39 stays 39.
    if (v >= kPressedDarkening) v -= kPressedDarkening;
    dark |= static_cast<COLORREF>(v) << shift;
  }
  return dark;
}

// Joins the points into one polyline. By GDI's rule LineTo leaves out its end pixel, so the last
// point given lies one step past the last pixel painted; the coordinates passed in count on that.
void Stroke(CDC* dc, COLORREF color, std::initializer_list<CPoint> points) {
  CPen pen(PS_SOLID, 1, color);
  CPen* old = dc->SelectObject(&pen);
  bool first = true;
  for (const CPoint& p : points) {
    if (first) {
      dc->MoveTo(p);
    } else {
      dc->LineTo(p);
    }
    first = false;
  }
  // The old pen goes back in before the local one is destroyed, since a pen must not be deleted
  // while a device context holds it.
  dc->SelectObject(old);
}

void Frame(CDC* dc, const CRect& rect, COLORREF color) {
  CBrush brush(color);
  dc->FrameRect(&rect, &brush);
}

// Greyed, embossed text, as DrawState with DSS_DISABLED draws it.
void DrawDisabledText(CDC* dc, const CXStringT& text, const CRect& rect, UINT format) {
  const COLORREF old = dc->GetTextColor();
  CRect shifted = rect;
  // The light copy goes down first, one pixel right and below, and the shadow-coloured copy covers
  // most of it. The caller must have set a transparent background, or the second text would wipe
  // out the first.
  shifted.OffsetRect(1, 1);
  dc->SetTextColor(GetSysColor(COLOR_3DHIGHLIGHT));
  dc->DrawText(text, &shifted, format);
  CRect at = rect;
  dc->SetTextColor(GetSysColor(COLOR_3DSHADOW));
  dc->DrawText(text, &at, format);
  dc->SetTextColor(old);
}

// The square of the mark in the client area (or item rectangle) `r`.
CRect MarkRect(const CRect& r, bool leftText, int width) {
  // Centres the mark vertically: in a height of 20 it starts 4 pixels down. `width` stretches the
  // rectangle to the right without moving its left edge, so the wider check box area still begins
  // at the square.
  const int top = r.top + (r.Height() - kMarkSize) / 2;
  const int left = leftText ? r.right - kMarkSize : r.left;
  return CRect(left, top, left + width, top + kMarkSize);
}

bool Inside(const CWnd& wnd, CPoint point) {
  CRect client;
  wnd.GetClientRect(&client);
  // PtInRect counts the left and top edges as inside, the right and bottom ones as outside. During
  // a capture the point may be negative or beyond the client area.
  return client.PtInRect(point) != FALSE;
}

// SendMessage returns only after the parent has handled the click, so the parent's code runs in
// the middle of the caller's mouse handler.
void NotifyClicked(CWnd& button) {
  const HWND parent = ::GetParent(button.m_hWnd);
  if (parent == 0) return;
  ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(button.GetDlgCtrlID(), BN_CLICKED),
                static_cast<LPARAM>(button.m_hWnd));
}

bool Usable(const CWnd* wnd) { return wnd->IsWindowVisible() && wnd->IsWindowEnabled(); }

// The siblings of `control` in its WS_GROUP group, in order: from the nearest WS_GROUP item
// at or before it up to the next one.
std::vector<CWnd*> GroupOf(CWnd* control) {
  // With siblings A, B, C and D, where A and D carry WS_GROUP, asking for C finds at = 2, walks
  // back to first = 0 and forward to last = 3, and returns A, B and C. The result is empty just
  // when the control is null or has no window.
  std::vector<CWnd*> siblings;
  if (control == nullptr || control->m_hWnd == 0) return siblings;
  CWnd* parent = control->GetParent();
  if (parent == nullptr) return {control};
  for (CWnd* child = parent->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    siblings.push_back(child);
  }
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != control) ++at;
  if (at == siblings.size()) return {control};
  // Stops at index 0 when no sibling at or before the control has WS_GROUP, so the leading items
  // form a group of their own.
  size_t first = at;
  while (first > 0 && (siblings[first]->GetStyle() & WS_GROUP) == 0) --first;
  // The search starts after the control, so that its own WS_GROUP bit does not end the group it
  // opens.
  size_t last = at + 1;
  while (last < siblings.size() && (siblings[last]->GetStyle() & WS_GROUP) == 0) ++last;
  return std::vector<CWnd*>(siblings.begin() + static_cast<std::ptrdiff_t>(first),
                            siblings.begin() + static_cast<std::ptrdiff_t>(last));
}

// Both buttons take the focus and the capture on a press, and while they hold the capture
// the pressed look follows the mouse in and out. True when the look changed.
void StartPress(CWnd& button, BOOL& pressed) {
  pressed = TRUE;
  button.SetFocus();
  button.SetCapture();
}

// Without the capture a move is plain hovering and changes nothing. True is returned just on
// crossing the edge, which spares the callers a repaint for every mouse move.
bool FollowPress(CWnd& button, CPoint point, BOOL& pressed) {
  if (CWnd::GetCapture() != &button) return false;
  const BOOL inside = Inside(button, point) ? TRUE : FALSE;
  if (inside == pressed) return false;
  pressed = inside;
  return true;
}
}  // namespace

// Walks round the group as a ring and skips hidden and disabled items. The walk ends before it
// returns to the control; a null or windowless control is handed straight back.
CWnd* NextDlgGroupItem(CWnd* control, bool previous) {
  const std::vector<CWnd*> group = GroupOf(control);
  if (group.empty()) return control;
  size_t at = 0;
  while (at < group.size() && group[at] != control) ++at;
  const size_t n = group.size();
  for (size_t step = 1; step < n; ++step) {
    // Adding n before subtracting keeps the unsigned index from wrapping below zero: with n = 4
    // and at = 0, the previous item is (0 + 4 - 1) % 4 = 3.
    CWnd* item = group[previous ? (at + n - step) % n : (at + step) % n];
    if (Usable(item)) return item;
  }
  return control;
}

// ---------------------------------------------------------------- CMacRadioButton

CMacRadioButton::CMacRadioButton() : m_font(u"宋体", 12, 6, false) { ReadColors(); }

// Runs at construction and again when the system colours change. The two means come after the
// colours they are made from.
void CMacRadioButton::ReadColors() {
  m_crFace = GetSysColor(COLOR_BTNFACE);
  m_crShadow = GetSysColor(COLOR_BTNSHADOW);
  m_crHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  m_crLight = GetSysColor(COLOR_3DLIGHT);
  m_crFaceShadow = MeanColor(m_crFace, m_crShadow);
  m_crDarkShadow = GetSysColor(COLOR_3DDKSHADOW);
  m_crShadowLight = MeanColor(m_crShadow, m_crLight);
}

void CMacRadioButton::SetCheck(BOOL checked) {
  // Any non-zero value is reduced to TRUE, so the comparison below does not take 2 for a change
  // from TRUE. The call neither clears the rest of the group nor notifies the parent.
  const BOOL value = checked ? TRUE : FALSE;
  if (value == m_bChecked) return;
  m_bChecked = value;
  InvalidateMark();
}

void CMacRadioButton::InvalidateMark() {
  if (m_hWnd == 0) return;
  CRect client;
  GetClientRect(&client);
  const CRect mark = MarkRect(client, (GetStyle() & BS_LEFTTEXT) != 0, kMarkSize);
  InvalidateRect(&mark, TRUE);
}

int CMacRadioButton::OnCreate(LPCREATESTRUCT createStruct) {
  if (CButton::OnCreate(createStruct) == -1) return -1;
  // Clearing the type bits first matters because the button types are numbers, not flags:
  // BS_RADIOBUTTON, 4, merely combined with BS_OWNERDRAW, 0xB, would give 0xF.
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
  return 0;
}

LRESULT CMacRadioButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // An owner-drawn button keeps no check state of its own, so both messages are answered from
    // m_bChecked. Setting BST_INDETERMINATE counts as checked.
    case BM_GETCHECK: return m_bChecked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK: SetCheck(wParam != BST_UNCHECKED); return 0;
    case kSysColorChange: {
      const LRESULT result = CButton::WindowProc(message, wParam, lParam);
      ReadColors();
      return result;
    }
    default: return CButton::WindowProc(message, wParam, lParam);
  }
}

// Reports the background as erased because DrawItem covers the whole clip box itself; erasing
// first would only add flicker.
BOOL CMacRadioButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CMacRadioButton::OnLButtonDown(UINT, CPoint) {
  StartPress(*this, m_bPressed);
  InvalidateMark();
}

void CMacRadioButton::OnMouseMove(UINT flags, CPoint point) {
  if (FollowPress(*this, point, m_bPressed)) InvalidateMark();
  CWnd::OnMouseMove(flags, point);
}

// A press dragged out and released outside neither checks nor notifies, because FollowPress has
// already cleared the pressed flag on the way out.
void CMacRadioButton::OnLButtonUp(UINT, CPoint point) {
  ::ReleaseCapture();
  if (Inside(*this, point)) {
    // The flag is set directly, not through SetCheck, as the mark is invalidated at the end
    // anyway. The others are cleared before the parent hears of the click, so it finds the group
    // settled.
    m_bChecked = TRUE;
    UncheckOthers();
  }
  if (m_bPressed) NotifyClicked(*this);
  // Cleared after the notification, so IsPressed still returns TRUE while the parent handles
  // BN_CLICKED.
  m_bPressed = FALSE;
  InvalidateMark();
}

// Windows reports the second press of a quick pair as a double click. Passing it on as an ordinary
// press lets both clicks count.
void CMacRadioButton::OnLButtonDblClk(UINT flags, CPoint point) {
  SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void CMacRadioButton::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) {
  if (nChar == VK_SPACE) {
    // A held key repeats WM_KEYDOWN; the test limits the repaint to the first one.
    if (!m_bPressed) {
      m_bPressed = TRUE;
      InvalidateMark();
    }
    return;
  }
  CWnd::OnKeyDown(nChar, repeatCount, flags);
}

void CMacRadioButton::OnKeyUp(UINT nChar, UINT repeatCount, UINT flags) {
  if (nChar == VK_SPACE) {
    // Only the pressed look: Space does not check a radio button.
    m_bPressed = FALSE;
    InvalidateMark();
    return;
  }
  CWnd::OnKeyUp(nChar, repeatCount, flags);
}

void CMacRadioButton::UncheckOthers() {
  for (CWnd* item : GroupOf(this)) {
    // Hidden and disabled siblings keep their check, matching the items that NextDlgGroupItem
    // steps over.
    if (item == this || !Usable(item) || (item->GetStyle() & kRadioLikeBits) == 0) continue;
    // Its own class is tried first, since it is a CButton too; other buttons, CMacCheckBox
    // included, are reached through BM_SETCHECK.
    if (auto* mac = dynamic_cast<CMacRadioButton*>(item)) {
      mac->SetCheck(FALSE);
    } else if (dynamic_cast<CButton*>(item) != nullptr) {
      item->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    }
  }
}

BOOL CMacRadioButton::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd &&
      (msg->wParam == VK_LEFT || msg->wParam == VK_UP || msg->wParam == VK_RIGHT || msg->wParam == VK_DOWN)) {
    // Runs before the target is known, so that after the hand-over the target is the one checked
    // radio button among the usable ones. In a group of three, Right on the last item checks the
    // first. The key still goes on to the base class afterwards.
    UncheckOthers();
    const bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
    CWnd* target = NextDlgGroupItem(this, previous);
    // The check moves only when there is another radio-like button to take it, so that a
    // group never loses its checked button to an arrow key.
    if (target != nullptr && target != this && (target->GetStyle() & kRadioLikeBits) != 0) {
      if (auto* mac = dynamic_cast<CMacRadioButton*>(target)) {
        mac->SetCheck(TRUE);
      } else {
        target->SendMessage(BM_SETCHECK, BST_CHECKED);
      }
      SetCheck(FALSE);
    }
  }
  return CButton::PreTranslateMessage(msg);
}

// Builds the mark in layers, each over the last: the disc, the shading, then the dot. A flat or
// disabled button gets no shading. Darkening works on local copies, so the member colours survive
// the press.
void CMacRadioButton::DrawMark(CDC* dc, int left, int top, bool disabled, bool flat) {
  COLORREF face = m_crFace;
  COLORREF shadow = m_crShadow;
  COLORREF highlight = m_crHighlight;
  COLORREF faceShadow = m_crFaceShadow;
  COLORREF dark = m_crDarkShadow;
  if (m_bPressed && !flat) {
    face = Darken(face);
    shadow = Darken(shadow);
    highlight = Darken(highlight);
    faceShadow = Darken(faceShadow);
    dark = Darken(dark);
  }
  const int L = left;
  const int T = top;

  {
    CPen pen(PS_SOLID, 1, m_crLight);
    CBrush brush(m_bPressed ? face : highlight);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // Corner ellipses of 10 in a square of 12 leave straight runs of just 2 pixels, which makes
    // the shape read as a disc.
    dc->RoundRect(L, T, L + kMarkSize, T + kMarkSize, 10, 10);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
  }

  if (!disabled && !flat) {
    // Turned by 180° when checked or pressed.
    const bool turned = m_bChecked || m_bPressed;
    // Mirroring both axes within columns and rows 0 to 11 gives the half turn: P(2, 2) is (2, 2)
    // at rest and (9, 9) when turned, which moves the light to the opposite side.
    const auto k = [turned](int n) { return turned ? 11 - n : n; };
    const auto P = [&](int x, int y) { return CPoint(L + k(x), T + k(y)); };
    // The rim's four slanted corners look the same in both states and so bypass P. Points at -1
    // and 12 are never painted: the first line covers (0, 4) to (4, 0) and stops before (5, -1).
    Stroke(dc, m_crShadowLight, {CPoint(L, T + 4), CPoint(L + 5, T - 1)});
    Stroke(dc, m_crShadowLight, {CPoint(L + 7, T), CPoint(L + 12, T + 5)});
    Stroke(dc, m_crShadowLight, {CPoint(L + 11, T + 7), CPoint(L + 6, T + 12)});
    Stroke(dc, m_crShadowLight, {CPoint(L + 4, T + 11), CPoint(L - 1, T + 6)});
    const CPoint facePixel = P(2, 2);
    dc->SetPixel(facePixel.x, facePixel.y, face);
    Stroke(dc, dark, {P(1, 6), P(1, 4), P(4, 1), P(7, 1)});
    const CPoint darkPixel = P(3, 3);
    dc->SetPixel(darkPixel.x, darkPixel.y, dark);
    Stroke(dc, highlight, {P(2, 7), P(2, 4), P(6, 4)});
    Stroke(dc, highlight, {P(4, 5), P(4, 2), P(8, 2)});
    for (const CPoint& p : {P(3, 5), P(5, 3)}) dc->SetPixel(p.x, p.y, highlight);
    for (const CPoint& p : {P(3, 6), P(6, 3)}) dc->SetPixel(p.x, p.y, dark);
    // Three neighbouring diagonals, where x + y is 10, 11 and 12, form a dark band across the disc
    // and overwrite highlight pixels set above, such as (4, 6)'s neighbours on the band's edge.
    Stroke(dc, dark, {P(2, 8), P(9, 1)});
    Stroke(dc, dark, {P(3, 8), P(9, 2)});
    Stroke(dc, dark, {P(4, 8), P(9, 3)});
    Stroke(dc, faceShadow, {P(6, 9), P(10, 5)});
    Stroke(dc, faceShadow, {P(7, 9), P(10, 6)});
    Stroke(dc, shadow, {P(4, 10), P(7, 10), P(10, 7), P(10, 3)});
  }

  if (m_bChecked) {
    const COLORREF dot = disabled ? m_crShadow : m_crLight;
    CPen pen(PS_SOLID, 1, dot);
    CBrush brush(dot);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // Six pixels wide from offset 3, which leaves 3 on each side of the 12. It comes last so that
    // the shading cannot cover it.
    dc->RoundRect(L + 3, T + 3, L + 9, T + 9, 2, 2);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
  }
}

void CMacRadioButton::DrawItem(DRAWITEMSTRUCT* item) {
  if (item == nullptr) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  if (dc == nullptr) return;
  const CRect r(item->rcItem);
  const DWORD style = GetStyle();
  const bool leftText = (style & BS_LEFTTEXT) != 0;
  const bool flat = (style & kFlatStyle) != 0;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  const CRect mark = MarkRect(r, leftText, kMarkSize);

  // The matching RestoreDC takes back the brush, font, text colour and background mode chosen
  // below, so m_font does not stay selected.
  const int saved = dc->SaveDC();
  dc->SelectStockObject(NULL_BRUSH);
  CRect clip;
  // The gradient fills the clip box rather than the item, so after InvalidateMark it repaints the
  // mark's square and leaves the caption's pixels alone.
  dc->GetClipBox(&clip);
  {
    CGdiPath path;
    const RectF area(static_cast<float>(clip.left), static_cast<float>(clip.top), static_cast<float>(clip.Width()),
                     static_cast<float>(clip.Height()));
    path.MakeRectangle(area);
    FillPathWithLinearGradient(dc, path, area, 0xFF131313, 0xFF0C0C0C, 0);
  }
  Frame(dc, r, 0x1D1D1D);
  Frame(dc, mark, 0x0B0B0B);
  DrawMark(dc, mark.left, mark.top, disabled, flat);

  // A repaint of the mark alone leaves the caption as it is.
  if (clip == r) {
    CXStringT caption;
    GetWindowText(caption);
    // Must precede GetTextExtent, or the caption would be measured in another font than it is
    // drawn in.
    dc->SelectObject(&m_font);
    const CSize size = dc->GetTextExtent(caption);
    CRect text;
    text.left = r.left + (leftText ? 22 : 37);
    text.right = text.left + size.cx + (leftText ? 22 : 15);
    // Item height 20 and text height 12 give (20 - 1 - 12) / 2 = 3. The result is used as a
    // coordinate without adding r.top, which holds while the item starts at 0.
    text.top = (r.bottom - r.top - 1 - size.cy) / 2;
    text.bottom = text.top + size.cy;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0xFFFFFF);
    if (disabled) {
      DrawDisabledText(dc, caption, text, 0);
    } else {
      dc->DrawText(caption, &text, 0);
    }
  }
  dc->RestoreDC(saved);
}

// ---------------------------------------------------------------- CMacCheckBox

CMacCheckBox::CMacCheckBox() : m_pFont(std::make_unique<CAutoFont>(u"宋体", 14, 7, false)) {
  m_crFace = GetSysColor(COLOR_BTNFACE);
  m_crShadow = GetSysColor(COLOR_BTNSHADOW);
  m_crHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  m_crLight = GetSysColor(COLOR_3DLIGHT);
  m_crFaceShadow = MeanColor(m_crFace, m_crShadow);
}

CMacCheckBox::~CMacCheckBox() {
  // The window goes before the font it may still be drawing with.
  DestroyWindow();
}

void CMacCheckBox::SetCheck(BOOL checked) {
  const BOOL value = checked ? TRUE : FALSE;
  if (value == m_bChecked) return;
  m_bChecked = value;
  InvalidateMark();
}

void CMacCheckBox::SetTextColor(COLORREF color) {
  m_crText = color;
  if (m_hWnd != 0) Invalidate();
}

void CMacCheckBox::SetFaceColor(COLORREF color) {
  m_crFace = color;
  // The mean depends on the face colour and must follow it, or the bevel would keep the shade of
  // the old one.
  m_crFaceShadow = MeanColor(m_crFace, m_crShadow);
  InvalidateMark();
}

void CMacCheckBox::SetCaptionFont(const char16_t* face, int height, int width) {
  // The assignment destroys the previous font, so a pointer obtained earlier from GetCaptionFont
  // is no longer valid.
  m_pFont = std::make_unique<CAutoFont>(face, height, width, false);
  if (m_hWnd != 0) Invalidate();
}

void CMacCheckBox::InvalidateMark() {
  if (m_hWnd == 0) return;
  CRect client;
  GetClientRect(&client);
  // Uses the 14-pixel width, because the tick overhangs the square and a narrower area would leave
  // its tip behind after unchecking.
  const CRect mark = MarkRect(client, (GetStyle() & BS_LEFTTEXT) != 0, kCheckMarkWidth);
  InvalidateRect(&mark, TRUE);
}

int CMacCheckBox::OnCreate(LPCREATESTRUCT createStruct) {
  if (CButton::OnCreate(createStruct) == -1) return -1;
  // Adds the owner-draw bits over the existing type: BS_AUTOCHECKBOX, 3, combined with 0xB gives
  // 0xB.
  ModifyStyle(0, BS_OWNERDRAW);
  return 0;
}

BOOL CMacCheckBox::OnEraseBkgnd(CDC* dc) {
  // The handle is copied because the parent's code runs inside SendMessage and may destroy this
  // window; IsWindow then tests the copy before anything is painted.
  const HWND self = m_hWnd;
  const HWND parent = ::GetParent(self);
  const auto brush = reinterpret_cast<HBRUSH>(
      parent != 0 && dc != nullptr
          ? ::SendMessage(parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc->GetSafeHdc()), static_cast<LPARAM>(self))
          : 0);
  if (brush == nullptr || !::IsWindow(self)) return CButton::OnEraseBkgnd(dc);
  CRect client;
  GetClientRect(&client);
  dc->FillRect(&client, CBrush::FromHandle(brush));
  return TRUE;
}

LRESULT CMacCheckBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BM_GETCHECK: return m_bChecked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK: SetCheck(wParam != BST_UNCHECKED); return 0;
    default: return CButton::WindowProc(message, wParam, lParam);
  }
}

void CMacCheckBox::OnLButtonDown(UINT, CPoint) {
  StartPress(*this, m_bPressed);
  InvalidateMark();
}

void CMacCheckBox::OnMouseMove(UINT flags, CPoint point) {
  if (FollowPress(*this, point, m_bPressed)) InvalidateMark();
  CWnd::OnMouseMove(flags, point);
}

void CMacCheckBox::OnLButtonUp(UINT, CPoint point) {
  ::ReleaseCapture();
  // Toggled before the notification, so a parent that asks for the state in its BN_CLICKED handler
  // gets the new one.
  if (Inside(*this, point)) m_bChecked = m_bChecked ? FALSE : TRUE;
  if (m_bPressed) NotifyClicked(*this);
  m_bPressed = FALSE;
  InvalidateMark();
}

void CMacCheckBox::OnLButtonDblClk(UINT flags, CPoint point) {
  SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void CMacCheckBox::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) {
  if (nChar == VK_SPACE) {
    m_bPressed = TRUE;
    InvalidateMark();
    return;
  }
  CWnd::OnKeyDown(nChar, repeatCount, flags);
}

void CMacCheckBox::OnKeyUp(UINT nChar, UINT repeatCount, UINT flags) {
  if (nChar == VK_SPACE) {
    m_bPressed = FALSE;
    // Toggling on release rather than on press means that a held key, which repeats WM_KEYDOWN,
    // changes the check once.
    m_bChecked = m_bChecked ? FALSE : TRUE;
    InvalidateMark();
    return;
  }
  CWnd::OnKeyUp(nChar, repeatCount, flags);
}

void CMacCheckBox::DrawItem(DRAWITEMSTRUCT* item) {
  if (item == nullptr) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  if (dc == nullptr) return;
  const CRect r(item->rcItem);
  const DWORD style = GetStyle();
  const bool leftText = (style & BS_LEFTTEXT) != 0;
  const bool flat = (style & kFlatStyle) != 0;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;

  // Set before SaveDC, so the saved state already holds m_crText; the caller's colour is kept here
  // and put back by hand at the end.
  const COLORREF oldText = dc->SetTextColor(m_crText);
  dc->SetBkMode(TRANSPARENT);
  const int saved = dc->SaveDC();
  dc->SelectStockObject(NULL_BRUSH);

  CRect box = MarkRect(r, leftText, kMarkSize);
  dc->FillSolidRect(&box, m_crFace);
  Frame(dc, box, disabled ? m_crShadow : m_crLight);
  box.DeflateRect(1, 1);
  if (!flat) {
    // Light on the top and left edges makes the box look raised; swapping the two colours while
    // pressed makes it look sunken. The two corners where the edges meet then take the face
    // colour.
    dc->Draw3dRect(&box, m_bPressed ? m_crFaceShadow : m_crHighlight, m_bPressed ? m_crHighlight : m_crFaceShadow);
    dc->SetPixel(box.right - 1, box.top, m_crFace);
    dc->SetPixel(box.left, box.bottom - 1, m_crFace);
  }

  if (m_bChecked) {
    const int x = box.left;
    const int y = box.top;
    const COLORREF tick = disabled ? m_crShadow : m_crLight;
    // Coordinates count from the deflated box, one pixel inside the square. The second stroke runs
    // one row above the first and makes the tick two pixels thick.
    Stroke(dc, tick, {CPoint(x + 1, y + 4), CPoint(x + 4, y + 7), CPoint(x + 12, y - 1)});
    Stroke(dc, tick, {CPoint(x + 2, y + 4), CPoint(x + 4, y + 6), CPoint(x + 10, y)});
    if (!flat && !disabled) {
      Stroke(dc, m_crShadow, {CPoint(x + 4, y + 8), CPoint(x + 9, y + 3), CPoint(x + 9, y + 5)});
      Stroke(dc, m_crFaceShadow, {CPoint(x + 2, y + 6), CPoint(x + 4, y + 8)});
      Stroke(dc, m_crFaceShadow, {CPoint(x + 5, y + 8), CPoint(x + 9, y + 4)});
      dc->SetPixel(x + 11, y + 1, m_crShadow);
      // Offset 12 in the box is column 13 of the mark, the last of the 14 that InvalidateMark
      // covers.
      dc->SetPixel(x + 12, y + 1, m_crFaceShadow);
      dc->SetPixel(x + 11, y + 2, m_crFaceShadow);
    }
  }

  CXStringT caption;
  GetWindowText(caption);
  dc->SelectObject(m_pFont.get());
  const CSize size = dc->GetTextExtent(caption);
  CRect text;
  text.left = r.left + (leftText ? 2 : 17);
  // A caption 60 wide on the right of the mark gets 17 to 72, 5 pixels less than it needs;
  // DT_NOCLIP lets it run past the rectangle. On the left it gets 2 to 64.
  text.right = text.left + size.cx + 2 - (leftText ? 0 : 7);
  text.top = (r.bottom - r.top - size.cy) / 2;
  text.bottom = text.top + size.cy;
  if (disabled) {
    DrawDisabledText(dc, caption, text, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
  } else {
    dc->DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
  }

  dc->RestoreDC(saved);
  // Has to follow RestoreDC, which would otherwise bring m_crText back.
  dc->SetTextColor(oldText);
}
