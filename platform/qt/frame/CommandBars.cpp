// Command bars: controls, layout with overflow, mouse, command-UI updates and the default
// paint manager.
#include "platform/qt/frame/CommandBars.h"
#include "platform/qt/frame/IdleUpdate.h"

#include <algorithm>

#include "platform/qt/frame/Mdi.h"

namespace {

// The layout reserves this many pixels at the right end for the chevron, through the size
// DrawSpecialControl returns.
constexpr int kExpandWidth = 13;
constexpr UINT kFirstBarId = 0xE81B;  // after MFC's AFX_IDW_TOOLBAR

// Empty until SetCustomTheme hands a theme over; Instance() then falls back to the built-in one.
std::unique_ptr<CXTPPaintManager>& CustomTheme() {
  static std::unique_ptr<CXTPPaintManager> theme;
  return theme;
}

// Every constructed bar is in this list until its destructor runs, with or without a window, so
// that a change of theme can reach it. RecalcLayout ignores the ones that have no window.
std::vector<CXTPCommandBar*>& LiveBars() {
  static std::vector<CXTPCommandBar*> bars;
  return bars;
}

// Split buttons are left out on purpose: their main part runs a command and just the arrow opens a
// menu, so callers test for the arrow separately.
bool IsPopupKind(XTPControlType type) { return type == xtpControlPopup || type == xtpControlButtonPopup; }

// A deep copy of a menu, so that a pop-up built for the moment can own its sub-menus
// without taking the shared ones.
HMENU CopyMenu(HMENU source) {
  HMENU copy = ::CreatePopupMenu();
  const int count = ::GetMenuItemCount(source);
  for (int i = 0; i < count; ++i) {
    const UINT position = static_cast<UINT>(i);
    const UINT state = ::GetMenuState(source, position, MF_BYPOSITION);
    char16_t text[256] = {};
    ::GetMenuString(source, position, text, 256, MF_BYPOSITION);
    const UINT flags = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK);
    // DestroyMenu takes a menu's sub-menus with it, so each nested level is copied as well. The
    // recursion ends at a level that has no pop-up items.
    if ((state & MF_POPUP) != 0) {
      ::AppendMenu(copy, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(CopyMenu(::GetSubMenu(source, i))), text);
    } else {
      ::AppendMenu(copy, flags, ::GetMenuItemID(source, i), text);
    }
  }
  return copy;
}

// Averages each channel with integer division, so 255 and 0 give 127. Nesting two calls, as the
// control drawing does, gives a quarter tint: face 240 and highlight 0 mix to 120, and mixing that
// with 240 again gives 180.
COLORREF Mix(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

}  // namespace

// ---------------------------------------------------------------- CXTPControl

void CXTPControl::Changed(bool layout) {
  // Setters called before the control sits on a bar, or before the bar has a window, just store
  // their value; a layout made once the window exists picks it up.
  if (m_parent == nullptr || m_parent->m_hWnd == 0) return;
  if (layout) {
    m_parent->RecalcLayout();
  } else {
    // Enough for a change that cannot alter the control's size, such as enabled or checked.
    // Anything that may change the width has to go through RecalcLayout, which moves the
    // neighbours and repaints the whole bar.
    m_parent->InvalidateRect(&m_rect);
  }
}

void CXTPControl::SetCaption(const char16_t* caption) {
  const CXStringT next = caption != nullptr ? caption : u"";
  // An unchanged caption stops here, which saves a full layout and repaint when callers set the
  // same text repeatedly. Null counts as an empty caption.
  if (next == m_caption) return;
  m_caption = next;
  Changed(true);
}

void CXTPControl::SetStyle(XTPButtonStyle style) {
  m_style = style;
  Changed(true);
}

void CXTPControl::SetIconId(int id) {
  m_iconId = id;
  Changed(true);
}

void CXTPControl::SetBeginGroup(bool begin) {
  m_beginGroup = begin;
  Changed(true);
}

void CXTPControl::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  Changed(false);
}

void CXTPControl::SetChecked(bool checked) {
  if (m_checked == checked) return;
  m_checked = checked;
  Changed(false);
}

void CXTPControl::SetVisible(bool visible) {
  if (m_visible == visible) return;
  m_visible = visible;
  Changed(true);
}

// ---------------------------------------------------------------- CXTPPaintManager

CXTPPaintManager::CXTPPaintManager() = default;
CXTPPaintManager::~CXTPPaintManager() = default;

// The answer is never null, but a custom theme is deleted when another replaces it, so fetch the
// pointer again for each operation instead of storing it.
CXTPPaintManager* CXTPPaintManager::Instance() {
  static CXTPPaintManager fallback;
  return CustomTheme() ? CustomTheme().get() : &fallback;
}

// Takes ownership and deletes the previous custom theme; null goes back to the built-in one.
// Control sizes and borders come from the theme, so every live bar has to be laid out again and
// not merely repainted.
void CXTPPaintManager::SetCustomTheme(CXTPPaintManager* theme) {
  CustomTheme().reset(theme);
  for (CXTPCommandBar* bar : LiveBars()) bar->RecalcLayout();
}

