// The chart windows' right-click menu and the commands of the menu and of the title-row
// buttons: F10, the formula editor, parameter form and usage notes, the watch list, the two
// outside stock forums, and adding, changing and closing indicator windows.

#include "app/charts/KLineAndFormulaWndBase.h"
#include "app/charts/MainAndFormulaGraphicWnd.h"
#include "app/charts/StockFormulaMenu.h"
#include "app/drawing/BubbleToolTip.h"
#include "app/formula_ui/FormulaEditorDialog.h"
#include "app/formula_ui/FormulaHelperDialog.h"
#include "app/formula_ui/FormulaManagerDialog.h"
#include "app/formula_ui/SaveFailure.h"
#include "app/formula_ui/InputDialog.h"
#include "app/widgets/CustomSetupDialog.h"
#include "common/AppLog.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/MessageBox.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/links/AddressTemplate.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

int ShowChartMessage(const char16_t* text, UINT type) {
  return ::MessageBox(0, text, CVersionControler::GetAppName().c_str(), type);
}

// Appends a loaded formula menu as a pop-up; the parent menu owns it from then on.
void AppendPopup(CMenu& menu, CStockFormulaMenu& popup, const char16_t* caption) {
  if (popup.GetSafeHmenu() == nullptr) return;
  // Detach makes the wrapper give up its handle. Without it both the wrapper's destructor and the
  // parent menu would destroy the same pop-up.
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), caption);
}

}  // namespace

// ---------------------------------------------------------------- The menu

bool CKLineAndFormulaWndBase::ShowsStockForums() { return CVersionControler::GetOemMark() == 0; }

