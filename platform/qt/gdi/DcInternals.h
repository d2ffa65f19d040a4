// Internal to the layer: what Dc.cpp, DcText.cpp and DcShapes.cpp share of drawing on a DC.
#pragma once

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/detail/GdiState.h"

namespace qtlayer::dcdetail {

inline DcState* StateOf(HDC hdc) { return reinterpret_cast<DcState*>(hdc); }

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

inline QRect DeviceRect(const DcState& s, int left, int top, int right, int bottom) {
  const QPoint o = s.Offset();
  return QRect(QPoint(left + o.x(), top + o.y()), QPoint(right - 1 + o.x(), bottom - 1 + o.y()));
}

inline QPoint DevicePoint(const DcState& s, int x, int y) { return QPoint(x, y) + s.Offset(); }

// How a pen or brush colour mixes with the target under a ROP2 mode. R2_NOP draws
// nothing; R2_BLACK and R2_WHITE replace the colour.
struct Mix {
  bool draws = true;
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  std::optional<QColor> fixed;
};

inline Mix MixOf(int rop2) {
  Mix mix;
  switch (rop2) {
    case R2_BLACK: mix.fixed = QColor(Qt::black); break;
    case R2_WHITE: mix.fixed = QColor(Qt::white); break;
    case R2_NOP: mix.draws = false; break;
    case R2_NOT: mix.mode = QPainter::RasterOp_NotDestination; break;
    case R2_XORPEN: mix.mode = QPainter::RasterOp_SourceXorDestination; break;
    case R2_NOTXORPEN: mix.mode = QPainter::RasterOp_NotSourceXorDestination; break;
    case R2_MASKPEN: mix.mode = QPainter::RasterOp_SourceAndDestination; break;
    case R2_MERGEPEN: mix.mode = QPainter::RasterOp_SourceOrDestination; break;
    case R2_NOTCOPYPEN: mix.mode = QPainter::RasterOp_NotSource; break;
    case R2_NOTMASKPEN: mix.mode = QPainter::RasterOp_NotSourceOrNotDestination; break;
    case R2_NOTMERGEPEN: mix.mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case R2_MASKNOTPEN: mix.mode = QPainter::RasterOp_NotSourceAndDestination; break;
    case R2_MASKPENNOT: mix.mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case R2_MERGENOTPEN: mix.mode = QPainter::RasterOp_NotSourceOrDestination; break;
    case R2_MERGEPENNOT: mix.mode = QPainter::RasterOp_SourceOrNotDestination; break;
    default: break;  // R2_COPYPEN
  }
  return mix;
}

// The DC's painter for one call. A call that narrows the clip further says so, and the
// DC's clip comes back with the next call.
class DcPainter {
 public:
  explicit DcPainter(const DcState& s) : m_state(s), m_painter(s.Painter()) {}
  bool Active() const { return m_painter != nullptr; }
  QPainter& operator*() { return *m_painter; }
  QPainter* operator->() { return m_painter; }
  void IntersectClip(const QRect& device) {
    m_painter->setClipRect(device, Qt::IntersectClip);
    m_state.PainterClipChanged();
  }
  void IntersectClip(const QRegion& device) {
    m_painter->setClipRegion(device, Qt::IntersectClip);
    m_state.PainterClipChanged();
  }

