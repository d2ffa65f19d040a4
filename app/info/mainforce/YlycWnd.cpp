/*
 * Shows the selected stock's profit forecasts as a chart of two series and as two tabbed tables,
 * all read from one CGgyb_MemoryDb record. The hub's two messages only say that something changed:
 * each handler looks the record up again and rebuilds its whole content. The chart registers for
 * itself; for the tables the docking frame registers, sets both m_pDetails pointers and then calls
 * FillList on each. When either message finds no record, the chart and the tables become empty
 * instead of keeping the previous stock's data.
 */
#include "app/info/mainforce/YlycWnd.h"

#include "app/shell/base/DockingLook.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "store/account/AccountMemoryDb.h"

namespace {

// Values at or below this stand for none.
constexpr float kMissing = -10000.0f;

// Null when the store holds nothing for the selected stock, so callers test it before taking the
// address of one of its lists.
const tag_GGYB_STRUCT* SelectedRecord() { return CGgyb_MemoryDb::GetRecord(CDataCacheEngine::GetSelectedStockID()); }

// Point i of a series, the series lengthened with empty points when it is shorter.
CSingleDataContainer::Point& PointAt(CSingleDataContainer& series, size_t i) {
  // Growing to i + 1 keeps positions: if items 0 and 1 have no value and item 2 has one, the
  // series gets three points, the first two empty. The returned reference lasts only until the
  // next growth of the same series.
  if (series.m_points.size() < i + 1) series.m_points.resize(i + 1);
  return series.m_points[i];
}

}  // namespace

// ---------------------------------------------------------------- the chart

CGraphic_YLYC_Wnd::CGraphic_YLYC_Wnd() { m_bDefaultPaint = true; }

CGraphic_YLYC_Wnd::~CGraphic_YLYC_Wnd() {
  // Done here, not left to a base destructor, because virtual calls still reach this class while
  // its destructor body runs, so OnDestroy can unregister the window from the hub.
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

// Works on the helper alone and touches no window. Both series are pushed whatever the summary
// holds, so the chart has the same two subsets in the same order, earnings then profit, even for a
// null summary.
void CGraphic_YLYC_Wnd::Fill(const std::vector<tag_GGYB_SUMMARY_ITEM_STRUCT>* summary, CProEssentialHelper& helper) {
  helper.m_nProp2425 = 2;
  helper.m_rightAxis.m_bEnabled = 1;
  helper.m_rightAxis.m_nProp3225 = 1;
  helper.m_rightAxis.m_nProp3090 = 1;
  helper.m_rightAxis.m_nProp3011 = 17;
  helper.m_rightAxis.m_strProp3255 = u"净利润(亿元)";
  helper.m_rightAxis.m_strProp3072 = u"||亿元";
  CSingleDataContainer eps;
  eps.m_strLabel = u"每股盈利:";
  eps.m_nProp3103 = 1;
  eps.m_nProp2190 = static_cast<int>(0x800000C6);
  CSingleDataContainer profit;
  profit.m_strLabel = u"净利润:";
  profit.m_nProp3103 = 17;
  profit.m_nProp2190 = static_cast<int>(0x8000FFFF);
  if (summary != nullptr) {
    for (size_t i = 0; i < summary->size(); ++i) {
      const tag_GGYB_SUMMARY_ITEM_STRUCT& item = (*summary)[i];
      // A value at or below -10000 is none: it never becomes a point.
      if (item.m_fMgsy <= kMissing) continue;
      // Both series use the item's own index, so one period stands at the same position in each.
      PointAt(eps, i) = {item.m_Period, item.m_fMgsy};
      // With earnings of 0.52 and a profit of -10000 the period gets an earnings point and no
      // profit point. An ordinary loss such as -0.35 is above the limit and is drawn.
      if (item.m_fJlr <= kMissing) continue;
      PointAt(profit, i) = {item.m_Period, item.m_fJlr};
      // Set only once a real profit point exists; a profit series without points keeps the
      // default.
      profit.m_nProp3270 = 11;
    }
  }
  helper.m_subsets.push_back(std::move(eps));
  helper.m_subsets.push_back(std::move(profit));
  helper.m_strMainTitle = u"盈利预测";
  helper.m_strYAxisLabel = u"每股盈利";
  helper.m_strXAxisLabel = u"日期";
  helper.m_strProp3071 = u"||元";
}

void CGraphic_YLYC_Wnd::Refresh() {
  if (m_hWnd == 0 || !::IsWindow(m_hWnd)) return;
  const tag_GGYB_STRUCT* record = SelectedRecord();
  CProEssentialHelper helper;
  // A null summary still goes through Fill and RemakeChart, which replaces the chart of the stock
  // shown before.
  Fill(record != nullptr ? &record->m_SummaryVector : nullptr, helper);
  RemakeChart(*this, helper);
}

int CGraphic_YLYC_Wnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CProEssentialCtrlBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketGgybMsg);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  // The record may already be in the store, in which case no arrival message need follow, so the
  // first chart is made here.
  Refresh();
  return 0;
}

