#include "formula/cache/DataCacheEngine.h"

#include <mutex>

#include "drivers/loader/StockDriverInterFace.h"
#include "store/klfile/StockDbKL.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/power/PowerMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/timeaxis/KFruZidido.h"

CDataCacheEngine DataCacheEngine;

KLINE_TYPE CDataCacheEngine::kTypeArray[3] = {KLINE_TYPE_NONE, KLINE_TYPE_DAY, KLINE_TYPE_FENSHI};
int CDataCacheEngine::SelectedStockID = -1;
CDataCacheEngine::CachePtr CDataCacheEngine::pSelectedCache;
KLINE_MODE CDataCacheEngine::NowKMode = KLINE_MODE_NONE;
bool CDataCacheEngine::IsUsedPower = false;
bool CDataCacheEngine::IsCrossLineMode = false;
int CDataCacheEngine::KLineMainWndHeight = -1;
float CDataCacheEngine::MainKLineWndTopPrice = 0.0f;
float CDataCacheEngine::MainKLineWndLowPrice = 0.0f;

namespace {

// The map, made on first use. All users are on the UI thread; the mutex only keeps a
// lookup from meeting an insertion should another thread ever ask.
// Never destroyed: the caches are released by Stop, not during process exit.
std::map<int, CDataCacheEngine::CachePtr>& Caches() {
  static auto* caches = new std::map<int, CDataCacheEngine::CachePtr>;
  return *caches;
}

std::mutex& CachesMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

}  // namespace

bool CDataCacheEngine::IsIndexStock(int id) {
  return id == CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_1A0001SH) ||
         id == CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_399001SZ);
}

CDataCacheEngine::CachePtr CDataCacheEngine::Find(int id) {
  std::lock_guard<std::mutex> lock(CachesMutex());
  const auto it = Caches().find(id);
  return it != Caches().end() ? it->second : nullptr;
}

CDataCacheEngine::CachePtr CDataCacheEngine::FindOrCreate(int id) {
  if (CachePtr found = Find(id)) return found;
  // Made outside the lock: a new cache loads the stock's files.
  CachePtr cache = New_Cache_Ptr(id, kTypeArray[1]);
  std::lock_guard<std::mutex> lock(CachesMutex());
  CachePtr& entry = Caches()[id];
  if (entry == nullptr) entry = cache;
  return entry;
}

std::vector<int> CDataCacheEngine::GetCachedStockIDs() {
  std::lock_guard<std::mutex> lock(CachesMutex());
  std::vector<int> ids;
  for (const auto& entry : Caches()) ids.push_back(entry.first);
  return ids;
}

void CDataCacheEngine::Stop() {
  std::map<int, CachePtr> released;
  {
    std::lock_guard<std::mutex> lock(CachesMutex());
    released.swap(Caches());
  }
  pSelectedCache.reset();
  SelectedStockID = -1;
  // The engine starts again as a freshly loaded library would: periods, chart mode and the
  // view switches are process-wide, and none of them may outlive the run that set them.
  kTypeArray[0] = KLINE_TYPE_NONE;
  kTypeArray[1] = KLINE_TYPE_DAY;
  kTypeArray[2] = KLINE_TYPE_FENSHI;
  NowKMode = KLINE_MODE_NONE;
  IsUsedPower = false;
  IsCrossLineMode = false;
  KLineMainWndHeight = -1;
  MainKLineWndTopPrice = 0.0f;
  MainKLineWndLowPrice = 0.0f;
}

void ReckonerResetForTests() { CDataCacheEngine::Stop(); }

CDataCacheEngine::CachePtr CDataCacheEngine::New_Cache_Ptr(int id, KLINE_TYPE type) {
  return std::make_shared<CCache_Lfcs_Trade>(id, type);
}

CDataCacheEngine::CachePtr CDataCacheEngine::GetCache(int id) { return FindOrCreate(id); }

