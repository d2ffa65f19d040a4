/*
 * Shows one line of text that dissolves through black into the next, and a bar that feeds it from
 * a list of messages. Messages arrive through WindowProc and wait in a list of limited length; a
 * timer or the two buttons choose which one goes to the text window. During a dissolve, a second
 * timer copies pixels from a target picture into a snapshot, and painting shows only the snapshot.
 * The new strings stay pending until the black phase ends. The message list and its index are used
 * under m_lock, while m_dissolve is null whenever no dissolve runs.
 */
#include "app/shell/frame/MessageBars.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "dispatch/Relayhub.h"
#include "store/profile/VersionControler.h"

namespace {

const char16_t* ArrowClass() {
  return AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

// The step (1 to kDissolveSteps) at which each pixel of a 16 × 16 tile is copied: the first
// whose radius passes the pixel's distance from the tile's centre, so that the picture
// opens from the tiles' centres; 0 for the corners that no step reaches.
using TileSteps = std::array<std::array<uint8_t, 16>, 16>;
const TileSteps& StepsOfTile() {
  // Built on the first call and kept, since the table is the same for every dissolve.
  static const TileSteps steps = [] {
    TileSteps table{};
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const double dx = x - 8;
        const double dy = y - 8;
        const double distance = std::sqrt(dx * dx + dy * dy);
        for (int k = 1; k <= CAnimationTextBar::kDissolveSteps; ++k) {
          const double radius = k * 10.666666666666666 / 10;
          const double previous = (k - 1) * 10.666666666666666 / 10;
          // The rings are half-open, so a pixel belongs to one step at most. Pixel (11, 12) lies 3
          // and 4 from the centre, at distance 5: step 4 reaches 4.27 and step 5 reaches 5.33, so
          // it gets 5.
          if (distance < radius && distance >= previous) {
            table[static_cast<size_t>(y)][static_cast<size_t>(x)] = static_cast<uint8_t>(k);
            break;
          }
        }
      }
    }
    return table;
  }();
  return steps;
}

}  // namespace

// ---------------------------------------------------------------- CAnimationTextBar

// A dissolve in progress: what the window shows (the snapshot), the picture being
// dissolved in, and the step. Two pictures follow each other: black, then the new text.
struct CAnimationTextBar::Dissolve {
  CRect client;
  CDC snapshotDC;
  CBitmap snapshot;
  CBitmap* oldSnapshot = nullptr;
  CDC targetDC;
  CBitmap target;
  CBitmap* oldTarget = nullptr;
  int phase = 0;  // 0: into black, 1: into the new text
  int step = 0;

  // The bitmaps are members and are destroyed after this body, so they must be out of their device
  // contexts by then.
  ~Dissolve() {
    if (oldSnapshot != nullptr) snapshotDC.SelectObject(oldSnapshot);
    if (oldTarget != nullptr) targetDC.SelectObject(oldTarget);
  }
};

CAnimationTextBar::CAnimationTextBar() : m_font(u"宋体", 14, 7, true) {}

CAnimationTextBar::~CAnimationTextBar() = default;

BOOL CAnimationTextBar::Create(CWnd* parent, UINT id) {
  return CreateEx(0, ArrowClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, id);
}

// Draws the current text for the window and for the memory pictures alike, so a dissolve starts
// from and ends in exactly what normal painting shows.
void CAnimationTextBar::DrawPicture(CDC* dc, const CRect& client) {
  dc->FillSolidRect(&client, 0x000000);
  dc->SetBkMode(TRANSPARENT);
  CFont* old = dc->SelectObject(&m_font);
  dc->SetTextColor(m_crText);
  CRect text = client;
  text.left += 10;
  dc->DrawText(m_strText, &text, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
  dc->SelectObject(old);
}

void CAnimationTextBar::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  if (m_dissolve != nullptr) {
    // The client size equals the snapshot's here, because OnSize ends a dissolve whose size no
    // longer matches.
    dc->BitBlt(0, 0, client.Width(), client.Height(), &m_dissolve->snapshotDC, 0, 0, SRCCOPY);
    return;
  }
  DrawPicture(dc, client);
}

void CAnimationTextBar::SetText(const CXStringT& text, const CXStringT& detail) {
  // Must come before the assignments: stopping in the black phase moves the pending strings into
  // m_strText and m_strDetail and would overwrite the new ones.
  StopDissolve();
  m_strText = text;
  m_strDetail = detail;
  InvalidateWindow();
}

