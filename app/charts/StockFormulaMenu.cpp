/*
 * Walks the formula library's directories depth first and mirrors them as nested pop-up menus. The
 * tree loaders differ in their start directory and two filter flags, and all go through LoadTree,
 * which resets the menu and appends the tree. Before it opens a sub-menu, the appending walk runs
 * a searching walk with the same filter, so no empty sub-menus appear. Both walks carry the path
 * of directories above them, which ends the recursion if the library loops back on itself.
 */
#include "app/charts/StockFormulaMenu.h"

#include <algorithm>
#include <vector>

#include "formula/cache/DataCacheEngine.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/kline/KLineRecord.h"
#include "store/setting/KlineMode.h"

bool CStockFormulaMenu::Reset() {
  // The old menu goes first, because creating the new one replaces the handle in m_hMenu.
  if (m_hMenu != nullptr) DestroyMenu();
  return CreatePopupMenu() != FALSE;
}

int CStockFormulaMenu::TreeStart(int mode) {
  if (mode == KLINE_MODE_FST) return CFormulaLibraryMemoryDb::GetIDByName(u"技术指标");
  return CFormulaLibraryMemoryDb::GetRootID();
}

bool CStockFormulaMenu::IsMatchingFormula(const tag_STOCK_FORMULALIBRARY_STRUCT& record, int mode, bool subChart,
                                          bool commonOnly) {
  if (record._IsDirectory) return false;
  // Only the intraday mode is held against a period flag; in other modes a formula is listed
  // whatever periods it allows.
  if (mode == KLINE_MODE_FST && !record._PeriodEnabled[KLINE_TYPE_FENSHI]) return false;
  if (record._IsVice != subChart) return false;
  // With commonOnly false the flag is ignored, so common and other formulas are listed together.
  return !commonOnly || record._IsUserful;
}

CXStringT CStockFormulaMenu::FormulaItemText(const tag_STOCK_FORMULALIBRARY_STRUCT& record) {
  CXStringT text = record._Name;
  text += u"<";
  text += record._Description;
  text += u">";
  return text;
}

namespace {

// The directories from the start of a search down to the current one. A library read from
// a damaged table could hold a directory among its own ancestors; such a directory is not
// entered again, so the search ends.
using DirectoryPath = std::vector<int>;

bool OnPath(const DirectoryPath& path, int directory) {
  return std::find(path.begin(), path.end(), directory) != path.end();
}

bool HasMatchingFormulaOnPath(int directory, int mode, bool subChart, bool commonOnly, DirectoryPath& path) {
  FormulaPtrVector records;
  CFormulaLibraryMemoryDb::GetAllFormula(directory, records);
  for (const auto* record : records) {
    // Returns before the push below, so the path goes back to the caller unchanged.
    if (record != nullptr && CStockFormulaMenu::IsMatchingFormula(*record, mode, subChart, commonOnly)) return true;
  }
  CFormulaLibraryMemoryDb::GetAllDirectory(directory, records);
  path.push_back(directory);
  bool found = false;
  for (const auto* record : records) {
    // If directory 5 holds 8 and 8 lists 5 again, the path is {5, 8} at that point and 5 is
    // skipped. A directory reached through two different parents is still entered twice, as the
    // path holds ancestors, not everything visited.
    if (record == nullptr || OnPath(path, record->_Id)) continue;
    if (HasMatchingFormulaOnPath(record->_Id, mode, subChart, commonOnly, path)) {
      found = true;
      // Leaves the loop instead of returning, so that pop_back still runs and the path stays
      // balanced.
      break;
    }
  }
  path.pop_back();
  return found;
}

void AppendFormulaTreeOnPath(int directory, HMENU menu, int mode, bool subChart, bool commonOnly,
                             DirectoryPath& path) {
  FormulaPtrVector records;
  CFormulaLibraryMemoryDb::GetAllFormula(directory, records);
  for (const auto* record : records) {
    if (record == nullptr || !CStockFormulaMenu::IsMatchingFormula(*record, mode, subChart, commonOnly)) continue;
    ::AppendMenu(menu, MF_STRING, static_cast<UINT_PTR>(record->_Id),
                 CStockFormulaMenu::FormulaItemText(*record).c_str());
  }
  CFormulaLibraryMemoryDb::GetAllDirectory(directory, records);
  path.push_back(directory);
  for (const auto* record : records) {
    if (record == nullptr || OnPath(path, record->_Id)) continue;
    // Searching first avoids making a pop-up that would stay empty. The price is that deep
    // directories are searched again at each level above them.
    if (!HasMatchingFormulaOnPath(record->_Id, mode, subChart, commonOnly, path)) continue;
    HMENU popup = ::CreatePopupMenu();
    if (popup == nullptr) continue;
    // The pop-up is filled before it is attached. Once attached it belongs to the parent menu and
    // is destroyed with it.
    AppendFormulaTreeOnPath(record->_Id, popup, mode, subChart, commonOnly, path);
    ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), record->_Name.c_str());
  }
  path.pop_back();
}

}  // namespace

