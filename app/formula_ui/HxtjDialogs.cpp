/*
 * Three dialogs let the user define cross-section statistics, calculate them and look at their
 * values. The manager lists the library's records by name and finds a row's record again through
 * that name. It hands the editor a record of its own, so the library changes only when Store
 * succeeds after OK: the table is written first, the library second, the list last. A calculation
 * also works on a copy, spread over worker threads while the UI thread pumps messages, and ends in
 * the same Store. The editor's formula tree writes into the editor's record, output combo and
 * parameter form, so it must know its dialog before it is used.
 */
#include "app/formula_ui/HxtjDialogs.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "app/formula_ui/PolicyUiSupport.h"
#include "app/formula_ui/SaveFailure.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "common/AppLog.h"
#include "formula/engines/HxtjEngine.h"
#include "formula/engines/PolicyEngine.h"
#include "formula/runtime/MachineException.h"
#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Messages.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/window/WinApp.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/stat/StockDbHxtj.h"

namespace {

// Valid period indices run from 0 to 12. They index kTypeName, the period combos and a record's
// _Results alike, so the three must keep the same order.
constexpr int kPeriodCount = 13;
// Stands in for a stored or selected period outside 0 to 12, and preselects the browser's combo
// when there is no record.
constexpr int kDefaultPeriod = 7;
constexpr int kModeCount = 5;
// The pause between two rounds of the progress loop: at most about 66 rounds a second, so waiting
// costs little processor time while input is still answered quickly.
constexpr auto kProgressWait = std::chrono::milliseconds(15);

int Ask(HWND owner, const CXStringT& text, UINT type) {
  return ::MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), type);
}

CDialogTemplate BrowserTemplate() {
  using D = CDialogHxtjResultBrowser;
  CDialogTemplate t = policy_ui::ModalTemplate(u"横向统计结果一览", 318, 257);
  using Kind = CDialogItem::Kind;
  t.items = {
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 256, 235, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
      {Kind::ComboBox, D::IDC_PERIOD, CXStringT(), 37, 9, 86, 71, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 0},
      {Kind::Static, static_cast<UINT>(-1), CXStringT(u"周期:"), 14, 11, 21, 8, WS_VISIBLE, 0},
      {Kind::ListView, D::IDC_LIST, CXStringT(), 7, 23, 304, 211,
       WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 0},
  };
  return t;
}

// The range group and its list lie below the range button (y 228 and down, the button ends at
// 226). OnInitDialog relies on this when it cuts the window off below that button. The value field
// starts disabled and is enabled only for the rule "初始值".
CDialogTemplate EditorTemplate() {
  using D = CDialogHXTJManagerFormulaEditor;
  CDialogTemplate t = policy_ui::ModalTemplate(u"横向统计定义", 411, 372);
  using Kind = CDialogItem::Kind;
  const DWORD shown = WS_VISIBLE;
  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  // The id of labels and frames that no code looks up.
  const UINT none = static_cast<UINT>(-1);
  t.items = {
      {Kind::GroupBox, D::IDC_PARAM_GROUP, CXStringT(u"参数调整"), 193, 21, 208, 141, shown | BS_GROUPBOX, 0},
      {Kind::GroupBox, none, CXStringT(), 257, 161, 144, 47, shown | BS_GROUPBOX, 0},
      {Kind::GroupBox, none, CXStringT(u"股票范围:"), 9, 228, 392, 135, shown | BS_GROUPBOX, 0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 286, 212, 50, 14, tab | BS_DEFPUSHBUTTON, 0},
      {Kind::PushButton, IDCANCEL, CXStringT(u"取消"), 342, 212, 50, 14, tab, 0},
      {Kind::Static, none, CXStringT(u"统计名称:"), 10, 10, 40, 8, shown, 0},
      {Kind::Edit, D::IDC_NAME, CXStringT(), 50, 8, 86, 12, tab | WS_BORDER | ES_AUTOHSCROLL, 0},
      {Kind::TreeView, D::IDC_TREE, CXStringT(), 8, 22, 183, 140, tab | WS_BORDER, 0},
      {Kind::Static, none, CXStringT(u"指  标  线:"), 8, 181, 39, 8, shown, 0},
      {Kind::ComboBox, D::IDC_OUTPUT, CXStringT(), 67, 179, 124, 30, tab | CBS_DROPDOWNLIST, 0},
      {Kind::CheckBox, D::IDC_ADJUSTED, CXStringT(u"计算时使用复权后的数据"), 84, 165, 106, 10,
       tab | BS_AUTOCHECKBOX | BS_LEFTTEXT, 0},
      {Kind::Static, none, CXStringT(u"横向统计方法:"), 8, 197, 55, 8, shown, 0},
      {Kind::ComboBox, D::IDC_MODE, CXStringT(), 67, 195, 124, 30, tab | CBS_DROPDOWNLIST, 0},
      {Kind::Static, none, CXStringT(u"无有效数据时:"), 198, 167, 55, 8, shown, 0},
      {Kind::RadioButton, D::IDC_RULE_PREVIOUS, CXStringT(u"取上一周期数据"), 262, 166, 76, 10,
       tab | WS_GROUP | BS_AUTORADIOBUTTON, 0},
      {Kind::RadioButton, D::IDC_RULE_SKIP, CXStringT(u"不统计"), 262, 179, 42, 10, tab | BS_AUTORADIOBUTTON, 0},
      {Kind::RadioButton, D::IDC_RULE_INITIAL, CXStringT(u"初始值"), 262, 192, 42, 10, tab | BS_AUTORADIOBUTTON, 0},
      {Kind::Edit, D::IDC_INITIAL, CXStringT(), 311, 191, 87, 12, tab | WS_BORDER | WS_DISABLED | ES_AUTOHSCROLL, 0},
      {Kind::ListView, D::IDC_RANGE, CXStringT(), 12, 236, 386, 124,
       tab | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS, 0},
      {Kind::PushButton, D::IDC_RANGE_BUTTON, CXStringT(u"横向统计范围>>"), 9, 212, 80, 14, tab, 0},
      {Kind::Static, none, CXStringT(u"周期:"), 8, 166, 21, 8, shown, 0},
      {Kind::ComboBox, D::IDC_PERIOD, CXStringT(), 29, 164, 52, 30, tab | CBS_DROPDOWNLIST, 0},
      {Kind::Static, none, CXStringT(u"注释:"), 143, 10, 21, 8, shown, 0},
      {Kind::Edit, D::IDC_COMMENT, CXStringT(), 167, 8, 234, 12, tab | WS_BORDER | ES_AUTOHSCROLL, 0},
  };
  return t;
}

