#include "app/charts/DataGrapher.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <utility>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/drawing/GdiText.h"
#include "app/drawing/MemDC.h"
#include "dispatch/Relayhub.h"
#include "formula/runtime/BarMarks.h"
#include "guicommon/Panecommon.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

constexpr ARGB kRowLineArgb = 0xFF390000;
constexpr ARGB kGridArgb = 0xFF370000;
constexpr COLORREF kRowTextColor = 0xC0C0C0;
// How far a K-line bar's drawing reaches beyond its column and the lines joining it to the
// bar before: a candle's trade mark spans 10 pixels either side of its middle; an
// indicator's widest line (9 pixels) half its width.
constexpr float kCandleReach = 12;
constexpr float kLineReach = 6;

// The rows' narrow letters, for a pane too narrow for the rows in the chart font: as high,
// five pixels to a Latin letter instead of six. Made once, never freed: fonts outlive every
// pane that draws with them.
CFont* NarrowRowFont() {
  static CAutoFont* const font = new CAutoFont(u"宋体", 12, 5, false);
  return font;
}

int TextWidth(CDC* dc, CFont* font, const CXStringT& text) {
  CFont* old = dc->SelectObject(font);
  const int width = dc->GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx;
  dc->SelectObject(old);
  return width;
}

ARGB OpaqueArgb(COLORREF color) {
  return 0xFF000000u | (static_cast<ARGB>(GetRValue(color)) << 16) | (static_cast<ARGB>(GetGValue(color)) << 8) |
         GetBValue(color);
}

CRect RowBufferRect(const RectF& row, int topInset) {
  return CRect(static_cast<int>(row.X) + 1, static_cast<int>(row.Y) + topInset, static_cast<int>(row.X + row.Width),
               static_cast<int>(row.Y + row.Height) - 2);
}

// Horizontal dotted lines (1 pixel on, 2 off) from x1 to x2 at each of `ys`, in one stroke,
// drawn over the DC's clip box only: a paint of a few columns would otherwise lay out the
// dots of the whole width. What lies left of the box is skipped by whole dot periods, so
// each dot falls where the whole line puts it.
void DrawDottedLines(CDC* dc, ARGB color, float x1, float x2, const float* ys, size_t count) {
  CRect clip;
  const bool clipped = dc->GetClipBox(&clip) != ERROR;
  if (clipped) {
    // The first dot inside the box: a line that starts left of the clip is laid out again
    // from where the clip cuts it, a pixel off.
    constexpr float kPeriod = 3;
    if (clip.left > x1) x1 += std::ceil((clip.left - x1) / kPeriod) * kPeriod;
    x2 = std::min(x2, static_cast<float>(clip.right));
    if (x2 <= x1) return;
  }
  Gdiplus::GraphicsPath path;
  for (size_t i = 0; i < count; ++i) {
    if (clipped && (ys[i] < clip.top - 1 || ys[i] > clip.bottom + 1)) continue;
    path.StartFigure();
    path.AddLine(x1, ys[i], x2, ys[i]);
  }
  if (path.GetPointCount() == 0) return;
  Gdiplus::Graphics graphics(dc->GetSafeHdc());
  Gdiplus::Pen pen(Gdiplus::Color(color), 1);
  const Gdiplus::REAL pattern[2] = {1, 2};
  pen.SetDashPattern(pattern, 2);
  graphics.DrawPath(&pen, &path);
}

// Whether `rect`, widened by `slack` pixels, reaches into `clip`.
bool Reaches(const RectF& rect, float slack, const CRect& clip) {
  return rect.Width > 0 && rect.Height > 0 && rect.X - slack < clip.right && rect.GetRight() + slack > clip.left &&
         rect.Y - slack < clip.bottom && rect.GetBottom() + slack > clip.top;
}

// Positions top + i * step for the general label rule of a strip `height` pixels high.
void EvenLabels(std::vector<float>& ys, float top, float height, int spacing) {
  ys.clear();
  if (spacing <= 0 || height <= 0) return;
  int count = static_cast<int>(height / spacing - 1);
  if (count < 4) {
    const int quarter = static_cast<int>(height * 0.25f);
    count = quarter > 0 ? static_cast<int>(height / quarter - 1) : 0;
  }
  const float step = count < 1 ? 0 : height / count;
  for (int i = 0; i < count; ++i) ys.push_back(top + i * step);
}

}  // namespace

namespace {

// The digits printf's "%.<decimals>f" gives for a finite value, without the formatter: the
// rows format every value of every tick. Trailing zeros of the fraction go when `trim` says
// so. A value that shows as nothing but zeros shows no minus sign.
struct FixedText {
  char digits[400];
  const char* begin = digits;
  const char* end = digits;

  FixedText(double value, int decimals, bool trim) {
    end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
    if (trim && decimals > 0) {
      while (end > digits && end[-1] == '0') --end;
      if (end > digits && end[-1] == '.') --end;
    }
    if (*begin == '-' && IsZero()) ++begin;
  }
  bool IsZero() const {
    return std::all_of(begin, end, [](char c) { return c == '-' || c == '0' || c == '.'; });
  }
  void AppendTo(CXStringT& text) const {
    for (const char* c = begin; c < end; ++c) text += static_cast<char16_t>(*c);
  }
};

void AppendFixed(double value, int decimals, bool trim, CXStringT& text) {
  FixedText(value, decimals, trim).AppendTo(text);
}

}  // namespace

CXStringT& FormatNumberText(double value, CXStringT& text) {
  const bool fraction = value - std::trunc(value) != 0;
  if (!std::isfinite(value)) {
    CXStringT number;
    number.Format(fraction ? u"%.2lf" : u"%.0f", value);
    text += number;
    return text;
  }
  AppendFixed(value, fraction ? 2 : 0, true, text);
  return text;
}

CXStringT& FormatValueText(double value, CXStringT& text) {
  if (!std::isfinite(value) || value - std::trunc(value) == 0) return FormatNumberText(value, text);
  // Two decimals, kept; a small value gets a third or a fourth when it needs one to show.
  for (int decimals = 2; decimals <= 4; ++decimals) {
    const FixedText fixed(value, decimals, false);
    if (!fixed.IsZero()) {
      fixed.AppendTo(text);
      return text;
    }
  }
  FixedText(value, 2, false).AppendTo(text);
  return text;
}

