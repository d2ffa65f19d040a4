// "资金流向(小窗口)": a compact side panel with today's money flow of the selected stock: the
// main force's inflow and outflow on the left, a small 3-D pie of the eight order-size
// classes on the right, the main force's net flow in a band across, and under it a table
// of each class's inflow and outflow with the class's colour in the pie. Amounts are in
// 万元 for a stock and in 亿元 for an index, as the account server sends them.
//
// The window reads the day's record of the selected stock (CZJLX_Realtime_MemoryDb) on
// creation, on each arrival (type 48) and on each selection (type 10); without one it asks
// the account server. Every minute it asks again while the market is open, or while the
// stock still has no record. A click on a slice moves the pie's pull-out and the table's
// frame to that class.
//
// UI thread only.
#pragma once

#include <array>
#include <optional>

#include "app/info/capitalflow/Pie3DChart.h"
#include "app/widgets/WindowBases.h"

class CZjlxGraphSmallWnd : public CGraphWndBase {
 public:
  static constexpr const char16_t* kDescription = u"资金流向(小窗口)";
  static constexpr const char16_t* kNames = u"流,流向,资金流向";
  static constexpr UINT_PTR kAskTimer = 90;
  static constexpr UINT kAskPeriodMs = 60000;
  static constexpr int kClassCount = 8;
  // The classes in table order: super-large, large, medium and small, each in then out.
  static constexpr const char16_t* kClassNames[kClassCount] = {u"超大单流入", u"超大单流出", u"大单流入", u"大单流出",
                                                               u"中单流入",   u"中单流出",   u"小单流入", u"小单流出"};

  // One cell of the class table.
  struct tag_ZJLX_CLASS_CELL_STRUCT {
    bool m_bSelected = false;
    COLORREF m_crColor = 0;
    int m_nValue = 0;
  };

  // The request for a stock's flow of the day: the account server's, or a test's stand-in.
  static bool (*s_askRealtime)(int stockId);

  static CGraphWndBase* CreateObject();
  CZjlxGraphSmallWnd();
  ~CZjlxGraphSmallWnd() override;

  // Refills the pie from the selected stock's record, or asks for the record.
  void Refresh();
  void OnDraw(CDC* dc) override;
  CSize GetDefaultSize() override { return CSize(250, 220); }

  // The main force's figures of a record: inflow, outflow (positive) and net flow.
  static double MainInflow(const tag_ZJLX_DETAIL_STRUCT& record);
  static double MainOutflow(const tag_ZJLX_DETAIL_STRUCT& record);
  static double MainNetFlow(const tag_ZJLX_DETAIL_STRUCT& record);
  // A money value: two decimals without trailing zeros when it has a fraction, else none.
  static CXStringT FormatMoney(double value);
  // The table's eight cells as the pie's slices give them.
  std::array<tag_ZJLX_CLASS_CELL_STRUCT, kClassCount> GatherCells() const;

  C3DPieModel m_model;
  std::optional<tag_ZJLX_DETAIL_STRUCT> m_record;  // of the last refresh
  C3DPieModel& GetModel() { return m_model; }
  const std::optional<tag_ZJLX_DETAIL_STRUCT>& GetRecord() const { return m_record; }
  bool m_bIndex = false;
  CAutoFont m_captionFont{u"宋体", 14, 7, false};
  CAutoFont m_numberFont{u"system", 12, 12, false};
  CRect m_rcInflow{0, 0, 0, 0};
  CRect m_rcOutflow{0, 0, 0, 0};
  CRect m_rcNet{0, 0, 0, 0};
  CRect m_rcPie{0, 0, 0, 0};
  CRect m_rcTable{0, 0, 0, 0};
  // The class table's cell of class k (table order), in client coordinates.
  CRect CellRect(int k) const;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnTimer(UINT_PTR id) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Layout();
  void DrawBlock(CDC* dc, const CRect& block, const char16_t* lead, const char16_t* unitCaption, double value) const;
  void DrawNetBand(CDC* dc) const;
  void DrawClassTable(CDC* dc) const;
  const char16_t* Unit() const { return m_bIndex ? u"亿元" : u"万元"; }
};
