/*
 * Runs the dialog that picks a formula for one strategy condition and sets its parameters, period
 * and comparison. Selecting a formula in the tree copies its library record into m_formula, lays
 * the parameter form out from that copy and rebuilds the comparison boxes to suit the formula's
 * type. The tree and the dialog share m_pCondition and write to it while the dialog is open, not
 * just at OK, so a caller that wants to undo a cancelled run needs its own copy. OK checks the
 * period first and then lets the tree's CheckValid collect the parameters and operands; the dialog
 * closes when both accept.
 */
#include "app/formula_ui/PolicyFormulaDialog.h"

#include "app/formula_ui/FormulaEditorDialog.h"
#include "app/formula_ui/PolicyUiSupport.h"
#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/controls/Button.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/profile/VersionControler.h"

namespace {

// Bounds both the entries put in the period box and the accepted _KLineType values, because the
// box index is stored as the period: 0 to 12.
constexpr int kPeriodCount = 13;
// Shown when the condition's stored period lies outside 0 to 12.
constexpr int kDefaultPeriod = 7;
// A stored operator is an index into the operator box, valid from 0 to 7; anything else is treated
// as 0.
constexpr int kOperatorCount = 8;

void Refuse(HWND owner, const CXStringT& text) {
  ::MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), MB_OK);
}

// Items without WS_VISIBLE start hidden: the two formula buttons appear once a formula is
// selected, and the comparison controls when ShowConditionControls or ApplyOperatorRule finds them
// needed. The second and third operand boxes are CBS_DROPDOWN so that a constant can be typed; the
// output box is CBS_DROPDOWNLIST and takes listed lines only.
CDialogTemplate PolicyFormulaTemplate() {
  using D = CDialogPolicyFormula;
  CDialogTemplate t = policy_ui::ModalTemplate(u"选择指标", 479, 225);
  using Kind = CDialogItem::Kind;
  const DWORD shown = WS_VISIBLE;
  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  const DWORD list = WS_TABSTOP | CBS_DROPDOWNLIST;
  const DWORD combo = WS_TABSTOP | CBS_DROPDOWN;
  t.items = {
      {Kind::GroupBox, D::IDC_PARAM_GROUP, CXStringT(u"参数调整"), 207, 7, 261, 147, shown | BS_GROUPBOX, 0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 364, 200, 50, 14, tab | BS_DEFPUSHBUTTON, 0},
      {Kind::PushButton, IDCANCEL, CXStringT(u"取消"), 417, 200, 50, 14, tab, 0},
      {Kind::TreeView, D::IDC_TREE, CXStringT(), 7, 11, 196, 187, tab | WS_BORDER, 0},
      {Kind::PushButton, D::IDC_USAGE, CXStringT(u"用法注释"), 6, 200, 50, 14, WS_TABSTOP, 0},
      {Kind::PushButton, D::IDC_EDIT_FORMULA, CXStringT(u"修改公式"), 63, 200, 50, 14, WS_TABSTOP, 0},
      {Kind::Static, static_cast<UINT>(-1), CXStringT(u"分析周期:"), 207, 156, 38, 8, shown, 0},
      {Kind::ComboBox, D::IDC_PERIOD, CXStringT(), 249, 154, 89, 48, list | WS_VISIBLE, 0},
      {Kind::Static, D::IDC_OUTPUT_LABEL, CXStringT(u"指标线:"), 206, 170, 37, 8, 0, 0},
      {Kind::ComboBox, D::IDC_OUTPUT, CXStringT(), 249, 169, 89, 34, list, 0},
      {Kind::ComboBox, D::IDC_OPERATOR, CXStringT(), 249, 185, 37, 34, list, 0},
      {Kind::ComboBox, D::IDC_SECOND, CXStringT(), 288, 185, 50, 34, combo, 0},
      {Kind::Static, D::IDC_THIRD_LABEL, CXStringT(u"与"), 345, 187, 49, 8, 0, 0},
      {Kind::ComboBox, D::IDC_THIRD, CXStringT(), 398, 185, 50, 34, combo, 0},
      {Kind::Static, D::IDC_BETWEEN_LABEL, CXStringT(u"之间"), 450, 187, 17, 8, 0, 0},
      {Kind::Static, D::IDC_CONDITION_LABEL, CXStringT(u"满足下列条件："), 342, 171, 60, 8, 0, 0},
  };
  return t;
}

