/*
 * Edits a strategy, which is a list of condition groups, directly in the caller's record. The
 * record is the model and the tree a view of it: handlers change the record, rebuild the tree with
 * FillTree and reselect by kind and indexes, since a rebuild discards the old items and their
 * data. OnCancel undoes the direct edits by copying the backup over the record, while OnOK
 * validates, stores the range and announces the change. While the window lives it also listens for
 * formula renames, so that the conditions keep naming existing formulas.
 */
#include "app/formula_ui/PolicyEditorDialog.h"

#include "app/formula_ui/PolicyFormulaDialog.h"
#include "app/formula_ui/PolicyUiSupport.h"
#include "app/formula_ui/ScrollWnd.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/controls/Button.h"
#include "store/formulalib/FormulaReferences.h"
#include "store/policy/PolicyLibraryMemoryDb.h"
#include "store/profile/VersionControler.h"

namespace {

constexpr UINT kTreeImagesBitmap = 130;
constexpr int kKindGroup = 1;
constexpr int kKindCondition = 0;
// COLORREF holds red in its low byte, so 0xFF0000 is blue, 0x0000FF is red and 0xFF9933 is RGB(51,
// 153, 255).
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kAnyColor = 0xFF0000;  // logic 1
constexpr COLORREF kAllColor = 0x0000FF;  // logic 0
constexpr COLORREF kConditionHighlight = 0xFF9933;
constexpr const char16_t* kRangeRefused = u"历史范围设定错误!";

int Ask(HWND owner, const char16_t* text, UINT type) {
  return ::MessageBox(owner, text, CVersionControler::GetAppName().c_str(), type);
}

CDialogTemplate PolicyEditorTemplate() {
  using D = CDialogPolicyEditor;
  CDialogTemplate t = policy_ui::ModalTemplate(u"策略编辑", 367, 344);
  using Kind = CDialogItem::Kind;
  const DWORD shown = WS_VISIBLE;
  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  const UINT none = static_cast<UINT>(-1);
  // The row of 高级>> ends at 172 + 14 = 186, and the two boxes below it start at 189 and 225. That
  // lets the dialog fold them away by changing its height alone.
  t.items = {
      {Kind::GroupBox, none, CXStringT(u"当前组合条件"), 7, 24, 353, 147, shown | BS_GROUPBOX, 0},
      {Kind::GroupBox, none, CXStringT(u"条件组设定"), 13, 189, 345, 34, shown | BS_GROUPBOX, 0},
      {Kind::GroupBox, none, CXStringT(u"选股范围"), 13, 225, 345, 111, shown | BS_GROUPBOX, 0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 240, 172, 50, 14, tab | BS_DEFPUSHBUTTON, 0},
      {Kind::PushButton, IDCANCEL, CXStringT(u"取消"), 295, 172, 50, 14, tab, 0},
      {Kind::Static, none, CXStringT(u"组合条件名称:"), 9, 11, 55, 8, shown, 0},
      {Kind::Edit, D::IDC_NAME, CXStringT(), 67, 8, 76, 14, tab | WS_BORDER | ES_AUTOHSCROLL, 0},
      {Kind::TreeView, D::IDC_TREE, CXStringT(), 13, 36, 340, 112, tab | WS_BORDER, 0},
      {Kind::PushButton, D::IDC_AND, CXStringT(u"条件相与"), 13, 151, 60, 14, tab, 0},
      {Kind::PushButton, D::IDC_EDIT_CONDITION, CXStringT(u"修改条件"), 166, 151, 60, 14, tab, 0},
      {Kind::PushButton, D::IDC_OR, CXStringT(u"条件相或"), 78, 151, 60, 14, tab, 0},
      {Kind::PushButton, D::IDC_ADD_CONDITION, CXStringT(u"新增条件"), 230, 151, 60, 14, tab, 0},
      {Kind::PushButton, D::IDC_DELETE, CXStringT(u"删除条件"), 294, 151, 60, 14, tab, 0},
      {Kind::PushButton, D::IDC_ADVANCED, CXStringT(u"高级>>"), 13, 172, 60, 14, tab, 0},
      {Kind::PushButton, D::IDC_ADD_GROUP, CXStringT(u"新增"), 21, 205, 50, 11, tab, 0},
      {Kind::PushButton, D::IDC_RESET_GROUP, CXStringT(u"重设"), 72, 205, 50, 11, tab, 0},
      {Kind::Static, none, CXStringT(u"向前"), 144, 200, 18, 8, shown, 0},
      {Kind::Edit, D::IDC_FROM, CXStringT(), 168, 198, 45, 12, tab | WS_BORDER | ES_NUMBER, 0},
      {Kind::Static, none, CXStringT(u"周期至"), 222, 200, 27, 8, shown, 0},
      {Kind::Edit, D::IDC_TO, CXStringT(), 259, 198, 45, 12, tab | WS_BORDER | ES_NUMBER, 0},
      {Kind::Static, none, CXStringT(u"周期之间"), 310, 200, 35, 8, shown, 0},
      {Kind::CheckBox, D::IDC_ADJUSTED, CXStringT(u"使用复权后的数据"), 265, 212, 85, 10, tab | BS_AUTOCHECKBOX, 0},
      {Kind::ListView, D::IDC_RANGE, CXStringT(), 15, 233, 341, 103,
       tab | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS, 0},
  };
  return t;
}

const char16_t* FormulaKindName(int type) {
  static const char16_t* const names[] = {u"技术指标", u"条件选股", u"交易系统", u"五彩K线"};
  // Types count from 1 while the array counts from 0, so type 3 reads names[2], 交易系统. An unknown
  // type gives an empty prefix instead of reading outside the array.
  return type >= 1 && type <= 4 ? names[type - 1] : u"";
}

}  // namespace

