// CDataCacheEngine: the keeper of the per-stock caches behind the chart windows. It holds
// a map from stock id to the stock's cache, the selected stock and its cache, the chart
// period of each chart mode and the chart switches, and passes every piece of market data
// to the stock's cache when it has one, or to the stores and files otherwise. The answers
// of the updates tell the dispatch centre whether to notify the windows.
//
// The two composite indexes (slots 0 and 1 of GetUserfulStockID) serve beside every other
// stock's chart: their caches are never removed from the map.
//
// Threading: the engine and its caches are used on the UI thread only. Data that arrives
// on the quote driver's threads is handed to the engine by a message to the UI thread, so
// no chart reads a cache or a result while an update changes it.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "formula/cache/Cache_Trade.h"
#include "reckoner_export.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/market/MarketRecord.h"

class RECKONER_EXPORT CDataCacheEngine {
 public:
  using CachePtr = std::shared_ptr<CCache_Lfcs_Trade>;

  CDataCacheEngine() {}
  ~CDataCacheEngine() {}
  CDataCacheEngine(const CDataCacheEngine&) {}
  CDataCacheEngine& operator=(const CDataCacheEngine&) { return *this; }

  static void SelectStock(int id, bool setDefault, bool checkReady);
  static void UnSelect();
  static int GetSelectedStockID() { return SelectedStockID; }
  static CachePtr GetSelectedCache();
  // The stock's cache from the map, made and kept when missing.
  static CachePtr GetCache(int id);
  // A cache of the stock's own, not kept in the map.
  static CachePtr New_Cache_Ptr(int id, KLINE_TYPE type);
  static CachePtr Null_Cache_Ptr() { return nullptr; }

  static bool SetKType(KLINE_MODE mode, KLINE_TYPE type);
  static KLINE_TYPE GetKType(KLINE_MODE mode);
  static KLINE_MODE GetNowKMode() { return NowKMode; }
  static void SetNowKMode(KLINE_MODE mode) { NowKMode = mode; }
  static bool GetIsUsedPower() { return IsUsedPower; }
  static bool UsedPowerChanged(bool on);
  static bool UsedJhjjChanged(bool on);
  static bool GetIsCrossLineMode() { return IsCrossLineMode; }
  static void SetIsCrossLineMode(bool on) { IsCrossLineMode = on; }
  static int GetKLineMainWndHeight() { return KLineMainWndHeight; }
  static void SetKLineMainWndHeight(int height) { KLineMainWndHeight = height; }
  static float GetMainKLineWndTopPrice() { return MainKLineWndTopPrice; }
  static void SetMainKLineWndTopPrice(float price) { MainKLineWndTopPrice = price; }
  static float GetMainKLineWndLowPrice() { return MainKLineWndLowPrice; }
  static void SetMainKLineWndLowPrice(float price) { MainKLineWndLowPrice = price; }

  static void UpdateMarket(std::vector<tag_STOCK_MARKET_STRUCT>& records);
  static void UpdateRealTime(std::vector<tag_REALTIME_STRUCT>& records);
  static bool UpdatePK(int id, tag_KLINE_STRUCT& series);
  // Day and 5-minute bars: into the stock's cache and the K-line store, or without a cache
  // only into the stock's file; true when a cache took them. `written`, when given, is
  // cleared when the stock's file could not be written.
  static bool UpdateKLDays(int id, tag_KLINE_STRUCT::BaseVector& bars, bool* written = nullptr);
  static bool UpdateKLMins(int id, tag_KLINE_STRUCT::BaseVector& bars, bool* written = nullptr);
  static void UpdateFinance(std::vector<tag_DUV_FINANCE_STRUCT>& records);
  static bool UpdatePower(std::vector<tag_POWERSTRUCT>& records);
  static void FormulaModified(int formulaId);
  static void UpdateIndexIfNeed(int id);

  // The stocks with a cache in the map, ascending (for the tests and the windows' lists).
  static std::vector<int> GetCachedStockIDs();
  // The library's unload work, called by the program and by test fixtures before the
  // stores go: releases the map and the selection, so no cache ends during process exit,
  // when the K-line store it would tell may be gone already, and puts the periods, the
  // chart mode and the view switches back to their start values.
  static void Stop();

  static KLINE_TYPE kTypeArray[3];
  static int SelectedStockID;
  static CachePtr pSelectedCache;
  static KLINE_MODE NowKMode;
  static bool IsUsedPower;
  static bool IsCrossLineMode;
  static int KLineMainWndHeight;
  static float MainKLineWndTopPrice;
  static float MainKLineWndLowPrice;

 private:
  static bool IsIndexStock(int id);
  static CachePtr Find(int id);
  static CachePtr FindOrCreate(int id);
};

RECKONER_EXPORT extern CDataCacheEngine DataCacheEngine;

// The test binaries' reset between cases, before the stores are emptied: stops the engine,
// whose caches hold series that point into the records the stores' reset frees. The
// program never calls it.
RECKONER_EXPORT void ReckonerResetForTests();
