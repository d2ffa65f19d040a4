/*
 * Paints values as translucent boxes standing on a platform, in three steps. SetItems copies the
 * items and colours their boxes, SetRect places the platform and works out the bars' front
 * rectangles from the values, and Draw paints what is stored. SetItems does no layout, so new
 * values take their places only at the next SetRect. A box keeps its corner points and paths in
 * pixels and reads its colours when it is painted.
 */
#include "app/info/extension/Bar3DGrapher.h"

#include <algorithm>

#include "app/drawing/GdiText.h"
#include "app/drawing/StockDC.h"

namespace {

struct BoxColours {
  COLORREF edge;
  COLORREF faces[C3DBox::kFaceCount];
};

// Each row lists its faces in the order 0 bottom, 1 left, 2 back, 3 top, 4 right, 5 front, and its
// edge colour equals its front face.
constexpr BoxColours kPresets[C3DBox::kPresetCount] = {
    {0x050568, {0x000000, 0x373784, 0x0F0F72, 0x18184F, 0x00004A, 0x050568}},
    {0x055050, {0x278A65, 0x008484, 0x006464, 0x00643C, 0x001818, 0x055050}},
    {0xC13636, {0x000000, 0x842323, 0x640000, 0xAC6262, 0x441818, 0xC13636}},
    {0x006300, {0x000000, 0x4A2323, 0x002D00, 0x184F18, 0x054F05, 0x006300}},
    {0x500550, {0x8A2765, 0x280084, 0x640064, 0x64003C, 0x180018, 0x500550}},
};
constexpr BYTE kPresetAlpha = 148;
constexpr BYTE kEdgeAlpha = 0xA8;

}  // namespace

C3DBox::C3DBox() { SetPreset(0); }

// GDI+ wants red above blue, the reverse of a COLORREF: 0x373784 with alpha 148 (0x94) becomes
// 0x94843737.
ARGB C3DBox::ToArgb(COLORREF color, BYTE alpha) {
  return Gdiplus::Color::MakeARGB(alpha, GetRValue(color), GetGValue(color), GetBValue(color));
}

void C3DBox::SetPreset(int index) {
  if (index < 0 || index >= kPresetCount) return;
  const BoxColours& preset = kPresets[index];
  m_crEdge = preset.edge;
  std::copy(std::begin(preset.faces), std::end(preset.faces), m_crFaces.begin());
  m_nAlpha = kPresetAlpha;
}

void C3DBox::SetFront(const CRect& front, int depthX, int depthY) {
  m_rcFront = front;
  m_nDepthX = depthX;
  m_nDepthY = depthY;
  BuildFaces();
}

