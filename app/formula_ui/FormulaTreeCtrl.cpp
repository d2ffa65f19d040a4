/*
 * Shows the formula library as a tree and carries out the work on it: adding groups, opening the
 * editor, deleting, marking as common, importing and exporting. The command bar calls the tree
 * through one global pointer, and the tree sets the bar's buttons through another; a frame lays
 * out both and passes selection changes on. Tree items hold an id and two flags, so operations
 * look the record up in the library in memory. They keep that library and its stored table in
 * step, undoing or stopping when the table fails, and then bring the tree up to date.
 */
#include "app/formula_ui/FormulaTreeCtrl.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <set>

#include "app/formula_ui/FormulaEditorDialog.h"
#include "app/formula_ui/FormulaManagerDialog.h"
#include "app/formula_ui/SaveFailure.h"
#include "app/widgets/DialogBases.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "common/AppLog.h"
#include "dispatch/Relayhub.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/controls/Static.h"
#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/gdi/Dc.h"
#include "store/formulaexport/StockDbFormulaExpImp.h"
#include "store/flatfiletable/StockDbFile.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/profile/VersionControler.h"
#include "store/template/StockTemplateMemoryDb.h"

// Both pointers are null while no such window exists, and their users test for that. A mode 0 tree
// and the bar enter themselves on creation; a later window replaces an earlier one, so an owner
// clears the pointer just when it still names itself.
CFormulaTreeCtrl* ActiveFormulaLibraryTree = nullptr;
CFormulaTreeManagerCommandBar* ActiveFormulaTreeCommandBar = nullptr;

namespace {

constexpr UINT kTreeImagesBitmap = 130;
constexpr int kNameColumnWidth = 220;
constexpr const char16_t* kLibraryFull = u"公式库中的记录数已经大于最大的限定值10000,无法再添加";

// One index serves the captions, the numbers in kEnableSets and the bar's m_buttons, so a button
// that moves must move in all three. Set {2, 3, 4, 6, 7}, for example, enables edit, delete,
// common use, export and exit.
const char16_t* const kCaptions[CFormulaTreeManagerCommandBar::kButtonCount] = {
    u"新公式组", u"建新公式", u"编辑公式", u" 删  除 ", u"设为常用", u" 导  入 ", u" 导  出 ", u" 退  出 "};

// The buttons each kind of item enables, by index.
const std::vector<int> kEnableSets[4] = {{5, 6, 7}, {0, 1, 3, 5, 6, 7}, {2, 3, 4, 6, 7}, {6, 7}};

int Ask(const CXStringT& text, UINT type) {
  return ::MessageBox(0, text.c_str(), CVersionControler::GetAppName().c_str(), type);
}
void Show(const CXStringT& text) { Ask(text, MB_OK); }

// A COLORREF holds blue in its high byte and red in its low one: 0x75DBFF is red 0xFF, green 0xDB,
// blue 0x75. A mode without a colour of its own gets white.
COLORREF BackgroundOf(int mode) {
  switch (mode) {
    case 0: return 0x75DBFF;
    case 1: return 0xB1D6C9;
    case 2: return 0xAEADF2;
    default: return 0xFFFFFF;
  }
}

const char16_t* TypeName(FORMULA_TYPE type) {
  static const char16_t* const names[] = {u"无类型", u"技术分析类型", u"条件选股类型", u"交易系统类型", u"五彩k线类型"};
  // The enum value is the table index. A value outside 0 to 4 gives an empty name instead of a
  // read past the table.
  const int index = static_cast<int>(type);
  return index >= 0 && index <= 4 ? names[index] : u"";
}

// The library keeps room for one more record: counted, since ids are not dense.
bool LibraryFull() {
  // Tells the user itself when there is no room, so callers just return on true.
  if (CFormulaLibraryMemoryDb::Size() < kMaxFormulaRecords) return false;
  Show(kLibraryFull);
  return true;
}

// Splits a chosen path at its last separator: false when it has none.
bool SplitPath(const CXStringT& path, CXStringT& folder, CXStringT& file) {
  // The separator stays with the folder: "C:/out/a.exp" splits into "C:/out/" and "a.exp". The
  // empty path of a cancelled file box has no separator either, which is how an import ends there.
  const size_t slash = path.find_last_of(u"/\\");
  if (slash == CXStringT::npos) return false;
  folder.assign(path, 0, slash + 1);
  file.assign(path, slash + 1, CXStringT::npos);
  return true;
}

// A name or message cut to `most` characters for a box.
CXStringT Shortened(const CXStringT& text, size_t most) {
  // The ellipsis comes on top of the limit, so a cut text is one unit longer than `most`.
  return text.size() <= most ? text : CXStringT(text.substr(0, most) + u"…");
}

// What an import leaves out, for the box that follows the reading: the count, the first
// few names each with why, and the records that could not be read at all. Empty when
// nothing was left out.
CXStringT RefusalText(const CFormulaImportRefusals& refusals) {
  // Limits the height of the box. With 7 refused formulas the text has the line with the count,
  // five lines with names and reasons, and a last line that speaks of the other 2.
  constexpr size_t kNamed = 5;
  CXStringT text;
  const size_t count = refusals.formulas.size();
  if (count > 0) {
    text.Format(u"有%d个公式不能导入：", static_cast<int>(count));
    for (size_t i = 0; i < std::min(count, kNamed); ++i) {
      text += u"\n" + Shortened(refusals.formulas[i].name, 32) + u"：" + Shortened(refusals.formulas[i].reason, 80);
    }
    if (count > kNamed) {
      CXStringT more;
      more.Format(u"\n……其余%d个从略", static_cast<int>(count - kNamed));
      text += more;
    }
  }
  if (refusals.damaged > 0) {
    CXStringT damaged;
    damaged.Format(u"%d条记录已损坏，无法读取", static_cast<int>(refusals.damaged));
    // The line break is added when refused formulas stand above, so a text about damaged records
    // alone does not start with an empty line.
    text += (text.empty() ? u"" : u"\n") + damaged;
  }
  return text;
}

// Shared by the imports of all trees and changed through SetImportProgressDelay. An import that
// ends sooner shows no progress window.
std::chrono::milliseconds g_importProgressDelay{400};

// The progress window's face, under its text, bar and button. Its 取消 and its close box
// ask the import to stop; the window goes when the import has stopped.
class CImportProgressWnd : public CWnd {
 public:
  bool CancelAsked() const { return m_cancelAsked; }