// ---------------------------------------------------------------- captions

CXStringT PolicyGroupCaption(const tag_GROUP_CONDITION_STRUCT& group) {
  const char16_t* adjusted = group._IsUsePower ? u"使用复权数据" : u"不使用复权数据";
  CXStringT text;
  // A range of 0 to 0 is left out of the caption. A group with _BackFrom 0, _BackTo 10, match mode
  // 0 and no adjustment reads "<向前0到10周期之间>    下列条件同时成立    [不使用复权数据]".
  if (group._BackFrom > 0 || group._BackTo > 0) {
    text.Format(group._MatchMode == 1 ? u"<向前%d到%d周期之间>    下列条件之一成立    [%s]"
                                      : u"<向前%d到%d周期之间>    下列条件同时成立    [%s]",
                group._BackFrom, group._BackTo, adjusted);
  } else {
    text.Format(group._MatchMode == 1 ? u"下列条件之一成立    [%s]" : u"下列条件同时成立    [%s]", adjusted);
  }
  return text;
}

// Builds the text in fixed order: kind, name, parameter values in brackets, comparison, period.
// The tree shows this string, but handlers find the condition through the item's indexes and never
// parse it.
CXStringT PolicyConditionCaption(const tag_SEARCH_FORMULA_STRUCT& condition) {
  CXStringT text = FormulaKindName(condition._FormulaType);
  text += condition._FormulaName;
  text += u"(";
  for (size_t i = 0; i < condition._Params.size(); ++i) {
    if (i > 0) text += u",";
    text += CScrollWnd::FormatValue(condition._Params[i]._Value);
  }
  text += u") ";
  // A condition with neither operand text shows no comparison part, just the formula and its
  // period.
  if (!condition._Left._DisplayText.empty() || !condition._Right._DisplayText.empty()) {
    const int op = condition._CompareOp;
    text += condition._Left._DisplayText + u" ";
    // Operators 0 to 7 index CompareOpName and anything else prints nothing. Operators 5, 6 and 7
    // also take the third operand, added by the lines below.
    text += op >= 0 && op < 8 ? CompareOpName[op] : u"";
    text += u" " + condition._Right._DisplayText;
    if (op == 5) text += u" 与 " + condition._Third._DisplayText + u" 之间。";
    if (op == 6) text += u" 周期后上穿 " + condition._Third._DisplayText;
    if (op == 7) text += u" 周期后下破 " + condition._Third._DisplayText;
  }
  text += u" [";
  // Period types 0 to 12 have a name; a value outside that leaves the square brackets empty.
  text += condition._KLineType >= 0 && condition._KLineType < 13 ? kTypeName[condition._KLineType] : u"";
  text += u"] ";
  return text;
}

