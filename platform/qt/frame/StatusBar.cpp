// The status bar: panes, their layout, their windows, drawing and tips.
#include "platform/qt/frame/StatusBar.h"

#include <algorithm>


namespace {

// RecalcLayout ends the panes this far from the right edge and OnPaint draws the gripper in the
// same strip, so both must use one value.
constexpr int kGripperWidth = 16;
constexpr int kIconSize = 16;
constexpr int kPadding = 4;  // around a pane's content when its width follows the content

COLORREF Or(COLORREF color, COLORREF fallback) { return color == CLR_DEFAULT ? fallback : color; }

}  // namespace

// Clears `text` first, so a missing or empty resource answers false with an empty string. A
// resource holding only line breaks answers true, also with an empty string.
bool LoadStringResource(UINT id, CXStringT& text) {
  const std::vector<uint8_t> bytes = LoadResourceBytes(id, "STRING");
  text.clear();
  if (bytes.empty()) return false;
  text = FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // A file ends in a line break that is no part of the text.
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
  return true;
}

// ---------------------------------------------------------------- CXTPStatusBarPane

int CXTPStatusBarPane::GetIndex() const { return m_bar != nullptr ? m_bar->CommandToIndex(m_id) : -1; }

// Null counts as empty, and an unchanged text returns before any repaint. A new layout is asked
// for only when the width is 0, because then the pane may be sized by its content.
void CXTPStatusBarPane::SetText(const char16_t* text) {
  const CXStringT next = text != nullptr ? text : u"";
  if (next == m_text) return;
  m_text = next;
  if (m_bar != nullptr) m_bar->PaneChanged(*this, m_width == 0);
}

// A negative width becomes 0. For a fixed pane 0 means the width follows text and icon; for a
// stretch pane it means there is no minimum.
void CXTPStatusBarPane::SetWidth(int width) {
  m_width = std::max(0, width);
  if (m_bar != nullptr) m_bar->PaneChanged(*this, true);
}

void CXTPStatusBarPane::SetStyle(UINT style) {
  m_style = style;
  if (m_bar != nullptr) m_bar->PaneChanged(*this, true);
}

void CXTPStatusBarPane::SetVisible(bool visible) {
  if (m_visible == visible) return;
  m_visible = visible;
  if (m_bar != nullptr) m_bar->PaneChanged(*this, true);
}

void CXTPStatusBarPane::SetTextColor(COLORREF color) {
  m_textColor = color;
  if (m_bar != nullptr) m_bar->PaneChanged(*this, false);
}

// Colours do not move anything, so this asks for a repaint of the pane's rectangle and no layout.
void CXTPStatusBarPane::SetBackgroundColor(COLORREF color) {
  m_backColor = color;
  if (m_bar != nullptr) m_bar->PaneChanged(*this, false);
}

void CXTPStatusBarPane::SetIconIndex(UINT id) {
  m_iconId = id;
  if (m_bar != nullptr) m_bar->PaneChanged(*this, m_width == 0);
}

void CXTPStatusBarPane::SetTooltip(const char16_t* tip) {
  m_tooltip = tip != nullptr ? tip : u"";
  if (m_bar != nullptr) m_bar->UpdateTooltips();
}

// ---------------------------------------------------------------- CXTPStatusBar

CXTPStatusBar::CXTPStatusBar() = default;

// The window goes first, while the object is still a CXTPStatusBar and its own overrides can still
// run. RemoveAll then clears the panes, which also covers a bar that never had a window.
CXTPStatusBar::~CXTPStatusBar() {
  if (m_hWnd != 0) DestroyWindow();
  RemoveAll();
}

// The window starts with an empty rectangle, and OnSize lays the panes out once it gets a real
// size. WS_CLIPCHILDREN keeps the bar's painting from covering the controls placed in panes.
BOOL CXTPStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  if (parent == nullptr) return FALSE;
  return CreateEx(0, nullptr, u"", style | WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), parent, id);
}

int CXTPStatusBar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CControlBar::OnCreate(createStruct) == -1) return -1;
  SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))), FALSE);
  // UpdateTooltips does nothing until this window exists; tips set on panes earlier are registered
  // by the next layout.
  m_tooltip.Create(this);
  return 0;
}

void CXTPStatusBar::OnDestroy() {
  // The pane windows are children and go with the bar; only the objects are ours.
  for (auto& pane : m_panes) DropControl(*pane);
  if (m_tooltip.m_hWnd != 0) m_tooltip.DestroyWindow();
  CControlBar::OnDestroy();
}