 protected:
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, 0xF0F0F0);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The cancel button sends IDCANCEL. The wish is just noted, because the import is still
    // running further up the call stack and uses this window; it asks for the flag through
    // CancelAsked.
    if (LOWORD(wParam) != IDCANCEL) return CWnd::OnCommand(wParam, lParam);
    m_cancelAsked = true;
    return TRUE;
  }
  // The base handler is not called, so the close box leaves the window standing until
  // CImportProgress::Close destroys it.
  void OnClose() override { m_cancelAsked = true; }

 private:
  bool m_cancelAsked = false;
};

// The progress of an import, shown once the import has taken longer than a moment. Its
// owner's window takes no input while it lives, as under a modal dialog; the bar and the
// windows beneath it are painted as the work goes on. While the file is read and checked
// it offers 取消, which a reader that hangs makes the only way out short of its deadline.
class CImportProgress {
 public:
  // The owner is the top-level window above the given one, so the whole dialog is blocked and not
  // the tree alone. The clock for the delay starts here, before any work.
  CImportProgress(CWnd* owner, bool cancellable)
      : m_owner(owner != nullptr ? owner->GetTopLevelParent() : nullptr),
        m_start(std::chrono::steady_clock::now()),
        m_cancellable(cancellable) {}
  // An early return or an exception passes through here too, so the owner does not stay disabled.
  ~CImportProgress() { Close(); }
  CImportProgress(const CImportProgress&) = delete;
  CImportProgress& operator=(const CImportProgress&) = delete;

  // `total` 0: the file is still being read, shown as the first tenth of the bar.
  void Step(size_t done, size_t total, bool adding) {
    const auto now = std::chrono::steady_clock::now();
    if (m_window.GetSafeHwnd() == 0) {
      // No window exists before the delay is over. The step that opens it goes on to paint at
      // once; later steps are held to one in 50 milliseconds, so that a long import does not spend
      // its time on painting.
      if (now - m_start < g_importProgressDelay) return;
      Open();
    } else if (now - m_painted < std::chrono::milliseconds(50)) {
      return;
    }
    int pos = 0;
    // The bar runs to 1000: reading stands at 50, checking covers 100 to 550 and adding 550 to
    // 1000. With 100 of 200 records done the share is 225, which gives 325 while checking and 775
    // while adding. The test for 0 also keeps the division valid.
    if (total == 0) {
      pos = 50;
    } else {
      const int share = static_cast<int>(done * 450 / total);
      pos = adding ? 550 + share : 100 + share;
    }
    m_bar.SetPos(pos);
    m_painted = now;
    // Input only when there is a button to take it: the owner is disabled meanwhile.
    QCoreApplication::processEvents(m_cancellable ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  }

  // Before the window is open there is nothing to press, so the answer is false.
  bool CancelAsked() const { return m_window.GetSafeHwnd() != 0 && m_window.CancelAsked(); }

  void Close() {
    // A second call does nothing. The import relies on that: it closes the progress before it
    // shows a box, and the destructor closes again.
    if (m_window.GetSafeHwnd() == 0) return;
    // The owner takes input again before the progress goes, so the activation the
    // progress held passes back to it: a disabled owner cannot take it, and the manager
    // would be left with nothing active, deaf to keys until clicked.
    if (m_owner != nullptr && m_owner->GetSafeHwnd() != 0) m_owner->EnableWindow(TRUE);
    m_window.DestroyWindow();
  }

  CWnd* Window() { return m_window.GetSafeHwnd() != 0 ? &m_window : nullptr; }

 private:
  void Open() {
    const int height = m_cancellable ? 128 : 96;
    if (!m_window.CreateEx(0, nullptr, u"导入公式", WS_POPUP | WS_CAPTION | WS_BORDER, CRect(0, 0, 320, height),
                           m_owner, 0)) {
      return;
    }
    CRect client;
    m_window.GetClientRect(&client);
    m_text.Create(u"正在导入公式，请稍候……", WS_CHILD | WS_VISIBLE, CRect(16, 14, client.right - 16, 34), &m_window);
    m_bar.Create(WS_CHILD | WS_VISIBLE, CRect(16, 40, client.right - 16, 60), &m_window, 1);
    // Sets the scale in which Step computes its positions.
    m_bar.SetRange32(0, 1000);
    if (m_cancellable) {
      const int left = (client.right - 80) / 2;
      // The button carries the id that CImportProgressWnd::OnCommand looks for.
      m_cancel.Create(u"取消", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(left, 72, left + 80, 96), &m_window,
                      IDCANCEL);
    }
    // The owner is disabled after the window exists, so a failed creation leaves it open to input.
    if (m_owner != nullptr) {
      m_owner->EnableWindow(FALSE);
      m_window.CenterWindow(m_owner);
    }
    m_window.ShowWindow(SW_SHOW);
    // Painted at once, since the import goes on without returning to the message loop.
    m_window.UpdateWindow();
  }

  // Not owned, and null when the import has no owner; both uses test for that.
  CWnd* m_owner;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_painted;
  bool m_cancellable;
  CImportProgressWnd m_window;
  CStatic m_text;
  CProgressCtrl m_bar;
  CButton m_cancel;
};

}  // namespace

void CFormulaTreeCtrl::SetImportProgressDelay(std::chrono::milliseconds delay) { g_importProgressDelay = delay; }

bool CImportNames::Taken(const CXStringT& name) const {
  // A name counts as taken when this batch has already given it out or when the library holds a
  // record of that name.
  return m_taken.count(name) != 0 || CFormulaLibraryMemoryDb::IsExistName(name);
}

