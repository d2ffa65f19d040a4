// Quotewire stand-in: the makers' quote-server socket library, answering from the
// simulated market of this process (standins/simmarket) instead of a server.
// Every call is a blocking static request that fills its last argument and returns true
// on success; a stock the market does not list fails. The simulated clock is the RT
// driver's session round (CSimMarket::Round).
//
// Threading: any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/NewsKey.h"
#include "common/XString.h"
#include "quotewire_export.h"
#include "store/kline/KLineRecord.h"
#include "store/classify/StockClassify.h"
#include "store/f10/F10Record.h"
#include "store/mainforce/ZljkMemoryDb.h"
#include "store/news/NEWSMemoryDb.h"
#include "store/realtime/RealtimeRecord.h"

// The stocks a ranking is taken from.
enum DUV_SORT_FROM_RANGE_TYPE : int32_t {
  DUV_SORT_FROM_SH_A = 0,
  DUV_SORT_FROM_SH_B = 1,
  DUV_SORT_FROM_SZ_A = 2,
  DUV_SORT_FROM_SZ_B = 3,
};

// What a ranking is sorted by; only the rise speed is served.
enum DUV_SORT_BY_TYPE : int32_t {
  DUV_SORT_BY_ZHANGSU = 46,
};

class QUOTEWIRE_EXPORT CTDXSocket {
 public:
  using BaseVector = tag_KLINE_STRUCT::BaseVector;

  // Day bars from `start` (local time) to the last day before the session's current day.
  static bool AskDay(int stockId, CAdvDateTime start, BaseVector& bars);
  // The 5-minute bars of the five trading days before the session's current day.
  static bool AskMin5(int stockId, BaseVector& bars);
  // The stock's quote with its order book at the current session minute.
  static bool AskWeiTuoPan(int stockId, tag_REALTIME_STRUCT& record);
  // Main-force events of the current session minute: the stocks at their price limit.
  static bool AskZljk(std::vector<tag_DUV_ZLJK_STRUCT>& records);
  // Quotes of the range sorted by rise speed (largest first when `descending`), rows
  // [start, start + count).
  static bool AskSortRealtime(DUV_SORT_FROM_RANGE_TYPE range, DUV_SORT_BY_TYPE by, bool descending, int start,
                              int count, std::vector<tag_REALTIME_STRUCT>& rows);
  // Three titles per request pair, the same for every call on one session day.
  static bool AskNewsTitle(int category, int title, std::vector<tag_DUV_NEWS_STRUCT>& items);
  static bool AskNewsContent(const tag_DUV_NEWS_SEARCH_KEY_STRUCT& key, CXStringT& text);
  // The call-auction bar (9:25) of the current session day, with an empty extension.
  static bool AskJHJJ(int stockId, tag_KLINE_STRUCT& kline);
  // The start-up's set-up from the settings text. The stand-in serves one market, so the
  // text only chooses nothing; it is kept for tests.
  static void SetupDUVServerFromInternet(const CXStringT& settings);
  static CXStringT SetupText();
  static bool ChoiceAndConnectToServer();
  static bool ChoiceAndConnectTo_NEWS_Server();
  // The reference downloads of the start-up: each puts its data set into its store of
  // Datavault before it returns. Stock list: every stock with its name and previous close
  // of the session's current day; former names: a renamed stock's name before its rename;
  // ex-rights: every stock's events; finance: every stock's figures.
  static bool AskStockMarket();
  static bool AskDownloadStockNameHistory();
  static bool DownloadQX();
  static bool DownloadFinance();
  // The board tree an installation comes with, for a program folder that has none: under
  // "系统模板" the roots "行业", "概念" and "证监会行业", a board for each industry, concept and
  // regulator's category, and each listed stock in its industry, its concepts and the
  // category of its industry. Records as the classification file
  // holds them (ids from 50, directories first); nothing goes into a store.
  static bool AskStockClassify(std::vector<tag_STOCKCLASSIFY_STRUCT>& records);
  // The system stock-type tree an installation comes with, for a program folder that has
  // none: the top-level "上海证券" and "深圳证券", under each a directory per stock type of
  // that market, named by the type's text and holding that type, in groups parted by
  // separators. Records as the classification file holds them (ids from 50, directories
  // first); nothing goes into a store.
  static bool AskSystemClassify(std::vector<tag_STOCKCLASSIFY_STRUCT>& records);
  // The company information of a listed stock as the server sends it: the stock id and its
  // sixteen texts (simmarket/SimF10.h) in a byte archive, LZMA-packed, stamped with the
  // session's first day. False for an index or a stock the market does not list.
  static bool AskF10(int stockId, TAG_F10_STRUCT& record);
  // The last trading day: the day of the session clock at 00:00 local time (no request
  // goes to the server). Before the first round it is the first session day.
  static CAdvDateTime GetLastTradeTime();
  // Ends the connection; the next request connects again.
  static void DisConnect();
  // Requests made since the process started (for tests).
  static int64_t RequestCount();
};

// The library's socket object.
QUOTEWIRE_EXPORT CTDXSocket* GetDUVSocket();
