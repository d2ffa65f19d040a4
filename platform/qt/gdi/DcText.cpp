// CDC's text: TextOut, ExtTextOut and DrawText, and the measures of text in the DC's font.
#include "platform/qt/gdi/Dc.h"

#include <QGlyphRun>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/gdi/DcInternals.h"
#include "platform/qt/gdi/FontMetrics.h"
#include "platform/qt/detail/GdiState.h"
#include "platform/qt/detail/GlyphStamps.h"
#include "platform/qt/detail/QtText.h"

using namespace qtlayer::dcdetail;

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
    painter.drawText(baseline, qtlayer::ToQ(text));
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

  int top = rect->top;
  if (single && (flags & DT_VCENTER) != 0) {
    top = (rect->top + rect->bottom - lineHeight) / 2;
  } else if (single && (flags & DT_BOTTOM) != 0) {
    top = rect->bottom - lineHeight;
  }
  const auto lineLeft = [&](int lineWidth) -> int {
    if ((flags & DT_CENTER) != 0) return static_cast<int>((rect->left + rect->right - lineWidth) / 2);
    if ((flags & DT_RIGHT) != 0) return static_cast<int>(rect->right - lineWidth);
    return static_cast<int>(rect->left);
  };

  RecordCall(*s, "DrawText", [&](CDrawRecord& record) {
    record.rect = CRect(*rect);
    record.text = CXStringT(given);
    record.format = format;
    CRect extent(lineLeft(0), top, lineLeft(0), top + height);
    for (size_t i = 0; i < lines.size(); ++i) {
      const int lineWidth = layout.Width(lines[i]);
      const int left = lineLeft(lineWidth);
      extent.left = i == 0 ? left : std::min<int>(extent.left, left);
      extent.right = i == 0 ? left + lineWidth : std::max<int>(extent.right, left + lineWidth);
      if (i > 0) record.shown += u"\n";
      record.shown += CXStringT(std::u16string_view(lines[i]));
    }
    record.extent = extent;
  });
  std::optional<QRect> clip;
  if ((flags & DT_NOCLIP) == 0) {
    if (rect->right <= rect->left || rect->bottom <= rect->top) return height;
    clip = DeviceRect(*s, rect->left, rect->top, rect->right, rect->bottom);
  }
  int y = top;
  for (const std::u16string& line : lines) {
    const int x = lineLeft(layout.Width(line));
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
