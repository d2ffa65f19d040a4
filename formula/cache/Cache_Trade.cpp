/*
 * Puts colour-K and trade marks on the shared bars of m_data[1], in three layers built on one
 * another. When bars, power records, the period or the power switch change, a layer first lets the
 * one below do its work, then runs its own formula over the resulting bars; a false answer from
 * below ends the call with nothing recomputed. Quotes take a shorter path that recomputes just the
 * newest bar unless the series asks for a full run. The top layer replaces the trade formula with
 * a downloaded list of trade points when its special id is chosen.
 */
#include "formula/cache/Cache_Trade.h"

#include <mutex>

#include "formula/runtime/BarMarks.h"
#include "platform/core/MessageBox.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/klstore/KLMemoryDb.h"

namespace {

bool SameDay(CAdvDateTime a, CAdvDateTime b) { return a.GetDate() == b.GetDate(); }

}  // namespace

// ---- Colour-K layer

CCache_Wckx::CCache_Wckx(int stockId, KLINE_TYPE kType)
    : CCache_Jsfx(stockId, kType), m_wckxResult(std::make_shared<CFormulaResult>()) {}

CCache_Wckx::~CCache_Wckx() = default;

bool CCache_Wckx::IsUseWckxNow() const {
  return m_wckxId != InvalidFormulaID() && CFormulaLibraryMemoryDb::IsWckxFormula(m_wckxId);
}

void CCache_Wckx::ClearWckxResult() {
  if (m_data[1] == nullptr) return;
  for (auto& bar : m_data[1]->m_BaseVector) SetBarColorKMark(bar, 0);
}

// Needs a result with exactly one output line and as many values as there are bars, because values
// and bars are paired by index. Otherwise it writes nothing and returns false.
bool CCache_Wckx::MarkWckx(int from) {
  if (m_wckxResult == nullptr || m_data[1] == nullptr || m_wckxResult->GetOutputLineCount() != 1) return false;
  auto& bars = m_data[1]->m_BaseVector;
  const CRunnerSlots& line = m_wckxResult->GetLineResult(0).Runners;
  if (line.size() != bars.size()) return false;
  for (size_t i = from > 0 ? static_cast<size_t>(from) : 0; i < bars.size(); ++i) {
    double value = 0;
    // The value is cut to an integer before the test: 1.7 counts as 1 and gives mark 1, while 0.9
    // becomes 0 and gives mark 2. A bar whose value cannot be read also gets 2.
    const bool one = line.getValue(i, value) && static_cast<int>(value) == 1;
    SetBarColorKMark(bars[i], one ? 1 : 2);
  }
  return true;
}

void CCache_Wckx::CompilerWckxFormula(int formulaId) {
  m_wckxResult = CalcFormula(KLINE_MODE_KLINE, formulaId);
  // Clearing before marking leaves every bar at 0 when MarkWckx rejects the result, so no colours
  // of an earlier formula remain.
  ClearWckxResult();
  MarkWckx(0);
}

void CCache_Wckx::CompilerWckxFormulaLastDay(int formulaId) {
  m_wckxResult = CalcFormulaLastDay(KLINE_MODE_KLINE, formulaId, m_wckxResult);
  // Only the newest bar is marked again: with 500 bars the start is 499. With no bars the start is
  // -1, which MarkWckx raises to 0, and its loop does nothing.
  MarkWckx(Bars(KLINE_MODE_KLINE) - 1);
}

bool CCache_Wckx::SetWckxFormulaID(int formulaId) {
  // Passing the current id acts as a toggle, so a caller that only wants the formula on must
  // compare ids first, as CDataCacheEngine::SelectStock does.
  if (formulaId == m_wckxId || formulaId == InvalidFormulaID()) {
    m_wckxId = InvalidFormulaID();
    ClearWckxResult();
  } else if (CFormulaLibraryMemoryDb::IsWckxFormula(formulaId)) {
    m_wckxId = formulaId;
    CompilerWckxFormula(formulaId);
  }
  return true;
}

