/*
 * Shows the selected stock's money flow of the day from two copies of the same data: m_record for
 * the main force's figures and the pie's slices in m_model for the class table. Refresh fills both
 * from the realtime database, or sends a request when there is no record; the arrival message then
 * leads back to Refresh. Painting only reads this state, so whoever changes it must also
 * invalidate the window. Layout computes the rectangles that the drawing methods and CellRect rely
 * on, and it has to run on each resize.
 */
#include "app/info/capitalflow/ZjlxGraphSmallWnd.h"

#include <cmath>

#include "guicommon/dialogkit/GdiPath.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/account/Wirebridge.h"
#include "store/account/AccountMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {

constexpr COLORREF kCaptionColor = 0xC0C0C0;
// COLORREF keeps red in the low byte, ARGB keeps it above green and blue. So 0x5252FF here and
// 0xFFFF5252 in kInflowFrame are the same red, and the outflow pair matches likewise; change both
// of a pair together.
constexpr COLORREF kInflowText = 0x5252FF;
constexpr COLORREF kOutflowText = 0xFFFF54;
constexpr ARGB kInflowFrame = 0xFFFF5252;
constexpr ARGB kOutflowFrame = 0xFF54FFFF;
constexpr UINT kLeftInOneLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kRightInOneLine = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
constexpr int kRowHeight = 20;

// The colour of a class without a slice in the pie (COLORREF), in table order.
constexpr COLORREF kDefaultColors[CZjlxGraphSmallWnd::kClassCount] = {0x0000FF, 0x2A2AA5, 0x008080, 0x006400,
                                                                      0xD7EBFA, 0x7280FA, 0x2D52A0, 0xEEEEAF};
constexpr const char16_t* kRowCaptions[4] = {u"超大", u"大单", u"中单", u"小单"};

bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

// Text is measured with the font selected into the DC, so the font has to go in first. The old one
// is put back for the caller.
int TextWidth(CDC* dc, CFont* font, const CXStringT& text) {
  CFont* old = dc->SelectObject(font);
  const int width = dc->GetTextExtent(text).cx;
  dc->SelectObject(old);
  return width;
}

void DrawTextIn(CDC* dc, CFont* font, const CXStringT& text, CRect rect, UINT format) {
  CFont* old = dc->SelectObject(font);
  dc->DrawText(text, &rect, format);
  dc->SelectObject(old);
}

// The old pen must be selected again before the local pen is destroyed, since GDI can't properly
// delete an object still in use by a DC. LineTo leaves out the end point, so x2 itself isn't
// painted.
void SolidLine(CDC* dc, COLORREF color, int x1, int y, int x2) {
  CPen pen(PS_SOLID, 1, color);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x1, y);
  dc->LineTo(x2, y);
  dc->SelectObject(old);
}

}  // namespace

bool (*CZjlxGraphSmallWnd::s_askRealtime)(int) = &CWirebridge::Ask_Zjlx_Realtime;

CGraphWndBase* CZjlxGraphSmallWnd::CreateObject() { return new CZjlxGraphSmallWnd; }

CZjlxGraphSmallWnd::CZjlxGraphSmallWnd() {
  m_model.AttachChart(std::make_shared<C3DPieSmall>());
  // The slices alone: no labels, legend, panel, title or tool frame.
  C3DPIE& chart = *m_model.GetChart();
  chart.m_bPercentLabels = chart.m_bNameLabels = chart.m_bLegend = chart.m_bBackground = chart.m_bToolFrame = false;
  // The tilt is kept twice, in the model and in the chart, and both must hold the same value.
  m_model.m_fTilt = 40;
  chart.m_fTilt = 40;
}

// The window has to go while the object is still of this class. In a base destructor the virtual
// OnDestroy would no longer reach the override here, and the messages would stay registered and
// the timer unstopped.
CZjlxGraphSmallWnd::~CZjlxGraphSmallWnd() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

// The messages are registered before Refresh, so the answer to a request sent there finds the
// window listening. The first timer tick comes a full period later.
int CZjlxGraphSmallWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketZjlxRealtimeMsg);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  Refresh();
  SetTimer(kAskTimer, kAskPeriodMs);
  return 0;
}

void CZjlxGraphSmallWnd::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketZjlxRealtimeMsg);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  KillTimer(kAskTimer);
  CGraphWndBase::OnDestroy();  // and type 33
}

void CZjlxGraphSmallWnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  Layout();
  Invalidate(FALSE);
}

// For a 250 by 220 client, mid is 110: the inflow block takes rows 0 to 50, the outflow block 50
// to 100, the net band 100 to 120 and the table 120 to 220. That leaves exactly five rows of
// kRowHeight, the heading and four sizes. The pie's rectangle is the whole right half, so it
// overlaps the band and the table.
void CZjlxGraphSmallWnd::Layout() {
  CRect client;
  GetClientRect(&client);
  const int mid = client.top + client.Height() / 2;
  const int cx = client.left + client.Width() / 2;
  m_rcNet = CRect(client.left, mid - 10, client.right, mid + 10);
  // Integer division rounds the inflow block down; the outflow block starts at its bottom and
  // takes the odd pixel.
  m_rcInflow = CRect(client.left, client.top, cx, client.top + ((mid - 10) - client.top) / 2);
  m_rcOutflow = CRect(client.left, m_rcInflow.bottom, cx, mid - 10);
  m_rcPie = CRect(cx, client.top, client.right, client.bottom);
  m_rcTable = CRect(client.left, mid + 10, client.right, client.bottom);
}

// Clearing comes first, so a stock without a record shows an empty pie and not the previous
// stock's slices. It doesn't repaint; WindowProc does that after the call.
void CZjlxGraphSmallWnd::Refresh() {
  m_model.Clear();
  const int stock = CDataCacheEngine::GetSelectedStockID();
  m_bIndex = CMarketMemoryDb::IsBelongZS(stock);
  {
    const auto lock = CZJLX_Realtime_MemoryDb::ReadLock();
    const tag_ZJLX_DETAIL_STRUCT* record = CZJLX_Realtime_MemoryDb::GetRecord(stock);
    // The record is copied while the read lock is held, because the pointer leads into the
    // database. After this block only the copy is used, so filling and asking run without the
    // lock.
    m_record = record != nullptr ? std::optional<tag_ZJLX_DETAIL_STRUCT>(*record) : std::nullopt;
  }
  if (m_record) {
    m_model.FillInOutFlow(*m_record);
  } else if (stock >= 0) {
    s_askRealtime(stock);
  }
}

// A tick only sends a request and leaves the display alone; new figures come in through
// WindowProc.
void CZjlxGraphSmallWnd::OnTimer(UINT_PTR id) {
  if (id != kAskTimer) {
    CGraphWndBase::OnTimer(id);
    return;
  }
  const int stock = CDataCacheEngine::GetSelectedStockID();
  if (stock < 0) return;
  if (CRealtimeMemoryDb::IsTradeTime(CAdvDateTime::Now()) || CZJLX_Realtime_MemoryDb::GetRecord(stock) == nullptr) {
    s_askRealtime(stock);
  }
}

void CZjlxGraphSmallWnd::OnLButtonDown(UINT flags, CPoint point) {
  CGraphWndBase::OnLButtonDown(flags, point);  // takes the focus
  C3DPIE* chart = m_model.GetChart();
  if (chart == nullptr) return;
  if (tag_PIE_SLICE_STRUCT* slice = chart->HitTest(point)) {
    m_model.SelectSlice(slice);
    // The whole window is repainted, because the table's frame follows the slice's selection as
    // well as the pie.
    Invalidate(FALSE);
  }
}

