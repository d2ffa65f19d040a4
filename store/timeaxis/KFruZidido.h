// CKFruZidido: the intraday time axis. The intraday series of a stock is a fixed grid of
// minute positions for one trading day with the midday break taken out:
//
//                       call auction on      call auction off
//   open                9:15                 9:30
//   positions           287                  272
//   morning             0 (9:15)..135 (11:30)  0 (9:30)..120 (11:30)
//   afternoon           136 (13:01)..286 (15:31)  121 (13:01)..271 (15:31)
//
// 11:30 and 13:00 share the last morning position. All times are local. The quote
// driver, the formula runtime, the charts and the K-line store map times through here,
// and the K-line store writes every intraday minute through UpdateRealTime.
//
// Threading: the only state is the call-auction flag, an atomic; a conversion on another
// thread sees the flag of the moment. UpdateRealTime writes the caller's series without
// a lock: its caller serialises writers of that series.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/AdvDateTime.h"
#include "datavault_export.h"
#include "store/kline/KLineRecord.h"

class DATAVAULT_EXPORT CKFruZidido {
 public:
  // True when the grid starts with the call auction at 9:15; true at start. The program
  // sets it from the system setting, the chart cache engine when the user switches it.
  static std::atomic<bool> IsUseJhjj;

  static void SetIsUseJhjj(bool use);
  static bool GetIsUseJhjj();
  // 287 with the call auction, 272 without.
  static int32_t GetFenshiPeriodCount();

  // 9:15:00 (9:30:00 without the call auction) of the time's local day. A day whose
  // parts cannot be computed follows CAdvDateTime::GetDate: never before 1971.
  static CAdvDateTime GetOpenMarketTime(CAdvDateTime time);
  // Whole minutes from the open of the time's day to the time, truncated toward zero
  // (so up to 59 seconds before the open gives 0).
  static int64_t SpendMins(CAdvDateTime time);
  // The grid position of the time: SpendMins, less 90 from 13:00 on. Not clamped to the
  // grid (negative before the open, at or beyond the count after 15:31); the caller
  // checks. Times so far from their day's open that the position leaves the int range
  // saturate at its ends.
  static int32_t TimeToPos(CAdvDateTime time);
  // The time of a position on the local day of `day`.
  static CAdvDateTime PosToTime(int32_t pos, CAdvDateTime day);
  // Before 9:25: position below 10 with the call auction, below -5 without.
  static bool IsJhjjBefore25(CAdvDateTime time);

  // Writes one minute bar into the intraday grid of `series`: the series ends at the
  // bar's position afterwards (a bar for an earlier minute cuts it back), skipped
  // positions take copies of the bar at their own times with no volume, and the call
  // auction's last price is carried to 9:30. Changes the caller's bar: a close that is
  // not above 0 becomes the previous close, a zero high or low becomes the close. Bars
  // outside the grid, or without any price, change no series.
  static void UpdateRealTime(tag_KLINE_STRUCT& series, tag_KLINE_STRUCT::KLBaseType& bar,
                             tag_KLINE_STRUCT::ExtKLType& extension);
};

// The library's one instance; it holds no state.
DATAVAULT_EXPORT extern CKFruZidido KFruZidido;
