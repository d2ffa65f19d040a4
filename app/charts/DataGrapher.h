// The chart painter: one K-line or intraday pane (main chart or indicator chart) drawn
// from a stock's data cache and the pane's indicator result. It is not a window: a chart
// window owns one, gives it a rectangle, a cache and a formula id, and calls it to paint.
//
// Every value-to-pixel conversion goes through the pane's CPriceAxisConvertor. A pane
// whose range has no height (maximum equal to minimum) cannot place a value, so it draws
// no labels, grid lines or graphs until the range opens up.
//
// UI thread only; the painter keeps its own shared pointers to the cache and the result
// while it draws.
#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "app/charts/CrossLineCursor.h"
#include "common/XString.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/runtime/FormulaResult.h"
#include "formula/runtime/Runners.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiPlus.h"
#include "platform/qt/gdi/Geometry.h"
#include "store/setting/KlineMode.h"

using Gdiplus::RectF;

// Appends `value` to `text`: two decimals with trailing zeros and point removed when it has
// a fraction, the whole number otherwise; never "-0". Returns `text`.
CXStringT& FormatNumberText(double value, CXStringT& text);
// Appends an indicator line's value to `text`: the whole number, or two decimals with their
// trailing zeros, three or four when fewer would show a small value as zero; never "-0".
// Returns `text`.
CXStringT& FormatValueText(double value, CXStringT& text);

class CDataGrapherBase {
 public:
  using CachePtr = CDataCacheEngine::CachePtr;

  CDataGrapherBase();
  virtual ~CDataGrapherBase();
  CDataGrapherBase(const CDataGrapherBase&) = delete;
  CDataGrapherBase& operator=(const CDataGrapherBase&) = delete;

  virtual void DrawFrame(CDC* dc, bool withCursorLabel);
  virtual void DrawTitle(CDC* dc);
  virtual void DrawInfoRow(CDC* dc);
  virtual void DrawTimeAxis(CDC* dc, bool withCursorLabel);
  virtual void DrawData(CDC* dc);
  virtual void DrawRightScale(CDC* dc, bool withCursorLabel);
  virtual void SetRect(const CRect& rect);

  void SetDataCache(CachePtr cache);
  void SetFormula(int id);
  bool UpdatePriceRange();
  void RecalcBarWidths();
  void Draw(CDC* dc);
  void DrawLastBars(CDC* dc);
  // After a round of quotes, the area of an intraday pane the round changed besides its
  // rows: the columns of the newest minutes over the plot and the volume area. False when
  // the round moved more than that (the price or volume range, the day, a formula's lines,
  // the cross line or its tags), and the pane is to be painted whole.
  bool IntradayRoundColumns(CRect& columns);
  // After a real-time tick, the area of a K-line pane the tick changed besides its rows:
  // the columns of the newest bar and of the bar before it (whose lines into the newest bar
  // moved) over the plot, empty when the newest bar did not change. False when the tick
  // moved more than that (a new bar, the scale, an indicator's earlier values, the cross
  // line or its tags), and the pane is to be painted whole.
  bool KLineTickColumns(CRect& columns);
  bool SnapRangeToBars(CRect& range, int& first, int& last);
  void ZoomToRange(const CRect& range);

