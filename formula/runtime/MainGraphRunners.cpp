/*
 * Draws the main chart bar by bar, as candles, tick crosses or minute lines, through a list of
 * runner objects whose index is the bar index. The build, append and update functions keep that
 * list in step with the container's bars. DrawMainGraphRunners then walks a range of it and hands
 * each runner the one drawn before it, which is how a minute line finds the point to continue
 * from. Minute-line runners also carry the running sum of closes, so an average needs no second
 * pass over the bars. Hit tests go to the runner of one given bar.
 */
#include "formula/runtime/MainGraphRunners.h"

#include <algorithm>
#include <cmath>

#include "formula/runtime/BarMarks.h"
#include "formula/runtime/RunnerDrawing.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/gdi/GdiPlus.h"
#include "store/setting/SystemSetting.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

LOGFONT MakeFont(int height, int width) {
  LOGFONT font;
  font.lfHeight = height;
  font.lfWidth = width;
  font.lfWeight = 400;
  // The face name is two UTF-16 units long and is copied without a terminator, so index 2 has to
  // be set to zero by hand.
  std::char_traits<char16_t>::copy(font.lfFaceName, u"宋体", 2);
  font.lfFaceName[2] = 0;
  return font;
}

// The price labels' face and the trade marks' letters.
LOGFONT SongTi_12_6_Font() { return MakeFont(12, 6); }
LOGFONT SmallFont_10_10() { return MakeFont(10, 10); }

// Tests the four prices only; volume and amount may hold anything without the bar being left out.
bool FiniteBar(const tag_KLINE_STRUCT::KLBaseType& k) {
  return std::isfinite(k.m_fOpen) && std::isfinite(k.m_fHigh) && std::isfinite(k.m_fLow) && std::isfinite(k.m_fClose);
}

// A bar to draw: in the container and with finite prices (a NaN or infinite price has no
// place on the axis, so the bar is left out).
bool HasBar(const KLineContainerPtr& container, int bar) {
  // The order matters: the null and range tests guard the indexing in FiniteBar, and the sign test
  // comes before the cast that would turn -1 into a huge index.
  return container != nullptr && bar >= 0 && static_cast<size_t>(bar) < container->m_BaseVector.size() &&
         FiniteBar(container->m_BaseVector[static_cast<size_t>(bar)]);
}

// The rectangle between open and close. Pixel y grows downward, so the larger price gives the top
// edge whether the bar rose or fell.
CRect CandleBody(const CAxisGeometry& geometry, const tag_KLINE_STRUCT::KLBaseType& bar, int barInView) {
  const double open = bar.m_fOpen, close = bar.m_fClose;
  CRect body(geometry.BodyLeft(barInView), geometry.PixelY(std::max(open, close)), geometry.BodyRight(barInView),
             geometry.PixelY(std::min(open, close)));
  // Equal or nearly equal prices can land on one pixel row; with both at y 120 the body becomes
  // 120 to 121, so a flat bar still has something to draw and to hit.
  if (body.top >= body.bottom) body.bottom = body.top + 1;
  return body;
}

}  // namespace

CMainGraphApiRunnerBase::~CMainGraphApiRunnerBase() = default;

// The answer for runners without a hit test of their own: no hit, with both texts left as the
// caller passed them.
bool CMainGraphApiRunnerBase::HitTest(const CPoint&, const CPriceAxisConvertor&, const KLineContainerPtr&, int, int,
                                      CXStringT&, CXStringT&) {
  return false;
}

// ---- Marks and labels

