/*
 * Fills a tree control with the formula library and turns what the user selects or types into
 * formula records and comparison operands. Each tree item points to a small node owned by m_items
 * that holds only a kind and an id, and the record is looked up again on use, so edits and
 * deletions are noticed. Attach and FillTree must run before the lookups find anything. Mouse and
 * menu messages arrive in WindowProc, which leads clicks to the derived class's OnPick and
 * finished edits to OnFormulaEdited.
 */
#include "app/formula_ui/FormulaPickerTree.h"

#include <algorithm>

#include "app/formula_ui/FormulaEditorDialog.h"
#include "app/formula_ui/FormulaHelperDialog.h"
#include "app/formula_ui/PolicyUiSupport.h"
#include "app/formula_ui/ScrollWnd.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "formula/compiler/AsmOpType.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/frame/Menu.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/profile/VersionControler.h"

namespace {

constexpr UINT kTreeImagesBitmap = 130;
constexpr COLORREF kWhite = 0xFFFFFF;
// A COLORREF holds red in its low byte, so 0x0000FF is red, and 0xFF9933 below is red 0x33, green
// 0x99, blue 0xFF, a light blue.
constexpr COLORREF kDirectoryColor = 0x0000FF;
constexpr COLORREF kFormulaHighlight = 0xFF9933;

void Show(HWND owner, const CXStringT& text) {
  ::MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), MB_OK);
}

// Sorting by id gives siblings a fixed order that does not depend on the order in which the
// library lists them.
void SortById(FormulaPtrVector& records) {
  std::sort(records.begin(), records.end(), [](FormulaRecordPtr a, FormulaRecordPtr b) { return a->_Id < b->_Id; });
}

}  // namespace

CFormulaPickerTreeCtrl::CFormulaPickerTreeCtrl() = default;
CFormulaPickerTreeCtrl::~CFormulaPickerTreeCtrl() = default;

void CFormulaPickerTreeCtrl::Attach() {
  if (m_hWnd == 0) return;
  ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP);
  // The handle check makes a second Attach reuse the image list; the tree is still refilled. Green
  // is the mask colour of the bitmap, so it is drawn transparent.
  if (m_images.GetSafeHandle() == nullptr && m_images.Create(kTreeImagesBitmap, 16, 16, RGB(0, 255, 0))) {
    SetImageList(&m_images, TVSIL_NORMAL);
  }
  FillTree();
}

CXStringT CFormulaPickerTreeCtrl::FormulaCaption(const tag_STOCK_FORMULALIBRARY_STRUCT& record) {
  CXStringT text = record._Name + u"<" + record._Description + u">";
  if (record._IsUserful) text += u"    (常用)";
  if (record._IsEncrypted) text += u"(加密)";
  return text;
}

HTREEITEM CFormulaPickerTreeCtrl::InsertNode(const CXStringT& text, int image, HTREEITEM parent, int kind, int id,
                                             bool userful) {
  HTREEITEM item = InsertItem(text.c_str(), image, image, parent, TVI_LAST);
  if (item == nullptr) return nullptr;
  auto data = std::make_unique<tag_PICKER_TREE_ITEM_STRUCT>();
  data->_Kind = kind;
  data->_Id = id;
  data->_IsUserful = userful;
  // The tree keeps only a raw pointer, while m_items owns the node. Holding nodes through
  // unique_ptr keeps their addresses fixed when the vector grows.
  SetItemData(item, reinterpret_cast<DWORD_PTR>(data.get()));
  m_items.push_back(std::move(data));
  return item;
}

bool CFormulaPickerTreeCtrl::ListsDirectory(const tag_STOCK_FORMULALIBRARY_STRUCT&) const { return true; }

void CFormulaPickerTreeCtrl::FillDirectory(HTREEITEM item, int id) {
  FormulaPtrVector directories;
  CFormulaLibraryMemoryDb::GetAllDirectory(id, directories);
  SortById(directories);
  for (FormulaRecordPtr directory : directories) {
    // Skipping a record with its parent's id prevents endless recursion. A directory that
    // ListsDirectory refuses is left out with everything below it.
    if (directory->_Id == id || !ListsDirectory(*directory)) continue;
    if (HTREEITEM child = InsertNode(directory->_Name, kImageDirectory, item, 1, directory->_Id, directory->_IsUserful)) {
      FillDirectory(child, directory->_Id);
    }
  }
  FormulaPtrVector formulas;
  CFormulaLibraryMemoryDb::GetAllFormula(id, formulas);
  SortById(formulas);
  for (FormulaRecordPtr formula : formulas) {
    InsertNode(FormulaCaption(*formula), kImageFormula, item, 0, formula->_Id, formula->_IsUserful);
  }
}