CDataGrapherBase::CDataGrapherBase() : cache(CDataCacheEngine::Null_Cache_Ptr()), formulaId(CFormulaLibraryMemoryDb::GetNotFoundID()) {
  for (CPriceAxisConvertor* axis : {&priceAxis, &volumeAxis}) {
    axis->TopPrice = -FLT_MAX;
    axis->BottomPrice = FLT_MAX;
  }
}

CDataGrapherBase::~CDataGrapherBase() {
  // The pane's use of its result ends with it, so the cache stops keeping the result.
  if (cache != nullptr && formulaId != -1) cache->ReleaseFormula(Mode(), formulaId);
  formulaResult.reset();
  cache.reset();
}

// ---- Conversions.

bool CDataGrapherBase::AxisUsable(const CPriceAxisConvertor& axis) {
  const double range = static_cast<double>(axis.TopPrice) - axis.BottomPrice;
  const double inner = static_cast<double>(axis.Height) - 2.0 * axis.Margin;
  return std::isfinite(range) && range > 1e-12 && std::isfinite(inner) && inner > 0 &&
         std::isfinite(axis.Left) && std::isfinite(axis.Top);
}

float CDataGrapherBase::ValueToY(const CPriceAxisConvertor& axis, double value) {
  const double inner = static_cast<double>(axis.Height) - 2.0 * axis.Margin;
  const double top = axis.Top + axis.Margin;
  const double y = top + inner * (1 - (value - axis.BottomPrice) / (static_cast<double>(axis.TopPrice) - axis.BottomPrice));
  return static_cast<float>(std::clamp(y, top, top + inner));
}

double CDataGrapherBase::YToValue(const CPriceAxisConvertor& axis, float y) {
  const double inner = static_cast<double>(axis.Height) - 2.0 * axis.Margin;
  return axis.TopPrice - (static_cast<double>(axis.TopPrice) - axis.BottomPrice) * (y - (axis.Top + axis.Margin)) / inner;
}

double CDataGrapherBase::PreviousClose(const tag_KLINE_STRUCT::BaseVector& bars, int index) {
  const auto& bar = bars[static_cast<size_t>(index)];
  // Bars read back from the day files carry no previous close: the bar before has it.
  if (std::fabs(bar.m_fLastClose) < 1e-6 && index > 0) return bars[static_cast<size_t>(index - 1)].m_fClose;
  return bar.m_fLastClose;
}

double CDataGrapherBase::ChangePercent(double close, double lastClose) {
  if (std::fabs(lastClose) < 1e-6 || !std::isfinite(lastClose)) return NAN;
  return (close - lastClose) / lastClose * 100;
}

// ---- Layout and state.

void CDataGrapherBase::SetRect(const CRect& r) {
  wholeRect = RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                    static_cast<float>(r.bottom - r.top));
  leftScaleRect = noLeftScale ? RectF() : RectF(wholeRect.X, wholeRect.Y, 80, wholeRect.Height);
  const float rightWidth = IsFenshi() ? 56.f : 0.f;
  titleRect = RectF(wholeRect.X + leftScaleRect.Width, wholeRect.Y,
                    wholeRect.Width - leftScaleRect.Width - rightWidth - titleReserve, 18);
  infoRect = isMain ? RectF(titleRect.X, wholeRect.Y + 18, titleRect.Width + titleReserve, 18) : RectF();
  timeAxisRect = isMain && !noLeftScale && hasTimeAxis
                     ? RectF(wholeRect.X + leftScaleRect.Width + 1, wholeRect.Y + wholeRect.Height - 18,
                             titleRect.Width + titleReserve - 1, 18)
                     : RectF();
  plotRect = RectF(titleRect.X, isMain ? infoRect.GetBottom() : titleRect.GetBottom(), titleRect.Width + titleReserve,
                   wholeRect.Height - 18 - infoRect.Height - timeAxisRect.Height);
  if (hasVolumeArea) {
    const float v = plotRect.Height / 3;
    volumeRect = RectF(plotRect.X, plotRect.Y + plotRect.Height - v, plotRect.Width, v);
    plotRect.Height = std::max(0.f, plotRect.Height - v);
  } else {
    volumeRect = RectF();
  }
  rightScaleRect = IsFenshi() ? RectF(wholeRect.X + wholeRect.Width - 56, wholeRect.Y, 56, wholeRect.Height) : RectF();
  const auto place = [](CPriceAxisConvertor& axis, const RectF& rect) {
    axis.Left = std::trunc(rect.X);
    axis.Top = std::trunc(rect.Y);
    axis.Width = std::trunc(rect.X + rect.Width) - std::trunc(rect.X);
    axis.Height = std::trunc(rect.Y + rect.Height) - std::trunc(rect.Y);
  };
  place(priceAxis, plotRect);
  place(volumeAxis, volumeRect);
  RecalcBarWidths();
}

void CDataGrapherBase::RecalcBarWidths() {
  if (cache == nullptr) return;
  formulaResult = cache->IsExistFormula(Mode(), formulaId);
  const int page = IsFenshi() ? cache->Default_Max_SizeOfPage(KLINE_MODE_FST) - 1 : cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE);
  priceAxis.BarWidth = page > 0 ? priceAxis.Width / page : 0;
  const int positions = cache->Default_Max_SizeOfPage(KLINE_MODE_FST) - 1;
  volumeAxis.BarWidth = positions > 0 ? volumeAxis.Width / positions : 0;
}

void CDataGrapherBase::SetDataCache(CachePtr newCache) {
  CachePtr previous = std::move(cache);
  cache = std::move(newCache);
  roundBars = -1;
  tickBars = -1;
  if (cache == nullptr) return;
  RecalcBarWidths();
  const int old = formulaId;
  formulaId = -1;
  SetFormula(old);
  // The use taken on the previous cache goes once the new one holds the formula (the same
  // cache again keeps its result throughout).
  if (previous != nullptr && old != -1) previous->ReleaseFormula(Mode(), old);
}

void CDataGrapherBase::SetFormula(int id) {
  if (id == formulaId && id != -1) {
    if (!isMain) return;
    id = -1;
  }
  if (cache == nullptr) return;
  formulaResult = id == -1 ? nullptr : cache->FormulaReady(Mode(), id);
  if (formulaId != -1) cache->ReleaseFormula(Mode(), formulaId);
  formulaId = id;
  UpdatePriceRange();
}

