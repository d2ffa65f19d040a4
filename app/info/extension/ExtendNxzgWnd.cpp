/*
 * Shows the selected stock's diagnosis in a panel and in a larger pop-up that share one drawing
 * routine. Refresh takes the record from the store, or asks for it, and passes the same pointer to
 * the pop-up. The board receives the record at each paint, but the bar painter is given its values
 * beforehand, so BuildBars has to run after each change of record. OnSize sets the rectangles that
 * painting and the button's position depend on.
 */
#include "app/info/extension/ExtendNxzgWnd.h"

#include "app/drawing/GdiText.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/extended/Plusfeed.h"
#include "store/market/MarketMemoryDb.h"

namespace {

bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

// The five facet bars of a diagnosis (all 0 without one), each as wide as "技术面" is in the
// painter's font, for the painter of a live window.
void BuildFacetBars(CWnd& wnd, C3DBarAndDockGrapher& grapher, const tag_THS_ZG_STOCKINFO_STRUCT* record) {
  // Measuring needs a window's DC. Without a window the bars are left as they were, and OnCreate
  // of either window builds them once the handle exists.
  if (!Live(&wnd)) return;
  CSize cell;
  {
    CClientDC dc(&wnd);
    // The text is measured in the font the bars are labelled with. The old font goes back before
    // the DC is released, so the painter's font does not stay selected in it.
    CFont* old = dc.SelectObject(&grapher.m_font);
    cell = dc.GetTextExtent(std::u16string_view(u"技术面"));
    dc.SelectObject(old);
  }
  BarItem items[5];
  // The index ties a name to its score: ThsZgZdClassNameArray and m_ZDClassArray must list the
  // facets in the same order.
  for (int i = 0; i < 5; ++i) {
    items[i].name = ThsZgZdClassNameArray[i];
    items[i].width = static_cast<int>(cell.cx);
    items[i].nameHeight = static_cast<int>(cell.cy);
    items[i].preset = i;
    items[i].value = record != nullptr ? record->m_ZDClassArray[static_cast<size_t>(i)].m_fZdval : 0.0f;
  }
  grapher.SetItems(items, 5);
}

// A null record is passed on to the board, and the note saying why there is no score is drawn
// after it, over the board. The bar rectangle is set at each paint, so the last OnSize takes
// effect without rebuilding the bars.
void DrawBoardAndBars(CDC* dc, CNxzgScoreBoard& board, C3DBarAndDockGrapher& grapher, const CRect& bars,
                      const tag_THS_ZG_STOCKINFO_STRUCT* record) {
  board.DrawBoard(dc, record);
  if (record == nullptr) board.DrawNote(dc, CExtend_THS_NxzgWnd::NoDiagnosisText(CDataCacheEngine::GetSelectedStockID()));
  board.DrawPolicyStrip(dc, record);
  grapher.SetRect(bars);
  grapher.Draw(dc);
}

}  // namespace

// ---------------------------------------------------------------- the button

CTHS_NXZG_Detail_Button::CTHS_NXZG_Detail_Button() {
  SetButtonFont(u"宋体", false, 6, 12);
  m_crNormalFace = m_crPressedFace = m_crHoverFace = m_crCheckedFace = 0x050505;
  m_crFace = m_crNormalFace;
  m_crNormalText = 0x00FFFF;
  m_crPressedText = 0x800000;
  m_crHoverText = 0x800080;
  m_crText = m_crNormalText;
  // The size is not left to the button: the panel sets it in OnSize.
  m_bAutoWidth = false;
  m_bAutoHeight = false;
  m_bTrackMouseHover = true;
  m_bTrackMouseLeave = true;
}

// ---------------------------------------------------------------- the detail window

CTHS_NXZG_Detail_Dialog::CTHS_NXZG_Detail_Dialog() {
  m_crBackground = 0;
  m_bCenter = true;
}