CXStringT TrimmedText(CWnd& wnd) {
  CXStringT text;
  wnd.GetWindowText(text);
  text.Trim();
  return text;
}

// The selected entry's text of a combo box, trimmed; empty without a selection.
CXStringT SelectedText(CComboBox& box) {
  CXStringT text;
  const int index = box.GetCurSel();
  if (index >= 0) box.GetLBText(index, text);
  text.Trim();
  return text;
}

}  // namespace

// ---------------------------------------------------------------- the tree's dialog part

void CPolicyFormulaTreeCtrl::ClearForm() {
  // Does nothing until the dialog is attached and the form has a window, and again once that
  // window is destroyed.
  if (m_pDialog != nullptr && m_pDialog->m_form.GetSafeHwnd() != 0) m_pDialog->m_form.ClearForm();
}

// Makes the item's formula the one being edited, replacing the dialog's working copy and the
// condition's formula id and type. A null item stands for no selection and just hides what depends
// on a formula. The name is not stored here; CheckValid does that at OK.
void CPolicyFormulaTreeCtrl::SelectFormula(HTREEITEM item) {
  CDialogPolicyFormula* dialog = m_pDialog;
  if (dialog == nullptr) return;
  if (item == nullptr) {
    ShowConditionControls();
    policy_ui::ShowItem(*dialog, CDialogPolicyFormula::IDC_USAGE, false);
    policy_ui::ShowItem(*dialog, CDialogPolicyFormula::IDC_EDIT_FORMULA, false);
    return;
  }
  SelectItem(item);
  const tag_STOCK_FORMULALIBRARY_STRUCT* record = SelectedFormula();
  // An item that carries no formula leaves the copy, the form and the condition as they were. OK
  // is still refused on such an item, because CheckValid asks for the selected formula again.
  if (record == nullptr) {
    policy_ui::ShowItem(*dialog, CDialogPolicyFormula::IDC_USAGE, false);
    policy_ui::ShowItem(*dialog, CDialogPolicyFormula::IDC_EDIT_FORMULA, false);
    return;
  }
  policy_ui::ShowItem(*dialog, CDialogPolicyFormula::IDC_USAGE, true);
  policy_ui::ShowItem(*dialog, CDialogPolicyFormula::IDC_EDIT_FORMULA, true);
  // A copy, so that parameter values entered for this condition do not change the library's
  // record.
  dialog->m_formula = std::make_unique<tag_STOCK_FORMULALIBRARY_STRUCT>(*record);
  tag_SEARCH_FORMULA_STRUCT& condition = *dialog->m_pCondition;
  MACHINE_TYPE& machine = dialog->m_formula->_Machine;
  // The stored values go into the copy before the form receives its machine; in the other order
  // the form would be laid out over the formula's own values.
  ApplyStoredParameters(machine, condition._Params);
  if (dialog->m_form.GetSafeHwnd() != 0) dialog->m_form.LayoutForm(dialog->m_formula->_Parameters, &machine);
  condition._FormulaId = record->_Id;
  condition._FormulaType = static_cast<int32_t>(record->_FormulaType);
  // The period belongs to the condition, not to the formula, so the one showing in the box is kept
  // when another formula is picked.
  const int period = dialog->m_period.GetCurSel();
  if (period >= 0 && period < kPeriodCount) condition._KLineType = period;
  ShowConditionControls();
}

