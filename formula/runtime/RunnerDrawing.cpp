/*
 * Paints formula results one bar at a time and finds which of them lies under a point, using two
 * visitors over the same runner classes. Paint and HitTest each store the bar and its neighbour
 * runners in members, then call Accept, which leads back to the matching Visit. Both take their
 * coordinates from CAxisGeometry and share helpers for sticks, candle bodies and regions, so the
 * area that reacts follows what was drawn. Line runners also carry state: painting stores a pixel
 * point in the runner, which the next bar's painting and later hit tests read, so bars must be
 * painted in order and before testing.
 */
#include "formula/runtime/RunnerDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/gdi/GdiPlus.h"
#include "platform/qt/gdi/Image.h"

namespace {

bool Finite(double value) { return std::isfinite(value); }

// COLORREF keeps red in its lowest byte and has no alpha, so the channels are taken apart and
// rebuilt as an opaque ARGB value.
Gdiplus::ARGB ArgbOf(COLORREF color) {
  return Gdiplus::Color::MakeARGB(255, GetRValue(color), GetGValue(color), GetBValue(color));
}

// Pen and brush selected for one drawing step and put back after it.
class CSelected {
 public:
  // A null pen or brush leaves the current selection alone. Declare this object after the pen and
  // brush it selects: locals are destroyed in reverse order, so the old objects are back in the DC
  // before the new ones go away.
  CSelected(CDC* dc, CPen* pen, CBrush* brush) : m_dc(dc) {
    if (pen != nullptr) m_pen = dc->SelectObject(pen);
    if (brush != nullptr) m_brush = dc->SelectObject(brush);
  }
  ~CSelected() {
    // A null member means that nothing was replaced, so there is nothing to put back.
    if (m_brush != nullptr) m_dc->SelectObject(m_brush);
    if (m_pen != nullptr) m_dc->SelectObject(m_pen);
  }
  // A copy would restore the old objects a second time, possibly in the middle of another drawing
  // step.
  CSelected(const CSelected&) = delete;
  CSelected& operator=(const CSelected&) = delete;

 private:
  CDC* m_dc;
  CPen* m_pen = nullptr;
  CBrush* m_brush = nullptr;
};

// The cast holds only for the index of a stock brush, such as NULL_BRUSH or BLACK_BRUSH. Stock
// objects belong to the system, so callers do not delete the result.
CBrush* StockBrush(int index) { return static_cast<CBrush*>(CGdiObject::FromHandle(GetStockObject(index))); }

// Scales the offsets by the radius and compares with the unit circle, edge included. With half =
// 4, an offset of (3, 2) gives 0.5625 + 0.25 = 0.8125, which is inside. A radius of zero or less
// contains nothing, which also avoids the division by zero.
bool InEllipse(const CPoint& p, int cx, int cy, int half) {
  if (half <= 0) return false;
  const double dx = (p.x - cx) / static_cast<double>(half);
  const double dy = (p.y - cy) / static_cast<double>(half);
  return dx * dx + dy * dy <= 1.0;
}

}  // namespace

// ---- Geometry

bool CAxisGeometry::Usable() const {
  // Y divides by this range, so an axis whose top and bottom prices are equal cannot be used. An
  // axis with its prices upside down passes.
  const double range = static_cast<double>(m_axis.TopPrice) - m_axis.BottomPrice;
  return Finite(m_axis.Left) && Finite(m_axis.Top) && Finite(m_axis.Width) && Finite(m_axis.Height) &&
         Finite(m_axis.BarWidth) && Finite(m_axis.Margin) && Finite(range) && range != 0.0;
}

double CAxisGeometry::Y(double value) const {
  const double range = static_cast<double>(m_axis.TopPrice) - m_axis.BottomPrice;
  // Pixels grow downwards, hence the 1.0 minus the fraction. With Top 0, Height 120, Margin 10 and
  // prices 10 to 20, the value 15 gives 10 + 100 * 0.5 = 60, while 20 gives 10 and 10 gives 110.
  // Values off the axis land outside the margins.
  return m_axis.Top + m_axis.Margin +
         (m_axis.Height - 2.0 * m_axis.Margin) * (1.0 - (value - m_axis.BottomPrice) / range);
}

double CAxisGeometry::Yc(double value) const {
  // The same mapping held between the two margins. The top limit is applied last, so it wins when
  // the pane is too low to hold both margins.
  double y = Y(static_cast<float>(value));
  y = std::min(y, static_cast<double>(m_axis.Top) + m_axis.Height - m_axis.Margin);
  return std::max(y, static_cast<double>(m_axis.Top) + m_axis.Margin);
}

double CAxisGeometry::HalfBody() const {
  const double width = m_axis.BarWidth;
  // The gap between bodies is a quarter of the bar width but at least 2 pixels: width 20 gives (20
  // - 5) / 2 = 7.5, width 4 gives 1. Below a width of 2 the result is negative, which users of the
  // body edges must cope with.
  return (width - std::max(width * 0.25, 2.0)) * 0.5;
}