CFont* CXTPPaintManager::GetRegularFont() {
  return m_hasFont ? &m_font : CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
}

void CXTPPaintManager::SetFontIndirect(const LOGFONT* logFont) {
  // The old font is released before a new one is created in the same object. With a null
  // description, or when creation fails, m_hasFont stays false and GetRegularFont answers the
  // stock GUI font.
  m_font.DeleteObject();
  m_hasFont = logFont != nullptr && m_font.CreateFontIndirect(logFont);
}

CSize CXTPPaintManager::TextSize(CDC* dc, const CXStringT& text) {
  CRect rect(0, 0, 0, 0);
  // An empty text is measured as one space to get the height of a line, while the width is
  // reported as 0. Controls without a caption thus still get a sensible height.
  CXStringT shown = text.empty() ? CXStringT(u" ") : text;
  dc->DrawText(shown, &rect, DT_CALCRECT | DT_SINGLELINE);
  return CSize(text.empty() ? 0 : rect.Width(), rect.Height());
}

bool CXTPPaintManager::ShowsIcon(CXTPControl* control) const {
  if (control->GetType() == xtpControlPopup || control->GetType() == xtpControlCaptionButton) return false;
  if (control->GetStyle() == xtpButtonCaption) return false;
  CXTPCommandBars* bars = control->GetParent() != nullptr ? control->GetParent()->GetCommandBars() : nullptr;
  const bool hasIcon = bars != nullptr && bars->GetImageManager()->GetIcon(control->GetIconId()) != nullptr;
  // The automatic style depends on whether the image manager has a picture for the id. The other
  // styles that get here answer true even without a picture, so their icon space is reserved and
  // stays blank.
  return control->GetStyle() == xtpButtonAutomatic ? hasIcon : true;
}

bool CXTPPaintManager::ShowsCaption(CXTPControl* control) const {
  if (control->GetType() == xtpControlCaptionButton) return false;
  if (control->GetType() == xtpControlPopup) return true;
  switch (control->GetStyle()) {
    case xtpButtonIcon: return false;
    // For automatic buttons the caption stands in for a missing icon, so exactly one of the two is
    // shown.
    case xtpButtonAutomatic: return !ShowsIcon(control);
    default: return true;
  }
}

COLORREF CXTPPaintManager::GetControlTextColor(CXTPControl* control) {
  return control->GetEnabled() ? ::GetSysColor(COLOR_BTNTEXT) : ::GetSysColor(COLOR_GRAYTEXT);
}

void CXTPPaintManager::FillCommandBarEntry(CDC* dc, CXTPCommandBar* bar) {
  CRect client;
  bar->GetClientRect(&client);
  dc->FillSolidRect(&client, ::GetSysColor(COLOR_3DFACE));
  if (bar->GetType() != xtpBarTypeMenuBar) {
    dc->Draw3dRect(&client, ::GetSysColor(COLOR_3DHIGHLIGHT), ::GetSysColor(COLOR_3DSHADOW));
  }
}

// The rectangle holds four border widths, not a position: left, top, right and bottom.
// CalcFixedLayout adds the top and bottom ones to the height, and RecalcLayout keeps the controls
// inside all four.
CRect CXTPPaintManager::GetCommandBarBorders(CXTPCommandBar* bar) {
  return bar->GetType() == xtpBarTypeMenuBar ? CRect(0, 0, 0, 0) : CRect(2, 2, 2, 2);
}

CSize CXTPPaintManager::DrawCommandBarSeparator(CDC* dc, CXTPCommandBar*, CXTPControl* control, BOOL draw) {
  if (draw && control != nullptr) {
    const CRect& rect = control->GetRect();
    // The two lines fall in the middle of the 6-pixel gap that the layout left before the control:
    // for a control at x = 100 the gap is 94 to 99, and the lines are drawn at 96 and 97. Changing
    // the returned width means changing this offset too.
    const int x = rect.left - 4;
    dc->FillSolidRect(x, rect.top + 2, 1, rect.Height() - 4, ::GetSysColor(COLOR_3DSHADOW));
    dc->FillSolidRect(x + 1, rect.top + 2, 1, rect.Height() - 4, ::GetSysColor(COLOR_3DHIGHLIGHT));
  }
  // Returned whether or not anything is drawn, because RecalcLayout asks for the width with draw
  // set to FALSE.
  return CSize(6, 6);
}

void CXTPPaintManager::DrawDropDownGlyph(CDC* dc, CPoint point, COLORREF color) {
  // Three centred rows of 5, 3 and 1 pixels make a triangle pointing down.
  for (int row = 0; row < 3; ++row) dc->FillSolidRect(point.x - 2 + row, point.y - 1 + row, 5 - 2 * row, 1, color);
}

