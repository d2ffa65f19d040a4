// CDC's blits, arcs and the other shapes, regions, edges and frame controls.
#include "platform/qt/gdi/Dc.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "platform/qt/gdi/DcInternals.h"
#include "platform/qt/detail/GdiState.h"

using qtlayer::GdiKind;
using qtlayer::GdiPtr;
using namespace qtlayer::dcdetail;

// ---------------------------------------------------------------- blits

namespace {

// Source operations need a source DC with a picture, and Blit refuses them without one. Fill
// operations paint the destination alone, and PatBlt accepts no other kind.
enum class BlitKind { Source, Fill };

struct BlitOp {
  BlitKind kind = BlitKind::Source;
  QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
  std::optional<QColor> fill;  // for fills; empty: the brush colour
};

// Raster codes outside this list give nullopt, and Blit and PatBlt then return false before
// anything is recorded or drawn. For a fill, an empty colour tells Blit to take the DC's brush.
std::optional<BlitOp> BlitOf(DWORD rop) {
  switch (rop) {
    case SRCCOPY: return BlitOp{BlitKind::Source, QPainter::CompositionMode_Source, std::nullopt};
    case SRCPAINT: return BlitOp{BlitKind::Source, QPainter::RasterOp_SourceOrDestination, std::nullopt};
    case SRCAND: return BlitOp{BlitKind::Source, QPainter::RasterOp_SourceAndDestination, std::nullopt};
    case SRCINVERT: return BlitOp{BlitKind::Source, QPainter::RasterOp_SourceXorDestination, std::nullopt};
    case NOTSRCCOPY: return BlitOp{BlitKind::Source, QPainter::RasterOp_NotSource, std::nullopt};
    // The black here has no effect on the result, since NotDestination looks at the target pixel
    // alone. It is set so that Blit does not go looking for a brush, which would make the
    // inversion draw nothing under a null one.
    case DSTINVERT: return BlitOp{BlitKind::Fill, QPainter::RasterOp_NotDestination, QColor(Qt::black)};
    case BLACKNESS: return BlitOp{BlitKind::Fill, QPainter::CompositionMode_Source, QColor(Qt::black)};
    case WHITENESS: return BlitOp{BlitKind::Fill, QPainter::CompositionMode_Source, QColor(Qt::white)};
    case PATCOPY: return BlitOp{BlitKind::Fill, QPainter::CompositionMode_Source, std::nullopt};
    case PATINVERT: return BlitOp{BlitKind::Fill, QPainter::RasterOp_SourceXorDestination, std::nullopt};
    default: return std::nullopt;
  }
}

// A plain copy between two opaque pictures at the same scale (an off-screen buffer reaching
// its window): rows copied straight, as drawing the picture would place them, without
// opening a painter on the target. False when the blit is of another kind.
bool CopyPixels(const DcState& s, const DcState& src, const QRect& dest, const QRect& from) {
  const QImage* source = src.Target();
  const QImage* target = s.Target();
  // The source picture is read without a null check because Blit has already made sure it exists.
  // A picture copied onto itself is turned away, as its rows could overlap and memcpy does not
  // allow that.
  if (source == target || dest.size() != from.size() || source->format() != QImage::Format_RGB32 ||
      target == nullptr || target->format() != QImage::Format_RGB32) {
    return false;
  }
  // Returning false here is no failure of the blit: Blit then goes on to draw the same thing with
  // a painter.
  QImage* pixels = s.PixelTarget();
  if (pixels == nullptr) return false;
  const QPoint shift = dest.topLeft() - from.topLeft();
  // The source rectangle is cut to its picture first and then moved onto the target. With `from`
  // at x 10, 50 wide, a source 40 wide and `dest` at x 100, the shift is 90 and source columns 10
  // to 39 land on 100 to 129. Target pixels with no source behind them stay as they are.
  const QRect area = (from & src.Bounds()).translated(shift);
  if (area.isEmpty()) return true;
  for (const QRect& part : s.Visible()) {
    const QRect r = part & area;
    if (r.isEmpty()) continue;
    const size_t bytes = static_cast<size_t>(r.width()) * sizeof(QRgb);
    // Rows run over the visible part of the area, and taking the shift off again finds the source
    // row and column. As `r` lies inside `area`, these never leave the source picture.
    for (int y = r.top(); y <= r.bottom(); ++y) {
      std::memcpy(pixels->scanLine(y) + static_cast<size_t>(r.left()) * sizeof(QRgb),
                  source->constScanLine(y - shift.y()) + static_cast<size_t>(r.left() - shift.x()) * sizeof(QRgb),
                  bytes);
    }
  }
  s.Touched(area);
  return true;
}

// The shared body of BitBlt, StretchBlt and PatBlt. It checks the arguments, records the call,
// tries the direct row copy, and otherwise goes through the painter, either filling the
// destination or drawing the source picture. False means bad arguments; a call that turns out to
// have nothing to draw still answers true.
bool Blit(CDC& dc, const char* name, int x, int y, int width, int height, CDC* source, int xs, int ys, int ws,
          int hs, DWORD rop) {
  DcState* s = reinterpret_cast<DcState*>(dc.m_hDC);
  const std::optional<BlitOp> op = BlitOf(rop);
  if (s == nullptr || !op) return false;
  const DcState* src = source != nullptr ? reinterpret_cast<DcState*>(source->m_hDC) : nullptr;
  if (op->kind == BlitKind::Source && (src == nullptr || src->Target() == nullptr)) return false;

  // Recording comes before the tests for empty or hidden output, so a valid call is recorded even
  // if it changes no pixel. The rectangle and points keep the caller's logical values, negative
  // extents included.
  RecordCall(*s, name, [&](CDrawRecord& record) {
    record.rect = CRect(x, y, x + width, y + height);
    record.points = {CPoint(xs, ys), CPoint(xs + ws, ys + hs)};
    record.format = rop;
  });

  // Negative extents mirror, as in StretchBlt.
  const bool mirrorX = (width < 0) != (ws < 0);
  // Two negative extents cancel out: height -20 with hs 20 flips the picture, while -20 with -20
  // leaves it upright.
  const bool mirrorY = (height < 0) != (hs < 0);
  const QRect dest = NormalizedDeviceRect(*s, x, y, width, height);
  if (dest.isEmpty()) return true;
  // Equal, positive extents rule out both scaling and mirroring, which the row copy cannot do.
  // `src` is not null here, because SRCCOPY is a Source operation and was checked above. When
  // CopyPixels declines, the painter path below does the work.
  if (rop == SRCCOPY && width == ws && height == hs && width > 0 && height > 0 &&
      CopyPixels(*s, *src, dest, NormalizedDeviceRect(*src, xs, ys, ws, hs))) {
    return true;
  }
  DcPainter painter(*s);
  if (!painter.Active()) return true;
  painter->setCompositionMode(op->mode);
  if (op->kind == BlitKind::Fill) {
    // IsNullBrush also covers a DC with no brush, so the next line has an object to dereference. A
    // null brush paints nothing, yet the call succeeds.
    if (!op->fill && IsNullBrush(s->brush)) return true;
    // The brush is built with a default Mix because the raster code alone decides how a blit
    // combines; the DC's ROP2 mode plays no part here.
    painter->fillRect(dest, op->fill ? QBrush(*op->fill) : PaintBrush(*s, *s->brush, Mix{}));
    s->Touched(dest);
    return true;
  }
  // Only what lies within the source is copied (a copy, as the source may be the target
  // itself); the region of the destination it maps to is what changes.
  const QRect from = NormalizedDeviceRect(*src, xs, ys, ws, hs);
  const QRect inside = from & src->Bounds();
  if (from.isEmpty() || inside.isEmpty()) return true;
  // Carries a source edge to its place in the destination by its share of the extent. With a
  // source from 0, 40 wide, and a destination from 100, 80 wide, edge 10 is a quarter of the way
  // in and lands on 120, or on 160 when mirrored.
  const auto map = [](int edge, int start, int extent, bool mirror, int destStart, int destExtent) {
    const double t = static_cast<double>(edge - start) / extent;
    return destStart + (mirror ? 1.0 - t : t) * destExtent;
  };
  const double x0 = map(inside.left(), from.left(), from.width(), mirrorX, dest.left(), dest.width());
  // The far edge is left plus width, since QRect::right() is one less and would lose the last
  // source column.
  const double x1 = map(inside.left() + inside.width(), from.left(), from.width(), mirrorX, dest.left(), dest.width());
  const double y0 = map(inside.top(), from.top(), from.height(), mirrorY, dest.top(), dest.height());
  const double y1 = map(inside.top() + inside.height(), from.top(), from.height(), mirrorY, dest.top(), dest.height());
  // Mirroring puts the far edge before the near one, so the two are ordered again. In the example
  // above, source columns 10 to 39 give edges 160 and 100 when mirrored, which become the span 100
  // to 160.
  const QRectF target(QPointF(std::min(x0, x1), std::min(y0, y1)), QPointF(std::max(x0, x1), std::max(y0, y1)));
  // Set to on or off for each blit, so that a HALFTONE stretch does not leave its smoothing to a
  // later one on the same painter.
  painter->setRenderHint(QPainter::SmoothPixmapTransform, s->stretchMode == HALFTONE);
  if (src->Target() != s->Target() && !mirrorX && !mirrorY) {
    // Another picture: drawn from where it lies (the kept pictures of lists and charts reach
    // the screen this way on every paint, so a copy of them would cost as much again).
    painter->drawImage(target, *src->Target(), QRectF(inside));
  } else {
    // The copy holds just the `inside` part, so it is drawn whole into `target`, with no source
    // rectangle as in the branch above.
    QImage pixels = src->Target()->copy(inside);
    if (mirrorX || mirrorY) pixels = pixels.mirrored(mirrorX, mirrorY);
    painter->drawImage(target, pixels);
  }
  // Scaled edges can fall between pixels, so the rectangle is rounded outwards to take in the
  // partly covered ones.
  s->Touched(target.toAlignedRect());
  return true;
}

}  // namespace

