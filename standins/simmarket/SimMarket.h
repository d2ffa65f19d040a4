// The simulated market that both stand-ins for the makers' libraries serve: about 5,000
// stocks of Shanghai and Shenzhen with 26 well-known indexes and the exchanges' B shares, ten years of day bars, the
// recent 5-minute bars, the minutes of the running session, order books, former names,
// industries, concepts, ex-rights events and finance records.
//
// Everything is a function of the seed: the same seed gives the same stocks, the same
// history and the same live rounds, so a test can state exact values. The market is one
// process-wide object in a shared library, so the quote-server stand-in and the RT driver
// stand-in see the same session clock.
//
// The session clock counts rounds: round k is minute k % 241 of trading day
// SessionDay() + k / 241, so the live session runs into a new day after its last minute.
// Minute 0 is 9:30, minute 120 is 11:30, minute 121 is 13:01 and minute 240 is 15:00.
//
// Threading: configure before first use; every other call may come from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/RtRecords.h"
#include "simmarket_export.h"

namespace simmarket {

struct MarketCaches;

struct SimOptions {
  uint64_t seed = 1;
  int stockCount = 5000;   // stocks besides the indexes
  int sessionDate = 0;     // yyyymmdd of the first session day; 0: today (local)
  double roundsPerSecond = 2;  // live rounds the RT driver pushes; 0: none
  int64_t maxRounds = -1;      // rounds pushed before the feed pauses; -1: no limit
  int historyDays = 2500;      // trading days of history before the first session day
};

// One listed security.
struct SimStock {
  char market[2] = {'S', 'H'};
  std::string code;         // six digits
  bool index = false;
  bool bShare = false;      // a B share (Shanghai 900xxx, Shenzhen 200xxx)
  float basePrice = 10;     // previous close of history day 0
  float baseVolume = 100;   // hands per minute on average
  int industry = 0;         // into Industries()
  std::vector<int> concepts;  // into Concepts()
  int renameDay = -1;       // trading day from which the current name applies; -1: never renamed
  // An index that follows another (-1: none) by the share `tracking` of its moves; `swing`
  // scales the size of its moves.
  int leader = -1;
  float tracking = 0;
  float swing = 1;
  // An index whose members are part of the leader's: its minute volume is the share
  // `volumeShare` of the leader's, or with `volumeRest` the rest after that share, so the
  // A- and B-share indexes trade exactly what the composite does. 0: its own volume.
  float volumeShare = 0;
  bool volumeRest = false;
  // A composite of two other indexes (its A- and B-share indexes), -1: none: its minute
  // volume is the sum of theirs, so it trades what its members do.
  std::array<int, 2> volumeParts = {-1, -1};
};

// One bar or minute: prices in yuan, volume in hands, amount in yuan.
struct SimBar {
  int64_t time = 0;  // seconds since 1970 UTC
  float open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
};

// One quote as a report carries it, at a minute of a trading day.
struct SimQuote {
  int64_t time = 0;
  float lastClose = 0, open = 0, high = 0, low = 0, price = 0, volume = 0, amount = 0;
  std::array<float, 5> buyPrice{}, buyVolume{}, sellPrice{}, sellVolume{};
  bool suspended = false;
};

struct SimExRights {
  int64_t time = 0;       // local midnight of the ex-date
  float bonusShares = 0;  // per 10 shares
  float cashDividend = 0; // yuan per 10 shares
};

// A change of a stock's share capital (never applied to prices): the kind as the ex-rights
// store numbers it (2 and up), float and total shares before and after, in 10,000 shares.
struct SimCapitalChange {
  int64_t time = 0;  // local midnight of the day it takes effect
  int kind = 0;
  float floatBefore = 0, totalBefore = 0, floatAfter = 0, totalAfter = 0;
};

struct SimFinance {
  float totalShares = 0;       // 10,000 shares
  float floatShares = 0;       // 10,000 shares
  float earningsPerShare = 0;  // yuan
  float netAssetsPerShare = 0; // yuan
};

class SIMMARKET_EXPORT CSimMarket {
 public:
  static constexpr int kMinutesPerDay = 241;
  static constexpr int kMaxStocks = 6000;
  // The indexes: two before the stocks (positions 0 and 1), the rest after them.
  static constexpr int kIndexCount = 26;
  // Faster than this the feed would only queue rounds the receiver cannot take.
  static constexpr double kMaxRoundsPerSecond = 1000;

