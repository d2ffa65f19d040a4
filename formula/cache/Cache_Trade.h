// The three top layers of the per-stock cache, which mark the bars of the K-line chart
// (chart mode 1) for its candles:
// - CCache_Wckx runs one colour-K formula and writes the colour-K mark of every bar
//   (1 where its one line is 1, 2 elsewhere, 0 with no colour-K formula);
// - CCache_Trade runs one trading-system formula, whose trading built-ins write the trade
//   marks while it runs;
// - CCache_Lfcs_Trade reads the trade points of the remote trade-model service (id 23127)
//   and turns them into trade marks of the day bars. It is the class the engine makes.
// The marks live in the K-line store's shared bars, so every holder of the series sees
// them. Changed on the UI thread only (Cache_KL.h).
#pragma once

#include <memory>
#include <vector>

#include "formula/cache/Cache_Jsfx.h"
#include "formula/engines/LfcsDataDriver.h"

class RECKONER_EXPORT CCache_Wckx : public CCache_Jsfx {
 public:
  CCache_Wckx(int stockId, KLINE_TYPE kType);
  CCache_Wckx(const CCache_Wckx&) = default;
  CCache_Wckx& operator=(const CCache_Wckx&) = default;
  ~CCache_Wckx() override;

  int GetWckxFormulaID() const { return m_wckxId; }
  // The same id or -1 switches the colour-K formula off; a colour-K formula of the library
  // switches it on; any other id changes nothing. Always true.
  bool SetWckxFormulaID(int formulaId);
  bool IsUseWckxNow() const;
  void ClearWckxResult();
  void CompilerWckxFormula(int formulaId);
  void CompilerWckxFormulaLastDay(int formulaId);
  const ResultPtr& GetWckxResult() const { return m_wckxResult; }

  bool KLTypeChange(KLINE_MODE mode, KLINE_TYPE type) override;
  bool UsedPowerChanged(bool on) override;
  void UpdateRealTime(const tag_REALTIME_STRUCT& record, bool stored) override;
  bool Update5Min(BaseVector& bars, bool stored) override;
  bool UpdateDay(BaseVector& bars, bool stored) override;
  bool UpdatePower(std::vector<tag_POWER_RECORD_STRUCT>& records, bool stored) override;
  void FormulaModified(int formulaId) override;

 protected:
  void RecompileWckx() {
    if (IsUseWckxNow()) CompilerWckxFormula(m_wckxId);
  }
  // The colour-K marks of bars [from, n) from the result's one line; false when the result
  // does not fit the series.
  bool MarkWckx(int from);

  int m_wckxId = -1;
  ResultPtr m_wckxResult;
};

class RECKONER_EXPORT CCache_Trade : public CCache_Wckx {
 public:
  CCache_Trade(int stockId, KLINE_TYPE kType);
  CCache_Trade(const CCache_Trade&) = default;
  CCache_Trade& operator=(const CCache_Trade&) = default;
  ~CCache_Trade() override;

  int GetTradeFormulaID() const { return m_tradeId; }
  void ClearTradeResult();
  const ResultPtr& GetTradeResult() const { return m_tradeResult; }

  virtual bool SetTradeFormulaID(int formulaId);
  virtual bool IsUseTradeNow();

  bool KLTypeChange(KLINE_MODE mode, KLINE_TYPE type) override;
  bool UsedPowerChanged(bool on) override;
  void UpdateRealTime(const tag_REALTIME_STRUCT& record, bool stored) override;
  bool Update5Min(BaseVector& bars, bool stored) override;
  bool UpdateDay(BaseVector& bars, bool stored) override;
  bool UpdatePower(std::vector<tag_POWER_RECORD_STRUCT>& records, bool stored) override;
  void FormulaModified(int formulaId) override;

 protected:
  // The two middle layers' work after a K-line change, then the trade result again.
  bool AfterKLineChange(KLINE_MODE mode, bool clearMarks);
  void RecomputeTrade(bool clearMarks);

  int m_tradeId = -1;
  ResultPtr m_tradeResult;
};

class RECKONER_EXPORT CCache_Lfcs_Trade : public CCache_Trade {
 public:
  static constexpr int kTradeModelId = 23127;

  CCache_Lfcs_Trade(int stockId, KLINE_TYPE kType);
  CCache_Lfcs_Trade(const CCache_Lfcs_Trade&) = default;
  CCache_Lfcs_Trade& operator=(const CCache_Lfcs_Trade&) = default;
  ~CCache_Lfcs_Trade() override;

  // The trade points as trade marks of the day bars (1 buy, 3 sell, 5 both on one day).
  void ConvertLfcsTradePoint_To_KLRecord();
  const std::vector<tag_TRADEPOINT_STRUCT>& GetTradePoints() const { return *m_points; }

  void CheckCacheReady() override;
  bool UsedPowerChanged(bool on) override;
  void UpdateRealTime(const tag_REALTIME_STRUCT& record, bool stored) override;
  bool UpdateDay(BaseVector& bars, bool stored) override;
  bool UpdatePower(std::vector<tag_POWER_RECORD_STRUCT>& records, bool stored) override;
  void FormulaModified(int formulaId) override;
  bool SetTradeFormulaID(int formulaId) override;
  bool IsUseTradeNow() override;

 private:
  void Remark();

  bool m_pointsLoaded = false;
  std::shared_ptr<std::vector<tag_TRADEPOINT_STRUCT>> m_points;
};
