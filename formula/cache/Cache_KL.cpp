/*
 * Keeps two series of one stock, the K-line chart's and the minute chart's, each with a half-open
 * window of visible bars, the window's price and volume extremes and a runner list for drawing.
 * New data goes into the K-line store first, unless the caller says it is stored already; then the
 * series is fetched again and the window, extremes and list are derived from it in turn, or only
 * the newest bar is brought up to date. Navigation moves the window alone and repairs the
 * extremes, by a full scan or from the bars that enter and leave. A counted activation keeps the
 * stock loaded in the store while caches of it live.
 */
#include "formula/cache/Cache_KL.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "store/klstore/KLMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"

// The caches of one stock alive now: the stock stays active in the K-line store until the
// last of them goes (the store keeps no count of its own).
class CStockActivation {
 public:
  explicit CStockActivation(int stockId) : m_stockId(stockId) {
    {
      // The mutex guards the counts only; the inner scope ends before the store call, so loading
      // files does not hold up other users of the counts.
      std::lock_guard<std::mutex> lock(Mutex());
      ++Counts()[stockId];
    }
    // A new cache loads its data: the store reads the stock's files when it was inactive.
    CKLMemoryDb::SetActived(stockId);
  }
  ~CStockActivation() {
    bool last;
    {
      std::lock_guard<std::mutex> lock(Mutex());
      auto it = Counts().find(m_stockId);
      // A missing entry gives false without touching the iterator. With two caches of one stock
      // the count goes 2 to 1 and last is false; the second destructor takes it to 0 and last is
      // true.
      last = it != Counts().end() && --it->second == 0;
      // Erasing at zero keeps the map to stocks in use; a later cache of this stock starts again
      // from a fresh 0.
      if (last) Counts().erase(it);
    }
    if (last) CKLMemoryDb::SetInActived(m_stockId);
  }
  // Each object stands for exactly one count, so a copy would take it away twice. Copied caches
  // share one activation through their shared_ptr instead.
  CStockActivation(const CStockActivation&) = delete;
  CStockActivation& operator=(const CStockActivation&) = delete;

 private:
  // Never destroyed: caches that the engine's statics hold go at process exit, after
  // function-local statics made later than them.
  static std::mutex& Mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
  }
  static std::map<int, int>& Counts() {
    static auto* counts = new std::map<int, int>;
    return *counts;
  }
  int m_stockId;
};

// ---- CCacheBase

CCacheBase::CCacheBase(int stockId, KLINE_TYPE kType)
    : m_stockId(stockId), m_kType{KLINE_TYPE_NONE, kType, KLINE_TYPE_FENSHI} {
  // The period slots set above are indexed by chart mode: slot 1 has the caller's period, slot 2
  // the minute chart, and slot 0 is where Index() sends a mode outside 0 to 2.
  CMarketMemoryDb::GetStockCode(stockId, m_stockCode);
  CMarketMemoryDb::GetStockName(stockId, m_stockName);
}

CCacheBase::~CCacheBase() = default;

// A request below m_pageMin is raised to it, so 5 is kept as 10. CCache_KL lays out its window
// again only when this returns true.
bool CCacheBase::Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(int pages) {
  if (pages == m_pageMax) return false;
  m_pageMax = std::max(pages, m_pageMin);
  return true;
}

// ---- CCache_KL

CCache_KL::CCache_KL(int stockId, KLINE_TYPE kType) : CCacheBase(stockId, kType) {
  // Slot 0 gets no list and stays null, which is why GetMainResultSize tests the pointer.
  for (size_t mode = 1; mode < 3; ++mode) {
    m_lists[mode] = std::make_shared<MainGraphRunnerList>();
    m_lists[mode]->reserve(300);
  }
  // Must come before the series are fetched below: activation is what makes the store read the
  // stock's files.
  m_activation = std::make_shared<CStockActivation>(stockId);
  // The order-book worker rewrites the stored quote on its own thread: merge a copy.
  const tag_REALTIME_STRUCT* stored = CRealtimeMemoryDb::GetRealTime(stockId);
  tag_REALTIME_STRUCT quote;
  {
    auto lock = CRealtimeMemoryDb::ReadLock();
    quote = *stored;
  }
  CKLMemoryDb::UpdateRealtime(stockId, quote);
  m_data[1] = CKLMemoryDb::GetKlData(stockId, kType);
  m_data[2] = CKLMemoryDb::GetKlData(stockId, KLINE_TYPE_FENSHI);
  WholeDay();
  LastPage();
  // The extremes are taken over the window, so LastPage has to set StartPos and EndPos first.
  CalcMaxMinPrice(KLINE_MODE_KLINE, m_info[1].StartPos, m_info[1].EndPos);
  WholeDay();
  CalcMaxMinPrice(KLINE_MODE_FST, 0, Bars(KLINE_MODE_FST));
  RebuildList(KLINE_MODE_KLINE);
  RebuildList(KLINE_MODE_FST);
}

