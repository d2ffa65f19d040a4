// The comprehensive ranking window (综合排名): nine top-ten rankings of the Shanghai and
// Shenzhen A shares side by side, three by three in docking panes, each pane one list.
// The rankings are the real-time store's; the lists copy them on every real-time and
// watch-list broadcast. At most one row of the whole window is selected; a double-click
// selects its stock (and opens its intraday page from a quote-list page).
//
// UI thread only. The window owns its lists and its pane manager.
#pragma once

#include <array>
#include <memory>

#include "app/quotes/homepage/HomePagePMWnd.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/widgets/BlockListCtrl.h"
#include "app/widgets/DialogBases.h"
#include "app/widgets/WindowBases.h"
#include "common/XString.h"

class CStock_ZHPM_Wnd;

// One ranking entry of the window, drawn as a home-page ranking row.
class CSpecialListZHPMWndRow : public CPagePMRow {
 public:
  // Clears the selected row of the window's other lists.
  void OnClick(CSpecialListDataContainerBase* container) override;
  // Selects the stock; from a quote-list page it also opens the intraday page. An empty
  // slot or a stock the market store does not know does nothing.
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

class CSpecialListZHPMWndContainer : public CSpecialListDataContainerBase {
 public:
  CSpecialListZHPMWndContainer(int kind, CStock_ZHPM_Wnd* owner) : m_nKind(kind), m_pOwnerWnd(owner) {}

  int m_nKind;                   // ZHPMPOSTYPE
  CStock_ZHPM_Wnd* m_pOwnerWnd;  // not owned

  int GetTitleHeight() override { return 25; }
  int GetHeaderHeight() override { return 20; }
  int GetRowHeight() override { return 20; }
  // Copies the row's fields into slot `index`; an index outside the ten is ignored.
  void SetRow(int index, const CPagePMRow& row);
  int GetRowCount() override { return CPagePMContainer::kRows; }
  CSpecialListRowBase* GetRow(int index) override;

 private:
  std::array<CSpecialListZHPMWndRow, CPagePMContainer::kRows> m_rows;
};

class CStock_ZHPM_Wnd : public CGraphWndBase {
  DECLARE_DYNCREATE(CStock_ZHPM_Wnd)

 public:
  static constexpr const char16_t* kDescription = u"沪深A股综合排名";
  static constexpr const char16_t* kNames = u"综,综合,综合排名";
  static CGraphWndBase* CreateObject();

  struct PaneEntry {
    int paneId;
    const char16_t* caption;
    double widthRatio, heightRatio;
    int direction;
    int neighbourId;  // 0: none
    int kind;         // ZHPMPOSTYPE
  };
  static const std::array<PaneEntry, 9> kPanes;

  CStock_ZHPM_Wnd();
  ~CStock_ZHPM_Wnd() override;

  std::shared_ptr<CStockDockingPaneManager> m_spManager;
  // List n - 1 belongs to pane n.
  std::array<std::unique_ptr<CSpecialListCtrl>, 9> m_lists;
  const std::array<std::unique_ptr<CSpecialListCtrl>, 9>& GetLists() const { return m_lists; }

  // Refills list n - 1 from its ranking (nothing while it has no window).
  void FillRankingList(int index);
  void FillAllRankingLists();
  // Clears the selected row of every list but `keep`.
  void ClearOtherSelections(const CSpecialListCtrl* keep);
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data);
};

// Makes a ranking list's window for a pane: a hidden child of `parent` with control id 99,
// no scroll bar, its title in yellow 黑体 8 × 16. False when the window cannot be made.
bool CreateZHPMList(CSpecialListCtrl& list, CWnd* parent, const CStock_ZHPM_Wnd::PaneEntry& entry);
// Selects a ranking row's stock for the main frame (and opens its intraday page from a
// quote-list page). An empty slot or a stock the market store does not know does nothing.
void SelectZHPMStock(int stockId);

class CStock_ZHPM_Dialog;

// One of the dialog's six ranking rows: the page ranking row's face in the larger name font.
class CSpecialListZHPMRow : public CPagePMRow {
 public:
  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  // The dialog's other lists forget their selected rows.
  void OnClick(CSpecialListDataContainerBase* container) override;
  void OnDoubleClick(CSpecialListDataContainerBase*) override { SelectZHPMStock(m_nStockID); }
};

// Always six rows, stored in place.
class CSpecialListZHPMContainer : public CSpecialListDataContainerBase {
 public:
  static constexpr int kRows = 6;
  CSpecialListZHPMContainer(int kind, CStock_ZHPM_Dialog* dialog) : m_nKind(kind), m_pDialog(dialog) {}

  int m_nKind;                    // ZHPMPOSTYPE
  CStock_ZHPM_Dialog* m_pDialog;  // not owned

  int GetTitleHeight() override { return 25; }
  int GetHeaderHeight() override { return 30; }
  int GetRowHeight() override { return 30; }
  // Copies the row's fields into slot `index`; an index outside the six is ignored.
  void SetRow(int index, const CPagePMRow& row);
  int GetRowCount() override { return kRows; }
  CSpecialListRowBase* GetRow(int index) override;

 private:
  std::array<CSpecialListZHPMRow, kRows> m_rows;
};

// The main frame's 沪深A股综合排名 (F9, 综合排名): the store's top six of the nine rankings in
// nine docking panes, refreshed on every real-time and watch-list broadcast.
class CStock_ZHPM_Dialog : public CStockAnimationDialogBase {
 public:
  CStock_ZHPM_Dialog();
  ~CStock_ZHPM_Dialog() override;

  std::shared_ptr<CStockDockingPaneManager> m_spManager;
  // List n - 1 belongs to pane n.
  std::array<std::unique_ptr<CSpecialListCtrl>, 9> m_lists;
  const std::array<std::unique_ptr<CSpecialListCtrl>, 9>& GetLists() const { return m_lists; }

  // Refills list i (0 to 8) from its ranking; nothing while it has no window.
  void RefreshList(int i);
  void RefreshAll();
  // Every list but `keep` draws its selected row unselected and forgets it.
  void RepaintOtherRows(const CSpecialListCtrl* keep);
  // Escape closes the dialog and gives the keyboard back to the page; the frame's keys
  // (F1, F2, F12 ...) work over it as over the frame.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data);
};
