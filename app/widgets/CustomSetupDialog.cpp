/*
 * Edits the watch-list folders in a modal dialog and files one stock under the folder picked. The
 * list box is only a view of CCustomChoiceMemoryDb: adding or deleting changes the store, and
 * FillList then rebuilds the list from it, so names rather than list positions link the two.
 * Folder changes are written at once and outlast a cancel; both ways of closing announce them
 * through CRelayhub.
 */
#include "app/widgets/CustomSetupDialog.h"

#include <vector>

#include "app/widgets/DialogBases.h"
#include "dispatch/Relayhub.h"
#include "platform/qt/controls/Button.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

CDialogTemplate CustomSetupTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"加入自选股");
  t.cx = 181;
  t.cy = 124;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  using Kind = CDialogItem::Kind;
  const DWORD button = WS_VISIBLE | WS_TABSTOP;
  // LBS_NOTIFY is what makes the list box report the double click that OnCommand handles. LBS_SORT
  // reorders the names, so a list index says nothing about the store's order.
  t.items = {
      {Kind::ListBox, CCustomSetupDialog::IDC_FOLDER_LIST, CXStringT(), 7, 7, 123, 110,
       WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, 0},
      {Kind::PushButton, CCustomSetupDialog::IDC_ADD_FOLDER, CXStringT(u"增加分类"), 135, 11, 39, 14, button, 0},
      {Kind::PushButton, CCustomSetupDialog::IDC_DELETE_FOLDER, CXStringT(u"删除分类"), 134, 27, 39, 14, button, 0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 134, 80, 39, 14, button | BS_DEFPUSHBUTTON, 0},
      {Kind::PushButton, IDCANCEL, CXStringT(u"取消"), 134, 96, 39, 14, button, 0},
  };
  return t;
}

int Ask(HWND owner, const CXStringT& text, UINT type) {
  return ::MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), type);
}

}  // namespace

CCustomSetupDialog::CCustomSetupDialog() : CDialog(CustomSetupTemplate()) { BindControl(IDC_FOLDER_LIST, m_list); }

CCustomSetupDialog::~CCustomSetupDialog() = default;

BOOL CCustomSetupDialog::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  FillList();
  return result;
}

// ResetContent also drops the selection, so after a folder is added or deleted the user must pick
// one again before OnOK accepts.
void CCustomSetupDialog::FillList() {
  std::vector<CXStringT> names;
  CCustomChoiceMemoryDb::GetAllDirectory(names);
  m_list.ResetContent();
  for (const CXStringT& name : names) m_list.AddString(name.c_str());
}

void CCustomSetupDialog::OnAddFolder() {
  CSpecialControlWndBase<CStringInputDialog> ask;
  CXStringT name = ask.GetInputText(CXStringT(u"请输入目录名"), this, false);
  name.Trim();
  // A cancelled input comes back empty too, so it ends here without a message.
  if (name.empty()) return;
  if (name.find_first_of(u"[],") != CXStringT::npos) {
    Ask(m_hWnd, CXStringT(u"错误：目录名不允许包含中括号或逗号!"), MB_OK);
    return;
  }
  if (CCustomChoiceMemoryDb::AddDirectory(name)) {
    FillList();
  } else {
    CXStringT message;
    message.Format(u"错误：目录<%s>已经存在", name.c_str());
    Ask(m_hWnd, message, MB_OK);
  }
}

void CCustomSetupDialog::OnDeleteFolder() {
  const int selected = m_list.GetCurSel();
  if (selected < 0) {
    Ask(m_hWnd, CXStringT(u"请选择一个要删除的分类"), MB_OK);
    return;
  }
  CXStringT name;
  m_list.GetText(selected, name);
  const size_t count = CCustomChoiceMemoryDb::GetStockCountUnderDir(name);
  // An empty folder goes without a question and without an immediate broadcast; the one sent when
  // the dialog closes covers it.
  if (count < 1) {
    CCustomChoiceMemoryDb::DeleteDirectory(name);
  } else {
    CXStringT question;
    // The cast matters: %d reads an int, while count is a size_t.
    question.Format(u"该目录下现有%d支自选股票，真的要删除吗？", static_cast<int>(count));
    if (Ask(m_hWnd, question, MB_OKCANCEL) == IDOK) {
      CCustomChoiceMemoryDb::DeleteDirectory(name);
      CRelayhub::UpdateCustomChoiceLibChanged();
    }
  }
  FillList();
}

void CCustomSetupDialog::OnOK() {
  const int selected = m_list.GetCurSel();
  if (selected < 0) {
    // The stock goes into the category chosen here: ask for that, not for one to delete.
    Ask(m_hWnd, CXStringT(u"请选择一个要加入的分类"), MB_OK);
    return;
  }
  CXStringT name;
  m_list.GetText(selected, name);
  // If the folder or the stock is unknown, nothing is added, yet the dialog still ends with IDOK.
  if (CCustomChoiceMemoryDb::ExistDirectory(name) && CMarketMemoryDb::ExistStockId(m_nStockID)) {
    CCustomChoiceMemoryDb::AddStock(name, m_nStockID, true);
  }
  CRelayhub::UpdateCustomChoiceLibChanged();
  EndDialog(IDOK);
}

void CCustomSetupDialog::OnCancel() {
  // Folders may have been added or deleted before the cancel, so the broadcast is needed here as
  // well.
  CRelayhub::UpdateCustomChoiceLibChanged();
  EndDialog(IDCANCEL);
}

BOOL CCustomSetupDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_ADD_FOLDER:
      OnAddFolder();
      return TRUE;
    case IDC_DELETE_FOLDER:
      OnDeleteFolder();
      return TRUE;
    case IDC_FOLDER_LIST:
      if (HIWORD(wParam) == LBN_DBLCLK) {
        OnOK();
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CDialog::OnCommand(wParam, lParam);
}
