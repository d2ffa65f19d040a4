// The main frame's command table: every menu item, accelerator, toolbar button and
// forwarded shortcut ends here as WM_COMMAND. Ranges are tried in the table's order and
// the first that holds the id wins, so 23026-23126 are outside links. Formula items have
// a range of their own (FormulaCommandOf), clear of the classification items. Commands
// whose dialogs this program does not have yet are not in the table: nothing handles them,
// so their menu items and toolbar buttons show disabled until a handler comes.

#include "app/formula_ui/FormulaManagerDialog.h"
#include "app/formula_ui/HxtjDialogs.h"
#include "app/formula_ui/InitializeFormulaLibDialog.h"
#include "app/formula_ui/PolicyManagerDialog.h"
#include "app/info/rankings/AttentionRankingDialog.h"
#include "app/info/rankings/DDXRankingDialog.h"
#include "app/info/analysis/DownloadDialog.h"
#include "app/info/rankings/DiagnosisRankingDialog.h"
#include "app/info/rankings/EarningsRankingDialog.h"
#include "app/info/rankings/PopularityRankingDialog.h"
#include "app/info/analysis/QXSearchDialog.h"
#include "app/info/analysis/SectorAnalysisDialog.h"
#include "app/quotes/lists/StockListView.h"
#include "app/quotes/boards/StockZHPMWnd.h"
#include "app/quotes/panels/TradeDetailDialogs.h"
#include "app/shell/startup/AdvApp.h"
#include "app/shell/frame/MainFrame.h"
#include "app/shell/frame/MainMenu.h"
#include "app/shell/tools/SectorImport.h"
#include "app/shell/startup/StartupLoader.h"
#include "app/shell/frame/SystemOutLink.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "app/shell/startup/WebPageSettings.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "platform/core/MessageBox.h"
#include "common/AppLog.h"
#include "common/StockId.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/account/Wirebridge.h"
#include "standins/quotewire/TDXSocket.h"
#include "store/classify/StockClassify.h"
#include "store/classify/StockDbClassify.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace {

// Stays null until SetWebPageOpener is called. OpenWebPage tests it and then writes a log line
// instead of showing a page.
WebPageOpener g_webPageOpener = nullptr;

constexpr const char16_t* kNoDownloadText = u"您选择的接口不支持历史数据下载，请选择岚屿专用服务器!";
constexpr RECT kWebDialogRect = {0, 0, 1024, 768};
constexpr RECT kFormulaManagerRect = {0, 0, 480, 580};
constexpr RECT kInitializeFormulaLibRect = {100, 100, 1124, 900};

// The formula manager's shared picker state, back to management.
void ResetFormulaPicker() {
  // The three values are globals that outlive the dialog, so the command for id 394 resets them
  // both before and after its modal run. A value left by one use would otherwise still be there
  // for the next.
  FormulaManagerOrigin = 0;
  FormulaRunChosenId = -1;
  FormulaRunTargetKind = 2;
}

// An index's intraday chart, when the market knows the index.
void ShowIndex(CMainFrame& frame, int stockId) {
  // An id the market does not hold leaves both the selection and the page as they were. The stock
  // is selected before the page switch, so the page comes up on the index and not on the stock
  // before it.
  if (!CMarketMemoryDb::ExistStockId(stockId)) return;
  CRelayhub::SelectStock(frame.m_hWnd, stockId, true, false);
  CRelayhub::SwitchToFstPage();
}

// The slot is cast to the enum unchecked, so it must not be the -1 of UsefulSlotOfIndexCommand.
// The table keeps to this: each range that calls here holds just ids with a case in that switch.
void ShowUsefulIndex(CMainFrame& frame, int slot) {
  ShowIndex(frame, CMarketMemoryDb::GetUserfulStockID(static_cast<USERFUL_STOCK_ENUM_TYPE>(slot)));
}

