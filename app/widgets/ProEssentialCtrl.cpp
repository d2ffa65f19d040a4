/*
 * Draws a chart from a helper's data through a small library interface of numbered properties. The
 * helper replaces the old chart window, sends titles, counts, cells and options as separate calls,
 * and ends with a reinitialize and a repaint. Which library receives them depends on one global
 * pointer: by default the Qt Charts one, which only stores the values until the reinitialize call
 * builds a chart from them. The recording one makes plain windows and keeps a list of the calls
 * instead. The control base at the end keeps the chart window as large as itself.
 */
#include "app/widgets/ProEssentialCtrl.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPointer>
#include <QValueAxis>
#include <algorithm>
#include <map>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/qt/window/HostedWidget.h"

namespace {

// The properties CreateChart sends (the library's numbers).
enum : int {
  kMainTitle = 2105,
  kSubTitle = 2110,
  kYAxisLabel = 3005,
  kXAxisLabel = 3000,
  kSubsets = 2115,
  kPoints = 2120,
  kSubsetLabels = 2125,
  kPointLabels = 2130,
  kYData = 2140,
  kSubsetColors = 2190,
  kPlottingMethod = 2425,
  kManualScale = 3050,
  kManualMinY = 3055,
  kManualMaxY = 3060,
  kRightAxisLabel = 3255,
  kRightAxisSubsets = 3090,
};
// The only object type QtChartLibrary::PEcreate accepts; any other gives no window.
constexpr int kGraphObject = 300;
constexpr UINT kChartId = 99;
// The kManualScale value that makes Build use the minimum and maximum sent with it.
constexpr int kManualMinMax = 3;
// Selects lines. Every other plotting method, and none at all, draws bars.
constexpr int kPlotLine = 0;

QString ToQ(const CXStringT& text) {
  // The length is passed along, so the text needs no terminator.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Not owned; null selects the built-in Qt Charts library.
CProEssentialLibrary* g_library = nullptr;

}  // namespace

// Returns the library set before, null for the default, so a caller can put it back. The library
// must outlive its use here. Existing charts do not move across: later calls with their handles go
// to the new library.
CProEssentialLibrary* SetProEssentialLibrary(CProEssentialLibrary* library) {
  CProEssentialLibrary* previous = g_library;
  g_library = library;
  return previous;
}

CProEssentialLibrary& GetProEssentialLibrary() {
  if (g_library != nullptr) return *g_library;
  // Made on first use and kept until the program ends, so its chart handles stay known between
  // calls.
  static QtChartLibrary qtCharts;
  return qtCharts;
}

// ---------------------------------------------------------------- Qt Charts

struct QtChartLibrary::Chart {
  CWnd window;
  // Becomes null by itself when Qt deletes the view, which Build and PEresetimage test before
  // using it.
  QPointer<QChartView> view;
  // The latest value of each property. These maps are not cleared by a build, so a second build
  // starts from everything sent so far.
  std::map<int, int> ints;
  std::map<int, CXStringT> texts;
  std::map<std::pair<int, int>, ChartValue> cells;
  // Keyed by property, subset and point.
  std::map<std::tuple<int, int, int>, ChartValue> cellsEx;
  std::map<int, std::vector<double>> arrays;

  int Int(int property, int fallback) const {
    const auto it = ints.find(property);
    return it != ints.end() ? it->second : fallback;
  }
  QString Text(int property) const {
    const auto it = texts.find(property);
    return it != texts.end() ? ToQ(it->second) : QString();
  }
  QString CellText(int property, int index) const {
    const auto it = cells.find({property, index});
    // A cell that holds a number is treated like a missing one and gives empty text.
    if (it == cells.end() || !std::holds_alternative<CXStringT>(it->second)) return QString();
    return ToQ(std::get<CXStringT>(it->second));
  }
  std::optional<int> CellInt(int property, int index) const {
    const auto it = cells.find({property, index});
    if (it == cells.end() || !std::holds_alternative<int>(it->second)) return std::nullopt;
    return std::get<int>(it->second);
  }
  double Value(int subset, int point) const {
    const auto it = cellsEx.find({kYData, subset, point});
    // A point that was never sent counts as 0, and so does one that holds text.
    if (it == cellsEx.end()) return 0;
    return std::visit(
        [](const auto& v) -> double {
          // Decided at compile time, because the cast in this branch would not compile for the
          // text alternative.
          if constexpr (std::is_arithmetic_v<std::decay_t<decltype(v)>>) {
            return static_cast<double>(v);
          } else {
            return 0;
          }
        },
        it->second);
  }