// Builds the menu afresh at each call from the page's K-line mode, the grapher and the selected
// stock, so its ticks and disabled entries need no upkeep between calls. The point is in client
// coordinates. The choice is not returned here: it comes back as a command message to this window
// and is dispatched by OnCommand.
void CKLineAndFormulaWndBase::ShowContextMenu(bool withRangeItem, CPoint point) {
  if (m_hWnd == 0 || !::IsWindow(m_hWnd)) return;
  CPoint screen = point;
  ClientToScreen(&screen);
  const int pageMode = GetPageKLineMode();
  const bool main = m_bMainGraphicWnd;
  // Stays null without a grapher, so a cache that is not null also proves that m_pGrapher can be
  // read; the test before the disabling of the formula entries leans on this.
  CDataGrapherBase::CachePtr cache = m_pGrapher != nullptr ? m_pGrapher->cache : nullptr;

  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  if (withRangeItem) {
    menu.AppendMenu(MF_STRING, ID_CHART_RANGE_STATISTICS, u"时段统计");
    menu.AppendMenu(MF_SEPARATOR);
  }
  menu.AppendMenu(MF_STRING, ID_CHART_F10, u"F10");
  menu.AppendMenu(MF_SEPARATOR);

  CStockFormulaMenu all, common;
  if (m_pGrapher != nullptr && m_pGrapher->isMain) {
    all.LoadAllMainFormulas(pageMode);
    common.LoadCommonMainFormulas(pageMode);
  } else {
    all.LoadAllSubFormulas(pageMode);
    common.LoadCommonSubFormulas(pageMode);
  }
  AppendPopup(menu, all, u"所有指标");
  AppendPopup(menu, common, u"常用指标");

  // Trading and coloured K-lines act on the selected stock: none without one.
  if (main && pageMode == KLINE_MODE_KLINE && cache != nullptr) {
    CStockFormulaMenu trade, coloured;
    trade.LoadTradeSystemMenu(pageMode);
    coloured.LoadColouredKFormulas(pageMode);
    AppendPopup(menu, trade, u"交易模型");
    AppendPopup(menu, coloured, u"五彩K线");
    CDataGrapherBase::CachePtr selected = CDataCacheEngine::GetSelectedCache();
    const bool trading = selected != nullptr && selected->IsUseTradeNow();
    const bool wckx = selected != nullptr && selected->IsUseWckxNow();
    if (trading || wckx) {
      menu.AppendMenu(MF_SEPARATOR);
      if (trading) menu.AppendMenu(MF_STRING, ID_CHART_EXIT_TRADE, u"退出交易模型");
      if (wckx) menu.AppendMenu(MF_STRING, ID_CHART_EXIT_WCKX, u"退出五彩K线");
    }
  }

  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, ID_CHART_EDIT_FORMULA, u"编辑指标公式");
  menu.AppendMenu(MF_STRING, ID_CHART_ADJUST_PARAMETERS, u"调整指标参数");
  menu.AppendMenu(MF_STRING, ID_CHART_FORMULA_USAGE, u"指标用法注释");
  if (pageMode == KLINE_MODE_KLINE) menu.AppendMenu(MF_STRING, ID_CHART_MATCH_WCKX, u"匹配五彩K线");
  // The order of the two tests matters: without a cache the grapher may be null, and the second
  // test reads its formulaId. The three entries that need a formula are disabled when the window's
  // cache does not have that formula in this chart mode.
  if (cache == nullptr ||
      cache->IsExistFormula(GetChartMode(), m_pGrapher->formulaId) == nullptr) {
    menu.EnableMenuItem(ID_CHART_EDIT_FORMULA, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    menu.EnableMenuItem(ID_CHART_ADJUST_PARAMETERS, MF_BYCOMMAND | MF_DISABLED);
    menu.EnableMenuItem(ID_CHART_FORMULA_USAGE, MF_BYCOMMAND | MF_DISABLED);
  }

  if (ShowsStockForums()) {
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_CHART_STOCK_FORUM1, u"进入东方财经个股论坛");
    menu.AppendMenu(MF_STRING, ID_CHART_STOCK_FORUM2, u"进入同花顺个股论坛");
  }

  menu.AppendMenu(MF_SEPARATOR);
  if (CCustomChoiceMemoryDb::ExistStockID(CDataCacheEngine::GetSelectedStockID())) {
    menu.AppendMenu(MF_STRING, ID_CHART_REMOVE_FROM_WATCHLIST, u"从自选股里删除");
  } else {
    menu.AppendMenu(MF_STRING, ID_CHART_ADD_TO_WATCHLIST, u"加入到自选股");
  }

  if (main && pageMode == KLINE_MODE_FST) {
    const tag_STOCK_SYSTEMSETTING_STRUCT& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
    menu.AppendMenu(MF_STRING | (setting.m_bUseJhjj ? MF_CHECKED : MF_UNCHECKED), ID_CHART_SHOW_CALL_AUCTION,
                    u"显示集合竞价");
    menu.AppendMenu(MF_STRING | (setting.m_bGradientFst ? MF_CHECKED : MF_UNCHECKED), ID_CHART_GRADIENT_INTRADAY,
                    u"渐变渲染分时图");
  }
  // The menu opens upwards, its bottom edge at the clicked point, hence the conversion to screen
  // coordinates above. The pop-ups appended earlier are destroyed together with the menu when the
  // method ends.
  menu.TrackPopupMenu(TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

// ---------------------------------------------------------------- Commands

BOOL CKLineAndFormulaWndBase::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word holds the id for a menu choice and for a button alike, so both sources share the
  // handlers below.
  const UINT id = LOWORD(wParam);
  // Ids in this range are formula ids themselves and go on unchanged, just as OnChangeIndicator
  // passes a picked formula. The range is tested before the switch, so no fixed command may fall
  // inside it.
  if (id >= kFirstFormulaCommand && id <= kLastFormulaCommand) {
    OnFormulaCommand(static_cast<int>(id));
    return TRUE;
  }
  switch (id) {
    case ID_CHART_F10: OnOpenF10(); return TRUE;
    case ID_CHART_EDIT_FORMULA: OnEditFormula(); return TRUE;
    case ID_CHART_ADJUST_PARAMETERS: OnAdjustParameters(); return TRUE;
    case ID_CHART_FORMULA_USAGE: OnFormulaUsage(); return TRUE;
    case ID_CHART_ADD_TO_WATCHLIST: OnAddToWatchList(); return TRUE;
    case ID_CHART_REMOVE_FROM_WATCHLIST: OnRemoveFromWatchList(); return TRUE;
    case ID_CHART_STOCK_FORUM1: OnOpenStockForum1(); return TRUE;
    case ID_CHART_STOCK_FORUM2: OnOpenStockForum2(); return TRUE;
    case ID_CHART_ADD_INDICATOR: OnAddIndicator(); return TRUE;
    case ID_CHART_CHANGE_INDICATOR: OnChangeIndicator(); return TRUE;
    case ID_CHART_CLOSE_INDICATOR: OnCloseIndicator(); return TRUE;
    default: break;
  }
  return CGraphWndBase::OnCommand(wParam, lParam);
}

