// CMemoryDb: the aggregate of the storage core's stores, and MemoryDb, its one exported
// instance. Every store keeps its data in static members of its class; the members here
// carry none and exist so that the other deliverables can call the few non-static member
// functions on an object: the outside-link lookups, the index code conversion, the
// popularity top lists and the classification trees' members. Constructing MemoryDb (as
// the library loads) builds the index code table, so ConvertTo answers at once.
//
// DatavaultStart and DatavaultStop are the library's load and unload work, called by the
// program (and test fixtures) instead of running in static initialisers: start removes
// the temporary files that saves killed before their rename left in Data and its K-line
// folders (Day, Min5, Pankou), then opens the Berkeley DB environment in the Data folder
// (recovering what a killed table writer left); stop closes it. Neither loads or saves a
// store: the program's start-up loader fills them and its shut-down saves them.
//
// Threading: the program calls DatavaultStart once on its main thread before any other
// thread reaches the stores, and DatavaultStop after the last one has stopped.
#pragma once

#include "datavault_export.h"
#include "store/account/AccountMemoryDb.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/extended/ExtendedMemoryDb.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/indexcode/StockCodeProcessor.h"
#include "store/links/OutsideLinkManagerMemoryDb.h"
#include "store/mainforce/ZljkMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/news/NEWSMemoryDb.h"
#include "store/policy/PolicyLibraryMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/stat/HXTJMemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"

class DATAVAULT_EXPORT CMemoryDb {
 public:
  CMemoryDb() = default;
  // The members carry no data: copying one copies nothing and changes no store.
  CMemoryDb(const CMemoryDb&) : CMemoryDb() {}
  CMemoryDb& operator=(const CMemoryDb&) { return *this; }

  CMarketMemoryDb m_MarketMemoryDb;
  CRealtimeMemoryDb m_RealtimeMemoryDb;
  CStockClassifyCustom m_StockClassifyCustom;
  CStockClassifySystem m_StockClassifySystem;
  CStockTemplateMemoryDb m_StockTemplateMemoryDb;
  CFormulaLibraryMemoryDb m_FormulaLibraryMemoryDb;
  CPolicyLibraryMemoryDb m_PolicyLibraryMemoryDb;
  CHotBKMemoryDb m_HotBKMemoryDb;
  CHXTJMemoryDb m_HXTJMemoryDb;
  COutsideLinkManagerMemoryDb m_OutsideLinkManagerMemoryDb;
  CStockCodeProcessor m_StockCodeProcessor;
  CHumanTop10MemoryDb m_HumanTop10MemoryDb;
  CZljkMemoryDb m_ZljkMemoryDb;
  CNEWSMemoryDb m_NEWSMemoryDb;
  CTHS_StockYBZXReportMemoryDb m_THS_StockYBZXReportMemoryDb;
};

DATAVAULT_EXPORT extern CMemoryDb MemoryDb;

// Opens the Berkeley DB environment in GetModuleDirectory() + "/Data" (the program has
// created the folder). When it cannot be opened the failure is written to the log and
// the answer is false; the library stays usable without it, and the table stores then
// find no table (their loads and saves do nothing). True when an environment is open.
DATAVAULT_EXPORT bool DatavaultStart();
// Closes the environment when one is open; a failure to close is written to the log.
// Saves nothing.
DATAVAULT_EXPORT void DatavaultStop();
