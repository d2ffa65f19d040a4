/*
 * Draws GDI+ shapes, text, images and clips with QPainter, either on a device context's surface or
 * on an image's own pixels. A shape call builds a GraphicsPath, which Stroke or Fill turns into a
 * QPainterPath and paints through a PlusPainter that lives for that one call. PlusPainter applies
 * offset, clip, transform and render hints to the painter and takes them back at its end, so the
 * lasting settings live in Graphics. Drawing, measuring and outlining text share Layout and
 * therefore break lines alike. Clips are combined as Regions but kept as paths in device
 * coordinates. Failures come back as a Status, which paths and graphics also remember until
 * GetLastStatus reads it.
 */
#include "platform/qt/gdi/GdiPlus.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/FontMetrics.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/detail/GdiState.h"

namespace Gdiplus {
namespace {

// QColor takes alpha last, while a GDI+ colour value holds it in the top byte.
QColor ToQColor(const Color& c) { return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA()); }

// The point of an ellipse in the direction of `degrees` (GDI+ measures arc angles as
// directions from the centre, not as the ellipse's parameter).
double ParameterOf(double degrees, double a, double b) {
  // For a = 2, b = 1 and 45° the result is about 63.4°: the point 2·cos, 1·sin of that parameter
  // is 0.894, 0.894, which does lie in the 45° direction. A circle gets its angle back unchanged.
  // The answer stays within one turn around zero, so ArcBeziers has to restore the extent of the
  // sweep.
  const double radians = degrees * std::numbers::pi / 180.0;
  return std::atan2(a * std::sin(radians), b * std::cos(radians));
}

// The Bézier points (start first) of an elliptical arc, in pieces of at most 90°.
std::vector<PointF> ArcBeziers(const RectF& rect, REAL startAngle, REAL sweepAngle) {
  const double a = rect.Width / 2.0;
  const double b = rect.Height / 2.0;
  const double cx = rect.X + a;
  const double cy = rect.Y + b;
  // A sweep of more than a full turn draws one full turn and no overlap.
  const double sweep = std::clamp<double>(sweepAngle, -360.0, 360.0);
  double t0 = ParameterOf(startAngle, a, b);
  double t1;
  if (std::abs(sweep) >= 360.0) {
    // Start and end of a full turn are the same direction, so ParameterOf would give a sweep of
    // nothing; the end is set one turn away instead.
    t1 = t0 + (sweep > 0 ? 2 : -2) * std::numbers::pi;
  } else {
    // The end may come out on the wrong side of the start. On a circle, start 170° and sweep 40°
    // give 170° and -150°; the loop below adds a turn and makes it 210°, 40° further on.
    t1 = ParameterOf(startAngle + sweep, a, b);
    // Keep the direction and extent of the sweep.
    if (sweep > 0) {
      while (t1 <= t0) t1 += 2 * std::numbers::pi;
      if (t1 - t0 > 2 * std::numbers::pi) t1 -= 2 * std::numbers::pi;
    } else if (sweep < 0) {
      while (t1 >= t0) t1 -= 2 * std::numbers::pi;
      if (t0 - t1 > 2 * std::numbers::pi) t1 += 2 * std::numbers::pi;
    } else {
      // A zero sweep gives one piece of length zero: four equal points, still a count that
      // AddBeziers takes.
      t1 = t0;
    }
  }
  const double total = t1 - t0;
  // The small subtraction keeps rounding noise from adding a piece: a full turn is 4 pieces and
  // not 5, while 100° gives 1.11 and so 2 pieces of 50°.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(total) / (std::numbers::pi / 2) - 1e-6)));
  const double step = total / pieces;
  // Length of the control arms relative to the radii, the usual cubic approximation of an arc:
  // about 0.5523 for 90°. It takes the sign of the step, so backward arcs get their arms turned
  // round as well.
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  const auto at = [&](double t) { return PointF(static_cast<REAL>(cx + a * std::cos(t)), static_cast<REAL>(cy + b * std::sin(t))); };
  // The result has 1 + 3 × pieces points, 13 for a full turn, which is the layout AddBeziers
  // checks for.
  std::vector<PointF> points{at(t0)};
  for (int i = 0; i < pieces; ++i) {
    const double s = t0 + i * step;
    const double e = s + step;
    const PointF p0 = at(s);
    const PointF p3 = at(e);
    // The arms follow the ellipse's tangent, (-a·sin, b·cos), forward from the start of the piece
    // and backward from its end, so neighbouring pieces meet without a corner.
    points.emplace_back(static_cast<REAL>(p0.X - k * a * std::sin(s)), static_cast<REAL>(p0.Y + k * b * std::cos(s)));
    points.emplace_back(static_cast<REAL>(p3.X + k * a * std::sin(e)), static_cast<REAL>(p3.Y - k * b * std::cos(e)));
    points.push_back(p3);
  }
  return points;
}

// Every use of a path's geometry by Qt passes through here: painting, clipping, bounds, hit tests
// and regions. The fill rule goes along, since it decides what counts as inside where edges cross.
QPainterPath ToQPath(const GraphicsPath& path) {
  QPainterPath out;
  out.setFillRule(path.GetFillMode() == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
  const auto& points = path.Points();
  const auto& types = path.Types();
  for (size_t i = 0; i < points.size(); ++i) {
    const BYTE kind = types[i] & PathPointTypePathTypeMask;
    const QPointF p(points[i].X, points[i].Y);
    if (kind == PathPointTypeStart) {
      out.moveTo(p);
    } else if (kind == PathPointTypeBezier && i + 2 < points.size()) {
      // A curve is stored as three consecutive Bézier points, two control points and the end; its
      // start is the point already reached. The index skips the two points read ahead.
      out.cubicTo(p, QPointF(points[i + 1].X, points[i + 1].Y), QPointF(points[i + 2].X, points[i + 2].Y));
      i += 2;
    } else {
      // Also takes a Bézier point that lacks its two followers, so nothing is read past the end of
      // the arrays.
      out.lineTo(p);
    }
    // After a curve the index stands on its last point, which is the one CloseFigure marks.
    if ((types[i] & PathPointTypeCloseSubpath) != 0) out.closeSubpath();
  }
  return out;
}

// GDI+ and Qt both multiply row vectors and list the elements in the same order, so they are
// handed over without transposing.
QTransform WorldOf(const Matrix& m) {
  REAL e[6];
  m.GetElements(e);
  return QTransform(e[0], e[1], e[2], e[3], e[4], e[5]);
}

// Rounds outwards so that the whole shape stays inside: 1.2 to 3.1 becomes 1 to 4.
CRect OuterRect(const QRectF& r) {
  return CRect(static_cast<int>(std::floor(r.left())), static_cast<int>(std::floor(r.top())),
               static_cast<int>(std::ceil(r.right())), static_cast<int>(std::ceil(r.bottom())));
}

}  // namespace

// ---------------------------------------------------------------- GraphicsPath

Status GraphicsPath::Fail(Status status) const {
  // Ok is not stored, so a later success does not wipe out an earlier failure that nobody has read
  // yet.
  if (status != Ok) m_lastStatus = status;
  return status;
}

// Reading clears the status: a second call in a row answers Ok.
Status GraphicsPath::GetLastStatus() const { return std::exchange(m_lastStatus, Ok); }

void GraphicsPath::Join(const PointF& p) {
  if (m_newFigure) {
    m_points.push_back(p);
    m_types.push_back(PathPointTypeStart);
    m_newFigure = false;
  } else if (!(m_points.back() == p)) {
    m_points.push_back(p);
    m_types.push_back(PathPointTypeLine);
  }
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) {
  const PointF points[] = {PointF(x1, y1), PointF(x2, y2)};
  return AddLines(points, 2);
}

Status GraphicsPath::AddLines(const PointF* points, INT count) {
  if (points == nullptr || count < 2) return Fail(InvalidParameter);
  // Join enters the first point, so the loop starts with the second. Later points are kept even
  // when equal to the one before.
  Join(points[0]);
  for (INT i = 1; i < count; ++i) {
    m_points.push_back(points[i]);
    m_types.push_back(PathPointTypeLine);
  }
  return Ok;
}

// The arc continues the open figure: Join draws a line from the figure's last point to the start
// of the arc. AddPie gets its first radius this way.
Status GraphicsPath::AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle) {
  if (rect.Width <= 0 || rect.Height <= 0) return Fail(InvalidParameter);
  const std::vector<PointF> points = ArcBeziers(rect, startAngle, sweepAngle);
  return AddBeziers(points.data(), static_cast<INT>(points.size()));
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4) {
  const PointF points[] = {p1, p2, p3, p4};
  return AddBeziers(points, 4);
}

