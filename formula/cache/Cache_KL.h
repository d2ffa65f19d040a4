// The per-stock cache behind every chart: CCacheBase (the stock, the period of each chart
// mode, the page-size limits) and CCache_KL (the K-line series of the K-line chart and of
// the intraday chart, the visible window of each, the main-chart runner lists; scrolling,
// zoom, data updates and drawing). The layers above (Cache_Jsfx.h, Cache_Trade.h) add the
// formula results and the bar marks; only CCache_Lfcs_Trade is ever made.
//
// The series are the K-line store's own objects, shared: the store folds new data into
// them and the cache sees it at once. While a cache of a stock lives, the stock is active
// in the store; the activation is counted, so that two caches of one stock (the engine's
// and a window's own) keep it active until the last of them goes.
//
// Threading: caches change only on the UI thread. Data that arrives on the driver's
// threads reaches them as messages handled there, so a window never draws a series, a
// runner list or a result while it is being changed.
#pragma once

#include <cfloat>
#include <memory>
#include <vector>

#include "common/XString.h"
#include "formula/runtime/MainGraphRunners.h"
#include "formula/runtime/Runners.h"
#include "reckoner_export.h"
#include "store/kline/KLineRecord.h"
#include "store/power/PowerMemoryDb.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/setting/KlineMode.h"

class CDC;

// The visible window of one chart mode.
struct MOREINFO {
  int StartPos = 0;   // index of the first visible bar
  int EndPos = 0;     // one past the last visible bar
  int CurPos = -1;    // the selected bar relative to StartPos; -1 none
  float MaxPrice = -FLT_MAX;
  int MaxPricePos = -1;  // absolute index
  float MinPrice = FLT_MAX;
  int MinPricePos = -1;
  float MaxVol = -FLT_MAX;
};

class RECKONER_EXPORT CCacheBase {
 public:
  using BaseVector = tag_KLINE_STRUCT::BaseVector;

  CCacheBase(int stockId, KLINE_TYPE kType);
  CCacheBase(const CCacheBase&) = default;
  CCacheBase& operator=(const CCacheBase&) = default;
  virtual ~CCacheBase();

  virtual void CheckCacheReady() = 0;
  // The bars a K-line page shows by default, at least the page minimum; false when unchanged.
  virtual bool Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(int pages);
  virtual bool KLTypeChange(KLINE_MODE mode, KLINE_TYPE type) = 0;
  virtual bool UsedPowerChanged(bool on) = 0;
  virtual bool UsedJhjjChanged(bool on) = 0;
  virtual void UpdateRealTime(const tag_REALTIME_STRUCT& record, bool stored) = 0;
  virtual bool Update5Min(BaseVector& bars, bool stored) = 0;
  virtual bool UpdateDay(BaseVector& bars, bool stored) = 0;
  virtual bool UpdatePK(tag_KLINE_STRUCT& series, bool stored) = 0;
  virtual bool UpdatePower(std::vector<tag_POWER_RECORD_STRUCT>& records, bool stored) = 0;
  virtual void FormulaModified(int formulaId) = 0;
  virtual bool UpdateIndex(KLINE_MODE mode) = 0;

  // The formula id that means none.
  static constexpr int InvalidFormulaID() { return -1; }

  int GetStockID() const { return m_stockId; }
  const CXStringT* GetStockCode() const { return &m_stockCode; }
  const CXStringT* GetStockName() const { return &m_stockName; }
  KLINE_TYPE GetKType(KLINE_MODE mode) const { return m_kType[Index(mode)]; }

 protected:
  static size_t Index(KLINE_MODE mode) { return mode >= 0 && mode <= 2 ? static_cast<size_t>(mode) : 0; }

  int m_stockId;
  CXStringT m_stockCode;
  CXStringT m_stockName;
  KLINE_TYPE m_kType[3];
  int m_pageMax = 120;  // DEFAULT_KLINE_MAX_NUMBER_OF_PAGE
  int m_pageMin = 10;
};

class CStockActivation;

class RECKONER_EXPORT CCache_KL : public CCacheBase {
 public:
  CCache_KL(int stockId, KLINE_TYPE kType);
  CCache_KL(const CCache_KL&) = default;
  CCache_KL& operator=(const CCache_KL&) = default;
  ~CCache_KL() override;

