/*
 * Draws a stock's net flow over a chosen period as a 3-D pie that two sliders rotate and tilt.
 * CZjlxGraphWnd is just a host that stretches one CStock3DPIECtrlZjlr over its client area; that
 * control adds the period radios and the data to the chart, sliders and mouse handling of
 * CStock3DPIECtrlBase. The period is one variable shared by all such controls in the process, so a
 * control can find it changed by another. A stock selection, a data arrival or a new period leads
 * to Reload, while AskIfNeeded decides separately whether to send a request.
 */
#include "app/info/capitalflow/ZjlxPieWnd.h"

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/account/Wirebridge.h"
#include "store/account/AccountMemoryDb.h"

namespace {

constexpr ARGB kPanelFrame = 0xFF808080;

bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

// The process-wide period of the capital-flow controls.
int g_periodIndex = 0;

// Each channel 10 lighter, stopping at 255.
COLORREF Lighter(COLORREF color) {
  // The channels are added as int, so they can't wrap: 250 + 10 is 260 and is cut to 255.
  return RGB(std::min(255, GetRValue(color) + 10), std::min(255, GetGValue(color) + 10),
             std::min(255, GetBValue(color) + 10));
}

// Skips a child whose window doesn't exist and cuts negative sizes to zero; an empty tool area,
// for example, would give a slider the width 0 - 8.
void MoveChild(CWnd& child, int x, int y, int width, int height) {
  if (Live(&child)) child.MoveWindow(x, y, std::max(0, width), std::max(0, height), TRUE);
}

}  // namespace

// ---------------------------------------------------------------- CChartSliderCtrl

BOOL CChartSliderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The message is tested first because lParam points to an NMHDR only for WM_NOTIFY. Returning
  // TRUE with the result set tells MFC that the slider has dealt with its own notification.
  if (message == WM_NOTIFY && header != nullptr && header->code == NM_CUSTOMDRAW && header->hwndFrom == m_hWnd) {
    *result = OnCustomDraw(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam));
    return TRUE;
  }
  return CSliderCtrl::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CChartSliderCtrl::OnCustomDraw(const NMCUSTOMDRAW& draw) {
  // Without this answer the control wouldn't send the separate notifications for channel and thumb
  // that the rest relies on.
  if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_SKIPDEFAULT;
  CDC* dc = CDC::FromHandle(draw.hdc);
  if (dc == nullptr) return CDRF_DODEFAULT;
  const CRect part(draw.rc);
  switch (draw.dwItemSpec) {
    // This step paints the face over the whole client area and then the channel on top, so the
    // thumb has to be drawn after it.
    case TBCD_CHANNEL: {
      if ((GetStyle() & TBS_VERT) != 0) return CDRF_DODEFAULT;
      CRect client;
      GetClientRect(&client);
      CGdiPath face;
      face.MakeRoundRect(ToRectF(client), 3);
      FillPathWithLinearGradient(dc, face, ToRectF(client), 0xFF131313, 0xFF0C0C0C, 1);
      CGdiPath channel;
      channel.MakeRectangle(ToRectF(part));
      FillPathWithLinearGradient(dc, channel, ToRectF(part), 0xFF505050, 0xFF101010, 1);
      return CDRF_SKIPDEFAULT;
    }
    case TBCD_THUMB: {
      COLORREF color = (draw.uItemState & CDIS_SELECTED) != 0 ? kThumbPressedColor : m_crThumb;
      // Nested rounded rectangles, each a pixel smaller and lighter than the last.
      for (CRect r = part; !r.IsRectEmpty(); r.DeflateRect(1, 1)) {
        // Each pass takes one pixel off every side and adds 10 per channel. A 10 by 16 thumb gets
        // five passes, 10, 8, 6, 4 and 2 wide, before the rectangle is empty.
        CGdiPath path;
        path.MakeRoundRect(ToRectF(r), 1);
        FillPathSolid(dc, path, Opaque(color), true);
        color = Lighter(color);
      }
      return CDRF_SKIPDEFAULT;
    }
    default: return CDRF_DODEFAULT;
  }
}