CCache_KL::~CCache_KL() = default;

// A mode without a series counts as 0 bars, so loops and clamps built on this need no null test of
// their own.
int CCache_KL::Bars(KLINE_MODE mode) const {
  const auto& data = m_data[Index(mode)];
  return data != nullptr ? static_cast<int>(data->m_BaseVector.size()) : 0;
}

// The pointer is borrowed from the shared series, and null without one. Reload may put another
// series in the slot, so fetch it again after an update instead of keeping it.
tag_KLINE_STRUCT::BaseVector* CCache_KL::GetKLBaseVector(KLINE_MODE mode) const {
  const auto& data = m_data[Index(mode)];
  return data != nullptr ? &data->m_BaseVector : nullptr;
}

tag_KLINE_STRUCT::ExtVector* CCache_KL::GetKLExtVector(KLINE_MODE mode) const {
  const auto& data = m_data[Index(mode)];
  return data != nullptr ? &data->m_ExtVector : nullptr;
}

// Nothing is checked here: the mode must have a series and StartPos + i must lie inside it. With
// StartPos 180, i = 5 reads bar 185.
const tag_KLINE_STRUCT::KLBaseType& CCache_KL::GetBaseData(KLINE_MODE mode, int i) const {
  return m_data[Index(mode)]->m_BaseVector[static_cast<size_t>(GetStartPos(mode) + i)];
}

const tag_KLINE_STRUCT::ExtKLType& CCache_KL::GetExtData(KLINE_MODE mode, int i) const {
  return m_data[Index(mode)]->m_ExtVector[static_cast<size_t>(GetStartPos(mode) + i)];
}

int CCache_KL::GetMainResultSize(KLINE_MODE mode) const {
  const auto& list = m_lists[Index(mode)];
  return list != nullptr ? static_cast<int>(list->size()) : 0;
}

// A short series limits the K-line page: a maximum of 120 with 50 bars gives 50. The minute chart
// answers with the day's period count however many minutes have arrived.
int CCache_KL::Default_Max_SizeOfPage(KLINE_MODE mode) const {
  if (mode == KLINE_MODE_KLINE) return std::min(m_pageMax, Bars(mode));
  if (mode == KLINE_MODE_FST) return CKFruZidido::GetFenshiPeriodCount();
  return 0;
}

int CCache_KL::Default_Min_SizeOfPage(KLINE_MODE mode) const {
  if (mode == KLINE_MODE_KLINE) return std::min(m_pageMin, Bars(mode));
  if (mode == KLINE_MODE_FST) return CKFruZidido::GetFenshiPeriodCount();
  return 0;
}

// Shows the newest page with nothing selected: 300 bars and a page of 120 give the window [180,
// 300). The minute chart starts at 0 instead. The extremes are left for the caller to recompute.
void CCache_KL::DefaultPosition(KLINE_MODE mode) {
  if (!ValidMode(mode)) return;
  MOREINFO& info = m_info[Index(mode)];
  info.EndPos = Bars(mode);
  info.StartPos = mode == KLINE_MODE_KLINE ? std::max(0, info.EndPos - Default_Max_SizeOfPage(mode)) : 0;
  info.CurPos = -1;
}