// The close button carries IDCANCEL, so it goes through OnCancel, which refuses to close during a
// calculation.
CDialogTemplate ManagerTemplate() {
  using D = CHxtjDialog;
  CDialogTemplate t = policy_ui::ModalTemplate(u"横向统计管理", 385, 181);
  using Kind = CDialogItem::Kind;
  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  t.items = {
      {Kind::PushButton, IDCANCEL, CXStringT(u"关闭"), 326, 153, 50, 14, tab, 0},
      {Kind::PushButton, D::IDC_NEW, CXStringT(u"新建"), 326, 12, 50, 14, tab, 0},
      {Kind::PushButton, D::IDC_EDIT, CXStringT(u"修改"), 326, 32, 50, 14, tab, 0},
      {Kind::PushButton, D::IDC_CALC_ALL, CXStringT(u"全部计算"), 326, 93, 50, 14, tab, 0},
      {Kind::PushButton, D::IDC_CALC_ONE, CXStringT(u"计算单项"), 326, 72, 50, 14, tab, 0},
      {Kind::PushButton, D::IDC_DELETE, CXStringT(u"删除"), 326, 51, 50, 14, tab, 0},
      {Kind::PushButton, D::IDC_BROWSE, CXStringT(u"数据浏览"), 326, 114, 50, 14, tab, 0},
      {Kind::ListView, D::IDC_LIST, CXStringT(), 7, 7, 314, 167, tab | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 0},
  };
  return t;
}

}  // namespace

// ---------------------------------------------------------------- the result browser

CDialogHxtjResultBrowser::CDialogHxtjResultBrowser() : CDialog(BrowserTemplate()) {
  BindControl(IDC_LIST, m_list);
  BindControl(IDC_PERIOD, m_period);
}

// The control windows go while the members bound to them still exist; the members themselves are
// destroyed only after this body.
CDialogHxtjResultBrowser::~CDialogHxtjResultBrowser() {
  m_list.DestroyWindow();
  m_period.DestroyWindow();
}

BOOL CDialogHxtjResultBrowser::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  for (int i = 0; i < kPeriodCount; ++i) m_period.AddString(kTypeName[i]);
  // The combo starts on the period the record was defined for. A stored value outside 0 to 12
  // selects entry 7 instead.
  const int period = m_pRecord != nullptr ? m_pRecord->_KLineType : kDefaultPeriod;
  m_period.SetCurSel(period >= 0 && period < kPeriodCount ? period : kDefaultPeriod);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT);
  m_list.DeleteAllItems();
  while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
  m_list.InsertColumn(0, u"序号", LVCFMT_LEFT, 80);
  m_list.InsertColumn(1, u"时间", LVCFMT_LEFT, 200);
  m_list.InsertColumn(2, u"数值", LVCFMT_LEFT, 400);
  // Setting the combo's selection in code sends no CBN_SELCHANGE, so the first fill has to be
  // asked for here.
  if (m_pRecord != nullptr) FillList(m_pRecord->_KLineType);
  return result;
}

// Shows one period's series, one row per entry in stored order, numbered from 0. The old rows go
// first, so a period outside 0 to 12, such as the -1 of a combo without selection, leaves an empty
// list.
void CDialogHxtjResultBrowser::FillList(int period) {
  if (m_pRecord == nullptr || m_list.m_hWnd == 0) return;
  m_list.DeleteAllItems();
  if (period < 0 || period >= kPeriodCount) return;
  const HxtjSeries& series = m_pRecord->_Results[static_cast<size_t>(period)];
  for (size_t i = 0; i < series.size(); ++i) {
    CXStringT index;
    index.Format(u"%d", static_cast<int>(i));
    const int row = m_list.InsertItem(m_list.GetItemCount(), index.c_str());
    if (row < 0) continue;
    m_list.SetItemText(row, 1, series[i]._Time.FormatDateTime().c_str());
    CXStringT value;
    // A valid value is shown with two decimals, 3.14159 as "3.14". An entry marked invalid keeps
    // its row and time, so gaps in the series stay visible.
    if (series[i]._IsValid) {
      value.Format(u"%.2f", series[i]._Value);
    } else {
      value = u"非法值";
    }
    m_list.SetItemText(row, 2, value.c_str());
    // Repeated for each row, this leaves the list scrolled to the last entry.
    m_list.EnsureVisible(row, FALSE);
  }
}

