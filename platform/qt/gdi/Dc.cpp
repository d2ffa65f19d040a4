/*
 * Implements GDI device contexts over QImage: a DC paints into a window's surface image or into a
 * selected bitmap, and its state lives in a DcState whose address is the HDC. A typical drawing
 * call records itself, maps logical points to device pixels, paints through PixelWriter or through
 * a QPainter that the DC keeps open between calls, and then reports the changed rectangle with
 * Touched. The visible region and the painter's clip are cached by clip generation, so code that
 * changes systemClip or appClip has to call ClipChanged afterwards. Two global tables, each under
 * its own mutex, hold the painter open on an image and the DCs that are alive.
 */
#include "platform/qt/gdi/Dc.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Messages.h"
#include "platform/qt/gdi/DcInternals.h"
#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/GdiState.h"
#include "platform/qt/detail/WindowInternals.h"

using qtlayer::GdiKind;
using qtlayer::GdiPtr;
using namespace qtlayer::dcdetail;

// ---------------------------------------------------------------- DcState

QImage* DcState::Target() const {
  // A window surface takes precedence over a bitmap; with neither the result is null, which Bounds
  // and Visible turn into an empty area.
  if (surface) return &surface->image;
  return bitmap ? &bitmap->image : nullptr;
}

QRect DcState::Bounds() const {
  const QImage* target = Target();
  return target != nullptr ? target->rect() : QRect();
}

// The region drawing may reach: the image bounds cut by the system clip (the update region of a
// paint DC) and by the application's own clip. It is rebuilt when one of the three cache keys
// differs, otherwise the stored region is returned by reference, so the reference is good only
// until the next rebuild.
const QRegion& DcState::Visible() const {
  const QImage* target = Target();
  const QSize size = target != nullptr ? target->size() : QSize();
  // The size is compared as well as the address, because an image object can be given a new size
  // while it stays at the same address.
  if (m_visibleKey != m_clipGeneration || m_visibleTarget != target || m_visibleSize != size) {
    QRegion visible(Bounds());
    // An unset clip sets no limit, while a clip that is set but empty hides everything.
    if (systemClip) visible &= *systemClip;
    if (appClip) visible &= *appClip;
    m_visible = visible;
    m_visibleKey = m_clipGeneration;
    m_visibleTarget = target;
    m_visibleSize = size;
  }
  return m_visible;
}

// Asks the window to show a device rectangle again. A bitmap DC has no surface, so for it this
// does nothing.
void DcState::Touched(const QRect& device) const {
  // Only what the clip let through changed: a paint DC's fill of the whole client area
  // shows again no more than the update region.
  if (surface) surface->Show(device & Visible().boundingRect());
}

namespace {
// Which DC holds an open painter on which image, so that another can take it over.
std::mutex g_painterMutex;
// Holds bare addresses. EndPainter removes a DC's entry and ~DcState calls EndPainter, so an entry
// does not outlive its DC.
std::unordered_map<const QImage*, const DcState*> g_painters;
}  // namespace

// Makes the DC that has a painter open on `image` end it. Does nothing when no DC is registered
// for the image.
void qtlayer::ReleasePainter(const QImage* image) {
  const DcState* holder = nullptr;
  {
    std::lock_guard lock(g_painterMutex);
    const auto it = g_painters.find(image);
    if (it != g_painters.end()) holder = it->second;
  }
  // Called after the lock is gone: EndPainter takes the same mutex, which is not recursive, and
  // would deadlock under it.
  if (holder != nullptr) holder->EndPainter();
}

// Ending the painter here also takes this DC out of g_painters before its memory goes.
DcState::~DcState() { EndPainter(); }

// Closes the painter kept open by Painter(), if there is one; the next Painter() call opens a
// fresh one.
void DcState::EndPainter() const {
  if (!m_painter) return;
  {
    std::lock_guard lock(g_painterMutex);
    const auto it = g_painters.find(m_painterTarget);
    // The entry is erased only when it still names this DC, as another DC may have registered a
    // painter for the same image since.
    if (it != g_painters.end() && it->second == this) g_painters.erase(it);
  }
  // A painter whose image was replaced underneath it (a window resized while the DC
  // lived) has nothing left to finish; ending it only lets the device go.
  m_painter->end();
  m_painter.reset();
  m_painterTarget = nullptr;
  // A new QPainter knows nothing of the font set on the old one, so the remembered font goes with
  // the painter.
  painterFont = nullptr;
}

