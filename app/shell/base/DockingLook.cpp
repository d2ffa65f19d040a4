/*
 * Paints the docking panes' captions, splitters and tab strips in dark colours. The pane paint
 * manager holds one tab paint manager and copies its own tab position into it before measuring or
 * drawing, so both agree on the strip's side. The base tab manager measures tabs, picks the
 * caption text and orders the painting; three subclasses supply the outline through DrawTabShape.
 * The two rounded ones ask the shared helper which shape number fits the position.
 */
#include "app/shell/base/DockingLook.h"

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/drawing/GdiText.h"
#include "guicommon/Panecommon.h"

namespace {

void SetFace(LOGFONT& font, const char16_t* face) {
  // Copies at most LF_FACESIZE - 1 characters, which leaves the last element for the terminator.
  for (int i = 0; i + 1 < LF_FACESIZE && face[i] != 0; ++i) font.lfFaceName[i] = face[i];
}

// A caption split at commas into at most three alternatives, shortest first.
std::vector<CXStringT> Alternatives(const CXStringT& caption) {
  std::vector<CXStringT> parts;
  size_t start = 0;
  // Two splits at most, so the third part keeps any further commas: "A,AB,ABC,D" gives "A", "AB"
  // and "ABC,D". A caption without a comma becomes the single part, so the result has at least one
  // element and callers may use front and back.
  while (parts.size() < 2) {
    const size_t comma = caption.find(u',', start);
    if (comma == CXStringT::npos) break;
    parts.push_back(caption.substr(start, comma - start));
    start = comma + 1;
  }
  parts.push_back(caption.substr(start));
  return parts;
}

// Measures whatever font is selected into the device context, so select the tab font first.
int FontHeight(CDC* dc) {
  TEXTMETRIC metrics;
  dc->GetTextMetrics(&metrics);
  return metrics.tmHeight;
}

}  // namespace

// ---- colours and appearance ----

void CStockDockingTabPaintManagerBase::CStockColorSet::RefreshMetrics() {
  m_clrTabOutline = RGB(80, 80, 80);
  m_clrNormalFace = RGB(48, 48, 48);
  m_clrSelectedFace = RGB(0, 0, 64);
  m_clrGradientLight = m_clrGradientDark = RGB(48, 48, 48);
  m_clrFrameBorder = RGB(48, 48, 48);
  m_clrSelectedText = RGB(255, 255, 0);
  m_clrNormalText = m_clrHighlightText = m_clrInactiveText = m_clrDisabledText = RGB(255, 255, 255);
}

void CStockDockingTabPaintManagerBase::CStockColorSet::FillButton(CDC* dc, const CRect& rect) {
  dc->FillSolidRect(rect, RGB(48, 48, 48));
  // The lighter colour goes to the top and left edges and the darker to the bottom and right,
  // which makes the button look raised.
  dc->Draw3dRect(rect, RGB(87, 87, 87), RGB(30, 30, 30));
}

// Draws a one-pixel line along the side of the strip that faces the panes. On the left side it
// sits one pixel in from the edge: with header.right at 30 it covers column 28 and leaves 29 free.
// Bottom is the default case.
void CStockDockingTabPaintManagerBase::CStockAppearanceSet::DrawHeaderLine(CDC* dc, const CRect& header, int position) {
  CRect line;
  switch (position) {
    case xtpTabPositionTop: line = CRect(header.left, header.bottom - 1, header.right, header.bottom); break;
    case xtpTabPositionLeft: line = CRect(header.right - 2, header.top, header.right - 1, header.bottom); break;
    case xtpTabPositionRight: line = CRect(header.left, header.top, header.left + 1, header.bottom); break;
    default: line = CRect(header.left, header.top, header.right, header.top + 1); break;
  }
  dc->FillSolidRect(line, UITEMPLATE_PAGE_SPLITTER_COLOR);
}

