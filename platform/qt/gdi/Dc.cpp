#include "platform/qt/gdi/Dc.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QScreen>
#include <QGlyphRun>
#include <cmath>
#include <functional>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Messages.h"
#include "platform/qt/gdi/FontMetrics.h"
#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/GdiState.h"
#include "platform/qt/detail/GlyphStamps.h"
#include "platform/qt/detail/WindowInternals.h"

using qtlayer::GdiKind;
using qtlayer::GdiPtr;

// ---------------------------------------------------------------- DcState

QImage* DcState::Target() const {
  if (surface) return &surface->image;
  return bitmap ? &bitmap->image : nullptr;
}

QRect DcState::Bounds() const {
  const QImage* target = Target();
  return target != nullptr ? target->rect() : QRect();
}

const QRegion& DcState::Visible() const {
  const QImage* target = Target();
  const QSize size = target != nullptr ? target->size() : QSize();
  if (m_visibleKey != m_clipGeneration || m_visibleTarget != target || m_visibleSize != size) {
    QRegion visible(Bounds());
    if (systemClip) visible &= *systemClip;
    if (appClip) visible &= *appClip;
    m_visible = visible;
    m_visibleKey = m_clipGeneration;
    m_visibleTarget = target;
    m_visibleSize = size;
  }
  return m_visible;
}

void DcState::Touched(const QRect& device) const {
  // Only what the clip let through changed: a paint DC's fill of the whole client area
  // shows again no more than the update region.
  if (surface) surface->Show(device & Visible().boundingRect());
}

namespace {
// Which DC holds an open painter on which image, so that another can take it over.
std::mutex g_painterMutex;
std::unordered_map<const QImage*, const DcState*> g_painters;
}  // namespace

void qtlayer::ReleasePainter(const QImage* image) {
  const DcState* holder = nullptr;
  {
    std::lock_guard lock(g_painterMutex);
    const auto it = g_painters.find(image);
    if (it != g_painters.end()) holder = it->second;
  }
  if (holder != nullptr) holder->EndPainter();
}

DcState::~DcState() { EndPainter(); }

void DcState::EndPainter() const {
  if (!m_painter) return;
  {
    std::lock_guard lock(g_painterMutex);
    const auto it = g_painters.find(m_painterTarget);
    if (it != g_painters.end() && it->second == this) g_painters.erase(it);
  }
  // A painter whose image was replaced underneath it (a window resized while the DC
  // lived) has nothing left to finish; ending it only lets the device go.
  m_painter->end();
  m_painter.reset();
  m_painterTarget = nullptr;
  painterFont = nullptr;
}

QPainter* DcState::Painter() const {
  QImage* target = Target();
  if (m_painter && (m_painterTarget != target || target == nullptr || !target->isDetached() ||
                    m_painterBits != target->constBits() || m_painterSize != target->size())) {
    EndPainter();
  }
  if (target == nullptr || target->isNull() || Visible().isEmpty()) return nullptr;
  if (!m_painter) {
    if (target->paintingActive()) qtlayer::ReleasePainter(target);
    if (target->paintingActive()) return nullptr;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(target)) return nullptr;
    m_painter = std::move(painter);
    m_painterTarget = target;
    m_painterBits = target->constBits();
    m_painterSize = target->size();
    m_painterClip = ~uint64_t{0};
    painterFont = nullptr;
    std::lock_guard lock(g_painterMutex);
    g_painters[target] = this;
  }
  if (m_painterClip != m_clipGeneration) {
    const QRegion& visible = Visible();
    if (visible.rectCount() == 1 && visible.boundingRect() == Bounds()) {
      m_painter->setClipping(false);
    } else {
      m_painter->setClipRegion(visible);
    }
    m_painterClip = m_clipGeneration;
  }
  m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  m_painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform, false);
  m_painter->setRenderHint(QPainter::TextAntialiasing, true);
  return m_painter.get();
}

QImage* DcState::PixelTarget() const {
  QImage* target = Target();
  if (target == nullptr || target->isNull()) return nullptr;
  if (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32) return nullptr;
  // Writing detaches a shared image: a painter on the old data would draw elsewhere.
  if (m_painter && !target->isDetached()) EndPainter();
  return target;
}

namespace {

// Live device contexts, so that FromHandle never answers for a dead one.
std::mutex g_dcMutex;
std::unordered_set<const DcState*> g_liveDcs;

DcState* StateOf(HDC hdc) { return reinterpret_cast<DcState*>(hdc); }

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF FromQRgb(QRgb rgb) { return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

QRect DeviceRect(const DcState& s, int left, int top, int right, int bottom) {
  const QPoint o = s.Offset();
  return QRect(QPoint(left + o.x(), top + o.y()), QPoint(right - 1 + o.x(), bottom - 1 + o.y()));
}

QPoint DevicePoint(const DcState& s, int x, int y) { return QPoint(x, y) + s.Offset(); }

// How a pen or brush colour mixes with the target under a ROP2 mode. R2_NOP draws
// nothing; R2_BLACK and R2_WHITE replace the colour.
struct Mix {
  bool draws = true;
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  std::optional<QColor> fixed;
};

Mix MixOf(int rop2) {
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

bool IsNullPen(const GdiPtr& pen) { return !pen || (pen->pen.lopnStyle & PS_STYLE_MASK) == PS_NULL; }
bool IsNullBrush(const GdiPtr& brush) { return !brush || brush->brush.lbStyle == BS_NULL; }
int PenWidth(const GdiPtr& pen) { return pen ? std::max<int>(1, pen->pen.lopnWidth.x) : 1; }
bool IsCosmetic(const GdiPtr& pen) { return PenWidth(pen) <= 1; }

// The on/off runs of the styled one-pixel pens, in pixels.
std::vector<int> StylePattern(const qtlayer::GdiObjectData& pen) {
  switch (pen.pen.lopnStyle & PS_STYLE_MASK) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: {
      std::vector<int> runs;
      for (qreal run : pen.dashes) runs.push_back(static_cast<int>(run));
      if (runs.size() % 2 != 0) runs.insert(runs.end(), runs.begin(), runs.end());
      return runs;
    }
    default: return {};
  }
}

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

// Walks the pixels of a one-pixel line from `from` towards `to`, without `to` itself, that
// fall within `bounds` along the line's main axis (a line far outside the surface costs
// only what shows), calling put(point, step); `step` counts the pixels of connected lines
// for the dash pattern. The minor coordinate is i × delta / n rounded half up, kept
// incrementally.
template <class Put>
void WalkLine(QPoint from, QPoint to, const QRect& bounds, int64_t& step, Put&& put) {
  const int64_t dx = static_cast<int64_t>(to.x()) - from.x();
  const int64_t dy = static_cast<int64_t>(to.y()) - from.y();
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int64_t n = std::max(std::abs(dx), std::abs(dy));
  if (n == 0) return;
  const int64_t major0 = xMajor ? from.x() : from.y();
  const int64_t minor0 = xMajor ? from.y() : from.x();
  const int64_t majorSign = (xMajor ? dx : dy) > 0 ? 1 : -1;
  const int64_t minorDelta = xMajor ? dy : dx;
  const int64_t lo = xMajor ? bounds.left() : bounds.top();
  const int64_t hi = xMajor ? bounds.right() : bounds.bottom();
  const int64_t first = std::max<int64_t>(0, majorSign > 0 ? lo - major0 : major0 - hi);
  const int64_t last = std::min<int64_t>(n - 1, majorSign > 0 ? hi - major0 : major0 - lo);
  if (first <= last) {
    // minor offset = floor((2 i delta + n) / 2n), stepped without dividing.
    const int64_t d = 2 * n;
    const int64_t num = 2 * first * minorDelta + n;
    int64_t q = num >= 0 ? num / d : -((-num + d - 1) / d);
    int64_t r = num - q * d;
    const int64_t inc = 2 * minorDelta;
    for (int64_t i = first; i <= last; ++i) {
      const int major = static_cast<int>(major0 + majorSign * i);
      const int minor = static_cast<int>(minor0 + q);
      if (xMajor) {
        put(major, minor, step + i);
      } else {
        put(minor, major, step + i);
      }
      r += inc;
      if (r >= d) {
        ++q;
        r -= d;
      } else if (r < 0) {
        --q;
        r += d;
      }
    }
  }
  step += n;
}

// Draws connected one-pixel segments (device points) with the pen's style: each segment
// leaves out its end point, so a closed figure draws every pixel once.
void DrawCosmeticSegments(const DcState& s, const QPoint* vertices, size_t count, bool closed) {
  if (s.rop2 == R2_NOP || count < 2) return;
  PixelWriter writer(s);
  if (!writer.Active()) return;
  const std::vector<int> pattern = StylePattern(*s.pen);
  int period = 0;
  for (int run : pattern) period += run;
  const QRgb on = ToQRgb(s.pen->pen.lopnColor);
  // The gaps of a styled line take the background colour in OPAQUE mode.
  const bool gaps = s.bkMode == OPAQUE;
  const QRgb off = ToQRgb(s.bkColor);
  const int rop2 = s.rop2;
  int64_t step = 0;
  const auto put = [&](int x, int y, int64_t at) {
    if (period == 0) {
      writer.Put(x, y, on, rop2);
      return;
    }
    int phase = static_cast<int>(at % period);
    size_t run = 0;
    while (phase >= pattern[run]) phase -= pattern[run++];
    if (run % 2 == 0) {
      writer.Put(x, y, on, rop2);
    } else if (gaps) {
      writer.Put(x, y, off, rop2);
    }
  };
  // A plain horizontal segment (a list's dotted grid line, drawn once per row) is written
  // along its row: the pixels WalkLine would put, without walking.
  std::vector<uint8_t> inked;
  if (period > 0 && period <= 4096) {
    for (size_t run = 0; run < pattern.size(); ++run) inked.insert(inked.end(), static_cast<size_t>(pattern[run]), run % 2 == 0 ? 1 : 0);
  }
  const auto horizontal = [&](QPoint from, QPoint to) {
    if (from.y() != to.y() || rop2 != R2_COPYPEN || !writer.Single() || (period > 0 && inked.empty())) return false;
    const int64_t dx = static_cast<int64_t>(to.x()) - from.x();
    const int64_t n = std::abs(dx);
    const int64_t sign = dx > 0 ? 1 : -1;
    const QRect& box = writer.Box();
    if (n > 0 && from.y() >= box.top() && from.y() <= box.bottom()) {
      const int64_t first = std::max<int64_t>(0, sign > 0 ? box.left() - from.x() : from.x() - box.right());
      const int64_t last = std::min<int64_t>(n - 1, sign > 0 ? box.right() - from.x() : from.x() - box.left());
      QRgb* row = writer.Row(from.y());
      const QRgb onPixel = 0xFF000000u | on;
      const QRgb offPixel = 0xFF000000u | off;
      for (int64_t i = first; i <= last; ++i) {
        const int64_t x = from.x() + sign * i;
        if (period == 0 || inked[static_cast<size_t>((step + i) % period)] != 0) {
          row[x] = onPixel;
        } else if (gaps) {
          row[x] = offPixel;
        }
      }
    }
    step += n;
    return true;
  };
  const auto segment = [&](QPoint from, QPoint to) {
    if (!horizontal(from, to)) WalkLine(from, to, writer.Box(), step, put);
  };
  for (size_t i = 0; i + 1 < count; ++i) segment(vertices[i], vertices[i + 1]);
  if (closed) segment(vertices[count - 1], vertices[0]);
}

QPen WidePen(const DcState& s, const Mix& mix) {
  const UINT style = s.pen->pen.lopnStyle;
  QPen pen(mix.fixed.value_or(ToQColor(s.pen->pen.lopnColor)), PenWidth(s.pen));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  if ((style & PS_TYPE_MASK) == PS_GEOMETRIC) {
    const UINT cap = style & PS_ENDCAP_MASK;
    const UINT join = style & PS_JOIN_MASK;
    pen.setCapStyle(cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : cap == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
    switch (style & PS_STYLE_MASK) {
      case PS_DASH: pen.setStyle(Qt::DashLine); break;
      case PS_DOT: pen.setStyle(Qt::DotLine); break;
      case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
      case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
      case PS_USERSTYLE: {
        // Runs are in logical units; Qt counts them in pen widths.
        QList<qreal> runs;
        for (qreal run : s.pen->dashes) runs << run / PenWidth(s.pen);
        if (runs.size() % 2 != 0) runs << runs;
        pen.setDashPattern(runs);
        break;
      }
      default: break;
    }
  }
  return pen;
}

// The rows of the hatch tiles, the leftmost pixel in the top bit.
constexpr uint8_t kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// What a GDI brush paints with on this DC. Hatch and pattern tiles start at the brush
// origin; a hatch's gaps are the background colour when OPAQUE and see-through when not;
// a one-bit pattern draws 0 bits in the text colour and 1 bits in the background colour.
QBrush PaintBrush(const DcState& s, const qtlayer::GdiObjectData& b, const Mix& mix) {
  if (mix.fixed) return QBrush(*mix.fixed);
  QImage tile;
  if (b.brush.lbStyle == BS_HATCHED) {
    tile = QImage(8, 8, QImage::Format_ARGB32);
    tile.fill(s.bkMode == OPAQUE ? ToQColor(s.bkColor) : QColor(Qt::transparent));
    const auto& rows = kHatchRows[std::min<uintptr_t>(b.brush.lbHatch, 5)];
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if ((rows[y] >> (7 - x)) & 1) tile.setPixel(x, y, 0xFF000000u | ToQColor(b.brush.lbColor).rgb());
      }
    }
  } else if (b.brush.lbStyle == BS_PATTERN && !b.image.isNull()) {
    tile = b.image.convertToFormat(QImage::Format_RGB32);
    if (b.monochrome) {
      const QRgb zero = 0xFF000000u | ToQColor(s.textColor).rgb();
      const QRgb one = 0xFF000000u | ToQColor(s.bkColor).rgb();
      for (int y = 0; y < tile.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < tile.width(); ++x) row[x] = (row[x] & 0xFFFFFF) != 0 ? one : zero;
      }
    }
  } else {
    return QBrush(ToQColor(b.brush.lbColor));
  }
  QBrush brush(tile);
  brush.setTransform(QTransform::fromTranslate(s.brushOrg.x(), s.brushOrg.y()));
  return brush;
}