// Spelled out case by case because ids and slots do not run in step. F3 sends 418 and gets the
// 1A0001SH slot; F4 sends 423, which shares the 399001SZ slot with 422. A new index id needs a
// case here and a range in the command table.
int UsefulSlotOfIndexCommand(UINT id) {
  switch (id) {
    case 418: return USERFUL_STOCK_1A0001SH;
    case 419: return USERFUL_STOCK_1A0002SH;
    case 420: return USERFUL_STOCK_1A0003SH;
    case 421: return USERFUL_STOCK_1B0016SH;
    case 416: return USERFUL_STOCK_399004SZ;
    case 422:
    case 423: return USERFUL_STOCK_399001SZ;
    case 413: return USERFUL_STOCK_399107SZ;
    case 414: return USERFUL_STOCK_399108SZ;
    case 424: return USERFUL_STOCK_000300SH;
    case 427: return USERFUL_STOCK_399006SZ;
    case 426: return USERFUL_STOCK_399005SZ;
    default: return -1;
  }
}

// The window combinations' shortcuts (Alt+1 to Alt+9); the ids between them do nothing.
int CombinationShortcut(UINT id) {
  switch (id) {
    case 352: return 1175;
    case 353: return 1176;
    case 354: return 1177;
    case 355: return 1178;
    case 356: return 1179;
    case 358: return 1180;
    case 360: return 1181;
    case 362: return 1182;
    case 363: return 1183;
    default: return 0;
  }
}

// A ranking dialog of the frame, the other pop-ups closed first.
void ShowRanking(CMainFrame& frame, CStockDialogBase& dialog, const char16_t* caption, const RECT& rect) {
  frame.CloseOtherPopups(&dialog);
  ShowRankingDialog(dialog, caption, rect, &frame);
}

}  // namespace

// Keeps one opener: a later call replaces the earlier one, and null puts OpenWebPage back to
// logging.
void SetWebPageOpener(WebPageOpener opener) { g_webPageOpener = opener; }

// Each id here must also lie in a range of the table in RunFrameCommand, or its key would do
// nothing. The handle returned comes from CreateAcceleratorTable, so the caller has to release it
// with DestroyAcceleratorTable.
HACCEL CreateMainFrameAccelerators() {
  // F1 to F12 follow each other.
  auto f = [](int n) { return static_cast<WORD>(VK_F1 + n - 1); };
  // FVIRTKEY makes the key field a virtual-key code. For digits and capital letters that code
  // equals the character, so '1' and 'F' can be written directly; a lower-case letter here would
  // name a different key.
  constexpr BYTE kAlt = FVIRTKEY | FALT;
  constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
  const ACCEL entries[] = {
      {kAlt, '1', 352},        {kAlt, '2', 353},        {kAlt, '3', 354},        {kAlt, '4', 355},
      {kAlt, '5', 356},        {kAlt, '6', 358},        {kAlt, '7', 360},        {kAlt, '8', 362},
      {kAlt, '9', 363},        {kCtrl, 'F', 394},       {FVIRTKEY, f(2), 441},  {FVIRTKEY, f(1), 440},
      {FVIRTKEY, f(9), 442},  {kCtrl, 'P', 401},       {FVIRTKEY, f(7), 402},  {FVIRTKEY, f(10), 408},
      {FVIRTKEY, f(3), 418},  {FVIRTKEY, f(12), 410}, {FVIRTKEY, f(4), 423},  {FVIRTKEY, f(6), 409},
  };
  return ::CreateAcceleratorTable(entries, static_cast<int>(std::size(entries)));
}

// The base class is asked first, so a view or handler it reaches takes a command ahead of the
// table. Notifications other than CN_COMMAND are turned away, since a table entry would otherwise
// run on them.
BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra, bool probe) {
  if (CStockMDIFrameWnd::OnCmdMsg(id, code, extra, probe)) return TRUE;
  if (code != CN_COMMAND) return FALSE;
  return RunFrameCommand(id, probe) ? TRUE : FALSE;
}

