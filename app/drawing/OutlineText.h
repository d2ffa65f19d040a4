// Text drawn as its glyph outlines with effects around them, through GDI+: the glyphs are
// laid out as a path and filled with a colour or a brush, ringed by two glows, and may cast
// a drop shadow. MeasureString gives the box everything the same call to DrawString paints
// would cover, so that a caller can place the text or fit a brush to it.
//
// The double glow: an inner band of `thickness1` pixels around the glyphs in the first glow
// colour, and beyond it an outer band of `thickness2` pixels in the second, laid as strokes
// of growing width so that a see-through outer colour thickens towards the glyphs. The
// shadow: the glyphs moved by the offset, filled and stroked `thickness` pixels wide in the
// shadow colour, under everything else.
//
// A value object; the graphics, family and format a call gets belong to the caller. UI
// thread only, as GDI+ drawing is.
#pragma once

#include <memory>

#include "common/XString.h"
#include "platform/qt/gdi/GdiPlus.h"

namespace TextDesigner {

class OutlineText {
 public:
  OutlineText();

  void TextDblGlow(const Gdiplus::Color& text, const Gdiplus::Color& glow1, const Gdiplus::Color& glow2,
                   int thickness1, int thickness2);
  // The same, with the glyphs filled by a solid or linear-gradient brush (copied).
  void TextDblGlow(const Gdiplus::Brush& text, const Gdiplus::Color& glow1, const Gdiplus::Color& glow2,
                   int thickness1, int thickness2);
  void EnableShadow(bool enable);
  void SetShadow(const Gdiplus::Color& color, int thickness, const Gdiplus::PointF& offset);

  // The box (x, y, width, height) the text laid out from `origin` paints; false, with
  // nothing written, for a null graphics or family.
  bool MeasureString(Gdiplus::Graphics* graphics, const Gdiplus::FontFamily* family, int style, int size,
                     const CXStringT& text, const Gdiplus::PointF& origin, const Gdiplus::StringFormat* format,
                     float* x, float* y, float* width, float* height) const;
  // Shadow, glows and glyphs, in that order; false for a null graphics or family.
  bool DrawString(Gdiplus::Graphics* graphics, const Gdiplus::FontFamily* family, int style, int size,
                  const CXStringT& text, const Gdiplus::PointF& origin, const Gdiplus::StringFormat* format) const;

 private:
  // How far the glows reach beyond the glyph outlines.
  float GlowReach() const;

  std::shared_ptr<const Gdiplus::Brush> m_text;
  Gdiplus::Color m_glow1;
  Gdiplus::Color m_glow2;
  int m_thickness1 = 0;
  int m_thickness2 = 0;
  bool m_shadow = false;
  Gdiplus::Color m_shadowColor;
  int m_shadowThickness = 0;
  Gdiplus::PointF m_shadowOffset;
};

}  // namespace TextDesigner