bool CDataGrapherBase::UpdatePriceRange() {
  if (cache != nullptr) {
    volumeAxis.BottomPrice = 0;
    volumeAxis.TopPrice = cache->GetMaxVol(KLINE_MODE_FST);
  }
  float top = -FLT_MAX, bottom = FLT_MAX;
  if (isMain && cache != nullptr) {
    top = cache->GetMaxPrice(Mode());
    bottom = cache->GetMinPrice(Mode());
  }
  if (formulaResult != nullptr && formulaResult->GetMinMaxValid() && cache != nullptr &&
      cache->GetSizeOfData(Mode()) > 0) {
    top = std::max(top, static_cast<float>(formulaResult->GetMaxValue()));
    bottom = std::min(bottom, static_cast<float>(formulaResult->GetMinValue()));
  }
  if (IsFenshi() && isMain && cache != nullptr) {
    double ref = RangeReferencePrice();
    double m = std::fabs(std::max(top - ref, ref - bottom)) / ref;
    if (!std::isnormal(m) || m < 0.001) m = 0.001;
    if (!std::isnormal(ref)) ref = 10;
    top = static_cast<float>(ref + m * ref);
    bottom = static_cast<float>(ref - m * ref);
  }
  if (std::fabs(top - priceAxis.TopPrice) < 1e-6 && std::fabs(bottom - priceAxis.BottomPrice) < 1e-6) return false;
  priceAxis.TopPrice = std::fabs(top + FLT_MAX) < 1e-6 ? 0 : top;
  priceAxis.BottomPrice = std::fabs(bottom - FLT_MAX) < 1e-6 ? 0 : bottom;
  if (isMain && !IsFenshi()) {
    CDataCacheEngine::SetMainKLineWndTopPrice(top);
    CDataCacheEngine::SetMainKLineWndLowPrice(bottom);
  }
  return true;
}

int CDataGrapherBase::CursorBar(int count) const {
  const int cursor = cache->GetCurPos(Mode());
  // With no cursor, as every chart opens, the rows describe the newest bar of the page.
  const int bar = cursor < 0 ? cache->GetEndPos(Mode()) - 1 : cache->GetStartPos(Mode()) + cursor;
  return std::clamp(bar, 0, std::max(0, count - 1));
}

// ---- Label positions.

void CDataGrapherBase::CalcPriceLabelYs() {
  priceLabelYs.clear();
  if (cache == nullptr || !AxisUsable(priceAxis)) return;
  const float top = priceAxis.Top, height = priceAxis.Height;
  if (IsFenshi() && isMain) {
    const float d = ValueToY(priceAxis, LabelReferencePrice()) - top;
    int count = static_cast<int>(d / labelSpacing - 1) * 2;
    if (count < 8) {
      const int eighth = static_cast<int>(height * 0.125f);
      count = eighth > 0 ? static_cast<int>(d / eighth - 1) * 2 : 0;
    }
    const float step = count < 1 ? 0 : height / count;
    for (int i = 0; i < count; ++i) priceLabelYs.push_back(top + i * step);
    return;
  }
  if (formulaResult != nullptr && !formulaResult->GetAxisLineVector().empty()) {
    for (double value : formulaResult->GetAxisLineVector()) priceLabelYs.push_back(ValueToY(priceAxis, value));
    return;
  }
  const int spacing = IsFenshi() ? labelSpacing : (isMain ? 50 : 30);
  EvenLabels(priceLabelYs, top, height, spacing);
}

void CDataGrapherBase::CalcVolumeLabelYs() {
  volumeLabelYs.clear();
  if (!hasVolumeArea || cache == nullptr || !AxisUsable(volumeAxis)) return;
  EvenLabels(volumeLabelYs, volumeAxis.Top, volumeAxis.Height, labelSpacing);
}

// ---- The left strip.

void CDataGrapherBase::DrawLabelText(CDC* dc, float y, double value, int decimals, COLORREF color) {
  CXStringT intText, decText;
  SplitNumberText(intText, decText, decimals, value);
  CFont* old = dc->SelectObject(&System_12_6_Font);
  const int width = dc->GetTextExtent(intText.c_str(), static_cast<int>(intText.size())).cx +
                    dc->GetTextExtent(decText.c_str(), static_cast<int>(decText.size())).cx;
  dc->SelectObject(old);
  const int x = static_cast<int>(leftScaleRect.X + leftScaleRect.Width - 5 - width);
  DrawSplitNumber(dc, x, static_cast<int>(y - 10), intText, decText, System_12_6_Font, color);
}