// A back corner is the front corner moved by the depth, and a negative depth goes up: a front of
// (100, 50, 130, 200) with depth 20, -15 gets the back face (120, 35, 150, 185). The repeated
// first point lets DrawEdges walk each polygon as four segments.
void C3DBox::BuildFaces() {
  const auto f = [](int v) { return static_cast<float>(v); };
  const float l = f(m_rcFront.left), t = f(m_rcFront.top), r = f(m_rcFront.right), b = f(m_rcFront.bottom);
  const float dx = f(m_nDepthX), dy = f(m_nDepthY);
  m_points = {{
      {{{l, b}, {l + dx, b + dy}, {r + dx, b + dy}, {r, b}, {l, b}}},
      {{{l, t}, {l + dx, t + dy}, {l + dx, b + dy}, {l, b}, {l, t}}},
      {{{l + dx, t + dy}, {r + dx, t + dy}, {r + dx, b + dy}, {l + dx, b + dy}, {l + dx, t + dy}}},
      {{{l, t}, {l + dx, t + dy}, {r + dx, t + dy}, {r, t}, {l, t}}},
      {{{r, t}, {r + dx, t + dy}, {r + dx, b + dy}, {r, b}, {r, t}}},
      {{{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}},
  }};
  for (int face = 0; face < kFaceCount; ++face) {
    CGdiPath& path = m_paths[static_cast<size_t>(face)];
    // The paths are reused; without the reset each call would add to the outline of the old
    // position.
    path.Reset();
    path.AddLines(m_points[static_cast<size_t>(face)].data(), 5);
    path.CloseFigure();
  }
}

void C3DBox::DrawEdges(CDC* dc) const {
  const ARGB edge = ToArgb(m_crEdge, kEdgeAlpha);
  for (const auto& polygon : m_points) {
    for (size_t i = 0; i + 1 < polygon.size(); ++i) DrawSmoothLine(dc, edge, 1.0f, polygon[i], polygon[i + 1]);
  }
}

void C3DBox::FillFace(CDC* dc, int face) const {
  FillPathSolid(dc, m_paths[static_cast<size_t>(face)], ToArgb(m_crFaces[static_cast<size_t>(face)], m_nAlpha), false);
}

// The edges go first and the front face last, so the translucent faces blend over the lines and
// the farther faces show through the nearer ones.
void C3DBox::Draw(CDC* dc) const {
  if (dc == nullptr) return;
  DrawEdges(dc);
  for (int face = 0; face <= 4; ++face) FillFace(dc, face);
  FillPathWithLinearGradient(dc, m_paths[5], ToRectF(m_rcFront), ToArgb(0xFFFFFF, m_nAlpha),
                             ToArgb(m_crFaces[5], m_nAlpha), Gdiplus::LinearGradientModeHorizontal);
}

void C3DBox::DrawAsDock(CDC* dc) const {
  if (dc == nullptr) return;
  DrawEdges(dc);
  for (const int face : {0, 1, 2, 4}) FillFace(dc, face);
  FillPathSolid(dc, m_paths[5], 0xA8121212, true);
  // The depth is negative, so adding it gives the upper edge and negating it the height: a dock
  // top at 275 with depth -30 gives 245 and 30.
  const RectF top(static_cast<float>(m_rcFront.left), static_cast<float>(m_rcFront.top + m_nDepthY),
                  static_cast<float>(m_nDepthX + m_rcFront.Width()), static_cast<float>(-m_nDepthY));
  FillPathWithBlend(dc, m_paths[3], top, {0xC8FFFFFF, 0xC864649B, 0xC8323232, 0xC8000000}, {0.0f, 0.2f, 0.4f, 1.0f},
                    true);
}

C3DBarAndDockGrapher::C3DBarAndDockGrapher() : m_spDock(std::make_shared<C3DBox>()) {
  C3DBox& dock = *m_spDock;
  dock.m_crEdge = 0x323232;
  dock.m_nAlpha = 148;
  dock.m_crFaces = {0x000000, 0x842323, 0x640000, 0xAC6262, 0x121212, 0xC63A3A};
  dock.m_nDepthX = kDockDepthX;
  dock.m_nDepthY = kDockDepthY;
}

void C3DBarAndDockGrapher::SetItems(const BarItem* items, int count) {
  m_items.clear();
  for (int i = 0; i < count && items != nullptr; ++i) {
    const BarItem& item = items[i];
    // The stored copy shares its box with the caller's item, so the preset recolours both.
    if (item.preset >= 0 && item.preset < C3DBox::kPresetCount && item.box) item.box->SetPreset(item.preset);
    m_items.push_back(item);
  }
}

void C3DBarAndDockGrapher::SetRect(const CRect& rect) {
  m_rcClient = rect;
  m_rcDock = CRect(rect.left + 10, rect.bottom - 25, rect.right - 30, rect.bottom - 5);
  m_spDock->SetFront(m_rcDock, kDockDepthX, kDockDepthY);
  Layout();
}

void C3DBarAndDockGrapher::Layout() {
  const int count = static_cast<int>(m_items.size());
  m_nBarWidth = 0;
  for (const BarItem& item : m_items) m_nBarWidth = std::max(m_nBarWidth, item.width);
  // The free width is split into a gap before each bar and one after the last; count + 1 also
  // keeps an empty list from dividing by zero. A client from 0 to 400 with three bars of 40 gives
  // (370 - 120 - 10) / 4 = 60.
  m_nBarGap = std::max(0, ((m_rcClient.right - 30) - count * m_nBarWidth - (m_rcClient.left + 10)) / (count + 1));

  // Where the dock's left top edge meets the line a sixth of its depth in: the bars stand
  // on the dock from there.
  CPoint corner;
  IntersectLines(m_rcDock.left, m_rcDock.top, m_rcDock.left + kDockDepthX, m_rcDock.top + kDockDepthY,
                 m_rcDock.left + kDockDepthX / 6, m_rcDock.top, m_rcDock.left + kDockDepthX / 6,
                 m_rcDock.top + kDockDepthY, corner);
  // For a dock whose left top corner is (10, 275) the bars stand at (20, 270), ten pixels in and
  // five up.
  m_rcBars.X = static_cast<float>(corner.x);
  m_rcBars.Y = static_cast<float>(m_rcClient.top + std::abs(m_nBarDepthY) + m_nTopMargin);
  m_rcBars.Width = static_cast<float>(m_rcClient.right) - m_rcBars.X;
  m_rcBars.Height = static_cast<float>(corner.y) - m_rcBars.Y;

  m_fMaxValue = 0;
  for (const BarItem& item : m_items) m_fMaxValue = std::max(m_fMaxValue, item.value);
  for (int i = 0; i < count; ++i) {
    const BarItem& item = m_items[static_cast<size_t>(i)];
    // Skipping zero and negative values also means that the maximum is above zero wherever it
    // divides below.
    if (item.value <= 0 || !item.box) continue;
    // A value of half the maximum gets half the height: with an area from 35 to 270, y is 0.5 *
    // 235 + 35 = 152.5, cut to 152.
    const float y = std::clamp((1 - item.value / m_fMaxValue) * m_rcBars.Height + m_rcBars.Y, m_rcBars.Y,
                               m_rcBars.Y + m_rcBars.Height);
    const int left = (i + 1) * m_nBarGap + i * m_nBarWidth + static_cast<int>(m_rcBars.X);
    item.box->SetFront(CRect(left, static_cast<int>(y), left + m_nBarWidth, static_cast<int>(m_rcBars.Height + m_rcBars.Y)),
                       m_nBarDepthX, m_nBarDepthY);
  }
}

void C3DBarAndDockGrapher::Draw(CDC* dc) {
  if (dc == nullptr) return;
  m_spDock->DrawAsDock(dc);
  for (const BarItem& item : m_items) {
    if (item.box) item.box->Draw(dc);
  }

  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(0xFFFFFF);
  {
    CStockFontDC font(dc, &System_12_6_Font);
    // The labels come in a second pass so that no later box is painted over them.
    for (const BarItem& item : m_items) {
      if (!item.box) continue;
      const C3DBox& box = *item.box;
      CXStringT label;
      label.Format(u"%.1f", static_cast<double>(item.value));
      const CSize size = dc->GetTextExtent(label);
      // Centred over the front plus the depth: a bar 40 wide with depth 20 and a text of 24 starts
      // 18 pixels in. A text too wide for that starts at the bar's left edge.
      const int x = box.m_rcFront.left +
                    std::max(0, (box.m_rcFront.right + box.m_nDepthX - box.m_rcFront.left - static_cast<int>(size.cx)) / 2);
      const int y = box.m_rcFront.top + box.m_nDepthY - static_cast<int>(size.cy) - 2;
      dc->TextOut(x, y, label);
    }
  }
  if (m_items.empty()) return;
  dc->SetTextColor(0x00FFFF);
  CStockFontDC font(dc, &m_font);
  // The first item's name height serves for all names, which keeps them on one line.
  const int offset = (m_rcDock.bottom - m_rcDock.top - m_items.front().nameHeight) / 2;
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    dc->TextOut((i + 1) * m_nBarGap + i * m_nBarWidth + m_rcDock.left, m_rcDock.top + offset,
                m_items[static_cast<size_t>(i)].name);
  }
}
