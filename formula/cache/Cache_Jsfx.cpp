/*
 * Keeps computed formula results for the K-line and intraday charts on top of the bar cache
 * CCache_KL, and refreshes them when the bars change. FormulaReady hands out a result and counts
 * the use; ReleaseFormula gives the use back and drops the entry with the last one. The overrides
 * let the base class change its bars or window first, then rerun the formulas in full, for the
 * last bar only, or just redo the price range in view. CalcFormula and CalcFormulaLastDay do not
 * take the map lock themselves, so they can run while a caller holds it.
 */
#include "formula/cache/Cache_Jsfx.h"

#include <mutex>

#include "formula/runtime/FormulaRunner.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

// One lock serves every instance of the class, so a long recompute in one cache also holds up the
// others. It is not recursive: code that holds it must not call a method that takes it again.
std::shared_mutex& CCache_Jsfx::FormulaMapLock() {
  static std::shared_mutex lock;
  return lock;
}

CCache_Jsfx::~CCache_Jsfx() = default;

// Null means there is nothing to run on or the run gave nothing. A result with an error is still
// returned, but without a price range.
CCache_Jsfx::ResultPtr CCache_Jsfx::CalcFormula(KLINE_MODE mode, int formulaId) {
  if (!ValidMode(mode) || m_data[Index(mode)] == nullptr) return nullptr;
  ResultPtr result = RunFormula(formulaId, m_kType[Index(mode)], *m_data[Index(mode)]);
  if (result != nullptr && !result->GetHasError()) {
    result->CalcMaxMinPrice(m_info[Index(mode)].StartPos, m_info[Index(mode)].EndPos);
  }
  return result;
}

// Works in place on the result passed in, so those who already hold the pointer see the new last
// bar.
CCache_Jsfx::ResultPtr CCache_Jsfx::CalcFormulaLastDay(KLINE_MODE mode, int formulaId, ResultPtr result) {
  if (!ValidMode(mode) || m_data[Index(mode)] == nullptr || result == nullptr) return result;
  const int n = Bars(mode);
  RunFormulaLastBar(m_kType[Index(mode)], *m_data[Index(mode)], result, formulaId);
  // The range needs widening only when the window reaches the newest bar. With 240 bars and EndPos
  // 240, bar 239 is taken in; with EndPos 200 it is out of view and the range stays.
  if (!result->GetHasError() && m_info[Index(mode)].EndPos >= n) result->UpdateMaxMinPrice(n - 1, n);
  return result;
}

// A plain lookup that does not raise the use count, so it must not be paired with ReleaseFormula.
CCache_Jsfx::ResultPtr CCache_Jsfx::IsExistFormula(KLINE_MODE mode, int formulaId) {
  if (!ValidMode(mode)) return nullptr;
  std::shared_lock<std::shared_mutex> lock(FormulaMapLock());
  const auto& map = m_formulas[Index(mode)];
  const auto it = map.find(formulaId);
  return it != map.end() ? it->second : nullptr;
}

// Each successful call takes one use and needs one ReleaseFormula with the same mode and id.
CCache_Jsfx::ResultPtr CCache_Jsfx::FormulaReady(KLINE_MODE mode, int formulaId) {
  if (!ValidMode(mode)) return nullptr;
  {
    // The count is raised under the lock, so a release meanwhile cannot miss it.
    std::unique_lock<std::shared_mutex> lock(FormulaMapLock());
    const auto& map = m_formulas[Index(mode)];
    const auto it = map.find(formulaId);
    if (it != map.end() && it->second != nullptr) {
      it->second->IncreaseUse();
      return it->second;
    }
  }
  if (CFormulaLibraryMemoryDb::GetRecordByID(formulaId) == nullptr) return nullptr;
  // The formula runs without the lock so that other callers are not blocked meanwhile. This is why
  // the map has to be looked at again before storing.
  ResultPtr result = CalcFormula(mode, formulaId);
  if (result == nullptr) return nullptr;
  std::unique_lock<std::shared_mutex> lock(FormulaMapLock());
  ResultPtr& entry = m_formulas[Index(mode)][formulaId];
  // Another caller stored one meanwhile: its users keep their share in the newer result.
  if (entry != nullptr) {
    // If the stored result has 2 uses, the new one takes over those 2 and then gets one more for
    // this caller.
    for (int i = 0; i < entry->GetBeUsedCount(); ++i) result->IncreaseUse();
  }
  result->IncreaseUse();
  entry = result;
  return result;
}

