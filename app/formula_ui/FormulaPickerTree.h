// The formula picker trees of the strategy condition dialog (CPolicyFormulaTreeCtrl) and of
// the statistics editor (CHxtjFormulaTreeCtrl): the formula library under the root
// "股票公式库", each formula captioned name<description>, "    (常用)" and "(加密)" as they
// apply. A click applies the formula to the dialog (the dialog's select operation); the
// context menu of a formula edits it or shows its usage notes. The trees also turn an
// operand field's text into an output line of the selected formula or into a constant.
//
// Output lines: line n is the n-th output instruction; its shown name is the name the
// formula gives it, else "第%d条匿名输出" numbered n + 1, so that each unnamed line has a
// name of its own and a lookup by name finds that line. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "common/XString.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/gdi/Image.h"
#include "store/formulalib/FormulaRecord.h"
#include "store/policy/PolicyRecord.h"

struct tag_PICKER_TREE_ITEM_STRUCT {
  int _Kind = 1;  // 1 directory, 0 formula
  int _Id = -1;
  bool _IsUserful = false;
};

class CFormulaPickerTreeCtrl : public CTreeCtrl {
 public:
  enum { kImageRoot = 0, kImageDirectory = 1, kImageFormula = 2 };
  enum { ID_EDIT_FORMULA = 1025, ID_USAGE_NOTES = 1026 };

  CFormulaPickerTreeCtrl();
  ~CFormulaPickerTreeCtrl() override;

  // Styles, images and the first fill; the owning dialog calls it once the control exists.
  void Attach();
  void FillTree();

  const tag_PICKER_TREE_ITEM_STRUCT* ItemDataOf(HTREEITEM item) const;
  // The item of a library id, depth-first from the root (first child, then next sibling).
  HTREEITEM FindItemById(int id) const;
  // The item of the formula a condition or a statistic stored (its id and name): none when
  // the id's record is no formula of that name, as after the formula was deleted and its
  // id handed to another.
  HTREEITEM FindStoredFormula(int id, const CXStringT& name) const;
  // The library record of the selected item when it is a formula; null otherwise.
  const tag_STOCK_FORMULALIBRARY_STRUCT* SelectedFormula() const;
  // The caption of a formula item.
  static CXStringT FormulaCaption(const tag_STOCK_FORMULALIBRARY_STRUCT& record);

  // Output line n of a formula: false when it has no such line.
  bool GetOutput(const tag_STOCK_FORMULALIBRARY_STRUCT& formula, int n, tag_COMPAREDATA_STRUCT& operand) const;
  // The condition's or definition's stored parameter values made the current values of the
  // formula's inputs, when their number equals the formula's: by name, in order, up to the
  // first entry without an input of that name and position.
  static void ApplyStoredParameters(MACHINE_TYPE& machine, const std::vector<tag_FORMULA_PARAM_STRUCT>& values);
  // The number of output lines of a formula.
  static int OutputCount(const tag_STOCK_FORMULALIBRARY_STRUCT& formula);
  // The lowest line whose shown name equals the text; -1 when none.
  int FindOutputByName(const tag_STOCK_FORMULALIBRARY_STRUCT& formula, const CXStringT& text) const;
  // The entry of a stored line operand among the formula's listed lines: by its stored
  // line index when that is a line of the formula (operands stored before the unnamed
  // lines had names of their own all show the first one's), else by its shown name; -1
  // for a constant or a line the formula no longer has.
  int StoredLineEntry(const tag_STOCK_FORMULALIBRARY_STRUCT& formula, const tag_COMPAREDATA_STRUCT& operand) const;
  // Digits with at most one point (trimmed; empty is 0) make a constant operand; otherwise
  // the operand's value becomes 0 and the answer is false.
  static bool ParseConstant(const CXStringT& text, tag_COMPAREDATA_STRUCT& operand);
  // The control's text as a constant or a line of the selected formula; false, with a
  // message, when it is neither or no formula is selected.
  bool ResolveOperand(CWnd* control, tag_COMPAREDATA_STRUCT& operand);

  // The context menu's entries for an item: empty for anything but a formula.
  std::vector<UINT> MenuFor(HTREEITEM item) const;
  // 编辑公式: the formula editor on the selected formula; after OK the tree shows the stored
  // record again and the dialog refreshes its output controls.
  void EditSelectedFormula();
  // 指标用法注释: the usage notes of the selected formula, read-only.
  void ShowSelectedUsage();
  // A click on an item (null: beside the items).
  void Pick(HTREEITEM item);

 protected:
  // The unnamed-line name of a formula's line n.
  virtual CXStringT UnnamedLineName(const tag_STOCK_FORMULALIBRARY_STRUCT& formula, int n) const;
  // Whether a directory is listed.
  virtual bool ListsDirectory(const tag_STOCK_FORMULALIBRARY_STRUCT& directory) const;
  // The dialog's select operation and its refresh after a formula edit.
  virtual void OnPick(HTREEITEM item) = 0;
  virtual void OnFormulaEdited() = 0;
  // The dialog's parameter form is cleared before a click is applied.
  virtual void ClearForm() {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void SelectAndShow(HTREEITEM item, bool expand);

 private:
  HTREEITEM InsertNode(const CXStringT& text, int image, HTREEITEM parent, int kind, int id, bool userful);
  void FillDirectory(HTREEITEM item, int id);

  std::vector<std::unique_ptr<tag_PICKER_TREE_ITEM_STRUCT>> m_items;
  CImageList m_images;
};

class CDialogPolicyFormula;
class CDialogHXTJManagerFormulaEditor;

class CPolicyFormulaTreeCtrl : public CFormulaPickerTreeCtrl {
 public:
  CDialogPolicyFormula* m_pDialog = nullptr;

  // The dialog-specific operations (the condition dialog's).
  void SelectFormula(HTREEITEM item);
  void ShowConditionControls();
  bool CheckValid();

 protected:
  void OnPick(HTREEITEM item) override { SelectFormula(item); }
  void OnFormulaEdited() override { ShowConditionControls(); }
  void ClearForm() override;
};

class CHxtjFormulaTreeCtrl : public CFormulaPickerTreeCtrl {
 public:
  CDialogHXTJManagerFormulaEditor* m_pDialog = nullptr;

  void SelectFormula(HTREEITEM item);
  void ShowOutputList();
  bool CheckValid();

 protected:
  CXStringT UnnamedLineName(const tag_STOCK_FORMULALIBRARY_STRUCT& formula, int n) const override;
  bool ListsDirectory(const tag_STOCK_FORMULALIBRARY_STRUCT& directory) const override;
  void OnPick(HTREEITEM item) override { SelectFormula(item); }
  void OnFormulaEdited() override { ShowOutputList(); }
  void ClearForm() override;
};