// Replaces the whole set: existing panes, and the controls they were to delete, are gone
// afterwards. A null array with a positive count is refused before anything is removed, while a
// count of 0 just empties the bar. Skipped repeats do not change the TRUE answer, so the pane
// count may be lower than `count`.
BOOL CXTPStatusBar::SetIndicators(const UINT* ids, int count) {
  if (count > 0 && ids == nullptr) return FALSE;
  RemoveAll();
  for (int i = 0; i < count; ++i) {
    // Unnamed panes may repeat; named ones may not.
    if (ids[i] != ID_SEPARATOR && CommandToIndex(ids[i]) >= 0) continue;
    auto pane = std::make_unique<CXTPStatusBarPane>();
    pane->m_bar = this;
    pane->m_id = ids[i];
    if (ids[i] != ID_SEPARATOR) LoadStringResource(ids[i], pane->m_text);
    pane->m_caption = pane->m_text;
    m_panes.push_back(std::move(pane));
  }
  RecalcLayout();
  return TRUE;
}

// Answers null for a named id that is already present; an index outside 0 to the pane count
// appends. The bar owns the returned pane, and the pointer stays good while other panes come and
// go, because the vector holds pointers to the panes rather than the panes themselves.
CXTPStatusBarPane* CXTPStatusBar::AddIndicator(UINT id, int index) {
  if (id != ID_SEPARATOR && CommandToIndex(id) >= 0) return nullptr;
  auto pane = std::make_unique<CXTPStatusBarPane>();
  pane->m_bar = this;
  pane->m_id = id;
  if (id != ID_SEPARATOR) LoadStringResource(id, pane->m_text);
  pane->m_caption = pane->m_text;
  // Taken before the move below, which leaves `pane` empty.
  CXTPStatusBarPane* added = pane.get();
  if (index < 0 || index > GetPaneCount()) index = GetPaneCount();
  m_panes.insert(m_panes.begin() + index, std::move(pane));
  RecalcLayout();
  return added;
}

BOOL CXTPStatusBar::RemoveIndicator(UINT id) {
  const int index = CommandToIndex(id);
  if (index < 0) return FALSE;
  // The control is reached only through its pane here, so it must be let go before the pane is
  // erased.
  DropControl(*m_panes[index]);
  m_panes.erase(m_panes.begin() + index);
  RecalcLayout();
  return TRUE;
}

void CXTPStatusBar::RemoveAll() {
  for (auto& pane : m_panes) DropControl(*pane);
  m_panes.clear();
  if (m_hWnd != 0) RecalcLayout();
}

// The pane forgets its control before the window is destroyed, so a layout that runs during the
// destruction cannot touch it. A control added without autoDelete is only forgotten: its window
// and object remain the caller's.
void CXTPStatusBar::DropControl(CXTPStatusBarPane& pane) {
  CWnd* control = pane.m_control;
  pane.m_control = nullptr;
  if (control != nullptr && pane.m_deleteControl) {
    if (control->m_hWnd != 0) control->DestroyWindow();
    delete control;
  }
  pane.m_deleteControl = false;
}

// Finds the first match. Unnamed panes share ID_SEPARATOR, so a lookup by that id reaches only the
// first of them; the others need their index.
int CXTPStatusBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetPaneCount(); ++i) {
    if (m_panes[i]->m_id == id) return i;
  }
  return -1;
}

UINT CXTPStatusBar::GetItemID(int index) const {
  const CXTPStatusBarPane* pane = GetPane(index);
  return pane != nullptr ? pane->m_id : 0;
}

CXTPStatusBarPane* CXTPStatusBar::GetPane(int index) const {
  return index >= 0 && index < GetPaneCount() ? m_panes[index].get() : nullptr;
}

CXTPStatusBarPane* CXTPStatusBar::FindPane(UINT id) const { return GetPane(CommandToIndex(id)); }

// The width is the one that was set, not the one laid out: 0 means no width was set. GetItemRect
// gives the actual extent.
void CXTPStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
  const CXTPStatusBarPane* pane = GetPane(index);
  id = pane != nullptr ? pane->m_id : 0;
  style = pane != nullptr ? pane->m_style : 0;
  width = pane != nullptr ? pane->m_width : 0;
}

