/*
 * Builds GDI+ outlines for rectangles, arrows, tabs and buttons, and paints shapes, lines,
 * gradient captions and glowing text. The builders fill a path and return a reference to it, so
 * the result can go straight to one of the painters. The button outlines are put together from
 * quarter arcs, some run backwards to hollow out a side. Painters that take a CDC do nothing when
 * it is null and otherwise work through a short-lived Graphics, so smoothing set there ends with
 * the call. Colours are ARGB, except in the gradient caption, which takes COLORREF and converts
 * it.
 */
#include "guicommon/dialogkit/GdiPath.h"

using namespace Gdiplus;

// Swaps the byte order and sets alpha to 255: 0x2E46DB becomes 0xFFDB462E. A COLORREF handed
// directly to an ARGB parameter would have alpha 0 and paint nothing.
ARGB Opaque(COLORREF color) {
  Color c;
  c.SetFromCOLORREF(color);
  return c.GetValue();
}

// Turns edges into position and size: left 10, top 20, right 110, bottom 50 becomes x 10, y 20,
// width 100, height 30.
RectF ToRectF(const RECT& rect) {
  return RectF(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right - rect.left),
               static_cast<float>(rect.bottom - rect.top));
}

namespace {

// The square around a full circle, so the corner radius is half of side.
RectF Box(float x, float y, float side) { return RectF(x, y, side, side); }

}  // namespace

PointF GetRectBottomLeft(const RectF& rect) { return PointF(rect.GetLeft(), rect.GetBottom()); }
PointF GetRectBottomRight(const RectF& rect) { return PointF(rect.GetRight(), rect.GetBottom()); }
PointF GetRectTopRight(const RectF& rect) { return PointF(rect.GetRight(), rect.GetTop()); }

// Appends a 90-degree arc, clockwise from startAngle, where 0 is the right and 90 the bottom. The
// arc is first built in a scratch path to get its Bezier points: start, two controls and end.
// Reversing them gives the same curve drawn the other way, which an outline needs when it runs
// against the arc. The path joins it to the previous piece with a straight line.
void AddQuarterArc(GraphicsPath& path, const RectF& box, float startAngle, bool reverse) {
  GraphicsPath arc;
  arc.AddArc(box, startAngle, 90.0f);
  std::vector<PointF> points = arc.Points();
  if (points.empty()) return;
  if (reverse) std::reverse(points.begin(), points.end());
  path.AddBeziers(points.data(), static_cast<INT>(points.size()));
}

// Corners are numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right, which is not the
// order around the rectangle. Another number adds nothing.
void AddRoundCorner(GraphicsPath& path, const RectF& rect, float radius, int corner) {
  const float side = 2 * radius;
  switch (corner) {
    case 0: AddQuarterArc(path, Box(rect.GetLeft(), rect.GetTop(), side), 180); break;
    case 1: AddQuarterArc(path, Box(rect.GetRight() - side, rect.GetTop(), side), 270); break;
    case 2: AddQuarterArc(path, Box(rect.GetLeft(), rect.GetBottom() - side, side), 90); break;
    case 3: AddQuarterArc(path, Box(rect.GetRight() - side, rect.GetBottom() - side, side), 0); break;
    default: break;
  }
}

GraphicsPath& CGdiPath::MakeRectangle(const RectF& rect) {
  Reset();
  AddRectangle(rect);
  return *this;
}

// Unlike the other shapes of this class it does not reset, but adds a new figure to what the path
// already holds. The straight sides come from GDI+ joining one arc's end to the next one's start,
// so the arcs must stay in clockwise order. A radius above half the shorter side makes the corner
// squares overlap.
GraphicsPath& CGdiPath::MakeRoundRect(const RectF& rect, int radius) {
  const float side = 2.0f * static_cast<float>(radius);
  StartFigure();
  AddArc(Box(rect.GetLeft(), rect.GetTop(), side), 180, 90);
  AddArc(Box(rect.GetRight() - side, rect.GetTop(), side), 270, 90);
  AddArc(Box(rect.GetRight() - side, rect.GetBottom() - side, side), 0, 90);
  AddArc(Box(rect.GetLeft(), rect.GetBottom() - side, side), 90, 90);
  CloseFigure();
  return *this;
}