void CDataCacheEngine::SelectStock(int id, bool setDefault, bool checkReady) {
  if (id != SelectedStockID) {
    CStockDriverInterFace::AskMMP(id);
    const int wckx = pSelectedCache != nullptr ? pSelectedCache->GetWckxFormulaID() : -1;
    const int trade = pSelectedCache != nullptr ? pSelectedCache->GetTradeFormulaID() : -1;
    if (pSelectedCache != nullptr) {
      const int previous = pSelectedCache->GetStockID();
      if (IsIndexStock(previous)) {
        pSelectedCache->ClearAllFormula();
      } else {
        std::lock_guard<std::mutex> lock(CachesMutex());
        Caches().erase(previous);
      }
    }
    SelectedStockID = id;
    pSelectedCache = FindOrCreate(id);
    pSelectedCache->KLTypeChange(NowKMode, kTypeArray[NowKMode >= 0 && NowKMode <= 2 ? NowKMode : 0]);
    pSelectedCache->UsedPowerChanged(IsUsedPower);
    pSelectedCache->UsedJhjjChanged(CStockSystemSettingMemoryDb::GetSettingRecord().m_bUseJhjj);
    pSelectedCache->ReBuildAllGraphResult();
    if (trade != -1 && trade != pSelectedCache->GetTradeFormulaID()) pSelectedCache->SetTradeFormulaID(trade);
    if (wckx != -1 && wckx != pSelectedCache->GetWckxFormulaID()) pSelectedCache->SetWckxFormulaID(wckx);
  }
  if (pSelectedCache == nullptr) return;
  if (checkReady) pSelectedCache->CheckCacheReady();
  if (setDefault) CStockSystemSettingMemoryDb::SetDefaultStockID(SelectedStockID);
}

void CDataCacheEngine::UnSelect() {
  SelectedStockID = -1;
  NowKMode = KLINE_MODE_NONE;
  IsCrossLineMode = false;
}

CDataCacheEngine::CachePtr CDataCacheEngine::GetSelectedCache() {
  if (pSelectedCache != nullptr) {
    pSelectedCache->KLTypeChange(KLINE_MODE_KLINE, kTypeArray[1]);
    pSelectedCache->KLTypeChange(KLINE_MODE_FST, kTypeArray[2]);
    pSelectedCache->UsedPowerChanged(IsUsedPower);
  }
  return pSelectedCache;
}

bool CDataCacheEngine::SetKType(KLINE_MODE mode, KLINE_TYPE type) {
  if (mode == KLINE_MODE_NONE || mode > KLINE_MODE_FST || type == kTypeArray[mode]) return false;
  kTypeArray[mode] = type;
  if (pSelectedCache != nullptr) pSelectedCache->KLTypeChange(mode, type);
  return true;
}

KLINE_TYPE CDataCacheEngine::GetKType(KLINE_MODE mode) {
  return mode >= 0 && mode <= 2 ? kTypeArray[mode] : KLINE_TYPE_NONE;
}

bool CDataCacheEngine::UsedPowerChanged(bool on) {
  if (on == IsUsedPower) return false;
  IsUsedPower = on;
  if (pSelectedCache != nullptr) pSelectedCache->UsedPowerChanged(on);
  return true;
}

bool CDataCacheEngine::UsedJhjjChanged(bool on) {
  if (pSelectedCache == nullptr) return false;
  if (!IsIndexStock(pSelectedCache->GetStockID())) {
    for (USERFUL_STOCK_ENUM_TYPE slot : {USERFUL_STOCK_1A0001SH, USERFUL_STOCK_399001SZ}) {
      const bool flag = CKFruZidido::GetIsUseJhjj();
      FindOrCreate(CMarketMemoryDb::GetUserfulStockID(slot))->UsedJhjjChanged(on);
      CKFruZidido::SetIsUseJhjj(flag);
    }
  }
  return pSelectedCache->UsedJhjjChanged(on);
}

void CDataCacheEngine::UpdateMarket(std::vector<tag_STOCK_MARKET_STRUCT>& records) {
  CMarketMemoryDb::AddRecords(records, true);
}