void CCache_Jsfx::ReleaseFormula(KLINE_MODE mode, int formulaId) {
  if (!ValidMode(mode)) return;
  std::unique_lock<std::shared_mutex> lock(FormulaMapLock());
  auto& map = m_formulas[Index(mode)];
  const auto it = map.find(formulaId);
  if (it == map.end()) return;
  // A count of 1 is the last user, so the entry goes. The result itself lives on while someone
  // still holds its pointer.
  if (it->second == nullptr || it->second->GetBeUsedCount() < 2) {
    map.erase(it);
  } else {
    it->second->DecreaseUse();
  }
}

// Appends without clearing the caller's vector, and takes no use on the results.
void CCache_Jsfx::GetFormulaResult(KLINE_MODE mode, std::vector<ResultPtr>& results) {
  if (!ValidMode(mode)) return;
  std::shared_lock<std::shared_mutex> lock(FormulaMapLock());
  for (const auto& [id, result] : m_formulas[Index(mode)]) results.push_back(result);
}

// Both lists are filled under one lock, so they show the same moment.
void CCache_Jsfx::GetExistFormulaID(std::vector<int>& intradayIds, std::vector<int>& klineIds) {
  std::shared_lock<std::shared_mutex> lock(FormulaMapLock());
  intradayIds.clear();
  klineIds.clear();
  for (const auto& entry : m_formulas[2]) intradayIds.push_back(entry.first);
  for (const auto& entry : m_formulas[1]) klineIds.push_back(entry.first);
}

void CCache_Jsfx::ClearAllFormula() {
  std::unique_lock<std::shared_mutex> lock(FormulaMapLock());
  m_formulas[1].clear();
  m_formulas[2].clear();
}

// InvalidFormulaID() stands for every formula of the mode. Entries get a new result object, so a
// pointer fetched earlier keeps the old values until it is looked up again. The exclusive lock is
// held through all the runs.
void CCache_Jsfx::ReCompileExistFormula(KLINE_MODE mode, int formulaId) {
  if (!ValidMode(mode)) return;
  std::unique_lock<std::shared_mutex> lock(FormulaMapLock());
  auto& map = m_formulas[Index(mode)];
  // Returns the iterator after the entry in both cases, so the loop stays valid when an entry is
  // erased. Erasing happens when CalcFormula gives null, for example with no bars loaded, and the
  // use count goes with it.
  const auto recompute = [&](std::map<int, ResultPtr>::iterator it) {
    ResultPtr result = CalcFormula(mode, it->first);
    if (result == nullptr) return map.erase(it);
    // The windows that hold the formula keep their share in the new result.
    const int uses = it->second != nullptr ? it->second->GetBeUsedCount() : 0;
    for (int i = 0; i < uses; ++i) result->IncreaseUse();
    it->second = std::move(result);
    return std::next(it);
  };
  if (formulaId == InvalidFormulaID()) {
    for (auto it = map.begin(); it != map.end();) it = recompute(it);
  } else {
    const auto it = map.find(formulaId);
    if (it != map.end()) recompute(it);
  }
}

// Updates the results in place, so use counts and held pointers stay as they are.
void CCache_Jsfx::ReCompileExistFormulaLastDay(KLINE_MODE mode) {
  if (!ValidMode(mode)) return;
  std::unique_lock<std::shared_mutex> lock(FormulaMapLock());
  auto& map = m_formulas[Index(mode)];
  for (auto it = map.begin(); it != map.end();) {
    if (it->second == nullptr) {
      it = map.erase(it);
      continue;
    }
    CalcFormulaLastDay(mode, it->first, it->second);
    ++it;
  }
}

void CCache_Jsfx::CalcAllFormulaMinMaxValue(KLINE_MODE mode) {
  if (!ValidMode(mode)) return;
  std::shared_lock<std::shared_mutex> lock(FormulaMapLock());
  const MOREINFO& info = m_info[Index(mode)];
  for (const auto& entry : m_formulas[Index(mode)]) {
    if (entry.second != nullptr) entry.second->CalcMaxMinPrice(info.StartPos, info.EndPos);
  }
}

// ---- Overrides

bool CCache_Jsfx::Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(int pages) {
  // Only the price ranges are redone here; the formula values are not rerun.
  if (!CCache_KL::Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(pages)) return false;
  CalcAllFormulaMinMaxValue(KLINE_MODE_KLINE);
  return true;
}

// The base must switch first, because the rerun reads the bar type and data it leaves behind.
bool CCache_Jsfx::KLTypeChange(KLINE_MODE mode, KLINE_TYPE type) {
  if (!CCache_KL::KLTypeChange(mode, type)) return false;
  ReCompileExistFormula(mode, InvalidFormulaID());
  return true;
}

bool CCache_Jsfx::UsedPowerChanged(bool on) {
  if (!CCache_KL::UsedPowerChanged(on)) return false;
  ReCompileExistFormula(KLINE_MODE_KLINE, InvalidFormulaID());
  return true;
}