void CChartSliderCtrl::OnMouseMove(UINT flags, CPoint point) {
  CRect thumb;
  GetThumbRect(&thumb);
  // The sensitive area is 2 pixels wider on each side than the thumb and 2 shorter at top and
  // bottom.
  thumb.InflateRect(2, -2);
  const COLORREF color = thumb.PtInRect(point) ? kThumbHotColor : kThumbColor;
  // Repainting only on a change of colour avoids a redraw for each mouse move.
  if (color != m_crThumb) {
    m_crThumb = color;
    Invalidate(FALSE);
  }
  CSliderCtrl::OnMouseMove(flags, point);
}

// The slider hands the focus straight to its parent, so key presses go there and not to the
// slider.
void CChartSliderCtrl::OnSetFocus(CWnd* oldWnd) {
  CSliderCtrl::OnSetFocus(oldWnd);
  if (CWnd* parent = GetParent()) parent->SetFocus();
}

// ---------------------------------------------------------------- CStock3DPIECtrlBase

CStock3DPIECtrlBase::CStock3DPIECtrlBase() { m_model.CreateChart(); }

// The window is destroyed here because the model and the sliders still exist while the destructor
// body runs, and messages sent during destruction can reach them.
CStock3DPIECtrlBase::~CStock3DPIECtrlBase() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CStock3DPIECtrlBase::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  LoadData();
  const DWORD style = WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_NOTICKS;
  m_rotateSlider.Create(style, CRect(0, 0, 0, 0), this, kRotateSliderId);
  // Both ends stand for the same angle, as WindowProc takes the position modulo 360.
  m_rotateSlider.SetRange(0, 360, FALSE);
  m_rotateSlider.SetLineSize(0);
  m_tiltSlider.Create(style, CRect(0, 0, 0, 0), this, kTiltSliderId);
  // The range matches the clamp to 0 and 89 in WindowProc, and the thumb starts at the model's
  // tilt.
  m_tiltSlider.SetRange(0, 89, FALSE);
  m_tiltSlider.SetPos(static_cast<int>(m_model.m_fTilt));
  m_tiltSlider.SetLineSize(0);
  return 0;
}

void CStock3DPIECtrlBase::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  SliderLayout();
}

// The chart gets the new client size and is laid out before its tool rectangle is read, so the
// sliders follow a resize without waiting for a paint. They sit directly above each other, at 8
// and 24 below the top, each 16 high. The pie rectangle isn't needed here.
void CStock3DPIECtrlBase::SliderLayout() {
  if (!Live(this)) return;
  C3DPIE& chart = Chart();
  GetClientRect(&chart.m_rcFull);
  CRect pie;
  chart.Layout(pie);
  const CRect tool = chart.GetToolRect();
  MoveChild(m_rotateSlider, tool.left + 4, tool.top + 8, tool.Width() - 8, 16);
  MoveChild(m_tiltSlider, tool.left + 4, tool.top + 24, tool.Width() - 8, 16);
}

void CStock3DPIECtrlBase::OnLButtonDown(UINT flags, CPoint point) {
  CStockWndBase::OnLButtonDown(flags, point);
  if (tag_PIE_SLICE_STRUCT* slice = Chart().HitTest(point)) {
    m_model.SelectSlice(slice);
    Invalidate(FALSE);
  }
}

void CStock3DPIECtrlBase::OnDraw(CDC* dc) {
  C3DPIE& chart = Chart();
  // The title is handed over at each paint, so LoadData only has to set it in the model.
  chart.SetTitleText(m_model.m_strTitle);
  CRect client;
  GetClientRect(&client);
  chart.Draw(dc, client);
}

LRESULT CStock3DPIECtrlBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_HSCROLL) return CStockWndBase::WindowProc(message, wParam, lParam);
  const LRESULT result = CStockWndBase::WindowProc(message, wParam, lParam);
  // For a slider's scroll message lParam is the slider's window handle, which tells the two apart.
  // A scroll from elsewhere changes nothing and causes no repaint.
  const HWND from = static_cast<HWND>(lParam);
  C3DPIE& chart = Chart();
  if (from == m_rotateSlider.m_hWnd && Live(&m_rotateSlider)) {
    const float angle = static_cast<float>(m_rotateSlider.GetPos() % 360);
    chart.m_fStartAngle = angle;
    chart.m_fVisualStartAngle = angle;
  } else if (from == m_tiltSlider.m_hWnd && Live(&m_tiltSlider)) {
    const int tilt = m_tiltSlider.GetPos();
    // The model's tilt is updated along with the chart's, so the two copies stay equal.
    m_model.m_fTilt = static_cast<float>(tilt);
    chart.m_fTilt = static_cast<float>(std::clamp(tilt, 0, 89));
  } else {
    return result;
  }
  // Only the pie moves: the legend and the tool area keep their pixels.
  CRect client;
  GetClientRect(&client);
  InvalidateRect(CRect(0, 0, chart.GetToolRect().left, client.bottom), FALSE);
  return result;
}

