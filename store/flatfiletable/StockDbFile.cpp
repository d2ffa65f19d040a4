/*
 * Runs the start-up loads and the saves of the flat-file stores in a fixed order.
 * LoadReferenceFiles fills the reference sets from file or download, stopping if there is no stock
 * list, and LoadLibraryFiles then loads the libraries and lists. SaveAtExit leaves out the
 * reference sets, which are saved right after a download, and the classification trees, which have
 * a save of their own.
 */
#include "store/flatfiletable/StockDbFile.h"

#include "common/AppLog.h"

#include "store/boardindex/HotBKMemoryDb.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/klfile/StockDbKL.h"
#include "store/market/MarketMemoryDb.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/policy/StockDbPolicy.h"
#include "store/power/PowerMemoryDb.h"
#include "store/stat/StockDbHxtj.h"

CStockDbFile StockDbFile;

namespace {

CAdvDateTime Now() {
  CAdvDateTime now;
  now.SetNow();
  return now;
}

// One reference set: from its file unless a download is due or the file gave nothing.
// Only a download that completed and left records in the store dates the set and saves
// it; after a failed one the set stays due and its file keeps the last good records.
template <class Store, class File>
void LoadOrDownload(const std::function<bool()>& download, void (*setDate)(CAdvDateTime), const char16_t* file) {
  if (!Store::IsNeedReDownload()) {
    File::Load();
    // Load returns no result, so the store's size tells whether there is anything to use; an empty
    // store falls through to the download.
    if (Store::size() > 0) return;
  }
  // The order matters: the download must run before the size is read, since it fills the store.
  if (!download || !download() || Store::size() == 0) {
    GetAppLog().Printf(u"下载数据失败，%s 未更新\r\n", file);
    return;
  }
  setDate(Now());
  File::Save();
}

}  // namespace

bool CStockDbFile::LoadReferenceFiles(const ReferenceDownloads& downloads,
                                      const std::function<void(int set, bool done)>& tell) {
  // Calling an empty std::function throws, so this wrapper lets the steps below report progress
  // without each testing for a callback.
  const auto progress = [&tell](int set, bool done) {
    if (tell) tell(set, done);
  };
  progress(0, false);
  LoadOrDownload<CStockNameHistoryMemoryDb, CStockDbStockNameHistory>(
      downloads.StockNameHistory, &CStockSystemSettingMemoryDb::SetLastDownloadStockNameHistoryDate,
      u"NameHisory.Dat");
  progress(0, true);
  progress(1, false);
  if (downloads.StockMarket) downloads.StockMarket();
  CStockSystemSettingMemoryDb::SetLastDownloadMarketDate(Now());
  // Judged by what the store holds, not by the download's answer.
  if (CMarketMemoryDb::size() == 0) return false;
  progress(1, true);
  progress(2, false);
  LoadOrDownload<CPowerMemoryDb, CStockDbPower>(downloads.Power, &CStockSystemSettingMemoryDb::SetLastDownloadQxDate,
                                                u"Power.Dat");
  progress(2, true);
  progress(3, false);
  LoadOrDownload<CTDX_FinanceMemoryDb, CStockDbFinance>(
      downloads.Finance, &CStockSystemSettingMemoryDb::SetLastDownloadFinanceDate, u"Finance.Dat");
  progress(3, true);
  return true;
}

void CStockDbFile::LoadLibraryFiles(const std::function<void()>& afterFormulaTable) {
  CStockDbTemplate::Load();
  CStockDbClassifySystem::Load();
  StockDbFile.m_ClassifyCustom.Load();
  CStockDbFormula::Load();
  // Runs once the formulas are loaded but before the board index, quotes and lists. An exception
  // from it or from any other step ends the sequence, leaving the later stores unloaded.
  if (afterFormulaTable) afterFormulaTable();
  CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
  CStockDbNewPrice::Load();
  CStockCustomChoice::Load();
  CStockDbRecallStock::Load();
  CStockDbPolicy::Load();
  CStockSearchResult::Load();
  CStockDbHxtj::Load();
}

void CStockDbFile::SaveAtExit() {
  CStockDbNewPrice::Save();
  CStockDbKL::SaveAllPK();
  CStockDbSystemSetting::Save();
  CStockDbTemplate::Save();
  CStockCustomChoice::Save();
  CStockSearchResult::Save();
  CStockDbRecallStock::Save();
}

void CStockDbFile::SaveClassifyTrees() {
  CStockDbClassifySystem::Save();
  StockDbFile.m_ClassifyCustom.Save();
}