// Tells whether the table holds the id, not whether the command achieved anything: 357 returns
// true though it does nothing. With probe set no entry runs, so a menu can ask for an item's state
// without side effects.
bool CMainFrame::RunFrameCommand(UINT id, bool probe) {
  using Run = void (*)(CMainFrame&, UINT);
  struct Entry {
    UINT first;
    UINT last;
    Run run;
  };
  // Built once and shared by all calls. The lambdas capture nothing, which lets them convert to
  // plain function pointers, so the frame and the id must come in as arguments. The outside links
  // have to stay above the 10000-29999 range: placed below it, 23026 would be taken for a
  // classification item.
  static const Entry table[] = {
      {394, 394,
       [](CMainFrame& f, UINT) {
         ResetFormulaPicker();
         CSpecialControlWndBase<CFormulaManagerDialog> dialog;
         dialog.m_bRunning = true;
         f.RunModalDialog(dialog, u"公式管理器", kFormulaManagerRect);
         // RunModalDialog returns when the dialog has closed, so this second reset clears whatever
         // was picked while it was open.
         ResetFormulaPicker();
       }},
      {397, 397,
       [](CMainFrame& f, UINT) {
         CSpecialControlWndBase<CInitializeFormulaLibDialog> dialog;
         f.RunModalDialog(dialog, u"初始化公式库", kInitializeFormulaLibRect);
       }},
      {398, 398,
       [](CMainFrame&, UINT) {
         // Connection types 0 to 2 choose among drivers, while type 3 has a login dialog of its
         // own, opened if the startup services supply one. Other types do nothing, though the
         // command still counts as handled.
         const int type = static_cast<int>(CVersionControler::ConnectType());
         if (type >= 0 && type <= 2) {
           CStockDriverInterFace::OpenDriverSelector();
         } else if (type == 3 && StartupServices().OpenKWLLoginDialog) {
           StartupServices().OpenKWLLoginDialog();
         }
       }},
      {399, 399,
       [](CMainFrame&, UINT) {
         // A tree whose init texts could not be read is unchanged: saving it would only
         // rewrite its file, so only a rebuilt tree is saved.
         const bool custom = CStockClassifyCustom::InitializeFromTextFile();
         // Both results are stored before either is tested, so a failed custom tree does not keep
         // the system tree from being rebuilt, and each is saved on its own result.
         const bool system = CStockClassifySystem::InitializeFromTextFile();
         if (system) CStockDbClassifySystem::Save();
         if (custom) StockDbFile.m_ClassifyCustom.Save();
       }},
      {383, 383,
       [](CMainFrame& f, UINT) {
         CSpecialControlWndBase<CTDX_Download_Dialog> dialog(&f);
         dialog.DoModal();
       }},
      {402, 402, [](CMainFrame& f, UINT) { f.WithStockList([](CStockListView& view) { view.SelectTab(7); }); }},
      {23026, 23126, [](CMainFrame& f, UINT id) { f.OnOutsideLinkCommand(id); }},
      {403, 403, [](CMainFrame&, UINT) { CWirebridge::OpenKWLChangePwdDialog(); }},
      {404, 404,
       [](CMainFrame&, UINT) {
         // The driver in use decides: one without download support gets the message that asks for
         // another interface, and no dialog opens.
         if (CStockDriverInterFace::IsSupportDownload()) {
           CStockDriverInterFace::ShowDownloadDialog();
         } else {
           AfxMessageBox(kNoDownloadText);
         }
       }},
      {405, 405, [](CMainFrame& f, UINT) { f.SendMessage(WM_CLOSE); }},
      {10000, 29999, [](CMainFrame& f, UINT id) { f.OnClassifyCommand(id); }},
      {kFormulaCommandFirst, kFormulaCommandLast,
       [](CMainFrame& f, UINT id) { f.OnFormulaCommand(FormulaIdOfCommand(id)); }},
      {32001, 32100,
       [](CMainFrame& f, UINT id) {
         f.OpenWebPage(GetSystemOutLinkTitle(static_cast<int>(id)), GetSystemOutLinkUrl(static_cast<int>(id)));
       }},
      {352, 363,
       [](CMainFrame&, UINT id) {
         // The range takes in the unused ids between the shortcuts, so the zero test is what keeps
         // 357 from being sent on as shortcut 0.
         if (const int shortcut = CombinationShortcut(id); shortcut != 0) CRelayhub::ShortCut(shortcut, -1, true);
       }},
      {410, 410, [](CMainFrame& f, UINT) { f.SendMessage(WM_OPEN_STOCK_LIST); }},
      {406, 406,
       [](CMainFrame& f, UINT) {
         // SendMessage returns after the frame has handled the message, so the chart page is
         // opened before it is told which page to show. A posted message would let the switch run
         // first. The other chart commands rely on the same order.
         f.SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(-1));
         CRelayhub::SwitchToFstPage();
       }},
      {407, 407,
       [](CMainFrame& f, UINT) {
         f.SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(-1));
         CRelayhub::SwitchToKLinePage();
       }},
      {408, 408,
       [](CMainFrame& f, UINT) {
         f.SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(-1));
         CRelayhub::SwitchToF10Page();
       }},
      {409, 409, [](CMainFrame& f, UINT) { f.WithStockList([](CStockListView& view) { view.SelectTab(4); }); }},
      {417, 417, [](CMainFrame& f, UINT) { ShowIndex(f, CalcStockId(u"1B0007SH")); }},
      {418, 421, [](CMainFrame& f, UINT id) { ShowUsefulIndex(f, UsefulSlotOfIndexCommand(id)); }},
      {416, 416, [](CMainFrame& f, UINT id) { ShowUsefulIndex(f, UsefulSlotOfIndexCommand(id)); }},
      {422, 423, [](CMainFrame& f, UINT id) { ShowUsefulIndex(f, UsefulSlotOfIndexCommand(id)); }},
      {413, 414, [](CMainFrame& f, UINT id) { ShowUsefulIndex(f, UsefulSlotOfIndexCommand(id)); }},
      {424, 424, [](CMainFrame& f, UINT id) { ShowUsefulIndex(f, UsefulSlotOfIndexCommand(id)); }},
      {427, 427, [](CMainFrame& f, UINT id) { ShowUsefulIndex(f, UsefulSlotOfIndexCommand(id)); }},
      {426, 426, [](CMainFrame& f, UINT id) { ShowUsefulIndex(f, UsefulSlotOfIndexCommand(id)); }},
      {428, 439,
       [](CMainFrame& f, UINT id) {
         f.SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(-1));
         CRelayhub::SwitchToKLinePage();
         // Twelve ids map in step onto twelve shortcuts: 428 gives 1076 and 439 gives 1087.
         // Widening the range would run on into 1088 and beyond. The K-line page is brought up
         // first, so the shortcut acts on that page.
         CRelayhub::ShortCut(1076 + static_cast<int>(id - 428), -1, true);
       }},
      // The two built-in templates by the names they are stored under, as the shortcut
      // panel's template list finds them.
      {32201, 32201, [](CMainFrame& f, UINT) { f.OnTemplateCommand(u"系统经典看盘方案"); }},
      {32202, 32202,
       [](CMainFrame& f, UINT) {
         // The page is switched when the template is stored; with an unknown name the command
         // leaves everything as it was.
         if (f.OnTemplateCommand(u"风控看盘方案")) CRelayhub::SwitchToKLinePage();
       }},
      {334, 334, [](CMainFrame& f, UINT) { f.OnEnterKey(); }},
      {336, 336, [](CMainFrame& f, UINT) { f.OnPageKey(false); }},
      {339, 339, [](CMainFrame& f, UINT) { f.OnPageKey(true); }},
      {340, 340, [](CMainFrame& f, UINT) { RunSectorImport(&f); }},
      {370, 370,
       [](CMainFrame& f, UINT) {
         f.m_shortcutPanel.ShowFlying();
         f.m_shortcutPanel.TogglePin();
         f.m_shortcutPanel.SelectMainForcePage();
       }},
      {379, 379, [](CMainFrame& f, UINT) { f.WithStockList([](CStockListView& view) { view.SelectTab(7); }); }},
      {448, 448,
       [](CMainFrame& f, UINT) { ShowRanking(f, *f.m_pNxzgPMDialog, u"  股博士分析排名", RECT{0, 0, 1024, 700}); }},
      {447, 447, [](CMainFrame& f, UINT) { ShowRanking(f, *f.m_pSdfxDialog, u"  机构关注", RECT{0, 0, 1200, 700}); }},
      {1263, 1263,
       [](CMainFrame& f, UINT) { ShowRanking(f, *f.m_pYjdqReportDialog, u"股市业绩排名", RECT{0, 0, 1300, 700}); }},
      {1267, 1267, [](CMainFrame& f, UINT) { ShowRanking(f, *f.m_pDDXpmDialog, u"DDX排名", RECT{0, 0, 1300, 700}); }},
      {442, 442, [](CMainFrame& f, UINT) { ShowRanking(f, *f.m_pZHPMDialog, u"  沪深A股综合排名", RECT{0, 0, 800, 700}); }},
      {347, 347, [](CMainFrame& f, UINT) { f.OnBlockAnalysis(); }},
      {440, 440, [](CMainFrame& f, UINT) { f.OnTradeDetail(false); }},
      {441, 441, [](CMainFrame& f, UINT) { f.OnTradeDetail(true); }},
      {374, 374,
       [](CMainFrame& f, UINT) { ShowRanking(f, *f.m_pRQPMDialog, u"  沪深个股人气排名", RECT{0, 0, 1024, 700}); }},
      {372, 372,
       [](CMainFrame& f, UINT) { ShowRankingDialog(*f.m_pQXSearchDialog, u"  权息查询", RECT{0, 0, 1024, 700}, &f); }},
      {401, 401,
       [](CMainFrame&, UINT) {
         CSpecialControlWndBase<CPolicyManagerDialog> dialog;
         dialog.DoModal();
       }},
      {350, 350,
       [](CMainFrame&, UINT) {
         CSpecialControlWndBase<CHxtjDialog> dialog;
         dialog.DoModal();
       }},
  };
  for (const Entry& entry : table) {
    // Both ends belong to the range, so a single command is written with the same number twice.
    if (id < entry.first || id > entry.last) continue;
    if (!probe) entry.run(*this, id);
    return true;
  }
  return false;
}