// Paints from both ends towards the selected tab, which comes last and so lies on top where tabs
// overlap. For 5 tabs with 2 selected the order is 0, 1, 4, 3, 2. An index out of range is clamped
// to the nearest tab.
std::vector<int> CStockDockingTabPaintManagerBase::CStockAppearanceSet::DrawOrder(int count, int selected) {
  std::vector<int> order;
  if (count <= 0) return order;
  selected = std::clamp(selected, 0, count - 1);
  for (int i = 0; i < selected; ++i) order.push_back(i);
  for (int i = count - 1; i > selected; --i) order.push_back(i);
  order.push_back(selected);
  return order;
}

// ---- the tab paint manager ----

CStockDockingTabPaintManagerBase::CStockDockingTabPaintManagerBase(bool equalWidth, bool fixedWidth, int charCount)
    : m_bEqualWidth(equalWidth ? 1 : 0), m_bFixedWidth(fixedWidth ? 1 : 0), m_nCharCount(charCount) {
  SetStockAppearance();
}

void CStockDockingTabPaintManagerBase::SetStockAppearance() {
  m_appearance = std::make_unique<CStockAppearanceSet>();
  m_colors = std::make_unique<CStockColorSet>();
  m_bShowEllipsis = false;
  m_bClearType = true;
  m_szNavigateButton = CSize(20, 15);
  LOGFONT font;
  // This font only fills the parameter; SetFontIndirect ignores what it is given.
  SetFontIndirect(&font);
}

// The argument is ignored: face and size are fixed, and only m_bBoldNormal changes the weight of
// the normal fonts. After changing that flag, call this again for it to take effect.
void CStockDockingTabPaintManagerBase::SetFontIndirect(const LOGFONT*) {
  LOGFONT font;
  font.lfHeight = 12;
  font.lfWidth = 6;
  font.lfQuality = CLEARTYPE_QUALITY;
  font.lfCharSet = 134;
  SetFace(font, u"宋体");
  font.lfWeight = m_bBoldNormal ? 700 : 400;
  for (CFont* normal : {&m_fontNormal, &m_fontVertNormal}) {
    // The font object gives up its old handle before a new one is created in it.
    normal->DeleteObject();
    normal->CreateFontIndirect(&font);
  }
  font.lfWeight = 700;
  for (CFont* bold : {&m_fontBold, &m_fontVertBold}) {
    bold->DeleteObject();
    bold->CreateFontIndirect(&font);
  }
}

CFont* CStockDockingTabPaintManagerBase::GetFont(bool bold, bool vertical) {
  if (vertical) return bold ? &m_fontVertBold : &m_fontVertNormal;
  return bold ? &m_fontBold : &m_fontNormal;
}

int CStockDockingTabPaintManagerBase::ShapeKind() const { return CExtremeToolKitHelper::Instance().TabShapeKind(m_nPosition); }

// Equal width takes precedence over fixed width, and fixed width over the natural length. The
// measuring font is the one DrawTabText draws with, so the lengths match the painted text.
int CStockDockingTabPaintManagerBase::GetTabLength(CDC* dc, const CXStringT& caption, int headerLength, int count) {
  CFont* old = dc->SelectObject(GetFont(false, IsVertical()));
  // The kit's length: the longest alternative with a small margin on either side.
  const CXStringT longest = Alternatives(caption).back();
  int length = IsVertical() ? MeasureTextCharWise(dc, longest, 0).cy + 8 : dc->GetTextExtent(longest).cx + 12;
  if (m_bEqualWidth) {
    // Shares the strip evenly but does not go below the text's own length: 300 across 4 tabs gives
    // 75, yet a caption needing 90 keeps 90, so the tabs together can exceed the strip.
    length = std::max(length, headerLength / std::max(1, count));
  } else if (m_bFixedWidth) {
    // Fixed width measures a row of m_nCharCount sample characters instead of the caption; a
    // negative count is treated as 0.
    const CSize fixed = MeasureTextCharWise(dc, CXStringT(static_cast<size_t>(std::max(0, m_nCharCount)), u'中'), 2);
    length = IsVertical() ? fixed.cy + 2 : fixed.cx;
  } else if (IsVertical()) {
    // A vertical tab of natural length is measured on the whole caption, not on the longest
    // alternative, and replaces the length computed above.
    length = MeasureTextCharWise(dc, caption, 1).cy;
  }
  dc->SelectObject(old);
  return length;
}

