// CCache_Jsfx: the indicator formula results shown on a stock's charts. A chart window
// asks for a formula by library id and chart mode; the cache runs it over the mode's
// series once, keeps the result and hands the same result to every window that asks,
// counting the users. New data re-runs what it holds: in full, or only the newest bar when
// a quote merely updated it. After each navigation step the results' extremes follow the
// new visible window.
//
// Use counts: a full recomputation puts a new result in place of the old one and carries
// the old result's count over, so windows that still hold the formula keep their share;
// counts change only under the maps' lock.
//
// Threading: results are computed and changed on the UI thread only (Cache_KL.h). The
// maps of all caches share one reader-writer lock.
#pragma once

#include <map>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "formula/cache/Cache_KL.h"
#include "formula/runtime/FormulaResult.h"

class RECKONER_EXPORT CCache_Jsfx : public CCache_KL {
 public:
  using ResultPtr = std::shared_ptr<CFormulaResult>;

  CCache_Jsfx(int stockId, KLINE_TYPE kType) : CCache_KL(stockId, kType) {}
  CCache_Jsfx(const CCache_Jsfx&) = default;
  CCache_Jsfx& operator=(const CCache_Jsfx&) = default;
  ~CCache_Jsfx() override;

  // The result, computed and kept when absent; one more use. Empty for an id the library
  // does not hold as a formula.
  ResultPtr FormulaReady(KLINE_MODE mode, int formulaId);
  // One use less; the entry goes with its last use.
  void ReleaseFormula(KLINE_MODE mode, int formulaId);
  ResultPtr IsExistFormula(KLINE_MODE mode, int formulaId);
  // Appends every result of the mode, ascending by formula id.
  void GetFormulaResult(KLINE_MODE mode, std::vector<ResultPtr>& results);
  void GetExistFormulaID(std::vector<int>& intradayIds, std::vector<int>& klineIds);
  void ClearAllFormula();
  ResultPtr CalcFormula(KLINE_MODE mode, int formulaId);
  ResultPtr CalcFormulaLastDay(KLINE_MODE mode, int formulaId, ResultPtr result);
  // A full run of one entry, or of every entry for InvalidFormulaID().
  void ReCompileExistFormula(KLINE_MODE mode, int formulaId);
  // The newest bar of every entry again, in place.
  void ReCompileExistFormulaLastDay(KLINE_MODE mode);
  void CalcAllFormulaMinMaxValue(KLINE_MODE mode);

  bool Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(int pages) override;
  bool KLTypeChange(KLINE_MODE mode, KLINE_TYPE type) override;
  bool UsedPowerChanged(bool on) override;
  bool UsedJhjjChanged(bool on) override;
  void UpdateRealTime(const tag_REALTIME_STRUCT& record, bool stored) override;
  bool Update5Min(BaseVector& bars, bool stored) override;
  bool UpdateDay(BaseVector& bars, bool stored) override;
  bool UpdatePK(tag_KLINE_STRUCT& series, bool stored) override;
  bool UpdatePower(std::vector<tag_POWER_RECORD_STRUCT>& records, bool stored) override;
  void FormulaModified(int formulaId) override;
  bool UpdateIndex(KLINE_MODE mode) override;
  bool MoveLeft(KLINE_MODE mode) override;
  bool MoveRight(KLINE_MODE mode) override;
  bool MovePageLeftOnePeriod(KLINE_MODE mode) override;
  bool MovePageRightOnePeriod(KLINE_MODE mode) override;
  bool MovePageLeft(KLINE_MODE mode) override;
  bool MovePageRight(KLINE_MODE mode) override;
  bool Zoom(KLINE_MODE mode) override;
  bool Shrink(KLINE_MODE mode) override;
  bool ZoomTo(KLINE_MODE mode, int from, int to) override;
  bool CancelZoom(KLINE_MODE mode) override;

  // The lock over the formula maps of every cache.
  static std::shared_mutex& FormulaMapLock();

 protected:
  bool Moved(KLINE_MODE mode, bool moved) {
    if (moved) CalcAllFormulaMinMaxValue(mode);
    return moved;
  }

  std::map<int, ResultPtr> m_formulas[3];
};
