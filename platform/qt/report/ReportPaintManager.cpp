// The report control's look.
#include "platform/qt/report/ReportPaintManager.h"

#include <algorithm>

#include "platform/qt/report/ReportColumn.h"
#include "platform/qt/report/ReportControl.h"
#include "platform/qt/report/ReportRow.h"

namespace {

// Keeps the colours, fonts and measurements of a report control and paints its header cells, group
// rows, cell captions and grid lines with them. The constructor starts from system colours and the
// stock GUI font. The font setters rebuild their fonts and then call RefreshMetrics, which derives
// the row and header heights from the measured fonts. The drawing methods work on the caller's DC:
// they put back a font or pen they select, but the text colour and background mode they set
// remain.
LOGFONT DefaultFont() {
  LOGFONT font;
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
  return font;
}

// Measures on a memory DC made for the screen, so no window has to exist yet. The old font is
// selected back before the DC goes away, which leaves the measured font free to be deleted later.
int FontHeight(CFont& font) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CFont* old = dc.SelectObject(&font);
  TEXTMETRIC metrics;
  dc.GetTextMetrics(&metrics);
  dc.SelectObject(old);
  return metrics.tmHeight;
}

}  // namespace

CXTPReportPaintManager::CXTPReportPaintManager()
    : m_clrBtnFace(GetSysColor(COLOR_BTNFACE)),
      m_clrBtnText(GetSysColor(COLOR_BTNTEXT)),
      m_clrControlDark(GetSysColor(COLOR_3DSHADOW)),
      m_clrControlLightLight(GetSysColor(COLOR_3DHIGHLIGHT)),
      m_clrControlBack(GetSysColor(COLOR_WINDOW)),
      m_clrWindowText(GetSysColor(COLOR_WINDOWTEXT)),
      m_clrHighlight(GetSysColor(COLOR_HIGHLIGHT)),
      m_clrHighlightText(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_clrSelectedRow(GetSysColor(COLOR_BTNFACE)),
      m_clrSelectedRowText(GetSysColor(COLOR_WINDOWTEXT)),
      m_clrHeaderControl(GetSysColor(COLOR_BTNFACE)),
      m_clrCaptionText(GetSysColor(COLOR_BTNTEXT)),
      m_clrGroupRowText(GetSysColor(COLOR_WINDOWTEXT)),
      m_clrGroupShadeBorder(GetSysColor(COLOR_3DSHADOW)),
      m_clrGridLine(GetSysColor(COLOR_3DSHADOW)) {
  // Both setters are needed before the metrics hold: the first measures while m_fontCaption has
  // not been created, and the second corrects the header height. During construction the virtual
  // RefreshMetrics runs in this class's version, so a subclass with its own must call it again
  // from its constructor.
  const LOGFONT font = DefaultFont();
  SetTextFont(font);
  SetCaptionFont(font);
}

CXTPReportPaintManager::~CXTPReportPaintManager() = default;

// The bold font is a copy that differs only in weight, so group rows follow the cell font. A
// height given earlier to SetRowHeight or SetHeaderHeight is replaced by the measured one.
void CXTPReportPaintManager::SetTextFont(const LOGFONT& font) {
  m_fontText.DeleteObject();
  m_fontText.CreateFontIndirect(&font);
  LOGFONT bold = font;
  bold.lfWeight = FW_BOLD;
  m_fontBoldText.DeleteObject();
  m_fontBoldText.CreateFontIndirect(&bold);
  RefreshMetrics();
}

void CXTPReportPaintManager::SetCaptionFont(const LOGFONT& font) {
  m_fontCaption.DeleteObject();
  m_fontCaption.CreateFontIndirect(&font);
  RefreshMetrics();
}

void CXTPReportPaintManager::RefreshMetrics() {
  // The taller of the two fonts decides, so both fit in a row: heights 13 and 14 give 18.
  m_nRowHeight = std::max(FontHeight(m_fontText), FontHeight(m_fontBoldText)) + 4;
  m_nHeaderHeight = FontHeight(m_fontCaption) + 8;
}

void CXTPReportPaintManager::SetGridStyle(BOOL vertical, XTPReportGridStyle style) {
  (vertical ? m_verticalGrid : m_horizontalGrid) = style;
}

void CXTPReportPaintManager::DrawItemCaption(XTP_REPORTRECORDITEM_DRAWARGS* args,
                                             XTP_REPORTRECORDITEM_METRICS* metrics) {
  if (args == nullptr || args->pDC == nullptr || metrics == nullptr || metrics->strText.empty()) return;
  CRect rc = args->rcItem;
  rc.DeflateRect(kTextMargin, 0);
  // Only the horizontal alignment bits pass, so other DT_ flags in nTextAlign cannot upset the
  // single-line layout. DT_LEFT is zero, so left is what remains when neither other bit is set.
  const UINT align = static_cast<UINT>(args->nTextAlign) & (DT_LEFT | DT_CENTER | DT_RIGHT);
  args->pDC->DrawText(metrics->strText, &rc, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CXTPReportPaintManager::DrawColumnBackground(CDC* dc, CXTPReportColumn*, CRect rcColumn) {
  if (m_columnStyle == xtpReportColumnFlat) {
    dc->FillSolidRect(&rcColumn, m_clrBtnFace);
    // The divider is the last pixel column, two pixels short at both ends: a cell 21 high gets a
    // line of 17. The limit at 0 covers cells lower than 4.
    dc->FillSolidRect(rcColumn.right - 1, rcColumn.top + 2, 1, std::max(0, rcColumn.Height() - 4), m_clrControlDark);
    return;
  }
  dc->FillSolidRect(&rcColumn, m_clrBtnFace);
  dc->Draw3dRect(&rcColumn, m_clrControlLightLight, m_clrControlDark);
}

void CXTPReportPaintManager::DrawColumn(CDC* dc, CXTPReportColumn* column, CRect rcColumn) {
  if (column == nullptr) return;
  CFont* old = dc->SelectObject(&m_fontCaption);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(m_clrCaptionText);
  CRect rc = rcColumn;
  rc.DeflateRect(kTextMargin, 0);
  if (column->IsSorted()) rc.right -= 10;  // room for the direction mark
  const UINT align = static_cast<UINT>(column->GetHeaderAlignment()) & (DT_LEFT | DT_CENTER | DT_RIGHT);
  dc->DrawText(column->GetCaption(), &rc, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  // The caption's rectangle ended at right - 13 and the mark covers right - 12 to right - 6, so
  // they do not meet. In a cell of 16 pixels or less the mark is left out.
  if (column->IsSorted() && rcColumn.Width() > 16) {
    // A small triangle: pointing up for increasing, down for decreasing.
    const int cx = rcColumn.right - 9;
    const int cy = rcColumn.top + rcColumn.Height() / 2;
    const bool up = column->IsSortedIncreasing() != FALSE;
    // Four bars of 1, 3, 5 and 7 pixels, tip first. Both directions fill the rows cy - 2 to cy +
    // 1: up starts at the top one, down at the bottom one.
    for (int i = 0; i < 4; ++i) {
      const int y = up ? cy - 2 + i : cy + 1 - i;
      dc->FillSolidRect(cx - i, y, 2 * i + 1, 1, m_clrCaptionText);
    }
  }
  dc->SelectObject(old);
}

void CXTPReportPaintManager::DrawGroupRow(CDC* dc, CXTPReportGroupRow* row, CRect rcRow) {
  if (row == nullptr) return;
  dc->FillSolidRect(&rcRow, m_clrControlBack);
  // Each level of depth moves the expander, caption and bottom line right by one expander width;
  // depth 2 gives 32 pixels.
  const int indent = row->GetTreeDepth() * kExpanderWidth;
  // The expander: a box with a minus while open, a plus while closed.
  CRect box(rcRow.left + indent + 4, rcRow.top + (rcRow.Height() - 9) / 2, 0, 0);
  box.right = box.left + 9;
  box.bottom = box.top + 9;
  CBrush frame(m_clrGroupRowText);
  dc->FrameRect(&box, &frame);
  // Offset 4 is the middle of the 9-pixel box. The vertical bar for a closed row crosses there
  // too, which makes the plus.
  dc->FillSolidRect(box.left + 2, box.top + 4, 5, 1, m_clrGroupRowText);
  if (!row->IsExpanded()) dc->FillSolidRect(box.left + 4, box.top + 2, 1, 5, m_clrGroupRowText);
  CFont* old = dc->SelectObject(&m_fontBoldText);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(m_clrGroupRowText);
  CRect text(rcRow.left + indent + kExpanderWidth + 2, rcRow.top, rcRow.right, rcRow.bottom);
  dc->DrawText(row->GetCaption(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  dc->SelectObject(old);
  // The line begins at the indent, and the limit at 0 covers a row narrower than its indent.
  dc->FillSolidRect(rcRow.left + indent, rcRow.bottom - 1, std::max(0, rcRow.Width() - indent), 1,
                    m_clrGroupShadeBorder);
}

void CXTPReportPaintManager::DrawGridLine(CDC* dc, BOOL vertical, int x1, int y1, int x2, int y2) {
  const XTPReportGridStyle style = GetGridStyle(vertical);
  if (style == xtpReportGridNoLines) return;
  const int length = vertical ? y2 - y1 : x2 - x1;
  // The end point is not included: x1 = 0 and x2 = 100 cover 0 to 99. An empty or backward line
  // draws nothing.
  if (length <= 0) return;
  if (style == xtpReportGridSolid) {
    dc->FillSolidRect(x1, y1, vertical ? 1 : length, vertical ? length : 1, m_clrGridLine);
    return;
  }
  // Dots and dashes: a cosmetic pen with runs of `on` pixels every 2 × `on`.
  const DWORD on = style == xtpReportGridSmallDots ? 1 : (style == xtpReportGridLargeDots ? 2 : 4);
  const DWORD pattern[2] = {on, on};
  LOGBRUSH brush;
  brush.lbStyle = BS_SOLID;
  brush.lbColor = m_clrGridLine;
  CPen pen;
  pen.CreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &brush, 2, pattern);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x1, y1);
  dc->LineTo(vertical ? x1 : x2, vertical ? y2 : y1);
  // The pen has to leave the DC before its destructor runs at the end of this method.
  dc->SelectObject(old);
}