CRect CAxisGeometry::ZeroStick(int b, double value) const {
  const int zero = PixelY(0.0);
  const int at = PixelY(value);
  // Negative values lie below the zero line, so the smaller pixel value is picked as the top in
  // either case.
  CRect rect(BodyLeft(b), std::min(zero, at), BodyRight(b), std::max(zero, at));
  // On very narrow bars the half body is negative and the edges can change places. Swapping them
  // and forcing one pixel of width keeps the rectangle usable for drawing and for PtInRect.
  if (rect.right < rect.left) std::swap(rect.left, rect.right);
  if (rect.right - rect.left < 1) rect.right = rect.left + 1;
  if (rect.bottom == rect.top) {
    rect.top = rect.bottom - 3;  // no height: three pixels above the zero line
  } else if (rect.bottom - rect.top < 3) {
    // A stick of one or two pixels is stretched downwards: top 100 and bottom 101 become 100 and
    // 103.
    rect.bottom = rect.top + 3;
  }
  return rect;
}

double PointToSegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double ex = bx - ax;
  const double ey = by - ay;
  const double length2 = ex * ex + ey * ey;
  // t is the projection onto the segment scaled by its squared length, so the end cases are
  // decided without dividing. For (0,0)-(10,0) and the point (4,3), t = 40 and length2 = 100, so k
  // = 0.4 and the distance is 3.
  const double t = (px - ax) * ex + (py - ay) * ey;
  // A segment of no length is treated as its first point, which keeps the division below away from
  // zero.
  if (length2 <= 0.0 || t < 0.0) return std::hypot(px - ax, py - ay);
  if (t > length2) return std::hypot(px - bx, py - by);
  const double k = t / length2;
  return std::hypot(px - (ax + k * ex), py - (ay + k * ey));
}

HICON GetDrawIconHandle(int number) {
  // The icons are loaded once, on the first call, and shared by all later calls, so callers must
  // not destroy a handle they get.
  static const std::array<HICON, 20> icons = [] {
    // The place in this table is the icon number less one, so reordering it changes the pictures
    // that formulas show: number 3 loads resource 1019.
    static constexpr UINT kIds[20] = {1000, 1002, 1019, 1018, 1016, 1017, 1007, 1011, 1014, 1005,
                                      1006, 1003, 1015, 1008, 1021, 1009, 1013, 1010, 1001, 1020};
    std::array<HICON, 20> loaded{};
    for (size_t i = 0; i < loaded.size(); ++i) loaded[i] = LoadIcon(kIds[i], 16, 16);
    return loaded;
  }();
  // Numbers out of range take the nearest icon: 0 gives the first, 25 the twentieth.
  return icons[static_cast<size_t>(std::clamp(number, 1, 20) - 1)];
}

// ---- Painter

namespace {

// A zero stick draws nothing when it has no value on a pane around zero alone.
bool NoStick(double value, const CPriceAxisConvertor& axis) {
  return std::fabs(value) <= 1e-6 && std::fabs(axis.TopPrice) <= 1e-6 && std::fabs(axis.BottomPrice) <= 1e-6;
}

}  // namespace

// The members set here hold for this one call. A line joins to the previous runner only if that
// runner has been painted already, since it reads the point stored there.
void CRunnerPainter::Paint(const CRunnerBase& runner, const CRunnerBase* previous, int barInView, bool isUp) {
  m_previous = previous;
  m_bar = barInView;
  m_isUp = isUp;
  runner.Accept(*this);
}

void CRunnerPainter::Visit(const CDirectLineRunner& runner) {
  if (!runner.IsVisible() || runner.GetWidth() <= 0) return;
  if (!Finite(runner.GetValue())) {
    // Dropping the point breaks the line at a missing value; otherwise the next bar would join to
    // a point from an earlier painting.
    runner.ClearLastPoint();
    return;
  }
  const CPoint point(m_geometry.PixelX(m_bar), m_geometry.PixelY(runner.GetValue()));
  // Stored before the test for a predecessor, because the first bar draws nothing itself but must
  // give the second bar its starting point.
  runner.SetLastPoint(point);
  const CPoint* before = m_previous != nullptr ? m_previous->GetLastPoint() : nullptr;
  if (before == nullptr) return;
  CPen pen(PS_SOLID, runner.GetWidth(), runner.GetColor());
  CSelected selected(m_dc, &pen, nullptr);
  m_dc->MoveTo(*before);
  m_dc->LineTo(point);
}

void CRunnerPainter::Visit(const CDirectLineStickRunner& runner) {
  if (runner.GetWidth() <= 0) return;
  if (!Finite(runner.GetValue())) {
    runner.ClearLastPoint();
    return;
  }
  const CPoint point(m_geometry.PixelX(m_bar), m_geometry.PixelY(runner.GetValue()));
  runner.SetLastPoint(point);
  const CPoint* before = m_previous != nullptr ? m_previous->GetLastPoint() : nullptr;
  // A bar without a predecessor's point gets neither the line nor the stick down to zero.
  if (before == nullptr) return;
  CPen pen(PS_SOLID, runner.GetWidth(), runner.GetColor());
  CSelected selected(m_dc, &pen, nullptr);
  m_dc->MoveTo(*before);
  m_dc->LineTo(point);
  m_dc->MoveTo(point);
  m_dc->LineTo(point.x, m_geometry.PixelY(0.0));
}