// Writes the fields directly so that one layout serves all three changes. The pane's text and
// caption stay as they were, even when the id changes.
void CXTPStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  CXTPStatusBarPane* pane = GetPane(index);
  if (pane == nullptr) return;
  pane->m_id = id;
  pane->m_style = style;
  pane->m_width = std::max(0, width);
  RecalcLayout();
}

UINT CXTPStatusBar::GetPaneStyle(int index) const {
  const CXTPStatusBarPane* pane = GetPane(index);
  return pane != nullptr ? pane->m_style : 0;
}

void CXTPStatusBar::SetPaneStyle(int index, UINT style) {
  if (CXTPStatusBarPane* pane = GetPane(index)) pane->SetStyle(style);
}

void CXTPStatusBar::SetPaneWidth(int index, int width) {
  if (CXTPStatusBarPane* pane = GetPane(index)) pane->SetWidth(width);
}

CXStringT CXTPStatusBar::GetPaneText(int index) const {
  const CXTPStatusBarPane* pane = GetPane(index);
  return pane != nullptr ? pane->m_text : CXStringT();
}

// SetText only marks the area for painting; with `update` the bar paints before this returns. The
// answer is TRUE even if the text was already the same.
BOOL CXTPStatusBar::SetPaneText(int index, const char16_t* text, BOOL update) {
  CXTPStatusBarPane* pane = GetPane(index);
  if (pane == nullptr) return FALSE;
  pane->SetText(text);
  if (update && m_hWnd != 0) UpdateWindow();
  return TRUE;
}

BOOL CXTPStatusBar::GetItemRect(int index, LPRECT rect) const {
  const CXTPStatusBarPane* pane = GetPane(index);
  if (pane == nullptr || rect == nullptr) return FALSE;
  *rect = pane->m_rect;
  return TRUE;
}

// Hidden panes cannot be hit, and `rect` is left untouched on a miss. The top two pixels of the
// bar belong to no pane, since the layout starts below them.
CXTPStatusBarPane* CXTPStatusBar::HitTest(CPoint point, CRect* rect) const {
  for (const auto& pane : m_panes) {
    if (pane->m_visible && pane->m_rect.PtInRect(point)) {
      if (rect != nullptr) *rect = pane->m_rect;
      return pane.get();
    }
  }
  return nullptr;
}

// Giving a pane the control it already has only changes the autoDelete choice; a different control
// replaces the old one through DropControl. The layout moves the control in the bar's client
// coordinates, so its window should be a child of the bar.
BOOL CXTPStatusBar::AddControl(CWnd* control, UINT id, BOOL autoDelete) {
  CXTPStatusBarPane* pane = FindPane(id);
  if (pane == nullptr || control == nullptr) return FALSE;
  if (pane->m_control != control) DropControl(*pane);
  pane->m_control = control;
  pane->m_deleteControl = autoDelete != FALSE;
  RecalcLayout();
  return TRUE;
}

void CXTPStatusBar::SetDrawGripper(bool draw) {
  m_drawGripper = draw;
  RecalcLayout();
}

bool CXTPStatusBar::IsGripperVisible() const {
  if (m_hWnd == 0 || !m_drawGripper || (GetStyle() & SBARS_SIZEGRIP) == 0) return false;
  const CWnd* frame = GetParent();
  return frame != nullptr && (frame->GetStyle() & WS_THICKFRAME) != 0 && !frame->IsZoomed();
}

// Must agree with the insets in DrawPane. A 40 pixel text with an icon gives 40 + 8 + 18 = 66;
// drawing takes off 2 for the border, 6 for padding and 18 for the icon, which leaves the text its
// 40. An icon id without an image adds nothing.
int CXTPStatusBar::ContentWidth(const CXTPStatusBarPane& pane) {
  int width = CalcPaneWidth(pane.m_text);
  if (pane.m_iconId != 0 && m_images.GetIcon(pane.m_iconId) != nullptr) width += kIconSize + 2;
  return width;
}

int CXTPStatusBar::CalcPaneWidth(const CXStringT& text) {
  int width = 0;
  if (!text.empty() && m_hWnd != 0) {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(GetFont());
    width += dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx;
    dc.SelectObject(old);
  }
  return width + kPadding * 2;
}

