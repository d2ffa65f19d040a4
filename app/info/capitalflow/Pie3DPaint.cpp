// The pie chart's drawing and picking: the flattened pie's geometry, the painting order of
// the slices (back, the two sides from the back forwards, front), the pieces of each slice
// (faces, radial faces, wall) in an order that keeps nearer pieces over farther ones, the
// labels, the legend and the tool frame.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/info/capitalflow/Pie3DChart.h"

using namespace Gdiplus;

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr float kFullTurn = 360.0f;
constexpr float kLegendTextSize = 12;
constexpr ARGB kFrameGrey = 0xFF808080;
constexpr ARGB kLegendSelection = 0xFFFFFF00;

// fmod keeps the sign of its argument, hence the added turn for negatives: -90 gives 270. A tiny
// negative plus 360 can round to exactly 360, so that case is folded to 0 and the result stays
// below 360.
double Normalize(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  return a >= 360.0 ? 0.0 : a;
}

PointF Centre(const RectF& r) { return PointF(r.X + r.Width / 2, r.Y + r.Height / 2); }

RectF Moved(const RectF& r, const PointF& by) { return RectF(r.X + by.X, r.Y + by.Y, r.Width, r.Height); }

// The point of the ellipse seen from its centre in the direction `degrees`, as GDI+ places
// the ends of its arcs.
PointF RimPoint(const RectF& e, double degrees) {
  const double a = e.Width / 2.0;
  const double b = e.Height / 2.0;
  // Turns the viewing direction into the ellipse's parametric angle. With half axes 200 and 100
  // and a direction of 45°, t is about 63.4° and the offset about (89.4, 89.4), which does lie at
  // 45° from the centre.
  const double t = std::atan2(a * std::sin(degrees * kDegree), b * std::cos(degrees * kDegree));
  const PointF c = Centre(e);
  return PointF(static_cast<REAL>(c.X + a * std::cos(t)), static_cast<REAL>(c.Y + b * std::sin(t)));
}

// The direction of a point seen from a centre, 0 to 360.
double VisualAngle(const PointF& p, const PointF& c) {
  return Normalize(std::atan2(static_cast<double>(p.Y - c.Y), static_cast<double>(p.X - c.X)) / kDegree);
}

// Whether an arc from `start` over `sweep` covers the angle `a` (the arc may run past 360).
bool Covers(double start, double sweep, double a) {
  // The start belongs to the arc and the end does not, so a border exactly at `a` goes to the
  // slice that begins there. The second test handles one wrap: start 300 and sweep 200 reach 140
  // after the turn and cover 90, while a sweep of 150 stops at 90 and does not.
  return (start <= a && start + sweep > a) || (start >= a && start + sweep - 360.0 > a);
}

Gdiplus::Font LegendFont(const C3DPieModel& model, float size) {
  return Gdiplus::Font(model.m_strLegendFace.c_str(), size, model.m_nLegendStyle, UnitPixel);
}

SizeF Measure(const Graphics& graphics, const Gdiplus::Font& font, const CXStringT& text) {
  RectF bounds;
  graphics.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, PointF(0, 0), nullptr, &bounds);
  return SizeF(bounds.Width, bounds.Height);
}

// Replaces the alpha and keeps the colour: 0xFF6BE6FF with alpha 0x64 becomes 0x646BE6FF.
ARGB WithAlpha(ARGB color, BYTE alpha) { return (color & 0x00FFFFFF) | (static_cast<ARGB>(alpha) << 24); }

}  // namespace

void C3DPIE::UpdateSliceFractions() {
  // Written as a negated comparison so that a NaN total is turned away as well as zero. The slices
  // then keep their old fractions.
  if (m_pModel == nullptr || !(m_pModel->m_dTotal > 0)) return;
  for (auto& [key, slice] : m_pModel->m_slices) {
    slice.m_fFraction = static_cast<float>(slice.m_dValue / m_pModel->m_dTotal);
    slice.m_fSweep = slice.m_fFraction * kFullTurn;
    // Only a first value, true for a round pie; ComputeSliceAngles replaces it with the sweep seen
    // on the flattened ellipse.
    slice.m_fVisualSweep = slice.m_fSweep;
  }
}