CXStringT CImportNames::Take(const CXStringT& name) {
  // Cut before the suffix is added, so a renamed record can be longer than the limit by the length
  // of its suffix.
  const CXStringT base = name.size() > kMaxImportedNameLength ? CXStringT(name.substr(0, kMaxImportedNameLength)) : name;
  CXStringT chosen = base;
  // A taken "MA" tries "MA(导入)", then the same with two and with three suffixes. If the third is
  // taken as well, the numbered form below starts from the bare name again, with "MA(导入4)".
  for (int appended = 0; appended < 3 && Taken(chosen); ++appended) chosen += u"(导入)";
  if (Taken(chosen)) {
    // The next number is remembered for each base name, so many records of one name in a file do
    // not test the same numbers again from 4.
    int& next = m_nextNumber.try_emplace(base, 4).first->second;
    do {
      chosen.Format(u"%s(导入%d)", base.c_str(), next++);
    } while (Taken(chosen));
  }
  // Reserves the name, because the library does not hold the record yet while the rest of the
  // batch is checked.
  m_taken.insert(chosen);
  return chosen;
}

// Fits a record to the target directory. On success it gets a free name, the target as its parent
// and -1 as its id; on failure it is left as it was and the message says why. A batch passes one
// CImportNames for its records, so that they do not collide with each other; null checks a single
// record against the library alone.
bool CheckImportTarget(int target, tag_STOCK_FORMULALIBRARY_STRUCT& record, CXStringT& message,
                       CImportNames* names) {
  const FormulaRecordPtr directory = CFormulaLibraryMemoryDb::GetRecordByID(target);
  if (directory == nullptr || !directory->_IsDirectory) {
    message = u"目录不存在！";
    return false;
  }
  if (directory->_FormulaType != record._FormulaType) {
    message.Format(u"类型不匹配,当前的目录只能存在[%s]的公式,而要导入的公式<%s>为[%s]，导入中断",
                   TypeName(directory->_FormulaType), record._Name.c_str(), TypeName(record._FormulaType));
    return false;
  }
  // Any record of the name counts, so that an import never adds a second formula of a name.
  CImportNames single;
  // Comes after both refusals, so a refused record does not use up a name.
  record._Name = (names != nullptr ? names : &single)->Take(record._Name);
  record._ParentId = target;
  record._Id = -1;
  return true;
}

// ---------------------------------------------------------------- the tree

CFormulaTreeCtrl::CFormulaTreeCtrl(int mode) : m_nMode(mode), m_font(u"宋体", 12, 6, false) {}

CFormulaTreeCtrl::~CFormulaTreeCtrl() {
  // A tree can go while a later one is the active one, so the pointer is cleared just when it
  // still names this tree.
  if (ActiveFormulaLibraryTree == this) ActiveFormulaLibraryTree = nullptr;
}

BOOL CFormulaTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  style |= WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
           TVS_SHOWSELALWAYS;
  if (!CTreeCtrl::Create(style, rect, parent, id)) return FALSE;
  SetBkColor(BackgroundOf(m_nMode));
  // The mode 0 tree is the one the command bar works on, and it rebuilds itself after its own
  // operations. Trees of other modes register for the change message and rebuild when it comes.
  if (m_nMode == 0) {
    ActiveFormulaLibraryTree = this;
  } else {
    CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateFormulaChanged);
  }
  SetTextColor(0);
  SetFont(&m_font, TRUE);
  // Pure green in the bitmap is the mask colour and is not drawn. If the images cannot be loaded,
  // the tree works without them.
  if (m_images.GetSafeHandle() == nullptr && m_images.Create(kTreeImagesBitmap, 16, 16, RGB(0, 255, 0))) {
    SetImageList(&m_images, TVSIL_NORMAL);
  }
  Refill();
  return TRUE;
}

// Adds an item and ties its data to it. The tree control stores a bare pointer while m_items owns
// the struct; as each struct has its own allocation, a growing vector does not move it. The
// pointer stays valid until Refill clears m_items.
HTREEITEM CFormulaTreeCtrl::InsertNode(const CXStringT& text, int image, HTREEITEM parent, bool directory, int id,
                                       bool userful) {
  HTREEITEM item = InsertItem(text.c_str(), image, image, parent, TVI_LAST);
  if (item == nullptr) return nullptr;
  auto data = std::make_unique<tag_FORMULA_TREE_ITEM_STRUCT>();
  data->_IsDirectory = directory;
  data->_Id = id;
  data->_IsUserful = userful;
  SetItemData(item, reinterpret_cast<DWORD_PTR>(data.get()));
  m_items.push_back(std::move(data));
  return item;
}

const tag_FORMULA_TREE_ITEM_STRUCT* CFormulaTreeCtrl::ItemDataOf(HTREEITEM item) const {
  // Gives null for no item, so callers can pass a selection or a parent that may not exist. The
  // result must not be used after a Refill, which frees it.
  return item == nullptr ? nullptr : reinterpret_cast<const tag_FORMULA_TREE_ITEM_STRUCT*>(GetItemData(item));
}

CXStringT CFormulaTreeCtrl::FormatItemText(const tag_STOCK_FORMULALIBRARY_STRUCT& record) {
  CXStringT text = record._Name;
  if (m_hWnd != 0) {
    CClientDC dc(this);
    const int width = dc.GetTextExtent(record._Name).cx;
    // Pads short names so that the brackets roughly line up. A name 100 wide gets (220 - 100) / 10
    // = 12 spaces; from 211 on the division gives none. Without a window there is nothing to
    // measure with, and no padding is added.
    if (width < kNameColumnWidth) text.append(static_cast<size_t>((kNameColumnWidth - width) / 10), u' ');
  }
  text += u"[";
  // Only the indicators the program brings are the system's. The editor and the library
  // rebuild store every formula with the system flag, so the flag alone would call the
  // user's own formulas (MYMA5, a renamed copy of MA) the system's too.
  const bool builtIn = record._IsSystem && CFormulaLibraryMemoryDb::IsBuiltInIndicatorName(record._Name);
  text += builtIn ? u"系统" : u"用户";
  text += record._IsVice ? u",附图" : u",主图";
  if (record._IsUserful) text += u",常用";
  if (record._IsEncrypted) text += u",加密";
  if (record._PeriodEnabled[1]) text += u",分时图可用";
  text += u"]";
  return text;
}