Status GraphicsPath::AddBeziers(const PointF* points, INT count) {
  // n joined curves take 3n + 1 points (4, 7, 10 ...), as each curve starts where the one before
  // ended.
  if (points == nullptr || count < 4 || (count - 1) % 3 != 0) return Fail(InvalidParameter);
  Join(points[0]);
  for (INT i = 1; i < count; ++i) {
    m_points.push_back(points[i]);
    m_types.push_back(PathPointTypeBezier);
  }
  return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& rect) {
  // Empty and negative sizes are refused here, and the Graphics rectangle calls hand that on as
  // InvalidParameter.
  if (rect.Width <= 0 || rect.Height <= 0) return Fail(InvalidParameter);
  const PointF corners[] = {PointF(rect.GetLeft(), rect.GetTop()), PointF(rect.GetRight(), rect.GetTop()),
                            PointF(rect.GetRight(), rect.GetBottom()), PointF(rect.GetLeft(), rect.GetBottom())};
  return AddPolygon(corners, 4);
}

Status GraphicsPath::AddEllipse(const RectF& rect) {
  if (rect.Width <= 0 || rect.Height <= 0) return Fail(InvalidParameter);
  // Without this, Join would draw a line from the open figure's last point to the ellipse.
  StartFigure();
  const std::vector<PointF> points = ArcBeziers(rect, 0, 360);
  AddBeziers(points.data(), static_cast<INT>(points.size()));
  return CloseFigure();
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count) {
  if (points == nullptr || count < 3) return Fail(InvalidParameter);
  StartFigure();
  // Writes the start point itself instead of calling Join, as a polygon is a figure of its own.
  m_points.push_back(points[0]);
  m_types.push_back(PathPointTypeStart);
  for (INT i = 1; i < count; ++i) {
    m_points.push_back(points[i]);
    m_types.push_back(PathPointTypeLine);
  }
  // CloseFigure marks the last point only while a figure is open, so the flag must be cleared
  // first.
  m_newFigure = false;
  return CloseFigure();
}

// Stores nothing yet; the next segment opens the figure. The previous figure stays open, without a
// closing line.
Status GraphicsPath::StartFigure() {
  m_newFigure = true;
  return Ok;
}

Status GraphicsPath::CloseFigure() {
  // Closing is a flag on the figure's last point, not another point. With no open figure, as on a
  // second call in a row, nothing is marked.
  if (!m_types.empty() && !m_newFigure) m_types.back() |= PathPointTypeCloseSubpath;
  m_newFigure = true;
  return Ok;
}

Status GraphicsPath::Reset() {
  m_points.clear();
  m_types.clear();
  m_newFigure = true;
  // The fill mode goes back to alternate too, so a caller who needs winding has to set it again.
  m_fillMode = FillModeAlternate;
  return Ok;
}

Status GraphicsPath::GetPathPoints(PointF* points, INT count) const {
  // The count is the room in the caller's array. Nothing is copied when it is too small, and
  // entries beyond the path's points are left alone.
  if (points == nullptr || count < GetPointCount()) return Fail(InvalidParameter);
  std::copy(m_points.begin(), m_points.end(), points);
  return Ok;
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const {
  if (types == nullptr || count < GetPointCount()) return Fail(InvalidParameter);
  std::copy(m_types.begin(), m_types.end(), types);
  return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* point) const {
  if (point == nullptr || m_points.empty()) return Fail(InvalidParameter);
  *point = m_points.back();
  return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds) const {
  if (bounds == nullptr) return Fail(InvalidParameter);
  // The box of the curves themselves, not of their control points, and without any pen width.
  const QRectF r = ToQPath(*this).boundingRect();
  *bounds = RectF(static_cast<REAL>(r.x()), static_cast<REAL>(r.y()), static_cast<REAL>(r.width()),
                  static_cast<REAL>(r.height()));
  return Ok;
}

Status GraphicsPath::SetFillMode(FillMode mode) {
  if (mode != FillModeAlternate && mode != FillModeWinding) return Fail(InvalidParameter);
  m_fillMode = mode;
  return Ok;
}

// ---------------------------------------------------------------- brushes and pens

Status SolidBrush::GetColor(Color* color) const {
  if (color == nullptr) return InvalidParameter;
  *color = m_color;
  return Ok;
}

Status SolidBrush::SetColor(const Color& color) {
  m_color = color;
  return Ok;
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& start, const Color& end,
                                         LinearGradientMode mode)
    : m_stops{{0.0f, start}, {1.0f, end}} {
  // The rectangle only supplies the two ends of the colour axis and is not kept. For 0, 0, 100 ×
  // 50 the forward diagonal runs from 0,0 to 100,50 and the backward one from 100,0 to 0,50.
  switch (mode) {
    case LinearGradientModeVertical:
      m_from = PointF(rect.GetLeft(), rect.GetTop());
      m_to = PointF(rect.GetLeft(), rect.GetBottom());
      break;
    case LinearGradientModeForwardDiagonal:
      m_from = PointF(rect.GetLeft(), rect.GetTop());
      m_to = PointF(rect.GetRight(), rect.GetBottom());
      break;
    case LinearGradientModeBackwardDiagonal:
      m_from = PointF(rect.GetRight(), rect.GetTop());
      m_to = PointF(rect.GetLeft(), rect.GetBottom());
      break;
    // Horizontal, and also the answer to a mode outside the enum, so the axis is set in every
    // case.
    default:
      m_from = PointF(rect.GetLeft(), rect.GetTop());
      m_to = PointF(rect.GetRight(), rect.GetTop());
      break;
  }
}

LinearGradientBrush::LinearGradientBrush(const PointF& from, const PointF& to, const Color& start, const Color& end)
    : m_from(from), m_to(to), m_stops{{0.0f, start}, {1.0f, end}} {}

Status LinearGradientBrush::SetInterpolationColors(const Color* colors, const REAL* positions, INT count) {
  // The stops must cover the whole axis, from exactly 0 to exactly 1. At least two are needed;
  // ToQBrush relies on there being a first and a last one.
  if (colors == nullptr || positions == nullptr || count < 2 || positions[0] != 0.0f || positions[count - 1] != 1.0f) {
    return InvalidParameter;
  }
  // Collected apart, so that a bad position further on leaves the brush with its old colours.
  std::vector<std::pair<REAL, Color>> stops;
  for (INT i = 0; i < count; ++i) {
    if (positions[i] < 0.0f || positions[i] > 1.0f || (i > 0 && positions[i] < positions[i - 1])) return InvalidParameter;
    stops.emplace_back(positions[i], colors[i]);
  }
  m_stops = std::move(stops);
  return Ok;
}

Status LinearGradientBrush::SetWrapMode(WrapMode mode) {
  if (mode < WrapModeTile || mode > WrapModeClamp) return InvalidParameter;
  m_wrap = mode;
  return Ok;
}

Status Pen::SetColor(const Color& color) {
  m_color = color;
  return Ok;
}

Status Pen::GetColor(Color* color) const {
  if (color == nullptr) return InvalidParameter;
  *color = m_color;
  return Ok;
}

Status Pen::SetWidth(REAL width) {
  if (width < 0) return InvalidParameter;
  m_width = width;
  return Ok;
}

Status Pen::SetDashStyle(DashStyle style) {
  // DashStyleCustom passes without a pattern; ToQPen draws a solid line as long as none is set.
  if (style < DashStyleSolid || style > DashStyleCustom) return InvalidParameter;
  m_dash = style;
  return Ok;
}

Status Pen::SetLineJoin(LineJoin join) {
  if (join < LineJoinMiter || join > LineJoinRound) return InvalidParameter;
  m_join = join;
  return Ok;
}

Status Pen::SetDashPattern(const REAL* pattern, INT count) {
  // The entries are pairs of dash and gap, so the count must be even; Qt's dash patterns have the
  // same rule.
  if (pattern == nullptr || count <= 0 || count % 2 != 0) return InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    if (pattern[i] <= 0) return InvalidParameter;
  }
  // Reached only when every entry is positive, so a refused pattern changes nothing. A pattern
  // also switches the style to custom, or it would not be used.
  m_pattern.assign(pattern, pattern + count);
  m_dash = DashStyleCustom;
  return Ok;
}