  // Builds the chart the properties describe.
  void Build() {
    // The view may already have gone with its window.
    if (!view) return;
    auto* chart = new QChart();
    chart->setTheme(QChart::ChartThemeDark);
    const QString title = Text(kMainTitle);
    const QString subTitle = Text(kSubTitle);
    chart->setTitle(subTitle.isEmpty() ? title : title + QLatin1Char('\n') + subTitle);
    const int subsets = std::max(0, Int(kSubsets, 0));
    const int points = std::max(0, Int(kPoints, 0));

    QStringList categories;
    // At least one category is made even with no points. The series loops below use the same
    // bound, so each subset then has a single value at index 0.
    for (int j = 0; j < std::max(points, 1); ++j) categories << CellText(kPointLabels, j);
    auto* xAxis = new QBarCategoryAxis();
    xAxis->append(categories);
    xAxis->setTitleText(Text(kXAxisLabel));
    auto* yAxis = new QValueAxis();
    yAxis->setTitleText(Text(kYAxisLabel));
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);

    // With a right axis the last subsets (property 3090 counts them) are drawn against it,
    // on a scale of their own; the others against the left axis.
    const QString right = Text(kRightAxisLabel);
    // Both the label and the count must have been sent; a count without a label gives no right
    // axis.
    const bool hasRight = !right.isEmpty() && ints.count(kRightAxisSubsets) != 0;
    // At least one subset stays on the left: of 4 subsets, a count of 1 moves subset 3, and a
    // count of 9 is cut to 3. The test for more than one subset also keeps the upper bound of the
    // clamp from falling below 0, which std::clamp does not allow.
    const int rightCount = hasRight && subsets > 1 ? std::clamp(Int(kRightAxisSubsets, 0), 0, subsets - 1) : 0;
    // With a count of 0 this is false for every subset.
    const auto onRight = [&](int subset) { return subset >= subsets - rightCount; };
    QValueAxis* rightAxis = nullptr;
    if (hasRight) {
      rightAxis = new QValueAxis();
      rightAxis->setTitleText(right);
      chart->addAxis(rightAxis, Qt::AlignRight);
    }