// Returns the longest alternative that fits, relying on the caller to have selected the font. The
// comparison is strict: 4 characters at a height of 12 need 48, so a vertical tab 48 high refuses
// them and one 49 high takes them.
CXStringT CStockDockingTabPaintManagerBase::ChooseTabText(CDC* dc, const CXStringT& caption, const CRect& rect) const {
  const std::vector<CXStringT> parts = Alternatives(caption);
  if (parts.size() == 1) return parts.front();
  // The test comes before the decrement, so three parts are tried as index 2 and then 1. Index 0
  // is left to the fallback below, which returns it without measuring.
  for (size_t i = parts.size(); i-- > 1;) {
    const bool fits = IsVertical() ? static_cast<int>(parts[i].size()) * FontHeight(dc) < rect.Height()
                                   : dc->GetTextExtent(parts[i]).cx < rect.Width();
    if (fits) return parts[i];
  }
  return parts.front();
}

void CStockDockingTabPaintManagerBase::DrawTabText(CDC* dc, const CXStringT& caption, const CRect& rect, bool selected,
                                                   UINT format) {
  // Selected tabs use the normal font too; selection changes the colour alone, so the measured
  // length holds for both states.
  CFont* old = dc->SelectObject(GetFont(false, IsVertical()));
  dc->SetTextColor(selected ? m_colors->m_clrSelectedText : m_colors->m_clrNormalText);
  const CXStringT text = ChooseTabText(dc, caption, rect);
  if (!IsVertical()) {
    CRect box = rect;
    dc->DrawText(text, &box, format | DT_CENTER);
  } else if (!rect.IsRectEmpty() && rect.Width() > 3 && rect.Height() > 3) {
    const int band = dc->GetTextExtent(u"字").cx;
    // The band keeps clear of the header line on the panes' side.
    const int left = m_nPosition == xtpTabPositionLeft ? rect.left + 5 : rect.right - 14;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    DrawVerticalText(dc, text, left, rect.top, left + band, rect.bottom);
    dc->SetBkMode(oldMode);
  }
  dc->SelectObject(old);
}

// Extends the selected tab one pixel towards the panes: a top tab ending at 20 is drawn to 21. The
// text is still placed in the unextended rectangle.
CRect CStockDockingTabPaintManagerBase::ShapeRect(const CRect& rect, bool selected) const {
  CRect shape = rect;
  if (!selected) return shape;
  switch (m_nPosition) {
    case xtpTabPositionTop: shape.bottom += 1; break;
    case xtpTabPositionLeft: shape.right += 1; break;
    case xtpTabPositionRight: shape.left -= 1; break;
    default: shape.top -= 1; break;
  }
  return shape;
}

