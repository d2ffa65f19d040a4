/*
 * Draws a round gauge with a legend and moves its needle to a new value in small timed steps.
 * MoveTo stores start and target and starts a timer; OnTimer then calls AnimationStep until the
 * steps have caught up with the clock, and invalidates the dial. OnDraw computes the layout,
 * paints a cached picture of the fixed parts, and draws the needle and the texts over it.
 * LayoutLegend has to run before LayoutDial, which uses its measurements. Scale angles are in
 * degrees, counted anticlockwise with y up, and fall as the value rises.
 */
#include "app/info/mainforce/CircularMeterCtrl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "guicommon/dialogkit/GdiPath.h"

using namespace Gdiplus;

namespace {

constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kLegendText = 0xFFF5F5F5;
constexpr ARGB kLegendFrame = 0xFF808080;
// Compares "still a step away" with room for the rounding of k × step.
constexpr double kStepSlack = 1e-9;

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A point on the circle of radius r about the centre at a scale angle (y up).
PointF OnCircle(const CPoint& centre, double radius, double angle) {
  // y is subtracted because device coordinates grow downwards: centre (100, 100), radius 50 and
  // angle 90 give (100, 50).
  return PointF(static_cast<REAL>(centre.x + radius * std::cos(Radians(angle))),
                static_cast<REAL>(centre.y - radius * std::sin(Radians(angle))));
}

// The advance box of a text in a font, measured without a device: what drawing it takes.
SizeF MeasureText(const CXStringT& text, const Font& font) {
  // The single pixel only gives Graphics something to attach to; nothing is drawn on it.
  static Bitmap scratch(1, 1);
  Graphics graphics(&scratch);
  RectF box;
  graphics.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, PointF(0, 0), nullptr, &box);
  return SizeF(box.Width, box.Height);
}

// Rounds up so that a box in whole pixels is never smaller than its text.
int Ceil(REAL value) { return static_cast<int>(std::ceil(value)); }

}  // namespace

CCircularMeterCtrl::CCircularMeterCtrl() = default;

CCircularMeterCtrl::~CCircularMeterCtrl() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

void CCircularMeterCtrl::SetBands(const std::vector<Band>& bands) {
  // The cached picture needs no reset here: OnDraw compares the bands with those it was drawn for.
  m_bands = bands;
  InvalidateDial();
}

void CCircularMeterCtrl::SetValue(double value) {
  // Stored without clamping; BandOf and the needle clamp for themselves, while ValueText prints
  // the value as it is. A move in progress counts from m_fAnimStart, so its next step overwrites
  // what is set here.
  m_fCurrent = value;
  InvalidateDial();
}

std::pair<CXStringT, ARGB> CCircularMeterCtrl::BandOf() const {
  const double range = m_fMax - m_fMin;
  // Written as !(range > 0) so that NaN is caught too. It keeps the division below away from zero
  // and gives std::clamp the ordered limits it requires.
  if (m_bands.empty() || !(range > 0)) return {CXStringT(), kWhite};
  const double value = std::clamp(m_fCurrent, m_fMin, m_fMax);
  const double width = range / static_cast<double>(m_bands.size());
  // Band i holds (min + i·d, min + (i + 1)·d]; the minimum itself lies in none.
  const int i = static_cast<int>(std::ceil((value - m_fMin) / width)) - 1;
  if (i < 0) return {CXStringT(), kWhite};
  // The min keeps the index inside the vector should rounding lift the maximum past the last band.
  const Band& band = m_bands[std::min(static_cast<size_t>(i), m_bands.size() - 1)];
  return {band.name, band.color};
}

ARGB CCircularMeterCtrl::BezelColor(int ring) {
  // The thirds are taken before truncating: ring 2 is (126, 144, 171), not (127, 145, 171).
  const auto part = [ring](int darkest) { return static_cast<BYTE>(255.0 - ring * darkest / 3.0); };
  return Color::MakeARGB(255, part(193), part(166), part(126));
}

// ---------------------------------------------------------------- animation