// Rebuilds the comparison row from nothing: everything is emptied and hidden first, then the
// selected formula's type decides what returns. Indicators get output lines, an operator and
// operands; trade formulas get a choice of signal; other types need no comparison, so the row
// stays hidden.
void CPolicyFormulaTreeCtrl::ShowConditionControls() {
  using D = CDialogPolicyFormula;
  CDialogPolicyFormula* dialog = m_pDialog;
  if (dialog == nullptr) return;
  dialog->m_output.ResetContent();
  dialog->m_output.ShowWindow(SW_HIDE);
  dialog->m_operator.ShowWindow(SW_HIDE);
  dialog->m_second.ResetContent();
  dialog->m_second.SetWindowText(u"");
  dialog->m_second.ShowWindow(SW_HIDE);
  dialog->m_third.ResetContent();
  dialog->m_third.SetWindowText(u"");
  for (UINT id : {UINT(D::IDC_THIRD), UINT(D::IDC_OUTPUT_LABEL), UINT(D::IDC_CONDITION_LABEL), UINT(D::IDC_THIRD_LABEL),
                  UINT(D::IDC_BETWEEN_LABEL)}) {
    policy_ui::ShowItem(*dialog, id, false);
  }
  const tag_STOCK_FORMULALIBRARY_STRUCT* formula = SelectedFormula();
  if (formula == nullptr) return;
  CWnd* label = dialog->GetDlgItem(D::IDC_OUTPUT_LABEL);
  const tag_SEARCH_FORMULA_STRUCT& condition = *dialog->m_pCondition;
  if (formula->_FormulaType == FORMULA_TYPE_INDICATOR) {
    tag_COMPAREDATA_STRUCT line;
    int lines = 0;
    for (int n = 0; n < OutputCount(*formula); ++n) {
      // An output that cannot be read is left out of all three boxes, which keeps their entries
      // identical.
      if (!GetOutput(*formula, n, line)) continue;
      dialog->m_output.AddString(line._DisplayText.c_str());
      dialog->m_second.AddString(line._DisplayText.c_str());
      dialog->m_third.AddString(line._DisplayText.c_str());
      ++lines;
    }
    // Without lines there is nothing to compare, so the row stays hidden; CheckValid refuses such
    // an indicator at OK.
    if (lines == 0) return;
    dialog->m_output.SetCurSel(0);
    dialog->m_output.ShowWindow(SW_SHOW);
    const int op = condition._CompareOp >= 0 && condition._CompareOp < kOperatorCount ? condition._CompareOp : 0;
    dialog->m_operator.SetCurSel(op);
    dialog->m_operator.ShowWindow(SW_SHOW);
    dialog->m_second.ShowWindow(SW_SHOW);
    // Both operands start on the first line, and restore then replaces that where a stored operand
    // fits. The third box gets an entry even when the operator hides it, because CheckValid
    // resolves all three boxes whatever the operator.
    dialog->m_second.SetCurSel(0);
    dialog->m_third.SetCurSel(0);
    if (label != nullptr) label->SetWindowText(u"指标线：");
    policy_ui::ShowItem(*dialog, D::IDC_OUTPUT_LABEL, true);
    policy_ui::ShowItem(*dialog, D::IDC_CONDITION_LABEL, true);
    dialog->ApplyOperatorRule(op);
    // The stored operands come back when they still make sense for this formula: a line by
    // its stored index while the formula has that line, else by name; a constant as typed.
    const auto restore = [&](const tag_COMPAREDATA_STRUCT& operand, CComboBox& box, bool list) {
      if (operand._DisplayText.empty()) return;
      const int line = StoredLineEntry(*formula, operand);
      if (line >= 0) {
        box.SetCurSel(line);
        return;
      }
      // The probe only tests whether the text is a constant. Suppose "50" is stored, no line
      // matches and ParseConstant accepts it: the second or third box shows 50 as typed text,
      // while the output box, a pure list, stays on entry 0. Text that is neither a line nor a
      // constant, such as a line of another formula, leaves the default too.
      tag_COMPAREDATA_STRUCT probe;
      if (!ParseConstant(operand._DisplayText, probe)) return;
      const int index = box.FindStringExact(-1, operand._DisplayText.c_str());
      if (index >= 0) {
        box.SetCurSel(index);
      } else if (!list) {
        box.SetWindowText(operand._DisplayText.c_str());
      }
    };
    restore(condition._Left, dialog->m_output, true);
    restore(condition._Right, dialog->m_second, false);
    restore(condition._Third, dialog->m_third, false);
  } else if (formula->_FormulaType == FORMULA_TYPE_TRADE) {
    if (label != nullptr) label->SetWindowText(u"发出：");
    policy_ui::ShowItem(*dialog, D::IDC_OUTPUT_LABEL, true);
    dialog->m_output.AddString(u"买入信号");
    // Entry 0 is buy and entry 1 is sell, which the selection below relies on; the box has no
    // CBS_SORT style, so entries keep the order they were added in. The signal value travels as
    // item data, and CheckValid reads it from there.
    dialog->m_output.SetItemData(0, D::kSignalBuy);
    dialog->m_output.AddString(u"卖出信号");
    dialog->m_output.SetItemData(1, D::kSignalSell);
    dialog->m_output.ShowWindow(SW_SHOW);
    // The stored signal is shown, so that OK keeps it.
    dialog->m_output.SetCurSel(condition._TradeSignal == D::kSignalSell ? 1 : 0);
  }
}

