// The formula library as a tree, and the page "所有公式" of the formula manager that
// manages it.
//
// CFormulaTreeCtrl shows the library in one of three modes: 0 the whole library under the
// root "股票公式库" (the manager's tree, which carries the management operations), 1 the
// technical indicators in common use, 2 every technical indicator (the page "用户技术指标").
// Modes 1 and 2 refill on SMT_UpdateFormulaChanged; mode 0 refills after its own
// operations. A double click on a formula runs it through RunFormulaById.
//
// CFormulaTreeManagerFrame holds the mode-0 tree over CFormulaTreeManagerCommandBar, eight
// buttons (ids 588 to 595) enabled by the kind of the selected item (or of no item, after a
// click beside the items): the root, a directory, a formula.
//
// Every change is written to the library and its table at once and announced with
// CRelayhub::UpdateFormulaChanged. The library holds at most kMaxFormulaRecords records.
// UI thread only.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/widgets/WindowBases.h"
#include "common/XString.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/controls/Controls.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/gdi/Image.h"
#include "store/formulalib/FormulaRecord.h"

class CFormulaTreeCtrl;
class CFormulaTreeManagerCommandBar;

inline constexpr int kMaxFormulaRecords = 10000;

// The mode-0 tree and the command bar while they exist.
extern CFormulaTreeCtrl* ActiveFormulaLibraryTree;
extern CFormulaTreeManagerCommandBar* ActiveFormulaTreeCommandBar;

struct tag_FORMULA_TREE_ITEM_STRUCT {
  bool _IsDirectory = false;
  int _Id = -1;
  bool _IsUserful = false;
};

// The names of one import. A name the library or an earlier record of the import holds
// gets "(导入)" appended while it is taken, three times at most, and then a number instead,
// "(导入4)", "(导入5)" and on, counted per name: each clash costs a lookup or two, not a walk
// past every name the import has given before. Names are cut to kMaxImportedNameLength
// characters first.
class CImportNames {
 public:
  static constexpr size_t kMaxImportedNameLength = 64;
  // The name to import under, which counts as taken from now on.
  CXStringT Take(const CXStringT& name);

 private:
  bool Taken(const CXStringT& name) const;

  std::set<CXStringT> m_taken;
  std::map<CXStringT, int> m_nextNumber;  // by name as cut
};

// Whether `record` may be imported into the directory `target`: the directory must exist
// and be of the record's type. The record's name becomes the one `names` (the import's
// names so far; none: a single record) gives it; its parent becomes the target and its id
// -1. False with the message to show.
bool CheckImportTarget(int target, tag_STOCK_FORMULALIBRARY_STRUCT& record, CXStringT& message,
                       CImportNames* names = nullptr);

class CFormulaTreeCtrl : public CTreeCtrl {
 public:
  enum { kImageRoot = 0, kImageDirectory = 1, kImageFormula = 2 };

  explicit CFormulaTreeCtrl(int mode);
  ~CFormulaTreeCtrl() override;

  const int m_nMode;

  // Creates the tree and fills it (colours, font and images by mode).
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void Refill();

  // The command bar's operations, on the selected item.
  bool NewGroup();
  void NewFormula();
  void EditFormula();
  void DeleteSelected();
  // The new in-common-use flag; false also when no formula is selected.
  bool ToggleCommonUse();
  // The file is read by the reader program; a file that cannot be read says why
  // ("公式导入失败！" and the reason). The records enter the library and its table all
  // together or not at all, with a progress bar when that takes longer than a moment.
  void ImportExp();
  void ExportExp();
  // How long an import runs before its progress bar shows (tests show it at once).
  static void SetImportProgressDelay(std::chrono::milliseconds delay);

  HTREEITEM FindItemById(int id) const;
  const tag_FORMULA_TREE_ITEM_STRUCT* ItemDataOf(HTREEITEM item) const;
  // Enables the command bar for the item (null: no item).
  void UpdateCommandBarFor(HTREEITEM item);
  // The name, padded to 220 pixels, then "[系统,附图,常用,加密,分时图可用]" as they apply.
  CXStringT FormatItemText(const tag_STOCK_FORMULALIBRARY_STRUCT& record);

  // The path of an export file chosen in the open (import) or save dialog, ".exp" added to a
  // name without extension; empty when cancelled.
  CXStringT ChooseExpFile(bool import);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The window's own double-click handler stays reachable beside the tree's one below.
  using CTreeCtrl::OnLButtonDblClk;

 private:
  HTREEITEM InsertNode(const CXStringT& text, int image, HTREEITEM parent, bool directory, int id, bool userful);
  void FillDirectory(HTREEITEM item, int id);
  void SelectAndShow(HTREEITEM item, bool expand);
  // The formula editor on (directory, formula); after 确认 the tree shows the stored formula.
  void RunEditor(int parent, int formula);
  void OnLButtonDblClk(CPoint point);

  std::vector<std::unique_ptr<tag_FORMULA_TREE_ITEM_STRUCT>> m_items;
  CAutoFont m_font;
  CImageList m_images;
};

class CFormulaTreeManagerCommandBar : public CStockWndBase {
 public:
  enum { kFirstButton = 588, kButtonCount = 8, kExitButton = 595, kCommonUseButton = 592 };
  // Kinds of the selected item.
  enum { kKindRoot = 0, kKindDirectory = 1, kKindFormula = 2, kKindNone = 3 };

  CFormulaTreeManagerCommandBar();
  ~CFormulaTreeManagerCommandBar() override;

  CButton m_buttons[kButtonCount];
  const CButton (&GetButtons() const)[kButtonCount] { return m_buttons; }
  CAutoFont m_font;

  // Enables the buttons of the kind; for a formula, 592 reads "取消常用" or "设为常用". A kind
  // above 3 changes nothing.
  void EnableCommandBarButtons(int kind, const tag_STOCK_FORMULALIBRARY_STRUCT* record);
  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CFormulaTreeManagerFrame : public CStockWndBase {
 public:
  enum { IDC_TREE = 999, IDC_COMMAND_BAR = 888 };

  CFormulaTreeManagerFrame();
  CFormulaTreeCtrl m_tree;
  const CFormulaTreeCtrl& GetTree() const { return m_tree; }
  CFormulaTreeManagerCommandBar m_bar;
  const CFormulaTreeManagerCommandBar& GetBar() const { return m_bar; }
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
