/*
 * Places two rows of buttons on a host window, one growing from the left and one packed against
 * the right. The left pass hides the buttons that do not fit and rebuilds a pop-up menu from them
 * for the more button; the right pass has no such limit. Nothing here lays out on its own when a
 * button is added: the positions come from the helper's edge fields, which must be set before a
 * layout is run, as the bar's size handler does. Commands travel the other way, from the button
 * through the bar to its parent and then to the bar's own hook.
 */
#include "app/widgets/IntelligenceBar.h"

#include "platform/core/Messages.h"

namespace {

// A set may hold null entries and buttons whose window was never made or is already gone. The
// layouts and the width sum skip them, so such an entry takes no room and no spacing.
bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

int ClientWidth(const CWnd& wnd) {
  CRect rect;
  wnd.GetClientRect(&rect);
  return rect.Width();
}

int ClientHeight(const CWnd& wnd) {
  CRect rect;
  wnd.GetClientRect(&rect);
  return rect.Height();
}

}  // namespace

// ---------------------------------------------------------------- CIntelligenceBarHelper

CIntelligenceBarHelper::CIntelligenceBarHelper(CWnd* host)
    : m_pHost(host),
      m_spLeftButtons(std::make_shared<CStockButtonSet>()),
      m_spRightButtons(std::make_shared<CStockButtonSet>()) {}

// Drops this helper's hold only. A set that someone else still shares keeps its buttons and their
// windows.
CIntelligenceBarHelper::~CIntelligenceBarHelper() {
  m_overflowMenu.DestroyMenu();
  m_spMoreButton.reset();
  m_spLeftButtons.reset();
  m_spRightButtons.reset();
}

// Puts a new set in place instead of emptying the old one, so a caller holding its own shared
// pointer keeps the old buttons. Raw pointers from AddButton are valid only while the old set
// lives.
void CIntelligenceBarHelper::ClearButtons() { m_spLeftButtons = std::make_shared<CStockButtonSet>(); }

void CIntelligenceBarHelper::ClearRightButtons() { m_spRightButtons = std::make_shared<CStockButtonSet>(); }

std::unique_ptr<CStock_Flat_RegularFrame_Button> CIntelligenceBarHelper::CreateButton(UINT id,
                                                                                       const CXStringT& caption,
                                                                                       const CXStringT& fontFace,
                                                                                       CSize fontSize) {
  auto button = std::make_unique<CStock_Flat_RegularFrame_Button>();
  button->Create(caption, m_pHost, id);
  button->SetButtonFont(fontFace.c_str(), false, fontSize.cx, fontSize.cy);
  button->SetToggleOnClick(false);
  return button;
}

std::unique_ptr<CStockRegular_3d_Gradient_Button> CIntelligenceBarHelper::CreateGradientButton(
    UINT id, const CXStringT& caption, const CXStringT& fontFace, CSize fontSize) {
  auto button = std::make_unique<CStockRegular_3d_Gradient_Button>();
  InitGradientButton(*button, id, caption, fontFace, fontSize);
  return button;
}

void CIntelligenceBarHelper::InitGradientButton(CStockRegular_3d_Gradient_Button& button, UINT id,
                                                const CXStringT& caption, const CXStringT& fontFace, CSize fontSize) {
  // Read as a COLORREF, with red in the low byte, this is red 0x31, green 0x41, blue 0x5B: a dark
  // blue that gets darker towards the bottom.
  button.m_crGradientTop = 0x5B4131;
  button.m_crGradientBottom = 0x36231B;
  button.Create(caption, m_pHost, id);
  button.SetButtonFont(fontFace.c_str(), false, fontSize.cx, fontSize.cy);
  button.SetToggleOnClick(true);
}

// Replaces any earlier more button. The pointer returned is borrowed; m_spMoreButton holds the
// button.
CStockButtonBase* CIntelligenceBarHelper::SetMoreButton(UINT id, const CXStringT& caption, const CXStringT& fontFace,
                                                        CSize fontSize) {
  std::shared_ptr<CStockRegular_3d_Gradient_Button> more = CreateGradientButton(id, caption, fontFace, fontSize);
  // The size is fixed because the left layout reserves exactly m_nMoreWidth; a button sized by its
  // caption could run past the limit.
  more->m_bAutoWidth = false;
  more->m_bAutoHeight = false;
  more->m_nWidth = m_nMoreWidth;
  more->m_nHeight = m_nMoreHeight;
  more->m_bTrackMouseHover = true;
  more->m_bTrackMouseLeave = true;
  // Shown only when a layout finds buttons that do not fit.
  if (more->m_hWnd != 0) more->ShowWindow(SW_HIDE);
  m_spMoreButton = more;
  return more.get();
}

CStock_Flat_RegularFrame_Button* CIntelligenceBarHelper::AddTo(const CStockButtonSetPtr& set, UINT id,
                                                               const CXStringT& caption, const CXStringT& fontFace,
                                                               CSize fontSize) {
  if (!set) return nullptr;
  std::unique_ptr<CStock_Flat_RegularFrame_Button> button = CreateButton(id, caption, fontFace, fontSize);
  CStock_Flat_RegularFrame_Button* raw = button.get();
  // The set takes over the button here, which is why the raw pointer is fetched before release()
  // empties the unique_ptr.
  set->push_back(button.release());
  return raw;
}