// Adds the groups below a directory, each with its contents, before the directory's own formulas.
// The calls nest as deep as the groups do.
void CFormulaTreeCtrl::FillDirectory(HTREEITEM item, int id) {
  FormulaPtrVector directories;
  CFormulaLibraryMemoryDb::GetAllDirectory(id, directories);
  for (FormulaRecordPtr directory : directories) {
    // A record listed as its own child would make the recursion endless.
    if (directory->_Id == id) continue;
    HTREEITEM child = InsertNode(directory->_Name, kImageDirectory, item, true, directory->_Id, directory->_IsUserful);
    if (child != nullptr) FillDirectory(child, directory->_Id);
  }
  FormulaPtrVector formulas;
  CFormulaLibraryMemoryDb::GetAllFormula(id, formulas);
  for (FormulaRecordPtr formula : formulas) {
    InsertNode(FormatItemText(*formula), kImageFormula, item, false, formula->_Id, formula->_IsUserful);
  }
}

void CFormulaTreeCtrl::Refill() {
  if (m_hWnd == 0) return;
  // Drawing is off during the rebuild, so the tree does not flicker through its half-filled
  // states.
  SendMessage(WM_SETREDRAW, FALSE);
  SelectItem(nullptr);
  DeleteAllItems();
  // The items go before the data they point to, so a notice the control sends while it empties
  // itself still finds live data. The selection is lost here; callers select again by id.
  m_items.clear();
  // Mode 0 shows the whole library with its groups. Modes 1 and 2 show one flat list under a
  // single root, the common indicators or all technical ones. Another mode leaves the tree empty.
  if (m_nMode == 0) {
    const int rootId = CFormulaLibraryMemoryDb::GetRootID();
    HTREEITEM root = InsertNode(u"股票公式库", kImageRoot, TVI_ROOT, true, rootId, false);
    FillDirectory(root, rootId);
    const int special = CFormulaLibraryMemoryDb::GetIDByName(u"特色指标");
    // The group is opened when the library has it; otherwise nothing is selected after the
    // rebuild.
    if (HTREEITEM item = special != -1 ? FindItemById(special) : nullptr) SelectAndShow(item, true);
  } else if (m_nMode == 1 || m_nMode == 2) {
    const int indicators = CFormulaLibraryMemoryDb::GetIDByName(u"技术指标");
    HTREEITEM root =
        InsertNode(m_nMode == 1 ? u"常用技术指标" : u"用户技术指标", kImageRoot, TVI_ROOT, true, indicators, false);
    FormulaPtrVector formulas;
    if (m_nMode == 1) {
      CFormulaLibraryMemoryDb::GetAllUserfulJsfxFormula(formulas);
    } else {
      // Every technical indicator: the editor marks all it stores as system items, so a
      // page of the unmarked ones would never show what the user wrote.
      CFormulaLibraryMemoryDb::Get_AllFormula_ByType(FORMULA_TYPE_INDICATOR, formulas);
    }
    // Sorted by id, so that the order does not depend on how the library hands the records out.
    std::sort(formulas.begin(), formulas.end(), [](FormulaRecordPtr a, FormulaRecordPtr b) { return a->_Id < b->_Id; });
    for (FormulaRecordPtr formula : formulas) {
      InsertNode(FormatItemText(*formula), kImageFormula, root, false, formula->_Id, formula->_IsUserful);
    }
    SelectAndShow(root, true);
  }
  SendMessage(WM_SETREDRAW, TRUE);
  UpdateWindow();
}

// Gives null when no item shows the id. The lambda receives itself as an argument because it has
// no name to call itself by; collect in the delete and export below does the same.
HTREEITEM CFormulaTreeCtrl::FindItemById(int id) const {
  // Children first, then the following siblings, then the item itself.
  auto find = [&](auto& self, HTREEITEM item) -> HTREEITEM {
    if (item == nullptr) return nullptr;
    if (HTREEITEM found = self(self, GetChildItem(item))) return found;
    if (HTREEITEM found = self(self, GetNextSiblingItem(item))) return found;
    const tag_FORMULA_TREE_ITEM_STRUCT* data = ItemDataOf(item);
    return data != nullptr && data->_Id == id ? item : nullptr;
  };
  return find(find, GetRootItem());
}

void CFormulaTreeCtrl::SelectAndShow(HTREEITEM item, bool expand) {
  // Accepts null, so the result of FindItemById can be passed straight in.
  if (item == nullptr) return;
  SelectItem(item);
  EnsureVisible(item);
  if (expand) Expand(item, TVE_EXPAND);
}

void CFormulaTreeCtrl::UpdateCommandBarFor(HTREEITEM item) {
  // Trees of other modes have no command bar, and the mode 0 tree is filled before the bar exists.
  if (m_nMode != 0 || ActiveFormulaTreeCommandBar == nullptr) return;
  const tag_FORMULA_TREE_ITEM_STRUCT* data = ItemDataOf(item);
  int kind = CFormulaTreeManagerCommandBar::kKindNone;
  if (data != nullptr) {
    // The root is tested first, since its item is marked as a directory as well. The record is
    // fetched anew, so that the button for common use shows its present state.
    kind = data->_Id == CFormulaLibraryMemoryDb::GetRootID() ? CFormulaTreeManagerCommandBar::kKindRoot
           : data->_IsDirectory                              ? CFormulaTreeManagerCommandBar::kKindDirectory
                                                             : CFormulaTreeManagerCommandBar::kKindFormula;
  }
  ActiveFormulaTreeCommandBar->EnableCommandBarButtons(
      kind, data != nullptr ? CFormulaLibraryMemoryDb::GetRecordByID(data->_Id) : nullptr);
}