  // The B shares of each exchange, listed after the later indexes: one per 100 stocks,
  // at least 2 and at most 40 (none without stocks).
  static int BShareCount(int stockCount);

  // Sets the options of the process's market; false once the market has been used.
  static bool Configure(const SimOptions& options);
  // The options from the environment: VANTORA_SIM_SEED, VANTORA_SIM_STOCKS (0 to
  // kMaxStocks), VANTORA_SIM_DATE (a calendar date yyyymmdd from 1971 on, or 0 for today),
  // VANTORA_SIM_RATE (rounds per second, capped at kMaxRoundsPerSecond), VANTORA_SIM_ROUNDS
  // (-1 for no limit). A setting that is not a number in its range keeps its default.
  static SimOptions OptionsFromEnvironment();
  // The process's market, built on first use from Configure's options or else the
  // environment's.
  static CSimMarket& Get();

  explicit CSimMarket(const SimOptions& options);
  ~CSimMarket();
  CSimMarket(const CSimMarket&) = delete;
  CSimMarket& operator=(const CSimMarket&) = delete;

  const SimOptions& Options() const { return m_options; }
  const std::vector<SimStock>& Stocks() const { return m_stocks; }
  // The stock of a system stock id (code and market letters), or -1.
  int FindStock(int32_t stockId) const;
  int FindStock(const char market[2], const std::string& code) const;
  // The security of a bare code, for peers whose requests carry no market letters: the
  // exchange its numbering points to first (Shenzhen's codes begin with 0, 2 or 3), then the
  // other. Shanghai's 000xxx index codes share their digits with Shenzhen stocks, so a
  // bare 000009 is the Shenzhen stock wherever one is listed. With `skipIndexes`, only stocks.
  int FindBareCode(const std::string& code, bool skipIndexes) const;
  // The system stock id of a stock (600000SH).
  int32_t StockId(int stock) const;
  // The name on a trading day, in GBK and in UTF-16; the former name before renameDay.
  std::string NameGbk(int stock, int day) const;
  std::u16string Name(int stock, int day) const;
  std::u16string FormerName(int stock) const;  // empty when never renamed
  bool IsSpecialTreatment(int stock, int day) const;

  // Trading days: 0 is the first history day, SessionDay() the first session day.
  int SessionDay() const { return m_options.historyDays; }
  int64_t DayTime(int day) const;          // local midnight
  int64_t MinuteTime(int day, int minute) const;  // local time of a minute

  // Day-level values of a day: previous close, open, close; suspended days repeat the
  // previous close and trade nothing.
  bool IsSuspended(int stock, int day) const;
  float LastClose(int stock, int day) const;
  // The whole day bar from the day's minutes.
  SimBar DayBar(int stock, int day) const;
  // The closes of the days [firstDay, lastDay] in one walk (a suspended day repeats the
  // day before's), as the day bars have them.
  std::vector<float> Closes(int stock, int firstDay, int lastDay) const;
  // One day of a stock's walk, for a caller that keeps its own place in it: from the close
  // of the day before (before day 0, the stock's basePrice) the day's previous close (on
  // an ex-rights day the reference price the event leaves) and its close. Walking this way
  // from day 0 gives what LastClose and Closes give.
  struct SimDayStep {
    float lastClose = 0;
    float close = 0;
  };
  SimDayStep StepDay(int stock, int day, float closeBefore) const;
  // Day bars of the days [firstDay, lastDay], suspended days left out.
  std::vector<SimBar> DayBars(int stock, int firstDay, int lastDay) const;
  // The 48 five-minute bars of a day (none for a suspended day).
  std::vector<SimBar> Min5Bars(int stock, int day) const;
  // Minute bars 0..lastMinute of a day, with running volume and amount in SimBar::volume
  // and ::amount of the returned totals vector.
  void Minutes(int stock, int day, int lastMinute, std::vector<SimBar>& minutes, std::vector<SimBar>& totals) const;
  // The quote after a minute of a day.
  SimQuote Quote(int stock, int day, int minute) const;
  // That quote as the RT driver reports it: one record of an RT_DATA_REPORT block.
  RT_REPORT_RECORD ReportRecord(int stock, int day, int minute) const;
  // The rise speed %: the change of the last five minutes.
  float RiseSpeed(int stock, int day, int minute) const;

  // The order in which a feed reports the securities each round: market order, except
  // that an index whose hands are a share of another index's comes right after that one,
  // so that a reader who sums a composite from its halves finds them in its packet.
  std::vector<int> ReportOrder() const;