bool CCache_Wckx::KLTypeChange(KLINE_MODE mode, KLINE_TYPE type) {
  if (!CCache_Jsfx::KLTypeChange(mode, type)) return false;
  RecompileWckx();
  return true;
}

bool CCache_Wckx::UsedPowerChanged(bool on) {
  if (!CCache_Jsfx::UsedPowerChanged(on)) return false;
  RecompileWckx();
  return true;
}

bool CCache_Wckx::Update5Min(BaseVector& bars, bool stored) {
  if (!CCache_Jsfx::Update5Min(bars, stored)) return false;
  RecompileWckx();
  return true;
}

bool CCache_Wckx::UpdateDay(BaseVector& bars, bool stored) {
  if (!CCache_Jsfx::UpdateDay(bars, stored)) return false;
  RecompileWckx();
  return true;
}

bool CCache_Wckx::UpdatePower(std::vector<tag_POWER_RECORD_STRUCT>& records, bool stored) {
  if (!CCache_Jsfx::UpdatePower(records, stored)) return false;
  RecompileWckx();
  return true;
}

void CCache_Wckx::UpdateRealTime(const tag_REALTIME_STRUCT& record, bool stored) {
  CCache_Jsfx::UpdateRealTime(record, stored);
  if (!IsUseWckxNow()) return;
  // A set m_bNeedRecalc means the earlier result cannot simply be extended, so all bars are
  // computed and marked again.
  if (m_data[1] != nullptr && m_data[1]->m_bNeedRecalc != 0) {
    CompilerWckxFormula(m_wckxId);
  } else {
    CompilerWckxFormulaLastDay(m_wckxId);
  }
}

void CCache_Wckx::FormulaModified(int formulaId) {
  // The edit of any colour-K formula re-runs the one in use, even if the ids differ, and the
  // layers below are not told.
  if (IsUseWckxNow() && CFormulaLibraryMemoryDb::IsWckxFormula(formulaId)) {
    RecompileWckx();
    return;
  }
  CCache_Jsfx::FormulaModified(formulaId);
}

// ---- Trading-system layer

CCache_Trade::CCache_Trade(int stockId, KLINE_TYPE kType)
    : CCache_Wckx(stockId, kType), m_tradeResult(std::make_shared<CFormulaResult>()) {}

CCache_Trade::~CCache_Trade() = default;

void CCache_Trade::ClearTradeResult() {
  if (m_data[1] == nullptr) return;
  for (auto& bar : m_data[1]->m_BaseVector) SetBarTradeMark(bar, 0);
}

bool CCache_Trade::SetTradeFormulaID(int formulaId) {
  if (formulaId == m_tradeId || formulaId == InvalidFormulaID()) {
    m_tradeId = InvalidFormulaID();
    ClearTradeResult();
  } else if (CFormulaLibraryMemoryDb::IsTradeFormula(formulaId)) {
    m_tradeId = formulaId;
    // Must come before CalcFormula: a trading formula writes its marks while it runs, so clearing
    // afterwards would wipe them.
    ClearTradeResult();
    m_tradeResult = CalcFormula(KLINE_MODE_KLINE, formulaId);
  }
  return true;
}

bool CCache_Trade::IsUseTradeNow() {
  return m_tradeId != InvalidFormulaID() && CFormulaLibraryMemoryDb::IsTradeFormula(m_tradeId);
}

// IsUseTradeNow is virtual, so in the trade-model layer this also goes ahead for the model id once
// points are held.
void CCache_Trade::RecomputeTrade(bool clearMarks) {
  if (!IsUseTradeNow()) return;
  if (clearMarks) ClearTradeResult();
  m_tradeResult = CalcFormula(KLINE_MODE_KLINE, m_tradeId);
}

bool CCache_Trade::KLTypeChange(KLINE_MODE mode, KLINE_TYPE type) {
  if (!CCache_Wckx::KLTypeChange(mode, type)) return false;
  RecomputeTrade(true);
  return true;
}

bool CCache_Trade::UsedPowerChanged(bool on) {
  if (!CCache_Wckx::UsedPowerChanged(on)) return false;
  RecomputeTrade(true);
  return true;
}

