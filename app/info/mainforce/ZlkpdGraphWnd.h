// The main-force control page ("主力控盘"): for the selected stock, a gauge of how firmly the
// main force holds it (four control levels), the main-force cost of today, 20 and 60 days,
// and the institutions' participation day by day. One account-server record per stock
// (CZLKPD_MemoryDb) feeds all three; the page asks for a missing one while it is the page
// shown, and its arrival (type 49) refreshes the windows.
//
// CZlkpdGraphWnd is the page window the catalogue makes; it holds a docking frame whose
// panes hold the gauge (pane 1000), the cost chart (1001) and the participation chart
// (1002), each made the first time its pane shows. UI thread only.
#pragma once

#include <cstdint>

#include "app/info/mainforce/CircularMeterCtrl.h"
#include "app/info/mainforce/InfoPageKit.h"
#include "store/account/AccountRecords.h"

// The control degree as the whole number that seeds the needle: truncated towards zero and
// held inside the 32-bit range; NaN counts as 0.
int32_t ControlDegreeSeed(float degree);

// The gauge of the main force's control.
class CZlkpdCtrl : public CCircularMeterCtrl {
 public:
  // Where the needle settles for a record: a value inside the 25-wide range of its control
  // level, fixed by its control degree; 0 without a record or for a level outside 1 to 4.
  static int NeedleValue(const tag_ZLKP_CBJG_JGCYD_STRUCT* record);

  // "%s主力控盘度" with the selected stock's name, or "主力控盘度".
  void UpdateTitle();
  // Starts the needle towards the selected stock's value.
  void UpdateValue();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The base of the page's two charts: rebuilt from the store on creation, on each arrival of
// a record and on each selection.
class CZlkpdChartCtrl : public CProEssentialCtrlBase {
 public:
  // The chart's settings and points for a record (null: none), as sent to the chart.
  virtual void Fill(const tag_ZLKP_CBJG_JGCYD_STRUCT* record, CProEssentialHelper& helper) const = 0;
  // Remakes the chart control from the selected stock's record.
  void Rebuild();
  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The main-force cost: today, 20 days, 60 days.
class CPjjgCtrl : public CZlkpdChartCtrl {
 public:
  void Fill(const tag_ZLKP_CBJG_JGCYD_STRUCT* record, CProEssentialHelper& helper) const override;
};

// The institutions' participation, one point per day of the record.
class CJgcybhtCtrl : public CZlkpdChartCtrl {
 public:
  void Fill(const tag_ZLKP_CBJG_JGCYD_STRUCT* record, CProEssentialHelper& helper) const override;
};

class CZlkpdDockFrameWnd : public CInfoDockFrameWnd {
 public:
  static constexpr int kMeterPane = 1000;
  static constexpr int kCostPane = 1001;
  static constexpr int kParticipationPane = 1002;

  ~CZlkpdDockFrameWnd() override;

  CZlkpdCtrl m_meter;
  CPjjgCtrl m_costChart;
  CJgcybhtCtrl m_participationChart;
  const CZlkpdCtrl& GetMeter() const { return m_meter; }
  const CPjjgCtrl& GetCostChart() const { return m_costChart; }
  const CJgcybhtCtrl& GetParticipationChart() const { return m_participationChart; }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnPaneShown(CXTPDockingPane* pane) override;
};

class CZlkpdGraphWnd : public CInfoPageWnd {
 public:
  static constexpr const char16_t* kDescription = u"主力控盘";
  static constexpr const char16_t* kNames = u"控,控盘,主力控盘";
  static CGraphWndBase* CreateObject();

  CZlkpdGraphWnd();
  ~CZlkpdGraphWnd() override;

  CZlkpdDockFrameWnd m_frame;
  const CZlkpdDockFrameWnd& GetFrame() const { return m_frame; }

  // Asks the account server for the selected stock's record when the page is the one shown,
  // the store has none and the stock is no index.
  void EnsureData() { AskIfNeeded(); }

 protected:
  bool HasRecord(int stockId) const override;
  void AskRecord(int stockId) override;
};
