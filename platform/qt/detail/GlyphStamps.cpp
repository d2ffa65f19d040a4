#include "platform/qt/detail/GlyphStamps.h"
#include "platform/qt/detail/QtText.h"

#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qtlayer {

namespace {

// How many glyph shapes one font keeps before it starts afresh.
constexpr size_t kShapeLimit = 8192;
// How many pen and background pairs one shape keeps before it starts afresh.
constexpr size_t kLookLimit = 16;
// Room around a glyph's outline for its antialiased edge.
constexpr int kMargin = 4;

// One glyph at one sub-pixel offset: the box of the pixels it touches, placed relative to
// the glyph's whole-pixel position, with a mark on each pixel it touches.
struct Shape {
  // A row's run of touched pixels, relative to the box; `index` is its first pixel's
  // place in a look's colours.
  struct Span {
    int y;
    int x;
    int count;
    int index;
  };
  bool usable = false;
  QPoint offset;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> mask;
  std::vector<Span> spans;
  // Per pen and background (pen << 32 | background): the touched pixels' colours, span by
  // span; nullopt where Qt's drawing reached beyond the mask. Few pens meet few backgrounds.
  std::vector<std::pair<uint64_t, std::optional<std::vector<QRgb>>>> looks;
};

// The glyph drawn by Qt alone into a scratch image of `size` over `background`, its
// position `at` within it.
QImage Render(const QRawFont& font, quint32 glyph, QPointF at, QSize size, QRgb pen, QRgb background,
              QPainter::RenderHints hints) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(background);
  QGlyphRun single;
  single.setRawFont(font);
  single.setGlyphIndexes({glyph});
  single.setPositions({at});
  QPainter painter(&image);
  painter.setRenderHints(painter.renderHints(), false);
  painter.setRenderHints(hints, true);
  painter.setPen(QColor::fromRgb(pen));
  painter.drawGlyphRun(QPointF(0, 0), single);
  painter.end();
  return image;
}

}  // namespace

class GlyphStampFont {
 public:
  explicit GlyphStampFont(const QRawFont& font) : m_font(font) {}
  const QRawFont& Font() const { return m_font; }