LRESULT CFormulaTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Undoes what Create did for this mode while the handle is still valid; the message
    // registration is removed by that handle.
    case WM_DESTROY:
      if (m_nMode == 0) {
        if (ActiveFormulaLibraryTree == this) ActiveFormulaLibraryTree = nullptr;
      } else {
        CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateFormulaChanged);
      }
      break;
    case WM_LBUTTONDOWN: {
      // The control handles the press first, then the bar is set by the item under the mouse. A
      // press beside the items finds none and gives kKindNone.
      const LRESULT result = CTreeCtrl::WindowProc(message, wParam, lParam);
      if (m_nMode == 0) {
        // The coordinates are signed: with the mouse captured, a point left of or above the window
        // is negative and would become a large number without the casts.
        const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        UpdateCommandBarFor(HitTest(point));
      }
      return result;
    }
    case WM_LBUTTONDBLCLK: {
      const LRESULT result = CTreeCtrl::WindowProc(message, wParam, lParam);
      OnLButtonDblClk(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
      return result;
    }
    default:
      if (message == kStockMessageBase + SMT_UpdateFormulaChanged) {
        // The mode 0 tree sends this message after its own rebuild, so it does not rebuild a
        // second time.
        if (m_nMode != 0) Refill();
        return 1;
      }
      break;
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}

void CFormulaTreeCtrl::OnLButtonDblClk(CPoint point) {
  // Gives up the mouse capture the tree may hold from the press, before a formula is run.
  if (GetCapture() == this) ::ReleaseCapture();
  HTREEITEM item = HitTest(point);
  if (item == nullptr) return;
  SelectItem(item);
  const tag_FORMULA_TREE_ITEM_STRUCT* data = ItemDataOf(item);
  // A directory is left to the control's own handling of the double click.
  if (data != nullptr && !data->_IsDirectory) RunFormulaById(data->_Id);
}

// ---------------------------------------------------------------- operations

bool CFormulaTreeCtrl::NewGroup() {
  const tag_FORMULA_TREE_ITEM_STRUCT* data = ItemDataOf(GetSelectedItem());
  if (data == nullptr || !data->_IsDirectory) return false;
  if (LibraryFull()) return false;
  // Copied, so that nothing needs the item's data once the input box has run its own message loop.
  const int parent = data->_Id;
  CSpecialControlWndBase<CStringInputDialog> box;
  CXStringT name = box.GetInputText(u"请输入新的目录名称", this, false);
  // Trimmed before the tests, so a name of blanks counts as none and "A " cannot stand beside "A".
  name.Trim();
  if (name.empty()) return false;
  if (CFormulaLibraryMemoryDb::IsExistName(name)) {
    Show(u"该名称已经存在,不允许重复！");
    return false;
  }
  // The library in memory comes first because it gives out the id the table record needs. If the
  // table refuses the record, the group is taken out again and both are as before.
  const int id = CFormulaLibraryMemoryDb::AddDirectory(parent, name, FORMULA_TYPE_NONE, false);
  if (id == -1) return false;
  CXStringT why;
  if (!CStockDbFormula::AddRecord(CFormulaLibraryMemoryDb::GetRecordByID(id), &why)) {
    CFormulaLibraryMemoryDb::Delete(id);
    ShowSaveFailure(m_hWnd, why);
    return false;
  }
  Refill();
  // Found by id, since the rebuild has replaced the item handles.
  SelectAndShow(FindItemById(id), false);
  CRelayhub::UpdateFormulaChanged(-1);
  return true;
}

void CFormulaTreeCtrl::RunEditor(int parent, int formula) {
  CSpecialControlWndBase<CFormulaEditorDialog> editor;
  editor.m_nParentID = parent;
  editor.m_nFormulaID = formula;
  if (editor.DoModal() != IDOK) return;
  // A built-in saved as a copy under a new name is a new formula beside it: refilled, the
  // tree shows both.
  Refill();
  // The id is read back from the editor, as it can differ from the one passed in: a new formula
  // goes in with -1.
  SelectAndShow(FindItemById(editor.m_nFormulaID), true);
}

void CFormulaTreeCtrl::NewFormula() {
  const tag_FORMULA_TREE_ITEM_STRUCT* data = ItemDataOf(GetSelectedItem());
  if (data == nullptr || !data->_IsDirectory) return;
  // Asked before the editor opens, so the user does not write a formula that has no room.
  if (LibraryFull()) return;
  RunEditor(data->_Id, -1);
}

void CFormulaTreeCtrl::EditFormula() {
  HTREEITEM item = GetSelectedItem();
  const tag_FORMULA_TREE_ITEM_STRUCT* data = ItemDataOf(item);
  if (data == nullptr || data->_IsDirectory) return;
  const tag_FORMULA_TREE_ITEM_STRUCT* parent = ItemDataOf(GetParentItem(item));
  // The parent's id comes from the tree item above the formula; without one it is -1.
  RunEditor(parent != nullptr ? parent->_Id : -1, data->_Id);
}