// ---------------------------------------------------------------- Graphics

namespace {

QPen ToQPen(const Pen& pen, Color color) {
  // Width 0 is allowed and gives Qt's cosmetic pen, one pixel wide under any transform.
  QPen out(ToQColor(color), pen.GetWidth());
  // Qt's default cap is square, which would lengthen each line by half the pen width at both ends
  // and eat into the gaps of dashed lines.
  out.setCapStyle(Qt::FlatCap);
  out.setJoinStyle(pen.GetLineJoin() == LineJoinRound   ? Qt::RoundJoin
                   : pen.GetLineJoin() == LineJoinBevel ? Qt::BevelJoin
                                                        : Qt::MiterJoin);
  // Dash lengths count in pen widths in Qt as in GDI+: a pen 2 wide with DashStyleDash draws 6 and
  // skips 2. A solid style falls to the default and keeps QPen's unbroken line.
  switch (pen.GetDashStyle()) {
    case DashStyleDash: out.setDashPattern({3, 1}); break;
    case DashStyleDot: out.setDashPattern({1, 1}); break;
    case DashStyleDashDot: out.setDashPattern({3, 1, 1, 1}); break;
    case DashStyleDashDotDot: out.setDashPattern({3, 1, 1, 1, 1, 1}); break;
    case DashStyleCustom: {
      QList<qreal> pattern;
      for (REAL v : pen.DashPattern()) pattern << v;
      if (!pattern.isEmpty()) out.setDashPattern(pattern);
      break;
    }
    default: break;
  }
  return out;
}

// Builds the Qt brush and reports the colours for the draw record: the same colour twice for a
// solid brush, the first and last stop for a gradient. Both pointers must be valid.
QBrush ToQBrush(const Brush& brush, Color* first, Color* last) {
  if (brush.GetType() == BrushTypeSolidColor) {
    Color color;
    static_cast<const SolidBrush&>(brush).GetColor(&color);
    *first = *last = color;
    return QBrush(ToQColor(color));
  }
  // Whatever is not solid is taken for a linear gradient without a check, so a further brush type
  // needs its own branch before this cast.
  const auto& gradient = static_cast<const LinearGradientBrush&>(brush);
  QLinearGradient linear(QPointF(gradient.From().X, gradient.From().Y), QPointF(gradient.To().X, gradient.To().Y));
  for (const auto& [position, color] : gradient.Stops()) linear.setColorAt(position, ToQColor(color));
  // The spread rules the colour beyond the ends of the axis: clamp holds the end colours, tile
  // starts again, the flipping modes run back and forth.
  switch (gradient.GetWrapMode()) {
    case WrapModeClamp: linear.setSpread(QGradient::PadSpread); break;
    case WrapModeTile: linear.setSpread(QGradient::RepeatSpread); break;
    default: linear.setSpread(QGradient::ReflectSpread); break;
  }
  *first = gradient.Stops().front().second;
  *last = gradient.Stops().back().second;
  return QBrush(linear);
}

// A painter on the DC's surface in GDI+ coordinates: the DC's window origin, pixel
// centres on whole coordinates, the DC's clip. Or, for a graphics on an image, a painter
// of its own on the image's pixels, with nothing recorded.
class PlusPainter {
 public:
  // An image takes precedence over the DC. An early return leaves the painter null, which makes
  // Active false and the destructor idle. The clip is expected in device coordinates, the world
  // transform applies to the drawing alone.
  PlusPainter(HDC hdc, Image* image, SmoothingMode smoothing, const QTransform& world = QTransform(),
              const GraphicsPath* clip = nullptr, bool textSmooth = true)
      : m_state(reinterpret_cast<DcState*>(hdc)), m_image(image), m_world(world) {
    QPoint offset;
    if (image != nullptr) {
      // With the state null, nothing drawn on an image is recorded or reported as touched.
      m_state = nullptr;
      if (ImagePixels(*image).isNull()) return;
      m_own.emplace(&ImagePixels(*image));
      m_painter = &*m_own;
    } else {
      // The state is just the handle cast to a pointer, so the handle must be found live before
      // anything is read through it.
      if (CDC::FromHandle(hdc) == nullptr) return;
      m_painter = m_state->Painter();
      // A live DC may have no painter. Valid stays true then, and the caller can still record the
      // call.
      if (m_painter == nullptr) return;
      offset = m_state->Offset();
    }
    // The painter of a DC is shared with its other drawing, so all changes below are undone by the
    // restore in the destructor.
    m_painter->save();
    // Qt samples aliased drawing at whole coordinates already; anti-aliased drawing treats
    // a pixel as the square right and below its coordinate, so it moves half a pixel.
    const bool smooth = smoothing == SmoothingModeAntiAlias || smoothing == SmoothingModeHighQuality;
    const qreal centre = smooth ? 0.5 : 0.0;
    m_painter->translate(offset.x() + centre, offset.y() + centre);
    // Must come before the world transform: the clip was already transformed when it was set and
    // would otherwise be moved twice. Intersecting keeps the DC's own clip in force.
    if (clip != nullptr) m_painter->setClipPath(ToQPath(*clip), Qt::IntersectClip);
    // Combined with the translation above and not put in its place: points go through the world
    // transform first and are then shifted to the DC's offset.
    m_painter->setWorldTransform(world, true);
    m_painter->setRenderHint(QPainter::Antialiasing, smooth);
    m_painter->setRenderHint(QPainter::TextAntialiasing, textSmooth);
  }
  ~PlusPainter() {
    if (m_painter == nullptr) return;
    // Runs before the members are destroyed, so an image's own painter is still alive here.
    m_painter->restore();
    if (m_state != nullptr) m_state->PainterClipChanged();  // a GDI+ clip was set on the shared painter
  }
  // The painter pointer may lead into this object's own m_own; a copy would keep pointing into the
  // original.
  PlusPainter(const PlusPainter&) = delete;
  PlusPainter& operator=(const PlusPainter&) = delete;
  // Tells an unusable target (dead handle, image without pixels) from one that merely has no
  // painter now, which is Active's question.
  bool Valid() const {
    if (m_image != nullptr) return !ImagePixels(*m_image).isNull();
    return CDC::FromHandle(reinterpret_cast<HDC>(m_state)) != nullptr;
  }
  bool Active() const { return m_painter != nullptr; }
  QPainter& Painter() { return *m_painter; }
  // The DC's state; null for a graphics on an image.
  DcState* State() { return m_state; }
  // Shows what was drawn (world bounds) when the DC is a window's.
  void Touched(const QRectF& world) {
    if (m_state == nullptr) return;
    // From world to device coordinates, then out to whole pixels with a margin for the half-pixel
    // shift and soft edges. Without transform or offset, a 10 × 10 box at 10, 10 is reported as 13
    // × 13 from 9, 9.
    const QRect device =
        m_world.mapRect(world).translated(m_state->Offset()).toAlignedRect().adjusted(-1, -1, 2, 2);
    m_state->Touched(device);
  }