void CGraphic_YLYC_Wnd::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketGgybMsg);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CProEssentialCtrlBase::OnDestroy();
}

LRESULT CGraphic_YLYC_Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketGgybMsg) || message == StockMessage(SMT_SelectStock)) {
    Refresh();
    return 1;
  }
  return CProEssentialCtrlBase::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the tables

void CSpecialListYlycmxColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  // Three fixed captions, six years and the rating make ten, matching the ten cells of CellTexts
  // by position.
  std::vector<CXStringT> captions{u"日期", u"机构", u"研究员"};
  captions.insert(captions.end(), m_years.begin(), m_years.end());
  captions.push_back(u"评级");
  DrawTableHeader(dc, rect, captions, false);
}

std::array<CXStringT, 10> CSpecialListYlycmxRow::CellTexts() const {
  std::array<CXStringT, 10> texts;
  if (m_pItem == nullptr) return texts;
  texts[0] = m_pItem->m_Date;
  texts[1] = m_pItem->m_Institution;
  texts[2] = m_pItem->m_Researcher;
  // The six values fill cells 3 to 8. An item with only four values shows "--" in cells 7 and 8,
  // the same text as a value that stands for none.
  for (size_t k = 0; k < 6; ++k) {
    if (k >= m_pItem->m_ValueVector.size() || m_pItem->m_ValueVector[k].second <= kMissing) {
      texts[k + 3] = u"--";
    } else {
      texts[k + 3].Format(u"%.2f", static_cast<double>(m_pItem->m_ValueVector[k].second));
    }
  }
  texts[9] = m_pItem->m_Rating;
  return texts;
}

void CSpecialListYlycmxRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool, bool) {
  const std::array<CXStringT, 10> texts = CellTexts();
  DrawTableRow(dc, rect, texts.data(), static_cast<int>(texts.size()));
}

CSpecialListRowBase* CSpecialListYlycmxContainer::GetRow(int index) {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

CYlycmxListCtrl::CYlycmxListCtrl() { m_bDefaultPaint = true; }

CYlycmxListCtrl::~CYlycmxListCtrl() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

// Builds a new column object and a new container each time and hands them over together, so header
// years and rows come from the same list. The rows hold pointers to the items, so the list behind
// m_pDetails must outlive them.
void CYlycmxListCtrl::FillList() {
  auto column = std::make_shared<CSpecialListYlycmxColumn>();
  auto rows = std::make_shared<CSpecialListYlycmxContainer>();
  if (m_pDetails != nullptr) {
    // The years of the header come from the first item; every row shows its own values by
    // position.
    if (!m_pDetails->empty()) {
      const auto& pairs = m_pDetails->front().m_ValueVector;
      // Bounded by both sizes: further years are ignored, and with fewer than six the remaining
      // header captions stay empty.
      for (size_t k = 0; k < pairs.size() && k < column->m_years.size(); ++k) column->m_years[k] = pairs[k].first;
    }
    for (const tag_GGYB_DETAIL_ITEM_STRUCT& item : *m_pDetails) rows->m_rows.emplace_back(&item);
  }
  // The frame refills both tables on every message, though a tab that was never shown has no list
  // window yet. Nothing is lost by leaving here, as OnCreate calls FillList again.
  if (m_list.m_hWnd == 0) return;
  m_list.SetColumnObject(column);
  m_list.SetDataContainer(rows);
  m_list.InvalidateWindow();
}

int CYlycmxListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  if (!m_list.Create(CRect(0, 0, 0, 0), this, 99)) return -1;
  // The title is read only here, so SetTitle has to be called before the window is created.
  m_list.SetTitleText(m_strTitle);
  m_list.ShowWindow(SW_SHOW);
  m_list.m_nMinBlockWidth = 10000;  // one block across the width; the scroll bar stays
  FillList();
  return 0;
}