// Deletes the selected item with everything below it. The steps are: collect the ids, refuse
// system directories, ask, delete from the table and memory item by item, then rebuild and report.
// Nothing is changed before the question is answered with OK.
void CFormulaTreeCtrl::DeleteSelected() {
  HTREEITEM selected = GetSelectedItem();
  const tag_FORMULA_TREE_ITEM_STRUCT* data = ItemDataOf(selected);
  if (data == nullptr) return;
  // The root would take the whole library with it.
  if (data->_Id == CFormulaLibraryMemoryDb::GetRootID()) {
    Show(u"不允许删除公式库的根目录！");
    return;
  }
  std::vector<int> ids;
  int directories = 0;
  int formulas = 0;
  bool holdsSystemDirectory = false;
  auto collect = [&](auto& self, HTREEITEM item) -> void {
    const tag_FORMULA_TREE_ITEM_STRUCT* node = ItemDataOf(item);
    if (node == nullptr) return;
    // A directory is noted before its contents, so going backwards through ids deletes the
    // contents first. Directory 5 with formulas 8 and 9 gives 5, 8, 9 and is deleted as 9, 8, 5.
    ids.push_back(node->_Id);
    if (node->_IsDirectory) {
      ++directories;
      const FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(node->_Id);
      // One system directory anywhere below the selection stops the whole deletion. The flag of a
      // formula is not looked at.
      if (record != nullptr && record->_IsSystem) holdsSystemDirectory = true;
    } else {
      ++formulas;
    }
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) self(self, child);
  };
  collect(collect, selected);
  if (holdsSystemDirectory) {
    Show(u"不允许删除系统目录！");
    return;
  }
  CXStringT question;
  // Without a directory the selection is a single formula, so no counts are needed.
  if (directories == 0) {
    question = u"此操作将删除当前公式,您确定吗?";
  } else {
    question.Format(u"此操作将删除%d个目录，%d条公式,您确定吗?", directories, formulas);
  }
  if (Ask(question, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  const tag_FORMULA_TREE_ITEM_STRUCT* parent = ItemDataOf(GetParentItem(selected));
  // Read before the rebuild, which frees the item's data.
  const int parentId = parent != nullptr ? parent->_Id : -1;
  // The items under a directory go before it, and each leaves the library only once its
  // table has let it go: a failure stops with a whole tree, the same in memory and file.
  CXStringT why;
  std::set<int32_t> deleted;
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    // Stops at the first failure. What was deleted so far stays deleted, and the reason is shown
    // at the end.
    if (!CStockDbFormula::DeleteRecord(*it, &why)) break;
    CFormulaLibraryMemoryDb::Delete(*it);
    deleted.insert(*it);
  }
  const bool whole = deleted.size() == ids.size();
  // The ids may go to new formulas later: no page is to show one of those in their place.
  CStockTemplateMemoryDb::ForgetFormulaIDs(deleted);
  Refill();
  // After a full deletion the parent is selected. After a partial one it is the item the user
  // chose: it stands first in ids, is deleted last, and so is still there.
  const int shown = whole ? parentId : ids.front();
  if (shown != -1) SelectAndShow(FindItemById(shown), true);
  // Sent after a partial deletion too, as other trees would still show the formulas that are gone.
  if (!deleted.empty()) CRelayhub::UpdateFormulaChanged(-1);
  if (!whole) ShowSaveFailure(m_hWnd, why);
}

// Switches the mark for common use and returns the state after the call, from which the command
// bar takes its caption. A directory or no selection gives false.
bool CFormulaTreeCtrl::ToggleCommonUse() {
  HTREEITEM item = GetSelectedItem();
  auto* data = const_cast<tag_FORMULA_TREE_ITEM_STRUCT*>(ItemDataOf(item));
  if (data == nullptr || data->_IsDirectory) return false;
  // Memory is changed first because the record itself is what gets saved. The item's own flag
  // keeps the old value until the save succeeds, which is what the failure branch uses to put the
  // mark back.
  CFormulaLibraryMemoryDb::SetFormulaUserful(data->_Id, !data->_IsUserful);
  const FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(data->_Id);
  if (record == nullptr) return false;
  CXStringT why;
  if (!CStockDbFormula::SaveRecord(record, &why)) {
    CFormulaLibraryMemoryDb::SetFormulaUserful(data->_Id, data->_IsUserful);
    ShowSaveFailure(m_hWnd, why);
    return data->_IsUserful;
  }
  // The item is changed in place, without a rebuild, so the handle and its data stay valid for the
  // lines below.
  SetItemText(item, FormatItemText(*record).c_str());
  data->_IsUserful = record->_IsUserful;
  SelectAndShow(item, false);
  CRelayhub::UpdateFormulaChanged(-1);
  return record->_IsUserful;
}