// Returns the DC's painter, opened on first use and kept for later calls, with the clip brought up
// to date. Null when there is no image, nothing is visible or the image cannot be painted on, so
// callers must check. The caller's pen and brush are not reset between calls; each user sets the
// ones it needs.
QPainter* DcState::Painter() const {
  QImage* target = Target();
  // A painter is tied to the pixel memory it was begun on. If the image was replaced, shared,
  // reallocated or resized since, further drawing would miss the current pixels, so the painter is
  // ended and begun anew below.
  if (m_painter && (m_painterTarget != target || target == nullptr || !target->isDetached() ||
                    m_painterBits != target->constBits() || m_painterSize != target->size())) {
    EndPainter();
  }
  if (target == nullptr || target->isNull() || Visible().isEmpty()) return nullptr;
  if (!m_painter) {
    // Qt allows one active painter per image. When another DC holds it, that DC gives it up and
    // will reopen its own on its next use.
    if (target->paintingActive()) qtlayer::ReleasePainter(target);
    // Still active means the painter was not one in g_painters, so it cannot be taken over and
    // nothing is drawn.
    if (target->paintingActive()) return nullptr;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(target)) return nullptr;
    m_painter = std::move(painter);
    m_painterTarget = target;
    // Read after begin(), which may itself detach a shared image and so move its pixels.
    m_painterBits = target->constBits();
    m_painterSize = target->size();
    // A value the clip generation does not normally have, so the block below always sets the clip
    // on a new painter.
    m_painterClip = ~uint64_t{0};
    painterFont = nullptr;
    std::lock_guard lock(g_painterMutex);
    g_painters[target] = this;
  }
  if (m_painterClip != m_clipGeneration) {
    const QRegion& visible = Visible();
    // A clip equal to the whole image is no limit, so clipping is switched off, which also drops a
    // narrower clip set for an earlier generation.
    if (visible.rectCount() == 1 && visible.boundingRect() == Bounds()) {
      m_painter->setClipping(false);
    } else {
      m_painter->setClipRegion(visible);
    }
    m_painterClip = m_clipGeneration;
  }
  // Drawing calls change the composition mode and hints on the shared painter, so both go back to
  // the defaults on every request. Lines and shapes stay aliased, as GDI draws them; only text is
  // smoothed.
  m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  m_painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform, false);
  m_painter->setRenderHint(QPainter::TextAntialiasing, true);
  return m_painter.get();
}

// The image for direct pixel writes, or null when its format is not one of the two plain 32-bit
// ones; premultiplied and other layouts are refused because writers store unmixed QRgb values.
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
// A state is entered by NewState and taken out by DeleteDC; access needs g_dcMutex.
std::unordered_set<const DcState*> g_liveDcs;