// Handing over the same width and height for both sides means that a BitBlt never scales, and that
// negative extents never mirror, because the signs always agree.
bool CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop) {
  return Blit(*this, "BitBlt", x, y, width, height, source, xSource, ySource, width, height, rop);
}

bool CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int widthSource,
                     int heightSource, DWORD rop) {
  return Blit(*this, "StretchBlt", x, y, width, height, source, xSource, ySource, widthSource, heightSource, rop);
}

// ---------------------------------------------------------------- more shapes

namespace {

// Orders a box and answers its device rectangle, or nothing when it is too small to draw.
std::optional<QRect> ShapeBox(const DcState& s, int& left, int& top, int& right, int& bottom, int least) {
  // The corners are references, so the swap reaches the caller's variables. ArcShape and RoundRect
  // call this before they record, and so a box given as 50 to 10 is recorded as 10 to 50.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Callers pass 2 because the pen runs along right - 1 and bottom - 1: a box one unit wide would
  // leave an outline with no width.
  if (right - left < least || bottom - top < least) return std::nullopt;
  return DeviceRect(s, left, top, right, bottom);
}

// Strokes and fills a Qt path (device coordinates) with the DC's pen and brush; the
// outline's box is half-open as in Ellipse.
void DrawShape(const DcState& s, const QPainterPath& path, bool fill) {
  DcPainter painter(s);
  const Mix mix = MixOf(s.rop2);
  // Under R2_NOP the function leaves before Touched, as no pixel changes.
  if (!painter.Active() || !mix.draws) return;
  painter->setCompositionMode(mix.mode);
  painter->setBrush(fill && !IsNullBrush(s.brush) ? PaintBrush(s, *s.brush, mix) : QBrush(Qt::NoBrush));
  if (IsNullPen(s.pen)) {
    painter->setPen(Qt::NoPen);
  } else {
    // A pen width of 0 is Qt's cosmetic pen, one pixel wide under any transform. The fixed colour
    // of R2_BLACK or R2_WHITE takes the place of the pen's own.
    painter->setPen(IsCosmetic(s.pen) ? QPen(mix.fixed.value_or(ToQColor(s.pen->pen.lopnColor)), 0) : WidePen(s, mix));
  }
  painter->drawPath(path);
  // The pen is centred on the path and so spills over its bounding box. A pen 4 wide reaches 2
  // pixels out along a straight edge, and the box grows by 5 on each side.
  const int grow = PenWidth(s.pen) + 1;
  s.Touched(path.boundingRect().toAlignedRect().adjusted(-grow, -grow, grow, grow));
}

// The parametric angle (degrees, counter-clockwise, as Qt's arcs take it) where the ray
// from the box's centre through a point meets the ellipse.
qreal RayAngle(const QRectF& box, int x, int y) {
  const qreal dx = x - box.center().x();
  // Device y grows downwards while Qt's arc angles run counter-clockwise, so y is negated.
  const qreal dy = -(y - box.center().y());
  // A point on the centre itself gives no ray, and angle 0 stands in for it.
  if (dx == 0 && dy == 0) return 0;
  // Each offset is multiplied by the other half-axis, because on an ellipse the parametric angle
  // differs from the one seen on screen. In a box 200 by 100, a point 100 right and 50 up is seen
  // at about 27 degrees, but both products are 5000 and the result is 45.
  const qreal degrees = std::atan2(dy * box.width() / 2, dx * box.height() / 2) * 180.0 / M_PI;
  return degrees < 0 ? degrees + 360 : degrees;
}

// Arc stays open and is not filled, Pie closes through the centre, and Chord closes with a
// straight line between the arc's ends.
enum class ArcKind { Arc, Pie, Chord };

// Turns the two points into angles on the ellipse, builds the path for the kind, and leaves
// stroking and filling to DrawShape. The points need not lie on the ellipse, as just their
// direction from the centre counts. A box that is too small is still recorded and answers true.
bool ArcShape(CDC& dc, ArcKind kind, const char* op, int left, int top, int right, int bottom, int xs, int ys,
              int xe, int ye) {
  DcState* s = StateOf(dc.m_hDC);
  if (s == nullptr) return false;
  const std::optional<QRect> outer = ShapeBox(*s, left, top, right, bottom, 2);
  RecordCall(*s, op, [&](CDrawRecord& record) {
    record.rect = CRect(left, top, right, bottom);
    record.points = {CPoint(xs, ys), CPoint(xe, ye)};
  });
  if (!outer) return true;
  // The pen runs along right - 1 and bottom - 1, as in Ellipse.
  const QRectF box(outer->left(), outer->top(), outer->width() - 1, outer->height() - 1);
  const QPoint start = DevicePoint(*s, xs, ys);
  const QPoint end = DevicePoint(*s, xe, ye);
  const qreal a = RayAngle(box, start.x(), start.y());
  qreal sweep = RayAngle(box, end.x(), end.y()) - a;
  // Keeps the sweep counter-clockwise and above zero. From 300 to 30 degrees the difference is
  // -270, which becomes 90; two equal angles give 360, the whole ellipse.
  if (sweep <= 0) sweep += 360;
  QPainterPath path;
  if (kind == ArcKind::Pie) {
    path.moveTo(box.center());
    // arcTo joins the current point to the start of the arc with a line, which gives the first
    // side of the slice; closing the path gives the second.
    path.arcTo(box, a, sweep);
    path.closeSubpath();
  } else {
    // Moving to the arc's start first keeps arcTo from drawing a line there from the path's
    // initial position at the origin.
    path.arcMoveTo(box, a);
    path.arcTo(box, a, sweep);
    if (kind == ArcKind::Chord) path.closeSubpath();
  }
  DrawShape(*s, path, kind != ArcKind::Arc);
  return true;
}

}  // namespace

