/*
 * Shows the strategy library as a tree and turns the tree's menu commands and double-clicks into
 * library changes. A command reads the data of the selected item, changes the record in memory and
 * then writes it to the table; when the write fails, the change in memory is taken back and the
 * reason shown. Deleting runs the other way round, table first. After records are added, edited or
 * deleted the tree is refilled and an item selected again by its id, because a refill makes the
 * earlier item handles and data pointers invalid. The dialog owns the tree and fills it once the
 * controls exist.
 */
#include "app/formula_ui/PolicyManagerDialog.h"

#include "app/formula_ui/PolicyEditorDialog.h"
#include "app/formula_ui/PolicyUiSupport.h"
#include "app/formula_ui/SaveFailure.h"
#include "app/widgets/DialogBases.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "dispatch/Relayhub.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/frame/Menu.h"
#include "store/policy/PolicyLibraryMemoryDb.h"
#include "store/policy/StockDbPolicy.h"
#include "store/profile/VersionControler.h"

namespace {

constexpr UINT kTreeImagesBitmap = 130;
constexpr int kKindDirectory = 1;
constexpr int kKindPolicy = 0;

int Ask(HWND owner, const CXStringT& text, UINT type) {
  return ::MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), type);
}

CDialogTemplate PolicyManagerTemplate() {
  CDialogTemplate t = policy_ui::ModalTemplate(u"策略管理器", 351, 197);
  t.items = {{CDialogItem::Kind::TreeView, CPolicyManagerDialog::IDC_TREE, CXStringT(), 7, 7, 337, 183,
              WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0}};
  return t;
}

}  // namespace

// ---------------------------------------------------------------- the tree

void CPolicyManagerTree::Attach() {
  if (m_hWnd == 0) return;
  ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP);
  // The image list is made once and handed to the control only if that worked; a second Attach
  // keeps it and just refills the tree. Pure green is the colour that becomes transparent.
  if (m_images.GetSafeHandle() == nullptr && m_images.Create(kTreeImagesBitmap, 16, 16, RGB(0, 255, 0))) {
    SetImageList(&m_images, TVSIL_NORMAL);
  }
  FillTree();
}

CXStringT CPolicyManagerTree::PolicyCaption(const tag_POLICY_LIBRARY_STRUCT& record) {
  return record._IsUserful ? CXStringT(record._Name + u"    (常用)") : record._Name;
}

// Adds the children of directory `id` below `item`: first the directories, each filled to its full
// depth before the next one, then the strategies.
void CPolicyManagerTree::FillUnder(HTREEITEM item, int id) {
  const auto insert = [this](const CXStringT& text, int image, HTREEITEM parent, int kind, int recordId, bool userful) {
    HTREEITEM node = InsertItem(text.c_str(), image, image, parent, TVI_LAST);
    if (node == nullptr) return node;
    // The control keeps just a raw pointer, so m_items owns the data. When the vector grows it
    // moves the unique_ptrs, not the structs, and the pointers in the items stay good.
    auto data = std::make_unique<tag_POLICY_TREE_ITEM_STRUCT>(tag_POLICY_TREE_ITEM_STRUCT{kind, recordId, userful});
    SetItemData(node, reinterpret_cast<DWORD_PTR>(data.get()));
    m_items.push_back(std::move(data));
    return node;
  };
  PolicyPtrVector directories;
  CPolicyLibraryMemoryDb::GetAllDirectory(id, directories);
  for (PolicyRecordPtr directory : directories) {
    // A directory listed as its own child would make this recursion endless.
    if (directory == nullptr || directory->_Id == id) continue;
    if (HTREEITEM child = insert(directory->_Name, kImageDirectory, item, kKindDirectory, directory->_Id, false)) {
      FillUnder(child, directory->_Id);
    }
  }
  PolicyPtrVector policies;
  CPolicyLibraryMemoryDb::GetAllPolicy(id, policies);
  for (PolicyRecordPtr policy : policies) {
    if (policy != nullptr) insert(PolicyCaption(*policy), kImagePolicy, item, kKindPolicy, policy->_Id, policy->_IsUserful);
  }
}