// Kinds 1 to 4 point left, right, up and down. The tip is the middle of one side and the base is
// the whole opposite side: kind 1 in a box 10 wide and 20 high at the origin has its tip at (0,
// 10) and its base from (10, 0) to (10, 20). The fourth point repeats the tip, so that a pen draws
// the last side too.
GraphicsPath& CGdiPath::MakeArrow(const RectF& rect, int kind) {
  Reset();
  const float l = rect.GetLeft(), t = rect.GetTop(), r = rect.GetRight(), b = rect.GetBottom();
  const float my = t + rect.Height / 2, mx = l + rect.Width / 2;
  PointF p[4];
  switch (kind) {
    case 1: p[0] = {l, my}, p[1] = {r, t}, p[2] = {r, b}, p[3] = {l, my}; break;
    case 2: p[0] = {r, my}, p[1] = {l, b}, p[2] = {l, t}, p[3] = {r, my}; break;
    case 3: p[0] = {mx, t}, p[1] = {r, b}, p[2] = {l, b}, p[3] = {mx, t}; break;
    case 4: p[0] = {mx, b}, p[1] = {r, t}, p[2] = {l, t}, p[3] = {mx, b}; break;
    default: break;
  }
  AddLines(p, 4);
  return *this;
}

// Rounds two corners with radius 5 on the side chosen by kind: 1 left, 2 right, 3 top, 4 bottom.
// The pieces run clockwise because each is joined to the one before. Another kind returns the path
// empty, as it has been reset by then.
GraphicsPath& CGdiPath::MakeRoundTabShape(const RectF& rect, int kind) {
  Reset();
  const float l = rect.GetLeft(), t = rect.GetTop(), r = rect.GetRight(), b = rect.GetBottom();
  switch (kind) {
    case 1:
      AddArc(Box(l, t, 10), 180, 90);
      AddLine(r, t, r, b);
      AddArc(Box(l, b - 10, 10), 90, 90);
      break;
    case 2:
      AddArc(Box(r - 10, t, 10), 270, 90);
      AddArc(Box(r - 10, b - 10, 10), 0, 90);
      AddLine(l, b, l, t);
      break;
    case 3:
      AddArc(Box(l, t, 10), 180, 90);
      AddArc(Box(r - 10, t, 10), 270, 90);
      AddLine(r, b, l, b);
      break;
    case 4:
      AddArc(Box(r - 10, b - 10, 10), 0, 90);
      AddArc(Box(l, b - 10, 10), 90, 90);
      AddLine(l, t, r, t);
      break;
    default: return *this;
  }
  CloseFigure();
  return *this;
}

// A tab with one rounded corner of radius 7 and a slanted end that reaches 10 beyond the
// rectangle. Kinds 1 and 2 have the tail at the bottom, with the round corner top left or top
// right. Kinds 3 and 4 have it at the right, with the round corner top left or bottom left.
GraphicsPath& CGdiPath::MakeRoundTailTabShape(const RectF& rect, int kind) {
  Reset();
  RectF a = rect;
  if (kind == 1 || kind == 2) {
    a.Height += 10;
  } else if (kind == 3 || kind == 4) {
    a.Y += 2;
    a.Width += 10;
    // With top 0 and height 30, kind 3 spans 2 to 29 and kind 4 spans 2 to 28.
    a.Height -= kind == 3 ? 3 : 4;
  }
  const float l = a.GetLeft(), t = a.GetTop(), r = a.GetRight(), b = a.GetBottom();
  switch (kind) {
    case 1:
      AddArc(Box(l, t, 14), 180, 90);
      AddLine(r, t, r, b);
      // Starting 18 above the lowered bottom makes the joining line from (r, b) slope. For a tab
      // 100 high from 0, b is 110, so the edge rises from 110 at the right to 92 at the left.
      AddLine(l, b - 18, l, t + 14);
      break;
    case 2:
      AddArc(Box(r - 14, t, 14), 270, 90);
      AddLine(r, t + 14, r, b - 18);
      AddLine(l, b, l, t);
      break;
    case 3:
      AddArc(Box(l, t, 14), 180, 90);
      AddLine(l + 14, t, r - 18, t);
      AddLine(r, b, l, b);
      break;
    case 4:
      AddLine(l, t, r, t);
      AddLine(r - 18, b, l + 14, b);
      AddArc(Box(l, b - 14, 14), 90, 90);
      break;
    default: return *this;
  }
  CloseFigure();
  return *this;
}

