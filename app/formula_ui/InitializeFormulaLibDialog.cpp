/*
 * Turns a formula library text into a new formula library, and hosts the dialog whose import and
 * export buttons run the conversion each way through one text box. An import parses the whole
 * text, then goes through its nodes in text order, compiling each formula and collecting the
 * results in a staged library beside the live one. The live library is touched only after the last
 * node is staged and the user has accepted what would disappear. It is then cleared, refilled and
 * saved, and a failed save puts copies of the former records back. Progress and errors go line by
 * line to a log callback, which the dialog points at its read-only log box.
 */
#include "app/formula_ui/InitializeFormulaLibDialog.h"

#include <set>
#include <unordered_map>
#include <vector>

#include "app/formula_ui/FormulaLibraryText.h"
#include "app/formula_ui/SaveFailure.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "common/AppLog.h"
#include "dispatch/Relayhub.h"
#include "formula/compiler/Reckoner.h"
#include "platform/core/MessageBox.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace {

// Both ends are inclusive, which leaves 10001 ids for NewId to hand out. Only new ids are held to
// this range: Number reuses a live record's id without checking it.
constexpr int kFirstId = 3025;
constexpr int kLastId = 13025;  // the last id a formula command carries

// Changes only a to z, so "Ma5" becomes "MA5" while Chinese text passes through as it is. Name
// lookups during the rebuild use this form and therefore ignore ASCII case.
CXStringT AsciiUpper(const CXStringT& text) {
  CXStringT upper = text;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return upper;
}

struct NameHash {
  size_t operator()(const CXStringT& text) const { return std::hash<std::u16string_view>()(text.View()); }
};

// The library being rebuilt, aside from the live one until it is complete.
class CStagedLibrary {
 public:
  CStagedLibrary() {
    CFormulaLibraryMemoryDb::GetAll(m_all);
    for (FormulaRecordPtr record : m_all) {
      // emplace keeps the first record of a key. A second live record whose name has the same
      // upper-cased form can't be matched by Number, so it ends up in Dropped.
      m_live.emplace(AsciiUpper(record->_Name), record);
      // Live ids count as used from the start, so a new record never gets the id of a live one,
      // not even of one about to be dropped.
      m_used.insert(record->_Id);
    }
  }

  // The live records the staged library does not take over: what the rebuild would drop.
  std::vector<FormulaRecordPtr> Dropped() const {
    std::vector<FormulaRecordPtr> dropped;
    for (FormulaRecordPtr record : m_all) {
      // m_kept fills as Number runs, so the answer is complete only after the last node has been
      // staged.
      if (m_kept.count(record->_Id) == 0) dropped.push_back(record);
    }
    return dropped;
  }

  // m_byName stores positions in this vector, which stay right when it grows. A pointer from Find
  // does not survive a reallocation.
  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> records;

  // The staged record of an upper-cased name; null when none.
  const tag_STOCK_FORMULALIBRARY_STRUCT* Find(const CXStringT& name) const {
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &records[found->second];
  }

  // Gives the record the id and name of the live record of its name and kind when there is
  // one, else a new id; false when no id is left.
  bool Number(tag_STOCK_FORMULALIBRARY_STRUCT& record, const CXStringT& upperName) {
    const auto live = m_live.find(upperName);
    // The order of the tests matters, because the insert marks the live record as kept. Run before
    // the kind test, it would hide a record from Dropped that is not taken over. If the text
    // declares a directory X where the live X is a formula, the directory gets a new id and the
    // formula counts as dropped.
    if (live != m_live.end() && live->second->_IsDirectory == record._IsDirectory &&
        m_kept.insert(live->second->_Id).second) {
      record._Id = live->second->_Id;
      // The live spelling wins: a live "Ma5" declared as "MA5" stays "Ma5", while the lookup key
      // remains upper-cased.
      record._Name = live->second->_Name;
    } else {
      record._Id = NewId();
      if (record._Id == -1) return false;
      record._Name = upperName;
    }
    m_used.insert(record._Id);
    return true;
  }