bool CStockFormulaMenu::HasMatchingFormula(int directory, int mode, bool subChart, bool commonOnly) {
  if (directory < 0) return false;
  DirectoryPath path;
  return HasMatchingFormulaOnPath(directory, mode, subChart, commonOnly, path);
}

void CStockFormulaMenu::AppendFormulaTree(int directory, HMENU menu, int mode, bool subChart, bool commonOnly) {
  if (menu == nullptr || directory < 0) return;
  DirectoryPath path;
  AppendFormulaTreeOnPath(directory, menu, mode, subChart, commonOnly, path);
}

int CStockFormulaMenu::LoadTree(int start, int mode, bool subChart, bool commonOnly) {
  // A menu that could not be made answers 0, the same as a tree without matches.
  if (!Reset()) return 0;
  AppendFormulaTree(start, m_hMenu, mode, subChart, commonOnly);
  return static_cast<int>(GetMenuItemCount());
}

int CStockFormulaMenu::LoadAllMainFormulas(int mode) { return LoadTree(TreeStart(mode), mode, false, false); }
int CStockFormulaMenu::LoadCommonMainFormulas(int mode) { return LoadTree(TreeStart(mode), mode, false, true); }
int CStockFormulaMenu::LoadAllSubFormulas(int mode) { return LoadTree(TreeStart(mode), mode, true, false); }
int CStockFormulaMenu::LoadCommonSubFormulas(int mode) { return LoadTree(TreeStart(mode), mode, true, true); }

int CStockFormulaMenu::LoadColouredKFormulas(int mode) {
  // Starts at its own directory in all modes; the intraday period test still applies to the
  // formulas in it.
  return LoadTree(CFormulaLibraryMemoryDb::GetIDByName(u"五彩K线"), mode, false, false);
}

int CStockFormulaMenu::LoadTradeSystemMenu(int mode) {
  if (!Reset()) return 0;
  AppendMenu(MF_STRING, kTradeModelCommand, u"岭峰测算交易模型");
  HMENU popup = ::CreatePopupMenu();
  if (popup != nullptr) {
    AppendFormulaTree(CFormulaLibraryMemoryDb::GetIDByName(u"交易系统"), popup, mode, false, false);
    // An empty pop-up is never attached, so no parent menu would destroy it; it is destroyed here
    // instead.
    if (::GetMenuItemCount(popup) > 0) {
      AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"公式交易系统");
    } else {
      ::DestroyMenu(popup);
    }
  }
  const auto cache = CDataCacheEngine::GetSelectedCache();
  if (cache != nullptr && cache->IsUseTradeNow()) {
    AppendMenu(MF_SEPARATOR);
    AppendMenu(MF_STRING, kTradeModelReportCommand, u"交易模型分析报告");
  }
  // The separator counts too: model item, sub-menu, separator and report item give 4.
  return static_cast<int>(GetMenuItemCount());
}