bool CDC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return false;
  const std::optional<QRect> outer = ShapeBox(*s, left, top, right, bottom, 2);
  RecordCall(*s, "RoundRect", [&](CDrawRecord& record) {
    record.rect = CRect(left, top, right, bottom);
    record.points = {CPoint(width, height)};
  });
  if (!outer) return true;
  const QRectF box(outer->left(), outer->top(), outer->width() - 1, outer->height() - 1);
  QPainterPath path;
  // `width` and `height` are the full axes of the corner ellipse, and Qt takes radii, hence the
  // halving. On a box 100 wide, a width of 300 is held to 100 and gives a radius of 50; a negative
  // one gives a square corner.
  path.addRoundedRect(box, std::clamp(width, 0, outer->width()) / 2.0, std::clamp(height, 0, outer->height()) / 2.0);
  DrawShape(*s, path, true);
  return true;
}

bool CDC::Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcShape(*this, ArcKind::Arc, "Arc", left, top, right, bottom, xs, ys, xe, ye);
}

bool CDC::Pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcShape(*this, ArcKind::Pie, "Pie", left, top, right, bottom, xs, ys, xe, ye);
}

bool CDC::Chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcShape(*this, ArcKind::Chord, "Chord", left, top, right, bottom, xs, ys, xe, ye);
}

