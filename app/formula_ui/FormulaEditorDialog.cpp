#include "app/formula_ui/FormulaEditorDialog.h"

#include <vector>

#include "common/cipher/Rijndael.h"
#include "app/widgets/DialogBases.h"
#include "dispatch/Relayhub.h"
#include "formula/compiler/Reckoner.h"
#include "platform/qt/Button.h"
#include "platform/qt/Static.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/profile/VersionControler.h"

namespace {

constexpr const char16_t* kPeriodNames[kFormulaPeriodCount] = {
    u"分笔", u"分时图", u"1分钟", u"5分钟", u"15分钟", u"30分钟", u"60分钟",
    u"日线", u"周线", u"月线", u"季线", u"半年线", u"年线"};

// The cipher settings of a password-protected formula's source.
constexpr int kCipherKeyLength = 32;
constexpr int kCipherBlockSize = 32;
constexpr int kCipherMode = 2;

CDialogTemplate EditorTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"公式编辑器");
  t.cx = 603;
  t.cy = 399;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  using Kind = CDialogItem::Kind;
  using E = CFormulaEditorDialog;
  const DWORD label = WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  const DWORD field = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  const DWORD button = WS_VISIBLE | WS_TABSTOP;
  t.items = {
      {Kind::Static, 0xFFFF, CXStringT(u"公式名称:"), 7, 8, 40, 10, label, 0},
      {Kind::Edit, E::IDC_NAME, CXStringT(), 48, 6, 80, 13, field, 0},
      {Kind::Static, 0xFFFF, CXStringT(u"公式描述:"), 136, 8, 40, 10, label, 0},
      {Kind::Edit, E::IDC_DESCRIPTION, CXStringT(), 177, 6, 190, 13, field, 0},
      {Kind::CheckBox, E::IDC_ENCRYPT, CXStringT(u"加密"), 377, 7, 32, 11, button | BS_AUTOCHECKBOX, 0},
      {Kind::Edit, E::IDC_PASSWORD, CXStringT(), 412, 6, 85, 13, field | ES_PASSWORD | WS_DISABLED, 0},
      {Kind::Edit, E::IDC_PASSWORD_AGAIN, CXStringT(), 503, 6, 85, 13, field | ES_PASSWORD | WS_DISABLED, 0},
      {Kind::Static, 0xFFFF, CXStringT(u"适用周期:"), 7, 27, 40, 10, label, 0},
      {Kind::ComboBox, E::IDC_PERIODS, CXStringT(), 48, 25, 80, 200, button | CBS_DROPDOWNLIST, 0},
      {Kind::RadioButton, E::IDC_SUB_CHART, CXStringT(u"副图"), 136, 26, 40, 11,
       button | BS_AUTORADIOBUTTON | WS_GROUP, 0},
      {Kind::RadioButton, E::IDC_MAIN_CHART, CXStringT(u"主图叠加"), 177, 26, 60, 11, button | BS_AUTORADIOBUTTON, 0},
      {Kind::PushButton, E::IDC_COMPILE, CXStringT(u"编译公式"), 7, 45, 50, 14, button | WS_GROUP, 0},
      {Kind::PushButton, E::IDC_SMART_COMPOSING, CXStringT(u"智能排版"), 62, 45, 50, 14, button, 0},
      {Kind::PushButton, E::IDC_PARAMETER_TEXT, CXStringT(u"参数精灵"), 117, 45, 50, 14, button, 0},
      {Kind::PushButton, E::IDC_USAGE_NOTES, CXStringT(u"用法注释"), 172, 45, 50, 14, button, 0},
      {Kind::PushButton, E::IDC_CONFIRM, CXStringT(u"确认"), 483, 45, 50, 14, button, 0},
      {Kind::PushButton, E::IDC_CANCEL_BUTTON, CXStringT(u"取消"), 538, 45, 50, 14, button, 0},
  };
  return t;
}

void ShowMessage(HWND owner, const CXStringT& text) {
  ::MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), MB_OK);
}

// The digest that proves a formula's password: MD5 of the first n bytes of the source as
// UTF-16LE, n being its length in UTF-16 units. Stored formulas carry digests made this way.
CXStringT SourceDigest(const CXStringT& source) {
  std::vector<uint8_t> bytes;
  bytes.reserve(source.size() * 2);
  for (char16_t c : source) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  CMd5 md5;
  md5.Update(bytes.data(), source.size());
  return md5.GetHexDigest();
}

