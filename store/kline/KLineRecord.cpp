/*
 * Builds a stock's price series, copies and moves them, stores and loads their elements, and
 * derives the figures a chart scales itself by. A new stock record looks up its real-time, finance
 * and market records once and gives the same pointers to fourteen separate series, which start
 * without bars or index link. Copies, moves and assignments of a series all settle the index link
 * in one shared routine, because a series may point at itself and that address must not pass to
 * another object. Statistics depend on the bars present when they are computed, so they have to be
 * computed again after the bars change.
 */
#include "store/kline/KLineRecord.h"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/frame/FloatToInt.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {

// Indexed by the period value, so the order must follow KLINE_TYPE; the assertion below checks the
// count but cannot notice two captions swapped.
constexpr const char16_t* kCaptions[] = {
    u"分笔", u"分时图", u"1分钟", u"5分钟", u"15分钟", u"30分钟", u"60分钟",
    u"日线", u"周线",   u"月线",  u"季线",  u"半年线", u"年线",
};
static_assert(std::size(kCaptions) == kKLineTypeCount);

constexpr float kPriceCeiling = 200000.0f;
constexpr float kPriceFloor = 0.001f;

// Shares in units of 10,000 times 100 gives hands; a capital below this is taken as a
// figure that cannot be right for the series.
constexpr float kMinCapital = 10000.0f;
constexpr size_t kCapitalBars = 100;

// A series shorter than the limit is summed whole, and an empty one gives 0.
float VolumeOfFirstBars(const tag_KLINE_STRUCT::BaseVector& bars) {
  float sum = 0;
  const size_t n = std::min(bars.size(), kCapitalBars);
  for (size_t i = 0; i < n; ++i) sum += bars[i].m_fVolume;
  return sum;
}

// Grid steps per unit of price, coarser as the range widens. The bounds are exclusive: a range of
// 9.99 gives 200, a range of 10 gives 100. The minus infinity of an empty series takes the first
// branch.
float GridScale(float range) {
  if (range < 10) return 200;
  if (range < 20) return 100;
  if (range < 40) return 50;
  if (range < 100) return 25;
  if (range < 200) return 12;
  if (range < 500) return 5;
  if (range < 1000) return 2.5f;
  return 0.01f;
}

}  // namespace

const char16_t* GetKLineTypeCaption(int32_t type) {
  return type >= 0 && type < kKLineTypeCount ? kCaptions[type] : u"未知类型";
}

tag_KLINE_STRUCT::tag_KLINE_STRUCT(const tag_KLINE_STRUCT& other)
    : m_pRealtime(other.m_pRealtime),
      m_pFinance(other.m_pFinance),
      m_pMarket(other.m_pMarket),
      m_pOwner(other.m_pOwner),
      m_fMaxPrice(other.m_fMaxPrice),
      m_fMinPrice(other.m_fMinPrice),
      m_fGridScale(other.m_fGridScale),
      m_nGridCount(other.m_nGridCount),
      m_fCapital(other.m_fCapital),
      m_BaseVector(other.m_BaseVector),
      m_ExtVector(other.m_ExtVector),
      m_bNewBar(other.m_bNewBar),
      m_bNeedRecalc(other.m_bNeedRecalc),
      m_nReserved1(other.m_nReserved1),
      m_nReserved2(other.m_nReserved2) {
  // The index link is missing from the initialiser list on purpose: copied there, a self-link
  // would still hold the source's address.
  ShareIndexLink(other);
}

tag_KLINE_STRUCT::tag_KLINE_STRUCT(tag_KLINE_STRUCT&& other) noexcept
    : m_pRealtime(other.m_pRealtime),
      m_pFinance(other.m_pFinance),
      m_pMarket(other.m_pMarket),
      m_pOwner(other.m_pOwner),
      m_fMaxPrice(other.m_fMaxPrice),
      m_fMinPrice(other.m_fMinPrice),
      m_fGridScale(other.m_fGridScale),
      m_nGridCount(other.m_nGridCount),
      m_fCapital(other.m_fCapital),
      m_BaseVector(std::move(other.m_BaseVector)),
      m_ExtVector(std::move(other.m_ExtVector)),
      m_bNewBar(other.m_bNewBar),
      m_bNeedRecalc(other.m_bNeedRecalc),
      m_nReserved1(other.m_nReserved1),
      m_nReserved2(other.m_nReserved2) {
  // Moving the vectors leaves the source's address and link as they were, so its self-link can
  // still be recognised here.
  ShareIndexLink(other);
}