// Goes straight to ShowRankingDialog, without the CloseOtherPopups step that ShowRanking takes
// first.
void CMainFrame::OnBlockAnalysis() { ShowRankingDialog(*m_pBKFXDialog, u"  板块详细分析", RECT{0, 0, 1024, 700}, this); }

// Settles which stock is meant, looks up its code and name for the title, then shows one of two
// dialogs the frame keeps: by price for id 441 (F2), by time for id 440 (F1).
void CMainFrame::OnTradeDetail(bool byPrice) {
  const char16_t* what = byPrice ? u"分价成交明细" : u"分时成交明细";
  int stockId = CDataCacheEngine::GetSelectedStockID();
  // On the quote-list page the stock is the row the user highlighted: the details follow
  // the selected stock, which that row becomes (the page stays).
  CView* view = nullptr;
  // Kind 1 is the quote-list page, and the static_cast below rests on that: the view must not be
  // cast before the kind is known.
  if (GetActiveViewKind(&view) == 1) {
    CStockListCtrl* list = static_cast<CStockListView*>(view)->GetCurrentList();
    // A missing list, a list without a window, no selected row or a negative row index all end as
    // -1, which keeps the stock that was already selected. With several rows selected the first
    // one counts.
    CXTPReportRow* row = list != nullptr && list->GetSafeHwnd() != 0 ? list->GetSelectedRows()->GetAt(0) : nullptr;
    const int highlighted = row != nullptr && row->GetIndex() >= 0 ? CStockListCtrl::StockIdOfRow(row) : -1;
    // Selection is sent out just for a change: a row that is already the selected stock, or one
    // the market does not know, causes no message.
    if (highlighted >= 0 && highlighted != stockId && CMarketMemoryDb::ExistStockId(highlighted)) {
      CRelayhub::SelectStock(view->m_hWnd, highlighted, true, false);
      stockId = highlighted;
    }
  }
  CXStringT code;
  CXStringT name;
  // Both texts are needed for the title. If either lookup fails, the user is asked to pick a stock
  // and no pop-up has been closed yet.
  if (!CMarketMemoryDb::GetStockCode(stockId, code) || !CMarketMemoryDb::GetStockName(stockId, name)) {
    CXStringT text;
    text.Format(u"请先选择一只股票，再查看它的%s。", what);
    ::MessageBox(m_hWnd, text.c_str(), CVersionControler::GetAppName().c_str(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The two dialogs have different types, so one arm is cast to the base class to give the
  // conditional a common type.
  CStockDialogBase& dialog = byPrice ? static_cast<CStockDialogBase&>(*m_pFjcjmxDialog) : *m_pFscjmxDialog;
  CloseOtherPopups(&dialog);
  CXStringT title;
  title.Format(u"%s(%s)  %s", name.c_str(), code.c_str(), what);
  dialog.ShowWithTitle(title, RECT{0, 0, 900, 700}, this);
}

// On the quote list (kind 1) the key scrolls a page; on kind 2 it moves to the next or previous
// stock through StepStock. Other pages ignore it. Id 336 passes false and id 339 passes true.
void CMainFrame::OnPageKey(bool down) {
  CView* view = nullptr;
  switch (GetActiveViewKind(&view)) {
    case 1: static_cast<CStockListView*>(view)->ScrollListPage(down); break;
    case 2: StepStock(down); break;
    default: break;
  }
}

void CMainFrame::OnClassifyCommand(UINT id) {
  // The list page must be opened before the view is looked up, since the search may find no view
  // until then. The page therefore stays open even when a later check returns early.
  SendMessage(WM_OPEN_STOCK_LIST);
  CAdvApp* app = CAdvApp::Current();
  auto* view = app != nullptr ? dynamic_cast<CStockListView*>(app->FindView(RUNTIME_CLASS(CStockListView))) : nullptr;
  if (view == nullptr) return;
  // Custom ids start at their own base above the system ones, so this one comparison splits the
  // two trees. Subtracting the matching base gives the record's id.
  if (id >= kCustomClassifyCommandBase) {
    CStockClassifyBase::RecordPtr record =
        CStockClassifyCustom::GetCustomRecordByID(static_cast<int32_t>(id - kCustomClassifyCommandBase));
    // A custom directory with no stocks is not shown; the list keeps what it had.
    if (record == nullptr || CStockClassifyCustom::GetStockCount(record->_Id) == 0) return;
    view->ShowClassifyDirectory(record->_Id, record->_Name);
  } else {
    CStockClassifyBase::RecordPtr record =
        CStockClassifySystem::GetSystemRecordByID(static_cast<int32_t>(id - kSystemClassifyCommandBase));
    if (record == nullptr) return;
    std::vector<CStockClassifyBase::RecordPtr> types;
    // A system directory is shown through the first stock type under it. front() needs at least
    // one entry, which the count test guarantees.
    if (CStockClassifySystem::GetStockTypeUnderDir(record->_Id, types) > 0) view->ShowStockType(types.front()->_StockId);
  }
}

void CMainFrame::OnFormulaCommand(int id) {
  FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(id);
  // Directories share the id space with formulas but cannot be applied, so they end here before
  // any page is opened.
  if (record == nullptr || record->_IsDirectory) return;
  const int formulaId = record->_Id;
  // Enabled for the intraday period decides the page: such a formula goes to the intraday chart
  // even if it is enabled for K-line periods too, and all others go to the K-line chart.
  const bool minuteChart = record->_PeriodEnabled[KLINE_TYPE_FENSHI];
  const bool vice = record->_IsVice;
  SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(-1));
  CAdvApp* app = CAdvApp::Current();
  CView* view = app != nullptr ? app->FindView(RUNTIME_CLASS(CStockKLineChildView)) : nullptr;
  auto* page = view != nullptr ? dynamic_cast<CTemplateManagerFrame*>(view->GetParentFrame()) : nullptr;
  if (page == nullptr) return;
  const int kind = page->GetCurrentPageKind();
  // A page already of the right kind gets no switch message.
  if (minuteChart && kind != kPageKindIntraday) {
    page->SendMessage(StockMessage(SMT_SwitchToFstPage));
  } else if (!minuteChart && kind != kPageKindKLine) {
    page->SendMessage(StockMessage(SMT_SwitchToKLinePage));
  }
  // Read after the switch, so the formula is applied to the chart now shown. Read earlier, it
  // could be the mode of the page just left.
  const KLINE_MODE mode = CDataCacheEngine::GetNowKMode();
  if (vice) {
    CRelayhub::Force_KeyInputViceFormulaChange(mode, formulaId);
  } else {
    CRelayhub::Force_KeyInputMainFormulaChange(mode, formulaId);
  }
}

void CMainFrame::OnOutsideLinkCommand(UINT id) {
  const tag_LINK_INFO_STRUCT* link = CVersionControler::GetLinkInfo(static_cast<int32_t>(id));
  // The range holds 101 ids, and one without a link is dropped here.
  if (link == nullptr) return;
  // An outside link goes out as stored: no code or date is filled in.
  if (link->m_bOpenOutside) {
    OpenOutsideAddress(link->m_strAddress);
    return;
  }
  // The address is a template, never a format: its "%s" takes the value by plain
  // replacement, percent-encoded.
  CXStringT address = link->m_strAddress;
  CXStringT code;
  // Without a selected stock the code stays empty, which the length test below treats as no code.
  if (CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache(); cache != nullptr) {
    code = *cache->GetStockCode();
  }
  // The stock code comes before the date. A link with both flags gets the date when the code has
  // fewer than six characters, as with no stock selected; a link with neither flag keeps its
  // address unchanged.
  if (link->m_bWithStockCode && code.size() >= 6) {
    CXStringT bare;
    GetBareStockCode(code, bare);
    address = FillLinkAddress(address, bare);
  } else if (link->m_bWithTradeDate) {
    address = FillLinkAddress(address, GetLastTradeDateText());
  }
  // Tested after the filling, so it is the final address that has to be http or https.
  if (!IsOpenableLinkAddress(address)) {
    GetAppLog().Printf(u"Refused to open a link address that is not http or https: %s\r\n", address.c_str());
    return;
  }
  OpenWebPage(link->m_strName, address);
}

// True means that a template of this name is stored, not that a page took it: with no live frame
// after the message, nothing is applied and the result is still true.
bool CMainFrame::OnTemplateCommand(const char16_t* templateName) {
  const tag_STOCK_TEMPLATE_STRUCT* record = CStockTemplateMemoryDb::GetTemplateByName(templateName);
  if (record == nullptr) return false;
  // The id is copied out before the message, so the record pointer is not used once other handlers
  // have run.
  const int templateId = record->_Id;
  SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(-1));
  if (CTemplateManagerFrame* page = CTemplateManagerFrame::GetLiveFrame()) {
    page->OnTemplatePageCommand(TemplateCommandOf(templateId));
  }
  return true;
}

void CMainFrame::ShowComprehensiveRankingPage() {
  const int pageId =
      CTemplateManagerFrame::FindPageWithWndKind(CTemplateManagerFrame::ShownTemplate(), CStock_ZHPM_Wnd::kDescription);
  // When the template on show has no page with the ranking window, the frame sends itself command
  // 442, and the table opens the ranking dialog instead.
  if (pageId < 0) {
    SendMessage(WM_COMMAND, 442);
    return;
  }
  SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(-1));
  if (CTemplateManagerFrame* page = CTemplateManagerFrame::GetLiveFrame()) page->OnTemplatePageCommand(PageCommandOf(pageId));
}

