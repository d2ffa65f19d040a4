/*
 * Makes up repeatable stock figures, reports, scores and ranking pages from a simulated market's
 * prices and a seeded noise function. Prices come from a walk kept for each stock under
 * m_walkLock, and the other figures are computed from those closes, the market's finance data and
 * Noise. The paged queries share one set of tables for the data day, built when first needed or
 * ahead of time by a background thread, and guarded by m_lock. Queries about a single stock do not
 * use the tables. Interrupt stops a build part way, and its result is then dropped.
 */
#include "standins/varnholt/VarnholtData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <system_error>

#include "common/AdvDateTime.h"
#include "standins/simmarket/SimMarket.h"

namespace varnholt {

namespace {

constexpr int kPeriods[6] = {1, 3, 5, 10, 20, 60};
constexpr int64_t kDay = 86400;

// The SplitMix64 step. It maps different inputs to different outputs, and the arithmetic wraps at
// 64 bits by design.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Halves go away from zero, so Round(-2.5, 0) gives -3. The result is the float nearest to the
// rounded decimal.
float Round(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return static_cast<float>(std::round(value * scale) / scale);
}

// A NaN comes out as low, because the inner max keeps its first argument when the comparison
// fails.
double Clamp(double value, double low, double high) { return std::min(high, std::max(low, value)); }

// The format must hold exactly one conversion, and it must take a double. Text beyond 63
// characters is cut off.
CXStringT Fmt(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return FromUtf8(buffer);
}

CXStringT Wide(const std::u16string& text) { return CXStringT(text.begin(), text.end()); }

CXStringT DateText(int64_t time) { return CAdvDateTime(time).FormatDate(); }

const char16_t* const kInstitutions[] = {u"中信证券", u"国泰君安", u"华泰证券", u"海通证券", u"招商证券",
                                         u"广发证券", u"申万宏源", u"中金公司", u"兴业证券", u"东方证券"};
const char16_t* const kAnalysts[] = {u"王磊", u"李婷", u"张伟", u"刘洋", u"陈静", u"杨帆", u"赵敏", u"黄涛"};
const char16_t* const kRatings[] = {u"买入", u"增持", u"推荐", u"谨慎推荐", u"中性"};
const char16_t* const kTopics[] = {u"业绩稳健增长，维持买入评级",    u"主业经营向好，盈利能力持续提升",
                                   u"新产能逐步释放，成长空间打开",  u"行业景气回升，龙头优势凸显",
                                   u"季报超预期，上调盈利预测",      u"估值处于低位，配置价值显现",
                                   u"费用率持续下降，利润弹性可期",  u"产品结构优化，毛利率稳步提升"};
const char16_t* const kFacetNames[] = {u"技术面", u"资金面", u"消息面", u"行业面", u"基本面"};

// Splits the range from 0 to 1 evenly over the list: with five entries, 0.5 picks index 2. The min
// keeps a noise of exactly 1 on the last entry, while a negative noise is not allowed for.
template <size_t N>
const char16_t* Pick(const char16_t* const (&list)[N], double noise) {
  return list[std::min<size_t>(N - 1, static_cast<size_t>(noise * N))];
}

// The figures of one stock on the data day that the rankings sort by.
struct Figures {
  int stock = -1;
  tag_DDX_INFO ddx;
  tag_VARNHOLT_EARNINGS_STRUCT latest;
  tag_VARNHOLT_NXZG_ROW_STRUCT scores;
};

}  // namespace

// A set is filled completely by Build before Ranked puts it in place, and is replaced as a whole
// when the day changes. Day -1 marks a set that holds nothing.
struct CVarnholtData::Tables {
  int day = -1;
  std::vector<Figures> figures;  // every stock that is no index, in market order
};

// There is one walk for each stock number, indexes included, so a stock number can be used
// directly as the position in m_walks.
CVarnholtData::CVarnholtData(const simmarket::CSimMarket& market)
    : m_market(market), m_walks(market.Stocks().size()) {}

// The preparing thread uses this object, and destroying a std::thread that is still joinable ends
// the program, so it is stopped and joined first.
CVarnholtData::~CVarnholtData() { Interrupt(true); }

// The day before the current round's day, and at least 1. It is worked out anew at each call, so
// methods read it once and pass it on; otherwise figures of one answer could belong to different
// days if the round moves meanwhile.
int CVarnholtData::DataDay() const { return std::max(1, m_market.RoundDay(m_market.Round()) - 1); }

// Gives -1 for an index as well as for an unknown id.
int CVarnholtData::StockOf(int32_t stockId) const {
  const int stock = m_market.FindStock(stockId);
  if (stock < 0 || m_market.Stocks()[static_cast<size_t>(stock)].index) return -1;
  return stock;
}

// A number from 0 up to but not including 1 that depends only on the seed and the three arguments,
// so any figure can be recomputed instead of stored. Stock, day and field take separate bits: the
// field must stay below 4096, and the low 20 bits of the day count. Callers also pass a year, year
// * 10 + quarter or an item number as the day. Using the same triple twice gives the same number,
// so independent figures need different fields.
double CVarnholtData::Noise(int stock, int day, int field) const {
  const uint64_t h = Mix(m_market.Options().seed ^ Mix((static_cast<uint64_t>(stock) << 40) ^
                                                       (static_cast<uint64_t>(day & 0xFFFFF) << 12) ^
                                                       static_cast<uint64_t>(field) ^ 0x5641524E484F4C54ull));
  // The top 53 bits fill a double's precision exactly, which keeps the result below 1.
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

// Brings a walk up to `newest` and tells whether it took any step. The caller provides the
// locking: Closes passes the shared walk with the lock held, AdvanceWalks a private copy.
bool CVarnholtData::Advance(int stock, Walk& walk, int newest) const {
  // A walk that has passed the days asked for no longer keeps them: it starts again.
  if (walk.day > newest + (kWalkKept - kHistory)) walk = Walk();
  if (walk.day >= newest) return false;
  if (walk.day < 0) walk.close = m_market.Stocks()[static_cast<size_t>(stock)].basePrice;
  // Each step needs the close of the day before, so days cannot be skipped. The ring stores each
  // day's previous close as the market gives it for that day, which is what Closes reads back.
  for (int d = walk.day + 1; d <= newest; ++d) {
    const simmarket::CSimMarket::SimDayStep step = m_market.StepDay(stock, d, walk.close);
    walk.lastCloses[static_cast<size_t>(d % kWalkKept)] = step.lastClose;
    walk.close = step.close;
    walk.day = d;
  }
  return true;
}

void CVarnholtData::AdvanceWalks(int newest) const {
  const int stocks = static_cast<int>(m_walks.size());
  // Each stock walks on its own, outside the lock, so the walks can share threads.
  const auto advance = [this, newest, stocks](int first, int step) {
    // With four workers, worker 1 takes stocks 1, 5, 9 and so on, so no two of them walk the same
    // stock.
    for (int stock = first; stock < stocks; stock += step) {
      // Walks already written back stay valid after an interruption. The remaining stocks are
      // simply not brought forward.
      if (m_interrupted) return;
      if (m_market.Stocks()[static_cast<size_t>(stock)].index) continue;
      // The walk is copied out and back under the lock but advanced without it, so a single
      // stock's query does not wait for the whole market.
      Walk walk;
      {
        std::lock_guard<std::mutex> guard(m_walkLock);
        walk = m_walks[static_cast<size_t>(stock)];
      }
      if (!Advance(stock, walk, newest)) continue;
      std::lock_guard<std::mutex> guard(m_walkLock);
      m_walks[static_cast<size_t>(stock)] = walk;
    }
  };
  // A day on is one step a stock; the first walk of all history is shared out over a few
  // threads for the short while it takes.
  int behind = 0;  // the most steps a walk has to take
  {
    std::lock_guard<std::mutex> guard(m_walkLock);
    for (int stock = 0; stock < stocks; ++stock) {
      if (m_market.Stocks()[static_cast<size_t>(stock)].index) continue;
      const Walk& walk = m_walks[static_cast<size_t>(stock)];
      // The same test as in Advance: such a walk starts at day 0 and takes newest + 1 steps. One
      // that is only slightly ahead gives a negative count, which the max ignores.
      const bool restarts = walk.day < 0 || walk.day > newest + (kWalkKept - kHistory);
      behind = std::max(behind, restarts ? newest + 1 : newest - walk.day);
    }
  }
  // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1. When
  // no walk is more than kWalkKept steps behind, the calling thread does it all.
  const int workers = behind > kWalkKept ? static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) : 1;
  std::vector<std::thread> helpers;
  for (int worker = 1; worker < workers; ++worker) {
    try {
      helpers.emplace_back(advance, worker, workers);
    } catch (const std::system_error&) {
      break;  // the stocks of a share not walked here walk when first asked for
    }
  }
  // Share 0 runs on the calling thread, which is why the helpers count from 1.
  advance(0, workers);
  // Joining makes sure the helpers' walks are written back before the caller reads them, and a
  // joinable thread must not be destroyed.
  for (std::thread& helper : helpers) helper.join();
}

// Entry k is the close k days before `day`, read as the previous close of the day after it. That
// is why the walk has to reach day + 1. For day 2 the entries come from days 3, 2, 1 and 0, and
// the older ones repeat day 0. The lock is held throughout because the walk is advanced in place,
// so a first call may walk the whole history here.
CVarnholtData::CloseHistory CVarnholtData::Closes(int stock, int day) const {
  const int newest = day + 1;
  std::lock_guard<std::mutex> guard(m_walkLock);
  Walk& walk = m_walks[static_cast<size_t>(stock)];
  Advance(stock, walk, newest);
  CloseHistory closes;
  for (int k = 0; k < kHistory; ++k) {
    closes[static_cast<size_t>(k)] = walk.lastCloses[static_cast<size_t>(std::max(0, newest - k) % kWalkKept)];
  }
  return closes;
}

tag_DDX_INFO CVarnholtData::Ddx(int stock) const { return Ddx(stock, DataDay()); }

tag_DDX_INFO CVarnholtData::Ddx(int stock, int day) const {
  const simmarket::SimStock& s = m_market.Stocks()[static_cast<size_t>(stock)];
  const simmarket::SimFinance finance = m_market.Finance(stock);
  const CloseHistory closes = Closes(stock, day);
  tag_DDX_INFO row;
  row.StockID = m_market.StockId(stock);
  row.StockCode = FromUtf8(s.code);
  row.m_fNewPrice = closes[0];
  // One shorter than the closes, since each day's change needs the close before it.
  double ddxDay[kHistory - 1], ddyDay[kHistory - 1];
  for (int k = 0; k < kHistory - 1; ++k) {
    const double change = closes[k + 1] > 0 ? (closes[k] / closes[k + 1] - 1) * 100 : 0;
    // A rise of 5% gives 0.4, moved by at most 0.15 of noise. The noise is keyed by day - k, so a
    // past day keeps its share when it is looked at from a later data day.
    ddxDay[k] = Round(change * 0.08 + (Noise(stock, day - k, 10) - 0.5) * 0.3, 3);
    ddyDay[k] = Round(change * 0.03 + (Noise(stock, day - k, 11) - 0.5) * 0.12, 3);
  }
  for (int i = 0; i < 6; ++i) {
    const int period = kPeriods[i];
    // The longest period is 60, so the closes must reach index 60. A period whose earlier close is
    // not positive reports 0.
    row.m_fHistoryZhangDieFu[i] = closes[period] > 0 ? Round((closes[0] / closes[period] - 1) * 100, 2) : 0;
    double ddx = 0, ddy = 0;
    for (int k = 0; k < period; ++k) {
      ddx += ddxDay[k];
      ddy += ddyDay[k];
    }
    // Sums the daily values already rounded, so the first entry equals the latest day's own
    // figure.
    row.m_fDDXval[i] = Round(ddx, 3);
    row.m_fDDYval[i] = Round(ddy, 3);
  }
  row.m_fDDZval = Round(ddxDay[0] * 4 + (Noise(stock, day, 12) - 0.5) * 3, 3);
  for (int k = 0; k < 10; ++k) {
    // First counted as two separate groups of five days; the line after the loop makes the second
    // a ten-day total. Three rises in the latest five days and two in the five before end up as 3
    // and 5.
    if (ddxDay[k] > 0) (k < 5 ? row.m_RaiseTimeIn5Days : row.m_RaiseTimeIn10Days)++;
  }
  row.m_RaiseTimeIn10Days += row.m_RaiseTimeIn5Days;
  while (row.m_KeepRaiseTime < kHistory - 1 && ddxDay[row.m_KeepRaiseTime] > 0) ++row.m_KeepRaiseTime;
  // Counts how many days in a row the figure has grown. It stops one entry early because each test
  // also reads the day before.
  while (row.m_KeepIncreseTime < kHistory - 2 && ddxDay[row.m_KeepIncreseTime] > ddxDay[row.m_KeepIncreseTime + 1]) {
    ++row.m_KeepIncreseTime;
  }
  // The stock's base volume for a full session, scaled by 0.6 to 1.4. The turnover figures below
  // all derive from it.
  const double hands = s.baseVolume * simmarket::CSimMarket::kMinutesPerDay * (0.6 + 0.8 * Noise(stock, day, 13));
  // A hand is 100 shares and floatShares counts ten thousands: 50,000 hands against a float of
  // 50,000 is 5 million of 500 million shares, or 1%.
  row.m_fHuanShouLv = finance.floatShares > 0 ? Round(hands * 100 / (finance.floatShares * 10000.0) * 100, 2) : 0;
  row.m_fLiangBi = Round(0.4 + 1.8 * Noise(stock, day, 14), 2);
  // In units of ten thousand: 50,000 hands at a close of 10 give 5000.
  row.m_fValume = Round(hands * 100 * closes[0] / 10000, 2);
  row.m_fBBDVal = Round(row.m_fValume * row.m_fDDXval[0] / 20, 2);
  row.m_DanShuBi = Round((Noise(stock, day, 15) - 0.5) * 30, 2);
  row.m_BuySellVal[0] = static_cast<int32_t>(hands / (8 + 20 * Noise(stock, day, 16)));
  row.m_BuySellVal[1] = static_cast<int32_t>(hands / (8 + 20 * Noise(stock, day, 17)));
  // Each is within a tenth of the turnover either way. The loops here use noise fields 18 to 39
  // without a gap, so a new figure needs a number outside that range.
  for (int j = 0; j < 4; ++j) row.m_DanChaData[j] = Round(row.m_fValume * (Noise(stock, day, 18 + j) - 0.5) * 0.2, 2);
  float* ratios[3] = {row.m_fTeDaDanBuySellRatio, row.m_fDaDanBuySellRatio, row.m_fXiaoDanBuySellRatio};
  for (int j = 0; j < 3; ++j) {
    ratios[j][0] = Round(5 + 25 * Noise(stock, day, 22 + 2 * j), 2);
    ratios[j][1] = Round(5 + 25 * Noise(stock, day, 23 + 2 * j), 2);
  }
  for (int i = 0; i < 6; ++i) {
    row.m_fTongChiLv[i] = Round(10 + 40 * Noise(stock, day, 28 + i), 2);
    row.m_fZhuDongLv[i] = Round(30 + 40 * Noise(stock, day, 34 + i), 3);
  }
  row.m_fLiuTongPan = finance.floatShares;
  return row;
}

// The eight latest periods, newest first.
std::vector<tag_VARNHOLT_EARNINGS_STRUCT> CVarnholtData::Earnings(int stock) const {
  const int day = DataDay();
  return Earnings(stock, day, Closes(stock, day)[0], 8);
}

// Works back quarter by quarter from the latest period reported. The yearly and quarterly factors
// are keyed by the period, not by the data day, so a given report keeps its earnings and revenue
// as the data day moves on. The close matters only for the dividend yield.
std::vector<tag_VARNHOLT_EARNINGS_STRUCT> CVarnholtData::Earnings(int stock, int day, float close, int periods) const {
  const simmarket::SimFinance finance = m_market.Finance(stock);
  // Reports come out about a month after their period: the latest period ended 30 days
  // before the data day.
  int year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0, second = 0;
  CAdvDateTime(m_market.DayTime(day) - 30 * kDay).GetParts(year, month, dayOfMonth, hour, minute, second);
  // For a data day of 10 May, thirty days earlier is in April, giving quarter 1. For 20 April it
  // is in March, giving 0, which becomes the fourth quarter of the year before.
  int quarter = (month - 1) / 3;  // quarters before this month's are complete
  if (quarter == 0) {
    quarter = 4;
    --year;
  }
  const double margin = 0.05 + 0.25 * Noise(stock, 0, 44);
  const double baseEps = finance.earningsPerShare;
  // Revenue follows from earnings and a margin of 5 to 30 percent. The absolute value and the
  // floor of 0.05 keep it positive for a stock that makes a loss or nothing.
  const double baseRevenue = std::max(0.05, std::fabs(baseEps)) * finance.totalShares / margin;
  // Cumulative figures of a period, and the single quarter's.
  const auto cumEps = [&](int y, int q) {
    const double yearFactor = 1 + 0.3 * (Noise(stock, y, 41) - 0.5);
    return Round(baseEps * yearFactor * q / 4 * (1 + 0.1 * (Noise(stock, y * 10 + q, 42) - 0.5)), 4);
  };
  const auto cumRevenue = [&](int y, int q) {
    const double yearFactor = 1 + 0.2 * (Noise(stock, y, 47) - 0.5);
    return baseRevenue * yearFactor * q / 4 * (1 + 0.06 * (Noise(stock, y * 10 + q, 48) - 0.5));
  };
  // Reports are cumulative within a year, so the third quarter alone is three quarters less two.
  // The first quarter is its own total.
  const auto single = [](const auto& cum, int y, int q) { return q == 1 ? cum(y, 1) : cum(y, q) - cum(y, q - 1); };
  const auto growth = [](double now, double before) {
    // Dividing by the size of the base keeps the sign meaningful: from 2 to 3 is 50%, and from -2
    // to 1 is 150%. A base of practically zero gives 0 instead of a division.
    return std::fabs(before) < 1e-9 ? 0.0f : Round((now / std::fabs(before) - (before < 0 ? -1 : 1)) * 100, 2);
  };
  const auto profit = [&](int y, int q) { return cumEps(y, q) * finance.totalShares; };

  std::vector<tag_VARNHOLT_EARNINGS_STRUCT> items;
  for (int n = 0; n < periods; ++n) {
    const int q = quarter;
    const int y = year;
    // The quarter before a first quarter is the fourth of the previous year.
    const int prevY = q == 1 ? y - 1 : y;
    const int prevQ = q == 1 ? 4 : q - 1;
    tag_VARNHOLT_EARNINGS_STRUCT item;
    const int endMonth = 3 * q;
    // Quarters end in months 3, 6, 9 and 12, of which March and December have 31 days.
    item.Jzrq = CAdvDateTime(y, endMonth, endMonth == 3 || endMonth == 12 ? 31 : 30).GetTime();
    item.Ggrq = item.Jzrq + (q == 4 ? 100 : 28) * kDay;
    item.fMgsy = cumEps(y, q);
    item.fMgsykc = Round(item.fMgsy * (0.9 + 0.1 * Noise(stock, y * 10 + q, 43)), 4);
    item.f_YYSR_Yysr = Round(cumRevenue(y, q), 2);
    item.f_YYSR_Tbzz = growth(cumRevenue(y, q), cumRevenue(y - 1, q));
    item.f_YYSR_Jdhbzz = growth(single(cumRevenue, y, q), single(cumRevenue, prevY, prevQ));
    item.f_JLR_Jlr = Round(profit(y, q), 2);
    item.f_JLR_Tbzz = growth(profit(y, q), profit(y - 1, q));
    item.f_JLR_Jdhbzz = growth(single(profit, y, q), single(profit, prevY, prevQ));
    item.fMgjzc = Round(finance.netAssetsPerShare * (0.94 + 0.03 * q), 4);
    item.fJzcsyl = item.fMgjzc > 0 ? Round(item.fMgsy / item.fMgjzc * 100, 2) : 0;
    item.fMgxjll = Round(item.fMgsy * (0.4 + Noise(stock, y * 10 + q, 45)), 4);
    item.fXsmll = Round(15 + 40 * Noise(stock, 0, 46), 2);
    // Only a full-year report pays, and a loss pays nothing. The amount is per ten shares:
    // earnings of 0.5 give 1.5, which at a close of 10 is a yield of 1.5%. Earnings so small that
    // the amount rounds to 0 count as no dividend.
    const double dividend = q == 4 ? Round(std::max(0.0, static_cast<double>(item.fMgsy)) * 3, 1) : 0;
    item.Lrfp = dividend > 0 ? u"10派" + Fmt("%.1f", dividend) + u"元(含税)" : CXStringT(u"不分配不转增");
    item.fGxl = close > 0 && dividend > 0 ? Round(dividend / 10 / close * 100, 2) : 0;
    items.push_back(std::move(item));
    if (--quarter == 0) {
      quarter = 4;
      --year;
    }
  }
  return items;
}

std::vector<tag_THS_YBZX_REPORT_STRUCT> CVarnholtData::Reports(int stock) const {
  const int day = DataDay();
  // Three to six reports. ReportText repeats this formula to tell which ids exist, so the two must
  // change together.
  const int count = 3 + static_cast<int>(Noise(stock, 0, 50) * 4);
  const CXStringT name = Wide(m_market.Name(stock, day));
  const CXStringT code = FromUtf8(m_market.Stocks()[static_cast<size_t>(stock)].code);
  std::vector<tag_THS_YBZX_REPORT_STRUCT> reports;
  for (int k = 0; k < count; ++k) {
    tag_THS_YBZX_REPORT_STRUCT report;
    // The number within the stock takes the remainder by 8, so there can be at most eight reports.
    // Stock 2 and report 1 give 25, which ReportText takes apart as 25 / 8 - 1 = 2 and 25 % 8 = 1.
    report.ReportID = (stock + 1) * 8 + k;
    report.StockID = m_market.StockId(stock);
    // Report k is 6k to 6k + 4 days old, so the list runs from newest to oldest until it meets day
    // 0.
    const int reportDay = std::max(0, day - 6 * k - static_cast<int>(Noise(stock, k, 51) * 5));
    report.ReportDate = m_market.DayTime(reportDay) + 9 * 3600 + static_cast<int64_t>(Noise(stock, k, 52) * 28800);
    report.ReportTitle = name + u"（" + code + u"）：" + Pick(kTopics, Noise(stock, k, 53));
    reports.push_back(std::move(report));
  }
  return reports;
}

// Composes the text on each call from the data day's figures. The institution, analyst and rating
// depend on the report alone, while prices and results move with the day. Returns false with
// `text` untouched when Reports would not have listed the id.
bool CVarnholtData::ReportText(int32_t reportId, CXStringT& text) const {
  const int stock = reportId / 8 - 1;
  const int k = reportId % 8;
  // The range tests have to come before the stock is looked up. Ids 1 to 7 give stock -1 and are
  // turned down here.
  if (reportId <= 0 || stock < 0 || stock >= static_cast<int>(m_market.Stocks().size()) ||
      m_market.Stocks()[static_cast<size_t>(stock)].index || k >= 3 + static_cast<int>(Noise(stock, 0, 50) * 4)) {
    return false;
  }
  const int day = DataDay();
  const CXStringT name = Wide(m_market.Name(stock, day));
  const CXStringT code = FromUtf8(m_market.Stocks()[static_cast<size_t>(stock)].code);
  const tag_DDX_INFO ddx = Ddx(stock, day);
  const tag_VARNHOLT_EARNINGS_STRUCT latest = Earnings(stock, day, ddx.m_fNewPrice, 1).front();
  const double change20 = ddx.m_fHistoryZhangDieFu[4];
  const CXStringT industry =
      Wide(simmarket::CSimMarket::Industries()[static_cast<size_t>(m_market.Stocks()[static_cast<size_t>(stock)].industry)]);
  int year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0, second = 0;
  CAdvDateTime(latest.Jzrq).GetParts(year, month, dayOfMonth, hour, minute, second);
  // The period's cumulative earnings for a whole year.
  const double eps1 = std::max(0.01, latest.fMgsy * 12.0 / std::max(3, month));
  const double eps2 = eps1 * (1.08 + 0.15 * Noise(stock, k, 54));
  text = Pick(kInstitutions, Noise(stock, k, 55)) + CXStringT(u"研究员") + Pick(kAnalysts, Noise(stock, k, 56)) +
         u"发布研究报告，对" + name + u"（" + code + u"）给予“" + Pick(kRatings, Noise(stock, k, 57)) + u"”评级。截至" +
         DateText(m_market.DayTime(day)) + u"，公司股价报收" + Fmt("%.2f", ddx.m_fNewPrice) + u"元，近二十个交易日" +
         (change20 >= 0 ? u"上涨" : u"下跌") + Fmt("%.2f", std::fabs(change20)) + u"%。\r\n\r\n";
  text += u"业绩方面，公司最近一期报告（截至" + DateText(latest.Jzrq) + u"）实现营业收入" +
          Fmt("%.2f", latest.f_YYSR_Yysr) + u"万元，同比" + (latest.f_YYSR_Tbzz >= 0 ? u"增长" : u"下降") +
          Fmt("%.2f", std::fabs(latest.f_YYSR_Tbzz)) + u"%；归属于母公司股东的净利润" + Fmt("%.2f", latest.f_JLR_Jlr) +
          u"万元，每股收益" + Fmt("%.4f", latest.fMgsy) + u"元。\r\n\r\n";
  text += industry + u"行业景气度" + (Noise(stock, k, 58) < 0.5 ? u"稳中向好" : u"逐步回升") +
          u"，公司在细分领域具备一定竞争优势。我们预计公司未来两年每股收益分别为" + Fmt("%.2f", eps1) + u"元和" +
          Fmt("%.2f", eps2) + u"元，对应当前股价市盈率分别为" + Fmt("%.1f", ddx.m_fNewPrice / eps1) + u"倍和" +
          Fmt("%.1f", ddx.m_fNewPrice / eps2) + u"倍。\r\n\r\n";
  text += u"风险提示：行业竞争加剧、原材料价格波动、下游需求不及预期。";
  return true;
}

tag_THS_ZG_STOCKINFO_STRUCT CVarnholtData::Diagnosis(int stock) const {
  const int day = DataDay();
  return Diagnosis(stock, day, Ddx(stock, day));
}

// Five scores from 0.5 to 9.9, in the order of kFacetNames. A 20-day gain of 8% puts the first at
// 7, give or take 1. The fourth is drawn by industry, so stocks of one industry share it on a
// given day, and the fifth takes its noise from day 0, so it does not drift daily.
std::array<double, 5> CVarnholtData::Facets(int stock, int day, const tag_DDX_INFO& ddx) const {
  const simmarket::SimFinance finance = m_market.Finance(stock);
  const int industry = m_market.Stocks()[static_cast<size_t>(stock)].industry;
  return {
      Clamp(5 + ddx.m_fHistoryZhangDieFu[4] * 0.25 + (Noise(stock, day, 80) - 0.5) * 2, 0.5, 9.9),
      Clamp(5 + ddx.m_fDDXval[2] * 3 + (Noise(stock, day, 81) - 0.5) * 2, 0.5, 9.9),
      Clamp(3 + 6 * Noise(stock, day, 82), 0.5, 9.9),
      Clamp(3 + 6 * Noise(industry, day, 83), 0.5, 9.9),
      Clamp(4 + finance.earningsPerShare * 3 + (Noise(stock, 0, 84) - 0.5) * 2, 0.5, 9.9),
  };
}

namespace {

// The weights add up to 1, so the result stays in the range of the facets. Diagnosis and Build
// both use it, which keeps a stock's own record in line with its ranking row.
double Overall(const std::array<double, 5>& facets) {
  return facets[0] * 0.3 + facets[1] * 0.25 + facets[2] * 0.1 + facets[3] * 0.15 + facets[4] * 0.2;
}

}  // namespace

tag_THS_ZG_STOCKINFO_STRUCT CVarnholtData::Diagnosis(int stock, int day, const tag_DDX_INFO& ddx) const {
  const std::array<double, 5> facets = Facets(stock, day, ddx);
  const double overall = Overall(facets);
  tag_THS_ZG_STOCKINFO_STRUCT record;
  record.StockID = m_market.StockId(stock);
  record.m_fZhpfval = Round(overall, 1);
  record.m_fDefeatval = Round(Clamp(overall * 10 + (Noise(stock, day, 85) - 0.5) * 8, 0, 99.9), 1);
  // Chosen from the unrounded score. The value also indexes kPolicyText, so the two must keep the
  // same five steps.
  record.m_TradePolicy = overall < 3 ? 0 : overall < 4.5 ? 1 : overall < 6 ? 2 : overall < 7.5 ? 3 : 4;
  const CXStringT name = Wide(m_market.Name(stock, day));
  static const char16_t* const kPolicyText[] = {u"建议卖出。", u"建议减持。", u"建议观望。", u"建议增持。",
                                                u"建议买入。"};
  record.m_ZhzdDescribe = name + u"综合得分" + Fmt("%.1f", record.m_fZhpfval) + u"分，打败了" +
                          Fmt("%.1f", record.m_fDefeatval) + u"%的股票，" + kPolicyText[record.m_TradePolicy];
  // The direction is put into words and the size printed without a sign. Only a move of more than
  // 3% either way earns the strong or weak wording.
  const auto trend = [](const char16_t* span, double change, const char16_t* strong, const char16_t* weak) {
    return CXStringT(span) + (change >= 0 ? u"上涨" : u"下跌") + Fmt("%.2f", std::fabs(change)) + u"%，" +
           (change > 3 ? strong : change < -3 ? weak : u"走势震荡") + u"。";
  };
  // Entries 2, 4 and 5 belong to the 5, 20 and 60 day periods of kPeriods.
  record.m_Dqqs = trend(u"近5日", ddx.m_fHistoryZhangDieFu[2], u"短线偏强", u"短线偏弱");
  record.m_Zqqs = trend(u"近20日", ddx.m_fHistoryZhangDieFu[4], u"中期趋势向上", u"中期趋势向下");
  record.m_Cqqs = trend(u"近60日", ddx.m_fHistoryZhangDieFu[5], u"长期趋势向上", u"长期趋势向下");
  for (size_t i = 0; i < 5; ++i) {
    tag_THS_ZDCLASS_ITEM_STRUCT& item = record.m_ZDClassArray[i];
    item.m_fZdval = Round(facets[i], 1);
    item.m_fDefeatval = Round(Clamp(facets[i] * 10 + (Noise(stock, day, 86 + static_cast<int>(i)) - 0.5) * 8, 0, 99.9), 1);
    item.m_fZdDescribe = CXStringT(kFacetNames[i]) + u"得分" + Fmt("%.1f", item.m_fZdval) + u"分，" +
                         (facets[i] >= 6.5 ? u"表现较好。" : facets[i] >= 4 ? u"表现一般。" : u"表现较弱。");
  }
  return record;
}

tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT CVarnholtData::Induce(int stock) const {
  const int day = DataDay();
  tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT record;
  record.StockID = m_market.StockId(stock);
  for (int t = 0; t < 7; ++t) {
    // Yields 0 to 3 items. The products t * 8 + k below therefore stay distinct for each type and
    // item.
    const int count = static_cast<int>(Noise(stock, t, 60) * 3.99);
    for (int k = 0; k < count; ++k) {
      tag_UPCHINA_SDFX_INDUCE_ITEM_STRUCT item;
      item.ReportDate = m_market.DayTime(std::max(0, day - static_cast<int>(Noise(stock, t * 8 + k, 61) * 30)));
      item.Describe = Pick(kInstitutions, Noise(stock, t * 8 + k, 62)) + CXStringT(u"：") +
                      Pick(kRatings, Noise(stock, t * 8 + k, 63)) + u"，" + Pick(kTopics, Noise(stock, t * 8 + k, 64));
      item.pos = 1 + static_cast<int32_t>(Noise(stock, t * 8 + k, 65) * 5);
      record.InduceInfoArray[static_cast<size_t>(t)].push_back(std::move(item));
    }
  }
  return record;
}

std::unique_ptr<CVarnholtData::Tables> CVarnholtData::Build(int day) const {
  // The figures of `day` read the previous close of the day after. Walking all stocks first lets
  // the work use several threads, where Closes would go one stock at a time.
  AdvanceWalks(day + 1);
  auto tables = std::make_unique<Tables>();
  tables->day = day;
  for (int stock = 0; stock < static_cast<int>(m_market.Stocks().size()); ++stock) {
    // An interruption during the walks is noticed here too. Returning null discards the rows made
    // so far.
    if (m_interrupted) return nullptr;
    if (m_market.Stocks()[static_cast<size_t>(stock)].index) continue;
    Figures figures;
    figures.stock = stock;
    figures.ddx = Ddx(stock, day);
    figures.latest = Earnings(stock, day, figures.ddx.m_fNewPrice, 1).front();
    const std::array<double, 5> facets = Facets(stock, day, figures.ddx);
    figures.scores.StockID = m_market.StockId(stock);
    // Rounded as Diagnosis rounds it, so a ranking row and the stock's own record show the same
    // score.
    figures.scores.Overall = Round(Overall(facets), 1);
    for (size_t i = 0; i < 5; ++i) figures.scores.Facets[i] = Round(facets[i], 1);
    tables->figures.push_back(std::move(figures));
  }
  return tables;
}

// The caller must hold m_lock, and keep it for as long as it uses the result, since a later call
// may replace the tables. An interrupted build leaves the tables of an earlier day in place but
// returns the empty set.
const CVarnholtData::Tables& CVarnholtData::Ranked() const {
  // Static, so that the reference returned after an interruption stays valid.
  static const Tables kNone;
  const int day = DataDay();
  if (m_tables && m_tables->day == day) return *m_tables;
  std::unique_ptr<Tables> tables = Build(day);
  if (!tables) return kNone;
  m_tables = std::move(tables);
  return *m_tables;
}

// Waits for m_lock, and so for a build in progress.
int CVarnholtData::RankedDay() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_tables ? m_tables->day : -1;
}

