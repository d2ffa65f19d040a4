// StockDbFile: the flat-file classes of the storage core in one aggregate, and the orders
// in which the program moves them. Each class moves one store to and from its file in the
// Data folder; a load that fails leaves its store as it was, except the watch lists
// (emptied, then given their default folder) and the system setting (back to its
// defaults). Every save replaces its file atomically, so a save that fails or a crash in
// the middle of the exit save leaves each file whole, old or new.
//
//   CustomChoiceLib.Dat  CStockCustomChoice        watch lists
//   SearchResultLib.Dat  CStockSearchResult        selection results
//   SystemClassfy.Dat    CStockDbClassifySystem    system stock-type tree
//   CustomClassfy.Dat    CStockDbClassifyCustom    custom board tree
//   Finance.Dat          CStockDbFinance           finance records
//   Market.Dat           CStockDbMarket            stock list (nothing calls it)
//   Today.Dat            CStockDbNewPrice          today's quotes
//   Power.Dat            CStockDbPower             ex-rights records
//   SystemSetting.Dat    CStockDbSystemSetting     the system setting
//   TemplateManager.Dat  CStockDbTemplate          templates and pages
//   RecallStock.Dat      CStockDbRecallStock       recent and locked stocks
//   NameHisory.Dat       CStockDbStockNameHistory  former names
//
// Start-up, in this order: CStockDbSystemSetting::Load; after connecting and logging in,
// LoadReferenceFiles; then LoadLibraryFiles. Exit: SaveAtExit. After a re-import of the
// classification trees: SaveClassifyTrees.
//
// Threading: none; the program runs these on its UI thread, one at a time.
#pragma once

#include <functional>

#include "datavault_export.h"
#include "store/classify/StockDbClassify.h"
#include "store/finance/StockDbFinance.h"
#include "store/formulaexport/StockDbFormulaExpImp.h"
#include "store/market/StockDbMarket.h"
#include "store/namehistory/StockDbStockNameHistory.h"
#include "store/power/StockDbPower.h"
#include "store/realtime/StockDbNewPrice.h"
#include "store/recent/StockDbRecallStock.h"
#include "store/selection/StockSearchResult.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockDbTemplate.h"
#include "store/watch/StockCustomChoice.h"

// The program's downloads of reference data from the quote server. Each must have put its
// data into the matching store before it returns, and answers whether the download
// completed; an empty one downloads nothing.
struct ReferenceDownloads {
  std::function<bool()> StockNameHistory;
  std::function<bool()> StockMarket;
  std::function<bool()> Power;
  std::function<bool()> Finance;
};

class DATAVAULT_EXPORT CStockDbFile {
 public:
  // Former names, then the stock list, then ex-rights and finance. A set whose download
  // is due, or whose file gave no records, is downloaded; otherwise it comes from its
  // file. A download that completes and leaves the store with records is dated now and
  // saved. One that fails (or is missing, or delivers nothing) is written to the log and
  // changes neither the date, so the set stays due, nor the file, which keeps the last
  // good records; the start-up goes on with what the store holds. The stock list is
  // always downloaded (Market.Dat is not read) and dated. False, with ex-rights and
  // finance untouched, when the stock list is empty after its download: the program
  // cannot go on.
  // `progress`, when given, is told as each set (0 former names, 1 stock list, 2 ex-rights,
  // 3 finance) starts and when it is done; a set the load stops at is never done.
  static bool LoadReferenceFiles(const ReferenceDownloads& downloads,
                                 const std::function<void(int set, bool done)>& progress = {});

  // The libraries and lists, in the order their dependencies need: templates, the system
  // tree, the custom tree (needs the stock list), the formula table, then
  // `afterFormulaTable` when given, the board index store built from the custom tree,
  // today's quotes (need the boards), the watch lists (need the custom tree), recent and
  // locked stocks, the strategy table, the selection results, the statistics table. The
  // tables' DbException reaches the caller.
  static void LoadLibraryFiles(const std::function<void()>& afterFormulaTable = {});

  // Today's quotes, every stock's ticks (CStockDbKL::SaveAllPK), the system setting,
  // templates, watch lists, selection results, recent and locked stocks.
  static void SaveAtExit();

  // The system tree, then the custom tree.
  static void SaveClassifyTrees();

  // The flat-file classes; they carry no data. The program calls the custom tree's
  // members, and the formula export file's, on this object.
  CStockCustomChoice m_CustomChoice;
  CStockSearchResult m_SearchResult;
  CStockDbClassifySystem m_ClassifySystem;
  CStockDbClassifyCustom m_ClassifyCustom;
  CStockDbFinance m_Finance;
  CStockDbMarket m_Market;
  CStockDbNewPrice m_NewPrice;
  CStockDbPower m_Power;
  CStockDbSystemSetting m_SystemSetting;
  CStockDbTemplate m_Template;
  CStockDbRecallStock m_RecallStock;
  CStockDbStockNameHistory m_StockNameHistory;
  CStockDbFormulaExpImp m_FormulaExpImp;
};

// The one aggregate, built when the storage core loads.
DATAVAULT_EXPORT extern CStockDbFile StockDbFile;
