// The price-series records of every period: one bar (KLBaseType), the order-book
// extension of one tick or intraday minute (ExtKLType), one series (tag_KLINE_STRUCT)
// and a stock's record of all thirteen periods (tag_ALL_PERIOD_KLSTRUCT).
//
// Ownership: the K-line store owns each all-period record for the life of the process;
// series are shared through shared pointers with every cache that asked for them. The
// header pointers of a series point into other stores (real-time, finance, market),
// whose records never move; a series does not own them. A series once handed out is
// changed in place only by quote folding and the tick append: every other update builds
// a new series and replaces the slot's pointer, so a holder of the old one keeps a
// consistent old series.
//
// Threading: a series carries no lock; its writers serialise through the K-line store.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/SafeAllocator.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"
#include "store/power/PowerMemoryDb.h"

struct tag_REALTIME_STRUCT;
struct tag_DUV_FINANCE_STRUCT;
struct tag_STOCK_MARKET_STRUCT;
struct tag_ALL_PERIOD_KLSTRUCT;

// The chart period; the value also indexes the series of tag_ALL_PERIOD_KLSTRUCT.
enum KLINE_TYPE : int32_t {
  KLINE_TYPE_PK = 0,      // ticks of the current day
  KLINE_TYPE_FENSHI = 1,  // intraday minute chart: one bar per position of the time axis
  KLINE_TYPE_MIN1 = 2,    // 1-minute bars of the current day
  KLINE_TYPE_MIN5 = 3,    // 5-minute bars, history and current day
  KLINE_TYPE_MIN15 = 4,
  KLINE_TYPE_MIN30 = 5,
  KLINE_TYPE_MIN60 = 6,
  KLINE_TYPE_DAY = 7,  // adjusted for ex-rights when adjustment is on
  KLINE_TYPE_WEEK = 8,
  KLINE_TYPE_MONTH = 9,
  KLINE_TYPE_QUARTER = 10,
  KLINE_TYPE_HALFYEAR = 11,
  KLINE_TYPE_YEAR = 12,
  KLINE_TYPE_NONE = 13,  // no series
};
inline constexpr int kKLineTypeCount = 13;

// The caption the charts show for a period ("日线"); "未知类型" for 13 and any other value.
DATAVAULT_EXPORT const char16_t* GetKLineTypeCaption(int32_t type);

struct DATAVAULT_EXPORT tag_KLINE_STRUCT {
  // One bar. Volume and amount are in the units of the quote.
  struct KLBaseType {
    CAdvDateTime m_Time;
    float m_fOpen = 0;
    float m_fHigh = 0;
    float m_fLow = 0;
    float m_fClose = 0;
    float m_fVolume = 0;
    float m_fAmount = 0;
    float m_fLastClose = 0;     // the day's reference price, for bars made from quotes and ticks
    uint16_t m_wReserved1 = 0;  // carried unchanged
    uint16_t m_wReserved2 = 0;  // carried unchanged
    float m_fTotalVolume = 0;   // the day's cumulative volume when the bar was last updated
    float m_fTotalAmount = 0;   // the same for the amount
    // In memory only: a bar read back from a file has these defaults.
    float m_fReserved2 = 0;
    float m_fReserved3 = 0;
    uint8_t m_bReserved = 0;
    uint8_t m_bEmpty = 1;  // this intraday position holds no data yet
    int32_t m_nReserved = -1;

    // The first twelve fields, 48 bytes: m_Time, the seven prices and volumes, the two
    // reserved words, the two running totals.
    void Serialize(CByteArchive& ar);
  };

  // The order-book extension of one tick or one intraday minute.
  struct ExtKLType {
    int32_t m_nReserved = 0;  // copy of the quote's m_nReserved
    float m_fBuyPrice[10] = {};
    float m_fBuyVolume[10] = {};
    float m_fSellPrice[10] = {};
    float m_fSellVolume[10] = {};
    // [2] the tick volume, [5] the volume ratio; the others are carried unchanged.
    float m_fExt[12] = {};
    // 1 at the previous best ask, 0 at the previous best bid, 2 neither or unknown (the
    // quote's own m_nTradeSide numbers the two sides the other way round).
    int32_t m_nTradeSide = 2;