tag_KLINE_STRUCT& tag_KLINE_STRUCT::operator=(const tag_KLINE_STRUCT& other) {
  if (this == &other) return *this;
  // The copy is completed before this series is touched, so a failed allocation leaves it
  // unchanged. A self-linked source makes a self-linked temporary, which the move then turns into
  // a link to this series, not to the temporary.
  tag_KLINE_STRUCT copy(other);
  return *this = std::move(copy);
}

tag_KLINE_STRUCT& tag_KLINE_STRUCT::operator=(tag_KLINE_STRUCT&& other) noexcept {
  if (this == &other) return *this;
  m_pRealtime = other.m_pRealtime;
  m_pFinance = other.m_pFinance;
  m_pMarket = other.m_pMarket;
  m_pOwner = other.m_pOwner;
  m_fMaxPrice = other.m_fMaxPrice;
  m_fMinPrice = other.m_fMinPrice;
  m_fGridScale = other.m_fGridScale;
  m_nGridCount = other.m_nGridCount;
  m_fCapital = other.m_fCapital;
  m_BaseVector = std::move(other.m_BaseVector);
  m_ExtVector = std::move(other.m_ExtVector);
  m_bNewBar = other.m_bNewBar;
  m_bNeedRecalc = other.m_bNeedRecalc;
  m_nReserved1 = other.m_nReserved1;
  m_nReserved2 = other.m_nReserved2;
  ShareIndexLink(other);
  return *this;
}

void tag_KLINE_STRUCT::LinkIndexToSelf() {
  // The aliasing constructor with an empty owner: a pointer that shares no ownership.
  m_spIndex = std::shared_ptr<tag_KLINE_STRUCT>(std::shared_ptr<tag_KLINE_STRUCT>(), this);
}

void tag_KLINE_STRUCT::ShareIndexLink(const tag_KLINE_STRUCT& other) {
  if (other.IsIndexSelf()) {
    LinkIndexToSelf();
  } else {
    m_spIndex = other.m_spIndex;
  }
}

// A new field must be added to the copy and move members above.
static_assert(sizeof(tag_KLINE_STRUCT) == 136);

// Loading reads the fields in exactly the reverse order of storing, so a change to one branch
// needs its mirror image in the other. The size is 8 for the time, 28 for seven floats, 4 for two
// words and 8 for the totals: 48 bytes.
void tag_KLINE_STRUCT::KLBaseType::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteTime(m_Time).WriteFloat(m_fOpen).WriteFloat(m_fHigh).WriteFloat(m_fLow).WriteFloat(m_fClose);
    ar.WriteFloat(m_fVolume).WriteFloat(m_fAmount).WriteFloat(m_fLastClose);
    ar.WriteInt16(m_wReserved1).WriteInt16(m_wReserved2).WriteFloat(m_fTotalVolume).WriteFloat(m_fTotalAmount);
  } else {
    ar.ReadFloat(m_fTotalAmount).ReadFloat(m_fTotalVolume).ReadInt16(m_wReserved2).ReadInt16(m_wReserved1);
    ar.ReadFloat(m_fLastClose).ReadFloat(m_fAmount).ReadFloat(m_fVolume);
    ar.ReadFloat(m_fClose).ReadFloat(m_fLow).ReadFloat(m_fHigh).ReadFloat(m_fOpen).ReadTime(m_Time);
  }
}

// Mirrored in the same way: 4 + 4 × 40 + 48 + 4 = 216 bytes.
void tag_KLINE_STRUCT::ExtKLType::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(m_nReserved).WriteRaw(m_fBuyPrice).WriteRaw(m_fBuyVolume).WriteRaw(m_fSellPrice);
    ar.WriteRaw(m_fSellVolume).WriteRaw(m_fExt).WriteInt32(m_nTradeSide);
  } else {
    ar.ReadInt32(m_nTradeSide).ReadRaw(m_fExt).ReadRaw(m_fSellVolume).ReadRaw(m_fSellPrice);
    ar.ReadRaw(m_fBuyVolume).ReadRaw(m_fBuyPrice).ReadInt32(m_nReserved);
  }
}