 private:
  // Only declared here, as Image::Data is not defined until the image section.
  static QImage& ImagePixels(Image& image);

  DcState* m_state;
  Image* m_image;
  QTransform m_world;
  // Filled for an image only; m_painter then points to it. For a DC it stays empty and m_painter
  // is borrowed from the state.
  std::optional<QPainter> m_own;
  QPainter* m_painter = nullptr;
};

// Appends a drawing call to the DC's record list and does nothing where no list is kept. The
// bounds are those of the shape before the world transform and without pen width; the window
// origin is noted beside them.
void RecordPlus(DcState* state, const char* op, const QRectF& bounds, ARGB color, ARGB color2) {
  if (state == nullptr || state->records == nullptr) return;
  CDrawRecord record;
  record.op = op;
  record.rect = OuterRect(bounds);
  record.color = color;
  record.color2 = color2;
  record.windowOrg = CPoint(state->windowOrg.x(), state->windowOrg.y());
  state->records->push_back(std::move(record));
}

}  // namespace

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias) return m_lastStatus = InvalidParameter;
  m_smoothing = mode;
  return Ok;
}

Status Graphics::GetLastStatus() const { return std::exchange(m_lastStatus, Ok); }

// The common end of all outline calls; `op` is the name that goes into the record.
Status Graphics::Stroke(const char* op, const Pen* pen, const GraphicsPath& path) {
  if (pen == nullptr) return m_lastStatus = InvalidParameter;
  PlusPainter painter(m_hdc, m_image, m_smoothing, WorldOf(m_transform), m_clip.get());
  if (!painter.Valid()) return m_lastStatus = InvalidParameter;
  const QPainterPath qpath = ToQPath(path);
  Color color;
  pen->GetColor(&color);
  // Recorded before the painter is looked at, so a DC without one still lists the call and answers
  // Ok.
  RecordPlus(painter.State(), op, qpath.boundingRect(), color.GetValue(), color.GetValue());
  if (!painter.Active()) return Ok;
  painter.Painter().setBrush(Qt::NoBrush);
  painter.Painter().setPen(ToQPen(*pen, color));
  painter.Painter().drawPath(qpath);
  // An edge sticks out by half the pen width; growing by the full width, and by at least 1, leaves
  // room for joins. A pen 6 wide reaches 3 out and 6 are reported.
  const qreal grow = std::max<qreal>(1.0, pen->GetWidth());
  painter.Touched(qpath.boundingRect().adjusted(-grow, -grow, grow, grow));
  return Ok;
}

Status Graphics::Fill(const char* op, const Brush* brush, const GraphicsPath& path) {
  if (brush == nullptr) return m_lastStatus = InvalidParameter;
  PlusPainter painter(m_hdc, m_image, m_smoothing, WorldOf(m_transform), m_clip.get());
  if (!painter.Valid()) return m_lastStatus = InvalidParameter;
  const QPainterPath qpath = ToQPath(path);
  Color first;
  Color last;
  // Made before recording, because it also yields the two colours for the record.
  const QBrush qbrush = ToQBrush(*brush, &first, &last);
  RecordPlus(painter.State(), op, qpath.boundingRect(), first.GetValue(), last.GetValue());
  if (!painter.Active()) return Ok;
  // The painter may still hold a pen from elsewhere, which would add an outline to the filled
  // shape.
  painter.Painter().setPen(Qt::NoPen);
  painter.Painter().setBrush(qbrush);
  painter.Painter().drawPath(qpath);
  painter.Touched(qpath.boundingRect());
  return Ok;
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
  if (path == nullptr) return m_lastStatus = InvalidParameter;
  return Stroke("DrawPath", pen, *path);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
  if (path == nullptr) return m_lastStatus = InvalidParameter;
  return Fill("FillPath", brush, *path);
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  GraphicsPath path;
  path.AddLine(x1, y1, x2, y2);
  return Stroke("DrawLine", pen, path);
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& rect) {
  GraphicsPath path;
  // The failure is stored again on the graphics, as the local path that remembers it is gone on
  // return.
  if (path.AddRectangle(rect) != Ok) return m_lastStatus = InvalidParameter;
  return Stroke("DrawRectangle", pen, path);
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& rect) {
  GraphicsPath path;
  if (path.AddRectangle(rect) != Ok) return m_lastStatus = InvalidParameter;
  return Fill("FillRectangle", brush, path);
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& rect) {
  GraphicsPath path;
  if (path.AddEllipse(rect) != Ok) return m_lastStatus = InvalidParameter;
  return Stroke("DrawEllipse", pen, path);
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& rect) {
  GraphicsPath path;
  if (path.AddEllipse(rect) != Ok) return m_lastStatus = InvalidParameter;
  return Fill("FillEllipse", brush, path);
}

// ---------------------------------------------------------------- Matrix

namespace {
// a × b for row vectors: a applies first.
void MultiplyInto(REAL* out, const REAL* a, const REAL* b) {
  // Worked out in full before copying, because the output is also one of the inputs in Multiply.
  // The third column of both matrices is taken as 0, 0, 1, which is why only the last row adds b's
  // offset.
  const REAL r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                     a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                     a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  std::copy(r, r + 6, out);
}
}  // namespace

// Prepending makes the other matrix act on points before this one. With a shift by 10 in place and
// a scale of 2, the point 1 goes to 2 and then 12 when prepended, to 11 and then 22 when appended.
Status Matrix::Multiply(const Matrix* other, MatrixOrder order) {
  if (other == nullptr) return InvalidParameter;
  if (order == MatrixOrderPrepend) {
    MultiplyInto(m_m, other->m_m, m_m);
  } else {
    MultiplyInto(m_m, m_m, other->m_m);
  }
  return Ok;
}

Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order) {
  const Matrix t(1, 0, 0, 1, dx, dy);
  return Multiply(&t, order);
}

Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order) {
  const Matrix t(sx, 0, 0, sy, 0, 0);
  return Multiply(&t, order);
}

Status Matrix::Rotate(REAL angle, MatrixOrder order) {
  const double r = angle * std::numbers::pi / 180.0;
  const auto c = static_cast<REAL>(std::cos(r));
  const auto sn = static_cast<REAL>(std::sin(r));
  // A positive angle turns clockwise on a surface whose y grows downwards: 90° takes 1, 0 to 0, 1.
  const Matrix t(c, sn, -sn, c, 0, 0);
  return Multiply(&t, order);
}

Status Matrix::Invert() {
  const double det = static_cast<double>(m_m[0]) * m_m[3] - static_cast<double>(m_m[1]) * m_m[2];
  // Uses the limit of IsInvertible, so the two agree; a refused matrix is left as it was.
  if (std::abs(det) < 1e-12) return InvalidParameter;
  const REAL* m = m_m;
  // The offsets are the old ones taken back through the inverted part: scale 2 with offset 10
  // becomes scale 0.5 with offset -5. All six come from the old values, so they are stored only at
  // the end.
  const REAL r[6] = {static_cast<REAL>(m[3] / det), static_cast<REAL>(-m[1] / det),
                     static_cast<REAL>(-m[2] / det), static_cast<REAL>(m[0] / det),
                     static_cast<REAL>((m[2] * m[5] - m[3] * m[4]) / det),
                     static_cast<REAL>((m[1] * m[4] - m[0] * m[5]) / det)};
  std::copy(r, r + 6, m_m);
  return Ok;
}

Status Matrix::Reset() {
  *this = Matrix();
  return Ok;
}

Status Matrix::TransformPoints(PointF* points, INT count) const {
  if (points == nullptr || count < 0) return InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    // The copy is needed, since the new y still depends on the old x.
    const PointF p = points[i];
    points[i] = PointF(p.X * m_m[0] + p.Y * m_m[2] + m_m[4], p.X * m_m[1] + p.Y * m_m[3] + m_m[5]);
  }
  return Ok;
}

Status Matrix::GetElements(REAL* elements) const {
  if (elements == nullptr) return InvalidParameter;
  std::copy(m_m, m_m + 6, elements);
  return Ok;
}