void CPolicyManagerTree::FillTree() {
  if (m_hWnd == 0) return;
  // Redrawing is off while the items go and come back, so the half-filled tree is not painted. It
  // must be switched on again below.
  SendMessage(WM_SETREDRAW, FALSE);
  SelectItem(nullptr);
  DeleteAllItems();
  // The data goes after the items that point to it; the other order would leave items with
  // pointers to freed memory.
  m_items.clear();
  const int root = CPolicyLibraryMemoryDb::GetRootID();
  HTREEITEM item = InsertItem(u"搜股策略库", kImageRoot, kImageRoot, TVI_ROOT, TVI_LAST);
  if (item != nullptr) {
    // The root's caption is fixed here. Its data says directory with the library's root id, and by
    // that id the commands tell it from other directories.
    auto data = std::make_unique<tag_POLICY_TREE_ITEM_STRUCT>(tag_POLICY_TREE_ITEM_STRUCT{kKindDirectory, root, false});
    SetItemData(item, reinterpret_cast<DWORD_PTR>(data.get()));
    m_items.push_back(std::move(data));
    FillUnder(item, root);
  }
  SendMessage(WM_SETREDRAW, TRUE);
  UpdateWindow();
}

// The result belongs to m_items and dies with the next FillTree, so callers copy the id out before
// they refill.
const tag_POLICY_TREE_ITEM_STRUCT* CPolicyManagerTree::ItemDataOf(HTREEITEM item) const {
  return item == nullptr ? nullptr : reinterpret_cast<const tag_POLICY_TREE_ITEM_STRUCT*>(GetItemData(item));
}

// Searches depth first: an item is tested before its children, and these before its next sibling.
// The lambda takes itself as an argument because it has no name to call itself by. Null when the
// id is not in the tree.
HTREEITEM CPolicyManagerTree::FindItemById(int id) const {
  auto find = [&](auto& self, HTREEITEM item) -> HTREEITEM {
    for (; item != nullptr; item = GetNextSiblingItem(item)) {
      const tag_POLICY_TREE_ITEM_STRUCT* data = ItemDataOf(item);
      if (data != nullptr && data->_Id == id) return item;
      if (HTREEITEM found = self(self, GetChildItem(item))) return found;
    }
    return nullptr;
  };
  return find(find, GetRootItem());
}

void CPolicyManagerTree::SelectById(int id, bool expand) {
  HTREEITEM item = FindItemById(id);
  // An id that is not in the tree leaves the selection as it is.
  if (item == nullptr) return;
  SelectItem(item);
  EnsureVisible(item);
  if (expand) Expand(item, TVE_EXPAND);
}

std::vector<std::pair<UINT, const char16_t*>> CPolicyManagerTree::MenuFor(HTREEITEM item) const {
  const tag_POLICY_TREE_ITEM_STRUCT* data = ItemDataOf(item);
  if (data == nullptr) return {{ID_EXPORT, u"导出策略"}};
  if (data->_Kind == kKindPolicy) {
    return {{ID_EDIT_POLICY, u"编辑策略"}, {ID_DELETE, u"删除策略"}, {ID_COMMON_USE, u"常用"}, {0, nullptr},
            {ID_EXPORT, u"导出策略"}};
  }
  // The root offers neither deletion nor a new strategy; OnDelete and OnNewPolicy refuse it as
  // well.
  if (data->_Id == CPolicyLibraryMemoryDb::GetRootID()) {
    return {{ID_NEW_DIRECTORY, u"创建目录"}, {0, nullptr}, {ID_IMPORT, u"导入策略"}, {ID_EXPORT, u"导出策略"}};
  }
  return {{ID_NEW_DIRECTORY, u"创建目录"}, {ID_DELETE, u"删除目录"}, {ID_NEW_POLICY, u"新建策略"}, {0, nullptr},
          {ID_IMPORT, u"导入策略"}, {ID_EXPORT, u"导出策略"}};
}

CXStringT CPolicyManagerTree::AskDirectoryName() {
  CSpecialControlWndBase<CStringInputDialog> box;
  return box.GetInputText(u"请输入新的目录名称", this, false);
}