void tag_KLINE_STRUCT::CalcPriceRange() {
  // Starting from the opposite extremes lets the first bar replace both values.
  m_fMaxPrice = -FLT_MAX;
  m_fMinPrice = FLT_MAX;
  for (const KLBaseType& bar : m_BaseVector) {
    if (bar.m_fHigh > m_fMaxPrice) m_fMaxPrice = bar.m_fHigh;
    if (bar.m_fLow < m_fMinPrice) m_fMinPrice = bar.m_fLow;
  }
  if (m_fMaxPrice > kPriceCeiling) m_fMaxPrice = kPriceCeiling;
  // A low of 0 therefore comes out as 0.001.
  if (m_fMinPrice < kPriceFloor) m_fMinPrice = kPriceFloor;
  // An empty series keeps the extremes: -FLT_MAX is not above the ceiling and FLT_MAX
  // not below the floor.
}

void tag_KLINE_STRUCT::UpdateStatistics() {
  // Must come first, since the grid below is computed from the two prices it sets.
  CalcPriceRange();

  if (m_pMarket != nullptr && m_pFinance != nullptr) {
    const bool bShares = m_pMarket->StockType == 3 || m_pMarket->StockType == 16;
    float shares;
    {
      // A finance download overwrites the record in place.
      const auto financeLock = CTDX_FinanceMemoryDb::ReadLock();
      shares = m_pFinance->Values[bShares ? 5 : 7];
    }
    const float capital = shares * 100.0f;
    // A figure of 100 gives exactly 10000 and is kept; 99 gives 9900 and is replaced by the summed
    // volume.
    m_fCapital = capital >= kMinCapital ? capital : VolumeOfFirstBars(m_BaseVector);
  } else {
    m_fCapital = 10.0f * VolumeOfFirstBars(m_BaseVector);
  }

  // With a high of 12.5 and a low of 10 the range is 2.5, the scale 200 and the count 2.5 × 200 +
  // 10 = 510.
  const float range = m_fMaxPrice - m_fMinPrice;
  m_fGridScale = GridScale(range);
  // Without bars the range is -infinity and so is the product; such a series has no
  // grid, which INT32_MIN has always meant to the painters.
  m_nGridCount = TruncateToInt32(static_cast<double>(range * m_fGridScale + 10.0f));
}

tag_ALL_PERIOD_KLSTRUCT::tag_ALL_PERIOD_KLSTRUCT(int32_t stockId) {
  const tag_REALTIME_STRUCT* realtime = CRealtimeMemoryDb::GetRealTime(stockId);
  const tag_DUV_FINANCE_STRUCT* finance = CTDX_FinanceMemoryDb::GetFinance(stockId);
  const tag_STOCK_MARKET_STRUCT* market = CMarketMemoryDb::GetMarketFromStockID(stockId);
  auto makeSeries = [&] {
    auto series = std::make_shared<tag_KLINE_STRUCT>();
    series->m_pRealtime = realtime;
    series->m_pFinance = finance;
    series->m_pMarket = market;
    // A plain address: the record must outlive any use of this pointer and stay where it is.
    // Copies of the record share these series, whose owner remains the original.
    series->m_pOwner = this;
    return series;
  };
  for (auto& slot : m_spKLine) slot = makeSeries();
  m_spDayNoPower = makeSeries();

  // Created before the lookup, so a stock without ex-rights records has an empty list, not a null
  // pointer.
  m_spPower = std::make_shared<PowerVector>();
  tag_POWERSTRUCT power;
  if (CPowerMemoryDb::GetPower(stockId, power)) {
    for (const tag_POWER_RECORD_STRUCT& record : power.Records) {
      if (record.Kind == 1) m_spPower->push_back(record);
    }
  }
  m_spKLine[KLINE_TYPE_FENSHI]->m_BaseVector.reserve(300);
}