// Moves the form and the boxes into the condition and returns whether it can be used for
// screening. Fields are written as the checks proceed, so a false result does not mean the
// condition is unchanged.
bool CPolicyFormulaTreeCtrl::CheckValid() {
  CDialogPolicyFormula* dialog = m_pDialog;
  if (dialog == nullptr) return false;
  const tag_STOCK_FORMULALIBRARY_STRUCT* formula = SelectedFormula();
  if (formula == nullptr || dialog->m_formula == nullptr) {
    Refuse(dialog->m_hWnd, u"请选择一个公式！");
    return false;
  }
  tag_SEARCH_FORMULA_STRUCT& condition = *dialog->m_pCondition;
  if (!dialog->m_form.CollectValues(&dialog->m_formula->_Machine, condition._Params)) return false;
  // Name, type and id are taken together from the library's current record, so the condition's
  // three references describe the same formula.
  condition._FormulaName = formula->_Name;
  condition._FormulaType = static_cast<int32_t>(formula->_FormulaType);
  condition._FormulaId = formula->_Id;
  const int op = dialog->m_operator.GetCurSel();
  condition._CompareOp = op >= 0 && op < kOperatorCount ? op : 0;
  const int lines = OutputCount(*formula);
  switch (formula->_FormulaType) {
    case FORMULA_TYPE_INDICATOR: {
      if (lines == 0) {
        CXStringT text;
        text.Format(u"技术指标公式<%s> 不存在任何输出线，不符合搜股条件，无法用该公式来搜股！", formula->_Name.c_str());
        Refuse(dialog->m_hWnd, text);
        return false;
      }
      // Stops at the first operand that does not resolve, leaving the later ones untouched.
      return ResolveOperand(&dialog->m_output, condition._Left) && ResolveOperand(&dialog->m_second, condition._Right) &&
             ResolveOperand(&dialog->m_third, condition._Third);
    }
    case FORMULA_TYPE_TRADE: {
      using D = CDialogPolicyFormula;
      const int index = dialog->m_output.GetCurSel();
      condition._TradeSignal = index >= 0 ? static_cast<int32_t>(dialog->m_output.GetItemData(index)) : D::kSignalBuy;
      return true;
    }
    case FORMULA_TYPE_CONDITION:
    case FORMULA_TYPE_COLORK:
      // These types are screened by their single output, so a count of 0 or 2 is refused alike.
      // The count comes from the current record, which may have been edited since the condition
      // was made.
      if (lines != 1) {
        CXStringT text;
        text.Format(u"条件选股或五彩K线只能有一个输出，而公式<%s> 却存在有%d个输出，可能公式已经被改变，\r\n请重新编辑该策略！",
                    formula->_Name.c_str(), lines);
        Refuse(dialog->m_hWnd, text);
        return false;
      }
      return true;
    default:
      Refuse(dialog->m_hWnd, u"内部错误：CPolicyFormulaTreeCtrl::CheckValid()发现未定义的FormulaType!");
      return false;
  }
}

