// The chart control wrapper: the small charts of the extended-data windows are made by a
// chart library that takes numbered properties (ProEssentials' calls: create, destroy, set
// an integer, a text, a cell, a two-dimensional cell, an array, re-initialise, redraw).
// CProEssentialHelper is the data a chart window fills and turns, with one CreateChart,
// into a freshly made chart control; CProEssentialCtrlBase is the window that hosts it.
//
// The library is an interface. The program's is Qt Charts (QtChartLibrary): it keeps the
// properties of each chart and builds a Qt chart from them when the chart is
// re-initialised. A recording library keeps the calls for tests of the sequence. Property
// numbers the Qt Charts library does not draw are kept and have no effect.
//
// UI thread only.
#pragma once

#include <map>
#include <memory>
#include <tuple>
#include <variant>
#include <vector>

#include "app/widgets/WindowBases.h"
#include "common/XString.h"

// A property value as the library's cell calls take it by address.
using ChartValue = std::variant<int, float, double, CXStringT>;

// The calls of the chart library, by the library's names (the ordinal of each in brackets).
class CProEssentialLibrary {
 public:
  virtual ~CProEssentialLibrary() = default;
  // [19] A chart control as a child of `parent`; its handle, or 0 when none could be made.
  virtual HWND PEcreate(int objectType, DWORD style, const RECT& rect, HWND parent, UINT id) = 0;
  // [20]
  virtual void PEdestroy(HWND chart) = 0;
  // [7] An integer property.
  virtual void PEnset(HWND chart, int property, int value) = 0;
  // [97] A text property.
  virtual void PEszset(HWND chart, int property, const CXStringT& text) = 0;
  // [99] One cell of an array property.
  virtual void PEvsetcell(HWND chart, int property, int index, const ChartValue& value) = 0;
  // [101] One cell of a two-dimensional array property (subset, point).
  virtual void PEvsetcellEx(HWND chart, int property, int subset, int point, const ChartValue& value) = 0;
  // [76] A whole array property.
  virtual void PEvset(HWND chart, int property, const std::vector<double>& values) = 0;
  // [33] Applies the properties set so far.
  virtual void PEreinitialize(HWND chart) = 0;
  // [24] Redraws the chart's image.
  virtual void PEresetimage(HWND chart, int x, int y) = 0;
};

// The library CreateChart uses: Qt Charts unless replaced. Returns the previous one; null
// puts Qt Charts back. The library must outlive its charts.
CProEssentialLibrary* SetProEssentialLibrary(CProEssentialLibrary* library);
CProEssentialLibrary& GetProEssentialLibrary();

// Chart controls over Qt Charts: each is a child window covered by a chart view.
class QtChartLibrary : public CProEssentialLibrary {
 public:
  QtChartLibrary();
  ~QtChartLibrary() override;

  HWND PEcreate(int objectType, DWORD style, const RECT& rect, HWND parent, UINT id) override;
  void PEdestroy(HWND chart) override;
  void PEnset(HWND chart, int property, int value) override;
  void PEszset(HWND chart, int property, const CXStringT& text) override;
  void PEvsetcell(HWND chart, int property, int index, const ChartValue& value) override;
  void PEvsetcellEx(HWND chart, int property, int subset, int point, const ChartValue& value) override;
  void PEvset(HWND chart, int property, const std::vector<double>& values) override;
  void PEreinitialize(HWND chart) override;
  void PEresetimage(HWND chart, int x, int y) override;

 private:
  struct Chart;
  Chart* Find(HWND chart);
  std::map<HWND, std::unique_ptr<Chart>> m_charts;
};

// Keeps every call; charts are plain child windows.
class CRecordingChartLibrary : public CProEssentialLibrary {
 public:
  struct Call {
    int ordinal = 0;
    int property = 0;
    int index = -1;  // cell index, or subset for [101]
    int point = -1;  // point for [101]
    ChartValue value;
    std::vector<double> values;  // [76]
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  bool refuseCreate = false;  // [19] answers 0
  std::vector<HWND> destroyed;

  ~CRecordingChartLibrary() override;
  HWND PEcreate(int objectType, DWORD style, const RECT& rect, HWND parent, UINT id) override;
  void PEdestroy(HWND chart) override;
  void PEnset(HWND chart, int property, int value) override;
  void PEszset(HWND chart, int property, const CXStringT& text) override;
  void PEvsetcell(HWND chart, int property, int index, const ChartValue& value) override;
  void PEvsetcellEx(HWND chart, int property, int subset, int point, const ChartValue& value) override;
  void PEvset(HWND chart, int property, const std::vector<double>& values) override;
  void PEreinitialize(HWND chart) override;
  void PEresetimage(HWND chart, int x, int y) override;

 private:
  std::vector<std::unique_ptr<CWnd>> m_windows;
};

// One data series.
class CSingleDataContainer {
 public:
  struct Point {
    CXStringT m_strLabel;
    float m_fValue = 0;
  };
  virtual ~CSingleDataContainer() = default;

  CXStringT m_strLabel;
  int m_nProp3103 = 1;
  int m_nProp2190 = 0;
  int m_nProp3271 = 5;
  int m_nProp3270 = 3;
  std::vector<Point> m_points;
};

// The data of one chart, sent as the library's properties by CreateChart.
class CProEssentialHelper {
 public:
  struct RightAxis {
    int m_bEnabled = 0;
    int m_nProp3225 = 1;
    int m_nProp3090 = 1;
    int m_nProp3011 = 15;
    CXStringT m_strProp3255{u"右坐标"};
    CXStringT m_strProp3072{u"||"};
  };
  virtual ~CProEssentialHelper() = default;

  CXStringT m_strMainTitle;
  CXStringT m_strSubTitle;
  CXStringT m_strYAxisLabel;
  CXStringT m_strXAxisLabel;
  int m_nProp3100 = 0;
  int m_nProp3091 = 1;
  int m_nProp3282 = 0;
  int m_nProp3154 = 1;
  int m_nProp2240 = 2;
  int m_bProp3452 = 1;
  int m_nProp3443 = 13;
  int m_nProp3442 = 2;
  int m_nProp3440 = 13;
  int m_nProp3441 = 2;
  bool m_bProp2632 = false;
  bool m_bProp3305 = false;
  int m_nProp2672 = 12;
  int m_nProp2975 = 1;
  int m_nProp2435 = 0;
  int m_nProp2425 = 1;
  int m_nProp3355 = 2;
  int m_bProp3215 = 0;
  int m_nProp3032 = 2;
  bool m_bProp2974 = true;
  bool m_bProp2973 = true;
  CXStringT m_strProp3071;
  CXStringT m_strProp3678;
  double m_fYMin = 0;
  double m_fYMax = 0;
  std::vector<CSingleDataContainer> m_subsets;
  RightAxis m_rightAxis;

  // Replaces the chart whose handle `*chart` holds (destroying it first) by a new one made
  // over `rect` of `parent` from this data; the new handle, or 0, is stored in `*chart`.
  // Nothing for a null or dead parent. Shorter series are padded with empty points.
  void CreateChart(HWND* chart, CWnd* parent, const RECT& rect);
};

// The window that hosts one chart control.
class CProEssentialCtrlBase : public CStockWndBase {
 public:
  HWND m_hChart = 0;
  HWND GetChartHwnd() const { return m_hChart; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
};