// Refuses a name holding any one of the three characters, such as "A,B". An empty name passes, so
// OnOK tests for that separately.
bool IsPolicyNameUsable(const CXStringT& name) { return name.find_first_of(u"[],") == CXStringT::npos; }

// ---------------------------------------------------------------- the tree

void CPolicyEditorTree::Attach() {
  if (m_hWnd == 0) return;
  ModifyStyle(0, TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP);
  // The handle test creates the image list once, even if Attach runs again. Images are 16 pixels
  // wide, with pure green as the mask colour.
  if (m_images.GetSafeHandle() == nullptr && m_images.Create(kTreeImagesBitmap, 16, 16, RGB(0, 255, 0))) {
    SetImageList(&m_images, TVSIL_NORMAL);
  }
}

const tag_POLICY_EDITOR_ITEM_STRUCT* CPolicyEditorTree::ItemDataOf(HTREEITEM item) const {
  return item == nullptr ? nullptr : reinterpret_cast<const tag_POLICY_EDITOR_ITEM_STRUCT*>(GetItemData(item));
}

// Rebuilds the whole tree from the strategy. Pointers obtained earlier from SelectedData or
// ItemDataOf dangle afterwards, so callers must copy the fields they need before calling this.
void CPolicyEditorTree::FillTree(tag_POLICY_LIBRARY_STRUCT* policy) {
  if (m_hWnd == 0 || policy == nullptr) return;
  // Redrawing is off during the rebuild to avoid flicker, and must be switched on again at the end
  // or the tree stays unpainted.
  SendMessage(WM_SETREDRAW, FALSE);
  SelectItem(nullptr);
  DeleteAllItems();
  // Cleared after the items are deleted, because each item's data points to a struct owned by
  // m_items.
  m_items.clear();
  const auto insert = [this](const CXStringT& text, int image, HTREEITEM parent, int kind, int group, int condition,
                             int logic) {
    HTREEITEM item = InsertItem(text.c_str(), image, image, parent, TVI_LAST);
    if (item == nullptr) return item;
    // Each struct has its own heap allocation, so its address stored in the item stays valid when
    // m_items grows and moves its pointers.
    auto data = std::make_unique<tag_POLICY_EDITOR_ITEM_STRUCT>(tag_POLICY_EDITOR_ITEM_STRUCT{kind, group, condition, logic});
    SetItemData(item, reinterpret_cast<DWORD_PTR>(data.get()));
    m_items.push_back(std::move(data));
    return item;
  };
  for (size_t g = 0; g < policy->_Groups.size(); ++g) {
    const tag_GROUP_CONDITION_STRUCT& group = policy->_Groups[g];
    // A group's condition index is -1, which is also what Reselect must be given to find a group
    // again.
    HTREEITEM groupItem = insert(PolicyGroupCaption(group), group._MatchMode == 1 ? 3 : 4, TVI_ROOT, kKindGroup,
                                 static_cast<int>(g), -1, group._MatchMode);
    if (groupItem == nullptr) continue;
    SelectItem(groupItem);
    EnsureVisible(groupItem);
    for (size_t c = 0; c < group._Conditions.size(); ++c) {
      const tag_SEARCH_FORMULA_STRUCT& condition = group._Conditions[c];
      const int type = condition._FormulaType;
      // Image 2 stands for indicators as well as for any type outside 1 to 4.
      const int image = type == 1 ? 2 : type == 2 ? 5 : type == 3 ? 6 : type == 4 ? 7 : 2;
      insert(PolicyConditionCaption(condition), image, groupItem, kKindCondition, static_cast<int>(g),
             static_cast<int>(c), 0);
      // Expanding comes after an insertion because an item without children has nothing to expand.
      Expand(groupItem, TVE_EXPAND);
    }
  }
  SendMessage(WM_SETREDRAW, TRUE);
  UpdateWindow();
}

HTREEITEM CPolicyEditorTree::FindItem(int kind, int group, int condition) const {
  // Searches depth first through siblings and their children. The lambda receives itself as an
  // argument because it cannot refer to its own name while recursing.
  auto find = [&](auto& self, HTREEITEM item) -> HTREEITEM {
    for (; item != nullptr; item = GetNextSiblingItem(item)) {
      const tag_POLICY_EDITOR_ITEM_STRUCT* data = ItemDataOf(item);
      if (data != nullptr && data->_Kind == kind && data->_Group == group && data->_Condition == condition) return item;
      if (HTREEITEM found = self(self, GetChildItem(item))) return found;
    }
    return nullptr;
  };
  return find(find, GetRootItem());
}

