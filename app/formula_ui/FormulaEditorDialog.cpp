/*
 * Runs the modal editor in which a formula is written, compiled and saved. OnInitDialog creates
 * the source and output panes and fills the controls, through LoadFormula when a formula already
 * exists. Button clicks arrive in OnCommand, and OnConfirm is the one path that saves: it checks
 * the name, compiles, encrypts if asked, then writes to the memory library and after that to the
 * table. m_nParentID and m_nFormulaID decide what is edited and must be set before the dialog
 * opens. The parameters and usage notes have no field here and wait in members until the save.
 */
#include "app/formula_ui/FormulaEditorDialog.h"

#include <optional>

#include <vector>

#include "app/formula_ui/FormulaLibraryText.h"
#include "app/formula_ui/InsertFunctionDialog.h"
#include "app/formula_ui/SaveFailure.h"
#include "app/widgets/DialogBases.h"
#include "common/AppLog.h"
#include "common/cipher/Rijndael.h"
#include "dispatch/Relayhub.h"
#include "formula/compiler/Reckoner.h"
#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/controls/Static.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/FormulaReferences.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/profile/VersionControler.h"

namespace {

// The position in this list is the period's index in the combo box and in a record's
// _PeriodEnabled. Reordering the names would put saved ticks against the wrong periods.
constexpr const char16_t* kPeriodNames[kFormulaPeriodCount] = {
    u"分笔", u"分时图", u"1分钟", u"5分钟", u"15分钟", u"30分钟", u"60分钟",
    u"日线", u"周线", u"月线", u"季线", u"半年线", u"年线"};

// The cipher settings of a password-protected formula's source.
constexpr int kCipherKeyLength = 32;
// OnConfirm encrypts and LoadFormula decrypts with the same three values. Changing one would stop
// formulas that are already stored from opening.
constexpr int kCipherBlockSize = 32;
constexpr int kCipherMode = 2;

// Describes the fixed controls only. The source and output panes are not in this list:
// OnInitDialog creates them in the space below the button row.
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
  // The order of the items is also the tab order. WS_GROUP on the sub-chart button opens the radio
  // pair and the one on the compile button ends it. Both password fields start disabled, to match
  // the unticked encryption box.
  t.items = {
      {Kind::Static, 0xFFFF, CXStringT(u"公式名称:"), 7, 8, 40, 10, label, 0},
      {Kind::Edit, E::IDC_NAME, CXStringT(), 48, 6, 80, 13, field | ES_UPPERCASE, 0},
      {Kind::Static, 0xFFFF, CXStringT(u"公式描述:"), 136, 8, 40, 10, label, 0},
      {Kind::Edit, E::IDC_DESCRIPTION, CXStringT(), 177, 6, 190, 13, field, 0},
      {Kind::CheckBox, E::IDC_ENCRYPT, CXStringT(u"加密"), 377, 7, 32, 11, button | BS_AUTOCHECKBOX, 0},
      {Kind::Edit, E::IDC_PASSWORD, CXStringT(), 412, 6, 85, 13, field | ES_PASSWORD | WS_DISABLED, 0},
      {Kind::Edit, E::IDC_PASSWORD_AGAIN, CXStringT(), 503, 6, 85, 13, field | ES_PASSWORD | WS_DISABLED, 0},
      {Kind::Static, 0xFFFF, CXStringT(u"适用周期:"), 7, 27, 40, 10, label, 0},
      {Kind::ComboBox, E::IDC_PERIODS, CXStringT(), 48, 25, 80, 200, button | CCheckComboBox::kStyle, 0},
      {Kind::RadioButton, E::IDC_SUB_CHART, CXStringT(u"副图"), 136, 26, 40, 11,
       button | BS_AUTORADIOBUTTON | WS_GROUP, 0},
      {Kind::RadioButton, E::IDC_MAIN_CHART, CXStringT(u"主图叠加"), 177, 26, 60, 11, button | BS_AUTORADIOBUTTON, 0},
      {Kind::PushButton, E::IDC_COMPILE, CXStringT(u"编译公式"), 7, 45, 50, 14, button | WS_GROUP, 0},
      {Kind::PushButton, E::IDC_SMART_COMPOSING, CXStringT(u"智能排版"), 62, 45, 50, 14, button, 0},
      {Kind::PushButton, E::IDC_PARAMETER_WIZARD, CXStringT(u"参数精灵"), 117, 45, 50, 14, button, 0},
      {Kind::PushButton, E::IDC_USAGE_NOTES, CXStringT(u"用法注释"), 172, 45, 50, 14, button, 0},
      {Kind::PushButton, E::IDC_INSERT_FUNCTION, CXStringT(u"插入函数"), 227, 45, 50, 14, button, 0},
      {Kind::PushButton, E::IDC_CONFIRM, CXStringT(u"确认"), 483, 45, 50, 14, button, 0},
      {Kind::PushButton, E::IDC_CANCEL_BUTTON, CXStringT(u"取消"), 538, 45, 50, 14, button, 0},
  };
  return t;
}