void CAnimationTextBar::SetTextAnimated(const CXStringT& text, const CXStringT& detail) {
  // The same text again has nothing to fade: the bar is left as it is.
  if (m_dissolve == nullptr && text == m_strText) {
    m_strDetail = detail;
    return;
  }
  CRect client;
  GetClientRect(&client);
  // Without a visible area there is nothing to animate, so the text is set at once.
  if (m_hWnd == 0 || client.IsRectEmpty() || !IsWindowVisible()) {
    SetText(text, detail);
    return;
  }
  // A dissolve under way goes on from what it shows now.
  std::unique_ptr<Dissolve> running = std::move(m_dissolve);
  auto dissolve = std::make_unique<Dissolve>();
  dissolve->client = client;
  dissolve->snapshotDC.CreateCompatibleDC(nullptr);
  dissolve->snapshot.CreateCompatibleBitmap(&dissolve->snapshotDC, client.Width(), client.Height());
  dissolve->oldSnapshot = dissolve->snapshotDC.SelectObject(&dissolve->snapshot);
  // The old snapshot may be half dissolved; copying it avoids a jump on the screen. With another
  // size it can't be reused, and the current text is drawn instead.
  if (running != nullptr && running->client == client) {
    dissolve->snapshotDC.BitBlt(0, 0, client.Width(), client.Height(), &running->snapshotDC, 0, 0, SRCCOPY);
  } else {
    DrawPicture(&dissolve->snapshotDC, client);
  }
  running.reset();
  dissolve->targetDC.CreateCompatibleDC(nullptr);
  dissolve->target.CreateCompatibleBitmap(&dissolve->targetDC, client.Width(), client.Height());
  dissolve->oldTarget = dissolve->targetDC.SelectObject(&dissolve->target);
  // The first target is plain black; OnTimer draws the new text into it when phase 1 begins.
  dissolve->targetDC.FillSolidRect(&client, 0x000000);
  m_dissolve = std::move(dissolve);
  m_strPendingText = text;
  m_strPendingDetail = detail;
  // A timer still running from the replaced dissolve has the same id, so this call restarts it
  // instead of adding a second one.
  SetTimer(kDissolveTimer, kDissolveFrameMs);
}

void CAnimationTextBar::StopDissolve() {
  if (m_dissolve == nullptr) return;
  if (m_hWnd != 0) KillTimer(kDissolveTimer);
  // In phase 0 the new text is still pending and would be lost with the dissolve; in phase 1
  // OnTimer has already taken it over.
  if (m_dissolve->phase == 0) {
    m_strText = m_strPendingText;
    m_strDetail = m_strPendingDetail;
  }
  m_dissolve.reset();
}

void CAnimationTextBar::OnTimer(UINT_PTR id) {
  if (id != kDissolveTimer) {
    CStockWndBase::OnTimer(id);
    return;
  }
  // A tick already queued can arrive after the dissolve has ended.
  if (m_dissolve == nullptr) {
    KillTimer(kDissolveTimer);
    return;
  }
  Dissolve& d = *m_dissolve;
  // Each frame covers the steps from first to d.step, both included. If d.step goes from 2 to 4,
  // first is 3 and the pixels marked 3 and 4 are copied. Pixels marked 0 are never copied, as
  // first is at least 1.
  const int first = d.step + 1;
  d.step = std::min(kDissolveSteps, d.step + kDissolveStepsPerFrame);
  // The pixels the frame's steps reach (those of earlier steps were copied already).
  const TileSteps& steps = StepsOfTile();
  for (int y = 0; y < d.client.Height(); ++y) {
    const std::array<uint8_t, 16>& row = steps[static_cast<size_t>(y % 16)];
    for (int x = 0; x < d.client.Width(); ++x) {
      const int step = row[static_cast<size_t>(x % 16)];
      if (step >= first && step <= d.step) d.snapshotDC.SetPixel(x, y, d.targetDC.GetPixel(x, y));
    }
  }
  if (d.step >= kDissolveSteps) {
    if (d.phase == 0) {
      // Black is in: the new text becomes the picture to dissolve in.
      m_strText = m_strPendingText;
      m_strDetail = m_strPendingDetail;
      d.phase = 1;
      // Starting again from 0 lets the same tile pattern run a second time, now from black to the
      // text.
      d.step = 0;
      DrawPicture(&d.targetDC, d.client);
    } else {
      // Done: the text drawn whole, tile corners included.
      KillTimer(kDissolveTimer);
      // This frees what d refers to, so d must not be used from here on.
      m_dissolve.reset();
    }
  }
  InvalidateWindow();
}

