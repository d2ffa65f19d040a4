// The library's own state besides the receiver: its settings (Stock.xml in the program
// folder) and its quote-server client. The first call attaches the library: the settings
// are read and the client is pointed at the servers they name. When the library is
// unloaded, or the process ends, the client is stopped and the settings are written back.
#pragma once

#include "drivers/tongshi/DuvStock.h"
#include "drivers/tongshi/Settings.h"
#include "platform/core/WinTypes.h"

void AttachStockLibrary();
CStkSettings& GetStkSettings();
CDuvStock& GetDuvStock();
// The library's own folder, kept when it was attached: Stock.xml is there, and the
// vendor programs and libraries that the drivers look for beside it.
const CXStringT& GetStockFolder();
// The message the SC library answers under ("SCDemo Reply Message"), registered when
// the library is attached.
UINT GetScReplyMessage();