  // The shape of `glyph` at sub-pixel offset (fx, fy) in 64ths, drawn with `hints`.
  Shape& ShapeOf(quint32 glyph, int fx, int fy, QPainter::RenderHints hints) {
    const uint64_t key = (static_cast<uint64_t>(glyph) << 20) | (static_cast<uint64_t>(fx) << 14) |
                         (static_cast<uint64_t>(fy) << 8) | static_cast<uint64_t>(hints.toInt() & 0xFF);
    // A page asks for the same few shapes thousands of times: a direct-mapped front.
    Recent& recent = m_recent[(key * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
    if (recent.shape != nullptr && recent.key == key) return *recent.shape;
    auto found = m_shapes.find(key);
    if (found != m_shapes.end()) {
      recent = {key, &found->second};
      return found->second;
    }
    if (m_shapes.size() >= kShapeLimit) {
      m_shapes.clear();
      m_recent.fill({});
    }
    Shape& shape = m_shapes[key];
    recent = {key, &shape};
    const QRectF bounds = m_font.boundingRect(glyph);
    const int left = static_cast<int>(std::floor(bounds.left()));
    const int top = static_cast<int>(std::floor(bounds.top()));
    const int right = static_cast<int>(std::ceil(bounds.right()));
    const int bottom = static_cast<int>(std::ceil(bounds.bottom()));
    // The glyph's whole-pixel position in the scratch image, far enough in that nothing of
    // it falls outside.
    const QPoint at(kMargin + std::max(0, -left), kMargin + std::max(0, -top));
    const QSize size(at.x() + std::max(0, right) + kMargin + 1, at.y() + std::max(0, bottom) + kMargin + 1);
    const QPointF position(at.x() + fx / 64.0, at.y() + fy / 64.0);
    // Every pixel the glyph covers at all changes white over black or black over white.
    const QImage light = Render(m_font, glyph, position, size, 0xFFFFFFFFu, 0xFF000000u, hints);
    const QImage dark = Render(m_font, glyph, position, size, 0xFF000000u, 0xFFFFFFFFu, hints);
    QRect box;
    for (int y = 0; y < size.height(); ++y) {
      const QRgb* l = reinterpret_cast<const QRgb*>(light.constScanLine(y));
      const QRgb* d = reinterpret_cast<const QRgb*>(dark.constScanLine(y));
      for (int x = 0; x < size.width(); ++x) {
        if (l[x] != 0xFF000000u || d[x] != 0xFFFFFFFFu) box |= QRect(x, y, 1, 1);
      }
    }
    // A glyph reaching the scratch image's edge may have been cut: Qt draws it.
    if (!box.isEmpty() && (box.left() == 0 || box.top() == 0 || box.right() == size.width() - 1 ||
                           box.bottom() == size.height() - 1)) {
      return shape;
    }
    shape.usable = true;
    shape.offset = box.topLeft() - at;
    shape.width = box.width();
    shape.height = box.height();
    shape.mask.assign(static_cast<size_t>(box.width() * box.height()), 0);
    for (int y = 0; y < box.height(); ++y) {
      const QRgb* l = reinterpret_cast<const QRgb*>(light.constScanLine(box.top() + y)) + box.left();
      const QRgb* d = reinterpret_cast<const QRgb*>(dark.constScanLine(box.top() + y)) + box.left();
      for (int x = 0; x < box.width(); ++x) {
        shape.mask[static_cast<size_t>(y * box.width() + x)] = l[x] != 0xFF000000u || d[x] != 0xFFFFFFFFu ? 1 : 0;
      }
    }
    int index = 0;
    for (int y = 0; y < shape.height; ++y) {
      const uint8_t* mask = shape.mask.data() + y * shape.width;
      for (int x = 0; x < shape.width;) {
        if (mask[x] == 0) {
          ++x;
          continue;
        }
        int end = x;
        while (end < shape.width && mask[end] != 0) ++end;
        shape.spans.push_back({y, x, end - x, index});
        index += end - x;
        x = end;
      }
    }
    return shape;
  }

  // The colours of the pixels `shape` touches, drawn in `pen` over `background`.
  const std::optional<std::vector<QRgb>>& LookOf(Shape& shape, quint32 glyph, int fx, int fy, QRgb pen,
                                                 QRgb background, QPainter::RenderHints hints) {
    const uint64_t key = (static_cast<uint64_t>(pen & 0xFFFFFFu) << 32) | (background & 0xFFFFFFu);
    for (auto& known : shape.looks) {
      if (known.first == key) return known.second;
    }
    // Text over many backgrounds (a gradient, a picture) would keep a look for each.
    if (shape.looks.size() >= kLookLimit) shape.looks.clear();
    shape.looks.emplace_back(key, std::nullopt);
    std::optional<std::vector<QRgb>>& look = shape.looks.back().second;
    // The glyph placed so that its box starts at least kMargin into the scratch image.
    const QPoint place(kMargin + std::max(0, -shape.offset.x()), kMargin + std::max(0, -shape.offset.y()));
    const QPoint start = place + shape.offset;
    const QSize size(start.x() + shape.width + kMargin, start.y() + shape.height + kMargin);
    const QImage drawn = Render(m_font, glyph, QPointF(place.x() + fx / 64.0, place.y() + fy / 64.0), size,
                                pen | 0xFF000000u, background | 0xFF000000u, hints);
    std::vector<QRgb> colours;
    colours.reserve(shape.mask.size());
    for (int y = 0; y < size.height(); ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
      for (int x = 0; x < size.width(); ++x) {
        const int u = x - start.x();
        const int v = y - start.y();
        const bool inside = u >= 0 && v >= 0 && u < shape.width && v < shape.height &&
                            shape.mask[static_cast<size_t>(v * shape.width + u)] != 0;
        if (inside) {
          colours.push_back(row[x]);
        } else if (row[x] != (background | 0xFF000000u)) {
          return look;  // drawn beyond the mask: Qt draws this glyph
        }
      }
    }
    look = std::move(colours);
    return look;
  }

 private:
  static constexpr int kRecentBits = 10;
  struct Recent {
    uint64_t key = 0;
    Shape* shape = nullptr;  // a node of m_shapes: it stays put until they are cleared
  };
  QRawFont m_font;
  std::unordered_map<uint64_t, Shape> m_shapes;
  std::array<Recent, size_t{1} << kRecentBits> m_recent{};
};

const ShapedText& ShapedTextOf(const QFont& font, const void* gdiFont, std::u16string_view text) {
  using Key = std::pair<const void*, std::u16string>;
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return std::hash<std::u16string_view>{}(key.second) ^ (std::hash<const void*>{}(key.first) << 1);
    }
  };
  constexpr size_t kLimit = 4096;
  thread_local std::unordered_map<Key, ShapedText, KeyHash> shapes;
  thread_local Key key;
  key.first = gdiFont;
  key.second.assign(text);
  auto found = shapes.find(key);
  if (found != shapes.end() && found->second.font == font) return found->second;
  if (found != shapes.end()) shapes.erase(found);
  if (shapes.size() >= kLimit) shapes.clear();
  QTextLayout layout(qtlayer::ToQ(text), font);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  ShapedText shaped{font, layout.glyphRuns(), {}, line.isValid() ? line.ascent() : 0};
  for (const QGlyphRun& run : shaped.runs) shaped.stamps.push_back(GlyphStampsFor(run.rawFont()));
  return shapes.emplace(key, std::move(shaped)).first->second;
}