void CAnimationTextBar::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  // The pictures no longer fit the window: the new text shows at once.
  if (m_dissolve != nullptr && (m_dissolve->client.Width() != cx || m_dissolve->client.Height() != cy)) {
    StopDissolve();
    InvalidateWindow();
  }
}

void CAnimationTextBar::OnDestroy() {
  // The timer belongs to the window, so it is stopped while the handle still exists.
  KillTimer(kDissolveTimer);
  m_dissolve.reset();
  CStockWndBase::OnDestroy();
}

// The hand shows that the bar can be clicked; TRUE ends the cursor handling, so the class's arrow
// is not set again.
BOOL CAnimationTextBar::OnSetCursor(CWnd*, UINT, UINT) {
  ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
  return TRUE;
}

void CAnimationTextBar::OnLButtonUp(UINT flags, CPoint point) {
  CStockWndBase::OnLButtonUp(flags, point);
  // With no text there is no detail to open. During the black phase a click still opens the detail
  // of the old text, as the strings change only afterwards.
  if (m_strText.empty()) return;
  m_dialog.ShowMessage(u"实时消息", m_strDetail, CRect(0, 0, 800, 600), this);
}

// ---------------------------------------------------------------- CDynMsgBar

CDynMsgBar::CDynMsgBar() = default;

CDynMsgBar::~CDynMsgBar() = default;

// The bar is created hidden and shown once its children exist. No message is displayed here: the
// first one appears when the rotation timer first fires.
BOOL CDynMsgBar::Create(CWnd* parent) {
  if (!CreateEx(0, ArrowClass(), u"", WS_CHILD, CRect(0, 0, 0, 0), parent, kBarId)) return FALSE;
  m_btnPrev.m_nDirection = 1;
  m_btnNext.m_nDirection = 2;
  for (auto [button, id] : {std::pair{&m_btnPrev, kPrevButtonId}, std::pair{&m_btnNext, kNextButtonId}}) {
    button->CreateLayered(this, id);
    button->m_crGradientTop = 0x3C2814;
    button->m_crGradientBottom = 0x000000;
  }
  m_wndText.Create(this, kTextBarId);
  m_wndText.ShowWindow(SW_SHOW);
  ShowWindow(SW_SHOW);
  SetTimer(kRotateTimer, kRotateMs);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketPmdMsg);
  if (CVersionControler::GetOemMark() == OEM_MARK_NONE) {
    AddMessage(u"建筑工程行业：景气延续 估值低廉 成长确定!",
               u"建筑工程行业：景气延续 估值低廉 成长确定!\r\n"
               u"基建投资稳步回升，行业订单保持较快增长，龙头公司新签合同额屡创新高。\r\n"
               u"板块整体市盈率处于历史低位，估值修复空间较大。\r\n"
               u"海外工程业务持续拓展，业绩增长的确定性较强，建议关注行业龙头。");
    AddMessage(u"本周两次异动有何指示性含义",
               u"本周两次异动有何指示性含义\r\n"
               u"本周市场两度出现放量异动，权重板块与题材板块交替领涨。\r\n"
               u"异动期间成交明显放大，显示场外资金有所介入，短期情绪趋于活跃。\r\n"
               u"若后市量能能够维持，指数有望延续震荡向上的格局，但需防范冲高回落的风险。");
  }
  return TRUE;
}

void CDynMsgBar::AddMessage(const CXStringT& summary, const CXStringT& detail) {
  if (summary.empty()) return;
  // Taken after the check for an empty summary, which needs no shared state.
  CShareSectionGuard guard(&m_lock);
  m_messages.push_back({0, summary, detail});
  while (m_messages.size() > kMaxKeptMessages) {
    // If the message at index 0 is dropped, the index becomes -1 and the next rotation shows the
    // new first message.
    m_messages.pop_front();
    // The shown message moves down with the list; the one dropped was shown: none is.
    if (m_nCurrentIndex >= 0) --m_nCurrentIndex;
  }
}