// `points` holds the polygons one after the other, with `counts` saying how many vertices belong
// to each. The interiors are filled together first and the outlines are drawn one by one
// afterwards, so that the pen lies on top.
bool CDC::PolyPolygon(const POINT* points, const int* counts, int polygons) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || points == nullptr || counts == nullptr || polygons <= 0) return false;
  int total = 0;
  for (int p = 0; p < polygons; ++p) {
    // One polygon with fewer than two points fails the whole call, before anything has been
    // recorded or drawn.
    if (counts[p] < 2) return false;
    total += counts[p];
  }
  RecordCall(*s, "PolyPolygon", [&](CDrawRecord& record) {
    record.points = LogicalPoints(points, total);
  });
  const std::vector<QPoint> device = DevicePoints(*s, points, total);
  const Mix mix = MixOf(s->rop2);
  if (!mix.draws) return true;
  if (!IsNullBrush(s->brush)) {
    QPainterPath path;
    // The polygons share a single path so that the fill rule works across them. Under the odd-even
    // rule a square inside another leaves a hole, which filling them one at a time would paint
    // over.
    path.setFillRule(s->polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    size_t at = 0;
    for (int p = 0; p < polygons; ++p) {
      QPolygonF polygon;
      // `at` is not reset between polygons: with counts of 4 and 3, the second one reads device
      // points 4 to 6.
      for (int i = 0; i < counts[p]; ++i) polygon << device[at++];
      path.addPolygon(polygon);
      path.closeSubpath();
    }
    DcPainter painter(*s);
    if (painter.Active()) {
      painter->setCompositionMode(mix.mode);
      painter->setPen(Qt::NoPen);
      painter->setBrush(PaintBrush(*s, *s->brush, mix));
      painter->drawPath(path);
    }
  }
  if (!IsNullPen(s->pen)) {
    size_t at = 0;
    for (int p = 0; p < polygons; ++p) {
      const QPoint* first = device.data() + at;
      const size_t n = static_cast<size_t>(counts[p]);
      at += n;
      if (IsCosmetic(s->pen)) {
        // The last argument closes the outline from the last vertex back to the first, as
        // drawPolygon does for wide pens below.
        DrawCosmeticSegments(*s, first, n, true);
        continue;
      }
      DcPainter painter(*s);
      if (!painter.Active()) continue;
      painter->setCompositionMode(mix.mode);
      painter->setBrush(Qt::NoBrush);
      painter->setPen(WidePen(*s, mix));
      painter->drawPolygon(first, static_cast<int>(n));
    }
  }
  s->Touched(BoundsOf(device, PenWidth(s->pen)));
  return true;
}

