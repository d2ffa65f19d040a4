// The RT driver stand-in (driver/LyPowerStock.dll): delivers the simulated market of this
// process (standins/simmarket) to one receiver.
//
// Delivery goes only through the receiver's sized callback (RT_USE_SIZED_CALLBACK): a
// packet's address never travels in a window message that any sender could post. The
// packets come on the driver's own feed thread, which sends RT_DATA_LOGINED first, then
// answers the queued requests and pushes one round of reports (RT_DATA_REPORT, at most
// kReportsPerPacket records each) at the options' rate, advancing the session clock.
//
// Requests: type 0 gives the current day's minutes up to the session minute
// (RT_DATA_PANKOU); type 5 gives about six years of day bars (RT_DATA_KLINE_DAY) and the
// five days of 5-minute bars before the current day (RT_DATA_KLINE_5MIN).
#pragma once

#include "common/RtRecords.h"

inline constexpr int kReportsPerPacket = 1000;

#ifndef RTDRIVER_API
#define RTDRIVER_API
#endif

extern "C" {
// 1 when delivery started; 0 without a sized callback in `receiver`. A second start
// replaces the first receiver.
RTDRIVER_API int RTStockInit(int mode, STK_SOFT_DATA* receiver);
// Stops delivery and ends the feed thread: 1 when it ended, 0 when it is still inside a
// callback after two seconds (the library must then stay loaded).
RTDRIVER_API int RTStockQuit(int mode, STK_SOFT_DATA* receiver);
// `market` is the stock's four-byte market key (two letters, then the index) as one
// 32-bit value; `code` six digits. 1 when queued; 0 when not running, for a stock the
// market does not list or an unknown type.
RTDRIVER_API int RTRequestData(int market, const char* code, int type);
}
