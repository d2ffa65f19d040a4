/*
 * Lays out a row of buttons, keeps the clicked one as the only checked one and passes clicks to
 * the parent window; the derived strategy bar fills the row from the strategy library. OnCommand
 * turns a control id into an index, sends the parent a WM_COMMAND with that index and then calls
 * OnButtonClicked, where the strategy bar sends a second WM_COMMAND with the strategy id. Position
 * in m_buttons and control id must therefore agree.
 */
#include "app/shell/base/PolicyBar.h"

#include "guicommon/dialogkit/GdiPath.h"
#include "dispatch/Relayhub.h"
#include "platform/core/Messages.h"
#include "store/policy/PolicyLibraryMemoryDb.h"

namespace {

// Commands that reach the default handling even inside the buttons' id range.
constexpr UINT kPassedOnIds[] = {14098, 14099};
// The built-in entry before the strategies in common use.
constexpr int kBlueLightPolicyId = 379;
constexpr const char16_t* kBlueLightName = u"蓝光选股";

bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

int WidthOf(const CWnd& wnd) {
  CRect rect;
  wnd.GetWindowRect(&rect);
  return rect.Width();
}

}  // namespace

// ---------------------------------------------------------------- CStockRecallStockBar

CStockRecallStockBar::~CStockRecallStockBar() { ClearButtons(); }

bool CStockRecallStockBar::Create(CWnd* parent) {
  const char16_t* windowClass =
      AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                          static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  if (!CreateEx(0, windowClass, u"", WS_CHILD, CRect(0, 0, 0, kRecallBarHeight), parent, kRecallBarId)) return false;
  ShowWindow(SW_SHOW);
  return true;
}

// Walks the row with x as the current left edge. With widths 60 and 50 the first button sits at 10
// and the second at 73, shown only if 123 is less than the client width. x advances past hidden
// buttons too, so those after one that does not fit are hidden as well. The first button is placed
// but never hidden here.
void CStockRecallStockBar::RecalcLayout() {
  if (m_buttons.empty()) return;
  CRect client;
  GetClientRect(&client);
  const int width = client.Width();
  int x = 10;
  int previousWidth = 0;
  if (Live(m_buttons[0])) {
    m_buttons[0]->SetWindowPos(nullptr, x, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_buttons[0]->InvalidateWindow();
    previousWidth = WidthOf(*m_buttons[0]);
  }
  for (size_t i = 1; i < m_buttons.size(); ++i) {
    CStockButtonBase* button = m_buttons[i];
    if (!Live(button)) continue;
    // Each button starts 3 pixels after the one before it.
    const int w = WidthOf(*button);
    x += previousWidth + 3;
    previousWidth = w;
    if (x + w < width) {
      button->SetWindowPos(nullptr, x, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      button->ShowWindow(SW_SHOW);
    } else {
      button->ShowWindow(SW_HIDE);
    }
  }
}

void CStockRecallStockBar::ClearButtons() {
  for (CStockButtonBase* button : m_buttons) {
    if (button == nullptr) continue;
    if (Live(button)) button->DestroyWindow();
    delete button;
  }
  m_buttons.clear();
}

void CStockRecallStockBar::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  GraphicsPath path;
  MakeRoundRectPath(path, 10, ToRectF(client));
  FillPathWithLinearGradient(dc, path, ToRectF(client), Opaque(m_crBackTop), Opaque(m_crBackBottom),
                             Gdiplus::LinearGradientModeVertical);
}

void CStockRecallStockBar::OnButtonClicked(int, UINT, LPARAM) {}

void CStockRecallStockBar::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  RecalcLayout();
}

// Only the low word is read, so the notification code plays no part. Id 13027 gives index 2; ids
// outside the row go to the base class.
BOOL CStockRecallStockBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  CWnd* parent = GetParent();
  const bool passedOn = std::find(std::begin(kPassedOnIds), std::end(kPassedOnIds), id) != std::end(kPassedOnIds);
  const int index = static_cast<int>(id) - static_cast<int>(kRecallBarFirstButtonId);
  if (!Live(parent) || passedOn || index < 0 || index >= static_cast<int>(m_buttons.size())) {
    return CStockWndBase::OnCommand(wParam, lParam);
  }

  // Radio behaviour: the clicked button ends checked even when its own click unchecked it.
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    if (static_cast<int>(i) == index || m_buttons[i] == nullptr) continue;
    m_buttons[i]->SetCheck(false);
  }
  CStockButtonBase* clicked = m_buttons[static_cast<size_t>(index)];
  if (clicked != nullptr) clicked->SetCheck(true);

  const HWND button = clicked != nullptr ? clicked->m_hWnd : 0;
  // The parent receives the plain index as the command id, with the button's handle in lParam.
  // SendMessage returns only after the parent has handled it, so OnButtonClicked runs after that.
  parent->SendMessage(WM_COMMAND, static_cast<WPARAM>(index), static_cast<LPARAM>(button));
  OnButtonClicked(index, id, lParam);
  return TRUE;
}

// ---------------------------------------------------------------- CStockPolicyButton