void CXTPPaintManager::DrawCaptionGlyph(CDC* dc, CXTPControl* control, const CRect& rect, COLORREF color) {
  const CPoint c = rect.CenterPoint();
  switch (control->GetID()) {
    case SC_MINIMIZE: dc->FillSolidRect(c.x - 4, c.y + 2, 8, 2, color); break;
    case SC_MAXIMIZE:
      dc->FillSolidRect(c.x - 4, c.y - 4, 9, 2, color);
      dc->Draw3dRect(c.x - 4, c.y - 4, 9, 8, color, color);
      break;
    case SC_RESTORE:
      dc->Draw3dRect(c.x - 2, c.y - 5, 7, 6, color, color);
      // The front window overlaps the back one, so its area is filled with the face colour first
      // to hide the back window's lines. This has to come after the back frame and before the
      // front frame.
      dc->FillSolidRect(c.x - 5, c.y - 2, 7, 6, ::GetSysColor(COLOR_3DFACE));
      dc->FillSolidRect(c.x - 5, c.y - 2, 7, 2, color);
      dc->Draw3dRect(c.x - 5, c.y - 2, 7, 6, color, color);
      break;
    default: {  // close: a cross
      for (int i = -3; i <= 3; ++i) {
        dc->FillSolidRect(c.x + i, c.y + i, 2, 1, color);
        dc->FillSolidRect(c.x - i, c.y + i, 2, 1, color);
      }
      break;
    }
  }
}

