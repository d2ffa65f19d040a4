// The sector analysis window ("板块解读"): three tabbed lists of sectors in the upper half,
// one per sector group of the custom board tree (行业, 概念, 证监会行业), each sector with its
// live figures from the board index store and its share of the whole market's volume and
// amount (against the Shanghai composite and Shenzhen component indexes); in the lower half
// the member stocks of the sector last double-clicked (SectorStockList.h). The rows refresh
// with every real-time broadcast: values only, no re-sort.
//
// The main frame owns one dialog for its whole life and makes its window on command 347;
// the lists' windows are made when their panes are first shown. UI thread only; the lists
// hold the quote-list lock while they change their records.
#pragma once

#include <array>
#include <memory>

#include "app/info/analysis/SectorStockList.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/widgets/DialogBases.h"

struct tag_REALTIME_BKJC_STRUCT;

// The volume and amount of the whole market: the two well-known indexes' sums, both 0 when
// either index has no quote.
struct tag_BKFX_MARKET_TOTALS {
  double volume = 0;
  double amount = 0;

  static tag_BKFX_MARKET_TOTALS Read();
  // A board's shares in percent; both 0 unless the market has both a volume and an amount.
  void SharesOf(const tag_REALTIME_BKJC_STRUCT& board, double& volumeShare, double& amountShare) const;
};

// One sector: its record id is the sector (board directory) id; sixteen cells.
class CBKRowType : public CStockRowType {
 public:
  enum Column {
    kNo = 0, kName, kChangePercent, kVolume, kAmount, kTurnover, kAmplitude, kLeader, kRise, kFall, kUpLimit,
    kDownLimit, kCount, kVolumeShare, kAmountShare, kAverage, kColumnCount
  };

  CBKRowType() = default;
  // `watched`: the sector holds a stock of a watch-list folder. The board is read under the
  // board store's lock, its leader's name under the market store's.
  CBKRowType(int position, const tag_REALTIME_BKJC_STRUCT& board, double volumeShare, double amountShare, bool watched);

  // Columns 2 to 15 by the refresh rule, the leader's name always; then the colour pass.
  void Refresh(const tag_REALTIME_BKJC_STRUCT& board, double volumeShare, double amountShare, bool watched);
  void ColourPass(bool watched);
};

class CStock_BKFX_List_Ctrl : public CAnalysisReportListCtrl {
 public:
  static const ColumnInfo kColumns[CBKRowType::kColumnCount];

  CStock_BKFX_List_Ctrl();

  // The sectors directly under the group's root directory, in the store's order; nothing
  // changes when the root or its board list is missing.
  void FillGroup(const CXStringT& rootName);
  // Focuses, shows and selects the sector's row; its display index, or -1.
  int SelectSector(int sectorId);
  // Every row's figures again; one redraw.
  void Refresh() override;

  CStock_BKFX_StockList_Wnd* m_pStockListWnd = nullptr;  // the dialog's lower pane; not owned

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
};

class CStock_BKFX_Dialog : public CStockDialogBase {
 public:
  static constexpr int kGroupCount = 3;
  static constexpr int kStockListPane = 4;

  CStock_BKFX_Dialog();
  ~CStock_BKFX_Dialog() override;

  // Brings the sector's group forward and, when its list has the sector, selects it and
  // shows its members below. Ids that do not resolve change nothing.
  void ShowSector(int parentDirectoryId, int sectorId);

  BOOL PreTranslateMessage(MSG* msg) override;

  std::array<CStock_BKFX_List_Ctrl, kGroupCount> m_lists;
  CStock_BKFX_StockList_Wnd m_wndStockList;
  std::array<CStock_BKFX_List_Ctrl, kGroupCount>& GetLists() { return m_lists; }
  CStock_BKFX_StockList_Wnd& GetStockListWnd() { return m_wndStockList; }
  std::shared_ptr<CStockDockingPaneManager> m_spManager;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data);
  bool m_bPlanning = false;  // the dock plan is laying the panes out
};