CStock_Flat_RegularFrame_Button* CIntelligenceBarHelper::AddButton(UINT id, const CXStringT& caption,
                                                                   const CXStringT& fontFace, CSize fontSize) {
  return AddTo(m_spLeftButtons, id, caption, fontFace, fontSize);
}

CStock_Flat_RegularFrame_Button* CIntelligenceBarHelper::AddRightButton(UINT id, const CXStringT& caption,
                                                                        const CXStringT& fontFace, CSize fontSize) {
  return AddTo(m_spRightButtons, id, caption, fontFace, fontSize);
}

CStockButtonBase* CIntelligenceBarHelper::FindButton(UINT id) const {
  // The more button is in neither set, so its id is not found here.
  for (const CStockButtonSetPtr& set : {m_spLeftButtons, m_spRightButtons}) {
    if (!set) continue;
    for (CStockButtonBase* button : *set) {
      if (button != nullptr && static_cast<UINT>(button->GetDlgCtrlID()) == id) return button;
    }
  }
  return nullptr;
}

// One pass gives every live button its place, hidden ones included. With left edge 2, width 80,
// spacing 0, more width 20 and limit 200, the buttons end at 82, 162 and 242. The first two fit
// (162 + 20 = 182), the third does not (262), so it is hidden and the more button goes to x 162.
void CIntelligenceBarHelper::LayoutLeftToRight() {
  if (!m_spLeftButtons || m_spLeftButtons->empty() || m_pHost == nullptr) return;
  CRect host;
  m_pHost->GetClientRect(&host);
  // Zero is a real limit; only a negative value means the host's edge.
  const int limit = m_nLeftLimit >= 0 ? m_nLeftLimit : host.right;

  int x = m_nLeftX;
  int previousRight = m_nLeftX;
  size_t overflow = m_spLeftButtons->size();  // index of the first button that does not fit
  int moreX = m_nLeftX;
  for (size_t i = 0; i < m_spLeftButtons->size(); ++i) {
    CStockButtonBase* button = (*m_spLeftButtons)[i];
    if (!Live(button)) continue;
    const int width = button->m_bAutoWidth ? ClientWidth(*button) : m_nLeftButtonWidth;
    const int height = button->m_bAutoHeight ? ClientHeight(*button) : m_nLeftButtonHeight;
    button->SetWindowPos(nullptr, x, m_nTop, width, height, SWP_NOZORDER);
    const int right = x + width;
    // Room for the more button is kept after every button.
    const bool fits = right + m_nMoreWidth <= limit;
    button->ShowWindow(fits ? SW_SHOW : SW_HIDE);
    // Only the first misfit is noted. While widths and spacing are not negative, every later
    // button ends further right and misfits too, so the menu can simply take everything from this
    // index on.
    if (!fits && overflow == m_spLeftButtons->size()) {
      overflow = i;
      moreX = previousRight;
    }
    // Kept without the spacing, so the more button touches the last button shown.
    previousRight = right;
    x = right + m_nLeftSpacing;
  }

  CStockButtonBase* more = m_spMoreButton.get();
  if (!Live(more)) return;
  // Shown on any overflow, also when the first button already overflows at x 0: a hidden
  // more button would leave the hidden buttons out of reach.
  if (overflow == m_spLeftButtons->size()) {
    more->ShowWindow(SW_HIDE);
    return;
  }
  // Rebuilt on each overflowing layout; appending to the old menu would repeat its entries.
  m_overflowMenu.DestroyMenu();
  m_overflowMenu.CreatePopupMenu();
  for (size_t i = overflow; i < m_spLeftButtons->size(); ++i) {
    CStockButtonBase* button = (*m_spLeftButtons)[i];
    if (!Live(button)) continue;
    // A button with a menu of its own becomes a submenu, so its own control id is not offered as
    // an entry.
    if (button->m_bHasMenu) {
      m_overflowMenu.AppendSubMenuCopy(button->m_strCaption, button->m_menu);
    } else {
      // The enabled state is read at layout time. A button enabled or disabled later shows that in
      // the menu only after another layout.
      const UINT state = button->IsWindowEnabled() ? MF_STRING : MF_STRING | MF_GRAYED;
      m_overflowMenu.AppendMenu(state, static_cast<UINT>(button->GetDlgCtrlID()), button->m_strCaption.c_str());
    }
  }
  more->AttachMenuCopy(m_overflowMenu, false);
  more->SetWindowPos(nullptr, moreX, m_nTop, m_nMoreWidth, m_nMoreHeight, SWP_NOZORDER);
  more->ShowWindow(SW_SHOW);
}

