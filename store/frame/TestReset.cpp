#include "store/frame/TestReset.h"

#include "store/account/AccountDetail.h"
#include "store/boardindex/BoardIndexDetail.h"
#include "store/classify/ClassifyTree.h"
#include "store/extended/ExtendedDetail.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/klfile/StockDbKL.h"
#include "store/klstore/KLStoreDetail.h"
#include "store/mainforce/MainForceDetail.h"
#include "store/market/MarketMemoryDb.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/news/NewsDetail.h"
#include "store/policy/PolicyLibraryMemoryDb.h"
#include "store/profile/ProfileDetail.h"
#include "store/realtime/RealtimeDetail.h"
#include "store/recent/RecentDetail.h"
#include "store/selection/SelectionDetail.h"
#include "store/speedrank/SpeedrankDetail.h"
#include "store/setting/SystemSetting.h"
#include "store/template/TemplateDetail.h"
#include "store/watch/WatchDetail.h"

void DatavaultQuiesceForTests() { CStockDbKL::WaitForWrites(); }

void DatavaultResetForTests() {
  // K-line file writes the last test queued end (into its folder, or failing as it is
  // gone), and their outcome is not the next test's.
  DatavaultQuiesceForTests();
  // The K-line records point into the quote and market stores, and the boards and trees
  // into the quote records: those that point go first.
  klstore_detail::ResetForTests();
  boardindex_detail::ResetForTests();
  classify_detail::ResetForTests();
  speedrank_detail::ResetForTests();
  realtime_detail::ResetForTests();
  CMarketMemoryDb::Clear();
  CStockNameHistoryMemoryDb::Clear();
  watch_detail::ResetForTests();
  recent_detail::ResetForTests();
  selection_detail::ResetForTests();
  template_detail::ResetForTests();
  profile_detail::ResetForTests();
  CStockSystemSettingMemoryDb::GetSettingRecord() = tag_STOCK_SYSTEMSETTING_STRUCT();
  account_detail::ResetForTests();
  mainforce_detail::ResetForTests();
  news_detail::ResetForTests();
  extended_detail::ResetForTests();
  CFormulaLibraryMemoryDb::Clear();
  CPolicyLibraryMemoryDb::Clear();
}
