// The coloured-K-line match dialog (148, "匹配当前K线页面中的五彩K线"): the tree of the
// library's coloured-K-line formulas; "开始匹配" runs each over the selected stock and keeps
// only those that mark a bar shown in the K-line chart. A double click shows a formula on
// the charts while the dialog is open; closing gives the chart back the formula it had.
// UI thread only; each formula is computed synchronously during a run.
#pragma once

#include <list>

#include "platform/qt/controls/Controls.h"
#include "platform/qt/dialogs/Dialog.h"
#include "platform/qt/gdi/Image.h"

// What a tree item stands for.
struct tag_WCKXTREE_ITEM_STRUCT {
  int m_nIsDirectory = 0;  // 1 for a directory or the root
  int m_nID = -1;          // formula or directory id
  int m_nMatched = 0;      // a run found the formula marking a visible bar
};

class CWckxTreeCtrl : public CTreeCtrl {
 public:
  static constexpr UINT kImagesBitmapId = 130;
  static constexpr int kRootImage = 0;
  static constexpr int kDirectoryImage = 1;
  static constexpr int kFormulaImage = 2;

  CWckxTreeCtrl() = default;
  ~CWckxTreeCtrl() override;

  // The root "五彩K线" and, under it, the directory of that name's sub-directories and
  // formulas.
  void FillTree();
  // The sub-directories (depth first) and then the formulas of the item's directory,
  // each in id order, appended under the item.
  void AddDirectoryItems(HTREEITEM item);
  // The run over the item, its children and its later siblings: matching formulas are
  // marked, the others removed, and directories left empty removed (the root stays).
  void MatchItems(HTREEITEM item);
  // Sets the formula on the selected stock's cache and answers whether it marks a bar of
  // the K-line chart's visible range.
  bool FormulaMatches(int formulaId);
  // What a double click on the item does: selects it and hands its id to the selected
  // stock's cache (the formula in use again switches it off), then tells the charts.
  void ActivateItem(HTREEITEM item);
  // Gives the tree its images when it has none.
  void AttachImages();

  const tag_WCKXTREE_ITEM_STRUCT* GetItemRecord(HTREEITEM item) const;

  static constexpr const char16_t* kRootName = u"五彩K线";
  static constexpr const char16_t* kAnalysingMark = u"        <正在分析...>";
  static constexpr const char16_t* kMatchedMark = u"        <找到匹配>";

 protected:
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnDestroy() override;

 private:
  HTREEITEM InsertRecordItem(const char16_t* text, int image, HTREEITEM parent, int isDirectory, int id);
  void FreeRecords();

  CImageList m_images;
};

class CMatchWckxDialog : public CDialog {
 public:
  static constexpr UINT IDD = 148;
  static constexpr UINT IDC_START_MATCH = 271;
  static constexpr UINT IDC_WCKX_TREE = 274;

  CMatchWckxDialog(CWnd* parent = nullptr);

  int GetSavedFormulaID() const { return m_nSavedFormulaID; }
  // "开始匹配": the run over the whole tree, the formula in use before it kept.
  void OnStartMatch();

  CWckxTreeCtrl m_tree;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The formula in use when the dialog opened comes back.
  void OnDestroy() override;

  int m_nSavedFormulaID = -1;
};