void CFormulaPickerTreeCtrl::FillTree() {
  if (m_hWnd == 0) return;
  SendMessage(WM_SETREDRAW, FALSE);
  SelectItem(nullptr);
  // The items must go before m_items is cleared, or the tree would still hold pointers to freed
  // nodes while it handles its own messages. Pointers from ItemDataOf and old item handles are
  // invalid after this.
  DeleteAllItems();
  m_items.clear();
  const int rootId = CFormulaLibraryMemoryDb::GetRootID();
  if (HTREEITEM root = InsertNode(u"股票公式库", kImageRoot, TVI_ROOT, 1, rootId, false)) FillDirectory(root, rootId);
  SendMessage(WM_SETREDRAW, TRUE);
  UpdateWindow();
}

const tag_PICKER_TREE_ITEM_STRUCT* CFormulaPickerTreeCtrl::ItemDataOf(HTREEITEM item) const {
  return item == nullptr ? nullptr : reinterpret_cast<const tag_PICKER_TREE_ITEM_STRUCT*>(GetItemData(item));
}

HTREEITEM CFormulaPickerTreeCtrl::FindItemById(int id) const {
  // The lambda receives itself as a parameter because it cannot name itself. Siblings are walked
  // by the loop and only children by recursion, so the call depth follows the depth of the tree.
  // The kind is not compared: the first item with the id wins.
  auto find = [&](auto& self, HTREEITEM item) -> HTREEITEM {
    for (; item != nullptr; item = GetNextSiblingItem(item)) {
      const tag_PICKER_TREE_ITEM_STRUCT* data = ItemDataOf(item);
      if (data != nullptr && data->_Id == id) return item;
      if (HTREEITEM found = self(self, GetChildItem(item))) return found;
    }
    return nullptr;
  };
  return find(find, GetRootItem());
}

HTREEITEM CFormulaPickerTreeCtrl::FindStoredFormula(int id, const CXStringT& name) const {
  const FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(id);
  if (record == nullptr || record->_IsDirectory || record->_Name != name) return nullptr;
  return FindItemById(id);
}

const tag_STOCK_FORMULALIBRARY_STRUCT* CFormulaPickerTreeCtrl::SelectedFormula() const {
  const tag_PICKER_TREE_ITEM_STRUCT* data = ItemDataOf(GetSelectedItem());
  if (data == nullptr || data->_Kind != 0) return nullptr;
  // The record is fetched anew, so a formula deleted since the tree was filled gives null instead
  // of stale data.
  FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(data->_Id);
  return record != nullptr && !record->_IsDirectory ? record : nullptr;
}

void CFormulaPickerTreeCtrl::ApplyStoredParameters(MACHINE_TYPE& machine,
                                                   const std::vector<tag_FORMULA_PARAM_STRUCT>& values) {
  if (static_cast<int>(values.size()) != machine.InputCount) return;
  for (const tag_FORMULA_PARAM_STRUCT& value : values) {
    tag_MACHINE_VAR_STRUCT* variable = CScrollWnd::FindFormulaVariable(&machine, value._Name);
    // The position must agree as well as the name: a value stored for input 0 is not applied if
    // that input is now number 1. Values set before the mismatch stay set.
    if (variable == nullptr || variable->InputNumber != value._InputIndex) return;
    variable->InitNumber = value._Value;
  }
}

int CFormulaPickerTreeCtrl::OutputCount(const tag_STOCK_FORMULALIBRARY_STRUCT& formula) {
  return formula._Machine.OutputLineCount;
}

CXStringT CFormulaPickerTreeCtrl::UnnamedLineName(const tag_STOCK_FORMULALIBRARY_STRUCT&, int n) const {
  CXStringT name;
  name.Format(u"第%d条匿名输出", n + 1);
  return name;
}

bool CFormulaPickerTreeCtrl::GetOutput(const tag_STOCK_FORMULALIBRARY_STRUCT& formula, int n,
                                       tag_COMPAREDATA_STRUCT& operand) const {
  if (n < 0 || n >= OutputCount(formula)) return false;
  const auto& code = formula._Machine.Code;
  for (size_t i = 0; i < code.size(); ++i) {
    // The name of a line sits in the instruction just before its output instruction. Only an
    // ASM_STORENUMOUT there makes the line a named one; otherwise the numbered name is shown. The
    // i > 0 tests cover an output instruction that opens the code. When no instruction matches,
    // the operand is left unchanged.
    if (code[i].Opcode != ASM_OUTPUTLINE || code[i].OutputIndex != n) continue;
    operand = tag_COMPAREDATA_STRUCT();
    operand._UseLine = true;
    operand._LineIndex = n;
    if (i > 0) operand._LineName = code[i - 1].Text2;
    const bool named = i > 0 && code[i - 1].Opcode == ASM_STORENUMOUT;
    operand._DisplayText = named ? operand._LineName : UnnamedLineName(formula, n);
    return true;
  }
  return false;
}