 private:
  const DcState& m_state;
  QPainter* m_painter;
};

inline bool IsNullPen(const GdiPtr& pen) { return !pen || (pen->pen.lopnStyle & PS_STYLE_MASK) == PS_NULL; }
inline bool IsNullBrush(const GdiPtr& brush) { return !brush || brush->brush.lbStyle == BS_NULL; }
inline int PenWidth(const GdiPtr& pen) { return pen ? std::max<int>(1, pen->pen.lopnWidth.x) : 1; }
inline bool IsCosmetic(const GdiPtr& pen) { return PenWidth(pen) <= 1; }

// The pen colour mixed into a target pixel by a ROP2 mode, exactly, on the 24 colour bits.
inline QRgb MixPixel(int rop2, QRgb pen, QRgb dst) {
  QRgb out;
  switch (rop2) {
    case R2_BLACK: out = 0; break;
    case R2_NOTMERGEPEN: out = ~(pen | dst); break;
    case R2_MASKNOTPEN: out = ~pen & dst; break;
    case R2_NOTCOPYPEN: out = ~pen; break;
    case R2_MASKPENNOT: out = pen & ~dst; break;
    case R2_NOT: out = ~dst; break;
    case R2_XORPEN: out = pen ^ dst; break;
    case R2_NOTMASKPEN: out = ~(pen & dst); break;
    case R2_MASKPEN: out = pen & dst; break;
    case R2_NOTXORPEN: out = ~(pen ^ dst); break;
    case R2_NOP: out = dst; break;
    case R2_MERGENOTPEN: out = ~pen | dst; break;
    case R2_MERGEPENNOT: out = pen | ~dst; break;
    case R2_MERGEPEN: out = pen | dst; break;
    case R2_WHITE: out = 0xFFFFFF; break;
    default: out = pen; break;  // R2_COPYPEN
  }
  return 0xFF000000u | (out & 0xFFFFFFu);
}

inline QRgb ToQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Writes pixels straight into the DC's target, inside what is visible, mixed by a ROP2 mode.
class PixelWriter {
 public:
  explicit PixelWriter(const DcState& s) : m_target(s.PixelTarget()), m_rects(s.Visible()) {
    if (m_target == nullptr) return;
    m_bits = m_target->bits();
    m_stride = m_target->bytesPerLine();
    m_box = m_rects.boundingRect();
    m_single = m_rects.rectCount() == 1;
  }
  bool Active() const { return m_target != nullptr && !m_box.isEmpty(); }
  const QRect& Box() const { return m_box; }
  // Whether what is visible is the box alone.
  bool Single() const { return m_single; }
  QRgb* Row(int y) { return reinterpret_cast<QRgb*>(m_bits + static_cast<qsizetype>(y) * m_stride); }
  void Put(int x, int y, QRgb color, int rop2) {
    if (!m_box.contains(x, y)) return;
    if (!m_single && !m_rects.contains(QPoint(x, y))) return;
    QRgb* p = reinterpret_cast<QRgb*>(m_bits + static_cast<qsizetype>(y) * m_stride) + x;
    *p = MixPixel(rop2, color, *p);
  }
  // Fills a device rectangle.
  void Fill(const QRect& device, QRgb color, int rop2) {
    for (const QRect& part : m_rects) {
      const QRect r = part & device;
      for (int y = r.top(); y <= r.bottom() && !r.isEmpty(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(m_bits + static_cast<qsizetype>(y) * m_stride) + r.left();
        if (rop2 == R2_COPYPEN) {
          std::fill_n(row, r.width(), 0xFF000000u | color);
        } else {
          for (int x = 0; x < r.width(); ++x) row[x] = MixPixel(rop2, color, row[x]);
        }
      }
    }
  }

 private:
  QImage* m_target;
  const QRegion& m_rects;
  uchar* m_bits = nullptr;
  qsizetype m_stride = 0;
  QRect m_box;
  bool m_single = true;
};

// Defined in Dc.cpp.
void DrawCosmeticSegments(const DcState& s, const QPoint* vertices, size_t count, bool closed);
QPen WidePen(const DcState& s, const Mix& mix);
QBrush PaintBrush(const DcState& s, const qtlayer::GdiObjectData& b, const Mix& mix);
void FillAreaWithBrush(const DcState& s, const qtlayer::GdiObjectData& brush, const QRegion& area, int rop2);
void FillPlain(const DcState& s, const QRect& device, COLORREF color);
QRect NormalizedDeviceRect(const DcState& s, int x, int y, int cx, int cy);
std::vector<QPoint> DevicePoints(const DcState& s, const POINT* points, int count);
QRect BoundsOf(const std::vector<QPoint>& points, int grow);
std::vector<CPoint> LogicalPoints(const POINT* points, int count);
void Record(const DcState& s, CDrawRecord&& record);

// Records a call on a DC that records (`fill` adds what the call drew); a DC that does not
// builds nothing.
template <class Fill>
void RecordCall(const DcState& s, const char* op, Fill&& fill) {
  if (s.records == nullptr) return;
  CDrawRecord record;
  record.op = op;
  fill(record);
  Record(s, std::move(record));
}

}  // namespace qtlayer::dcdetail
