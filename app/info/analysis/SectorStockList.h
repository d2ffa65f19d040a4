// The member stocks of one sector (a board of the custom classification) with seventeen
// quote columns, in the lower pane of the sector analysis dialog. A 20-pixel title band
// names the sector ("<name>板块明细列表"); the list below keeps its rows live with every
// real-time broadcast (only cells that moved by 1e-6 or more change, one redraw a
// broadcast). The sector changes on a double click in the dialog's sector lists, on a
// request of another window (CStock_BKFX_Dialog::ShowSector) and on a double click in the
// home page's hot-industry list (type 29). A double click on a stock selects it in the
// whole program.
//
// The window is a member of the dialog and lives as long as it does; its window is made
// when the lower pane is first shown. UI thread only; the list holds the quote-list lock
// while it changes its records.
#pragma once

#include "app/info/analysis/AnalysisReportCells.h"
#include "app/widgets/WindowBases.h"

// One member: its record id is the stock id (m_nStockID); seventeen cells.
class CBKFX_StockList_RowType : public CStockRowType {
 public:
  enum Column {
    kNo = 0, kCode, kName, kPrice, kChange, kChangePercent, kVolume, kTurnover, kCurrentVolume, kLastClose, kOpen,
    kHigh, kLow, kAmount, kAmplitude, kAverage, kPE, kColumnCount
  };

  CBKFX_StockList_RowType() = default;
  CBKFX_StockList_RowType(int position, const CXStringT& code, const CXStringT& name, const tag_REALTIME_STRUCT& quote);

  // The quote's figures by the refresh rule, then the colour pass.
  void Refresh(const tag_REALTIME_STRUCT& quote);
  // Every cell's text colour from the quote.
  void ColourPass(const tag_REALTIME_STRUCT& quote);
};

class CStock_BKFX_StockListCtrl : public CAnalysisReportListCtrl {
 public:
  static const ColumnInfo kColumns[CBKFX_StockList_RowType::kColumnCount];

  CStock_BKFX_StockListCtrl();

  // The members of the sector that have a quote, in the classification's order, numbered
  // in display order.
  void FillSector(int sectorId);
  // Every row from its stock's quote; one redraw.
  void Refresh() override;

 protected:
  void OnLButtonDblClk(UINT flags, CPoint point) override;
};

class CStock_BKFX_StockList_Wnd : public CStockWndBase {
 public:
  static constexpr int kTitleHeight = 20;
  static constexpr UINT kListId = 9998;

  CStock_BKFX_StockList_Wnd();
  ~CStock_BKFX_StockList_Wnd() override;

  // Shows the sector: its name when the board store has it (else the name stays), the title
  // band redrawn, the list filled when it exists.
  void SetSector(int sectorId);
  // "<name>板块明细列表".
  CXStringT TitleText() const;

  int m_nSectorID = -1;
  int GetSectorID() const { return m_nSectorID; }
  CXStringT m_strSectorName;
  CStock_BKFX_StockListCtrl m_wndList;
  CStock_BKFX_StockListCtrl& GetList() { return m_wndList; }

  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void InvalidateTitle();
  // Takes the board's name; false, with the name kept, when the store has no such board.
  bool TakeBoardName(int sectorId);
};
