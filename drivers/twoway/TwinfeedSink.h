// Where the default quote driver hands what arrives: the update calls of the dispatch
// centre. Once the centre runs (CRelayhub::Start), the default sink hands everything to
// it: the caches take the data on the UI thread and the windows are told. Before that it
// stores directly, as the centre's cache engine does for a stock without a chart cache:
// quotes into the real-time store and folded into the K-line store, bars and ticks into
// the K-line store when a chart works on the stock and into the stock's K-line files
// otherwise. The notifications and the listener count always go to the centre.
//
// Threading: called on the RT feed thread and on the request workers at the same time;
// the stores' own locks apply. SetTwinfeedSink is for start-up and tests, before any
// delivery.
#pragma once

#include <cstdint>
#include <vector>

#include "store/kline/KLineRecord.h"
#include "store/realtime/RealtimeRecord.h"

class CTwinfeedSink {
 public:
  virtual ~CTwinfeedSink() = default;
  virtual void UpdateMarketServerLogined();
  // The vector may be changed (the real-time store keeps only the newer quotes in it).
  virtual void UpdateRealTime(std::vector<tag_REALTIME_STRUCT>& quotes);
  // True when a chart's series took the data.
  virtual bool UpdatePK(int32_t stockId, tag_KLINE_STRUCT& series);
  virtual bool UpdateKLDays(int32_t stockId, tag_KLINE_STRUCT::BaseVector& bars);
  virtual bool UpdateKLMins(int32_t stockId, tag_KLINE_STRUCT::BaseVector& bars);
  virtual void UpdateDUVWeiTuoPan(int32_t stockId);
  virtual void UpdateZljk();
  virtual void UpdateZSPM();
  // The id of the news group that took new titles.
  virtual void UpdateNewsTitle(int32_t groupId);
  virtual void UpdateNewsContent();
  // The windows listening to a message type.
  virtual int GetNumberOfMsgWnd(int32_t type);
};

// The sink in use: the one set, else the default.
CTwinfeedSink& TwinfeedSink();
// Null puts the default back. The sink must outlive every delivery.
void SetTwinfeedSink(CTwinfeedSink* sink);