  // Label positions as a full paint computes them (also called by Draw).
  void CalcPriceLabelYs();
  void CalcVolumeLabelYs();
  void DrawVolumeScale(CDC* dc);
  // The information and title rows' texts, each row replaced through one buffer (the row's
  // line is left as it is). With `changedOnly` (a tick) the texts up to the first that
  // differs from the row last drawn whole stay as they are, and a row that did not change
  // is not drawn.
  void DrawInfoRowItems(CDC* dc, bool changedOnly = false);
  void DrawTitleItems(CDC* dc, bool changedOnly = false);
  // The lines under the title and the information rows alone.
  void DrawTitleLine(CDC* dc);
  void DrawInfoRowLine(CDC* dc);
  void DrawGrid(CDC* dc);
  void DrawVolumeGrid(CDC* dc);
  void DrawVolumeBars(CDC* dc);
  // The previous close of bar `index`: its own, or the close of the bar before when it
  // carries none (0 for a first bar without one).
  static double PreviousClose(const tag_KLINE_STRUCT::BaseVector& bars, int index);
  // The change in percent, not a number when there is no previous close to compare with.
  static double ChangePercent(double close, double lastClose);
  // One information-row item at x; its width. A value that is not a number shows "--". An
  // item that would not end by `right` is not drawn (0).
  int DrawInfoItem(CDC* dc, int x, int y, const char16_t* caption, double value, double reference, bool isPercent,
                   int right = INT_MAX);
  // The text of such an item ("%s%.2f, ", or "%s%.2f%%, " for a percentage, with the
  // `separator` given in place of ", "); its colour.
  static COLORREF InfoItemText(const char16_t* caption, double value, double reference, bool isPercent,
                               CXStringT& text, const char16_t* separator = u", ");
  // One text of a row: where it starts and ends, its colour, its characters.
  struct CRowText {
    int x;
    int right;
    COLORREF color;
    CXStringT text;
    CFont* font = nullptr;  // SongTi_12_6_Font when null
    bool operator==(const CRowText&) const = default;
  };
  // A row's texts as last drawn over `area` (empty: not known to be on the window).
  struct CRowTexts {
    CRect area;
    std::vector<CRowText> texts;
  };
  // The title and the information rows as last laid out, their texts in order (a text that
  // did not fit is not among them).
  const CRowTexts& GetTitleRow() const { return titleTexts; }
  const CRowTexts& GetInfoRow() const { return infoTexts; }
  std::vector<CXStringT> GetTitleRowTexts() const { return RowTexts(titleTexts); }
  std::vector<CXStringT> GetInfoRowTexts() const { return RowTexts(infoTexts); }

  // ---- The cross line, its tags and the hit tests (DataGrapherCursor.cpp).
  // The mouse moved (client coordinates): the cross line follows it, and the rows and
  // strips whose values follow the cursor are drawn again.
  void OnMouseMove(CDC* dc, const Gdiplus::PointF& point);
  // The arrow keys: the cross line at the cursor bar; with cursorOnly the window repaints.
  void ShowCrossLineAtCursor(CDC* dc, bool cursorOnly, bool startAtFirstBar);
  // Tool-tip texts under a point; false in cross-line mode.
  bool HitTestFormulaLines(const CPoint& point, CXStringT& title, CXStringT& text);
  bool HitTestKLine(const CPoint& point, CXStringT& title, CXStringT& text);
  // The formula's flag html at the cursor bar and where to show it; its length.
  int GetCursorFlagHtml(POINT& anchor, CXStringT& html);
  void DrawPointPriceLabel(CDC* dc, const Gdiplus::PointF& point);
  void DrawPointVolumeLabel(CDC* dc, const Gdiplus::PointF& point);
  void DrawPointPercentLabel(CDC* dc, const Gdiplus::PointF& point);
  void DrawTimeLabel(CDC* dc, int pagePos, int barIndex);
  void DrawPointTimeLabel(CDC* dc, const Gdiplus::PointF& point);

  // The intraday reference price (the previous close) as each use takes it.
  double RangeReferencePrice() const;
  double LabelReferencePrice() const;
  double PercentReferencePrice() const;

  // Conversions of the price axis; false from the value conversions when the axis cannot
  // place values (a range without height).
  static bool AxisUsable(const CPriceAxisConvertor& axis);
  static float ValueToY(const CPriceAxisConvertor& axis, double value);
  static double YToValue(const CPriceAxisConvertor& axis, float y);
  static float PosToX(const CPriceAxisConvertor& axis, int pos) {
    return pos * axis.BarWidth + axis.Left + axis.BarWidth / 2;
  }