void CCircularMeterCtrl::MoveTo(double target) {
  // Starting from the value shown lets a new target interrupt a move without a jump. The step
  // count and the start time are reset together because OnTimer compares them.
  m_fAnimStart = m_fCurrent;
  m_fTarget = target;
  m_nStepsDone = 0;
  m_bAnimating = true;
  m_animationStart = std::chrono::steady_clock::now();
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) {
    // Setting a timer with the same id replaces the running one, so repeated calls do not pile up
    // timers. Without a window the move is only recorded.
    SetTimer(kAnimationTimer, GetFrameInterval());
  }
}

// Makes one step and returns true on arrival. From 0 to 2.5 with a step of 1, the first call gives
// 1 with 1.5 left, the second reaches 2 with 0.5 left, less than a step, and so sets 2.5 at once.
// A distance shorter than one step is covered by the first call.
bool CCircularMeterCtrl::AnimationStep() {
  const double distance = std::abs(m_fTarget - m_fAnimStart);
  if (distance >= m_fStep) {
    ++m_nStepsDone;
    // From the start, so that rounding does not pile up over a long move.
    const double moved = m_nStepsDone * m_fStep;
    m_fCurrent = m_fTarget > m_fAnimStart ? m_fAnimStart + moved : m_fAnimStart - moved;
    // The slack matters when exactly one step is left: from 0 to 3 the value 2 must count as still
    // a step away, even if rounding makes the remainder slightly less than 1.
    if (std::abs(m_fCurrent - m_fTarget) >= m_fStep - kStepSlack) return false;
  }
  m_fCurrent = m_fTarget;
  m_bAnimating = false;
  return true;
}

UINT CCircularMeterCtrl::GetFrameInterval() const {
  CClientDC dc(const_cast<CCircularMeterCtrl*>(this));
  const int rate = dc.GetDeviceCaps(VREFRESH);
  // Windows reports 0 or 1 for the hardware's default rate, which is taken as 60 and gives 16 ms.
  // The clamp keeps the interval between 4 and 100 ms.
  return static_cast<UINT>(1000 / std::clamp(rate > 1 ? rate : 60, 10, 240));
}

void CCircularMeterCtrl::OnTimer(UINT_PTR id) {
  if (id != kAnimationTimer) {
    CStockWndBase::OnTimer(id);
    return;
  }
  // Ends a timer that still fires when no move is under way.
  if (!m_bAnimating) {
    KillTimer(kAnimationTimer);
    return;
  }
  // Every step whose millisecond has passed, and at least one per frame.
  const auto elapsed = std::chrono::steady_clock::now() - m_animationStart;
  // Dividing two durations gives a plain count, here the steps that should be done by now. Late or
  // dropped timer messages therefore do not slow the move: the loop below makes up for them.
  const auto due = static_cast<int>(elapsed / kStepDuration);
  bool arrived = false;
  do {
    arrived = AnimationStep();
  } while (!arrived && m_nStepsDone < due);
  // One repaint covers the whole batch of steps.
  InvalidateDial();
  if (arrived) KillTimer(kAnimationTimer);
}

// ---------------------------------------------------------------- layout

void CCircularMeterCtrl::LayoutLegend(const CRect& client) {
  // A client height of 1000 gives 25 pixels; small windows stay at 12.
  m_fScaleFontSize = static_cast<float>(std::max(12, client.Height() / 40));
  const Font font(m_strScaleFace.c_str(), m_fScaleFontSize, FontStyleRegular, UnitPixel);
  // Reset first, so that narrower bands can shrink the legend and an empty list leaves zero sizes
  // for LayoutDial.
  m_nWidestName = 0;
  m_nTallestName = 0;
  for (const Band& band : m_bands) {
    const SizeF size = MeasureText(band.name, font);
    m_nWidestName = std::max(m_nWidestName, Ceil(size.Width));
    m_nTallestName = std::max(m_nTallestName, Ceil(size.Height));
  }
  m_nBoxWidth = m_nWidestName / 3;
}

