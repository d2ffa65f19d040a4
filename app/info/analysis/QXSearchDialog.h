// The ex-rights search ("权息查询"): every stock's capital events from the ex-rights store in
// one report list, one row per event with the figures of its kind (dividend, bonus and rights
// for an ex-rights event; float and total shares before and after for a change of the share
// capital), coloured by kind. A command bar on top chooses the period (the coming days, the
// reference day, the year up to it) and two filters (share-capital changes too; only stocks
// of the watch lists). The reference day is the last trading day the quote-server library
// reports. A double click on a row selects its stock in the whole program.
//
// The main frame owns one dialog for its whole life and makes its window on command 372.
// UI thread only; the list holds the quote-list lock while it changes its records.
#pragma once

#include <array>
#include <vector>

#include "app/info/analysis/AnalysisReportCells.h"
#include "app/widgets/DialogBases.h"
#include "guicommon/dialogkit/MacButtons.h"
#include "app/widgets/StockButton.h"
#include "store/power/PowerMemoryDb.h"

// The colour of an event kind's texts.
COLORREF QXSearchKindColor(int kind);

// One event: its record id is the stock id; fourteen cells. The event belongs to the
// ex-rights store; the row points at it and copies what it shows.
class CQXSearch_StockList_RowType : public CStockRowType {
 public:
  enum Column {
    kNo = 0, kCode, kName, kDate, kKind, kBonus, kDividend, kRights, kFloatChange, kFloatBefore, kFloatAfter,
    kTotalChange, kTotalBefore, kTotalAfter, kColumnCount
  };

  CQXSearch_StockList_RowType() = default;
  CQXSearch_StockList_RowType(int position, const tag_STOCK_MARKET_STRUCT& market, const tag_POWER_RECORD_STRUCT& event,
                              bool watched);

  const tag_POWER_RECORD_STRUCT* m_pPowerRecord = nullptr;
  int m_nKind = 0;

  void ColourPass(bool watched);
};

class CStock_QXSearch_StockListCtrl : public CAnalysisReportListCtrl {
 public:
  static const ColumnInfo kColumns[CQXSearch_StockList_RowType::kColumnCount];

  CStock_QXSearch_StockListCtrl();

  // One row per pair, numbered in the query's order.
  void FillResults(const std::vector<PowerEventPair>& pairs);

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
};

// The reference day of the queries: the quote-server library's last trading day.
CAdvDateTime QXSearchReferenceDay();

class CQXCommandBar : public CStockWndBase {
 public:
  enum : UINT { kFuture = 99, kToday = 98, kYear = 97, kAllKinds = 96, kWatchedOnly = 95 };

  explicit CQXCommandBar(CStock_QXSearch_StockListCtrl& list) : m_list(list) {}
  ~CQXCommandBar() override;

  // The bar as a shown child with id 99.
  BOOL Create(CWnd* parent);
  // The query of the checked period button with the check boxes' states (none checked:
  // no events).
  std::vector<PowerEventPair> Query() const;

  std::array<CStockRecallStockButton, 3> m_buttons;  // 99, 98, 97
  CMacCheckBox m_allKinds;                           // 96
  CMacCheckBox m_watchedOnly;                        // 95
  const std::array<CStockRecallStockButton, 3>& GetButtons() const { return m_buttons; }
  const CMacCheckBox& GetAllKinds() const { return m_allKinds; }
  const CMacCheckBox& GetWatchedOnly() const { return m_watchedOnly; }

  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // What lies behind a check box: the bar's gradient under it, as a brush.
  HBRUSH BrushBehind(HWND box);

  CStock_QXSearch_StockListCtrl& m_list;
  std::array<CBrush, 2> m_boxBrushes;
};

class CStock_QXSearch_Dialog : public CStockDialogBase {
 public:
  static constexpr int kBarHeight = 26;
  static constexpr UINT kListId = 1000;

  CStock_QXSearch_Dialog();
  ~CStock_QXSearch_Dialog() override;

  BOOL PreTranslateMessage(MSG* msg) override;

  CStock_QXSearch_StockListCtrl m_wndList;
  CQXCommandBar m_wndBar{m_wndList};
  CStock_QXSearch_StockListCtrl& GetList() { return m_wndList; }
  const CQXCommandBar& GetBar() const { return m_wndBar; }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
};
