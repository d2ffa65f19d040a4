/*
 * Passes each delivery either to the dispatch centre or straight to the stores. The data calls ask
 * CRelayhub::IsStarted() afresh each time, so the route can change from one delivery to the next.
 * On the direct route, bars and ticks are offered to the memory store first, and the stock's file
 * is written only when that store declines them. Callers reach the object through TwinfeedSink(),
 * which falls back to the default one while no other is set.
 */
#include "drivers/twoway/TwinfeedSink.h"

#include <atomic>

#include "dispatch/Relayhub.h"

#include "store/klfile/StockDbKL.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {
CTwinfeedSink g_defaultSink;
// Null stands for g_defaultSink. Atomic because several delivery threads read it through
// TwinfeedSink().
std::atomic<CTwinfeedSink*> g_sink{nullptr};
}  // namespace

void CTwinfeedSink::UpdateRealTime(std::vector<tag_REALTIME_STRUCT>& quotes) {
  if (CRelayhub::IsStarted()) {
    CRelayhub::UpdateRealTime(quotes);
    return;
  }
  CRealtimeMemoryDb::AddRecord(quotes, true);
  CKLMemoryDb::UpdateRealtime(quotes);
}

bool CTwinfeedSink::UpdatePK(int32_t stockId, tag_KLINE_STRUCT& series) {
  if (CRelayhub::IsStarted()) return CRelayhub::UpdatePK(stockId, series);
  if (CKLMemoryDb::UpdatePK(stockId, series, false)) return true;
  // The false below means that no chart series took the ticks, not that they were dropped.
  CStockDbKL::SavePK(stockId, series);
  return false;
}

bool CTwinfeedSink::UpdateKLDays(int32_t stockId, tag_KLINE_STRUCT::BaseVector& bars) {
  // Tested before the route is chosen, so an empty delivery reaches neither the centre nor a file.
  if (bars.empty()) return false;
  if (CRelayhub::IsStarted()) return CRelayhub::UpdateKLDays(stockId, bars);
  if (CKLMemoryDb::UpdateKLineDays(stockId, bars, false)) return true;
  CStockDbKL::SaveDay(stockId, bars);
  return false;
}

bool CTwinfeedSink::UpdateKLMins(int32_t stockId, tag_KLINE_STRUCT::BaseVector& bars) {
  if (bars.empty()) return false;
  if (CRelayhub::IsStarted()) return CRelayhub::UpdateKLMins(stockId, bars);
  if (CKLMemoryDb::UpdateKLineMins(stockId, bars, false)) return true;
  // Writing the delivery alone would drop the file's older history: merge it first, as
  // the K-line store does for a stock a chart works on.
  CStockDbKL::MergeMinFile(stockId, bars);
  CStockDbKL::SaveMin(stockId, bars);
  return false;
}

void CTwinfeedSink::UpdateMarketServerLogined() { CRelayhub::UpdateMarketServerLogined(); }
void CTwinfeedSink::UpdateDUVWeiTuoPan(int32_t stockId) { CRelayhub::UpdateDUVWeiTuoPan(stockId); }
void CTwinfeedSink::UpdateZljk() { CRelayhub::UpdateZljk(); }
void CTwinfeedSink::UpdateZSPM() { CRelayhub::UpdateZSPM(); }
void CTwinfeedSink::UpdateNewsTitle(int32_t groupId) { CRelayhub::UpdateNewsTitle(groupId); }
void CTwinfeedSink::UpdateNewsContent() { CRelayhub::UpdateNewsContent(); }
int CTwinfeedSink::GetNumberOfMsgWnd(int32_t type) {
  return CRelayhub::GetNumberOfMsgWnd(static_cast<StockMessageType>(type));
}

CTwinfeedSink& TwinfeedSink() {
  CTwinfeedSink* sink = g_sink.load();
  return sink != nullptr ? *sink : g_defaultSink;
}

void SetTwinfeedSink(CTwinfeedSink* sink) { g_sink.store(sink); }