// Places the legend at the right edge, fits the dial's square into the rest below the title, and
// derives the radii from that square.
void CCircularMeterCtrl::LayoutDial(const CRect& client) {
  m_fTitleFontSize = static_cast<float>(std::max(25, client.Height() / 20));
  const Font titleFont(m_strTitleFace.c_str(), m_fTitleFontSize, FontStyleBold, UnitPixel);
  const SizeF title = MeasureText(m_strTitle, titleFont);
  m_szTitle = CSize(Ceil(title.Width), Ceil(title.Height));

  const int n = static_cast<int>(m_bands.size());
  if (n > 0) {
    // From the right: 20 of margin, the names, a gap of 5, the colour boxes and 10 of margin. With
    // right = 800, names 90 wide and boxes 30, x is 645 and the boxes start at 655.
    // DrawStaticLayer repeats these sums, so change both together.
    const int x = client.right - 20 - m_nWidestName - 5 - m_nBoxWidth - 10;
    // Ten pixels of margin on both sides of the rows, inside the client area.
    m_rcLegend = CRect(x, 10, client.right - 10, 10 + n * (m_nTallestName + 10) + 20);
  } else {
    // An empty rectangle at the edge, so the width subtracted below is zero.
    m_rcLegend = CRect(client.right, 10, client.right, 10);
  }

  const int top = m_szTitle.cy + 10;
  const int height = client.bottom - top;
  // The square may be 40 wider than the free space because the circle does not fill it: its
  // diameter is about 18/21 of the side.
  const int width = n == 0 ? client.Width() + 40 : m_rcLegend.left - client.left + 40;
  // A window lower than the title would otherwise give a negative side.
  const int side = std::max(0, std::min(width, height));
  const int left = client.left + (client.Width() - side - m_rcLegend.Width()) / 2;
  m_rcDial = CRect(left, top, left + side, top + side);
  m_ptCentre = CPoint(left + side / 2, top + side / 2);
  m_ptTitle = CPoint(m_ptCentre.x - m_szTitle.cx / 2, 10);

  // A side of 420 gives radius 180, band width 27, band radius 144 and hub 9. The others depend on
  // m_nR, so it comes first.
  m_nR = side * 9 / 21;
  m_nW = m_nR * 30 / 200;
  m_nK = m_nR * 8 / 10;
  m_nHub = m_nR / 20;
}

CXStringT CCircularMeterCtrl::ScaleText(int major) const {
  // Multiplies before dividing: with 0 to 100 and ten divisions, major 3 gives "30". The zero
  // precision below rounds the labels to whole numbers.
  const double value = m_fMin + (m_fMax - m_fMin) * major / m_nMajorDivisions;
  CXStringT text;
  text.Format(u"%.*lf", 0, value);
  return text;
}

CXStringT CCircularMeterCtrl::ValueText() const {
  CXStringT text;
  text.Format(u"%.*lf", m_nDecimals, m_fCurrent);
  return text;
}

CPoint CCircularMeterCtrl::MajorTickEnd(int major) const {
  // The fixed 27 degrees is a tenth of a 270-degree scale, here and in ScaleNumberPoint, whereas
  // the ticks are spaced by m_nMajorDivisions. The two agree at ten divisions.
  const double angle = m_nStartAngle - 27.0 * major;
  const PointF end = OnCircle(m_ptCentre, m_nK + m_nW / 2.0, angle);
  return CPoint(static_cast<int>(end.X), static_cast<int>(end.Y));
}

// Shifts each number from its tick's outer end towards the inside of the dial. The text is centred
// on x and hangs down from y, so the shift depends on the side of the dial. With radius 180, s is
// 22: at angle 90 the number stays on the tick's x and 2 pixels below its end, at 225 it moves 16
// to the right, and at -45 16 to the left.
CPoint CCircularMeterCtrl::ScaleNumberPoint(int major) const {
  const CPoint o = MajorTickEnd(major);
  const int s = m_nR / 8;
  const int a = m_nStartAngle - 27 * major;
  if (a > 190) return CPoint(o.x + (s + 10) / 2, o.y - (s + 10) / 2);
  if (a > 170) return CPoint(o.x + (s + 10) / 2, o.y - s / 2);
  if (a > 135) return CPoint(o.x + (s + 10) / 2, o.y - (s - 10) / 2);
  if (a > 100) return CPoint(o.x + (s + 10) / 4, o.y - (s - 20) / 4);
  if (a > 80) return CPoint(o.x + s / 4 - 5, o.y - (s - 32) / 4);
  if (a > 45) return CPoint(o.x, o.y - (s - 25) / 4);
  if (a > 10) return CPoint(o.x - 10, o.y - (s - 20) / 8);
  return CPoint(o.x - s / 2 - 5, o.y - s / 2);
}