    // Index 0 is the left axis, 1 the right. Starting from 0 keeps zero inside every automatic
    // range: values from 5 to 9 give 0 to 9 before rounding.
    double low[2] = {0, 0};
    double high[2] = {0, 0};
    const auto color = [this](int subset) -> std::optional<QColor> {
      const std::optional<int> c = CellInt(kSubsetColors, subset);
      if (!c || *c == 0) return std::nullopt;  // 0: the theme's colour
      // A COLORREF has red in its low byte, the reverse of Qt's packed colours, so the parts are
      // taken out one by one.
      const auto ref = static_cast<COLORREF>(*c);
      return QColor(GetRValue(ref), GetGValue(ref), GetBValue(ref));
    };
    if (Int(kPlottingMethod, 1) == kPlotLine) {
      for (int i = 0; i < subsets; ++i) {
        const int side = onRight(i) ? 1 : 0;
        auto* line = new QLineSeries();
        line->setName(CellText(kSubsetLabels, i));
        for (int j = 0; j < std::max(points, 1); ++j) {
          const double v = Value(i, j);
          low[side] = std::min(low[side], v);
          high[side] = std::max(high[side], v);
          // The point's index is its x, the place where the category axis puts the category of the
          // same index.
          line->append(j, v);
        }
        if (const auto c = color(i)) line->setColor(*c);
        chart->addSeries(line);
        // An axis can be attached only after both it and the series belong to the chart. Side 1
        // occurs only when some subset is on the right, and then rightAxis exists.
        line->attachAxis(side == 1 ? rightAxis : yAxis);
        line->attachAxis(xAxis);
      }
    } else {
      // One bar series per axis, each with a set for every subset (empty where the subset
      // belongs to the other axis), so that the bars of a point stand side by side.
      for (int side = 0; side < (rightCount > 0 ? 2 : 1); ++side) {
        auto* bars = new QBarSeries();
        std::vector<bool> placeholder;
        for (int i = 0; i < subsets; ++i) {
          const bool mine = (onRight(i) ? 1 : 0) == side;
          auto* set = new QBarSet(CellText(kSubsetLabels, i));
          for (int j = 0; j < std::max(points, 1); ++j) {
            // The sets that only hold a place are filled with zeros, which leave the range of this
            // side unchanged because it already includes 0.
            const double v = mine ? Value(i, j) : 0.0;
            low[side] = std::min(low[side], v);
            high[side] = std::max(high[side], v);
            *set << v;
          }
          if (const auto c = color(i)) set->setColor(*c);
          bars->append(set);
          placeholder.push_back(!mine);
        }
        chart->addSeries(bars);
        bars->attachAxis(xAxis);
        bars->attachAxis(side == 1 ? rightAxis : yAxis);
        // Markers exist only once the series is in the chart, one for each set in the order of the
        // sets. Hiding those of the placeholders keeps a subset from appearing twice in the
        // legend.
        const QList<QLegendMarker*> markers = chart->legend()->markers(bars);
        for (qsizetype m = 0; m < markers.size() && m < static_cast<qsizetype>(placeholder.size()); ++m) {
          if (placeholder[static_cast<size_t>(m)]) markers[m]->setVisible(false);
        }
      }
    }
    const auto minY = arrays.find(kManualMinY);
    const auto maxY = arrays.find(kManualMaxY);
    // Needs the mode and both ends. It applies to the left axis only and is kept exactly as sent,
    // without rounding.
    if (Int(kManualScale, 0) == kManualMinMax && minY != arrays.end() && maxY != arrays.end() &&
        !minY->second.empty() && !maxY->second.empty()) {
      yAxis->setRange(minY->second.front(), maxY->second.front());
    } else {
      // When all values are 0 the two ends would be equal, so the range becomes 0 to 1.
      yAxis->setRange(low[0], high[0] > low[0] ? high[0] : low[0] + 1);
      yAxis->applyNiceNumbers();
    }
    if (rightAxis != nullptr && rightCount > 0) {
      rightAxis->setRange(low[1], high[1] > low[1] ? high[1] : low[1] + 1);
      rightAxis->applyNiceNumbers();
    } else if (rightAxis != nullptr) {
      // A right axis without subsets repeats the left scale. This has to come after the left range
      // is final, rounding included.
      rightAxis->setRange(yAxis->min(), yAxis->max());
    }
    chart->legend()->setVisible(subsets > 0);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // setChart hands the previous chart back to the caller, so it is deleted here, and only after
    // the view has let go of it.
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
  }
};

QtChartLibrary::QtChartLibrary() = default;
// Defined here because destroying the map's entries needs the complete Chart type, which the
// header does not have.
QtChartLibrary::~QtChartLibrary() = default;

// Null for an unknown handle and for a chart whose window is gone. The property setters then do
// nothing.
QtChartLibrary::Chart* QtChartLibrary::Find(HWND chart) {
  const auto it = m_charts.find(chart);
  return it != m_charts.end() && ::IsWindow(chart) ? it->second.get() : nullptr;
}

HWND QtChartLibrary::PEcreate(int objectType, DWORD style, const RECT& rect, HWND parent, UINT id) {
  // Charts that went with their parent windows are forgotten.
  for (auto it = m_charts.begin(); it != m_charts.end();) {
    // erase returns the following entry, which keeps the loop valid while it removes.
    it = ::IsWindow(it->first) ? std::next(it) : m_charts.erase(it);
  }
  CWnd* parentWnd = CWnd::FromHandle(parent);
  if (objectType != kGraphObject || parentWnd == nullptr) return 0;
  auto chart = std::make_unique<Chart>();
  if (!chart->window.CreateEx(0, nullptr, u"", WS_CHILD | style, rect, parentWnd, id)) return 0;
  auto* view = new QChartView();
  view->setRenderHint(QPainter::Antialiasing);
  chart->view = view;
  if (!HostQtWidget(chart->window, view)) return 0;
  const HWND hwnd = chart->window.m_hWnd;
  m_charts[hwnd] = std::move(chart);
  return hwnd;
}