void CKLineAndFormulaWndBase::OnOpenF10() { CRelayhub::ShortCut(kShortCutOpenF10, -1, false); }

void CKLineAndFormulaWndBase::OnEditFormula() {
  if (m_pGrapher == nullptr) return;
  const int id = m_pGrapher->formulaId;
  FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(id);
  if (record == nullptr) return;
  if (RunFormulaEditor(id, record->_ParentId) == IDOK) CRelayhub::UpdateFormulaChanged(id);
}

// Works in three stages: edit a copy, put it into the library in memory, then write it to its
// file. If the file cannot be written, the library gets its former record back, so memory and file
// agree. The charts are told only when both the library and the file have taken the change.
void CKLineAndFormulaWndBase::OnAdjustParameters() {
  const int id = m_pGrapher != nullptr ? m_pGrapher->formulaId : -1;
  FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(id);
  if (record == nullptr || record->_IsDirectory) {
    ShowChartMessage(u"当前窗口没有任何指标在运行，请先选择一个指标!", MB_OK);
    return;
  }
  // Two copies are taken because the dialog works on the first one, while the second must keep the
  // old values for the way back. The record itself cannot serve for that, since it refers to the
  // library's own entry, which the new values are about to go into.
  tag_STOCK_FORMULALIBRARY_STRUCT copy = *record;
  tag_STOCK_FORMULALIBRARY_STRUCT stored = *record;
  if (RunParameterDialog(copy) != IDOK) return;
  if (CFormulaLibraryMemoryDb::AddFormulaScript(copy._ParentId, copy) == -1) return;
  CXStringT why;
  // Looked up again by id, so that what is written is the entry the library now holds and not the
  // dialog's copy.
  if (!CStockDbFormula::SaveRecord(CFormulaLibraryMemoryDb::GetRecordByID(id), &why)) {
    CFormulaLibraryMemoryDb::AddFormulaScript(stored._ParentId, stored);  // the formula as its file has it
    ShowSaveFailure(m_hWnd, why);
    return;
  }
  CRelayhub::UpdateFormulaChanged(id);
}

void CKLineAndFormulaWndBase::OnFormulaUsage() {
  if (m_pGrapher == nullptr) return;
  FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(m_pGrapher->formulaId);
  if (record == nullptr) return;
  RunUsageDialog(record->_UsageNotes);
}

void CKLineAndFormulaWndBase::OnAddToWatchList() {
  const int stockId = CDataCacheEngine::GetSelectedStockID();
  if (stockId == -1) return;
  RunWatchListDialog(stockId);
}

void CKLineAndFormulaWndBase::OnRemoveFromWatchList() {
  const int stockId = CDataCacheEngine::GetSelectedStockID();
  if (stockId == -1) return;
  CXStringT name;
  CMarketMemoryDb::GetStockName(stockId, name);
  CXStringT text;
  text.Format(u"将股票<%s>从自选股里删除？", name.c_str());
  if (ShowChartMessage(text.c_str(), MB_OKCANCEL) != IDOK) return;
  if (CCustomChoiceMemoryDb::DeleteStock(stockId)) CRelayhub::UpdateCustomChoiceLibChanged();
}

void CKLineAndFormulaWndBase::OnOpenStockForum1() { OpenStockForum(1); }

void CKLineAndFormulaWndBase::OnOpenStockForum2() { OpenStockForum(2); }

// Builds the address from a stock code without opening anything. A code of eight characters is cut
// to its first six, so 600000XX is looked up as 600000; a code of another length goes in whole. An
// empty code or a forum other than 1 and 2 gives an empty address, which OpenStockForum takes as
// nothing to open.
CXStringT CKLineAndFormulaWndBase::StockForumAddress(int forum, const CXStringT& code) {
  if (code.empty() || (forum != 1 && forum != 2)) return CXStringT();
  const CXStringT six = code.size() == 8 ? CXStringT(code.substr(0, 6)) : code;
  CXStringT address = forum == 1 ? kStockForum1Host : kStockForum2Host;
  // The code goes in by plain replacement, never through a format.
  address += FillAddressTemplate(forum == 1 ? kStockForum1Path : kStockForum2Path, six);
  return address;
}