// Fills a device area with a brush under the ROP2 mode.
void FillAreaWithBrush(const DcState& s, const qtlayer::GdiObjectData& brush, const QRegion& area, int rop2) {
  if (brush.brush.lbStyle == BS_NULL || area.isEmpty() || rop2 == R2_NOP) return;
  if (brush.brush.lbStyle == BS_SOLID) {
    PixelWriter writer(s);
    if (writer.Active()) {
      for (const QRect& part : area) writer.Fill(part, ToQRgb(brush.brush.lbColor), rop2);
      return;
    }
  }
  DcPainter painter(s);
  if (!painter.Active()) return;
  const Mix mix = MixOf(rop2);
  painter->setCompositionMode(mix.mode);
  const QBrush qbrush = PaintBrush(s, brush, mix);
  for (const QRect& part : area) painter->fillRect(part, qbrush);
}

// Fills a device rectangle with the selected brush under the ROP2 mode.
void FillWithBrush(DcPainter&, const DcState& s, const QRect& rect) {
  if (IsNullBrush(s.brush) || rect.isEmpty()) return;
  FillAreaWithBrush(s, *s.brush, QRegion(rect), s.rop2);
}

// Text lines of DrawText: explicit breaks only.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Drops the mnemonic markers: '&' before a character goes, "&&" is one '&'.
std::u16string StripPrefix(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out.push_back(u'&');
        ++i;
      }
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

void qtlayer::WindowSurface::Show(const QRect& rect) const {
  if (!widget || rect.isEmpty()) return;
  // Asking again from inside the paint event would paint and flush the same pixels twice.
  if (showing && showing->contains(rect)) return;
  widget->update(rect.translated(clientOffset));
}

// ---------------------------------------------------------------- CDC

namespace {

DcState& NewState(CDC* owner) {
  auto* s = new DcState;
  s->owner = owner;
  s->pen = qtlayer::Stock(BLACK_PEN);
  s->brush = qtlayer::Stock(WHITE_BRUSH);
  s->font = qtlayer::Stock(SYSTEM_FONT);
  std::lock_guard lock(g_dcMutex);
  g_liveDcs.insert(s);
  return *s;
}

void Record(const DcState& s, CDrawRecord&& record) {
  if (s.records == nullptr) return;
  if (s.pen) {
    record.penColor = s.pen->pen.lopnColor;
    record.penStyle = s.pen->pen.lopnStyle;
    record.penWidth = s.pen->pen.lopnWidth.x;
  }
  if (s.brush) {
    record.brushColor = s.brush->brush.lbColor;
    record.brushStyle = s.brush->brush.lbStyle;
  }
  record.textColor = s.textColor;
  record.bkColor = s.bkColor;
  record.bkMode = s.bkMode;
  record.rop2 = s.rop2;
  if (s.font) {
    const LOGFONT& font = s.font->font;
    size_t n = 0;
    while (n < LF_FACESIZE && font.lfFaceName[n] != 0) ++n;
    record.fontFace = CXStringT(std::u16string_view(font.lfFaceName, n));
    record.fontHeight = font.lfHeight;
    record.fontWeight = font.lfWeight;
    record.fontUnderline = font.lfUnderline != 0;
  }
  record.windowOrg = CPoint(s.windowOrg.x(), s.windowOrg.y());
  s.records->push_back(std::move(record));
}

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

}  // namespace

CDC::~CDC() { DeleteDC(); }

CDC* CDC::FromHandle(HDC hdc) {
  std::lock_guard lock(g_dcMutex);
  const auto it = g_liveDcs.find(StateOf(hdc));
  return it == g_liveDcs.end() ? nullptr : (*it)->owner;
}

bool CDC::CreateCompatibleDC(CDC* target) {
  if (m_hDC != nullptr) return false;
  DcState& s = NewState(this);
  s.bitmap = qtlayer::DefaultBitmap();
  const DcState* from = target != nullptr ? StateOf(target->m_hDC) : nullptr;
  if (from != nullptr && from->recordCompatible) {
    s.records = from->records;
    s.recordCompatible = true;
  }
  m_hDC = reinterpret_cast<HDC>(&s);
  return true;
}

bool CDC::AttachWindow(HWND hwnd) {
  auto surface = qtlayer::SurfaceOf(hwnd);
  if (!surface || m_hDC != nullptr) return false;
  DcState& s = NewState(this);
  s.surface = std::move(surface);
  s.records = qtlayer::DrawRecorderOf(hwnd);
  s.recordCompatible = s.records != nullptr && qtlayer::DrawRecorderThroughBuffers(hwnd);
  m_hDC = reinterpret_cast<HDC>(&s);
  return true;
}

bool CDC::DeleteDC() {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return false;
  {
    std::lock_guard lock(g_dcMutex);
    g_liveDcs.erase(s);
  }
  if (s->bitmap && s->bitmap->selectedIn == s) s->bitmap->selectedIn = nullptr;
  delete s;
  m_hDC = nullptr;
  return true;
}

