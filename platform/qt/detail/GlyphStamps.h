// Glyphs copied into an image as Qt would blend them, without blending them again.
//
// Qt draws a text glyph by glyph: each glyph's coverage is blended, pixel by pixel, with
// the pen colour into what is under it, gamma-corrected. A list repaints the same few
// glyphs (digits, a sign, a point) in the same few colours over the same few backgrounds
// many hundred times a page, and that blending is most of its cost. So each glyph, at its
// sub-pixel offset, is drawn by Qt once into a scratch image over each background it
// meets in each pen it is drawn in; afterwards the pixels it touches are copied from there,
// as long as everything under them is that background. Where they are not (another
// glyph's edge, a grid line, a picture) Qt draws the glyph and the rest of its run itself,
// so the result is always exactly what Qt draws.
// Thread: any; each thread keeps its own glyphs.
#pragma once

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRect>
#include <QFont>
#include <QList>
#include <memory>
#include <string_view>
#include <vector>

namespace qtlayer {

// The kept glyphs of one font engine.
class GlyphStampFont;

// The kept glyphs of the engine of `font` (one table per engine, kept alive by its user).
std::shared_ptr<GlyphStampFont> GlyphStampsFor(const QRawFont& font);

// A line of text shaped into glyph runs, with the kept glyphs of each run's font.
struct ShapedText {
  QFont font;
  QList<QGlyphRun> runs;
  std::vector<std::shared_ptr<GlyphStampFont>> stamps;  // per run
  qreal ascent = 0;     // of the line: the runs' positions are from its top
};

// `text` in `font` shaped into glyph runs, as a QTextLayout lays out one line of it.
// Windows draw the same short texts again and again (a list's numbers, an editor's tokens):
// the shapes are kept, by GDI font (`gdiFont`, the key the caller knows its font by) and
// text, so that each is shaped once. A GDI font made again at the address of one deleted
// is another font: its texts are shaped anew. The answer holds until the next call.
const ShapedText& ShapedTextOf(const QFont& font, const void* gdiFont, std::u16string_view text);

// Where the glyphs may be copied: the image the painter paints on (RGB32), the device
// rectangle its clip leaves, and the (opaque) pen the text is drawn in.
struct GlyphStampTarget {
  QImage* image = nullptr;
  QRect clip;
  QRgb pen = 0;
};

// Copies the glyphs of `run` at `origin` into the target as painter.drawGlyphRun(origin,
// run) with the target's pen and clip would draw them, from the first on, until one
// cannot be copied exactly; returns how many were. The caller has Qt draw the rest (a run
// made of the others) over them. `stamps` are the kept glyphs of the run's font. Where
// the painter's state is not plain (a transform beyond a whole-pixel move, another
// composition, an opacity) none is copied.
qsizetype StampGlyphRun(const QPainter& painter, const GlyphStampTarget& target, QPointF origin, const QGlyphRun& run,
                        GlyphStampFont* stamps);

// The glyphs of `run` from `first` on, as a run of their own.
QGlyphRun GlyphRunFrom(const QGlyphRun& run, qsizetype first);

}  // namespace qtlayer