void CXTPPaintManager::DrawControlContent(CDC* dc, CXTPControl* control, const CRect& area) {
  // The remaining area shrinks as parts are placed: first the arrow strip comes off the right,
  // then the icon off the left or the top, and the caption is centred in what is left.
  CRect rect = area;
  const XTPControlType type = control->GetType();
  if (type == xtpControlButtonPopup || type == xtpControlSplitButtonPopup) {
    rect.right -= m_nSplitArrowWidth;
    DrawDropDownGlyph(dc, CPoint(rect.right + m_nSplitArrowWidth / 2, area.CenterPoint().y),
                      GetControlTextColor(control));
    if (type == xtpControlSplitButtonPopup) {
      dc->FillSolidRect(rect.right, area.top + 3, 1, area.Height() - 6, ::GetSysColor(COLOR_3DSHADOW));
    }
  }
  const bool icon = ShowsIcon(control);
  const bool caption = ShowsCaption(control);
  CXTPCommandBars* bars = control->GetParent() != nullptr ? control->GetParent()->GetCommandBars() : nullptr;
  HICON image = bars != nullptr ? bars->GetImageManager()->GetIcon(control->GetIconId()) : nullptr;
  const bool below = control->GetStyle() == xtpButtonIconAndCaptionBelow;
  if (icon && image != nullptr) {
    // Beside a caption the icon starts 4 pixels in; alone or above a caption it is centred. With a
    // 16-pixel icon and a 40-pixel text the measured width is 16 + 7 + 40 + 4 = 67: the icon takes
    // 4 to 20, and the text is centred in the 47 pixels after it.
    const int x = below || !caption ? rect.CenterPoint().x - m_nIconSize / 2 : rect.left + 4;
    const int y = below ? rect.top + 4 : rect.CenterPoint().y - m_nIconSize / 2;
    ::DrawIconEx(dc->GetSafeHdc(), x, y, image, m_nIconSize, m_nIconSize, 0, nullptr, DI_NORMAL);
    if (below) {
      rect.top = y + m_nIconSize;
    } else {
      rect.left = x + m_nIconSize;
    }
  }
  if (!caption) return;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetControlTextColor(control));
  dc->DrawText(control->GetCaption(), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Measures and draws in one method so that both use the same rules. With draw FALSE it just
// returns the wanted size; with draw TRUE it also paints into the rectangle RecalcLayout gave the
// control. A theme that overrides it has to support both uses.
CSize CXTPPaintManager::DrawControlToolBarParent(CDC* dc, CXTPControl* control, BOOL draw) {
  CFont* old = dc->SelectObject(GetRegularFont());
  const CSize text = TextSize(dc, control->GetCaption());
  CSize size;
  const XTPControlType type = control->GetType();
  if (type == xtpControlPopup) {
    size = CSize(text.cx + 16, text.cy + 8);
  } else if (type == xtpControlCaptionButton) {
    size = CSize(m_nIconSize + 4, m_nIconSize + 2);
  } else {
    const bool icon = ShowsIcon(control);
    const bool caption = ShowsCaption(control);
    if (control->GetStyle() == xtpButtonIconAndCaptionBelow) {
      size = CSize(std::max(m_nIconSize + 7, text.cx + 10), text.cy + m_nIconSize + 10);
    } else {
      size.cx = (icon ? m_nIconSize + 7 : 0) + (caption ? text.cx + (icon ? 4 : 10) : 0);
      size.cy = std::max(icon ? m_nIconSize + 6 : 0, caption ? text.cy + 8 : 0);
    }
    if (type == xtpControlButtonPopup || type == xtpControlSplitButtonPopup) size.cx += m_nSplitArrowWidth;
  }
  if (draw) {
    const CRect& rect = control->GetRect();
    const COLORREF face = ::GetSysColor(COLOR_3DFACE);
    const COLORREF hot = ::GetSysColor(COLOR_HIGHLIGHT);
    // Pressed or checked controls look sunken, with the shadow on the upper left. The hover look
    // below is raised, with the two edge colours swapped, and disabled controls do not get it.
    if (control->GetPressed() || (control->GetChecked() && type != xtpControlPopup)) {
      dc->FillSolidRect(&rect, Mix(Mix(face, hot), face));
      dc->Draw3dRect(&rect, ::GetSysColor(COLOR_3DSHADOW), ::GetSysColor(COLOR_3DHIGHLIGHT));
    } else if (control->GetSelected() && control->GetEnabled()) {
      dc->FillSolidRect(&rect, Mix(Mix(face, RGB(255, 255, 255)), face));
      dc->Draw3dRect(&rect, ::GetSysColor(COLOR_3DHIGHLIGHT), ::GetSysColor(COLOR_3DSHADOW));
    }
    if (type == xtpControlCaptionButton) {
      DrawCaptionGlyph(dc, control, rect, GetControlTextColor(control));
    } else {
      DrawControlContent(dc, control, rect);
    }
  }
  // The caller's font goes back into the device context, since the same context is used for one
  // control after another.
  dc->SelectObject(old);
  return size;
}

CSize CXTPPaintManager::DrawSpecialControl(CDC* dc, XTPSpecialControl, CXTPControl*, CXTPCommandBar* bar, BOOL draw) {
  if (draw && bar != nullptr && !bar->GetExpandRect().IsRectEmpty()) {
    // A chevron: two small arrows pointing right.
    const CRect& rect = bar->GetExpandRect();
    const CPoint c = rect.CenterPoint();
    const COLORREF color = ::GetSysColor(COLOR_BTNTEXT);
    for (int i = 0; i < 3; ++i) {
      dc->FillSolidRect(c.x - 3 + i, c.y - 3 + i, 1, 1, color);
      dc->FillSolidRect(c.x - 3 + i, c.y + 3 - i, 1, 1, color);
      dc->FillSolidRect(c.x + 1 + i, c.y - 3 + i, 1, 1, color);
      dc->FillSolidRect(c.x + 1 + i, c.y + 3 - i, 1, 1, color);
    }
  }
  // RecalcLayout reads this width before the chevron's rectangle exists, so it must not depend on
  // the drawing branch above.
  return CSize(kExpandWidth, 0);
}

// ---------------------------------------------------------------- CXTPCommandBar

CXTPCommandBar::CXTPCommandBar() { LiveBars().push_back(this); }

CXTPCommandBar::~CXTPCommandBar() {
  // A bar destroyed with its object never sees its own OnDestroy.
  CIdleUpdate::Remove(this);
  auto& bars = LiveBars();
  // Has to happen before the object is gone, or the next SetCustomTheme would call RecalcLayout on
  // a dead bar.
  bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
  if (m_hWnd != 0) DestroyWindow();
}

// A bar that belongs to no CXTPCommandBars sends its commands and update requests to its parent
// window.
CWnd* CXTPCommandBar::GetSite() const {
  if (m_commandBars != nullptr) return m_commandBars->GetSite();
  return GetParent();
}

// The bar owns the new control; the returned pointer is valid until RemoveAllControls or the bar's
// end. A negative or too large `before` appends.
CXTPControl* CXTPCommandBar::AddControl(XTPControlType type, int id, const char16_t* caption, int before) {
  auto control = std::make_unique<CXTPControl>(type, id);
  control->m_parent = this;
  if (caption != nullptr) control->m_caption = caption;
  // Taken before the move below empties the unique_ptr.
  CXTPControl* added = control.get();
  if (before < 0 || before > GetControlCount()) before = GetControlCount();
  m_controls.insert(m_controls.begin() + before, std::move(control));
  // A new button shows the state its handlers give it from the start.
  UpdateControl(added);
  RecalcLayout();
  return added;
}

void CXTPCommandBar::RemoveAllControls() {
  // Both pointers refer to controls that are about to be deleted, and the mouse handlers would
  // follow them on the next move or release.
  m_selected = nullptr;
  m_pressed = nullptr;
  m_controls.clear();
  RecalcLayout();
}

CXTPControl* CXTPCommandBar::GetControl(int index) const {
  return index >= 0 && index < GetControlCount() ? m_controls[index].get() : nullptr;
}

CXTPControl* CXTPCommandBar::FindControl(int id) const {
  for (const auto& control : m_controls) {
    // The first match wins. Pop-up titles made by LoadMenu all have id 0, so looking for 0 finds
    // just the first of them.
    if (control->m_id == id) return control.get();
  }
  return nullptr;
}

// The bar's own controls come first, then those a derived bar adds. Layout, painting and hit
// testing all go through this list, so they agree on which controls exist and in what order.
std::vector<CXTPControl*> CXTPCommandBar::LaidOutControls() const {
  std::vector<CXTPControl*> controls;
  for (const auto& control : m_controls) controls.push_back(control.get());
  AppendSystemControls(controls);
  return controls;
}

CXTPControl* CXTPCommandBar::HitTest(CPoint point) const {
  for (CXTPControl* control : LaidOutControls()) {
    // Disabled controls are found too; the button handler checks for them itself.
    if (control->m_visible && !control->m_overflow && control->m_rect.PtInRect(point)) return control;
  }
  return nullptr;
}

int CXTPCommandBar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CControlBar::OnCreate(createStruct) == -1) return -1;
  // Hidden bars skip the idle refresh; OnShowWindow catches up when they appear. The registration
  // is keyed by this object and must be removed before it dies, which both OnDestroy and the
  // destructor do.
  CIdleUpdate::Add(this, [this] {
    if (IsWindowVisible()) UpdateCommandUI();
  });
  return 0;
}

