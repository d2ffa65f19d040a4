#include "app/formula_ui/FormulaManagerDialog.h"

#include "app/shell/MainMenu.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/WinApp.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/profile/VersionControler.h"

int FormulaRunTargetKind = 2;
int FormulaRunChosenId = -1;
int FormulaManagerOrigin = 0;
CFormulaManagerDialog* ActiveFormulaManagerDialog = nullptr;

namespace {

constexpr int kButtonStripHeight = 36;

void ShowMessage(const char16_t* text) { ::MessageBox(0, text, CVersionControler::GetAppName().c_str(), MB_OK); }

// Whether the picker shows a formula: a technical indicator that passes the restriction.
bool PickerShows(FormulaRecordPtr record) {
  if (!CFormulaLibraryMemoryDb::IsJsfxFormula(record->_Id) || record->_FormulaType != FORMULA_TYPE_INDICATOR) {
    return false;
  }
  if (FormulaRunTargetKind == 0) return record->_IsVice;
  if (FormulaRunTargetKind == 1) return !record->_IsVice;
  return true;
}

}  // namespace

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
  if (period >= 0 && period < kFormulaPeriodCount && !record->_PeriodEnabled[period]) {
    ShowMessage(u"当前指标不允许在当前周期里运行");
    return false;
  }
  FormulaRunChosenId = id;
  if (FormulaManagerOrigin != 0) {
    CFormulaManagerDialog* manager = ActiveFormulaManagerDialog;
    if (manager != nullptr && ::IsWindow(manager->GetSafeHwnd())) {
      manager->m_nResult = IDOK;
      manager->EndModalDialog();
    }
  } else if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) {
    app->m_pMainWnd->SendMessage(WM_COMMAND, FormulaCommandOf(id), 0);
  }
  return true;
}

CFormulaManagerDialog::CFormulaManagerDialog() : m_font(u"宋体", 12, 6, false) {}

CFormulaManagerDialog::~CFormulaManagerDialog() {
  if (ActiveFormulaManagerDialog == this) ActiveFormulaManagerDialog = nullptr;
}

int CFormulaManagerDialog::DoModal(CWnd* parent) {
  m_nResult = IDCANCEL;
  m_bRunning = true;
  const int result = DoModal(u"公式管理器", CRect(0, 0, 480, 580), parent);
  return result == IDOK ? IDOK : IDCANCEL;
}

int CFormulaManagerDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  ActiveFormulaManagerDialog = this;
  if (!m_tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES |
                         TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                     CRect(0, 0, 10, 10), this, IDC_FORMULA_TREE)) {
    return -1;
  }
  m_tree.SetFont(&m_font, TRUE);
  const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  m_btnOK.Create(u"确定", buttonStyle, CRect(0, 0, 10, 10), this, IDC_OK_BUTTON);
  m_btnCancel.Create(u"取消", buttonStyle, CRect(0, 0, 10, 10), this, IDC_CANCEL_BUTTON);
  m_btnOK.SetFont(&m_font, TRUE);
  m_btnCancel.SetFont(&m_font, TRUE);
  FillTree();
  CRect client;
  GetClientRect(&client);
  OnSize(0, client.Width(), client.Height());
  m_tree.SetFocus();
  return 0;
}

void CFormulaManagerDialog::OnDestroy() {
  m_bRunning = false;
  if (ActiveFormulaManagerDialog == this) ActiveFormulaManagerDialog = nullptr;
  CStockDialogBase::OnDestroy();
}

void CFormulaManagerDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  if (m_tree.GetSafeHwnd() == 0) return;
  m_tree.MoveWindow(CRect(0, 0, cx, cy - kButtonStripHeight));
  m_btnOK.MoveWindow(CRect(cx - 160, cy - 30, cx - 90, cy - 6));
  m_btnCancel.MoveWindow(CRect(cx - 80, cy - 30, cx - 10, cy - 6));
}

void CFormulaManagerDialog::FillTree() {
  m_tree.DeleteAllItems();
  const bool picker = FormulaManagerOrigin != 0;
  // Directories first, then formulas, each by id; in picker mode a directory without a
  // formula the picker shows (at any depth) is left out.
  auto fill = [&](auto& self, int parent, HTREEITEM parentItem) -> bool {
    bool any = false;
    FormulaPtrVector directories;
    CFormulaLibraryMemoryDb::GetAllDirectory(parent, directories);
    for (FormulaRecordPtr directory : directories) {
      if (directory->_Id == parent) continue;
      HTREEITEM item = m_tree.InsertItem(directory->_Name.c_str(), parentItem);
      m_tree.SetItemData(item, static_cast<DWORD_PTR>(directory->_Id));
      if (self(self, directory->_Id, item)) {
        any = true;
        if (picker) m_tree.Expand(item, TVE_EXPAND);
      } else if (picker) {
        m_tree.DeleteItem(item);
      }
    }
    FormulaPtrVector formulas;
    CFormulaLibraryMemoryDb::GetAllFormula(parent, formulas);
    for (FormulaRecordPtr formula : formulas) {
      if (picker && !PickerShows(formula)) continue;
      CXStringT text = formula->_Name;
      if (!formula->_Description.empty()) text += u" - " + formula->_Description;
      HTREEITEM item = m_tree.InsertItem(text.c_str(), parentItem);
      m_tree.SetItemData(item, static_cast<DWORD_PTR>(formula->_Id));
      any = true;
    }
    return any;
  };
  fill(fill, CFormulaLibraryMemoryDb::GetRootID(), TVI_ROOT);
}

int CFormulaManagerDialog::GetSelectedFormulaID() const {
  const HTREEITEM item = m_tree.GetSafeHwnd() != 0 ? m_tree.GetSelectedItem() : nullptr;
  if (item == nullptr) return -1;
  const int id = static_cast<int>(m_tree.GetItemData(item));
  return CFormulaLibraryMemoryDb::IsDirectory(id) ? -1 : id;
}

bool CFormulaManagerDialog::SelectFormula(int id) {
  auto find = [&](auto& self, HTREEITEM item) -> HTREEITEM {
    for (; item != nullptr; item = m_tree.GetNextSiblingItem(item)) {
      if (static_cast<int>(m_tree.GetItemData(item)) == id) return item;
      if (HTREEITEM found = self(self, m_tree.GetChildItem(item))) return found;
    }
    return nullptr;
  };
  const HTREEITEM item = find(find, m_tree.GetRootItem());
  if (item == nullptr) return false;
  m_tree.SelectItem(item);
  m_tree.EnsureVisible(item);
  return true;
}

void CFormulaManagerDialog::OnOK() {
  const int id = GetSelectedFormulaID();
  if (id != -1) RunFormulaById(id);
}

void CFormulaManagerDialog::OnCancel() {
  m_nResult = IDCANCEL;
  EndModalDialog();
}

BOOL CFormulaManagerDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_OK_BUTTON:
      OnOK();
      return TRUE;
    case IDC_CANCEL_BUTTON:
      OnCancel();
      return TRUE;
    default:
      return CStockDialogBase::OnCommand(wParam, lParam);
  }
}

BOOL CFormulaManagerDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header != nullptr && header->idFrom == IDC_FORMULA_TREE && header->code == NM_DBLCLK) {
    const int id = GetSelectedFormulaID();
    if (id != -1) {
      RunFormulaById(id);
      if (result != nullptr) *result = 1;
      return TRUE;
    }
  }
  return CStockDialogBase::OnNotify(wParam, lParam, result);
}
