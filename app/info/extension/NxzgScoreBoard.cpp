/*
 * Paints a stock's diagnosis into rectangles worked out beforehand from the one the owner gives.
 * SetRect must come first, since the drawing methods only read those rectangles, which start out
 * empty. DrawBoard paints from the outside in: frame, title, summary band, then the score, whose
 * right edge decides where the trend texts begin. DrawPolicyStrip and DrawNote paint their own
 * bands and can be called without a record. The methods put back the text colour and background
 * mode they change, so the owner can go on using the same DC.
 */
#include "app/info/extension/NxzgScoreBoard.h"

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/drawing/GdiText.h"
#include "app/drawing/OutlineText.h"
#include "app/drawing/StockDC.h"
#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"

using namespace Gdiplus;

namespace {

// A COLORREF holds blue, green and red from high to low, so 0xBF700F is a blue and 0x00FFFF below
// is yellow. The GDI+ colours further down are alpha, red, green, blue.
constexpr COLORREF kTitleFill = 0xBF700F;
constexpr COLORREF kSummaryFill = 0x050505;
constexpr COLORREF kCaptionColor = 0x00FFFF;
constexpr COLORREF kTrendColor = 0xC0C0C0;

void OutlineRect(CDC* dc, const CRect& rect, COLORREF color) {
  CStockPenDC pen(dc->GetSafeHdc(), color);
  // Rectangle also fills with the selected brush; the null brush leaves what is already painted
  // inside.
  CGdiObject* brush = dc->SelectStockObject(NULL_BRUSH);
  dc->Rectangle(&rect);
  dc->SelectObject(brush);
}

}  // namespace

CNxzgScoreBoard::CNxzgScoreBoard() : m_label(u"宋体", 10) {}

// For a board of 240 by 320 at the origin the frame is (20, 20) to (220, 280), the title ends at
// 40, the summary runs from 260 to 280 and the policy band from 288 to 306. The side and top
// margins scale with the board, while the distances from the bottom are fixed.
void CNxzgScoreBoard::SetRect(const CRect& rect) {
  m_rcBoard = rect;
  const int w = rect.Width();
  const int h = rect.Height();
  m_rcFrame = CRect(rect.left + w / 12, rect.top + h / 16, rect.right - w / 12, rect.bottom - 40);
  m_rcTitle = CRect(m_rcFrame.left, m_rcFrame.top, m_rcFrame.right, m_rcFrame.top + 20);
  m_rcSummary = CRect(m_rcFrame.left + 1, rect.bottom - 60, m_rcFrame.right, rect.bottom - 40);
  m_rcPolicy = CRect(m_rcFrame.left, rect.bottom - 32, m_rcFrame.right, rect.bottom - 14);
}

