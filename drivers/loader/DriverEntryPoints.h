// The entry points of a quote driver file, as the loader binds them by name. A driver
// defines each one extern "C" with exactly these types and exports it under its own name
// (a driver can check itself: static_assert(std::is_same_v<decltype(&OpenReceive),
// PFN_OpenReceive>)). Results other than the bools of OpenReceive and IsConnected, the id
// and the name are ignored by the loader.
#pragma once

#include <cstdint>

#include "common/NewsKey.h"

extern "C" {

// Required: a file lacking any of these eight is not listed as a driver.
using PFN_OpenReceive = bool (*)();            // true: the driver is open and receiving
using PFN_CloseReceive = void (*)();
using PFN_IsConnected = bool (*)();            // true: connected now
using PFN_GetDriverID = int (*)();
using PFN_GetDriverName = const char16_t* (*)();  // zero-terminated, valid while loaded
using PFN_AskPanKou = bool (*)(int stockId);
using PFN_AskKline_Day = bool (*)(int stockId);
using PFN_AskKline_5Min = bool (*)(int stockId);

// Optional: requests for an entry point the driver lacks are dropped.
using PFN_AskWeiTuoPan = bool (*)(int stockId);
using PFN_AskMMP = bool (*)(int stockId);
using PFN_AskF10 = bool (*)(int stockId, uint32_t item);
using PFN_ShowDownloadDialog = void (*)();
using PFN_Ask_NEWS_TITLE = bool (*)(bool onCallerThread);
// The driver copies the key before it returns.
using PFN_Ask_NEWS_TITLE_CONTENT = bool (*)(const tag_DUV_NEWS_SEARCH_KEY_STRUCT& key);
// Synchronous: the driver has answered when these return.
using PFN_BlockAsk_DUV_Day = void (*)(int stockId);
using PFN_BlockAsk_DUV_WeiTuoPan = void (*)(int stockId);

}  // extern "C"
