/*
 * Collects path outlines as parallel lists of points and type bytes, and draws them through Qt.
 * The shape builders of GraphicsPath append to those lists, with one flag deciding whether the
 * next piece joins the open figure or starts another. The Graphics calls that take plain shapes
 * build a temporary path, and they all end in Stroke or Fill. These convert path, pen and brush to
 * Qt objects, log the operation if the device context keeps records, and paint if it has a
 * painter. A failure returns its status, and path and graphics each remember their own.
 */
#include "platform/qt/GdiPlus.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/qt/Dc.h"
#include "platform/qt/detail/GdiState.h"

namespace Gdiplus {
namespace {

// QColor takes alpha as its last argument, while the four-byte Color constructor takes it first.
QColor ToQColor(const Color& c) { return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA()); }

// The point of an ellipse in the direction of `degrees` (GDI+ measures arc angles as
// directions from the centre, not as the ellipse's parameter).
double ParameterOf(double degrees, double a, double b) {
  // Scaling by the opposite axes turns a direction into the ellipse's parameter. With a = 20, b =
  // 10 and 45 degrees the result is atan2(2, 1), about 63.4 degrees, whose point (8.94, 8.94) does
  // lie on the 45-degree line.
  const double radians = degrees * std::numbers::pi / 180.0;
  return std::atan2(a * std::sin(radians), b * std::cos(radians));
}

// The Bézier points (start first) of an elliptical arc, in pieces of at most 90°.
std::vector<PointF> ArcBeziers(const RectF& rect, REAL startAngle, REAL sweepAngle) {
  const double a = rect.Width / 2.0;
  const double b = rect.Height / 2.0;
  const double cx = rect.X + a;
  const double cy = rect.Y + b;
  // More than a full turn adds nothing, so a sweep of 450 is treated as 360.
  const double sweep = std::clamp<double>(sweepAngle, -360.0, 360.0);
  double t0 = ParameterOf(startAngle, a, b);
  double t1;
  // A full turn ends in the direction it started from, which ParameterOf cannot tell from no turn
  // at all, so the whole extent is added outright.
  if (std::abs(sweep) >= 360.0) {
    t1 = t0 + (sweep > 0 ? 2 : -2) * std::numbers::pi;
  } else {
    // atan2 answers within half a turn either side of zero, so the end may come out on the wrong
    // side of the start. On a circle, start 90 and sweep 180 give t0 = pi/2 and t1 = -pi/2; adding
    // 2 pi makes t1 = 3 pi/2, the half turn asked for.
    t1 = ParameterOf(startAngle + sweep, a, b);
    // Keep the direction and extent of the sweep.
    if (sweep > 0) {
      while (t1 <= t0) t1 += 2 * std::numbers::pi;
      if (t1 - t0 > 2 * std::numbers::pi) t1 -= 2 * std::numbers::pi;
    } else if (sweep < 0) {
      while (t1 >= t0) t1 -= 2 * std::numbers::pi;
      if (t0 - t1 > 2 * std::numbers::pi) t1 += 2 * std::numbers::pi;
    } else {
      // A zero sweep still yields one piece, whose four points coincide.
      t1 = t0;
    }
  }
  const double total = t1 - t0;
  // The small subtraction keeps rounding from adding a piece: a quarter turn that computes as
  // 1.0000000001 quarters stays one piece. A full turn gives four.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(total) / (std::numbers::pi / 2) - 1e-6)));
  const double step = total / pieces;
  // Length of the control handles relative to the radii, for a curve that follows the arc closely.
  // A quarter turn gives 4/3 * tan(pi/8), about 0.5523. It takes the sign of step, so the same
  // formulas serve arcs running either way.
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  const auto at = [&](double t) { return PointF(static_cast<REAL>(cx + a * std::cos(t)), static_cast<REAL>(cy + b * std::sin(t))); };
  std::vector<PointF> points{at(t0)};
  for (int i = 0; i < pieces; ++i) {
    const double s = t0 + i * step;
    const double e = s + step;
    const PointF p0 = at(s);
    const PointF p3 = at(e);
    points.emplace_back(static_cast<REAL>(p0.X - k * a * std::sin(s)), static_cast<REAL>(p0.Y + k * b * std::cos(s)));
    points.emplace_back(static_cast<REAL>(p3.X + k * a * std::sin(e)), static_cast<REAL>(p3.Y - k * b * std::cos(e)));
    points.push_back(p3);
  }
  return points;
}

// Walks points and types in step. The type byte holds the kind in its low bits and the close flag
// in its top bit, so the kind has to be masked out before it is compared.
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
      // One cubic uses three entries: two control points and the end point. Skipping two here
      // leaves i on the end point, which is the entry that carries the close flag tested below.
      out.cubicTo(p, QPointF(points[i + 1].X, points[i + 1].Y), QPointF(points[i + 2].X, points[i + 2].Y));
      i += 2;
    } else {
      out.lineTo(p);
    }
    if ((types[i] & PathPointTypeCloseSubpath) != 0) out.closeSubpath();
  }
  return out;
}