bool CCache_Jsfx::UsedJhjjChanged(bool on) {
  if (!CCache_KL::UsedJhjjChanged(on)) return false;
  // The K-line chart is rerun only while it shows the FENSHI type; the intraday chart always is.
  if (m_kType[1] == KLINE_TYPE_FENSHI) ReCompileExistFormula(KLINE_MODE_KLINE, InvalidFormulaID());
  ReCompileExistFormula(KLINE_MODE_FST, InvalidFormulaID());
  return true;
}

void CCache_Jsfx::UpdateRealTime(const tag_REALTIME_STRUCT& record, bool stored) {
  CCache_KL::UpdateRealTime(record, stored);
  for (KLINE_MODE mode : {KLINE_MODE_KLINE, KLINE_MODE_FST}) {
    const auto& data = m_data[Index(mode)];
    // The flag asks for a full rerun; without it, a quote costs only the last bar of each formula.
    if (data != nullptr && data->m_bNeedRecalc != 0) {
      ReCompileExistFormula(mode, InvalidFormulaID());
    } else {
      ReCompileExistFormulaLastDay(mode);
    }
  }
}

bool CCache_Jsfx::Update5Min(BaseVector& bars, bool stored) {
  if (!CCache_KL::Update5Min(bars, stored)) return false;
  ReCompileExistFormula(KLINE_MODE_KLINE, InvalidFormulaID());
  return true;
}

bool CCache_Jsfx::UpdateDay(BaseVector& bars, bool stored) {
  if (!CCache_KL::UpdateDay(bars, stored)) return false;
  ReCompileExistFormula(KLINE_MODE_KLINE, InvalidFormulaID());
  return true;
}

bool CCache_Jsfx::UpdatePK(tag_KLINE_STRUCT& series, bool stored) {
  const bool answer = CCache_KL::UpdatePK(series, stored);
  // The range test relies on the minute types lying together in the enum, from MIN1 to MIN60.
  if (answer && (m_kType[1] == KLINE_TYPE_PK || (m_kType[1] >= KLINE_TYPE_MIN1 && m_kType[1] <= KLINE_TYPE_MIN60))) {
    ReCompileExistFormula(KLINE_MODE_KLINE, InvalidFormulaID());
  }
  // Runs even when the base answered false, unlike the other updates.
  ReCompileExistFormula(KLINE_MODE_FST, InvalidFormulaID());
  return answer;
}

bool CCache_Jsfx::UpdatePower(std::vector<tag_POWER_RECORD_STRUCT>& records, bool stored) {
  if (!CCache_KL::UpdatePower(records, stored)) return false;
  ReCompileExistFormula(KLINE_MODE_KLINE, InvalidFormulaID());
  return true;
}

void CCache_Jsfx::FormulaModified(int formulaId) {
  ReCompileExistFormula(KLINE_MODE_KLINE, formulaId);
  ReCompileExistFormula(KLINE_MODE_FST, formulaId);
}

bool CCache_Jsfx::UpdateIndex(KLINE_MODE mode) { return CCache_KL::UpdateIndex(mode); }

// In this and the window methods below, the base call is an argument, so the window has already
// changed when Moved starts.
bool CCache_Jsfx::MoveLeft(KLINE_MODE mode) { return Moved(mode, CCache_KL::MoveLeft(mode)); }
bool CCache_Jsfx::MoveRight(KLINE_MODE mode) { return Moved(mode, CCache_KL::MoveRight(mode)); }
bool CCache_Jsfx::MovePageLeftOnePeriod(KLINE_MODE mode) {
  return Moved(mode, CCache_KL::MovePageLeftOnePeriod(mode));
}
bool CCache_Jsfx::MovePageRightOnePeriod(KLINE_MODE mode) {
  return Moved(mode, CCache_KL::MovePageRightOnePeriod(mode));
}
bool CCache_Jsfx::MovePageLeft(KLINE_MODE mode) { return Moved(mode, CCache_KL::MovePageLeft(mode)); }
bool CCache_Jsfx::MovePageRight(KLINE_MODE mode) { return Moved(mode, CCache_KL::MovePageRight(mode)); }
bool CCache_Jsfx::Zoom(KLINE_MODE mode) { return Moved(mode, CCache_KL::Zoom(mode)); }
bool CCache_Jsfx::Shrink(KLINE_MODE mode) { return Moved(mode, CCache_KL::Shrink(mode)); }
bool CCache_Jsfx::ZoomTo(KLINE_MODE mode, int from, int to) { return Moved(mode, CCache_KL::ZoomTo(mode, from, to)); }
bool CCache_Jsfx::CancelZoom(KLINE_MODE mode) { return Moved(mode, CCache_KL::CancelZoom(mode)); }