// ---------------------------------------------------------------- CStock3DPIECtrlZjlr

bool (*CStock3DPIECtrlZjlr::s_askHistory)(int) = &CWirebridge::Ask_Zjlx_History;

int CStock3DPIECtrlZjlr::GetPeriodIndex() { return g_periodIndex; }

// An index out of range is ignored, which keeps g_periodIndex valid for the arrays LoadData
// indexes with it. Controls already open aren't reloaded; they pick the period up at their next
// Reload.
void CStock3DPIECtrlZjlr::SetPeriodIndex(int index) {
  if (index >= 0 && index < kPeriodCount) g_periodIndex = index;
}

int CStock3DPIECtrlZjlr::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStock3DPIECtrlBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketZjlxHistoryMsg);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  for (int i = 0; i < kPeriodCount; ++i) {
    // BS_RADIOBUTTON doesn't check itself when clicked, so CheckPeriodRadio has to set the marks.
    // The rectangle is only a start value that RadioLayout replaces.
    m_radios[i].Create(kPeriodCaptions[i], WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON | BS_CENTER, CRect(10, 40, 100, 70),
                       this, kFirstRadioId + static_cast<UINT>(i));
  }
  // The radio of the period the control shows, which another control may have chosen.
  CheckPeriodRadio();
  // Asking comes after the registration above, so the window is already listening for the reply.
  AskIfNeeded();
  return 0;
}

void CStock3DPIECtrlZjlr::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketZjlxHistoryMsg);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CStock3DPIECtrlBase::OnDestroy();
}

// Goes past CStock3DPIECtrlBase::OnSize, whose only addition is the SliderLayout call made here.
// RadioLayout must follow it, since the radio panel hangs on the tool rectangle that SliderLayout
// brings up to date.
void CStock3DPIECtrlZjlr::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  SliderLayout();
  RadioLayout();
}

void CStock3DPIECtrlZjlr::CheckPeriodRadio() {
  for (int i = 0; i < kPeriodCount; ++i) {
    if (Live(&m_radios[i])) m_radios[i].SetCheck(i == g_periodIndex);
  }
}

// The pie is cleared and the title set before the first early return, so a stock without a record
// shows its name and period over an empty pie.
void CStock3DPIECtrlZjlr::LoadData() {
  m_model.Clear();
  const CXStringT caption = kPeriodCaptions[g_periodIndex];
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  m_model.m_strTitle = cache != nullptr ? CXStringT(*cache->GetStockName() + caption) : caption;
  const int stock = CDataCacheEngine::GetSelectedStockID();
  if (stock < 0) return;
  // Held to the end of the method, because the record and the pointers in sums lead into the
  // database while FillNetFlow reads them.
  const auto lock = CZJLX_History_MemoryDb::ReadLock();
  const tag_STOCK_ZJLX_STRUCT* record = CZJLX_History_MemoryDb::GetRecord(stock);
  if (record == nullptr) return;
  // The order must follow kPeriodCaptions, as one index serves both: index 1 reads m_Sum10.
  const tag_ZJLX_DETAIL_STRUCT* sums[kPeriodCount] = {&record->m_Sum5, &record->m_Sum10, &record->m_Sum20};
  m_model.FillNetFlow(*sums[g_periodIndex]);
}

// The nearest CTemplatePageManagerFrame among the ancestors decides. Without one the answer is
// false, so AskIfNeeded sends nothing.
bool CStock3DPIECtrlZjlr::IsOnActivePage() const {
  for (CWnd* wnd = GetParent(); wnd != nullptr; wnd = wnd->GetParent()) {
    if (const auto* page = dynamic_cast<const CTemplatePageManagerFrame*>(wnd)) return page->m_bActivePage;
  }
  return false;
}