CXStringT CFormulaTreeCtrl::ChooseExpFile(bool import) {
  // The hooks are off just while the file box is open. A chosen file and a cancelled box both
  // reach the call that turns them on again, so an early return must not be added in between.
  CRelayhub::SetHookEnable(false, false, false, false);
  // An import can pick just an existing file, while an export asks before it replaces one. The
  // program's current directory stays as it was.
  const DWORD flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (import ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  CFileDialog dialog(import ? TRUE : FALSE, u"exp", nullptr, flags, u"公式导出文件(*.exp) | *.exp||", this);
  CXStringT path;
  if (dialog.DoModal() == IDOK) {
    path = dialog.GetPathName();
    path.Trim();
    path = WithDefaultExtension(path, u"exp");
  }
  CRelayhub::SetHookEnable(true, true, true, true);
  return path;
}

// Imports in stages: read and check the file, show what is left out, ask, fit every record to the
// target, then add them together. Until the last stage the library is unchanged, so the earlier
// exits have nothing to undo.
void CFormulaTreeCtrl::ImportExp() {
  const tag_FORMULA_TREE_ITEM_STRUCT* data = ItemDataOf(GetSelectedItem());
  if (data == nullptr) return;
  if (!data->_IsDirectory) {
    Show(u"错误：只有目录才能导入!");
    return;
  }
  // Copied because the item's data must not be needed after boxes, event handling and the rebuild
  // at the end.
  const int target = data->_Id;
  CXStringT folder;
  CXStringT file;
  if (!SplitPath(ChooseExpFile(true), folder, file)) return;
  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> records;
  // Declared before the options, whose callbacks refer to it, so it outlives them.
  CImportProgress progress(this, true);
  CFormulaImportOptions options;
  // The file may hold no more records than the library has room for; the reading stops
  // at the first one past that.
  options.maxRecords = static_cast<uint32_t>(std::max(0, kMaxFormulaRecords - CFormulaLibraryMemoryDb::Size()));
  options.progress = [&progress](size_t done, size_t total) { progress.Step(done, total, false); };
  // Asked by the reader during its work. The press on the button itself arrives in Step, which
  // lets events through while the file is read.
  options.cancelled = [&progress] { return progress.CancelAsked(); };
  CFormulaImportRefusals refusals;
  options.refusals = &refusals;
  // The dialog chose an existing file: if it is gone now, that is said.
  options.missingFails = true;
  try {
    StockDbFile.m_FormulaExpImp.LoadToFile(folder, file, records, options);
  } catch (const CFormulaImportError& error) {
    // Closed before a box is shown, so the dialog beneath takes input again and no progress window
    // stands over the message.
    progress.Close();
    if (error.GetKind() == CFormulaImportError::kCancelled) return;  // the user's own choice: nothing imported
    GetAppLog().Printf(u"读取公式导出文件失败: %s\r\n", error.GetReason().c_str());
    if (error.GetKind() == CFormulaImportError::kTooMany) {
      // A file with too many records gets the same text as a full library, since the limit given
      // to the reader was the room that was left.
      Show(kLibraryFull);
    } else {
      Show(u"公式导入失败！\n" + error.GetReason());
    }
    return;
  } catch (const std::exception& error) {
    progress.Close();
    // What the library threw says why, in UTF-8.
    const CXStringT reason = FromUtf8(error.what());
    GetAppLog().Printf(u"读取公式导出文件失败: %s\r\n", reason.c_str());
    Show(u"公式导入失败！\n" + reason);
    return;
  }
  progress.Close();
  // Nothing left out goes unsaid: the box names what will not be imported and why.
  const CXStringT refused = RefusalText(refusals);
  if (!refused.empty()) GetAppLog().Printf(u"导入公式时略去: %s\r\n", refused.c_str());
  // An empty result has two causes, and the box tells them apart: the file held no formulas, or
  // those it held were refused.
  if (records.empty()) {
    Show(u"文件中没有可导入的公式\n\n" + (refused.empty() ? CXStringT(u"文件中没有任何公式") : refused));
    return;
  }
  CXStringT question;
  question.Format(u"将导入%d个公式?", static_cast<int>(records.size()));
  if (!refused.empty()) question += u"\n\n" + refused;
  if (Ask(question, MB_OKCANCEL) != IDOK) return;
  // Counted again, because the limit for the reader was taken before the file was read and the
  // question answered.
  if (CFormulaLibraryMemoryDb::Size() + static_cast<int>(records.size()) > kMaxFormulaRecords) {
    Show(kLibraryFull);
    return;
  }
  // Every record is checked first, the names of the file's own records counting as taken.
  CImportNames names;
  // One refused record ends the import with nothing added. The renames so far touched just the
  // local list, so they vanish with it.
  for (tag_STOCK_FORMULALIBRARY_STRUCT& record : records) {
    CXStringT message;
    if (!CheckImportTarget(target, record, message, &names)) {
      Show(message);
      return;
    }
  }
  // All or nothing: the records join the library, then its table in one transaction; when
  // that fails they leave the library again, and a kill part-way leaves the table as it was.
  CImportProgress adding(this, false);
  std::vector<int> added;
  added.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const int id = CFormulaLibraryMemoryDb::AddFormulaScript(target, records[i]);
    if (id != -1) added.push_back(id);
    adding.Step(i + 1, records.size(), true);
  }
  FormulaPtrVector stored;
  stored.reserve(added.size());
  for (int id : added) stored.push_back(CFormulaLibraryMemoryDb::GetRecordByID(id));
  CXStringT why;
  // The table takes the new records in one call, after they have their ids from the library. On
  // failure those same ids are removed from memory, so it again matches the table.
  if (!CStockDbFormula::AddRecords(stored, &why)) {
    for (int id : added) CFormulaLibraryMemoryDb::Delete(id);
    adding.Close();
    ShowSaveFailure(m_hWnd, why);
    return;
  }
  // Closed before the rebuild, so that the tree is selected and shown in a dialog that is enabled
  // again.
  adding.Close();
  Refill();
  CRelayhub::UpdateFormulaChanged(-1);
  SelectAndShow(FindItemById(target), true);
}

// Writes the selected formula, or the formulas at any depth below the selected directory. The
// groups themselves are not handed to the writer.
void CFormulaTreeCtrl::ExportExp() {
  HTREEITEM selected = GetSelectedItem();
  if (ItemDataOf(selected) == nullptr) return;
  const CXStringT path = ChooseExpFile(false);
  // Empty when the file box was cancelled.
  if (path.empty()) return;
  FormulaPtrVector records;
  auto collect = [&](auto& self, HTREEITEM item) -> void {
    const tag_FORMULA_TREE_ITEM_STRUCT* node = ItemDataOf(item);
    if (node == nullptr) return;
    if (!node->_IsDirectory) {
      // A formula the library no longer holds is left out, so the count in the question is the
      // number of records that will be written.
      if (FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(node->_Id)) records.push_back(record);
    }
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) self(self, child);
  };
  collect(collect, selected);
  CXStringT question;
  question.Format(u"即将导出 %d 个公式，确定吗？", static_cast<int>(records.size()));
  if (Ask(question, MB_OKCANCEL) != IDOK) return;
  CXStringT folder;
  CXStringT file;
  if (!SplitPath(path, folder, file)) return;
  try {
    StockDbFile.m_FormulaExpImp.SaveToFile(folder, file, records);
  } catch (const std::exception& error) {
    // A failed export is no silent success.
    GetAppLog().Printf(u"写入公式导出文件失败: %S\r\n", error.what());
    Show(u"公式导出失败！");
  }
}

// ---------------------------------------------------------------- the command bar

CFormulaTreeManagerCommandBar::CFormulaTreeManagerCommandBar() : m_font(u"宋体", 12, 6, false) {}

CFormulaTreeManagerCommandBar::~CFormulaTreeManagerCommandBar() {
  // Also done in OnDestroy; a bar that has been replaced by a later one leaves the pointer alone
  // in both places.
  if (ActiveFormulaTreeCommandBar == this) ActiveFormulaTreeCommandBar = nullptr;
}