void CYlycmxListCtrl::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  if (m_list.m_hWnd != 0) m_list.MoveWindow(0, 0, cx, cy);
}

// ---------------------------------------------------------------- the detail frame

CYlycmxDockingFrame::~CYlycmxDockingFrame() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CYlycmxDockingFrame::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  InstallInfoPanes(m_paneManager, this, new CStockDocking_Round_TabPaintManager(true, false, 2));
  CMyDockPlan plan;
  plan.AddPane(&m_paneManager, kMgsyPane, xtpPaneDockTop, 0, u" 每股收益 ", 0, 0.5, 0.5);
  plan.AddPane(&m_paneManager, kJlrPane, xtpPaneDockBottom, kMgsyPane, u" 净利润 ", kMgsyPane, 0.5, 0.5);
  plan.Execute(CRect(0, 0, 800, 700));
  plan.ShowPlannedPane(kMgsyPane);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketGgybMsg);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  return 0;
}

void CYlycmxDockingFrame::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketGgybMsg);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CStockWndBase::OnDestroy();
}

LRESULT CYlycmxDockingFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketGgybMsg) || message == StockMessage(SMT_SelectStock)) {
    const tag_GGYB_STRUCT* record = SelectedRecord();
    // Both pointers are replaced before either table is refilled; a missing record sets them to
    // null, which gives tables without rows.
    m_mgsyList.m_pDetails = record != nullptr ? &record->m_MgsyDetailVector : nullptr;
    m_jlrList.m_pDetails = record != nullptr ? &record->m_JlrDetailVector : nullptr;
    m_mgsyList.FillList();
    m_jlrList.FillList();
    return 1;
  }
  return CInfoDockFrameWnd::WindowProc(message, wParam, lParam);
}

void CYlycmxDockingFrame::OnPaneShown(CXTPDockingPane* pane) {
  if (pane->GetID() != kMgsyPane && pane->GetID() != kJlrPane) return;
  const bool mgsy = pane->GetID() == kMgsyPane;
  CYlycmxListCtrl& list = mgsy ? m_mgsyList : m_jlrList;
  // Only a table without a window is prepared here. Its list and title must be in place before
  // CreateAndAttach, because OnCreate reads both; later changes of the list come through
  // WindowProc.
  if (list.m_hWnd == 0 || !::IsWindow(list.m_hWnd)) {
    const tag_GGYB_STRUCT* record = SelectedRecord();
    if (record != nullptr) list.m_pDetails = mgsy ? &record->m_MgsyDetailVector : &record->m_JlrDetailVector;
    list.SetTitle(mgsy ? u"盈利预测明细（每股收益）" : u"盈利预测明细（净利润）");
  }
  CreateAndAttach(pane, list, this, mgsy ? 99 : 98);
}

// ---------------------------------------------------------------- the detail pane

CGraphic_YLYCMX_Wnd::CGraphic_YLYCMX_Wnd() { m_bDefaultPaint = true; }

CGraphic_YLYCMX_Wnd::~CGraphic_YLYCMX_Wnd() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CGraphic_YLYCMX_Wnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  // Returning -1 from OnCreate makes the creation of this window fail too, so the pane never
  // exists without its frame.
  if (!CStockWndBase::CreateChildShown(&m_frame, this, 99)) return -1;
  return 0;
}

void CGraphic_YLYCMX_Wnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  if (m_frame.m_hWnd != 0) m_frame.MoveWindow(0, 0, cx, cy);
}
