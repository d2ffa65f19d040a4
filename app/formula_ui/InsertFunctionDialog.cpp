/*
 * Lets the user pick a compiler function through two linked lists and a help box. Choosing a
 * category refills the function list, each row of which carries a pointer to its function record,
 * and the help box shows the record at the list's selection mark. That mark is the shared state:
 * filling sets it to the first row, while the help display and the final result both read it. The
 * function list needs its columns before the categories are filled, since filling the categories
 * already fills the functions.
 */
#include "app/formula_ui/InsertFunctionDialog.h"

#include "formula/compiler/Reckoner.h"
#include "formula/compiler/SystemApiInfo.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/controls/Static.h"

namespace {

// Serves both as the first row's caption and as the key that FillFunctions compares with, so the
// row and the test cannot drift apart.
constexpr const char16_t* kAllFunctions = u"全部函数";

// Positions and sizes are in dialog units. The category list has no header, so its column title is
// not shown, while the function list keeps its header.
CDialogTemplate InsertFunctionTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"插入函数");
  t.cx = 381;
  t.cy = 244;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  using Kind = CDialogItem::Kind;
  using D = CInsertFunctionDialog;
  const DWORD label = WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  const DWORD list = WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  const DWORD button = WS_VISIBLE | WS_TABSTOP;
  t.items = {
      {Kind::Static, static_cast<UINT>(-1), CXStringT(u"函数类型"), 7, 7, 70, 8, label, 0},
      {Kind::Static, static_cast<UINT>(-1), CXStringT(u"函数名称"), 89, 7, 100, 8, label, 0},
      {Kind::ListView, D::IDC_CATEGORIES, CXStringT(), 7, 18, 75, 200, list | LVS_NOCOLUMNHEADER, 0},
      {Kind::ListView, D::IDC_FUNCTIONS, CXStringT(), 89, 18, 285, 128, list, 0},
      {Kind::RichEdit, D::IDC_HELP_TEXT, CXStringT(), 89, 150, 285, 68,
       WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 270, 224, 50, 14, button | BS_DEFPUSHBUTTON, 0},
      {Kind::PushButton, IDCANCEL, CXStringT(u"取消"), 324, 224, 50, 14, button, 0},
  };
  return t;
}

// Full-row selection and a dummy first column, deleted once the real columns are in, so
// that the first of them keeps its own alignment (a list's first column is always left).
void SetupReportList(CListCtrl& list) {
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  list.InsertColumn(0, u"", LVCFMT_LEFT, 0);
}

}  // namespace

CInsertFunctionDialog::CInsertFunctionDialog() : CDialog(InsertFunctionTemplate()) {
  BindControl(IDC_CATEGORIES, m_listCategories);
  BindControl(IDC_FUNCTIONS, m_listFunctions);
  BindControl(IDC_HELP_TEXT, m_editHelp);
}

CInsertFunctionDialog::~CInsertFunctionDialog() {
  // The controls go before the dialog's own teardown.
  m_editHelp.DestroyWindow();
  // Runs in the destructor's body, before the member objects themselves are destroyed.
  m_listFunctions.DestroyWindow();
  m_listCategories.DestroyWindow();
}

void CInsertFunctionDialog::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CInsertFunctionDialog::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  // This order matters: SetupCategoryColumns ends in FillCategories, which selects the first row
  // and writes function rows into the columns made here.
  SetupFunctionColumns();
  SetupCategoryColumns();
  m_editHelp.SetBackgroundColor(FALSE, kHelpBackColor);
  return result;
}

void CInsertFunctionDialog::SetupFunctionColumns() {
  SetupReportList(m_listFunctions);
  m_listFunctions.InsertColumn(1, u"函数名称", LVCFMT_LEFT, 150);
  m_listFunctions.InsertColumn(2, u"函数解释", LVCFMT_LEFT, 340);
  // Once the dummy is gone the columns move down by one, so the name is column 0 and the
  // explanation column 1, the indexes used by FillFunctions and OnOK.
  m_listFunctions.DeleteColumn(0);
}

void CInsertFunctionDialog::SetupCategoryColumns() {
  SetupReportList(m_listCategories);
  m_listCategories.InsertColumn(1, u"函数分类", LVCFMT_CENTER, 100);
  m_listCategories.DeleteColumn(0);
  FillCategories();
}

