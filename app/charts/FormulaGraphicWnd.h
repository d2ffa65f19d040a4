// The small chart windows of a template page, all on the chart window base:
// - CFormulaGraphicWnd: one indicator chart of the selected stock, K-line or intraday
//   after its page; also the indicator panes of the main-and-indicator stack. It joins
//   the dispatch centre's indicator focus of its page mode: the focused one has the
//   yellow frame on its left strip and receives the formulas typed anywhere;
// - CFormulaGraphicWndWithFormulaBar: the same with a bar of indicator buttons at the
//   bottom; CFormulaGraphicWndWithExplainFormulaBar lists only the indicators that write
//   explanation texts;
// - CZsGraphicWnd: the intraday chart of the composite index of the selected stock's market
//   under the caption "大盘指数"; CGGFstWnd: the selected stock's own intraday chart under
//   "个股分时". Both draw a 23-pixel caption band above the painter and stay out of
//   the cross line.
//
// Each window owns its painter (made in the constructor, freed in the destructor). The
// catalogue makes the windows through CreateObject. UI thread only.
#pragma once

#include "app/charts/KLineAndFormulaWndBase.h"
#include "app/charts/SelectFormulaBar.h"

// The caption band of the minute and multi-period windows: a splitter-colour line at
// top + 20 and a dark vertical gradient over the top 20 pixels with the text centred in
// white.
void DrawChartCaptionBand(CDC* dc, const CRect& client, const CXStringT& caption);

// Height of the band the minute and multi-period windows keep above their painter.
inline constexpr int kChartCaptionBandHeight = 23;
// Height of the indicator bar at the bottom of the indicator windows that have one.
inline constexpr int kFormulaBarHeight = 19;
// Control id of that bar.
inline constexpr UINT kFormulaBarId = 99;

class CFormulaGraphicWnd : public CKLineAndFormulaWndBase {
  DECLARE_DYNAMIC(CFormulaGraphicWnd)

 public:
  CFormulaGraphicWnd();
  ~CFormulaGraphicWnd() override;

  static CGraphWndBase* CreateObject();

  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;

  // 1106: the indicator focus moved; `focused` tells whether it came here.
  virtual void OnViceFormulaFocus(bool focused);
  // Type 13: the call-auction display changed; only the minute chart shows it.
  virtual void OnUsedJhjjChanged();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CFormulaGraphicWndWithFormulaBar : public CFormulaGraphicWnd {
  DECLARE_DYNAMIC(CFormulaGraphicWndWithFormulaBar)

 public:
  CFormulaGraphicWndWithFormulaBar();
  ~CFormulaGraphicWndWithFormulaBar() override;

  static CGraphWndBase* CreateObject();

  CSelectFormulaBar m_formulaBar;

  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnFormulaCommand(int id) override;
};

class CFormulaGraphicWndWithExplainFormulaBar : public CFormulaGraphicWndWithFormulaBar {
  DECLARE_DYNAMIC(CFormulaGraphicWndWithExplainFormulaBar)

 public:
  CFormulaGraphicWndWithExplainFormulaBar();

  static CGraphWndBase* CreateObject();
};

// What the two minute windows share: their painter, the caption band and the messages
// they handle in their own way.
class CMinuteChartWndBase : public CKLineAndFormulaWndBase {
  DECLARE_DYNAMIC(CMinuteChartWndBase)

 public:
  explicit CMinuteChartWndBase(const char16_t* caption);
  ~CMinuteChartWndBase() override;

  const char16_t* m_szCaption;

  void OnDraw(CDC* dc) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CZsGraphicWnd : public CMinuteChartWndBase {
  DECLARE_DYNAMIC(CZsGraphicWnd)

 public:
  CZsGraphicWnd();

  static CGraphWndBase* CreateObject();

  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSelectStock() override;
  // Gives the painter the cache of the composite index of the selected stock's market;
  // nothing without a selected stock or its market record.
  void AttachIndexCache();
};

class CGGFstWnd : public CMinuteChartWndBase {
  DECLARE_DYNAMIC(CGGFstWnd)

 public:
  CGGFstWnd();

  static CGraphWndBase* CreateObject();
};
