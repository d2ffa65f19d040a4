/*
 * Keeps the place of a ranking that is read page by page, and gives the ranking dialogs their
 * common buttons, Escape handling and drawing. A page command moves the position, the request then
 * sent is recorded with NoteAsk, and TakesPage decides whether an arriving page still belongs to a
 * recorded request. Restart begins a new order at position 0.
 */
#include "app/info/rankings/RankingPaging.h"

#include <algorithm>
#include <limits>

#include "guicommon/dialogkit/GdiPath.h"
#include "guicommon/Panecommon.h"
#include "net/extended/Plusfeed.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/window/WinApp.h"
#include "store/market/MarketMemoryDb.h"

namespace {

constexpr int kStripRightInset = 20;
const CSize kPageButtonFont(6, 12);

// A row position after a step: the server's counts are its own, so the sum is taken in 64
// bits and kept within what a request can carry.
int32_t StepPosition(int32_t pos, int64_t step) {
  // Position 20 with step -30 gives 0, and a sum above 2147483647 stays at that value instead of
  // wrapping to a negative position.
  const int64_t sum = static_cast<int64_t>(pos) + step;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// True means the position was set and the caller should ask for that page; false means nothing
// moved, either because the user was told so or because the id is not a page command.
bool CRankingPaging::OnPageCommand(UINT id, int pageSize, HWND owner) {
  switch (id) {
    case kRankingFirstPage:
      if (m_nPos == 0) {
        ShowRankingMessage(owner, kFirstPageText);
        return false;
      }
      m_nPos = 0;
      return true;
    case kRankingPreviousPage:
      if (m_nPos == 0) {
        ShowRankingMessage(owner, kFirstPageText);
        return false;
      }
      m_nPos = StepPosition(m_nPos, -static_cast<int64_t>(pageSize));
      return true;
    case kRankingNextPage:
      // Restart also sets the count to 0, so until a new count is stored both Next and Last answer
      // with the last-page message.
      if (m_nCount == 0) {
        ShowRankingMessage(owner, kLastPageText);
        return false;
      }
      m_nPos = StepPosition(m_nPos, pageSize);
      return true;
    case kRankingLastPage:
      if (m_nCount == 0) {
        ShowRankingMessage(owner, kLastPageText);
        return false;
      }
      // The count is added to the current position, not used as a position itself: at 60 with a
      // count of 45 the request goes to 105.
      m_nPos = StepPosition(m_nPos, m_nCount);
      return true;
    default:
      return false;
  }
}

// The waiting requests are left alone here; NoteAsk drops them when the next request has another
// key or direction.
void CRankingPaging::Restart(int32_t sortKey) {
  m_nSortKey = sortKey;
  m_nPos = 0;
  m_nCount = 0;
}

void CRankingPaging::NoteAsk(int32_t askCount, bool ascending) {
  const tag_PAGE_ASK_STRUCT ask{m_nSortKey, m_nPos, askCount, ascending};
  // Comparing with the newest entry is enough: the list is emptied at each change of order, so its
  // entries share one key and direction.
  if (!m_waiting.empty() && (m_waiting.back().SortKey != ask.SortKey || m_waiting.back().IsAscending != ascending)) {
    m_waiting.clear();  // pages of the order before are not wanted any more
  }
  if (m_waiting.size() >= kMaxWaitingAsks) m_waiting.pop_front();
  m_waiting.push_back(ask);
  m_lastAsk = ask;
}

bool CRankingPaging::TakesPage(int type) {
  tag_PAGE_ASK_STRUCT answered;
  // When no request is on record for this type there is nothing to compare, and the page is
  // accepted.
  if (!CPlusfeed::GetAnsweredAsk(type, answered)) return true;
  // The row count is not part of the match. With positions 0, 30 and 60 waiting, an answer for 30
  // removes 0 and keeps 30 and 60; a late page for 0 is then refused.
  const auto found = std::find_if(m_waiting.begin(), m_waiting.end(), [&answered](const tag_PAGE_ASK_STRUCT& ask) {
    return ask.SortKey == answered.SortKey && ask.sPos == answered.sPos && ask.IsAscending == answered.IsAscending;
  });
  if (found == m_waiting.end()) return false;
  // The requests before it will not be answered any more; it stays, as a page may be
  // announced to the window again.
  m_waiting.erase(m_waiting.begin(), found);
  return true;
}

void ShowRankingMessage(HWND owner, const char16_t* text) {
  const CWinApp* app = AfxGetApp();
  ::MessageBox(owner, text, app != nullptr ? app->m_strAppName.c_str() : u"", MB_OK);
}

void AddRankingPageButtons(CIntelligenceBarHelper& strip, int spacing) {
  static constexpr struct {
    UINT id;
    const char16_t* caption;
  } kButtons[] = {{kRankingFirstPage, u"首页"},
                  {kRankingPreviousPage, u"上一页"},
                  {kRankingNextPage, u"下一页"},
                  {kRankingLastPage, u"末页"}};
  strip.m_nRightSpacing = spacing;
  for (const auto& entry : kButtons) {
    CStock_Flat_RegularFrame_Button* button = strip.AddRightButton(entry.id, entry.caption, u"宋体", kPageButtonFont);
    if (button == nullptr) continue;
    button->m_bRoundFrame = true;
    button->m_bDropArrow = false;
    button->m_bAutoWidth = false;
    button->m_nWidth = strip.m_nRightButtonWidth;
    // The size is updated last, after automatic width is off and the strip's common width is set.
    button->UpdateSize();
  }
}

// The anchors must be set before the two layout calls. For a client area of 800 by 600 and
// `fromBottom` 30, the right edge is 780 and the top 570.
void LayoutRankingPageButtons(CIntelligenceBarHelper& strip, int cx, int cy, int fromBottom) {
  strip.m_nRightX = cx - kStripRightInset;
  strip.m_nTop = cy - fromBottom;
  strip.LayoutLeftToRight();
  strip.LayoutRightToLeft();
}

UINT RankingPageCommand(WPARAM wParam) {
  // The high word of a WM_COMMAND wParam carries the notification code, so only the low word is
  // compared. The range test relies on the four page ids being consecutive.
  const UINT id = LOWORD(wParam);
  return id >= kRankingFirstPage && id <= kRankingLastPage ? id : 0;
}

bool CloseRankingOnEscape(CStockDialogBase& dialog, const MSG* msg, RankingEscapeClose how) {
  if (msg == nullptr || msg->message != WM_KEYDOWN || msg->wParam != VK_ESCAPE) return false;
  if (how == RankingEscapeClose::Destroy) {
    // The modal state is ended while the dialog still has its window.
    dialog.EndModalDialog();
    dialog.DestroyWindow();
  } else {
    dialog.SendMessage(WM_CLOSE);
  }
  // Set after either way of closing, so the keyboard hook swallows this Escape too.
  CRelayhub::SetIsLockDialogEscape(true);
  return true;
}

void ShowRankingDialog(CStockDialogBase& dialog, const CXStringT& caption, const RECT& rect, CWnd* parent) {
  // A dialog already open is only shown again; the caption, rectangle and parent passed in are
  // then ignored.
  if (dialog.m_hWnd != 0 && ::IsWindow(dialog.m_hWnd)) {
    dialog.ShowWindow(SW_SHOW);
    return;
  }
  dialog.m_crBackground = 0;
  dialog.m_bCenter = true;
  dialog.CreatePopup(caption, rect, parent);
}

void FillRankingHeaderBand(CDC* dc, const CRect& rect) {
  CGdiPath path;
  const RectF band = ToRectF(rect);
  path.MakeRectangle(band);
  FillPathWithLinearGradient(dc, path, band, 0xFF787300, 0xFF780000, 1);
  // The line sits on the band's last pixel row, as a rectangle's bottom lies just outside it.
  DrawSplitterLine(dc, rect.left, rect.bottom - 1, rect.right, rect.bottom - 1);
}

void DrawSplitterLine(CDC* dc, int x1, int y1, int x2, int y2) {
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* old = dc->SelectObject(&pen);
  // LineTo leaves out its end point, so callers can pass a rectangle's right edge as x2.
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  dc->SelectObject(old);
}

void FrameSplitterRect(CDC* dc, const CRect& rect) {
  CBrush brush(UITEMPLATE_PAGE_SPLITTER_COLOR);
  dc->FrameRect(&rect, &brush);
}

void SelectRankingStock(int32_t stockId) {
  // An id the market store does not know is dropped here, before any window is told to select it.
  if (!CMarketMemoryDb::ExistStockId(stockId)) return;
  const CWinApp* app = AfxGetApp();
  const CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  CRelayhub::SelectStock(main != nullptr ? main->GetSafeHwnd() : 0, stockId, true, true);
}