BOOL CDialogHxtjResultBrowser::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The combo's entries were added in period order, so the selected index is the period itself.
  if (LOWORD(wParam) == IDC_PERIOD && HIWORD(wParam) == CBN_SELCHANGE) {
    FillList(m_period.GetCurSel());
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- the picker tree's statistics part

CXStringT CHxtjFormulaTreeCtrl::UnnamedLineName(const tag_STOCK_FORMULALIBRARY_STRUCT& formula, int n) const {
  // A condition formula's unnamed line is shown as the condition being met, "<name>条件成立"; other
  // types keep the base tree's naming.
  if (formula._FormulaType != FORMULA_TYPE_CONDITION) return CFormulaPickerTreeCtrl::UnnamedLineName(formula, n);
  CXStringT name;
  name.Format(u"<%s>条件成立", formula._Name.c_str());
  return name;
}

// Offers the same two formula types that ShowOutputList and CheckValid accept. A type added here
// must be added there too, or its formulas could be picked but not confirmed.
bool CHxtjFormulaTreeCtrl::ListsDirectory(const tag_STOCK_FORMULALIBRARY_STRUCT& directory) const {
  return directory._FormulaType == FORMULA_TYPE_INDICATOR || directory._FormulaType == FORMULA_TYPE_CONDITION;
}

void CHxtjFormulaTreeCtrl::ClearForm() {
  if (m_pDialog != nullptr && m_pDialog->m_form.GetSafeHwnd() != 0) m_pDialog->m_form.ClearForm();
}

// Makes the item's formula the one being defined: copies it, puts the record's stored parameters
// into the copy, lays out the form from it and refills the output combo. A null item only
// refreshes the combo; an item without a formula, such as a directory, leaves the record and the
// combo as they were.
void CHxtjFormulaTreeCtrl::SelectFormula(HTREEITEM item) {
  CDialogHXTJManagerFormulaEditor* dialog = m_pDialog;
  if (dialog == nullptr) return;
  if (item == nullptr) {
    ShowOutputList();
    return;
  }
  SelectItem(item);
  const tag_STOCK_FORMULALIBRARY_STRUCT* record = SelectedFormula();
  if (record == nullptr) return;
  // The parameters are applied to a private copy, so the library's formula keeps its own values
  // whatever the user enters here.
  dialog->m_formula = std::make_unique<tag_STOCK_FORMULALIBRARY_STRUCT>(*record);
  MACHINE_TYPE& machine = dialog->m_formula->_Machine;
  ApplyStoredParameters(machine, dialog->m_pRecord->_Params);
  if (dialog->m_form.GetSafeHwnd() != 0) dialog->m_form.LayoutForm(dialog->m_formula->_Parameters, &machine);
  // Written at selection, before OK. That is harmless on cancel because the manager passes the
  // editor a record of its own and drops it unless the result is IDOK.
  dialog->m_pRecord->_FormulaId = record->_Id;
  dialog->m_pRecord->_FormulaType = static_cast<int32_t>(record->_FormulaType);
  ShowOutputList();
}

void CHxtjFormulaTreeCtrl::ShowOutputList() {
  CDialogHXTJManagerFormulaEditor* dialog = m_pDialog;
  if (dialog == nullptr) return;
  // Emptied before the type check, so a directory or an unsupported formula leaves no lines of the
  // previous one behind.
  dialog->m_output.ResetContent();
  dialog->m_output.ShowWindow(SW_SHOW);
  const tag_STOCK_FORMULALIBRARY_STRUCT* formula = SelectedFormula();
  if (formula == nullptr ||
      (formula->_FormulaType != FORMULA_TYPE_INDICATOR && formula->_FormulaType != FORMULA_TYPE_CONDITION)) {
    return;
  }
  tag_COMPAREDATA_STRUCT line;
  for (int n = 0; n < OutputCount(*formula); ++n) {
    // An output that GetOutput does not deliver is left out, so a combo index may be lower than
    // the output's number n.
    if (GetOutput(*formula, n, line)) dialog->m_output.AddString(line._DisplayText.c_str());
  }
  // The first line is the default. OnInitDialog replaces it with the stored line right after
  // selecting the stored formula.
  if (dialog->m_output.GetCount() > 0) dialog->m_output.SetCurSel(0);
}

// The last word on the formula part of the record, called from OnOK. It fills _Params, the
// formula's name, type and id, and finally _ResultLine, telling the user about a missing formula,
// a wrong type or a formula without outputs. On false the record may already be partly filled; the
// editor stays open and the next OK writes these fields again.
bool CHxtjFormulaTreeCtrl::CheckValid() {
  CDialogHXTJManagerFormulaEditor* dialog = m_pDialog;
  if (dialog == nullptr) return false;
  const tag_STOCK_FORMULALIBRARY_STRUCT* formula = SelectedFormula();
  // Both are needed: the tree's selection names the formula, and the dialog's copy holds the
  // machine whose parameters the form edits.
  if (formula == nullptr || dialog->m_formula == nullptr) {
    Ask(dialog->m_hWnd, u"请选择一个公式！", MB_OK);
    return false;
  }
  tag_ZBHXTJ_LIBRARY_STRUCT& record = *dialog->m_pRecord;
  if (!dialog->m_form.CollectValues(&dialog->m_formula->_Machine, record._Params)) return false;
  record._FormulaName = formula->_Name;
  record._FormulaType = static_cast<int32_t>(formula->_FormulaType);
  record._FormulaId = formula->_Id;
  if (formula->_FormulaType != FORMULA_TYPE_INDICATOR && formula->_FormulaType != FORMULA_TYPE_CONDITION) {
    Ask(dialog->m_hWnd, u"内部错误：横向统计指标只支持技术分析与条件选股类型的公式!", MB_OK);
    return false;
  }
  if (OutputCount(*formula) == 0) {
    CXStringT text;
    text.Format(u"技术指标公式<%s> 不存在任何输出线，不符合条件，无法用该公式来做横向统计！", formula->_Name.c_str());
    Ask(dialog->m_hWnd, text, MB_OK);
    return false;
  }
  // The chosen combo entry becomes the record's result line; without a usable choice this fails
  // and OK is refused.
  return ResolveOperand(&dialog->m_output, record._ResultLine);
}

// ---------------------------------------------------------------- the definition editor

CDialogHXTJManagerFormulaEditor::CDialogHXTJManagerFormulaEditor() : CDialog(EditorTemplate()) {
  BindControl(IDC_TREE, m_tree);
  BindControl(IDC_OUTPUT, m_output);
  BindControl(IDC_MODE, m_mode);
  BindControl(IDC_PERIOD, m_period);
  BindControl(IDC_RANGE, m_list);
}

CDialogHXTJManagerFormulaEditor::~CDialogHXTJManagerFormulaEditor() {
  m_form.DestroyWindow();
  // Destroyed in the reverse order of their binding, after the parameter form.
  for (CWnd* control : std::initializer_list<CWnd*>{&m_list, &m_period, &m_mode, &m_output, &m_tree}) {
    control->DestroyWindow();
  }
}

int CDialogHXTJManagerFormulaEditor::OnCreate(LPCREATESTRUCT createStruct) {
  // Refuses to create the window without a record, because OnOK and the tree use m_pRecord without
  // checking it. Set it before DoModal.
  if (m_pRecord == nullptr) return -1;
  return CDialog::OnCreate(createStruct);
}

// Fills the controls from the record. The order matters: the form and the tree's dialog pointer
// come before the stored formula is selected, since that selection lays out the form and fills the
// output combo. The window is shortened last.
BOOL CDialogHXTJManagerFormulaEditor::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  if (m_pRecord == nullptr) return result;
  tag_ZBHXTJ_LIBRARY_STRUCT& record = *m_pRecord;
  if (CWnd* group = GetDlgItem(IDC_PARAM_GROUP)) {
    CRect box;
    group->GetWindowRect(&box);
    ScreenToClient(&box);
    // The form sits inside the parameter group, 3 pixels from the sides, 20 below the top and 39
    // above the bottom. For a box of 300 by 200 at (10,10) it is 294 by 141 at (13,30).
    m_form.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE,
                    CRect(box.left + 3, box.top + 20, box.left + 3 + box.Width() - 6, box.top + 20 + box.Height() - 59),
                    this, IDC_FORM);
  }
  m_tree.m_pDialog = this;
  m_tree.Attach();
  m_list.m_pZbhxtjRecord = m_pRecord;
  m_list.Fill();
  for (int i = 0; i < kPeriodCount; ++i) m_period.AddString(kTypeName[i]);
  for (const char16_t* mode : HxtjCalcModeName) m_mode.AddString(mode);
  if (CWnd* adjusted = GetDlgItem(IDC_ADJUSTED)) adjusted->SendMessage(BM_SETCHECK, record._IsUsePower ? BST_CHECKED : BST_UNCHECKED);
  // An empty name marks a new record: the name, comment and formula stay blank, while the controls
  // below still take the record's initial values.
  if (!record._Name.empty()) {
    GetDlgItem(IDC_NAME)->SetWindowText(record._Name.c_str());
    GetDlgItem(IDC_COMMENT)->SetWindowText(record._Comment.c_str());
    if (HTREEITEM item = m_tree.FindStoredFormula(record._FormulaId, record._FormulaName)) {
      m_tree.EnsureVisible(item);
      m_tree.SelectFormula(item);
      // The stored line, not the formula's first, so that OK keeps it.
      const tag_STOCK_FORMULALIBRARY_STRUCT* formula = m_tree.SelectedFormula();
      // -1 when there is no formula or its stored line is not found; the first line then stays
      // selected.
      const int stored = formula != nullptr ? m_tree.StoredLineEntry(*formula, record._ResultLine) : -1;
      if (stored >= 0) m_output.SetCurSel(stored);
    }
  }
  m_mode.SetCurSel(record._CalcMode >= 0 && record._CalcMode < kModeCount ? record._CalcMode : 0);
  m_period.SetCurSel(record._KLineType >= 0 && record._KLineType < kPeriodCount ? record._KLineType : kDefaultPeriod);
  // Rules are 0 to 2 in the order of the radio buttons; another stored value counts as 0, the
  // previous period's value.
  const int rule = record._NoDataRule >= 0 && record._NoDataRule <= 2 ? record._NoDataRule : 0;
  const UINT radios[] = {IDC_RULE_PREVIOUS, IDC_RULE_SKIP, IDC_RULE_INITIAL};
  for (int i = 0; i < 3; ++i) {
    if (CWnd* radio = GetDlgItem(static_cast<int>(radios[i]))) radio->SendMessage(BM_SETCHECK, i == rule ? BST_CHECKED : BST_UNCHECKED);
  }
  if (rule == 2) {
    CXStringT value;
    value.Format(u"%.2f", static_cast<double>(record._InitialValue));
    GetDlgItem(IDC_INITIAL)->SetWindowText(value.c_str());
    GetDlgItem(IDC_INITIAL)->EnableWindow(TRUE);
  }
  // Measured while the window still has its full height, and kept because OnRangeButton grows and
  // shrinks the window by exactly this amount.
  m_nHiddenHeight = policy_ui::HiddenHeightBelow(*this, IDC_RANGE_BUTTON);
  policy_ui::ResizeBy(*this, -m_nHiddenHeight);
  return result;
}

