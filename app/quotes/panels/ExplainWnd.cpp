/*
 * Shows the explanations that formula results hold for a single bar. FillRows gets the results of
 * the page's chart mode from the selected stock's cache, ShownBar picks the bar, and AddBarRows
 * turns the explanations into rows that draw themselves through their runner. OnStockMessage
 * decides which broadcasts lead to a refill, treating cursor moves and data changes differently.
 */
#include "app/quotes/panels/ExplainWnd.h"

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/runtime/Runners.h"

// The row takes over the runner and destroys it with itself; a null runner makes a row that draws
// nothing.
CSpecialListExplainRow::CSpecialListExplainRow(bool heading, std::unique_ptr<CExplainRunnerBase> runner)
    : m_bHeading(heading), m_pRunner(std::move(runner)) {}

// Defined here and not in the header, where the runner type is only forward-declared: the
// unique_ptr needs the complete type to delete it.
CSpecialListExplainRow::~CSpecialListExplainRow() = default;

void CSpecialListExplainRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int row, const CRect& rect, bool,
                                       bool) {
  if (m_pRunner == nullptr) return;
  // The runner paints first so that the heading's lines lie on top of its background.
  m_pRunner->Draw(dc, rect);
  if (!m_bHeading) return;
  constexpr ARGB kLineColor = 0xFFB30000;
  // The upper line separates a heading from the group before it, so the first row goes without.
  if (row > 0) {
    DrawSmoothLine(dc, kLineColor, 1.0F, static_cast<float>(rect.left), static_cast<float>(rect.top),
                   static_cast<float>(rect.right), static_cast<float>(rect.top));
  }
  // A rectangle's bottom edge lies just outside it, hence the last pixel row: a row from 24 to 48
  // gets its dashes at 47.
  DrawDashLine(dc, kLineColor, 1.0F, 1.0F, 2.0F, static_cast<float>(rect.left), static_cast<float>(rect.bottom - 1),
               static_cast<float>(rect.right), static_cast<float>(rect.bottom - 1));
}

IMPLEMENT_DYNAMIC(CExplainWnd, CRowListPanelWnd)

CExplainWnd::CExplainWnd()
    : CRowListPanelWnd(u"风控解盘", {SMT_UpdateKLTypeChanged, SMT_UpdateKLDays, SMT_UpdateKLMins, SMT_UpdatePK,
                                         SMT_MouseMove, SMT_Key_Left, SMT_Key_Right, SMT_Key_Up, SMT_Key_Down,
                                         SMT_UpdateFormulaChanged, SMT_UpdateFormulaBeCalled, SMT_SelectStock}) {}

CGraphWndBase* CExplainWnd::CreateObject() { return new CExplainWnd; }

std::shared_ptr<CSpecialListDataContainerBase> CExplainWnd::NewContainer() {
  return std::make_shared<CSpecialListExplainContainer>();
}

void CExplainWnd::SetUpList() {
  m_wndList.SetListFont(u"黑体", 10, 20, true);
  // One column of rows whatever the width.
  m_wndList.m_nMinBlockWidth = 22260;
}

int CExplainWnd::ShownBar(int startPos, int endPos, int curPos, int bars) {
  // Without a cursor: the last bar the chart shows, the newest one when it shows the end.
  const int bar = curPos != -1 ? startPos + curPos : endPos - 1;
  // With start 100 and end 180, no cursor gives bar 179 and cursor 5 gives bar 105. The inner max
  // keeps the upper limit at 0 when there are no bars, as clamp needs limits in order.
  return std::clamp(bar, 0, std::max(0, bars - 1));
}

void CExplainWnd::AddBarRows(const std::vector<CCache_Jsfx::ResultPtr>& results, int bar,
                             CRowListContainer& rows) {
  // Results are filtered in a first pass because the heading depends on how many have something to
  // show; a single one needs no name above it. The raw pointers rely on the caller's vector
  // keeping the results alive.
  std::vector<const CFormulaResult*> kept;
  for (const CCache_Jsfx::ResultPtr& result : results) {
    // A result with 100 outputs covers bars 0 to 99, so bar 100 is skipped before its slot is
    // asked for.
    if (result == nullptr || result->GetExplainOutputCount() <= bar) continue;
    const CFormulaResult::ExplainSlot slot = result->GetPeriodExplainContainer(bar);
    if (slot != nullptr && !slot->empty()) kept.push_back(result.get());
  }
  for (const CFormulaResult* result : kept) {
    if (kept.size() >= 2) {
      const CXStringT* name = result->GetFormulaNamePointer();
      CXStringT heading = u"•" + (name != nullptr ? *name : CXStringT()) + u"•";
      rows.AddRow(std::make_unique<CSpecialListExplainRow>(
          true, std::make_unique<CExplainTextRunner>(heading, u"黑体", CSize(10, 20), true, true, 0xFFFFFF, 0x640014)));
    }
    for (const CExplainRunnerBase* runner : *result->GetPeriodExplainContainer(bar)) {
      if (runner == nullptr) continue;
      // The row gets a clone, since it deletes its runner while the original still belongs to the
      // formula result.
      rows.AddRow(std::make_unique<CSpecialListExplainRow>(false, std::unique_ptr<CExplainRunnerBase>(runner->Clone())));
    }
  }
}

void CExplainWnd::FillRows() {
  auto rows = std::static_pointer_cast<CRowListContainer>(InstallEmptyContainer());
  // Repainting the empty list at once means that each early return below leaves a blank panel, not
  // the previous stock's texts.
  RepaintRows();
  CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  const int mode = GetPageKLineMode();
  if (cache == nullptr || (mode != KLINE_MODE_KLINE && mode != KLINE_MODE_FST)) return;
  const auto m = static_cast<KLINE_MODE>(mode);
  const int bars = cache->GetSizeOfData(m);
  if (bars <= 0) return;
  std::vector<CCache_Jsfx::ResultPtr> results;
  cache->GetFormulaResult(m, results);
  AddBarRows(results, ShownBar(cache->GetStartPos(m), cache->GetEndPos(m), cache->GetCurPos(m), bars), *rows);
  RepaintRows();
}

void CExplainWnd::OnStockMessage(StockMessageType type, WPARAM, LPARAM) {
  const int mode = GetPageKLineMode();
  switch (type) {
    case SMT_MouseMove:
    case SMT_Key_Left:
    case SMT_Key_Right:
    case SMT_Key_Up:
    case SMT_Key_Down:
      // Cursor messages count only while the cross-hair is on and the chart mode in use is this
      // page's own; the scroll position is not reset here.
      if (mode == CDataCacheEngine::GetNowKMode() && CDataCacheEngine::GetIsCrossLineMode()) FillRows();
      return;
    default:
      // Data and formula changes concern the K-line page's panel only.
      if (mode != KLINE_MODE_KLINE) return;
      // New data or another stock can bring entirely different rows, so the list goes back to its
      // top before the refill.
      m_wndList.m_nTopRow = 0;
      FillRows();
      return;
  }
}