bool CCache_Trade::Update5Min(BaseVector& bars, bool stored) {
  if (!CCache_Wckx::Update5Min(bars, stored)) return false;
  RecomputeTrade(false);
  return true;
}

bool CCache_Trade::UpdateDay(BaseVector& bars, bool stored) {
  if (!CCache_Wckx::UpdateDay(bars, stored)) return false;
  RecomputeTrade(true);
  return true;
}

bool CCache_Trade::UpdatePower(std::vector<tag_POWER_RECORD_STRUCT>& records, bool stored) {
  if (!CCache_Wckx::UpdatePower(records, stored)) return false;
  RecomputeTrade(true);
  return true;
}

void CCache_Trade::UpdateRealTime(const tag_REALTIME_STRUCT& record, bool stored) {
  CCache_Wckx::UpdateRealTime(record, stored);
  if (!IsUseTradeNow()) return;
  if (m_data[1] != nullptr && m_data[1]->m_bNeedRecalc != 0) {
    m_tradeResult = CalcFormula(KLINE_MODE_KLINE, m_tradeId);
  } else {
    m_tradeResult = CalcFormulaLastDay(KLINE_MODE_KLINE, m_tradeId, m_tradeResult);
  }
}

void CCache_Trade::FormulaModified(int formulaId) {
  if (IsUseTradeNow() && CFormulaLibraryMemoryDb::IsTradeFormula(formulaId)) {
    RecomputeTrade(true);
    return;
  }
  CCache_Wckx::FormulaModified(formulaId);
}

// ---- Trade-model layer

CCache_Lfcs_Trade::CCache_Lfcs_Trade(int stockId, KLINE_TYPE kType)
    : CCache_Trade(stockId, kType), m_points(std::make_shared<std::vector<tag_TRADEPOINT_STRUCT>>()) {}

CCache_Lfcs_Trade::~CCache_Lfcs_Trade() = default;

// Walks points and bars together from newest to oldest, which needs both in ascending time order.
// The bar index is kept between points, so one pass serves them all. Points older than the first
// bar run the index down to -1 and are ignored.
void CCache_Lfcs_Trade::ConvertLfcsTradePoint_To_KLRecord() {
  if (m_kType[1] != KLINE_TYPE_DAY || m_data[1] == nullptr) return;
  auto& bars = m_data[1]->m_BaseVector;
  const auto& points = *m_points;
  int b = static_cast<int>(bars.size()) - 1;
  for (auto point = points.rbegin(); point != points.rend(); ++point) {
    while (b >= 0) {
      auto& bar = bars[static_cast<size_t>(b)];
      if (SameDay(bar.m_Time, point->_Time)) {
        const int mark = GetBarTradeMark(bar);
        if (point->_IsBuy) {
          // A buy on a bar already marked 3 gives 5. For a sell and a buy on 2024-06-12, the later
          // list entry is met first and the other one turns its mark into 5.
          SetBarTradeMark(bar, mark == 3 ? 5 : 1);
        } else {
          SetBarTradeMark(bar, mark == 1 ? 5 : 3);
        }
        // The index stays on this bar, so another point of the same day finds it again.
        break;
      }
      if (point->_Time > bar.m_Time) break;  // a day without a bar
      --b;
    }
  }
}

void CCache_Lfcs_Trade::Remark() {
  // The conversion reads existing marks to detect a buy and a sell on one day; a leftover 3 would
  // turn a lone buy into 5.
  ClearTradeResult();
  ConvertLfcsTradePoint_To_KLRecord();
}