void CRunnerPainter::Visit(const CDirectCrossDotRunner& runner) {
  if (!Finite(runner.GetValue())) return;
  const int x = m_geometry.PixelX(m_bar);
  const int y = m_geometry.PixelY(runner.GetValue());
  CPen pen(PS_SOLID, runner.GetWidth(), runner.GetColor());
  CSelected selected(m_dc, &pen, nullptr);
  m_dc->MoveTo(x - 2, y - 3);
  m_dc->LineTo(x + 3, y + 3);
  m_dc->MoveTo(x + 2, y - 3);
  m_dc->LineTo(x - 3, y + 3);
}

void CRunnerPainter::Visit(const CDirectCycleDotRunner& runner) {
  if (!Finite(runner.GetValue())) return;
  const int x = m_geometry.PixelX(m_bar);
  const int y = m_geometry.PixelY(runner.GetValue());
  CPen pen(PS_SOLID, runner.GetWidth(), runner.GetColor());
  CSelected selected(m_dc, &pen, nullptr);
  // No brush is selected, so the inside is filled with whichever brush the DC holds at the time.
  m_dc->Ellipse(x - 2, y - 2, x + 2, y + 2);
}

void CRunnerPainter::Visit(const CDirectPointDotRunner& runner) {
  if (!Finite(runner.GetValue())) return;
  const int x = m_geometry.PixelX(m_bar);
  const int y = m_geometry.PixelY(runner.GetValue());
  const int r = runner.GetRadius();
  // Pen and brush have the same colour, so outline and inside form one solid dot.
  CPen pen(PS_SOLID, 0, runner.GetColor());
  CBrush brush(runner.GetColor());
  CSelected selected(m_dc, &pen, &brush);
  m_dc->Ellipse(x - r, y - r, x + r, y + r);
}

void CRunnerPainter::Visit(const CDirectColorStickRunner& runner) {
  if (!Finite(runner.GetValue())) return;
  const int x = m_geometry.PixelX(m_bar);
  // The colour follows the direction of the bar and not the runner's own colour.
  CPen pen(PS_SOLID, runner.GetWidth(), m_isUp ? kRiseColor : kFallColor);
  CSelected selected(m_dc, &pen, nullptr);
  m_dc->MoveTo(x, m_geometry.PixelY(runner.GetValue()));
  m_dc->LineTo(x, m_geometry.PixelY(0.0));
}

void CRunnerPainter::Visit(const CDirectVolStickRunner& runner) {
  if (!Finite(runner.GetValue()) || NoStick(runner.GetValue(), m_geometry.Axis())) return;
  const CRect rect = m_geometry.ZeroStick(m_bar, runner.GetValue());
  CPen pen(PS_SOLID, 0, m_isUp ? kRiseColor : kFallColor);
  // Rising sticks are filled black inside a coloured outline and look hollow on a black pane;
  // falling ones are solid.
  CBrush brush(m_isUp ? RGB(0, 0, 0) : kFallColor);
  CSelected selected(m_dc, &pen, &brush);
  m_dc->Rectangle(&rect);
}

// Shared by both 3D sticks. The outline is a COLORREF and the other two colours are ARGB, whose
// red and blue bytes sit the other way round, so the arguments cannot be swapped for one another.
void CRunnerPainter::ShadedStick(double value, COLORREF outline, uint32_t centreArgb, uint32_t surroundArgb) {
  if (!Finite(value) || NoStick(value, m_geometry.Axis())) return;
  const CRect rect = m_geometry.ZeroStick(m_bar, value);
  // The blend needs at least one column for each side and one for the centre. Narrower sticks get
  // a plain outline with nothing painted inside.
  if (rect.Width() >= 3) {
    // The path gradient of a rectangle, as a blend from the surround colour at both sides
    // to the centre colour in the middle.
    Gdiplus::Graphics graphics(m_dc->GetSafeHdc());
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    const Gdiplus::RectF area(static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
                              static_cast<Gdiplus::REAL>(rect.Width()), static_cast<Gdiplus::REAL>(rect.Height()));
    path.AddRectangle(area);
    // The two colours given here are replaced by the three-colour blend set below, whose positions
    // have to start at 0 and end at 1.
    Gdiplus::LinearGradientBrush brush(area, Gdiplus::Color(surroundArgb), Gdiplus::Color(surroundArgb),
                                       Gdiplus::LinearGradientModeHorizontal);
    const Gdiplus::Color colors[3] = {Gdiplus::Color(surroundArgb), Gdiplus::Color(centreArgb),
                                      Gdiplus::Color(surroundArgb)};
    const Gdiplus::REAL positions[3] = {0.0f, 0.5f, 1.0f};
    brush.SetInterpolationColors(colors, positions, 3);
    graphics.FillPath(&brush, &path);
    return;
  }
  CPen pen(PS_SOLID, 0, outline);
  CSelected selected(m_dc, &pen, StockBrush(NULL_BRUSH));
  m_dc->Rectangle(&rect);
}

