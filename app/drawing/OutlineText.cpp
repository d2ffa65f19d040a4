/*
 * Turns a string into a glyph path and either measures or paints it with the effects stored in the
 * object. The setters only record brush, colours and sizes, so they must run before the call they
 * should affect. Measuring and drawing build the path through the same helper from the same
 * arguments, which keeps the box in step with the painted pixels; a change to a stroke width in
 * one needs the matching change in the other.
 */
#include "app/drawing/OutlineText.h"

#include <algorithm>

namespace TextDesigner {

using namespace Gdiplus;

namespace {

// Any type other than the linear gradient is cast to SolidBrush unchecked, so callers may pass
// only these two kinds.
std::shared_ptr<const Brush> CopyBrush(const Brush& brush) {
  if (brush.GetType() == BrushTypeLinearGradient) {
    return std::make_shared<LinearGradientBrush>(static_cast<const LinearGradientBrush&>(brush));
  }
  return std::make_shared<SolidBrush>(static_cast<const SolidBrush&>(brush));
}

// Glyph outlines may overlap one another (variable fonts keep their parts apart), so they
// fill by winding.
GraphicsPath GlyphPath(const FontFamily& family, int style, int size, const CXStringT& text, const PointF& origin,
                       const StringFormat* format) {
  GraphicsPath path(FillModeWinding);
  path.AddString(text.c_str(), static_cast<INT>(text.size()), &family, style, static_cast<REAL>(size), origin,
                 format);
  return path;
}

// A stroke along the outline, rounded at the corners so that wide glows stay soft.
void Stroke(Graphics& graphics, const GraphicsPath& path, const Color& color, float width) {
  Pen pen(color, width);
  pen.SetLineJoin(LineJoinRound);
  graphics.DrawPath(&pen, &path);
}

RectF Grown(const RectF& rect, float by) {
  return RectF(rect.X - by, rect.Y - by, rect.Width + 2 * by, rect.Height + 2 * by);
}

RectF Union(const RectF& a, const RectF& b) {
  const float left = std::min(a.GetLeft(), b.GetLeft());
  const float top = std::min(a.GetTop(), b.GetTop());
  return RectF(left, top, std::max(a.GetRight(), b.GetRight()) - left, std::max(a.GetBottom(), b.GetBottom()) - top);
}

}  // namespace

OutlineText::OutlineText() : m_text(std::make_shared<SolidBrush>(Color(0xFF000000))) {}

void OutlineText::TextDblGlow(const Color& text, const Color& glow1, const Color& glow2, int thickness1,
                              int thickness2) {
  // The temporary brush ends with this call, which is fine because the overload keeps its own
  // copy.
  TextDblGlow(SolidBrush(text), glow1, glow2, thickness1, thickness2);
}

void OutlineText::TextDblGlow(const Brush& text, const Color& glow1, const Color& glow2, int thickness1,
                              int thickness2) {
  m_text = CopyBrush(text);
  m_glow1 = glow1;
  m_glow2 = glow2;
  // A negative thickness becomes 0, so its loop in DrawString does not run and GlowReach cannot
  // shrink the box.
  m_thickness1 = std::max(0, thickness1);
  m_thickness2 = std::max(0, thickness2);
}

void OutlineText::EnableShadow(bool enable) { m_shadow = enable; }

void OutlineText::SetShadow(const Color& color, int thickness, const PointF& offset) {
  m_shadowColor = color;
  m_shadowThickness = std::max(0, thickness);
  m_shadowOffset = offset;
}

// Half of the widest glow stroke lies outside the outline: thicknesses 2 and 3 give a stroke of
// 10, which reaches 5.
float OutlineText::GlowReach() const { return static_cast<float>(m_thickness1 + m_thickness2); }

bool OutlineText::MeasureString(Graphics* graphics, const FontFamily* family, int style, int size,
                                const CXStringT& text, const PointF& origin, const StringFormat* format, float* x,
                                float* y, float* width, float* height) const {
  if (graphics == nullptr || family == nullptr) return false;
  RectF glyphs;
  GlyphPath(*family, style, size, text, origin, format).GetBounds(&glyphs);
  RectF box = Grown(glyphs, GlowReach());
  if (m_shadow) {
    // Unlike the glow thicknesses, the shadow's is the full pen width, so only half of it sticks
    // out: 4 adds 2 on each side.
    RectF shadow = Grown(glyphs, static_cast<float>(m_shadowThickness) / 2);
    shadow.X += m_shadowOffset.X;
    shadow.Y += m_shadowOffset.Y;
    box = Union(box, shadow);
  }
  if (x != nullptr) *x = box.X;
  if (y != nullptr) *y = box.Y;
  if (width != nullptr) *width = box.Width;
  if (height != nullptr) *height = box.Height;
  return true;
}

bool OutlineText::DrawString(Graphics* graphics, const FontFamily* family, int style, int size, const CXStringT& text,
                             const PointF& origin, const StringFormat* format) const {
  if (graphics == nullptr || family == nullptr) return false;
  const GraphicsPath path = GlyphPath(*family, style, size, text, origin, format);
  if (m_shadow) {
    GraphicsPath shadow = path;
    const Matrix move(1, 0, 0, 1, m_shadowOffset.X, m_shadowOffset.Y);
    // Only the copy moves; the glows and glyphs below still need the path at its place.
    shadow.Transform(&move);
    if (m_shadowThickness > 0) Stroke(*graphics, shadow, m_shadowColor, static_cast<float>(m_shadowThickness));
    const SolidBrush fill(m_shadowColor);
    graphics->FillPath(&fill, &shadow);
  }
  // Widest first; each stroke covers the outline's both sides, so a band of t pixels is a
  // stroke 2t wide.
  for (int i = m_thickness2; i >= 1; --i) {
    // With thicknesses 2 and 3 the widths here are 10, 8 and 6, and the inner loop follows with 4
    // and 2.
    Stroke(*graphics, path, m_glow2, 2.0f * static_cast<float>(m_thickness1 + i));
  }
  for (int i = m_thickness1; i >= 1; --i) Stroke(*graphics, path, m_glow1, 2.0f * static_cast<float>(i));
  // Filled last, to cover the half of each stroke that falls inside the glyphs.
  graphics->FillPath(m_text.get(), &path);
  return true;
}

}  // namespace TextDesigner
