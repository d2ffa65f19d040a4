// The board windows of the page templates: the sector monitor (板块监测), three tabs of
// boards ranked by average rise with their share of the whole market, and the hot-board
// stock list, the members of one board with their quotes, strongest riser first, which
// follows the board double-clicked in any board list (type 29).
//
// UI thread only. Each window owns its lists; rows are snapshots taken at each rebuild.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/quotes/homepage/HomePagePanes.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/widgets/BlockListCtrl.h"
#include "app/widgets/WindowBases.h"
#include "common/XString.h"

// A board-window header: captions in yellow over a dark gradient, up to the first column
// that does not fit.
void DrawBoardListHeader(CDC* dc, const CRect& rect, const tag_HOMEPAGE_COLUMN_STRUCT* columns, int count);

// ---------------------------------------------------------------- hot-board stock list

class CSpy_Resposible_StockList_Row : public CSpecialListRowBase {
 public:
  int m_nRank = 0;
  int m_nStockID = -1;
  CXStringT m_strName;
  float m_fNewPrice = 0, m_fZhangDieFu = 0, m_fLastClose = 0, m_fOpen = 0, m_fHigh = 0, m_fLow = 0;
  float m_fVolume = 0, m_fAmount = 0, m_fXianShou = 0, m_fHuanShouLv = 0;

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  void OnClick(CSpecialListDataContainerBase*) override {}
  // Records the stock as recently viewed and selects it; a stock the market store no longer
  // knows does nothing.
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

class CSpy_Resposible_StockListContainer : public CSpecialListDataContainerBase {
 public:
  // The store's first board, or -1 when it has none.
  CSpy_Resposible_StockListContainer();
  explicit CSpy_Resposible_StockListContainer(int boardId) : m_nBoardID(boardId) {}

  int m_nBoardID;
  std::vector<CSpy_Resposible_StockList_Row> m_rows;

  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
  // The board's members that have a quote, ranked by change, largest first.
  void FillStocks();
};

class CSpy_Resposible_StockList_Column : public CSpecialListColumnBase {
 public:
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

class CHot_Industry_Spy_Resposible_StockList_Wnd : public CGraphWndBase {
  DECLARE_DYNCREATE(CHot_Industry_Spy_Resposible_StockList_Wnd)

 public:
  static constexpr const char16_t* kDescription = u"热点板块响应明细列表列表";
  static constexpr const char16_t* kNames = u"列,热列,板块列表";
  static CGraphWndBase* CreateObject();
  // "<name>板块明细列表", or "板块明细列表" for a board without a name.
  static CXStringT TitleOf(int boardId);

  CHot_Industry_Spy_Resposible_StockList_Wnd();
  ~CHot_Industry_Spy_Resposible_StockList_Wnd() override;

  CSpecialListCtrl m_list;
  const CSpecialListCtrl& GetList() const { return m_list; }

  // Rebuilds the rows of the current board; scroll position and selection stay.
  void Refresh();
  // Switches to another board, back at the top with nothing selected.
  void ShowBoard(int boardId);
  int GetBoardID() const;
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// ---------------------------------------------------------------- sector monitor

// One board of the sector monitor: the home page's board row, drawn with the window's twelve
// columns. A double-click broadcasts the board (type 29).
class CSpecialListSpyIndustryRow : public CHomePageSpecialListSpyIndustryRow {
 public:
  CSpecialListSpyIndustryRow() = default;
  explicit CSpecialListSpyIndustryRow(const CHomePageSpecialListSpyIndustryRow& row)
      : CHomePageSpecialListSpyIndustryRow(row) {}

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
};

class CSpecialListSpyIndustryContainer : public CSpecialListDataContainerBase {
 public:
  explicit CSpecialListSpyIndustryContainer(int rootId) : m_nRootID(rootId) {}

  int m_nRootID;  // -1 when no directory has the tree's short name
  std::vector<CSpecialListSpyIndustryRow> m_rows;

  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
  // The tree's boards ranked by average rise, highest first (the store's order untouched).
  void FillBoards();
};

class CSpecialListSpyIndustryColumn : public CSpecialListColumnBase {
 public:
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

// One tab of the sector monitor: the list of one board tree.
class CHot_Industry_Spy_Wnd : public CStockWndBase {
 public:
  CHot_Industry_Spy_Wnd(const CXStringT& caption, const CXStringT& shortName);
  ~CHot_Industry_Spy_Wnd() override;

  CXStringT m_strCaption;    // the list's title
  CXStringT m_strShortName;  // names the tree's root directory
  CSpecialListCtrl m_list;
  const CSpecialListCtrl& GetList() const { return m_list; }

  void RefreshBoards();
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CBKJC_Wnd : public CGraphWndBase {
  DECLARE_DYNCREATE(CBKJC_Wnd)

 public:
  static constexpr const char16_t* kDescription = u"板块实时监测";
  static constexpr const char16_t* kNames = u"板,板块,板块监测";
  static CGraphWndBase* CreateObject();

  CBKJC_Wnd();
  ~CBKJC_Wnd() override;

  CStockDockingPaneManager m_paneManager;
  std::vector<tag_HOMEPAGE_TAB_ENTRY> m_panes;
  // Tab n shows window n - 1, in tree order.
  std::vector<std::unique_ptr<CHot_Industry_Spy_Wnd>> m_boards;
  const std::vector<std::unique_ptr<CHot_Industry_Spy_Wnd>>& GetBoards() const { return m_boards; }

  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