void CXTPCommandBar::OnDestroy() {
  CIdleUpdate::Remove(this);
  CControlBar::OnDestroy();
}

CSize CXTPCommandBar::CalcFixedLayout(int length) {
  CXTPPaintManager* theme = CXTPPaintManager::Instance();
  const CRect borders = theme->GetCommandBarBorders(this);
  int height = 0;
  if (m_hWnd != 0) {
    CClientDC dc(this);
    dc.SelectObject(theme->GetRegularFont());
    for (CXTPControl* control : LaidOutControls()) {
      // Controls that are now in the overflow menu are measured as well, so the bar keeps its
      // height when it becomes narrower.
      if (control->m_visible) height = std::max<int>(height, theme->DrawControlToolBarParent(&dc, control, FALSE).cy);
    }
  }
  // Without a window, or with no visible control, the bar still gets a usable height.
  if (height == 0) height = 18;
  return CSize(length, height + borders.top + borders.bottom);
}

void CXTPCommandBar::RecalcLayout() {
  // The m_laying flag stops a layout from starting inside another one. LoadMenu also sets it to
  // hold back the layouts its many AddControl calls would cause.
  if (m_hWnd == 0 || m_laying) return;
  m_laying = true;
  CXTPPaintManager* theme = CXTPPaintManager::Instance();
  const CRect borders = theme->GetCommandBarBorders(this);
  CRect client;
  GetClientRect(&client);
  const int top = client.top + borders.top;
  const int bottom = std::max(top, client.bottom - borders.bottom);
  CClientDC dc(this);
  dc.SelectObject(theme->GetRegularFont());

  // Widths first: the bar's own controls, then the system controls kept at the right end.
  struct Item {
    CXTPControl* control;
    int width;
    int gap;
  };
  std::vector<Item> items;
  std::vector<Item> system;
  for (CXTPControl* control : LaidOutControls()) {
    // The results of the last layout are cleared for hidden controls too, so none keeps an old
    // rectangle.
    control->m_overflow = false;
    control->m_rect.SetRectEmpty();
    if (!control->m_visible) continue;
    const int width = theme->DrawControlToolBarParent(&dc, control, FALSE).cx;
    // A group gap is wanted only between two controls, so the first visible one gets none even if
    // it begins a group. OnPaint applies the same rule to the separators.
    const bool first = items.empty();
    const int gap = control->m_beginGroup && !first
                        ? theme->DrawCommandBarSeparator(&dc, this, control, FALSE).cx
                        : 0;
    (control->m_type == xtpControlCaptionButton ? system : items).push_back({control, width, gap});
  }
  int right = client.right - borders.right;
  // Placed from the right edge inwards in reverse order, so the last system control ends up
  // outermost. They take their space first and do not overflow.
  for (auto it = system.rbegin(); it != system.rend(); ++it) {
    it->control->m_rect = CRect(right - it->width, top, right, bottom);
    right -= it->width;
  }
  int total = 0;
  for (const Item& item : items) total += item.gap + item.width;
  const int left = client.left + borders.left;
  // Controls that end exactly at `right` still fit. Once they do not, the chevron's width is taken
  // off for all of them. With left 2, right 202 and three 80-pixel controls, 242 is too much and
  // the limit becomes 189: two controls take 2 to 82 and 82 to 162, the third goes to the menu,
  // and the chevron gets 189 to 202.
  const bool overflow = left + total > right;
  const int limit = overflow ? right - theme->DrawSpecialControl(&dc, xtpButtonExpandToolbar, nullptr, this, FALSE).cx
                             : right;
  int x = left;
  bool full = false;
  for (const Item& item : items) {
    if (!full && x + item.gap + item.width <= limit) {
      x += item.gap;
      item.control->m_rect = CRect(x, top, x + item.width, bottom);
      x += item.width;
    } else {
      full = true;  // everything after the first that does not fit goes to the menu
      item.control->m_overflow = true;
    }
  }
  m_expandRect = overflow ? CRect(limit, top, right, bottom) : CRect();
  if (m_selected != nullptr && (m_selected->m_overflow || !m_selected->m_visible)) m_selected = nullptr;
  m_laying = false;
  Invalidate();
}

