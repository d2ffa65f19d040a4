// The pie's data set and the chart base: slices, colours, the settings handed to a chart,
// the layout of pie, legend and tool area. The drawing is in Pie3DPaint.cpp, the fillers
// in PieFillers.cpp.
#include "app/info/capitalflow/Pie3DChart.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

using namespace Gdiplus;

namespace {

// In pixels, since the measuring font is made with UnitPixel.
constexpr float kLegendTextSize = 12;

int Channel(ARGB color, int shift) { return static_cast<int>((color >> shift) & 0xFF); }

// Applies `change` to red, green and blue in turn and cuts each result to a whole number from 0 to
// 255. The source's alpha is dropped: the result is always opaque.
template <class Change>
ARGB MapChannels(ARGB color, Change change) {
  ARGB out = 0xFF000000;
  for (const int shift : {16, 8, 0}) {
    const float c = static_cast<float>(Channel(color, shift));
    const int v = std::clamp(static_cast<int>(change(c)), 0, 255);
    out |= static_cast<ARGB>(v) << shift;
  }
  return out;
}

// Case-blind equality of two lookup texts (Unicode case folding of each unit).
bool SameLookup(const CXStringT& a, const CXStringT& b) {
  // Units are compared one by one, so texts of different length cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  }
  return true;
}

SizeF MeasureLegendText(const CXStringT& face, int style, const CXStringT& text) {
  // A slice without extra text thus adds nothing to the widest-extra figure and the legend needs
  // no room for it.
  if (text.empty()) return SizeF(0, 0);
  const Gdiplus::Font font(face.c_str(), kLegendTextSize, style, UnitPixel);
  const Graphics measure(HDC{});
  RectF bounds;
  measure.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, PointF(0, 0), nullptr, &bounds);
  return SizeF(bounds.Width, bounds.Height);
}

}  // namespace

// `k` runs from 0 (unchanged) to 255 (white) and moves each channel that part of its way to 255. A
// channel of 100 with k = 120 becomes 100 + 155 * 120 / 255, cut to 172.
ARGB LightenColor(ARGB color, float k) {
  return MapChannels(color, [k](float c) { return c + (255 - c) * k / 255; });
}

// The counterpart towards black: a channel of 100 with k = 10 becomes 100 - 100 * 10 / 255, cut to
// 96.
ARGB DarkenColor(ARGB color, float k) {
  return MapChannels(color, [k](float c) { return c - c * k / 255; });
}

int FontStyleOf(const LOGFONTW& font) {
  // 700 is the LOGFONT weight of bold, so a semi-bold 600 comes out as regular.
  return (font.lfWeight >= 700 ? FontStyleBold : 0) | (font.lfItalic != 0 ? FontStyleItalic : 0) |
         (font.lfUnderline != 0 ? FontStyleUnderline : 0) | (font.lfStrikeOut != 0 ? FontStyleStrikeout : 0);
}

// One numbering over three places in the record: 1 is the day value, 2 to 12 are m_fValue[0] to
// [10], and 13 to 20 are m_fFlow[0] to [7]. Other numbers give 0.
float ZjlxValue(const tag_ZJLX_DETAIL_STRUCT& record, int n) {
  if (n == 1) return record.m_DayValue;
  if (n >= 2 && n <= 12) return record.m_fValue[n - 2];
  if (n >= 13 && n <= 20) return record.m_fFlow[n - 13];
  return 0;
}

// ---------------------------------------------------------------- the data set

C3DPieModel::C3DPieModel() {
  const CAutoFont title(u"黑体", 20, 10, true);
  // The font object holds one handle, so the present one is released before the underlined version
  // is created in the same object.
  m_titleFont.DeleteObject();
  m_titleFont.m_LogFont = title.m_LogFont;
  m_titleFont.m_LogFont.lfUnderline = 1;
  m_titleFont.CreateFontIndirect(&m_titleFont.m_LogFont);
  m_strLegendFace = m_legendFont.m_LogFont.lfFaceName;
  m_nLegendStyle = FontStyleOf(m_legendFont.m_LogFont);
}

C3DPieModel::~C3DPieModel() {
  // The chart is shared and may outlive its model; clearing the pointer back lets its layout
  // methods see that the data is gone.
  if (m_spChart) m_spChart->m_pModel = nullptr;
}