void CInsertFunctionDialog::FillCategories() {
  m_listCategories.DeleteAllItems();
  m_listCategories.InsertItem(0, kAllFunctions);
  API_TEXT_LIST categories;
  // The categories are appended after row 0 in the order the compiler's table gives them.
  CReckoner::GetSystemApiInfo().GetAllFunctionType(categories);
  for (const CXStringT& category : categories) m_listCategories.InsertItem(m_listCategories.GetItemCount(), category.c_str());
  if (m_listCategories.GetItemCount() > 0) {
    m_listCategories.SetSelectionMark(0);
    m_listCategories.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Selecting a row from code does not go through OnCategoryClick, so the functions are filled
    // explicitly.
    FillFunctions(m_listCategories.GetItemText(0, 0));
  }
}

void CInsertFunctionDialog::FillFunctions(const CXStringT& category) {
  API_RECORD_LIST functions;
  const CSystemApiInfo& api = CReckoner::GetSystemApiInfo();
  if (category == kAllFunctions) {
    api.GetAllFunction(functions);
  } else {
    api.GetFunctionUnderType(category, functions);
  }
  m_listFunctions.DeleteAllItems();
  for (const APITYPE* function : functions) {
    const int item = m_listFunctions.InsertItem(m_listFunctions.GetItemCount(), function->GetFunctionName().c_str());
    m_listFunctions.SetItemText(item, 1, function->GetFunctionChineseName().c_str());
    // The row keeps a bare pointer, so the record must outlive the row. ShowMarkedHelp reads the
    // help text through it.
    m_listFunctions.SetItemData(item, reinterpret_cast<DWORD_PTR>(function));
  }
  if (m_listFunctions.GetItemCount() > 0) {
    // The mark is set together with the selection because ShowMarkedHelp and OnOK go by the mark
    // and not by the selected state.
    m_listFunctions.SetSelectionMark(0);
    m_listFunctions.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_listFunctions.EnsureVisible(0, FALSE);
  }
  // Also called for an empty category, where it clears the help text left by the previous one.
  ShowMarkedHelp();
}

void CInsertFunctionDialog::ShowMarkedHelp() {
  const int mark = m_listFunctions.GetSelectionMark();
  // No mark gives -1, and a mark may lie past the end of a shorter list; both cases show an empty
  // help box.
  if (mark < 0 || mark >= m_listFunctions.GetItemCount()) {
    m_editHelp.SetWindowText(u"");
    return;
  }
  const auto* function = reinterpret_cast<const APITYPE*>(m_listFunctions.GetItemData(mark));
  m_editHelp.SetWindowText(function != nullptr ? function->GetHelpText().c_str() : u"");
}

void CInsertFunctionDialog::OnCategoryClick(const NMITEMACTIVATE& click) {
  // A click on the empty area below the rows hits nothing, and the function list stays as it is.
  const int hit = m_listCategories.HitTest(click.ptAction);
  if (hit >= 0) FillFunctions(m_listCategories.GetItemText(hit, 0));
}

void CInsertFunctionDialog::OnFunctionClick(const NMITEMACTIVATE& click) {
  if (m_listFunctions.HitTest(click.ptAction) >= 0) ShowMarkedHelp();
}

void CInsertFunctionDialog::OnFunctionDblClk(const NMITEMACTIVATE& click) {
  // A double click beside the rows must not close the dialog with whatever happens to be marked.
  if (m_listFunctions.HitTest(click.ptAction) < 0) return;
  ShowMarkedHelp();
  OnOK();
}

BOOL CInsertFunctionDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header != nullptr && (header->code == NM_CLICK || header->code == NM_DBLCLK)) {
    const auto& click = *reinterpret_cast<const NMITEMACTIVATE*>(lParam);
    if (header->idFrom == IDC_CATEGORIES && header->code == NM_CLICK) {
      OnCategoryClick(click);
    } else if (header->idFrom == IDC_FUNCTIONS && header->code == NM_CLICK) {
      OnFunctionClick(click);
    } else if (header->idFrom == IDC_FUNCTIONS) {
      OnFunctionDblClk(click);
    } else {
      // Reached for a double click on a category and for clicks from other controls, which keep
      // their default handling.
      return CDialog::OnNotify(wParam, lParam, result);
    }
    if (result != nullptr) *result = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

void CInsertFunctionDialog::OnOK() {
  const int mark = m_listFunctions.GetSelectionMark();
  // With no valid mark the dialog still ends with IDOK and m_strResult is left unset, so the
  // caller has to check for an empty name.
  if (mark >= 0 && mark < m_listFunctions.GetItemCount()) m_strResult = m_listFunctions.GetItemText(mark, 0);
  EndDialog(IDOK);
}
