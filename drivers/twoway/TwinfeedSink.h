// Where the default quote driver hands what arrives: the update calls of the dispatch
// centre. Until the dispatch centre takes them over, the default sink stores directly,
// as the dispatch centre's cache engine does for a stock without a chart cache: quotes
// into the real-time store and folded into the K-line store, bars and ticks into the
// K-line store when a chart works on the stock and into the stock's K-line files
// otherwise. The notifications have no listener yet and do nothing.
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
  virtual void UpdateMarketServerLogined() {}
  // The vector may be changed (the real-time store keeps only the newer quotes in it).
  virtual void UpdateRealTime(std::vector<tag_REALTIME_STRUCT>& quotes);
  // True when a chart's series took the data.
  virtual bool UpdatePK(int32_t stockId, tag_KLINE_STRUCT& series);
  virtual bool UpdateKLDays(int32_t stockId, tag_KLINE_STRUCT::BaseVector& bars);
  virtual bool UpdateKLMins(int32_t stockId, tag_KLINE_STRUCT::BaseVector& bars);
  virtual void UpdateDUVWeiTuoPan(int32_t) {}
  virtual void UpdateZljk() {}
  virtual void UpdateZSPM() {}
  virtual void UpdateNewsTitle(int32_t) {}
  virtual void UpdateNewsContent() {}
  // The windows listening to a message type; none without the dispatch centre.
  virtual int GetNumberOfMsgWnd(int32_t) { return 0; }
};

// The sink in use: the one set, else the default.
CTwinfeedSink& TwinfeedSink();
// Null puts the default back. The sink must outlive every delivery.
void SetTwinfeedSink(CTwinfeedSink* sink);