tag_PIE_SLICE_STRUCT* C3DPieModel::AddSlice(const CXStringT& lookup, const CXStringT& name, const CXStringT& extra,
                                            ARGB color, double value) {
  // Null means nothing was added. The negated test turns away NaN as well as zero and negative
  // values, and the lookup text must be new regardless of case.
  if (lookup.empty() || !(value > 0) || FindSlice(lookup) != nullptr) return nullptr;
  tag_PIE_SLICE_STRUCT slice;
  // One above the highest key in use, so slices stay in the order they were added: after keys 0, 1
  // and 2 comes 3. After Clear the keys start from 0 again.
  slice.m_nKey = m_slices.empty() ? 0 : m_slices.rbegin()->first + 1;
  slice.m_strLookup = lookup;
  slice.m_strName = name;
  slice.m_strExtra = extra;
  slice.m_dValue = value;
  slice.m_crBase = color;
  slice.m_crLight = LightenColor(color, 120);
  slice.m_crDark = DarkenColor(color, 10);
  CXStringT valueText;
  valueText.Format(u"%.2f", value);
  // Measured once here with the legend's current face and style, so that GetLegendSize only has to
  // add up stored sizes.
  const SizeF nameSize = MeasureLegendText(m_strLegendFace, m_nLegendStyle, name);
  const SizeF valueSize = MeasureLegendText(m_strLegendFace, m_nLegendStyle, valueText);
  const SizeF extraSize = MeasureLegendText(m_strLegendFace, m_nLegendStyle, extra);
  slice.m_fNameWidth = nameSize.Width;
  slice.m_fNameHeight = nameSize.Height;
  slice.m_fValueWidth = valueSize.Width;
  slice.m_fValueHeight = valueSize.Height;
  m_fMaxNameWidth = std::max(m_fMaxNameWidth, nameSize.Width);
  m_fMaxValueWidth = std::max(m_fMaxValueWidth, valueSize.Width);
  m_fMaxExtraWidth = std::max(m_fMaxExtraWidth, extraSize.Width);
  // The total and the count are kept beside the map and must change together with it, as they do
  // here and in Clear.
  m_dTotal += value;
  ++m_nCount;
  auto [at, added] = m_slices.emplace(slice.m_nKey, std::move(slice));
  return &at->second;
}

void C3DPieModel::Clear() {
  m_slices.clear();
  m_dTotal = 0;
  m_nCount = 0;
}

void C3DPieModel::SelectSlice(tag_PIE_SLICE_STRUCT* slice) {
  for (auto& [key, each] : m_slices) {
    // Compared by address, so the argument must point into this model, as the pointers from
    // GetSlices or AddSlice do. Null, or a pointer to a copy, deselects every slice.
    const bool chosen = &each == slice;
    each.m_bSelected = chosen;
    each.m_nPullOutPercent = chosen ? m_nPullOutPercent : 0;
  }
}

// The pointers lead into the model's own map and are dead after Clear.
std::vector<tag_PIE_SLICE_STRUCT*> C3DPieModel::GetSlices() {
  std::vector<tag_PIE_SLICE_STRUCT*> out;
  out.reserve(m_slices.size());
  for (auto& [key, slice] : m_slices) out.push_back(&slice);
  return out;
}

std::vector<std::pair<int, tag_PIE_SLICE_STRUCT*>> C3DPieModel::GetKeyedSlices() {
  std::vector<std::pair<int, tag_PIE_SLICE_STRUCT*>> out;
  out.reserve(m_slices.size());
  for (auto& [key, slice] : m_slices) out.emplace_back(key, &slice);
  return out;
}

const tag_PIE_SLICE_STRUCT* C3DPieModel::FindSlice(const CXStringT& lookup) const {
  for (const auto& [key, slice] : m_slices) {
    if (SameLookup(slice.m_strLookup, lookup)) return &slice;
  }
  return nullptr;
}

std::shared_ptr<C3DPIE> C3DPieModel::CreateChart() {
  AttachChart(std::make_shared<C3DPIE>());
  return m_spChart;
}