void CDC::DrawFocusRect(LPCRECT rect) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || rect == nullptr) return;
  RecordCall(*s, "DrawFocusRect", [&](CDrawRecord& record) {
    record.rect = CRect(*rect);
  });
  // Unlike the shapes above, a reversed rectangle is not put in order: it is recorded and then
  // draws nothing.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return;
  const QRect box = DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom);
  PixelWriter writer(*s);
  if (!writer.Active()) return;
  // Every other pixel, by device position, so that it lines up wherever it is drawn.
  const auto dot = [&](int x, int y) {
    // Device pixel (10, 4) adds up to 14 and is inverted, while (11, 4) is left alone. R2_NOT
    // takes no notice of the colour 0, and drawing the same rectangle again restores the pixels.
    if (((x + y) & 1) == 0) writer.Put(x, y, 0, R2_NOT);
  };
  for (int x = box.left(); x <= box.right(); ++x) {
    dot(x, box.top());
    // In a box one pixel high the top and bottom rows are the same, and a second inversion would
    // undo the first.
    if (box.height() > 1) dot(x, box.bottom());
  }
  // The corners belong to the rows drawn above. Including them here would invert them twice and so
  // wipe them out.
  for (int y = box.top() + 1; y < box.bottom(); ++y) {
    dot(box.left(), y);
    if (box.width() > 1) dot(box.right(), y);
  }
  s->Touched(box);
}

void CDC::InvertRect(LPCRECT rect) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || rect == nullptr) return;
  RecordCall(*s, "InvertRect", [&](CDrawRecord& record) {
    record.rect = CRect(*rect);
  });
  if (rect->right <= rect->left || rect->bottom <= rect->top) return;
  const QRect box = DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom);
  PixelWriter writer(*s);
  if (!writer.Active()) return;
  // R2_NOT ignores the colour passed and flips the 24 colour bits, so white turns black and a
  // second call brings the old pixels back.
  writer.Fill(box, 0, R2_NOT);
  s->Touched(box);
}

bool CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
  const std::optional<BlitOp> op = BlitOf(rop);
  // Codes that read a source are refused here, so the null source passed on to Blit is never
  // dereferenced.
  if (!op || op->kind != BlitKind::Fill) return false;
  return Blit(*this, "PatBlt", x, y, width, height, nullptr, 0, 0, width, height, rop);
}

