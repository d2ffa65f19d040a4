// CPolicyManagerDialog ("策略管理器", dialog 150): the strategy library as a tree of
// directories and strategies under "搜股策略库". Everything happens in the tree's context
// menus and on double-click: directories are created and deleted, strategies created in a
// directory, edited in the strategy editor, deleted and marked for common use (the
// strategy bar's buttons). Every change is written to the library and PolicyLib.dat at
// once; changes that alter the strategies on offer are announced with
// CRelayhub::UpdatePolicyLibChanged. Run it through
// CSpecialControlWndBase<CPolicyManagerDialog>. UI thread only.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "common/XString.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/dialogs/Dialog.h"
#include "platform/qt/gdi/Image.h"
#include "store/policy/PolicyRecord.h"

struct tag_POLICY_TREE_ITEM_STRUCT {
  int _Kind = 1;  // 1 directory, 0 strategy
  int _Id = -1;
  bool _IsUserful = false;
};

class CPolicyManagerTree : public CTreeCtrl {
 public:
  enum {
    ID_NEW_DIRECTORY = 1025,
    ID_DELETE = 1026,
    ID_IMPORT = 1027,
    ID_NEW_POLICY = 1028,
    ID_EDIT_POLICY = 1029,
    ID_COMMON_USE = 1030,
    ID_EXPORT = 1031,
  };
  enum { kImageRoot = 0, kImageDirectory = 1, kImagePolicy = 2 };

  void Attach();
  void FillTree();
  const tag_POLICY_TREE_ITEM_STRUCT* ItemDataOf(HTREEITEM item) const;
  HTREEITEM FindItemById(int id) const;
  void SelectById(int id, bool expand);
  static CXStringT PolicyCaption(const tag_POLICY_LIBRARY_STRUCT& record);
  // The context menu of an item (null: empty space): command ids, 0 for a separator.
  std::vector<std::pair<UINT, const char16_t*>> MenuFor(HTREEITEM item) const;

  void OnNewDirectory();
  void OnDelete();
  void OnNewPolicy();
  void OnEditPolicy();
  void OnCommonUse();

  // The strategy editor's modal run on a strategy with its backup; IDOK on OK.
  virtual int RunEditor(tag_POLICY_LIBRARY_STRUCT& policy, const tag_POLICY_LIBRARY_STRUCT& backup);
  // The directory name asked for by 创建目录; empty when cancelled.
  virtual CXStringT AskDirectoryName();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FillUnder(HTREEITEM item, int id);

  std::vector<std::unique_ptr<tag_POLICY_TREE_ITEM_STRUCT>> m_items;
  CImageList m_images;
};

class CPolicyManagerDialog : public CDialog {
 public:
  enum { IDD = 150, IDC_TREE = 275 };

  CPolicyManagerDialog();
  ~CPolicyManagerDialog() override;

  CPolicyManagerTree& Tree() { return *m_pTree; }

 protected:
  // A tree of another class (the tests' scripted one) may be handed in.
  explicit CPolicyManagerDialog(std::unique_ptr<CPolicyManagerTree> tree);
  BOOL OnInitDialog() override;

 private:
  std::unique_ptr<CPolicyManagerTree> m_pTree;
};