  // Reference data.
  static const std::vector<std::u16string>& Industries();
  static const std::vector<std::u16string>& Concepts();
  // The regulator's industry categories, and the category of an industry of Industries().
  static const std::vector<std::u16string>& RegulatorIndustries();
  static int RegulatorIndustryOf(int industry);
  // The ex-rights events of history days (every 250 days from day 120, indexes none).
  // On an event's day the previous close is the ex-rights reference price,
  // (close - cash / 10) / (1 + bonus / 10), so the walk goes on from there.
  std::vector<SimExRights> ExRights(int stock) const;
  bool ExRightsOn(int stock, int day, SimExRights& event) const;
  // The share-capital changes of a stock (indexes none), by date: one in the year before
  // the session's first day, one a few days after it, and for every seventh stock one on
  // that day. Over the stocks every kind the ex-rights store names turns up, and a few
  // kinds it does not name.
  std::vector<SimCapitalChange> CapitalChanges(int stock) const;
  SimFinance Finance(int stock) const;

  // The rate of the live rounds, read by the RT driver when its feed starts.
  void SetRate(double roundsPerSecond, int64_t maxRounds);
  double RoundsPerSecond() const { return m_roundsPerSecond.load(); }
  int64_t MaxRounds() const { return m_maxRounds.load(); }

  // The live session clock, advanced by the RT driver; Round() is -1 before the first.
  int64_t Round() const { return m_round.load(); }
  void SetRound(int64_t round) { m_round.store(round); }
  // Day and minute of a round (rounds below 0 count as round 0).
  int RoundDay(int64_t round) const;
  int RoundMinute(int64_t round) const;
  // The round that has reported a local time (seconds since 1970): the one of the last
  // minute at or before it. A time in the midday break or after the close counts as the
  // minute before it, one before the opening or on a weekend as the close of the trading
  // day before; -1 for a time before the first session day's opening.
  int64_t RoundAt(int64_t time) const;
  // A feed started again over the quotes of an earlier run goes on after them, as a real
  // market's feed only moves forward: the clock moves on to RoundAt(time), so the next
  // round reports the minute after `time` (after a day's close, the next day's opening).
  // The clock never moves back, and a time more than kMaxResumeDays trading days after the
  // first session day (another market's quotes) leaves it.
  static constexpr int kMaxResumeDays = 10000;
  void ResumeAfter(int64_t time);

 private:
  struct DayLevel {
    float lastClose, open, close;
    bool suspended;
  };
  DayLevel Level(int stock, int day) const;
  // One day's level from the day before's close; without `withOpen` the open is left at
  // the previous close (a walk that wants closes only is twice as fast).
  DayLevel StepLevel(int stock, int day, float close, bool withOpen = true) const;
  // Where a walk to `day` may start: a cached day at or before it, or day 0.
  void LevelStart(int stock, int day, int& from, float& close) const;
  // Keeps `closeBefore`, the previous close of `day`, as a place a later walk may start.
  void RememberLevel(int stock, int day, float closeBefore) const;
  // The day's minute prices and volumes: Path through the stock's cache of its last day,
  // MakePath without it.
  void Path(int stock, int day, const DayLevel& level, float* prices, float* volumes) const;
  void MakePath(int stock, int day, const DayLevel& level, float* prices, float* volumes) const;
  // The day bar those minutes make, stamped `time`.
  SimBar BarOfPath(int stock, int64_t time, const float* prices, const float* volumes) const;
  double LimitOf(int stock, int day) const;
  // A standard normal draw of a move of a day (a stock's or index's own); for an index that
  // follows another, mixed with the leader's draw of the same day.
  double MoveNoise(int stock, int day, uint64_t draw) const;
  // The hands of a minute of a trading day, suspension aside.
  float MinuteVolume(int stock, int day, int minute) const;
  // The amount in yuan of a minute's volume in hands at a price.
  double MinuteAmount(int stock, float volume, float price) const;
  int32_t DayNumber(int day) const;  // days since 1970-01-01

  SimOptions m_options;
  std::vector<SimStock> m_stocks;
  std::vector<int32_t> m_stockIds;
  std::vector<int> m_byId;  // stock positions ordered by id (for lookup)
  int32_t m_sessionDayNumber = 0;
  std::atomic<int64_t> m_round{-1};
  std::atomic<double> m_roundsPerSecond{0};
  std::atomic<int64_t> m_maxRounds{-1};
  std::unique_ptr<MarketCaches> m_caches;  // walk checkpoints and intraday paths
};

}  // namespace simmarket