void CDataGrapherBase::DrawFrame(CDC* dc, bool withCursorLabel) {
  CPen pen(PS_SOLID, highlighted ? 2 : 1, highlighted ? RGB(255, 255, 0) : UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* oldPen = dc->SelectObject(&pen);
  CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
  if (highlighted) {
    dc->Rectangle(static_cast<int>(leftScaleRect.X), static_cast<int>(leftScaleRect.Y),
                  static_cast<int>(leftScaleRect.GetRight()), static_cast<int>(leftScaleRect.GetBottom()));
  } else {
    const int x = static_cast<int>(leftScaleRect.X + leftScaleRect.Width - 1);
    dc->MoveTo(x, static_cast<int>(leftScaleRect.Y));
    dc->LineTo(x, static_cast<int>(leftScaleRect.GetBottom()));
  }
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
  if (AxisUsable(priceAxis)) {
    const int n = static_cast<int>(priceLabelYs.size());
    for (int i = 0; i < n; ++i) {
      COLORREF color = RaiseTextColor;
      if (IsFenshi()) color = i < n / 2 ? RaiseTextColor : (i == n / 2 ? EqualTextColor : FallTextColor);
      DrawLabelText(dc, priceLabelYs[i], YToValue(priceAxis, priceLabelYs[i]), IsFenshi() ? 3 : 2, color);
    }
  }
  if (withCursorLabel) DrawCursorPriceLabel(dc);
}

void CDataGrapherBase::DrawVolumeScale(CDC* dc) {
  if (!AxisUsable(volumeAxis)) return;
  for (float y : volumeLabelYs) DrawLabelText(dc, y, YToValue(volumeAxis, y), 0, RGB(255, 255, 0));
}

// ---- Rows.

void CDataGrapherBase::DrawDottedRowLine(CDC* dc, float x1, float x2, float y) {
  DrawDottedLines(dc, kRowLineArgb, x1, x2, &y, 1);
}

void CDataGrapherBase::DrawTitleLine(CDC* dc) {
  DrawDottedRowLine(dc, titleRect.X + 1, titleRect.X + titleRect.Width + titleReserve, titleRect.GetBottom());
}

void CDataGrapherBase::DrawTitle(CDC* dc) {
  if (cache == nullptr) return;
  DrawTitleLine(dc);
  DrawTitleItems(dc);
}

void CDataGrapherBase::DrawTitleItems(CDC* dc, bool changedOnly) {
  if (cache == nullptr) return;
  const CRect area = RowBufferRect(titleRect, 1);
  if (area.IsRectEmpty()) return;
  const CXStringT stock = *cache->GetStockName();
  CXStringT formula;
  CXStringT parameters;
  if (formulaResult != nullptr) {
    if (const CXStringT* name = formulaResult->GetFormulaNamePointer()) formula = *name;
    const auto& values = formulaResult->GetInitValVector();
    if (!values.empty()) {
      parameters = u"(";
      for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) parameters += u",";
        FormatNumberText(values[i], parameters);
      }
      parameters += u")";
    }
  }
  struct Line {
    CXStringT name;
    CXStringT value;
    COLORREF color;
  };
  std::vector<Line> lines;
  const int periods = formulaResult != nullptr ? formulaResult->GetPeriodCount() : 0;
  if (periods > 0) {
    const int bar = CursorBar(periods);
    for (int line = 0; line < formulaResult->GetOutputLineCount(); ++line) {
      const ResultRecordType& record = formulaResult->GetLineResult(line);
      if (formulaResult->GetIsNoTitle(line, bar)) continue;
      const CRunnerBase* runner = formulaResult->GetPeriodResult(line, bar);
      if (runner == nullptr || !runner->IsOutputLine() || !std::isfinite(runner->GetValue())) continue;
      CXStringT value;
      FormatValueText(runner->GetValue(), value);
      lines.push_back({record.Name, std::move(value), static_cast<COLORREF>(record.Color)});
    }
  }
  // The row in the first of these forms that it fits whole, so that every line's value
  // shows beside the buttons at the row's end: as it stands; the items without the space
  // after their colon; without the parameters; without the stock's name (the page shows it
  // elsewhere); in narrower letters.
  struct Form {
    bool parameters;
    bool stockName;
    bool compact;
    CFont* font;
  };
  const Form forms[] = {{true, true, false, &SongTi_12_6_Font},
                        {true, true, true, &SongTi_12_6_Font},
                        {false, true, true, &SongTi_12_6_Font},
                        {false, false, true, &SongTi_12_6_Font},
                        {false, false, true, NarrowRowFont()}};
  std::vector<CRowText> texts;
  bool fits = false;
  for (const Form& form : forms) {
    texts.clear();
    CXStringT head = formula.empty() || form.stockName ? stock : CXStringT();
    if (formulaResult != nullptr) {
      if (!head.empty()) head += u" ";
      head += formula;
      if (form.parameters && !parameters.empty()) {
        head += parameters;
        head += u" ";
      } else {
        head += form.parameters ? u"  " : u" ";
      }
    }
    const int gap = form.compact ? 4 : 5;
    int x = area.left;
    int previous = TextWidth(dc, form.font, head);
    texts.push_back({x, x + previous, kRowTextColor, std::move(head), form.font});
    for (const Line& line : lines) {
      CXStringT item = line.name;
      item += form.compact ? u":" : u": ";
      item += line.value;
      x += previous + gap;
      previous = TextWidth(dc, form.font, item);
      texts.push_back({x, x + previous, line.color, std::move(item), form.font});
    }
    fits = texts.back().right <= area.right;
    if (fits) break;
  }
  if (!fits) {
    // Whole items only; a head that does not fit alone ends in an ellipsis.
    while (texts.size() > 1 && texts.back().right > area.right) texts.pop_back();
    CRowText& head = texts.front();
    if (head.right > area.right) {
      const auto cut = [&head] {
        CXStringT text = head.text;
        text += u"…";
        return text;
      };
      while (!head.text.empty() && head.x + TextWidth(dc, head.font, cut()) > area.right) head.text.pop_back();
      head.text += u"…";
      head.right = head.x + TextWidth(dc, head.font, head.text);
    }
  }
  DrawRowTexts(dc, area, texts, titleTexts, changedOnly);
}

std::vector<CXStringT> CDataGrapherBase::RowTexts(const CRowTexts& row) {
  std::vector<CXStringT> texts;
  for (const CRowText& text : row.texts) texts.push_back(text.text);
  return texts;
}

void CDataGrapherBase::DrawRowTexts(CDC* dc, const CRect& area, std::vector<CRowText>& texts, CRowTexts& drawn,
                                    bool changedOnly) {
  // The texts before the first that changed and after the last that changed stay as they
  // are (a text whose width changed moves those after it, which then changed too). The
  // buffer takes a couple of pixels of the gap before the first, for a glyph that starts
  // left of its place, and ends a couple of pixels before the next unchanged text (the
  // gaps and the information row's trailing ", " hold no ink).
  size_t first = 0, last = texts.size();
  if (changedOnly && drawn.area == area) {
    while (first < texts.size() && first < drawn.texts.size() && texts[first] == drawn.texts[first]) ++first;
    if (first == texts.size() && first == drawn.texts.size()) return;
    if (texts.size() == drawn.texts.size()) {
      while (last > first + 1 && texts[last - 1] == drawn.texts[last - 1]) --last;
    }
  }
  CRect part = area;
  if (first > 0) part.left = std::max(area.left, (first < texts.size() ? texts[first].x : drawn.texts[first].x) - 2);
  if (last < texts.size()) {
    part.right = texts[last].x - 2;
  } else if (changedOnly && drawn.area == area) {
    // Up to where the texts that changed end, old or new, and a glyph's overhang.
    int end = part.left;
    for (size_t i = first; i < texts.size(); ++i) end = std::max(end, texts[i].right);
    for (size_t i = first; i < drawn.texts.size(); ++i) end = std::max(end, drawn.texts[i].right);
    part.right = std::min(area.right, end + 3);
  }
  if (!part.IsRectEmpty()) {
    CMyMemDC buffer(dc, &part);
    buffer.FillSolidRect(&part, RGB(0, 0, 0));
    buffer.SetBkMode(TRANSPARENT);
    CFont* oldFont = buffer.SelectObject(&SongTi_12_6_Font);
    for (size_t i = first; i < last; ++i) {
      buffer.SelectObject(texts[i].font != nullptr ? texts[i].font : &SongTi_12_6_Font);
      buffer.SetTextColor(texts[i].color);
      buffer.TextOut(texts[i].x, area.top, texts[i].text);
    }
    buffer.SelectObject(oldFont);
  }
  // Only a row drawn whole onto the window is known to be there for the next tick.
  CRect clip;
  const bool whole = dc->GetClipBox(&clip) != ERROR && clip.left <= area.left && clip.top <= area.top &&
                     clip.right >= area.right && clip.bottom >= area.bottom;
  drawn.area = whole || first > 0 ? area : CRect();
  drawn.texts = std::move(texts);
}

