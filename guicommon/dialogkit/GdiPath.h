// GDI+ paths with the program's shape builders, and stateless painters that stroke and
// fill them, draw smooth and dashed lines and gradient captions on a device context. Each
// painter makes its graphics object, pen and brush for the one call.
#pragma once

#include <vector>

#include "common/XString.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiPlus.h"

using Gdiplus::ARGB;
using Gdiplus::Graphics;
using Gdiplus::GraphicsPath;
using Gdiplus::PointF;
using Gdiplus::RectF;

// A COLORREF as a fully opaque ARGB value.
ARGB Opaque(COLORREF color);
// A GDI rectangle as a GDI+ one.
RectF ToRectF(const RECT& rect);

PointF GetRectBottomLeft(const RectF& rect);
PointF GetRectBottomRight(const RectF& rect);
PointF GetRectTopRight(const RectF& rect);

// The 90° arc of the ellipse in the square box (x, y, side, side) from `startAngle`, added
// as Béziers; reversed, it runs from its end back to its start.
void AddQuarterArc(GraphicsPath& path, const RectF& box, float startAngle, bool reverse = false);
// Corner 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right of `rect`, radius r.
void AddRoundCorner(GraphicsPath& path, const RectF& rect, float radius, int corner);

class CGdiPath : public GraphicsPath {
 public:
  CGdiPath() = default;
  ~CGdiPath() override = default;

  GraphicsPath& MakeRectangle(const RectF& rect);
  // Appends a closed rounded rectangle.
  GraphicsPath& MakeRoundRect(const RectF& rect, int radius);
  // Kinds name the side pointed at: 1 left, 2 right, 3 top, 4 bottom.
  GraphicsPath& MakeArrow(const RectF& rect, int kind);
  GraphicsPath& MakeRoundTabShape(const RectF& rect, int kind);
  GraphicsPath& MakeRoundTailTabShape(const RectF& rect, int kind);
};

GraphicsPath& MakeRoundRectPath(GraphicsPath& path, float radius, const RectF& rect);
GraphicsPath& MakeLeftButtonPath(GraphicsPath& path, float radius, const RectF& rect);
GraphicsPath& MakeRightButtonPath(GraphicsPath& path, float radius, const RectF& rect);
GraphicsPath& MakeUpButtonPath(GraphicsPath& path, float radius, const RectF& rect);
GraphicsPath& MakeDownButtonPath(GraphicsPath& path, float radius, const RectF& rect);

void DrawPathOutline(CDC* dc, const GraphicsPath& path, ARGB color, bool antiAlias, float width);
void FillPathSolid(CDC* dc, const GraphicsPath& path, ARGB color, bool antiAlias);
void FillPathWithLinearGradient(CDC* dc, const GraphicsPath& path, const RectF& rect, ARGB start, ARGB end, int mode);
// Draws only with two or more colours and as many positions.
void FillPathWithBlend(CDC* dc, const GraphicsPath& path, const RectF& rect, const std::vector<ARGB>& colors,
                       const std::vector<float>& positions, bool antiAlias);
void DrawSmoothLine(CDC* dc, ARGB color, float width, float x1, float y1, float x2, float y2);
void DrawSmoothLine(CDC* dc, ARGB color, float width, const PointF& a, const PointF& b);
void DrawDashLine(CDC* dc, ARGB color, float width, float dash, float gap, float x1, float y1, float x2, float y2);
void DrawDashLine(CDC* dc, ARGB color, float width, float dash, float gap, const PointF& a, const PointF& b);
void FillSolidRectangle(CDC* dc, ARGB color, float x, float y, float width, float height);
void DrawGradientCaption(CDC* dc, const RECT& rect, const CXStringT& caption, COLORREF start, COLORREF end,
                         COLORREF textColor, CFont* font, bool horizontal);

// Text with a soft yellow halo, black on top: the glyphs are drawn small and yellow into a
// bitmap of a fifth of `rect`'s size, which is stretched back over `rect` (the blur), then
// the glyphs are filled black at (x, y). A rectangle under 5 pixels wide or high leaves
// the halo out.
void DrawGlowText(CDC* dc, int x, int y, const RECT& rect, const CXStringT& text, const CXStringT& face, int style,
                  float emSize);
void DrawGlowTextOnGraphics(Graphics& graphics, int x, int y, const RECT& rect, const CXStringT& text,
                            const CXStringT& face, int style, float emSize, float glowWidth);
// The same halo with the glyphs filled by `brush` (a title in its own colour).
void DrawGlowTextOnGraphics(Graphics& graphics, int x, int y, const RECT& rect, const CXStringT& text,
                            const CXStringT& face, int style, float emSize, const Gdiplus::Brush& brush,
                            float glowWidth);
// The size of the bounds of the text's glyph outlines laid out at the origin with the
// font's family, style and size.
Gdiplus::SizeF MeasureStringPathBounds(const Gdiplus::Font& font, const Gdiplus::StringFormat* format,
                                       const CXStringT& text);