// The corner order 0, 1, 3, 2 goes clockwise. Taking 2 before 3 would make the sides cross.
GraphicsPath& MakeRoundRectPath(GraphicsPath& path, float radius, const RectF& rect) {
  path.Reset();
  AddRoundCorner(path, rect, radius, 0);
  AddRoundCorner(path, rect, radius, 1);
  AddRoundCorner(path, rect, radius, 3);
  AddRoundCorner(path, rect, radius, 2);
  path.CloseFigure();
  return path;
}

// A button rounded on the left and hollowed on the right. The reversed arcs belong to circles
// centred at x = right + 1, so they curve into the button: with right 100 and r 10 the tips are at
// 101 and the hollow reaches back to 91.
GraphicsPath& MakeLeftButtonPath(GraphicsPath& path, float r, const RectF& rect) {
  const float l = rect.GetLeft(), t = rect.GetTop(), rt = rect.GetRight(), b = rect.GetBottom(), s = 2 * r;
  path.Reset();
  AddQuarterArc(path, Box(l, t, s), 180);
  AddQuarterArc(path, Box(rt - r + 1, t, s), 180, true);
  AddQuarterArc(path, Box(rt - r + 1, b - s, s), 90, true);
  AddQuarterArc(path, Box(l, b - s, s), 90);
  path.CloseFigure();
  return path;
}

// The mirror of the left button, drawn anticlockwise, so here the outer arcs are the reversed
// ones. The hollow's circles are centred at left - 1: with left 100 and r 10 the tips are at 99
// and the hollow reaches 109.
GraphicsPath& MakeRightButtonPath(GraphicsPath& path, float r, const RectF& rect) {
  const float l = rect.GetLeft(), t = rect.GetTop(), rt = rect.GetRight(), b = rect.GetBottom(), s = 2 * r;
  path.Reset();
  AddQuarterArc(path, Box(rt - s, b - s, s), 0, true);
  AddQuarterArc(path, Box(rt - s, t, s), 270, true);
  AddQuarterArc(path, Box(l - r - 1, t, s), 270);
  AddQuarterArc(path, Box(l - r - 1, b - s, s), 0);
  path.CloseFigure();
  return path;
}

// Rounded at the top and hollowed at the bottom: the lower edge lies at bottom + 1 - r, while the
// two outer tips come down to bottom + 1.
GraphicsPath& MakeUpButtonPath(GraphicsPath& path, float r, const RectF& rect) {
  const float l = rect.GetLeft(), t = rect.GetTop(), rt = rect.GetRight(), b = rect.GetBottom(), s = 2 * r;
  path.Reset();
  AddQuarterArc(path, Box(l, t, s), 180);
  AddQuarterArc(path, Box(rt - s, t, s), 270);
  AddQuarterArc(path, Box(rt - s, b - r + 1, s), 270, true);
  AddQuarterArc(path, Box(l, b - r + 1, s), 180, true);
  path.CloseFigure();
  return path;
}

// Rounded at the bottom and hollowed at the top: the tips are at top - 1 and the upper edge
// between them lies at top - 1 + r.
GraphicsPath& MakeDownButtonPath(GraphicsPath& path, float r, const RectF& rect) {
  const float l = rect.GetLeft(), t = rect.GetTop(), rt = rect.GetRight(), b = rect.GetBottom(), s = 2 * r;
  path.Reset();
  AddQuarterArc(path, Box(l, t - r - 1, s), 90, true);
  AddQuarterArc(path, Box(rt - s, t - r - 1, s), 0, true);
  AddQuarterArc(path, Box(rt - s, b - s, s), 0);
  AddQuarterArc(path, Box(l, b - s, s), 90);
  path.CloseFigure();
  return path;
}

void DrawPathOutline(CDC* dc, const GraphicsPath& path, ARGB color, bool antiAlias, float width) {
  if (dc == nullptr) return;
  Graphics graphics(dc->GetSafeHdc());
  if (antiAlias) graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  Pen pen(Color(color), width);
  graphics.DrawPath(&pen, &path);
}

void FillPathSolid(CDC* dc, const GraphicsPath& path, ARGB color, bool antiAlias) {
  if (dc == nullptr) return;
  Graphics graphics(dc->GetSafeHdc());
  if (antiAlias) graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  SolidBrush brush{Color(color)};
  graphics.FillPath(&brush, &path);
}

