/*
 * Shows the ratings of the selected stock in two ways, as a table of counts and as a colour scale
 * with a marker for each period. Both windows read the same store record through SelectedRatings
 * and listen for the same two messages, a record's arrival and a new selection. The table hands
 * its list a fresh set of rows each time; the graphic reduces a period's counts to a verdict, from
 * which MarkerRect works out where the marker goes. A docking frame holds the two and makes each
 * when its pane is first shown.
 */
#include "app/info/mainforce/TzpjWnd.h"

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/drawing/StockDC.h"
#include "app/shell/base/DockingLook.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"
#include "store/account/AccountMemoryDb.h"

namespace {

// The first caption heads the period column; the other six follow the order of the counts in a
// rating row, which CellTexts shifts one column to the right.
constexpr const char16_t* kHeaderCaptions[7] = {u"统计时段", u"买入", u"增持", u"中性", u"减持", u"卖出", u"合计"};
constexpr const char16_t* kRowCaptions[4] = {u"一月内", u"三月内", u"半年内", u"一年内"};
// Counts at or below this stand for no value.
constexpr int32_t kMissing = -10000;

// Stands in for the rows of a record whose rating rows are not four.
const TzpjRatingRow kZeroRow{};

// The rating rows of the selected stock's record when they are the four expected; null for
// another count, and `found` says whether there is a record at all.
const std::vector<TzpjRatingRow>* SelectedRatings(bool& found) {
  const tag_GGYB_STRUCT* record = CGgyb_MemoryDb::GetRecord(CDataCacheEngine::GetSelectedStockID());
  found = record != nullptr;
  // The result points into the store's own record and not to a copy, so it lasts no longer than
  // that record.
  return record != nullptr && record->m_RatingVector.size() == 4 ? &record->m_RatingVector : nullptr;
}

CXStringT CountText(int32_t count) {
  // The limit itself counts as missing: -10000 shows as dashes, while -9999 would be printed as a
  // number.
  if (count <= kMissing) return u"--";
  CXStringT text;
  text.Format(u"%d", count);
  return text;
}

const CXStringT& SelectedStockName() {
  // The function returns a reference, so the empty name must outlive the call.
  static const CXStringT none;
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  return cache ? *cache->GetStockName() : none;
}

// Where a period's marker lies: `gap` is its distance from the scale bar, whose edges are 8 pixels
// from the centre line, and `inset` is what is cut off the end that carries the caption.
struct MarkerShape {
  bool below;
  int gap;
  int height;
  int inset;
};
// Periods 0 and 2 go below the bar, 1 and 3 above. On each side the longer period reaches 20
// pixels further out, so the captions stand apart: below, at 52 and 72 pixels under the centre
// line. The gap of 24 leaves room for the level captions, which start at 18.
constexpr MarkerShape kMarkers[4] = {{true, 24, 20, 40}, {false, 2, 30, 40}, {true, 24, 40, 0}, {false, 2, 50, 0}};

}  // namespace

// ---------------------------------------------------------------- the table

void CSpecialListTzpjColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  DrawTableHeader(dc, rect, std::vector<CXStringT>(std::begin(kHeaderCaptions), std::end(kHeaderCaptions)), true);
}

std::array<CXStringT, 7> CSpecialListTzpjRow::CellTexts() const {
  std::array<CXStringT, 7> texts;
  // An index outside the four periods leaves the caption blank instead of reading past the array.
  if (m_nIndex >= 0 && m_nIndex < 4) texts[0] = kRowCaptions[m_nIndex];
  const TzpjRatingRow& row = m_pRow != nullptr ? *m_pRow : kZeroRow;
  for (size_t k = 0; k < 6; ++k) texts[k + 1] = CountText(row[k]);
  return texts;
}

void CSpecialListTzpjRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool, bool) {
  const std::array<CXStringT, 7> texts = CellTexts();
  DrawTableRow(dc, rect, texts.data(), static_cast<int>(texts.size()));
}