// The position of the checked button is the rule's number, so this array must keep the order used
// in OnInitDialog. With none checked the result is 0.
int CDialogHXTJManagerFormulaEditor::SelectedRule() const {
  const UINT radios[] = {IDC_RULE_PREVIOUS, IDC_RULE_SKIP, IDC_RULE_INITIAL};
  for (int i = 0; i < 3; ++i) {
    CWnd* radio = GetDlgItem(static_cast<int>(radios[i]));
    if (radio != nullptr && radio->SendMessage(BM_GETCHECK) == BST_CHECKED) return i;
  }
  return 0;
}

// Only rule 2 uses the value field. Choosing it empties the field and moves the focus there, so a
// new value is typed from scratch; an empty field is read as 0 by OnOK.
void CDialogHXTJManagerFormulaEditor::OnRule(int rule) {
  CWnd* field = GetDlgItem(IDC_INITIAL);
  if (field == nullptr) return;
  field->EnableWindow(rule == 2 ? TRUE : FALSE);
  if (rule != 2) return;
  field->SetWindowText(u"");
  GotoDlgCtrl(field);
}

void CDialogHXTJManagerFormulaEditor::OnRangeButton() {
  CWnd* button = GetDlgItem(IDC_RANGE_BUTTON);
  if (button == nullptr) return;
  CXStringT caption;
  button->GetWindowText(caption);
  // The caption is the state: ">>" means the range part is hidden. It must match the template's
  // caption letter for letter, or the window would shrink when it should grow.
  const bool grow = caption == u"横向统计范围>>";
  policy_ui::ResizeBy(*this, grow ? m_nHiddenHeight : -m_nHiddenHeight);
  button->SetWindowText(grow ? u"横向统计范围<<" : u"横向统计范围>>");
}