void CRunnerPainter::Visit(const CDirectColor3DRunner& runner) {
  // The centre is the paler colour in both directions, which gives the stick its rounded look.
  if (m_isUp) {
    ShadedStick(runner.GetValue(), kRiseColor, 0xFFFFC8C8, 0xFFFF0000);
  } else {
    ShadedStick(runner.GetValue(), kFallColor, 0xFFFFFFFF, 0xFF0000FF);
  }
}

void CRunnerPainter::Visit(const CDirectStick3DRunner& runner) {
  ShadedStick(runner.GetValue(), runner.GetColor(), 0xFFFFFFFF, ArgbOf(runner.GetColor()));
}

void CRunnerPainter::Visit(const CDrawTextAbsRunner& runner) {
  if (runner.GetText().empty()) return;
  // The DC is shared with the other runners, so mode and both colours are saved and put back. The
  // text sits at fixed pane pixels, whatever the bar, on its own black background.
  const int mode = m_dc->SetBkMode(OPAQUE);
  const COLORREF back = m_dc->SetBkColor(RGB(0, 0, 0));
  const COLORREF text = m_dc->SetTextColor(runner.GetColor());
  m_dc->TextOut(runner.GetX(), runner.GetY(), runner.GetText());
  m_dc->SetTextColor(text);
  m_dc->SetBkColor(back);
  m_dc->SetBkMode(mode);
}

void CRunnerPainter::Visit(const CDrawTextRunner& runner) {
  if (runner.GetText().empty() || !Finite(runner.GetValue())) return;
  const int mode = m_dc->SetBkMode(TRANSPARENT);
  const COLORREF text = m_dc->SetTextColor(runner.GetColor());
  // The offset is added after the conversion, so it counts in pixels and does not change with the
  // price scale.
  m_dc->TextOut(m_geometry.PixelX(m_bar), m_geometry.PixelY(runner.GetValue()) + runner.GetYOffset(),
                runner.GetText());
  m_dc->SetTextColor(text);
  m_dc->SetBkMode(mode);
}

namespace {

CRect StickLineRect(const CAxisGeometry& geometry, const CDrawStickLineRunner& runner, int bar) {
  // The full body is 2 * HalfBody + 1 pixels wide and the ratio scales it. With HalfBody 3, ratio
  // 1 and X = 100 the half is 3.5, so the rectangle runs from 96 to 103.
  const double half = (2.0 * geometry.HalfBody() + 1.0) * runner.GetWidthRatio() * 0.5;
  const double x = geometry.X(bar);
  CRect rect(static_cast<int>(x - half), 0, static_cast<int>(x + half), 0);
  // A small or zero ratio can make both sides fall on the same pixel; one pixel of width keeps the
  // stick visible and able to be hit.
  if (rect.left == rect.right) rect.right = rect.left + 1;
  const int y1 = geometry.PixelY(runner.GetPrice1());
  const int y2 = geometry.PixelY(runner.GetPrice2());
  rect.top = std::min(y1, y2);
  rect.bottom = std::max(y1, y2);
  return rect;
}

}  // namespace

void CRunnerPainter::Visit(const CDrawStickLineRunner& runner) {
  if (!Finite(runner.GetPrice1()) || !Finite(runner.GetPrice2()) || !Finite(runner.GetWidthRatio())) return;
  const CRect rect = StickLineRect(m_geometry, runner, m_bar);
  const int mode = m_dc->SetBkMode(TRANSPARENT);
  // The empty flag has three cases: -1 draws a dashed outline with the inside untouched, 0 fills
  // with the runner's colour, and other values fill with black.
  if (runner.GetEmpty() == -1) {
    // A dashed outline, one pixel on and one off.
    Gdiplus::Graphics graphics(m_dc->GetSafeHdc());
    Gdiplus::Pen pen(Gdiplus::Color(ArgbOf(runner.GetColor())), 0.0f);
    const Gdiplus::REAL dashes[2] = {1.0f, 1.0f};
    pen.SetDashPattern(dashes, 2);
    const auto l = static_cast<Gdiplus::REAL>(rect.left);
    const auto t = static_cast<Gdiplus::REAL>(rect.top);
    const auto r = static_cast<Gdiplus::REAL>(rect.right);
    const auto b = static_cast<Gdiplus::REAL>(rect.bottom);
    graphics.DrawLine(&pen, l, t, r, t);
    graphics.DrawLine(&pen, r, t, r, b);
    graphics.DrawLine(&pen, r, b, l, b);
    graphics.DrawLine(&pen, l, b, l, t);
  } else {
    CPen pen(PS_SOLID, 0, runner.GetColor());
    CBrush solid(runner.GetColor());
    CSelected selected(m_dc, &pen, runner.GetEmpty() != 0 ? StockBrush(BLACK_BRUSH) : &solid);
    m_dc->Rectangle(&rect);
  }
  m_dc->SetBkMode(mode);
}