// ---------------------------------------------------------------- geometry

tag_PIE_GEOMETRY_STRUCT C3DPIE::ComputeGeometry(const CRect& pie) const {
  tag_PIE_GEOMETRY_STRUCT g;
  g.pie = ToRectF(pie);
  // The flattening is taken off at the top and at the bottom. A pie 300 high with tilt 30 loses 50
  // at each end, leaving an ellipse 200 high; with a depth factor of 0.5 the wall is 25 high. Tilt
  // 0 gives a round pie without a wall, and 90 would leave no height at all.
  g.flattening = g.pie.Height * m_fTilt / 180.0f;
  g.depth = m_fDepthFactor * g.flattening;
  const RectF ellipse(g.pie.X, g.pie.Y + g.flattening, g.pie.Width, g.pie.Height - 2 * g.flattening);
  // Half the depth goes up and half goes down, so the body stays centred in the pie rectangle
  // whatever the depth.
  g.top = Moved(ellipse, PointF(0, -g.depth / 2));
  g.bottom = Moved(ellipse, PointF(0, g.depth / 2));
  g.valid = ellipse.Width > 0 && ellipse.Height > 0;
  return g;
}

// Walks the slices in key order with two running angles: the parametric one grows in proportion to
// the amounts, the visual one is the direction in which the same rim point is seen on the ellipse.
// Painting, labels and picking use the visual one, because GDI+ arcs expect it.
void C3DPIE::ComputeSliceAngles(const tag_PIE_GEOMETRY_STRUCT& geometry) {
  if (m_pModel == nullptr || m_pModel->m_slices.empty()) return;
  // Undoes the lift of the top face to get the ellipse midway between the two faces.
  const RectF ellipse = Moved(geometry.top, PointF(0, geometry.depth / 2));
  const PointF c = Centre(ellipse);
  const double a = ellipse.Width / 2.0;
  const double b = ellipse.Height / 2.0;  // the round pie's half height less the flattening
  const auto pointAt = [&](double parametric) {
    return PointF(static_cast<REAL>(c.X + a * std::cos(parametric * kDegree)),
                  static_cast<REAL>(c.Y + b * std::sin(parametric * kDegree)));
  };
  // On an ellipse with half axes 200 and 100, the parametric angle 45° is seen at about 26.6°. The
  // two angles agree only at multiples of 90°, or everywhere when the pie is round.
  m_fVisualStartAngle = static_cast<float>(VisualAngle(pointAt(m_fStartAngle), c));
  double parametric = m_fStartAngle;
  double visual = m_fVisualStartAngle;
  const bool whole = m_pModel->m_slices.size() == 1;
  for (auto& [key, slice] : m_pModel->m_slices) {
    parametric += slice.m_fSweep;
    const PointF end = pointAt(parametric);
    const double visualEnd = VisualAngle(end, c);
    double sweep = Normalize(visualEnd - visual);
    // A full turn ends where it began, so the normalized difference would be about 0 and the slice
    // would vanish; it is set to 360 outright.
    if (whole || slice.m_fSweep >= kFullTurn - 1e-3f) {
      sweep = kFullTurn;
    } else if (slice.m_fSweep < 1e-3f && sweep > 359.0) {
      sweep = 0;  // a sliver that rounding would turn into the whole pie
    }
    slice.m_fVisualStart = static_cast<float>(visual);
    slice.m_fVisualSweep = static_cast<float>(sweep);
    // The end point was worked out on the middle ellipse and is lifted onto the top face here.
    slice.m_ptEnd = PointF(end.X, end.Y - geometry.depth / 2);
    // The distance is a share of the pie's width cut to whole pixels: 10 percent of 300 gives 30.
    // At 0 percent the slice stays in place.
    slice.m_nPullOutDistance =
        slice.m_nPullOutPercent >= 1 ? static_cast<int>(geometry.pie.Width * slice.m_nPullOutPercent / 100) : 0;
    // Advances by the sweep actually stored, so the next slice starts exactly where this one is
    // drawn to end, also when the sweep was forced to 0 or 360.
    visual = Normalize(visual + sweep);
  }
  // The slices form a ring, so the first one starts at the end point of the last. The early return
  // above guarantees that there is a last slice.
  PointF previous = m_pModel->m_slices.rbegin()->second.m_ptEnd;
  for (auto& [key, slice] : m_pModel->m_slices) {
    slice.m_ptStart = previous;
    previous = slice.m_ptEnd;
  }
}