// Rounds outward so that no part of the shape falls outside: 1.2 to 3.5 becomes 1 to 4.
CRect OuterRect(const QRectF& r) {
  return CRect(static_cast<int>(std::floor(r.left())), static_cast<int>(std::floor(r.top())),
               static_cast<int>(std::ceil(r.right())), static_cast<int>(std::ceil(r.bottom())));
}

}  // namespace

// ---------------------------------------------------------------- GraphicsPath

Status GraphicsPath::Fail(Status status) const {
  // Ok is not stored, so a later success leaves an earlier failure in place until GetLastStatus
  // takes it.
  if (status != Ok) m_lastStatus = status;
  return status;
}

Status GraphicsPath::GetLastStatus() const { return std::exchange(m_lastStatus, Ok); }

// When m_newFigure is false the list has at least one point, because the flag is cleared only
// after a start point is added; back() relies on that. The comparison is exact. After a line to
// (10, 0), a piece starting at (10, 0) adds nothing here, while one starting at (12, 0) adds a
// line point first.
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
  Join(points[0]);
  // Only the first point is checked against the open figure; repeated points within the array are
  // kept as they are.
  for (INT i = 1; i < count; ++i) {
    m_points.push_back(points[i]);
    m_types.push_back(PathPointTypeLine);
  }
  return Ok;
}

Status GraphicsPath::AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle) {
  if (rect.Width <= 0 || rect.Height <= 0) return Fail(InvalidParameter);
  // The arc's first point is computed with sine and cosine, so if it differs from the current
  // point by mere rounding, Join still adds a tiny line.
  const std::vector<PointF> points = ArcBeziers(rect, startAngle, sweepAngle);
  return AddBeziers(points.data(), static_cast<INT>(points.size()));
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4) {
  const PointF points[] = {p1, p2, p3, p4};
  return AddBeziers(points, 4);
}

Status GraphicsPath::AddBeziers(const PointF* points, INT count) {
  // Each segment needs two controls and an end after the shared start, so 4, 7 or 10 points pass
  // and 6 do not. The check comes before Join, so a refused call leaves the path unchanged.
  if (points == nullptr || count < 4 || (count - 1) % 3 != 0) return Fail(InvalidParameter);
  Join(points[0]);
  for (INT i = 1; i < count; ++i) {
    m_points.push_back(points[i]);
    m_types.push_back(PathPointTypeBezier);
  }
  return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& rect) {
  if (rect.Width <= 0 || rect.Height <= 0) return Fail(InvalidParameter);
  const PointF corners[] = {PointF(rect.GetLeft(), rect.GetTop()), PointF(rect.GetRight(), rect.GetTop()),
                            PointF(rect.GetRight(), rect.GetBottom()), PointF(rect.GetLeft(), rect.GetBottom())};
  return AddPolygon(corners, 4);
}