  // The name must not be staged yet: emplace would leave the old position in place and the new
  // record could not be found by name. Callers check with Find first.
  void Add(tag_STOCK_FORMULALIBRARY_STRUCT record, const CXStringT& upperName) {
    m_byName.emplace(upperName, records.size());
    records.push_back(std::move(record));
  }

 private:
  int NewId() const {
    // The set is ordered, so its last element is the largest id. With no ids the result is 3025,
    // and with 3100 as the largest it is 3101. Once 13025 is reached, the loop below looks for the
    // lowest gap, and -1 means there is none.
    const int largest = m_used.empty() ? kFirstId - 1 : *m_used.rbegin();
    if (largest < kLastId) return std::max(largest + 1, kFirstId);
    for (int id = kFirstId; id <= kLastId; ++id) {
      if (m_used.count(id) == 0) return id;
    }
    return -1;
  }

  FormulaPtrVector m_all;
  std::unordered_map<CXStringT, FormulaRecordPtr, NameHash> m_live;
  std::unordered_map<CXStringT, size_t, NameHash> m_byName;
  std::set<int> m_used;
  std::set<int> m_kept;
};

// Whether the user lets the rebuild drop what the text does not declare: the count of
// formulas and directories and their names (the first twenty) are shown first.
bool ConfirmDrop(HWND owner, const std::vector<FormulaRecordPtr>& dropped) {
  constexpr size_t kNamesShown = 20;
  int formulas = 0;
  int directories = 0;
  CXStringT names;
  for (size_t i = 0; i < dropped.size(); ++i) {
    ++(dropped[i]->_IsDirectory ? directories : formulas);
    if (i < kNamesShown) names += (i > 0 ? u"、" : u"") + dropped[i]->_Name;
  }
  // With 23 dropped records, 20 names are listed and followed by this mark, while the two counts
  // still cover all 23.
  if (dropped.size() > kNamesShown) names += u"等";
  CXStringT question;
  question.Format(u"文本中没有以下%d个公式、%d个目录，初始化公式库将把它们删除：\r\n%s\r\n\r\n确定要继续吗？", formulas,
                  directories, names.c_str());
  // Cancel is the default: a slip of the Enter key keeps the library.
  return ::MessageBox(owner, question.c_str(), CVersionControler::GetAppName().c_str(),
                      MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK;
}

}  // namespace