  bool isMain = false;
  int klineMode = KLINE_MODE_KLINE;
  bool noLeftScale = false;
  bool hideCursorTags = false;
  bool hasVolumeArea = false;
  bool HasVolumeArea() const { return hasVolumeArea; }
  bool hasTimeAxis = true;
  int labelSpacing = 25;
  int titleReserve = 0;
  RectF wholeRect;
  RectF leftScaleRect;
  RectF titleRect;
  RectF infoRect;
  RectF plotRect;
  RectF rightScaleRect;
  RectF timeAxisRect;
  RectF volumeRect;
  CachePtr cache;
  const CachePtr& GetCache() const { return cache; }
  std::shared_ptr<CFormulaResult> formulaResult;
  const std::shared_ptr<CFormulaResult>& GetFormulaResult() const { return formulaResult; }
  int formulaId;
  int GetFormulaId() const { return formulaId; }
  CPriceAxisConvertor priceAxis;
  const CPriceAxisConvertor& GetPriceAxis() const { return priceAxis; }
  CPriceAxisConvertor volumeAxis;
  const CPriceAxisConvertor& GetVolumeAxis() const { return volumeAxis; }
  CCrossLineCursor crossLine;
  std::vector<float> priceLabelYs;
  std::vector<float> volumeLabelYs;
  bool highlighted = false;
  // Minutes of the intraday series at the last round this pane was told of (-1: none yet,
  // or another stock since): the newest of them may have changed since.
  int roundBars = -1;

 protected:
  // How far the drawing of bars [from, to) reaches beyond their columns and the lines
  // joining them (pixels).
  float BarReach(int from, int to) const;
  // Whether the indicator's drawing of bars [from, to) stays within the bars' own columns
  // and the lines joining them: plain values only, no free lines, texts or icons.
  bool FormulaDrawsNearItsBars(int from, int to) const;
  // Whether the indicator's values before the newest of `bars` bars, from `start` on, are
  // those the last tick saw; the values are kept for the next tick.
  bool EarlierFormulaValuesUnchanged(int start, int bars);
  // Whether the newest of `bars` bars and the indicator's values there are those the last
  // tick saw; they are kept for the next tick.
  bool NewestUnchanged(int bars);
  // Whether a paint draws only the bars that reach into its clip box (`clip`): a paint of
  // some columns of a pane whose indicator draws near its bars.
  bool DrawsColumns(CDC* dc, int start, int end, CRect& clip) const;

  KLINE_MODE Mode() const { return static_cast<KLINE_MODE>(klineMode); }
  bool IsFenshi() const { return klineMode == KLINE_MODE_FST; }
  // The bar index the title and information rows show: the cursor bar clamped into a
  // series of `count`, or the last bar of the page when there is no cursor.
  int CursorBar(int count) const;
  void DrawLabelText(CDC* dc, float y, double value, int decimals, COLORREF color);
  void DrawFenshiGrid(CDC* dc, const CPriceAxisConvertor& axis, const RectF& area, bool volume);
  void DrawDottedRowLine(CDC* dc, float x1, float x2, float y);

  // The cross line and the tags that follow it. The base draws none of them; the cursor
  // layer of the chart windows supplies them.
  void DrawCursorPriceLabel(CDC* dc);
  void DrawCursorTimeLabel(CDC* dc);
  void DrawCursorPercentTag(CDC* dc);
  void DrawCrossLine(CDC* dc, const RectF& area);

 private:
  void DrawRowTexts(CDC* dc, const CRect& area, std::vector<CRowText>& texts, CRowTexts& drawn, bool changedOnly);
  static std::vector<CXStringT> RowTexts(const CRowTexts& row);
  CRowTexts titleTexts;
  CRowTexts infoTexts;

  // What the last tick saw of a K-line pane: its bar count (-1: none yet, or another stock
  // since) and its indicator's values from the page's first bar.
  int tickBars = -1;
  std::weak_ptr<CFormulaResult> tickResult;
  int tickStart = -1;
  std::vector<double> tickValues;
  std::vector<uint8_t> tickPresent;
  bool tickNewestKnown = false;
  tag_KLINE_STRUCT::KLBaseType tickNewest;
  std::vector<double> tickNewestValues;
};