// One record holds the sums of all periods, so a change of period needs no request once the record
// is there. A control on an inactive page stays silent, and OnTemplatePageActive gives it another
// chance.
void CStock3DPIECtrlZjlr::AskIfNeeded() {
  if (!Live(this) || GetParent() == nullptr || !IsOnActivePage()) return;
  const int stock = CDataCacheEngine::GetSelectedStockID();
  if (stock < 0 || CZJLX_History_MemoryDb::GetRecord(stock) != nullptr) return;
  s_askHistory(stock);
}

// The data is loaded even when there is no window; only the repaint and layout are skipped.
// Checking the radios again also picks up a period chosen in another control.
void CStock3DPIECtrlZjlr::Reload() {
  LoadData();
  if (!Live(this)) return;
  Invalidate(FALSE);
  SliderLayout();
  RadioLayout();
  CheckPeriodRadio();
}

BOOL CStock3DPIECtrlZjlr::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id < kFirstRadioId || id >= kFirstRadioId + kPeriodCount) return CStock3DPIECtrlBase::OnCommand(wParam, lParam);
  const int index = static_cast<int>(id - kFirstRadioId);
  if (index != g_periodIndex) {
    // Must be set before Reload, because LoadData and CheckPeriodRadio read the shared index. The
    // third radio gives index 2 and so the pie of m_Sum20.
    g_periodIndex = index;
    AskIfNeeded();
    Reload();
  }
  CheckPeriodRadio();
  return TRUE;
}

LRESULT CStock3DPIECtrlZjlr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketZjlxHistoryMsg)) {
    Reload();
    return 1;
  }
  if (message == StockMessage(SMT_SelectStock)) {
    // Reloading first puts the new stock's name up at once; if it has no record, the pie stays
    // empty until the reply brings the other message.
    Reload();
    AskIfNeeded();
    return 1;
  }
  return CStock3DPIECtrlBase::WindowProc(message, wParam, lParam);
}

// The panel is 110 high and starts 60 below the tool area's top, clear of the sliders that end at
// 40. If the tool area has no width, the panel goes to the client's top right corner, 190 wide.
CRect CStock3DPIECtrlZjlr::GetRadioPanelRect() const {
  const CRect tool = const_cast<CStock3DPIECtrlZjlr*>(this)->Chart().GetToolRect();
  if (tool.Width() > 0) return CRect(tool.left, tool.top + 60, tool.right, tool.top + 170);
  CRect client;
  GetClientRect(&client);
  return CRect(client.right - 200, 20, client.right - 10, 130);
}

void CStock3DPIECtrlZjlr::RadioLayout() {
  const CRect panel = GetRadioPanelRect();
  for (int i = 0; i < kPeriodCount; ++i) {
    // The radios start at 15, 45 and 75 in the panel, and the last ends at 95 of its 110 pixels.
    MoveChild(m_radios[i], panel.left + 10, panel.top + 15 + 30 * i, panel.Width() - 20, 20);
  }
}

// The frame goes on after the chart, which would otherwise paint over it.
void CStock3DPIECtrlZjlr::OnDraw(CDC* dc) {
  CStock3DPIECtrlBase::OnDraw(dc);
  CGdiPath frame;
  MakeRoundRectPath(frame, 8, ToRectF(GetRadioPanelRect()));
  DrawPathOutline(dc, frame, kPanelFrame, true, 1.0f);
}

// ---------------------------------------------------------------- CZjlxGraphWnd

CGraphWndBase* CZjlxGraphWnd::CreateObject() { return new CZjlxGraphWnd; }

CZjlxGraphWnd::~CZjlxGraphWnd() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CZjlxGraphWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  const char16_t* cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                            static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  // Created with an empty rectangle; OnSize gives the control its real size.
  m_control.CreateEx(0, cls, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kControlId);
  return 0;
}

void CZjlxGraphWnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  MoveChild(m_control, 0, 0, cx, cy);
}

// Nothing to paint, since the control covers the whole client area.
void CZjlxGraphWnd::OnDraw(CDC*) {}

// Makes up for a request that AskIfNeeded held back while the page was inactive.
void CZjlxGraphWnd::OnTemplatePageActive() { m_control.AskIfNeeded(); }
