// CDialogPolicyEditor ("策略编辑", dialog 151): edits one screening strategy in place: its
// name, its condition groups (logic, history window, adjusted data) with their conditions,
// and its stock range. The caller sets m_pPolicy and m_pBackup (a full copy taken before
// the run) and runs it modally; creation fails without a strategy. OK checks the strategy
// and announces the library change; the caller stores it. Cancel puts the backup back.
// A formula renamed while it is open (from a condition's picker) is renamed in the copy too,
// on the formula-changed notice and again at OK, as the library's strategies are.
// Run it through CSpecialControlWndBase<CDialogPolicyEditor>. UI thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "app/formula_ui/StockRangeChecklist.h"
#include "common/XString.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/dialogs/Dialog.h"
#include "platform/qt/gdi/Image.h"
#include "store/policy/PolicyRecord.h"

// The caption of a group and of a condition in the editor's tree.
CXStringT PolicyGroupCaption(const tag_GROUP_CONDITION_STRUCT& group);
CXStringT PolicyConditionCaption(const tag_SEARCH_FORMULA_STRUCT& condition);
// Whether a strategy name can title a result set: no "[", "]" or ",".
bool IsPolicyNameUsable(const CXStringT& name);

struct tag_POLICY_EDITOR_ITEM_STRUCT {
  int _Kind = 1;        // 1 group, 0 condition
  int _Group = -1;
  int _Condition = -1;  // -1 for a group
  int _Logic = 0;       // the group's logic for group items; 0 for conditions
};

class CDialogPolicyEditor;

class CPolicyEditorTree : public CTreeCtrl {
 public:
  CDialogPolicyEditor* m_pDialog = nullptr;

  void Attach();
  void FillTree(tag_POLICY_LIBRARY_STRUCT* policy);
  HTREEITEM FindItem(int kind, int group, int condition) const;
  const tag_POLICY_EDITOR_ITEM_STRUCT* ItemDataOf(HTREEITEM item) const;
  const tag_POLICY_EDITOR_ITEM_STRUCT* SelectedData() const { return ItemDataOf(GetSelectedItem()); }
  // Selects the item of (kind, group, condition) and scrolls it into view.
  void Reselect(int kind, int group, int condition);
  void AddGroup();
  void EditCondition();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  std::vector<std::unique_ptr<tag_POLICY_EDITOR_ITEM_STRUCT>> m_items;
  CImageList m_images;
};

class CDialogPolicyEditor : public CDialog {
 public:
  enum {
    IDD = 151,
    IDC_NAME = 276,
    IDC_TREE = 277,
    IDC_AND = 279,
    IDC_EDIT_CONDITION = 280,
    IDC_OR = 283,
    IDC_ADD_CONDITION = 245,
    IDC_DELETE = 285,
    IDC_ADVANCED = 308,
    IDC_ADD_GROUP = 248,
    IDC_RESET_GROUP = 251,
    IDC_FROM = 309,
    IDC_TO = 310,
    IDC_ADJUSTED = 311,
    IDC_RANGE = 312,
  };

  CDialogPolicyEditor();
  ~CDialogPolicyEditor() override;

  tag_POLICY_LIBRARY_STRUCT* m_pPolicy = nullptr;        // not owned
  const tag_POLICY_LIBRARY_STRUCT* m_pBackup = nullptr;  // not owned
  CXStringT m_strName;
  int m_nFrom = 0;
  int m_nTo = 0;
  int m_bAdjusted = 1;
  int m_nHiddenHeight = 0;
  size_t m_nRenamesSeen = 0;  // of CFormulaReferences' renames
  CPolicyEditorTree m_tree;
  CStockClassifyListCtrl m_list;

  // The commands of the dialog's buttons.
  void OnResetGroup();
  void OnGroupLogic(int logic);
  void OnAddCondition();
  void OnDelete();
  void OnAdvanced();
  void OnOK() override;
  void OnCancel() override;
  // The condition dialog's modal run on a condition; IDOK when it ended with OK.
  virtual int RunConditionDialog(tag_SEARCH_FORMULA_STRUCT& condition);
  // Renames the formulas of the strategy that were renamed since the dialog opened (or
  // last looked) and refills the tree when any was.
  void FollowFormulaRenames();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
