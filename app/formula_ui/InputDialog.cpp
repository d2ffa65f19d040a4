#include "app/formula_ui/InputDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "store/profile/VersionControler.h"

namespace {

constexpr int kRowHeight = 25;
constexpr int kFormLeft = 15;
constexpr int kFormTop = 20;
constexpr int kNameWidth = 90;
constexpr int kValueWidth = 60;
constexpr int kRangeWidth = 120;
constexpr int kFieldHeight = 20;
constexpr int kFormWidth = kNameWidth + kValueWidth + kRangeWidth + 10;

// The form's height: a row per parameter, 100 pixels at least so that the three buttons
// beside it always fit.
constexpr int kMinFormHeight = 100;
int FormHeight(size_t rows) { return std::max(kRowHeight * static_cast<int>(rows), kMinFormHeight); }

// The leading number of a text, 0 when it starts with none (as the C library reads it).
double LeadingNumber(const CXStringT& text) {
  std::string ascii;
  for (char16_t c : text) ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return std::strtod(ascii.c_str(), nullptr);
}

// The input parameters of a compiled form in the order the source declares them.
std::vector<std::pair<CXStringT, const tag_MACHINE_VAR_STRUCT*>> InputParameters(const MACHINE_TYPE* machine) {
  std::vector<std::pair<CXStringT, const tag_MACHINE_VAR_STRUCT*>> inputs;
  if (machine == nullptr) return inputs;
  for (const auto& [name, var] : machine->Variables) {
    if (var.IsInput) inputs.emplace_back(name, &var);
  }
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const auto& a, const auto& b) { return a.second->InputNumber < b.second->InputNumber; });
  return inputs;
}

}  // namespace

CInputDialog::CInputDialog() : m_font(u"宋体", 12, 6, false) {}

CInputDialog::~CInputDialog() = default;

void CInputDialog::SetFormula(tag_STOCK_FORMULALIBRARY_STRUCT& record) {
  m_strParamText = record._Parameters;
  m_pMachine = &record._Machine;
}

int CInputDialog::DoModal(CWnd* parent) {
  m_nResult = -99;
  const int width = kFormWidth + 130;
  const int height = FormHeight(InputParameters(m_pMachine).size()) + 80;
  return DoModal(m_strTitle, CRect(0, 0, width, height), parent);
}

CXStringT CInputDialog::FormatValue(double value) {
  CXStringT text;
  if (value - std::trunc(value) > 0) {
    text.Format(u"%.2lf", value);
  } else {
    text.Format(u"%.0lf", value);
  }
  return text;
}

int CInputDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  const auto inputs = InputParameters(m_pMachine);
  const int w = kFormWidth;
  const int h = FormHeight(inputs.size());

  m_group.Create(u"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(10, 0, w + 20, h + 30), this, IDC_GROUP);
  m_group.SetFont(&m_font, TRUE);
  m_rows.clear();
  int y = kFormTop;
  UINT id = 100;
  for (const auto& [name, var] : inputs) {
    Row row;
    row.name = name;
    row.label = std::make_unique<CStatic>();
    row.label->Create(name.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX,
                      CRect(kFormLeft, y, kFormLeft + kNameWidth - 5, y + kFieldHeight), this, id++);
    row.label->SetFont(&m_font, TRUE);
    row.value = std::make_unique<CEdit>();
    const int valueLeft = kFormLeft + kNameWidth;
    row.value->CreateEx(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                        CRect(valueLeft, y, valueLeft + kValueWidth, y + kFieldHeight), this, id++);
    row.value->SetFont(&m_font, TRUE);
    row.value->SetWindowText(FormatValue(var->InitNumber).c_str());
    CXStringT range;
    range.Format(u"(%s - %s)", FormatValue(var->InputMin).c_str(), FormatValue(var->InputMax).c_str());
    row.range = std::make_unique<CStatic>();
    const int rangeLeft = valueLeft + kValueWidth + 5;
    row.range->Create(range.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX,
                      CRect(rangeLeft, y, rangeLeft + kRangeWidth, y + kFieldHeight), this, id++);
    row.range->SetFont(&m_font, TRUE);
    m_rows.push_back(std::move(row));
    y += kRowHeight;
  }
  if (inputs.empty()) {
    Row row;
    row.label = std::make_unique<CStatic>();
    row.label->Create(u"该公式没有参数", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX,
                      CRect(kFormLeft, y, kFormLeft + w - 10, y + kFieldHeight), this, id++);
    row.label->SetFont(&m_font, TRUE);
    m_rows.push_back(std::move(row));
  }

  const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  m_btnOK.Create(u"确定", buttonStyle, CRect(w + 30, 15, w + 110, 40), this, IDC_OK_BUTTON);
  m_btnCancel.Create(u"取消", buttonStyle, CRect(w + 30, 50, w + 110, 75), this, IDC_CANCEL_BUTTON);
  m_btnDefault.Create(u"恢复默认", buttonStyle, CRect(w + 30, 85, w + 110, 110), this, IDC_DEFAULT_BUTTON);
  for (CButton* button : {&m_btnOK, &m_btnCancel, &m_btnDefault}) button->SetFont(&m_font, TRUE);
  for (Row& row : m_rows) {
    if (row.value) {
      row.value->SetFocus();
      row.value->SetSel(0, -1);
      break;
    }
  }
  return 0;
}