BOOL CDialogHXTJManagerFormulaEditor::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_RULE_PREVIOUS: OnRule(0); return TRUE;
      case IDC_RULE_SKIP: OnRule(1); return TRUE;
      case IDC_RULE_INITIAL: OnRule(2); return TRUE;
      case IDC_RANGE_BUTTON: OnRangeButton(); return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Checks first and fills the record's own fields last, so a refused OK leaves the name, comment,
// period and rule unchanged. CheckValid and StoreRange write their parts themselves while
// checking.
void CDialogHXTJManagerFormulaEditor::OnOK() {
  tag_ZBHXTJ_LIBRARY_STRUCT& record = *m_pRecord;
  CXStringT name;
  GetDlgItem(IDC_NAME)->GetWindowText(name);
  name.Trim();
  if (name.empty()) {
    Ask(m_hWnd, u"横向统计名称不能为空", MB_OK);
    return;
  }
  // An edited record may keep its own name. A new record's name is still empty, so whatever is
  // entered gets checked against the library.
  if (name != record._Name && CHXTJMemoryDb::ExistName(name)) {
    Ask(m_hWnd, u"横向统计名称已经存在，不允许重复！", MB_OK);
    return;
  }
  const int period = m_period.GetCurSel();
  // Period 0 is the tick period, which this statistic does not support. A combo without selection
  // gives -1, passes here and becomes the default period below.
  if (period == 0) {
    Ask(m_hWnd, u"暂时不支持分笔周期的横向统计！", MB_OK);
    return;
  }
  // The value is stored as a float in Hxtj.dat and used in the sums: "nan", "inf" and
  // numbers beyond a float's range are no value.
  CXStringT initial;
  GetDlgItem(IDC_INITIAL)->GetWindowText(initial);
  const std::string narrow(initial.begin(), initial.end());
  // strtod reads as far as it can: "12.5" gives 12.5, "12abc" gives 12, and an empty field or
  // plain letters give 0. The check below applies whichever rule is chosen.
  const float initialValue = static_cast<float>(std::strtod(narrow.c_str(), nullptr));
  if (!std::isfinite(initialValue)) {
    Ask(m_hWnd, u"初始值必须是一个有效的数字！", MB_OK);
    GotoDlgCtrl(GetDlgItem(IDC_INITIAL));
    return;
  }
  if (!m_tree.CheckValid()) return;
  if (!m_list.StoreRange()) return;
  CXStringT comment;
  GetDlgItem(IDC_COMMENT)->GetWindowText(comment);
  record._Name = name;
  record._Comment = comment;
  CWnd* adjusted = GetDlgItem(IDC_ADJUSTED);
  record._IsUsePower = adjusted != nullptr && adjusted->SendMessage(BM_GETCHECK) == BST_CHECKED;
  record._KLineType = period >= 0 && period < kPeriodCount ? period : kDefaultPeriod;
  const int mode = m_mode.GetCurSel();
  record._CalcMode = mode >= 0 && mode < kModeCount ? mode : 0;
  record._NoDataRule = SelectedRule();
  record._InitialValue = initialValue;
  EndDialog(IDOK);
}