namespace {

// Selects the object of `handle` into the DC; the object it replaces (null when none, or
// when nothing was selected).
GdiPtr SelectData(DcState* s, HGDIOBJ handle) {
  if (s == nullptr) return nullptr;
  GdiPtr data = qtlayer::Lookup(handle);
  if (!data) {
    // An object deleted while selected here, selected back (what SelectObject returned).
    const auto kept = std::find_if(s->keepAlive.begin(), s->keepAlive.end(),
                                   [&](const GdiPtr& k) { return qtlayer::HandleOf(k.get()) == handle; });
    if (kept == s->keepAlive.end()) return nullptr;
    data = *kept;
  }
  GdiPtr* slot = nullptr;
  switch (data->kind) {
    case GdiKind::Pen: slot = &s->pen; break;
    case GdiKind::Brush: slot = &s->brush; break;
    case GdiKind::Font: slot = &s->font; break;
    case GdiKind::Bitmap:
      if (s->surface || (data->selectedIn != nullptr && data->selectedIn != s)) return nullptr;
      slot = &s->bitmap;
      break;
    case GdiKind::Region: return nullptr;  // a clip region goes through SelectClipRgn
  }
  if (data->kind == GdiKind::Font) s->painterFont = nullptr;
  GdiPtr previous = std::exchange(*slot, data);
  if (data->kind == GdiKind::Bitmap) {
    // The painter must not outlive the bitmap it paints, which may go as soon as it is out.
    s->EndPainter();
    if (previous && previous->selectedIn == s) previous->selectedIn = nullptr;
    if (!data->stock) data->selectedIn = s;
  }
  if (!previous) return nullptr;
  // A deleted object stays with the DC, so what is returned can be selected back.
  if (!previous->registered && std::find(s->keepAlive.begin(), s->keepAlive.end(), previous) == s->keepAlive.end()) {
    s->keepAlive.push_back(previous);
  }
  return previous;
}

// The C++ object of what was selected before: its owner, or its stand-in (also for a
// handle already deleted and kept alive by the DC).
template <class T>
T* SelectTyped(CDC& dc, CGdiObject* object) {
  if (object == nullptr || dc.m_hDC == nullptr) return nullptr;
  return static_cast<T*>(qtlayer::ObjectFor(SelectData(StateOf(dc.m_hDC), object->m_hObject)));
}

}  // namespace

HGDIOBJ CDC::SelectObject(HGDIOBJ handle) {
  const GdiPtr previous = SelectData(StateOf(m_hDC), handle);
  return previous ? qtlayer::HandleOf(previous.get()) : nullptr;
}

CPen* CDC::SelectObject(CPen* pen) { return SelectTyped<CPen>(*this, pen); }
CBrush* CDC::SelectObject(CBrush* brush) { return SelectTyped<CBrush>(*this, brush); }
CFont* CDC::SelectObject(CFont* font) { return SelectTyped<CFont>(*this, font); }
CBitmap* CDC::SelectObject(CBitmap* bitmap) { return SelectTyped<CBitmap>(*this, bitmap); }
CGdiObject* CDC::SelectObject(CGdiObject* object) { return SelectTyped<CGdiObject>(*this, object); }

CGdiObject* CDC::SelectStockObject(int index) {
  const HGDIOBJ stock = GetStockObject(index);
  if (stock == nullptr) return nullptr;
  return SelectTyped<CGdiObject>(*this, CGdiObject::FromHandle(stock));
}

CPen* CDC::GetCurrentPen() const {
  const DcState* s = StateOf(m_hDC);
  return s ? static_cast<CPen*>(qtlayer::ObjectFor(s->pen)) : nullptr;
}
CBrush* CDC::GetCurrentBrush() const {
  const DcState* s = StateOf(m_hDC);
  return s ? static_cast<CBrush*>(qtlayer::ObjectFor(s->brush)) : nullptr;
}
CFont* CDC::GetCurrentFont() const {
  const DcState* s = StateOf(m_hDC);
  return s ? static_cast<CFont*>(qtlayer::ObjectFor(s->font)) : nullptr;
}
CBitmap* CDC::GetCurrentBitmap() const {
  const DcState* s = StateOf(m_hDC);
  return s && s->bitmap ? static_cast<CBitmap*>(qtlayer::ObjectFor(s->bitmap)) : nullptr;
}

#define VT_DC_SETTER(Name, Type, field, invalid)     \
  Type CDC::Set##Name(Type value) {                  \
    DcState* s = StateOf(m_hDC);                     \
    return s ? std::exchange(s->field, value) : invalid; \
  }                                                  \
  Type CDC::Get##Name() const {                      \
    const DcState* s = StateOf(m_hDC);               \
    return s ? s->field : invalid;                   \
  }
VT_DC_SETTER(TextColor, COLORREF, textColor, CLR_INVALID)
VT_DC_SETTER(BkColor, COLORREF, bkColor, CLR_INVALID)
VT_DC_SETTER(PolyFillMode, int, polyFillMode, 0)
VT_DC_SETTER(StretchBltMode, int, stretchMode, 0)
#undef VT_DC_SETTER

int CDC::SetBkMode(int mode) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(s->bkMode, mode);
}
int CDC::GetBkMode() const {
  const DcState* s = StateOf(m_hDC);
  return s ? s->bkMode : 0;
}
int CDC::SetROP2(int mode) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || mode < R2_BLACK || mode > R2_WHITE) return 0;
  return std::exchange(s->rop2, mode);
}
int CDC::GetROP2() const {
  const DcState* s = StateOf(m_hDC);
  return s ? s->rop2 : 0;
}

int CDC::GetDeviceCaps(int index) const {
  if (index == LOGPIXELSX || index == LOGPIXELSY) return kScreenDpi;
  if (index == VREFRESH) {
    // The primary screen's refresh rate in whole hertz; 60 when the screen does not say.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal rate = screen != nullptr ? screen->refreshRate() : 0.0;
    return rate >= 1.0 ? static_cast<int>(std::lround(rate)) : 60;
  }
  return 0;
}

namespace {
// The window, viewport and brush origins: set one and answer the one it replaced.
CPoint ExchangeOrigin(HDC hdc, QPoint DcState::*origin, int x, int y) {
  DcState* s = StateOf(hdc);
  if (s == nullptr) return CPoint();
  const QPoint previous = std::exchange(s->*origin, QPoint(x, y));
  return CPoint(previous.x(), previous.y());
}

CPoint OriginOf(HDC hdc, QPoint DcState::*origin) {
  const DcState* s = StateOf(hdc);
  return s ? CPoint((s->*origin).x(), (s->*origin).y()) : CPoint();
}
}  // namespace

CPoint CDC::SetWindowOrg(int x, int y) { return ExchangeOrigin(m_hDC, &DcState::windowOrg, x, y); }

CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  const CPoint org = GetWindowOrg();
  return SetWindowOrg(org.x + dx, org.y + dy);
}

CPoint CDC::GetWindowOrg() const { return OriginOf(m_hDC, &DcState::windowOrg); }

namespace {
int ClipKind(const DcState& s) {
  const QRegion visible = s.Visible();
  if (visible.isEmpty()) return NULLREGION;
  return visible.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return ERROR;
  const QRegion rect = right > left && bottom > top ? QRegion(DeviceRect(*s, left, top, right, bottom)) : QRegion();
  s->appClip = s->appClip ? *s->appClip & rect : rect;
  s->ClipChanged();
  return ClipKind(*s);
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return ERROR;
  const QRegion base = s->appClip ? *s->appClip : QRegion(s->Bounds());
  s->appClip = right > left && bottom > top ? base.subtracted(DeviceRect(*s, left, top, right, bottom)) : base;
  s->ClipChanged();
  return ClipKind(*s);
}

int CDC::SelectClipRgn(CRgn* region) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return ERROR;
  if (region == nullptr) {
    s->appClip.reset();
    s->ClipChanged();
    return ClipKind(*s);
  }
  const GdiPtr data = qtlayer::Lookup(region->m_hObject);
  if (!data || data->kind != GdiKind::Region) return ERROR;
  s->appClip = data->region;
  s->ClipChanged();
  return ClipKind(*s);
}

int CDC::GetClipBox(LPRECT rect) const {
  const DcState* s = StateOf(m_hDC);
  if (s == nullptr || rect == nullptr) return ERROR;
  const QRegion visible = s->Visible();
  if (visible.isEmpty()) {
    *rect = RECT{};
    return NULLREGION;
  }
  const QRect box = visible.boundingRect().translated(-s->Offset());
  *rect = RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
  return ClipKind(*s);
}

CPoint CDC::MoveTo(int x, int y) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return CPoint();
  const QPoint previous = std::exchange(s->position, QPoint(x, y));
  return CPoint(previous.x(), previous.y());
}

CPoint CDC::GetCurrentPosition() const {
  const DcState* s = StateOf(m_hDC);
  return s ? CPoint(s->position.x(), s->position.y()) : CPoint();
}

bool CDC::LineTo(int x, int y) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return false;
  const QPoint from = s->position;
  s->position = QPoint(x, y);
  RecordCall(*s, "LineTo", [&](CDrawRecord& record) {
    record.points = {CPoint(from.x(), from.y()), CPoint(x, y)};
  });
  if (IsNullPen(s->pen)) return true;
  const QPoint ends[2] = {DevicePoint(*s, from.x(), from.y()), DevicePoint(*s, x, y)};
  const QPoint a = ends[0];
  const QPoint b = ends[1];
  if (IsCosmetic(s->pen)) {
    DrawCosmeticSegments(*s, ends, 2, false);
  } else {
    DcPainter painter(*s);
    const Mix mix = MixOf(s->rop2);
    if (!painter.Active() || !mix.draws) return true;
    painter->setCompositionMode(mix.mode);
    painter->setPen(WidePen(*s, mix));
    painter->drawLine(a, b);  // aliased Qt drawing is centred on whole coordinates
  }
  const int grow = PenWidth(s->pen);
  s->Touched(QRect(a, b).normalized().adjusted(-grow, -grow, grow, grow));
  return true;
}

namespace {

std::vector<QPoint> DevicePoints(const DcState& s, const POINT* points, int count) {
  std::vector<QPoint> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(DevicePoint(s, points[i].x, points[i].y));
  return out;
}

QRect BoundsOf(const std::vector<QPoint>& points, int grow) {
  if (points.empty()) return {};
  QRect bounds(points.front(), points.front());
  for (const QPoint& p : points) bounds |= QRect(p, p);
  return bounds.adjusted(-grow, -grow, grow, grow);
}

std::vector<CPoint> LogicalPoints(const POINT* points, int count) {
  std::vector<CPoint> out;
  for (int i = 0; i < count; ++i) out.emplace_back(points[i]);
  return out;
}

}  // namespace

