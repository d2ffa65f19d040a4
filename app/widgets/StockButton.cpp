/*
 * Implements the owner-drawn buttons and the pop-up menu class they hold. Painting starts in
 * OnDraw, which lays the button out, then calls the virtual background, caption, frame and arrow
 * steps, so subclasses replace single steps. Mouse handlers only change state and the current
 * colours m_crText and m_crFace, then ask for a repaint; the click itself is decided on button-up,
 * which either opens the menu or sends WM_COMMAND to the parent. Hit tests on the arrow read
 * rectangles that the last paint stored, so layout and input share state. The setters also work
 * before a window exists, because sizing and repainting are skipped until then.
 */
#include "app/widgets/StockButton.h"

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/drawing/GdiText.h"
#include "app/drawing/StockDC.h"
#include "platform/core/Messages.h"
#include "platform/qt/gdi/Image.h"

namespace {

// A COLORREF handed to a GDI+ painter is opaque.

constexpr ARGB kWhite = 0xFFFFFFFF;

// The item flags a copy keeps (GetMenuState puts a pop-up's item count in the high byte).
constexpr UINT kCopiedFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK | MF_MENUBARBREAK;

CXStringT ItemText(HMENU menu, UINT position, UINT flags) {
  // Holds 255 characters and the terminator; a longer item text is cut in the copy.
  char16_t buffer[256] = {};
  ::GetMenuString(menu, position, buffer, 256, flags);
  return CXStringT(buffer);
}

// A DC to measure text with outside painting.
class CMeasureDC : public CDC {
 public:
  explicit CMeasureDC(CFont* font) {
    // A null argument gives a memory DC compatible with the screen, so no window is needed to
    // measure text.
    CreateCompatibleDC(nullptr);
    m_old = SelectObject(font);
  }
  ~CMeasureDC() override {
    // The font goes out of the DC before the base destructor runs, so the caller's CFont is not
    // left selected in a DC that is going away.
    if (m_old != nullptr) SelectObject(m_old);
  }