void ShowMessage(HWND owner, const CXStringT& text) {
  ::MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), MB_OK);
}

// The strategies and statistics that named a renamed formula take its new name. The strategy
// bar is told that strategies changed; an open strategy editor follows on the formula-changed
// notice that the save posts next.
void FollowRename(HWND owner, int id, const CXStringT& oldName, const CXStringT& newName) {
  // The formula itself is already saved under its new name by now, so a failure here is logged and
  // shown but does not undo the rename.
  const CFormulaReferences::Result result = CFormulaReferences::RenameFormula({id, oldName, newName});
  // Sent before the result is tested, so strategies that did change are announced even when others
  // failed.
  if (result.Strategies > 0) CRelayhub::UpdatePolicyLibChanged();
  if (result.Ok()) return;
  GetAppLog().Printf(u"公式<%s>改名为<%s>后，引用它的记录没能写入：\r\n%s", oldName.c_str(), newName.c_str(),
                     result.Failures.c_str());
  CXStringT text;
  text.Format(u"保存失败：下列引用公式<%s>的策略或横向统计没能改用新名称<%s>。\r\n%s", oldName.c_str(),
              newName.c_str(), result.Failures.c_str());
  ::MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), MB_OK | MB_ICONWARNING);
}


// A missing control reads as empty text, so callers need no null test of their own.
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

// Overwrites a text that held a password when the scope ends, whichever way it ends.
class ScopedWipe {
 public:
  // Only a reference is kept, so the guard must be declared after the text it wipes. Locals are
  // destroyed in reverse order, and the text is then still alive when the guard runs.
  explicit ScopedWipe(CXStringT& text) : m_text(text) {}
  ~ScopedWipe() { WipeText(m_text); }
  ScopedWipe(const ScopedWipe&) = delete;
  ScopedWipe& operator=(const ScopedWipe&) = delete;

 private:
  CXStringT& m_text;
};

// Overwrites a password field's text with as many NULs, then empties it.
void WipeField(CWnd* field) {
  if (field == nullptr || field->GetSafeHwnd() == 0) return;
  CXStringT text = WindowText(field);
  if (!text.empty()) field->SetWindowText(CXStringT(text.size(), u'\0').c_str());
  field->SetWindowText(u"");
  // The copy read to learn the length holds the password as well, so it is wiped too.
  WipeText(text);
}

}  // namespace

CFormulaEditorDialog::CFormulaEditorDialog() : CDialog(EditorTemplate()) { BindControl(IDC_PERIODS, m_comboPeriods); }

CFormulaEditorDialog::~CFormulaEditorDialog() = default;

void CFormulaEditorDialog::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CFormulaEditorDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Parent 0 is accepted without a lookup. Any other parent must be a directory, or the dialog
  // closes as cancelled before a pane is created.
  if (m_nParentID != 0 && !CFormulaLibraryMemoryDb::IsDirectory(m_nParentID)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  const FORMULA_TYPE parentType = CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(m_nParentID);
  // Formulas of these two types go on the main chart only, so the choice is preset and both
  // buttons are locked. LoadFormula tests the same two types, and the lists must stay in step.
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
  // The panes share the area below the buttons with one pixel between them. In a client area 600
  // high, the source runs from 110 to 450 and the output from 451 to 600.
  m_editSource.Create(CRect(client.left, client.top + 110, client.right, client.bottom - 150), this, IDC_SOURCE);
  m_editOutput.bShowLineNumbers = false;
  m_editOutput.bShowLineEndMarks = false;
  m_editOutput.bHighlightCurrentLine = false;
  m_editOutput.bReadOnly = true;
  m_editOutput.Create(CRect(client.left, client.bottom - 149, client.right, client.bottom), this, IDC_OUTPUT);

  m_comboPeriods.ResetContent();
  // The names must be in the list before any tick is set, because ticks are addressed by index.
  for (const char16_t* name : kPeriodNames) m_comboPeriods.AddString(name);
  if (CFormulaLibraryMemoryDb::IsExistID(m_nFormulaID) && m_nFormulaID != CFormulaLibraryMemoryDb::GetRootID()) {
    // False means LoadFormula has already ended the dialog, so nothing more is set up.
    if (!LoadFormula()) return TRUE;
  } else {
    // A new formula, or an id that is the library root, starts with every period ticked.
    for (int i = 0; i < kFormulaPeriodCount; ++i) SetPeriodChecked(i, true);
  }
  GetDlgItem(IDC_NAME)->SetFocus();
  // FALSE tells the dialog manager that the focus has been set here. TRUE would let it move the
  // focus to the first control.
  return FALSE;
}