bool CDC::Polyline(const POINT* points, int count) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || points == nullptr || count < 2) return false;
  RecordCall(*s, "Polyline", [&](CDrawRecord& record) {
    record.points = LogicalPoints(points, count);
  });
  if (IsNullPen(s->pen)) return true;
  const std::vector<QPoint> device = DevicePoints(*s, points, count);
  if (IsCosmetic(s->pen)) {
    DrawCosmeticSegments(*s, device.data(), device.size(), false);
  } else {
    DcPainter painter(*s);
    const Mix mix = MixOf(s->rop2);
    if (!painter.Active() || !mix.draws) return true;
    painter->setCompositionMode(mix.mode);
    painter->setPen(WidePen(*s, mix));
    painter->drawPolyline(device.data(), static_cast<int>(device.size()));
  }
  s->Touched(BoundsOf(device, PenWidth(s->pen)));
  return true;
}

bool CDC::Polygon(const POINT* points, int count) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || points == nullptr || count < 2) return false;
  RecordCall(*s, "Polygon", [&](CDrawRecord& record) {
    record.points = LogicalPoints(points, count);
  });
  DcPainter painter(*s);
  if (!painter.Active()) return true;
  const std::vector<QPoint> device = DevicePoints(*s, points, count);
  const Mix mix = MixOf(s->rop2);
  if (!mix.draws) return true;
  if (!IsNullBrush(s->brush)) {
    painter->setCompositionMode(mix.mode);
    painter->setPen(Qt::NoPen);
    painter->setBrush(PaintBrush(*s, *s->brush, mix));
    QPolygon polygon(static_cast<int>(device.size()));
    for (size_t i = 0; i < device.size(); ++i) polygon[static_cast<int>(i)] = device[i];
    painter->drawPolygon(polygon, s->polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  }
  if (!IsNullPen(s->pen)) {
    if (IsCosmetic(s->pen)) {
      DrawCosmeticSegments(*s, device.data(), device.size(), true);
    } else {
      painter->setCompositionMode(mix.mode);
      painter->setBrush(Qt::NoBrush);
      painter->setPen(WidePen(*s, mix));
      painter->drawPolygon(device.data(), static_cast<int>(device.size()));
    }
  }
  s->Touched(BoundsOf(device, PenWidth(s->pen)));
  return true;
}

bool CDC::Rectangle(int left, int top, int right, int bottom) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return false;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  RecordCall(*s, "Rectangle", [&](CDrawRecord& record) {
    record.rect = CRect(left, top, right, bottom);
  });
  if (right - left < 1 || bottom - top < 1) return true;
  DcPainter painter(*s);
  if (!painter.Active()) return true;
  const QRect outer = DeviceRect(*s, left, top, right, bottom);
  if (IsNullPen(s->pen)) {
    // Without a pen GDI fills one pixel less to the right and the bottom.
    FillWithBrush(painter, *s, outer.adjusted(0, 0, -1, -1));
  } else if (IsCosmetic(s->pen)) {
    FillWithBrush(painter, *s, outer.adjusted(1, 1, -1, -1));
    if (outer.width() <= 2 || outer.height() <= 2) {
      // All border: one pass over the block, so that a mixing mode touches each pixel once.
      const Mix mix = MixOf(s->rop2);
      if (mix.draws) {
        painter->setCompositionMode(mix.mode);
        painter->fillRect(outer, mix.fixed.value_or(ToQColor(s->pen->pen.lopnColor)));
      }
    } else {
      const QPoint corners[4] = {outer.topLeft(), outer.topRight(), outer.bottomRight(), outer.bottomLeft()};
      DrawCosmeticSegments(*s, corners, 4, true);
    }
  } else {
    const int width = PenWidth(s->pen);
    const bool inside = (s->pen->pen.lopnStyle & PS_STYLE_MASK) == PS_INSIDEFRAME;
    // A wide pen is centred on the outline pixels, or kept inside the rectangle with
    // PS_INSIDEFRAME; the brush fills what the pen leaves inside.
    const qreal inset = inside ? (width - 1) / 2.0 : 0.0;
    const QRectF path(QPointF(outer.left() + inset, outer.top() + inset),
                      QPointF(outer.right() - inset, outer.bottom() - inset));
    const int reach = inside ? width : (width + 1) / 2;
    FillWithBrush(painter, *s, outer.adjusted(reach, reach, -reach, -reach));
    const Mix mix = MixOf(s->rop2);
    if (mix.draws) {
      painter->setCompositionMode(mix.mode);
      QPen pen = WidePen(*s, mix);
      pen.setJoinStyle(Qt::MiterJoin);
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(path);
    }
  }
  s->Touched(outer.adjusted(-PenWidth(s->pen), -PenWidth(s->pen), PenWidth(s->pen), PenWidth(s->pen)));
  return true;
}

bool CDC::Ellipse(int left, int top, int right, int bottom) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return false;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  RecordCall(*s, "Ellipse", [&](CDrawRecord& record) {
    record.rect = CRect(left, top, right, bottom);
  });
  if (right - left < 2 || bottom - top < 2) return true;
  DcPainter painter(*s);
  if (!painter.Active()) return true;
  const Mix mix = MixOf(s->rop2);
  if (!mix.draws) return true;
  const QRect outer = DeviceRect(*s, left, top, right, bottom);
  painter->setCompositionMode(mix.mode);
  painter->setBrush(IsNullBrush(s->brush) ? QBrush(Qt::NoBrush) : PaintBrush(*s, *s->brush, mix));
  if (IsNullPen(s->pen)) {
    painter->setPen(Qt::NoPen);
    painter->drawEllipse(QRectF(outer.adjusted(0, 0, -1, -1)));
  } else {
    // The bounding box is half-open: the outline's rightmost pixels are at right - 1.
    QPen pen = IsCosmetic(s->pen) ? QPen(mix.fixed.value_or(ToQColor(s->pen->pen.lopnColor)), 0) : WidePen(*s, mix);
    painter->setPen(pen);
    painter->drawEllipse(QRect(outer.left(), outer.top(), outer.width() - 1, outer.height() - 1));
  }
  s->Touched(outer.adjusted(-PenWidth(s->pen), -PenWidth(s->pen), PenWidth(s->pen), PenWidth(s->pen)));
  return true;
}

namespace {

// A plain copy of a colour into a device rectangle: no ROP2, no brush.
void FillPlain(const DcState& s, const QRect& device, COLORREF color) {
  if (device.isEmpty()) return;
  PixelWriter writer(s);
  if (writer.Active()) {
    writer.Fill(device, ToQRgb(color), R2_COPYPEN);
  } else {
    DcPainter painter(s);
    if (!painter.Active()) return;
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(device, ToQColor(color));
  }
  s.Touched(device);
}

QRect NormalizedDeviceRect(const DcState& s, int x, int y, int cx, int cy) {
  int left = x;
  int right = x + cx;
  int top = y;
  int bottom = y + cy;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return {};
  return DeviceRect(s, left, top, right, bottom);
}

}  // namespace

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return;
  s->bkColor = color;
  RecordCall(*s, "FillSolidRect", [&](CDrawRecord& record) {
    record.rect = CRect(x, y, x + cx, y + cy);
    record.rect.NormalizeRect();
    record.color = color;
  });
  FillPlain(*s, NormalizedDeviceRect(*s, x, y, cx, cy), color);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  if (rect != nullptr) FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || rect == nullptr || brush == nullptr) return;
  const GdiPtr data = qtlayer::Lookup(brush->m_hObject);
  if (!data || data->kind != GdiKind::Brush) return;
  RecordCall(*s, "FillRect", [&](CDrawRecord& record) {
    record.rect = CRect(*rect);
    record.color = data->brush.lbColor;
  });
  if (data->brush.lbStyle == BS_NULL || rect->right <= rect->left || rect->bottom <= rect->top) return;
  const QRect device = DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom);
  FillAreaWithBrush(*s, *data, QRegion(device), R2_COPYPEN);
  s->Touched(device);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || rect == nullptr || brush == nullptr) return;
  const GdiPtr data = qtlayer::Lookup(brush->m_hObject);
  if (!data || data->kind != GdiKind::Brush) return;
  RecordCall(*s, "FrameRect", [&](CDrawRecord& record) {
    record.rect = CRect(*rect);
    record.color = data->brush.lbColor;
  });
  if (data->brush.lbStyle == BS_NULL || rect->right <= rect->left || rect->bottom <= rect->top) return;
  const QRect outer = DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom);
  QRegion frame(outer);
  frame -= QRegion(outer.adjusted(1, 1, -1, -1));
  FillAreaWithBrush(*s, *data, frame, R2_COPYPEN);
  s->Touched(outer);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return;
  RecordCall(*s, "Draw3dRect", [&](CDrawRecord& record) {
    record.rect = CRect(x, y, x + cx, y + cy);
    record.color = topLeft;
    record.color2 = bottomRight;
  });
  // The four sides as MFC draws them, each a FillSolidRect (so the background colour
  // ends as bottomRight): top and left without the far corner, right and bottom whole.
  FillPlain(*s, NormalizedDeviceRect(*s, x, y, cx - 1, 1), topLeft);
  FillPlain(*s, NormalizedDeviceRect(*s, x, y, 1, cy - 1), topLeft);
  FillPlain(*s, NormalizedDeviceRect(*s, x + cx, y, -1, cy), bottomRight);
  FillPlain(*s, NormalizedDeviceRect(*s, x, y + cy, cx, -1), bottomRight);
  s->bkColor = bottomRight;
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  if (rect != nullptr) {
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
  }
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return CLR_INVALID;
  RecordCall(*s, "SetPixel", [&](CDrawRecord& record) {
    record.points = {CPoint(x, y)};
    record.color = color;
  });
  const QPoint p = DevicePoint(*s, x, y);
  if (!s->Visible().contains(p)) return CLR_INVALID;
  s->Target()->setPixel(p, 0xFF000000u | ToQColor(color).rgb());
  s->Touched(QRect(p, p));
  return color & 0xFFFFFF;
}