// Asks the site's update handlers about one control and answers how much work follows: 0 nothing,
// 1 a repaint, 2 a new layout because the caption changed. The fields are written directly, since
// the setters would lay out or repaint for each change.
int CXTPCommandBar::UpdateControl(CXTPControl* control) {
  CWnd* site = GetSite();
  const XTPControlType type = control->m_type;
  if (site == nullptr || site->m_hWnd == 0 || control->m_id <= 0 ||
      (type != xtpControlButton && type != xtpControlSplitButtonPopup)) {
    return 0;
  }
  CCmdUI ui;
  ui.m_nID = static_cast<UINT>(control->m_id);
  ui.DoUpdate(site, TRUE);
  int changed = 0;
  // An unset value means the handlers said nothing about it, so the control keeps its present
  // state.
  if (ui.m_enabled.has_value() && *ui.m_enabled != control->m_enabled) {
    control->m_enabled = *ui.m_enabled;
    changed = 1;
  }
  // Every non-zero check value counts as checked, the indeterminate one included.
  if (ui.m_checked.has_value() && (*ui.m_checked != 0) != control->m_checked) {
    control->m_checked = *ui.m_checked != 0;
    changed = 1;
  }
  if (ui.m_text.has_value() && *ui.m_text != control->m_caption) {
    control->m_caption = *ui.m_text;
    changed = 2;
  }
  return changed;
}

bool CXTPCommandBar::UpdateCommandUI() {
  int changed = 0;
  // The largest answer decides for the whole bar, so many changed captions still cost one layout.
  for (const auto& control : m_controls) changed = std::max(changed, UpdateControl(control.get()));
  if (changed == 2) {
    RecalcLayout();
  } else if (changed == 1) {
    Invalidate();
  }
  return changed != 0;
}

void CXTPCommandBar::OnShowWindow(BOOL show, UINT status) {
  CControlBar::OnShowWindow(show, status);
  if (show) UpdateCommandUI();
}

void CXTPCommandBar::OnSize(UINT type, int cx, int cy) {
  CControlBar::OnSize(type, cx, cy);
  RecalcLayout();
}

// OnPaint fills the whole client area, so erasing first would just cause flicker.
BOOL CXTPCommandBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPCommandBar::OnPaint() {
  // What is drawn is what the handlers say now; a new caption needs a new layout first.
  int changed = 0;
  for (const auto& control : m_controls) changed = std::max(changed, UpdateControl(control.get()));
  if (changed == 2) RecalcLayout();
  // Created after the update step because RecalcLayout invalidates the bar: what is invalidated
  // before the paint begins is drawn in this pass and does not cause a second one.
  CPaintDC dc(this);
  CXTPPaintManager* theme = CXTPPaintManager::Instance();
  // Theme operations start with the bar item font selected.
  dc.SelectObject(theme->GetRegularFont());
  theme->FillCommandBarEntry(&dc, this);
  bool first = true;
  for (CXTPControl* control : LaidOutControls()) {
    if (!control->m_visible || control->m_overflow || control->m_rect.IsRectEmpty()) continue;
    if (control->m_beginGroup && !first) theme->DrawCommandBarSeparator(&dc, this, control, TRUE);
    first = false;
    theme->DrawControlToolBarParent(&dc, control, TRUE);
  }
  if (!m_expandRect.IsRectEmpty()) theme->DrawSpecialControl(&dc, xtpButtonExpandToolbar, nullptr, this, TRUE);
}

void CXTPCommandBar::SetSelected(CXTPControl* control) {
  // Mouse moves within one control end here and repaint nothing.
  if (control == m_selected) return;
  if (m_selected != nullptr) {
    m_selected->m_selected = false;
    InvalidateRect(&m_selected->m_rect);
  }
  m_selected = control;
  if (control != nullptr) {
    control->m_selected = true;
    InvalidateRect(&control->m_rect);
  }
}

void CXTPCommandBar::OnMouseMove(UINT flags, CPoint point) {
  SetSelected(HitTest(point));
  // Windows sends one leave message per request, so the request is renewed on every move; without
  // it the highlight would stay after the pointer has left.
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = m_hWnd;
  ::TrackMouseEvent(&track);
  CControlBar::OnMouseMove(flags, point);
}

void CXTPCommandBar::OnMouseLeave() {
  // While a button is held down the bar has the capture, and the pressed control keeps its
  // highlight even outside the bar.
  if (GetCapture() != this) SetSelected(nullptr);
  CControlBar::OnMouseLeave();
}

void CXTPCommandBar::OnLButtonDown(UINT flags, CPoint point) {
  // The chevron belongs to no control, so it is tested before the hit test.
  if (!m_expandRect.IsRectEmpty() && m_expandRect.PtInRect(point)) {
    ShowExpandMenu();
    return;
  }
  CXTPControl* control = HitTest(point);
  if (control == nullptr || !control->m_enabled) {
    CControlBar::OnLButtonDown(flags, point);
    return;
  }
  // The arrow is the rightmost strip of a split button, as wide as the theme draws it. Menus open
  // on the press, while plain buttons and the main part of a split button wait for the release.
  const bool arrow = control->m_type == xtpControlSplitButtonPopup &&
                     point.x >= control->m_rect.right - CXTPPaintManager::Instance()->m_nSplitArrowWidth;
  if (IsPopupKind(control->m_type) || arrow) {
    ExecuteControl(control, arrow);
    return;
  }
  m_pressed = control;
  control->m_pressed = true;
  InvalidateRect(&control->m_rect);
  // Without the capture a release outside the bar would not arrive here, and the button would stay
  // pressed.
  SetCapture();
}