// Keeps start and extends to the right, then moves start left if the series ends too soon. With
// 100 bars and pages 10, [95, 98) first becomes [95, 100) and then [90, 100). Callers pass the
// window's own fields, so they must recompute the extremes afterwards.
void CCache_KL::FitPositionFromPageSize(KLINE_MODE mode, int& start, int& end, int pages) {
  if (mode == KLINE_MODE_KLINE) {
    if (end - start == pages) return;
    end = std::min(start + pages, Bars(mode));
    if (end - start < pages) start = std::max(0, end - pages);
  } else if (mode == KLINE_MODE_FST) {
    start = 0;
    end = Bars(mode);
  }
}

// Keeps the current page size, held between the page limits, and moves it to the newest bar: [40,
// 100) of 300 bars becomes [240, 300). Neither the extremes nor CurPos is touched.
void CCache_KL::ScrollToLastPage(KLINE_MODE mode) {
  MOREINFO& info = m_info[Index(mode)];
  const int n = Bars(mode);
  int pages = info.EndPos - info.StartPos;
  pages = std::max(pages, Default_Min_SizeOfPage(mode));
  pages = std::min({pages, Default_Max_SizeOfPage(mode), n});
  info.EndPos = n;
  // On the K-line chart the minimum never exceeds n, so the first branch applies. The second
  // serves a minute chart with fewer bars than the day has periods, and gives 0.
  info.StartPos = n >= Default_Min_SizeOfPage(mode) ? info.EndPos - pages
                                                     : std::max(0, info.EndPos - Default_Min_SizeOfPage(mode));
}

// Keeps the user's window if it still fits the series, unless force is set. If 300 bars shrink to
// 200, [180, 300) no longer fits and becomes the default [80, 200).
void CCache_KL::ResetPositionAndMaxMinPrice(KLINE_MODE mode, bool force) {
  if (!ValidMode(mode)) return;
  MOREINFO& info = m_info[Index(mode)];
  if (mode == KLINE_MODE_FST || force) {
    DefaultPosition(mode);
  } else if (!(0 <= info.StartPos && info.StartPos <= info.EndPos && info.EndPos <= Bars(mode) &&
               info.EndPos - info.StartPos >= Default_Min_SizeOfPage(mode))) {
    DefaultPosition(mode);
  }
  CalcMaxMinPrice(mode, info.StartPos, info.EndPos);
}

void CCache_KL::CalcMaxMinPrice(KLINE_MODE mode, int from, int to) {
  if (!ValidMode(mode)) return;
  MOREINFO& info = m_info[Index(mode)];
  // Each extreme starts at the far opposite end, so the first usable bar replaces it.
  info.MaxPrice = -FLT_MAX;
  info.MinPrice = FLT_MAX;
  info.MaxVol = -FLT_MAX;
  info.MaxPricePos = -1;
  info.MinPricePos = -1;
  const auto& data = m_data[Index(mode)];
  // Before the first minute bar the last close serves as both extremes, giving the axis a level to
  // sit on. The quote is read under the lock because another thread rewrites it.
  if (mode == KLINE_MODE_FST && Bars(mode) == 0) {
    const tag_REALTIME_STRUCT* quote = data != nullptr ? data->m_pRealtime : nullptr;
    auto lock = CRealtimeMemoryDb::ReadLock();
    info.MaxPrice = info.MinPrice = quote != nullptr ? quote->m_fLastClose : 0.0f;
    info.MaxVol = quote != nullptr ? quote->m_fVolume : 0.0f;
    return;
  }
  UpdateMaxMinPrice(mode, from, to);
}