void QtChartLibrary::PEdestroy(HWND chart) {
  const auto it = m_charts.find(chart);
  if (it == m_charts.end()) return;
  // The entry leaves the map before its window is destroyed, so a call arriving during the
  // destruction no longer finds the chart. The Chart itself lives until the end of this method.
  std::unique_ptr<Chart> gone = std::move(it->second);
  m_charts.erase(it);
  if (gone->window.m_hWnd != 0) gone->window.DestroyWindow();
}

// Like the other setters, only stores the value; the picture changes at the next PEreinitialize.
void QtChartLibrary::PEnset(HWND chart, int property, int value) {
  if (Chart* c = Find(chart)) c->ints[property] = value;
}

void QtChartLibrary::PEszset(HWND chart, int property, const CXStringT& text) {
  if (Chart* c = Find(chart)) c->texts[property] = text;
}

void QtChartLibrary::PEvsetcell(HWND chart, int property, int index, const ChartValue& value) {
  if (Chart* c = Find(chart)) c->cells[{property, index}] = value;
}

void QtChartLibrary::PEvsetcellEx(HWND chart, int property, int subset, int point, const ChartValue& value) {
  if (Chart* c = Find(chart)) c->cellsEx[{property, subset, point}] = value;
}

void QtChartLibrary::PEvset(HWND chart, int property, const std::vector<double>& values) {
  if (Chart* c = Find(chart)) c->arrays[property] = values;
}

void QtChartLibrary::PEreinitialize(HWND chart) {
  if (Chart* c = Find(chart)) c->Build();
}

void QtChartLibrary::PEresetimage(HWND chart, int, int) {
  // Only asks for a repaint of the chart as last built; the position is not used.
  if (Chart* c = Find(chart); c != nullptr && c->view) c->view->viewport()->update();
}

// ---------------------------------------------------------------- recording

namespace {
// The ordinal tells which function was called. An index or point of -1 means the call has none.
CRecordingChartLibrary::Call Recorded(int ordinal, int property = 0, int index = -1, int point = -1,
                                      ChartValue value = 0) {
  CRecordingChartLibrary::Call call;
  call.ordinal = ordinal;
  call.property = property;
  call.index = index;
  call.point = point;
  call.value = std::move(value);
  return call;
}
}  // namespace

CRecordingChartLibrary::~CRecordingChartLibrary() = default;

HWND CRecordingChartLibrary::PEcreate(int objectType, DWORD style, const RECT& rect, HWND parent, UINT id) {
  // Logged before the checks, so a refused creation is recorded too. The object type goes into
  // property, the id into index and the caller's style, without WS_CHILD, into value.
  calls.push_back(Recorded(19, objectType, static_cast<int>(id), -1, static_cast<int>(style)));
  CWnd* parentWnd = CWnd::FromHandle(parent);
  if (refuseCreate || parentWnd == nullptr) return 0;
  auto wnd = std::make_unique<CWnd>();
  if (!wnd->CreateEx(0, nullptr, u"", WS_CHILD | style, rect, parentWnd, id)) return 0;
  const HWND hwnd = wnd->m_hWnd;
  m_windows.push_back(std::move(wnd));
  return hwnd;
}

void CRecordingChartLibrary::PEdestroy(HWND chart) {
  calls.push_back(Recorded(20));
  // The handle is kept here because a Call record has no place for it.
  destroyed.push_back(chart);
  if (CWnd* wnd = CWnd::FromHandle(chart)) wnd->DestroyWindow();
}

void CRecordingChartLibrary::PEnset(HWND, int property, int value) {
  calls.push_back(Recorded(7, property, -1, -1, value));
}

void CRecordingChartLibrary::PEszset(HWND, int property, const CXStringT& text) {
  calls.push_back(Recorded(97, property, -1, -1, text));
}

void CRecordingChartLibrary::PEvsetcell(HWND, int property, int index, const ChartValue& value) {
  calls.push_back(Recorded(99, property, index, -1, value));
}