  // ---- Readers (mode 1 or 2; i is relative to the start position).
  std::shared_ptr<tag_KLINE_STRUCT> GetDataContainer(KLINE_MODE mode) const { return m_data[Index(mode)]; }
  BaseVector* GetKLBaseVector(KLINE_MODE mode) const;
  tag_KLINE_STRUCT::ExtVector* GetKLExtVector(KLINE_MODE mode) const;
  int GetSizeOfData(KLINE_MODE mode) const { return Bars(mode); }
  const tag_KLINE_STRUCT::KLBaseType& GetBaseData(KLINE_MODE mode, int i) const;
  const tag_KLINE_STRUCT::ExtKLType& GetExtData(KLINE_MODE mode, int i) const;
  int GetStartPos(KLINE_MODE mode) const { return m_info[Index(mode)].StartPos; }
  int GetEndPos(KLINE_MODE mode) const { return m_info[Index(mode)].EndPos; }
  int GetCurPos(KLINE_MODE mode) const { return m_info[Index(mode)].CurPos; }
  void SetCurPos(KLINE_MODE mode, int pos) { m_info[Index(mode)].CurPos = pos; }
  int GetDisplaySizeOfPage(KLINE_MODE mode) const { return GetEndPos(mode) - GetStartPos(mode); }
  float GetMaxPrice(KLINE_MODE mode) const { return m_info[Index(mode)].MaxPrice; }
  float GetMinPrice(KLINE_MODE mode) const { return m_info[Index(mode)].MinPrice; }
  float GetMaxVol(KLINE_MODE mode) const { return m_info[Index(mode)].MaxVol; }
  int GetMaxPricePos(KLINE_MODE mode) const { return m_info[Index(mode)].MaxPricePos; }
  int GetMinPricePos(KLINE_MODE mode) const { return m_info[Index(mode)].MinPricePos; }
  const MOREINFO& GetMoreInfo(KLINE_MODE mode) const { return m_info[Index(mode)]; }
  bool IsLastKLineInScreen(KLINE_MODE mode) const { return GetEndPos(mode) >= Bars(mode); }
  int GetMainResultSize(KLINE_MODE mode) const;
  int Default_Max_SizeOfPage(KLINE_MODE mode) const;
  int Default_Min_SizeOfPage(KLINE_MODE mode) const;

  // ---- The window.
  void DefaultPosition(KLINE_MODE mode);
  void FitPositionFromPageSize(KLINE_MODE mode, int& start, int& end, int pages);
  void ScrollToLastPage(KLINE_MODE mode);
  void ResetPositionAndMaxMinPrice(KLINE_MODE mode, bool force);
  void CalcMaxMinPrice(KLINE_MODE mode, int from, int to);
  void UpdateMaxMinPrice(KLINE_MODE mode, int from, int to);

  // ---- Data and drawing.
  void ReBuildAllGraphResult();
  void ClearGraphResult();
  void UpdateFinance();
  // option: the price-line pen width of the minute chart.
  void DrawMain(CDC* dc, const CPriceAxisConvertor& axis, KLINE_MODE mode, int option);
  void DrawLast(CDC* dc, int from, int to, const CPriceAxisConvertor& axis, KLINE_MODE mode, int option);
  bool IsHitKLine(const CPoint& point, const CPriceAxisConvertor& axis, int bar, int barInView, CXStringT& title,
                  CXStringT& text);

  // ---- Virtual operations of this layer.
  void CheckCacheReady() override;
  bool Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(int pages) override;
  bool KLTypeChange(KLINE_MODE mode, KLINE_TYPE type) override;
  bool UsedPowerChanged(bool on) override;
  bool UsedJhjjChanged(bool on) override;
  void UpdateRealTime(const tag_REALTIME_STRUCT& record, bool stored) override;
  bool Update5Min(BaseVector& bars, bool stored) override;
  bool UpdateDay(BaseVector& bars, bool stored) override;
  bool UpdatePK(tag_KLINE_STRUCT& series, bool stored) override;
  bool UpdatePower(std::vector<tag_POWER_RECORD_STRUCT>& records, bool stored) override;
  bool UpdateIndex(KLINE_MODE mode) override;

  // Navigation; the layer above recomputes its results' extremes after each that moved.
  virtual bool MoveLeft(KLINE_MODE mode);
  virtual bool MoveRight(KLINE_MODE mode);
  virtual bool MovePageLeftOnePeriod(KLINE_MODE mode);
  virtual bool MovePageRightOnePeriod(KLINE_MODE mode);
  virtual bool MovePageLeft(KLINE_MODE mode);
  virtual bool MovePageRight(KLINE_MODE mode);
  virtual bool Zoom(KLINE_MODE mode);
  virtual bool Shrink(KLINE_MODE mode);
  virtual bool ZoomTo(KLINE_MODE mode, int from, int to);
  virtual bool CancelZoom(KLINE_MODE mode);

 protected:
  static bool ValidMode(KLINE_MODE mode) { return mode == KLINE_MODE_KLINE || mode == KLINE_MODE_FST; }
  int Bars(KLINE_MODE mode) const;
  void Reload(KLINE_MODE mode);
  void LastPage();
  void WholeDay();
  void RebuildList(KLINE_MODE mode);
  // The mode 1 series was reloaded: the last page, its extremes and candles again.
  void RefreshKLine();
  void RefreshFenshi();
  bool InDayFamily() const { return m_kType[1] >= KLINE_TYPE_DAY && m_kType[1] <= KLINE_TYPE_YEAR; }
  bool InFiveMinuteFamily() const { return m_kType[1] >= KLINE_TYPE_MIN5 && m_kType[1] <= KLINE_TYPE_MIN60; }

  std::shared_ptr<CStockActivation> m_activation;
  std::shared_ptr<tag_KLINE_STRUCT> m_data[3];
  MainGraphRunnerListPtr m_lists[3];
  MOREINFO m_info[3];
};