void CPolicyEditorTree::Reselect(int kind, int group, int condition) {
  // When the indexes no longer match an item, the selection is left as it is.
  if (HTREEITEM item = FindItem(kind, group, condition)) {
    SelectItem(item);
    EnsureVisible(item);
  }
}

void CPolicyEditorTree::AddGroup() {
  CDialogPolicyEditor* dialog = m_pDialog;
  // UpdateData(TRUE) brings the edit fields into m_nFrom, m_nTo and m_bAdjusted, so the new group
  // takes what the user sees and not older values.
  if (dialog == nullptr || dialog->m_pPolicy == nullptr || !dialog->UpdateData(TRUE)) return;
  // Both ends must be at least 0 and in order: 5 to 3 is refused, while 3 to 3 is accepted.
  if (dialog->m_nFrom < 0 || dialog->m_nTo < 0 || dialog->m_nTo < dialog->m_nFrom) {
    Ask(dialog->m_hWnd, kRangeRefused, MB_ICONERROR);
    return;
  }
  tag_GROUP_CONDITION_STRUCT group;
  group._MatchMode = 0;
  group._BackFrom = dialog->m_nFrom;
  group._BackTo = dialog->m_nTo;
  group._IsUsePower = dialog->m_bAdjusted != 0;
  dialog->m_pPolicy->_Groups.push_back(group);
  FillTree(dialog->m_pPolicy);
  // The group was appended, so its index is the new size minus 1.
  Reselect(kKindGroup, static_cast<int>(dialog->m_pPolicy->_Groups.size()) - 1, -1);
}

void CPolicyEditorTree::EditCondition() {
  CDialogPolicyEditor* dialog = m_pDialog;
  const tag_POLICY_EDITOR_ITEM_STRUCT* data = SelectedData();
  if (dialog == nullptr || dialog->m_pPolicy == nullptr || data == nullptr || data->_Kind != kKindCondition) return;
  // Copied out now, because FillTree frees the struct behind data before Reselect needs the
  // indexes.
  const int g = data->_Group;
  const int c = data->_Condition;
  auto& groups = dialog->m_pPolicy->_Groups;
  if (g < 0 || g >= static_cast<int>(groups.size()) || c < 0 || c >= static_cast<int>(groups[g]._Conditions.size())) {
    return;
  }
  // The condition dialog works on the element inside the strategy by reference. The tree is
  // rebuilt for the new caption when it ends with IDOK.
  if (dialog->RunConditionDialog(groups[g]._Conditions[c]) != IDOK) return;
  FillTree(dialog->m_pPolicy);
  Reselect(kKindCondition, g, c);
}

LRESULT CPolicyEditorTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDBLCLK) {
    // The tree handles the double click first, and its result is returned whatever the editing
    // does.
    const LRESULT result = CTreeCtrl::WindowProc(message, wParam, lParam);
    // The casts through short keep the sign of the coordinates, which can be negative.
    const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    if (HTREEITEM item = HitTest(point)) {
      SelectItem(item);
      // Double-clicking a group opens nothing, since EditCondition returns for an item that is not
      // a condition.
      EditCondition();
    }
    return result;
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}

BOOL CPolicyEditorTree::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Picks the colour pair from the item's data. A group uses blue for "any" and red for "all"
  // against white, with the pair swapped when active; a condition uses black on inactive rows and
  // the highlight colour on active ones. An item without data is treated as an "all" group.
  const auto colors = [](LPARAM tag, bool active) {
    const auto* data = reinterpret_cast<const tag_POLICY_EDITOR_ITEM_STRUCT*>(tag);
    const bool group = data == nullptr || data->_Kind == kKindGroup;
    const COLORREF groupColor = data != nullptr && data->_Logic == 1 ? kAnyColor : kAllColor;
    if (active) return policy_ui::ItemColors{kWhite, group ? groupColor : kConditionHighlight};
    return policy_ui::ItemColors{group ? groupColor : 0, kWhite};
  };
  if (policy_ui::AnswerTreeCustomDraw(message, lParam, result, colors)) return TRUE;
  return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
}

// ---------------------------------------------------------------- the dialog