// Compares exactly: rotating by 360° leaves a tiny sine behind and no longer counts as identity.
bool Matrix::IsIdentity() const { return m_m[0] == 1 && m_m[1] == 0 && m_m[2] == 0 && m_m[3] == 1 && m_m[4] == 0 && m_m[5] == 0; }

bool Matrix::IsInvertible() const { return std::abs(static_cast<double>(m_m[0]) * m_m[3] - static_cast<double>(m_m[1]) * m_m[2]) >= 1e-12; }

// ---------------------------------------------------------------- fonts and formats

FontFamily::FontFamily(const char16_t* name) : m_name(name != nullptr ? name : u"") {}

// A null family gives an empty name and no failure.
Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit)
    : m_family(family != nullptr ? family->Name() : std::u16string()), m_size(emSize), m_style(style), m_unit(unit) {}

Font::Font(const char16_t* familyName, REAL emSize, INT style, Unit unit)
    : m_family(familyName != nullptr ? familyName : u""), m_size(emSize), m_style(style), m_unit(unit) {}

// Only points are converted; a size in any other unit is used as pixels. At 96 dots per inch 12
// points are 16 pixels.
REAL Font::PixelSize() const { return m_unit == UnitPoint ? m_size * kScreenDpi / 72.0f : m_size; }

Status StringFormat::SetAlignment(StringAlignment align) {
  m_align = align;
  return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align) {
  m_lineAlign = align;
  return Ok;
}

Status StringFormat::SetFormatFlags(INT flags) {
  m_flags = flags;
  return Ok;
}

// One shared object for all callers, who must not delete it.
const StringFormat* StringFormat::GenericDefault() {
  static const StringFormat format;
  return &format;
}

const StringFormat* StringFormat::GenericTypographic() {
  // With this flag DrawString does not clip the text to its layout box.
  static const StringFormat format(StringFormatFlagsNoClip);
  return &format;
}

namespace {

QFont QtFont(const std::u16string& family, REAL pixels, INT style) {
  const std::vector<std::string> families = GetSubstituteFamilies(family);
  QFont font;
  // Qt tries the families in list order. With an empty list the application's default font stays.
  if (!families.empty()) {
    QStringList names;
    for (const std::string& name : families) names << QString::fromStdString(name);
    font.setFamilies(names);
  }
  // Qt takes whole pixel sizes above zero only, so 12.5 becomes 13 and 0.3 becomes 1. Measured
  // text uses the same rounded font as drawn text.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  font.setBold((style & FontStyleBold) != 0);
  font.setItalic((style & FontStyleItalic) != 0);
  font.setUnderline((style & FontStyleUnderline) != 0);
  font.setStrikeOut((style & FontStyleStrikeout) != 0);
  return font;
}

QString TextOf(const char16_t* text, INT length) {
  if (text == nullptr) return {};
  // A negative length means zero-terminated text. Lengths count UTF-16 units, so a character
  // outside the basic plane counts as two.
  if (length < 0) length = static_cast<INT>(std::char_traits<char16_t>::length(text));
  return QString::fromUtf16(text, length);
}

// Lines of text laid out in a layout rectangle (width 0: no wrapping) by the format.
struct LaidOut {
  struct Line {
    QString text;
    QPointF at;  // top-left of the line
    qreal width;
  };
  std::vector<Line> lines;
  QRectF bounds;
  // UTF-16 units in the lines, without line breaks and the spaces trimmed at wraps.
  int characters = 0;
  // Distance from a line's top to its baseline. Users add it to `at`, because Qt places text by
  // the baseline.
  qreal ascent = 0;
};

// Breaks text into lines and places them; painting is left to the caller. The height of the box
// only serves alignment: lines that do not fit are still returned and measured. A null format
// stands for a default one.
LaidOut Layout(const QString& text, const QFont& font, const QRectF& layout, const StringFormat* format) {
  const QFontMetricsF metrics(font);
  const StringFormat plain;
  const StringFormat& f = format != nullptr ? *format : plain;
  const bool wrap = layout.width() > 0 && (f.GetFormatFlags() & StringFormatFlagsNoWrap) == 0;
  LaidOut out;
  out.ascent = metrics.ascent();
  // Explicit breaks, then words that pass the right edge.
  std::vector<QString> lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString rest = paragraph;
    // Splitting at the line feed leaves the carriage return of a CR LF break behind.
    rest.remove(QLatin1Char('\r'));
    if (!wrap) {
      lines.push_back(rest);
      continue;
    }
    // Runs at least once, so an empty paragraph still takes up a line.
    do {
      int fit = rest.size();
      // Cuts back from the whole rest to the last space, or by one character where no space is
      // left. With room for "one two", the text "one two three" is cut from 13 to 7 characters and
      // "three" goes to the next line. Stopping at one character keeps the outer loop moving even
      // when a single glyph is wider than the box.
      while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > layout.width()) {
        const int space = rest.lastIndexOf(QLatin1Char(' '), fit - 1);
        fit = space > 0 ? space : fit - 1;
      }
      lines.push_back(rest.left(fit).trimmed());
      rest = rest.mid(fit).trimmed();
    } while (!rest.isEmpty());
  }
  const qreal lineHeight = metrics.lineSpacing();
  const qreal total = lineHeight * static_cast<qreal>(lines.size());
  // A box without a size (text drawn at a point) aligns on the point itself: centred about
  // it, or ending at it.
  qreal top = layout.top();
  // Moves all the lines together. At y = 100 in a box without height, two lines of 20 start at 80
  // when centred and at 60 when aligned far.
  if (f.GetLineAlignment() == StringAlignmentCenter) top += (layout.height() - total) / 2;
  if (f.GetLineAlignment() == StringAlignmentFar) top += layout.height() - total;
  for (const QString& line : lines) {
    const qreal width = metrics.horizontalAdvance(line);
    // Horizontal alignment is worked out for each line by its own width.
    qreal left = layout.left();
    if (f.GetAlignment() == StringAlignmentCenter) left += (layout.width() - width) / 2;
    if (f.GetAlignment() == StringAlignmentFar) left += layout.width() - width;
    out.lines.push_back({line, QPointF(left, top), width});
    // An empty line has height but no width and still extends the bounds downwards.
    out.bounds |= QRectF(left, top, width, lineHeight);
    out.characters += static_cast<int>(line.size());
    top += lineHeight;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- paths, continued

struct PathAccess {
  // Adds a Qt path to a GDI+ one as closed figures. Qt lists a curve as one curve element and two
  // data elements, which map one to one to three Bézier points. As every figure gets closed, only
  // areas and glyph outlines belong here, not open lines.
  static void Append(GraphicsPath& path, const QPainterPath& q) {
    for (int i = 0; i < q.elementCount(); ++i) {
      const QPainterPath::Element e = q.elementAt(i);
      BYTE type = PathPointTypeLine;
      if (e.type == QPainterPath::MoveToElement) type = PathPointTypeStart;
      if (e.type == QPainterPath::CurveToElement || e.type == QPainterPath::CurveToDataElement) {
        type = PathPointTypeBezier;
      }
      path.m_points.emplace_back(static_cast<REAL>(e.x), static_cast<REAL>(e.y));
      path.m_types.push_back(type);
      // A figure ends where the next one starts; glyph outlines are closed.
      const bool last = i + 1 == q.elementCount() || q.elementAt(i + 1).type == QPainterPath::MoveToElement;
      if (last) path.m_types.back() |= PathPointTypeCloseSubpath;
    }
    // The last figure is closed, so the next segment must not be joined to it.
    path.m_newFigure = true;
  }
};

Status GraphicsPath::AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle) {
  if (rect.Width <= 0 || rect.Height <= 0) return Fail(InvalidParameter);
  StartFigure();
  // The figure starts at the centre: AddArc then draws the first radius by joining to it, and
  // closing the figure draws the second.
  Join(PointF(rect.X + rect.Width / 2, rect.Y + rect.Height / 2));
  const Status status = AddArc(rect, startAngle, sweepAngle);
  if (status != Ok) return status;
  return CloseFigure();
}