// ---------------------------------------------------------------- the manager

CHxtjDialog::CHxtjDialog() : CDialog(ManagerTemplate()) { BindControl(IDC_LIST, m_list); }

CHxtjDialog::~CHxtjDialog() { m_list.DestroyWindow(); }

BOOL CHxtjDialog::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT);
  m_list.DeleteAllItems();
  while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
  m_list.InsertColumn(0, u"名称", LVCFMT_LEFT, 120);
  m_list.InsertColumn(1, u"注释", LVCFMT_LEFT, 280);
  m_list.InsertColumn(2, u"最后计算时间", LVCFMT_LEFT, 140);
  FillList();
  return result;
}

// Rebuilds the rows from the library. This drops the selection, so a caller that wants it kept
// must set it again, as Store does.
void CHxtjDialog::FillList() {
  if (m_list.m_hWnd == 0) return;
  // Redrawing is off while the rows are replaced, which avoids flicker; it must be switched on
  // again below or the list would stay frozen.
  m_list.SendMessage(WM_SETREDRAW, FALSE);
  m_list.DeleteAllItems();
  std::vector<HxtjRecordPtr> records;
  CHXTJMemoryDb::GetAllRecord(records);
  for (const HxtjRecordPtr& record : records) {
    if (record == nullptr) continue;
    const int row = m_list.InsertItem(m_list.GetItemCount(), record->_Name.c_str(), GetSysColor(COLOR_WINDOWTEXT),
                                      GetSysColor(COLOR_WINDOW));
    if (row < 0) continue;
    m_list.SetItemText(row, 1, record->_Comment.c_str());
    // A default time means the record was never calculated, and its column stays empty.
    if (record->_CalcTime != CAdvDateTime()) m_list.SetItemText(row, 2, record->_CalcTime.FormatDateTime().c_str());
  }
  m_list.SendMessage(WM_SETREDRAW, TRUE);
  m_list.Invalidate();
}

// Reads the selection mark, not the selected state, and looks the record up by the name in column
// 0. That column must therefore show the unaltered name. Null when no existing row is marked.
HxtjRecordPtr CHxtjDialog::GetSelectedRecord() {
  const int row = m_list.GetSelectionMark();
  if (row < 0 || row >= m_list.GetItemCount()) return nullptr;
  return CHXTJMemoryDb::GetRecord(m_list.GetItemText(row, 0));
}

// Covers the close button as well, so during a calculation every button of the dialog is disabled.
void CHxtjDialog::EnableButtons(bool enable) {
  for (int id : {int(IDC_NEW), int(IDC_EDIT), int(IDC_DELETE), int(IDC_CALC_ONE), int(IDC_CALC_ALL), int(IDC_BROWSE), IDCANCEL}) {
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(enable ? TRUE : FALSE);
  }
}

// Handles what is waiting without blocking: the message queue first, then Qt's events.
bool CHxtjDialog::PumpMessages() {
  MSG msg;
  while (::PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    // The quit message is posted again, so that the outer message loop still receives it and the
    // program can end. False tells the caller that it came.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    CWinApp* app = AfxGetApp();
    if (app == nullptr || !app->PreTranslateMessage(&msg)) ::DispatchMessage(&msg);
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return true;
}

// Saves a new, edited or calculated record; `oldName` is the name it was stored under, empty when
// that cannot have changed. False after a message when the table could not be written, with the
// library and the list untouched.
bool CHxtjDialog::Store(const tag_ZBHXTJ_LIBRARY_STRUCT& record, const CXStringT& oldName) {
  // The table first: the library changes only once its file holds the change.
  const bool renamed = !oldName.empty() && oldName != record._Name;
  CXStringT why;
  // A rename writes the new row before deleting the old one, so the definition is in the table
  // throughout. Renaming A to B adds B, then deletes A; if that deletion fails, B is deleted again
  // and A remains.
  bool stored = CStockDbHxtj::AddOrReplaceRecord(record, &why);
  if (stored && renamed && !CStockDbHxtj::DeleteRecord(oldName, &why)) {
    CStockDbHxtj::DeleteRecord(record._Name);  // back to the old name alone
    stored = false;
  }
  if (!stored) {
    ShowSaveFailure(m_hWnd, why);
    return false;
  }
  if (renamed) CHXTJMemoryDb::DeleteRecord(oldName);
  CHXTJMemoryDb::AddOrReplaceRecord(record);
  FillList();
  // The refill above lost the selection; the stored record gets it back under its possibly new
  // name.
  SelectRow(record._Name);
  return true;
}

void CHxtjDialog::SelectRow(const CXStringT& name) {
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    if (m_list.GetItemText(row, 0) != name) continue;
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The mark has to be set along with the selected state, because GetSelectedRecord reads only
    // the mark.
    m_list.SetSelectionMark(row);
    m_list.EnsureVisible(row, FALSE);
    return;
  }
}