// Only widens the extremes already held, so it suits bars being added; when bars leave,
// CalcMaxMinPrice has to start over. The range is clamped to the series, and values of zero or
// less are passed over so that an empty field does not drag the axis down to 0.
void CCache_KL::UpdateMaxMinPrice(KLINE_MODE mode, int from, int to) {
  if (!ValidMode(mode)) return;
  MOREINFO& info = m_info[Index(mode)];
  const auto& data = m_data[Index(mode)];
  const int n = Bars(mode);
  for (int i = std::max(from, 0); i < std::min(to, n); ++i) {
    const tag_KLINE_STRUCT::KLBaseType& bar = data->m_BaseVector[static_cast<size_t>(i)];
    // An infinite value would stretch the axis until every bar is flat on it.
    if (bar.m_fLow > 0 && std::isfinite(bar.m_fLow) && bar.m_fLow < info.MinPrice) {
      info.MinPrice = bar.m_fLow;
      info.MinPricePos = i;
    }
    if (bar.m_fHigh > 0 && std::isfinite(bar.m_fHigh) && bar.m_fHigh > info.MaxPrice) {
      info.MaxPrice = bar.m_fHigh;
      info.MaxPricePos = i;
    }
    if (bar.m_fVolume > 0 && std::isfinite(bar.m_fVolume) && bar.m_fVolume > info.MaxVol) info.MaxVol = bar.m_fVolume;
  }
  // A start value that no bar replaced becomes 0, so axis code is not handed FLT_MAX. The
  // tolerance is about 3.4e32, far above real prices and volumes.
  if (std::fabs(info.MaxVol + FLT_MAX) < 1e-6f * FLT_MAX) info.MaxVol = 0;
  if (std::fabs(info.MinPrice - FLT_MAX) < 1e-6f * FLT_MAX) info.MinPrice = 0;
  if (std::fabs(info.MaxPrice + FLT_MAX) < 1e-6f * FLT_MAX) info.MaxPrice = 0;
}

// Changes only the series. The window, extremes and runner list still describe the previous one
// until the caller renews them.
void CCache_KL::Reload(KLINE_MODE mode) {
  m_data[Index(mode)] = CKLMemoryDb::GetKlData(m_stockId, m_kType[Index(mode)]);
}

void CCache_KL::LastPage() {
  MOREINFO& info = m_info[1];
  const int n = Bars(KLINE_MODE_KLINE);
  info.EndPos = n;
  info.StartPos = std::max(0, n - std::min(m_pageMax, n));
  info.CurPos = -1;
}

void CCache_KL::WholeDay() {
  MOREINFO& info = m_info[2];
  info.StartPos = 0;
  info.EndPos = Bars(KLINE_MODE_FST);
  info.CurPos = -1;
}

// The flag handed to the K-line builder is false for KLINE_TYPE_PK alone; AppendKLineRunner gets
// the same test, so appended bars match built ones.
void CCache_KL::RebuildList(KLINE_MODE mode) {
  if (mode == KLINE_MODE_KLINE) {
    BuildKLineRunnerList(m_lists[1], m_kType[1] != KLINE_TYPE_PK, m_data[1]);
  } else if (m_kType[2] == KLINE_TYPE_FENSHI) {
    BuildFenshiRunnerList(m_lists[2], m_data[2]);
  } else {
    // Mode 2 keeps the minute chart; another period there draws as a K-line chart would.
    BuildKLineRunnerList(m_lists[2], m_kType[2] != KLINE_TYPE_PK, m_data[2]);
  }
}

// The order matters: the window needs the new bar count, and the extremes need the window. A chart
// that was scrolled back returns to the last page.
void CCache_KL::RefreshKLine() {
  Reload(KLINE_MODE_KLINE);
  LastPage();
  CalcMaxMinPrice(KLINE_MODE_KLINE, m_info[1].StartPos, m_info[1].EndPos);
  RebuildList(KLINE_MODE_KLINE);
}

void CCache_KL::RefreshFenshi() {
  Reload(KLINE_MODE_FST);
  WholeDay();
  CalcMaxMinPrice(KLINE_MODE_FST, 0, Bars(KLINE_MODE_FST));
  RebuildList(KLINE_MODE_FST);
}

// Works on the series already held, without asking the store again.
void CCache_KL::ReBuildAllGraphResult() {
  WholeDay();
  CalcMaxMinPrice(KLINE_MODE_FST, 0, Bars(KLINE_MODE_FST));
  RebuildList(KLINE_MODE_FST);
  LastPage();
  CalcMaxMinPrice(KLINE_MODE_KLINE, m_info[1].StartPos, m_info[1].EndPos);
  RebuildList(KLINE_MODE_KLINE);
}

void CCache_KL::ClearGraphResult() {
  ResetMainGraphRunnerList(m_lists[2]);
  ResetMainGraphRunnerList(m_lists[1]);
}

void CCache_KL::UpdateFinance() { CKLMemoryDb::UpdateFinance(m_stockId); }