CXStringT WindowText(const CWnd* wnd) {
  CXStringT text;
  if (wnd != nullptr) wnd->GetWindowText(text);
  return text;
}

bool IsChecked(const CWnd* wnd) {
  return wnd != nullptr && const_cast<CWnd*>(wnd)->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

void SetChecked(CWnd* wnd, bool checked) {
  if (wnd != nullptr) wnd->SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

CFormulaEditorDialog::CFormulaEditorDialog() : CDialog(EditorTemplate()) { BindControl(IDC_PERIODS, m_comboPeriods); }

CFormulaEditorDialog::~CFormulaEditorDialog() = default;

void CFormulaEditorDialog::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CFormulaEditorDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_nParentID != 0 && !CFormulaLibraryMemoryDb::IsDirectory(m_nParentID)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  const FORMULA_TYPE parentType = CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(m_nParentID);
  const bool mainOnly = parentType == FORMULA_TYPE_TRADE || parentType == FORMULA_TYPE_COLORK;
  SetChecked(GetDlgItem(IDC_SUB_CHART), !mainOnly);
  SetChecked(GetDlgItem(IDC_MAIN_CHART), mainOnly);
  if (mainOnly) {
    GetDlgItem(IDC_SUB_CHART)->EnableWindow(FALSE);
    GetDlgItem(IDC_MAIN_CHART)->EnableWindow(FALSE);
  }

  CRect client;
  GetClientRect(&client);
  m_editSource.bOwnScrollBars = false;
  m_editSource.Create(CRect(client.left, client.top + 110, client.right, client.bottom - 150), this, IDC_SOURCE);
  m_editOutput.bShowLineNumbers = false;
  m_editOutput.bShowLineEndMarks = false;
  m_editOutput.bHighlightCurrentLine = false;
  m_editOutput.bReadOnly = true;
  m_editOutput.Create(CRect(client.left, client.bottom - 149, client.right, client.bottom), this, IDC_OUTPUT);

  m_comboPeriods.ResetContent();
  for (const char16_t* name : kPeriodNames) m_comboPeriods.AddString(name);
  if (CFormulaLibraryMemoryDb::IsExistID(m_nFormulaID) && m_nFormulaID != CFormulaLibraryMemoryDb::GetRootID()) {
    if (!LoadFormula()) return TRUE;
  } else {
    for (int i = 0; i < kFormulaPeriodCount; ++i) SetPeriodChecked(i, true);
  }
  m_comboPeriods.SetCurSel(7);
  GetDlgItem(IDC_NAME)->SetFocus();
  return FALSE;
}

bool CFormulaEditorDialog::LoadFormula() {
  m_pRecord = CFormulaLibraryMemoryDb::GetRecordByID(m_nFormulaID);
  if (m_pRecord == nullptr) return true;
  const tag_STOCK_FORMULALIBRARY_STRUCT& record = *m_pRecord;
  if (record._IsEncrypted) {
    CSpecialControlWndBase<CStringInputDialog> ask;
    CXStringT password = ask.GetInputText(CXStringT(u"该公式受密码保护"), this, true);
    password.Trim();
    if (password.empty()) {
      EndDialog(IDCANCEL);
      return false;
    }
    CXStringT plain;
    if (!CRijndael::DecryptText(password, record._Source, plain, kCipherKeyLength, kCipherBlockSize, kCipherMode) ||
        SourceDigest(plain) != record._SourceDigest) {
      ShowMessage(m_hWnd, CXStringT(u"非常抱歉，密码不匹配，无法打开公式!"));
      EndDialog(IDCANCEL);
      return false;
    }
    m_editSource.SetText(plain);
    SetChecked(GetDlgItem(IDC_ENCRYPT), true);
    GetDlgItem(IDC_PASSWORD)->SetWindowText(password.c_str());
    GetDlgItem(IDC_PASSWORD_AGAIN)->SetWindowText(password.c_str());
  } else {
    SetChecked(GetDlgItem(IDC_ENCRYPT), false);
    m_editSource.SetText(record._Source);
  }
  GetDlgItem(IDC_NAME)->SetWindowText(record._Name.c_str());
  GetDlgItem(IDC_DESCRIPTION)->SetWindowText(record._Description.c_str());
  GetDlgItem(IDC_PASSWORD)->EnableWindow(record._IsEncrypted);
  GetDlgItem(IDC_PASSWORD_AGAIN)->EnableWindow(record._IsEncrypted);
  const FORMULA_TYPE parentType = CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(m_nParentID);
  if (parentType != FORMULA_TYPE_TRADE && parentType != FORMULA_TYPE_COLORK) {
    SetChecked(GetDlgItem(IDC_SUB_CHART), record._IsVice);
    SetChecked(GetDlgItem(IDC_MAIN_CHART), !record._IsVice);
  }
  for (int i = 0; i < kFormulaPeriodCount; ++i) SetPeriodChecked(i, record._PeriodEnabled[i]);
  m_strParameters = record._Parameters;
  m_strUsage = record._UsageNotes;
  return true;
}

CXStringT CFormulaEditorDialog::GetSourceText() {
  CXStringT text;
  if (m_editSource.GetSafeHwnd() != 0) m_editSource.GetText(text);
  return text;
}

bool CFormulaEditorDialog::IsPeriodChecked(int index) const {
  return index >= 0 && index < m_comboPeriods.GetCount() && m_comboPeriods.GetItemData(index) == 1;
}

void CFormulaEditorDialog::SetPeriodChecked(int index, bool checked) {
  if (index < 0 || index >= m_comboPeriods.GetCount()) return;
  m_comboPeriods.SetItemData(index, checked ? 1 : 0);
  ShowPeriodItem(index);
}

// The combo box shows each period with its check mark in front.
void CFormulaEditorDialog::ShowPeriodItem(int index) {
  const DWORD_PTR data = m_comboPeriods.GetItemData(index);
  const int selected = m_comboPeriods.GetCurSel();
  CXStringT text(data == 1 ? u"☑ " : u"☐ ");
  text += kPeriodNames[index];
  m_comboPeriods.DeleteString(static_cast<UINT>(index));
  m_comboPeriods.InsertString(index, text.c_str());
  m_comboPeriods.SetItemData(index, data);
  if (selected != -1) m_comboPeriods.SetCurSel(selected);
}

void CFormulaEditorDialog::SetOutput(const CXStringT& text) {
  if (m_editOutput.GetSafeHwnd() != 0) m_editOutput.SetText(text);
}

void CFormulaEditorDialog::OnCompile() {
  const CXStringT source = GetSourceText();
  SetOutput(CXStringT());
  CXStringT name = WindowText(GetDlgItem(IDC_NAME));
  MACHINE_TYPE machine;
  CXStringT error;
  if (CReckoner::StartCompile(CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(m_nParentID), name.c_str(),
                              source.c_str(), machine, error)) {
    SetOutput(CXStringT(u"编译成功!\r\n"));
  } else {
    SetOutput(CXStringT(u"编译失败，原因：\r\n") + error + u"\r\n");
  }
}

void CFormulaEditorDialog::OnSmartComposing() {
  const CXStringT source = GetSourceText();
  SetOutput(CXStringT());
  CXStringT text;
  CXStringT error;
  if (CReckoner::StartSmartComposing(source.c_str(), text, error)) {
    m_editSource.SetText(text);
  } else {
    SetOutput(CXStringT(u"编译失败，原因：\r\n") + error + u"\r\n");
  }
  m_editSource.SetFocus();
}

void CFormulaEditorDialog::OnConfirm() {
  CXStringT name = WindowText(GetDlgItem(IDC_NAME));
  name.Trim();
  UpperCaseName();
  for (char16_t& c : name) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  if (name.empty()) {
    ShowMessage(m_hWnd, CXStringT(u"错误：公式名称不能为空"));
    return;
  }
  const int existing = CFormulaLibraryMemoryDb::GetIDByName(name);
  if (existing != -1 && existing != m_nFormulaID) {
    CXStringT message;
    message.Format(u"错误: 公式名称 <%s> 不允许与公式库现存的目录或公式重名！", name.c_str());
    ShowMessage(m_hWnd, message);
    return;
  }
  const CXStringT source = GetSourceText();
  SetOutput(CXStringT());
  MACHINE_TYPE machine;
  CXStringT error;
  if (!CReckoner::StartCompile(CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(m_nParentID), name.c_str(),
                               source.c_str(), machine, error)) {
    SetOutput(CXStringT(u"编译失败，原因：\r\n") + error + u"\r\n");
    return;
  }

  tag_STOCK_FORMULALIBRARY_STRUCT record;
  const bool encrypted = IsChecked(GetDlgItem(IDC_ENCRYPT));
  if (encrypted) {
    CXStringT password = WindowText(GetDlgItem(IDC_PASSWORD));
    CXStringT again = WindowText(GetDlgItem(IDC_PASSWORD_AGAIN));
    password.Trim();
    again.Trim();
    if (password.empty() || again.empty()) {
      ShowMessage(m_hWnd, CXStringT(u"需要加密的公式,密码不允许为空!"));
      return;
    }
    if (password != again) {
      ShowMessage(m_hWnd, CXStringT(u"需要加密的公式,两次输入密码必须一致!"));
      return;
    }
    record._SourceDigest = SourceDigest(source);
    if (!CRijndael::EncryptText(password, source, record._Source, kCipherKeyLength, kCipherBlockSize, kCipherMode)) {
      // Never store the plain source under a password the user believes protects it.
      SetOutput(CXStringT(u"公式加密失败，没有保存。\r\n"));
      return;
    }
  } else {
    record._Source = source;
  }
  record._Id = m_nFormulaID;
  record._ParentId = m_nParentID;
  record._Name = name;
  record._Description = WindowText(GetDlgItem(IDC_DESCRIPTION));
  record._IsDirectory = false;
  record._Parameters = m_strParameters;
  record._UsageNotes = m_strUsage;
  record._IsSystem = true;
  record._IsVice = IsChecked(GetDlgItem(IDC_SUB_CHART));
  for (int i = 0; i < kFormulaPeriodCount; ++i) record._PeriodEnabled[i] = IsPeriodChecked(i);
  record._IsEncrypted = encrypted;
  record._Machine = machine;
  record._IsUserful = CFormulaLibraryMemoryDb::IsExistID(m_nFormulaID) && m_nFormulaID != 0
                          ? CFormulaLibraryMemoryDb::GetFormulaUserful(m_nFormulaID)
                          : false;

  const int id = CFormulaLibraryMemoryDb::AddFormulaScript(m_nParentID, record);
  if (id == -1) return;
  m_nFormulaID = id;
  CStockDbFormula::AddRecord(CFormulaLibraryMemoryDb::GetRecordByID(id));
  CRelayhub::UpdateFormulaChanged(id);
  EndDialog(IDOK);
}

void CFormulaEditorDialog::OnUsageNotes() {
  CSpecialControlWndBase<CFormulaHelperDialog> notes;
  notes.ShowUsage(m_strUsage, false, this);
}

void CFormulaEditorDialog::OnParameterText() {
  CSpecialControlWndBase<CFormulaHelperDialog> form;
  form.m_strCaption = CXStringT(u"参数精灵");
  form.ShowUsage(m_strParameters, false, this);
}

void CFormulaEditorDialog::OnEncryptClicked() {
  const BOOL on = IsChecked(GetDlgItem(IDC_ENCRYPT)) ? TRUE : FALSE;
  GetDlgItem(IDC_PASSWORD)->EnableWindow(on);
  GetDlgItem(IDC_PASSWORD_AGAIN)->EnableWindow(on);
}

void CFormulaEditorDialog::UpperCaseName() {
  CWnd* field = GetDlgItem(IDC_NAME);
  if (field == nullptr) return;
  CXStringT text = WindowText(field);
  bool changed = false;
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') {
      c = static_cast<char16_t>(c - u'a' + u'A');
      changed = true;
    }
  }
  if (!changed) return;
  auto* edit = static_cast<CEdit*>(field);
  int start = 0;
  int end = 0;
  edit->GetSel(start, end);
  edit->SetWindowText(text.c_str());
  edit->SetSel(start, end);
}

void CFormulaEditorDialog::OnOK() {}

BOOL CFormulaEditorDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  switch (id) {
    case IDC_CONFIRM:
      OnConfirm();
      return TRUE;
    case IDC_CANCEL_BUTTON:
      OnCancel();
      return TRUE;
    case IDC_COMPILE:
      OnCompile();
      return TRUE;
    case IDC_SMART_COMPOSING:
      OnSmartComposing();
      return TRUE;
    case IDC_USAGE_NOTES:
      OnUsageNotes();
      return TRUE;
    case IDC_PARAMETER_TEXT:
      OnParameterText();
      return TRUE;
    case IDC_ENCRYPT:
      if (code == BN_CLICKED) OnEncryptClicked();
      break;
    case IDC_NAME:
      if (code == EN_CHANGE) UpperCaseName();
      break;
    case IDC_PERIODS:
      if (code == CBN_SELCHANGE) {
        const int index = m_comboPeriods.GetCurSel();
        SetPeriodChecked(index, !IsPeriodChecked(index));
      }
      break;
    default:
      break;
  }
  return CDialog::OnCommand(wParam, lParam);
}