// The editor writes straight into `record`, even before OK, so pass a copy and use it only when
// the result is IDOK.
int CHxtjDialog::RunEditor(tag_ZBHXTJ_LIBRARY_STRUCT& record) {
  CSpecialControlWndBase<CDialogHXTJManagerFormulaEditor> editor;
  editor.m_pRecord = &record;
  return editor.DoModal();
}

int CHxtjDialog::RunBrowser(HxtjRecordPtr record) {
  CSpecialControlWndBase<CDialogHxtjResultBrowser> browser;
  browser.SetRecord(std::move(record));
  return browser.DoModal();
}

void CHxtjDialog::OnNew() {
  tag_ZBHXTJ_LIBRARY_STRUCT record;
  if (RunEditor(record) == IDOK) Store(record, CXStringT());
}

void CHxtjDialog::OnEdit() {
  HxtjRecordPtr selected = GetSelectedRecord();
  if (selected == nullptr) {
    Ask(m_hWnd, u"请选择一条记录!", MB_OK);
    return;
  }
  // A copy, so that cancelling leaves the library's record as it was, and `selected` still knows
  // the old name for Store.
  tag_ZBHXTJ_LIBRARY_STRUCT record = *selected;
  if (RunEditor(record) == IDOK) Store(record, selected->_Name);
}

void CHxtjDialog::OnDelete() {
  HxtjRecordPtr selected = GetSelectedRecord();
  if (selected == nullptr) {
    Ask(m_hWnd, u"请选择一条记录!", MB_OK);
    return;
  }
  CXStringT question;
  question.Format(u"确实要删除名称为<%s>的横向统计指标?", selected->_Name.c_str());
  if (Ask(m_hWnd, question, MB_OKCANCEL) != IDOK) return;
  CXStringT why;
  // As in Store, the table goes first: if it cannot be written, the record stays in the library
  // and in the list.
  if (!CStockDbHxtj::DeleteRecord(selected->_Name, &why)) {
    ShowSaveFailure(m_hWnd, why);
    return;
  }
  CHXTJMemoryDb::DeleteRecord(selected->_Name);
  FillList();
}

void CHxtjDialog::OnBrowse() {
  HxtjRecordPtr selected = GetSelectedRecord();
  if (selected == nullptr) {
    Ask(m_hWnd, u"请选择一条记录!", MB_OK);
    return;
  }
  RunBrowser(std::move(selected));
}

// Starting a thread can throw std::system_error, which CalcHxtjItem turns into a message.
std::thread CHxtjDialog::StartCalcThread(std::function<void()> work) { return std::thread(std::move(work)); }