bool CCache_Lfcs_Trade::SetTradeFormulaID(int formulaId) {
  if (formulaId != kTradeModelId) return CCache_Trade::SetTradeFormulaID(formulaId);
  if (m_tradeId == kTradeModelId) {
    m_tradeId = InvalidFormulaID();
    ClearTradeResult();
    return true;
  }
  // Points survive switching the model off, so choosing it again needs no new request.
  if (m_pointsLoaded) {
    m_tradeId = kTradeModelId;
  } else {
    // Copies of a cache share the list through the pointer; a new list leaves theirs unchanged.
    m_points = std::make_shared<std::vector<tag_TRADEPOINT_STRUCT>>();
    GetLfcsDataDriver();
    *m_points = CLfcsDataDriver::Update_StockTradePoint(m_stockCode);
    if (m_points->empty()) {
      MessageBox(0, u"连接岭峰测算服务器失败,请重新连接！", nullptr, MB_OK);
      // A pool stock keeps the model id although the call fails. As m_pointsLoaded is still false,
      // CheckCacheReady can ask for the points again later.
      m_tradeId = CLfcsDataDriver::IsExistInPool(m_stockId) ? kTradeModelId : InvalidFormulaID();
      return false;
    }
    m_tradeId = kTradeModelId;
    m_pointsLoaded = true;
  }
  Remark();
  return true;
}

bool CCache_Lfcs_Trade::IsUseTradeNow() {
  if (m_tradeId == kTradeModelId) return !m_points->empty();
  return CCache_Trade::IsUseTradeNow();
}

void CCache_Lfcs_Trade::CheckCacheReady() {
  CCache_Trade::CheckCacheReady();
  if (m_pointsLoaded || m_tradeId != kTradeModelId) return;
  static std::once_flag session;
  std::call_once(session, [] { CLfcsDataDriver::InitHttpSession(); });
  bool poolEmpty;
  {
    // The read lock covers just this test and is released before the pool is requested below.
    const auto lock = CLfcsDataDriver::PoolReadLock();
    poolEmpty = CLfcsDataDriver::LfcsStockPool.empty();
  }
  if (poolEmpty) CLfcsDataDriver::Update_StockPoolAll();
  if (!CLfcsDataDriver::IsExistInPool(m_stockId)) return;
  auto points = std::make_shared<std::vector<tag_TRADEPOINT_STRUCT>>(CLfcsDataDriver::Update_StockTradePoint(m_stockCode));
  m_points = points;
  // With no points m_pointsLoaded stays false, so the next call tries again.
  if (points->empty()) return;
  m_pointsLoaded = true;
  Remark();
}

bool CCache_Lfcs_Trade::UsedPowerChanged(bool on) {
  const bool answer = CCache_Trade::UsedPowerChanged(on);
  // Has to follow the base call, whose recomputation can clear the trade marks.
  if (answer && m_tradeId == kTradeModelId) Remark();
  return answer;
}

bool CCache_Lfcs_Trade::UpdateDay(BaseVector& bars, bool stored) {
  const bool answer = CCache_Trade::UpdateDay(bars, stored);
  if (answer && m_tradeId == kTradeModelId) Remark();
  return answer;
}

bool CCache_Lfcs_Trade::UpdatePower(std::vector<tag_POWER_RECORD_STRUCT>& records, bool stored) {
  const bool answer = CCache_Trade::UpdatePower(records, stored);
  if (answer && m_tradeId == kTradeModelId) Remark();
  return answer;
}

void CCache_Lfcs_Trade::UpdateRealTime(const tag_REALTIME_STRUCT& record, bool stored) {
  CCache_Trade::UpdateRealTime(record, stored);
  // Only a new day bar needs work here, since older bars keep their marks. It is marked if the
  // last point falls on its day.
  if (m_tradeId != kTradeModelId || m_kType[1] != KLINE_TYPE_DAY || m_data[1] == nullptr ||
      m_data[1]->m_bNewBar == 0) {
    return;
  }
  auto& bars = m_data[1]->m_BaseVector;
  if (m_points->empty() || bars.empty()) return;
  const tag_TRADEPOINT_STRUCT& last = m_points->back();
  if (SameDay(bars.back().m_Time, last._Time)) SetBarTradeMark(bars.back(), last._IsBuy ? 1 : 3);
}

void CCache_Lfcs_Trade::FormulaModified(int formulaId) {
  if (m_tradeId == kTradeModelId) return;
  CCache_Trade::FormulaModified(formulaId);
}
