/*
 * Decides whether a chosen formula may run and hands it to whoever asked for it, and builds the
 * tabbed manager window in which it is chosen. The process-wide settings link the two:
 * RunFormulaById checks the restriction, stores the chosen id, and then either ends the open
 * manager's modal run or sends a command to the main window. ActiveFormulaManagerDialog is how it
 * finds that manager, so the dialog sets the pointer on creation and clears it on destruction.
 */
#include "app/formula_ui/FormulaManagerDialog.h"

#include "app/shell/base/FormulaCommands.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/window/WinApp.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/profile/VersionControler.h"

int FormulaRunTargetKind = 2;
int FormulaRunChosenId = -1;
int FormulaManagerOrigin = 0;
CFormulaManagerDialog* ActiveFormulaManagerDialog = nullptr;

namespace {

void ShowMessage(const char16_t* text) { ::MessageBox(0, text, CVersionControler::GetAppName().c_str(), MB_OK); }

}  // namespace

// The checks run in order and the first that fails refuses the formula, leaving FormulaRunChosenId
// as it was. An unknown id or a directory is refused without a message.
bool RunFormulaById(int id) {
  const FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(id);
  if (record == nullptr || record->_IsDirectory) return false;
  if (record->_FormulaType != FORMULA_TYPE_INDICATOR) {
    ShowMessage(u"只有技术分析类型的指标才可以直接运行!");
    return false;
  }
  if (record->_Machine.ExplainOutputCount > 0) {
    ShowMessage(u"实时文字解盘指标请到风控解盘里运行");
    return false;
  }
  if (FormulaRunTargetKind == 0 && !record->_IsVice) {
    ShowMessage(u"附图指标窗口里不允许运行主图指标");
    return false;
  }
  if (FormulaRunTargetKind == 1 && record->_IsVice) {
    ShowMessage(u"主图指标窗口里不允许运行附图指标");
    return false;
  }
  const int period = CDataCacheEngine::GetKType(CDataCacheEngine::GetNowKMode());
  // The range test guards the array index; a period outside the table is not restricted.
  if (period >= 0 && period < kFormulaPeriodCount && !record->_PeriodEnabled[period]) {
    ShowMessage(u"当前指标不允许在当前周期里运行");
    return false;
  }
  // The id must be stored before the modal run ends, because the opener reads it as soon as
  // DoModal returns.
  FormulaRunChosenId = id;
  if (FormulaManagerOrigin != 0) {
    CFormulaManagerDialog* manager = ActiveFormulaManagerDialog;
    // The pointer alone is not enough: the window must still exist before its modal run can be
    // ended. With no open manager the choice still stands and the answer is true.
    if (manager != nullptr && ::IsWindow(manager->GetSafeHwnd())) {
      manager->m_nResult = IDOK;
      manager->EndModalDialog();
    }
  } else if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) {
    app->m_pMainWnd->SendMessage(WM_COMMAND, FormulaCommandOf(id), 0);
  }
  return true;
}

CFormulaManagerDialog::CFormulaManagerDialog() : m_treeCommon(1), m_treeUser(2) {}

CFormulaManagerDialog::~CFormulaManagerDialog() {
  if (ActiveFormulaManagerDialog == this) ActiveFormulaManagerDialog = nullptr;
}

int CFormulaManagerDialog::DoModal(CWnd* parent) {
  // The result starts as IDCANCEL, so only RunFormulaById turns it into IDOK.
  m_nResult = IDCANCEL;
  m_bRunning = true;
  const int result = DoModal(u"公式管理器", CRect(0, 0, 480, 580), parent);
  return result == IDOK ? IDOK : IDCANCEL;
}

int CFormulaManagerDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  // The frame and both trees are children of m_tabs, so the tab control has to be created before
  // them. Returning -1 at any step makes the window creation fail.
  ActiveFormulaManagerDialog = this;
  if (!m_tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_TABS)) return -1;
  if (!m_frame.Create(&m_tabs, IDC_FRAME)) return -1;
  const DWORD treeStyle = WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_TABSTOP;
  if (!m_treeCommon.Create(treeStyle, CRect(0, 0, 0, 0), &m_tabs, IDC_COMMON_TREE)) return -1;
  if (!m_treeUser.Create(treeStyle, CRect(0, 0, 0, 0), &m_tabs, IDC_USER_TREE)) return -1;
  m_treeCommon.ShowWindow(SW_HIDE);
  m_treeUser.ShowWindow(SW_HIDE);
  // The insertion order must match kPageAll, kPageCommon and kPageUser, since OnSize selects pages
  // by those numbers.
  m_tabs.InsertItem(m_tabs.GetItemCount(), u"所有公式", &m_frame);
  m_tabs.InsertItem(m_tabs.GetItemCount(), u"常用技术指标", &m_treeCommon);
  m_tabs.InsertItem(m_tabs.GetItemCount(), u"用户技术指标", &m_treeUser);
  m_tabs.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
  UpdateWindow();
  CRect client;
  GetClientRect(&client);
  // The pages exist only now, so the layout and the choice of the first page are run once by hand
  // with the real client size.
  OnSize(0, client.Width(), client.Height());
  return 0;
}

void CFormulaManagerDialog::OnDestroy() {
  m_bRunning = false;
  if (ActiveFormulaManagerDialog == this) ActiveFormulaManagerDialog = nullptr;
  CStockDialogBase::OnDestroy();
}

void CFormulaManagerDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  // A size message can arrive before OnCreate has made the tab control; there is nothing to lay
  // out then.
  if (m_tabs.GetSafeHwnd() == 0) return;
  m_tabs.MoveWindow(CRect(0, 0, cx, cy));
  m_tabs.SetCurSel(kPageAll);
  if (FormulaManagerOrigin == 0) {
    m_frame.m_tree.SetFocus();
  } else {
    m_tabs.SetCurSel(kPageCommon);
    m_treeCommon.SetFocus();
  }
}

void CFormulaManagerDialog::OnCancel() {
  m_nResult = IDCANCEL;
  EndModalDialog();
}
