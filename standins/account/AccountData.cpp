/*
 * Builds the binary reply bodies of a simulated account server from the simulated market: capital
 * flows, main-force control, research ratings, popularity rankings and a stock pick. A body
 * builder asks MarketNow for the day and minute, and those given a code resolve it with FindCode
 * first and return an empty body when it is unknown. BodyWriter then appends fields in the order
 * of the calls, so that order is the wire layout. Figures the market lacks come from Uniform, a
 * hash of seed and keys, which makes bodies repeatable; BodyFaults lets a caller ask for
 * deliberately malformed ones.
 */
#include "standins/account/AccountData.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "common/Coding.h"
#include "platform/core/Encoding.h"

namespace accountsim {
namespace {

using simmarket::CSimMarket;

uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A number in [0, 1) of the seed and three keys; the account server's own stream (0xAC).
double Uniform(const CSimMarket& market, uint64_t a, uint64_t b, uint64_t c) {
  // The keys are folded in one after another, so swapping two of them gives another number.
  // Callers keep their draws apart by the last key, and reusing one with the same first two keys
  // would repeat a draw.
  const uint64_t h = Mix(Mix(Mix(market.Options().seed ^ 0xAC00000000ULL ^ a) ^ (b * 0xff51afd7ed558ccdULL)) ^ c);
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// Shares of the amount by order size, from super-large to small; they add up to 1.
constexpr double kGrossShare[4] = {0.15, 0.25, 0.30, 0.30};
// A span of 0.16 lets the net run from -8% to +8% of the amount. The small orders have no span, as
// their net is derived from the other three.
constexpr double kNetSpan[3] = {0.16, 0.12, 0.10};  // of the amount, centred on zero

// Appends little-endian values and texts in fixed fields.
class BodyWriter {
 public:
  // Keeps a reference, so the faults must outlive the writer.
  explicit BodyWriter(const BodyFaults& faults) : m_faults(faults) {}

  void I16(int16_t value) {
    uint8_t bytes[2];
    EncodeFixed16(bytes, static_cast<uint16_t>(value));
    m_bytes.insert(m_bytes.end(), bytes, bytes + 2);
  }
  void I32(int32_t value) {
    uint8_t bytes[4];
    EncodeFixed32(bytes, static_cast<uint32_t>(value));
    m_bytes.insert(m_bytes.end(), bytes, bytes + 4);
  }
  void F32(double value) { I32(std::bit_cast<int32_t>(static_cast<float>(value))); }
  // The text in GBK, zero-terminated in a field of `size` bytes; with the fault it fills
  // the field (padded with spaces) and has no zero.
  void Text(std::u16string_view text, size_t size) {
    std::string gbk;
    Utf16ToGbk(text, gbk);
    // Keeps one byte free for the terminating zero; `size` must be at least 1, or the subtraction
    // wraps.
    if (gbk.size() > size - 1) gbk.resize(size - 1);
    // Must come before the zero padding, which then finds the field already full. "600000" in 32
    // bytes is followed by 26 zeros normally and by 26 spaces with the fault.
    if (m_faults.unterminatedTexts) gbk.resize(size, ' ');
    gbk.resize(size, '\0');
    m_bytes.insert(m_bytes.end(), gbk.begin(), gbk.end());
  }
  void Ascii(const std::string& text, size_t size) { Text(std::u16string(text.begin(), text.end()), size); }
  // Exactly `size` bytes of the text, zero-padded, never terminated beyond that.
  void Raw(const std::string& text, size_t size) {
    std::string bytes = text.substr(0, size);
    bytes.resize(size, '\0');
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  }
  void Zeros(size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
  // Moves the bytes out, so it is the last call on a writer.
  std::vector<uint8_t> Take() { return std::move(m_bytes); }

 private:
  const BodyFaults& m_faults;
  std::vector<uint8_t> m_bytes;
};

// Six digits of the local date: 7 March 2025 gives "250307".
std::string Label(int64_t time) {
  const time_t t = static_cast<time_t>(time);
  tm parts{};
  localtime_r(&t, &parts);
  char text[48];
  std::snprintf(text, sizeof(text), "%02d%02d%02d", parts.tm_year % 100, parts.tm_mon + 1, parts.tm_mday);
  return text;
}

int YearOf(int64_t time) {
  const time_t t = static_cast<time_t>(time);
  tm parts{};
  localtime_r(&t, &parts);
  return parts.tm_year + 1900;
}

// The trading days before `day` (newest first) on which the stock traded, at most `count`.
std::vector<int> TradedDaysBefore(const CSimMarket& market, int stock, int day, int count) {
  std::vector<int> days;
  // Suspended days are passed over without counting towards `count`. Near the start of the market
  // the list comes out shorter, so callers must go by its size.
  for (int d = day - 1; d >= 0 && static_cast<int>(days.size()) < count; --d) {
    if (!market.IsSuspended(stock, d)) days.push_back(d);
  }
  return days;
}

// The ten money values of a flow: main, super-large, large, medium, small, each as a net
// in units of `unit` yuan followed by its share of the amount in percent.
void PutNets(BodyWriter& body, const FlowSplit& flow, double unit) {
  const double nets[5] = {flow.Main(), flow.net[0], flow.net[1], flow.net[2], flow.net[3]};
  for (const double net : nets) {
    body.F32(net / unit);
    // The percentage does not depend on `unit`, and a day without turnover gives 0 instead of a
    // division by zero.
    body.F32(flow.amount > 0 ? net / flow.amount * 100.0 : 0.0);
  }
}

bool IsShanghai(const simmarket::SimStock& stock) { return stock.market[0] == 'S' && stock.market[1] == 'H'; }

}  // namespace

FlowSplit SplitFlow(const CSimMarket& market, int stock, int day, int minute, double amount) {
  FlowSplit flow;
  flow.amount = amount;
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    // Mostly the day's, a little the minute's: the flows of the day so far move each minute.
    const double u = 0.8 * Uniform(market, stock, day, 10 + k) + 0.2 * Uniform(market, stock, day * 256 + minute, 20 + k);
    // With an amount of 1,000,000 and u = 0.75 the super-large net is 1,000,000 * 0.16 * 0.25 =
    // 40,000.
    flow.net[k] = amount * kNetSpan[k] * (u - 0.5);
    sum += flow.net[k];
  }
  // What some order sizes buy net the others sell, so the four nets sum to zero.
  flow.net[3] = -sum;
  for (int k = 0; k < 4; ++k) flow.gross[k] = amount * kGrossShare[k];
  return flow;
}

void MarketNow(const CSimMarket& market, int& day, int& minute) {
  // A negative round is treated as round 0, so a valid day and minute are looked up before the
  // first round too.
  const int64_t round = std::max<int64_t>(market.Round(), 0);
  day = market.RoundDay(round);
  minute = market.RoundMinute(round);
}

int FindCode(const CSimMarket& market, const std::string& code) {
  // The requests carry six characters and no market: the terminal resolves the codes of
  // the replies the same way (a code from 0 in Shenzhen first), so both name one stock.
  if (code.size() != 6) return -1;
  return market.FindBareCode(code, false);
}

int ZjlxHistoryDays(const CSimMarket& market, int stock) {
  // The product lies in [0, 41) and is truncated, giving 20 to 60 days, the same for a stock at
  // every call.
  return 20 + static_cast<int>(Uniform(market, stock, 0, 1) * 41.0);
}

float PopularityChange(const CSimMarket& market, int stock, int day) {
  // Percent with two decimals, from -40 to 40: a draw of 0.75 gives 2000 hundredths, that is
  // 20.00.
  return static_cast<float>(std::round((Uniform(market, stock, day, 2) - 0.5) * 8000.0) / 100.0);
}

std::vector<uint8_t> ZjlxHistoryBody(const CSimMarket& market, const std::string& code, const BodyFaults& faults) {
  const int stock = FindCode(market, code);
  if (stock < 0) return {};
  int day = 0;
  int minute = 0;
  MarketNow(market, day, minute);
  const std::vector<int> days = TradedDaysBefore(market, stock, day, ZjlxHistoryDays(market, stock));
  BodyWriter body(faults);
  body.Ascii(code, 32);
  // extraCount changes the announced number alone; the rows written stay those of `days`, so a
  // nonzero value makes the count disagree with the body.
  body.I32(static_cast<int32_t>(days.size()) + faults.extraCount);
  for (const int d : days) {
    const simmarket::SimBar bar = market.DayBar(stock, d);
    // The day's last minute is the fixed key for a finished day. ZlkpdBody splits past days with
    // the same key, so both replies rest on the same flows.
    const FlowSplit flow = SplitFlow(market, stock, d, CSimMarket::kMinutesPerDay - 1, bar.amount);
    body.I32(static_cast<int32_t>(market.DayTime(d)));
    body.F32(bar.close);
    body.F32(bar.amount / 10000.0);
    // A day's nets in yuan: the capital-flow pie picks 万元 or 亿元 for them itself.
    PutNets(body, flow, 1.0);
  }
  return body.Take();
}

std::vector<uint8_t> ZjlxRealtimeBody(const CSimMarket& market, const std::string& code, const BodyFaults& faults) {
  const int stock = FindCode(market, code);
  if (stock < 0) return {};
  int day = 0;
  int minute = 0;
  MarketNow(market, day, minute);
  std::vector<simmarket::SimBar> minutes;
  std::vector<simmarket::SimBar> totals;
  market.Minutes(stock, day, minute, minutes, totals);
  // Without any minute totals the amount is 0, and the nets and percentages all come out as zero.
  const double amount = totals.empty() ? 0.0 : totals.back().amount;
  const FlowSplit flow = SplitFlow(market, stock, day, minute, amount);
  BodyWriter body(faults);
  body.Ascii(code, 32);
  // Nets go out in units of 10,000 yuan here, unlike the history body, which sends plain yuan.
  PutNets(body, flow, 10000.0);
  for (int k = 0; k < 4; ++k) {
    body.F32(flow.Inflow(k) / 10000.0);
    body.F32(flow.Outflow(k) / 10000.0);
  }
  return body.Take();
}

std::vector<uint8_t> ZlkpdBody(const CSimMarket& market, const std::string& code, const BodyFaults& faults) {
  const int stock = FindCode(market, code);
  if (stock < 0) return {};
  int day = 0;
  int minute = 0;
  MarketNow(market, day, minute);
  const std::vector<int> days = TradedDaysBefore(market, stock, day, 60);
  double mainSum = 0;
  double amount20 = 0;
  double volume20 = 0;
  double amount60 = 0;
  double volume60 = 0;
  for (size_t i = 0; i < days.size(); ++i) {
    const simmarket::SimBar bar = market.DayBar(stock, days[i]);
    // The list is newest first, so the first twenty entries are the latest twenty traded days.
    // With fewer days the sums cover what there is.
    if (i < 20) {
      mainSum += SplitFlow(market, stock, days[i], CSimMarket::kMinutesPerDay - 1, bar.amount).Main();
      amount20 += bar.amount;
      volume20 += bar.volume;
    }
    amount60 += bar.amount;
    volume60 += bar.volume;
  }
  const simmarket::SimQuote quote = market.Quote(stock, day, minute);
  // Volume is in lots of 100 shares: 2,500,000 yuan over 2,000 lots is 12.50 a share. Where
  // nothing traded, the last close stands in for the average.
  const auto average = [&](double amount, double volume) { return volume > 0 ? amount / (volume * 100.0) : quote.lastClose; };
  const double ratio = amount20 > 0 ? mainSum / amount20 : 0.0;
  // The bounds belong to the upper level: exactly 0 gives 3 and exactly 0.02 gives 4. A ratio of
  // 0.01 gives level 3 and, below, a score of 60; the score reaches its cap of 95 at 0.045.
  const int16_t level = ratio < -0.02 ? 1 : ratio < 0 ? 2 : ratio < 0.02 ? 3 : 4;
  BodyWriter body(faults);
  body.Ascii(code, 32);
  body.I16(level);
  body.F32(std::clamp(50.0 + ratio * 1000.0, 5.0, 95.0));
  body.F32(average(quote.amount, quote.volume));
  body.F32(average(amount20, volume20));
  body.F32(average(amount60, volume60));
  // The last twenty days, oldest first; on some of them no institution took part.
  for (int i = 19; i >= 0; --i) {
    if (i >= static_cast<int>(days.size())) {
      // Ten bytes are one entry, a six-byte label and a float. Missing days are the oldest, so the
      // blanks come first and the block keeps its length.
      body.Zeros(10);
      continue;
    }
    const double u = Uniform(market, stock, days[static_cast<size_t>(i)], 3);
    // The label fills its six bytes completely. Text would reserve one for a zero and cut the last
    // digit.
    body.Raw(Label(market.DayTime(days[static_cast<size_t>(i)])), 6);
    // One draw decides both whether there is a figure and how large it is: below 0.15 it is 0, and
    // 0.4 gives 30.00. Nonzero figures therefore start at 17.5.
    body.F32(u < 0.15 ? 0.0 : std::round((10.0 + 50.0 * u) * 100.0) / 100.0);
  }
  return body.Take();
}

namespace {

const char16_t* const kInstitutions[] = {u"远见证券", u"南山证券", u"恒信研究", u"华岳证券", u"新桥证券",
                                         u"东岚证券", u"明德证券", u"天衡证券", u"北辰证券", u"江海证券"};
const char16_t* const kResearchers[] = {u"王立", u"陈思远", u"李文", u"赵一鸣", u"周青",
                                        u"孙浩", u"吴敏", u"郑楠", u"冯涛", u"何佳"};
const char16_t* const kRatings[] = {u"买入", u"增持", u"中性", u"减持"};

std::u16string Ascii16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Ten forecast details of one kind: `count` institutions, the rest left empty.
void PutDetails(BodyWriter& body, const CSimMarket& market, int stock, int day, int count, const double base[3],
                uint64_t kind) {
  const int64_t today = market.DayTime(day);
  for (int i = 0; i < 10; ++i) {
    if (i >= count) {
      // The size of one detail: 12 + 16 + 32 bytes of text, six floats and 8 bytes of rating. It
      // must follow any change to the fields below.
      body.Zeros(92);
      continue;
    }
    // Calendar days, newest first: 3, 12, 21 and so on up to 84 days back.
    const int64_t issued = today - static_cast<int64_t>(86400 * (3 + 9 * i));
    const time_t t = static_cast<time_t>(issued);
    tm parts{};
    localtime_r(&t, &parts);
    char date[48];
    std::snprintf(date, sizeof(date), "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    // Steps of 3 through ten names meet no name twice in ten details. Stock 4 starts with entries
    // 4, 7, 0 and 3.
    const size_t who = (static_cast<size_t>(stock) + static_cast<size_t>(i) * 3) % 10;
    body.Text(Ascii16(date), 12);
    body.Text(kInstitutions[who], 16);
    body.Text(kResearchers[(who + kind) % 10], 32);
    for (int year = 0; year < 6; ++year) {
      const double spread = 0.9 + 0.2 * Uniform(market, stock, i * 8 + year, 40 + kind);
      // `base` holds three years, so the test must come before the index. The other three slots
      // are sent as 0.
      body.F32(year < 3 ? std::round(base[year] * spread * 1000.0) / 1000.0 : 0.0);
    }
    body.Text(kRatings[static_cast<size_t>(Uniform(market, stock, i, 50 + kind) * 4.0) % 4], 8);
  }
}

}  // namespace

std::vector<uint8_t> GgybBody(const CSimMarket& market, const std::string& code, const BodyFaults& faults) {
  const int stock = FindCode(market, code);
  if (stock < 0) return {};
  int day = 0;
  int minute = 0;
  MarketNow(market, day, minute);
  BodyWriter body(faults);
  body.Ascii(code, 32);
  // Ratings of the last month, three months, half a year and a year: each span holds the
  // shorter ones.
  int32_t counts[5] = {};
  for (int row = 0; row < 4; ++row) {
    int32_t total = 0;
    for (int kind = 0; kind < 5; ++kind) {
      const double weight = kind == 0 ? 1.0 : kind == 1 ? 0.8 : kind == 2 ? 0.5 : 0.15;
      // The counts carry over from row to row, which is what makes a longer span include the
      // shorter ones. For kind 1 in row 1 a draw of 0.5 adds 0.5 * 4 * 0.8 * 2 = 3.2, truncated to
      // 3.
      counts[kind] += static_cast<int32_t>(Uniform(market, stock, row, 30 + kind) * 4.0 * weight * (row + 1));
      body.I32(counts[kind]);
      total += counts[kind];
    }
    body.I32(total);
  }
  const int year = YearOf(market.DayTime(day));
  const simmarket::SimFinance finance = market.Finance(stock);
  const double growth = 0.05 + 0.2 * Uniform(market, stock, 0, 60);
  // One growth rate of 5% to 25% is compounded: 1.00 at 10% becomes 1.10 and then 1.21.
  const double eps[3] = {finance.earningsPerShare, finance.earningsPerShare * (1 + growth),
                         finance.earningsPerShare * (1 + growth) * (1 + growth)};
  double profit[3];  // 亿元: yuan per share times 10,000 shares
  for (int i = 0; i < 3; ++i) profit[i] = eps[i] * finance.totalShares / 10000.0;
  char names[96];
  std::snprintf(names, sizeof(names), "%dA,%dE,%dE", year - 1, year, year + 1);
  body.Text(Ascii16(names), 64);  // far below 64 for any real year
  // Five slots are always sent. The two without a year carry -10000, whereas PutDetails fills its
  // spare years with 0.
  for (int i = 0; i < 5; ++i) body.F32(i < 3 ? std::round(eps[i] * 1000.0) / 1000.0 : -10000.0);
  for (int i = 0; i < 5; ++i) body.F32(i < 3 ? std::round(profit[i] * 100.0) / 100.0 : -10000.0);
  char years[48];
  std::snprintf(years, sizeof(years), "%d,%d,%d", year - 1, year, year + 1);
  body.Text(Ascii16(years), 128);
  // Gives 3 to 10, never more than the ten slots of PutDetails. Both lists share it, so they name
  // the same institutions in the same order.
  const int count = 3 + static_cast<int>(Uniform(market, stock, 0, 61) * 8.0);
  PutDetails(body, market, stock, day, count, eps, 0);
  PutDetails(body, market, stock, day, count, profit, 1);
  return body.Take();
}

std::vector<uint8_t> HumanTop10Body(const CSimMarket& market, const BodyFaults& faults) {
  int day = 0;
  int minute = 0;
  MarketNow(market, day, minute);
  BodyWriter body(faults);
  // Four lists follow one another: rising Shanghai, rising others, falling Shanghai, falling
  // others. No count is sent, so each list is padded to ten entries of 12 bytes. A change of
  // exactly 0 enters neither direction.
  for (const bool rising : {true, false}) {
    for (const bool shanghai : {true, false}) {
      std::vector<std::pair<float, int>> ranked;
      const auto& stocks = market.Stocks();
      for (int stock = 0; stock < static_cast<int>(stocks.size()); ++stock) {
        // The A shares' popularity: indexes and B shares take no part.
        const simmarket::SimStock& s = stocks[static_cast<size_t>(stock)];
        if (s.index || s.bShare || IsShanghai(s) != shanghai) continue;
        const float change = PopularityChange(market, stock, day);
        if (rising ? change > 0 : change < 0) ranked.emplace_back(change, stock);
      }
      std::sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
        return rising ? a.first > b.first : a.first < b.first;
      });
      for (size_t i = 0; i < 10; ++i) {
        if (i >= ranked.size()) {
          body.Zeros(12);
          continue;
        }
        body.Ascii(stocks[static_cast<size_t>(ranked[i].second)].code, 8);
        body.F32(ranked[i].first);
      }
    }
  }
  return body.Take();
}

std::vector<uint8_t> LgxgBody(const CSimMarket& market, const BodyFaults& faults) {
  int day = 0;
  int minute = 0;
  MarketNow(market, day, minute);
  // The pick: the stocks that rose most on the last completed day, best first.
  std::vector<std::pair<double, int>> ranked;
  const auto& stocks = market.Stocks();
  for (int stock = 0; stock < static_cast<int>(stocks.size()); ++stock) {
    const simmarket::SimStock& s = stocks[static_cast<size_t>(stock)];
    // On day 0 there is no completed day, so nothing is ranked and the body carries no rows.
    if (s.index || s.bShare || day < 1 || market.IsSuspended(stock, day - 1)) continue;  // A shares only
    const simmarket::SimBar bar = market.DayBar(stock, day - 1);
    const double before = market.LastClose(stock, day - 1);
    if (before > 0) ranked.emplace_back((bar.close - before) / before, stock);
  }
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (ranked.size() > 10) ranked.resize(10);
  BodyWriter body(faults);
  body.I32(1);  // the tag of the pick
  body.I32(static_cast<int32_t>(ranked.size()) + faults.extraCount);
  for (const auto& [change, stock] : ranked) {
    // Hundredths of a percent: a rise of 0.0523 is sent as 523.
    body.I32(static_cast<int32_t>(std::lround(change * 10000.0)));
    body.I32(static_cast<int32_t>(market.MinuteTime(day - 1, CSimMarket::kMinutesPerDay - 1)));
    body.Ascii(stocks[static_cast<size_t>(stock)].code, 44);
  }
  return body.Take();
}

}  // namespace accountsim