// Returns false only after it has ended the dialog, on an empty or wrong password. A record that
// cannot be found returns true and leaves the fields as they are.
bool CFormulaEditorDialog::LoadFormula() {
  m_pRecord = CFormulaLibraryMemoryDb::GetRecordByID(m_nFormulaID);
  if (m_pRecord == nullptr) return true;
  const tag_STOCK_FORMULALIBRARY_STRUCT& record = *m_pRecord;
  if (record._IsEncrypted) {
    CSpecialControlWndBase<CStringInputDialog> ask;
    CXStringT password = ask.GetInputText(CXStringT(u"该公式受密码保护"), this, true);
    // Set up right after the password arrives, so the two early returns and the normal end all
    // wipe it.
    ScopedWipe wipePassword(password);
    // OnConfirm trims the password before encrypting, so it has to be trimmed here as well to give
    // the same key.
    password.Trim();
    if (password.empty()) {
      EndDialog(IDCANCEL);
      return false;
    }
    CXStringT plain;
    // Decryption can succeed with a wrong password and yield garbage. The digest of the result is
    // therefore compared with the one saved from the plain source, and both failures give the same
    // message.
    if (!CRijndael::DecryptText(password, record._Source, plain, kCipherKeyLength, kCipherBlockSize, kCipherMode) ||
        FormulaSourceDigest(plain) != record._SourceDigest) {
      ShowMessage(m_hWnd, CXStringT(u"非常抱歉，密码不匹配，无法打开公式!"));
      EndDialog(IDCANCEL);
      return false;
    }
    m_editSource.SetText(plain);
    SetChecked(GetDlgItem(IDC_ENCRYPT), true);
    // Both fields are filled so that saving again without touching the password passes the check
    // that the two entries match.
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
    // For the types limited to the main chart this is skipped, so a stored _IsVice cannot undo the
    // locked choice.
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

bool CFormulaEditorDialog::IsPeriodChecked(int index) const { return m_comboPeriods.GetCheck(index) != FALSE; }

void CFormulaEditorDialog::SetPeriodChecked(int index, bool checked) {
  m_comboPeriods.SetCheck(index, checked ? TRUE : FALSE);
}

void CFormulaEditorDialog::SetOutput(const CXStringT& text) {
  if (m_editOutput.GetSafeHwnd() != 0) m_editOutput.SetText(text);
}

// The old output is cleared first, so a message from an earlier attempt does not linger. The
// parent directory decides which type the source is compiled as. On success the output stays empty
// for the caller to fill, and only then is the machine meant to be used.
bool CFormulaEditorDialog::CompileSource(const CXStringT& name, const CXStringT& source, MACHINE_TYPE& machine) {
  SetOutput(CXStringT());
  CXStringT error;
  if (CReckoner::StartCompile(CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(m_nParentID), name.c_str(),
                              source.c_str(), machine, error)) {
    return true;
  }
  SetOutput(CXStringT(u"编译失败，原因：\r\n") + error + u"\r\n");
  return false;
}

void CFormulaEditorDialog::OnCompile() {
  const CXStringT source = GetSourceText();
  // The compiled machine is thrown away: this button only checks the source and saves nothing.
  MACHINE_TYPE machine;
  if (CompileSource(WindowText(GetDlgItem(IDC_NAME)), source, machine)) SetOutput(CXStringT(u"编译成功!\r\n"));
}

void CFormulaEditorDialog::OnSmartComposing() {
  // The source is replaced only when the layout succeeds. On an error the user's text stays
  // untouched and the reason goes to the output pane.
  const CXStringT source = GetSourceText();
  SetOutput(CXStringT());
  CXStringT text;
  CXStringT error;
  if (CReckoner::StartSmartComposing(source.c_str(), text, error)) {
    // The whole text replaced as one edit, which Ctrl+Z takes back.
    m_editSource.SelectAll();
    m_editSource.InsertText(text, true);
  } else {
    SetOutput(CXStringT(u"编译失败，原因：\r\n") + error + u"\r\n");
  }
  m_editSource.SetFocus();
}

// Each refusal before AddFormulaScript returns with the dialog still open and the library
// unchanged, so the user can correct the input and confirm again.
void CFormulaEditorDialog::OnConfirm() {
  CXStringT name = WindowText(GetDlgItem(IDC_NAME));
  name.Trim();
  if (name.empty()) {
    ShowMessage(m_hWnd, CXStringT(u"错误：公式名称不能为空"));
    return;
  }
  const int existing = CFormulaLibraryMemoryDb::GetIDByName(name);
  // -1 means the name is free. A hit on the formula's own id is allowed: when formula 12 is
  // edited, a match at 12 passes and a match at 15 is refused.
  if (existing != -1 && existing != m_nFormulaID) {
    CXStringT message;
    message.Format(u"错误: 公式名称 <%s> 不允许与公式库现存的目录或公式重名！", name.c_str());
    ShowMessage(m_hWnd, message);
    return;
  }
  const CXStringT source = GetSourceText();
  MACHINE_TYPE machine;
  // A source that does not compile is never saved, because the record also carries the compiled
  // machine.
  if (!CompileSource(name, source, machine)) return;

  tag_STOCK_FORMULALIBRARY_STRUCT record;
  const bool encrypted = IsChecked(GetDlgItem(IDC_ENCRYPT));
  if (encrypted) {
    CXStringT password = WindowText(GetDlgItem(IDC_PASSWORD));
    CXStringT again = WindowText(GetDlgItem(IDC_PASSWORD_AGAIN));
    ScopedWipe wipePassword(password);
    ScopedWipe wipeAgain(again);
    // Both entries are trimmed before they are compared, so "ab" and "ab " count as the same
    // password.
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
    // Taken from the plain source, since LoadFormula compares it with the text it gets after
    // decrypting.
    record._SourceDigest = FormulaSourceDigest(source);
    if (!CRijndael::EncryptText(password, source, record._Source, kCipherKeyLength, kCipherBlockSize, kCipherMode)) {
      // Never store the plain source under a password the user believes protects it.
      SetOutput(CXStringT(u"公式加密失败，没有保存。\r\n"));
      return;
    }
  } else {
    record._Source = source;
  }
  // A changed name renames the formula in place. A built-in indicator is asked about first:
  // editing one and saving it under a new name is how a user makes a formula of their own,
  // and renaming it would take it from the charts and pickers that offer it by name.
  const FormulaRecordPtr edited = CFormulaLibraryMemoryDb::IsExistID(m_nFormulaID)
                                      ? CFormulaLibraryMemoryDb::GetRecordByID(m_nFormulaID)
                                      : nullptr;
  // Stays false for a new formula too, as there is then no edited record to ask about.
  bool saveAsNew = false;
  // The question comes up only when a built-in indicator has been given another name. Saving it
  // under its own name overwrites it without asking.
  if (edited != nullptr && edited->_Name != name && CFormulaLibraryMemoryDb::IsBuiltInIndicatorName(edited->_Name)) {
    CXStringT question;
    question.Format(u"<%s>是系统自带的指标。是否另存为新公式<%s>，并保留<%s>？\r\n选择“否”将把<%s>改名为<%s>。",
                    edited->_Name.c_str(), name.c_str(), edited->_Name.c_str(), edited->_Name.c_str(), name.c_str());
    const int answer = ::MessageBox(m_hWnd, question.c_str(), CVersionControler::GetAppName().c_str(),
                                    MB_YESNOCANCEL | MB_ICONQUESTION);
    // Cancel gives up the save and returns to the editor. Yes adds a second formula and No goes on
    // to rename.
    if (answer != IDYES && answer != IDNO) return;
    saveAsNew = answer == IDYES;
  }
  // Taken now: the record is replaced in place by the save.
  const CXStringT renamedFrom = edited != nullptr && !saveAsNew && edited->_Name != name ? edited->_Name : CXStringT();
  // A copy gets -1 so that the built-in keeps its own id and record.
  record._Id = saveAsNew ? -1 : m_nFormulaID;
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
  // The dialog has no control for this flag, so an existing formula keeps the library's value. New
  // formulas and copies start with false.
  record._IsUserful = !saveAsNew && CFormulaLibraryMemoryDb::IsExistID(m_nFormulaID) && m_nFormulaID != 0
                          ? CFormulaLibraryMemoryDb::GetFormulaUserful(m_nFormulaID)
                          : false;

  // What the library holds now, to put back when the table cannot take the change.
  std::optional<tag_STOCK_FORMULALIBRARY_STRUCT> stored;
  // A full copy and not the pointer, because the save changes the record the pointer leads to. It
  // stays empty when the save adds a formula.
  if (!saveAsNew && edited != nullptr) stored = *edited;
  // The memory library goes first because the table write below takes its record from there, by
  // the id returned here.
  const int id = CFormulaLibraryMemoryDb::AddFormulaScript(m_nParentID, record);
  // The library did not take the record, so the table is not touched and the editor stays open.
  if (id == -1) return;
  CXStringT why;
  if (!CStockDbFormula::AddRecord(CFormulaLibraryMemoryDb::GetRecordByID(id), &why)) {
    // The undo depends on what the save did: an overwritten formula gets its old record back, and
    // a newly added one is deleted. Without this, memory would hold a change that the table lacks.
    if (stored) {
      CFormulaLibraryMemoryDb::AddFormulaScript(stored->_ParentId, *stored);
    } else {
      CFormulaLibraryMemoryDb::Delete(id);
    }
    ShowSaveFailure(m_hWnd, why);  // the editor stays open with the user's text
    return;
  }
  // Set only once the table has accepted the record. After a failed save the editor still holds
  // the old id, so a second try is again an addition or a change, as the first was.
  m_nFormulaID = id;
  if (!renamedFrom.empty()) FollowRename(m_hWnd, id, renamedFrom, name);
  CRelayhub::UpdateFormulaChanged(id);
  EndDialog(IDOK);
}

void CFormulaEditorDialog::OnUsageNotes() { m_helper.ShowUsage(m_strUsage, false, this); }

void CFormulaEditorDialog::OnParameterWizard() {
  // The wizard works on a copy, and only a result of 1 takes it over. It reaches the library when
  // the whole formula is confirmed.
  CXStringT text = m_strParameters;
  if (m_wizard.RunWizard(this, text) == 1) m_strParameters = text;
}

void CFormulaEditorDialog::OnInsertFunction() {
  CSpecialControlWndBase<CInsertFunctionDialog> dialog;
  // Cancelling, or confirming with no function chosen, inserts nothing. The focus returns to the
  // source either way.
  if (dialog.DoModal() == IDOK && !dialog.m_strResult.empty()) m_editSource.InsertText(dialog.m_strResult, true);
  m_editSource.SetFocus();
}

// Unticking only disables the fields and leaves their text, so ticking again brings the password
// back. OnConfirm reads them only while the box is ticked.
void CFormulaEditorDialog::OnEncryptClicked() {
  const BOOL on = IsChecked(GetDlgItem(IDC_ENCRYPT)) ? TRUE : FALSE;
  GetDlgItem(IDC_PASSWORD)->EnableWindow(on);
  GetDlgItem(IDC_PASSWORD_AGAIN)->EnableWindow(on);
}

void CFormulaEditorDialog::OnDestroy() {
  // This runs before the base call, while the child fields still exist and can be overwritten.
  // Saving, cancelling and a refused password all end the dialog, so they all pass through here.
  WipeField(GetDlgItem(IDC_PASSWORD));
  WipeField(GetDlgItem(IDC_PASSWORD_AGAIN));
  CDialog::OnDestroy();
}

// Pressing Enter in a dialog normally calls OnOK, which would close it. Left empty, it makes the
// confirm button the only way to save.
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
    case IDC_PARAMETER_WIZARD:
      OnParameterWizard();
      return TRUE;
    case IDC_INSERT_FUNCTION:
      OnInsertFunction();
      return TRUE;
    case IDC_ENCRYPT:
      // Only a real click changes the fields. The message then goes on to the base class, unlike
      // the buttons above, which end their handling here.
      if (code == BN_CLICKED) OnEncryptClicked();
      break;
    default:
      break;
  }
  return CDialog::OnCommand(wParam, lParam);
}