CDialogPolicyEditor::CDialogPolicyEditor() : CDialog(PolicyEditorTemplate()) {
  BindControl(IDC_TREE, m_tree);
  BindControl(IDC_RANGE, m_list);
}

CDialogPolicyEditor::~CDialogPolicyEditor() {
  // The child windows go while both control objects and the dialog's other members still exist.
  m_list.DestroyWindow();
  m_tree.DestroyWindow();
}

int CDialogPolicyEditor::OnCreate(LPCREATESTRUCT createStruct) {
  // Without a strategy to edit the window is refused, and later handlers rely on m_pPolicy being
  // set.
  if (m_pPolicy == nullptr) return -1;
  // Taken before the window is built, so that a rename arriving later counts as new for
  // FollowFormulaRenames.
  m_nRenamesSeen = CFormulaReferences::RenameCount();
  const int result = CDialog::OnCreate(createStruct);
  // Registered once creation has succeeded; OnDestroy takes the registration back while m_hWnd is
  // still valid.
  if (result != -1) CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateFormulaChanged);
  return result;
}

void CDialogPolicyEditor::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateFormulaChanged);
  CDialog::OnDestroy();
}

LRESULT CDialogPolicyEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateFormulaChanged)) {
    FollowFormulaRenames();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CDialogPolicyEditor::FollowFormulaRenames() {
  if (m_pPolicy == nullptr || !CFormulaReferences::FollowRenames(*m_pPolicy, m_nRenamesSeen)) return;
  const tag_POLICY_EDITOR_ITEM_STRUCT* data = m_tree.SelectedData();
  // The selection is copied before FillTree frees the struct that data points to.
  const tag_POLICY_EDITOR_ITEM_STRUCT where = data != nullptr ? *data : tag_POLICY_EDITOR_ITEM_STRUCT{};
  m_tree.FillTree(m_pPolicy);
  if (data != nullptr) m_tree.Reselect(where._Kind, where._Group, where._Condition);
}

// The range list is not exchanged here; it takes the strategy through its own pointer and stores
// its state in StoreRange.
void CDialogPolicyEditor::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_NAME, m_strName);
  DDX_Text(dx, IDC_FROM, m_nFrom);
  DDX_Text(dx, IDC_TO, m_nTo);
  DDX_Check(dx, IDC_ADJUSTED, m_bAdjusted);
}

BOOL CDialogPolicyEditor::OnInitDialog() {
  // The members are filled before CDialog::OnInitDialog, whose data exchange copies them into the
  // controls. The fields for a group's range start with the values of the first group.
  if (m_pPolicy != nullptr) {
    m_strName = m_pPolicy->_Name;
    if (!m_pPolicy->_Groups.empty()) {
      m_nFrom = m_pPolicy->_Groups[0]._BackFrom;
      m_nTo = m_pPolicy->_Groups[0]._BackTo;
      m_bAdjusted = m_pPolicy->_Groups[0]._IsUsePower ? 1 : 0;
    }
  }
  const BOOL result = CDialog::OnInitDialog();
  if (m_pPolicy == nullptr) return result;
  if (m_pPolicy->_Groups.empty()) {
    // A strategy without groups opens with empty fields.
    for (int id : {IDC_FROM, IDC_TO}) {
      // The exchange has already written the integer members as numbers, so the fields are blanked
      // after it.
      if (CWnd* field = GetDlgItem(id)) field->SetWindowText(u"");
    }
    if (CWnd* check = GetDlgItem(IDC_ADJUSTED)) check->SendMessage(BM_SETCHECK, BST_UNCHECKED);
  }
  // Set before the tree is used, since AddGroup and EditCondition reach the strategy through this
  // pointer and do nothing without it.
  m_tree.m_pDialog = this;
  m_tree.Attach();
  m_tree.FillTree(m_pPolicy);
  m_list.m_pPolicy = m_pPolicy;
  m_list.Fill();
  // Everything below the row of 高级>> starts hidden.
  m_nHiddenHeight = policy_ui::HiddenHeightBelow(*this, IDC_ADVANCED);
  // The height is kept in m_nHiddenHeight, so OnAdvanced can add and remove exactly the same
  // amount.
  policy_ui::ResizeBy(*this, -m_nHiddenHeight);
  Invalidate();
  return result;
}

