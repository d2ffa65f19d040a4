// The trade-model report: the trades (buy to sell) that a trading formula or the remote
// trade model marked on the chart's series, listed one per row with their prices, profit
// and the market index's change over the same days, in a modal window with the tabs
// "交易明细" and "交易报告". UI thread only; one report window is open at a time.
#pragma once

#include <vector>

#include "app/shell/base/SheetTabCtrl.h"
#include "app/widgets/DialogBases.h"
#include "common/AdvDateTime.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/report/ReportControl.h"
#include "platform/qt/report/ReportPaintManager.h"

// One trade from a buy bar to a sell bar.
struct tag_TRADEREPORT_RECORD_STRUCT {
  // The index change when no index bar matched, and the index close not known.
  static constexpr float kNoIndexValue = -999999.0f;

  CAdvDateTime m_BuyTime;
  CAdvDateTime m_SellTime;
  float m_fBuyPrice = 0;      // close of the buy bar
  float m_fSellPrice = 0;     // close of the sell bar
  float m_fProfit = 0;        // percent
  float m_fIndexChange = kNoIndexValue;  // percent
};

// The report list's look: the list font, no text for an empty list, and each cell's
// caption in its own item's colours.
class CTradeListCtrlPaintManager : public CXTPReportPaintManager {
 public:
  CTradeListCtrlPaintManager();
  void DrawItemCaption(XTP_REPORTRECORDITEM_DRAWARGS* args, XTP_REPORTRECORDITEM_METRICS* metrics) override;

  // "宋体", 12 pixels high, 6 wide, bold: the font of the report list.
  static const LOGFONT& GetListFont();
};

class CTradeReportDialog : public CStockDialogBase {
 public:
  static constexpr UINT kTabCtrlId = 911;
  static constexpr UINT kListId = 1;
  static constexpr UINT kReportTextId = 2;
  static constexpr int kColumnCount = 6;

  CTradeReportDialog();
  ~CTradeReportDialog() override;

  // Fills the trades from the selected stock's series of chart mode `mode`, then the list
  // when it exists.
  void CollectTrades(int mode);
  // The trades of the last collection (one vector for the process).
  static const std::vector<tag_TRADEREPORT_RECORD_STRUCT>& GetTrades();

  CVisualStudio2005TabCtrl m_tab;
  CXTPReportControl m_list;
  CRichEditCtrl m_report;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  // One row per trade, in order, then the rows are built.
  void FillList();
};