COLORREF CDC::GetPixel(int x, int y) const {
  const DcState* s = StateOf(m_hDC);
  if (s == nullptr) return CLR_INVALID;
  const QPoint p = DevicePoint(*s, x, y);
  if (!s->Visible().contains(p)) return CLR_INVALID;
  return FromQRgb(s->Target()->pixel(p));
}

// ---------------------------------------------------------------- text

namespace {

const LOGFONT& FontOf(const DcState& s) {
  static const LOGFONT empty;
  return s.font ? s.font->font : empty;
}

// One line of text with its baseline's left end at `baseline`, in the painter's font, from
// the glyphs it was shaped into once (ShapedTextOf); drawing them places them exactly as
// drawing the text does. The glyphs are copied into the target where they can be (GlyphStamps.h); `prepare`
// readies the painter (its pen and clip) before Qt draws any of them itself.
// Underlined and struck-out fonts, and painters on other devices than images or with a
// transform beyond a move, draw the text itself.
template <class Prepare>
void DrawShapedText(QPainter& painter, const qtlayer::GlyphStampTarget* target, const void* gdiFont, QPointF baseline,
                    std::u16string_view text, Prepare&& prepare) {
  const QFont& font = painter.font();
  // Kept glyphs are for the layer's own pixels: other devices (a printer) and scaled
  // painters lay the text out for themselves.
  const QPaintDevice* device = painter.device();
  if (font.underline() || font.strikeOut() || device == nullptr || device->devType() != QInternal::Image ||
      painter.transform().type() > QTransform::TxTranslate) {
    prepare();
    painter.drawText(baseline, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    return;
  }
  const qtlayer::ShapedText& shaped = qtlayer::ShapedTextOf(font, gdiFont, text);
  const QPointF origin(baseline.x(), baseline.y() - shaped.ascent);
  for (qsizetype i = 0; i < shaped.runs.size(); ++i) {
    const QGlyphRun& run = shaped.runs[i];
    const qsizetype copied =
        target != nullptr ? qtlayer::StampGlyphRun(painter, *target, origin, run, shaped.stamps[static_cast<size_t>(i)].get())
                          : 0;
    if (copied == run.glyphIndexes().size()) continue;
    prepare();
    painter.drawGlyphRun(origin, qtlayer::GlyphRunFrom(run, copied));
  }
}

// Draws one line with its cell's top-left at a device point; the cell is filled first in
// OPAQUE mode. `clip` (device) limits it further when set.
void DrawLine(DcState& s, QPoint topLeft, std::u16string_view text, const std::optional<QRect>& clip) {
  if (text.empty()) return;
  const CFontMetricsProvider& metrics = GetFontMetricsProvider();
  const TEXTMETRIC tm = metrics.GetMetrics(FontOf(s));
  DcPainter painter(s);
  if (!painter.Active()) return;
  // The painter's own clip and pen are set only when it draws: copied glyphs need neither.
  bool prepared = false;
  const auto prepare = [&] {
    if (prepared) return;
    prepared = true;
    if (clip) painter.IntersectClip(*clip);
    painter->setPen(ToQColor(s.textColor));
  };
  // The advance is measured only when something needs it: the opaque cell, or the
  // region of a window to show.
  int width = 0;
  if (s.bkMode == OPAQUE || s.surface) width = metrics.GetTextWidth(FontOf(s), text);
  const QRect cell(topLeft, QSize(width, tm.tmHeight));
  if (s.bkMode == OPAQUE) {
    prepare();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(cell, ToQColor(s.bkColor));
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  if (s.painterFont != s.font.get()) {
    painter->setFont(s.font ? s.font->Font() : QFont());
    s.painterFont = s.font.get();
  }
  // The glyphs may be copied where the painter's clip is one rectangle.
  qtlayer::GlyphStampTarget target;
  const QRegion& visible = s.Visible();
  if (visible.rectCount() == 1) {
    target.image = s.Target();
    target.clip = visible.boundingRect();
    if (clip) target.clip &= *clip;
    target.pen = ToQRgb(s.textColor);
  }
  DrawShapedText(*painter, target.image != nullptr ? &target : nullptr, s.font.get(),
                 QPointF(topLeft.x(), topLeft.y() + tm.tmAscent), text, prepare);
  if (s.surface) {
    // Glyphs may reach a little past their advance (italics, overhangs).
    QRect shown = cell.adjusted(-2, 0, tm.tmAveCharWidth, 0);
    if (clip) shown &= *clip;
    s.Touched(shown);
  }
}

}  // namespace

namespace {

// Text placed by the DC's text alignment at a logical reference point (or the current
// position with TA_UPDATECP), each character at its own advance when `dx` is given.
void TextAt(DcState& s, int x, int y, std::u16string_view text, const int* dx, const std::optional<QRect>& clip) {
  const CFontMetricsProvider& metrics = GetFontMetricsProvider();
  const UINT align = s.textAlign;
  const bool updateCp = (align & TA_UPDATECP) != 0;
  const bool center = (align & TA_CENTER) == TA_CENTER;
  const bool right = !center && (align & TA_RIGHT) != 0;
  if (updateCp) {
    x = s.position.x();
    y = s.position.y();
  }
  int width = 0;
  if (dx != nullptr) {
    for (size_t i = 0; i < text.size(); ++i) width += dx[i];
  } else if (center || right || updateCp) {
    width = metrics.GetTextWidth(FontOf(s), text);
  }
  const TEXTMETRIC tm = metrics.GetMetrics(FontOf(s));
  int left = center ? x - width / 2 : right ? x - width : x;
  int top = y;
  if ((align & TA_BASELINE) == TA_BASELINE) {
    top = y - tm.tmAscent;
  } else if ((align & TA_BOTTOM) != 0) {
    top = y - tm.tmHeight;
  }
  if (updateCp) s.position.setX(center ? x : right ? x - width : x + width);
  if (dx == nullptr) {
    DrawLine(s, DevicePoint(s, left, top), text, clip);
    return;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    DrawLine(s, DevicePoint(s, left, top), text.substr(i, 1), clip);
    left += dx[i];
  }
}

}  // namespace

bool CDC::TextOut(int x, int y, const char16_t* text, int count) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || (text == nullptr && count != 0) || count < 0) return false;
  const std::u16string_view view(text == nullptr ? u"" : text, static_cast<size_t>(count));
  RecordCall(*s, "TextOut", [&](CDrawRecord& record) {
    record.points = {CPoint(x, y)};
    record.text = CXStringT(view);
  });
  TextAt(*s, x, y, view, nullptr, std::nullopt);
  return true;
}

bool CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const char16_t* text, int count, const int* dx) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || (text == nullptr && count != 0) || count < 0) return false;
  const std::u16string_view view(text == nullptr ? u"" : text, static_cast<size_t>(count));
  RecordCall(*s, "ExtTextOut", [&](CDrawRecord& record) {
    record.points = {CPoint(x, y)};
    record.text = CXStringT(view);
    record.format = options;
    if (rect != nullptr) record.rect = CRect(*rect);
  });
  std::optional<QRect> clip;
  if (rect != nullptr && rect->right > rect->left && rect->bottom > rect->top) {
    const QRect device = DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom);
    if ((options & ETO_OPAQUE) != 0) FillPlain(*s, device, s->bkColor);
    if ((options & ETO_CLIPPED) != 0) clip = device;
  } else if (rect != nullptr && (options & ETO_CLIPPED) != 0) {
    return true;  // clipped to nothing
  }
  TextAt(*s, x, y, view, dx, clip);
  return true;
}

bool CDC::GetCharWidth(UINT first, UINT last, int* buffer) const {
  const DcState* s = StateOf(m_hDC);
  if (s == nullptr || buffer == nullptr || last < first || last > 0xFFFF) return false;
  const CFontMetricsProvider& metrics = GetFontMetricsProvider();
  for (UINT c = first; c <= last; ++c) {
    const char16_t ch = static_cast<char16_t>(c);
    buffer[c - first] = metrics.GetTextWidth(FontOf(*s), std::u16string_view(&ch, 1));
  }
  return true;
}

bool CDC::GetTextExtentExPoint(const char16_t* text, int count, int maxExtent, int* fit, int* dx,
                               SIZE* size) const {
  const DcState* s = StateOf(m_hDC);
  if (s == nullptr || count < 0 || (text == nullptr && count != 0)) return false;
  const CFontMetricsProvider& metrics = GetFontMetricsProvider();
  const std::u16string_view view(text == nullptr ? u"" : text, static_cast<size_t>(count));
  int fitted = 0;
  for (int i = 0; i < count && (dx != nullptr || fit != nullptr); ++i) {
    const int extent = metrics.GetTextWidth(FontOf(*s), view.substr(0, static_cast<size_t>(i) + 1));
    if (dx != nullptr) dx[i] = extent;
    if (extent <= maxExtent && fitted == i) fitted = i + 1;
    if (dx == nullptr && extent > maxExtent) break;
  }
  if (fit != nullptr) *fit = fitted;
  if (size != nullptr) {
    size->cx = metrics.GetTextWidth(FontOf(*s), view);
    size->cy = metrics.GetMetrics(FontOf(*s)).tmHeight;
  }
  return true;
}