void C3DPieModel::AttachChart(const std::shared_ptr<C3DPIE>& chart) {
  // A chart being replaced loses its link to this model, since someone else may still hold it.
  // Attaching null therefore just detaches the present chart.
  if (m_spChart && m_spChart != chart) m_spChart->m_pModel = nullptr;
  m_spChart = chart;
  if (!chart) return;
  chart->m_pModel = this;
  // The settings are handed over as they are now. A later change to the model's fonts, title or
  // colours reaches the chart only when it is attached again.
  m_strLegendFace = m_legendFont.m_LogFont.lfFaceName;
  m_nLegendStyle = FontStyleOf(m_legendFont.m_LogFont);
  m_crText = 0xFFF5F5F5;
  chart->m_fTilt = std::clamp(m_fTilt, 0.0f, 89.0f);
  chart->m_strTitleFace = m_titleFont.m_LogFont.lfFaceName;
  chart->m_nTitleStyle = FontStyleOf(m_titleFont.m_LogFont);
  chart->SetTitleText(m_strTitle);
  chart->m_crTitle = m_crTitle;
  chart->SetBackgroundColour(m_crBackground);
  chart->SetDarkAmount(m_fDarkAmount);
  chart->SetLightAmount(m_fLightAmount);
}

// ---------------------------------------------------------------- the chart base

CRect CChartBase::SquareIn(CRect area) {
  const int w = area.Width();
  const int h = area.Height();
  if (h > w) {
    area.top += (h - w) / 2;
    area.bottom -= (h - w) / 2;
  } else if (w > h) {
    area.left += (w - h) / 2;
    area.right -= (w - h) / 2;
  }
  return area;
}

void CChartBase::UpdateBackgroundColours() {
  // Both shades are worked out from the base colour, not from their former values, so the three
  // setters can be called in any order and repeatedly.
  m_crBackLight = LightenColor(m_crBackBase, m_fLightAmount);
  m_crBackDark = DarkenColor(m_crBackBase, m_fDarkAmount);
}

void CChartBase::SetBackgroundColour(ARGB color) {
  m_crBackBase = color;
  UpdateBackgroundColours();
}

void CChartBase::SetLightAmount(float amount) {
  m_fLightAmount = amount;
  UpdateBackgroundColours();
}

void CChartBase::SetDarkAmount(float amount) {
  m_fDarkAmount = amount;
  UpdateBackgroundColours();
}

CSize CChartBase::GetLegendSize() const {
  if (m_pModel == nullptr) return CSize(0, 0);
  // The three widest columns plus 70 pixels of fixed spacing.
  const float width = m_pModel->m_fMaxNameWidth + 30 + 10 + m_pModel->m_fMaxValueWidth + 10 +
                      m_pModel->m_fMaxExtraWidth + 20;
  const int n = static_cast<int>(m_pModel->m_slices.size());
  if (n == 0) return CSize(static_cast<int>(width), 0);
  // Rows of 20 pixels; a font with a taller line makes the frame as much taller, so that
  // it holds its last row (each row advances by its name's height and 5).
  float rows = 6;
  for (const auto& [key, slice] : m_pModel->m_slices) rows += slice.m_fNameHeight + 5;
  // With three names 14 pixels high, the rows need 6 + 3 * 19 = 63 against 2 * 20 + 10 = 50, so
  // the frame is 63 high.
  const int height = std::max((n - 1) * 20 + 10, static_cast<int>(std::ceil(rows)));
  return CSize(static_cast<int>(width), height);
}

CRect CChartBase::GetToolRect() const {
  // The position depends on m_rcLegend, so Layout has to run first. Without a model, slices or a
  // legend the rectangle is empty.
  if (m_pModel == nullptr || m_pModel->m_slices.empty() || !IsLegendSet()) return CRect(0, 0, 0, 0);
  const CSize legend = GetLegendSize();
  const int x = m_rcLegend.left + 4;
  const int y = m_rcLegend.top + legend.cy + 24;
  return CRect(x, y, x + legend.cx - 8, y + 45);
}

void CChartBase::Layout(CRect& pie) {
  const CRect& r = m_rcFull;
  const int legendWidth = GetLegendSize().cx;
  m_rcLegend = CRect(r.right - legendWidth, r.top + 50, r.right - 10, r.bottom);
  // The area left of the legend, made square.
  const CRect square = SquareIn(CRect(r.left, r.top, r.right - legendWidth, r.bottom));
  // The margins add up to 100 both ways, so the pie's box stays as square as the area. In an 800
  // by 500 window with a 200-pixel legend, the square spans 50 to 550 across and the pie, without
  // offset, runs from (100, 70) to (500, 470). The offset shifts it sideways without resizing it.
  pie = CRect(square.left + m_nOffsetX + 50, square.top + 70, square.right + m_nOffsetX - 50, square.bottom - 30);
}
