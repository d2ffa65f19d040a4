// The home page's ranking panes: CHomePagePMWnd lays out, with docking panes, two columns
// of a title bar over two ten-row boards each. Left: the day's change ranking, risers and
// fallers; right: the quote server's five-minute speed ranking, risers and fallers. The
// boards refill on real-time quotes (change boards) and on new speed rankings (speed
// boards), show watch-list stocks in pink, and a double-click on a row selects its stock
// and switches to the intraday page.
//
// The ten-row container and row (CPagePMContainer, CPagePMRow) are the ranking windows'
// shared rows. UI thread only; the pane owns its pane windows and its manager.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "app/quotes/homepage/HomePageListBase.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/widgets/IntelligenceBar.h"
#include "common/XString.h"

// Installs `manager` on `host` as every fixed pane layout of these windows has it: the
// panes fill the host, without captions, and cannot be closed.
void InstallFixedPaneManager(CWnd* host, CStockDockingPaneManager& manager);

// A fixed pane manager for `host` with the panes of a table laid out over the reference
// 800 × 700 rectangle (entries with paneId, direction, neighbourId, caption, widthRatio and
// heightRatio), in table order.
template <class Entries>
std::shared_ptr<CStockDockingPaneManager> MakeFixedPanes(CWnd* host, const Entries& entries) {
  auto manager = std::make_shared<CStockDockingPaneManager>();
  InstallFixedPaneManager(host, *manager);
  CMyDockPlan plan;
  for (const auto& entry : entries) {
    plan.AddPane(manager.get(), entry.paneId, entry.direction, entry.neighbourId, entry.caption, 0,
                 entry.widthRatio, entry.heightRatio);
  }
  plan.Execute(CRect(0, 0, 800, 700));
  return manager;
}

// The pane a docking notification is about to show when it still has no window and its id
// is 1 to `count`; null for any other notification.
CXTPDockingPane* PaneAboutToShow(WPARAM code, LPARAM data, int count);

// One ranking entry.
class CPagePMRow : public CSpecialListRowBase {
 public:
  CPagePMRow() = default;
  CPagePMRow(int stockId, const CXStringT& name, float lastPrice, float lastClose, float value, int valueKind)
      : m_nStockID(stockId),
        m_strName(name),
        m_fNewPrice(lastPrice),
        m_fLastClose(lastClose),
        m_fValue(value),
        m_nValueKind(valueKind) {}

  int m_nStockID = -1;  // -1: an empty slot
  CXStringT m_strName;
  float m_fNewPrice = 0;
  float m_fLastClose = 0;
  float m_fValue = 0;    // the ranked figure
  int m_nValueKind = 0;  // 0 a percentage, 1 an amount, 2 a price

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  // The row's face with the name in `nameFont`. The price and value columns are as wide as
  // the widest of the container's rows needs; the name gets what is left and ends in an
  // ellipsis when it does not fit.
  void DrawRankingRow(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect, bool selected,
                      CAutoFont& nameFont);
  // The texts the price and value columns show.
  CXStringT PriceText() const;
  CXStringT ValueText() const;
  void OnClick(CSpecialListDataContainerBase*) override {}
  // Selects the stock and switches to the intraday page; an empty slot or a stock the
  // market store does not know does nothing.
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

// Ten fixed slots, empty at first; always ten rows.
class CPagePMContainer : public CSpecialListDataContainerBase {
 public:
  static constexpr int kRows = 10;

  int GetTitleHeight() override { return 25; }
  int GetHeaderHeight() override { return 20; }
  int GetRowHeight() override { return 20; }
  // Copies the row's fields into slot `index`; an index outside the ten is ignored. True
  // when the slot showed something else before.
  bool SetRow(int index, const CPagePMRow& row);
  int GetRowCount() override { return kRows; }
  CSpecialListRowBase* GetRow(int index) override;

 private:
  std::array<CPagePMRow, kRows> m_rows;
};

// The value kind (0 a percentage, 1 an amount) of a ranking kind's rows.
int ZHPMValueKind(int kind);
// Fills the ten slots of a ranking kind of the real-time store through `setRow`, best first
// (the store's top six when `topSix`); the slots past a shorter ranking are emptied. False,
// and no slot touched, for a kind that store does not rank (the speed rankings, unknown kinds).
bool FillZHPMRanking(int kind, const std::function<void(int, const CPagePMRow&)>& setRow, bool topSix = false);

// Fills a board's ten slots with a ranking kind: the server's speed rankings from their
// store, the others as FillZHPMRanking does. True when a slot changed.
bool FillPagePMBoard(int kind, CPagePMContainer& container);

// One board: a ranking kind (ZHPMPOSTYPE) shown in ten rows, without title or header.
class CPagePMSpecialList : public CHomePageSpecialListBase {
 public:
  explicit CPagePMSpecialList(int kind) : m_nKind(kind) {}
  ~CPagePMSpecialList() override;

  int m_nKind;
  int GetKind() const { return m_nKind; }

  // Refills the slots from the stores and repaints the rows.
  void Refresh();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The title strip over a column: one flat button showing the title.
class CHomePagePMTitleBar : public CIntelligenceBar {
 public:
  explicit CHomePagePMTitleBar(const CXStringT& title) : m_strTitle(title) {}
  ~CHomePagePMTitleBar() override;

  CXStringT m_strTitle;

  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
};

class CHomePagePMWnd : public CStockWndBase {
  DECLARE_DYNAMIC(CHomePagePMWnd)

 public:
  struct PaneEntry {
    int paneId;
    double widthRatio, heightRatio;
    int direction;
    int neighbourId;
    CXStringT caption;
    int kind;
  };

  CHomePagePMWnd(int kind3, int kind4, int kind5, int kind6);
  ~CHomePagePMWnd() override;

  std::shared_ptr<CStockDockingPaneManager> m_spManager;
  std::array<PaneEntry, 6> m_panes;
  // Index n - 1 for pane n: panes 1 and 2 the title bars, 3 to 6 the boards.
  std::array<std::shared_ptr<CStockWndBase>, 6> m_paneWnds;

  CHomePagePMTitleBar* GetTitleBar(int paneId) const;
  CPagePMSpecialList* GetBoard(int paneId) const;

  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data);
  void RefreshBoards(int first, int second);
};
