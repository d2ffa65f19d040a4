/*
 * Turns a markup text into styled runs, places them in lines for a rectangle and paints them.
 * SetText cuts the text up, gives each run the style in force there and lists the runs to place in
 * m_order. Layout measures those runs and stores their rectangles, which DrawCentered shifts to
 * the middle and draws. The calls must come in that order, since each works on what the one before
 * left in m_runs.
 */
#include "app/drawing/MarkupLabel.h"

#include <algorithm>

CMarkupLabel::CMarkupLabel(const CXStringT& face, double size)
    : m_face(face), m_size(size), m_styles(CMarkupStyle(face, size, 0xFFFFFF)) {}

void CMarkupLabel::SetText(const CXStringT& text) {
  m_labelRect.SetRectEmpty();
  m_styles = CMarkupStyleStack(CMarkupStyle(m_face, m_size, m_textColor));
  m_runs = TokenizeMarkup(text);
  m_order.clear();
  CMarkupTagParser parser;
  for (CMarkupRun& run : m_runs) {
    // Tags are applied in text order, as each run copies the style left by those before it; a
    // refused tag leaves the stack as it was.
    if (run.kind == CMarkupRun::kTag) parser.Parse(run.text, m_styles);
    run.style = m_styles.Top();
    // Only the run of the tag that set the line break keeps it.
    if (run.kind == CMarkupRun::kTag && run.style.lineBreak) {
      m_styles.Top().lineBreak = false;
    } else {
      run.style.lineBreak = false;
    }
  }
  for (size_t i = 0; i < m_runs.size(); ++i) {
    const CMarkupRun& run = m_runs[i];
    // An ordinary tag has done its work once the styles are copied, so only text, line breaks and
    // tags such as <BR> that set lineBreak are placed.
    if (run.kind != CMarkupRun::kTag || run.style.lineBreak) m_order.push_back(i);
  }
}

void CMarkupLabel::Layout(const RECT& rectIn, RECT& layout) {
  const CRect rect(rectIn);
  // The same non-empty rectangle gives the stored box back without measuring; SetText empties
  // m_labelRect so that a new text is measured.
  if (rect.left == m_labelRect.left && rect.top == m_labelRect.top && rect.right == m_labelRect.right &&
      rect.bottom == m_labelRect.bottom && !rect.IsRectEmpty()) {
    layout = m_layoutRect;
    return;
  }
  m_labelRect = rect;
  m_layoutRect.SetRectEmpty();

  CDC dc;  // for measuring only
  dc.CreateCompatibleDC(nullptr);
  CFont* oldFont = nullptr;

  CMarkupStyle base(m_face, m_size, m_textColor);
  int baseHeight = 0;
  {
    std::shared_ptr<CFont> font = base.CreateFont(&dc);
    CFont* previous = dc.SelectObject(font.get());
    baseHeight = dc.GetTextExtent(std::u16string_view(u"中")).cy;
    if (previous != nullptr) dc.SelectObject(previous);
  }

  CRect box(rect.left, rect.top, rect.right, rect.top + baseHeight);
  CRect lineBox;
  std::vector<size_t> members;
  int maxWidth = 0;
  int totalHeight = 0;
  int lineHeight = baseHeight;
  int minTop = rect.bottom;
  auto isBreak = [](const CMarkupRun& run) { return run.kind == CMarkupRun::kLineBreak || run.style.lineBreak; };

  for (size_t index : m_order) {
    CMarkupRun& run = m_runs[index];
    members.push_back(index);
    if (isBreak(run)) {
      box.top += m_lineSpacing + lineHeight;
      box.left = rect.left;
      for (size_t m : members) m_runs[m].lineRect = lineBox;
      members.clear();
      lineBox.SetRectEmpty();
      totalHeight += m_lineSpacing + lineHeight;
      // The first line starts at baseHeight but later ones at zero, so a second break in a row
      // adds only m_lineSpacing.
      lineHeight = 0;
      continue;
    }
    // CreateFont changes the style's size and level on each call, so the font is made once per run
    // and reused when the rectangle changes.
    if (!run.font) run.font = run.style.CreateFont(&dc);
    CFont* previous = dc.SelectObject(run.font.get());
    if (oldFont == nullptr) oldFont = previous;
    CRect measured = box;
    dc.DrawText(std::u16string_view(run.text.data(), run.text.size()), &measured,
                DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    lineHeight = std::max(lineHeight, measured.Height());
    run.rect = measured;
    const CRect before = lineBox;
    lineBox.UnionRect(before, measured);
    maxWidth = std::max(maxWidth, lineBox.Width());
    box.left = measured.right;
    box.right = rect.right;
  }
  // The loop closes a line only at a break, so a last line without one gets its height and
  // lineRect here.
  if (!m_order.empty() && !isBreak(m_runs[m_order.back()])) {
    totalHeight += m_lineSpacing + lineHeight;
    for (size_t m : members) m_runs[m].lineRect = lineBox;
  }
  const int offset = (rect.Height() - totalHeight) / 2;
  for (size_t index : m_order) {
    CMarkupRun& run = m_runs[index];
    if (isBreak(run)) continue;
    const int height = run.rect.Height();
    // Runs of different heights stand on a common bottom: in a line from 20 to 60 with a spacing
    // of 4, a run 20 high goes to 38..58 before the vertical offset.
    run.rect.bottom = run.lineRect.bottom - m_lineSpacing / 2;
    run.rect.top = run.rect.bottom - height;
    run.rect.OffsetRect(0, offset);
    run.lineRect.OffsetRect(0, offset);
    minTop = std::min(minTop, static_cast<int>(run.rect.top));
  }
  m_layoutRect = CRect(rect.left, minTop, rect.left + maxWidth, minTop + totalHeight);
  if (oldFont != nullptr) dc.SelectObject(oldFont);
  layout = m_layoutRect;
}

void CMarkupLabel::DrawCentered(CDC* dc) {
  if (dc == nullptr) return;
  const int left = m_labelRect.left + (m_labelRect.Width() - m_layoutRect.Width()) / 2;
  const int top = m_labelRect.top + (m_labelRect.Height() - m_layoutRect.Height()) / 2;
  const int dx = left - m_layoutRect.left;
  const int dy = top - m_layoutRect.top;
  auto isBreak = [](const CMarkupRun& run) { return run.kind == CMarkupRun::kLineBreak || run.style.lineBreak; };
  // After the shift the box is centred, so another paint of the same layout finds dx and dy zero
  // and moves nothing.
  if (dx != 0 || dy != 0) {
    m_layoutRect.OffsetRect(dx, dy);
    for (size_t index : m_order) {
      CMarkupRun& run = m_runs[index];
      if (isBreak(run)) continue;
      run.rect.OffsetRect(dx, dy);
      run.lineRect.OffsetRect(dx, dy);
    }
  }
  for (size_t index : m_order) {
    CMarkupRun& run = m_runs[index];
    if (run.rect.left > m_labelRect.right) break;
    if (run.rect.right < m_labelRect.left || isBreak(run)) continue;
    dc->SetTextColor(run.style.textColor);
    if (run.style.hasBackground) {
      dc->SetBkMode(OPAQUE);
      dc->SetBkColor(run.style.backColor);
    } else {
      dc->SetBkMode(TRANSPARENT);
    }
    if (run.font) dc->SelectObject(run.font.get());
    CRect rect = run.rect;
    dc->DrawText(std::u16string_view(run.text.data(), run.text.size()), &rect, DT_NOPREFIX | DT_SINGLELINE);
  }
}