COLORREF CDataGrapherBase::InfoItemText(const char16_t* caption, double value, double reference, bool isPercent,
                                        CXStringT& text, const char16_t* separator) {
  if (!std::isfinite(value)) {
    // A change against a previous close of 0 has no value.
    text = caption;
    text += u"--";
    text += separator;
    return EqualTextColor;
  }
  // As "%s%.2f, " (and "%s%.2f%%, " for a percentage) would write it.
  text = caption;
  AppendFixed(value, 2, false, text);
  if (isPercent) text += u"%";
  text += separator;
  if (isPercent) return value > 0 ? RaiseTextColor : (std::fabs(value) < 1e-6 ? EqualTextColor : FallTextColor);
  return value > reference ? RaiseTextColor : (std::fabs(value - reference) < 1e-6 ? EqualTextColor : FallTextColor);
}

int CDataGrapherBase::DrawInfoItem(CDC* dc, int x, int y, const char16_t* caption, double value, double reference,
                                   bool isPercent, int right) {
  CXStringT text;
  const COLORREF color = InfoItemText(caption, value, reference, isPercent, text);
  const int width = dc->GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx;
  if (x + width > right) return 0;
  dc->SetTextColor(color);
  dc->TextOut(x, y, text);
  return width;
}

void CDataGrapherBase::DrawInfoRow(CDC* dc) {
  if (cache == nullptr || infoRect.Width <= 0 || infoRect.Height <= 0) return;
  DrawInfoRowLine(dc);
  DrawInfoRowItems(dc);
}

void CDataGrapherBase::DrawInfoRowLine(CDC* dc) {
  if (IsFenshi()) {
    DrawSmoothLine(dc, OpaqueArgb(UITEMPLATE_PAGE_SPLITTER_COLOR), 1, infoRect.X + 1, infoRect.GetBottom() - 2,
                   infoRect.X + infoRect.Width, infoRect.GetBottom() - 2);
  } else {
    DrawDottedRowLine(dc, infoRect.X + 1, infoRect.X + infoRect.Width, infoRect.GetBottom());
  }
}

void CDataGrapherBase::DrawInfoRowItems(CDC* dc, bool changedOnly) {
  if (cache == nullptr || infoRect.Width <= 0 || infoRect.Height <= 0) return;
  const CRect area = RowBufferRect(infoRect, 2);
  if (area.IsRectEmpty()) return;
  std::vector<CRowText> texts;
  const auto* bars = cache->GetKLBaseVector(Mode());
  const int count = bars != nullptr ? static_cast<int>(bars->size()) : 0;
  if (count > 0) {
    const int index = CursorBar(count);
    const auto& bar = (*bars)[static_cast<size_t>(index)];
    const double last = PreviousClose(*bars, index);
    struct Item {
      const char16_t* caption;
      const char16_t* shortCaption;
      double value;
      double reference;
      bool isPercent;
    };
    const Item items[] = {{u" 昨: ", u"昨:", last, last, false},
                          {u" 开: ", u"开:", bar.m_fOpen, last, false},
                          {u" 高: ", u"高:", bar.m_fHigh, last, false},
                          {u" 低: ", u"低:", bar.m_fLow, last, false},
                          {u" 收: ", u"收:", bar.m_fClose, last, false},
                          {u" 涨: ", u"涨:", ChangePercent(bar.m_fClose, last), 0, true}};
    // The row in the first of these forms that it fits whole, so that a narrow pane still
    // shows every price of the bar: as it stands; the items closer together and the date
    // without its separator; the date without its year (the intraday chart's minute alone);
    // in narrower letters.
    const bool daily = cache->GetKType(Mode()) >= 3;
    const char16_t* shortDate = daily ? u"%m-%d " : IsFenshi() ? u"%H:%M " : u"%m-%d %H:%M ";
    struct Form {
      const char16_t* date;
      bool compact;
      CFont* font;
    };
    const Form forms[] = {{daily ? u"%Y-%m-%d : " : u"%Y-%m-%d %H:%M:%S : ", false, &SongTi_12_6_Font},
                          {daily ? u"%Y-%m-%d " : u"%Y-%m-%d %H:%M ", true, &SongTi_12_6_Font},
                          {shortDate, true, &SongTi_12_6_Font},
                          {shortDate, true, NarrowRowFont()}};
    bool fits = false;
    for (const Form& form : forms) {
      texts.clear();
      int x = area.left;
      CXStringT date = bar.m_Time.Format(form.date);
      const int dateWidth = TextWidth(dc, form.font, date);
      texts.push_back({x, x + dateWidth, kRowTextColor, std::move(date), form.font});
      x += dateWidth;
      for (const Item& item : items) {
        CXStringT text;
        const bool lastItem = &item == &items[std::size(items) - 1];
        const COLORREF color =
            form.compact ? InfoItemText(item.shortCaption, item.value, item.reference, item.isPercent, text,
                                        lastItem ? u"" : u" ")
                         : InfoItemText(item.caption, item.value, item.reference, item.isPercent, text);
        const int itemWidth = TextWidth(dc, form.font, text);
        texts.push_back({x, x + itemWidth, color, std::move(text), form.font});
        x += itemWidth;
      }
      fits = x <= area.right;
      if (fits) break;
    }
    // Whole items only: the small minute windows cannot hold the row, and an item cut at
    // the percent strip would read as another number.
    while (!fits && !texts.empty() && texts.back().right > area.right) texts.pop_back();
  }
  DrawRowTexts(dc, area, texts, infoTexts, changedOnly);
}

// ---- Plot.

void CDataGrapherBase::DrawGrid(CDC* dc) {
  if (IsFenshi()) {
    DrawFenshiGrid(dc, priceAxis, plotRect, false);
    return;
  }
  DrawDottedLines(dc, kGridArgb, plotRect.X + 1, plotRect.X + plotRect.Width, priceLabelYs.data(), priceLabelYs.size());
}