void CRunnerPainter::Visit(const CDrawLineRunner& runner) {
  if (!Finite(runner.GetPrice1()) || !Finite(runner.GetPrice2())) return;
  const CPriceAxisConvertor& axis = m_geometry.Axis();
  // The line's bar numbers are counted from m_bar, which falls in the first slot of the pane. With
  // m_bar 100, BarWidth 8 and Left 0, bar 105 lies at 5 * 8 + 4 = 44.
  const int origin = m_bar;
  const double bw = axis.BarWidth;
  const CPoint p1(static_cast<int>((runner.GetBar1() - origin) * bw + axis.Left + bw * 0.5),
                  m_geometry.PixelY(runner.GetPrice1()));
  const CPoint p2(static_cast<int>((runner.GetBar2() - origin) * bw + axis.Left + bw * 0.5),
                  m_geometry.PixelY(runner.GetPrice2()));
  double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
  bool moved1 = false;
  bool moved2 = false;
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  // Steps are counted along the longer direction, so one step moves at most a pixel either way: dx
  // = 30 and dy = -10 give 30 steps of 1 and -1/3.
  const double steps = std::max(std::fabs(dx), std::fabs(dy));
  // A segment without length has no direction to walk: it shows its markers only.
  if (steps > 0) {
    const double sx = dx / steps;
    const double sy = dy / steps;
    const double left = axis.Left, top = axis.Top;
    const double right = axis.Left + axis.Width, bottom = axis.Top + axis.Height;
    // Each walk ends at the other end or, for the extensions, once it has crossed the
    // pane: a segment wholly outside the pane cannot walk for ever.
    const auto limit = static_cast<int>(steps + 2.0 * (axis.Width + axis.Height) + 2);
    // The first end is pulled in over the left and top edges, the second over the right and bottom
    // ones. A flag is set as soon as its end has moved, since that end then lies outside the view
    // and gets no marker.
    for (int k = 0; k < steps && (x1 < left || y1 < top); ++k, moved1 = true) x1 += sx, y1 += sy;
    for (int k = 0; k < steps && (x2 > right || y2 > bottom); ++k, moved2 = true) x2 -= sx, y2 -= sy;
    const int extend = runner.GetExtend();
    // Extend 2 lengthens the line beyond its first end, 1 beyond its second, and 3 does both.
    // These walks leave the moved flags alone, so an extended line still shows markers at its
    // original ends.
    if (extend == 2 || extend == 3) {
      for (int k = 0; k < limit && x1 > left && y1 > top; ++k) x1 -= sx, y1 -= sy;
    }
    if (extend == 1 || extend == 3) {
      for (int k = 0; k < limit && x2 < right && y2 < bottom && x2 > left && y2 > top; ++k) x2 += sx, y2 += sy;
    }
  }
  CPen pen(PS_INSIDEFRAME, runner.GetWidth(), runner.GetColor());
  {
    CSelected selected(m_dc, &pen, nullptr);
    m_dc->MoveTo(static_cast<int>(x1), static_cast<int>(y1));
    m_dc->LineTo(static_cast<int>(x2), static_cast<int>(y2));
  }
  // Half the side of the square marker, which grows with the line: width 3 gives 4 and so a square
  // of 8 pixels, while width 0 gives 2.
  const int a = runner.GetWidth() > 0 ? runner.GetWidth() + 1 : 2;
  CBrush brush(runner.GetColor());
  if (!moved1) {
    // Uses p1, the end before any walking, and not x1, which an extension may have carried to the
    // edge of the pane.
    const CRect marker(p1.x - a, p1.y - a, p1.x + a, p1.y + a);
    m_dc->FillRect(&marker, &brush);
  }
  if (!moved2) {
    const CRect marker(p2.x - a, p2.y - a, p2.x + a, p2.y + a);
    m_dc->FillRect(&marker, &brush);
  }
}

void CRunnerPainter::Visit(const CDrawIconRunner& runner) {
  if (!Finite(runner.GetPrice())) return;
  const HICON icon = GetDrawIconHandle(runner.GetIcon());
  if (icon == nullptr) return;
  // The icon is centred on the bar by moving it left by half of its 16 pixels; its top edge, not
  // its middle, lies at the price plus the offset.
  DrawIconEx(m_dc->GetSafeHdc(), m_geometry.PixelX(m_bar) - 8, m_geometry.PixelY(runner.GetPrice()) + runner.GetYOffset(),
             icon, 16, 16, 0, nullptr, DI_NORMAL);
}

namespace {

CRect KLineBody(const CAxisGeometry& geometry, int bar, double open, double close) {
  // The higher price has the smaller pixel value, so it becomes the top whether the bar rose or
  // fell.
  CRect body(geometry.BodyLeft(bar), geometry.PixelY(std::max(open, close)), geometry.BodyRight(bar),
             geometry.PixelY(std::min(open, close)));
  // Equal open and close would leave no height; one pixel keeps a flat bar visible.
  if (body.bottom <= body.top) body.bottom = body.top + 1;
  return body;
}

}  // namespace