// ---------------------------------------------------------------- the dialog

CDialogPolicyFormula::CDialogPolicyFormula() : CDialog(PolicyFormulaTemplate()) {
  BindControl(IDC_TREE, m_tree);
  BindControl(IDC_PERIOD, m_period);
  BindControl(IDC_OUTPUT, m_output);
  BindControl(IDC_OPERATOR, m_operator);
  BindControl(IDC_SECOND, m_second);
  BindControl(IDC_THIRD, m_third);
}

CDialogPolicyFormula::~CDialogPolicyFormula() {
  // The form's window goes first. The tree's handlers test its handle before using it, so a late
  // call from the tree finds no form and skips it.
  m_form.DestroyWindow();
  for (CWnd* control : std::initializer_list<CWnd*>{&m_third, &m_second, &m_operator, &m_output, &m_period, &m_tree}) {
    control->DestroyWindow();
  }
}

int CDialogPolicyFormula::OnCreate(LPCREATESTRUCT createStruct) {
  // Returning -1 makes window creation fail. SelectFormula, CheckValid and the change handlers use
  // m_pCondition without testing it, so the dialog must not open without one.
  if (m_pCondition == nullptr) return -1;
  return CDialog::OnCreate(createStruct);
}

BOOL CDialogPolicyFormula::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  if (m_pCondition == nullptr) return result;
  // The parameter form fills the group box "参数调整".
  if (CWnd* group = GetDlgItem(IDC_PARAM_GROUP)) {
    CRect box;
    group->GetWindowRect(&box);
    // GetWindowRect answers in screen coordinates, while a child window is placed in its parent's
    // client coordinates.
    ScreenToClient(&box);
    // Leaves 3 at each side, 20 above for the caption and 8 below: a 300 by 200 box at 0,0 gives a
    // form from 3,20 to 297,192. The form must exist before SelectFormula runs below, which skips
    // the layout when there is no window.
    m_form.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE,
                    CRect(box.left + 3, box.top + 20, box.left + 3 + box.Width() - 6, box.top + 20 + box.Height() - 28),
                    this, IDC_FORM);
  }
  for (const char16_t* op : CompareOpName) m_operator.AddString(op);
  for (int i = 0; i < kPeriodCount; ++i) m_period.AddString(kTypeName[i]);
  // Must come before SelectFormula, which reads this box back into the condition. A stored period
  // of 20 selects entry 7 here, and 7 is then stored when the formula is found.
  m_period.SetCurSel(m_pCondition->_KLineType >= 0 && m_pCondition->_KLineType < kPeriodCount ? m_pCondition->_KLineType
                                                                                               : kDefaultPeriod);
  m_operator.SetCurSel(m_pCondition->_CompareOp >= 0 && m_pCondition->_CompareOp < kOperatorCount
                           ? m_pCondition->_CompareOp
                           : 0);
  m_tree.m_pDialog = this;
  m_tree.Attach();
  // When the stored formula is not found, nothing is selected and the formula buttons and
  // comparison row stay hidden until the user picks one.
  if (HTREEITEM item = m_tree.FindStoredFormula(m_pCondition->_FormulaId, m_pCondition->_FormulaName)) {
    m_tree.SelectItem(item);
    m_tree.EnsureVisible(item);
    m_tree.SelectFormula(item);
  }
  return result;
}

// Operators 5 to 7 take a third operand, and the labels make the row read as a sentence. For 5 it
// is the second box, "与", the third box, "之间"; for 6 it is the second box, "周期后上穿", the third box,
// with the closing label hidden. Operators 0 to 4 hide all three controls.
void CDialogPolicyFormula::ApplyOperatorRule(int op) {
  const bool third = op >= 5 && op <= 7;
  policy_ui::ShowItem(*this, IDC_THIRD, third);
  policy_ui::ShowItem(*this, IDC_THIRD_LABEL, third);
  policy_ui::ShowItem(*this, IDC_BETWEEN_LABEL, op == 5);
  if (!third) return;
  if (CWnd* label = GetDlgItem(IDC_THIRD_LABEL)) {
    label->SetWindowText(op == 5 ? u"与" : op == 6 ? u"周期后上穿" : u"周期后下破");
  }
}