CXStringT CInputDialog::GetValueText(const CXStringT& name) const {
  CXStringT text;
  for (const Row& row : m_rows) {
    if (row.value && row.name == name) row.value->GetWindowText(text);
  }
  return text;
}

void CInputDialog::SetValueText(const CXStringT& name, const CXStringT& text) {
  for (Row& row : m_rows) {
    if (row.value && row.name == name) row.value->SetWindowText(text.c_str());
  }
}

bool CInputDialog::ValidateValues() {
  if (m_pMachine == nullptr) return true;
  for (Row& row : m_rows) {
    if (!row.value) continue;
    const auto it = m_pMachine->Variables.find(row.name);
    if (it == m_pMachine->Variables.end() || !it->second.IsInput) continue;
    CXStringT text;
    row.value->GetWindowText(text);
    const double value = LeadingNumber(text);
    if (value < it->second.InputMin || value > it->second.InputMax) {
      CXStringT message;
      message.Format(u"错误：输入变量<%s>的当前值只能在%.0lf与%.0lf之间,该变量无法被保存!", row.name.c_str(),
                     it->second.InputMin, it->second.InputMax);
      ::MessageBox(m_hWnd, message.c_str(), CVersionControler::GetAppName().c_str(), MB_OK);
      row.value->SetFocus();
      row.value->SetSel(0, -1);
      return false;
    }
  }
  return true;
}

void CInputDialog::OnOK() {
  if (!ValidateValues()) return;
  if (m_pMachine != nullptr) {
    for (Row& row : m_rows) {
      if (!row.value) continue;
      const auto it = m_pMachine->Variables.find(row.name);
      if (it == m_pMachine->Variables.end() || !it->second.IsInput) continue;
      CXStringT text;
      row.value->GetWindowText(text);
      it->second.InitNumber = LeadingNumber(text);
    }
    // The values changed in place: results computed with the old ones are stale.
    m_pMachine->Stamp.Renew();
  }
  m_nResult = IDOK;
  EndModalDialog();
}

void CInputDialog::OnCancel() {
  m_nResult = IDCANCEL;
  EndModalDialog();
}

void CInputDialog::OnRestoreDefaults() {
  if (m_pMachine == nullptr) return;
  for (Row& row : m_rows) {
    if (!row.value) continue;
    const auto it = m_pMachine->Variables.find(row.name);
    if (it != m_pMachine->Variables.end() && it->second.IsInput) {
      row.value->SetWindowText(FormatValue(it->second.InputDefault).c_str());
    }
  }
}

BOOL CInputDialog::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    // Enter presses the focused button, else 确定.
    UINT id = msg->wParam == VK_RETURN ? IDC_OK_BUTTON : IDC_CANCEL_BUTTON;
    if (msg->wParam == VK_RETURN) {
      for (CButton* button : {&m_btnOK, &m_btnCancel, &m_btnDefault}) {
        if (button->m_hWnd != 0 && CWnd::GetFocus() == button) id = static_cast<UINT>(button->GetDlgCtrlID());
      }
    }
    SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return TRUE;
  }
  return CStockDialogBase::PreTranslateMessage(msg);
}

BOOL CInputDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_OK_BUTTON:
      OnOK();
      return TRUE;
    case IDC_CANCEL_BUTTON:
      OnCancel();
      return TRUE;
    case IDC_DEFAULT_BUTTON:
      OnRestoreDefaults();
      return TRUE;
    default:
      return CStockDialogBase::OnCommand(wParam, lParam);
  }
}