void CDataGrapherBase::DrawData(CDC* dc) {
  if (cache == nullptr) return;
  DrawGrid(dc);
  if (hasVolumeArea) DrawVolumeGrid(dc);
  if (!AxisUsable(priceAxis)) return;
  const int start = cache->GetStartPos(Mode()), end = cache->GetEndPos(Mode());
  const int style = formulaId == -1 ? 1 : 2;
  const auto series = formulaResult != nullptr ? cache->GetDataContainer(Mode()) : nullptr;
  CRect clip;
  if (IsFenshi() || !DrawsColumns(dc, start, end, clip)) {
    if (isMain) cache->DrawMain(dc, priceAxis, Mode(), style);
    if (series == nullptr) return;
    if (IsFenshi()) {
      formulaResult->DrawByFenshiMode(dc, *series, start, end, priceAxis);
    } else {
      formulaResult->DrawByKLineMode(dc, *series, start, start, end, priceAxis);
    }
    return;
  }
  // A paint of some columns (the newest bars' after a tick) draws the bars that reach into
  // them: a bar draws over its column and back to the middle of the bar before, and its
  // marks or the width of its lines beyond them. A line into the first of them starts where
  // the bar before it was drawn: by this pane's last paint, which drew every bar the page
  // moved, unless the result is shared with another pane, which places it where it draws
  // it; then that bar is placed again first, drawing nothing.
  const float bar = priceAxis.BarWidth;
  const auto barsReaching = [&](float reach, int& from, int& to) {
    from = std::max(start, start + static_cast<int>(std::floor((clip.left - reach - priceAxis.Left) / bar)));
    to = std::min(end, start + static_cast<int>(std::ceil((clip.right + reach - priceAxis.Left) / bar)) + 1);
  };
  const auto drawColumns = [&](float reach, bool shared, const std::function<void(int, int)>& draw) {
    int from = start, to = end;
    barsReaching(reach, from, to);
    if (from > start && shared) {
      const int saved = dc->SaveDC();
      dc->IntersectClipRect(0, 0, 0, 0);
      draw(from - 1, from);
      dc->RestoreDC(saved);
    }
    if (from < to) draw(from, to);
  };
  if (isMain) {
    // The candles are the cache's, which every main chart of the stock draws.
    int from = start, to = end;
    barsReaching(kCandleReach, from, to);
    drawColumns(BarReach(from, to), true,
                [&](int from, int to) { cache->DrawLast(dc, from, to, priceAxis, Mode(), style); });
  }
  if (series != nullptr) {
    drawColumns(kLineReach, formulaResult->GetBeUsedCount() > 1,
                [&](int from, int to) { formulaResult->DrawByKLineMode(dc, *series, start, from, to, priceAxis); });
  }
}

bool CDataGrapherBase::DrawsColumns(CDC* dc, int start, int end, CRect& clip) const {
  if (priceAxis.BarWidth <= 0 || dc->GetClipBox(&clip) == ERROR) return false;
  if (clip.left <= plotRect.X && clip.right >= plotRect.GetRight()) return false;
  return FormulaDrawsNearItsBars(start, end);
}

float CDataGrapherBase::BarReach(int from, int to) const {
  // Only a candle with a trade mark reaches beyond the lines.
  const auto* bars = isMain && cache != nullptr ? cache->GetKLBaseVector(Mode()) : nullptr;
  if (bars == nullptr) return kLineReach;
  for (int i = std::max(from, 0); i < std::min(to, static_cast<int>(bars->size())); ++i) {
    if (GetBarTradeMark((*bars)[static_cast<size_t>(i)]) != 0) return kCandleReach;
  }
  return kLineReach;
}

bool CDataGrapherBase::FormulaDrawsNearItsBars(int from, int to) const {
  if (formulaResult == nullptr) return true;
  CFormulaResult& result = *formulaResult;
  if (result.GetHasError() || !result.GetDrawLineList().empty()) return false;
  for (int line = 0; line < result.GetOutputLineCount(); ++line) {
    const CRunnerSlots& places = result.GetLineResult(line).Runners;
    const int last = std::min(to, static_cast<int>(places.size()));
    for (int i = std::max(from, 0); i < last; ++i) {
      double value = 0;
      if (places.getValue(static_cast<size_t>(i), value) && !places.isPlain(static_cast<size_t>(i))) return false;
    }
  }
  return true;
}

void CDataGrapherBase::DrawTimeAxis(CDC* dc, bool withCursorLabel) {
  if (timeAxisRect.Width <= 0) return;
  if (IsFenshi()) {
    DrawSmoothLine(dc, OpaqueArgb(UITEMPLATE_PAGE_SPLITTER_COLOR), 1, timeAxisRect.X, timeAxisRect.Y,
                   timeAxisRect.X + timeAxisRect.Width, timeAxisRect.Y);
  } else {
    DrawDottedRowLine(dc, timeAxisRect.X, timeAxisRect.X + timeAxisRect.Width, timeAxisRect.Y);
  }
  if (withCursorLabel && isMain && !noLeftScale && !hideCursorTags) DrawCursorTimeLabel(dc);
}

void CDataGrapherBase::DrawRightScale(CDC* dc, bool) {
  if (rightScaleRect.Width <= 0 || rightScaleRect.Height <= 0) return;
  DrawSmoothLine(dc, OpaqueArgb(UITEMPLATE_PAGE_SPLITTER_COLOR), 0, rightScaleRect.X, rightScaleRect.Y,
                 rightScaleRect.X, rightScaleRect.GetBottom());
}

// ---- Paints.