void CRecordingChartLibrary::PEvsetcellEx(HWND, int property, int subset, int point, const ChartValue& value) {
  calls.push_back(Recorded(101, property, subset, point, value));
}

void CRecordingChartLibrary::PEvset(HWND, int property, const std::vector<double>& values) {
  // The numbers go into values; the single value stays 0.
  Call call = Recorded(76, property);
  call.values = values;
  calls.push_back(call);
}

void CRecordingChartLibrary::PEreinitialize(HWND) { calls.push_back(Recorded(33)); }

void CRecordingChartLibrary::PEresetimage(HWND, int x, int y) { calls.push_back(Recorded(24, 0, x, y)); }

// ---------------------------------------------------------------- CProEssentialHelper

void CProEssentialHelper::CreateChart(HWND* chart, CWnd* parent, const RECT& rect) {
  // Without a usable parent nothing changes, and the old chart stays too.
  if (chart == nullptr || parent == nullptr || parent->m_hWnd == 0 || !::IsWindow(parent->m_hWnd)) return;
  CProEssentialLibrary& lib = GetProEssentialLibrary();
  // The old handle goes to the library in use now, so it should be 0 or one that this library
  // made.
  if (*chart != 0) lib.PEdestroy(*chart);
  const HWND h = lib.PEcreate(kGraphObject, WS_VISIBLE, rect, parent->m_hWnd, kChartId);
  *chart = h;
  // On failure the caller's handle is already 0, so it does not keep that of the destroyed chart.
  if (h == 0) return;

  const int subsets = static_cast<int>(m_subsets.size());
  size_t longest = 0;
  // The longest subset sets the point count for all: subsets of 3 and 5 points are both sent with
  // 5.
  for (const CSingleDataContainer& s : m_subsets) longest = std::max(longest, s.m_points.size());
  const int points = static_cast<int>(longest);

  lib.PEszset(h, kMainTitle, m_strMainTitle);
  lib.PEszset(h, kSubTitle, m_strSubTitle);
  lib.PEszset(h, kYAxisLabel, m_strYAxisLabel);
  lib.PEszset(h, kXAxisLabel, m_strXAxisLabel);
  lib.PEnset(h, kSubsets, subsets);
  lib.PEnset(h, kPoints, points);
  // The properties given as bare numbers, here and below, are stored by QtChartLibrary but not
  // read by its Build.
  lib.PEnset(h, 3452, m_bProp3452 != 0 ? 1 : 0);
  lib.PEnset(h, 3443, m_nProp3443);
  lib.PEnset(h, 3442, m_nProp3442);
  lib.PEnset(h, 3440, m_nProp3440);
  lib.PEnset(h, 3441, m_nProp3441);
  lib.PEnset(h, 2155, 1);
  lib.PEnset(h, 2574, 1);

  for (int i = 0; i < subsets; ++i) {
    CSingleDataContainer& subset = m_subsets[static_cast<size_t>(i)];
    // Sent only while the right axis is off.
    if (m_rightAxis.m_bEnabled == 0) lib.PEvsetcell(h, 3103, i, subset.m_nProp3103);
    lib.PEvsetcell(h, kSubsetLabels, i, subset.m_strLabel);
    lib.PEvsetcell(h, kSubsetColors, i, subset.m_nProp2190);
    lib.PEvsetcell(h, 3271, i, subset.m_nProp3271);
    lib.PEvsetcell(h, 3270, i, subset.m_nProp3270);
    // With no points in any subset, one zero value and an empty label are sent for point 0, the
    // single slot that Build draws in that case.
    if (points == 0) {
      lib.PEvsetcellEx(h, kYData, i, 0, 0.0f);
      lib.PEvsetcell(h, kPointLabels, 0, CXStringT());
      continue;
    }
    for (int j = 0; j < points; ++j) {
      // Pads a shorter subset in the helper's own data, so it stays longer after the call. The
      // reference to the point is taken afterwards, because growing the vector can move its
      // elements.
      if (subset.m_points.size() < static_cast<size_t>(j) + 1) subset.m_points.resize(static_cast<size_t>(j) + 1);
      const CSingleDataContainer::Point& point = subset.m_points[static_cast<size_t>(j)];
      lib.PEvsetcellEx(h, kYData, i, j, point.m_fValue);
      // Labels belong to the point and not to the subset. Each subset writes the same cells, so
      // QtChartLibrary keeps those of the last one.
      lib.PEvsetcell(h, kPointLabels, j, point.m_strLabel);
    }
  }

  lib.PEnset(h, 2240, m_nProp2240);
  lib.PEnset(h, 2632, m_bProp2632 ? 1 : 0);
  lib.PEnset(h, 3100, m_nProp3100);
  lib.PEnset(h, 3091, m_nProp3091);
  lib.PEnset(h, 3282, m_nProp3282);
  lib.PEnset(h, 3154, m_nProp3154);
  lib.PEnset(h, 3305, m_bProp3305 ? 1 : 0);
  lib.PEnset(h, 2938, 1);
  lib.PEnset(h, 2703, 1);
  lib.PEnset(h, 2672, m_nProp2672);
  lib.PEnset(h, 2974, m_bProp2974 ? 1 : 0);
  lib.PEnset(h, 2973, m_bProp2973 ? 1 : 0);
  lib.PEnset(h, 2975, m_nProp2975);
  lib.PEnset(h, 3178, 8);
  lib.PEnset(h, 2122, 1);
  lib.PEnset(h, 2450, 1);
  lib.PEnset(h, 2490, 1);
  lib.PEnset(h, 2530, 1);
  lib.PEnset(h, 3177, 1);
  lib.PEnset(h, 2435, m_nProp2435);
  lib.PEnset(h, 2148, 600);
  lib.PEnset(h, 2149, 600);
  lib.PEnset(h, 2658, 0);
  lib.PEnset(h, 2180, 0);
  lib.PEnset(h, 2165, 0);
  lib.PEnset(h, kPlottingMethod, m_nProp2425);
  lib.PEnset(h, 3355, m_nProp3355);
  lib.PEnset(h, 3215, m_bProp3215 != 0 ? 1 : 0);
  lib.PEnset(h, 3032, m_nProp3032);

  if (!m_strProp3071.empty()) lib.PEszset(h, 3071, m_strProp3071);
  if (!m_strProp3678.empty()) lib.PEszset(h, 3678, m_strProp3678);

  // Equal ends, such as 0 and 0, leave the scale automatic; 10 and 50 fix it.
  if (m_fYMax - m_fYMin != 0) {
    lib.PEnset(h, kManualScale, kManualMinMax);
    // Sent as an array of one number; Build reads its first element.
    lib.PEvset(h, kManualMinY, {m_fYMin});
    lib.PEvset(h, kManualMaxY, {m_fYMax});
  }

  lib.PEnset(h, 2154, 1);
  lib.PEnset(h, 2156, 1);
  lib.PEnset(h, 2153, 2);

  if (m_rightAxis.m_bEnabled != 0) {
    // The number of subsets on the right axis, the value Build reads as kRightAxisSubsets.
    lib.PEnset(h, 3090, m_rightAxis.m_nProp3090);
    lib.PEnset(h, 3225, m_rightAxis.m_nProp3225);
    lib.PEnset(h, 3011, m_rightAxis.m_nProp3011);
    lib.PEszset(h, kRightAxisLabel, m_rightAxis.m_strProp3255);
    lib.PEszset(h, 3072, m_rightAxis.m_strProp3072);
  }

  // Must follow all the properties: the Qt library builds the chart from what is stored at this
  // moment, and a later value would wait for another reinitialize.
  lib.PEreinitialize(h);
  lib.PEresetimage(h, 0, 0);
}

// ---------------------------------------------------------------- CProEssentialCtrlBase

void CProEssentialCtrlBase::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  if (m_hChart == 0) return;
  // The handle may outlive its window, so the lookup result is tested. The chart is given the
  // whole client area.
  if (CWnd* chart = CWnd::FromHandle(m_hChart)) chart->MoveWindow(0, 0, cx, cy, FALSE);
}

BOOL CProEssentialCtrlBase::OnEraseBkgnd(CDC* dc) {
  // The chart covers the client area, so the background is reported as erased; painting it first
  // would only make the chart flicker.
  if (m_hChart != 0 && ::IsWindow(m_hChart)) return TRUE;
  return CWnd::OnEraseBkgnd(dc);
}