void CRunnerPainter::Visit(const CDrawKLineRunner& runner) {
  const double open = runner.GetOpenPrice(), close = runner.GetClosePrice();
  const double high = runner.GetHighPrice(), low = runner.GetLowPrice();
  if (!Finite(open) || !Finite(close) || !Finite(high) || !Finite(low)) return;
  // A close equal to the open counts as falling and takes the falling colour.
  const bool rising = close > open;
  CPen pen(PS_SOLID, 0, rising ? kRiseColor : kFallColor);
  CBrush brush(rising ? RGB(0, 0, 0) : kFallColor);
  CSelected selected(m_dc, &pen, &brush);
  const int x = m_geometry.PixelX(m_bar);
  // The line from high to low comes first, so that the body drawn afterwards covers its middle
  // part.
  m_dc->MoveTo(x, m_geometry.PixelY(high));
  m_dc->LineTo(x, m_geometry.PixelY(low));
  const CRect body = KLineBody(m_geometry, m_bar, open, close);
  // At a width of one pixel or less the body is left out and only the high-low line remains.
  if (body.right - body.left > 1) m_dc->Rectangle(&body);
}

namespace {

std::array<POINT, 4> RegionPolygon(const CAxisGeometry& geometry, int bar, float previous1, float previous2,
                                   float value1, float value2) {
  const double left = geometry.Axis().Left;
  // Both sides are held at the pane's left edge, so the strip reaching back to the bar before the
  // first visible one does not spill out of the pane.
  const int x1 = static_cast<int>(std::max(left, geometry.X(bar)));
  const int x0 = static_cast<int>(std::max(left, geometry.X(bar - 1)));
  // The corners go round the strip: along the first line to this bar, down to the second line, and
  // back along it. Listing them in another order would make the outline cross itself.
  return {POINT{x0, geometry.PixelY(previous1)}, POINT{x1, geometry.PixelY(value1)}, POINT{x1, geometry.PixelY(value2)},
          POINT{x0, geometry.PixelY(previous2)}};
}

bool RegionValuesFinite(float previous1, float previous2, float value1, float value2) {
  return Finite(previous1) && Finite(previous2) && Finite(value1) && Finite(value2);
}

}  // namespace

void CRunnerPainter::Region(bool hasPrevious, float previous1, float previous2, float value1, float value2,
                            COLORREF color) {
  // A strip spans two bars, so the first bar, or one with a missing value on either side, draws
  // nothing.
  if (!hasPrevious || !RegionValuesFinite(previous1, previous2, value1, value2)) return;
  const auto polygon = RegionPolygon(m_geometry, m_bar, previous1, previous2, value1, value2);
  CRgn region;
  // If the two lines cross between the bars, the outline forms two triangles, and WINDING fills
  // both.
  if (!region.CreatePolygonRgn(polygon.data(), 4, WINDING)) return;
  CBrush brush(color);
  m_dc->FillRgn(&region, &brush);
}

void CRunnerPainter::Visit(const CDrawBandRunner& runner) {
  Region(runner.HasPrevious(), runner.GetPrevious1(), runner.GetPrevious2(), runner.GetValue1(), runner.GetValue2(),
         runner.GetValue1() > runner.GetValue2() ? runner.GetColor1() : runner.GetColor2());
}

void CRunnerPainter::Visit(const CFillRgnRunner& runner) {
  Region(runner.HasPrevious(), runner.GetPrevious1(), runner.GetPrevious2(), runner.GetValue1(), runner.GetValue2(),
         runner.GetColor());
}

// ---- Explain texts