CSpecialListRowBase* CSpecialListTzpjContainer::GetRow(int index) {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

CTzpjListCtrl::CTzpjListCtrl() { m_bDefaultPaint = true; }

CTzpjListCtrl::~CTzpjListCtrl() {
  // Destroying the window here, while the object is still of this class, lets WM_DESTROY reach
  // this class's OnDestroy, which removes the registrations. From a base destructor the override
  // would no longer be called.
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

void CTzpjListCtrl::FillList() {
  auto column = std::make_shared<CSpecialListTzpjColumn>();
  auto rows = std::make_shared<CSpecialListTzpjContainer>();
  bool found = false;
  const std::vector<TzpjRatingRow>* ratings = SelectedRatings(found);
  // There are three outcomes: no record gives an empty table, a record with four rating rows shows
  // them, and a record with another number of rows shows the four periods with zero counts.
  if (found) {
    for (int i = 0; i < 4; ++i) rows->m_rows.emplace_back(i, ratings != nullptr ? &(*ratings)[static_cast<size_t>(i)] : &kZeroRow);
  }
  if (m_list.m_hWnd == 0) return;
  m_list.SetColumnObject(column);
  m_list.SetDataContainer(rows);
  m_list.InvalidateWindow();
}

int CTzpjListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  if (!m_list.Create(CRect(0, 0, 0, 0), this, 99)) return -1;
  m_list.SetTitleText(u"投资评级明细");
  m_list.ShowWindow(SW_SHOW);
  m_list.m_nMinBlockWidth = 10000;  // one block across the width
  m_list.m_bNeverShowScrollBar = true;
  // The list window must exist by now, as FillList sets nothing without it. Filling here shows a
  // record that is already in the store without waiting for a message.
  FillList();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketGgybMsg);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  return 0;
}

void CTzpjListCtrl::OnDestroy() {
  // Registrations are made by window handle, so they are removed before the base class finishes
  // the destruction.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketGgybMsg);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CStockWndBase::OnDestroy();
}

void CTzpjListCtrl::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  if (m_list.m_hWnd != 0) m_list.MoveWindow(0, 0, cx, cy);
}