void CCache_KL::DrawMain(CDC* dc, const CPriceAxisConvertor& axis, KLINE_MODE mode, int option) {
  if (!ValidMode(mode)) return;
  const MOREINFO& info = m_info[Index(mode)];
  DrawMainGraphRunners(m_lists[Index(mode)], dc, axis, info.StartPos, info.StartPos, info.EndPos, option,
                       m_data[Index(mode)]);
}

// The view's origin stays the window start, as in DrawMain, while from and to are absolute bar
// indexes, so a part of the page can be drawn in its usual place.
void CCache_KL::DrawLast(CDC* dc, int from, int to, const CPriceAxisConvertor& axis, KLINE_MODE mode, int option) {
  if (!ValidMode(mode)) return;
  DrawMainGraphRunners(m_lists[Index(mode)], dc, axis, m_info[Index(mode)].StartPos, from, to, option,
                       m_data[Index(mode)]);
}

bool CCache_KL::IsHitKLine(const CPoint& point, const CPriceAxisConvertor& axis, int bar, int barInView,
                           CXStringT& title, CXStringT& text) {
  return HitTestMainGraphRunners(m_lists[1], point, axis, bar, barInView, title, text, m_data[1]);
}

// ---- Virtual operations

void CCache_KL::CheckCacheReady() { CKLMemoryDb::CheckCacheReady(m_stockId); }

// The bars are unchanged, so the runner list stays valid and only the window and its extremes are
// redone.
bool CCache_KL::Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(int pages) {
  if (!CCacheBase::Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(pages)) return false;
  LastPage();
  CalcMaxMinPrice(KLINE_MODE_KLINE, m_info[1].StartPos, m_info[1].EndPos);
  return true;
}

bool CCache_KL::KLTypeChange(KLINE_MODE mode, KLINE_TYPE type) {
  if (!ValidMode(mode) || m_kType[Index(mode)] == type) return false;
  // Stored before Reload, which reads it to choose the series.
  m_kType[Index(mode)] = type;
  Reload(mode);
  if (mode == KLINE_MODE_KLINE) {
    RebuildList(mode);
    DefaultPosition(mode);
    CalcMaxMinPrice(mode, m_info[1].StartPos, m_info[1].EndPos);
  } else {
    WholeDay();
    CalcMaxMinPrice(mode, 0, Bars(mode));
    RebuildList(mode);
  }
  return true;
}

// The store is told first, so the setting takes effect there even when this chart's period is
// outside the day family and the answer is false. The window stays where it was if it still fits.
bool CCache_KL::UsedPowerChanged(bool on) {
  if (!CKLMemoryDb::UsedPowerChanged(m_stockId, on)) return false;
  if (!InDayFamily()) return false;
  Reload(KLINE_MODE_KLINE);
  ResetPositionAndMaxMinPrice(KLINE_MODE_KLINE, false);
  RebuildList(KLINE_MODE_KLINE);
  return true;
}

bool CCache_KL::UsedJhjjChanged(bool on) {
  if (!CKLMemoryDb::UsedJhjjChanged(m_stockId, on)) return false;
  RefreshFenshi();
  return true;
}

void CCache_KL::UpdateRealTime(const tag_REALTIME_STRUCT& record, bool stored) {
  // Taken before the merge, because the store adds bars to the very series held here. With EndPos
  // 300 of 300 bars, a new bar makes 301 and the test would then wrongly say the chart was
  // scrolled back.
  const bool showedLast = m_info[1].EndPos >= Bars(KLINE_MODE_KLINE);
  if (!stored) CKLMemoryDb::UpdateRealtime(m_stockId, record);
  if (Bars(KLINE_MODE_FST) > 0) {
    // When the store asks for recalculation, one changed bar is not enough and the minute chart is
    // fetched and built anew. Otherwise only the newest bar is folded in.
    if (m_data[2]->m_bNeedRecalc != 0) {
      RefreshFenshi();
    } else {
      const int n = Bars(KLINE_MODE_FST);
      m_info[2].EndPos = n;
      UpdateMaxMinPrice(KLINE_MODE_FST, n - 1, n);
      UpdateFenshiRunnerList(m_lists[2], m_data[2]);
    }
  }
  if (Bars(KLINE_MODE_KLINE) > 0) {
    if (m_data[1]->m_bNeedRecalc != 0) {
      RefreshKLine();
    } else {
      AppendKLineRunner(m_lists[1], m_data[1], m_kType[1] != KLINE_TYPE_PK);
      // The window follows a new bar only if the newest one was on screen; a user looking at older
      // bars is not moved.
      if (showedLast && m_data[1]->m_bNewBar != 0) {
        const int n = Bars(KLINE_MODE_KLINE);
        MOREINFO& info = m_info[1];
        // The page size is kept within its limits while the window slides: [180, 300) with a 301st
        // bar gives pages 120 and the window [181, 301).
        int pages = info.EndPos - info.StartPos;
        pages = std::max(pages, std::min(m_pageMin, n));
        pages = std::min({pages, std::min(m_pageMax, n), n});
        info.EndPos = n;
        info.StartPos = n - pages;
        UpdateMaxMinPrice(KLINE_MODE_KLINE, n - 1, n);
      }
    }
  }
}