Status GraphicsPath::AddString(const char16_t* text, INT length, const FontFamily* family, INT style, REAL emSize,
                               const PointF& origin, const StringFormat* format) {
  // A box without a size turns wrapping off and aligns the text on the point itself.
  return AddString(text, length, family, style, emSize, RectF(origin.X, origin.Y, 0, 0), format);
}

Status GraphicsPath::AddString(const char16_t* text, INT length, const FontFamily* family, INT style, REAL emSize,
                               const RectF& layout, const StringFormat* format) {
  if (family == nullptr || emSize <= 0 || (text == nullptr && length != 0)) return Fail(InvalidParameter);
  // The em size is used as pixels here, with no unit conversion as in Font.
  const QFont font = QtFont(family->Name(), emSize, style);
  const LaidOut laid = Layout(TextOf(text, length), font, QRectF(layout.X, layout.Y, layout.Width, layout.Height), format);
  QPainterPath glyphs;
  for (const LaidOut::Line& line : laid.lines) glyphs.addText(line.at + QPointF(0, laid.ascent), font, line.text);
  PathAccess::Append(*this, glyphs);
  return Ok;
}

Status GraphicsPath::AddPath(const GraphicsPath* other, bool connect) {
  if (other == nullptr) return Fail(InvalidParameter);
  // Returns early, so that an empty path does not alter whether a figure is open here.
  if (other->m_points.empty()) return Ok;
  for (size_t i = 0; i < other->m_points.size(); ++i) {
    BYTE type = other->m_types[i];
    // Turns the other path's start point into a line from the end of the open figure. With no
    // figure open it stays a start, whatever `connect` says.
    if (i == 0 && connect && !m_newFigure) type = (type & ~PathPointTypePathTypeMask) | PathPointTypeLine;
    m_points.push_back(other->m_points[i]);
    m_types.push_back(type);
  }
  // The last figure stays as open or closed as it was in the other path, so further segments may
  // continue it.
  m_newFigure = other->m_newFigure;
  return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix) {
  // No matrix counts as the identity and not as an error.
  if (matrix == nullptr) return Ok;
  return matrix->TransformPoints(m_points.data(), static_cast<INT>(m_points.size()));
}

// Tests the filled area by the path's fill mode; open figures count as closed.
bool GraphicsPath::IsVisible(REAL x, REAL y) const { return ToQPath(*this).contains(QPointF(x, y)); }

bool GraphicsPath::IsOutlineVisible(REAL x, REAL y, const Pen* pen) const {
  if (pen == nullptr) return false;
  QPainterPathStroker stroker;
  // Thin pens are widened to 1 so that a hairline can be hit at all. Only the pen's width is used:
  // the gaps of a dashed pen count as hits too.
  stroker.setWidth(std::max<REAL>(1.0f, pen->GetWidth()));
  stroker.setCapStyle(Qt::FlatCap);
  stroker.setJoinStyle(Qt::MiterJoin);
  QPainterPath outline = stroker.createStroke(ToQPath(*this));
  // The stroke's outline overlaps itself at joins and crossings; alternate filling would leave
  // holes there.
  outline.setFillRule(Qt::WindingFill);
  return outline.contains(QPointF(x, y));
}

// ---------------------------------------------------------------- regions

struct Region::Data {
  // True from the start, so a default region covers everything until it is narrowed.
  bool infinite = true;
  QPainterPath path;  // when not infinite
};

namespace {
// Takes the place of an infinite region where an outline is needed: about 4.19 million units each
// way from the origin, in powers of two that a REAL holds exactly.
const QRectF kEverywhere(-4194304.0, -4194304.0, 8388608.0, 8388608.0);

QPainterPath AreaOf(const Region::Data& d) {
  if (!d.infinite) return d.path;
  QPainterPath all;
  all.addRect(kEverywhere);
  return all;
}

Region::Data DataOf(const QPainterPath& path) {
  Region::Data d;
  d.infinite = false;
  d.path = path;  // with the fill rule it came with
  return d;
}

Region::Data RectData(const RectF& r) {
  QPainterPath path;
  path.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
  return DataOf(path);
}
}  // namespace

Region::Region() : m_data(std::make_unique<Data>()) {}
Region::Region(const RectF& rect) : m_data(std::make_unique<Data>(RectData(rect))) {}
// A null path gives an infinite region, not an empty one. Simplifying removes crossing edges, so
// the set operations work on plain outlines.
Region::Region(const GraphicsPath* path)
    : m_data(std::make_unique<Data>(path != nullptr ? DataOf(ToQPath(*path).simplified()) : Data{})) {}
Region::~Region() = default;

// The caller owns the copy, whose data is separate from this region's.
Region* Region::Clone() const {
  auto* copy = new Region();
  *copy->m_data = *m_data;
  return copy;
}

Status Region::MakeEmpty() {
  *m_data = DataOf(QPainterPath());
  return Ok;
}

Status Region::MakeInfinite() {
  *m_data = Data{};
  return Ok;
}

Status Region::Combine(const Data& other, CombineMode mode) {
  switch (mode) {
    case CombineModeReplace: *m_data = other; break;
    // The infinite region changes nothing in an intersection, so the finite side is taken as it
    // is; for a union it swallows the rest. Neither case needs path arithmetic.
    case CombineModeIntersect:
      if (m_data->infinite) {
        *m_data = other;
      } else if (!other.infinite) {
        *m_data = DataOf(m_data->path.intersected(other.path));
      }
      break;
    case CombineModeUnion:
      if (other.infinite || m_data->infinite) {
        *m_data = Data{};
      } else {
        *m_data = DataOf(m_data->path.united(other.path));
      }
      break;
    // Everything in either area less what is in both. With an infinite side the result is cut from
    // the large square and counts as finite from then on.
    case CombineModeXor: {
      const QPainterPath a = AreaOf(*m_data);
      const QPainterPath b = AreaOf(other);
      *m_data = DataOf(a.united(b).subtracted(a.intersected(b)));
      break;
    }
    // Exclude takes the other area out of this one; Complement below takes this one out of the
    // other.
    case CombineModeExclude: *m_data = DataOf(AreaOf(*m_data).subtracted(AreaOf(other))); break;
    case CombineModeComplement: *m_data = DataOf(AreaOf(other).subtracted(AreaOf(*m_data))); break;
    default: return InvalidParameter;
  }
  return Ok;
}

Status Region::Intersect(const RectF& rect) { return Combine(RectData(rect), CombineModeIntersect); }
Status Region::Intersect(const GraphicsPath* path) {
  // A null argument is refused and the region stays unchanged, unlike in the constructor. The
  // other combining calls do the same.
  return path != nullptr ? Combine(DataOf(ToQPath(*path).simplified()), CombineModeIntersect) : InvalidParameter;
}
Status Region::Intersect(const Region* region) {
  return region != nullptr ? Combine(*region->m_data, CombineModeIntersect) : InvalidParameter;
}
Status Region::Union(const RectF& rect) { return Combine(RectData(rect), CombineModeUnion); }
Status Region::Union(const GraphicsPath* path) {
  return path != nullptr ? Combine(DataOf(ToQPath(*path).simplified()), CombineModeUnion) : InvalidParameter;
}
Status Region::Union(const Region* region) {
  return region != nullptr ? Combine(*region->m_data, CombineModeUnion) : InvalidParameter;
}
Status Region::Xor(const GraphicsPath* path) {
  return path != nullptr ? Combine(DataOf(ToQPath(*path).simplified()), CombineModeXor) : InvalidParameter;
}
Status Region::Xor(const Region* region) {
  return region != nullptr ? Combine(*region->m_data, CombineModeXor) : InvalidParameter;
}
Status Region::Exclude(const RectF& rect) { return Combine(RectData(rect), CombineModeExclude); }
Status Region::Exclude(const GraphicsPath* path) {
  return path != nullptr ? Combine(DataOf(ToQPath(*path).simplified()), CombineModeExclude) : InvalidParameter;
}
Status Region::Exclude(const Region* region) {
  return region != nullptr ? Combine(*region->m_data, CombineModeExclude) : InvalidParameter;
}

