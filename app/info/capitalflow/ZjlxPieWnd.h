// The capital-flow page window ("资金流向"): for the selected stock, the net money flow of
// the last 5, 10 or 20 trading days by order size as a tilted 3-D pie, with a slider that
// turns it and one that tilts it, a click that pulls a slice out, and three radio buttons
// that choose the period.
//
// CZjlxGraphWnd is the page window; it hosts one CStock3DPIECtrlZjlr that fills it. The
// control reads the history record of the selected stock (CZJLX_History_MemoryDb) on
// creation, on each arrival of a history (type 47), on each selection (type 10) and on a
// change of period; when the stock has none and the window's page is the active page, it
// asks the account server once per trigger and waits for type 47.
//
// The period is one process-wide choice shared by every capital-flow control; each control
// checks the radio button of the period it shows.
//
// UI thread only. The windows own their children.
#pragma once

#include "app/info/capitalflow/Pie3DChart.h"
#include "guicommon/dialogkit/MacButtons.h"
#include "app/widgets/WindowBases.h"
#include "platform/qt/controls/SliderCtrl.h"

// A horizontal slider drawn in the dark look of the chart's tool area: a rounded dark
// channel and a thumb of nested rounded rectangles, green, blue under the mouse and mauve
// while pressed. It hands the keyboard focus to its parent.
class CChartSliderCtrl : public CSliderCtrl {
 public:
  static constexpr COLORREF kChannelColor = 0x333333;
  static constexpr COLORREF kThumbColor = 0x00CC00;
  static constexpr COLORREF kThumbHotColor = 0x0066FF;
  static constexpr COLORREF kThumbPressedColor = 0xCC6699;

  COLORREF m_crThumb = kThumbColor;  // the thumb's colour when not pressed

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnSetFocus(CWnd* oldWnd) override;

 private:
  LRESULT OnCustomDraw(const NMCUSTOMDRAW& draw);
};

// A pie control: a data set with its chart and the two sliders in the chart's tool area.
class CStock3DPIECtrlBase : public CStockWndBase {
 public:
  static constexpr UINT kRotateSliderId = 88;
  static constexpr UINT kTiltSliderId = 89;

  CStock3DPIECtrlBase();
  ~CStock3DPIECtrlBase() override;

  // Refills the data set for the selected stock.
  virtual void LoadData() = 0;
  void OnDraw(CDC* dc) override;

  C3DPIE& Chart() { return *m_model.GetChart(); }
  // Places the sliders in the chart's tool area of the client rectangle.
  void SliderLayout();

  C3DPieModel m_model;
  CChartSliderCtrl m_rotateSlider;
  CChartSliderCtrl m_tiltSlider;
  C3DPieModel& GetModel() { return m_model; }
  const CChartSliderCtrl& GetRotateSlider() const { return m_rotateSlider; }
  const CChartSliderCtrl& GetTiltSlider() const { return m_tiltSlider; }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  // WM_HSCROLL from a slider turns or tilts the pie.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The layer between the pie control and the capital-flow control; the capital-flow
// control takes the place of all it would add.
class CStock3DPIECtrlZjlrBase : public CStock3DPIECtrlBase {};

class CStock3DPIECtrlZjlr : public CStock3DPIECtrlZjlrBase {
 public:
  static constexpr UINT kFirstRadioId = 90;
  static constexpr int kPeriodCount = 3;
  static constexpr const char16_t* kPeriodCaptions[kPeriodCount] = {u"5日资金流向", u"10日资金流向", u"20日资金流向"};

  // The process-wide period: 0 five days, 1 ten days, 2 twenty days.
  static int GetPeriodIndex();
  static void SetPeriodIndex(int index);
  // The request for a stock's history: the account server's, or a test's stand-in.
  static bool (*s_askHistory)(int stockId);

  void LoadData() override;
  void OnDraw(CDC* dc) override;
  // Asks the account server for the selected stock's history when the window's page is
  // the active page and the store has none.
  void AskIfNeeded();
  // The frame of the radio buttons, and their places in it.
  CRect GetRadioPanelRect() const;
  void RadioLayout();

  CMacRadioButton m_radios[kPeriodCount];
  const auto& GetRadios() const { return m_radios; }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Reload, repaint and lay out after the data or the period changed.
  void Reload();
  // Checks the radio button of the period shown and no other.
  void CheckPeriodRadio();
  bool IsOnActivePage() const;
};

class CZjlxGraphWnd : public CGraphWndBase {
 public:
  static constexpr const char16_t* kDescription = u"资金流向";
  static constexpr const char16_t* kNames = u"流,流向,资金流向";
  static constexpr UINT kControlId = 99;

  static CGraphWndBase* CreateObject();
  ~CZjlxGraphWnd() override;

  void OnDraw(CDC* dc) override;
  void OnTemplatePageActive() override;

  CStock3DPIECtrlZjlr m_control;
  CStock3DPIECtrlZjlr& GetControl() { return m_control; }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
};