void CStockDockingTabPaintManagerBase::DrawTabControl(CDC* dc, CXTPDockingPaneTabbedContainer* container) {
  const CRect header = container->GetTabsRect();
  if (header.IsRectEmpty()) return;
  // The line goes first so that the tabs are painted over it.
  m_appearance->DrawHeaderLine(dc, header, m_nPosition);
  const auto& panes = container->GetPanes();
  // When no pane matches, this equals the number of panes. DrawOrder clamps that to the last tab,
  // but no index equals it, so no tab is drawn as selected.
  const auto selected = std::find(panes.begin(), panes.end(), container->GetSelected()) - panes.begin();
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  for (int index : CStockAppearanceSet::DrawOrder(static_cast<int>(panes.size()), static_cast<int>(selected))) {
    const bool isSelected = index == selected;
    const CRect tab = container->GetTabRect(index);
    if (tab.IsRectEmpty()) continue;
    DrawTabShape(dc, ShapeRect(tab, isSelected), isSelected);
    DrawTabText(dc, panes[static_cast<size_t>(index)]->GetTabCaption(), tab, isSelected,
                DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  dc->SetBkMode(oldMode);
}

// ---- the three shapes ----

void CStockDocking_Rectangle_TabPaintManager::DrawTabShape(CDC* dc, const CRect& rect, bool selected) {
  CRect face = rect;
  // The face is narrowed by one pixel at each end along the strip, while the frame drawn
  // afterwards uses the full rectangle.
  if (IsVertical()) {
    face.DeflateRect(0, 1);
  } else {
    face.DeflateRect(1, 0);
  }
  dc->FillSolidRect(face, selected ? RGB(63, 63, 63) : RGB(37, 37, 37));
  dc->Draw3dRect(rect, RGB(56, 56, 56), RGB(40, 40, 40));
}

void CStockDocking_Round_TabPaintManager::DrawTabShape(CDC* dc, const CRect& rect, bool selected) {
  // The box is one pixel smaller than the rectangle because the outline is drawn on its far edge:
  // a tab from 0 to 60 gets a width of 59, which keeps the line on column 59, inside the tab.
  const RectF box(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.Width() - 1),
                  static_cast<float>(rect.Height() - 1));
  CGdiPath path;
  path.MakeRoundTabShape(box, ShapeKind());
  FillPathSolid(dc, path, Opaque(selected ? RGB(37, 37, 37) : RGB(63, 63, 63)), true);
  DrawPathOutline(dc, path, Opaque(GetColorSet()->m_clrTabOutline), false, 1.0f);
}

void CStockDocking_RoundTail_TabPaintManager::DrawTabShape(CDC* dc, const CRect& rect, bool selected) {
  const RectF box(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.Width() - 1),
                  static_cast<float>(rect.Height() - 1));
  CGdiPath path;
  path.MakeRoundTailTabShape(box, ShapeKind());
  const CStockColorSet* colors = GetColorSet();
  // Both faces come from the colour set, so a change there shows in these tabs, while the other
  // two shapes use fixed face colours.
  FillPathSolid(dc, path, Opaque(selected ? colors->m_clrSelectedFace : colors->m_clrNormalFace), true);
  DrawPathOutline(dc, path, Opaque(colors->m_clrTabOutline), false, 1.0f);
}

// ---- the pane paint manager ----

CStockDockingPanePaintManager::CStockDockingPanePaintManager() {
  m_clrSplitter = UITEMPLATE_PAGE_SPLITTER_COLOR;
  m_clrBackground = RGB(0, 0, 0);
  LOGFONT font;
  font.lfHeight = 12;
  font.lfWeight = 12;
  SetFace(font, u"宋体");
  m_fntCaption.CreateFontIndirect(&font);
  // Installed here so that a tab manager exists from the start; the drawing and measuring methods
  // use it without a null test.
  SetTabPaintManager(new CStockDocking_Rectangle_TabPaintManager());
}

// Takes ownership of a manager made with new and releases the previous one. Null is ignored, which
// keeps one installed. The new manager's position replaces the one set here.
void CStockDockingPanePaintManager::SetTabPaintManager(CStockDockingTabPaintManagerBase* tabs) {
  if (tabs == nullptr) return;
  m_tabs.reset(tabs);
  m_nTabPosition = tabs->m_nPosition;
}

void CStockDockingPanePaintManager::DrawSplitter(CDC* dc, const CRect& rect) { dc->FillSolidRect(rect, m_clrSplitter); }