void CPolicyManagerTree::OnNewDirectory() {
  const tag_POLICY_TREE_ITEM_STRUCT* data = ItemDataOf(GetSelectedItem());
  if (data == nullptr || data->_Kind != kKindDirectory) return;
  // The id is kept rather than the pointer, so nothing after the modal input box depends on the
  // item's data.
  const int parent = data->_Id;
  CXStringT name = AskDirectoryName();
  name.Trim();
  // Cancelling and a name of blanks alone both end here without a message.
  if (name.empty()) return;
  if (CPolicyLibraryMemoryDb::IsExistName(name)) {
    Ask(m_hWnd, u"该名称已经存在,不允许重复！", MB_OK);
    return;
  }
  // Memory comes first because adding there yields the id by which the record is fetched for the
  // table. -1 means there is no record to save.
  const int id = CPolicyLibraryMemoryDb::AddDirectory(parent, name, false);
  if (id == -1) return;
  CXStringT why;
  if (!CStockDbPolicy::AddRecord(CPolicyLibraryMemoryDb::GetRecordByID(id), &why)) {
    // Taken out again before the user is told, so that memory does not hold a directory the file
    // lacks.
    CPolicyLibraryMemoryDb::Delete(id);
    ShowSaveFailure(m_hWnd, why);
    return;
  }
  FillTree();
  SelectById(id, false);
}

void CPolicyManagerTree::OnDelete() {
  HTREEITEM selected = GetSelectedItem();
  const tag_POLICY_TREE_ITEM_STRUCT* data = ItemDataOf(selected);
  if (data == nullptr || data->_Id == CPolicyLibraryMemoryDb::GetRootID()) return;
  if (data->_Kind == kKindDirectory) {
    PolicyRecordPtr record = CPolicyLibraryMemoryDb::GetRecordByID(data->_Id);
    if (record != nullptr && record->_IsSystem) {
      Ask(m_hWnd, u"不允许删除系统目录！", MB_OK);
      return;
    }
  }
  std::vector<int> ids;
  int directories = 0;
  int policies = 0;
  // Collects a parent before its children. A directory 5 with the strategies 8 and 9 gives 5, 8,
  // 9; the deletion loop walks the list backwards and so takes 9, 8 and then 5.
  auto collect = [&](auto& self, HTREEITEM item) -> void {
    const tag_POLICY_TREE_ITEM_STRUCT* tag = ItemDataOf(item);
    if (tag == nullptr) return;
    ids.push_back(tag->_Id);
    (tag->_Kind == kKindDirectory ? directories : policies) += 1;
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) self(self, child);
  };
  collect(collect, selected);
  CXStringT question;
  if (directories == 0) {
    question = u"此操作将删除当前策略,您确定吗?";
  } else {
    // The counts include the selected item: a directory holding two strategies asks about 1
    // directory and 2 strategies.
    question.Format(u"此操作将删除%d个目录，%d条策略,您确定吗?", directories, policies);
  }
  if (Ask(m_hWnd, question, MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
  // The parent's id is read now, since `selected` and the item data do not survive FillTree.
  const tag_POLICY_TREE_ITEM_STRUCT* parent = ItemDataOf(GetParentItem(selected));
  const int parentId = parent != nullptr ? parent->_Id : CPolicyLibraryMemoryDb::GetNotFoundID();
  // The items under a directory go before it, and each leaves the library only once its
  // table has let it go: a failure stops with a whole tree, the same in memory and file.
  CXStringT why;
  bool deleted = true;
  // Counts the strategies that are really gone, so a run that stops halfway still announces those
  // it deleted.
  int deletedPolicies = 0;
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (!CStockDbPolicy::DeleteRecord(*it, &why)) {
      deleted = false;
      break;
    }
    // Has to be asked before the next line, while the library still has the record.
    if (!CPolicyLibraryMemoryDb::IsDirectory(*it)) ++deletedPolicies;
    CPolicyLibraryMemoryDb::Delete(*it);
  }
  FillTree();
  // After a failure the item the user chose is selected again. It is still there, because its id
  // is first in the list and therefore deleted last.
  SelectById(deleted ? parentId : ids.front(), true);
  // The strategy bar drops the buttons of deleted strategies.
  if (deletedPolicies > 0) CRelayhub::UpdatePolicyLibChanged();
  if (!deleted) ShowSaveFailure(m_hWnd, why);
}

