// The template manager window ("UI模板管理"): a tree of every UI template with its pages and
// each page's two layout scripts. Its context menus create, copy, delete and switch
// templates and pages through the live K-line frame, open the layout designer and export
// every page's layout texts; a double-click on a layout script opens the script editor.
// A modeless tool window owned by the K-line frame (its command 381). UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/shell/pages/LayoutDesigner.h"
#include "app/widgets/DialogBases.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/gdi/Image.h"

// What a tree item stands for.
enum TEMPLATE_TREE_NODE_KIND {
  TTNK_Root = 0,
  TTNK_Template = 1,
  TTNK_Page = 2,
  TTNK_IndexScript = 3,  // the page's index layout
  TTNK_StockScript = 4,  // the page's individual-stock layout
};

struct tag_TEMPLATE_TREE_NODE {
  int kind = TTNK_Root;
  int id = -1;  // template or page id; -1 for the root
};

// Context-menu commands of the tree.
inline constexpr UINT kTreeCmdExportScripts = 1025;
inline constexpr UINT kTreeCmdNewTemplate = 1026;
inline constexpr UINT kTreeCmdDeleteTemplate = 1027;
inline constexpr UINT kTreeCmdCopyTemplate = 1028;
inline constexpr UINT kTreeCmdNewPage = 1029;
inline constexpr UINT kTreeCmdSwitchTemplate = 1030;
inline constexpr UINT kTreeCmdDesignPage = 1031;
inline constexpr UINT kTreeCmdDeletePage = 1032;
inline constexpr UINT kTreeCmdSwitchPage = 1033;
inline constexpr UINT kTreeCmdEditScript = 1034;

class CUITemplateManagerTree : public CTreeCtrl {
 public:
  CLayoutScriptEditDialog m_scriptEditor;
  CLayoutEditDialog m_designer;
  std::vector<std::unique_ptr<tag_TEMPLATE_TREE_NODE>> m_nodes;
  CImageList m_images;
  // How often a confirmed switch is checked, 50 ms apart, before the command gives up.
  int m_nSwitchWaitChecks = 40;

  // The tree as a child of the manager window (id 99), filled.
  BOOL CreateTree(CWnd* parent);
  void Refresh();
  const tag_TEMPLATE_TREE_NODE* NodeOf(HTREEITEM item) const;
  // A context-menu command on the selected item.
  void RunCommand(UINT id);
  // Asks to switch to the selected template (page); true when it is current afterwards, so
  // that the command can go on.
  bool ConfirmSwitchToTemplate();
  bool ConfirmSwitchToPage();
  void OpenLayoutDesigner();
  // The script editor for a layout-script item, when the selected stock's kind allows it.
  void OpenScriptEditor(HTREEITEM item);
  // Writes every page's two layout texts, in the system code page, into a folder the user
  // picks (the dialog starts at the program folder).
  void ExportAllLayoutScripts();
  // A template or page name as part of a file name: path separators and control
  // characters removed, blanks kept.
  static CXStringT FileNamePart(const CXStringT& name);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowContextMenu(CPoint point);
  // Pumps the UI thread until `isCurrent` holds, at most m_nSwitchWaitChecks checks.
  bool WaitForSwitch(const std::function<bool()>& isCurrent) const;
  HTREEITEM InsertNode(const CXStringT& text, int image, HTREEITEM parent, int kind, int id);
};

class CUITemplateManagerDialog : public CStockDialogBase {
 public:
  CUITemplateManagerDialog();

  CUITemplateManagerTree m_tree;

  // Made as the frame's tool window ("UI模板管理"), centred on it and shown; an open window
  // is brought forward instead.
  BOOL Open(CWnd* owner);

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
};