void CXTPCommandBar::OnLButtonUp(UINT flags, CPoint point) {
  CXTPControl* pressed = m_pressed;
  // Cleared before the command runs, so that messages handled meanwhile do not find a button still
  // held.
  m_pressed = nullptr;
  if (GetCapture() == this) ::ReleaseCapture();
  if (pressed != nullptr) {
    pressed->m_pressed = false;
    InvalidateRect(&pressed->m_rect);
    // A release outside the control cancels the click. The command may change or destroy the bar,
    // so it runs last and nothing of the bar is used after it.
    if (pressed->m_rect.PtInRect(point)) ExecuteControl(pressed);
    return;
  }
  CControlBar::OnLButtonUp(flags, point);
}

void CXTPCommandBar::ExecuteControl(CXTPControl* control, bool arrowPart) {
  CWnd* site = GetSite();
  if (control == nullptr || site == nullptr || site->m_hWnd == 0 || !control->m_enabled) return;
  switch (control->m_type) {
    case xtpControlCaptionButton: {
      // The maximised MDI child's buttons when there is one; else the frame's own.
      CWnd* target = site;
      if (auto* mdi = dynamic_cast<CMDIFrameWnd*>(site); mdi != nullptr && mdi->MDIGetActive() != nullptr) {
        target = mdi->MDIGetActive();
      }
      UINT command = static_cast<UINT>(control->m_id);
      // On the frame itself the middle button toggles: it restores a maximised window and
      // maximises any other. For a maximised MDI child the command is sent as it is.
      if (target == site && (command == SC_RESTORE || command == SC_MAXIMIZE)) {
        command = site->IsZoomed() ? SC_RESTORE : SC_MAXIMIZE;
      }
      target->SendMessage(WM_SYSCOMMAND, command, 0);
      return;
    }
    case xtpControlPopup:
    case xtpControlButtonPopup: ShowControlMenu(control); return;
    case xtpControlSplitButtonPopup:
      if (arrowPart) {
        ShowControlMenu(control);
        return;
      }
      break;
    case xtpControlButton: break;
  }
  // A zero high word marks the command as coming from a menu. The id travels in the low word, so
  // it has to fit in 16 bits.
  site->SendMessage(WM_COMMAND, MAKEWPARAM(control->m_id, 0), 0);
}

void CXTPCommandBar::ShowControlMenu(CXTPControl* control) {
  CWnd* site = GetSite();
  // The bar holds just a handle, and the menu may have been destroyed since, so it is checked at
  // each use.
  if (control->m_menu == nullptr || !::IsMenu(control->m_menu) || site == nullptr) return;
  CPoint corner(control->m_rect.left, control->m_rect.bottom);
  ClientToScreen(&corner);
  // TrackPopupMenu runs its own message loop, in which the bar may be destroyed. The copy on the
  // stack can still be tested afterwards, when reading the member would no longer be valid.
  const HWND self = m_hWnd;
  control->m_pressed = true;
  InvalidateRect(&control->m_rect);
  const CPopupMenuLookScope look(CXTPPaintManager::Instance()->GetPopupMenuLook());
  ::TrackPopupMenu(control->m_menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, corner.x, corner.y, 0,
                   site->m_hWnd, nullptr);
  if (!::IsWindow(self)) return;
  control->m_pressed = false;
  InvalidateRect(&control->m_rect);
  // The pop-up had the pointer when it left the bar, so no leave came: the title under the
  // pointer now, if any, is the one highlighted.
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  CRect client;
  GetClientRect(&client);
  SetSelected(client.PtInRect(cursor) ? HitTest(cursor) : nullptr);
}

void CXTPCommandBar::ShowExpandMenu() {
  CWnd* site = GetSite();
  if (site == nullptr || m_expandRect.IsRectEmpty()) return;
  HMENU menu = ::CreatePopupMenu();
  for (const auto& control : m_controls) {
    if (!control->m_overflow || !control->m_visible) continue;
    // No separator is added before the first item, even if that control begins a group.
    if (control->m_beginGroup && ::GetMenuItemCount(menu) > 0) ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    const UINT state = (control->m_enabled ? 0 : MF_GRAYED) | (control->m_checked ? MF_CHECKED : 0);
    // Pop-up controls become sub-menus built from copies, because destroying the temporary menu
    // below destroys its sub-menus as well. A split button is listed by its command.
    if (IsPopupKind(control->m_type) && control->m_menu != nullptr && ::IsMenu(control->m_menu)) {
      ::AppendMenu(menu, state | MF_POPUP, reinterpret_cast<UINT_PTR>(CopyMenu(control->m_menu)),
                   control->m_caption.c_str());
    } else {
      ::AppendMenu(menu, state, static_cast<UINT_PTR>(control->m_id), control->m_caption.c_str());
    }
  }
  CPoint corner(m_expandRect.left, m_expandRect.bottom);
  ClientToScreen(&corner);
  const CPopupMenuLookScope look(CXTPPaintManager::Instance()->GetPopupMenuLook());
  ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, corner.x, corner.y, 0, site->m_hWnd,
                   nullptr);
  ::DestroyMenu(menu);
}

// ---------------------------------------------------------------- CXTPMenuBar

IMPLEMENT_DYNCREATE(CXTPMenuBar, CWnd)