bool Region::IsVisible(REAL x, REAL y) const { return m_data->infinite || m_data->path.contains(QPointF(x, y)); }
bool Region::IsEmpty() const { return !m_data->infinite && m_data->path.isEmpty(); }
bool Region::IsInfinite() const { return m_data->infinite; }

Status Region::GetBounds(RectF* bounds) const {
  if (bounds == nullptr) return InvalidParameter;
  // An infinite region reports the large square, so callers who care must ask IsInfinite first.
  const QRectF r = m_data->infinite ? kEverywhere : m_data->path.boundingRect();
  *bounds = RectF(static_cast<REAL>(r.x()), static_cast<REAL>(r.y()), static_cast<REAL>(r.width()),
                  static_cast<REAL>(r.height()));
  return Ok;
}

HRGN Region::GetHRGN() const {
  // Null stands for "no limit", so a caller has to tell it from an empty region, which gets a
  // handle.
  if (m_data->infinite) return nullptr;
  // The pixels whose centres are inside.
  QRegion pixels;
  // The box is rounded outwards and tested pixel by pixel, so the cost grows with its area and not
  // with the complexity of the path.
  const QRect box = m_data->path.boundingRect().toAlignedRect();
  for (int y = box.top(); y <= box.bottom(); ++y) {
    int start = -1;
    for (int x = box.left(); x <= box.right() + 1; ++x) {
      const bool in = x <= box.right() && m_data->path.contains(QPointF(x + 0.5, y + 0.5));
      if (in && start < 0) start = x;
      if (!in && start >= 0) {
        pixels |= QRect(start, y, x - start, 1);
        start = -1;
      }
    }
  }
  // An empty region is made to obtain a live handle, then its record is given the pixels directly.
  // Detach keeps the destructor from deleting the handle, which the caller now owns and must
  // delete.
  CRgn region;
  region.CreateRectRgn(0, 0, 0, 0);
  auto data = qtlayer::Lookup(region.m_hObject);
  data->region = pixels;
  return region.Detach();
}

// ---------------------------------------------------------------- images

struct Image::Data {
  QImage image;  // ARGB32
};

Image::Image() : m_data(std::make_unique<Data>()) {}

// Delegating to the default constructor creates the data first, so a failed load leaves an image
// of size 0 × 0 whose status tells the reason.
Image::Image(const char16_t* path) : Image() {
  QImage image;
  if (path == nullptr || !image.load(QString::fromUtf16(path))) {
    m_status = path == nullptr ? InvalidParameter : GenericError;
    return;
  }
  // One format for all images: SetPixel writes colour values as they are, which fits a 32-bit ARGB
  // layout.
  m_data->image = image.convertToFormat(QImage::Format_ARGB32);
}

Image::~Image() = default;
UINT Image::GetWidth() const { return static_cast<UINT>(m_data->image.width()); }
UINT Image::GetHeight() const { return static_cast<UINT>(m_data->image.height()); }

Bitmap::Bitmap(INT width, INT height) {
  // The pixels stay null here, and a graphics on such a bitmap reports InvalidParameter when it
  // draws.
  if (width <= 0 || height <= 0) {
    m_status = InvalidParameter;
    return;
  }
  m_data->image = QImage(width, height, QImage::Format_ARGB32);
  // QImage does not initialise its memory, so the fill is what makes a new bitmap clear.
  m_data->image.fill(Qt::transparent);
}

Bitmap::Bitmap(INT width, INT height, Graphics* target) : Bitmap(width, height) {
  if (target == nullptr) m_status = InvalidParameter;
}

// A bitmap made for drawing on changes through its graphics; its Data has no other writer.
QImage& PlusPainter::ImagePixels(Image& image) { return const_cast<QImage&>(image.Get().image); }

Status Bitmap::GetPixel(INT x, INT y, Color* color) const {
  // Also catches a bitmap without pixels, as an empty rectangle contains no point.
  if (color == nullptr || !m_data->image.rect().contains(x, y)) return InvalidParameter;
  *color = Color(m_data->image.pixel(x, y));
  return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
  if (!m_data->image.rect().contains(x, y)) return InvalidParameter;
  m_data->image.setPixel(x, y, color.GetValue());
  return Ok;
}

// ---------------------------------------------------------------- Graphics, continued

Status Graphics::DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle) {
  GraphicsPath path;
  if (path.AddArc(rect, startAngle, sweepAngle) != Ok) return m_lastStatus = InvalidParameter;
  return Stroke("DrawArc", pen, path);
}

Status Graphics::DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle) {
  GraphicsPath path;
  if (path.AddPie(rect, startAngle, sweepAngle) != Ok) return m_lastStatus = InvalidParameter;
  return Stroke("DrawPie", pen, path);
}

Status Graphics::FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle) {
  GraphicsPath path;
  if (path.AddPie(rect, startAngle, sweepAngle) != Ok) return m_lastStatus = InvalidParameter;
  return Fill("FillPie", brush, path);
}

Status Graphics::FillRegion(const Brush* brush, const Region* region) {
  if (region == nullptr) return m_lastStatus = InvalidParameter;
  // Simplified paths have no crossing edges and fill alternately.
  GraphicsPath path(FillModeAlternate);
  // An infinite region fills the large square, which the clip and the surface then cut down.
  PathAccess::Append(path, AreaOf(region->Get()).simplified());
  return Fill("FillRegion", brush, path);
}

Status Graphics::DrawImage(const Image* image, REAL x, REAL y) {
  if (image == nullptr) return m_lastStatus = InvalidParameter;
  return DrawImage(image, RectF(x, y, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight())));
}

Status Graphics::DrawImage(const Image* image, const RectF& dest) {
  if (image == nullptr) return m_lastStatus = InvalidParameter;
  return DrawImage(image, dest, 0, 0, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight()),
                   UnitPixel);
}

Status Graphics::DrawImage(const Image* image, const RectF& dest, REAL srcx, REAL srcy, REAL srcwidth,
                           REAL srcheight, Unit srcUnit) {
  // The image being drawn on cannot be its own source, as the painter would read pixels it is
  // changing. Source rectangles are understood in pixels only.
  if (image == nullptr || image->GetLastStatus() != Ok || srcUnit != UnitPixel || image == m_image) {
    return m_lastStatus = InvalidParameter;
  }
  PlusPainter painter(m_hdc, m_image, m_smoothing, WorldOf(m_transform), m_clip.get());
  if (!painter.Valid()) return m_lastStatus = InvalidParameter;
  const QRectF target(dest.X, dest.Y, dest.Width, dest.Height);
  // Recorded with colours 0, an image having none of its own.
  RecordPlus(painter.State(), "DrawImage", target, 0, 0);
  if (!painter.Active()) return Ok;
  // Every mode but nearest neighbour gets Qt's smooth scaling; finer differences between the modes
  // have no effect.
  const bool nearest = m_interpolation == InterpolationModeNearestNeighbor;
  painter.Painter().setRenderHint(QPainter::SmoothPixmapTransform, !nearest);
  painter.Painter().drawImage(target, image->Get().image, QRectF(srcx, srcy, srcwidth, srcheight));
  painter.Touched(target);
  return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) {
    return m_lastStatus = InvalidParameter;
  }
  m_interpolation = mode;
  return Ok;
}