// The window goes first, while the board, the bars and the record its overrides use still exist.
CTHS_NXZG_Detail_Dialog::~CTHS_NXZG_Detail_Dialog() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

void CTHS_NXZG_Detail_Dialog::BuildBars() { BuildFacetBars(*this, m_grapher, m_spRecord.get()); }

int CTHS_NXZG_Detail_Dialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  // The panel sets m_spRecord before it creates this window, and from here on there is a handle to
  // measure with.
  BuildBars();
  return 0;
}

// Board and bars share the top 200 pixels whatever the height, which leaves the rest to the
// paragraphs. In a client area 600 wide the board takes x 0 to 300 and the bars 300 to 600.
void CTHS_NXZG_Detail_Dialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  m_board.SetRect(CRect(0, 0, cx / 2, 200));
  m_rcBars = CRect(cx / 2, 10, cx, 190);
}

// Paints from top to bottom: each paragraph returns the y at which it ended, and the next starts
// from there. Without a record the headings are still drawn, with nothing after them.
void CTHS_NXZG_Detail_Dialog::OnDraw(CDC* dc) {
  CStockDialogBase::OnDraw(dc);
  const tag_THS_ZG_STOCKINFO_STRUCT* record = m_spRecord.get();
  DrawBoardAndBars(dc, m_board, m_grapher, m_rcBars, record);

  // The bar painter leaves yellow text on a transparent background: the paragraphs take it.
  constexpr int kOpen = 1 << 20;  // the column is open at the bottom
  const int left = m_board.m_rcSummary.left;
  const int right = m_rcBars.right - 20;
  // The bars end at 190, so the first paragraph starts at 240.
  int y = m_rcBars.bottom + 50;
  CFont* old = dc->SelectObject(&HeiTi_14_7_Font);
  y = DrawPrefixedParagraph(dc, CRect(left, y, right, kOpen), u"综合评论：",
                            record != nullptr ? record->m_ZhzdDescribe : CXStringT(), true, &HeiTi_14_7_Font,
                            0xFFFFFF) +
      10;
  for (int i = 0; i < 5; ++i) {
    CXStringT lead;
    lead.Format(u"  %s：", ThsZgZdClassNameArray[i]);
    CXStringT result;
    if (record != nullptr) {
      const tag_THS_ZDCLASS_ITEM_STRUCT& facet = record->m_ZDClassArray[static_cast<size_t>(i)];
      // A score of 6.3 with 81.6 reads "诊断结果[6.3], 打败了82%的股票": the second number is rounded to a
      // whole one, and %% prints a single percent sign.
      result.Format(u"诊断结果[%.1f], 打败了%.0f%%的股票", static_cast<double>(facet.m_fZdval),
                    static_cast<double>(facet.m_fDefeatval));
    }
    y = DrawPrefixedParagraph(dc, CRect(left, y, right, kOpen), lead, result, true, &HeiTi_14_7_Font, 0xFFFFFF) + 2;
    if (record != nullptr) {
      y = DrawPrefixedParagraph(dc, CRect(left, y, right, kOpen), lead,
                                record->m_ZDClassArray[static_cast<size_t>(i)].m_fZdDescribe, false, nullptr,
                                static_cast<COLORREF>(-1));
    }
    y += 10;
  }
  dc->SelectObject(old);
}

// ---------------------------------------------------------------- the panel

CExtend_THS_NxzgWnd::CExtend_THS_NxzgWnd() = default;

// The order of the tests matters: an id the market store does not know is answered first, then an
// index. The last line is thus left for a known stock whose record has not come or does not exist.
const char16_t* CExtend_THS_NxzgWnd::NoDiagnosisText(int stockId) {
  if (!CMarketMemoryDb::ExistStockId(stockId)) return u"请选择一只股票";
  // The server diagnoses stocks only: an index never gets a record.
  if (CMarketMemoryDb::IsBelongZS(stockId)) return u"指数没有个股诊断，请选择一只股票";
  return u"暂无该股的诊断数据";
}