// Room for the taller of text and icon: a text height of 13 gives max(21, 22) = 22, one of 16
// gives 24. Without a window a text height of 12 is assumed.
CSize CXTPStatusBar::CalcFixedLayout(int length) {
  int textHeight = 12;
  if (m_hWnd != 0) {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(GetFont());
    textHeight = dc.GetTextExtent(u"Ag", 2).cy;
    dc.SelectObject(old);
  }
  return CSize(length, std::max(textHeight + 8, kIconSize + 6));
}

void CXTPStatusBar::RecalcLayout() {
  // Moving or showing a control can lead back here; `m_laying` makes such a nested call return at
  // once instead of laying out half-updated panes.
  if (m_hWnd == 0 || m_laying) return;
  m_laying = true;
  CRect client;
  GetClientRect(&client);
  const int right = client.right - (IsGripperVisible() ? kGripperWidth : 0);
  // Fixed widths first; stretch panes share what is left.
  int fixed = 0;
  int stretchCount = 0;
  std::vector<int> widths(m_panes.size(), 0);
  for (size_t i = 0; i < m_panes.size(); ++i) {
    const CXTPStatusBarPane& pane = *m_panes[i];
    if (!pane.m_visible) continue;
    if ((pane.m_style & SBPS_STRETCH) != 0) {
      ++stretchCount;
      continue;
    }
    widths[i] = pane.m_width > 0 ? pane.m_width : ContentWidth(pane);
    fixed += widths[i];
  }
  int spare = std::max(0, right - client.left - fixed);
  for (size_t i = 0; i < m_panes.size() && stretchCount > 0; ++i) {
    const CXTPStatusBarPane& pane = *m_panes[i];
    if (!pane.m_visible || (pane.m_style & SBPS_STRETCH) == 0) continue;
    // Dividing what is left by the panes still waiting hands out the rounding remainder too: 100
    // pixels over three panes become 33, 33 and 34.
    const int share = spare / stretchCount--;
    widths[i] = std::max(share, pane.m_width);
    spare -= share;
  }
  int x = client.left;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    CXTPStatusBarPane& pane = *m_panes[i];
    // A hidden pane has width 0 and an empty rectangle, so the next pane takes its place and
    // HitTest, painting and tips pass it over.
    pane.m_rect = pane.m_visible ? CRect(x, client.top + 2, x + widths[i], client.bottom) : CRect();
    x += widths[i];
    CWnd* control = pane.m_control;
    if (control == nullptr || control->m_hWnd == 0) continue;
    if (!pane.m_visible) {
      control->ShowWindow(SW_HIDE);
      continue;
    }
    CRect inside = pane.m_rect;
    if ((pane.m_style & SBPS_NOBORDERS) == 0) inside.DeflateRect(1, 1);
    control->MoveWindow(&inside);
    // Tests the control's own style bit, which stays set while the bar itself is hidden. SW_SHOWNA
    // shows the control without activating it.
    if ((control->GetStyle() & WS_VISIBLE) == 0) control->ShowWindow(SW_SHOWNA);
  }
  m_laying = false;
  // Comes after the loop because the tips are registered with the new pane rectangles.
  UpdateTooltips();
  Invalidate();
}

void CXTPStatusBar::PaneChanged(const CXTPStatusBarPane& pane, bool layout) {
  if (m_hWnd == 0) return;
  if (layout) {
    RecalcLayout();
  } else {
    InvalidateRect(&pane.m_rect);
  }
}

void CXTPStatusBar::UpdateTooltips() {
  if (m_tooltip.m_hWnd == 0) return;
  for (size_t i = 0; i < m_panes.size(); ++i) m_tooltip.DelTool(this, i + 1);
  for (size_t i = 0; i < m_panes.size(); ++i) {
    const CXTPStatusBarPane& pane = *m_panes[i];
    // Tools are numbered from 1, the pane index plus one. Panes that are hidden, have no tip or
    // have no area get no tool.
    if (pane.m_visible && !pane.m_tooltip.empty() && !pane.m_rect.IsRectEmpty()) {
      m_tooltip.AddTool(this, pane.m_tooltip.c_str(), &pane.m_rect, i + 1);
    }
  }
}

LRESULT CXTPStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The tooltip only learns of the mouse through these relayed messages; the message still goes on
  // to the base class below.
  if (m_tooltip.m_hWnd != 0 && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    MSG msg{};
    msg.hwnd = m_hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    m_tooltip.RelayEvent(&msg);
  }
  if (message == WM_SETFONT) {
    // Pane widths that follow their texts change with the font.
    const LRESULT result = CControlBar::WindowProc(message, wParam, lParam);
    // Runs after the base class has handled the message, so the panes are measured with the new
    // font.
    RecalcLayout();
    return result;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}