void CExplainTextRunner::Draw(CDC* dc, CRect rect) const {
  dc->FillSolidRect(&rect, m_backColor);
  LOGFONT logFont;
  logFont.lfHeight = m_fontSize.cy;
  logFont.lfWidth = m_fontSize.cx;
  logFont.lfWeight = m_bold ? 700 : 400;
  logFont.lfUnderline = m_underline ? 1 : 0;
  // Long font names are cut to leave room for the terminating zero, which the copy does not write
  // and the line after it adds.
  const size_t length = std::min(m_fontName.size(), static_cast<size_t>(LF_FACESIZE - 1));
  std::char_traits<char16_t>::copy(logFont.lfFaceName, m_fontName.data(), length);
  logFont.lfFaceName[length] = 0;
  CFont font;
  font.CreateFontIndirect(&logFont);
  CFont* oldFont = dc->SelectObject(&font);
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF color = dc->SetTextColor(m_textColor);
  // DT_VCENTER works only together with DT_SINGLELINE, so the flags belong together and the text
  // stays on one line.
  dc->DrawText(m_text, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  dc->SetTextColor(color);
  dc->SetBkMode(mode);
  // The old font goes back before the local font is destroyed at the end of the method.
  if (oldFont != nullptr) dc->SelectObject(oldFont);
}

// ---- Hit tester

bool CRunnerHitTester::HitTest(const CRunnerBase& runner, int barInView, const CRunnerBase* previous,
                               const CRunnerBase* next, CXStringT& tip) {
  m_bar = barInView;
  m_previous = previous;
  m_next = next;
  // The tester is reused for many runners, so the last result is cleared before the Visit that may
  // set it. The caller's tip changes only on a hit.
  m_hit = false;
  m_tip.clear();
  runner.Accept(*this);
  if (m_hit) tip = m_tip;
  return m_hit;
}

void CRunnerHitTester::HitValue(double value) {
  m_hit = true;
  m_tip.Format(u"%.2f", value);
}

bool CRunnerHitTester::LineHit(const CRunnerBase& runner, int width) {
  // Reads the point that painting stored, so a runner that was not painted, or had no value then,
  // cannot be hit.
  const CPoint* self = runner.GetLastPoint();
  if (width <= 0 || self == nullptr || !Finite(runner.GetValue())) return false;
  // The distance has to be below the width plus one: a line of width 1 reacts to points less than
  // 2 pixels away.
  const double threshold = width + 1;
  const CPoint* before = m_previous != nullptr ? m_previous->GetLastPoint() : nullptr;
  // Each bar answers for the segment on its left, the one its painting drew. Only a bar with no
  // point before it tests the segment to the next bar, so that the start of a line reacts too.
  if (before != nullptr) {
    return PointToSegmentDistance(m_point.x, m_point.y, before->x, before->y, self->x, self->y) < threshold;
  }
  const CPoint* after = m_next != nullptr ? m_next->GetLastPoint() : nullptr;
  if (after != nullptr) {
    return PointToSegmentDistance(m_point.x, m_point.y, self->x, self->y, after->x, after->y) < threshold;
  }
  return false;
}

void CRunnerHitTester::Visit(const CDirectLineRunner& runner) {
  if (!runner.IsVisible() || !LineHit(runner, runner.GetWidth())) return;
  HitValue(runner.GetValue());
}

void CRunnerHitTester::Visit(const CDirectLineStickRunner& runner) {
  if (!LineHit(runner, runner.GetWidth())) return;
  HitValue(runner.GetValue());
}

void CRunnerHitTester::Visit(const CDirectCrossDotRunner& runner) {
  if (!Finite(runner.GetValue())) return;
  const int x = m_geometry.PixelX(m_bar), y = m_geometry.PixelY(runner.GetValue());
  // The box is larger than the line width to make a small mark easier to catch: width 1 gives 3
  // pixels to the left and above. PtInRect leaves out the right and bottom edges.
  const int half = runner.GetWidth() + 2;
  if (!CRect(x - half, y - half, x + half, y + half).PtInRect(m_point)) return;
  HitValue(runner.GetValue());
}

void CRunnerHitTester::Visit(const CDirectCycleDotRunner& runner) {
  if (!Finite(runner.GetValue())) return;
  if (!InEllipse(m_point, m_geometry.PixelX(m_bar), m_geometry.PixelY(runner.GetValue()), runner.GetWidth() + 2)) {
    return;
  }
  HitValue(runner.GetValue());
}

void CRunnerHitTester::Visit(const CDirectPointDotRunner& runner) {
  if (!Finite(runner.GetValue())) return;
  // One pixel more than the drawn radius, as a margin for the pointer.
  if (!InEllipse(m_point, m_geometry.PixelX(m_bar), m_geometry.PixelY(runner.GetValue()), runner.GetRadius() + 1)) {
    return;
  }
  HitValue(runner.GetValue());
}

void CRunnerHitTester::Visit(const CDirectColorStickRunner& runner) {
  if (!Finite(runner.GetValue())) return;
  const int x = m_geometry.PixelX(m_bar);
  const int w = runner.GetWidth();
  const int at = m_geometry.PixelY(runner.GetValue()), zero = m_geometry.PixelY(0.0);
  // PtInRect needs top above bottom, hence min and max for values on either side of zero. The
  // margin of width plus one on each side lets a thin stick be caught.
  if (!CRect(x - w - 1, std::min(at, zero) - w - 1, x + w + 1, std::max(at, zero) + w + 1).PtInRect(m_point)) return;
  m_hit = true;
  m_tip.Format(u"%.0f", runner.GetValue());
}

bool CRunnerHitTester::ZeroStickHit(double value) {
  // The same conditions and rectangle as in painting, so a stick that was left out gives no tip
  // and one stretched to three pixels reacts over its whole height.
  if (!Finite(value) || NoStick(value, m_geometry.Axis())) return false;
  if (!m_geometry.ZeroStick(m_bar, value).PtInRect(m_point)) return false;
  m_hit = true;
  m_tip.Format(u"%.0f", value);
  return true;
}

void CRunnerHitTester::Visit(const CDirectVolStickRunner& runner) { ZeroStickHit(runner.GetValue()); }
void CRunnerHitTester::Visit(const CDirectColor3DRunner& runner) { ZeroStickHit(runner.GetValue()); }
void CRunnerHitTester::Visit(const CDirectStick3DRunner& runner) { ZeroStickHit(runner.GetValue()); }

void CRunnerHitTester::Visit(const CDrawTextAbsRunner& runner) {
  if (runner.GetText().empty()) return;
  // The text is not measured: a fixed box of 20 by 20 pixels at its start reacts, so the rest of a
  // longer text does not.
  if (!CRect(runner.GetX(), runner.GetY(), runner.GetX() + 20, runner.GetY() + 20).PtInRect(m_point)) return;
  m_hit = true;
  m_tip.Format(u"绘图函数:DrawTextAbs()\r\n横坐标:%.2f\r\n纵坐标:%.2f\r\n显示文本: %s\r\n",
               static_cast<double>(runner.GetX()), static_cast<double>(runner.GetY()), runner.GetText().c_str());
}

void CRunnerHitTester::Visit(const CDrawTextRunner& runner) {
  if (runner.GetText().empty() || !Finite(runner.GetValue())) return;
  // Must follow the position used in painting, offset included, or the box would drift away from
  // the text.
  const int x = m_geometry.PixelX(m_bar), y = m_geometry.PixelY(runner.GetValue()) + runner.GetYOffset();
  if (!CRect(x, y, x + 20, y + 20).PtInRect(m_point)) return;
  m_hit = true;
  m_tip.Format(u"绘图函数:DrawText()\r\n坐标值:%.2f\r\n显示文本: %s\r\n", runner.GetValue(), runner.GetText().c_str());
}

void CRunnerHitTester::Visit(const CDrawStickLineRunner& runner) {
  if (!Finite(runner.GetPrice1()) || !Finite(runner.GetPrice2()) || !Finite(runner.GetWidthRatio())) return;
  // Uses the painted rectangle, so an outlined stick also reacts on its inside.
  if (!StickLineRect(m_geometry, runner, m_bar).PtInRect(m_point)) return;
  m_hit = true;
  m_tip.Format(u"绘图函数:StickLine()\r\n起始值:%.2f\r\n终点值:%.2f\r\n", runner.GetPrice1(), runner.GetPrice2());
}

// Leaves m_hit false, so these lines give no tip.
void CRunnerHitTester::Visit(const CDrawLineRunner&) {}

void CRunnerHitTester::Visit(const CDrawIconRunner& runner) {
  if (!Finite(runner.GetPrice())) return;
  const int x = m_geometry.PixelX(m_bar) - 8, y = m_geometry.PixelY(runner.GetPrice()) + runner.GetYOffset();
  // The box is exactly the drawn 16 by 16 icon, transparent parts included.
  if (!CRect(x, y, x + 16, y + 16).PtInRect(m_point)) return;
  m_hit = true;
  m_tip.Format(u"绘图函数:DrawIcon()\r\n数值:%.2f\r\n图标索引号:%d\r\nY轴偏移量:%d\r\n", runner.GetPrice(),
               runner.GetIcon(), runner.GetYOffset());
}

void CRunnerHitTester::Visit(const CDrawKLineRunner& runner) {
  const double open = runner.GetOpenPrice(), close = runner.GetClosePrice();
  if (!Finite(open) || !Finite(close)) return;
  // Only the body reacts; the line to the high and low does not, though the tip shows both prices.
  if (!KLineBody(m_geometry, m_bar, open, close).PtInRect(m_point)) return;
  m_hit = true;
  m_tip.Format(u"绘图函数:DrawKLine()\r\n最高:%.2f\r\n开盘:%.2f\r\n最低:%.2f\r\n收盘:%.2f\r\n",
               static_cast<double>(runner.GetHighPrice()), open, static_cast<double>(runner.GetLowPrice()), close);
}

bool CRunnerHitTester::InRegion(bool hasPrevious, float previous1, float previous2, float value1, float value2) {
  if (!hasPrevious || !RegionValuesFinite(previous1, previous2, value1, value2)) return false;
  const auto polygon = RegionPolygon(m_geometry, m_bar, previous1, previous2, value1, value2);
  CRgn region;
  // The region is built afresh for each test and asked about the point only if its creation
  // succeeded.
  return region.CreatePolygonRgn(polygon.data(), 4, WINDING) && region.PtInRegion(m_point);
}

void CRunnerHitTester::Visit(const CDrawBandRunner& runner) {
  if (!InRegion(runner.HasPrevious(), runner.GetPrevious1(), runner.GetPrevious2(), runner.GetValue1(),
                runner.GetValue2())) {
    return;
  }
  m_hit = true;
  // The two values shown are those at the left edge of the strip, from the bar before this one.
  m_tip.Format(u"绘图函数:DrawBand()\r\n起始值:%.2f\r\n终点值:%.2f\r\n", static_cast<double>(runner.GetPrevious1()),
               static_cast<double>(runner.GetPrevious2()));
}

void CRunnerHitTester::Visit(const CFillRgnRunner& runner) {
  if (!InRegion(runner.HasPrevious(), runner.GetPrevious1(), runner.GetPrevious2(), runner.GetValue1(),
                runner.GetValue2())) {
    return;
  }
  m_hit = true;
  m_tip.Format(u"绘图函数:FillRgn()\r\n起始值:%.2f\r\n终点值:%.2f\r\n", static_cast<double>(runner.GetPrevious1()),
               static_cast<double>(runner.GetPrevious2()));
}