// Starts the rankings in the background. Since the thread holds m_lock for the whole build, a page
// asked for meanwhile waits for that result instead of making its own.
void CVarnholtData::BeginPreparing() {
  std::lock_guard<std::mutex> guard(m_preparerLock);
  m_interrupted = false;
  // A thread that has finished stays joinable until Interrupt joins it, so repeated calls start
  // nothing new.
  if (m_preparer.joinable()) return;  // begun before and not interrupted since
  m_preparer = std::thread([this] {
    std::lock_guard<std::mutex> ranking(m_lock);
    Ranked();
  });
}

// While this is on, pages come back empty unless the tables for the data day are already there.
// Interrupt(false) or BeginPreparing turns it off.
void CVarnholtData::Interrupt(bool on) {
  std::lock_guard<std::mutex> guard(m_preparerLock);
  m_interrupted = on;
  // The flag must be set before the join, or this would wait for the full build. Holding
  // m_preparerLock meanwhile is no deadlock, as the preparing thread does not take it.
  if (on && m_preparer.joinable()) m_preparer.join();
}

namespace {

// The value a DDX column sorts by; NaN for the columns that sort by code.
double DdxKey(const tag_DDX_INFO& row, int code) {
  // These four columns are the 1, 3, 5 and 10 day periods. The 60-day values have separate codes
  // below, and the 20-day ones cannot be sorted by.
  if (code >= 2 && code <= 5) return row.m_fHistoryZhangDieFu[code - 2];
  if (code >= 8 && code <= 11) return row.m_fDDXval[code - 8];
  if (code >= 13 && code <= 16) return row.m_fDDYval[code - 13];
  if (code >= 28 && code <= 31) return row.m_DanChaData[code - 28];
  switch (code) {
    case 6: return row.m_fHuanShouLv;
    case 7: return row.m_fLiangBi;
    case 12: return row.m_fDDXval[5];
    case 17: return row.m_fDDYval[5];
    case 18: return row.m_fDDZval;
    case 19: return row.m_RaiseTimeIn5Days;
    case 20: return row.m_RaiseTimeIn10Days;
    case 21: return row.m_KeepRaiseTime;
    case 22: return row.m_KeepIncreseTime;
    case 23: return row.m_fValume;
    case 24: return row.m_fBBDVal;
    case 25: return row.m_DanShuBi;
    case 26: return row.m_BuySellVal[0];
    case 27: return row.m_BuySellVal[1];
    case 32: return row.m_fTeDaDanBuySellRatio[0];
    case 33: return row.m_fTeDaDanBuySellRatio[1];
    case 34: return row.m_fDaDanBuySellRatio[0];
    case 35: return row.m_fDaDanBuySellRatio[1];
    case 36: return row.m_fXiaoDanBuySellRatio[0];
    case 37: return row.m_fXiaoDanBuySellRatio[1];
    case 38: return row.m_fTongChiLv[0];
    // Entry 1 is passed over here and in the next group, so codes and entries do not run in step.
    case 39: return row.m_fTongChiLv[2];
    case 40: return row.m_fTongChiLv[3];
    case 41: return row.m_fTongChiLv[4];
    case 42: return row.m_fZhuDongLv[0];
    case 43: return row.m_fZhuDongLv[2];
    case 44: return row.m_fZhuDongLv[3];
    case 45: return row.m_fLiuTongPan;
    default: return std::nan("");
  }
}

double EarningsKey(const tag_VARNHOLT_EARNINGS_STRUCT& item, int code) {
  switch (code) {
    case 0: return static_cast<double>(item.Jzrq);
    case 2: return item.fMgsy;
    case 3: return item.fMgsykc;
    case 4: return item.f_YYSR_Yysr;
    case 5: return item.f_YYSR_Tbzz;
    case 6: return item.f_YYSR_Jdhbzz;
    case 7: return item.f_JLR_Jlr;
    case 8: return item.f_JLR_Tbzz;
    case 9: return item.f_JLR_Jdhbzz;
    case 10: return item.fMgjzc;
    case 11: return item.fJzcsyl;
    case 12: return item.fMgxjll;
    case 13: return item.fXsmll;
    case 14: return item.fGxl;
    case 15: return static_cast<double>(item.Ggrq);
    default: return std::nan("");  // 1, and anything else: by code
  }
}

// The positions of `figures` in ranking order: by the key (NaN: by stock code), ties by
// stock code, descending unless `ascending`.
template <class KeyOf>
std::vector<size_t> RankOrder(const std::vector<Figures>& figures, const simmarket::CSimMarket& market, bool ascending,
                              KeyOf keyOf) {
  // Positions are sorted instead of the rows, which are large and shared by all rankings.
  std::vector<size_t> order(figures.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Computed once for each row, not at every comparison.
  std::vector<double> keys(figures.size());
  for (size_t i = 0; i < figures.size(); ++i) keys[i] = keyOf(figures[i]);
  const auto code = [&](size_t i) -> const std::string& { return market.Stocks()[static_cast<size_t>(figures[i].stock)].code; };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    // The key functions return NaN by column, so either all rows have it or none do. A mix of both
    // would not give a consistent order.
    const bool byCode = std::isnan(keys[a]) || std::isnan(keys[b]);
    if (!byCode && keys[a] != keys[b]) return ascending ? keys[a] < keys[b] : keys[a] > keys[b];
    if (byCode && code(a) != code(b)) return ascending ? code(a) < code(b) : code(a) > code(b);
    // Equal keys run up by code in both directions, so a descending list is not the exact reverse
    // of an ascending one.
    return code(a) < code(b);
  });
  return order;
}