BOOL CXTPMenuBar::LoadMenu(HMENU menu) {
  // A dead handle is refused and leaves the bar as it was; null is accepted and empties the bar.
  if (menu != nullptr && !::IsMenu(menu)) return FALSE;
  m_menu = menu;
  m_laying = true;  // one layout at the end
  RemoveAllControls();
  const int count = menu != nullptr ? ::GetMenuItemCount(menu) : 0;
  for (int i = 0; i < count; ++i) {
    char16_t text[256] = {};
    ::GetMenuString(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    // A pop-up's state carries its item count in the high byte, which may hold the
    // separator bit: the pop-up flag decides first.
    if ((state & MF_POPUP) == 0 && (state & MF_SEPARATOR) != 0) continue;
    if ((state & MF_POPUP) != 0) {
      CXTPControl* control = AddControl(xtpControlPopup, 0, text);
      // The sub-menu still belongs to the loaded menu, which has to stay alive for as long as its
      // titles should open.
      control->m_menu = ::GetSubMenu(menu, i);
    } else {
      CXTPControl* control = AddControl(xtpControlButton, static_cast<int>(::GetMenuItemID(menu, i)), text);
      control->m_style = xtpButtonCaption;
    }
  }
  // Must be reset before the call below, which would otherwise return at once.
  m_laying = false;
  RecalcLayout();
  return TRUE;
}

void CXTPMenuBar::SetCaptionButtons(bool show) {
  m_captionButtons = show;
  // The buttons are made once and kept when hidden; AppendSystemControls decides whether they take
  // part in the layout.
  if (show && m_systemControls.empty()) {
    for (UINT id : {SC_MINIMIZE, SC_RESTORE, SC_CLOSE}) {
      auto control = std::make_unique<CXTPControl>(xtpControlCaptionButton, static_cast<int>(id));
      // The glyph each shows in the Marlett font.
      control->SetCaption(id == SC_MINIMIZE ? u"0" : id == SC_RESTORE ? u"2" : u"r");
      // Set after the caption, so that SetCaption finds no parent and starts no layout for a
      // half-built control.
      control->m_parent = this;
      m_systemControls.push_back(std::move(control));
    }
  }
  RecalcLayout();
}

void CXTPMenuBar::AppendSystemControls(std::vector<CXTPControl*>& controls) const {
  if (!m_captionButtons) return;
  for (const auto& control : m_systemControls) controls.push_back(control.get());
}

// ---------------------------------------------------------------- CXTPCommandBars

CXTPCommandBars::CXTPCommandBars(CWnd* site) : m_site(site) {}

CXTPCommandBars::~CXTPCommandBars() {
  // The bars are the frame's children: they go before the images they draw.
  m_menuBar = nullptr;
  m_bars.clear();
}

bool CXTPCommandBars::CreateBar(CXTPCommandBar* bar, const char16_t* name) {
  if (m_site == nullptr || m_site->m_hWnd == 0) return false;
  // Set before the window is created, so that GetSite already works for messages that arrive
  // during creation.
  bar->m_commandBars = this;
  bar->SetTitle(name);
  // Ids follow the number of bars already stored: the first gets 0xE81B, the second 0xE81C.
  // Callers store a bar only after it was created, so a failed attempt uses up no id.
  const UINT id = kFirstBarId + static_cast<UINT>(m_bars.size());
  return bar->CreateEx(0, nullptr, name, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0), m_site, id) != FALSE;
}

CXTPMenuBar* CXTPCommandBars::SetMenu(const char16_t* name, HMENU menu) {
  // There is one menu bar: later calls just load the new menu into it and ignore the name.
  if (m_menuBar != nullptr) {
    m_menuBar->LoadMenu(menu);
    return m_menuBar;
  }
  std::unique_ptr<CXTPMenuBar> bar;
  if (m_menuBarClass != nullptr) {
    CCmdTarget* made = m_menuBarClass->CreateObject();
    // A class that does not produce a CXTPMenuBar has its object deleted, and the standard bar is
    // used in its place.
    bar.reset(dynamic_cast<CXTPMenuBar*>(made));
    if (!bar) delete made;
  }
  if (!bar) bar = std::make_unique<CXTPMenuBar>();
  if (!CreateBar(bar.get(), name)) return nullptr;
  bar->LoadMenu(menu);
  m_menuBar = bar.get();
  m_bars.push_back(std::move(bar));
  return m_menuBar;
}

CXTPToolBar* CXTPCommandBars::Add(const char16_t* name, XTPBarPosition) {
  auto bar = std::make_unique<CXTPToolBar>();
  if (!CreateBar(bar.get(), name)) return nullptr;
  CXTPToolBar* added = bar.get();
  m_bars.push_back(std::move(bar));
  return added;
}

CXTPCommandBar* CXTPCommandBars::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_bars[index].get() : nullptr;
}

void CXTPCommandBars::UpdateCommandBars() {
  // Unlike the idle refresh, this updates hidden bars too.
  for (const auto& bar : m_bars) bar->UpdateCommandUI();
}

void CXTPCommandBars::RecalcFrameLayout(CWnd* client) {
  if (m_site != nullptr && m_site->m_hWnd != 0) RepositionControlBars(*m_site, client);
}