 private:
  CFont* m_old = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- CStockPopMenu

void CStockPopMenu::CopyFrom(HMENU source) {
  // The old menu goes first, pop-ups included, so `source` must not be this menu or one of its
  // pop-ups.
  DestroyMenu();
  CreatePopupMenu();
  // An invalid handle gives -1, the loop does not run, and the result is an empty menu.
  const int count = ::GetMenuItemCount(source);
  for (int i = 0; i < count; ++i) {
    const UINT position = static_cast<UINT>(i);
    const UINT state = ::GetMenuState(source, position, MF_BYPOSITION);
    const CXStringT text = ItemText(source, position, MF_BYPOSITION);
    const UINT_PTR data = ::GetMenuItemData(source, position, MF_BYPOSITION);
    // Pop-ups are told apart by GetSubMenu and not by the state bits: for a pop-up the high byte
    // is the item count, and 8 items give 0x0800, the same bit as MF_SEPARATOR. That is why
    // MF_SEPARATOR is kept only in the other branch.
    if (HMENU popup = ::GetSubMenu(source, i); popup != nullptr) {
      CStockPopMenu copy;
      copy.CopyFrom(popup);
      // Detach gives up the handle so that the end of `copy` does not destroy it. Once inserted it
      // belongs to this menu; if the insert fails nothing owns it, and it is destroyed by hand.
      HMENU handle = copy.Detach();
      if (!InsertMenu(position, MF_BYPOSITION | MF_POPUP | (state & kCopiedFlags), reinterpret_cast<UINT_PTR>(handle),
                      text.c_str())) {
        ::DestroyMenu(handle);
        continue;
      }
    } else {
      const UINT flags = state & (kCopiedFlags | MF_SEPARATOR);
      InsertMenu(position, MF_BYPOSITION | flags, ::GetMenuItemID(source, i), text.c_str());
    }
    // InsertMenu carries no item data, so it is set separately once the item exists.
    SetMenuItemData(position, MF_BYPOSITION, data);
  }
}

// Without `recreate` this menu must already have a handle, since AppendMenu needs one to add to.
void CStockPopMenu::AppendItemsByCaption(HMENU source, const CXStringT& caption, bool recreate) {
  if (recreate) {
    DestroyMenu();
    CreatePopupMenu();
  }
  const int count = ::GetMenuItemCount(source);
  for (int i = 0; i < count; ++i) {
    HMENU popup = ::GetSubMenu(source, i);
    if (popup != nullptr) {
      // The recursion passes false, because true would wipe the items found so far. The pop-up's
      // own caption is not compared, only the items inside it.
      if (::GetMenuItemCount(popup) > 0) AppendItemsByCaption(popup, caption, false);
      continue;
    }
    char16_t buffer[1024] = {};
    ::GetMenuString(source, static_cast<UINT>(i), buffer, 1024, MF_BYPOSITION);
    // The comparison is exact, so an ampersand or a tabbed shortcut in the item text must be in
    // `caption` too.
    if (caption == buffer) {
      AppendMenu(MF_STRING, ::GetMenuItemID(source, i), buffer);
      // Ends this level only: after a match inside a pop-up, the caller's loop goes on with its
      // next item. One call can therefore append one item from each menu level that holds the
      // caption.
      return;
    }
  }
}

void CStockPopMenu::BuildFromCaptions(HMENU source, const std::vector<CXStringT>& captions) {
  DestroyMenu();
  CreatePopupMenu();
  // Each caption starts a new search of the whole source: one that is not found adds nothing, and
  // one listed twice is added twice.
  for (const CXStringT& caption : captions) AppendItemsByCaption(source, caption, false);
}

void CStockPopMenu::AppendSubMenuCopy(const CXStringT& caption, HMENU source) {
  CStockPopMenu copy;
  // The copy is complete before this menu is touched, and the caller keeps `source`.
  copy.CopyFrom(source);
  if (m_hMenu == nullptr) CreatePopupMenu();
  HMENU handle = copy.Detach();
  if (!AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(handle), caption.c_str())) ::DestroyMenu(handle);
}

// ---------------------------------------------------------------- CStockButtonBase

CStockButtonBase::CStockButtonBase() { SetButtonFont(u"宋体", false, 7, 14); }

CStockButtonBase::~CStockButtonBase() = default;

// Guards UpdateSize and Repaint. The constructor already reaches both through SetButtonFont, when
// there is no window, and they must then do nothing.
bool CStockButtonBase::IsLive() const { return m_hWnd != 0 && ::IsWindow(m_hWnd); }

void CStockButtonBase::Repaint() {
  if (IsLive()) InvalidateWindow();
}

void CStockButtonBase::ApplyNormalColors() {
  // Ignores the checked state; ApplyCheckColors is the variant that respects it.
  m_crText = m_crNormalText;
  m_crFace = m_crNormalFace;
}

void CStockButtonBase::ApplyCheckColors() {
  m_crText = m_bChecked ? m_crCheckedText : m_crNormalText;
  m_crFace = m_bChecked ? m_crCheckedFace : m_crNormalFace;
}

BOOL CStockButtonBase::Create(const CXStringT& caption, CWnd* parent, UINT id) {
  // No CS_DBLCLKS: a quick second click is a second click.
  const char16_t* windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                                    static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The window starts hidden, with an empty rectangle and no window text. The caption lives in
  // m_strCaption, and the window is sized from it before being shown, so it does not appear at the
  // wrong size.
  const BOOL created = CreateEx(0, windowClass, u"", WS_CHILD, CRect(), parent, id);
  if (created) {
    m_strCaption = caption;
    UpdateSize();
    ShowWindow(SW_SHOW);
  }
  return created;
}

BOOL CStockButtonBase::CreateLayered(CWnd* parent, UINT id) {
  const BOOL created = CStockWndBase::Create(parent, id);
  if (created) {
    UpdateSize();
    // The layered style must be set before the attributes, which fail on a window without it.
    // Alpha 255 is fully opaque, and a layered window stays invisible until its attributes are
    // set.
    ModifyStyleEx(0, WS_EX_LAYERED);
    SetLayeredWindowAttributes(0, 255, LWA_ALPHA);
    ShowWindow(SW_SHOW);
  }
  return created;
}

void CStockButtonBase::SetCaption(const CXStringT& caption) {
  m_strCaption = caption;
  UpdateSize();
  Repaint();
}

void CStockButtonBase::SetButtonFont(const char16_t* face, bool bold, int width, int height) {
  // Starts from the current description so that fields not set here, such as the character set,
  // carry over.
  LOGFONTW font = m_font.m_LogFont;
  // Clears the whole name first, so a shorter face name leaves no tail of the longer one before
  // it.
  std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
  // Copies at most 31 characters, keeping the last place for the terminator. A null face leaves
  // the name empty, and GDI then picks a font by the other attributes.
  for (int i = 0; face != nullptr && face[i] != 0 && i < LF_FACESIZE - 1; ++i) font.lfFaceName[i] = face[i];
  font.lfWidth = width;
  font.lfHeight = height;
  font.lfWeight = bold ? 700 : 400;
  // The old font handle is freed before a new one is created in the same object. The size follows
  // afterwards because automatic width and height are measured with this font.
  m_font.DeleteObject();
  m_font.m_LogFont = font;
  m_font.CreateFontIndirect(&font);
  UpdateSize();
  Repaint();
}

// Sets the state from code: the parent gets no WM_COMMAND, unlike a toggle by click.
void CStockButtonBase::SetCheck(bool checked) {
  m_bChecked = checked;
  ApplyCheckColors();
  Repaint();
}

void CStockButtonBase::SetCheckedTextColor(COLORREF color) {
  m_crCheckedText = color;
  // Setting the same state again makes m_crText pick up the new colour at once.
  SetCheck(m_bChecked);
}

void CStockButtonBase::SetCheckedFaceColor(COLORREF color) {
  m_crCheckedFace = color;
  Repaint();
}

void CStockButtonBase::SetDisabledTextColor() {
  // A fixed magenta; the caller has no choice of colour here.
  m_crDisabledText = 0xFF00FF;
  m_crText = m_bEnabled ? m_crNormalText : m_crDisabledText;
  Repaint();
}

void CStockButtonBase::SetToggleOnClick(bool toggle) {
  m_bToggleOnClick = toggle;
  Repaint();
}

void CStockButtonBase::HideMenuSeparator() {
  m_bSeparator = false;
  Repaint();
}

void CStockButtonBase::AttachMenuCopy(HMENU menu, bool arrow) {
  // An existing but empty menu removes the drop-down, so a click becomes a plain command again.
  if (::IsMenu(menu) && ::GetMenuItemCount(menu) == 0) {
    m_menu.DestroyMenu();
    m_bDropArrow = false;
    m_bHasMenu = false;
  } else {
    // The button holds its own copy: the caller still owns `menu`, and later changes to it do not
    // show here until it is attached again.
    m_menu.CopyFrom(menu);
    m_bDropArrow = arrow;
    m_bHasMenu = true;
  }
  UpdateSize();
  Repaint();
}

void CStockButtonBase::SetDropDownMenu(HMENU menu, bool arrow) {
  // Null has to be caught here, because IsMenu fails for it and AttachMenuCopy would then take the
  // copying branch and mark the button as having a menu.
  if (menu == nullptr) {
    m_menu.DestroyMenu();
    m_bDropArrow = false;
    m_bHasMenu = false;
    UpdateSize();
    Repaint();
    return;
  }
  AttachMenuCopy(menu, arrow);
}

void CStockButtonBase::UncheckAllMenuItems() {
  const UINT count = m_menu.GetMenuItemCount();
  // Without a menu the count is -1, which as a UINT would make the loop run over four billion
  // times.
  if (count == static_cast<UINT>(-1)) return;
  for (UINT i = 0; i < count; ++i) m_menu.CheckMenuItem(i, MF_BYPOSITION | MF_UNCHECKED);
}

void CStockButtonBase::UpdateSize() {
  if (!IsLive()) return;
  const int width = m_bAutoWidth ? GetAutoWidth() : m_nWidth;
  const int height = m_bAutoHeight ? GetAutoHeight() : m_nHeight;
  // SWP_NOMOVE makes the two zeros meaningless, so the position its owner gave the button stays.
  // Code that changes the public size fields directly must call UpdateSize itself.
  SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CStockButtonBase::GetAutoWidth() {
  CMeasureDC dc(&m_font);
  int width = 0;
  // Adds up single characters, not the string's extent. With characters 14 wide, a caption of two
  // and a drop arrow give 28 + 4 + 12 = 44.
  for (char16_t c : m_strCaption) width += dc.GetTextExtent(&c, 1).cx;
  width += 4;
  if (m_bDropArrow) width += m_nArrowWidth;
  return width;
}

int CStockButtonBase::GetAutoHeight() {
  CMeasureDC dc(&m_font);
  // One full-width character stands for the line, so the height depends on the font and not on the
  // caption, even an empty one. A cell 14 high gives 18.
  return dc.GetTextExtent(u"字", 1).cy + 4;
}

void CStockButtonBase::CalcLayout(const CRect& client) {
  CMeasureDC dc(&m_font);
  const int captionWidth = dc.GetTextExtent(m_strCaption).cx;
  // The arrow sits directly after the centred caption, not at the right edge. For a client 44 wide
  // and a caption of 28, it starts at 22 + 14 = 36 and is cut from 48 to 44. The mouse handlers
  // read m_rcArrow later, so they go by the last painted layout.
  const int arrowLeft = client.CenterPoint().x + captionWidth / 2;
  m_rcArrow = CRect(arrowLeft, client.top, std::min(arrowLeft + m_nArrowWidth, static_cast<int>(client.right)),
                    client.bottom);
  if (m_bDropArrow) {
    m_rcMain = CRect(0, client.top, m_rcArrow.right, client.bottom);
  } else {
    m_rcMain = client;
  }
}

void CStockButtonBase::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  CalcLayout(client);
  OnDrawBackground(dc, client);
  // The shifts below are made on copies, so the stored rectangles used for hit tests do not move.
  // Only the part that was pressed, caption or arrow, moves by a pixel.
  CRect main = m_rcMain;
  CRect arrow = m_rcArrow;
  if (m_bPressed && !m_bPressedOnArrow) main.OffsetRect(1, 1);
  OnDrawText(dc, main);
  OnDrawFrame(dc, client);
  if (m_bDropArrow) {
    if (m_bPressedOnArrow) arrow.OffsetRect(1, 1);
    OnDrawDropArrow(dc, arrow);
  }
}

void CStockButtonBase::OnDrawFrame(CDC*, const CRect&) {}

void CStockButtonBase::OnDrawText(CDC* dc, const CRect& rect) {
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(m_crText);
  CStockFontDC font(dc, &m_font);
  if (!m_bFourCharGrid) {
    CRect box = rect;
    dc->DrawText(m_strCaption, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  CXStringT four = m_strCaption;
  // Makes exactly four characters: a longer caption is cut, a shorter one is padded with nulls
  // that the loop skips.
  four.resize(4, u'\0');
  const CSize cell = dc->GetTextExtent(u"中", 1);
  const int w = cell.cx;
  const int h = cell.cy;
  const CPoint centre = rect.CenterPoint();
  const int cx = centre.x;
  const int cy = centre.y;
  // Reading order: top left, top right, bottom left, bottom right, with gaps of 2 pixels across
  // and 4 down. For a 14 by 14 cell and the centre (40, 20), the first box is x 25 to 39 and y 4
  // to 18, and the second starts at x 41.
  const CRect cells[4] = {
      CRect(cx - 1 - w, cy - 2 - h, cx - 1, cy - 2),
      CRect(cx + 1, cy - 2 - h, cx + 1 + w, cy - 2),
      CRect(cx - 1 - w, cy + 2, cx - 1, cy + 2 + h),
      CRect(cx + 1, cy + 2, cx + 1 + w, cy + 2 + h),
  };
  for (int i = 0; i < 4; ++i) {
    if (four[static_cast<size_t>(i)] == u'\0') continue;
    CRect box = cells[i];
    dc->DrawText(&four[static_cast<size_t>(i)], 1, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void CStockButtonBase::OnDrawDropArrow(CDC* dc, const CRect& rect) {
  if (m_bSeparator) {
    CPen pen(PS_SOLID, 1, m_crLine);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(rect.left, rect.top + 3);
    dc->LineTo(rect.left, rect.bottom - 3);
    // The pen must be out of the DC before it is destroyed at the end of this block.
    if (old != nullptr) dc->SelectObject(old);
  }
  const CPoint centre = rect.CenterPoint();
  CGdiPath path;
  path.MakeArrow(RectF(static_cast<float>(centre.x - 4), static_cast<float>(centre.y - 2), 8, 4), 4);
  FillPathSolid(dc, path, kWhite, true);
}

void CStockButtonBase::OnDrawBackground(CDC* dc, const CRect& rect) {
  if (m_crFace != 0) dc->FillSolidRect(rect, m_crFace);
}

void CStockButtonBase::OnMenuItemSelected(UINT, const CXStringT&) {}

void CStockButtonBase::OnClicked(UINT) {}

CRect CStockButtonBase::MenuArea() const {
  CRect area;
  GetClientRect(&area);
  // Uses the arrow's left edge and reaches to the client's right edge, so space behind the arrow
  // opens the menu too.
  if (!m_bMenuOnWholeButton) area.left = m_rcArrow.left;
  return area;
}

void CStockButtonBase::OnMouseMove(UINT flags, CPoint point) {
  CStockWndBase::OnMouseMove(flags, point);
  // While pressed, the pressed colours stay as they are wherever the mouse goes.
  if (m_bPressed || !m_bEnabled) return;
  // A checked button shows no hover colours; it lets go of a capture taken before it was checked.
  if (m_bChecked) {
    if (CWnd::GetCapture() == this) ::ReleaseCapture();
    return;
  }
  if (CWnd::GetCapture() != this) {
    // Capture is what lets the button see the mouse leave, as moves outside the client still
    // arrive here. This first move only takes it; hover colours come with a later move.
    SetCapture();
  } else {
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point) || (m_bDropArrow && m_rcMain.PtInRect(point))) {
      ::ReleaseCapture();
      ApplyNormalColors();
    } else {
      m_crText = m_crHoverText;
      m_crFace = m_crHoverFace;
    }
  }
  Repaint();
}

void CStockButtonBase::OnLButtonDown(UINT flags, CPoint point) {
  CStockWndBase::OnLButtonDown(flags, point);
  if (!m_bEnabled) return;
  m_crText = m_crPressedText;
  m_crFace = m_crPressedFace;
  m_bPressed = true;
  // Decides which part is drawn shifted. The action is chosen anew from the release point in
  // OnLButtonUp.
  m_bPressedOnArrow = m_bDropArrow && m_bHasMenu && MenuArea().PtInRect(point);
  Repaint();
}

void CStockButtonBase::OnLButtonUp(UINT flags, CPoint point) {
  CStockWndBase::OnLButtonUp(flags, point);
  // A release counts only after a press on this button; one that began elsewhere, or was cancelled
  // by OnEnable, is dropped.
  if (!m_bEnabled || !m_bPressed) return;
  ApplyNormalColors();
  m_bPressed = false;
  m_bPressedOnArrow = false;
  // Without an arrow a menu opens from the whole button. With one, the release must be in
  // MenuArea, and elsewhere the button sends its plain command.
  const bool opensMenu = m_bHasMenu && (!m_bDropArrow || MenuArea().PtInRect(point));
  // Kept in a local because the test below must work when the object is gone. The lambda holds
  // copies of the pointer and the handle and reads no member; comparing FromHandle's result also
  // covers a handle that now belongs to another window.
  const HWND self = m_hWnd;
  // The parent's command handler may rebuild its buttons and so delete this one.
  const auto stillHere = [this, self] { return ::IsWindow(self) && CWnd::FromHandle(self) == this; };
  if (opensMenu) {
    OpenMenu();
  } else {
    if (m_bToggleOnClick) {
      // Toggled before the command goes out, so the parent's handler already sees the new state in
      // IsChecked.
      m_bChecked = !m_bChecked;
      ApplyCheckColors();
    }
    const UINT id = static_cast<UINT>(GetDlgCtrlID());
    CWnd* parent = GetParent();
    if (parent != nullptr && ::IsWindow(parent->m_hWnd)) {
      // The high word of wParam is zero, which is BN_CLICKED, so the parent sees an ordinary
      // button click.
      parent->SendMessage(WM_COMMAND, LOWORD(id), static_cast<LPARAM>(self));
      if (!stillHere()) return;
    }
    OnClicked(id);
  }
  // Needed again here, since OpenMenu and OnClicked can also run code that removes the button.
  if (stillHere()) Repaint();
}

void CStockButtonBase::OnEnable(BOOL enable) {
  CStockWndBase::OnEnable(enable);
  m_bEnabled = enable != FALSE;
  // A press in progress is forgotten, so a release after the state change does not click.
  m_bPressed = false;
  m_bPressedOnArrow = false;
  if (m_bEnabled) {
    ApplyCheckColors();
  } else {
    m_bHover = false;
    m_crText = m_crDisabledText;
    m_crFace = m_crNormalFace;
  }
  Repaint();
}

void CStockButtonBase::OpenMenu() {
  CRect window;
  GetWindowRect(&window);
  // TPM_RETURNCMD makes the call wait and return the chosen id instead of posting a command. Zero
  // means nothing was chosen, so an item with id 0 cannot be reported.
  const UINT id = static_cast<UINT>(m_menu.TrackPopupMenu(TPM_RETURNCMD, window.left, window.bottom + 2, this));
  if (id == 0) return;
  const HWND self = m_hWnd;
  CXStringT text;
  m_menu.GetMenuString(id, text, MF_BYCOMMAND);
  if (!text.empty()) {
    OnMenuItemSelected(id, text);
    if (m_bCaptionFromMenu) {
      SetCaption(text);
      // The button takes over the item's id along with its text, so a later plain click sends the
      // command of the item last chosen.
      SetDlgCtrlID(static_cast<int>(id));
    }
  }
  // Keeps the check mark on the last choice alone among the top-level items; marks inside pop-ups
  // are not cleared by this.
  UncheckAllMenuItems();
  m_menu.CheckMenuItem(id, MF_BYCOMMAND | MF_CHECKED);
  CWnd* parent = GetParent();
  if (parent != nullptr && ::IsWindow(parent->m_hWnd)) {
    // The parent gets the item's id, not the button's. This comes last because the handler may
    // delete the button; no member is read afterwards, and OnLButtonUp tests for that.
    parent->SendMessage(WM_COMMAND, static_cast<WPARAM>(id), static_cast<LPARAM>(self));
  }
}

void CStockButtonBase::OnMouseHover(UINT, CPoint) {
  // Separate from the hover colours set in OnMouseMove: this flag drives frames and gradients,
  // while those drive caption and face.
  m_bHover = true;
  Repaint();
}

void CStockButtonBase::OnMouseLeave() {
  m_bHover = false;
  Repaint();
}

// ---------------------------------------------------------------- flat buttons

CStock_Flat_RegularFrame_Button::CStock_Flat_RegularFrame_Button() {
  // Colours are COLORREFs, blue in the high byte, so 0x00FFFF is yellow.
  m_crNormalText = 0xFFFFFF;
  m_crPressedText = 0xC6C6C6;
  m_crHoverText = 0x00FFFF;
  // The current colours must be set as well, since the base has already filled them with its own
  // defaults. Face 0 in all states means the background step paints nothing.
  m_crText = m_crNormalText;
  m_crFace = m_crNormalFace = m_crPressedFace = m_crHoverFace = m_crCheckedFace = 0;
}

CRect CStock_Flat_RegularFrame_Button::CutForArrow(const CRect& rect) const {
  CRect cut = rect;
  // The drop arrow is drawn from 4 pixels left of its centre, so cutting at 5 keeps the caption
  // and frame just clear of it.
  if (m_bTextLeftOfArrow && m_bDropArrow) cut.right = m_rcArrow.CenterPoint().x - 5;
  return cut;
}

void CStock_Flat_RegularFrame_Button::OnDrawFrame(CDC* dc, const CRect& rect) {
  CRect frame(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
  frame = CutForArrow(frame);
  // Pressed wins over hover, and hover over normal.
  const COLORREF color = m_bPressed ? m_crPressedFrame : (m_bHover ? m_crHoverFrame : m_crNormalFrame);
  CGdiPath path;
  if (m_bRoundFrame) {
    path.MakeRoundRect(ToRectF(frame), m_nFrameRadius);
  } else {
    path.MakeRectangle(ToRectF(frame));
  }
  DrawPathOutline(dc, path, Opaque(color), true, 0);
}

void CStock_Flat_RegularFrame_Button::OnDrawText(CDC* dc, const CRect& rect) {
  CStockButtonBase::OnDrawText(dc, CutForArrow(rect));
}

CStock_Flat_RegularFrame_Gradient_Button::CStock_Flat_RegularFrame_Gradient_Button() { m_nFrameRadius = 5; }

// The gloss is painted in the caption step so that it covers the background but stays under the
// frame, and it shifts with the caption when pressed. For a rect of 80 by 18 and radius 5: half is
// 8, d is 14, Y1 is -4 and Y2 is 4.
void CStock_Flat_RegularFrame_Gradient_Button::OnDrawText(CDC* dc, const CRect& rect) {
  const float L = static_cast<float>(rect.left + 1);
  const float T = static_cast<float>(rect.top + 1);
  const float R = static_cast<float>(m_bTextLeftOfArrow && m_bDropArrow ? m_rcArrow.CenterPoint().x - 5 : rect.right - 1);
  const float B = static_cast<float>(rect.bottom - 1);
  const int half = (rect.bottom - rect.top - 2) / 2;
  const int r = m_nFrameRadius;
  const float d = static_cast<float>(2 * r + 4);
  const float Y1 = T + static_cast<float>(half) - 13;
  const float Y2 = B - 3 - static_cast<float>(2 * r);

  CGdiPath upper;
  // Reaches 10 pixels past the middle, so the lower part painted next overlaps it without a gap.
  const RectF upperRect(L, T, R - L, static_cast<float>(half + 10));
  upper.MakeRoundRect(upperRect, r);
  FillPathWithLinearGradient(dc, upper, upperRect, m_crGloss1, m_crGloss2, Gdiplus::LinearGradientModeVertical);

  GraphicsPath lower;
  // The first two arcs sweep backwards, so the lower part's top edge is flat at Y1 + d and curls
  // up at both sides. In the example it is flat at y 10, one below the middle, and rises to y 3 at
  // the edges.
  lower.AddArc(RectF(L, Y1, d, d), 180, -90);
  lower.AddArc(RectF(R - d, Y1, d, d), 90, -90);
  lower.AddArc(RectF(R - d, Y2, d, d), 0, 90);
  lower.AddArc(RectF(L, Y2, d, d), 90, 90);
  lower.CloseFigure();
  // Spans Y1 to B, here -4 to 17, so the gradient begins above the flat edge and the visible part
  // starts some way into it.
  const RectF lowerRect(L, Y1, R - L, B - T - static_cast<float>(half) + 13);
  FillPathWithLinearGradient(dc, lower, lowerRect, m_crGloss3, m_crGloss4, Gdiplus::LinearGradientModeVertical);

  // Gets the uncut rectangle, as the base version makes the cut for the arrow itself.
  CStock_Flat_RegularFrame_Button::OnDrawText(dc, rect);
}

CStock_Flat_RegularFrame_More_Button::CStock_Flat_RegularFrame_More_Button() {
  m_bToggleOnClick = true;
  m_crNormalText = 0xB4B4B4;
  m_crPressedText = 0x0000FF;
  m_crHoverText = 0xFFFFFF;
  m_crCheckedText = 0x00FFFF;
  m_crText = m_crNormalText;
}

void CStock_Flat_RegularFrame_More_Button::OnDrawText(CDC* dc, const CRect& rect) {
  const CPoint centre = rect.CenterPoint();
  // Two arrows 4 wide, side by side, form a block of 8 around the centre.
  for (int x : {centre.x - 4, centre.x}) {
    CGdiPath arrow;
    arrow.MakeArrow(RectF(static_cast<float>(x), static_cast<float>(centre.y - 3), 4, 6), 2);
    FillPathSolid(dc, arrow, kWhite, true);
  }
}

void CStock_Flat_And_3DFrame_Button::OnDrawFrame(CDC* dc, const CRect& rect) {
  if (!m_bHover) return;
  CRect sides = rect;
  sides.DeflateRect(0, 0, 1, 1);
  const long light = 0x717171;
  const long dark = 0x0D0D0D;
  // Swapping the two greys turns the raised edge into a sunken one.
  if (m_bPressed) {
    DrawRectSides(dc, sides, dark, dark, light, light);
  } else {
    DrawRectSides(dc, sides, light, light, dark, dark);
  }
}

// ---------------------------------------------------------------- regular buttons

void CStockRegularButton::OnDrawFrame(CDC* dc, const CRect& rect) {
  CPen pen(PS_SOLID, 1, m_crLine);
  CPen* oldPen = dc->SelectObject(&pen);
  // The frame is drawn after the caption, so Rectangle must not fill: any real brush would paint
  // over the text.
  CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
  dc->Rectangle(rect);
  if (oldBrush != nullptr) dc->SelectObject(oldBrush);
  if (oldPen != nullptr) dc->SelectObject(oldPen);
}

void CStockRegularButton::OnDrawBackground(CDC* dc, const CRect& rect) { dc->FillSolidRect(rect, m_crFace); }

CStockRegular_3d_Button::CStockRegular_3d_Button() {
  m_crNormalFace = m_crPressedFace = m_crHoverFace = 0x444444;
  m_crFace = m_crNormalFace;
}

void CStockRegular_3d_Button::OnDrawFrame(CDC* dc, const CRect& rect) {
  if (m_bRoundFrame) {
    const float l = static_cast<float>(rect.left);
    const float t = static_cast<float>(rect.top);
    const float w = static_cast<float>(rect.Width());
    const float h = static_cast<float>(rect.Height());
    CGdiPath light;
    // The dark outline is drawn second and hides the light one where they meet. At width 80 the
    // dark spans 0 to 79; the raised light spans 1 to 79 and shows only inside the top and left,
    // the pressed one spans 0 to 78 and shows only inside the bottom and right.
    if (m_bPressed) {
      light.MakeRoundRect(RectF(l, t, w - 2, h - 2), 2);
    } else {
      light.MakeRoundRect(RectF(l + 1, t + 1, w - 2, h - 2), 2);
    }
    DrawPathOutline(dc, light, 0xFF9E9E9E, true, 0);
    CGdiPath dark;
    dark.MakeRoundRect(RectF(l, t, w - 1, h - 1), 2);
    DrawPathOutline(dc, dark, 0xFF3A3A3A, true, 0);
    return;
  }
  // Lines along the top and the left edge `inset` pixels in.
  auto topLeft = [&](int inset, COLORREF color) {
    CPen pen(PS_SOLID, 1, color);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(rect.left + inset, rect.bottom - 1 - inset);
    dc->LineTo(rect.left + inset, rect.top + inset);
    dc->LineTo(rect.right - inset, rect.top + inset);
    if (old != nullptr) dc->SelectObject(old);
  };
  // Pressed, the two lines move one pixel inwards and the shadow is left out, which makes the face
  // look pushed in.
  if (m_bPressed) {
    topLeft(1, 0x444444);
    topLeft(2, 0x575757);
    return;
  }
  topLeft(0, 0x575757);
  topLeft(1, 0x444444);
  CPen shadow(PS_SOLID, 1, 0x1E1E1E);
  CPen* old = dc->SelectObject(&shadow);
  // Two nested lines down the right side and along the bottom; at 80 by 18 they are column 79 with
  // row 17, then column 78 with row 16. LineTo leaves out its end point, hence the extra pixel on
  // the left.
  for (int inset = 1; inset <= 2; ++inset) {
    dc->MoveTo(rect.right - inset, rect.top + inset - 1);
    dc->LineTo(rect.right - inset, rect.bottom - inset);
    dc->LineTo(rect.left + inset - 2, rect.bottom - inset);
  }
  if (old != nullptr) dc->SelectObject(old);
}

void CStockRegular_3d_Gradient_Button::OnDrawBackground(CDC* dc, const CRect& rect) {
  // The gradient replaces the flat fill, so the face colours for hover and pressed do not show on
  // this class.
  CGdiPath path;
  path.MakeRectangle(ToRectF(rect));
  FillPathWithLinearGradient(dc, path, ToRectF(rect), Opaque(m_crGradientTop), Opaque(m_crGradientBottom),
                             Gdiplus::LinearGradientModeVertical);
}

void CStockRegular_Direction_Button::OnDrawText(CDC* dc, const CRect& rect) {
  const COLORREF color = m_bEnabled ? m_crArrow : m_crDisabled;
  const CPoint c = rect.CenterPoint();
  // With integer halves, the small left arrow has its tip at c.x - 2 and its base at c.x + 1, from
  // c.y - 3 to c.y + 3.
  const int s = m_bSmallArrow ? 3 : 4;  // half the arrow's base
  POINT p[3];
  switch (m_nDirection) {
    case 1: p[0] = {c.x - s / 2 - 1, c.y}, p[1] = {c.x + s / 2, c.y - s}, p[2] = {c.x + s / 2, c.y + s}; break;
    case 2: p[0] = {c.x + s / 2 + 1, c.y}, p[1] = {c.x - s / 2, c.y - s}, p[2] = {c.x - s / 2, c.y + s}; break;
    case 3: p[0] = {c.x, c.y - s / 2 - 1}, p[1] = {c.x - s, c.y + s / 2}, p[2] = {c.x + s, c.y + s / 2}; break;
    case 4: p[0] = {c.x, c.y + s / 2 + 1}, p[1] = {c.x - s, c.y - s / 2}, p[2] = {c.x + s, c.y - s / 2}; break;
    // Another direction draws nothing, and leaves before any pen or brush is selected.
    default: return;
  }
  CPen pen(PS_SOLID, 1, color);
  CBrush brush(color);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  dc->Polygon(p, 3);
  // The large form adds a thin box and a bar, vertical at the right for left and right arrows,
  // horizontal at the top for up and down. The bar uses the arrow's pen, which is still selected.
  if (!m_bSmallArrow) {
    CRect inner = rect;
    inner.DeflateRect(3, 3);
    dc->Draw3dRect(inner, m_crDisabled, m_crDisabled);
    if (m_nDirection == 1 || m_nDirection == 2) {
      dc->MoveTo(rect.right - 5, rect.top + 4);
      dc->LineTo(rect.right - 5, rect.bottom - 4);
    } else {
      dc->MoveTo(rect.left + 4, rect.top + 3);
      dc->LineTo(rect.right - 4, rect.top + 3);
    }
  }
  if (oldBrush != nullptr) dc->SelectObject(oldBrush);
  if (oldPen != nullptr) dc->SelectObject(oldPen);
}

int CStockRegular_Direction_Button::GetAutoWidth() { return m_bSmallArrow ? 15 : 17; }

void CStock_Icon_Button::OnDrawText(CDC* dc, const CRect& rect) {
  if (m_hIcon == nullptr) return;
  CRect box = rect;
  // The icon is placed at this corner, not centred: 2 + 16 + 2 fills the default automatic size of
  // 20. Other icon sizes need m_nAutoWidth and m_nAutoHeight changed with them.
  box.DeflateRect(2, 2);
  DrawIconEx(dc->GetSafeHdc(), box.left, box.top, m_hIcon, m_nIconWidth, m_nIconHeight, 0, nullptr, DI_NORMAL);
}

int CStock_Icon_Button::GetAutoWidth() { return m_nAutoWidth; }

int CStock_Icon_Button::GetAutoHeight() { return m_nAutoHeight; }

// ---------------------------------------------------------------- bevelled buttons

void CDFCFStyleButton::OnDrawFrame(CDC* dc, const CRect& rect) {
  CRect frame = rect;
  frame.DeflateRect(0, 0, 1, 1);
  DrawBevelFrame(dc, frame, m_bPressed);
}

void CDFCFStyleButton::OnDrawBackground(CDC* dc, const CRect& rect) {
  CGdiPath path;
  path.MakeRectangle(ToRectF(rect));
  // The face follows m_bHover alone; m_crFace plays no part here.
  const ARGB top = m_bHover ? 0xFF444444 : 0xFF323232;
  const ARGB bottom = m_bHover ? 0xFF2E2E2E : 0xFF1E1E1E;
  FillPathWithLinearGradient(dc, path, ToRectF(rect), top, bottom, Gdiplus::LinearGradientModeVertical);
}

void CDFCFStyleIconTextButton::OnDrawText(CDC* dc, const CRect& rect) {
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(m_crText);
  CStockFontDC font(dc, &m_font);
  // Measured after the font is selected, or the width would belong to the DC's previous font.
  const int textWidth = dc->GetTextExtent(m_strCaption).cx;
  // With width 80, icon 16, gap 0 and text 28, the block starts at (80 - 44) / 2 - 2 = 16 and the
  // text at 32. The icon's space is kept even when there is no icon.
  const int x = rect.left + (rect.Width() - m_nIconWidth - m_nGap - textWidth) / 2 - m_nShift;
  if (m_hIcon != nullptr) {
    const int y = rect.top + (rect.Height() - m_nIconHeight) / 2;
    DrawIconEx(dc->GetSafeHdc(), x, y, m_hIcon, m_nIconWidth, m_nIconHeight, 0, nullptr, DI_NORMAL);
  }
  CRect text(x + m_nIconWidth + m_nGap, rect.top, rect.right, rect.bottom);
  dc->DrawText(m_strCaption, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// m_nShift is not added: for text 28 the width is 32 + 16 = 48, and the block then starts at 2 - 2
// = 0.
int CDFCFStyleIconTextButton::GetAutoWidth() { return CDFCFStyleButton::GetAutoWidth() + m_nGap + m_nIconWidth; }

void CDFCFTriangleStyleButton::OnDrawText(CDC* dc, const CRect& rect) {
  CRect box = rect;
  // At the automatic width of 17 this leaves an arrow box 7 wide.
  box.DeflateRect(5, 5);
  CGdiPath arrow;
  arrow.MakeArrow(ToRectF(box), 2);
  FillPathSolid(dc, arrow, kWhite, true);
}

int CDFCFTriangleStyleButton::GetAutoWidth() { return 17; }

CStockRecallStockButton::CStockRecallStockButton() {
  // Hover and leave tracking feed m_bHover, on which the background below depends.
  m_bTrackMouseHover = true;
  m_bTrackMouseLeave = true;
  m_bToggleOnClick = true;
  m_crNormalText = 0xB4B4B4;
  m_crPressedText = 0x0000FF;
  m_crHoverText = 0xFF00FF;
  m_crCheckedText = 0x00FFFF;
  m_crText = m_crNormalText;
}

void CStockRecallStockButton::OnDrawBackground(CDC* dc, const CRect& rect) {
  CRect client;
  GetClientRect(&client);
  CGdiPath path;
  // Hovered or checked, the face gets round corners and the same two colours in reverse order.
  if (m_bHover || m_bChecked) {
    path.MakeRoundRect(ToRectF(client), 5);
    FillPathWithLinearGradient(dc, path, ToRectF(client), 0xFF030708, 0xFF2A428A,
                               Gdiplus::LinearGradientModeVertical);
  } else {
    path.MakeRectangle(ToRectF(rect));
    FillPathWithLinearGradient(dc, path, ToRectF(rect), 0xFF2A428A, 0xFF030708, Gdiplus::LinearGradientModeVertical);
  }
}