void CFormulaTreeManagerCommandBar::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, 0xF0F0F0);
}

int CFormulaTreeManagerCommandBar::OnCreate(LPCREATESTRUCT createStruct) {
  // Returning -1 from here makes the creation of the window fail, as it does when a button cannot
  // be created.
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  ActiveFormulaTreeCommandBar = this;
  for (int i = 0; i < kButtonCount; ++i) {
    // A button that already has a window is kept, so it is not created twice.
    if (m_buttons[i].GetSafeHwnd() != 0) continue;
    if (!m_buttons[i].Create(kCaptions[i], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 80, 20), this,
                             kFirstButton + i)) {
      return -1;
    }
    m_buttons[i].SetFont(&m_font, TRUE);
  }
  return 0;
}

void CFormulaTreeManagerCommandBar::OnDestroy() {
  if (ActiveFormulaTreeCommandBar == this) ActiveFormulaTreeCommandBar = nullptr;
  CStockWndBase::OnDestroy();
}

void CFormulaTreeManagerCommandBar::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  for (int i = 0; i < kButtonCount; ++i) {
    // A size message may come before the buttons exist, so those without a window are passed over.
    if (m_buttons[i].GetSafeHwnd() == 0) continue;
    // Places the buttons in rows of four. Button 5 is in column 1 of row 1, so x is 30 + 105 = 135
    // and y is 7 + 25 = 32.
    const int x = 30 + 105 * (i % 4);
    const int y = 7 + 25 * (i / 4);
    m_buttons[i].MoveWindow(CRect(x, y, x + 80, y + 20));
  }
}

void CFormulaTreeManagerCommandBar::EnableCommandBarButtons(int kind, const tag_STOCK_FORMULALIBRARY_STRUCT* record) {
  // The kind is the index into kEnableSets, so a value outside its four rows is ignored and the
  // buttons stay as they are.
  if (kind < 0 || kind > 3) return;
  for (int i = 0; i < kButtonCount; ++i) {
    const bool on = std::find(kEnableSets[kind].begin(), kEnableSets[kind].end(), i) != kEnableSets[kind].end();
    if (m_buttons[i].GetSafeHwnd() != 0) m_buttons[i].EnableWindow(on);
  }
  // The caption names what the next press does: a formula in common use offers to end that. For
  // other kinds the button keeps its last caption.
  if (kind == kKindFormula && record != nullptr && m_buttons[4].GetSafeHwnd() != 0) {
    m_buttons[4].SetWindowText(record->_IsUserful ? u"取消常用" : u"设为常用");
  }
}

BOOL CFormulaTreeManagerCommandBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Commands outside the bar's own ids go to the base class.
  if (id < kFirstButton || id > kExitButton) return CStockWndBase::OnCommand(wParam, lParam);
  if (id == kExitButton) {
    CFormulaManagerDialog* manager = ActiveFormulaManagerDialog;
    // Exit closes the manager as its cancel does. The pointer and the window are both tested,
    // since the bar may outlive the dialog or stand without one.
    if (manager != nullptr && ::IsWindow(manager->GetSafeHwnd())) manager->OnCancel();
    return TRUE;
  }
  CFormulaTreeCtrl* tree = ActiveFormulaLibraryTree;
  // Without a mode 0 tree the press counts as handled and has no effect.
  if (tree == nullptr) return TRUE;
  switch (id) {
    case 588: tree->NewGroup(); break;
    case 589: tree->NewFormula(); break;
    case 590: tree->EditFormula(); break;
    case 591: tree->DeleteSelected(); break;
    case 592:
      // The ids run in step with the button index, so 592 is m_buttons[4]. The caption is left
      // alone when nothing is selected; otherwise it follows the state ToggleCommonUse returns,
      // which after a failed save is the old one.
      if (tree->ItemDataOf(tree->GetSelectedItem()) != nullptr) {
        m_buttons[4].SetWindowText(tree->ToggleCommonUse() ? u"取消常用" : u"设为常用");
      }
      break;
    case 593: tree->ImportExp(); break;
    case 594: tree->ExportExp(); break;
    default: break;
  }
  return TRUE;
}

// ---------------------------------------------------------------- the frame

CFormulaTreeManagerFrame::CFormulaTreeManagerFrame() : m_tree(0) {}

int CFormulaTreeManagerFrame::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  // Created with an empty rectangle; OnSize gives the tree and the bar their places.
  if (!m_tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, CRect(0, 0, 0, 0), this,
                     IDC_TREE)) {
    return -1;
  }
  if (!m_bar.CreateEx(0, StockWndClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_COMMAND_BAR)) {
    return -1;
  }
  // The tree filled itself and may have selected a group before the bar existed, so that selection
  // could not reach the buttons. Here they are set for it once.
  m_tree.UpdateCommandBarFor(m_tree.GetSelectedItem());
  return 0;
}

void CFormulaTreeManagerFrame::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  // The bar takes the lowest 60 pixels and the tree the rest: at a height of 400 the tree ends at
  // 340. Two rows of buttons need 7 + 25 + 20 = 52 of them. A window lower than 60 gives the tree
  // a height of 0, not a negative one.
  if (m_tree.GetSafeHwnd() != 0) m_tree.MoveWindow(CRect(0, 0, cx, std::max(0, cy - 60)));
  if (m_bar.GetSafeHwnd() != 0) m_bar.MoveWindow(CRect(0, cy - 60, cx, cy));
}

BOOL CFormulaTreeManagerFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The bar follows the selection, also when the keyboard moves it.
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The larger NMTREEVIEW structure is read after the sender and the code have been checked,
  // because other notices carry just the header or a different structure.
  if (header != nullptr && header->idFrom == IDC_TREE && header->code == TVN_SELCHANGED) {
    m_tree.UpdateCommandBarFor(reinterpret_cast<const NMTREEVIEW*>(lParam)->itemNew.hItem);
  }
  return CStockWndBase::OnNotify(wParam, lParam, result);
}
