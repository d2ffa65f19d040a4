// Main chart runners: the stock itself in the main pane of a chart. One runner per bar of
// the displayed series: a candle on K-line charts, a cross per trade on the tick chart, the
// price and average lines on the minute chart. The runners of one chart mode form a list
// that the K-line cache keeps, rebuilds when the series is replaced, brings up to date when
// a quote changes the last bar, draws over the visible window and asks for a candle's tip.
//
// Lists are changed and drawn on the GUI thread only (the caches change only there).
#pragma once

#include <memory>

#include "common/XString.h"
#include "formula/runtime/Runners.h"
#include "formula/runtime/SafePtrVector.h"
#include "platform/qt/gdi/Geometry.h"
#include "reckoner_export.h"
#include "store/kline/KLineRecord.h"

class CDC;

using KLineContainerPtr = std::shared_ptr<tag_KLINE_STRUCT>;

class RECKONER_EXPORT CMainGraphApiRunnerBase {
 public:
  virtual ~CMainGraphApiRunnerBase();
  virtual CMainGraphApiRunnerBase* Clone() const = 0;
  // bar: the bar's index in the container; barInView: its position from the first visible
  // bar; previous: the runner of the bar before, or null.
  virtual void Draw(CDC* dc, CMainGraphApiRunnerBase* previous, const KLineContainerPtr& container, int bar,
                    int barInView, const CPriceAxisConvertor& axis, int lineWidth, bool fillArea) = 0;
  virtual bool HitTest(const CPoint& point, const CPriceAxisConvertor& axis, const KLineContainerPtr& container,
                       int bar, int barInView, CXStringT& title, CXStringT& tip);

 protected:
  CMainGraphApiRunnerBase() = default;
  CMainGraphApiRunnerBase(const CMainGraphApiRunnerBase&) = default;
  CMainGraphApiRunnerBase& operator=(const CMainGraphApiRunnerBase&) = default;
};

// The bar's candle with its colour-K colours and trade marks, and the window's extreme-price
// labels.
class RECKONER_EXPORT CCandle_MainGraphApiRunner final : public CMainGraphApiRunnerBase {
 public:
  CCandle_MainGraphApiRunner() = default;
  CMainGraphApiRunnerBase* Clone() const override { return new CCandle_MainGraphApiRunner(*this); }
  void Draw(CDC* dc, CMainGraphApiRunnerBase* previous, const KLineContainerPtr& container, int bar, int barInView,
            const CPriceAxisConvertor& axis, int lineWidth, bool fillArea) override;
  bool HitTest(const CPoint& point, const CPriceAxisConvertor& axis, const KLineContainerPtr& container, int bar,
               int barInView, CXStringT& title, CXStringT& tip) override;
};

// A cross at the trade's price, red for a trade at the ask.
class RECKONER_EXPORT CFenbi_MainGraphApiRunner final : public CMainGraphApiRunnerBase {
 public:
  CFenbi_MainGraphApiRunner() = default;
  CMainGraphApiRunnerBase* Clone() const override { return new CFenbi_MainGraphApiRunner(*this); }
  void Draw(CDC* dc, CMainGraphApiRunnerBase* previous, const KLineContainerPtr& container, int bar, int barInView,
            const CPriceAxisConvertor& axis, int lineWidth, bool fillArea) override;
};

// The minute chart's price and average lines up to this bar.
class RECKONER_EXPORT CFenshi_MainGraphApiRunner final : public CMainGraphApiRunnerBase {
 public:
  explicit CFenshi_MainGraphApiRunner(float sum = 0) : m_sum(sum) {}
  CMainGraphApiRunnerBase* Clone() const override { return new CFenshi_MainGraphApiRunner(*this); }
  void Draw(CDC* dc, CMainGraphApiRunnerBase* previous, const KLineContainerPtr& container, int bar, int barInView,
            const CPriceAxisConvertor& axis, int lineWidth, bool fillArea) override;
  float GetSum() const { return m_sum; }
  const CPoint& GetPricePoint() const { return m_price; }
  const CPoint& GetAveragePoint() const { return m_average; }

 private:
  CPoint m_price{0, 0};
  CPoint m_average{0, 0};
  float m_sum;
};

using MainGraphRunnerList = SafePtrVector<CMainGraphApiRunnerBase>;
using MainGraphRunnerListPtr = std::shared_ptr<MainGraphRunnerList>;

// The list replaced by a new empty one.
RECKONER_EXPORT void ResetMainGraphRunnerList(MainGraphRunnerListPtr& list);
// A new list of one runner per bar: candles, or tick crosses when candles is false.
RECKONER_EXPORT void BuildKLineRunnerList(MainGraphRunnerListPtr& list, bool candles,
                                          const KLineContainerPtr& container);
// One runner appended when the container gained exactly one bar (or has bars and the list
// none); otherwise nothing.
RECKONER_EXPORT void AppendKLineRunner(MainGraphRunnerListPtr& list, const KLineContainerPtr& container, bool candles);
// A new list of minute runners, runner i holding the sum of the closes of bars 0 to i.
RECKONER_EXPORT void BuildFenshiRunnerList(MainGraphRunnerListPtr& list, const KLineContainerPtr& container);
// Brings the minute list up to date after a quote: the last runner renewed, one appended,
// or the whole list rebuilt (setting the container's restart flag).
RECKONER_EXPORT void UpdateFenshiRunnerList(MainGraphRunnerListPtr& list, const KLineContainerPtr& container);
// Draws bars [start, end) with firstVisible as the pane's first bar.
RECKONER_EXPORT void DrawMainGraphRunners(const MainGraphRunnerListPtr& list, CDC* dc, const CPriceAxisConvertor& axis,
                                          int firstVisible, int start, int end, int lineWidth,
                                          const KLineContainerPtr& container);
RECKONER_EXPORT bool HitTestMainGraphRunners(const MainGraphRunnerListPtr& list, const CPoint& point,
                                             const CPriceAxisConvertor& axis, int bar, int barInView,
                                             CXStringT& title, CXStringT& tip, const KLineContainerPtr& container);

// Pieces of the candle painter, also used by the chart windows' own marks.
// kind 1 buy ("B" under an arrow up), 3 sell ("S" under an arrow down), in a 20 × 20 box.
RECKONER_EXPORT void DrawTradeMark(CDC* dc, int kind, COLORREF color, int left, int top, int right, int bottom);
RECKONER_EXPORT void DrawExtremePriceLabel(CDC* dc, int x, int y, double price, const CPriceAxisConvertor& axis);
RECKONER_EXPORT void DrawPriceArrow(CDC* dc, int x, int y, int kind);