void CDynMsgBar::ShowNextMessage() {
  CShareSectionGuard guard(&m_lock);
  if (m_messages.empty()) {
    m_nCurrentIndex = -1;
    return;
  }
  ++m_nCurrentIndex;
  // Rotation wraps around: with three messages, index 2 goes to 3 and back to 0.
  if (m_nCurrentIndex >= static_cast<int>(m_messages.size())) m_nCurrentIndex = 0;
  // A reference into the list, so the lock is held until the text window has taken the strings.
  const tag_SOCKET_MESSAGE_STRUCT& message = m_messages[static_cast<size_t>(m_nCurrentIndex)];
  m_wndText.SetTextAnimated(message.strSummary, message.strDetail);
}

void CDynMsgBar::Page(bool forward) {
  CShareSectionGuard guard(&m_lock);
  if (m_messages.empty()) {
    m_nCurrentIndex = -1;
    return;
  }
  const int next = m_nCurrentIndex + (forward ? 1 : -1);
  // Paging stops at both ends, unlike the rotation. With two messages and index 1, next is 2 and a
  // forward click changes nothing, not even the timer.
  const bool move = forward ? next < static_cast<int>(m_messages.size()) : m_nCurrentIndex > 0;
  if (!move) return;
  // The timer is stopped here and started again below, so a message chosen by hand stays for a
  // full interval.
  KillTimer(kRotateTimer);
  m_nCurrentIndex = next;
  const tag_SOCKET_MESSAGE_STRUCT& message = m_messages[static_cast<size_t>(m_nCurrentIndex)];
  // Set without the dissolve, so a click shows its result at once.
  m_wndText.SetText(message.strSummary, message.strDetail);
  m_wndText.Invalidate(TRUE);
  SetTimer(kRotateTimer, kRotateMs);
}

BOOL CDynMsgBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == kPrevButtonId || id == kNextButtonId) {
    Page(id == kNextButtonId);
    return TRUE;
  }
  return CAnimationTextBar::OnCommand(wParam, lParam);
}

LRESULT CDynMsgBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketPmdMsg)) {
    // Both parameters are pointers read only during this call, so the sender must keep the strings
    // alive until it returns. A missing detail becomes an empty string; a missing summary adds
    // nothing.
    const auto* summary = reinterpret_cast<const CXStringT*>(wParam);
    const auto* detail = reinterpret_cast<const CXStringT*>(lParam);
    if (summary != nullptr) AddMessage(*summary, detail != nullptr ? *detail : CXStringT());
    return 1;
  }
  return CAnimationTextBar::WindowProc(message, wParam, lParam);
}

void CDynMsgBar::OnTimer(UINT_PTR id) {
  if (id == kRotateTimer) {
    ShowNextMessage();
    return;
  }
  // Other timers, the dissolve's included, are left to the base class.
  CAnimationTextBar::OnTimer(id);
}

void CDynMsgBar::OnSize(UINT type, int cx, int cy) {
  CAnimationTextBar::OnSize(type, cx, cy);
  // A size message can arrive while the bar is being created, before its children have windows.
  if (m_btnPrev.m_hWnd == 0 || m_btnNext.m_hWnd == 0 || m_wndText.m_hWnd == 0) return;
  CRect prev;
  CRect next;
  m_btnPrev.GetWindowRect(&prev);
  m_btnNext.GetWindowRect(&next);
  m_btnPrev.MoveWindow(0, 0, prev.Width(), 16, TRUE);
  m_btnNext.MoveWindow(16, 0, next.Width(), 16, TRUE);
  // The same margin is left on both sides. If both buttons are 16 wide, a is 34, and in a bar of
  // 800 the text runs from 34 to 766.
  const int a = prev.Width() + next.Width() + 2;
  m_wndText.MoveWindow(a, 0, cx - 2 * a, cy, TRUE);
}

void CDynMsgBar::OnClose() {
  KillTimer(kRotateTimer);
  CAnimationTextBar::OnClose();
}

void CDynMsgBar::OnDestroy() {
  KillTimer(kRotateTimer);
  {
    CShareSectionGuard guard(&m_lock);
    // The registration uses m_hWnd, so it is withdrawn before the base class handles the
    // destruction.
    CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketPmdMsg);
  }
  CAnimationTextBar::OnDestroy();
}