int CFormulaPickerTreeCtrl::FindOutputByName(const tag_STOCK_FORMULALIBRARY_STRUCT& formula,
                                             const CXStringT& text) const {
  tag_COMPAREDATA_STRUCT operand;
  for (int n = 0; n < OutputCount(formula); ++n) {
    if (GetOutput(formula, n, operand) && operand._DisplayText == text) return n;
  }
  return -1;
}

int CFormulaPickerTreeCtrl::StoredLineEntry(const tag_STOCK_FORMULALIBRARY_STRUCT& formula,
                                            const tag_COMPAREDATA_STRUCT& operand) const {
  if (!operand._UseLine) return -1;
  // The entries are the lines GetOutput answers, in line order.
  int entry = -1;
  int byName = -1;
  tag_COMPAREDATA_STRUCT line;
  for (int n = 0; n < OutputCount(formula); ++n) {
    if (!GetOutput(formula, n, line)) continue;
    ++entry;
    if (n == operand._LineIndex) return entry;
    if (byName < 0 && line._DisplayText == operand._DisplayText) byName = entry;
  }
  return byName;
}

bool CFormulaPickerTreeCtrl::ParseConstant(const CXStringT& text, tag_COMPAREDATA_STRUCT& operand) {
  CXStringT trimmed = text;
  trimmed.Trim();
  int points = 0;
  for (char16_t c : trimmed) {
    if (c == u'.') {
      ++points;
    } else if (c < u'0' || c > u'9') {
      // Any character other than a digit or a point jumps straight to the refusal, so "-5" and
      // "1e3" are no constants. "1.5" counts one point and passes; "1.2.3" fails at its second
      // point.
      points = 2;
    }
    if (points > 1) {
      operand._Value = 0.0f;
      return false;
    }
  }
  operand._UseLine = false;
  operand._DisplayText = trimmed;
  operand._LineName.clear();
  operand._LineIndex = -1;
  // Only digits and a point are left here, so narrowing each character to char loses nothing.
  // Empty text and a lone "." both convert to 0.
  const std::string narrow(trimmed.begin(), trimmed.end());
  operand._Value = static_cast<float>(std::strtod(narrow.c_str(), nullptr));
  return true;
}

bool CFormulaPickerTreeCtrl::ResolveOperand(CWnd* control, tag_COMPAREDATA_STRUCT& operand) {
  CXStringT text;
  if (control != nullptr) control->GetWindowText(text);
  text.Trim();
  const tag_STOCK_FORMULALIBRARY_STRUCT* formula = SelectedFormula();
  // A formula must be selected even when the text is a plain number.
  if (formula == nullptr) {
    Show(m_hWnd, u"请选择一个公式!");
    return false;
  }
  // Parsing into a local keeps a failed attempt from zeroing the caller's operand. Constants are
  // tried before names, so an output line named "5" cannot be reached by typing its name, and an
  // empty field means 0.
  tag_COMPAREDATA_STRUCT constant;
  if (ParseConstant(text, constant)) {
    operand = constant;
    return true;
  }
  const int line = FindOutputByName(*formula, text);
  if (line >= 0 && GetOutput(*formula, line, operand)) return true;
  CXStringT message;
  message.Format(u"公式<%s>不存在名称为<%s>输出，请输入正确的结果值!", formula->_Name.c_str(), text.c_str());
  Show(m_hWnd, message);
  return false;
}

std::vector<UINT> CFormulaPickerTreeCtrl::MenuFor(HTREEITEM item) const {
  const tag_PICKER_TREE_ITEM_STRUCT* data = ItemDataOf(item);
  if (data == nullptr || data->_Kind != 0) return {};
  return {ID_EDIT_FORMULA, ID_USAGE_NOTES};
}

void CFormulaPickerTreeCtrl::SelectAndShow(HTREEITEM item, bool expand) {
  if (item == nullptr) return;
  SelectItem(item);
  EnsureVisible(item);
  if (expand) Expand(item, TVE_EXPAND);
}