namespace {

// How DrawText lays a text out: tab stops, measuring, breaking into lines, ellipses.
class TextLayout {
 public:
  TextLayout(const DcState& s, UINT format) : m_font(FontOf(s)), m_metrics(GetFontMetricsProvider()) {
    m_tm = m_metrics.GetMetrics(m_font);
    m_expandTabs = (format & DT_EXPANDTABS) != 0;
    const int stops = (format & DT_TABSTOP) != 0 ? static_cast<int>((format >> 8) & 0xFF) : 8;
    m_tab = std::max(1, stops) * std::max<LONG>(1, m_tm.tmAveCharWidth);
    m_cjkBreaks = (format & DT_NOFULLWIDTHCHARBREAK) == 0;
  }

  const TEXTMETRIC& Metrics() const { return m_tm; }
  int TabWidth() const { return m_tab; }
  bool ExpandsTabs() const { return m_expandTabs; }

  // The advance of a line; tabs move to the next stop when expanded.
  int Width(std::u16string_view line) const {
    // A line is measured for its ellipsis, its place and the widest: once.
    if (m_measured && line == m_lastLine) return m_lastWidth;
    m_lastWidth = MeasuredWidth(line);
    m_lastLine.assign(line);
    m_measured = true;
    return m_lastWidth;
  }

  int MeasuredWidth(std::u16string_view line) const {
    if (!m_expandTabs || line.find(u'\t') == std::u16string_view::npos) return m_metrics.GetTextWidth(m_font, line);
    int x = 0;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i < line.size() && line[i] != u'\t') continue;
      x += m_metrics.GetTextWidth(m_font, line.substr(start, i - start));
      if (i < line.size()) x = (x / m_tab + 1) * m_tab;
      start = i + 1;
    }
    return x;
  }

  // Breaks a paragraph into lines no wider than `width` between words (after spaces and
  // around wide CJK characters). A word wider than the line is cut with an ellipsis
  // (DT_WORD_ELLIPSIS), broken between characters (DT_EDITCONTROL) or left whole.
  void Wrap(std::u16string_view text, int width, UINT format, std::vector<std::u16string>& out) const {
    const size_t first = out.size();
    std::u16string line;
    std::u16string spaces;
    const auto flush = [&] {
      out.push_back(line);
      line.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
      size_t j = i;
      if (IsSpace(text[i])) {
        while (j < text.size() && IsSpace(text[j])) ++j;
        spaces.append(text.substr(i, j - i));
        i = j;
        continue;
      }
      if (IsWide(text[i])) {
        j = i + 1;
        if (j < text.size() && text[j] >= 0xDC00 && text[j] <= 0xDFFF) ++j;
      } else {
        while (j < text.size() && !IsSpace(text[j]) && !IsWide(text[j])) ++j;
      }
      std::u16string word(text.substr(i, j - i));
      i = j;
      if (!line.empty() && Width(line + spaces + word) <= width) {
        line += spaces + word;
      } else {
        if (!line.empty()) flush();
        // A new line starts at its word: the spaces before it go, unless the text began with them.
        if (out.size() == first && line.empty()) word = spaces + word;
        while (Width(word) > width && word.size() > 1) {
          if ((format & DT_WORD_ELLIPSIS) != 0) {
            word = EndEllipsis(word, width);
            break;
          }
          if ((format & DT_EDITCONTROL) == 0) break;
          size_t fit = 1;
          while (fit < word.size() && Width(std::u16string_view(word).substr(0, fit + 1)) <= width) ++fit;
          out.push_back(word.substr(0, fit));
          word.erase(0, fit);
        }
        line = word;
      }
      spaces.clear();
    }
    if (!line.empty() || out.size() == first) flush();
  }

  // The line itself when it fits, else the longest start that fits with "..." after it.
  std::u16string EndEllipsis(std::u16string_view line, int width) const {
    if (Width(line) <= width) return std::u16string(line);
    return CutWithEllipsis(line, width);
  }

  // The longest start of the line that fits with "..." after it, always with the "...".
  std::u16string CutWithEllipsis(std::u16string_view line, int width) const {
    size_t keep = line.size();
    while (keep > 0 && Width(std::u16string(line.substr(0, keep)) + u"...") > width) --keep;
    return std::u16string(line.substr(0, keep)) + u"...";
  }

  // Keeps the text after the last path separator and as much of the start as fits.
  std::u16string PathEllipsis(std::u16string_view line, int width) const {
    if (Width(line) <= width) return std::u16string(line);
    const size_t slash = line.find_last_of(u"\\/");
    if (slash == std::u16string_view::npos) return EndEllipsis(line, width);
    const std::u16string tail(line.substr(slash));
    size_t keep = slash;
    while (keep > 0 && Width(std::u16string(line.substr(0, keep)) + u"..." + tail) > width) --keep;
    return std::u16string(line.substr(0, keep)) + u"..." + tail;
  }

 private:
  static bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }
  bool IsWide(char16_t c) const { return m_cjkBreaks && c >= 0x2E80 && !(c >= 0xDC00 && c <= 0xDFFF); }

  const LOGFONT& m_font;
  const CFontMetricsProvider& m_metrics;
  TEXTMETRIC m_tm;
  bool m_expandTabs = false;
  int m_tab = 64;
  bool m_cjkBreaks = true;
  mutable bool m_measured = false;
  mutable std::u16string m_lastLine;
  mutable int m_lastWidth = 0;
};

}  // namespace

int CDC::DrawText(const char16_t* text, int count, LPRECT rect, UINT format) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || rect == nullptr || (text == nullptr && count != 0)) return 0;
  if (count < 0) count = text == nullptr ? 0 : static_cast<int>(std::char_traits<char16_t>::length(text));
  const std::u16string_view given(text == nullptr ? u"" : text, static_cast<size_t>(count));
  // With DT_TABSTOP the second byte is the tab size, not flags.
  const UINT flags = (format & DT_TABSTOP) != 0 ? (format & ~0xFF00u) : format;
  std::u16string stripped;
  if ((flags & DT_NOPREFIX) == 0) stripped = StripPrefix(given);
  const std::u16string_view shown = (flags & DT_NOPREFIX) != 0 ? given : std::u16string_view(stripped);

  const TextLayout layout(*s, format);
  const TEXTMETRIC& tm = layout.Metrics();
  const int lineHeight = tm.tmHeight + ((flags & DT_EXTERNALLEADING) != 0 ? tm.tmExternalLeading : 0);
  const bool single = (flags & DT_SINGLELINE) != 0;
  const int width = rect->right - rect->left;

  // Kept from call to call: a list's cells draw one short line each, and its string keeps
  // its room (DrawText is not entered again while it runs).
  thread_local std::vector<std::u16string> lines;
  if (single) {
    lines.resize(1);
    lines[0].assign(shown);
  } else {
    lines.clear();
    for (std::u16string_view paragraph : SplitLines(shown)) {
      if ((flags & DT_WORDBREAK) != 0) {
        layout.Wrap(paragraph, width, flags, lines);
      } else {
        lines.emplace_back(paragraph);
      }
    }
  }
  // Like an edit control, show only lines that fit whole; the last one shown ends with
  // an ellipsis when text was left out and an end ellipsis is asked for.
  bool cut = false;
  if ((flags & DT_EDITCONTROL) != 0 && !single && (flags & DT_CALCRECT) == 0 && lineHeight > 0) {
    const size_t fit = static_cast<size_t>(std::max(0, (rect->bottom - rect->top) / lineHeight));
    if (lines.size() > fit) {
      lines.resize(fit);
      cut = true;
    }
  }
  const bool ellipsis = (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
  for (size_t i = 0; i < lines.size() && ellipsis; ++i) {
    std::u16string& line = lines[i];
    if (cut && i + 1 == lines.size() && (flags & DT_END_ELLIPSIS) != 0) {
      line = layout.CutWithEllipsis(line, width);
    } else if ((flags & DT_PATH_ELLIPSIS) != 0) {
      line = layout.PathEllipsis(line, width);
    } else if ((flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0 && (single || (flags & DT_WORDBREAK) == 0)) {
      if (layout.Width(line) > width) line = layout.CutWithEllipsis(line, width);
    } else if ((flags & DT_END_ELLIPSIS) != 0 && i + 1 == lines.size()) {
      if (layout.Width(line) > width) line = layout.CutWithEllipsis(line, width);
    }
  }

  int widest = 0;
  for (const std::u16string& line : lines) widest = std::max(widest, layout.Width(line));
  const int height = lineHeight * static_cast<int>(lines.size());

  if ((flags & DT_CALCRECT) != 0) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }

  RecordCall(*s, "DrawText", [&](CDrawRecord& record) {
    record.rect = CRect(*rect);
    record.text = CXStringT(given);
    record.format = format;
  });

  int top = rect->top;
  if (single && (flags & DT_VCENTER) != 0) {
    top = (rect->top + rect->bottom - lineHeight) / 2;
  } else if (single && (flags & DT_BOTTOM) != 0) {
    top = rect->bottom - lineHeight;
  }
  std::optional<QRect> clip;
  if ((flags & DT_NOCLIP) == 0) {
    if (rect->right <= rect->left || rect->bottom <= rect->top) return height;
    clip = DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom);
  }
  int y = top;
  for (const std::u16string& line : lines) {
    const int lineWidth = layout.Width(line);
    int x = rect->left;
    if ((flags & DT_CENTER) != 0) {
      x = (rect->left + rect->right - lineWidth) / 2;
    } else if ((flags & DT_RIGHT) != 0) {
      x = rect->right - lineWidth;
    }
    if (!layout.ExpandsTabs()) {
      DrawLine(*s, DevicePoint(*s, x, y), line, clip);
    } else {
      // Each run between tabs starts at the stop the layout measured.
      std::u16string_view rest(line);
      int at = 0;
      for (;;) {
        const size_t tab = rest.find(u'\t');
        const std::u16string_view run = rest.substr(0, tab);
        DrawLine(*s, DevicePoint(*s, x + at, y), run, clip);
        if (tab == std::u16string_view::npos) break;
        at = (layout.Width(std::u16string_view(line).substr(0, line.size() - rest.size() + tab)) / layout.TabWidth() + 1) *
             layout.TabWidth();
        rest.remove_prefix(tab + 1);
      }
    }
    y += lineHeight;
  }
  if (single && (flags & (DT_VCENTER | DT_BOTTOM)) != 0) return top + lineHeight - rect->top;
  return height;
}