bool RebuildFormulaLibraryFromText(const CXStringT& text, const std::function<void(const CXStringT&)>& log,
                                   HWND owner) {
  log(u"开始检查初始化公式库文本的格式...\r\n");
  std::vector<tag_FORMULA_TEXT_NODE_STRUCT> nodes;
  try {
    nodes = ParseFormulaLibraryText(text);
  } catch (const CInitFormulaException& error) {
    log(error.Text());
    log(u"\r\n文本格式发现错误，初始化工作被迫终止！\r\n");
    return false;
  }
  log(u"文本格式未发现错误，开始编译公式代码并生成公式库...\r\n");

  CStagedLibrary staged;
  // Each node yields at most one record, so the vector does not reallocate during the loop.
  staged.records.reserve(nodes.size());
  const CXStringT root(u"ROOT");
  CXStringT line;
  for (tag_FORMULA_TEXT_NODE_STRUCT& node : nodes) {
    const CXStringT parentName = AsciiUpper(node._ParentName);
    const CXStringT name = AsciiUpper(node._Name);
    // The root id is also what remains when the parent is not found, so parentFound has to be
    // tested before parentId is relied on.
    int parentId = CFormulaLibraryMemoryDb::GetRootID();
    FORMULA_TYPE parentType = FORMULA_TYPE_NONE;
    bool parentFound = parentName == root;
    if (!parentFound) {
      // Only staged records are searched: a directory has to come before its children in the text,
      // and one that exists only in the live library does not count. A formula's name is not
      // accepted as a parent.
      if (const tag_STOCK_FORMULALIBRARY_STRUCT* parent = staged.Find(parentName); parent && parent->_IsDirectory) {
        parentFound = true;
        parentId = parent->_Id;
        parentType = parent->_FormulaType;
      }
    }
    tag_STOCK_FORMULALIBRARY_STRUCT record;
    record._ParentId = parentId;
    record._IsSystem = true;
    if (node._Kind == 1) {
      if (!parentFound) {
        line.Format(u"创建目录<%s>的时候发现错误，指定的上级目录<%s>不存在,初始化工作被迫终止！\r\n", name.c_str(),
                    parentName.c_str());
        log(line);
        return false;
      }
      // Find runs first, so a duplicate name neither uses up an id nor marks a live record as
      // kept. A duplicate and a full id range give the same message.
      if (staged.Find(name) != nullptr || !staged.Number(record, name)) {
        line.Format(u"创建目录<%s>的时候发现错误，目录名非法,初始化工作被迫终止！\r\n", name.c_str());
        log(line);
        return false;
      }
      record._IsDirectory = true;
      // A type of 0 means the directory inherits its parent's type. Directly under the root that
      // is FORMULA_TYPE_NONE.
      record._FormulaType = node._FormulaType != 0 ? static_cast<FORMULA_TYPE>(node._FormulaType) : parentType;
      staged.Add(std::move(record), name);
      continue;
    }

    // There is no line end here, so the success or failure text that follows lands on the same log
    // line.
    line.Format(u"开始编译公式<%s>...  ", name.c_str());
    log(line);
    if (!parentFound) {
      line.Format(u"创建公式<%s>的时候发现错误，指定的上级目录<%s>不存在,初始化工作被迫终止！\r\n", name.c_str(),
                  parentName.c_str());
      log(line);
      return false;
    }
    if (staged.Find(name) != nullptr) {
      line.Format(u"创建公式<%s>的时候发现错误，公式名重复,初始化工作被迫终止！\r\n", name.c_str());
      log(line);
      return false;
    }
    MACHINE_TYPE machine;
    CXStringT error;
    // The formula is compiled under its directory's type, the same one stored in the record below.
    // An error ends the whole rebuild, and what was staged so far is discarded with the local
    // object.
    if (!CReckoner::StartCompile(parentType, name.c_str(), node._Source.c_str(), machine, error)) {
      log(u"失败！\r\n");
      log(u"原因: " + error + u"\r\n");
      return false;
    }
    line.Format(u"成功！,产生了%d条字节码指令,预定义了%d个变量,%d条输出线,%d个绘图函数,调用了%d次外部公式,%d次解盘输出\r\n",
                static_cast<int>(machine.Code.size()), static_cast<int>(machine.Variables.size()),
                machine.OutputLineCount, machine.ValuelessOutputCount, machine.FormulaCallCount,
                machine.ExplainOutputCount);
    log(line);
    // A formula takes its type from its directory, and the root has only FORMULA_TYPE_NONE to
    // give.
    if (parentId == CFormulaLibraryMemoryDb::GetRootID()) {
      line.Format(u"创建公式<%s>的时候发现错误，不允许在根目录下创建公式,初始化工作被迫终止！\r\n", name.c_str());
      log(line);
      return false;
    }
    record._Description = node._Description;
    record._IsDirectory = false;
    record._IsUserful = node._IsUserful;
    record._IsEncrypted = node._IsEncrypted;
    for (int i = 0; i < kFormulaPeriodCount; ++i) record._PeriodEnabled[i] = node._Periods[i];
    record._IsVice = !node._IsMainMode;
    record._Parameters = node._Parameters;
    record._UsageNotes = node._Usage;
    record._Machine = std::move(machine);
    record._FormulaType = parentType;
    if (node._IsEncrypted) {
      // The digest is taken from the plain source, while _Source receives the sealed form. If
      // sealing fails the rebuild stops, so the plain text is not stored in its place.
      record._SourceDigest = FormulaSourceDigest(node._Source);
      if (!SealFormulaSource(node._Password, node._Source, record._Source)) {
        line.Format(u"创建公式<%s>的时候发现错误，公式加密失败,初始化工作被迫终止！\r\n", name.c_str());
        log(line);
        return false;
      }
    } else {
      record._Source = node._Source;
    }
    if (!staged.Number(record, name)) {
      line.Format(u"创建公式<%s>的时候发现错误，公式库已满,初始化工作被迫终止！\r\n", name.c_str());
      log(line);
      return false;
    }
    // This has to follow Number, which sets _Name and may choose the live spelling over the
    // upper-cased one.
    record._Pysm = CMarketMemoryDb::GetPysm(record._Name);
    staged.Add(std::move(record), name);
  }

  // Complete. What the text does not declare goes only when the user says so.
  const std::vector<FormulaRecordPtr> dropped = staged.Dropped();
  if (!dropped.empty() && !ConfirmDrop(owner, dropped)) {
    log(u"初始化工作被取消，公式库保持不变。\r\n");
    return false;
  }
  // The ids are copied out as plain numbers before Clear, so the later cleanup does not depend on
  // the records behind these pointers.
  std::set<int32_t> droppedIds;
  for (FormulaRecordPtr record : dropped) droppedIds.insert(record->_Id);
  // The rebuilt library takes the old one's place once its file holds it; until then the
  // old one is kept, to be put back.
  FormulaPtrVector held;
  CFormulaLibraryMemoryDb::GetAll(held);
  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> old;
  old.reserve(held.size());
  // Copies the record itself and not the pointer, so the old content outlives Clear and can be
  // added back.
  for (FormulaRecordPtr record : held) old.push_back(*record);
  CFormulaLibraryMemoryDb::Clear();
  for (const tag_STOCK_FORMULALIBRARY_STRUCT& record : staged.records) CFormulaLibraryMemoryDb::AddRecord(record);
  CXStringT why;
  // Save is handed no records, only a place for the reason of a failure, so the staged records
  // must already be in the live library.
  if (!CStockDbFormula::Save(&why)) {
    CFormulaLibraryMemoryDb::Clear();
    for (const tag_STOCK_FORMULALIBRARY_STRUCT& record : old) CFormulaLibraryMemoryDb::AddRecord(record);
    log(u"公式库文件保存失败！" + why + u"公式库保持不变。\r\n");
    ShowSaveFailure(owner, why);
    return false;
  }
  // No page is to show a formula that may get a dropped one's id.
  CStockTemplateMemoryDb::ForgetFormulaIDs(droppedIds);
  // Sent only after a successful save and after the templates have forgotten the dropped ids. The
  // failing and cancelled paths return without it.
  CRelayhub::UpdateFormulaChanged(-1);
  return true;
}