Status GraphicsPath::AddEllipse(const RectF& rect) {
  if (rect.Width <= 0 || rect.Height <= 0) return Fail(InvalidParameter);
  // Without this the ellipse would be tied to an open figure by a line. The four quarter arcs then
  // add 13 points, starting at the middle of the right side.
  StartFigure();
  const std::vector<PointF> points = ArcBeziers(rect, 0, 360);
  AddBeziers(points.data(), static_cast<INT>(points.size()));
  return CloseFigure();
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count) {
  if (points == nullptr || count < 3) return Fail(InvalidParameter);
  StartFigure();
  m_points.push_back(points[0]);
  m_types.push_back(PathPointTypeStart);
  for (INT i = 1; i < count; ++i) {
    m_points.push_back(points[i]);
    m_types.push_back(PathPointTypeLine);
  }
  // CloseFigure marks the last point only while a figure is open, so the flag must be cleared
  // first or the polygon would stay unclosed.
  m_newFigure = false;
  return CloseFigure();
}

// Adds no point and does not close the figure before it; it only makes the next Join begin with a
// start point.
Status GraphicsPath::StartFigure() {
  m_newFigure = true;
  return Ok;
}

Status GraphicsPath::CloseFigure() {
  // The flag is or-ed in beside the point's kind, so a line's 0x01 becomes 0x81. With no open
  // figure nothing is marked, which makes a second call harmless.
  if (!m_types.empty() && !m_newFigure) m_types.back() |= PathPointTypeCloseSubpath;
  m_newFigure = true;
  return Ok;
}

// The fill mode goes back to alternate even for a path constructed with winding; the remembered
// status is left alone.
Status GraphicsPath::Reset() {
  m_points.clear();
  m_types.clear();
  m_newFigure = true;
  m_fillMode = FillModeAlternate;
  return Ok;
}

Status GraphicsPath::GetPathPoints(PointF* points, INT count) const {
  // count is the room in the caller's array. More than needed is fine, and only GetPointCount()
  // entries are written.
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
  // Measures the curves themselves, not their control points, and takes no account of a pen's
  // width. An empty path gives an empty rectangle and Ok.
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
    // Covers the horizontal mode as well as values outside the enumeration.
    default:
      m_from = PointF(rect.GetLeft(), rect.GetTop());
      m_to = PointF(rect.GetRight(), rect.GetTop());
      break;
  }
}

LinearGradientBrush::LinearGradientBrush(const PointF& from, const PointF& to, const Color& start, const Color& end)
    : m_from(from), m_to(to), m_stops{{0.0f, start}, {1.0f, end}} {}

Status LinearGradientBrush::SetInterpolationColors(const Color* colors, const REAL* positions, INT count) {
  if (colors == nullptr || positions == nullptr || count < 2 || positions[0] != 0.0f || positions[count - 1] != 1.0f) {
    return InvalidParameter;
  }
  // The stops are gathered apart and moved in only once all have passed, so a refused call keeps
  // the old blend. ToQBrush relies on the list never being empty.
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
  // The range test depends on the order of the enumeration values. Choosing a preset style leaves
  // a stored custom pattern in place, so switching back to DashStyleCustom brings it into use
  // again.
  if (style < DashStyleSolid || style > DashStyleCustom) return InvalidParameter;
  m_dash = style;
  return Ok;
}

Status Pen::SetDashPattern(const REAL* pattern, INT count) {
  // Entries alternate between dash and gap, hence the even count. Every entry is checked before
  // the old pattern is replaced.
  if (pattern == nullptr || count <= 0 || count % 2 != 0) return InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    if (pattern[i] <= 0) return InvalidParameter;
  }
  m_pattern.assign(pattern, pattern + count);
  m_dash = DashStyleCustom;
  return Ok;
}

// ---------------------------------------------------------------- Graphics