CSize CDC::GetTextExtent(const char16_t* text, int count) const {
  const DcState* s = StateOf(m_hDC);
  if (s == nullptr || count < 0 || (text == nullptr && count != 0)) return CSize();
  const CFontMetricsProvider& metrics = GetFontMetricsProvider();
  const std::u16string_view view(text == nullptr ? u"" : text, static_cast<size_t>(count));
  return CSize(metrics.GetTextWidth(FontOf(*s), view), metrics.GetMetrics(FontOf(*s)).tmHeight);
}

bool CDC::GetTextMetrics(TEXTMETRIC* metrics) const {
  const DcState* s = StateOf(m_hDC);
  if (s == nullptr || metrics == nullptr) return false;
  *metrics = GetFontMetricsProvider().GetMetrics(FontOf(*s));
  return true;
}

// ---------------------------------------------------------------- blits

namespace {

enum class BlitKind { Source, Fill };

struct BlitOp {
  BlitKind kind = BlitKind::Source;
  QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
  std::optional<QColor> fill;  // for fills; empty: the brush colour
};

std::optional<BlitOp> BlitOf(DWORD rop) {
  switch (rop) {
    case SRCCOPY: return BlitOp{BlitKind::Source, QPainter::CompositionMode_Source, std::nullopt};
    case SRCPAINT: return BlitOp{BlitKind::Source, QPainter::RasterOp_SourceOrDestination, std::nullopt};
    case SRCAND: return BlitOp{BlitKind::Source, QPainter::RasterOp_SourceAndDestination, std::nullopt};
    case SRCINVERT: return BlitOp{BlitKind::Source, QPainter::RasterOp_SourceXorDestination, std::nullopt};
    case NOTSRCCOPY: return BlitOp{BlitKind::Source, QPainter::RasterOp_NotSource, std::nullopt};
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
  if (source == target || dest.size() != from.size() || source->format() != QImage::Format_RGB32 ||
      target == nullptr || target->format() != QImage::Format_RGB32) {
    return false;
  }
  QImage* pixels = s.PixelTarget();
  if (pixels == nullptr) return false;
  const QPoint shift = dest.topLeft() - from.topLeft();
  const QRect area = (from & src.Bounds()).translated(shift);
  if (area.isEmpty()) return true;
  for (const QRect& part : s.Visible()) {
    const QRect r = part & area;
    if (r.isEmpty()) continue;
    const size_t bytes = static_cast<size_t>(r.width()) * sizeof(QRgb);
    for (int y = r.top(); y <= r.bottom(); ++y) {
      std::memcpy(pixels->scanLine(y) + static_cast<size_t>(r.left()) * sizeof(QRgb),
                  source->constScanLine(y - shift.y()) + static_cast<size_t>(r.left() - shift.x()) * sizeof(QRgb),
                  bytes);
    }
  }
  s.Touched(area);
  return true;
}

bool Blit(CDC& dc, const char* name, int x, int y, int width, int height, CDC* source, int xs, int ys, int ws,
          int hs, DWORD rop) {
  DcState* s = reinterpret_cast<DcState*>(dc.m_hDC);
  const std::optional<BlitOp> op = BlitOf(rop);
  if (s == nullptr || !op) return false;
  const DcState* src = source != nullptr ? reinterpret_cast<DcState*>(source->m_hDC) : nullptr;
  if (op->kind == BlitKind::Source && (src == nullptr || src->Target() == nullptr)) return false;

  RecordCall(*s, name, [&](CDrawRecord& record) {
    record.rect = CRect(x, y, x + width, y + height);
    record.points = {CPoint(xs, ys), CPoint(xs + ws, ys + hs)};
    record.format = rop;
  });

  // Negative extents mirror, as in StretchBlt.
  const bool mirrorX = (width < 0) != (ws < 0);
  const bool mirrorY = (height < 0) != (hs < 0);
  const QRect dest = NormalizedDeviceRect(*s, x, y, width, height);
  if (dest.isEmpty()) return true;
  if (rop == SRCCOPY && width == ws && height == hs && width > 0 && height > 0 &&
      CopyPixels(*s, *src, dest, NormalizedDeviceRect(*src, xs, ys, ws, hs))) {
    return true;
  }
  DcPainter painter(*s);
  if (!painter.Active()) return true;
  painter->setCompositionMode(op->mode);
  if (op->kind == BlitKind::Fill) {
    if (!op->fill && IsNullBrush(s->brush)) return true;
    painter->fillRect(dest, op->fill ? QBrush(*op->fill) : PaintBrush(*s, *s->brush, Mix{}));
    s->Touched(dest);
    return true;
  }
  // Only what lies within the source is copied (a copy, as the source may be the target
  // itself); the region of the destination it maps to is what changes.
  const QRect from = NormalizedDeviceRect(*src, xs, ys, ws, hs);
  const QRect inside = from & src->Bounds();
  if (from.isEmpty() || inside.isEmpty()) return true;
  const auto map = [](int edge, int start, int extent, bool mirror, int destStart, int destExtent) {
    const double t = static_cast<double>(edge - start) / extent;
    return destStart + (mirror ? 1.0 - t : t) * destExtent;
  };
  const double x0 = map(inside.left(), from.left(), from.width(), mirrorX, dest.left(), dest.width());
  const double x1 = map(inside.left() + inside.width(), from.left(), from.width(), mirrorX, dest.left(), dest.width());
  const double y0 = map(inside.top(), from.top(), from.height(), mirrorY, dest.top(), dest.height());
  const double y1 = map(inside.top() + inside.height(), from.top(), from.height(), mirrorY, dest.top(), dest.height());
  const QRectF target(QPointF(std::min(x0, x1), std::min(y0, y1)), QPointF(std::max(x0, x1), std::max(y0, y1)));
  painter->setRenderHint(QPainter::SmoothPixmapTransform, s->stretchMode == HALFTONE);
  if (src->Target() != s->Target() && !mirrorX && !mirrorY) {
    // Another picture: drawn from where it lies (the kept pictures of lists and charts reach
    // the screen this way on every paint, so a copy of them would cost as much again).
    painter->drawImage(target, *src->Target(), QRectF(inside));
  } else {
    QImage pixels = src->Target()->copy(inside);
    if (mirrorX || mirrorY) pixels = pixels.mirrored(mirrorX, mirrorY);
    painter->drawImage(target, pixels);
  }
  s->Touched(target.toAlignedRect());
  return true;
}

}  // namespace

bool CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop) {
  return Blit(*this, "BitBlt", x, y, width, height, source, xSource, ySource, width, height, rop);
}

bool CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int widthSource,
                     int heightSource, DWORD rop) {
  return Blit(*this, "StretchBlt", x, y, width, height, source, xSource, ySource, widthSource, heightSource, rop);
}

// ---------------------------------------------------------------- window DCs

CPaintDC::CPaintDC(CWnd* wnd) {
  m_hWnd = wnd != nullptr ? wnd->GetSafeHwnd() : 0;
  if (!AttachWindow(m_hWnd)) return;
  QRegion region;
  bool erase = false;
  qtlayer::TakeUpdateRegion(m_hWnd, region, erase);
  DcState* s = reinterpret_cast<DcState*>(m_hDC);
  s->systemClip = region;
  s->ClipChanged();
  const QRect bounds = region.boundingRect();
  m_ps.hdc = m_hDC;
  m_ps.rcPaint = region.isEmpty() ? RECT{} : RECT{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
  if (erase && !region.isEmpty()) {
    m_ps.fErase = ::SendMessage(m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(m_hDC), 0) == 0;
  }
}

CPaintDC::~CPaintDC() {
  // EndPaint: what was painted shows on screen.
  if (const DcState* s = reinterpret_cast<DcState*>(m_hDC); s != nullptr && s->systemClip) {
    s->Touched(s->systemClip->boundingRect());
  }
}

CClientDC::CClientDC(CWnd* wnd) {
  m_hWnd = wnd != nullptr ? wnd->GetSafeHwnd() : 0;
  AttachWindow(m_hWnd);
}

// ---------------------------------------------------------------- saved state, origins, alignment

int CDC::SaveDC() {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return 0;
  auto saved = std::make_unique<DcSavedState>(DcSavedState{
      s->bitmap, s->pen, s->brush, s->font, s->textColor, s->bkColor, s->bkMode, s->rop2, s->polyFillMode,
      s->stretchMode, s->textAlign, s->position, s->windowOrg, s->viewportOrg, s->brushOrg, s->appClip});
  s->saved.push_back(std::move(saved));
  return static_cast<int>(s->saved.size());
}

bool CDC::RestoreDC(int saved) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || s->saved.empty()) return false;
  const int depth = static_cast<int>(s->saved.size());
  const int level = saved < 0 ? depth + 1 + saved : saved;
  if (level < 1 || level > depth) return false;
  const DcSavedState state = std::move(*s->saved[static_cast<size_t>(level - 1)]);
  s->saved.resize(static_cast<size_t>(level - 1));
  if (state.bitmap != s->bitmap) {
    // The saved bitmap comes back unless another DC has taken it meanwhile.
    if (!state.bitmap || state.bitmap->selectedIn == nullptr || state.bitmap->selectedIn == s) {
      s->EndPainter();
      if (s->bitmap && s->bitmap->selectedIn == s) s->bitmap->selectedIn = nullptr;
      s->bitmap = state.bitmap;
      if (s->bitmap && !s->bitmap->stock) s->bitmap->selectedIn = s;
    }
  }
  s->pen = state.pen;
  s->brush = state.brush;
  if (s->font != state.font) s->painterFont = nullptr;
  s->font = state.font;
  s->textColor = state.textColor;
  s->bkColor = state.bkColor;
  s->bkMode = state.bkMode;
  s->rop2 = state.rop2;
  s->polyFillMode = state.polyFillMode;
  s->stretchMode = state.stretchMode;
  s->textAlign = state.textAlign;
  s->position = state.position;
  s->windowOrg = state.windowOrg;
  s->viewportOrg = state.viewportOrg;
  s->brushOrg = state.brushOrg;
  s->appClip = state.appClip;
  s->ClipChanged();
  return true;
}