// ---------------------------------------------------------------- painting

void CCircularMeterCtrl::OnDraw(CDC* dc) {
  if (dc == nullptr) return;
  CRect client;
  GetClientRect(&client);
  // 2. Both layouts.
  LayoutLegend(client);
  // Repeated on each paint because SetBands changes the bands without a new layout.
  LayoutDial(client);
  // Only the needle and the texts under it change from frame to frame: the rest is drawn
  // once into a picture of the client area, again when the size, title or bands change.
  const StaticKey key{client.Size(), m_strTitle, m_bands, m_fMin, m_fMax};
  // Whatever DrawStaticLayer comes to depend on must also enter StaticKey, or the old picture
  // stays on screen.
  if (m_staticLayer == nullptr || !(key == m_staticKey)) {
    // At least one pixel each way, since a client area can be empty.
    m_staticLayer = std::make_unique<Bitmap>(std::max(1, client.Width()), std::max(1, client.Height()));
    Graphics layer(m_staticLayer.get());
    DrawStaticLayer(layer, client);
    m_staticKey = key;
  }
  Graphics g(dc->GetSafeHdc());
  // The picture covers the whole client area, so it also wipes out the previous needle and texts.
  g.DrawImage(m_staticLayer.get(), 0.0f, 0.0f);
  DrawMovingParts(g);
}