// The byte orders differ: QRgb 0xFF102030 has red 0x10, green 0x20 and blue 0x30, and becomes
// COLORREF 0x00302010, with the alpha dropped.
COLORREF FromQRgb(QRgb rgb) { return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

// The on/off runs of the styled one-pixel pens, in pixels.
std::vector<int> StylePattern(const qtlayer::GdiObjectData& pen) {
  // Even positions in the list are inked runs and odd ones are gaps; an empty list means a solid
  // line.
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

// Walks the pixels of a one-pixel line from `from` towards `to`, without `to` itself, that
// fall within `bounds` along the line's main axis (a line far outside the surface costs
// only what shows), calling put(point, step); `step` counts the pixels of connected lines
// for the dash pattern. The minor coordinate is i × delta / n rounded half up, kept
// incrementally.
template <class Put>
void WalkLine(QPoint from, QPoint to, const QRect& bounds, int64_t& step, Put&& put) {
  // Widened before subtracting, since the distance between two int coordinates may not fit an int.
  const int64_t dx = static_cast<int64_t>(to.x()) - from.x();
  const int64_t dy = static_cast<int64_t>(to.y()) - from.y();
  // The main axis is the longer one, so every step along it yields exactly one pixel; a perfect
  // diagonal counts as horizontal.
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int64_t n = std::max(std::abs(dx), std::abs(dy));
  if (n == 0) return;
  const int64_t major0 = xMajor ? from.x() : from.y();
  const int64_t minor0 = xMajor ? from.y() : from.x();
  const int64_t majorSign = (xMajor ? dx : dy) > 0 ? 1 : -1;
  const int64_t minorDelta = xMajor ? dy : dx;
  const int64_t lo = xMajor ? bounds.left() : bounds.top();
  const int64_t hi = xMajor ? bounds.right() : bounds.bottom();
  // Steps before `first` and after `last` fall outside the bounds. Going from x = -50 to 100 with
  // bounds 0 to 79, n is 150, first is 50 and last is min(149, 129) = 129, so 80 pixels are
  // visited instead of 150.
  const int64_t first = std::max<int64_t>(0, majorSign > 0 ? lo - major0 : major0 - hi);
  const int64_t last = std::min<int64_t>(n - 1, majorSign > 0 ? hi - major0 : major0 - lo);
  if (first <= last) {
    // minor offset = floor((2 i delta + n) / 2n), stepped without dividing.
    const int64_t d = 2 * n;
    // For a minor distance of 3 over 7 steps, (6i + 7) / 14 gives the offsets 0, 0, 1, 1, 2, 2, 3.
    // Starting the sum at `first` gives a clipped line the same pixels as the whole one.
    const int64_t num = 2 * first * minorDelta + n;
    // C++ division rounds towards zero, but the offset needs rounding down. With num = -5 and d =
    // 14 the second form gives -1, which leaves the remainder r = 9 in the range 0 to d - 1.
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
      // The minor distance is at most n, so inc is at most d in size and one correction up or down
      // brings r back into range.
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
  // The full length is added even when part was clipped away, so the dash pattern runs on across
  // vertices and does not shift with the clip.
  step += n;
}

}  // namespace

namespace qtlayer::dcdetail {

// Draws connected one-pixel segments (device points) with the pen's style: each segment
// leaves out its end point, so a closed figure draws every pixel once.
void DrawCosmeticSegments(const DcState& s, const QPoint* vertices, size_t count, bool closed) {
  // The count check also protects the closing segment below, which reads the last vertex.
  if (s.rop2 == R2_NOP || count < 2) return;
  PixelWriter writer(s);
  if (!writer.Active()) return;
  const std::vector<int> pattern = StylePattern(*s.pen);
  int period = 0;
  // A period of 0 stands for a solid pen in the rest of this function.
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
    // Finds the run that holds this pixel. For PS_DASHDOT, {9, 6, 3, 6} with period 24, pixel 40
    // has phase 16; taking off 9 and 6 leaves 1 in run 2, which is even and therefore inked.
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
  // One byte per pixel of the period, so {3, 3} becomes 1, 1, 1, 0, 0, 0. A period above 4096
  // leaves the table empty, and the shortcut below then declines the line, which keeps the table
  // small.
  if (period > 0 && period <= 4096) {
    for (size_t run = 0; run < pattern.size(); ++run) inked.insert(inked.end(), static_cast<size_t>(pattern[run]), run % 2 == 0 ? 1 : 0);
  }
  const auto horizontal = [&](QPoint from, QPoint to) {
    // The shortcut overwrites pixels without reading them, which is right only for R2_COPYPEN;
    // other modes go to WalkLine. On refusal `step` is untouched, so WalkLine starts from the same
    // dash position.
    if (from.y() != to.y() || rop2 != R2_COPYPEN || !writer.Single() || (period > 0 && inked.empty())) return false;
    const int64_t dx = static_cast<int64_t>(to.x()) - from.x();
    const int64_t n = std::abs(dx);
    const int64_t sign = dx > 0 ? 1 : -1;
    const QRect& box = writer.Box();
    // A row outside the box writes nothing but still advances `step` below.
    if (n > 0 && from.y() >= box.top() && from.y() <= box.bottom()) {
      // The same clipping to the visible steps as in WalkLine, with inclusive box edges.
      const int64_t first = std::max<int64_t>(0, sign > 0 ? box.left() - from.x() : from.x() - box.right());
      const int64_t last = std::min<int64_t>(n - 1, sign > 0 ? box.right() - from.x() : from.x() - box.left());
      QRgb* row = writer.Row(from.y());
      // The top byte is set to full alpha, so the pixel is opaque in an ARGB32 image too.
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
    // Has to advance exactly as WalkLine does, since a figure can mix horizontal and other
    // segments in one dash pattern.
    step += n;
    return true;
  };
  const auto segment = [&](QPoint from, QPoint to) {
    if (!horizontal(from, to)) WalkLine(from, to, writer.Box(), step, put);
  };
  for (size_t i = 0; i + 1 < count; ++i) segment(vertices[i], vertices[i + 1]);
  // The closing segment leaves out vertices[0], which the first segment has already drawn.
  if (closed) segment(vertices[count - 1], vertices[0]);
}

// The QPen for pens that are not drawn pixel by pixel. A raster mode with a fixed result colour
// overrides the pen's own colour. Caps, joins and dashes are taken from geometric pens only; any
// other pen that gets here is solid with round caps and joins.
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
        // A run of 6 with a pen 3 wide becomes 2 pen widths.
        for (qreal run : s.pen->dashes) runs << run / PenWidth(s.pen);
        // Qt wants an even number of dash entries, so an odd list is repeated once.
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
  // When the raster mode yields one fixed colour, the brush's own colour and pattern make no
  // difference.
  if (mix.fixed) return QBrush(*mix.fixed);
  QImage tile;
  if (b.brush.lbStyle == BS_HATCHED) {
    tile = QImage(8, 8, QImage::Format_ARGB32);
    tile.fill(s.bkMode == OPAQUE ? ToQColor(s.bkColor) : QColor(Qt::transparent));
    // Hatch numbers above 5 are drawn as the last one, HS_DIAGCROSS, which keeps the index inside
    // the table.
    const auto& rows = kHatchRows[std::min<uintptr_t>(b.brush.lbHatch, 5)];
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The top bit is column 0. Row 1 of HS_FDIAGONAL is 0x40, bit 6, so the pixel at x = 1 is
        // set and the line falls to the right.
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
        // Only the colour bits are tested, because in RGB32 the top byte is set for black pixels
        // as well.
        for (int x = 0; x < tile.width(); ++x) row[x] = (row[x] & 0xFFFFFF) != 0 ? one : zero;
      }
    }
  } else {
    // Also reached by a pattern brush without an image, which then paints its plain colour.
    return QBrush(ToQColor(b.brush.lbColor));
  }
  QBrush brush(tile);
  brush.setTransform(QTransform::fromTranslate(s.brushOrg.x(), s.brushOrg.y()));
  return brush;
}

// Fills a device area with a brush under the ROP2 mode.
void FillAreaWithBrush(const DcState& s, const qtlayer::GdiObjectData& brush, const QRegion& area, int rop2) {
  // BS_NULL paints nothing and R2_NOP leaves the destination alone, so no writer or painter is
  // opened for them.
  if (brush.brush.lbStyle == BS_NULL || area.isEmpty() || rop2 == R2_NOP) return;
  // Solid fills write pixels directly when the image allows it; otherwise they fall through to the
  // painter, as tiled brushes do.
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
  // The region is filled one rectangle at a time. Its rectangles do not overlap, so a mixing mode
  // touches each pixel once.
  for (const QRect& part : area) painter->fillRect(part, qbrush);
}

}  // namespace qtlayer::dcdetail