void C3DPIE::FindFrontAndBack() {
  m_nFrontKey = m_nBackKey = -1;
  if (m_pModel == nullptr) return;
  // Rounding may leave a hair's gap between two slices exactly at 90° or 270°: the slice
  // nearest then takes it.
  for (const double tolerance : {0.0, 0.01}) {
    // The exact pass runs first over all slices, so the widened arcs can only fill a key that is
    // still -1. One slice may be both front and back, and the lowest key wins when several widened
    // arcs match.
    for (const auto& [key, slice] : m_pModel->m_slices) {
      const double start = slice.m_fVisualStart - tolerance;
      const double sweep = slice.m_fVisualSweep + 2 * tolerance;
      if (m_nFrontKey < 0 && Covers(start, sweep, 90)) m_nFrontKey = key;
      if (m_nBackKey < 0 && Covers(start, sweep, 270)) m_nBackKey = key;
    }
  }
}

std::vector<C3DPIE::Step> C3DPIE::PaintSteps() const {
  std::vector<Step> steps;
  // Without both a front and a back slice there is no order to build; the empty list makes
  // DrawSlices paint nothing and HitTest find nothing.
  if (m_pModel == nullptr || m_nFrontKey < 0 || m_nBackKey < 0) return steps;
  std::vector<int> keys;
  for (const auto& [key, slice] : m_pModel->m_slices) keys.push_back(key);
  const int n = static_cast<int>(keys.size());
  const auto indexOf = [&](int key) {
    return static_cast<int>(std::find(keys.begin(), keys.end(), key) - keys.begin());
  };
  const int front = indexOf(m_nFrontKey);
  const int back = indexOf(m_nBackKey);
  // The keys date from the last FindFrontAndBack and may no longer be in the data set, in which
  // case indexOf returns n.
  if (front >= n || back >= n) return steps;
  const auto walk = [&](int step, Position position, int pass) {
    // Goes round the ring from the neighbour of the back slice up to, but not including, the front
    // slice. Rising keys run clockwise, hence down the right side, and falling keys run down the
    // left. With five slices, back 3 and front 1, the left walk gives 2 and the right walk 4, 0.
    // When front and back are the same slice, the walk visits all the others once.
    for (int i = (back + step + n) % n; i != front; i = (i + step + n) % n) steps.push_back({keys[i], position, pass});
  };
  if (front == back) {
    const tag_PIE_SLICE_STRUCT& slice = m_pModel->m_slices.at(m_nFrontKey);
    // The slice covers both 90° and 270°, so all the others share the side it leaves open.
    // Starting at 30° with a sweep of 300° it leaves 330° to 30°, the right side; starting between
    // 90° and 270° it runs over the right and leaves the left open.
    const bool right = slice.m_fVisualStart <= 90.0f || slice.m_fVisualStart > 270.0f;
    // The slice is painted twice, its back part before its neighbours and its front part after
    // them, since no single place in the order would suit both.
    steps.push_back({m_nBackKey, Position::Back, 1});
    walk(right ? 1 : -1, right ? Position::Right : Position::Left, 0);
    steps.push_back({m_nFrontKey, Position::Front, 2});
    return steps;
  }
  steps.push_back({m_nBackKey, Position::Back, 0});
  walk(-1, Position::Left, 0);
  walk(1, Position::Right, 0);
  steps.push_back({m_nFrontKey, Position::Front, 0});
  return steps;
}

