/*
 * Generates a repeatable stock market in which prices, volumes, names, dividends and order books
 * are hashes of the seed, a stock's position in m_stocks, a day index and a draw number. Daily
 * closes form a walk from the base price at day 0, so a day's level needs the closes before it;
 * StepLevel makes one step, and LevelStart and RememberLevel keep checkpoints that shorten the
 * walk. MakePath then bends a minute-by-minute noise path between the day's open and close, and
 * bars, minutes, quotes and report records are read from that path. Rounds map trading minutes
 * from the session day onward to a day and a minute. Configure has to come before the first Get,
 * and the shared caches are guarded by one mutex.
 */
#include "standins/simmarket/SimMarket.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>
#include <utility>

#include "common/AdvDateTime.h"
#include "common/StockId.h"
#include "platform/core/Encoding.h"

namespace simmarket {
namespace {

// The SplitMix64 step: one changed input bit spreads over the whole result, so neighbouring
// stocks, days and draws give unrelated numbers. Changing a constant here changes the whole
// generated market.
uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Mixing after each argument makes their order count, so stock 3 on day 5 differs from stock 5 on
// day 3. The last argument is mostly a draw number that tells apart the values drawn for the same
// stock and day; renumbering a draw changes the data it produces.
uint64_t Hash(uint64_t seed, uint64_t a, uint64_t b, uint64_t c) {
  return Mix(Mix(Mix(seed ^ (a * 0x100000001b3ULL)) ^ (b * 0xff51afd7ed558ccdULL)) ^ c);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2 to the power -53,
// so the result lies from 0 up to but not including 1.
double Uniform(uint64_t seed, uint64_t a, uint64_t b, uint64_t c) {
  return static_cast<double>(Hash(seed, a, b, c) >> 11) * (1.0 / 9007199254740992.0);
}

// The Box-Muller transform: two uniform numbers give one normal one with mean 0 and deviation 1.
// Draw c takes the uniform draws 2c+1 and 2c+2, so neighbouring normal draws share none; draw 3
// takes 7 and 8.
double Normal(uint64_t seed, uint64_t a, uint64_t b, uint64_t c) {
  // The small addend keeps the logarithm finite when the uniform number is exactly 0.
  const double u1 = Uniform(seed, a, b, c * 2 + 1) + 1e-12;
  const double u2 = Uniform(seed, a, b, c * 2 + 2);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// Prices are rounded to whole cents at each step of the walk, so a close kept as a checkpoint is
// exactly the one the next day continues from.
float Round2(double value) { return static_cast<float>(std::round(value * 100.0) / 100.0); }

// Monday-to-Friday numbering of calendar days (days since 1970-01-01, a Thursday).
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }
// The 3 shifts the count so that weeks start on a Monday. Saturday and Sunday are capped at 5, the
// number of the Monday after them: day 2 (Saturday), day 3 (Sunday) and day 4 (Monday) all give 5.
int64_t BusinessIndex(int64_t dayNumber) {
  const int64_t weeks = FloorDiv(dayNumber + 3, 7);
  const int64_t weekday = dayNumber + 3 - weeks * 7;  // 0 Monday
  return weeks * 5 + std::min<int64_t>(weekday, 5);
}
// Undoes BusinessIndex for weekdays: 5 gives one week, 7 + 0 - 3 = 4, the Monday 1970-01-05. A
// weekend day comes back as the following Monday, which the constructor uses to move the session
// date and RoundAt uses to recognise a weekend.
int64_t DayNumberOfBusiness(int64_t business) {
  const int64_t weeks = FloorDiv(business, 5);
  return weeks * 7 + (business - weeks * 5) - 3;
}

// Civil date of a day number (Howard Hinnant's algorithm).
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  // Moves day 0 to 1 March of the year 0. Years then end with February, so the leap day is the
  // last day of a year and needs no special case.
  z += 719468;
  // An era is 400 years of 146097 days, after which the calendar repeats. The adjustment for
  // negative values makes the division round down, which keeps doe between 0 and 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. For 1970-01-01 doy is 306, so mp is 1532 / 153 = 10, which
  // becomes month 1, and the day is 306 - 306 + 1 = 1.
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the year that began the March before, so they get one
  // year more.
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// The inverse of CivilFromDays, with the same years starting in March. The date is not checked
// here; a date read from the environment has passed ValidDate first.
int64_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// MakeName and MakeBShareName pick by hash modulo the length of these lists, so adding, removing
// or moving an entry renames stocks throughout the market.
const char* const kPrefixes[] = {"华", "中", "国", "海", "东", "南", "新", "科", "电", "信", "金", "银",
                                 "发", "建", "工", "能", "医", "生", "通", "达", "创", "光", "明", "天",
                                 "安", "泰", "兴", "隆", "恒", "瑞", "联", "宏", "远", "鑫", "盛", "长",
                                 "城", "江", "山", "宝", "精", "万", "永", "航", "润", "晶"};
const char* const kSuffixes[] = {"科技", "股份", "银行", "电子", "医药", "能源", "传媒", "控股",
                                 "实业", "集团", "地产", "证券", "材料", "汽车", "食品", "机械"};

// A B share's name: two syllables and "B股".
std::u16string MakeBShareName(uint64_t seed, int stock) {
  // One hash serves both syllables, through its low bits and its bits from 16 up. The two picks
  // may be the same syllable, and two stocks may get the same name.
  constexpr size_t prefixCount = sizeof(kPrefixes) / sizeof(kPrefixes[0]);
  const uint64_t h = Hash(seed, static_cast<uint64_t>(stock), 7, 0);
  std::string utf8 = kPrefixes[h % prefixCount];
  utf8 += kPrefixes[(h >> 16) % prefixCount];
  utf8 += "B股";
  return Utf8ToUtf16(utf8);
}

// The variant tells a stock's names apart: Name passes 0 for the present name and 1 for the one
// before the rename, so both can be worked out at any time without being stored.
std::u16string MakeName(uint64_t seed, int stock, int variant) {
  constexpr size_t prefixCount = sizeof(kPrefixes) / sizeof(kPrefixes[0]);
  constexpr size_t suffixCount = sizeof(kSuffixes) / sizeof(kSuffixes[0]);
  const uint64_t h = Hash(seed, static_cast<uint64_t>(stock), 7, static_cast<uint64_t>(variant));
  std::string utf8 = kPrefixes[h % prefixCount];
  utf8 += kPrefixes[(h >> 16) % prefixCount];
  utf8 += kSuffixes[(h >> 32) % suffixCount];
  return Utf8ToUtf16(utf8);
}

// The indexes in listing order: the two main indexes come before the stocks, the rest
// after them. An index's volume is its members' hands, so a narrow index trades far less
// than the exchange's composite; bond and B-share indexes least. A later index follows its
// exchange's main index (position 0 or 1) by the share `tracking` of its daily and minute
// moves, so an exchange's indexes keep near one another over the years; `swing` scales
// the size of its moves (the bond indexes barely move). Shanghai's A- and B-share indexes
// split the composite's hands between them (SimStock::volumeShare); the Shenzhen composite
// sums its A- and B-share indexes' hands (SimStock::volumeParts). Either way no hand is
// counted twice in a composite the quote decoder sums from its two halves.
struct IndexListing {
  char letter;  // second market letter: 'H' Shanghai, 'Z' Shenzhen
  const char* code;
  const char16_t* name;
  float basePrice;
  float baseVolume;
  // The constructor copies this number into SimStock unconverted. That works because rows 0 and 1
  // have the same positions in this table and in m_stocks; a later row would have a different
  // position there.
  int leader = -1;
  float tracking = 0;
  float swing = 1;
  // The part of the leader's hands that this index takes, 0 for an index with hands of its own.
  // ReportOrder also uses it to place the index directly after its leader.
  float volumeShare = 0;
  // Takes what the share leaves over instead of the share itself. Of 2000000 hands at 0.003, B股指数
  // gets 6000 and A股指数 the other 1994000, so the two add up to the whole exactly.
  bool volumeRest = false;
  std::array<int, 2> volumeParts = {-1, -1};  // into kIndexes
};
// The row order is part of the data: it sets the positions after the stocks, and positions feed
// the hashes. Rows are also referred to by number, as {7, 8} in the last one names 399107 and
// 399108, so an insertion above them has to be followed there. A longer table moves the B shares,
// which come after it.
constexpr IndexListing kIndexes[] = {
    {'H', "1A0001", u"上证指数", 3000, 2000000},
    {'Z', "399001", u"深证成指", 10000, 2500000},
    {'Z', "399005", u"中小板指", 7000, 800000},
    {'Z', "399006", u"创业板指", 2200, 800000},
    {'H', "000300", u"沪深300", 3800, 1500000, 0, 0.9f, 1.1f},
    {'H', "1A0002", u"A股指数", 3140, 1994000, 0, 0.99f, 1, 0.003f, true},
    {'H', "1A0003", u"B股指数", 260, 6000, 0, 0.6f, 1, 0.003f},
    {'Z', "399107", u"深证A指", 2000, 2450000, 1, 0.99f},
    {'Z', "399108", u"深证B指", 1100, 8000, 1, 0.6f},
    {'H', "1B0007", u"上证180", 8500, 900000, 0, 0.95f},
    {'H', "1B0016", u"上证50", 2600, 500000, 0, 0.85f},
    {'H', "000009", u"上证380", 5500, 400000, 0, 0.85f, 1.2f},
    {'H', "000132", u"上证100", 5000, 250000, 0, 0.85f, 1.1f},
    {'H', "000133", u"上证150", 4500, 250000, 0, 0.85f, 1.1f},
    {'H', "1B0009", u"国债指数", 190, 20000, -1, 0, 0.05f},
    {'H', "1B0008", u"基金指数", 6000, 150000, 0, 0.8f, 0.9f},
    {'H', "1B0010", u"企债指数", 230, 10000, -1, 0, 0.05f},
    {'Z', "399002", u"成分A指", 10500, 1200000, 1, 0.99f},
    {'Z', "399003", u"成分B指", 5500, 5000, 1, 0.6f},
    {'Z', "399004", u"深证100R", 5500, 900000, 1, 0.95f},
    {'Z', "399007", u"深证300", 4000, 1500000, 1, 0.95f},
    {'Z', "399008", u"中小300", 1300, 500000, 1, 0.85f, 1.2f},
    // The composite under its six-digit code: the same moves and the same hands as 1A0001.
    {'H', "000001", u"上证指数", 3000, 2000000, 0, 1, 1, 1},
    {'H', "000018", u"180金融", 5200, 150000, 0, 0.8f, 1.2f},
    {'Z', "399300", u"沪深100", 3600, 1000000, 1, 0.9f},
    // The Shenzhen composite trades what its A- and B-share indexes (399107, 399108) do together.
    {'Z', "399106", u"深证综指", 1950, 2458000, 1, 0.99f, 1, 0, false, {7, 8}},
};
static_assert(std::size(kIndexes) == CSimMarket::kIndexCount);

// The minute prices and volumes of one day of one stock; day -1 marks an entry not filled yet.
struct PathCache {
  int day = -1;
  float prices[CSimMarket::kMinutesPerDay];
  float volumes[CSimMarket::kMinutesPerDay];
};

// What Configure leaves for the first Get. g_mutex guards these three, so a Configure running
// beside the first Get either takes effect in full or returns false.
SimOptions g_options;
bool g_configured = false;
bool g_used = false;
std::mutex g_mutex;

}  // namespace

// Walk checkpoints (the previous close of a day) and the intraday path of the last day
// asked for, per stock. Besides the latest day walked to, every kCheckpointDays-th day is
// kept: once the live market has walked a stock to today, a history request walking the
// past days in order would otherwise start each of them from day 0.
constexpr int kCheckpointDays = 32;
// One entry per stock in each vector, sized by the constructor and not resized afterwards. The
// single mutex covers the contents for all stocks; it is held for lookups and copies, while the
// walks and paths are computed outside it.
struct MarketCaches {
  std::mutex mutex;
  // The latest day this stock was walked to. It moves forward only, so a request for an earlier
  // day falls back on the regular checkpoints.
  std::vector<int> levelDay;  // -1: no checkpoint
  // The close before levelDay, not that day's own close, so a walk resumes by stepping levelDay
  // itself.
  std::vector<float> levelClose;
  std::vector<std::vector<float>> every;  // [k]: the previous close of day k * kCheckpointDays, from k = 1
  // One day per stock: asking Path for another day replaces the entry.
  std::vector<PathCache> paths;
};

// The number of B shares per exchange, so the constructor makes twice as many. It is one in a
// hundred of the stocks, held between 2 and 40: 100 stocks give 2 per exchange, 5000 give 40. A
// market without stocks has none.
int CSimMarket::BShareCount(int stockCount) { return stockCount <= 0 ? 0 : std::clamp(stockCount / 100, 2, 40); }

// Returns false and changes nothing once Get has made the market, because positions and prices
// were fixed from the options at that moment. Before that, a second call replaces the options of
// the first.
bool CSimMarket::Configure(const SimOptions& options) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_used) return false;
  g_options = options;
  g_configured = true;
  return true;
}