// The editor receives pointers to the caller's objects, set before DoModal; both must live until
// it returns. What the editor changes is found in `policy` afterwards.
int CPolicyManagerTree::RunEditor(tag_POLICY_LIBRARY_STRUCT& policy, const tag_POLICY_LIBRARY_STRUCT& backup) {
  CSpecialControlWndBase<CDialogPolicyEditor> editor;
  editor.m_pPolicy = &policy;
  editor.m_pBackup = &backup;
  return editor.DoModal();
}

void CPolicyManagerTree::OnNewPolicy() {
  const tag_POLICY_TREE_ITEM_STRUCT* data = ItemDataOf(GetSelectedItem());
  // A strategy needs a real directory: the root is refused along with strategy items.
  if (data == nullptr || data->_Kind != kKindDirectory || data->_Id == CPolicyLibraryMemoryDb::GetRootID()) return;
  const int parent = data->_Id;
  tag_POLICY_LIBRARY_STRUCT policy;
  policy._Groups.resize(1);
  // Copied after the resize, so the strategy and its backup start out equal, each with one group.
  const tag_POLICY_LIBRARY_STRUCT backup = policy;
  if (RunEditor(policy, backup) != IDOK) return;
  // Kind and parent are set after the editor returns, whatever it left in these fields.
  policy._IsDirectory = false;
  policy._ParentId = parent;
  const int id = CPolicyLibraryMemoryDb::AddPolicy(parent, policy);
  if (id == -1) return;
  policy._Id = id;
  CXStringT why;
  if (!CStockDbPolicy::AddRecord(CPolicyLibraryMemoryDb::GetRecordByID(id), &why)) {
    CPolicyLibraryMemoryDb::Delete(id);
    ShowSaveFailure(m_hWnd, why);
    return;
  }
  FillTree();
  SelectById(id, true);
}

void CPolicyManagerTree::OnEditPolicy() {
  const tag_POLICY_TREE_ITEM_STRUCT* data = ItemDataOf(GetSelectedItem());
  // Double-clicks come here for every kind of item; this test makes them do nothing on a
  // directory.
  if (data == nullptr || data->_Kind != kKindPolicy) return;
  PolicyRecordPtr record = CPolicyLibraryMemoryDb::GetRecordByID(data->_Id);
  if (record == nullptr) return;
  // The editor works on a copy, so Cancel leaves the library's record untouched. The second copy
  // is what goes back into the library when the table cannot be written.
  tag_POLICY_LIBRARY_STRUCT policy = *record;
  const tag_POLICY_LIBRARY_STRUCT backup = *record;
  if (RunEditor(policy, backup) != IDOK) return;
  tag_POLICY_LIBRARY_STRUCT stored = backup;
  const int id = CPolicyLibraryMemoryDb::AddPolicy(policy._ParentId, policy);
  CXStringT why;
  if (!CStockDbPolicy::AddRecord(CPolicyLibraryMemoryDb::GetRecordByID(id), &why)) {
    CPolicyLibraryMemoryDb::AddPolicy(stored._ParentId, stored);  // the strategy as its file has it
    ShowSaveFailure(m_hWnd, why);
    return;
  }
  FillTree();
  SelectById(id, true);
}