std::vector<C3DPIE::Piece> C3DPIE::SlicePieces(const tag_PIE_SLICE_STRUCT& slice, Position position, int pass) const {
  using K = PieceKind;
  const float F = slice.m_fVisualStart;
  // The end is not wrapped and may exceed 360. The cases below rely on this: 540 means 180° after
  // the turn and 450 means the front.
  const float G = F + slice.m_fVisualSweep;
  // Without depth there is neither wall nor radial face to see.
  const bool walls = m_geometry.depth >= 0.5f;
  std::vector<Piece> pieces;
  // A slice in two passes gets its bottom face in the first and its top face in the second, so
  // each is painted once.
  if (pass != 2) pieces.push_back({K::Bottom});
  if (walls && pass != 0) {
    // A slice over both the front and the back: its back half (the walls beyond 180° and
    // the radial face farther back) before the slices beside it, its front half after.
    const bool startBehind = std::sin(F * kDegree) < std::sin(G * kDegree);
    if (pass == 2) pieces.push_back({startBehind ? K::EndFace : K::StartFace});
    // Cuts the outer wall at multiples of 180°; odd halves are the back, even ones the front. An
    // arc from 200 to 500 gives 200 to 360 for pass 1 and 360 to 500 for pass 2, the latter stored
    // as 0 to 140.
    for (float from = F; from < G;) {
      const float to = std::min(G, (std::floor(from / 180.0f) + 1) * 180.0f);
      const bool back = std::fmod(std::floor(from / 180.0f), 2.0f) == 1.0f;
      if (back == (pass == 1)) pieces.push_back({K::Wall, static_cast<float>(Normalize(from)), static_cast<float>(Normalize(from)) + (to - from)});
      from = to;
    }
    if (pass == 1) pieces.push_back({startBehind ? K::StartFace : K::EndFace});
  } else if (walls) {
    const auto wall = [](float a, float b) { return Piece{K::Wall, a, b}; };
    const Piece start{K::StartFace};
    const Piece end{K::EndFace};
    const bool crosses180 = F < 180 && G > 180;
    const bool crosses360 = F < 360 && G > 360;
    if (!crosses180 && !crosses360) {
      // The whole arc lies in one half, so the position alone decides. Clockwise on the right the
      // start face is the farther one, on the left the end face is. A back slice has its wall
      // behind its radial faces, a front slice has it before them.
      switch (position) {
        case Position::Right: pieces.insert(pieces.end(), {start, wall(F, G), end}); break;
        case Position::Left: pieces.insert(pieces.end(), {end, wall(F, G), start}); break;
        case Position::Back: pieces.insert(pieces.end(), {wall(F, G), end, start}); break;
        case Position::Front: pieces.insert(pieces.end(), {end, start, wall(F, G)}); break;
      }
    } else if (F >= 180 && G <= 540) {
      if (position == Position::Back) {
        pieces.insert(pieces.end(), {wall(F, 360), end, wall(0, G - 360), start});
      } else {
        pieces.insert(pieces.end(), {start, wall(F, 360), end, wall(0, G - 360)});
      }
    } else if (F < 180 && G <= 360) {
      if (position == Position::Back) {
        pieces.insert(pieces.end(), {wall(180, G), start, wall(F, 180), end});
      } else {
        pieces.insert(pieces.end(), {end, wall(180, G), start, wall(F, 180)});
      }
    } else if (F < 180) {
      pieces.insert(pieces.end(), {wall(180, 360), wall(F, 180), wall(0, G - 360), start, end});
    } else {
      // The arc contains the whole front half, for example 300 to 600: the back pieces 300 to 360
      // and 180 to 240 come before the front wall, which covers them.
      pieces.insert(pieces.end(), {start, end, wall(F, 360), wall(180, G - 360), wall(0, 180)});
    }
  }
  if (pass != 1) pieces.push_back({K::Top});
  return pieces;
}