namespace {

// A region of logical coordinates in device ones.
std::optional<QRegion> DeviceRegion(const DcState& s, CRgn* region) {
  const GdiPtr data = region != nullptr ? qtlayer::Lookup(region->m_hObject) : nullptr;
  // A handle to another kind of object is refused, since the `region` field is meaningful for
  // regions alone.
  if (!data || data->kind != GdiKind::Region) return std::nullopt;
  return data->region.translated(s.Offset());
}

// QRect's right and bottom are the last pixels inside, and CRect's lie one past them: a region
// covering 0 to 9 both ways gives (0, 0, 10, 10).
CRect RegionBox(const QRegion& region) {
  if (region.isEmpty()) return CRect();
  const QRect box = region.boundingRect();
  return CRect(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
}

// The common path of the region calls. A null `brush` asks for inversion, in which case `rop2` is
// not used, so callers that mean to fill must turn a missing brush away themselves. `shape`, when
// given, derives the area to paint from the device region.
bool RegionCall(CDC& dc, const char* op, CRgn* region, const GdiPtr& brush, int rop2,
                const std::function<QRegion(const QRegion&)>& shape) {
  DcState* s = StateOf(dc.m_hDC);
  if (s == nullptr) return false;
  const std::optional<QRegion> device = DeviceRegion(*s, region);
  if (!device || (brush && brush->kind != GdiKind::Brush)) return false;
  RecordCall(*s, op, [&](CDrawRecord& record) {
    // The record holds the box of the region as passed, moved back to logical coordinates, even
    // when `shape` paints just a part of it.
    record.rect = RegionBox(device->translated(-s->Offset()));
    if (brush) record.color = brush->brush.lbColor;
  });
  const QRegion area = shape ? shape(*device) : *device;
  if (brush) {
    FillAreaWithBrush(*s, *brush, area, rop2);
  } else {
    PixelWriter writer(*s);
    if (writer.Active()) {
      // The rectangles of a QRegion do not overlap, so no pixel is inverted twice.
      for (const QRect& part : area) writer.Fill(part, 0, R2_NOT);
    }
  }
  s->Touched(area.boundingRect());
  return true;
}

}  // namespace

bool CDC::FillRgn(CRgn* region, CBrush* brush) {
  const GdiPtr data = brush != nullptr ? qtlayer::Lookup(brush->m_hObject) : nullptr;
  // The test of `data` has to come first, because RegionCall would take a null brush as a request
  // to invert. R2_COPYPEN keeps the DC's ROP2 mode out of the fill.
  return data && RegionCall(*this, "FillRgn", region, data, R2_COPYPEN, nullptr);
}

bool CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height) {
  const GdiPtr data = brush != nullptr ? qtlayer::Lookup(brush->m_hObject) : nullptr;
  if (!data || width < 1 || height < 1) return false;
  // What lies within width × height of the region's outside.
  return RegionCall(*this, "FrameRgn", region, data, R2_COPYPEN, [&](const QRegion& r) {
    // A pixel is inner if the region also covers those `width` away on either side and `height`
    // away above and below. For columns 0 to 99 and width 3 the shifted copies leave 3 to 96, so
    // the frame takes 0 to 2 and 97 to 99.
    const QRegion inner = r & r.translated(width, 0) & r.translated(-width, 0) & r.translated(0, height) &
                          r.translated(0, -height);
    return r - inner;
  });
}

bool CDC::PaintRgn(CRgn* region) {
  DcState* s = StateOf(m_hDC);
  // Without this test a DC that has no brush would invert the region instead of painting it.
  // Unlike FillRgn, this call follows the DC's ROP2 mode.
  if (s == nullptr || !s->brush) return false;
  return RegionCall(*this, "PaintRgn", region, s->brush, s->rop2, nullptr);
}

bool CDC::InvertRgn(CRgn* region) { return RegionCall(*this, "InvertRgn", region, nullptr, R2_NOT, nullptr); }

// ---------------------------------------------------------------- edges and frame controls