void CPolicyManagerTree::OnCommonUse() {
  HTREEITEM item = GetSelectedItem();
  // The structs in m_items are not const themselves, only the view ItemDataOf gives of them, so
  // the flag may be changed through this cast.
  auto* data = const_cast<tag_POLICY_TREE_ITEM_STRUCT*>(ItemDataOf(item));
  if (data == nullptr || data->_Kind != kKindPolicy) return;
  const bool userful = !data->_IsUserful;
  // The flag is flipped in memory first because SaveRecord writes the record as it stands there; a
  // failed save flips it back.
  CPolicyLibraryMemoryDb::SetPolicyUserful(data->_Id, userful);
  PolicyRecordPtr record = CPolicyLibraryMemoryDb::GetRecordByID(data->_Id);
  CXStringT why;
  if (!CStockDbPolicy::SaveRecord(record, &why)) {
    CPolicyLibraryMemoryDb::SetPolicyUserful(data->_Id, !userful);
    ShowSaveFailure(m_hWnd, why);
    return;
  }
  // Only the caption and the flag change, so the tree is not refilled and `item` and `data` stay
  // valid. The record already carries the new flag, which decides whether the caption gets its
  // suffix.
  if (record != nullptr) SetItemText(item, PolicyCaption(*record).c_str());
  data->_IsUserful = userful;
  SelectItem(item);
  // Common use decides which strategies have a button on the strategy bar.
  CRelayhub::UpdatePolicyLibChanged();
}

LRESULT CPolicyManagerTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Mouse coordinates are signed 16-bit halves: 0xFFF0 is -16 and would read as 65520 without the
  // casts. Only the mouse cases below use the point.
  const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  switch (message) {
    case WM_RBUTTONDOWN: {
      HTREEITEM item = HitTest(point);
      // The commands act on the selected item, so the clicked one is selected before the menu
      // opens. A click on empty space keeps the old selection, and its menu holds only the
      // disabled export.
      if (item != nullptr) SelectItem(item);
      CMenu menu;
      if (!menu.CreatePopupMenu()) return 0;
      for (const auto& [id, text] : MenuFor(item)) {
        if (id == 0) {
          menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
        } else {
          // Strategies have no exchange format: import and export are offered disabled.
          const bool idle = id == ID_IMPORT || id == ID_EXPORT;
          menu.AppendMenu(MF_STRING | (idle ? MF_GRAYED : 0), id, text);
        }
      }
      // The menu is placed in screen coordinates, while the mouse message gave client ones. With
      // this window as owner, the choice arrives as WM_COMMAND below.
      CPoint screen = point;
      ClientToScreen(&screen);
      menu.TrackPopupMenu(TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      // The control handles the double-click first. Its result is kept because OnEditPolicy runs a
      // modal dialog and may refill the tree, after which `item` must not be used.
      const LRESULT result = CTreeCtrl::WindowProc(message, wParam, lParam);
      if (HTREEITEM item = HitTest(point)) {
        SelectItem(item);
        OnEditPolicy();
      }
      return result;
    }
    case WM_COMMAND:
      // Menu commands carry no window handle in lParam; notifications of child controls do and go
      // to the base class.
      if (lParam == 0) {
        switch (LOWORD(wParam)) {
          case ID_NEW_DIRECTORY: OnNewDirectory(); return 0;
          case ID_DELETE: OnDelete(); return 0;
          case ID_NEW_POLICY: OnNewPolicy(); return 0;
          case ID_EDIT_POLICY: OnEditPolicy(); return 0;
          case ID_COMMON_USE: OnCommonUse(); return 0;
          case ID_IMPORT:
          case ID_EXPORT: return 0;  // no exchange format for strategies
          default: break;
        }
      }
      break;
    default: break;
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the dialog

CPolicyManagerDialog::CPolicyManagerDialog() : CPolicyManagerDialog(std::make_unique<CPolicyManagerTree>()) {}

// The tree must not be null. It is bound by reference, so m_pTree has to be set before the binding
// and keep the same object for the dialog's life.
CPolicyManagerDialog::CPolicyManagerDialog(std::unique_ptr<CPolicyManagerTree> tree)
    : CDialog(PolicyManagerTemplate()), m_pTree(std::move(tree)) {
  BindControl(IDC_TREE, *m_pTree);
}

// The tree's window goes while the tree object is whole; m_pTree frees the object after this body,
// before the CDialog base is torn down.
CPolicyManagerDialog::~CPolicyManagerDialog() { m_pTree->DestroyWindow(); }

BOOL CPolicyManagerDialog::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  // Comes after the base class has set up the controls, since Attach does nothing without a
  // window.
  m_pTree->Attach();
  return result;
}