void CDataCacheEngine::UpdateRealTime(std::vector<tag_REALTIME_STRUCT>& records) {
  CRealtimeMemoryDb::AddRecord(records, true);
  // A chart's cache reads the store's new-bar flags right after each of its quotes, so
  // those fold one by one; every other stock's quotes fold under one hold of the lock.
  std::vector<tag_REALTIME_STRUCT> rest;
  rest.reserve(records.size());
  for (const tag_REALTIME_STRUCT& record : records) {
    if (CachePtr cache = Find(record.m_StockID)) {
      cache->UpdateRealTime(record, false);
    } else {
      rest.push_back(record);
    }
  }
  CKLMemoryDb::UpdateRealtime(rest);
}

bool CDataCacheEngine::UpdatePK(int id, tag_KLINE_STRUCT& series) {
  CachePtr cache = Find(id);
  if (cache == nullptr) {
    CStockDbKL::SavePK(id, series, false);
    return false;
  }
  const bool answer = cache->UpdatePK(series, false);
  if (answer) UpdateIndexIfNeed(id);
  return answer;
}

bool CDataCacheEngine::UpdateKLDays(int id, tag_KLINE_STRUCT::BaseVector& bars, bool* written) {
  CachePtr cache = Find(id);
  if (cache == nullptr) {
    // Nobody waits for a delivery's file unless asked whether it was written.
    if (!CStockDbKL::SaveDay(id, bars, written != nullptr) && written != nullptr) *written = false;
    return false;
  }
  // The store takes (and writes) the bars here, so that a failed write is known; the cache
  // then goes on as with bars already stored.
  if (!CKLMemoryDb::UpdateKLineDays(id, bars, false, written)) return false;
  const bool answer = cache->UpdateDay(bars, true);
  if (answer) UpdateIndexIfNeed(id);
  return answer;
}

bool CDataCacheEngine::UpdateKLMins(int id, tag_KLINE_STRUCT::BaseVector& bars, bool* written) {
  CachePtr cache = Find(id);
  if (cache == nullptr) {
    // Writing the delivery alone would drop the file's older history: merge it first.
    CStockDbKL::MergeMinFile(id, bars);
    if (!CStockDbKL::SaveMin(id, bars, written != nullptr) && written != nullptr) *written = false;
    return false;
  }
  if (!CKLMemoryDb::UpdateKLineMins(id, bars, false, written)) return false;
  const bool answer = cache->Update5Min(bars, true);
  if (answer) UpdateIndexIfNeed(id);
  return answer;
}

void CDataCacheEngine::UpdateFinance(std::vector<tag_DUV_FINANCE_STRUCT>& records) {
  CTDX_FinanceMemoryDb::AddRecord(records);
  CRealtimeMemoryDb::UpdateFinance(records);
  // Every cached stock, the selected one included, points its series at its new record.
  for (const tag_DUV_FINANCE_STRUCT& record : records) {
    if (CachePtr cache = Find(record.StockID)) {
      cache->UpdateFinance();
    } else if (pSelectedCache != nullptr && pSelectedCache->GetStockID() == record.StockID) {
      pSelectedCache->UpdateFinance();
    }
  }
}

bool CDataCacheEngine::UpdatePower(std::vector<tag_POWERSTRUCT>& records) {
  CPowerMemoryDb::AddRecord(records);
  bool answer = false;
  const CachePtr selected = GetSelectedCache();
  for (tag_POWERSTRUCT& record : records) {
    CachePtr cache = Find(record.StockID);
    if (cache == nullptr) continue;
    const bool changed = cache->UpdatePower(record.Records, false);
    if (cache == selected) answer = changed;
  }
  return answer;
}

void CDataCacheEngine::FormulaModified(int formulaId) {
  for (int id : GetCachedStockIDs()) {
    if (CachePtr cache = Find(id)) cache->FormulaModified(formulaId);
  }
}

void CDataCacheEngine::UpdateIndexIfNeed(int id) {
  if (!IsIndexStock(id) || pSelectedCache == nullptr) return;
  pSelectedCache->UpdateIndex(KLINE_MODE_KLINE);
  pSelectedCache->UpdateIndex(KLINE_MODE_FST);
}