namespace {

// One pixel of edge on the flagged sides of `r` (device), top-left colour first so the
// bottom-right one owns the far corners; `r` shrinks past it.
void EdgeLayer(const DcState& s, QRect& r, UINT sides, COLORREF topLeft, COLORREF bottomRight) {
  if (r.isEmpty()) return;
  if ((sides & BF_TOP) != 0) FillPlain(s, QRect(r.left(), r.top(), r.width(), 1), topLeft);
  if ((sides & BF_LEFT) != 0) FillPlain(s, QRect(r.left(), r.top(), 1, r.height()), topLeft);
  if ((sides & BF_BOTTOM) != 0) FillPlain(s, QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
  if ((sides & BF_RIGHT) != 0) FillPlain(s, QRect(r.right(), r.top(), 1, r.height()), bottomRight);
  // Just the sides that were drawn move inwards, so the next layer still reaches the border on the
  // others. With top and left flagged, a 10 by 10 box becomes 9 by 9.
  r.adjust((sides & BF_LEFT) ? 1 : 0, (sides & BF_TOP) ? 1 : 0, (sides & BF_RIGHT) ? -1 : 0,
           (sides & BF_BOTTOM) ? -1 : 0);
}

// Draws the outer layer, then the inner one, then the middle, each within what the one before left
// of `r`. On return `r` is the space inside the edge, which DrawEdge can report to its caller and
// DrawFrameControl uses to place its glyphs.
void DrawEdgeDevice(const DcState& s, QRect& r, UINT edge, UINT flags) {
  const UINT sides = flags & BF_RECT;
  const bool mono = (flags & BF_MONO) != 0;
  const bool flat = (flags & BF_FLAT) != 0;
  if ((edge & BDR_OUTER) != 0) {
    if (mono) {
      EdgeLayer(s, r, sides, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
    } else if (flat) {
      EdgeLayer(s, r, sides, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW));
    } else if ((edge & BDR_RAISEDOUTER) != 0) {
      // BF_SOFT exchanges the light and highlight colours between the outer and inner raised
      // layers; the matching choice for the inner layer is made below.
      EdgeLayer(s, r, sides, GetSysColor((flags & BF_SOFT) ? COLOR_3DHIGHLIGHT : COLOR_3DLIGHT),
                GetSysColor(COLOR_3DDKSHADOW));
    } else {
      EdgeLayer(s, r, sides, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHIGHLIGHT));
    }
  }
  if ((edge & BDR_INNER) != 0) {
    if (mono) {
      EdgeLayer(s, r, sides, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW));
    } else if (flat) {
      EdgeLayer(s, r, sides, GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DFACE));
    } else if ((edge & BDR_RAISEDINNER) != 0) {
      EdgeLayer(s, r, sides, GetSysColor((flags & BF_SOFT) ? COLOR_3DLIGHT : COLOR_3DHIGHLIGHT),
                GetSysColor(COLOR_3DSHADOW));
    } else {
      EdgeLayer(s, r, sides, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
  }
  // `r` has already shrunk past the drawn sides, so filling it leaves the edge lines uncovered.
  if ((flags & BF_MIDDLE) != 0 && !r.isEmpty()) {
    FillPlain(s, r, GetSysColor(mono || flat ? COLOR_WINDOW : COLOR_3DFACE));
  }
}

// A filled glyph (device points) in a colour, anti-aliasing off as GDI draws them.
void Glyph(const DcState& s, const QPolygonF& shape, COLORREF color) {
  DcPainter painter(s);
  if (!painter.Active()) return;
  painter->setPen(Qt::NoPen);
  painter->setBrush(ToQColor(color));
  painter->drawPolygon(shape);
}

void GlyphLines(const DcState& s, const std::vector<QLineF>& lines, COLORREF color, qreal width) {
  DcPainter painter(s);
  if (!painter.Active()) return;
  painter->setPen(QPen(ToQColor(color), width, Qt::SolidLine, Qt::FlatCap));
  for (const QLineF& line : lines) painter->drawLine(line);
}

// A triangle pointing up, down, left or right in the middle of `r`.
QPolygonF Arrow(const QRect& r, UINT direction) {
  // `size` is half the arrow's base and also its height, with a floor of 2 so that it does not
  // vanish in small boxes. A 16 by 16 box gives 5: a base of 10 and a height of 5.
  const qreal size = std::max(2, std::min(r.width(), r.height()) / 3);
  const QPointF c(r.left() + r.width() / 2, r.top() + r.height() / 2);
  const qreal h = size / 2;
  switch (direction) {
    case DFCS_SCROLLUP: return QPolygonF({c + QPointF(-size, h), c + QPointF(size, h), c + QPointF(0, -h)});
    case DFCS_SCROLLLEFT: return QPolygonF({c + QPointF(h, -size), c + QPointF(h, size), c + QPointF(-h, 0)});
    case DFCS_SCROLLRIGHT: return QPolygonF({c + QPointF(-h, -size), c + QPointF(-h, size), c + QPointF(h, 0)});
    // Down is also the answer for any direction not listed above.
    default: return QPolygonF({c + QPointF(-size, -h), c + QPointF(size, -h), c + QPointF(0, h)});
  }
}

}  // namespace

bool CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || rect == nullptr) return false;
  RecordCall(*s, "DrawEdge", [&](CDrawRecord& record) {
    record.rect = CRect(*rect);
    record.kind = edge;
    record.format = flags;
  });
  if (rect->right <= rect->left || rect->bottom <= rect->top) return true;
  QRect r = DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom);
  DrawEdgeDevice(*s, r, edge, flags);
  if ((flags & BF_ADJUST) != 0) {
    // The interior goes back to the caller in logical, half-open form. With both layers on four
    // sides, 10 to 110 comes back as 12 to 108. If the edges used up the box, the result is an
    // empty rectangle at its top left, not one with its sides crossed.
    const QPoint o = s->Offset();
    *rect = r.isEmpty() ? RECT{r.left() - o.x(), r.top() - o.y(), r.left() - o.x(), r.top() - o.y()}
                        : RECT{r.left() - o.x(), r.top() - o.y(), r.right() + 1 - o.x(), r.bottom() + 1 - o.y()};
  }
  return true;
}