void CDialogPolicyFormula::OnOperatorChanged() {
  int op = m_operator.GetCurSel();
  if (op < 0 || op > kOperatorCount) op = 0;
  // The other operators reach the condition in CheckValid, which reads the box again at OK.
  if (op >= 5 && op <= 7) m_pCondition->_CompareOp = op;
  ApplyOperatorRule(op);
}

void CDialogPolicyFormula::OnPeriodChanged() {
  const int period = m_period.GetCurSel();
  if (period >= 0 && period < kPeriodCount) m_pCondition->_KLineType = period;
}

// Stores an operand as soon as its box changes. The operand index is 0 for the output box, 1 for
// the second and 2 for the third, and is not range checked.
void CDialogPolicyFormula::OnOperandChanged(int operand, bool typed) {
  const tag_STOCK_FORMULALIBRARY_STRUCT* formula = m_tree.SelectedFormula();
  if (formula == nullptr) return;
  CComboBox* boxes[] = {&m_output, &m_second, &m_third};
  tag_COMPAREDATA_STRUCT* targets[] = {&m_pCondition->_Left, &m_pCondition->_Right, &m_pCondition->_Third};
  CComboBox& box = *boxes[operand];
  // On CBN_SELCHANGE the edit part still holds the old text, so a selection is read from the list
  // by index; on CBN_EDITCHANGE the edit part is already current.
  const CXStringT text = typed ? TrimmedText(box) : SelectedText(box);
  // A line's name wins over a constant, so a line whose name looks like a number is taken as the
  // line. Typed text that is neither is not refused here, since it may be half entered; CheckValid
  // resolves the boxes at OK.
  const int line = m_tree.FindOutputByName(*formula, text);
  if (line >= 0) {
    m_tree.GetOutput(*formula, line, *targets[operand]);
  } else if (typed) {
    CFormulaPickerTreeCtrl::ParseConstant(text, *targets[operand]);
  }
}

BOOL CDialogPolicyFormula::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  switch (id) {
    case IDC_PERIOD:
      if (code == CBN_SELCHANGE) OnPeriodChanged();
      return code == CBN_SELCHANGE ? TRUE : CDialog::OnCommand(wParam, lParam);
    case IDC_OPERATOR:
      if (code == CBN_SELCHANGE) OnOperatorChanged();
      break;
    case IDC_OUTPUT:
      if (code == CBN_SELCHANGE) OnOperandChanged(0, false);
      break;
    case IDC_SECOND:
    case IDC_THIRD:
      // Only an edit change counts as typed, which is what allows the text to be read as a
      // constant.
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) OnOperandChanged(id == IDC_SECOND ? 1 : 2, code == CBN_EDITCHANGE);
      break;
    case IDC_USAGE:
      if (code == BN_CLICKED) m_tree.ShowSelectedUsage();
      return TRUE;
    case IDC_EDIT_FORMULA:
      if (code == BN_CLICKED) m_tree.EditSelectedFormula();
      return TRUE;
    default: break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CDialogPolicyFormula::OnOK() {
  const int period = m_period.GetCurSel();
  // Also catches an empty selection, which GetCurSel reports as -1.
  if (period < 0 || period >= kPeriodCount) {
    Refuse(m_hWnd, u"请选择正确的周期类型！");
    return;
  }
  // Entries 0, 1 and 2 are the tick, intraday and one-minute periods named in the message, so 3 to
  // 12 remain usable. They can still be selected in the box; the refusal comes here.
  if (period <= 2) {
    Refuse(m_hWnd, u"暂时无法使用<分笔、分时、1分钟线进行选股！");
    return;
  }
  m_pCondition->_KLineType = period;
  // CheckValid shows its own message, so a plain return keeps the dialog open for a correction.
  if (!m_tree.CheckValid()) return;
  EndDialog(IDOK);
}