// With stored true the caller has put the bars in the store already, and only the chart is
// renewed. Otherwise the store takes them whatever period is shown; false means it refused them or
// the period is not built from five-minute bars.
bool CCache_KL::Update5Min(BaseVector& bars, bool stored) {
  if (!stored && !CKLMemoryDb::UpdateKLineMins(m_stockId, bars, false)) return false;
  if (!InFiveMinuteFamily()) return false;
  RefreshKLine();
  return true;
}

bool CCache_KL::UpdateDay(BaseVector& bars, bool stored) {
  if (!stored && !CKLMemoryDb::UpdateKLineDays(m_stockId, bars, false)) return false;
  if (!InDayFamily()) return false;
  RefreshKLine();
  return true;
}

bool CCache_KL::UpdatePK(tag_KLINE_STRUCT& series, bool stored) {
  if (!stored && !CKLMemoryDb::UpdatePK(m_stockId, series, false)) return false;
  RefreshFenshi();
  // Relies on the order of the KLINE_TYPE values: periods up to MIN60 are refreshed, longer ones
  // are left alone.
  if (m_kType[1] <= KLINE_TYPE_MIN60) RefreshKLine();
  return true;
}

bool CCache_KL::UpdatePower(std::vector<tag_POWER_RECORD_STRUCT>& records, bool stored) {
  if (!stored && !CKLMemoryDb::UpdatePower(m_stockId, records, false)) return false;
  if (!InDayFamily()) return false;
  // Unlike UpdateDay, this keeps the user's place if the window still fits, and does not jump to
  // the last page.
  Reload(KLINE_MODE_KLINE);
  ResetPositionAndMaxMinPrice(KLINE_MODE_KLINE, false);
  RebuildList(KLINE_MODE_KLINE);
  return true;
}

bool CCache_KL::UpdateIndex(KLINE_MODE mode) {
  if (!ValidMode(mode)) return false;
  const auto& data = m_data[Index(mode)];
  if (data == nullptr || data->m_pMarket == nullptr || data->m_spIndex == nullptr) return false;
  // An index is its own index: its link stays as it is.
  if (data->IsIndexSelf()) return true;
  const bool shanghai = data->m_pMarket->MarketID.Market[0] == 'S' && data->m_pMarket->MarketID.Market[1] == 'H';
  const int index = CMarketMemoryDb::GetUserfulStockID(shanghai ? USERFUL_STOCK_1A0001SH : USERFUL_STOCK_399001SZ);
  // The link is written into the store's shared series, so other caches holding that series see it
  // too. It uses this chart's own period so that index bars match the stock's.
  data->m_spIndex = CKLMemoryDb::GetKlData(index, m_kType[Index(mode)]);
  return true;
}

// ---- Navigation

bool CCache_KL::MoveLeft(KLINE_MODE mode) {
  // CurPos counts from StartPos. In [180, 300) the first press selects 119, the last visible bar.
  // At 0 the window scrolls instead and CurPos stays 0, so the selection goes from bar 180 to bar
  // 179.
  if (!ValidMode(mode) || Bars(mode) == 0) return false;
  MOREINFO& info = m_info[Index(mode)];
  const int n = Bars(mode);
  if (info.CurPos == -1) {
    info.CurPos = info.EndPos - info.StartPos - 1;
    return true;
  }
  if (info.CurPos > 0) {
    // Page moves and zooms leave CurPos one past the last visible bar, so the next step lands on
    // that bar, 120 to 119. A value at or beyond the bar count is brought back to the last bar.
    info.CurPos = info.CurPos >= n ? n - 1 : info.CurPos - 1;
    return info.CurPos > 0;
  }
  return MovePageLeftOnePeriod(mode);
}