// rect sets the span of the gradient and path the area filled; the two need not match. mode is
// cast unchecked, so it must be a LinearGradientMode value.
void FillPathWithLinearGradient(CDC* dc, const GraphicsPath& path, const RectF& rect, ARGB start, ARGB end, int mode) {
  if (dc == nullptr) return;
  Graphics graphics(dc->GetSafeHdc());
  graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  LinearGradientBrush brush(rect, Color(start), Color(end), static_cast<LinearGradientMode>(mode));
  // Outside rect the gradient repeats: in a horizontal one 100 wide, a point 150 from the left has
  // the middle colour.
  brush.SetWrapMode(WrapModeTile);
  graphics.FillPath(&brush, &path);
}

// Needs at least two colours and one position for each, or nothing is drawn. Positions are
// fractions of the width of rect, rising from 0 to 1: with 0, 0.5 and 1 on a width of 200, the
// second colour is pure at 100.
void FillPathWithBlend(CDC* dc, const GraphicsPath& path, const RectF& rect, const std::vector<ARGB>& colors,
                       const std::vector<float>& positions, bool antiAlias) {
  if (dc == nullptr || colors.size() < 2 || positions.size() != colors.size()) return;
  Graphics graphics(dc->GetSafeHdc());
  if (antiAlias) graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  // The two end colours only satisfy the constructor; the interpolation colours set below replace
  // them.
  LinearGradientBrush brush(rect, Color(colors.front()), Color(colors.back()), LinearGradientModeHorizontal);
  std::vector<Color> stops(colors.begin(), colors.end());
  brush.SetInterpolationColors(stops.data(), positions.data(), static_cast<INT>(stops.size()));
  graphics.FillPath(&brush, &path);
}

void DrawSmoothLine(CDC* dc, ARGB color, float width, float x1, float y1, float x2, float y2) {
  if (dc == nullptr) return;
  Graphics graphics(dc->GetSafeHdc());
  graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  Pen pen(Color(color), width);
  graphics.DrawLine(&pen, x1, y1, x2, y2);
}

void DrawSmoothLine(CDC* dc, ARGB color, float width, const PointF& a, const PointF& b) {
  DrawSmoothLine(dc, color, width, a.X, a.Y, b.X, b.Y);
}

void DrawDashLine(CDC* dc, ARGB color, float width, float dash, float gap, float x1, float y1, float x2, float y2) {
  if (dc == nullptr) return;
  Graphics graphics(dc->GetSafeHdc());
  Pen pen(Color(color), width);
  // GDI+ counts dash lengths in pen widths: a dash of 3 with a pen 2 wide is 6 long.
  const REAL pattern[2] = {dash, gap};
  pen.SetDashPattern(pattern, 2);
  graphics.DrawLine(&pen, x1, y1, x2, y2);
}

void DrawDashLine(CDC* dc, ARGB color, float width, float dash, float gap, const PointF& a, const PointF& b) {
  DrawDashLine(dc, color, width, dash, gap, a.X, a.Y, b.X, b.Y);
}

void FillSolidRectangle(CDC* dc, ARGB color, float x, float y, float width, float height) {
  if (dc == nullptr) return;
  Graphics graphics(dc->GetSafeHdc());
  SolidBrush brush{Color(color)};
  graphics.FillRectangle(&brush, x, y, width, height);
}

// Fills the gradient first and then writes the caption centred over it. An empty caption leaves
// just the background, and a null font keeps the one selected in the DC. Font, background mode and
// text colour are put back at the end.
void DrawGradientCaption(CDC* dc, const RECT& rect, const CXStringT& caption, COLORREF start, COLORREF end,
                         COLORREF textColor, CFont* font, bool horizontal) {
  if (dc == nullptr) return;
  const RectF area(static_cast<REAL>(rect.left), static_cast<REAL>(rect.top),
                   static_cast<REAL>(rect.right - rect.left), static_cast<REAL>(rect.bottom - rect.top));
  CGdiPath path;
  path.MakeRectangle(area);
  FillPathWithLinearGradient(dc, path, area, Opaque(start), Opaque(end),
                             horizontal ? LinearGradientModeHorizontal : LinearGradientModeVertical);
  if (caption.empty()) return;
  CFont* oldFont = font != nullptr ? dc->SelectObject(font) : nullptr;
  // Otherwise the text would paint its own background box over the gradient.
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(textColor);
  RECT textRect = rect;
  // DT_VCENTER works only together with DT_SINGLELINE.
  dc->DrawText(std::u16string_view(caption.data(), caption.size()), &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (oldFont != nullptr) dc->SelectObject(oldFont);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColor);
}