Status Graphics::DrawString(const char16_t* text, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush) {
  if (font == nullptr || brush == nullptr || (text == nullptr && length != 0)) return m_lastStatus = InvalidParameter;
  // Text smoothing follows the text hint alone and is independent of the smoothing mode for
  // shapes.
  const bool smoothText = m_textHint != TextRenderingHintSingleBitPerPixel &&
                          m_textHint != TextRenderingHintSingleBitPerPixelGridFit;
  PlusPainter painter(m_hdc, m_image, m_smoothing, WorldOf(m_transform), m_clip.get(), smoothText);
  if (!painter.Valid()) return m_lastStatus = InvalidParameter;
  const QFont qfont = QtFont(font->FamilyName(), font->PixelSize(), font->GetStyle());
  const QRectF box(layout.X, layout.Y, layout.Width, layout.Height);
  const LaidOut laid = Layout(TextOf(text, length), qfont, box, format);
  Color first;
  Color last;
  const QBrush qbrush = ToQBrush(*brush, &first, &last);
  // Writes its own record instead of using RecordPlus, since the text goes in too. A gradient is
  // noted by its first colour.
  if (DcState* state = painter.State(); state != nullptr && state->records != nullptr) {
    CDrawRecord record;
    record.op = "DrawString";
    record.rect = OuterRect(laid.bounds);
    record.text = CXStringT(TextOf(text, length).toStdU16String());
    record.color = first.GetValue();
    record.windowOrg = CPoint(state->windowOrg.x(), state->windowOrg.y());
    state->records->push_back(std::move(record));
  }
  if (!painter.Active()) return Ok;
  // Text drawn at a point has a box without a size; clipping to that would hide all of it.
  const bool clip = box.width() > 0 && box.height() > 0 && (format == nullptr || (format->GetFormatFlags() & StringFormatFlagsNoClip) == 0);
  if (clip) painter.Painter().setClipRect(box, Qt::IntersectClip);
  painter.Painter().setFont(qfont);
  // Qt paints glyphs with the pen, so the brush is wrapped in one and gradients work for text as
  // well.
  painter.Painter().setPen(QPen(qbrush, 0));
  for (const LaidOut::Line& line : laid.lines) {
    painter.Painter().drawText(line.at + QPointF(0, laid.ascent), line.text);
  }
  // Glyphs, italic ones above all, may reach past their advance width, hence 2 more on each side.
  painter.Touched(laid.bounds.adjusted(-2, 0, 2, 0));
  return Ok;
}

Status Graphics::DrawString(const char16_t* text, INT length, const Font* font, const PointF& origin,
                            const Brush* brush) {
  return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const char16_t* text, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
  return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

Status Graphics::MeasureString(const char16_t* text, INT length, const Font* font, const RectF& layout,
                               const StringFormat* format, RectF* bounding, INT* codepointsFitted,
                               INT* linesFilled) const {
  if (font == nullptr || bounding == nullptr || (text == nullptr && length != 0)) return m_lastStatus = InvalidParameter;
  const QFont qfont = QtFont(font->FamilyName(), font->PixelSize(), font->GetStyle());
  // The same layout as in DrawString, so the bounds match what is drawn there.
  const LaidOut laid = Layout(TextOf(text, length), qfont, QRectF(layout.X, layout.Y, layout.Width, layout.Height), format);
  *bounding = RectF(static_cast<REAL>(laid.bounds.x()), static_cast<REAL>(laid.bounds.y()),
                    static_cast<REAL>(laid.bounds.width()), static_cast<REAL>(laid.bounds.height()));
  // All laid out text counts as fitted, including lines below the bottom of the box.
  if (codepointsFitted != nullptr) *codepointsFitted = laid.characters;
  if (linesFilled != nullptr) *linesFilled = static_cast<INT>(laid.lines.size());
  return Ok;
}

Status Graphics::MeasureString(const char16_t* text, INT length, const Font* font, const PointF& origin,
                               const StringFormat* format, RectF* bounding) const {
  return MeasureString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, bounding);
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint) {
  m_textHint = hint;
  return Ok;
}

Status Graphics::SetTransform(const Matrix* matrix) {
  if (matrix == nullptr) return m_lastStatus = InvalidParameter;
  // A copy is kept, so later changes to the caller's matrix have no effect. The clip stays where
  // it is on the device.
  m_transform = *matrix;
  return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const {
  if (matrix == nullptr) return m_lastStatus = InvalidParameter;
  *matrix = m_transform;
  return Ok;
}

Status Graphics::ResetTransform() { return m_transform.Reset(); }

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order) {
  // Checked here although Multiply does so too, because only the graphics can remember the
  // failure.
  if (matrix == nullptr) return m_lastStatus = InvalidParameter;
  return m_transform.Multiply(matrix, order);
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) { return m_transform.Translate(dx, dy, order); }
Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) { return m_transform.Scale(sx, sy, order); }
Status Graphics::RotateTransform(REAL angle, MatrixOrder order) { return m_transform.Rotate(angle, order); }

Status Graphics::ClipTo(const GraphicsPath& world, CombineMode mode) {
  // Kept where it lands now: through the current transform.
  GraphicsPath device = world;
  // From here on the clip no longer follows the world transform; a later SetTransform moves
  // drawings and not the clip.
  device.Transform(&m_transform);
  // A new region is infinite, which equals having no clip; intersecting it with the present clip,
  // if there is one, gives the starting area for the modes below.
  auto region = std::make_unique<Region>();
  if (m_clip) region->Intersect(m_clip.get());
  switch (mode) {
    case CombineModeReplace: region = std::make_unique<Region>(&device); break;
    case CombineModeIntersect: region->Intersect(&device); break;
    case CombineModeUnion: region->Union(&device); break;
    case CombineModeXor: region->Xor(&device); break;
    case CombineModeExclude: region->Exclude(&device); break;
    // The new area less the old one. Built the other way round from Exclude, so a second region is
    // needed.
    case CombineModeComplement: {
      auto next = std::make_unique<Region>(&device);
      next->Exclude(region.get());
      region = std::move(next);
      break;
    }
    default: return m_lastStatus = InvalidParameter;
  }
  // A null clip is how "no limit" is kept, as a path cannot express it. This happens, for example,
  // on a union while no clip is set.
  if (region->IsInfinite()) {
    m_clip.reset();
    return Ok;
  }
  // A new path replaces the old one instead of being edited. An empty result is still a clip:
  // IsVisible then answers false everywhere.
  auto clip = std::make_shared<GraphicsPath>(FillModeAlternate);  // simplified: alternate filling
  PathAccess::Append(*clip, region->Get().path.simplified());
  m_clip = clip;
  return Ok;
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode) {
  GraphicsPath path;
  // An empty rectangle adds nothing to the path, so replacing with it leaves an empty clip and not
  // an unlimited one.
  path.AddRectangle(rect);
  return ClipTo(path, mode);
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode) {
  if (path == nullptr) return m_lastStatus = InvalidParameter;
  return ClipTo(*path, mode);
}

Status Graphics::SetClip(const Region* region, CombineMode mode) {
  if (region == nullptr) return m_lastStatus = InvalidParameter;
  // Going through the large square would make a finite clip of it; dropping the clip keeps it
  // truly unlimited.
  if (region->IsInfinite() && mode == CombineModeReplace) return ResetClip();
  GraphicsPath path(FillModeAlternate);
  PathAccess::Append(path, AreaOf(region->Get()).simplified());
  return ClipTo(path, mode);
}

Status Graphics::ResetClip() {
  m_clip.reset();
  return Ok;
}

bool Graphics::IsVisible(REAL x, REAL y) const {
  if (!m_clip) return true;
  // The point comes in world coordinates and the clip is kept in device ones. The DC's own clip is
  // not looked at.
  const QPointF device = WorldOf(m_transform).map(QPointF(x, y));
  return ToQPath(*m_clip).contains(device);
}

Status GdiplusStartup(uintptr_t* token, const GdiplusStartupInput* input, void*) {
  // Only version 1 is accepted. The token is a fixed value with nothing behind it, so
  // GdiplusShutdown has nothing to release.
  if (token == nullptr || input == nullptr || input->GdiplusVersion != 1) return InvalidParameter;
  *token = 1;
  return Ok;
}

void GdiplusShutdown(uintptr_t) {}

}  // namespace Gdiplus
