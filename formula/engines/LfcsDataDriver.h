// CLfcsDataDriver: the client of the remote trade-model service, which keeps a pool of
// stocks and the dates on which its model signalled buying or selling them. The chart's
// trade-model cache asks it for the trade points of one stock; the trade-model search
// dialog asks for the pool's signals of the last days. Every request is a plain HTTP GET
// of "/clientsender?..." preceded by a handshake request, and every reply is UTF-8 text
// read record by record with a regular expression.
//
// A request that fails in any way (no service configured, resolution, connection, a
// time-out, a status other than 200, a body that is too long or malformed) yields no
// records; nothing is thrown. The service's host, port and pool identifier are the setting
// of LfcsServiceSetting.h.
//
// The setting may name the simulated service ("sim"): requests then go to the loopback
// port the terminal gave SetSimulatedServicePort, and fail while none is set.
//
// Threading: every call is synchronous on the caller's thread. The stock pool is shared
// by all threads behind a reader-writer lock: the members take it themselves; a caller
// that reads LfcsStockPool directly holds PoolReadLock() while it does.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/XString.h"
#include "formula/engines/LfcsServiceSetting.h"
#include "reckoner_export.h"

class CLfcsHttpSession;

// One signal of the model for one stock.
struct RECKONER_EXPORT tag_TRADEPOINT_STRUCT {
  CAdvDateTime _Time;  // local midnight of the signal's date
  bool _IsBuy = true;  // false: a sell signal

  bool operator==(const tag_TRADEPOINT_STRUCT&) const = default;
};

class RECKONER_EXPORT CLfcsDataDriver {
 public:
  // Runs InitHttpSession.
  CLfcsDataDriver();
  ~CLfcsDataDriver() = default;
  CLfcsDataDriver(const CLfcsDataDriver&) = default;
  CLfcsDataDriver& operator=(const CLfcsDataDriver&) = default;

  // Creates the session when needed and sets its receive time-out to 5000 ms.
  static void InitHttpSession();
  // Asks the service for its pool and adds the pool's stock ids to LfcsStockPool (which
  // never shrinks). Shows "连接岭峰测算股票池失败！" when the pool is still empty afterwards.
  static void Update_StockPoolAll();
  // Whether the stock is in the pool; an empty pool is asked for first.
  static bool IsExistInPool(int stockId);
  // The trade points of one stock, in the service's order. An eight-character code (with
  // its market letters) is cut to its six digits; a code that is not six ASCII digits
  // then is not sent, and gives none.
  static std::vector<tag_TRADEPOINT_STRUCT> Update_StockTradePoint(CXStringT code);
  // The pool stocks' signals since `days` days back (never before 1975-01-01), as (stock
  // id, buy) in the service's order; a stock may appear several times. A worker's search
  // gives `cancel`: once set, the request ends early with no signals.
  static std::vector<std::pair<int, bool>> Update_StockPoolTradePointRange(int days,
                                                                           const std::atomic<bool>* cancel = nullptr);

  // The service's setting: read from its file on first use, defaults when the file is
  // missing or damaged.
  static tag_LFCS_SERVICE_SETTING_STRUCT GetServiceSetting();
  // Saves the setting to its file and, when that worked, uses it from the next request on.
  static bool SetServiceSetting(const tag_LFCS_SERVICE_SETTING_STRUCT& setting);
  // The loopback port of the simulated service that the terminal started (0: none runs);
  // a setting that names "sim" goes there.
  static void SetSimulatedServicePort(uint16_t port);
  static uint16_t GetSimulatedServicePort();

  // Holds the pool's lock shared, for reading LfcsStockPool directly.
  static std::shared_lock<std::shared_mutex> PoolReadLock();

 private:
  static CLfcsHttpSession& GetHttpSession();
  // The handshake that precedes every request; false when it failed.
  static bool ConnectLfcsHttpServer(const tag_LFCS_SERVICE_SETTING_STRUCT& setting,
                                    const std::atomic<bool>* cancel = nullptr);
  // One request: the handshake, then the query; the reply text, empty on any failure.
  static CXStringT AskHttp(const CXStringT& query, const std::atomic<bool>* cancel = nullptr);
  // The reply body as text (empty for no body).
  static CXStringT ReadHttp(const std::string* body);
  // Zero-terminated UTF-8 to UTF-16; a null text gives an empty one.
  static void UTF8_To_Unicode(const char* text, CXStringT& out);
  static CXStringT AskHttp_StockPoolAll();
  static CXStringT AskHttp_StockPoolTradePointRange(int days, const std::atomic<bool>* cancel = nullptr);
  static CXStringT AskHttp_StockPoolTradePointRange(int days, bool buy);
  static CXStringT AskHttp_StockTradePoint(const CXStringT& code);
  static CAdvDateTime DateStrToTime(const CXStringT& text);
  static int GetStockID(CXStringT code);

  static std::set<int> LfcsStockPool;
  static std::shared_mutex s_poolLock;

  // The trade-model cache reads the pool directly.
  friend class CCache_Lfcs_Trade;
  friend struct LfcsDriverTestAccess;
};

// The one client object of the process.
RECKONER_EXPORT CLfcsDataDriver& GetLfcsDataDriver();