namespace {

constexpr ARGB kGlowYellow = 0xFFFFFF00;

}  // namespace

void DrawGlowText(CDC* dc, int x, int y, const RECT& rect, const CXStringT& text, const CXStringT& face, int style,
                  float emSize) {
  if (dc == nullptr) return;
  Graphics graphics(dc->GetSafeHdc());
  DrawGlowTextOnGraphics(graphics, x, y, rect, text, face, style, emSize, 3.0f);
}

void DrawGlowTextOnGraphics(Graphics& graphics, int x, int y, const RECT& rect, const CXStringT& text,
                            const CXStringT& face, int style, float emSize, float glowWidth) {
  const SolidBrush black{Color(0xFF000000)};
  DrawGlowTextOnGraphics(graphics, x, y, rect, text, face, style, emSize, black, glowWidth);
}

// The other glow functions end here. The text becomes an outline, which is drawn in yellow on a
// bitmap a fifth of the size and stretched back over rect. The enlargement blurs it into a halo,
// and the sharp text goes on top.
void DrawGlowTextOnGraphics(Graphics& graphics, int x, int y, const RECT& rect, const CXStringT& text,
                            const CXStringT& face, int style, float emSize, const Gdiplus::Brush& brush,
                            float glowWidth) {
  const FontFamily family(face.c_str());
  GraphicsPath path(FillModeWinding);  // glyph outlines may overlap
  path.AddString(text.c_str(), static_cast<INT>(text.size()), &family, style, emSize,
                 PointF(static_cast<REAL>(x), static_cast<REAL>(y)), nullptr);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // Integer division drops the remainder: 203 by 47 gives 40 by 9. If the bitmap cannot be made,
  // the halo is skipped and the text is still drawn.
  Bitmap halo(width / 5, height / 5, &graphics);
  if (halo.GetLastStatus() == Ok) {
    Graphics small(&halo);
    small.SetSmoothingMode(SmoothingModeAntiAlias);
    // A fifth of the size, measured from the rectangle's corner, so that the halo lands
    // under the text wherever the rectangle lies.
    const Matrix shrink(0.2f, 0, 0, 0.2f, -0.2f - 0.2f * static_cast<REAL>(rect.left),
                        -0.2f - 0.2f * static_cast<REAL>(rect.top));
    // With rect.left 100, a point at x 150 lands at 0.2 * 150 - 0.2 - 20 = 9.8 in the bitmap.
    small.SetTransform(&shrink);
    // The pen is scaled with the drawing: a width of 3 is 0.6 of a bitmap pixel and returns to
    // about 3 when stretched.
    const Pen pen(Color(kGlowYellow), glowWidth);
    small.DrawPath(&pen, &path);
    const SolidBrush yellow{Color(kGlowYellow)};
    small.FillPath(&yellow, &path);
    // Both settings stay on the caller's Graphics after the return.
    graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    graphics.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    graphics.DrawImage(&halo, ToRectF(rect), 0, 0, static_cast<REAL>(halo.GetWidth()),
                       static_cast<REAL>(halo.GetHeight()), UnitPixel);
  }
  // Must come last, since the halo would otherwise cover the letters.
  graphics.FillPath(&brush, &path);
}

// Measures the outline of the glyphs, not their layout, so spaces at the ends add nothing to the
// width. Only the size is returned; the offset of the outline from the origin is dropped.
SizeF MeasureStringPathBounds(const Gdiplus::Font& font, const StringFormat* format, const CXStringT& text) {
  const FontFamily family(font.FamilyName().c_str());
  GraphicsPath path;
  path.AddString(text.c_str(), static_cast<INT>(text.size()), &family, font.GetStyle(), font.GetSize(), PointF(0, 0),
                 format);
  RectF bounds;
  path.GetBounds(&bounds);
  return SizeF(bounds.Width, bounds.Height);
}