void CFormulaPickerTreeCtrl::EditSelectedFormula() {
  HTREEITEM item = GetSelectedItem();
  const tag_PICKER_TREE_ITEM_STRUCT* data = ItemDataOf(item);
  if (data == nullptr || data->_Kind != 0) return;
  const int id = data->_Id;
  // The root item carries the library's root id, so a formula directly below it gets that id as
  // its parent; -1 is passed only when no parent node is found.
  const tag_PICKER_TREE_ITEM_STRUCT* parent = ItemDataOf(GetParentItem(item));
  CSpecialControlWndBase<CFormulaEditorDialog> editor;
  editor.m_nParentID = parent != nullptr ? parent->_Id : -1;
  editor.m_nFormulaID = id;
  // Anything but IDOK leaves the tree and the dialog's output controls as they are.
  if (editor.DoModal() != IDOK) return;
  if (FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(id)) SetItemText(item, FormulaCaption(*record).c_str());
  // The item is looked up by id again after the edit; SelectAndShow ignores a null result.
  SelectAndShow(FindItemById(id), true);
  OnFormulaEdited();
}

void CFormulaPickerTreeCtrl::ShowSelectedUsage() {
  const tag_STOCK_FORMULALIBRARY_STRUCT* formula = SelectedFormula();
  if (formula == nullptr) return;
  CXStringT text = formula->_UsageNotes;
  CSpecialControlWndBase<CFormulaHelperDialog> notes;
  notes.ShowUsage(text, true, this);
}

void CFormulaPickerTreeCtrl::Pick(HTREEITEM item) {
  ClearForm();
  OnPick(item);
}

LRESULT CFormulaPickerTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The coordinates are read as signed 16-bit values, since a point left of or above the window is
  // negative. They are meaningful only in the mouse cases below.
  const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  switch (message) {
    case WM_LBUTTONUP: {
      // The tree handles the click first, so its own selection work is done before the pick reads
      // the item under the mouse. A click beside the items passes null to Pick, which still clears
      // the form.
      const LRESULT result = CTreeCtrl::WindowProc(message, wParam, lParam);
      Pick(HitTest(point));
      return result;
    }
    case WM_LBUTTONDBLCLK: {
      const LRESULT result = CTreeCtrl::WindowProc(message, wParam, lParam);
      if (HTREEITEM item = HitTest(point)) {
        SelectItem(item);
        EditSelectedFormula();
      }
      return result;
    }
    case WM_RBUTTONDOWN: {
      HTREEITEM item = HitTest(point);
      // Right clicks do not reach the base class: a click beside the items does nothing, and one
      // on a directory selects it without opening a menu.
      if (item == nullptr) return 0;
      SelectItem(item);
      const std::vector<UINT> entries = MenuFor(item);
      if (entries.empty()) return 0;
      CMenu menu;
      if (!menu.CreatePopupMenu()) return 0;
      menu.AppendMenu(MF_STRING, ID_EDIT_FORMULA, u"编辑公式");
      menu.AppendMenu(MF_STRING, ID_USAGE_NOTES, u"指标用法注释");
      CPoint screen = point;
      ClientToScreen(&screen);
      // The menu is owned by this window, so the chosen entry comes back as WM_COMMAND in the case
      // below.
      menu.TrackPopupMenu(TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
      return 0;
    }
    case WM_COMMAND:
      // A menu command has lParam 0, whereas a control's notification carries its window handle
      // there, so a control that shares the id is not mistaken for the menu.
      if (LOWORD(wParam) == ID_EDIT_FORMULA && lParam == 0) {
        EditSelectedFormula();
        return 0;
      }
      if (LOWORD(wParam) == ID_USAGE_NOTES && lParam == 0) {
        ShowSelectedUsage();
        return 0;
      }
      break;
    default: break;
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}

BOOL CFormulaPickerTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto colors = [](LPARAM tag, bool active) {
    const auto* data = reinterpret_cast<const tag_PICKER_TREE_ITEM_STRUCT*>(tag);
    // An item without a node is coloured like a directory. Active items swap the scheme to white
    // text on the item's colour; otherwise directories are red and formulas black on white.
    const bool directory = data == nullptr || data->_Kind == 1;
    if (active) return policy_ui::ItemColors{kWhite, directory ? kDirectoryColor : kFormulaHighlight};
    return policy_ui::ItemColors{directory ? kDirectoryColor : 0, kWhite};
  };
  // Notifications that the custom draw helper does not answer go on to the base class.
  if (policy_ui::AnswerTreeCustomDraw(message, lParam, result, colors)) return TRUE;
  return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
}