// Both messages are answered here and don't reach the base class. The parameters aren't looked at:
// Refresh reads the selected stock again, whichever stock the message was about.
LRESULT CZjlxGraphSmallWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketZjlxRealtimeMsg) || message == StockMessage(SMT_SelectStock)) {
    Refresh();
    if (Live(this)) Invalidate(FALSE);
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- figures

double CZjlxGraphSmallWnd::MainInflow(const tag_ZJLX_DETAIL_STRUCT& r) {
  return static_cast<double>(r.m_fFlow[2]) + r.m_fFlow[0];
}

double CZjlxGraphSmallWnd::MainOutflow(const tag_ZJLX_DETAIL_STRUCT& r) {
  return -(static_cast<double>(r.m_fFlow[3]) + r.m_fFlow[1]);
}

double CZjlxGraphSmallWnd::MainNetFlow(const tag_ZJLX_DETAIL_STRUCT& r) {
  return static_cast<double>(r.m_fFlow[0]) + r.m_fFlow[1] + r.m_fFlow[2] + r.m_fFlow[3];
}

// 12.5 is written as 12.50 and trimmed to 12.5, while 12.004 becomes 12.00 and then 12. Trimming
// stops at the decimal point, so zeros in the whole part stay: 100.001 gives 100.
CXStringT CZjlxGraphSmallWnd::FormatMoney(double value) {
  CXStringT text;
  if (value == std::floor(value)) {
    text.Format(u"%.0f", value);
    return text;
  }
  text.Format(u"%.2lf", value);
  while (!text.empty() && text.back() == u'0') text.pop_back();
  if (!text.empty() && text.back() == u'.') text.pop_back();
  return text;
}

std::array<CZjlxGraphSmallWnd::tag_ZJLX_CLASS_CELL_STRUCT, CZjlxGraphSmallWnd::kClassCount>
CZjlxGraphSmallWnd::GatherCells() const {
  std::array<tag_ZJLX_CLASS_CELL_STRUCT, kClassCount> cells;
  for (int k = 0; k < kClassCount; ++k) {
    tag_ZJLX_CLASS_CELL_STRUCT& cell = cells[static_cast<size_t>(k)];
    // The defaults are the kInOutFlows colours of a positive inflow and a negative outflow, with
    // red and blue swapped for COLORREF. A class with the usual sign therefore looks the same with
    // or without a slice.
    cell.m_crColor = kDefaultColors[k];
    if (const tag_PIE_SLICE_STRUCT* slice = m_model.FindSlice(kClassNames[k])) {
      cell.m_crColor = Gdiplus::Color(slice->m_crBase).ToCOLORREF();
      // Adding 0.5 rounds to nearest because slice amounts are never negative: 12.5 shows as 13,
      // and 0.3 as 0 although it has a slice.
      cell.m_nValue = static_cast<int>(slice->m_dValue + 0.5);
      cell.m_bSelected = slice->m_bSelected;
    }
  }
  return cells;
}

// Even k is the inflow column, odd k the outflow column, and row 0 is left for the headings. In a
// table 250 wide starting at x 0, a is 91, so k = 3 gives x from 153 to 244 and y from 40 to 60
// below the table's top.
CRect CZjlxGraphSmallWnd::CellRect(int k) const {
  const int width = m_rcTable.Width();
  const int a = static_cast<int>(width * 1.1 / 3);
  const int left = m_rcTable.left + width / 4 + (k % 2) * a;
  const int top = m_rcTable.top + kRowHeight * (k / 2 + 1);
  return CRect(left, top, left + a, top + kRowHeight);
}

// ---------------------------------------------------------------- drawing

void CZjlxGraphSmallWnd::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  // Recovers the middle line that Layout used, as m_rcNet starts 10 above it.
  const int mid = m_rcNet.top + 10;
  const ARGB splitter = Opaque(UITEMPLATE_PAGE_SPLITTER_COLOR);
  const float cx = static_cast<float>(m_rcInflow.right);
  DrawDashLine(dc, splitter, 0, 1, 2, cx, static_cast<float>(client.top), cx, static_cast<float>(mid - 10));
  DrawDashLine(dc, splitter, 0, 1, 2, cx, static_cast<float>(m_rcInflow.bottom), static_cast<float>(client.left),
               static_cast<float>(m_rcInflow.bottom));
  SolidLine(dc, UITEMPLATE_PAGE_SPLITTER_COLOR, client.left, mid - 10, client.right);
  SolidLine(dc, UITEMPLATE_PAGE_SPLITTER_COLOR, client.left, mid + 10, client.right);

  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(kCaptionColor);
  DrawBlock(dc, m_rcInflow, u"主力流入", Unit(), m_record ? MainInflow(*m_record) : 0);
  DrawBlock(dc, m_rcOutflow, u"主力流出", Unit(), m_record ? MainOutflow(*m_record) : 0);
  if (C3DPIE* chart = m_model.GetChart()) {
    chart->SetTitleText(m_model.m_strTitle);
    // The pie must be drawn before the band and the table, because its rectangle reaches down
    // behind both.
    chart->Draw(dc, m_rcPie);
  }
  DrawNetBand(dc);
  DrawClassTable(dc);
}