void CKLineAndFormulaWndBase::OpenStockForum(int forum) {
  const int stockId = CDataCacheEngine::GetSelectedStockID();
  if (stockId == -1) return;
  CXStringT code;
  if (!CMarketMemoryDb::GetStockCode(stockId, code) || code.empty()) return;
  const CXStringT address = StockForumAddress(forum, code);
  if (!address.empty()) OpenOutsideAddress(address);
}

void CKLineAndFormulaWndBase::OnAddIndicator() {
  const int chosen = RunFormulaPicker(1, 0);
  // Tested with the library and not just against -1, so an id it does not accept never reaches the
  // column.
  if (!CFormulaLibraryMemoryDb::IsJsfxFormula(chosen)) return;
  // The column this window belongs to adds the window; outside one, the column of the
  // active page does.
  if (!CMain_And_Formula_GraphicWnd::PostToOwnStack(this, kShortCutAddIndicatorPane, chosen)) {
    CRelayhub::ShortCut(kShortCutAddIndicatorPane, chosen, false);
  }
}

void CKLineAndFormulaWndBase::OnChangeIndicator() {
  // The main chart window asks for restriction 1 and an indicator window for 0. The choice then
  // takes the same way as a formula picked from the menu.
  const int chosen = RunFormulaPicker(2, m_bMainGraphicWnd ? 1 : 0);
  if (CFormulaLibraryMemoryDb::IsJsfxFormula(chosen)) OnFormulaCommand(chosen);
}

// Unlike adding, closing has no fallback to the active page: if no column takes the message,
// nothing is closed.
void CKLineAndFormulaWndBase::OnCloseIndicator() {
  // Only the column holding this window closes its pane: the same pane id in another
  // column, or another page, is another window.
  CMain_And_Formula_GraphicWnd::PostToOwnStack(this, kShortCutCloseIndicatorPane, GetDlgCtrlID());
}

// ---------------------------------------------------------------- The outside world

int CKLineAndFormulaWndBase::RunFormulaEditor(int formulaId, int directoryId) {
  CSpecialControlWndBase<CFormulaEditorDialog> dialog;
  dialog.m_nParentID = directoryId;
  dialog.m_nFormulaID = formulaId;
  return dialog.DoModal();
}

int CKLineAndFormulaWndBase::RunParameterDialog(tag_STOCK_FORMULALIBRARY_STRUCT& record) {
  CSpecialControlWndBase<CInputDialog> dialog;
  dialog.SetFormula(record);
  dialog.m_strTitle = u"修改公式参数";
  return dialog.DoModal(this);
}

void CKLineAndFormulaWndBase::RunUsageDialog(const CXStringT& text) {
  CSpecialControlWndBase<CFormulaHelperDialog> dialog;
  CXStringT copy = text;  // read-only: nothing goes back to the library
  dialog.ShowUsage(copy, true, this);
}

int CKLineAndFormulaWndBase::RunWatchListDialog(int stockId) {
  CSpecialControlWndBase<CCustomSetupDialog> dialog;
  dialog.m_nStockID = stockId;
  return dialog.DoModal();
}

// The picker dialog takes its request from global variables and leaves its answer in one. They are
// set before it runs and put back to their idle values -1, 0 and 2 afterwards, so a second picker
// must not be started while one is open: it would overwrite the first one's request. The result is
// -1 when nothing was chosen.
int CKLineAndFormulaWndBase::RunFormulaPicker(int pickerMode, int restriction) {
  FormulaRunChosenId = -1;
  FormulaManagerOrigin = pickerMode;
  FormulaRunTargetKind = restriction;
  int chosen = -1;
  {
    CSpecialControlWndBase<CFormulaManagerDialog> dialog;
    dialog.m_bRunning = true;
    dialog.DoModal(this);
    chosen = FormulaRunChosenId;
  }
  FormulaRunChosenId = -1;
  FormulaManagerOrigin = 0;
  FormulaRunTargetKind = 2;
  return chosen;
}

bool CKLineAndFormulaWndBase::OpenOutsideAddress(const CXStringT& address) {
  // Checked here, at the last step before the address is opened, so the rule holds for whatever a
  // caller passes. A refused address is logged and answered with false; it is passed as an
  // argument of the log format, so a percent sign in it has no effect.
  if (!IsBubbleLinkAllowed(address)) {
    GetAppLog().Printf(u"Refused to open an outside address that is not http or https: %s\r\n", address.c_str());
    return false;
  }
  return OpenBubbleLink(address);
}