PointF C3DPIE::PullOffset(const tag_PIE_SLICE_STRUCT& slice) const {
  if (slice.m_nPullOutDistance == 0) return PointF(0, 0);
  // The slice moves along its middle direction by the same number of pixels whichever way it
  // points. A distance of 30 at 90° gives (0, 30), which is down the screen and towards the
  // viewer.
  const double middle = (slice.m_fVisualStart + slice.m_fVisualSweep / 2) * kDegree;
  return PointF(static_cast<REAL>(std::cos(middle) * slice.m_nPullOutDistance),
                static_cast<REAL>(std::sin(middle) * slice.m_nPullOutDistance));
}

// Drawing and picking both take their outlines from here, so a change of shape affects the two
// alike. It reads the geometry stored by the last Draw.
void C3DPIE::BuildPiecePath(const tag_PIE_SLICE_STRUCT& slice, const Piece& piece, GraphicsPath& path) const {
  const PointF offset = PullOffset(slice);
  const RectF top = Moved(m_geometry.top, offset);
  const RectF bottom = Moved(m_geometry.bottom, offset);
  const float F = slice.m_fVisualStart;
  const float sweep = slice.m_fVisualSweep;
  switch (piece.kind) {
    case PieceKind::Bottom:
    case PieceKind::Top: {
      const RectF& face = piece.kind == PieceKind::Top ? top : bottom;
      // A pie shape of a full turn would still carry its two radii and show a seam, so a plain
      // ellipse is used.
      if (sweep >= kFullTurn) {
        path.AddEllipse(face);
      } else {
        path.AddPie(face, F, sweep);
      }
      break;
    }
    case PieceKind::StartFace:
    case PieceKind::EndFace: {
      const double angle = piece.kind == PieceKind::StartFace ? F : F + sweep;
      // The corners run round the face: centre and rim on top, then rim and centre below. RimPoint
      // follows the GDI+ arc convention, so the edge meets the ends of the wall's arcs.
      const PointF quad[4] = {Centre(top), RimPoint(top, angle), RimPoint(bottom, angle), Centre(bottom)};
      path.AddPolygon(quad, 4);
      break;
    }
    case PieceKind::Wall:
      path.StartFigure();
      path.AddArc(top, piece.from, piece.to - piece.from);
      // Runs the lower arc backwards with a negative sweep, so that GDI+ joins the near ends of
      // the arcs. For 30 to 120 the sweeps are 90 and -90; both running forwards would cross the
      // outline over itself.
      path.AddArc(bottom, piece.to, piece.from - piece.to);
      path.CloseFigure();
      break;
  }
}

// ---------------------------------------------------------------- drawing

void C3DPIE::Draw(CDC* dc, const CRect& rect) {
  // Set first because Layout works from the full rectangle. The steps after it also depend on
  // their order: the angles need the geometry, and the front and back slices need the angles.
  m_rcFull = rect;
  m_firstError = Ok;
  CRect pie;
  Layout(pie);
  m_geometry = ComputeGeometry(pie);
  if (m_pModel != nullptr) {
    ComputeSliceAngles(m_geometry);
    FindFrontAndBack();
  }
  // A null device context still leaves the geometry and angles up to date, so HitTest works
  // without anything having been painted.
  if (dc == nullptr) return;
  Graphics graphics(dc->GetSafeHdc());
  graphics.SetSmoothingMode(SmoothingModeHighQuality);
  if (m_bBackground) DrawBackground(graphics);
  if (m_pModel != nullptr && m_geometry.valid) {
    DrawSlices(graphics);
    DrawLabels(graphics);
  }
  if (m_bLegend) DrawLegend(graphics);
  if (m_bToolFrame) DrawToolFrame(graphics);
  if (m_firstError == Ok) m_firstError = graphics.GetLastStatus();
}