// ---------------------------------------------------------------- the dialog

CInitializeFormulaLibDialog::CInitializeFormulaLibDialog() : m_font(u"宋体", 12, 6, false) {}

CInitializeFormulaLibDialog::~CInitializeFormulaLibDialog() = default;

int CInitializeFormulaLibDialog::DoModal(CWnd* parent) {
  return DoModal(u"初始化公式库", CRect(100, 100, 1124, 900), parent);
}

int CInitializeFormulaLibDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  if (!m_editText.Create(CRect(0, 0, 0, 0), this, IDC_TEXT)) return -1;
  m_editLog.bShowLineNumbers = false;
  m_editLog.bShowLineEndMarks = false;
  m_editLog.bHighlightCurrentLine = false;
  m_editLog.bReadOnly = true;
  if (!m_editLog.Create(CRect(0, 0, 0, 0), this, IDC_LOG)) return -1;
  m_editLog.EnsureCaretVisible(true);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  if (!m_btnImport.Create(u"导 入", style, CRect(0, 0, 80, 30), this, IDC_IMPORT)) return -1;
  if (!m_btnExport.Create(u"导 出", style, CRect(0, 0, 80, 30), this, IDC_EXPORT)) return -1;
  m_btnImport.SetFont(&m_font, TRUE);
  m_btnExport.SetFont(&m_font, TRUE);
  CRect client;
  GetClientRect(&client);
  // The children were created with empty or provisional rectangles, so one explicit layout gives
  // them their places.
  OnSize(0, client.Width(), client.Height());
  return 0;
}

void CInitializeFormulaLibDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  // The export button is created last, so its handle shows that the other children exist. Size
  // messages arriving earlier are ignored here.
  if (m_btnExport.GetSafeHwnd() == 0) return;
  // The log keeps a height of 399 and the text box takes the rest. In a client area of 1000 by
  // 770, the text spans 0 to 370 and the log 371 to 770, both 900 wide, with the buttons in the
  // right-hand strip. Below a height of 400 the text box shrinks to nothing.
  m_editText.MoveWindow(CRect(0, 0, cx - 100, std::max(0, cy - 400)));
  m_editLog.MoveWindow(CRect(0, cy - 399, cx - 100, cy));
  m_btnImport.MoveWindow(CRect(cx - 90, 30, cx - 10, 60));
  m_btnExport.MoveWindow(CRect(cx - 90, 70, cx - 10, 100));
}

BOOL CInitializeFormulaLibDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_IMPORT:
      OnImport();
      return TRUE;
    case IDC_EXPORT:
      OnExport();
      return TRUE;
    default:
      return CStockDialogBase::OnCommand(wParam, lParam);
  }
}

CXStringT CInitializeFormulaLibDialog::LogText() {
  CXStringT text;
  m_editLog.GetText(text);
  return text;
}

void CInitializeFormulaLibDialog::OnImport() {
  CXStringT text;
  const int lines = m_editText.GetLineCount();
  // With no lines, lines - 1 would be -1. The text then stays empty and is still passed to the
  // rebuild.
  if (lines > 0) {
    m_editText.GetTextRange(0, 0, lines - 1, m_editText.GetLineLength(lines - 1, false), text);
    CSimpleEditCtrl::ExpandCarriageReturns(text);
  }
  m_editLog.ClearAll();
  // The result is not needed here, since the outcome is already in the log. The callback runs only
  // during this call, so capturing this is enough.
  RebuildFormulaLibraryFromText(
      text, [this](const CXStringT& line) { m_editLog.InsertText(line, false); }, m_hWnd);
  m_editLog.Invalidate();
}

void CInitializeFormulaLibDialog::OnExport() {
  const CXStringT app = CVersionControler::GetAppName();
  bool includeProtected = false;
  FormulaPtrVector all;
  CFormulaLibraryMemoryDb::GetAll(all);
  // Directories are left out of the test. Without an encrypted formula no question is asked and
  // includeProtected stays false.
  const bool anyProtected =
      std::any_of(all.begin(), all.end(), [](FormulaRecordPtr r) { return !r->_IsDirectory && r->_IsEncrypted; });
  if (anyProtected) {
    // The text shows passwords and plain sources to whoever sees the box or the clipboard.
    const int answer = ::MessageBox(m_hWnd,
                                    u"公式库中有加密公式。导出的文本将以明文含有它们的密码和源代码。\r\n"
                                    u"是：输入密码后一并导出；否：不导出加密公式；取消：不导出。",
                                    app.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL) return;
    includeProtected = answer == IDYES;
  }
  CXStringT text;
  const bool done = ExportFormulaLibraryAsText(
      text, includeProtected, [this](const tag_STOCK_FORMULALIBRARY_STRUCT& record, CXStringT& password) {
        CXStringT caption;
        caption.Format(u"公式<%s>有密码保护，请输入密码才可以导出！", record._Name.c_str());
        CSpecialControlWndBase<CStringInputDialog> box;
        box.m_nWidth = 360;
        password = box.GetInputText(caption, this, true);
        // The box answers nothing only when it was cancelled: that stops the export.
        return !password.empty();
      });
  // The export was collected in a local string, so a stopped one leaves the text box as it was.
  if (!done) return;
  m_editText.ClearAll();
  m_editText.SetText(text);
  m_editText.Invalidate();
}