void CDialogPolicyEditor::OnAdvanced() {
  CWnd* button = GetDlgItem(IDC_ADVANCED);
  if (button == nullptr) return;
  CXStringT caption;
  button->GetWindowText(caption);
  // The button's caption is the only record of whether the lower part is open. Were the caption
  // changed elsewhere, the next click would resize in the wrong direction.
  const bool grow = caption == u"高级>>";
  policy_ui::ResizeBy(*this, grow ? m_nHiddenHeight : -m_nHiddenHeight);
  button->SetWindowText(grow ? u"高级<<" : u"高级>>");
}

void CDialogPolicyEditor::OnResetGroup() {
  const tag_POLICY_EDITOR_ITEM_STRUCT* data = m_tree.SelectedData();
  // UpdateData(TRUE) refreshes the range members from the fields; a failed exchange leaves the
  // group unchanged.
  if (data == nullptr || !UpdateData(TRUE)) return;
  if (m_nFrom < 0 || m_nTo < 0 || m_nTo < m_nFrom) {
    Ask(m_hWnd, kRangeRefused, MB_ICONERROR);
    return;
  }
  const tag_POLICY_EDITOR_ITEM_STRUCT where = *data;
  // With a condition selected this still finds its parent, because condition items carry their
  // group's index too. The match mode and the conditions of the group are not touched.
  if (where._Group < 0 || where._Group >= static_cast<int>(m_pPolicy->_Groups.size())) return;
  tag_GROUP_CONDITION_STRUCT& group = m_pPolicy->_Groups[where._Group];
  group._BackFrom = m_nFrom;
  group._BackTo = m_nTo;
  group._IsUsePower = m_bAdjusted != 0;
  m_tree.FillTree(m_pPolicy);
  m_tree.Reselect(where._Kind, where._Group, where._Condition);
}

void CDialogPolicyEditor::OnGroupLogic(int logic) {
  const tag_POLICY_EDITOR_ITEM_STRUCT* data = m_tree.SelectedData();
  if (data == nullptr) return;
  // A copy, because the indexes are needed for Reselect after FillTree has freed the item's data.
  const tag_POLICY_EDITOR_ITEM_STRUCT where = *data;
  if (where._Group < 0 || where._Group >= static_cast<int>(m_pPolicy->_Groups.size())) return;
  // A condition item stands for its group: both buttons act on the group's own logic.
  if (m_pPolicy->_Groups[where._Group]._MatchMode == logic) return;
  m_pPolicy->_Groups[where._Group]._MatchMode = logic;
  m_tree.FillTree(m_pPolicy);
  m_tree.Reselect(where._Kind, where._Group, where._Condition);
}

int CDialogPolicyEditor::RunConditionDialog(tag_SEARCH_FORMULA_STRUCT& condition) {
  CSpecialControlWndBase<CDialogPolicyFormula> dialog;
  // The dialog edits the caller's object through this pointer, so the object must stay in place
  // until DoModal returns.
  dialog.m_pCondition = &condition;
  return dialog.DoModal();
}

void CDialogPolicyEditor::OnAddCondition() {
  const tag_POLICY_EDITOR_ITEM_STRUCT* data = m_tree.SelectedData();
  if (data == nullptr) return;
  const int g = data->_Group;
  if (g < 0 || g >= static_cast<int>(m_pPolicy->_Groups.size())) return;
  // The new condition lives in a local until the dialog ends with IDOK, so cancelling adds nothing
  // to the group.
  tag_SEARCH_FORMULA_STRUCT condition;
  if (RunConditionDialog(condition) != IDOK) return;
  auto& conditions = m_pPolicy->_Groups[g]._Conditions;
  conditions.push_back(condition);
  m_tree.FillTree(m_pPolicy);
  // The condition was appended, so its index is the last one of the group.
  m_tree.Reselect(kKindCondition, g, static_cast<int>(conditions.size()) - 1);
}