// The number starts below the unit, not below the caption: x skips the width of the caption up to
// and including the bracket. Without a record only the caption appears, so the 0 passed by OnDraw
// is never shown.
void CZjlxGraphSmallWnd::DrawBlock(CDC* dc, const CRect& block, const char16_t* lead, const char16_t* unitCaption,
                                   double value) const {
  const CXStringT opening = CXStringT(lead) + u"(";
  const int half = block.top + block.Height() / 2;
  auto* captionFont = const_cast<CAutoFont*>(&m_captionFont);
  DrawTextIn(dc, captionFont, opening + unitCaption + u")", CRect(block.left, block.top, block.right, half),
             kLeftInOneLine);
  if (!m_record) return;
  const int x = block.left + TextWidth(dc, captionFont, opening);
  DrawTextIn(dc, const_cast<CAutoFont*>(&m_numberFont), FormatMoney(value), CRect(x, half, block.right, block.bottom),
             kLeftInOneLine);
}

// The direction is told by the caption and the number loses its sign: -42.5 reads 主力净流出 with 42.5.
// Zero, or no record, takes the inflow caption.
void CZjlxGraphSmallWnd::DrawNetBand(CDC* dc) const {
  auto* captionFont = const_cast<CAutoFont*>(&m_captionFont);
  const double net = m_record ? MainNetFlow(*m_record) : 0;
  const CXStringT caption = CXStringT(net < 0 ? u"主力净流出(" : u"主力净流入(") + Unit() + u")：";
  DrawTextIn(dc, captionFont, caption, m_rcNet, kLeftInOneLine);
  if (!m_record) return;
  const int x = m_rcNet.left + TextWidth(dc, captionFont, caption);
  DrawTextIn(dc, const_cast<CAutoFont*>(&m_numberFont), FormatMoney(net < 0 ? -net : net),
             CRect(x, m_rcNet.top, m_rcNet.right, m_rcNet.bottom), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CZjlxGraphSmallWnd::DrawClassTable(CDC* dc) const {
  auto* captionFont = const_cast<CAutoFont*>(&m_captionFont);
  const int left = m_rcTable.left;
  const int quarter = left + m_rcTable.Width() / 4;
  const int top = m_rcTable.top;
  DrawTextIn(dc, captionFont, CXStringT(u"(") + Unit() + u")", CRect(left + 2, top, quarter, top + kRowHeight),
             kLeftInOneLine);
  for (const int column : {0, 1}) {
    // Cells 0 and 1 are used only for their left and right edges, which keeps the headings in line
    // with the numbers below.
    const CRect cell = CellRect(column);
    DrawTextIn(dc, captionFont, column == 0 ? u"流入" : u"流出",
               CRect(cell.left, top, cell.right - 19, top + kRowHeight), kRightInOneLine);
  }
  for (int row = 0; row < 4; ++row) {
    const int y = top + kRowHeight * (row + 1);
    DrawTextIn(dc, captionFont, kRowCaptions[row], CRect(left + 6, y, quarter, y + kRowHeight), kLeftInOneLine);
  }
  const auto cells = GatherCells();
  const COLORREF oldColor = dc->GetTextColor();
  for (int k = 0; k < kClassCount; ++k) {
    const tag_ZJLX_CLASS_CELL_STRUCT& entry = cells[static_cast<size_t>(k)];
    const bool inflow = k % 2 == 0;
    const CRect cell = CellRect(k);
    CXStringT value;
    value.Format(u"%d", entry.m_nValue);
    dc->SetTextColor(inflow ? kInflowText : kOutflowText);
    // The 19 pixels kept free on the right hold the 15-pixel colour box and a gap of 4.
    DrawTextIn(dc, const_cast<CAutoFont*>(&m_numberFont), value, CRect(cell.left, cell.top, cell.right - 19, cell.bottom),
               kRightInOneLine);
    dc->FillSolidRect(CRect(cell.right - 15, cell.top + 4, cell.right, cell.top + 16), entry.m_crColor);
    if (entry.m_bSelected) {
      CGdiPath frame;
      // Shifted by 4 but as wide as the cell, the frame ends 4 pixels beyond it and so encloses
      // the colour box too.
      frame.MakeRectangle(Gdiplus::RectF(static_cast<float>(cell.left + 4), static_cast<float>(cell.top + 2),
                                         static_cast<float>(cell.Width()), 16));
      DrawPathOutline(dc, frame, inflow ? kInflowFrame : kOutflowFrame, false, 0);
    }
  }
  dc->SetTextColor(oldColor);
}