void CMainFrame::OpenWebPage(const CXStringT& title, const CXStringT& address) {
  // Other pop-ups are closed even if no opener is set and the address is then just logged.
  CloseOtherPopups(m_pWebDialog.get());
  if (g_webPageOpener == nullptr) {
    GetAppLog().Printf(u"No web dialog in this program for %s: %s\r\n", title.c_str(), address.c_str());
    return;
  }
  // The placeholders of the program's own link list are answered by the simulated pages.
  g_webPageOpener(m_pWebDialog, this, title, kWebDialogRect, ResolvePlaceholderAddress(address));
}

bool CMainFrame::OpenOutsideAddress(const CXStringT& address) { return OpenLinkOutside(address); }

int CMainFrame::RunModalDialog(CStockDialogBase& dialog, const CXStringT& title, const RECT& rect) {
  return dialog.DoModal(title, rect, this);
}

CXStringT TradeDateText(const CAdvDateTime& day) {
  // A day no later than a default-built CAdvDateTime counts as unknown, and today's date is used.
  // A default value itself is equal, not later, so it gives today.
  const bool known = day.GetTime() > CAdvDateTime().GetTime();
  return (known ? day : CAdvDateTime::Now()).FormatDate();
}

CXStringT CMainFrame::GetLastTradeDateText() { return TradeDateText(CTDXSocket::GetLastTradeTime()); }