UINT CDC::SetTextAlign(UINT flags) {
  DcState* s = StateOf(m_hDC);
  return s != nullptr ? std::exchange(s->textAlign, flags) : GDI_ERROR;
}

UINT CDC::GetTextAlign() const {
  const DcState* s = StateOf(m_hDC);
  return s != nullptr ? s->textAlign : GDI_ERROR;
}

CPoint CDC::SetBrushOrg(int x, int y) { return ExchangeOrigin(m_hDC, &DcState::brushOrg, x, y); }

CPoint CDC::SetViewportOrg(int x, int y) { return ExchangeOrigin(m_hDC, &DcState::viewportOrg, x, y); }

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  const CPoint org = GetViewportOrg();
  return SetViewportOrg(org.x + dx, org.y + dy);
}

CPoint CDC::GetViewportOrg() const { return OriginOf(m_hDC, &DcState::viewportOrg); }

// ---------------------------------------------------------------- more shapes

namespace {

// Orders a box and answers its device rectangle, or nothing when it is too small to draw.
std::optional<QRect> ShapeBox(const DcState& s, int& left, int& top, int& right, int& bottom, int least) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (right - left < least || bottom - top < least) return std::nullopt;
  return DeviceRect(s, left, top, right, bottom);
}

// Strokes and fills a Qt path (device coordinates) with the DC's pen and brush; the
// outline's box is half-open as in Ellipse.
void DrawShape(const DcState& s, const QPainterPath& path, bool fill) {
  DcPainter painter(s);
  const Mix mix = MixOf(s.rop2);
  if (!painter.Active() || !mix.draws) return;
  painter->setCompositionMode(mix.mode);
  painter->setBrush(fill && !IsNullBrush(s.brush) ? PaintBrush(s, *s.brush, mix) : QBrush(Qt::NoBrush));
  if (IsNullPen(s.pen)) {
    painter->setPen(Qt::NoPen);
  } else {
    painter->setPen(IsCosmetic(s.pen) ? QPen(mix.fixed.value_or(ToQColor(s.pen->pen.lopnColor)), 0) : WidePen(s, mix));
  }
  painter->drawPath(path);
  const int grow = PenWidth(s.pen) + 1;
  s.Touched(path.boundingRect().toAlignedRect().adjusted(-grow, -grow, grow, grow));
}

// The parametric angle (degrees, counter-clockwise, as Qt's arcs take it) where the ray
// from the box's centre through a point meets the ellipse.
qreal RayAngle(const QRectF& box, int x, int y) {
  const qreal dx = x - box.center().x();
  const qreal dy = -(y - box.center().y());
  if (dx == 0 && dy == 0) return 0;
  const qreal degrees = std::atan2(dy * box.width() / 2, dx * box.height() / 2) * 180.0 / M_PI;
  return degrees < 0 ? degrees + 360 : degrees;
}

enum class ArcKind { Arc, Pie, Chord };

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
  if (sweep <= 0) sweep += 360;
  QPainterPath path;
  if (kind == ArcKind::Pie) {
    path.moveTo(box.center());
    path.arcTo(box, a, sweep);
    path.closeSubpath();
  } else {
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

bool CDC::PolyPolygon(const POINT* points, const int* counts, int polygons) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || points == nullptr || counts == nullptr || polygons <= 0) return false;
  int total = 0;
  for (int p = 0; p < polygons; ++p) {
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
    path.setFillRule(s->polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    size_t at = 0;
    for (int p = 0; p < polygons; ++p) {
      QPolygonF polygon;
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
  if (rect->right <= rect->left || rect->bottom <= rect->top) return;
  const QRect box = DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom);
  PixelWriter writer(*s);
  if (!writer.Active()) return;
  // Every other pixel, by device position, so that it lines up wherever it is drawn.
  const auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0) writer.Put(x, y, 0, R2_NOT);
  };
  for (int x = box.left(); x <= box.right(); ++x) {
    dot(x, box.top());
    if (box.height() > 1) dot(x, box.bottom());
  }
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
  writer.Fill(box, 0, R2_NOT);
  s->Touched(box);
}

bool CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
  const std::optional<BlitOp> op = BlitOf(rop);
  if (!op || op->kind != BlitKind::Fill) return false;
  return Blit(*this, "PatBlt", x, y, width, height, nullptr, 0, 0, width, height, rop);
}

namespace {

// A region of logical coordinates in device ones.
std::optional<QRegion> DeviceRegion(const DcState& s, CRgn* region) {
  const GdiPtr data = region != nullptr ? qtlayer::Lookup(region->m_hObject) : nullptr;
  if (!data || data->kind != GdiKind::Region) return std::nullopt;
  return data->region.translated(s.Offset());
}

CRect RegionBox(const QRegion& region) {
  if (region.isEmpty()) return CRect();
  const QRect box = region.boundingRect();
  return CRect(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
}

bool RegionCall(CDC& dc, const char* op, CRgn* region, const GdiPtr& brush, int rop2,
                const std::function<QRegion(const QRegion&)>& shape) {
  DcState* s = StateOf(dc.m_hDC);
  if (s == nullptr) return false;
  const std::optional<QRegion> device = DeviceRegion(*s, region);
  if (!device || (brush && brush->kind != GdiKind::Brush)) return false;
  RecordCall(*s, op, [&](CDrawRecord& record) {
    record.rect = RegionBox(device->translated(-s->Offset()));
    if (brush) record.color = brush->brush.lbColor;
  });
  const QRegion area = shape ? shape(*device) : *device;
  if (brush) {
    FillAreaWithBrush(*s, *brush, area, rop2);
  } else {
    PixelWriter writer(*s);
    if (writer.Active()) {
      for (const QRect& part : area) writer.Fill(part, 0, R2_NOT);
    }
  }
  s->Touched(area.boundingRect());
  return true;
}

}  // namespace

bool CDC::FillRgn(CRgn* region, CBrush* brush) {
  const GdiPtr data = brush != nullptr ? qtlayer::Lookup(brush->m_hObject) : nullptr;
  return data && RegionCall(*this, "FillRgn", region, data, R2_COPYPEN, nullptr);
}

bool CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height) {
  const GdiPtr data = brush != nullptr ? qtlayer::Lookup(brush->m_hObject) : nullptr;
  if (!data || width < 1 || height < 1) return false;
  // What lies within width × height of the region's outside.
  return RegionCall(*this, "FrameRgn", region, data, R2_COPYPEN, [&](const QRegion& r) {
    const QRegion inner = r & r.translated(width, 0) & r.translated(-width, 0) & r.translated(0, height) &
                          r.translated(0, -height);
    return r - inner;
  });
}

bool CDC::PaintRgn(CRgn* region) {
  DcState* s = StateOf(m_hDC);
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
  r.adjust((sides & BF_LEFT) ? 1 : 0, (sides & BF_TOP) ? 1 : 0, (sides & BF_RIGHT) ? -1 : 0,
           (sides & BF_BOTTOM) ? -1 : 0);
}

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
  const qreal size = std::max(2, std::min(r.width(), r.height()) / 3);
  const QPointF c(r.left() + r.width() / 2, r.top() + r.height() / 2);
  const qreal h = size / 2;
  switch (direction) {
    case DFCS_SCROLLUP: return QPolygonF({c + QPointF(-size, h), c + QPointF(size, h), c + QPointF(0, -h)});
    case DFCS_SCROLLLEFT: return QPolygonF({c + QPointF(h, -size), c + QPointF(h, size), c + QPointF(-h, 0)});
    case DFCS_SCROLLRIGHT: return QPolygonF({c + QPointF(-h, -size), c + QPointF(-h, size), c + QPointF(h, 0)});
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
    const QPoint o = s->Offset();
    *rect = r.isEmpty() ? RECT{r.left() - o.x(), r.top() - o.y(), r.left() - o.x(), r.top() - o.y()}
                        : RECT{r.left() - o.x(), r.top() - o.y(), r.right() + 1 - o.x(), r.bottom() + 1 - o.y()};
  }
  return true;
}

bool CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state) {
  DcState* s = StateOf(m_hDC);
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
  const UINT part = state & 0xFF;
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
        GlyphLines(*s, {QLineF(r.left() + r.width() * 0.25, r.center().y(), r.center().x(), r.bottom() - 2.0),
                        QLineF(r.center().x(), r.bottom() - 2.0, r.right() - r.width() * 0.2, r.top() + 2.0)},
                   ink, 2);
      } else {
        Glyph(*s, Arrow(r, DFCS_SCROLLRIGHT), ink);
      }
      break;
    case DFC_BUTTON:
      if ((state & DFCS_BUTTONPUSH) != 0) {
        button();
      } else if ((state & DFCS_BUTTONRADIO) != 0) {
        DcPainter painter(*s);
        if (!painter.Active()) break;
        const int side = std::min(r.width(), r.height());
        const QRectF disc(r.left(), r.top() + (r.height() - side) / 2, side - 1, side - 1);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(ToQColor(GetSysColor(COLOR_3DSHADOW)), 1));
        painter->setBrush(ToQColor(GetSysColor(pushed || inactive ? COLOR_3DFACE : COLOR_WINDOW)));
        painter->drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        if ((state & DFCS_CHECKED) != 0) {
          painter->setPen(Qt::NoPen);
          painter->setBrush(ToQColor(ink));
          const qreal inset = side / 3.0;
          painter->drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
        }
      } else {
        const int side = std::min(r.width(), r.height());
        QRect box(r.left(), r.top() + (r.height() - side) / 2, side, side);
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
  s->Touched(DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom));
  return true;
}