// Calculates the marked record. A runner thread and its helpers do the work while this thread
// draws the progress and pumps messages; the results are stored here only after the runner has
// been joined. Errors from the threads are carried over and shown here.
void CHxtjDialog::CalcHxtjItem() {
  HxtjRecordPtr selected = GetSelectedRecord();
  if (selected == nullptr) {
    Ask(m_hWnd, u"请选择一条记录!", MB_OK);
    return;
  }
  const int row = m_list.GetSelectionMark();
  // Set before any message is pumped: from here on OnCommand and OnCancel use it to turn away
  // commands that arrive during the run.
  m_bCalculating = true;
  EnableButtons(false);
  m_list.SetProgress(row, 1, 0);
  m_list.UpdateSubItem(row, 1);
  // However the run ends (an error, a thread that could not start), the row and the
  // buttons come back and the dialog may close again.
  const std::shared_ptr<void> restore(nullptr, [this, row](void*) {
    // A shared_ptr calls its deleter even for a null pointer, so this runs when the function is
    // left, by return or by exception. It is declared outside the try block, so the buttons come
    // back only after an error message has been closed.
    m_list.ClearProgress(row, 1);
    EnableButtons(true);
    m_bCalculating = false;
  });

  // The run works on a copy: formula runs on other threads read the stored definitions.
  tag_ZBHXTJ_LIBRARY_STRUCT record = *selected;
  // Filled by the handlers and shown after them, so every kind of failure ends in the same
  // message.
  CXStringT failure;
  try {
    // The stocks and a snapshot of the formula are taken here, on this thread; the
    // calculation's threads read nothing else while the libraries stay free to change.
    CHxtjEngine engine;
    engine.LoadResultVector(record);
    std::vector<CHxtjResult>& results = engine.GetResultVector();
    const std::shared_ptr<const CFormulaSnapshot> snapshot = engine.GetSnapshot();
    // The stocks are worked on threads of their own, whose values are then grouped and
    // reduced on one of them (a whole market's values take a while); this thread shows the
    // progress and keeps the program answering.
    std::atomic<size_t> next{0};
    // `next` hands out the stocks, `done` drives the progress, `failed` stops the workers early
    // and `finished` ends the loop on this thread. They are atomic because several threads use
    // them without a lock.
    std::atomic<size_t> done{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> finished{false};
    std::exception_ptr error;
    std::mutex errorLock;
    // To be called inside a catch block, where the current exception exists. The first error is
    // kept and later ones are dropped; the flag then stops the other workers.
    const auto keepError = [&] {
      std::lock_guard<std::mutex> guard(errorLock);
      if (!error) error = std::current_exception();
      failed.store(true);
    };
    const auto work = [&] {
      // fetch_add gives each index to one thread only, so no two threads write the same result and
      // no lock is needed. After a failure each worker finishes the stock it is on and takes no
      // further one.
      for (size_t i = next.fetch_add(1); i < results.size() && !failed.load(); i = next.fetch_add(1)) {
        try {
          results[i].CalcResult(record, snapshot);
        } catch (...) {
          keepError();
        }
        done.fetch_add(1);
      }
    };
    // No more threads than stocks, and at least one: 8 cores and 3 stocks give 3, no stocks give
    // 1.
    const size_t threadCount =
        std::max<size_t>(1, std::min<size_t>(UsableCores(), results.size()));
    std::thread runner = StartCalcThread([&] {
      std::vector<std::thread> threads;
      // Counting starts at 1 because the runner itself is one of the workers, through the call
      // after this loop.
      for (size_t t = 1; t < threadCount; ++t) {
        try {
          threads.emplace_back(work);
        } catch (const std::system_error&) {
          break;  // the threads there are do the work
        }
      }
      work();
      // All stocks must be finished before the values are grouped, and a joinable thread must not
      // be destroyed.
      for (std::thread& thread : threads) thread.join();
      // After a failure the results are incomplete, so grouping and reducing are skipped.
      if (!failed.load()) {
        try {
          engine.OrganizeResult(record);
          engine.Final(record);
        } catch (...) {
          keepError();
        }
      }
      // Set last and also after an error; the loop on the UI thread waits for nothing else.
      finished.store(true);
    });
    const size_t total = results.size();
    // Input waiting when the run began is handled while it runs, however short the run.
    do {
      // Rounded down: 30 of 400 stocks give 7. With no stocks it is 100, which also avoids a
      // division by zero.
      const int percent = total == 0 ? 100 : static_cast<int>(done.load() * 100 / total);
      // Redraws the cell only when the whole percentage has changed, not on every round.
      if (m_list.GetProgress(row, 1) != percent) {
        m_list.SetProgress(row, 1, percent);
        m_list.UpdateSubItem(row, 1);
      }
      PumpMessages();
      if (!finished.load()) std::this_thread::sleep_for(kProgressWait);
    } while (!finished.load());
    // The threads use this function's locals by reference, so the runner must have ended before
    // the block is left. After the join `error` can be read without the lock.
    runner.join();
    // Raised again on this thread, so that the handlers below see a worker's exception like one
    // thrown here.
    if (error) std::rethrow_exception(error);
    m_list.SetProgress(row, 1, 100);
    m_list.UpdateSubItem(row, 1);
    record._CalcTime = CAdvDateTime::Now();
    // The copy with its results and the new time replaces the stored record. The name is
    // unchanged, so no old name is passed; a failed save is reported by Store itself.
    Store(record, CXStringT());
    // Days some stocks lack end the statistic early: the user learns why and what to do.
    if (const CXStringT note = engine.ShortDataText(); !note.empty()) Ask(m_hWnd, note, MB_ICONINFORMATION);
  } catch (const CHxtjEngineException& e) {
    failure = e.GetText();
  } catch (const CMachineException& e) {
    failure = e.GetText();
  } catch (const std::system_error& e) {
    GetAppLog().Printf(u"横向统计计算线程无法启动: %S\r\n", e.what());
    failure = u"系统无法启动计算线程";
  }
  if (!failure.empty()) {
    CXStringT text;
    text.Format(u"横向统计计算过程发生错误:< %s >, 终止统计!", failure.c_str());
    Ask(m_hWnd, text, MB_ICONERROR);
  }
}

void CHxtjDialog::CalcAll() {
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    // CalcHxtjItem takes its record from the selection mark, so moving the mark chooses the next
    // one. An item that fails shows its message and the loop goes on with the following row.
    m_list.SetSelectionMark(i);
    CalcHxtjItem();
  }
}

void CHxtjDialog::OnCancel() {
  // The run writes into this dialog's list when it ends: the dialog stays until then.
  if (m_bCalculating) return;
  CDialog::OnCancel();
}

BOOL CHxtjDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The calculation pumps messages, so commands can arrive in the middle of it. Without the flag a
  // second run, or a deletion of the record being calculated, could start inside the first.
  if (HIWORD(wParam) == BN_CLICKED && !m_bCalculating) {
    switch (LOWORD(wParam)) {
      case IDC_NEW: OnNew(); return TRUE;
      case IDC_EDIT: OnEdit(); return TRUE;
      case IDC_DELETE: OnDelete(); return TRUE;
      case IDC_CALC_ONE: CalcHxtjItem(); return TRUE;
      case IDC_CALC_ALL: CalcAll(); return TRUE;
      case IDC_BROWSE: OnBrowse(); return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}