void CNxzgScoreBoard::DrawBoard(CDC* dc, const tag_THS_ZG_STOCKINFO_STRUCT* record) {
  if (dc == nullptr) return;
  const COLORREF oldText = dc->GetTextColor();
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  OutlineRect(dc, m_rcFrame, UITEMPLATE_PAGE_SPLITTER_COLOR);
  dc->FillSolidRect(&m_rcTitle, kTitleFill);
  // Outlined after the fill, which would otherwise cover the border.
  OutlineRect(dc, m_rcTitle, UITEMPLATE_PAGE_SPLITTER_COLOR);

  // Without a cache for the selected stock the title band stays blank.
  if (const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache()) {
    // Only the first six characters of the code are shown; a shorter code appears whole.
    const CXStringT caption = *cache->GetStockName() + u"(" + cache->GetStockCode()->substr(0, 6) + u")";
    CStockFontDC font(dc, &HeiTi_14_7_Font_Bold);
    dc->SetTextColor(kCaptionColor);
    CRect title = m_rcTitle;
    dc->DrawText(caption, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // Filled with or without a record, so an empty board keeps its shape.
  dc->FillSolidRect(&m_rcSummary, kSummaryFill);

  if (record != nullptr) {
    CXStringT summary;
    // The share is printed as it stands, without scaling: 87.4 becomes 87%, the doubled percent
    // sign giving a single one.
    summary.Format(
        u"<font face=\"黑体\" color=\"white\" font size=\"4\"> 综合诊断<font face=\"SYSTEM\" color=\"yellow\"><u><b>%.1f"
        u"</b></u></font>，打败了<font face=\"SYSTEM\" color=\"yellow\"><u><b>%.0f%%</b></u></font>的股票</font>",
        static_cast<double>(record->m_fZhpfval), static_cast<double>(record->m_fDefeatval));
    {
      CStockFontDC font(dc, &SongTi_12_6_Font);
      dc->SetTextColor(0xA8A8A8);
      m_label.SetText(summary);
      RECT laidOut;
      m_label.Layout(m_rcSummary, laidOut);
      m_label.DrawCentered(dc);
    }
    // Set again after the label has drawn, so the texts below do not depend on the mode it left.
    dc->SetBkMode(TRANSPARENT);

    const CRect scoreArea(m_rcFrame.left, m_rcTitle.bottom, m_rcFrame.right, m_rcSummary.top);
    const int x = DrawBigScore(record->m_fZhpfval, dc, scoreArea);
    CStockFontDC font(dc, &SongTi_12_6_Font);
    dc->SetTextColor(kTrendColor);
    const struct {
      const char16_t* lead;
      const CXStringT& text;
    } trends[] = {{u"短期趋势：", record->m_Dqqs}, {u"中期趋势：", record->m_Zqqs}, {u"长期趋势：", record->m_Cqqs}};
    // Each paragraph starts 5 pixels below the position the one before returned, so a long trend
    // pushes the next down. The column's bottom stays at the summary band.
    int top = m_rcTitle.bottom + 5;
    for (const auto& trend : trends) {
      const CRect column(x + 20, top, m_rcTitle.right - 2, m_rcSummary.top);
      top = DrawPrefixedParagraph(dc, column, trend.lead, trend.text, true, nullptr, static_cast<COLORREF>(-1)) + 5;
    }
  }
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

CRect CNxzgScoreBoard::NoteRect() const {
  return CRect(m_rcFrame.left + 4, m_rcTitle.bottom, m_rcFrame.right - 4, m_rcSummary.top);
}

void CNxzgScoreBoard::DrawNote(CDC* dc, const CXStringT& text) {
  if (dc == nullptr || text.empty()) return;
  CRect area = NoteRect();
  // Before SetRect the 4 pixel inset turns the zero rectangle inside out, and the note is skipped
  // here.
  if (area.IsRectEmpty()) return;
  CStockFontDC font(dc, &SongTi_12_6_Font);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldText = dc->SetTextColor(kTrendColor);
  // Words wrap in a narrow board rather than run past its frame.
  CRect measured = area;
  // DT_CALCRECT only measures and overwrites the rectangle it is given, hence the copy.
  dc->DrawText(text, &measured, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  // In an area 200 high, a text 30 high moves down by 85. A text taller than the area starts at
  // its top, and its end is cut instead of its beginning.
  area.top += std::max(0, (area.Height() - measured.Height()) / 2);
  dc->DrawText(text, &area, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL | DT_END_ELLIPSIS);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

int CNxzgScoreBoard::DrawBigScore(float score, CDC* dc, const CRect& rect) {
  Graphics graphics(dc->GetSafeHdc());
  graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  graphics.SetInterpolationMode(InterpolationModeHighQualityBicubic);
  CXStringT text;
  text.Format(u"%0.1f", static_cast<double>(score));
  const FontFamily family(u"Arial Black");
  constexpr int kSize = 40;
  TextDesigner::OutlineText outline;
  const Color glow1(0xFF400040), glow2(0x40FF80FF);
  // A plain colour serves for measuring, because the gradient needs the measured box before it can
  // be made.
  outline.TextDblGlow(Color(0xFFFF8040), glow1, glow2, 5, 5);
  outline.EnableShadow(true);
  outline.SetShadow(Color(0xFF000000), 8, PointF(4, 4));
  float x0 = 0, y0 = 0, w = 0, h = 0;
  outline.MeasureString(&graphics, &family, FontStyleRegular, kSize, text, PointF(60, 40), nullptr, &x0, &y0, &w, &h);
  const int left = rect.left + 10;
  // With a top of 40, a height of 220 and digits 50 high this gives 40 + 110 - 25 - 5 = 120.
  const int top = rect.top + rect.Height() / 2 - static_cast<int>(h * 0.5) - 5;
  // The gradient runs over the digits where they are drawn (measured at (60, 40), it would
  // tile across them with a seam).
  const RectF band(static_cast<REAL>(static_cast<int>(x0) + left - 60), static_cast<REAL>(static_cast<int>(y0) + top - 40),
                   static_cast<REAL>(static_cast<int>(w - (x0 - 60))), static_cast<REAL>(static_cast<int>(h - (y0 - 40))));
  // The band is the measured box moved from (60, 40) to the drawing point: an x0 of 62 with left
  // at 30 starts it at 32.
  LinearGradientBrush gradient(band, Color(0xFFFF8040), Color(0xFFFF0000), LinearGradientModeVertical);
  gradient.SetWrapMode(WrapModeTile);
  outline.TextDblGlow(gradient, glow1, glow2, 5, 5);
  outline.DrawString(&graphics, &family, FontStyleRegular, kSize, text,
                     PointF(static_cast<REAL>(left), static_cast<REAL>(top)), nullptr);
  return rect.left + 10 + static_cast<int>(w);
}

void CNxzgScoreBoard::DrawPolicyStrip(CDC* dc, const tag_THS_ZG_STOCKINFO_STRUCT* record) {
  if (dc == nullptr) return;
  // Selected before the widths are measured; DrawPolicyButton draws with the same font.
  CStockFontDC font(dc, &SongTi_12_6_Font);
  const auto width = [dc](const CXStringT& text) { return static_cast<int>(dc->GetTextExtent(text).cx); };
  // The first caption's width sets that of all five buttons.
  int cw = width(TradyPolicyNameArray[0]);
  const int strip = m_rcPolicy.Width();
  // A board too narrow for five padded captions shares its width out, a pixel between
  // buttons, and drops the captions' padding: the buttons never overlap nor run past it.
  const bool narrow = 5 * cw > strip;
  if (narrow) cw = std::max(0, (strip - 6) / 5);
  // Five buttons have six gaps. A strip of 200 with captions of 30 gives gaps of 8 and buttons at
  // 8, 46, 84, 122 and 160. A strip of 100 is narrow: the buttons become (100 - 6) / 5 = 18 wide
  // and the last ends at 95.
  const int gap = narrow ? 1 : std::max(0, (strip - 5 * cw) / 6);
  for (int i = 0; i < 5; ++i) {
    const int left = m_rcPolicy.left + (i + 1) * gap + i * cw;
    CXStringT caption = TradyPolicyNameArray[i];
    if (width(caption) > cw) caption.erase(std::remove(caption.begin(), caption.end(), u' '), caption.end());
    // Without a record, or with a policy outside 0 to 4, no button is lit.
    DrawPolicyButton(dc, caption, record != nullptr && record->m_TradePolicy == i,
                     CRect(left, m_rcPolicy.top, left + cw, m_rcPolicy.bottom));
  }
}

void CNxzgScoreBoard::DrawPolicyButton(CDC* dc, const CXStringT& caption, bool selected, const CRect& rect) {
  CGdiPath shape;
  shape.MakeRoundRect(ToRectF(rect), 3);
  if (selected) {
    FillPathWithLinearGradient(dc, shape, ToRectF(rect), 0xFFAA2902, 0xFFE23701, LinearGradientModeVertical);
    CGdiPath mark;
    // The mark hangs below the button, from 2 to 7 pixels under it, which fits in the 14 pixels
    // SetRect leaves beneath the band.
    mark.MakeArrow(RectF(static_cast<REAL>((rect.left + rect.right) / 2 - 4), static_cast<REAL>(rect.bottom + 2), 8, 5),
                   3);
    FillPathSolid(dc, mark, 0xFFFFFFFF, true);
  } else {
    FillPathSolid(dc, shape, 0xFF323232, true);
  }
  const COLORREF oldText = dc->SetTextColor(0xFFFFFF);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CStockFontDC font(dc, &SongTi_12_6_Font);
  CRect box = rect;
  dc->DrawText(caption, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}