std::shared_ptr<GlyphStampFont> GlyphStampsFor(const QRawFont& font) {
  thread_local std::vector<std::shared_ptr<GlyphStampFont>> fonts;
  for (const std::shared_ptr<GlyphStampFont>& known : fonts) {
    if (known->Font() == font) return known;
  }
  // Fonts come and go with the windows that make them; a long list starts afresh (those
  // in use stay alive with their users).
  if (fonts.size() >= 64) fonts.clear();
  fonts.push_back(std::make_shared<GlyphStampFont>(font));
  return fonts.back();
}

namespace {

// Copies glyph `i` of the run; false where it cannot be copied exactly.
bool CopyGlyph(GlyphStampFont& stamps, const GlyphStampTarget& target, quint32 glyph, QPointF device, QRgb pen,
               QPainter::RenderHints hints) {
  const double x64 = device.x() * 64;
  const double y64 = device.y() * 64;
  if (x64 < 0 || y64 < 0 || x64 > 1e9 || y64 > 1e9) return false;
  const int64_t fixedX = static_cast<int64_t>(x64);
  const int64_t fixedY = static_cast<int64_t>(y64);
  if (static_cast<double>(fixedX) != x64 || static_cast<double>(fixedY) != y64) return false;
  const int fx = static_cast<int>(fixedX & 63);
  const int fy = static_cast<int>(fixedY & 63);
  Shape& shape = stamps.ShapeOf(glyph, fx, fy, hints);
  if (!shape.usable) return false;
  if (shape.width == 0) return true;  // a space: nothing to draw
  const int left = static_cast<int>(fixedX >> 6) + shape.offset.x();
  const int top = static_cast<int>(fixedY >> 6) + shape.offset.y();
  const QRect box(left, top, shape.width, shape.height);
  const QRect shown = box & target.clip & target.image->rect();
  if (shown.isEmpty()) return true;
  uchar* bits = target.image->bits();
  const qsizetype stride = target.image->bytesPerLine();
  // The columns of a span inside what is shown: [from, to) in the box's columns.
  const bool whole = shown == box;
  const auto part = [&](const Shape::Span& span, int& from, int& to) {
    from = span.x;
    to = span.x + span.count;
    if (whole) return true;
    const int y = top + span.y;
    if (y < shown.top() || y > shown.bottom()) return false;
    from = std::max(from, shown.left() - left);
    to = std::min(to, shown.right() + 1 - left);
    return from < to;
  };
  // Everything under the glyph must be one background.
  std::optional<QRgb> background;
  for (const Shape::Span& span : shape.spans) {
    int from = 0;
    int to = 0;
    if (!part(span, from, to)) continue;
    const QRgb* row = reinterpret_cast<const QRgb*>(bits + (top + span.y) * stride) + left;
    if (!background) background = row[from];
    const QRgb expected = *background;
    for (int x = from; x < to; ++x) {
      if (row[x] != expected) return false;
    }
  }
  if (!background) return true;
  const std::optional<std::vector<QRgb>>& look = stamps.LookOf(shape, glyph, fx, fy, pen, *background, hints);
  if (!look) return false;
  const QRgb* colours = look->data();
  for (const Shape::Span& span : shape.spans) {
    int from = 0;
    int to = 0;
    if (!part(span, from, to)) continue;
    QRgb* row = reinterpret_cast<QRgb*>(bits + (top + span.y) * stride) + left;
    // Spans are a few pixels long: a plain loop beats a call to memcpy.
    const QRgb* source = colours + span.index + (from - span.x);
    for (int x = from; x < to; ++x) row[x] = *source++;
  }
  return true;
}

}  // namespace

qsizetype StampGlyphRun(const QPainter& painter, const GlyphStampTarget& target, QPointF origin, const QGlyphRun& run,
                        GlyphStampFont* stamps) {
  const QTransform& transform = painter.transform();
  const bool plain = stamps != nullptr && target.image != nullptr && target.image->format() == QImage::Format_RGB32 &&
                     target.image->isDetached() && transform.type() <= QTransform::TxTranslate &&
                     transform.dx() == std::floor(transform.dx()) && transform.dy() == std::floor(transform.dy()) &&
                     painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                     !run.overline() && !run.underline() && !run.strikeOut();
  if (!plain) return 0;
  const QList<quint32> glyphs = run.glyphIndexes();
  const QList<QPointF> positions = run.positions();
  const QPointF shift = origin + QPointF(transform.dx(), transform.dy());
  const QRgb pen = target.pen | 0xFF000000u;
  const QPainter::RenderHints hints = painter.renderHints();
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    if (!CopyGlyph(*stamps, target, glyphs[i], positions[i] + shift, pen, hints)) return i;
  }
  return glyphs.size();
}

QGlyphRun GlyphRunFrom(const QGlyphRun& run, qsizetype first) {
  if (first == 0) return run;
  QGlyphRun rest = run;
  rest.setGlyphIndexes(run.glyphIndexes().mid(first));
  rest.setPositions(run.positions().mid(first));
  return rest;
}

}  // namespace qtlayer
