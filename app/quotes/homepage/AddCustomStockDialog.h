// The add-stock dialog of the home-page watch list (添加自选股): a search edit, the matching
// stocks in blocks below it (the first selected), and a task panel of the watch-list
// folders with their stocks, in which the open group is the target folder. Enter adds the
// selected candidate to that folder after a Yes; a click or right click on a stock entry of
// the panel offers to take it out of the watch lists. Every change is broadcast (type 23).
//
// UI thread only; run modally by the home-page watch list.
#pragma once

#include <memory>
#include <vector>

#include "app/widgets/BlockListCtrl.h"
#include "app/widgets/DialogBases.h"
#include "common/XString.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/taskpanel/TaskPanel.h"

class CCustomStockDialogStockList;

// The search edit: it keeps the keyboard focus while its flag is on, and feeds its text to
// the candidate list.
class CCustomStockDialogStockEdit : public CEdit {
 public:
  bool m_bKeepFocus = true;
  CCustomStockDialogStockList* m_pList = nullptr;

  // The message box with the focus rules paused; its answer.
  int ShowMessage(const CXStringT& text, UINT type);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnKillFocus(CWnd* newWnd) override;
};

class CCustomStockDialogStockListRow : public CSpecialListRowBase {
 public:
  int m_nStockID = -1;
  CXStringT m_strText;  // "<code> [<name>]"

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
};

class CCustomStockDialogStockListContainer : public CSpecialListDataContainerBase {
 public:
  std::vector<CCustomStockDialogStockListRow> m_rows;

  int GetTitleHeight() override { return 25; }
  int GetHeaderHeight() override { return 50; }
  int GetRowHeight() override { return 20; }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
  // The keyboard search's matches for the trimmed text; none for an empty text.
  void FillFromInput(const CXStringT& text);
};

// The candidates in side-by-side blocks of at least 160 pixels, light coloured.
class CCustomStockDialogStockList : public CSpecialListCtrl {
 public:
  CCustomStockDialogStockList();

  // Lists the candidates of `text`, the first one selected.
  void SetInputText(const CXStringT& text);

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
};

class CHomePageAddCustomStockDialog : public CStockDialogBase {
 public:
  static constexpr const char16_t* kCaption = u"添加自选股";
  static constexpr UINT kEditId = 97;
  static constexpr UINT kListId = 98;
  static constexpr UINT kPanelId = 99;
  static constexpr UINT kIconId = 443;
  static constexpr UINT kRemoveCommand = 101;

  CHomePageAddCustomStockDialog();
  ~CHomePageAddCustomStockDialog() override;
  // The dialog whose window exists now, or null (the state query reads it).
  static CHomePageAddCustomStockDialog* GetOpen();

  CCustomStockDialogStockEdit m_edit;
  CCustomStockDialogStockList m_list;
  CXTPTaskPanel m_panel;
  const CCustomStockDialogStockEdit& GetEdit() const { return m_edit; }
  const CCustomStockDialogStockList& GetList() const { return m_list; }
  const CXTPTaskPanel& GetPanel() const { return m_panel; }

  // One group per folder (name order), the folder's known stocks as its items; the first
  // group open.
  void FillFolderPanel();
  // The open group's folder; empty when none is open.
  CXStringT GetSelectedFolder() const;
  // Enter: the selected candidate into the target folder, after asking.
  void AddChosenStock();

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The "移出自选股" menu at the cursor; the command chosen (0: none). Tests answer here.
  virtual UINT TrackRemoveMenu();

 private:
  LRESULT OnTaskPanelNotify(WPARAM code, LPARAM entry);
};