namespace {

// Qt also measures dashes in pen widths, so {3, 1} with a pen of width 2 draws 6 and skips 2. Flat
// caps matter here: square ones would lengthen each dash by half a width at both ends and fill the
// gaps of {1, 1}.
QPen ToQPen(const Pen& pen, Color color) {
  QPen out(ToQColor(color), pen.GetWidth());
  out.setCapStyle(Qt::FlatCap);
  out.setJoinStyle(Qt::MiterJoin);
  switch (pen.GetDashStyle()) {
    case DashStyleDash: out.setDashPattern({3, 1}); break;
    case DashStyleDot: out.setDashPattern({1, 1}); break;
    case DashStyleDashDot: out.setDashPattern({3, 1, 1, 1}); break;
    case DashStyleDashDotDot: out.setDashPattern({3, 1, 1, 1, 1, 1}); break;
    case DashStyleCustom: {
      QList<qreal> pattern;
      for (REAL v : pen.DashPattern()) pattern << v;
      // DashStyleCustom chosen without a pattern ever being set leaves the line solid.
      if (!pattern.isEmpty()) out.setDashPattern(pattern);
      break;
    }
    default: break;
  }
  return out;
}

// Also reports the end colours for the draw record; a solid brush reports the same one twice.
// Anything not solid is cast to LinearGradientBrush, so a new brush type needs a branch of its own
// before that cast.
QBrush ToQBrush(const Brush& brush, Color* first, Color* last) {
  if (brush.GetType() == BrushTypeSolidColor) {
    Color color;
    static_cast<const SolidBrush&>(brush).GetColor(&color);
    *first = *last = color;
    return QBrush(ToQColor(color));
  }
  const auto& gradient = static_cast<const LinearGradientBrush&>(brush);
  QLinearGradient linear(QPointF(gradient.From().X, gradient.From().Y), QPointF(gradient.To().X, gradient.To().Y));
  for (const auto& [position, color] : gradient.Stops()) linear.setColorAt(position, ToQColor(color));
  switch (gradient.GetWrapMode()) {
    case WrapModeClamp: linear.setSpread(QGradient::PadSpread); break;
    case WrapModeTile: linear.setSpread(QGradient::RepeatSpread); break;
    // All three flip modes become a mirrored repeat, since a linear gradient varies along one axis
    // only.
    default: linear.setSpread(QGradient::ReflectSpread); break;
  }
  *first = gradient.Stops().front().second;
  *last = gradient.Stops().back().second;
  return QBrush(linear);
}

// A painter on the DC's surface in GDI+ coordinates: the DC's window origin, pixel
// centres on whole coordinates, the DC's clip.
class PlusPainter {
 public:
  PlusPainter(HDC hdc, SmoothingMode smoothing) : m_state(reinterpret_cast<DcState*>(hdc)) {
    // The handle is looked up before m_state is first dereferenced. A failed lookup leaves
    // m_painter null, so the destructor has nothing to restore.
    if (CDC::FromHandle(hdc) == nullptr) return;
    m_painter = m_state->Painter();
    if (m_painter == nullptr) return;
    // The painter belongs to the DC and outlives this object, so the shift, hint, pen and brush
    // set during one drawing call are undone by the restore in the destructor.
    m_painter->save();
    // Qt samples aliased drawing at whole coordinates already; anti-aliased drawing treats
    // a pixel as the square right and below its coordinate, so it moves half a pixel.
    const bool smooth = smoothing == SmoothingModeAntiAlias || smoothing == SmoothingModeHighQuality;
    // With smoothing, a line at y = 5 moves to 5.5, and a stroke one wide then spans 5.0 to 6.0,
    // which is exactly row 5.
    const qreal centre = smooth ? 0.5 : 0.0;
    m_painter->translate(m_state->Offset().x() + centre, m_state->Offset().y() + centre);
    m_painter->setRenderHint(QPainter::Antialiasing, smooth);
  }
  ~PlusPainter() {
    if (m_painter != nullptr) m_painter->restore();
  }
  PlusPainter(const PlusPainter&) = delete;
  PlusPainter& operator=(const PlusPainter&) = delete;
  bool Valid() const { return CDC::FromHandle(reinterpret_cast<HDC>(m_state)) != nullptr; }
  // A valid DC may have no painter. Stroke and Fill then still record the operation and return Ok
  // without painting.
  bool Active() const { return m_painter != nullptr; }
  QPainter& Painter() { return *m_painter; }
  DcState& State() { return *m_state; }
  // Shows what was drawn (logical bounds) when the DC is a window's.
  void Touched(const QRectF& logical) {
    // The offset leaves out the half-pixel shift, and the extra margin makes up for it: with no
    // offset, a span from 10 to 20 reports pixels 9 to 21.
    const QRect device = logical.translated(m_state->Offset()).toAlignedRect().adjusted(-1, -1, 2, 2);
    m_state->Touched(device);
  }

