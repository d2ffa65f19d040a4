// The account server's data replies, built from the simulated market: the bodies of the
// money-flow history (type 33) and the day's flow so far (36), the main-force control
// (38), the stock-report summary (39), the popularity top lists (256) and the remote pick
// (0xA010), little-endian, texts in GBK inside their fixed fields.
//
// Money flow: a day's amount is split over super-large, large, medium and small orders by
// fixed shares, and each class gets a net flow from the seed, the stock and the day; the
// four nets add up to zero and the main force is super-large plus large. A history day's
// nets are in yuan; the day so far's nets and class flows in 10,000 yuan.
//
// Threading: any thread; the market is only read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "accountsim_export.h"
#include "standins/simmarket/SimMarket.h"

namespace accountsim {

// Reply types of the account server.
enum ReplyType : uint16_t {
  kReplyLoginOk = 0,
  kReplyLoginFailed = 1,
  kReplyMarquee = 2,
  kReplyPopup = 3,
  kReplyPasswordChanged = 4,
  kReplyPasswordChangeFailed = 5,
  kReplyZjlxHistory = 33,
  kReplyZjlxRealtime = 36,
  kReplyZlkpd = 38,
  kReplyGgyb = 39,
  kReplyHumanTop10 = 256,
  kReplyLgxg = 0xA010,
};

// What the bodies do wrong when a fault asks for it.
struct BodyFaults {
  bool unterminatedTexts = false;  // every text fills its field, no terminating zero
  int32_t extraCount = 0;          // added to the entry counts of types 33 and 0xA010
};

// One day's (or the day so far's) money flow of a stock, in yuan.
struct FlowSplit {
  double amount = 0;
  double net[4] = {};    // super-large, large, medium, small
  double gross[4] = {};  // what each class traded, both ways
  double Main() const { return net[0] + net[1]; }
  double Inflow(int k) const { return (gross[k] + net[k]) / 2; }
  double Outflow(int k) const { return -(gross[k] - net[k]) / 2; }  // negative
};

ACCOUNTSIM_EXPORT FlowSplit SplitFlow(const simmarket::CSimMarket& market, int stock, int day, int minute, double amount);

// The market's "now": the live round's day and minute (the first session minute before
// the feed starts).
ACCOUNTSIM_EXPORT void MarketNow(const simmarket::CSimMarket& market, int& day, int& minute);
// The stock of a six-character code (no market letters), or -1.
ACCOUNTSIM_EXPORT int FindCode(const simmarket::CSimMarket& market, const std::string& code);

// The bodies for the stock of a code; empty when the market has no such stock.
ACCOUNTSIM_EXPORT std::vector<uint8_t> ZjlxHistoryBody(const simmarket::CSimMarket& market, const std::string& code,
                                     const BodyFaults& faults);
ACCOUNTSIM_EXPORT std::vector<uint8_t> ZjlxRealtimeBody(const simmarket::CSimMarket& market, const std::string& code,
                                      const BodyFaults& faults);
ACCOUNTSIM_EXPORT std::vector<uint8_t> ZlkpdBody(const simmarket::CSimMarket& market, const std::string& code, const BodyFaults& faults);
ACCOUNTSIM_EXPORT std::vector<uint8_t> GgybBody(const simmarket::CSimMarket& market, const std::string& code, const BodyFaults& faults);
ACCOUNTSIM_EXPORT std::vector<uint8_t> HumanTop10Body(const simmarket::CSimMarket& market, const BodyFaults& faults);
ACCOUNTSIM_EXPORT std::vector<uint8_t> LgxgBody(const simmarket::CSimMarket& market, const BodyFaults& faults);

// The number of history days type 33 sends for a stock: 20 to 60.
ACCOUNTSIM_EXPORT int ZjlxHistoryDays(const simmarket::CSimMarket& market, int stock);
// The popularity change of a stock on a day, in percent (a stock's popularity moves
// between about -40% and +40%).
ACCOUNTSIM_EXPORT float PopularityChange(const simmarket::CSimMarket& market, int stock, int day);

}  // namespace accountsim