// The page [start, start + count) of `total` rows, and the rows after it.
void PageBounds(int total, int& start, int& count, int32_t& following) {
  // The start is limited first so that total - start cannot be negative. With 50 rows, a start of
  // 60 becomes 50, and both the count and the rows following are 0.
  start = std::clamp(start, 0, total);
  count = std::clamp(count, 0, std::min(kMaxPageRows, total - start));
  following = total - start - count;
}

}  // namespace

std::vector<tag_DDX_INFO> CVarnholtData::DdxPage(int code, bool ascending, int start, int count,
                                                 int32_t& following) const {
  std::lock_guard<std::mutex> guard(m_lock);
  const Tables& tables = Ranked();
  const std::vector<size_t> order =
      RankOrder(tables.figures, m_market, ascending, [code](const Figures& f) { return DdxKey(f.ddx, code); });
  PageBounds(static_cast<int>(order.size()), start, count, following);
  std::vector<tag_DDX_INFO> rows;
  for (int i = start; i < start + count; ++i) {
    rows.push_back(tables.figures[order[static_cast<size_t>(i)]].ddx);
    // The place in the whole ranking, counted from 1: a page starting at 2 begins with number 3.
    // It is set on the copy, not in the shared tables.
    rows.back().No = i + 1;
  }
  return rows;
}

