/*
 * Keeps the index quotes of the status bars current and paints the bars. A real-time broadcast
 * reaches WindowProc, which hands it to OnUpdateRealTime, and that turns each stock's record into
 * one line of text and a colour stored in the pane. OnPaint later reads the text back from the
 * pane and derives shorter forms of it for narrow panes. The pane table drives refreshing,
 * double-clicks and painting, so the three agree on which panes are indexes. The bar listens to
 * the broadcast from OnCreate to OnDestroy.
 */
#include "app/shell/frame/IndexStatusBar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "dispatch/Relayhub.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/realtime/RealtimeRecord.h"

namespace {

// The index panes: the quote pane, its label and the well-known stock it shows.
struct IndexPane {
  UINT value;
  UINT label;
  USERFUL_STOCK_ENUM_TYPE slot;
};
// In the order the quotes are refreshed.
constexpr IndexPane kIndexPanes[] = {
    {ID_INDICATOR_SH_VALUE, ID_INDICATOR_SH, USERFUL_STOCK_1A0001SH},
    {ID_INDICATOR_SZ_VALUE, ID_INDICATOR_SZ, USERFUL_STOCK_399001SZ},
    {ID_INDICATOR_ZXB_VALUE, ID_INDICATOR_ZXB, USERFUL_STOCK_399005SZ},
    {ID_INDICATOR_CYB_VALUE, ID_INDICATOR_CYB, USERFUL_STOCK_399006SZ},
};

}  // namespace

// The percent is taken as 0 when the previous close is not positive, which avoids a division by
// zero and colours the pane white. A last price of 3030, a previous close of 3000 and an amount of
// 250000000000 give 3030.00, 30.00, 1.00% and 2500.00亿, in red.
IndexPaneQuote FormatIndexPaneQuote(double last, double previousClose, double amount) {
  const double change = last - previousClose;
  const double percent = previousClose > 0 ? change / previousClose * 100 : 0;
  CXStringT percentText;
  percentText.Format(u"%.2f", percent);
  percentText += u"%";
  IndexPaneQuote quote;
  // IndexPaneForms splits this text at the blanks and needs four fields in this order, the last
  // ending in 亿. A change of layout here must be matched there.
  quote.text.Format(u"%.2f   %.2f   %s    %.2f亿", last, change, percentText.c_str(), amount / 100000000);
  // A COLORREF has red in its low byte, so 0x0000FF is red for a rise and 0x00FF00 green for a
  // fall. A percent that is not a number fails all three tests and leaves colored false.
  if (percent > 0) {
    quote.color = 0x0000FF;
    quote.colored = true;
  } else if (percent == 0) {
    quote.color = 0xFFFFFF;
    quote.colored = true;
  } else if (percent < 0) {
    quote.color = 0x00FF00;
    quote.colored = true;
  }
  return quote;
}

std::vector<CXStringT> IndexPaneForms(const CXStringT& text) {
  std::vector<CXStringT> fields;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == u' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != u' ') ++i;
    if (i > start) fields.emplace_back(text.substr(start, i - start));
  }
  std::vector<CXStringT> forms{text};
  if (fields.size() != 4) return forms;  // not a quote ("--" before the first one)
  forms.push_back(fields[0] + u" " + fields[1] + u" " + fields[2] + u" " + fields[3]);
  forms.push_back(fields[0] + u" " + fields[2] + u" " + fields[3]);
  // Last, the amount in whole 亿.
  const CXStringT& amount = fields[3];
  const std::string digits(amount.begin(), amount.end() - (amount.size() > 0 && amount.back() == u'亿' ? 1 : 0));
  char* end = nullptr;
  const double value = std::strtod(digits.c_str(), &end);
  // The whole field must have been read as a finite number, otherwise the list ends with the third
  // form.
  if (end != digits.c_str() && *end == 0 && std::isfinite(value)) {
    CXStringT whole;
    whole.Format(u"%.0f亿", value);
    forms.push_back(fields[0] + u" " + fields[2] + u" " + whole);
  }
  return forms;
}

CStockStatusBar::CStockStatusBar() : m_font(u"楷体", 16, 0, false) {
  // A hair-thin weight, not the normal 400 nor the bold 700.
  m_font.DeleteObject();
  m_font.m_LogFont.lfWeight = 16;
  // Made again from the same LOGFONT with only the weight altered. The earlier font had to be
  // deleted first, because a CFont holds one handle at a time.
  m_font.CreateFontIndirect(&m_font.m_LogFont);
}

// The panes exist only once the base class has made them, so the colours come second. Panes
// inserted later with AddIndicator do not pass through this loop.
BOOL CStockStatusBar::SetIndicators(const UINT* ids, int count) {
  const BOOL result = CXTPStatusBar::SetIndicators(ids, count);
  for (int i = 0; i < GetPaneCount(); ++i) {
    CXTPStatusBarPane* pane = GetPane(i);
    pane->SetBackgroundColor(0x000000);
    pane->SetTextColor(0x00FFFF);
  }
  return result;
}