LRESULT CTzpjListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketGgybMsg) || message == StockMessage(SMT_SelectStock)) {
    FillList();
    return 1;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the graphic

CTzpjGraphicCtrl::CTzpjGraphicCtrl() = default;

CTzpjGraphicCtrl::~CTzpjGraphicCtrl() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

// Picks the rating with the highest count, from 0 for sell to 4 for buy. Going from sell up to buy
// with >= lets a tie go to the more favourable rating: buy 3, add 5, neutral 5, reduce 1, sell 0
// passes through 1 and 2 and ends at 3. Zero and negative counts cannot win, so a row of missing
// values gives kNoVerdict. The total in row[5] is not used.
int CTzpjGraphicCtrl::Verdict(const TzpjRatingRow& row) {
  const int32_t buy = row[0], add = row[1], neutral = row[2], reduce = row[3], sell = row[4];
  int32_t best = 0;
  int verdict = kNoVerdict;
  if (sell > 0) {
    best = sell;
    verdict = 0;
  }
  if (reduce >= best && reduce > 0) {
    best = reduce;
    verdict = 1;
  }
  if (neutral >= best && neutral > 0) {
    best = neutral;
    verdict = 2;
  }
  if (add >= best && add > 0) {
    best = add;
    verdict = 3;
  }
  if (buy >= best && buy > 0) verdict = 4;
  return verdict;
}

CRect CTzpjGraphicCtrl::MarkerRect(const CRect& client, int period, int verdict, bool* arrowAtLeft) {
  // On this path *arrowAtLeft is not written, so the caller must give it a value first.
  if (period < 0 || period > 3 || verdict < 0 || verdict > 4) return CRect();
  const int cx = (client.left + client.right) / 2;
  const int cy = (client.top + client.bottom) / 2;
  // The scale is eight units of e wide, centred on cx. The arrow end of a marker lies at cx + (2 *
  // verdict - 4) * e, the formula OnDraw uses for the level captions, so the two must change
  // together. In an 800 x 400 client, period 0 with verdict 3 has e = 50 and top = 232, giving a
  // rectangle from (240, 232) to (500, 252) with the arrow at x = 500.
  const int e = client.Width() / 16;
  const MarkerShape& shape = kMarkers[period];
  const int top = shape.below ? cy + 8 + shape.gap : cy - 8 - shape.gap - shape.height;
  const int inset = shape.inset;
  CRect rect;
  switch (verdict) {
    case 0: rect = CRect(cx - 4 * e, top, cx + 4 * e - inset, top + shape.height); break;
    case 1: rect = CRect(cx - 2 * e, top, cx + 4 * e - inset, top + shape.height); break;
    case 2: rect = CRect(cx - 4 * e + inset, top, cx, top + shape.height); break;
    case 3: rect = CRect(cx - 4 * e + inset, top, cx + 2 * e, top + shape.height); break;
    default: rect = CRect(cx - 4 * e + inset, top, cx + 4 * e, top + shape.height); break;
  }
  // Verdicts 0 and 1 point from the left end with the caption at the right; the others are
  // mirrored.
  if (arrowAtLeft != nullptr) *arrowAtLeft = verdict <= 1;
  return rect;
}

void CTzpjGraphicCtrl::UpdateTitle() {
  const CXStringT& name = SelectedStockName();
  if (CDataCacheEngine::GetSelectedCache()) {
    m_strTitle.Format(u"%s投资评级", name.c_str());
  } else {
    m_strTitle = u"投资评级";
  }
}

void CTzpjGraphicCtrl::UpdateVerdicts() {
  // Clearing first keeps the previous stock's markers from staying when there is no record or its
  // row count is not four.
  m_verdicts.fill(kNoVerdict);
  bool found = false;
  if (const std::vector<TzpjRatingRow>* ratings = SelectedRatings(found)) {
    for (size_t i = 0; i < 4; ++i) m_verdicts[i] = Verdict((*ratings)[i]);
  }
  InvalidateWindow();
}

// Draws the caption at the tail, a level line from it to the arrow's x, then an upright line
// towards the bar with a head on it. The caller must have selected the font, the pen and the text
// colour.
void CTzpjGraphicCtrl::DrawMarker(CDC* dc, const CRect& client, int period, int verdict) {
  bool atLeft = false;
  const CRect m = MarkerRect(client, period, verdict, &atLeft);
  const bool below = kMarkers[period].below;
  const CXStringT caption = kPeriodCaptions[period];
  const CSize text = dc->GetTextExtent(caption.View());
  const int captionTop = below ? m.bottom : m.top;
  const int lineY = captionTop + text.cy / 2;
  const int arrowX = atLeft ? m.left : m.right;
  dc->TextOut(atLeft ? m.right - text.cx : m.left, captionTop, caption);
  if (atLeft) {
    dc->MoveTo(m.left, lineY);
    dc->LineTo(m.right - text.cx, lineY);
  } else {
    dc->MoveTo(m.left + text.cx, lineY);
    dc->LineTo(m.right, lineY);
  }
  // The upright line stops 10 pixels inside the edge nearest the bar, and the 5-pixel head reaches
  // on from there: with m.top at 232 the line ends at 242 and the head covers 237 to 242.
  const int end = below ? m.top + 10 : m.bottom - 10;
  dc->MoveTo(arrowX, lineY);
  dc->LineTo(arrowX, end);
  CGdiPath head;
  head.MakeArrow(RectF(static_cast<Gdiplus::REAL>(arrowX - 4), static_cast<Gdiplus::REAL>(below ? end - 5 : end), 8, 5),
                below ? 3 : 4);
  FillPathSolid(dc, head, 0xFFFFFFFF, true);
}

void CTzpjGraphicCtrl::OnDraw(CDC* dc) {
  if (dc == nullptr) return;
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, 0);
  const int width = client.Width();
  const int cx = (client.left + client.right) / 2;
  const int cy = (client.top + client.bottom) / 2;
  const int e = width / 16;

  if (!m_strTitle.empty()) {
    // The title grows with the window but not below 25 pixels: a width of 800 gives 40, a width of
    // 400 gives 25 and not 20.
    const float size = static_cast<float>(std::max(25, width / 20));
    const Gdiplus::Font font(u"黑体", size, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    const Gdiplus::SizeF extent = MeasureStringPathBounds(font, nullptr, m_strTitle);
    DrawGlowText(dc, cx - static_cast<int>(extent.Width / 2), 20, client, m_strTitle, u"黑体", Gdiplus::FontStyleBold,
                 size);
  }

  // Eight blocks make four steps of two blocks, so the five level captions fall on block edges 0,
  // 2, 4, 6 and 8.
  for (int k = 0; k < 8; ++k) {
    const int x = cx + e * (k - 4);
    dc->FillSolidRect(x, cy - 8, e, 16, kScaleColors[k]);
  }
  dc->Draw3dRect(CRect(cx - 4 * e, cy - 8, cx + 4 * e, cy + 8), 0xFFFFFF, 0x808080);

  CStockFontDC font(dc, &SongTi_12_6_Font);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldText = dc->SetTextColor(0x00C8C8);
  // Starting one character's width left of the mark centres a caption of two such characters on
  // it.
  const int w1 = dc->GetTextExtent(std::u16string_view(u"中")).cx;
  for (int g = 0; g < 5; ++g) dc->TextOut(cx + e * (2 * g - 4) - w1, cy + 18, CXStringT(kLevelCaptions[g]));

  dc->SetTextColor(0xFFFFFF);
  CPen grey(PS_SOLID, 1, 0x808080);
  CPen* oldPen = dc->SelectObject(&grey);
  for (int i = 0; i < 4; ++i) {
    const int verdict = m_verdicts[static_cast<size_t>(i)];
    if (verdict != kNoVerdict) DrawMarker(dc, client, i, verdict);
  }
  // The pen is deselected before `grey` is destroyed at the end of the function.
  dc->SelectObject(oldPen);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

int CTzpjGraphicCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketGgybMsg);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  UpdateTitle();
  UpdateVerdicts();
  return 0;
}

