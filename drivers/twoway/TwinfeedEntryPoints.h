// The entry points of the default quote driver, exported by name for the loader
// (drivers/loader/DriverEntryPoints.h gives their types). AskMMP, AskF10 and
// ShowDownloadDialog are not offered. AskZljk and AskZSPM are not in the loader's table;
// the receive window's timers call them.
#pragma once

#include "common/AdvDateTime.h"
#include "common/NewsKey.h"
#include "twinfeed_export.h"

extern "C" {
TWINFEED_EXPORT bool OpenReceive();
TWINFEED_EXPORT void CloseReceive();
TWINFEED_EXPORT bool IsConnected();
TWINFEED_EXPORT int GetDriverID();
TWINFEED_EXPORT const char16_t* GetDriverName();
TWINFEED_EXPORT bool AskPanKou(int stockId);
TWINFEED_EXPORT bool AskKline_Day(int stockId);
TWINFEED_EXPORT bool AskKline_5Min(int stockId);
TWINFEED_EXPORT bool AskWeiTuoPan(int stockId);
TWINFEED_EXPORT bool Ask_NEWS_TITLE(bool wait);
TWINFEED_EXPORT bool Ask_NEWS_TITLE_CONTENT(const tag_DUV_NEWS_SEARCH_KEY_STRUCT& key);
TWINFEED_EXPORT void BlockAsk_DUV_Day(int stockId);
TWINFEED_EXPORT void BlockAsk_DUV_WeiTuoPan(int stockId);
TWINFEED_EXPORT void AskZljk();
TWINFEED_EXPORT void AskZSPM();
}

namespace twinfeed {
// Where a day-bar request starts: 1 January of the local year six years before `now`,
// 00:00 local time; never before 1971-01-01.
CAdvDateTime DayHistoryStart(CAdvDateTime now);

// The speed-ranking timer's period while the lists may change.
inline constexpr unsigned kSpeedRankingPeriodMs = 3000;
// AskZSPM at `now`: true when a request was started.
bool AskSpeedRankingsWhenDue(CAdvDateTime now);
// Seconds from `now` to the next opening of a trading session by the clock (09:15:00 or
// 13:00:00 local time, weekdays or not); 0 while one is open by the clock (09:15:00 to
// 11:31:00, 13:00:00 to 14:35:00, the bounds of trading time included), since the day's
// first index quote, which makes it trading time, may come at any moment of it.
int64_t SecondsToNextSession(CAdvDateTime now);
// The wait before the speed-ranking timer's next tick: its period after a request (`asked`),
// else until the next session opens, and never less than the period.
unsigned SpeedRankingWaitMs(CAdvDateTime now, bool asked);
// Whether the last speed-ranking request was made outside trading time and all four asks
// were answered with the lists as they were.
bool SpeedRankingsSettled();
// How many speed-ranking rounds have run to their end (all four answers stored).
int64_t SpeedRankingRoundsEnded();
// The speed-ranking timer's tick: AskZSPM, unless the market is closed and the last answer
// left the lists as they were; returns the wait before the next tick. An idle terminal
// then sleeps until the next session rather than asking for the same lists every period.
unsigned SpeedRankingTick();
}  // namespace twinfeed