namespace {

// Fills a device rectangle with the selected brush under the ROP2 mode.
void FillWithBrush(DcPainter&, const DcState& s, const QRect& rect) {
  // The rectangle is often empty here: the inside of a 2 pixel wide Rectangle, shrunk by its
  // border on both sides, has width 0.
  if (IsNullBrush(s.brush) || rect.isEmpty()) return;
  FillAreaWithBrush(s, *s.brush, QRegion(rect), s.rop2);
}

}  // namespace

void qtlayer::WindowSurface::Show(const QRect& rect) const {
  // Without a widget there is no screen area to refresh; the pixels stay in the image.
  if (!widget || rect.isEmpty()) return;
  // Asking again from inside the paint event would paint and flush the same pixels twice.
  if (showing && showing->contains(rect)) return;
  // The rectangle is in surface coordinates and the widget wants its own, hence the offset.
  // update() only schedules a repaint, so several calls may end up in one.
  widget->update(rect.translated(clientOffset));
}

// ---------------------------------------------------------------- CDC

namespace {

// Makes the state with the objects GDI selects into a new DC. The caller stores it in m_hDC, and
// DeleteDC frees it.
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

}  // namespace

namespace qtlayer::dcdetail {

// Completes a record with the DC's attributes as they are at this moment and appends it to the
// recorder's list. Does nothing when the DC has no recorder. Calls that change an attribute as
// part of drawing must do so first if the record is to show it, as FillSolidRect does.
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
    // The face name may fill the whole array without a terminator, so the scan stops at
    // LF_FACESIZE.
    size_t n = 0;
    while (n < LF_FACESIZE && font.lfFaceName[n] != 0) ++n;
    record.fontFace = CXStringT(std::u16string_view(font.lfFaceName, n));
    record.fontHeight = font.lfHeight;
    record.fontWeight = font.lfWeight;
    record.fontUnderline = font.lfUnderline != 0;
  }
  // Points and rectangles are recorded in logical units, so the window origin is stored beside
  // them.
  record.windowOrg = CPoint(s.windowOrg.x(), s.windowOrg.y());
  s.records->push_back(std::move(record));
}

}  // namespace qtlayer::dcdetail

CDC::~CDC() { DeleteDC(); }

// The state is read only after it was found in the live set; a handle that is not there gives
// null.
CDC* CDC::FromHandle(HDC hdc) {
  std::lock_guard lock(g_dcMutex);
  const auto it = g_liveDcs.find(StateOf(hdc));
  return it == g_liveDcs.end() ? nullptr : (*it)->owner;
}

// Starts a memory DC on the default bitmap until another is selected. Fails on a CDC that already
// has a state, which would otherwise be leaked.
bool CDC::CreateCompatibleDC(CDC* target) {
  if (m_hDC != nullptr) return false;
  DcState& s = NewState(this);
  s.bitmap = qtlayer::DefaultBitmap();
  const DcState* from = target != nullptr ? StateOf(target->m_hDC) : nullptr;
  // A memory DC joins the recorder of its source only when that source passes recording on. The
  // flag is copied too, so a buffer made from this buffer is recorded as well.
  if (from != nullptr && from->recordCompatible) {
    s.records = from->records;
    s.recordCompatible = true;
  }
  m_hDC = reinterpret_cast<HDC>(&s);
  return true;
}

// Binds the DC to the window's surface, which it keeps hold of. Fails, leaving m_hDC as it was,
// when the window has no surface or the CDC is already in use.
bool CDC::AttachWindow(HWND hwnd) {
  auto surface = qtlayer::SurfaceOf(hwnd);
  if (!surface || m_hDC != nullptr) return false;
  DcState& s = NewState(this);
  s.surface = std::move(surface);
  s.records = qtlayer::DrawRecorderOf(hwnd);
  // Recording through memory DCs needs both a recorder on the window and the window's setting for
  // it.
  s.recordCompatible = s.records != nullptr && qtlayer::DrawRecorderThroughBuffers(hwnd);
  m_hDC = reinterpret_cast<HDC>(&s);
  return true;
}