void CXTPStatusBar::OnSize(UINT type, int cx, int cy) {
  CControlBar::OnSize(type, cx, cy);
  RecalcLayout();
}

// OnPaint fills the whole client area itself, so erasing first would only add flicker.
BOOL CXTPStatusBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPStatusBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, ::GetSysColor(COLOR_3DFACE));
  CFont* old = dc.SelectObject(GetFont());
  for (const auto& pane : m_panes) {
    if (pane->m_visible && !pane->m_rect.IsRectEmpty()) DrawPane(&dc, *pane, pane->m_rect);
  }
  if (IsGripperVisible()) DrawGripper(&dc, CRect(client.right - kGripperWidth, client.top, client.right, client.bottom));
  dc.SelectObject(old);
}

void CXTPStatusBar::DrawPane(CDC* dc, const CXTPStatusBarPane& pane, const CRect& rect) {
  DrawPane(dc, pane, rect, {pane.m_text});
}

// `forms` holds alternative texts in order of preference, longest first. The first that fits is
// drawn, otherwise the last one, cut with an ellipsis. With widths 120, 80 and 40, a space of 90
// takes the second and a space of 30 the shortened third.
void CXTPStatusBar::DrawPane(CDC* dc, const CXTPStatusBarPane& pane, const CRect& rect,
                             const std::vector<CXStringT>& forms) {
  CRect inside = rect;
  if (pane.m_backColor != CLR_DEFAULT) dc->FillSolidRect(&inside, pane.m_backColor);
  if ((pane.m_style & SBPS_NOBORDERS) == 0) {
    const bool out = (pane.m_style & SBPS_POPOUT) != 0;
    const COLORREF light = ::GetSysColor(COLOR_3DHIGHLIGHT);
    const COLORREF dark = ::GetSysColor(COLOR_3DSHADOW);
    // The first colour is for the top and left edges, the second for the bottom and right. Dark
    // first makes the pane look sunken; SBPS_POPOUT swaps them so that it looks raised.
    dc->Draw3dRect(&inside, out ? light : dark, out ? dark : light);
    inside.DeflateRect(1, 1);
  }
  inside.DeflateRect(kPadding - 1, 0);
  if (pane.m_iconId != 0) {
    if (HICON icon = m_images.GetIcon(pane.m_iconId)) {
      ::DrawIconEx(dc->GetSafeHdc(), inside.left, inside.top + (inside.Height() - kIconSize) / 2, icon, kIconSize,
                   kIconSize, 0, nullptr, DI_NORMAL);
      inside.left += kIconSize + 2;
    }
  }
  // Background, border and icon are already drawn by now, so a disabled pane loses only its text.
  // An empty first form also means no text, whatever the later forms hold.
  if ((pane.m_style & SBPS_DISABLED) != 0 || forms.empty() || forms.front().empty()) return;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(Or(pane.m_textColor, ::GetSysColor(COLOR_BTNTEXT)));
  const CXStringT* text = &forms.back();
  for (const CXStringT& form : forms) {
    if (dc->GetTextExtent(form).cx <= inside.Width()) {
      text = &form;
      break;
    }
  }
  // DT_NOPREFIX keeps an ampersand in the text as a plain character instead of an underline mark.
  dc->DrawText(*text, &inside, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CXTPStatusBar::DrawGripper(CDC* dc, const CRect& rect) {
  // Three rows of dots falling to the bottom-right corner.
  const COLORREF dark = ::GetSysColor(COLOR_3DSHADOW);
  const COLORREF light = ::GetSysColor(COLOR_3DHIGHLIGHT);
  for (int row = 0; row < 3; ++row) {
    // Starting at `row` drops one dot from the left in each higher row: three at the bottom, then
    // two, then one at the right edge. Columns lie 12, 8 and 4 pixels from the right.
    for (int col = row; col < 3; ++col) {
      const int x = rect.right - 4 - (2 - col) * 4;
      const int y = rect.bottom - 4 - row * 4;
      dc->FillSolidRect(x, y, 2, 2, dark);
      dc->FillSolidRect(x + 1, y + 1, 1, 1, light);
    }
  }
}