CStockPolicyButton::CStockPolicyButton() {
  m_bToggleOnClick = true;
  m_crNormalText = 0xFFFFFF;
  m_crHoverText = 0x0000FF;
  m_crPressedText = 0xFF00FF;
  m_crCheckedText = 0x00FFFF;
  m_crNormalFace = 0x303030;
  // Hover and leave are tracked so that the face follows the mouse.
  m_bTrackMouseHover = true;
  m_bTrackMouseLeave = true;
  SetCheck(m_bChecked);
}

// Hover and check share one rounded face; otherwise the same two colours are passed in the
// opposite order and fill a plain rectangle. The colours here are ARGB, with blue in the lowest
// byte, unlike the COLORREF text colours.
void CStockPolicyButton::OnDrawBackground(CDC* dc, const CRect& rect) {
  const RectF box = ToRectF(rect);
  if (m_bHover || m_bChecked) {
    GraphicsPath path;
    MakeRoundRectPath(path, 5, box);
    FillPathWithLinearGradient(dc, path, box, 0xFF030708, 0xFF676C7B, Gdiplus::LinearGradientModeVertical);
  } else {
    GraphicsPath path;
    path.AddRectangle(box);
    FillPathWithLinearGradient(dc, path, box, 0xFF676C7B, 0xFF030708, Gdiplus::LinearGradientModeVertical);
  }
}

// ---------------------------------------------------------------- CStockPolicyBar

int CStockPolicyBar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockRecallStockBar::OnCreate(createStruct) == -1) return -1;
  // The same two colours as a button's resting face: COLORREF 0x7B6C67 is ARGB 0xFF676C7B with its
  // colour bytes reversed.
  m_crBackTop = 0x7B6C67;
  m_crBackBottom = 0x080703;
  RebuildButtons();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdatePolicyLibChanged);
  return 0;
}

void CStockPolicyBar::OnDestroy() {
  // Unregistered while m_hWnd is still valid, before the base class handles the destruction.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdatePolicyLibChanged);
  CStockRecallStockBar::OnDestroy();
}

LRESULT CStockPolicyBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdatePolicyLibChanged)) {
    RebuildButtons();
    RecalcLayout();
    return 1;
  }
  return CStockRecallStockBar::WindowProc(message, wParam, lParam);
}

// Matches entries to buttons by position: surplus buttons go from the end, existing ones get the
// new caption and strategy id, and empty slots get new buttons. New buttons start with an empty
// rectangle and are placed by RecalcLayout. The bar's window must already exist, as it becomes
// their parent.
void CStockPolicyBar::RebuildButtons() {
  struct Entry {
    int id;
    CXStringT name;
  };
  std::vector<Entry> entries = {{kBlueLightPolicyId, kBlueLightName}};
  PolicyPtrVector common;
  CPolicyLibraryMemoryDb::GetUserfulPolicy(common);
  for (const auto& record : common) {
    if (record != nullptr) entries.push_back({record->_Id, record->_Name});
  }

  while (m_buttons.size() > entries.size()) {
    CStockButtonBase* extra = m_buttons.back();
    m_buttons.pop_back();
    if (extra == nullptr) continue;
    if (Live(extra)) extra->DestroyWindow();
    delete extra;
  }
  m_buttons.resize(entries.size(), nullptr);

  for (size_t i = 0; i < entries.size(); ++i) {
    const CXStringT caption = u"  " + entries[i].name + u"  ";
    const UINT id = kRecallBarFirstButtonId + static_cast<UINT>(i);
    if (auto* existing = dynamic_cast<CStockPolicyButton*>(m_buttons[i])) {
      existing->SetCaption(caption);  // also resizes a live window in place and repaints
      existing->policyId = entries[i].id;
      if (Live(existing)) existing->SetDlgCtrlID(static_cast<int>(id));
      continue;
    }
    auto* button = new CStockPolicyButton;
    const char16_t* windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                                      static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    if (button->CreateEx(0, windowClass, u"", WS_CHILD, CRect(), this, id)) {
      button->SetCaption(caption);
      button->ShowWindow(SW_SHOW);
    }
    // Set even when window creation failed: the button keeps its slot so that later indexes and
    // ids still line up, and RecalcLayout passes over it.
    button->policyId = entries[i].id;
    // Both tests matter: a library strategy with the same name further along keeps the ordinary
    // font. Reused buttons do not come through here and keep the font they were created with.
    if (i == 0 && entries[i].name == kBlueLightName) {
      button->SetButtonFont(u"楷体", false, 7, 14);
      button->m_crNormalText = button->m_crText = 0x00FFFF;
      button->m_crHoverText = 0xFFFF00;
    } else {
      button->SetButtonFont(m_strFontFace.c_str(), m_bFontBold, m_nFontWidth, m_nFontHeight);
    }
    m_buttons[i] = button;
  }
}

void CStockPolicyBar::OnButtonClicked(int index, UINT, LPARAM) {
  CWnd* parent = GetParent();
  if (!Live(parent) || index < 0 || index >= static_cast<int>(m_buttons.size())) return;
  auto* button = dynamic_cast<CStockPolicyButton*>(m_buttons[static_cast<size_t>(index)]);
  if (button == nullptr) return;
  // The strategy id travels in the low word, so only ids from 0 to 65535 arrive unchanged; the
  // built-in entry sends 379.
  parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button->policyId), 0),
                      static_cast<LPARAM>(button->m_hWnd));
}