void CDataGrapherBase::Draw(CDC* dc) {
  RecalcBarWidths();
  UpdatePriceRange();
  CalcPriceLabelYs();
  if (hasVolumeArea) CalcVolumeLabelYs();
  // A paint of part of the pane (the newest bars' columns after a tick) leaves out the
  // strips and rows that cannot reach into it. The left strip's labels and tags stay inside
  // it but for a frame's pixel, the time axis's line and tag inside it; a row's texts stay
  // inside the row above its bottom edge, where its line lies (on the plot's top edge).
  CRect clip;
  const bool clipped = dc->GetClipBox(&clip) != ERROR;
  const auto reaches = [&](const RectF& rect, float slack) { return !clipped || Reaches(rect, slack, clip); };
  const auto rowReaches = [&](const RectF& row) {
    return !clipped || Reaches(RectF(row.X, row.Y, row.Width, row.Height - 2), 0, clip);
  };
  const auto rowLineReaches = [&](const RectF& row) {
    return !clipped || Reaches(RectF(row.X, row.GetBottom() - 3, row.Width, 4), 0, clip);
  };
  RectF titleRow = titleRect;
  titleRow.Width += static_cast<float>(titleReserve);
  if (!noLeftScale && reaches(leftScaleRect, 2)) {
    DrawFrame(dc, true);
    DrawVolumeScale(dc);
  }
  if (rowReaches(titleRow)) {
    DrawTitle(dc);
  } else if (cache != nullptr && rowLineReaches(titleRow)) {
    DrawTitleLine(dc);
  }
  if (rowReaches(infoRect)) {
    DrawInfoRow(dc);
  } else if (cache != nullptr && infoRect.Width > 0 && infoRect.Height > 0 && rowLineReaches(infoRect)) {
    DrawInfoRowLine(dc);
  }
  DrawData(dc);
  DrawRightScale(dc, true);
  if (!noLeftScale && hasTimeAxis && reaches(timeAxisRect, 0)) DrawTimeAxis(dc, true);
  if (hasVolumeArea) DrawVolumeBars(dc);
  RectF area = plotRect;
  if (hasVolumeArea) area.Height += volumeRect.Height;
  DrawCrossLine(dc, area);
  // A whole paint shows the indicator as it is now: the next tick compares with that.
  if (!IsFenshi() && cache != nullptr &&
      (!clipped || (clip.left <= wholeRect.X && clip.top <= wholeRect.Y && clip.right >= wholeRect.GetRight() &&
                    clip.bottom >= wholeRect.GetBottom()))) {
    tickBars = cache->GetSizeOfData(Mode());
    EarlierFormulaValuesUnchanged(cache->GetStartPos(Mode()), tickBars);
    NewestUnchanged(tickBars);
  }
}

void CDataGrapherBase::DrawLastBars(CDC* dc) {
  if (cache == nullptr) return;
  if (IsFenshi()) {
    const CRect area(static_cast<int>(plotRect.X), static_cast<int>(plotRect.Y), static_cast<int>(plotRect.GetRight()),
                     static_cast<int>(plotRect.GetBottom()));
    if (area.IsRectEmpty()) return;
    CMyMemDC buffer(dc, &area);
    Draw(&buffer);
    return;
  }
  const int n = cache->GetSizeOfData(Mode());
  if (n == 0) return;
  if (isMain) DrawInfoRow(dc);
  DrawTitle(dc);
  const int first = n < 3 ? 0 : n - 3;
  const float x0 = (first - cache->GetStartPos(Mode())) * priceAxis.BarWidth + priceAxis.Left;
  if (x0 >= plotRect.GetRight()) return;
  const CRect area(static_cast<int>(x0), static_cast<int>(plotRect.Y), static_cast<int>(plotRect.GetRight()),
                   static_cast<int>(plotRect.GetBottom()));
  if (area.IsRectEmpty()) return;
  CMyMemDC buffer(dc, &area);
  buffer.FillSolidRect(&area, RGB(0, 0, 0));
  DrawFrame(&buffer, true);
  DrawVolumeScale(&buffer);
  DrawGrid(&buffer);
  if (hasVolumeArea) DrawVolumeGrid(&buffer);
  if (AxisUsable(priceAxis)) {
    if (isMain) cache->DrawLast(&buffer, first, n, priceAxis, Mode(), formulaId == -1 ? 1 : 2);
    if (formulaResult != nullptr) {
      if (const auto series = cache->GetDataContainer(Mode())) {
        formulaResult->DrawLastByKLineMode(&buffer, *series, cache->GetStartPos(Mode()), n, priceAxis);
      }
    }
  }
  DrawCrossLine(&buffer, plotRect);
}

bool CDataGrapherBase::IntradayRoundColumns(CRect& columns) {
  if (!IsFenshi() || cache == nullptr) return false;
  const auto* bars = cache->GetKLBaseVector(KLINE_MODE_FST);
  const int n = bars == nullptr ? 0 : static_cast<int>(bars->size());
  const int told = std::exchange(roundBars, n);
  const double volumeTop = volumeAxis.TopPrice;
  const bool rangeMoved = UpdatePriceRange();
  // A formula's earlier values may move with the newest minute, and the cross line's tags
  // follow the cursor bar's price: such panes are painted whole.
  if (rangeMoved || volumeAxis.TopPrice != volumeTop || formulaResult != nullptr ||
      CDataCacheEngine::GetIsCrossLineMode() || cache->GetCurPos(Mode()) >= 0) {
    return false;
  }
  // The minute before the last one told is the first whose line may have moved: the line
  // into the last one told ends there. Fewer minutes than before is a new day.
  if (told < 2 || n < told || !AxisUsable(priceAxis)) return false;
  int left = INT_MAX, right = INT_MIN;
  for (int i = told - 2; i < n; ++i) {
    const int pos = CKFruZidido::TimeToPos((*bars)[static_cast<size_t>(i)].m_Time);
    left = std::min(left, pos);
    right = std::max(right, pos);
  }
  // A bar's width either side, and the width of the widest line, take in what a minute's
  // line, its joins and its volume bar touch.
  const float reach = std::max(priceAxis.BarWidth, volumeAxis.BarWidth) + 4;
  const float bottom = hasVolumeArea ? volumeRect.GetBottom() : plotRect.GetBottom();
  columns.SetRect(static_cast<int>(std::floor(std::max(plotRect.X, PosToX(priceAxis, left) - reach))),
                  static_cast<int>(plotRect.Y),
                  static_cast<int>(std::ceil(std::min(plotRect.GetRight(), PosToX(priceAxis, right) + reach))),
                  static_cast<int>(std::ceil(bottom)));
  return !columns.IsRectEmpty();
}

