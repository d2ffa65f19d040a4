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
}  // namespace twinfeed