void CStockDockingPanePaintManager::DrawTabbedContainer(CDC* dc, CXTPDockingPaneTabbedContainer* container) {
  // The whole container area is blacked out before the strip is drawn over it.
  dc->FillSolidRect(container->GetPaneWindowRect(), RGB(0, 0, 0));
  dc->SetBkMode(TRANSPARENT);
  // The strip lies where the tab manager says, also when it was changed after installing.
  m_tabs->m_nPosition = m_nTabPosition;
  if (!container->GetTabsRect().IsRectEmpty()) m_tabs->DrawTabControl(dc, container);
}

void CStockDockingPanePaintManager::DrawCaption(CDC* dc, CXTPDockingPaneTabbedContainer* container) {
  const CRect caption = container->GetCaptionRect();
  CXTPDockingPane* pane = container->GetSelected();
  if (caption.IsRectEmpty() || pane == nullptr) return;
  dc->FillSolidRect(caption, RGB(0, 0, 0));
  dc->Draw3dRect(caption, RGB(128, 128, 0), RGB(128, 128, 0));
  // Buttons from the far end: the close button only (panes are never auto-hidden from here).
  const CRect button = container->GetCloseButtonRect();
  if (!button.IsRectEmpty()) {
    dc->Draw3dRect(button, RGB(128, 128, 0), RGB(128, 128, 0));
    DrawCloseGlyph(dc, button.CenterPoint(), RGB(255, 255, 0));
  }
  const bool active = pane->GetDockingPaneManager()->GetActivePane() == pane;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(active ? m_clrActiveCaptionText : m_clrInactiveCaptionText);
  CFont* old = dc->SelectObject(&m_fntCaption);
  // The text stops at the close button when there is one, otherwise 4 pixels before the caption's
  // right edge; longer titles end in an ellipsis.
  CRect text(caption.left + 4, caption.top + 1, button.IsRectEmpty() ? caption.right - 4 : button.left, caption.bottom - 1);
  dc->DrawText(pane->GetTitle(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  dc->SelectObject(old);
}

// Draws each diagonal twice, one pixel apart, for a thicker cross. LineTo leaves out its end
// point, so both strokes cover offsets -4 to 2 from the centre vertically, and the shift widens
// the glyph to 8 columns by 7 rows.
void CStockDockingPanePaintManager::DrawCloseGlyph(CDC* dc, CPoint c, COLORREF colour) {
  CPen pen(PS_SOLID, 1, colour);
  CPen* old = dc->SelectObject(&pen);
  for (int shift = 0; shift < 2; ++shift) {
    dc->MoveTo(c.x - 4 + shift, c.y - 4);
    dc->LineTo(c.x + 3 + shift, c.y + 3);
    dc->MoveTo(c.x - 4 + shift, c.y + 2);
    dc->LineTo(c.x + 3 + shift, c.y - 5);
  }
  // The pen is a local object, so it must leave the device context before it is destroyed.
  dc->SelectObject(old);
}

// An index outside the container gives 0. Measuring can happen outside painting, so a memory
// device context is made for it, and the strip's extent is taken along the direction in which the
// tabs run.
int CStockDockingPanePaintManager::GetTabLength(CXTPDockingPaneTabbedContainer* container, int index) {
  const auto& panes = container->GetPanes();
  if (index < 0 || index >= static_cast<int>(panes.size())) return 0;
  m_tabs->m_nPosition = m_nTabPosition;
  const CRect header = container->GetTabsRect();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  return m_tabs->GetTabLength(&dc, panes[static_cast<size_t>(index)]->GetTabCaption(),
                              m_tabs->IsVertical() ? header.Height() : header.Width(), static_cast<int>(panes.size()));
}

// ---- the helper ----

CExtremeToolKitHelper& CExtremeToolKitHelper::Instance() {
  static CExtremeToolKitHelper helper;
  return helper;
}

// Maps the strip's side to the shape number handed to the path builders; any position not listed,
// bottom included, gives 4.
int CExtremeToolKitHelper::TabShapeKind(int position) const {
  switch (position) {
    case xtpTabPositionTop: return 3;
    case xtpTabPositionLeft: return 1;
    case xtpTabPositionRight: return 2;
    default: return 4;
  }
}