// The last button of the set ends up rightmost. With right edge 298 and two buttons of 80, the
// last takes 218 to 298 and the first 138 to 218. The left set is not looked at: m_nLeftLimit is
// what keeps the two apart.
void CIntelligenceBarHelper::LayoutRightToLeft() {
  if (!m_spRightButtons || m_spRightButtons->empty()) return;
  int x = m_nRightX;
  // The test comes before the decrement, so the unsigned index handles 0 and stops without
  // wrapping.
  for (size_t i = m_spRightButtons->size(); i-- > 0;) {
    CStockButtonBase* button = (*m_spRightButtons)[i];
    if (!Live(button)) continue;
    button->ShowWindow(SW_SHOW);
    const int width = button->m_bAutoWidth ? ClientWidth(*button) : m_nRightButtonWidth;
    const int height = button->m_bAutoHeight ? ClientHeight(*button) : m_nRightButtonHeight;
    button->SetWindowPos(nullptr, x - width, m_nTop, width, height, SWP_NOZORDER);
    x -= width + m_nRightSpacing;
  }
}

// Counts hidden buttons too, but neither the more button nor a gap between the two sets.
int CIntelligenceBarHelper::GetTotalWidth() const {
  return GetButtonSetWidth(m_spLeftButtons, m_nLeftSpacing) + GetButtonSetWidth(m_spRightButtons, m_nRightSpacing);
}

// An id that is not in the set unchecks every button.
void CIntelligenceBarHelper::CheckButtonInSet(const CStockButtonSetPtr& set, UINT id) {
  if (!set) return;
  for (CStockButtonBase* button : *set) {
    if (button != nullptr) button->SetCheck(static_cast<UINT>(button->GetDlgCtrlID()) == id);
  }
}

// Unlike CheckButtonInSet, leaves the button with this id in whatever state it has.
void CIntelligenceBarHelper::UncheckButtonsExcept(const CStockButtonSetPtr& set, UINT id) {
  if (!set) return;
  for (CStockButtonBase* button : *set) {
    if (button != nullptr && static_cast<UINT>(button->GetDlgCtrlID()) != id) button->SetCheck(false);
  }
}

// The first checked button in set order wins; -1 means none is checked.
int CIntelligenceBarHelper::GetCheckedButtonId(const CStockButtonSetPtr& set) {
  if (!set) return -1;
  for (CStockButtonBase* button : *set) {
    if (button != nullptr && button->m_bChecked) return button->GetDlgCtrlID();
  }
  return -1;
}

int CIntelligenceBarHelper::GetButtonSetWidth(const CStockButtonSetPtr& set, int spacing) {
  if (!set) return 0;
  int width = 0;
  bool first = true;
  for (CStockButtonBase* button : *set) {
    if (!Live(button)) continue;
    // Spacing goes only between live buttons: three of 80 with spacing 4 give 80 + 84 + 84 = 248.
    if (!first) width += spacing;
    width += ClientWidth(*button);
    first = false;
  }
  return width;
}

// ---------------------------------------------------------------- CIntelligenceBar

CIntelligenceBar::CIntelligenceBar() : m_helper(this) {
  m_helper.m_nLeftButtonHeight = 16;
  m_helper.m_nRightButtonHeight = 16;
  m_helper.m_nLeftSpacing = 0;
  m_helper.m_nRightSpacing = 0;
}

BOOL CIntelligenceBar::Create(CWnd* parent, UINT id) {
  const BOOL created = CStockWndBase::Create(parent, id);
  if (created) ShowWindow(SW_SHOW);
  return created;
}

void CIntelligenceBar::OnDraw(CDC*) {}

void CIntelligenceBar::OnButtonCommand(WPARAM) {}

void CIntelligenceBar::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  // These edges are written again on every resize, so other values given to them last only until
  // the next one. A width of 300 gives a row from 2 to 298. m_nLeftLimit is left as its owner set
  // it.
  m_helper.m_nLeftX = 2;
  m_helper.m_nRightX = cx - 2;
  m_helper.m_nTop = 2;
  m_helper.LayoutLeftToRight();
  m_helper.LayoutRightToLeft();
}

BOOL CIntelligenceBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  CWnd* parent = GetParent();
  if (!Live(parent)) return CStockWndBase::OnCommand(wParam, lParam);
  // Only the id is passed on; the notification code in the high word is dropped. The hook below
  // still gets the whole wParam.
  parent->SendMessage(WM_COMMAND, LOWORD(wParam), lParam);
  OnButtonCommand(wParam);
  return TRUE;
}

BOOL CIntelligenceBar::PreTranslateMessage(MSG* msg) {
  CWnd* parent = GetParent();
  // Catches a WM_COMMAND that comes through the message queue. Returning TRUE ends its handling,
  // so OnCommand does not forward it a second time. Here wParam goes on whole, high word included.
  if (msg != nullptr && msg->message == WM_COMMAND && parent != nullptr) {
    parent->SendMessage(WM_COMMAND, msg->wParam, msg->lParam);
    OnButtonCommand(msg->wParam);
    return TRUE;
  }
  return CStockWndBase::PreTranslateMessage(msg);
}
