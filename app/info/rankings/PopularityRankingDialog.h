// 沪深个股人气排名 (人气排名): the account server's four popularity top-ten lists (Shanghai
// and Shenzhen, rising and falling) in a two-by-two grid of docking panes, each row with the
// stock's live price and change. The lists are the popularity store's; they are rebuilt when
// the account client announces new ones (and on watch-list changes), and repriced on every
// real-time broadcast. An empty store at opening asks the account server once.
//
// UI thread only. The dialog owns its lists and its pane manager.
#pragma once

#include <array>
#include <memory>

#include "app/quotes/panels/RowListPanel.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/widgets/BlockListCtrl.h"
#include "app/widgets/DialogBases.h"
#include "common/XString.h"

class CStock_RQPM_Dialog;

class CSpecialListRQPMRow : public CSpecialListRowBase {
 public:
  int m_nRank = 0;  // the entry's position in its store list, from 1
  int m_nStockID = -1;
  CXStringT m_strCode;
  CXStringT m_strName;
  float m_fNewPrice = 0;
  float m_fLastClose = 0;
  float m_fZhangDieFu = 0;   // change percentage
  float m_fHumanChange = 0;  // change of the popularity, in percent

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  // The dialog's other lists forget their selected rows.
  void OnClick(CSpecialListDataContainerBase* container) override;
  // Selects the stock (and opens its intraday page from a quote-list page).
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

class CSpecialListRQPMContainer : public CRowListContainer {
 public:
  explicit CSpecialListRQPMContainer(CStock_RQPM_Dialog* dialog)
      : CRowListContainer(25, 30, 27), m_pDialog(dialog) {}
  CStock_RQPM_Dialog* m_pDialog;  // not owned
};

class CSpecialListRQPMColumn : public CSpecialListColumnBase {
 public:
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

// The six cells of a header or row rectangle, left to right.
std::array<CRect, 6> RQPMColumns(const CRect& rect);

class CStock_RQPM_Dialog : public CStockAnimationDialogBase {
 public:
  struct PaneEntry {
    int paneId;
    double widthRatio, heightRatio;
    int direction;
    int neighbourId;  // 0: the dialog
    const char16_t* caption;
    int storeList;  // index into the popularity record's four lists
  };
  static const std::array<PaneEntry, 4> kPanes;

  CStock_RQPM_Dialog();
  ~CStock_RQPM_Dialog() override;

  std::shared_ptr<CStockDockingPaneManager> m_spManager;
  std::array<CSpecialListCtrl, 4> m_lists;  // list k belongs to pane k + 1
  const std::array<CSpecialListCtrl, 4>& GetLists() const { return m_lists; }
  int m_nRequests = 0;                      // popularity requests made at opening

  // Rebuilds list k from the popularity store; nothing while it has no window.
  void FillList(int k);
  // Every list but `keep` draws its selected row unselected and forgets it.
  void RepaintOtherRows(const CSpecialListCtrl* keep);

  // Escape closes the dialog, and the keyboard hook is told to swallow it.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data);
  void Rebuild();
  void Reprice();
};