namespace {

// The whole text as a decimal integer within [low, high]; false for anything else.
template <class T>
bool ParseWhole(const char* text, T low, T high, T& value) {
  // from_chars accepts neither leading blanks nor a plus sign, and the check on stop refuses
  // trailing text, so "12a" and " 12" both fail. On failure value keeps what it held, which is how
  // the callers keep their defaults.
  const char* end = text + std::strlen(text);
  T parsed{};
  const auto [stop, error] = std::from_chars(text, end, parsed);
  if (error != std::errc() || stop != end || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Takes the date apart by decimal places: 20240229 gives year 2024, month 2 and day 29, which
// passes because 2024 is a leap year; 20230229 fails against 28. The month is checked before it
// indexes the table of lengths.
bool ValidDate(int yyyymmdd) {
  const int year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
  if (year < 1971 || year > 2100 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

}  // namespace

SimOptions CSimMarket::OptionsFromEnvironment() {
  SimOptions options;
  // Each setting is taken only when it is a whole number (the rate: a number) in its
  // range; otherwise its default stays.
  auto text = [](const char* name) -> const char* {
    // A variable set to nothing counts as not set.
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
  };
  if (const char* seed = text("VANTORA_SIM_SEED")) ParseWhole<uint64_t>(seed, 0, UINT64_MAX, options.seed);
  if (const char* stocks = text("VANTORA_SIM_STOCKS")) ParseWhole(stocks, 0, kMaxStocks, options.stockCount);
  if (const char* date = text("VANTORA_SIM_DATE")) {
    int value = 0;
    // 0 is let through beside real dates because the constructor takes it to mean the current
    // date. The value goes through a local so that a number which is no date leaves the default in
    // place.
    if (ParseWhole(date, 0, 99999999, value) && (value == 0 || ValidDate(value))) options.sessionDate = value;
  }
  // strtod also reads "inf" and "nan", which the isfinite check refuses, and *end catches trailing
  // text. A rate above the limit is lowered to it, whereas the other settings refuse a value out
  // of range.
  if (const char* rate = text("VANTORA_SIM_RATE")) {
    char* end = nullptr;
    const double value = std::strtod(rate, &end);
    if (end != nullptr && *end == '\0' && std::isfinite(value) && value >= 0) {
      options.roundsPerSecond = std::min(value, kMaxRoundsPerSecond);
    }
  }
  if (const char* rounds = text("VANTORA_SIM_ROUNDS")) ParseWhole<int64_t>(rounds, -1, INT64_MAX, options.maxRounds);
  return options;
}

// The static's initialiser runs once even if several threads arrive together. It sets g_used under
// the same lock as Configure, so the options cannot change after they were read. The market is not
// deleted, so the reference stays valid until the process ends.
CSimMarket& CSimMarket::Get() {
  static CSimMarket* market = [] {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_used = true;
    return new CSimMarket(g_configured ? g_options : OptionsFromEnvironment());
  }();
  return *market;
}

// Defined here rather than in a header because deleting the caches needs the complete MarketCaches
// type.
CSimMarket::~CSimMarket() = default;

// Builds the list in a fixed order: the two main indexes, the stocks, the later indexes, the B
// shares. A position is the key of a stock's hashes, so another order or another stock count
// before an entry gives that entry other prices. Ids and caches are sized from the finished list,
// so they come after it.
CSimMarket::CSimMarket(const SimOptions& options) : m_options(options) {
  m_options.stockCount = std::clamp(m_options.stockCount, 0, kMaxStocks);
  // Day indexes run from 0 to historyDays, the session date. The count is therefore also the
  // length of the walk that a first request for the session day has to make.
  m_options.historyDays = std::clamp(m_options.historyDays, 10, 10000);
  SetRate(m_options.roundsPerSecond, m_options.maxRounds);
  const uint64_t seed = m_options.seed;

  // The position of the index listed at `listing`: the first two before the stocks.
  const auto positionOf = [this](int listing) {
    // With 100 stocks, row 7 of the table stands at 2 + 100 + 5 = 107. The B shares come after the
    // indexes and do not enter into it.
    return listing < 2 ? listing : 2 + m_options.stockCount + (listing - 2);
  };
  const auto addIndex = [this, &positionOf](const IndexListing& listing) {
    SimStock index;
    index.market[1] = listing.letter;
    index.code = listing.code;
    index.index = true;
    index.basePrice = listing.basePrice;
    index.baseVolume = listing.baseVolume;
    index.leader = listing.leader;
    index.tracking = listing.tracking;
    index.swing = listing.swing;
    index.volumeShare = listing.volumeShare;
    index.volumeRest = listing.volumeRest;
    for (size_t i = 0; i < index.volumeParts.size(); ++i) {
      // Table rows become positions in m_stocks here; entries of -1 are skipped and leave the
      // default.
      if (listing.volumeParts[i] >= 0) index.volumeParts[i] = positionOf(listing.volumeParts[i]);
    }
    m_stocks.push_back(index);
  };
  addIndex(kIndexes[0]);
  addIndex(kIndexes[1]);
  // A stock's industry and concepts, drawn by its position.
  const auto describe = [seed](SimStock& stock, int position) {
    stock.industry = static_cast<int>(Hash(seed, position, 0, 3) % Industries().size());
    // One to three draws are made, but a concept drawn twice is kept once, so a stock may end up
    // with fewer concepts than draws.
    const int conceptCount = 1 + static_cast<int>(Hash(seed, position, 0, 4) % 3);
    for (int k = 0; k < conceptCount; ++k) {
      const int pick = static_cast<int>(Hash(seed, position, 0, 5 + k) % Concepts().size());
      if (std::find(stock.concepts.begin(), stock.concepts.end(), pick) == stock.concepts.end()) {
        stock.concepts.push_back(pick);
      }
    }
  };

  for (int i = 0; i < m_options.stockCount; ++i) {
    SimStock stock;
    // Stocks alternate between Shanghai (even i) and Shenzhen (odd i); j numbers them within their
    // exchange.
    const int j = i / 2;
    char code[16];
    if (i % 2 == 0) {
      // Shanghai codes run from 600000 to 601999 and go on at 688000 from j = 2000.
      snprintf(code, sizeof(code), "%06d", j < 2000 ? 600000 + j : 688000 + (j - 2000));
    } else {
      stock.market[1] = 'Z';
      // Shenzhen codes run 000001 to 001000, then 002001 to 003000, then on from 300001. For
      // example j = 1000 gives 002001.
      snprintf(code, sizeof(code), "%06d", j < 1000 ? 1 + j : j < 2000 ? 2001 + (j - 1000) : 300001 + (j - 2000));
    }
    stock.code = code;
    const int position = static_cast<int>(m_stocks.size());
    // Base prices lie between 3 and 63, and the base volume below between 50 and 500 hands a
    // minute.
    stock.basePrice = Round2(3 + 60 * Uniform(seed, position, 0, 1));
    stock.baseVolume = static_cast<float>(std::round(50 + 450 * Uniform(seed, position, 0, 2)));
    describe(stock, position);
    // A few stocks are renamed: some long ago, some at the session's first day change.
    if (position % 97 == 5) stock.renameDay = m_options.historyDays + 1;
    // A position that meets both conditions takes this second one. With fewer than 200 history
    // days the result is negative, which Name and FormerName read as never renamed.
    if (position % 61 == 3) stock.renameDay = m_options.historyDays - 200;
    m_stocks.push_back(stock);
  }
  // The later indexes come after the stocks, in the order they were listed, so every
  // stock and earlier index keeps its position (and with it its prices).
  for (size_t i = 2; i < std::size(kIndexes); ++i) addIndex(kIndexes[i]);
  // The B shares come last, for the same reason: Shanghai's and Shenzhen's in turn, fewer
  // hands at lower prices (they trade in US and Hong Kong dollars).
  for (int k = 0; k < 2 * BShareCount(m_options.stockCount); ++k) {
    SimStock stock;
    stock.bShare = true;
    char code[16];
    if (k % 2 == 0) {
      // The codes of both exchanges advance with k / 2: k = 0 gives 900901, k = 1 gives 200011 and
      // k = 2 gives 900902.
      snprintf(code, sizeof(code), "%06d", 900901 + k / 2);
    } else {
      stock.market[1] = 'Z';
      snprintf(code, sizeof(code), "%06d", 200011 + k / 2);
    }
    stock.code = code;
    const int position = static_cast<int>(m_stocks.size());
    stock.basePrice = Round2(1.5 + 3.5 * Uniform(seed, position, 0, 1));
    stock.baseVolume = static_cast<float>(std::round(20 + 200 * Uniform(seed, position, 0, 2)));
    describe(stock, position);
    m_stocks.push_back(stock);
  }

  // The id is calculated from the code followed by the two market letters. The letters are needed
  // because a code can occur on both exchanges, as 000001 does.
  m_stockIds.reserve(m_stocks.size());
  for (const SimStock& stock : m_stocks) {
    std::u16string full(stock.code.begin(), stock.code.end());
    full += static_cast<char16_t>(stock.market[0]);
    full += static_cast<char16_t>(stock.market[1]);
    m_stockIds.push_back(CalcStockId(CXStringT(full.data(), full.size())));
  }
  // Positions sorted by id, for the binary search in FindStock; m_stocks itself keeps its order,
  // since the positions are keys.
  m_byId.resize(m_stocks.size());
  for (size_t i = 0; i < m_byId.size(); ++i) m_byId[i] = static_cast<int>(i);
  std::sort(m_byId.begin(), m_byId.end(), [this](int a, int b) { return m_stockIds[a] < m_stockIds[b]; });
  m_caches = std::make_unique<MarketCaches>();
  m_caches->levelDay.assign(m_stocks.size(), -1);
  m_caches->levelClose.assign(m_stocks.size(), 0);
  m_caches->every.resize(m_stocks.size());
  m_caches->paths.resize(m_stocks.size());

  int year = 0, month = 0, day = 0;
  // Anything up to 19700101, including the 0 of an unset date, means today in the machine's local
  // time. The generated prices then stay the same from day to day while their dates move.
  if (m_options.sessionDate > 19700101) {
    year = m_options.sessionDate / 10000;
    month = m_options.sessionDate / 100 % 100;
    day = m_options.sessionDate % 100;
  } else {
    const time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    year = parts.tm_year + 1900;
    month = parts.tm_mon + 1;
    day = parts.tm_mday;
  }
  // A weekend session date moves on to the Monday.
  m_sessionDayNumber = static_cast<int32_t>(DayNumberOfBusiness(BusinessIndex(DaysFromCivil(year, month, day))));
}

// Binary search over m_byId. lower_bound stops at the first id not below the one sought, so the id
// found is compared again before its position is returned; an unknown id gives -1.
int CSimMarket::FindStock(int32_t stockId) const {
  auto it = std::lower_bound(m_byId.begin(), m_byId.end(), stockId,
                             [this](int position, int32_t id) { return m_stockIds[position] < id; });
  return it != m_byId.end() && m_stockIds[*it] == stockId ? *it : -1;
}

// Looks through the list from the start, so the cost grows with the market; -1 if the pair of
// market and code is not listed.
int CSimMarket::FindStock(const char market[2], const std::string& code) const {
  for (size_t i = 0; i < m_stocks.size(); ++i) {
    if (m_stocks[i].market[0] == market[0] && m_stocks[i].market[1] == market[1] && m_stocks[i].code == code) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A code without a market is tried on the exchange its first digit suggests, then on the other.
// "000001" starts with 0, so the Shenzhen stock is found before the Shanghai index of that code.
// With skipIndexes an index does not end the search, and a code that belongs only to an index
// gives -1.
int CSimMarket::FindBareCode(const std::string& code, bool skipIndexes) const {
  if (code.empty()) return -1;
  const bool shenzhenFirst = code[0] == '0' || code[0] == '2' || code[0] == '3';
  const char markets[2][2] = {{'S', shenzhenFirst ? 'Z' : 'H'}, {'S', shenzhenFirst ? 'H' : 'Z'}};
  for (const auto& letters : markets) {
    const int stock = FindStock(letters, code);
    if (stock >= 0 && !(skipIndexes && m_stocks[static_cast<size_t>(stock)].index)) return stock;
  }
  return -1;
}

// A position outside the list throws std::out_of_range, as in the other methods that use at().
int32_t CSimMarket::StockId(int stock) const { return m_stockIds.at(stock); }

// The name as of a day: it changes at renameDay, and the "ST" mark is put in front of either name.
// Index names come from the table, matched by exchange and code, because the same code may also
// belong to a stock.
std::u16string CSimMarket::Name(int stock, int day) const {
  const SimStock& s = m_stocks.at(stock);
  if (s.index) {
    for (const IndexListing& listing : kIndexes) {
      if (listing.letter == s.market[1] && s.code == listing.code) return listing.name;
    }
    return std::u16string();
  }
  const bool former = s.renameDay >= 0 && day < s.renameDay;
  std::u16string name = s.bShare ? MakeBShareName(m_options.seed, stock) : MakeName(m_options.seed, stock, former ? 1 : 0);
  return IsSpecialTreatment(stock, day) ? u"ST" + name : name;
}

std::string CSimMarket::NameGbk(int stock, int day) const {
  std::string gbk;
  Utf16ToGbk(Name(stock, day), gbk);
  return gbk;
}

// Asks for the name on the day before the rename, so an "ST" mark is included if the stock has
// one. Empty for an index or a stock that was not renamed.
std::u16string CSimMarket::FormerName(int stock) const {
  const SimStock& s = m_stocks.at(stock);
  return s.renameDay >= 0 ? Name(stock, s.renameDay - 1) : std::u16string();
}

// Picked by position: 7, 60, 113 and so on, unless an index stands there. The day plays no part,
// so a stock keeps the mark, and with it the 5% limit, through its whole history.
bool CSimMarket::IsSpecialTreatment(int stock, int) const { return !m_stocks.at(stock).index && stock % 53 == 7; }

// Counts back from the session date in business days, so with a Monday session the day before is
// the Friday. Only weekends are left out; public holidays count as trading days. Days after the
// session date work the same way.
int32_t CSimMarket::DayNumber(int day) const {
  const int64_t business = BusinessIndex(m_sessionDayNumber) - (m_options.historyDays - day);
  return static_cast<int32_t>(DayNumberOfBusiness(business));
}

int64_t CSimMarket::DayTime(int day) const {
  int year = 0, month = 0, dayOfMonth = 0;
  CivilFromDays(DayNumber(day), year, month, dayOfMonth);
  return CAdvDateTime(year, month, dayOfMonth).GetTime();
}

// Minute 0 is 9:30 and minute 120 is 11:30; the afternoon goes on with minute 121 at 13:01, so
// there is no 13:00 record, and minute 240 is 15:00. RoundAt relies on the same layout.
int64_t CSimMarket::MinuteTime(int day, int minute) const {
  const int64_t midnight = DayTime(day);
  if (minute <= 120) return midnight + (9 * 60 + 30 + minute) * 60;
  return midnight + (13 * 60 + (minute - 120)) * 60;
}

double CSimMarket::MinuteAmount(int stock, float volume, float price) const {
  // An index's volume is its members' hands, traded at their own prices, not at the
  // index's points: an average share price keeps its amount near a real market's.
  constexpr double kAverageSharePrice = 12;
  const double perShare = m_stocks[static_cast<size_t>(stock)].index ? kAverageSharePrice : price;
  // A hand is 100 shares, so 500 hands at 10.00 make 500000. The result is rounded to whole
  // currency units.
  return std::round(static_cast<double>(volume) * 100.0 * perShare);
}

double CSimMarket::LimitOf(int stock, int day) const { return IsSpecialTreatment(stock, day) ? 0.05 : 0.10; }

// About one day in a hundred, drawn separately for each stock and day, so a suspension does not
// carry over to the next day by itself. Indexes are not suspended.
bool CSimMarket::IsSuspended(int stock, int day) const {
  return !m_stocks.at(stock).index && Uniform(m_options.seed, stock, day, 2) < 0.01;
}

// For an index with a leader this mixes the leader's noise with its own. The leader's number is
// the very one the leader gets for that day and draw, which is what makes the two move together.
// The weights t and sqrt(1 - t * t) keep the deviation at 1: a tracking of 0.6 goes with 0.8, and
// 0.36 + 0.64 = 1. A tracking of 1 leaves the leader's noise alone.
double CSimMarket::MoveNoise(int stock, int day, uint64_t draw) const {
  const SimStock& s = m_stocks[static_cast<size_t>(stock)];
  const double own = Normal(m_options.seed, static_cast<uint64_t>(stock), static_cast<uint64_t>(day), draw);
  if (s.leader < 0) return own;
  const double led = Normal(m_options.seed, static_cast<uint64_t>(s.leader), static_cast<uint64_t>(day), draw);
  return s.tracking * led + std::sqrt(1.0 - static_cast<double>(s.tracking) * s.tracking) * own;
}

// Three cases: the sum of two other indexes, a share of the leader's hands, or hands drawn for the
// stock itself. The recursion ends after one step, since the leaders and parts in the table draw
// their own.
float CSimMarket::MinuteVolume(int stock, int day, int minute) const {
  const SimStock& s = m_stocks[static_cast<size_t>(stock)];
  if (s.volumeParts[0] >= 0) {
    return MinuteVolume(s.volumeParts[0], day, minute) + MinuteVolume(s.volumeParts[1], day, minute);
  }
  if (s.volumeShare > 0 && s.leader >= 0) {
    const float whole = MinuteVolume(s.leader, day, minute);
    const float part = static_cast<float>(std::round(whole * static_cast<double>(s.volumeShare)));
    // The rest is a subtraction rather than a second rounded product, so that share and rest
    // always give back the whole. The hands are whole numbers small enough for a float to hold
    // exactly.
    return s.volumeRest ? whole - part : part;
  }
  // The first 30 and the last 30 minutes of the day trade half as much again. The draw then varies
  // the base volume between 0.5 and 1.5 times.
  const double busy = (minute < 30 || minute > 210) ? 1.5 : 1.0;
  return static_cast<float>(std::round(s.baseVolume * (0.5 + Uniform(m_options.seed, stock, day, 400 + minute)) * busy));
}

// One step of the walk, from the close before a day to that day's level. It depends on nothing but
// its arguments and the market's fixed data, so walks may start from a checkpoint or run in
// several threads and still agree. Without withOpen the open stays at the reference price.
CSimMarket::DayLevel CSimMarket::StepLevel(int stock, int day, float close, bool withOpen) const {
  const uint64_t seed = m_options.seed;
  float last = close;
  // An ex-rights day starts from the reference price the event leaves; the limits and the
  // walk follow from it, so the adjusted history has no jump there.
  SimExRights event;
  if (ExRightsOn(stock, day, event)) {
    // Dividend and bonus shares are stated per ten shares, hence the divisions by 10. A close of
    // 10.00 with 2.5 cash and 3 bonus shares gives (10 - 0.25) / 1.3 = 7.50. The floor of 0.01
    // keeps the price above zero.
    last = std::max(0.01f, Round2((last - event.cashDividend / 10.0) / (1 + event.bonusShares / 10.0)));
  }
  const double limit = LimitOf(stock, day);
  const double low = Round2(last * (1 - limit));
  const double high = Round2(last * (1 + limit));
  // A suspended day keeps this level: open and close equal the last close, so the next day
  // continues from an unchanged price.
  DayLevel level{last, last, last, IsSuspended(stock, day)};
  if (!level.suspended) {
    double change = 0;
    if (m_stocks[stock].index) {
      change = 0.012 * m_stocks[stock].swing * MoveNoise(stock, day, 3);
    } else {
      // One draw picks the kind of day: 1.5% close at the upper limit, 1.5% at the lower one, and
      // the others move by a normal amount with a deviation of 2%.
      const double pick = Uniform(seed, stock, day, 4);
      change = pick < 0.015 ? limit : pick < 0.03 ? -limit : 0.02 * Normal(seed, stock, day, 3);
      // Below 1.50 a fall is turned into a rise of the same size, so a long walk does not sink
      // towards zero.
      if (last < 1.5) change = std::fabs(change);
    }
    level.close = Round2(std::clamp(last * (1 + change), low, high));
    if (withOpen) {
      // The open has its own draw and a smaller deviation than the close, within the same limits.
      // Leaving it out does not affect the close, since the draws do not depend on one another.
      level.open = Round2(std::clamp(last * (1 + 0.006 * m_stocks[stock].swing * MoveNoise(stock, day, 5)), low, high));
    }
  }
  return level;
}

// For a caller that walks the days itself, passing each close on as the next closeBefore. The
// lastClose returned is the one after an ex-rights event and may differ from the closeBefore
// given.
CSimMarket::SimDayStep CSimMarket::StepDay(int stock, int day, float closeBefore) const {
  const DayLevel level = StepLevel(stock, day, closeBefore, false);
  return {level.lastClose, level.close};
}

// Finds the nearest known point at or before a day. With base price alone the walk starts at day
// 0; otherwise from is a checkpoint and close the close before it, so the caller steps from itself
// first.
void CSimMarket::LevelStart(int stock, int day, int& from, float& close) const {
  MarketCaches& caches = *m_caches;
  from = 0;
  close = m_stocks.at(stock).basePrice;
  std::lock_guard<std::mutex> lock(caches.mutex);
  const std::vector<float>& every = caches.every[stock];
  // For day 100 with five checkpoints kept, k is min(3, 5) = 3, so the walk starts at day 96 from
  // every[2]. Day 0 has no entry, as its previous close is the base price.
  const size_t k = std::min(static_cast<size_t>(day / kCheckpointDays), every.size());
  if (k > 0) {
    from = static_cast<int>(k) * kCheckpointDays;
    close = every[k - 1];
  }
  // The latest day walked to is taken if it lies nearer, but not if it is past the day asked for,
  // since the walk cannot run backwards.
  if (caches.levelDay[stock] >= from && caches.levelDay[stock] <= day) {
    from = caches.levelDay[stock];
    close = caches.levelClose[stock];
  }
}

// closeBefore is the close of day - 1, so a caller that has just stepped day d passes d + 1.
void CSimMarket::RememberLevel(int stock, int day, float closeBefore) const {
  MarketCaches& caches = *m_caches;
  std::lock_guard<std::mutex> lock(caches.mutex);
  if (caches.levelDay[stock] < day) {
    caches.levelDay[stock] = day;
    caches.levelClose[stock] = closeBefore;
  }
  std::vector<float>& every = caches.every[stock];
  // Checkpoints are appended strictly in turn, so that every[k - 1] belongs to day k * 32. With
  // two entries only day 96 is added; a repeat from another thread or a day further on is left
  // out.
  if (day % kCheckpointDays == 0 && static_cast<size_t>(day / kCheckpointDays) == every.size() + 1) {
    every.push_back(closeBefore);
  }
}

// Walks from the nearest checkpoint through the day asked for. The close before that day is
// remembered, so asking for the same day again usually costs a single step. Two threads may walk
// the same stretch at once; they reach the same values.
CSimMarket::DayLevel CSimMarket::Level(int stock, int day) const {
  int from = 0;
  float close = 0;
  LevelStart(stock, day, from, close);
  DayLevel level{close, close, close, false};
  for (int d = from; d <= day; ++d) {
    level = StepLevel(stock, d, close);
    close = level.close;
    // The close of day d is the previous close of day d + 1.
    if (d < day) RememberLevel(stock, d + 1, close);
  }
  return level;
}

// The closes as traded, not adjusted for ex-rights events, with a suspended day repeating the
// close before it. Days before 0 are dropped, and an unknown stock or a reversed range gives an
// empty list.
std::vector<float> CSimMarket::Closes(int stock, int firstDay, int lastDay) const {
  std::vector<float> closes;
  if (stock < 0 || stock >= static_cast<int>(m_stocks.size()) || lastDay < firstDay) return closes;
  firstDay = std::max(firstDay, 0);
  int from = 0;
  float close = 0;
  LevelStart(stock, firstDay, from, close);
  closes.reserve(static_cast<size_t>(lastDay - firstDay + 1));
  for (int d = from; d <= lastDay; ++d) {
    close = StepLevel(stock, d, close, false).close;
    if (d >= firstDay) closes.push_back(close);
    // Remembers only at the checkpoint days, which spares taking the lock for each step of a long
    // walk.
    if ((d + 1) % kCheckpointDays == 0) RememberLevel(stock, d + 1, close);
  }
  return closes;
}

// Gives the path from the cache, or makes and keeps it. The lock is released while the path is
// made, so two threads may make the same one and store equal results. The cache is keyed by day
// alone, so level has to be the full level of this stock on this day, open included.
void CSimMarket::Path(int stock, int day, const DayLevel& level, float* prices, float* volumes) const {
  MarketCaches& caches = *m_caches;
  {
    std::lock_guard<std::mutex> lock(caches.mutex);
    const PathCache& cache = caches.paths[stock];
    if (cache.day == day) {
      std::copy(cache.prices, cache.prices + kMinutesPerDay, prices);
      std::copy(cache.volumes, cache.volumes + kMinutesPerDay, volumes);
      return;
    }
  }
  MakePath(stock, day, level, prices, volumes);
  std::lock_guard<std::mutex> lock(caches.mutex);
  PathCache& cache = caches.paths[stock];
  cache.day = day;
  std::copy(prices, prices + kMinutesPerDay, cache.prices);
  std::copy(volumes, volumes + kMinutesPerDay, cache.volumes);
}

void CSimMarket::MakePath(int stock, int day, const DayLevel& level, float* prices, float* volumes) const {
  const SimStock& s = m_stocks[stock];
  if (level.suspended) {
    // A suspended day is a flat line at the last close without volume.
    std::fill(prices, prices + kMinutesPerDay, level.lastClose);
    std::fill(volumes, volumes + kMinutesPerDay, 0.0f);
    return;
  }
  const double limit = LimitOf(stock, day);
  const double low = Round2(level.lastClose * (1 - limit));
  const double high = Round2(level.lastClose * (1 + limit));
  // The deviation of one minute's step, 0.15% of the open, scaled down for indexes that hardly
  // move.
  const double sigma = 0.0015 * level.open * s.swing;
  double walk[kMinutesPerDay];
  walk[0] = 0;
  for (int m = 1; m < kMinutesPerDay; ++m) walk[m] = walk[m - 1] + sigma * MoveNoise(stock, day, 100 + m);
  const int last = kMinutesPerDay - 1;
  for (int m = 0; m < kMinutesPerDay; ++m) {
    const double t = static_cast<double>(m) / last;
    // Takes the walk's final drift out evenly over the day, so the noise is zero at both ends and
    // the path runs from open to close. If the walk ends at 0.30, half of it, 0.15, is taken off
    // at t = 0.5.
    const double bridge = walk[m] - t * walk[last];
    // The noise can push a minute past the day's price limit, so the price is held within the same
    // range that bounded the open and the close in StepLevel.
    prices[m] = Round2(std::clamp(level.open + (level.close - level.open) * t + bridge, low, high));
    volumes[m] = MinuteVolume(stock, day, m);
  }
  // BarOfPath takes open and close from these two entries, so they are set to the day's level
  // outright.
  prices[0] = level.open;
  prices[last] = level.close;
}

SimBar CSimMarket::BarOfPath(int stock, int64_t time, const float* prices, const float* volumes) const {
  // The sums run as Minutes() runs them (each minute's amount rounded to a float first),
  // so the bar is the one its minutes add up to.
  SimBar bar;
  bar.time = time;
  bar.open = prices[0];
  bar.close = prices[kMinutesPerDay - 1];
  bar.high = bar.low = bar.open;
  double volume = 0, amount = 0;
  for (int m = 0; m < kMinutesPerDay; ++m) {
    bar.high = std::max(bar.high, prices[m]);
    bar.low = std::min(bar.low, prices[m]);
    volume += volumes[m];
    amount += static_cast<float>(MinuteAmount(stock, volumes[m], prices[m]));
  }
  bar.volume = static_cast<float>(volume);
  bar.amount = static_cast<float>(amount);
  return bar;
}

float CSimMarket::LastClose(int stock, int day) const { return Level(stock, day).lastClose; }

// A suspended day gives a flat bar with zero volume here, while DayBars leaves such a day out.
SimBar CSimMarket::DayBar(int stock, int day) const {
  const DayLevel level = Level(stock, day);
  float prices[kMinutesPerDay];
  float volumes[kMinutesPerDay];
  Path(stock, day, level, prices, volumes);
  return BarOfPath(stock, DayTime(day), prices, volumes);
}

std::vector<SimBar> CSimMarket::DayBars(int stock, int firstDay, int lastDay) const {
  std::vector<SimBar> bars;
  firstDay = std::max(firstDay, 0);
  if (stock < 0 || stock >= static_cast<int>(m_stocks.size()) || lastDay < firstDay) return bars;
  // One walk over the days gives each day's level; each bar then comes from its day's path
  // alone, without the minutes' records or their local times, and the live day's cached
  // path is left alone. The paths are most of the work: a long stretch of them is shared
  // out among the machine's cores, as a quote server would serve a whole history.
  int from = 0;
  float close = 0;
  LevelStart(stock, firstDay, from, close);
  std::vector<std::pair<int, DayLevel>> days;
  days.reserve(static_cast<size_t>(lastDay - firstDay + 1));
  for (int d = from; d <= lastDay; ++d) {
    // The days walked through before firstDay need their close alone, so the open is drawn from
    // firstDay on.
    const DayLevel level = StepLevel(stock, d, close, d >= firstDay);
    close = level.close;
    if ((d + 1) % kCheckpointDays == 0 || d == lastDay) RememberLevel(stock, d + 1, close);
    // The result can hold fewer bars than the range has days, so a caller has to go by the bars'
    // times and not by their index.
    if (d >= firstDay && !level.suspended) days.emplace_back(d, level);
  }
  // Sized before the threads start: each writes to its own range of elements, so no lock is needed
  // and the bars stay in day order.
  bars.resize(days.size());
  const auto makeBars = [&](size_t begin, size_t end) {
    float prices[kMinutesPerDay];
    float volumes[kMinutesPerDay];
    for (size_t i = begin; i < end; ++i) {
      MakePath(stock, days[i].first, days[i].second, prices, volumes);
      bars[i] = BarOfPath(stock, DayTime(days[i].first), prices, volumes);
    }
  };
  constexpr size_t kDaysPerShare = 128;
  // At most one thread per core, at most eight, and one per 128 days or part of them: 300 days ask
  // for 3. hardware_concurrency may return 0 when the number is not known, hence the floor of 1.
  const size_t shares = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), size_t{8},
                                          (days.size() + kDaysPerShare - 1) / kDaysPerShare});
  if (shares <= 1) {
    makeBars(0, days.size());
    return bars;
  }
  std::vector<std::thread> helpers;
  // Rounded up so that the shares cover the whole list; the last one may be shorter or empty,
  // which is why the bounds below are held to the list's size.
  const size_t each = (days.size() + shares - 1) / shares;
  try {
    for (size_t k = 1; k < shares; ++k) {
      helpers.emplace_back(makeBars, std::min(days.size(), k * each), std::min(days.size(), (k + 1) * each));
    }
  } catch (const std::system_error&) {
    // No further thread: the shares not handed out are made here.
    makeBars(std::min(days.size(), (helpers.size() + 1) * each), days.size());
  }
  // The calling thread makes the first share itself. The helpers work on local variables of this
  // method, so they have to be joined before it returns.
  makeBars(0, std::min(days.size(), each));
  for (std::thread& helper : helpers) helper.join();
  return bars;
}

std::vector<SimBar> CSimMarket::Min5Bars(int stock, int day) const {
  std::vector<SimBar> bars;
  if (IsSuspended(stock, day)) return bars;
  std::vector<SimBar> minutes, totals;
  Minutes(stock, day, kMinutesPerDay - 1, minutes, totals);
  for (int j = 0; j < 48; ++j) {
    // The first bar covers minutes 0 to 5, six of them, because it takes in the opening minute;
    // the others cover five. Bar 1 is 6 to 10, bar 23 ends at minute 120 (11:30), bar 24 covers
    // 121 to 125 and bar 47 ends at 240 (15:00).
    const int first = j == 0 ? 0 : j < 24 ? 5 * j + 1 : 121 + 5 * (j - 24);
    const int last = j < 24 ? 5 * j + 5 : 125 + 5 * (j - 24);
    SimBar bar;
    bar.time = minutes[last].time;
    // A minute has a single price, so the bar opens with the price of its first minute, not with
    // the close of the bar before.
    bar.open = minutes[first].close;
    bar.high = bar.low = bar.open;
    for (int m = first; m <= last; ++m) {
      bar.high = std::max(bar.high, minutes[m].close);
      bar.low = std::min(bar.low, minutes[m].close);
      bar.volume += minutes[m].volume;
      bar.amount += minutes[m].amount;
    }
    bar.close = minutes[last].close;
    bars.push_back(bar);
  }
  return bars;
}

// Fills two lists of equal length: each minute by itself, and the same record with volume and
// amount summed from the opening. Both are cleared first. A suspended day still gives its minutes,
// at the last close with no volume.
void CSimMarket::Minutes(int stock, int day, int lastMinute, std::vector<SimBar>& minutes,
                         std::vector<SimBar>& totals) const {
  minutes.clear();
  totals.clear();
  lastMinute = std::clamp(lastMinute, 0, kMinutesPerDay - 1);
  const DayLevel level = Level(stock, day);
  float prices[kMinutesPerDay];
  float volumes[kMinutesPerDay];
  Path(stock, day, level, prices, volumes);
  // The running sums are doubles, and only the stored totals are rounded to float, so the rounding
  // does not build up over the day.
  double volume = 0, amount = 0;
  for (int m = 0; m <= lastMinute; ++m) {
    SimBar bar;
    bar.time = MinuteTime(day, m);
    bar.open = bar.high = bar.low = bar.close = prices[m];
    bar.volume = volumes[m];
    bar.amount = static_cast<float>(MinuteAmount(stock, volumes[m], prices[m]));
    volume += bar.volume;
    amount += bar.amount;
    minutes.push_back(bar);
    SimBar total = bar;
    total.volume = static_cast<float>(volume);
    total.amount = static_cast<float>(amount);
    totals.push_back(total);
  }
}

SimQuote CSimMarket::Quote(int stock, int day, int minute) const {
  minute = std::clamp(minute, 0, kMinutesPerDay - 1);
  const DayLevel level = Level(stock, day);
  float prices[kMinutesPerDay];
  float volumes[kMinutesPerDay];
  Path(stock, day, level, prices, volumes);
  SimQuote quote;
  quote.time = MinuteTime(day, minute);
  quote.lastClose = level.lastClose;
  quote.price = prices[minute];
  // A suspended stock's quote has time, last close and a price equal to it; open, high, low,
  // volumes and order book keep their defaults.
  if (level.suspended) {
    quote.suspended = true;
    return quote;
  }
  quote.open = level.open;
  // High and low cover the minutes up to the one asked for, so they widen during the day and do
  // not give away later prices.
  quote.high = quote.low = quote.open;
  double volume = 0, amount = 0;
  for (int m = 0; m <= minute; ++m) {
    quote.high = std::max(quote.high, prices[m]);
    quote.low = std::min(quote.low, prices[m]);
    volume += volumes[m];
    amount += MinuteAmount(stock, volumes[m], prices[m]);
  }
  quote.volume = static_cast<float>(volume);
  quote.amount = static_cast<float>(amount);
  if (m_stocks[stock].index) return quote;
  const double limit = LimitOf(stock, day);
  const float limitUp = Round2(level.lastClose * (1 + limit));
  const float limitDown = Round2(level.lastClose * (1 - limit));
  for (int k = 0; k < 5; ++k) {
    // Day and minute are joined into one number, day 250 and minute 45 becoming 250045, so the
    // order volumes change from minute to minute and repeat when the same minute is asked for
    // again.
    const uint64_t h = Hash(m_options.seed, stock, day * 1000 + minute, 600 + k);
    // At the lower limit there are no buy orders and, below, at the upper limit no sell orders, as
    // in a market locked at its limit. The five levels stand one cent apart.
    if (quote.price > limitDown) {
      quote.buyPrice[k] = Round2(quote.price - 0.01 * (k + 1));
      quote.buyVolume[k] = static_cast<float>(1 + h % 300);
    }
    if (quote.price < limitUp) {
      quote.sellPrice[k] = Round2(quote.price + 0.01 * (k + 1));
      // Buy and sell volumes use different bits of the same hash; both lie between 1 and 300
      // hands.
      quote.sellVolume[k] = static_cast<float>(1 + (h >> 20) % 300);
    }
  }
  return quote;
}

// The change in percent over the last five minutes: from 10.00 to 10.10 gives 1. In the first five
// minutes the comparison is with the opening minute, so minute 0 gives 0.
float CSimMarket::RiseSpeed(int stock, int day, int minute) const {
  minute = std::clamp(minute, 0, kMinutesPerDay - 1);
  const DayLevel level = Level(stock, day);
  float prices[kMinutesPerDay];
  float volumes[kMinutesPerDay];
  Path(stock, day, level, prices, volumes);
  const float reference = prices[std::max(0, minute - 5)];
  return reference > 0 ? (prices[minute] - reference) / reference * 100 : 0;
}

// The order in which stocks are reported: list order, except that an index taking a share of its
// leader's hands follows that leader directly. The list starts 1A0001, 1A0002, 1A0003, 000001,
// 399001. The leaders are not shares themselves, so no position is lost or repeated.
std::vector<int> CSimMarket::ReportOrder() const {
  const auto isShare = [this](int stock) {
    const SimStock& s = m_stocks[static_cast<size_t>(stock)];
    return s.volumeShare > 0 && s.leader >= 0;
  };
  std::vector<int> order;
  order.reserve(m_stocks.size());
  for (int stock = 0; stock < static_cast<int>(m_stocks.size()); ++stock) {
    if (isShare(stock)) continue;
    order.push_back(stock);
    if (!m_stocks[static_cast<size_t>(stock)].index) continue;
    for (int share = 0; share < static_cast<int>(m_stocks.size()); ++share) {
      if (isShare(share) && m_stocks[static_cast<size_t>(share)].leader == stock) order.push_back(share);
    }
  }
  return order;
}

// Stocks store a position in this list, and RegulatorIndustryOf has a table in the same order, so
// an entry added or moved here has to be matched there. The list's length also enters the draw of
// a stock's industry.
const std::vector<std::u16string>& CSimMarket::Industries() {
  static const std::vector<std::u16string> names = {
      u"银行", u"证券", u"保险", u"房地产", u"建筑", u"钢铁", u"煤炭", u"有色金属", u"化工", u"电力",
      u"医药", u"食品饮料", u"家电", u"汽车", u"机械", u"电子", u"计算机", u"通信", u"传媒", u"农业"};
  return names;
}

const std::vector<std::u16string>& CSimMarket::Concepts() {
  static const std::vector<std::u16string> names = {u"人工智能", u"新能源", u"芯片", u"5G", u"锂电池", u"光伏",
                                                    u"创新药", u"数字经济", u"国企改革", u"一带一路",
                                                    u"军工", u"消费电子"};
  return names;
}

const std::vector<std::u16string>& CSimMarket::RegulatorIndustries() {
  static const std::vector<std::u16string> names = {
      u"金融业", u"房地产业", u"建筑业", u"制造业", u"采矿业", u"电力、热力、燃气及水生产和供应业",
      u"信息传输、软件和信息技术服务业", u"文化、体育和娱乐业", u"农、林、牧、渔业"};
  return names;
}

int CSimMarket::RegulatorIndustryOf(int industry) {
  // By the positions of Industries().
  static const int categories[] = {0, 0, 0, 1, 2, 3, 4, 3, 3, 5, 3, 3, 3, 3, 3, 3, 6, 6, 7, 8};
  // Position 3, 房地产, gives 1, 房地产业. A number outside the list gives 3, 制造业.
  return industry >= 0 && industry < static_cast<int>(std::size(categories)) ? categories[industry] : 3;
}

// The history of a stock's share counts, oldest first, starting from the counts in Finance. Some
// changes lie after the session date, so that a caller also meets events still to come.
std::vector<SimCapitalChange> CSimMarket::CapitalChanges(int stock) const {
  std::vector<SimCapitalChange> changes;
  if (m_stocks.at(stock).index) return changes;
  // 7, 11 and 12 are kinds the store has no name for.
  static const int kinds[] = {2, 3, 4, 5, 6, 8, 9, 10, 13, 14, 7, 11, 12};
  const SimFinance finance = Finance(stock);
  const uint64_t seed = m_options.seed;
  // One change falls 20 to 219 days before the session day, the other 1 to 8 days after it.
  std::vector<int> days = {SessionDay() - 20 - static_cast<int>(Hash(seed, stock, 0, 710) % 200),
                           SessionDay() + 1 + static_cast<int>(Hash(seed, stock, 0, 711) % 8)};
  // Each seventh position also has a change on the session day itself, inserted between the two so
  // that the days stay in ascending order.
  if (stock % 7 == 0) days.insert(days.begin() + 1, SessionDay());
  float floatShares = finance.floatShares;
  float totalShares = finance.totalShares;
  for (size_t k = 0; k < days.size(); ++k) {
    SimCapitalChange change;
    change.time = DayTime(days[k]);
    // Steps of 3 through 13 kinds reach each of them in turn as the position grows, so even a
    // small market shows many kinds.
    change.kind = kinds[(static_cast<size_t>(stock) * 3 + k) % std::size(kinds)];
    change.floatBefore = floatShares;
    change.totalBefore = totalShares;
    // Shares that start to trade; a new issue also adds to the total.
    const float listed = std::round(static_cast<float>(totalShares * 0.05 * Uniform(seed, stock, days[k], 712)));
    const bool newShares = change.kind == 6 || change.kind == 8 || change.kind == 10;
    // Newly listed shares raise the float, but not above the total after the change.
    change.floatAfter = std::min(totalShares + (newShares ? listed : 0), floatShares + listed);
    change.totalAfter = totalShares + (newShares ? listed : 0);
    // The next change starts from what this one left, so the before and after counts link up along
    // the list.
    floatShares = change.floatAfter;
    totalShares = change.totalAfter;
    changes.push_back(change);
  }
  return changes;
}

// Events fall on days 120, 370, 620 and so on, the same for the whole market, and only before the
// session day. StepLevel prices the event into the walk and ExRights lists it, both from here, so
// the two agree. On false, event is left as it was.
bool CSimMarket::ExRightsOn(int stock, int day, SimExRights& event) const {
  constexpr int kFirst = 120, kEvery = 250;
  if (m_stocks.at(stock).index || day < kFirst || day >= SessionDay() || (day - kFirst) % kEvery != 0) return false;
  event.time = DayTime(day);
  event.cashDividend = Round2(3 * Uniform(m_options.seed, stock, day, 700));
  // About three events in ten also give 3 bonus shares for ten held.
  event.bonusShares = Uniform(m_options.seed, stock, day, 701) < 0.3 ? 3.0f : 0.0f;
  return true;
}

std::vector<SimExRights> CSimMarket::ExRights(int stock) const {
  std::vector<SimExRights> events;
  SimExRights event;
  for (int day = 0; day < SessionDay(); ++day) {
    if (ExRightsOn(stock, day, event)) events.push_back(event);
  }
  return events;
}

// Drawn without a day, so the figures are the same on each call and CapitalChanges can build on
// them. An index gets the default record.
SimFinance CSimMarket::Finance(int stock) const {
  SimFinance finance;
  if (m_stocks.at(stock).index) return finance;
  const uint64_t seed = m_options.seed;
  finance.totalShares = static_cast<float>(std::round(10000 + 990000 * Uniform(seed, stock, 0, 800)));
  // Between 40% and 100% of the total, so the float does not exceed it.
  finance.floatShares = static_cast<float>(std::round(finance.totalShares * (0.4 + 0.6 * Uniform(seed, stock, 0, 801))));
  // Ranges from -0.20 to 1.30, so some companies show a loss.
  finance.earningsPerShare = Round2(-0.2 + 1.5 * Uniform(seed, stock, 0, 802));
  finance.netAssetsPerShare = Round2(1 + 9 * Uniform(seed, stock, 0, 803));
  return finance;
}

// The two values are stored one after the other, not as a pair: a thread reading in between can
// see the new rate with the old limit.
void CSimMarket::SetRate(double roundsPerSecond, int64_t maxRounds) {
  m_roundsPerSecond.store(roundsPerSecond);
  m_maxRounds.store(maxRounds);
}

// Round 0 is the first minute of the session day, and each kMinutesPerDay rounds lead to the next
// trading day. A negative round counts as round 0, here and in RoundMinute.
int CSimMarket::RoundDay(int64_t round) const {
  return SessionDay() + static_cast<int>(std::max<int64_t>(round, 0) / kMinutesPerDay);
}

int CSimMarket::RoundMinute(int64_t round) const {
  return static_cast<int>(std::max<int64_t>(round, 0) % kMinutesPerDay);
}

// The counterpart of RoundDay and RoundMinute: the last round whose minute has been reached at a
// given time. The result is -1 for a time before the session's first minute or one that cannot be
// taken apart.
int64_t CSimMarket::RoundAt(int64_t time) const {
  int year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0, second = 0;
  if (!CAdvDateTime(time).GetParts(year, month, dayOfMonth, hour, minute, second)) return -1;
  const int64_t dayNumber = DaysFromCivil(year, month, dayOfMonth);
  // The trading day of that date; a weekend date numbers as the Monday after it.
  int64_t day = BusinessIndex(dayNumber) - BusinessIndex(m_sessionDayNumber) + m_options.historyDays;
  const bool weekend = DayNumberOfBusiness(BusinessIndex(dayNumber)) != dayNumber;
  const int64_t seconds = hour * 3600 + minute * 60 + second;
  int64_t lastMinute = 0;  // of that day: the last one reported by `time`
  // Before 9:30 the last report is the close of the trading day before. A weekend date was
  // numbered as the following Monday, so the same step back leads to the Friday.
  if (weekend || seconds < (9 * 60 + 30) * 60) {
    --day;  // the close of the trading day before
    lastMinute = kMinutesPerDay - 1;
  } else if (seconds <= (11 * 60 + 30) * 60) {
    // During the lunch break, up to 13:01, the last minute stays 120. In the afternoon 14:00 gives
    // 120 + 60 = 180, and times after the close are held at the day's last minute.
    lastMinute = (seconds - (9 * 60 + 30) * 60) / 60;
  } else if (seconds < (13 * 60 + 1) * 60) {
    lastMinute = 120;
  } else {
    lastMinute = std::min<int64_t>(120 + (seconds - 13 * 3600) / 60, kMinutesPerDay - 1);
  }
  const int64_t round = (day - SessionDay()) * kMinutesPerDay + lastMinute;
  return std::max<int64_t>(round, -1);
}

// Moves the round counter forward to a given time and not back. A time more than kMaxResumeDays
// ahead is ignored altogether rather than cut to the limit.
void CSimMarket::ResumeAfter(int64_t time) {
  const int64_t round = RoundAt(time);
  if (round > static_cast<int64_t>(kMaxResumeDays) * kMinutesPerDay) return;
  int64_t current = m_round.load();
  // A failed exchange loads the present value into current, so the loop ends as soon as another
  // thread has moved the counter this far or further.
  while (round > current && !m_round.compare_exchange_weak(current, round)) {
  }
}

RT_REPORT_RECORD CSimMarket::ReportRecord(int stock, int day, int minute) const {
  const SimStock& s = Stocks()[static_cast<size_t>(stock)];
  const SimQuote quote = Quote(stock, day, minute);
  // Code and name fit their fields with room for the terminating NUL.
  const auto copyText = [](char* field, size_t width, const std::string& text) {
    // Copies no terminator of its own: the record starts zeroed and at most width - 1 bytes are
    // written, so the byte after the text is 0. Longer text is cut.
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
  };
  RT_REPORT_RECORD record{};
  record.wSize = sizeof(RT_REPORT_RECORD);
  record.tTime = static_cast<int32_t>(quote.time);
  std::memcpy(record.szMarket, s.market, 2);
  copyText(record.szCode, sizeof(record.szCode), s.code);
  copyText(record.szName, sizeof(record.szName), NameGbk(stock, day));
  record.fLastClose = quote.lastClose;
  record.fOpen = quote.open;
  record.fHigh = quote.high;
  record.fLow = quote.low;
  record.fNewPrice = quote.price;
  record.fVolume = quote.volume;
  record.fAmount = quote.amount;
  // The record keeps the first three price levels in arrays and the fourth and fifth in fields of
  // their own, hence the separate assignments below.
  for (int k = 0; k < 3; ++k) {
    record.fBuyPrice[k] = quote.buyPrice[k];
    record.fBuyVolume[k] = quote.buyVolume[k];
    record.fSellPrice[k] = quote.sellPrice[k];
    record.fSellVolume[k] = quote.sellVolume[k];
  }
  record.fBuyPrice4 = quote.buyPrice[3];
  record.fBuyVolume4 = quote.buyVolume[3];
  record.fSellPrice4 = quote.sellPrice[3];
  record.fSellVolume4 = quote.sellVolume[3];
  record.fBuyPrice5 = quote.buyPrice[4];
  record.fBuyVolume5 = quote.buyVolume[4];
  record.fSellPrice5 = quote.sellPrice[4];
  record.fSellVolume5 = quote.sellVolume[4];
  return record;
}

}  // namespace simmarket