bool CDataGrapherBase::KLineTickColumns(CRect& columns) {
  if (IsFenshi() || cache == nullptr) return false;
  const int n = cache->GetSizeOfData(Mode());
  const int told = std::exchange(tickBars, n);
  const int start = cache->GetStartPos(Mode()), end = cache->GetEndPos(Mode());
  const bool rangeMoved = UpdatePriceRange();
  // The values are kept whatever this tick does, so the next one compares with what this
  // one leaves on the screen.
  const bool earlierUnchanged = EarlierFormulaValuesUnchanged(start, n);
  const bool newestUnchanged = NewestUnchanged(n);
  if (rangeMoved || !earlierUnchanged || told != n || n < 2 || end != n || !AxisUsable(priceAxis) ||
      priceAxis.BarWidth <= 0) {
    return false;
  }
  // The cross line's tags follow the cursor bar's price; coloured K-lines and a trading
  // system's marks may change earlier bars; other drawings than plain lines may reach
  // anywhere.
  if (CDataCacheEngine::GetIsCrossLineMode() || cache->GetCurPos(Mode()) >= 0) return false;
  if (isMain && (cache->GetWckxFormulaID() != -1 || cache->GetTradeFormulaID() != -1)) return false;
  if (!FormulaDrawsNearItsBars(start, n)) return false;
  // The main chart's range follows the newest bar only when a new bar starts: a bar that
  // left it is drawn beyond the plot.
  const auto& newest = cache->GetKLBaseVector(Mode())->back();
  if (isMain && (newest.m_fHigh > priceAxis.TopPrice || newest.m_fLow < priceAxis.BottomPrice)) return false;
  // A broadcast that brought nothing for this stock leaves the pane as it is.
  if (newestUnchanged) {
    columns.SetRectEmpty();
    return true;
  }
  // From the middle of the bar before the newest, where its lines into the newest start.
  const float reach = BarReach(n - 2, n);
  const float left = PosToX(priceAxis, n - 2 - start) - reach;
  const float right = PosToX(priceAxis, n - 1 - start) + priceAxis.BarWidth / 2 + reach;
  columns.SetRect(static_cast<int>(std::floor(std::max(plotRect.X, left))), static_cast<int>(plotRect.Y),
                  static_cast<int>(std::ceil(std::min(plotRect.GetRight(), right))),
                  static_cast<int>(std::ceil(plotRect.GetBottom())));
  return !columns.IsRectEmpty();
}

bool CDataGrapherBase::NewestUnchanged(int bars) {
  const auto* series = cache != nullptr ? cache->GetKLBaseVector(Mode()) : nullptr;
  if (series == nullptr || bars < 1 || static_cast<int>(series->size()) < bars) {
    tickNewestKnown = false;
    return false;
  }
  const auto& bar = (*series)[static_cast<size_t>(bars - 1)];
  bool same = tickNewestKnown && bar.m_Time == tickNewest.m_Time && bar.m_fOpen == tickNewest.m_fOpen &&
              bar.m_fHigh == tickNewest.m_fHigh && bar.m_fLow == tickNewest.m_fLow &&
              bar.m_fClose == tickNewest.m_fClose && bar.m_fVolume == tickNewest.m_fVolume &&
              bar.m_fAmount == tickNewest.m_fAmount && bar.m_fLastClose == tickNewest.m_fLastClose;
  tickNewest = bar;
  tickNewestKnown = true;
  const int lines = formulaResult != nullptr ? formulaResult->GetOutputLineCount() : 0;
  same = same && static_cast<int>(tickNewestValues.size()) == lines;
  tickNewestValues.resize(static_cast<size_t>(lines));
  for (int line = 0; line < lines; ++line) {
    double value = 0;
    if (!formulaResult->GetLineResult(line).Runners.getValue(static_cast<size_t>(bars - 1), value)) value = NAN;
    same = same && std::memcmp(&value, &tickNewestValues[static_cast<size_t>(line)], sizeof value) == 0;
    tickNewestValues[static_cast<size_t>(line)] = value;
  }
  return same;
}

bool CDataGrapherBase::EarlierFormulaValuesUnchanged(int start, int bars) {
  if (formulaResult == nullptr) {
    tickResult.reset();
    tickValues.clear();
    tickPresent.clear();
    return true;
  }
  const CFormulaResult& result = *formulaResult;
  const size_t perLine = static_cast<size_t>(std::max(0, bars - 1 - start));
  const size_t count = perLine * static_cast<size_t>(result.GetOutputLineCount());
  bool same = tickResult.lock() == formulaResult && tickStart == start && tickValues.size() == count;
  tickValues.resize(count);
  tickPresent.resize(count);
  size_t k = 0;
  for (int line = 0; line < result.GetOutputLineCount(); ++line) {
    const CRunnerSlots& places = result.GetLineResult(line).Runners;
    for (size_t i = static_cast<size_t>(start); i < static_cast<size_t>(start) + perLine; ++i, ++k) {
      double value = 0;
      const uint8_t present = places.getValue(i, value) ? 1 : 0;
      // Bit for bit, so that a value that is not a number equals itself.
      same = same && present == tickPresent[k] && std::memcmp(&value, &tickValues[k], sizeof value) == 0;
      tickValues[k] = value;
      tickPresent[k] = present;
    }
  }
  tickResult = formulaResult;
  tickStart = start;
  return same;
}

// ---- Range selection.

bool CDataGrapherBase::SnapRangeToBars(CRect& range, int& first, int& last) {
  if (cache == nullptr || priceAxis.BarWidth <= 0) return false;
  const float l = std::max(static_cast<float>(range.left), plotRect.X);
  const float w = std::min(static_cast<float>(range.right - range.left), plotRect.Width);
  first = static_cast<int>((l - priceAxis.Left) / priceAxis.BarWidth);
  last = static_cast<int>((l + w - priceAxis.Left) / priceAxis.BarWidth);
  last = std::min(last, cache->GetEndPos(Mode()) - cache->GetStartPos(Mode()) - 1);
  if (last - first <= (IsFenshi() ? 4 : 2)) return false;
  const auto* bars = cache->GetKLBaseVector(Mode());
  const int start = cache->GetStartPos(Mode());
  if (bars == nullptr || first < 0 || start + last >= static_cast<int>(bars->size())) return false;
  range.left = static_cast<int>(PosToX(priceAxis, first));
  range.right = static_cast<int>(PosToX(priceAxis, last));
  if (AxisUsable(priceAxis)) {
    range.top = static_cast<int>(ValueToY(priceAxis, (*bars)[static_cast<size_t>(start + first)].m_fClose));
    range.bottom = static_cast<int>(ValueToY(priceAxis, (*bars)[static_cast<size_t>(start + last)].m_fClose));
  }
  return true;
}

void CDataGrapherBase::ZoomToRange(const CRect& range) {
  if (IsFenshi() || cache == nullptr || priceAxis.BarWidth <= 0) return;
  const float l = std::max(static_cast<float>(range.left), plotRect.X);
  const float w = std::min(static_cast<float>(range.right - range.left), plotRect.Width);
  const int first = static_cast<int>((l - priceAxis.Left) / priceAxis.BarWidth);
  const int last = std::min(static_cast<int>((l + w - priceAxis.Left) / priceAxis.BarWidth),
                            cache->GetEndPos(Mode()) - cache->GetStartPos(Mode()) - 1);
  if (last - first < 4) return;
  const int start = cache->GetStartPos(Mode());
  if (cache->ZoomTo(Mode(), start + first, start + last)) CRelayhub::Update_UpdateKLineScreen();
}