std::vector<CVarnholtData::EarningsRow> CVarnholtData::EarningsPage(int code, bool ascending, int start, int count,
                                                                    int32_t& following) const {
  std::lock_guard<std::mutex> guard(m_lock);
  const Tables& tables = Ranked();
  const std::vector<size_t> order =
      RankOrder(tables.figures, m_market, ascending, [code](const Figures& f) { return EarningsKey(f.latest, code); });
  PageBounds(static_cast<int>(order.size()), start, count, following);
  std::vector<EarningsRow> rows;
  for (int i = start; i < start + count; ++i) {
    const Figures& figures = tables.figures[order[static_cast<size_t>(i)]];
    EarningsRow row;
    row.StockID = m_market.StockId(figures.stock);
    row.No = i + 1;
    // The tables hold only the latest report, so each row has a single item.
    row.Items.push_back(figures.latest);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<tag_VARNHOLT_NXZG_ROW_STRUCT> CVarnholtData::DiagnosisPage(int code, bool ascending, int start, int count,
                                                                      int32_t& following) const {
  std::lock_guard<std::mutex> guard(m_lock);
  const Tables& tables = Ranked();
  const std::vector<size_t> order = RankOrder(tables.figures, m_market, ascending, [code](const Figures& f) {
    // Codes 0 to 4 sort by one facet, any other by the overall score. Scores have one decimal, so
    // ties are common and fall back to the stock code.
    return code >= 0 && code < 5 ? static_cast<double>(f.scores.Facets[code]) : static_cast<double>(f.scores.Overall);
  });
  PageBounds(static_cast<int>(order.size()), start, count, following);
  std::vector<tag_VARNHOLT_NXZG_ROW_STRUCT> rows;
  for (int i = start; i < start + count; ++i) rows.push_back(tables.figures[order[static_cast<size_t>(i)]].scores);
  return rows;
}

tag_VARNHOLT_SDFX_PAGE_STRUCT CVarnholtData::SdfxPage(int reportType, int start, int count) const {
  static const std::vector<std::vector<const char16_t*>> kFields = {
      {u"代码", u"名称", u"研究机构", u"研究员", u"评级|最新", u"评级|上次", u"报告日期", u"收盘价", u"涨跌幅(%)",
       u"关注次数"},
      {u"代码", u"名称", u"最近一月|机构家数", u"最近一月|报告篇数", u"最新评级", u"收盘价", u"涨跌幅(%)", u"目标价"},
      {u"代码", u"名称", u"分析师", u"研究机构", u"推荐理由", u"评级", u"推荐日期", u"推荐价", u"最新价",
       u"区间涨幅(%)"},
      {u"代码", u"名称", u"研究机构", u"预测年度", u"每股收益|原预测", u"每股收益|新预测", u"调高幅度(%)", u"收盘价",
       u"报告日期"},
      {u"代码", u"名称", u"研究机构", u"研究员", u"首次评级", u"报告日期", u"收盘价", u"涨跌幅(%)"},
      {u"代码", u"名称", u"研究机构", u"研究员", u"评级|原评级", u"评级|新评级", u"报告日期", u"收盘价", u"涨跌幅(%)",
       u"目标价"},
      {u"代码", u"名称", u"研究机构", u"评级", u"目标价|最低", u"目标价|最高", u"收盘价", u"目标涨幅(%)", u"报告日期",
       u"研究员"},
  };
  // The part of the stocks that each type lists. Noise is below 1, so a share of 1.0 takes them
  // all.
  static const double kShare[7] = {0.3, 1.0, 0.15, 0.25, 0.1, 0.2, 1.0};
  tag_VARNHOLT_SDFX_PAGE_STRUCT page;
  page.ReportType = reportType;
  // An unknown type returns before the lock, with no fields and no rows.
  if (reportType < 0 || reportType >= 7) return page;
  for (const char16_t* field : kFields[static_cast<size_t>(reportType)]) page.FieldInfo.emplace_back(field);

  std::lock_guard<std::mutex> guard(m_lock);
  const Tables& tables = Ranked();
  // Taken from the tables, not from DataDay, so dates and names match the figures even if the
  // market has moved on since.
  const int day = tables.day;
  struct Entry {
    // Points into the shared tables and is valid only while m_lock is held.
    const Figures* figures;
    double key;
    int reportDay;
  };
  std::vector<Entry> entries;
  for (const Figures& figures : tables.figures) {
    const int stock = figures.stock;
    if (Noise(stock, reportType, 70) >= kShare[reportType]) continue;
    const int reportDay = std::max(0, day - static_cast<int>(Noise(stock, reportType, 71) * 20));
    // Most types list the newest report first, and the added noise, being below 1, only orders
    // reports of the same day. Types 1, 3 and 6 rank by a draw that also feeds their cells, so the
    // visible counts, increases and target gains fall along with the ranking.
    const double key = reportType == 1   ? Noise(stock, 1, 72)
                       : reportType == 6 ? Noise(stock, 6, 78)
                       : reportType == 3 ? Noise(stock, 3, 74)
                                         : static_cast<double>(reportDay) + Noise(stock, reportType, 75);
    entries.push_back({&figures, key, reportDay});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
  // Count receives the number of rows after this page, not the number on it.
  PageBounds(static_cast<int>(entries.size()), start, count, page.Count);
  for (int i = start; i < start + count; ++i) {
    const Entry& entry = entries[static_cast<size_t>(i)];
    const int stock = entry.figures->stock;
    const tag_DDX_INFO& ddx = entry.figures->ddx;
    // For type 6, n3 is the same draw as the sort key.
    const double n1 = Noise(stock, reportType, 76), n2 = Noise(stock, reportType, 77), n3 = Noise(stock, reportType, 78);
    const CXStringT code = FromUtf8(m_market.Stocks()[static_cast<size_t>(stock)].code);
    const CXStringT name = Wide(m_market.Name(stock, day));
    const CXStringT institution = Pick(kInstitutions, n1);
    const CXStringT analyst = Pick(kAnalysts, n2);
    const CXStringT date = DateText(m_market.DayTime(entry.reportDay));
    const CXStringT close = Fmt("%.2f", ddx.m_fNewPrice);
    const CXStringT change = Fmt("%.2f", ddx.m_fHistoryZhangDieFu[0]);
    // From 10 to 50 percent above the close.
    const double target = ddx.m_fNewPrice * (1.1 + 0.4 * n3);
    tag_VARNHOLT_SDFX_PAGE_STRUCT::Row row;
    row.StockID = m_market.StockId(stock);
    row.ReportDate = m_market.DayTime(entry.reportDay);
    // Each list of cells must match the order and number of its type's entry in kFields.
    switch (reportType) {
      case 0:
        row.Cells = {code, name, institution, analyst, Pick(kRatings, n3), Pick(kRatings, n2), date, close, change,
                     Fmt("%.0f", 1 + n1 * 12)};
        break;
      case 1:
        row.Cells = {code, name, Fmt("%.0f", 3 + entry.key * 25), Fmt("%.0f", 4 + entry.key * 40), Pick(kRatings, n3),
                     close, change, Fmt("%.2f", target)};
        break;
      case 2:
        // The recommended price is worked back from the 5-day change: a close of 11 after a gain
        // of 10% gives 10.
        row.Cells = {code, name, analyst, institution, Pick(kTopics, n3), Pick(kRatings, n1), date,
                     Fmt("%.2f", ddx.m_fNewPrice / (1 + ddx.m_fHistoryZhangDieFu[2] / 100)), close,
                     Fmt("%.2f", ddx.m_fHistoryZhangDieFu[2])};
        break;
      case 3: {
        // The floor keeps the percentage below from dividing by zero when earnings are nil.
        const double before = std::max(0.05, std::fabs(static_cast<double>(entry.figures->latest.fMgsy)) * 2);
        const double after = before * (1.05 + 0.3 * entry.key);
        int year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0, second = 0;
        CAdvDateTime(m_market.DayTime(day)).GetParts(year, month, dayOfMonth, hour, minute, second);
        // The forecast is for the data day's year or the one after, as floor(n2 * 2) is 0 or 1.
        row.Cells = {code, name, institution, Fmt("%.0f", year + std::floor(n2 * 2)), Fmt("%.2f", before),
                     Fmt("%.2f", after), Fmt("%.2f", (after / before - 1) * 100), close, date};
        break;
      }
      case 4:
        row.Cells = {code, name, institution, analyst, Pick(kRatings, n3), date, close, change};
        break;
      case 5:
        // The old rating is the last in the list. Scaling n3 by 0.8 leaves only the first four for
        // the new one, so each row shows an upgrade.
        row.Cells = {code, name, institution, analyst, kRatings[4], Pick(kRatings, n3 * 0.8), date, close, change,
                     Fmt("%.2f", target)};
        break;
      default:
        // Only type 6 gets here, since other numbers were turned away at the top. The price range
        // is the target less and plus 5%.
        row.Cells = {code, name, institution, Pick(kRatings, n1), Fmt("%.2f", target * 0.95), Fmt("%.2f", target * 1.05),
                     close, Fmt("%.2f", (target / ddx.m_fNewPrice - 1) * 100), date, analyst};
        break;
    }
    page.Rows.push_back(std::move(row));
  }
  return page;
}

}  // namespace varnholt