// Returns true only when the window itself scrolled; moving the selection inside it gives false.
// With nothing selected it begins at the first visible bar.
bool CCache_KL::MoveRight(KLINE_MODE mode) {
  if (!ValidMode(mode)) return false;
  MOREINFO& info = m_info[Index(mode)];
  const int p = info.EndPos - info.StartPos;
  if (info.CurPos == -1) {
    info.CurPos = 0;
    return false;
  }
  if (info.CurPos < p - 1) {
    ++info.CurPos;
    return false;
  }
  return MovePageRightOnePeriod(mode);
}

namespace {

// Tells whether a bar about to leave the window may be the one that set the highest or lowest
// price. If not, the remaining bars need no scan.
bool HoldsExtreme(const tag_KLINE_STRUCT::KLBaseType& bar, const MOREINFO& info) {
  return std::fabs(bar.m_fHigh - info.MaxPrice) < 1e-6 || std::fabs(bar.m_fLow - info.MinPrice) < 1e-6;
}

// Takes the absolute index, as the stored positions do. On a tie the earlier position is kept.
void Widen(const tag_KLINE_STRUCT::KLBaseType& bar, int index, MOREINFO& info) {
  if (bar.m_fHigh > info.MaxPrice) {
    info.MaxPrice = bar.m_fHigh;
    info.MaxPricePos = index;
  }
  if (bar.m_fLow < info.MinPrice) {
    info.MinPrice = bar.m_fLow;
    info.MinPricePos = index;
  }
}

}  // namespace

// Slides by one bar: [180, 300) becomes [179, 299), bar 299 leaving and bar 179 entering. This
// avoids a scan of the whole page on most steps.
bool CCache_KL::MovePageLeftOnePeriod(KLINE_MODE mode) {
  if (!ValidMode(mode)) return false;
  MOREINFO& info = m_info[Index(mode)];
  if (info.StartPos <= 0 || info.EndPos > Bars(mode)) return false;
  const auto& bars = m_data[Index(mode)]->m_BaseVector;
  if (info.EndPos > 0 && HoldsExtreme(bars[static_cast<size_t>(info.EndPos - 1)], info)) {
    // Scans only the bars that stay; Widen then adds the entering one, which is outside this
    // range.
    CalcMaxMinPrice(mode, info.StartPos, info.EndPos - 1);
  }
  --info.StartPos;
  --info.EndPos;
  Widen(bars[static_cast<size_t>(info.StartPos)], info.StartPos, info);
  return true;
}

bool CCache_KL::MovePageRightOnePeriod(KLINE_MODE mode) {
  if (!ValidMode(mode)) return false;
  MOREINFO& info = m_info[Index(mode)];
  if (info.EndPos >= Bars(mode) || info.StartPos < 0) return false;
  const auto& bars = m_data[Index(mode)]->m_BaseVector;
  // The mirror of the left move: in [180, 300), bar 180 leaves and bar 300 enters. The test above
  // ensures that bar 300 exists.
  if (HoldsExtreme(bars[static_cast<size_t>(info.StartPos)], info)) {
    CalcMaxMinPrice(mode, info.StartPos + 1, info.EndPos);
  }
  ++info.StartPos;
  ++info.EndPos;
  Widen(bars[static_cast<size_t>(info.EndPos - 1)], info.EndPos - 1, info);
  return true;
}

bool CCache_KL::MovePageLeft(KLINE_MODE mode) {
  if (!ValidMode(mode)) return false;
  MOREINFO& info = m_info[Index(mode)];
  const int p = info.EndPos - info.StartPos;
  // Near the beginning the step is cut to the bars left, so the page size holds: [50, 170) moves
  // by 50 to [0, 120).
  const int step = info.StartPos >= p ? p : info.StartPos;
  if (step <= 0) return false;
  info.StartPos -= step;
  info.EndPos -= step;
  info.CurPos = p;
  CalcMaxMinPrice(mode, info.StartPos, info.EndPos);
  return true;
}