void CCircularMeterCtrl::DrawStaticLayer(Graphics& g, const CRect& client) {
  // The corners outside the rounded panel take the window class's black brush.
  const SolidBrush black{Color(0xFF000000)};
  g.FillRectangle(&black, ToRectF(client));

  // 1. The background: a rounded panel darkening towards the top.
  {
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    CGdiPath panel;
    panel.MakeRoundRect(ToRectF(client), 20);
    const LinearGradientBrush brush(ToRectF(client), Color(0xFF000000), Color(0xFF1C6480),
                                    LinearGradientModeVertical);
    g.FillPath(&brush, &panel);
  }
  // 3. The title.
  if (!m_strTitle.empty()) {
    DrawGlowTextOnGraphics(g, m_ptTitle.x, m_ptTitle.y, client, m_strTitle, m_strTitleFace, FontStyleBold,
                           m_fTitleFontSize, 3.0f);
  }

  // 4. The legend.
  if (!m_bands.empty()) {
    CGdiPath frame;
    frame.MakeRoundRect(ToRectF(m_rcLegend), 8);
    const Pen hairline(Color(kLegendFrame), 1.0f);
    g.DrawPath(&hairline, &frame);
    const Font font(m_strScaleFace.c_str(), m_fScaleFontSize, FontStyleRegular, UnitPixel);
    const SolidBrush text{Color(kLegendText)};
    int y = m_rcLegend.top + 10;
    for (const Band& band : m_bands) {
      const SolidBrush box{Color(band.color)};
      g.FillRectangle(&box, RectF(static_cast<REAL>(client.right - 20 - m_nWidestName - 5 - m_nBoxWidth),
                                  static_cast<REAL>(y), static_cast<REAL>(m_nBoxWidth),
                                  static_cast<REAL>(m_nTallestName)));
      g.DrawString(band.name.c_str(), static_cast<INT>(band.name.size()), &font,
                   PointF(static_cast<REAL>(client.right - 20 - m_nWidestName), static_cast<REAL>(y)), &text);
      y += m_nTallestName + 10;
    }
  }

  // 5. The dial, its bezel and the bands.
  g.SetTextRenderingHint(TextRenderingHintAntiAlias);
  const REAL cx = static_cast<REAL>(m_ptCentre.x);
  const REAL cy = static_cast<REAL>(m_ptCentre.y);
  const REAL r = static_cast<REAL>(m_nR);
  const RectF circle(cx - r, cy - r, 2 * r, 2 * r);
  {
    const LinearGradientBrush face(ToRectF(m_rcDial), Color(0xFF000000), Color(0xFF646464),
                                   LinearGradientModeHorizontal);
    g.FillEllipse(&face, circle);
    // Widest first: a pen of width 2·i reaches i pixels to each side of the circle, so each
    // narrower, lighter ring leaves one pixel of the darker one visible at both edges.
    for (int i = m_nBezelRings; i >= 1; --i) {
      const Pen ring(Color(BezelColor(i)), static_cast<REAL>(2 * i));
      g.DrawEllipse(&ring, circle);
    }
    const int n = static_cast<int>(m_bands.size());
    const REAL k = static_cast<REAL>(m_nK);
    const RectF bandCircle(cx - k, cy - k, 2 * k, 2 * k);
    for (int j = 0; j < n; ++j) {
      const Pen pen(Color(m_bands[static_cast<size_t>(j)].color), static_cast<REAL>(m_nW));
      // GDI+ counts arc angles clockwise, so 135 here is the scale angle 225. Five bands start at
      // 135, 189, 243, 297 and 351 and sweep 54 each. Where 270 does not divide evenly, the
      // truncated start overlaps the band before instead of leaving a gap.
      g.DrawArc(&pen, bandCircle, static_cast<REAL>(135 + (j * 270) / n), 270.0f / static_cast<REAL>(n));
    }
  }

  // 6. The ticks: every fifth a major one across the band.
  {
    const Pen black(Color(0xFF000000), 1.0f);
    const int ticks = m_nMajorDivisions * m_nMinorTicks;
    // The end angle is taken back by a full turn: a start of 225 and an end of 315 give 225 -
    // (-45) = 270.
    const double sweep = static_cast<double>(m_nStartAngle - (m_nEndAngle - 360));
    // Both ends of the scale get a tick, hence the <=. Major ticks cross the whole band; minor
    // ones stop at its middle, m_nK.
    for (int t = 0; t <= ticks; ++t) {
      const double angle = m_nStartAngle - sweep * t / ticks;
      const double inner = t % m_nMinorTicks == 0 ? m_nK - m_nW / 2.0 : static_cast<double>(m_nK);
      g.DrawLine(&black, OnCircle(m_ptCentre, m_nK + m_nW / 2.0, angle), OnCircle(m_ptCentre, inner, angle));
    }
  }

  // 7. The scale numbers.
  {
    // The size matches s in ScaleNumberPoint, whose shifts rely on it. It is kept at 1 or more
    // because GDI+ rejects a font of size zero.
    const Font font(u"Arial", static_cast<REAL>(std::max(1, m_nR / 8)), FontStyleBold, UnitPixel);
    const SolidBrush white{Color(kWhite)};
    StringFormat centred;
    centred.SetAlignment(StringAlignmentCenter);
    for (int z = 0; z <= m_nMajorDivisions; ++z) {
      const CXStringT text = ScaleText(z);
      const CPoint at = ScaleNumberPoint(z);
      g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font,
                   PointF(static_cast<REAL>(at.x), static_cast<REAL>(at.y)), &centred, &white);
    }
  }

}

