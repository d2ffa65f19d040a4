// The plain entry points of Stock, bound by name by the programs that load it: the RT
// interface and the TongShi driver entry points. Both lead into the one receiver
// (StkReceiver.h). Results are 1 for success and 0 for failure unless said otherwise;
// nothing throws across them.
#pragma once

#include "common/RtRecords.h"
#include "platform/core/WinTypes.h"
#include "stock_export.h"

extern "C" {

// The RT interface.
STOCK_EXPORT int RTStockInit(int mode, STK_SOFT_DATA* receiver);
// 1 when the mode has a driver (the quote-server client keeps running); 0 otherwise, and
// then the quote-server client is stopped (with mode 0xFFFF every driver too).
STOCK_EXPORT int RTStockQuit(int mode, STK_SOFT_DATA* receiver);
// Always 1; the market is passed on as its low 16 bits.
STOCK_EXPORT int RTRequestData(int market, const char* code, int dataType);

// The TongShi driver entry points. Packets arrive on the window as RT packets under
// `message`; the query functions report an empty stock list.
STOCK_EXPORT int Stock_Init(HWND window, UINT message, int workMode);
// 1, or -1 when mode 3 was never used (the quote-server client is then stopped).
STOCK_EXPORT int Stock_Quit(HWND window);
STOCK_EXPORT int GetTotalNumber();
STOCK_EXPORT int GetStockByNoEx(int number, void* record);
STOCK_EXPORT int GetStockByCodeEx(const char* code, int market, void* record);
STOCK_EXPORT int SetupReceiver(int setup);
STOCK_EXPORT int GetStockDrvInfo(int info, void* buffer);

}  // extern "C"