bool CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state) {
  DcState* s = StateOf(m_hDC);
  // The range test relies on the DFC_ types from caption to button being consecutive numbers.
  if (s == nullptr || rect == nullptr || type < DFC_CAPTION || type > DFC_BUTTON) return false;
  RecordCall(*s, "DrawFrameControl", [&](CDrawRecord& record) {
    record.rect = CRect(*rect);
    record.kind = type;
    record.format = state;
  });
  if (rect->right <= rect->left || rect->bottom <= rect->top) return true;
  QRect r = DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom);
  const bool pushed = (state & DFCS_PUSHED) != 0;
  const bool inactive = (state & DFCS_INACTIVE) != 0;
  const COLORREF ink = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  // The low byte says which variant to draw; the pushed, inactive, checked and flat flags lie
  // above it and must be masked off before the comparisons below.
  const UINT part = state & 0xFF;
  // Works on `r` by reference: after the call it is the face inside the two edge layers, and the
  // glyph code that follows measures itself against that, not against the full control.
  const auto button = [&] {
    const UINT flat = (state & DFCS_FLAT) != 0 ? BF_FLAT : 0;
    DrawEdgeDevice(*s, r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT | flat);
    if (pushed) r.translate(1, 1);  // the face's content moves with the press
  };
  switch (type) {
    case DFC_SCROLL:
      button();
      Glyph(*s, Arrow(r, part == DFCS_SCROLLCOMBOBOX ? DFCS_SCROLLDOWN : part), ink);
      break;
    case DFC_CAPTION: {
      button();
      const qreal m = std::max(2, std::min(r.width(), r.height()) / 4);
      // The margin is a quarter of the shorter side and at least 2, so a face 12 by 12 keeps a
      // margin of 3 around the glyph.
      const QRectF g = QRectF(r).adjusted(m, m, -m, -m);
      if (part == DFCS_CAPTIONCLOSE) {
        GlyphLines(*s, {QLineF(g.topLeft(), g.bottomRight()), QLineF(g.bottomLeft(), g.topRight())}, ink, 2);
      } else if (part == DFCS_CAPTIONMIN) {
        GlyphLines(*s, {QLineF(g.left(), g.bottom(), g.right(), g.bottom())}, ink, 2);
      } else {
        GlyphLines(*s, {QLineF(g.topLeft(), g.topRight()), QLineF(g.topRight(), g.bottomRight()),
                        QLineF(g.bottomRight(), g.bottomLeft()), QLineF(g.bottomLeft(), g.topLeft())},
                   ink, 1);
      }
      break;
    }
    case DFC_MENU:
      if (part == DFCS_MENUCHECK) {
        // Two strokes meet at the bottom of the tick. For a 16 by 16 box at the origin they run
        // from (4, 7) to (7, 13) and on to (11.8, 2).
        GlyphLines(*s, {QLineF(r.left() + r.width() * 0.25, r.center().y(), r.center().x(), r.bottom() - 2.0),
                        QLineF(r.center().x(), r.bottom() - 2.0, r.right() - r.width() * 0.2, r.top() + 2.0)},
                   ink, 2);
      } else {
        Glyph(*s, Arrow(r, DFCS_SCROLLRIGHT), ink);
      }
      break;
    case DFC_BUTTON:
      // The order of the tests matters: a check box is what remains when neither the push nor the
      // radio bit is set, as DFCS_BUTTONCHECK is zero and cannot be tested for.
      if ((state & DFCS_BUTTONPUSH) != 0) {
        button();
      } else if ((state & DFCS_BUTTONRADIO) != 0) {
        DcPainter painter(*s);
        if (!painter.Active()) break;
        const int side = std::min(r.width(), r.height());
        // The disc takes the shorter side, sits at the left and is centred in height. Its extent
        // is one less than `side`, so that the outline stays within the box.
        const QRectF disc(r.left(), r.top() + (r.height() - side) / 2, side - 1, side - 1);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(ToQColor(GetSysColor(COLOR_3DSHADOW)), 1));
        painter->setBrush(ToQColor(GetSysColor(pushed || inactive ? COLOR_3DFACE : COLOR_WINDOW)));
        painter->drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        if ((state & DFCS_CHECKED) != 0) {
          painter->setPen(Qt::NoPen);
          painter->setBrush(ToQColor(ink));
          // A third of the side is taken off at each edge: with a side of 13 the disc is 12 across
          // and the dot about 3.3.
          const qreal inset = side / 3.0;
          painter->drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
        }
      } else {
        const int side = std::min(r.width(), r.height());
        QRect box(r.left(), r.top() + (r.height() - side) / 2, side, side);
        // `box` shrinks by two pixels on each side here, so the fill that follows covers just the
        // inside: 9 by 9 for a box of 13.
        DrawEdgeDevice(*s, box, EDGE_SUNKEN, BF_RECT);
        FillPlain(*s, box, GetSysColor(pushed || inactive ? COLOR_3DFACE : COLOR_WINDOW));
        if ((state & DFCS_CHECKED) != 0) {
          const QRectF g = QRectF(box).adjusted(1.5, 1.5, -1.5, -1.5);
          GlyphLines(*s, {QLineF(g.left(), g.center().y(), g.left() + g.width() * 0.4, g.bottom()),
                          QLineF(g.left() + g.width() * 0.4, g.bottom(), g.right(), g.top())},
                     ink, 2);
        }
      }
      break;
    default: break;
  }
  // Worked out again from `rect`, because button() has shrunk `r` and may have shifted it, and the
  // edges around it changed too.
  s->Touched(DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom));
  return true;
}
