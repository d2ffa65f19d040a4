#include "store/flatfiletable/StockDbFile.h"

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

void Download(const std::function<void()>& download) {
  if (download) download();
}

// One reference set: from its file unless a download is due or the file gave nothing;
// after a download the set is dated and saved, whether or not the download delivered.
template <class Store, class File>
void LoadOrDownload(const std::function<void()>& download, void (*setDate)(CAdvDateTime)) {
  if (!Store::IsNeedReDownload()) {
    File::Load();
    if (Store::size() > 0) return;
  }
  Download(download);
  setDate(Now());
  File::Save();
}

}  // namespace

bool CStockDbFile::LoadReferenceFiles(const ReferenceDownloads& downloads) {
  LoadOrDownload<CStockNameHistoryMemoryDb, CStockDbStockNameHistory>(
      downloads.StockNameHistory, &CStockSystemSettingMemoryDb::SetLastDownloadStockNameHistoryDate);
  Download(downloads.StockMarket);
  CStockSystemSettingMemoryDb::SetLastDownloadMarketDate(Now());
  if (CMarketMemoryDb::size() == 0) return false;
  LoadOrDownload<CPowerMemoryDb, CStockDbPower>(downloads.Power, &CStockSystemSettingMemoryDb::SetLastDownloadQxDate);
  LoadOrDownload<CTDX_FinanceMemoryDb, CStockDbFinance>(downloads.Finance,
                                                        &CStockSystemSettingMemoryDb::SetLastDownloadFinanceDate);
  return true;
}

void CStockDbFile::LoadLibraryFiles(const std::function<void()>& afterFormulaTable) {
  CStockDbTemplate::Load();
  CStockDbClassifySystem::Load();
  StockDbFile.m_ClassifyCustom.Load();
  CStockDbFormula::Load();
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