void CTzpjGraphicCtrl::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketGgybMsg);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CStockWndBase::OnDestroy();
}

LRESULT CTzpjGraphicCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketGgybMsg)) {
    // A record's arrival does not change the selection, so the title stays as it is.
    UpdateVerdicts();
    return 1;
  }
  if (message == StockMessage(SMT_SelectStock)) {
    // UpdateTitle does not repaint by itself; the call to UpdateVerdicts after it invalidates the
    // window for both.
    UpdateTitle();
    UpdateVerdicts();
    return 1;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the pane's frame

CGraphic_TZPJ_Wnd::~CGraphic_TZPJ_Wnd() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CGraphic_TZPJ_Wnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  // The panes must be installed first, since the plan and the caption height below both rely on
  // this manager.
  InstallInfoPanes(m_paneManager, this, nullptr);
  CMyDockPlan plan;
  plan.AddPane(&m_paneManager, kGraphicPane, xtpPaneDockTop, 0, u"投资评级图形", 0, 1.0, 0.7);
  // The table keeps its height whatever the frame's size: 130 pixels below the pane's caption,
  // room for its title, header and all four rows, since it has no scroll bar.
  const CXTPDockingPanePaintManager* look = m_paneManager.GetPaintManager();
  const int height = kListHeight + (look != nullptr && look->m_bShowCaption ? look->m_nCaptionHeight : 0);
  plan.AddPane(&m_paneManager, kListPane, xtpPaneDockBottom, kGraphicPane, u"投资评级列表", 0, 1.0, 0.3, 0, height, 0,
               height);
  plan.Execute(CRect(0, 0, 800, 700));
  return 0;
}

void CGraphic_TZPJ_Wnd::OnPaneShown(CXTPDockingPane* pane) {
  // A window made late misses nothing, because its OnCreate reads the current selection and the
  // store itself.
  if (pane->GetID() == kGraphicPane) CreateAndAttach(pane, m_graphic, this, 99);
  if (pane->GetID() == kListPane) CreateAndAttach(pane, m_listWnd, this, 98);
}