void CDialogPolicyEditor::OnDelete() {
  const tag_POLICY_EDITOR_ITEM_STRUCT* data = m_tree.SelectedData();
  if (data == nullptr) return;
  const tag_POLICY_EDITOR_ITEM_STRUCT where = *data;
  auto& groups = m_pPolicy->_Groups;
  if (where._Group < 0 || where._Group >= static_cast<int>(groups.size())) return;
  if (where._Kind == kKindGroup) {
    // Erasing a group takes all its conditions with it, hence a question of its own.
    if (Ask(m_hWnd, u"删除整个条件组?", MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
    groups.erase(groups.begin() + where._Group);
  } else {
    auto& conditions = groups[where._Group]._Conditions;
    if (where._Condition < 0 || where._Condition >= static_cast<int>(conditions.size())) return;
    if (Ask(m_hWnd, u"删除当前条件?", MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
    // Removing the last condition keeps the empty group, which OnOK refuses until it is filled or
    // deleted.
    conditions.erase(conditions.begin() + where._Condition);
  }
  if (groups.empty()) {
    // Deleting the last group makes a fresh one from the range fields. If AddGroup refuses those
    // values it returns before redrawing, so the tree is refilled here to drop the deleted items.
    m_tree.AddGroup();
    if (groups.empty()) m_tree.FillTree(m_pPolicy);
  } else {
    m_tree.FillTree(m_pPolicy);
  }
}

void CDialogPolicyEditor::OnOK() {
  // Pending renames are applied first, so the strategy is not confirmed with formula names that
  // have just changed.
  FollowFormulaRenames();
  if (!UpdateData(TRUE)) return;
  // Trimmed before the tests, so a name of blanks counts as empty and surrounding spaces do not
  // hide a duplicate.
  m_strName.Trim();
  if (m_strName.empty()) {
    Ask(m_hWnd, u"错误：策略名称不能为空!", MB_ICONERROR);
    return;
  }
  // The name titles the result sets of the strategy's searches, where these characters
  // separate the parts of a set's title.
  if (!IsPolicyNameUsable(m_strName)) {
    Ask(m_hWnd, u"错误：策略名称不能包含“[”、“]”或“,”!", MB_ICONERROR);
    return;
  }
  // An unchanged name is skipped, as the library may already hold it for this very strategy.
  if (m_strName != m_pPolicy->_Name && CPolicyLibraryMemoryDb::IsExistName(m_strName)) {
    Ask(m_hWnd, u"错误：该名称已经存在,不允许重复！", MB_ICONERROR);
    return;
  }
  // The name is in the strategy from here on, even if a check below keeps the dialog open.
  // Cancelling afterwards brings the old one back from the backup.
  m_pPolicy->_Name = m_strName;
  if (m_pPolicy->_Groups.empty()) {
    Ask(m_hWnd, u"错误：没有任何条件组，无法保存!", MB_ICONERROR);
    return;
  }
  // One empty group is enough to refuse, whichever position it has.
  for (const tag_GROUP_CONDITION_STRUCT& group : m_pPolicy->_Groups) {
    if (group._Conditions.empty()) {
      Ask(m_hWnd, u"错误：条件组下不能没有任何条件，无法保存!", MB_ICONERROR);
      return;
    }
  }
  // StoreRange is the last step that can refuse, so the change is announced after everything has
  // been accepted.
  if (!m_list.StoreRange()) return;
  CRelayhub::UpdatePolicyLibChanged();
  EndDialog(IDOK);
}

void CDialogPolicyEditor::OnCancel() {
  // Handlers edit the strategy directly, so cancelling has to copy the whole backup over it.
  // Without a backup the edits remain.
  if (m_pPolicy != nullptr && m_pBackup != nullptr) *m_pPolicy = *m_pBackup;
  EndDialog(IDCANCEL);
}

BOOL CDialogPolicyEditor::OnCommand(WPARAM wParam, LPARAM lParam) {
  // IDOK and IDCANCEL are not listed, so they pass to CDialog, which calls OnOK and OnCancel.
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_ADD_GROUP: m_tree.AddGroup(); return TRUE;
      case IDC_RESET_GROUP: OnResetGroup(); return TRUE;
      // The argument is the _MatchMode value: 0 means all conditions must hold, 1 means any one is
      // enough.
      case IDC_AND: OnGroupLogic(0); return TRUE;
      case IDC_OR: OnGroupLogic(1); return TRUE;
      case IDC_ADD_CONDITION: OnAddCondition(); return TRUE;
      case IDC_EDIT_CONDITION: m_tree.EditCondition(); return TRUE;
      case IDC_DELETE: OnDelete(); return TRUE;
      case IDC_ADVANCED: OnAdvanced(); return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}