void C3DPIE::DrawBackground(Graphics& graphics) {
  const CRect& r = m_rcFull;
  const SolidBrush fill{Color(Opaque(m_crBackFill))};
  graphics.FillRectangle(&fill, ToRectF(r));
  // The panel is never narrower than 300 or lower than 150.
  const RectF panel(static_cast<REAL>(r.left), static_cast<REAL>(r.top),
                    static_cast<REAL>(std::max<LONG>(r.right, 300) - r.left),
                    static_cast<REAL>(std::max<LONG>(r.bottom, 150) - r.top));
  GraphicsPath path;
  MakeRoundRectPath(path, 30, panel);
  const LinearGradientBrush gradient(panel, Color(m_crBackLight), Color(m_crBackDark),
                                     LinearGradientModeForwardDiagonal);
  graphics.FillPath(&gradient, &path);
  if (m_strTitle.empty()) return;
  // The title is a twentieth of the height, at least 10 pixels: 400 gives 20, and 200 or less
  // gives 10.
  const float size = std::max(static_cast<float>(r.Height()) / 20.0f, 10.0f);
  const Gdiplus::Font font(m_strTitleFace.c_str(), size, m_nTitleStyle, UnitPixel);
  const SizeF extent = MeasureStringPathBounds(font, nullptr, m_strTitle);
  const int x = r.left + static_cast<int>((static_cast<float>(r.Width()) - extent.Width) / 2);
  const int y = r.top + 10;
  // The halo's rectangle: the title with room for the glow round it.
  const CRect halo(x - 10, y - 5, x + static_cast<int>(extent.Width) + 20, y + static_cast<int>(size * 1.4f) + 10);
  const SolidBrush ink{Color(m_crTitle)};
  DrawGlowTextOnGraphics(graphics, x, y, halo, m_strTitle, m_strTitleFace, m_nTitleStyle, size, ink, 3.0f);
}

void C3DPIE::DrawSlices(Graphics& graphics) {
  for (const Step& step : PaintSteps()) {
    const tag_PIE_SLICE_STRUCT& slice = m_pModel->m_slices.at(step.key);
    const PointF offset = PullOffset(slice);
    const Pen outline(Color(slice.m_crBase), 0.8f);
    // The slice's own alpha applies to the radial faces only; the top, bottom and wall gradients
    // use their colours as stored.
    const SolidBrush radial{Color(WithAlpha(slice.m_crLight, slice.m_nAlpha))};
    const SolidBrush highlight{Color(WithAlpha(m_crHighlight, 0x64))};
    const Pen highlightPen(Color(m_crHighlight), 1.0f);
    for (const Piece& piece : SlicePieces(slice, step.position, step.pass)) {
      GraphicsPath path;
      BuildPiecePath(slice, piece, path);
      switch (piece.kind) {
        case PieceKind::Bottom:
        case PieceKind::Top: {
          const RectF face = Moved(piece.kind == PieceKind::Top ? m_geometry.top : m_geometry.bottom, offset);
          // The gradient spans the whole face, not the slice's outline, so slices that are not
          // pulled out have the same shading position at the same height.
          const LinearGradientBrush brush(face, Color(slice.m_crDark), Color(slice.m_crLight),
                                          LinearGradientModeVertical);
          graphics.FillPath(&brush, &path);
          break;
        }
        case PieceKind::Wall: {
          RectF band;
          path.GetBounds(&band);
          // A gradient brush cannot be made from a rectangle without height, which a very short or
          // flat piece of wall could give.
          band.Height = std::max(band.Height, 1.0f);
          const LinearGradientBrush brush(band, Color(slice.m_crLight), Color(slice.m_crDark),
                                          LinearGradientModeVertical);
          graphics.FillPath(&brush, &path);
          break;
        }
        default: graphics.FillPath(&radial, &path); break;
      }
      graphics.DrawPath(&outline, &path);
      // The highlight follows each piece at once, so pieces and slices painted later still cover
      // it where they are nearer.
      if (slice.m_bSelected) {
        graphics.FillPath(&highlight, &path);
        graphics.DrawPath(&highlightPen, &path);
      }
    }
  }
}

