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

#include "app/quotes/HomePagePMWnd.h"
#include "app/shell/StockDockingPaneManager.h"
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

// The main frame's pop-up of the rankings (综合排名, F9): the ranking window over its whole
// client area.
class CStockZHPMPopup : public CStockDialogBase {
 public:
  CStockZHPMPopup();
  ~CStockZHPMPopup() override;

  CStock_ZHPM_Wnd m_wndRanking;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
};