void CCircularMeterCtrl::DrawMovingParts(Graphics& g) {
  g.SetTextRenderingHint(TextRenderingHintAntiAlias);
  const REAL cx = static_cast<REAL>(m_ptCentre.x);
  const REAL cy = static_cast<REAL>(m_ptCentre.y);
  const REAL r = static_cast<REAL>(m_nR);
  // 8. The needle, drawn at the scale's zero and turned to the value.
  {
    g.SetSmoothingMode(SmoothingModeHighQuality);
    const double range = m_fMax - m_fMin;
    const double z0 = Radians(range > 0 ? std::clamp(225.0 - 270.0 * (0 - m_fMin) / range, -45.0, 225.0) : 225.0);
    const REAL side = static_cast<REAL>(m_nHub) * 10 / 8;
    const REAL c = static_cast<REAL>(std::cos(z0));
    const REAL s = static_cast<REAL>(std::sin(z0));
    // Four corners about the centre: the tip at 0.85 of the radius, the tail a sixth of it on the
    // other side, and two corners at right angles, 1.25 times m_nHub away.
    const PointF needle[4] = {PointF(cx - side * c, cy - side * s), PointF(cx + 0.85f * r * s, cy - 0.85f * r * c),
                              PointF(cx + side * c, cy + side * s), PointF(cx - (r / 6) * s, cy + (r / 6) * c)};
    // With a scale from 0 to 100 the value 50 turns the needle by 135 degrees, clockwise on
    // screen. Values outside the scale stop at its ends.
    const double turn = range > 0 ? 270.0 * (std::clamp(m_fCurrent, m_fMin, m_fMax) - m_fMin) / range : 0.0;
    // GDI+ puts each new transform in front of the earlier ones, so points are moved to the
    // origin, turned and moved back, the reverse of the order written.
    g.TranslateTransform(cx, cy);
    g.RotateTransform(static_cast<REAL>(turn));
    g.TranslateTransform(-cx, -cy);
    GraphicsPath shape;
    shape.AddPolygon(needle, 4);
    // Runs from one side corner to the other, so the shading goes across the needle and turns with
    // it.
    const LinearGradientBrush brush(needle[0], needle[2],
                                    Color(m_needleRed, m_needleGreen, m_needleBlue), Color(kWhite));
    g.FillPath(&brush, &shape);
    // The hub and the texts below have to be drawn unturned.
    g.ResetTransform();
    const REAL hub = static_cast<REAL>(m_nHub);
    const Pen hubPen(Color(0xFF000000), hub / 2);
    g.DrawEllipse(&hubPen, RectF(cx - hub / 2, cy - hub / 2, hub, hub));
  }

  // 9. The unit, the value and the band's name under the centre.
  {
    // With no band, as at the minimum itself, the colour is white and the name empty, so the unit
    // and the value still show.
    const auto [bandName, bandColor] = BandOf();
    const int size = m_nR / 7;
    const Font font(u"宋体", static_cast<REAL>(std::max(1, size)), FontStyleBold, UnitPixel);
    const SolidBrush brush{Color(bandColor)};
    StringFormat centred;
    centred.SetAlignment(StringAlignmentCenter);
    // Comes to about 0.35 of the radius below the centre: radius 180 and centre y 250 give 313,
    // and with size 25 the next lines start at 341 and 369.
    const int y0 = (m_nR / 2 + m_nR / 5 + 2 * m_ptCentre.y) / 2;
    const CXStringT value = ValueText();
    g.DrawString(m_strUnit.c_str(), static_cast<INT>(m_strUnit.size()), &font, PointF(cx, static_cast<REAL>(y0)),
                 &centred, &brush);
    g.DrawString(value.c_str(), static_cast<INT>(value.size()), &font,
                 PointF(cx, static_cast<REAL>(y0 + size + 3)), &centred, &brush);
    g.DrawString(bandName.c_str(), static_cast<INT>(bandName.size()), &font,
                 PointF(cx - 12, static_cast<REAL>(y0 + 2 * (size + 3))), &centred, &brush);
  }
}

// ---------------------------------------------------------------- messages

int CCircularMeterCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  // Lays out at once so that m_rcDial is filled in before InvalidateDial first needs it.
  LayoutLegend(client);
  LayoutDial(client);
  return 0;
}

void CCircularMeterCtrl::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  const CRect client(0, 0, cx, cy);
  LayoutLegend(client);
  LayoutDial(client);
}

void CCircularMeterCtrl::OnDestroy() {
  // The timer belongs to the window, so it is stopped while the handle is still valid. An
  // unfinished move stays at the value it had reached.
  KillTimer(kAnimationTimer);
  m_bAnimating = false;
  CStockWndBase::OnDestroy();
}

void CCircularMeterCtrl::InvalidateDial() {
  // Uses the rectangle of the last layout. Without a window the setters only store their values,
  // and the first paint shows them.
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) InvalidateWindowRect(m_rcDial);
}