void C3DPIE::DrawLabels(Graphics& graphics) {
  const RectF& pie = m_geometry.pie;
  if (m_bPercentLabels) {
    // A pie 250 high gives a size of 10, and 300 already reaches the cap of 11. Anything that
    // comes out below 8 is set to 7, so the size jumps there.
    float size = std::min(pie.Height / 25.0f, 11.0f);
    if (size < 8) size = 7;
    const Gdiplus::Font font = LegendFont(*m_pModel, size);
    const SolidBrush black{Color(0xFF000000)};
    for (const auto& [key, slice] : m_pModel->m_slices) {
      const RectF top = Moved(m_geometry.top, PullOffset(slice));
      // An ellipse of 80 percent about the same centre, which puts the label four fifths of the
      // way from the centre to the rim. It moves with a pulled slice.
      const RectF inner(top.X + top.Width * 0.1f, top.Y + top.Height * 0.1f, top.Width * 0.8f, top.Height * 0.8f);
      const PointF at = RimPoint(inner, slice.m_fVisualStart + slice.m_fVisualSweep / 2);
      CXStringT text;
      text.Format(u"%.2f%%", static_cast<double>(slice.m_fFraction) * 100.0);
      const SizeF extent = Measure(graphics, font, text);
      graphics.DrawString(text.c_str(), static_cast<INT>(text.size()), &font,
                          PointF(at.X - extent.Width / 2, at.Y - extent.Height / 2), &black);
    }
  }
  if (m_bNameLabels) {
    const Gdiplus::Font font = LegendFont(*m_pModel, kLegendTextSize);
    const SolidBrush ink{Color(m_pModel->m_crText)};
    // The names stand on an ellipse widened by this many pixels on each side: 37 for a pie 300
    // wide, less as the pie grows.
    const float grow = 40.0f - pie.Width / 100.0f;
    for (const auto& [key, slice] : m_pModel->m_slices) {
      const RectF top = Moved(m_geometry.top, PullOffset(slice));
      const RectF outer(top.X - grow, top.Y - grow, top.Width + 2 * grow, top.Height + 2 * grow);
      const PointF at = RimPoint(outer, slice.m_fVisualStart + slice.m_fVisualSweep / 2);
      const SizeF extent = Measure(graphics, font, slice.m_strName);
      graphics.DrawString(slice.m_strName.c_str(), static_cast<INT>(slice.m_strName.size()), &font,
                          PointF(at.X - extent.Width / 2, at.Y), &ink);
    }
  }
}