 private:
  DcState* m_state;
  QPainter* m_painter = nullptr;
};

// The rectangle stays in logical coordinates, so the window origin is stored with it to let a
// reader work out the device position.
void RecordPlus(DcState& state, const char* op, const QRectF& bounds, ARGB color, ARGB color2) {
  if (state.records == nullptr) return;
  CDrawRecord record;
  record.op = op;
  record.rect = OuterRect(bounds);
  record.color = color;
  record.color2 = color2;
  record.windowOrg = CPoint(state.windowOrg.x(), state.windowOrg.y());
  state.records->push_back(std::move(record));
}

}  // namespace

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias) return m_lastStatus = InvalidParameter;
  m_smoothing = mode;
  return Ok;
}

// Successful calls do not clear an earlier failure; reading it here does.
Status Graphics::GetLastStatus() const { return std::exchange(m_lastStatus, Ok); }

Status Graphics::Stroke(const char* op, const Pen* pen, const GraphicsPath& path) {
  if (pen == nullptr) return m_lastStatus = InvalidParameter;
  PlusPainter painter(m_hdc, m_smoothing);
  if (!painter.Valid()) return m_lastStatus = InvalidParameter;
  const QPainterPath qpath = ToQPath(path);
  Color color;
  pen->GetColor(&color);
  RecordPlus(painter.State(), op, qpath.boundingRect(), color.GetValue(), color.GetValue());
  if (!painter.Active()) return Ok;
  painter.Painter().setBrush(Qt::NoBrush);
  painter.Painter().setPen(ToQPen(*pen, color));
  painter.Painter().drawPath(qpath);
  // The bounds follow the outline's centre line, so they grow by the pen width to take in the
  // stroke; a right-angled mitre reaches about 0.7 of the width. The minimum of 1 covers a pen of
  // width 0, which still draws a pixel.
  const qreal grow = std::max<qreal>(1.0, pen->GetWidth());
  painter.Touched(qpath.boundingRect().adjusted(-grow, -grow, grow, grow));
  return Ok;
}

Status Graphics::Fill(const char* op, const Brush* brush, const GraphicsPath& path) {
  if (brush == nullptr) return m_lastStatus = InvalidParameter;
  PlusPainter painter(m_hdc, m_smoothing);
  if (!painter.Valid()) return m_lastStatus = InvalidParameter;
  const QPainterPath qpath = ToQPath(path);
  Color first;
  Color last;
  const QBrush qbrush = ToQBrush(*brush, &first, &last);
  RecordPlus(painter.State(), op, qpath.boundingRect(), first.GetValue(), last.GetValue());
  if (!painter.Active()) return Ok;
  // Without this the outline would also be drawn with whatever pen the shared painter holds.
  painter.Painter().setPen(Qt::NoPen);
  painter.Painter().setBrush(qbrush);
  painter.Painter().drawPath(qpath);
  painter.Touched(qpath.boundingRect());
  return Ok;
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
  // Checked here because Stroke takes the path by reference. The path's own remembered status is
  // not consulted.
  if (path == nullptr) return m_lastStatus = InvalidParameter;
  return Stroke("DrawPath", pen, *path);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
  if (path == nullptr) return m_lastStatus = InvalidParameter;
  return Fill("FillPath", brush, *path);
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  GraphicsPath path;
  // The result needs no check: two points from a local array always satisfy AddLines.
  path.AddLine(x1, y1, x2, y2);
  return Stroke("DrawLine", pen, path);
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& rect) {
  GraphicsPath path;
  // An empty or negative rectangle is refused here, before the pen is looked at, and nothing is
  // recorded.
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

Status GdiplusStartup(uintptr_t* token, const GdiplusStartupInput* input, void*) {
  // On failure the token is left unwritten. The third argument is ignored, so nothing is stored
  // through it.
  if (token == nullptr || input == nullptr || input->GdiplusVersion != 1) return InvalidParameter;
  *token = 1;
  return Ok;
}

void GdiplusShutdown(uintptr_t) {}

}  // namespace Gdiplus