bool CCache_KL::MovePageRight(KLINE_MODE mode) {
  if (!ValidMode(mode)) return false;
  MOREINFO& info = m_info[Index(mode)];
  const int p = info.EndPos - info.StartPos;
  // Cut to the bars remaining on the right: with 300 bars, [100, 220) moves by 80 to [180, 300).
  const int step = std::min(p, Bars(mode) - info.EndPos);
  if (step <= 0) return false;
  info.StartPos += step;
  info.EndPos += step;
  info.CurPos = p;
  CalcMaxMinPrice(mode, info.StartPos, info.EndPos);
  return true;
}

bool CCache_KL::Zoom(KLINE_MODE mode) {
  if (!ValidMode(mode)) return false;
  MOREINFO& info = m_info[Index(mode)];
  const int p = info.EndPos - info.StartPos;
  if (p <= Default_Min_SizeOfPage(mode)) return false;
  // Drops a quarter of the page from the left and keeps the right edge: 120 bars become 90, [180,
  // 300) becoming [210, 300). A page of 12 would give 9 and is held at the minimum of 10.
  const int page = std::max(p - static_cast<int>(p * 0.25), Default_Min_SizeOfPage(mode));
  info.StartPos = info.EndPos - page;
  info.CurPos = page;
  CalcMaxMinPrice(mode, info.StartPos, info.EndPos);
  return true;
}

bool CCache_KL::Shrink(KLINE_MODE mode) {
  if (!ValidMode(mode)) return false;
  MOREINFO& info = m_info[Index(mode)];
  const int n = Bars(mode);
  const int p = info.EndPos - info.StartPos;
  if (p == n) return false;
  const int page = std::min(p + static_cast<int>(p * 0.25), n);
  // Growth goes to the left first and what does not fit there goes right. With 300 bars, [10, 110)
  // grows by 25: 10 on the left and 15 on the right, giving [0, 125).
  const int left = std::min(page - p, info.StartPos);
  const int newStart = info.StartPos - left;
  const int newEnd = std::min(info.EndPos + (page - p - left), n);
  // The window only grows, so the two added strips are enough. Both calls need the old StartPos
  // and EndPos and must run before these are overwritten.
  UpdateMaxMinPrice(mode, newStart, info.StartPos);
  UpdateMaxMinPrice(mode, info.EndPos, newEnd);
  info.StartPos = newStart;
  info.EndPos = newEnd;
  info.CurPos = page;
  return true;
}

bool CCache_KL::ZoomTo(KLINE_MODE mode, int from, int to) {
  if (!ValidMode(mode)) return false;
  MOREINFO& info = m_info[Index(mode)];
  const int n = Bars(mode);
  // The requested range is cut to the series before its length is judged; fewer than 3 bars are
  // refused.
  from = std::max(0, from);
  to = std::min(to, n);
  if (to - from > n || to - from < 3 || from == info.StartPos || to == info.EndPos) return false;
  info.StartPos = from;
  info.EndPos = to;
  // A range under the minimum page is widened: [100, 105) with a minimum of 10 becomes [100, 110).
  // In minute mode the window becomes the whole day whatever was asked.
  FitPositionFromPageSize(mode, info.StartPos, info.EndPos, std::max(to - from, Default_Min_SizeOfPage(mode)));
  info.CurPos = info.EndPos - info.StartPos;
  CalcMaxMinPrice(mode, info.StartPos, info.EndPos);
  return true;
}

bool CCache_KL::CancelZoom(KLINE_MODE mode) {
  if (!ValidMode(mode)) return false;
  MOREINFO& info = m_info[Index(mode)];
  if (info.EndPos - info.StartPos == Default_Max_SizeOfPage(mode)) return false;
  // Returns to the default page size around the present place, not to the newest page: [210, 300)
  // of 300 bars cannot grow to the right, so it becomes [180, 300), while [50, 100) becomes [50,
  // 170).
  FitPositionFromPageSize(mode, info.StartPos, info.EndPos, Default_Max_SizeOfPage(mode));
  info.CurPos = info.EndPos - info.StartPos;
  CalcMaxMinPrice(mode, info.StartPos, info.EndPos);
  return true;
}