// Destroyed while virtual calls still reach this class's OnDestroy, which unregisters the messages
// and closes the detail window.
CExtend_THS_NxzgWnd::~CExtend_THS_NxzgWnd() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CExtend_THS_NxzgWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  m_button.Create(CTHS_NXZG_Detail_Button::kCaption, this, kDetailButtonId);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateExtendServer_THS_Nxzg);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  // Comes after both registrations, so the answer to a request made here reaches the panel.
  Refresh();
  return 0;
}

void CExtend_THS_NxzgWnd::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateExtendServer_THS_Nxzg);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  // The detail window goes with the panel.
  if (::IsWindow(m_detail.m_hWnd)) m_detail.DestroyWindow();
  CStockWndBase::OnDestroy();
}

void CExtend_THS_NxzgWnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  // Has to precede the button's placement, which reads the board's summary band.
  m_board.SetRect(CRect(0, 0, cx / 2, cy));
  m_rcBars = CRect(cx / 2, 10, cx, cy - 10);
  if (Live(&m_button)) {
    const CRect& summary = m_board.m_rcSummary;
    // One pixel stays free at the right, top and bottom: with the band ending at x 200, the button
    // runs from 139 to 199.
    m_button.MoveWindow(summary.right - 61, summary.top + 1, 60, summary.Height() - 2, TRUE);
  }
}

void CExtend_THS_NxzgWnd::Refresh() {
  const int stock = CDataCacheEngine::GetSelectedStockID();
  m_spRecord = CTHS_NXZG_MemoryDb::GetNXZGInfo(stock);
  // m_ask is consulted only when the store has no record, so a stock that has one does not use up
  // its single request.
  if (!m_spRecord && m_ask.First(stock)) CPlusfeed::AskTHSNxzg(stock);
  BuildBars();
  // A null record is passed on as well, so an open detail window does not keep showing the
  // previous stock.
  m_detail.m_spRecord = m_spRecord;
  m_detail.BuildBars();
  // Only the pop-up is repainted here; WindowProc repaints the panel itself after calling Refresh.
  if (Live(&m_detail)) m_detail.Invalidate(FALSE);
}

void CExtend_THS_NxzgWnd::BuildBars() { BuildFacetBars(*this, m_grapher, m_spRecord.get()); }

// An open window is reused and gets new bars. For a new one it is enough to set the record first,
// as its OnCreate builds the bars.
void CExtend_THS_NxzgWnd::ShowDetail() {
  m_detail.m_spRecord = m_spRecord;
  if (Live(&m_detail)) {
    m_detail.BuildBars();
    m_detail.ShowWindow(SW_SHOW);
    m_detail.Invalidate(FALSE);
    return;
  }
  m_detail.CreatePopup(CTHS_NXZG_Detail_Dialog::kCaption, CRect(0, 0, 600, 600), this);
}

void CExtend_THS_NxzgWnd::OnDraw(CDC* dc) { DrawBoardAndBars(dc, m_board, m_grapher, m_rcBars, m_spRecord.get()); }

BOOL CExtend_THS_NxzgWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Only the control id in the low word is compared; the notification code in the high word is not
  // looked at.
  if (LOWORD(wParam) == kDetailButtonId) {
    ShowDetail();
    return TRUE;
  }
  return CStockWndBase::OnCommand(wParam, lParam);
}

LRESULT CExtend_THS_NxzgWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool selection = message == StockMessage(SMT_SelectStock);
  if (selection || message == StockMessage(SMT_UpdateExtendServer_THS_Nxzg)) {
    // Has to come before Refresh, which may ask: selecting a stock again then allows a new
    // request. An arrival does not reset it, so an answer without a record for this stock does not
    // set off another request.
    if (selection) m_ask.Reset();
    Refresh();
    if (Live(this)) Invalidate(FALSE);
    return 1;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}