void DrawTradeMark(CDC* dc, int kind, COLORREF color, int left, int top, int right, int bottom) {
  // The tip and letter are centred 10 pixels right of `left`, which is the middle of the
  // 20-pixel-wide box that the candle runner passes in.
  const int x = left + 10;
  CPen pen(PS_SOLID, 0, color);
  CBrush brush(color);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  const int fill = dc->SetPolyFillMode(WINDING);
  CRect letter;
  const char16_t* text;
  // Kind 1 points up at the bar from below, any other kind points down from above. For a kind 1
  // box from y 100 to 120 the tip is at 103, the triangle's base at 110, the shaft runs to 114 and
  // the letter box from 114 to 122, slightly past the given bottom.
  if (kind == 1) {
    const POINT triangle[3] = {{x, top + 3}, {left + 3, top + 10}, {right - 3, top + 10}};
    dc->Polygon(triangle, 3);
    const CRect shaft(x - 2, top + 10, x + 2, bottom - 6);
    dc->FillRect(&shaft, &brush);
    letter = CRect(x - 5, bottom - 6, x + 5, bottom + 2);
    text = u"B";
  } else {
    const POINT triangle[3] = {{x, bottom - 6}, {left + 4, top + 8}, {right - 4, top + 8}};
    dc->Polygon(triangle, 3);
    const CRect shaft(x - 2, top + 4, x + 2, top + 8);
    dc->FillRect(&shaft, &brush);
    letter = CRect(x - 5, top - 4, x + 5, top + 4);
    text = u"S";
  }
  // The old objects go back before the local pen and brush are destroyed; a device context must
  // not be left holding a deleted object.
  dc->SetPolyFillMode(fill);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
  const LOGFONT logFont = SmallFont_10_10();
  CFont font;
  font.CreateFontIndirect(&logFont);
  CFont* oldFont = dc->SelectObject(&font);
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(color);
  // The letter box is 8 pixels high but the font is 10, so DT_NOCLIP is needed to keep the letter
  // from being cut.
  dc->DrawText(text, 1, &letter, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(mode);
  if (oldFont != nullptr) dc->SelectObject(oldFont);
}

// Three strokes from one tip at (x, y - 2). Kind 1 extends them to the left, so the arrow points
// right; otherwise they extend to the right and it points left. With x at 200 the shaft reaches
// 190 or 210.
void DrawPriceArrow(CDC* dc, int x, int y, int kind) {
  CPen pen(PS_SOLID, 0, kPriceLabelColor);
  CPen* old = dc->SelectObject(&pen);
  const int c = y - 2;
  const int sign = kind == 1 ? -1 : 1;
  dc->MoveTo(x, c);
  dc->LineTo(x + sign * 4, y - 6);
  dc->MoveTo(x, c);
  dc->LineTo(x + sign * 4, y + 2);
  dc->MoveTo(x, c);
  dc->LineTo(x + sign * 10, c);
  dc->SelectObject(old);
}

void DrawExtremePriceLabel(CDC* dc, int x, int y, double price, const CPriceAxisConvertor& axis) {
  const LOGFONT logFont = SongTi_12_6_Font();
  CFont font;
  font.CreateFontIndirect(&logFont);
  CFont* oldFont = dc->SelectObject(&font);
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(kPriceLabelColor);
  CXStringT text;
  text.Format(u"%.2f", price);
  // The width depends on the font selected in the context, so this has to follow the SelectObject
  // above.
  const int width = dc->GetTextExtent(text).cx;
  const int right = static_cast<int>(axis.Left + axis.Width);
  int textX;
  // The label sits to the right of the bar unless it would cross the plot's right edge. With the
  // edge at 500, x at 460 and a text 36 wide, 506 is too far, so the text starts at 412 and ends
  // at 448, where the shaft of the flipped arrow begins; its tip is at 458.
  if (right < x + width + 10) {
    DrawPriceArrow(dc, x - 2, y, 1);
    textX = x - width - 12;
  } else {
    DrawPriceArrow(dc, x, y, 2);
    textX = x + 10;
  }
  dc->TextOut(textX, y - 8, text);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(mode);
  if (oldFont != nullptr) dc->SelectObject(oldFont);
}

// ---- Candles

void CCandle_MainGraphApiRunner::Draw(CDC* dc, CMainGraphApiRunnerBase*, const KLineContainerPtr& container, int bar,
                                      int barInView, const CPriceAxisConvertor& axis, int, bool) {
  if (!HasBar(container, bar)) return;
  const tag_KLINE_STRUCT::KLBaseType& k = container->m_BaseVector[static_cast<size_t>(bar)];
  const CAxisGeometry geometry(axis);
  const CRect body = CandleBody(geometry, k, barInView);
  COLORREF penColor, brushColor;
  // A colour mark on the bar takes precedence over its price direction. COLORREF keeps red in the
  // low byte, so 0xFFFF00 is cyan and 0x5454FF a light red. Unmarked rising bars are outlined over
  // black, and a close equal to the open takes the falling colour.
  switch (GetBarColorKMark(k)) {
    case 2: penColor = brushColor = 0xFFFF00; break;
    case 1:
      penColor = kRiseColor;
      brushColor = 0x5454FF;
      break;
    default:
      if (k.m_fClose > k.m_fOpen) {
        penColor = kRiseColor;
        brushColor = RGB(0, 0, 0);
      } else {
        penColor = brushColor = kFallColor;
      }
  }
  CPen pen(PS_SOLID, 0, penColor);
  CBrush brush(brushColor);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  const int x = geometry.PixelX(barInView);
  const int yHigh = geometry.PixelY(k.m_fHigh);
  const int yLow = geometry.PixelY(k.m_fLow);
  // The wick goes first, from high to low in one stroke, and the filled body then covers its
  // middle; in the opposite order it would show through a black body.
  dc->MoveTo(x, yHigh);
  dc->LineTo(x, yLow);
  // At one pixel or less there is no room for a body, and the wick alone stands for the bar.
  if (body.right - body.left > 1) dc->Rectangle(&body);
  const int m = static_cast<int>(geometry.X(barInView) + 1);
  const int mark = GetBarTradeMark(k);
  // Value 5 passes both this test and the next, giving a mark under the low and another over the
  // high; 1 and 3 give one each.
  if (mark == 1 || mark == 5) DrawTradeMark(dc, 1, kRiseColor, m - 10, yLow, m + 10, yLow + 20);
  if (mark == 3 || mark == 5) DrawTradeMark(dc, 3, 0xFF00, m - 10, yHigh - 20, m + 10, yHigh);
  // Compared by index in the container, not by position in view. The tests are independent, so a
  // bar holding both extremes gets two labels. The arrow is drawn 2 pixels above the y it gets,
  // which puts the tips at yHigh - 4 and yLow + 2, just clear of the wick.
  if (bar == axis.HighestBar) DrawExtremePriceLabel(dc, m, yHigh - 2, k.m_fHigh, axis);
  if (bar == axis.LowestBar) DrawExtremePriceLabel(dc, m, yLow + 4, k.m_fLow, axis);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

// Only the body reacts to the pointer, not the wick or the marks. Title and tip are written on a
// hit alone.
bool CCandle_MainGraphApiRunner::HitTest(const CPoint& point, const CPriceAxisConvertor& axis,
                                         const KLineContainerPtr& container, int bar, int barInView, CXStringT& title,
                                         CXStringT& tip) {
  if (!HasBar(container, bar)) return false;
  const tag_KLINE_STRUCT::KLBaseType& k = container->m_BaseVector[static_cast<size_t>(bar)];
  if (!CandleBody(CAxisGeometry(axis), k, barInView).PtInRect(point)) return false;
  title = k.m_Time.Format(u"%Y-%m-%d");
  tip.Format(u"开 : %.2f\r\n\r\n高 : %.2f\r\n\r\n低 : %.2f\r\n\r\n收 : %.2f\r\n\r\n量 : %.0f\r\n\r\n额 : %.1f\r\n",
             static_cast<double>(k.m_fOpen), static_cast<double>(k.m_fHigh), static_cast<double>(k.m_fLow),
             static_cast<double>(k.m_fClose), static_cast<double>(k.m_fVolume), static_cast<double>(k.m_fAmount));
  return true;
}

// ---- Ticks

void CFenbi_MainGraphApiRunner::Draw(CDC* dc, CMainGraphApiRunnerBase*, const KLineContainerPtr& container, int bar,
                                     int barInView, const CPriceAxisConvertor& axis, int, bool) {
  if (!HasBar(container, bar)) return;
  const auto index = static_cast<size_t>(bar);
  // The extension records may be fewer than the bars; a bar without one is drawn white, like a
  // trade on another side.
  const bool atAsk = index < container->m_ExtVector.size() && container->m_ExtVector[index].m_nTradeSide == 1;
  const CAxisGeometry geometry(axis);
  const int x = geometry.PixelX(barInView);
  const int y = geometry.PixelY(container->m_BaseVector[index].m_fClose);
  CPen pen(PS_SOLID, 1, atAsk ? kRiseColor : RGB(255, 255, 255));
  CPen* old = dc->SelectObject(&pen);
  // LineTo leaves out its end point, so the strokes aim one pixel further, at x + 3 and x - 3, to
  // cover x - 2 to x + 2 evenly.
  dc->MoveTo(x - 2, y - 3);
  dc->LineTo(x + 3, y + 3);
  dc->MoveTo(x + 2, y - 3);
  dc->LineTo(x - 3, y + 3);
  dc->SelectObject(old);
}

// ---- Minute lines

void CFenshi_MainGraphApiRunner::Draw(CDC* dc, CMainGraphApiRunnerBase* previous, const KLineContainerPtr& container,
                                      int bar, int, const CPriceAxisConvertor& axis, int lineWidth, bool fillArea) {
  if (!HasBar(container, bar)) return;
  const tag_KLINE_STRUCT::KLBaseType& k = container->m_BaseVector[static_cast<size_t>(bar)];
  const CAxisGeometry geometry(axis);
  // The x position comes from the bar's time, not its index, so minutes without a bar keep their
  // space on the axis.
  const int pos = CKFruZidido::TimeToPos(k.m_Time);
  // The sum includes this bar's close, hence bar + 1. Closes of 10, 11 and 12 give the third bar
  // 33 / 3 = 11, a plain mean not weighted by volume.
  const double average = m_sum / (bar + 1.0);
  CPen pricePen(PS_SOLID, lineWidth, RGB(255, 255, 255));
  CPen averagePen(PS_SOLID, 0, 0x00FFFF);  // yellow
  CPen* old = dc->GetCurrentPen();
  const int bottom = static_cast<int>(axis.Top + axis.Height);
  // Both points are kept in the runner because the next bar's Draw reads them as the start of its
  // segments; they must be set before any branch below.
  m_price = CPoint(geometry.PixelX(pos), geometry.PixelY(k.m_fClose));
  // A price exactly on the bottom edge moves up one pixel, so that its line stays inside the plot.
  if (m_price.y >= bottom) m_price.y -= 1;
  m_average = CPoint(m_price.x, geometry.PixelY(average));
  if (bar > 0 || pos == 0) {
    auto* before = dynamic_cast<CFenshi_MainGraphApiRunner*>(previous);
    // The cast yields null for no runner or one of another type. The x test refuses to join
    // backward when this bar's time position lies left of the earlier one.
    if (before != nullptr && before->m_price.x <= m_price.x) {
      // The strip under this segment is filled before the lines, which would otherwise be tinted
      // by it.
      if (fillArea) {
        Gdiplus::Graphics graphics(dc->GetSafeHdc());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighSpeed);
        const Gdiplus::PointF polygon[4] = {
            Gdiplus::PointF(static_cast<Gdiplus::REAL>(before->m_price.x), static_cast<Gdiplus::REAL>(before->m_price.y)),
            Gdiplus::PointF(static_cast<Gdiplus::REAL>(m_price.x), static_cast<Gdiplus::REAL>(m_price.y)),
            Gdiplus::PointF(static_cast<Gdiplus::REAL>(m_price.x), static_cast<Gdiplus::REAL>(bottom)),
            Gdiplus::PointF(static_cast<Gdiplus::REAL>(before->m_price.x), static_cast<Gdiplus::REAL>(bottom))};
        Gdiplus::GraphicsPath path;
        path.AddPolygon(polygon, 4);
        // The gradient runs straight down from the earlier price point to the plot's bottom, from
        // blue to black, both at alpha 0x80 so that what lies beneath shows through.
        Gdiplus::LinearGradientBrush brush(
            Gdiplus::PointF(static_cast<Gdiplus::REAL>(before->m_price.x), static_cast<Gdiplus::REAL>(before->m_price.y)),
            Gdiplus::PointF(static_cast<Gdiplus::REAL>(before->m_price.x), static_cast<Gdiplus::REAL>(bottom)),
            Gdiplus::Color(0x800000FF), Gdiplus::Color(0x80000000));
        graphics.FillPath(&brush, &path);
      }
      // The average is drawn before the price, leaving the price line on top where they cross.
      dc->SelectObject(&averagePen);
      dc->MoveTo(before->m_average);
      dc->LineTo(m_average);
      dc->SelectObject(&pricePen);
      dc->MoveTo(before->m_price);
      dc->LineTo(m_price);
    } else {
      dc->SelectObject(&averagePen);
      dc->MoveTo(m_average);
      dc->LineTo(m_average);
      dc->SelectObject(&pricePen);
      dc->MoveTo(m_price);
      dc->LineTo(m_price);
    }
  } else {
    // The day's first bar after the open: the previous close leads up to it.
    const int r = geometry.PixelY(k.m_fLastClose);
    // The flat lead-in ends one bar width short of this position's offset. With pos 3, a bar width
    // of 4 and Left at 50, s is 58: the previous close runs level from 50 to 58, then both lines
    // slope to this bar's points.
    const int s = static_cast<int>((pos - 1) * axis.BarWidth + axis.Left);
    dc->SelectObject(&pricePen);
    dc->MoveTo(static_cast<int>(axis.Left), r);
    dc->LineTo(s, r);
    dc->SelectObject(&averagePen);
    dc->MoveTo(s, r);
    dc->LineTo(m_average);
    dc->SelectObject(&pricePen);
    dc->MoveTo(s, r);
    dc->LineTo(m_price);
  }
  if (old != nullptr) dc->SelectObject(old);
}

// ---- Lists

void ResetMainGraphRunnerList(MainGraphRunnerListPtr& list) { list = std::make_shared<MainGraphRunnerList>(); }

// One runner per bar, even for bars with unusable prices, because the draw and hit test index the
// list by bar. The new list is finished before it replaces the old one, and a draw already holding
// the old list keeps it. A null container gives an empty list.
void BuildKLineRunnerList(MainGraphRunnerListPtr& list, bool candles, const KLineContainerPtr& container) {
  auto built = std::make_shared<MainGraphRunnerList>();
  const size_t bars = container != nullptr ? container->m_BaseVector.size() : 0;
  built->reserve(bars);
  for (size_t i = 0; i < bars; ++i) {
    // The two runner classes are unrelated pointer types to the conditional operator, so one arm
    // is cast to the base to give the expression a type.
    built->push_back(candles ? static_cast<CMainGraphApiRunnerBase*>(new CCandle_MainGraphApiRunner())
                             : new CFenbi_MainGraphApiRunner());
  }
  list = std::move(built);
}

// Adds at most one runner per call, in place. With 5 bars and 4 runners the fifth is added; with 5
// and 5 nothing changes, since a runner here reads its bar's prices when it draws.
void AppendKLineRunner(MainGraphRunnerListPtr& list, const KLineContainerPtr& container, bool candles) {
  if (list == nullptr) list = std::make_shared<MainGraphRunnerList>();
  const size_t bars = container != nullptr ? container->m_BaseVector.size() : 0;
  if ((bars >= 1 && list->empty()) || bars == list->size() + 1) {
    list->push_back(candles ? static_cast<CMainGraphApiRunnerBase*>(new CCandle_MainGraphApiRunner())
                            : new CFenbi_MainGraphApiRunner());
  }
}

void BuildFenshiRunnerList(MainGraphRunnerListPtr& list, const KLineContainerPtr& container) {
  auto built = std::make_shared<MainGraphRunnerList>();
  const size_t bars = container != nullptr ? container->m_BaseVector.size() : 0;
  built->reserve(bars);
  float sum = 0;
  for (size_t i = 0; i < bars; ++i) {
    const float close = container->m_BaseVector[i].m_fClose;
    // A NaN added once would spoil this sum and every later one, so a close that is not finite
    // adds nothing.
    if (std::isfinite(close)) sum += close;
    built->push_back(new CFenshi_MainGraphApiRunner(sum));
  }
  list = std::move(built);
}

namespace {

// The total up to the list's last bar, or 0 when the list is empty or ends in a runner of another
// type.
float SumOf(const MainGraphRunnerList& list) {
  if (list.empty()) return 0;
  const auto* last = dynamic_cast<const CFenshi_MainGraphApiRunner*>(list[list.size() - 1]);
  return last != nullptr ? last->GetSum() : 0;
}

}  // namespace

// Brings the list up to date after a tick, reusing the stored sums where the sizes allow it. The
// list is non-null on return even if the container is null.
void UpdateFenshiRunnerList(MainGraphRunnerListPtr& list, const KLineContainerPtr& container) {
  if (list == nullptr) list = std::make_shared<MainGraphRunnerList>();
  if (container == nullptr) return;
  if (container->m_bNeedRecalc != 0) list = std::make_shared<MainGraphRunnerList>();
  const size_t bars = container->m_BaseVector.size();
  if (bars == 0) return;
  const float last = container->m_BaseVector.back().m_fClose;
  const float close = std::isfinite(last) ? last : 0.0f;
  if (list->empty()) {
    list->push_back(new CFenshi_MainGraphApiRunner(close));
  } else if (list->size() == bars) {
    // Same bar count: the last bar's close may have changed. Its runner must go before SumOf is
    // read, or its old close would count twice. With closes 10 and 11 and a last one going from 12
    // to 13, the shortened list gives 21 and the new sum is 34.
    list->resize(list->size() - 1);
    list->push_back(new CFenshi_MainGraphApiRunner(close + SumOf(*list)));
  } else if (bars == list->size() + 1) {
    // One new bar: the last runner's sum already covers the bars before it.
    list->push_back(new CFenshi_MainGraphApiRunner(close + SumOf(*list)));
  } else {
    // With any other difference in size the last stored sum does not end just before the newest
    // bar, so the sums are recomputed from the first bar.
    BuildFenshiRunnerList(list, container);
    container->m_bNeedRecalc = 1;
  }
}

void DrawMainGraphRunners(const MainGraphRunnerListPtr& listPtr, CDC* dc, const CPriceAxisConvertor& axis,
                          int firstVisible, int start, int end, int lineWidth, const KLineContainerPtr& container) {
  // The draw works on its own reference, so a rebuild that replaces the list cannot free it.
  const MainGraphRunnerListPtr list = listPtr;
  if (container == nullptr || list == nullptr || container->m_BaseVector.empty() || list->empty()) return;
  const int bars = static_cast<int>(container->m_BaseVector.size());
  // The range is half-open, from start up to but not including end, in container indices. A range
  // that does not fit both the bars and the list is not trimmed: nothing is drawn.
  if (start > end || end > bars || end > static_cast<int>(list->size()) || start < 0) return;
  if (!CAxisGeometry(axis).Usable()) return;
  // The bar just before the range is not drawn in this call, but its runner is passed on because
  // the first minute line starts from the points it holds.
  CMainGraphApiRunnerBase* previous = start > 0 ? (*list)[static_cast<size_t>(start - 1)] : nullptr;
  for (int i = start; i < end; ++i) {
    CMainGraphApiRunnerBase* runner = (*list)[static_cast<size_t>(i)];
    if (i >= bars) break;
    // A skipped bar breaks the line: the next one must not join a point it never drew.
    if (runner == nullptr || !HasBar(container, i)) {
      previous = nullptr;
      continue;
    }
    const bool fillArea = CStockSystemSettingMemoryDb::GetSettingRecord().m_bGradientFst;
    // Runners get both the container index and the position in view: with firstVisible at 200, bar
    // 205 is drawn at position 5.
    runner->Draw(dc, previous, container, i, i - firstVisible, axis, lineWidth, fillArea);
    previous = runner;
  }
}

// The caller has already worked out which bar lies under the point; neighbours are not tried.
bool HitTestMainGraphRunners(const MainGraphRunnerListPtr& listPtr, const CPoint& point,
                             const CPriceAxisConvertor& axis, int bar, int barInView, CXStringT& title, CXStringT& tip,
                             const KLineContainerPtr& container) {
  const MainGraphRunnerListPtr list = listPtr;
  if (container == nullptr || list == nullptr || container->m_BaseVector.empty() || list->empty()) return false;
  // Checked against both sizes, since the container can gain a bar before the list gains its
  // runner.
  if (bar < 0 || bar >= static_cast<int>(container->m_BaseVector.size()) || bar >= static_cast<int>(list->size())) {
    return false;
  }
  if (!CAxisGeometry(axis).Usable()) return false;
  CMainGraphApiRunnerBase* runner = (*list)[static_cast<size_t>(bar)];
  return runner != nullptr && runner->HitTest(point, axis, container, bar, barInView, title, tip);
}