bool CDC::DeleteDC() {
  DcState* s = StateOf(m_hDC);
  // After a first deletion m_hDC is null, so the destructor's call following an explicit DeleteDC
  // simply returns false.
  if (s == nullptr) return false;
  {
    std::lock_guard lock(g_dcMutex);
    // Taken out of the live set before the delete, so that FromHandle cannot hand out a state that
    // is being destroyed.
    g_liveDcs.erase(s);
  }
  // Frees the bitmap for selection into another DC.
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
  // The handle's kind, not the caller's type, decides which slot is replaced. Null covers an
  // unknown handle, a refused bitmap and a region alike, and leaves the selection unchanged.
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
      // A window DC takes no bitmap, and a bitmap can be selected into only one DC at a time.
      if (s->surface || (data->selectedIn != nullptr && data->selectedIn != s)) return nullptr;
      slot = &s->bitmap;
      break;
    case GdiKind::Region: return nullptr;  // a clip region goes through SelectClipRgn
  }
  // The font on the open painter is now out of date, so the next text has to set it again.
  if (data->kind == GdiKind::Font) s->painterFont = nullptr;
  GdiPtr previous = std::exchange(*slot, data);
  if (data->kind == GdiKind::Bitmap) {
    // The painter must not outlive the bitmap it paints, which may go as soon as it is out.
    s->EndPainter();
    // The old mark is cleared before the new one is set. In this order, selecting the bitmap that
    // is already selected leaves it marked as in use.
    if (previous && previous->selectedIn == s) previous->selectedIn = nullptr;
    // A stock bitmap is shared by many DCs and therefore never marked.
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
  // The cast relies on the slots being split by kind: what a pen replaces is a pen. Selecting
  // through CGdiObject gives the common base.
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
// Null on a window DC, which has no bitmap selected.
CBitmap* CDC::GetCurrentBitmap() const {
  const DcState* s = StateOf(m_hDC);
  return s && s->bitmap ? static_cast<CBitmap*>(qtlayer::ObjectFor(s->bitmap)) : nullptr;
}

// Makes a setter that returns the value it replaced and a getter; both give `invalid` when the DC
// has no state. New values are stored unchecked, so modes that need a range check are written out
// below.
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
  // An unknown mode changes nothing and gives 0, which is neither TRANSPARENT nor OPAQUE, so a
  // caller can tell failure from a previous mode.
  if (s == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(s->bkMode, mode);
}
int CDC::GetBkMode() const {
  const DcState* s = StateOf(m_hDC);
  return s ? s->bkMode : 0;
}
int CDC::SetROP2(int mode) {
  DcState* s = StateOf(m_hDC);
  // The valid modes run from R2_BLACK to R2_WHITE and do not include 0, the failure value.
  if (s == nullptr || mode < R2_BLACK || mode > R2_WHITE) return 0;
  return std::exchange(s->rop2, mode);
}
int CDC::GetROP2() const {
  const DcState* s = StateOf(m_hDC);
  return s ? s->rop2 : 0;
}

int CDC::GetDeviceCaps(int index) const {
  // Both axes report the same constant, so sizes computed from it do not depend on the screen.
  if (index == LOGPIXELSX || index == LOGPIXELSY) return kScreenDpi;
  if (index == VREFRESH) {
    // The primary screen's refresh rate in whole hertz; 60 when the screen does not say.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal rate = screen != nullptr ? screen->refreshRate() : 0.0;
    // Rates are rounded, not cut: 59.94 Hz is reported as 60.
    return rate >= 1.0 ? static_cast<int>(std::lround(rate)) : 60;
  }
  // Every other capability is reported as 0, and callers that divide by one must allow for that.
  return 0;
}

namespace {
// The window, viewport and brush origins: set one and answer the one it replaced.
CPoint ExchangeOrigin(HDC hdc, QPoint DcState::*origin, int x, int y) {
  // The member pointer picks which origin to exchange. Without a state the answer is (0, 0), the
  // same as for an origin at zero, so it does not signal failure.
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

// Returns the origin from before the move, as SetWindowOrg does.
CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  const CPoint org = GetWindowOrg();
  return SetWindowOrg(org.x + dx, org.y + dy);
}

CPoint CDC::GetWindowOrg() const { return OriginOf(m_hDC, &DcState::windowOrg); }

namespace {
// The region type GDI's clip functions return, judged after both clips and the image bounds are
// applied, not from the application's clip alone.
int ClipKind(const DcState& s) {
  const QRegion visible = s.Visible();
  if (visible.isEmpty()) return NULLREGION;
  return visible.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return ERROR;
  // A rectangle with no width or height, or with swapped edges, becomes an empty region, so
  // everything is clipped away.
  const QRegion rect = right > left && bottom > top ? QRegion(DeviceRect(*s, left, top, right, bottom)) : QRegion();
  // With no application clip yet, the rectangle becomes the clip; the paint region still limits
  // it, since Visible intersects the two.
  s->appClip = s->appClip ? *s->appClip & rect : rect;
  // Without this Visible() and the open painter would go on using the previous clip.
  s->ClipChanged();
  return ClipKind(*s);
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return ERROR;
  // Something must exist to subtract from, so without an application clip the whole image is the
  // base.
  const QRegion base = s->appClip ? *s->appClip : QRegion(s->Bounds());
  // Unlike IntersectClipRect, an empty or swapped rectangle removes nothing here.
  s->appClip = right > left && bottom > top ? base.subtracted(DeviceRect(*s, left, top, right, bottom)) : base;
  s->ClipChanged();
  return ClipKind(*s);
}

int CDC::SelectClipRgn(CRgn* region) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return ERROR;
  // Null lifts only the application's clip; a paint DC stays within its update region.
  if (region == nullptr) {
    s->appClip.reset();
    s->ClipChanged();
    return ClipKind(*s);
  }
  const GdiPtr data = qtlayer::Lookup(region->m_hObject);
  if (!data || data->kind != GdiKind::Region) return ERROR;
  // The region is copied, so later changes to the CRgn do not affect the DC. It is taken in device
  // pixels and not moved by the origins.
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
  // Goes back from device to logical units. QRect's right and bottom are the last pixels inside,
  // while RECT's lie one past them: a box of pixels 10 to 109 with offset 10 becomes 0 to 100.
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
  // The position moves on even when a null pen or the raster mode draws nothing, so a chain of
  // LineTo calls keeps its shape.
  s->position = QPoint(x, y);
  RecordCall(*s, "LineTo", [&](CDrawRecord& record) {
    record.points = {CPoint(from.x(), from.y()), CPoint(x, y)};
  });
  if (IsNullPen(s->pen)) return true;
  const QPoint ends[2] = {DevicePoint(*s, from.x(), from.y()), DevicePoint(*s, x, y)};
  const QPoint a = ends[0];
  const QPoint b = ends[1];
  // One-pixel pens are placed pixel by pixel, without the end point; wider pens go through Qt with
  // caps and joins.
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
  // Growing by the full pen width takes in caps that reach beyond the end points.
  const int grow = PenWidth(s->pen);
  s->Touched(QRect(a, b).normalized().adjusted(-grow, -grow, grow, grow));
  return true;
}

namespace qtlayer::dcdetail {

std::vector<QPoint> DevicePoints(const DcState& s, const POINT* points, int count) {
  std::vector<QPoint> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(DevicePoint(s, points[i].x, points[i].y));
  return out;
}

// The smallest rectangle around the points, widened by `grow` on each side. QRect(p, p) is one
// pixel, as both corners are inclusive: (2,3) and (10,5) with grow 1 give columns 1 to 11 and rows
// 2 to 6.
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

}  // namespace qtlayer::dcdetail

// Unlike LineTo, neither reads nor moves the current position. The call is recorded even when the
// pen is null.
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
  // The fill goes first so that the outline lies on top of it.
  if (!IsNullBrush(s->brush)) {
    painter->setCompositionMode(mix.mode);
    painter->setPen(Qt::NoPen);
    painter->setBrush(PaintBrush(*s, *s->brush, mix));
    QPolygon polygon(static_cast<int>(device.size()));
    for (size_t i = 0; i < device.size(); ++i) polygon[static_cast<int>(i)] = device[i];
    // WINDING fills overlapping parts of a self-crossing figure according to direction; any other
    // mode leaves evenly covered parts empty.
    painter->drawPolygon(polygon, s->polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  }
  if (!IsNullPen(s->pen)) {
    if (IsCosmetic(s->pen)) {
      // Passing true joins the last point to the first; the caller need not repeat the first
      // point.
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
  // Swapped edges are put in order before recording, so the record and the drawing both see a
  // normal rectangle.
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
    // The fill leaves out the border pixels, so a mixing mode such as XOR does not hit them once
    // for the brush and again for the pen.
    FillWithBrush(painter, *s, outer.adjusted(1, 1, -1, -1));
    if (outer.width() <= 2 || outer.height() <= 2) {
      // All border: one pass over the block, so that a mixing mode touches each pixel once.
      const Mix mix = MixOf(s->rop2);
      if (mix.draws) {
        painter->setCompositionMode(mix.mode);
        painter->fillRect(outer, mix.fixed.value_or(ToQColor(s->pen->pen.lopnColor)));
      }
    } else {
      // The corners are the last pixels inside, not one past. A 10 by 10 rectangle gives four
      // segments of 9 pixels, 36 in all, which is the whole border with each corner drawn once.
      const QPoint corners[4] = {outer.topLeft(), outer.topRight(), outer.bottomRight(), outer.bottomLeft()};
      DrawCosmeticSegments(*s, corners, 4, true);
    }
  } else {
    const int width = PenWidth(s->pen);
    const bool inside = (s->pen->pen.lopnStyle & PS_STYLE_MASK) == PS_INSIDEFRAME;
    // A wide pen is centred on the outline pixels, or kept inside the rectangle with
    // PS_INSIDEFRAME; the brush fills what the pen leaves inside.
    const qreal inset = inside ? (width - 1) / 2.0 : 0.0;
    // With PS_INSIDEFRAME and a width of 3 on pixels 0 to 9, the inset is 1, so the path runs from
    // 1 to 8 and the pen covers 0 to 2 and 7 to 9.
    const QRectF path(QPointF(outer.left() + inset, outer.top() + inset),
                      QPointF(outer.right() - inset, outer.bottom() - inset));
    // How far the pen reaches inwards, which is where the fill starts. A centred pen 3 wide covers
    // one pixel outside, the outline and one inside, so the fill begins (3 + 1) / 2 = 2 pixels in;
    // inside the frame it begins 3 in.
    const int reach = inside ? width : (width + 1) / 2;
    FillWithBrush(painter, *s, outer.adjusted(reach, reach, -reach, -reach));
    const Mix mix = MixOf(s->rop2);
    if (mix.draws) {
      painter->setCompositionMode(mix.mode);
      QPen pen = WidePen(*s, mix);
      // Rectangle corners are square whatever join the pen has.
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
  // Too small for an outline; the call has been recorded but leaves no pixels.
  if (right - left < 2 || bottom - top < 2) return true;
  DcPainter painter(*s);
  if (!painter.Active()) return true;
  const Mix mix = MixOf(s->rop2);
  if (!mix.draws) return true;
  const QRect outer = DeviceRect(*s, left, top, right, bottom);
  painter->setCompositionMode(mix.mode);
  // Fill and outline are both drawn by the single drawEllipse below, with the brush set here and
  // the pen chosen next.
  painter->setBrush(IsNullBrush(s->brush) ? QBrush(Qt::NoBrush) : PaintBrush(*s, *s->brush, mix));
  if (IsNullPen(s->pen)) {
    painter->setPen(Qt::NoPen);
    painter->drawEllipse(QRectF(outer.adjusted(0, 0, -1, -1)));
  } else {
    // The bounding box is half-open: the outline's rightmost pixels are at right - 1.
    QPen pen = IsCosmetic(s->pen) ? QPen(mix.fixed.value_or(ToQColor(s->pen->pen.lopnColor)), 0) : WidePen(*s, mix);
    painter->setPen(pen);
    // Qt's outline spans one pixel more than the rectangle's size, so a box of 10 pixels is passed
    // as 9.
    painter->drawEllipse(QRect(outer.left(), outer.top(), outer.width() - 1, outer.height() - 1));
  }
  s->Touched(outer.adjusted(-PenWidth(s->pen), -PenWidth(s->pen), PenWidth(s->pen), PenWidth(s->pen)));
  return true;
}

namespace qtlayer::dcdetail {

// A plain copy of a colour into a device rectangle: no ROP2, no brush.
void FillPlain(const DcState& s, const QRect& device, COLORREF color) {
  if (device.isEmpty()) return;
  // Writes pixels directly where the format allows it and falls back to the painter otherwise;
  // both replace what was there.
  PixelWriter writer(s);
  if (writer.Active()) {
    writer.Fill(device, ToQRgb(color), R2_COPYPEN);
  } else {
    DcPainter painter(s);
    if (!painter.Active()) return;
    // Source mode replaces the destination instead of blending over it.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(device, ToQColor(color));
  }
  s.Touched(device);
}

// Accepts negative sizes, which extend left or up from the start: x = 10 with cx = -1 covers pixel
// 9. A size of 0 gives an empty rectangle, which FillPlain ignores.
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

}  // namespace qtlayer::dcdetail

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return;
  // The colour stays behind as the DC's background colour, as in MFC, so later opaque text and
  // hatch gaps use it. It is set even when the rectangle is empty.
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
  // The brush is used directly and need not be selected; the DC's own brush stays as it is.
  const GdiPtr data = qtlayer::Lookup(brush->m_hObject);
  if (!data || data->kind != GdiKind::Brush) return;
  RecordCall(*s, "FillRect", [&](CDrawRecord& record) {
    record.rect = CRect(*rect);
    record.color = data->brush.lbColor;
  });
  if (data->brush.lbStyle == BS_NULL || rect->right <= rect->left || rect->bottom <= rect->top) return;
  const QRect device = DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom);
  // R2_COPYPEN makes the fill ignore the DC's current ROP2 mode, unlike Rectangle.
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
  // Taking out the inside leaves a frame one pixel thick. When the rectangle is 2 pixels or less
  // in either direction, the inside is empty and all of it is painted.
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
  // The negative size puts the side just inside the edge. For 10 by 10 at (0,0), the top covers x
  // 0 to 8, the left y 0 to 8, the right column 9 in full and the bottom row 9 in full, so the two
  // shared corners end as bottomRight.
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
  // Also covers a DC without an image: its visible region is empty, so Target() below is not null.
  if (!s->Visible().contains(p)) return CLR_INVALID;
  s->Target()->setPixel(p, 0xFF000000u | ToQColor(color).rgb());
  s->Touched(QRect(p, p));
  return color & 0xFFFFFF;
}

COLORREF CDC::GetPixel(int x, int y) const {
  const DcState* s = StateOf(m_hDC);
  if (s == nullptr) return CLR_INVALID;
  const QPoint p = DevicePoint(*s, x, y);
  // A pixel hidden by the clip cannot be read either, even though the image holds it.
  if (!s->Visible().contains(p)) return CLR_INVALID;
  return FromQRgb(s->Target()->pixel(p));
}

// ---------------------------------------------------------------- window DCs

CPaintDC::CPaintDC(CWnd* wnd) {
  m_hWnd = wnd != nullptr ? wnd->GetSafeHwnd() : 0;
  if (!AttachWindow(m_hWnd)) return;
  QRegion region;
  bool erase = false;
  // Takes over the window's pending update region and whether its background is still to be
  // erased.
  qtlayer::TakeUpdateRegion(m_hWnd, region, erase);
  DcState* s = reinterpret_cast<DcState*>(m_hDC);
  // Set before the erase message is sent, so the background is painted only within the update
  // region too.
  s->systemClip = region;
  s->ClipChanged();
  const QRect bounds = region.boundingRect();
  m_ps.hdc = m_hDC;
  // RECT ends one past the last pixel, hence the + 1 on QRect's inclusive edges.
  m_ps.rcPaint = region.isEmpty() ? RECT{} : RECT{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
  if (erase && !region.isEmpty()) {
    // The window erases through this same DC. A result of 0 means it did not, and fErase then
    // tells the painting code to do so itself.
    m_ps.fErase = ::SendMessage(m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(m_hDC), 0) == 0;
  }
}

// Runs before the CDC destructor deletes the state, so the surface can still be reached. When no
// surface was attached, there is no system clip to show.
CPaintDC::~CPaintDC() {
  // EndPaint: what was painted shows on screen.
  if (const DcState* s = reinterpret_cast<DcState*>(m_hDC); s != nullptr && s->systemClip) {
    s->Touched(s->systemClip->boundingRect());
  }
}

CClientDC::CClientDC(CWnd* wnd) {
  m_hWnd = wnd != nullptr ? wnd->GetSafeHwnd() : 0;
  // No system clip is set, so drawing may reach the whole surface, and each call shows its own
  // changes through Touched.
  AttachWindow(m_hWnd);
}

// ---------------------------------------------------------------- saved state, origins, alignment

int CDC::SaveDC() {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr) return 0;
  // The initialiser is positional, so its order must match the members of DcSavedState. The system
  // clip is left out, since it belongs to the paint and not to the caller. A new attribute has to
  // be added here and in RestoreDC.
  auto saved = std::make_unique<DcSavedState>(DcSavedState{
      s->bitmap, s->pen, s->brush, s->font, s->textColor, s->bkColor, s->bkMode, s->rop2, s->polyFillMode,
      s->stretchMode, s->textAlign, s->position, s->windowOrg, s->viewportOrg, s->brushOrg, s->appClip});
  s->saved.push_back(std::move(saved));
  // The returned level counts from 1, so 0 is free to mean failure.
  return static_cast<int>(s->saved.size());
}

bool CDC::RestoreDC(int saved) {
  DcState* s = StateOf(m_hDC);
  if (s == nullptr || s->saved.empty()) return false;
  const int depth = static_cast<int>(s->saved.size());
  // A negative value counts back from the latest save: at depth 3, -1 is level 3 and -3 is level
  // 1. A positive value names the level itself, and 0 fails the check below.
  const int level = saved < 0 ? depth + 1 + saved : saved;
  if (level < 1 || level > depth) return false;
  // Moved out before the resize, which drops this level together with all those saved after it.
  const DcSavedState state = std::move(*s->saved[static_cast<size_t>(level - 1)]);
  s->saved.resize(static_cast<size_t>(level - 1));
  if (state.bitmap != s->bitmap) {
    // The saved bitmap comes back unless another DC has taken it meanwhile.
    if (!state.bitmap || state.bitmap->selectedIn == nullptr || state.bitmap->selectedIn == s) {
      // The painter has to let go of the current bitmap before that bitmap is replaced and
      // possibly freed.
      s->EndPainter();
      if (s->bitmap && s->bitmap->selectedIn == s) s->bitmap->selectedIn = nullptr;
      s->bitmap = state.bitmap;
      if (s->bitmap && !s->bitmap->stock) s->bitmap->selectedIn = s;
    }
  }
  s->pen = state.pen;
  s->brush = state.brush;
  // The font is reset on the painter only when it really changes.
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
  // The clip was replaced above, so the cached region and the painter's clip must be renewed.
  s->ClipChanged();
  return true;
}

UINT CDC::SetTextAlign(UINT flags) {
  DcState* s = StateOf(m_hDC);
  // GDI_ERROR marks failure because 0 is a valid alignment.
  return s != nullptr ? std::exchange(s->textAlign, flags) : GDI_ERROR;
}

UINT CDC::GetTextAlign() const {
  const DcState* s = StateOf(m_hDC);
  return s != nullptr ? s->textAlign : GDI_ERROR;
}

// Moves the start of hatch and pattern tiles for later fills; PaintBrush reads it each time, so
// pixels already drawn stay put.
CPoint CDC::SetBrushOrg(int x, int y) { return ExchangeOrigin(m_hDC, &DcState::brushOrg, x, y); }

CPoint CDC::SetViewportOrg(int x, int y) { return ExchangeOrigin(m_hDC, &DcState::viewportOrg, x, y); }

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  const CPoint org = GetViewportOrg();
  return SetViewportOrg(org.x + dx, org.y + dy);
}

CPoint CDC::GetViewportOrg() const { return OriginOf(m_hDC, &DcState::viewportOrg); }