int CStockStatusBar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CXTPStatusBar::OnCreate(createStruct) == -1) return -1;
  SetFont(&m_font, FALSE);
  const char16_t* popClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
  m_wndPopWindow.CreateEx(0, popClass, u"", WS_POPUP, CRect(0, 0, 0, 0), this, 0);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  return 0;
}

// Unregisters while the window handle is still valid. The pop-up may be gone already, since the
// main frame destroys the second bar's one right after creating that bar.
void CStockStatusBar::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  // The pop-up goes with its owner, and with it its listing for type 46.
  if (m_wndPopWindow.m_hWnd != 0) m_wndPopWindow.DestroyWindow();
  CXTPStatusBar::OnDestroy();
}

LRESULT CStockStatusBar::OnUpdateRealTime(WPARAM, LPARAM) {
  for (const IndexPane& entry : kIndexPanes) {
    // A bar without the pane gives a negative index, so the first status bar runs through this
    // loop without changing anything.
    const int index = CommandToIndex(entry.value);
    if (index < 0) continue;
    // No quote yet (the stock list not loaded, no feed): the pane keeps what it shows.
    if (CRealtimeMemoryDb::ExistRealTime(CMarketMemoryDb::GetUserfulStockID(entry.slot)) == nullptr) continue;
    CRealtimeMemoryDb::RecordPtr record = CRealtimeMemoryDb::GetUserfulStockRealTime(entry.slot);
    if (record == nullptr) continue;
    const IndexPaneQuote quote = FormatIndexPaneQuote(record->m_fNewPrice, record->m_fLastClose, record->m_fAmount);
    CXTPStatusBarPane* pane = GetPane(index);
    if (quote.colored) pane->SetTextColor(quote.color);
    pane->SetText(quote.text.c_str());
  }
  return 1;
}

LRESULT CStockStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateRealTime)) return OnUpdateRealTime(wParam, lParam);
  return CXTPStatusBar::WindowProc(message, wParam, lParam);
}

void CStockStatusBar::OnLButtonDblClk(UINT flags, CPoint point) {
  CXTPStatusBar::OnLButtonDblClk(flags, point);
  CXTPStatusBarPane* pane = HitTest(point);
  if (pane == nullptr) return;
  const UINT id = pane->GetID();
  for (const IndexPane& entry : kIndexPanes) {
    // The label counts as well as the quote, so a double-click on either one opens the index.
    if (id != entry.value && id != entry.label) continue;
    CWnd* frame = GetParent();
    CRelayhub::SelectStock(frame != nullptr ? frame->m_hWnd : 0, CMarketMemoryDb::GetUserfulStockID(entry.slot), true,
                           false);
    CRelayhub::SwitchToFstPage();
    return;
  }
  if (id == ID_INDICATOR_CONNECT) {
    if (CWnd* frame = GetParent()) frame->SendMessage(WM_COMMAND, ID_CONNECT_SERVER, 0);
  } else if (id == ID_INDICATOR_POPMSG) {
    m_wndPopWindow.ShowPopup();
  }
}

void CStockStatusBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, 0x000000);
  CFont* old = dc.SelectObject(GetFont());
  bool first = true;
  for (int i = 0; i < GetPaneCount(); ++i) {
    const CXTPStatusBarPane& pane = *GetPane(i);
    CRect rect;
    if (!pane.IsVisible() || !GetItemRect(i, &rect) || rect.IsRectEmpty()) continue;
    // Each pane framed in white, reaching a little above and, past the first, to the left.
    CRect frame = rect;
    frame.top -= 3;
    if (!first) frame.left -= 3;
    // Cleared before the repaint test below, so a partial repaint frames a pane exactly as a full
    // one does.
    first = false;
    // Only the panes that the repaint reaches: the clock's second repaints its own pane, and
    // laying out the others' texts would cost more than all the rest of the tick.
    CRect reached;
    if (!reached.IntersectRect(frame, dc.m_ps.rcPaint)) continue;
    dc.Draw3dRect(&frame, 0xFFFFFF, 0xFFFFFF);
    const bool quote = std::any_of(std::begin(kIndexPanes), std::end(kIndexPanes),
                                   [&](const IndexPane& entry) { return entry.value == pane.GetID(); });
    if (quote) {
      DrawPane(&dc, pane, rect, IndexPaneForms(pane.GetText()));
    } else {
      DrawPane(&dc, pane, rect);
    }
  }
  if (IsGripperVisible()) DrawGripper(&dc, CRect(client.right - 16, client.top, client.right, client.bottom));
  // The bar's font must not stay selected in the device context when that is released.
  dc.SelectObject(old);
}