void C3DPIE::DrawLegend(Graphics& graphics) {
  if (m_pModel == nullptr || !IsLegendSet()) return;
  const C3DPieModel& model = *m_pModel;
  const CSize legend = GetLegendSize();
  const float left = static_cast<float>(m_rcLegend.left);
  const Gdiplus::Font font = LegendFont(model, kLegendTextSize);
  const SolidBrush ink{Color(model.m_crText)};
  const Pen selection(Color(kLegendSelection), 1.0f);
  // Each column starts 10 pixels after the widest text of the one before. With left 100, widest
  // name 60 and widest value 50, the names start at 140, the values at 210 and the extra texts at
  // 270.
  const float valueX = left + 50 + model.m_fMaxNameWidth;
  const float extraX = valueX + model.m_fMaxValueWidth + 10;
  float y = static_cast<float>(m_rcLegend.top) + 10;
  for (const auto& [key, slice] : model.m_slices) {
    const SolidBrush box{Color(slice.m_crBase)};
    graphics.FillRectangle(&box, left + 10, y + 2, 20, 10);
    CXStringT value;
    value.Format(u"%.2f", slice.m_dValue);
    graphics.DrawString(slice.m_strName.c_str(), static_cast<INT>(slice.m_strName.size()), &font, PointF(left + 40, y),
                        &ink);
    graphics.DrawString(value.c_str(), static_cast<INT>(value.size()), &font, PointF(valueX, y), &ink);
    graphics.DrawString(slice.m_strExtra.c_str(), static_cast<INT>(slice.m_strExtra.size()), &font, PointF(extraX, y),
                        &ink);
    if (slice.m_bSelected) {
      // The frame ends 5 pixels beyond the widest extra text. With a name height of 14 it runs
      // from y - 3 to y + 18, one pixel short of the next row at y + 19, so changes to the row
      // spacing must be matched here.
      graphics.DrawRectangle(&selection, left + 8, y - 3,
                             model.m_fMaxNameWidth + 40 + model.m_fMaxValueWidth + 10 + model.m_fMaxExtraWidth + 7,
                             slice.m_fNameHeight + 7);
    }
    y += slice.m_fNameHeight + 5;
  }
  if (legend.cx <= 8 || legend.cy <= 0) return;
  GraphicsPath frame;
  MakeRoundRectPath(frame, 8, RectF(left + 4, static_cast<float>(m_rcLegend.top) + 4,
                                    static_cast<float>(legend.cx - 8), static_cast<float>(legend.cy)));
  const SmoothingMode smoothing = graphics.GetSmoothingMode();
  // Smoothing is off for the frame so that its one-pixel lines stay sharp; the earlier mode is
  // restored for what Draw paints next.
  graphics.SetSmoothingMode(SmoothingModeNone);
  const Pen grey(Color(kFrameGrey), 1.0f);
  graphics.DrawPath(&grey, &frame);
  graphics.SetSmoothingMode(smoothing);
}

void C3DPIE::DrawToolFrame(Graphics& graphics) {
  const CRect tool = GetToolRect();
  if (tool.IsRectEmpty()) return;
  GraphicsPath frame;
  MakeRoundRectPath(frame, 8, ToRectF(tool));
  const Pen grey(Color(kFrameGrey), 1.0f);
  // The mode is not put back, which is fine only as long as Draw paints nothing after this frame.
  graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  graphics.DrawPath(&grey, &frame);
}

tag_PIE_SLICE_STRUCT* C3DPIE::HitTest(CPoint point) {
  if (m_pModel == nullptr || !m_geometry.valid) return nullptr;
  const std::vector<Step> steps = PaintSteps();
  if (steps.empty()) return nullptr;
  // The reverse of the painting order within each side: the front, the left side from the
  // front back, the right side likewise, the back last.
  std::vector<Step> order{steps.back()};
  std::vector<Step> left, right;
  // Leaves out the first and last steps, which are the back and the front. PaintSteps returns
  // either nothing or at least these two, even for a single slice, which then appears once for
  // each pass.
  for (size_t i = 1; i + 1 < steps.size(); ++i) (steps[i].position == Position::Left ? left : right).push_back(steps[i]);
  order.insert(order.end(), left.rbegin(), left.rend());
  order.insert(order.end(), right.rbegin(), right.rend());
  order.push_back(steps.front());
  for (const Step& step : order) {
    tag_PIE_SLICE_STRUCT& slice = m_pModel->m_slices.at(step.key);
    // The order of the pieces does not matter within a step, since a hit on any of them returns
    // the same slice.
    for (const Piece& piece : SlicePieces(slice, step.position, step.pass)) {
      GraphicsPath path;
      BuildPiecePath(slice, piece, path);
      // The pointer leads into the data set's map, so it holds until that slice is removed or the
      // data set is cleared.
      if (path.IsVisible(static_cast<REAL>(point.x), static_cast<REAL>(point.y))) return &slice;
    }
  }
  return nullptr;
}