    // All fields in order, 216 bytes.
    void Serialize(CByteArchive& ar);
  };

  using BaseVector = std::vector<KLBaseType, SafeAllocator<KLBaseType>>;
  using ExtVector = std::vector<ExtKLType, SafeAllocator<ExtKLType>>;

  tag_KLINE_STRUCT() = default;
  // Copies share the index link, except that a series linked to itself (an index's own
  // series) gives a copy linked to the copy: the copy is that index's series as much as
  // the source, and a link to the source would dangle once the source is replaced.
  tag_KLINE_STRUCT(const tag_KLINE_STRUCT& other);
  tag_KLINE_STRUCT(tag_KLINE_STRUCT&& other) noexcept;
  tag_KLINE_STRUCT& operator=(const tag_KLINE_STRUCT& other);
  tag_KLINE_STRUCT& operator=(tag_KLINE_STRUCT&& other) noexcept;
  ~tag_KLINE_STRUCT() = default;

  // Makes the series its own index. The link does not own the series, so that it keeps
  // no series alive and the series is freed with its last outside holder.
  void LinkIndexToSelf();
  bool IsIndexSelf() const { return m_spIndex.get() == this; }
  // Takes the index link of another series of the same stock and period: shared, or
  // linked to itself when that series is linked to itself.
  void ShareIndexLink(const tag_KLINE_STRUCT& other);

  const tag_REALTIME_STRUCT* m_pRealtime = nullptr;
  const tag_DUV_FINANCE_STRUCT* m_pFinance = nullptr;
  const tag_STOCK_MARKET_STRUCT* m_pMarket = nullptr;
  std::shared_ptr<tag_KLINE_STRUCT> m_spIndex;  // the same period of the market's composite index
  tag_ALL_PERIOD_KLSTRUCT* m_pOwner = nullptr;  // null in series built by aggregation
  float m_fMaxPrice = 0;
  float m_fMinPrice = 0;
  float m_fGridScale = 0;
  int32_t m_nGridCount = 0;
  float m_fCapital = 0;
  BaseVector m_BaseVector;    // ascending by m_Time
  ExtVector m_ExtVector;      // tick and intraday series: element i belongs to bar i
  uint8_t m_bNewBar = 0;      // the last quote folded in started a new bar here
  uint8_t m_bNeedRecalc = 0;  // the last change reached beyond the last bar
  uint32_t m_nReserved1 = 0;
  uint32_t m_nReserved2 = 0;

  // Highest high and lowest low of the bars, clamped to 200000 and 0.001. An empty series
  // keeps the float extremes (-FLT_MAX as the highest, FLT_MAX as the lowest).
  void CalcPriceRange();
  // CalcPriceRange, then the circulating capital, the price-grid scale and the number of
  // grid steps. A series without bars has no grid: its count is INT32_MIN.
  void UpdateStatistics();
};

// One stock's series of every period, with the unadjusted day series, its ex-rights
// records and the flags that say which data has arrived. Copies share the series.
struct DATAVAULT_EXPORT tag_ALL_PERIOD_KLSTRUCT {
  using PowerVector = std::vector<tag_POWER_RECORD_STRUCT>;

  std::shared_ptr<tag_KLINE_STRUCT> m_spKLine[kKLineTypeCount];
  uint8_t m_bUsePower = 0;  // ex-rights adjustment of the day series is on
  uint8_t m_bReserved = 1;
  std::shared_ptr<tag_KLINE_STRUCT> m_spDayNoPower;  // the day series as delivered
  std::shared_ptr<PowerVector> m_spPower;            // ex-rights records of kind 1, by date
  uint8_t m_bDayReady = 0;                           // the flags below only ever go from 0 to 1
  uint8_t m_bMin5Ready = 0;
  uint8_t m_bPKReady = 0;
  uint8_t m_bPowerReady = 0;
  uint8_t m_bActivated = 0;  // activated at least once
  uint8_t m_bActive = 0;     // a chart cache works on this stock

  // Fourteen new series (the thirteen slots and the unadjusted day series) whose headers
  // link to the stock's real-time record (created when missing), finance and market
  // records and to this record; the kind-1 ex-rights records of the stock; room for 300
  // intraday bars.
  explicit tag_ALL_PERIOD_KLSTRUCT(int32_t stockId);
};
