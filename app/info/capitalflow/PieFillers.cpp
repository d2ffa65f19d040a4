// What turns money-flow figures into pie slices: the sample, the net flows of a period and
// the day's inflows and outflows by order size; and the small pie's layout.
#include <cmath>
#include <ctime>
#include <iterator>

#include "app/info/capitalflow/Pie3DChart.h"

namespace {

// Only ChooseAmountUnit hands these two constants out as a unit, so FillNetFlow can compare its
// result with == despite the doubles.
constexpr double kYi = 100000000.0;  // 亿
constexpr double kWan = 10000.0;     // 万

// The sign of the value picks one half of the row: above zero the inflow caption and colour, below
// zero the outflow pair.
struct NetFlowRow {
  int value;  // the record's value number
  const char16_t* inflow;
  Gdiplus::ARGB inflowColor;
  const char16_t* outflow;
  Gdiplus::ARGB outflowColor;
};

constexpr NetFlowRow kNetFlows[] = {
    {3, u"主力净流入", 0xFFFF0000, u"主力净流出", 0xFF0000FF},
    {5, u"超大单净流入", 0xFF8A2BE2, u"超大单净流出", 0xFFA52A2A},
    {7, u"大单净流入", 0xFF808000, u"大单净流出", 0xFFDC143C},
    {9, u"中单净流入", 0xFFFF8C00, u"中单净流出", 0xFF006400},
    {11, u"小单净流入", 0xFFFAEBD7, u"小单净流出", 0xFFFFFF00},
};

// Here the caption stays the same for either sign, and only the colour depends on it.
struct InOutFlowRow {
  int value;
  const char16_t* caption;
  Gdiplus::ARGB positiveColor;
  Gdiplus::ARGB negativeColor;
};

// These captions must match CZjlxGraphSmallWnd::kClassNames, because GatherCells finds a slice by
// its text. A class it can't find shows as 0 in its default colour.
constexpr InOutFlowRow kInOutFlows[] = {
    {13, u"超大单流入", 0xFFFF0000, 0xFF0000FF}, {14, u"超大单流出", 0xFF8A2BE2, 0xFFA52A2A},
    {15, u"大单流入", 0xFF808000, 0xFFDC143C},   {16, u"大单流出", 0xFFFF8C00, 0xFF006400},
    {17, u"中单流入", 0xFFFAEBD7, 0xFFFFFF00},   {18, u"中单流出", 0xFFBC8F8F, 0xFFFA8072},
    {19, u"小单流入", 0xFFA0522D, 0xFFCD853F},   {20, u"小单流出", 0xFFFFC0CB, 0xFFAFEEEE},
};

struct SampleRow {
  const char16_t* caption;
  Gdiplus::ARGB color;
};

constexpr SampleRow kSamples[] = {
    {u"超大单流入", 0xFFFF0000}, {u"大单流入", 0xFF0000FF},   {u"中单流入", 0xFF8A2BE2}, {u"小单流入", 0xFFA52A2A},
    {u"超大单流出", 0xFF808000}, {u"大单流出", 0xFFDC143C}, {u"中单流出", 0xFF006400}, {u"小单流出", 0xFFFF8C00},
};

// A fill's entry: the amount (never negative), its colour and caption.
struct FundFlowEntry {
  // Still in the record's own unit; the division by the shared unit comes when the slice is added.
  double amount;
  Gdiplus::ARGB color;
  const char16_t* caption;
};

}  // namespace

// One amount above the limit moves the whole set to 亿, so that all slices share a unit: 250000000
// and 3000000 become 2.5 and 0.03. Exactly 100000000 stays in 万, and so does an empty list.
double ChooseAmountUnit(const std::vector<double>& amounts) {
  for (const double amount : amounts) {
    if (std::abs(amount) > kYi) return kYi;
  }
  return kWan;
}

void C3DPieModel::Largest::Offer(double a, tag_PIE_SLICE_STRUCT* s) {
  // Strictly larger than every earlier amount: on equal amounts the first stays.
  if (a > amount) {
    amount = a;
    slice = s;
  }
}

// Ends each fill, after the last AddSlice, so the fractions are worked out once over the full set.
// With no entries it neither updates the chart nor selects a slice.
tag_PIE_SLICE_STRUCT* C3DPieModel::FinishFill(int entries, const Largest& largest) {
  if (entries == 0) return largest.slice;
  if (m_spChart) m_spChart->UpdateSliceFractions();
  if (largest.slice != nullptr) SelectSlice(largest.slice);
  return largest.slice;
}

// Works in two passes, because the shared unit must be known before the first slice is added.
// Value 3 at -250000000 and value 5 at 40000000 give 主力净流出 with 2.5 and 超大单净流入 with 0.4, both in
// 亿元, and the first is selected.
tag_PIE_SLICE_STRUCT* C3DPieModel::FillNetFlow(const tag_ZJLX_DETAIL_STRUCT& record) {
  Clear();
  std::vector<FundFlowEntry> entries;
  for (const NetFlowRow& row : kNetFlows) {
    const float value = ZjlxValue(record, row.value);
    if (value == 0) continue;
    entries.push_back(value > 0 ? FundFlowEntry{value, row.inflowColor, row.inflow}
                                : FundFlowEntry{-static_cast<double>(value), row.outflowColor, row.outflow});
  }
  std::vector<double> amounts;
  for (const FundFlowEntry& entry : entries) amounts.push_back(entry.amount);
  const double unit = ChooseAmountUnit(amounts);
  const CXStringT unitCaption = unit == kYi ? u"亿元" : u"万元";
  Largest largest;
  for (const FundFlowEntry& entry : entries) {
    largest.Offer(entry.amount, AddSlice(entry.caption, entry.caption, unitCaption, entry.color, entry.amount / unit));
  }
  return FinishFill(static_cast<int>(entries.size()), largest);
}

// Unlike FillNetFlow this does no scaling: the amounts go into the slices as the record holds
// them. A zero value adds no slice.
tag_PIE_SLICE_STRUCT* C3DPieModel::FillInOutFlow(const tag_ZJLX_DETAIL_STRUCT& record) {
  Clear();
  const CXStringT unitCaption = u"万元";
  Largest largest;
  int entries = 0;
  for (const InOutFlowRow& row : kInOutFlows) {
    const float value = ZjlxValue(record, row.value);
    if (value == 0) continue;
    // The slice needs a size without a sign, so -350 becomes a slice of 350 and the sign survives
    // only in the colour.
    const double amount = std::abs(static_cast<double>(value));
    largest.Offer(amount, AddSlice(row.caption, row.caption, unitCaption,
                                   value > 0 ? row.positiveColor : row.negativeColor, amount));
    ++entries;
  }
  return FinishFill(entries, largest);
}

// The seed counts whole seconds, so two calls within the same second start from the same seed.
tag_PIE_SLICE_STRUCT* C3DPieModel::FillSample() { return FillSample(static_cast<uint32_t>(std::time(nullptr))); }

tag_PIE_SLICE_STRUCT* C3DPieModel::FillSample(uint32_t seed) {
  CSampleRandom random;
  random.Seed(seed);
  Clear();
  Largest largest;
  for (const SampleRow& row : kSamples) {
    // At most 32767 × 10000: well inside an int, whichever C library runs.
    const int64_t d = static_cast<int64_t>(random.Next()) * 10000;
    const double magnitude = std::abs(static_cast<double>(d));
    const bool yi = magnitude > kYi;
    const double v = magnitude / (yi ? kYi : kWan);
    largest.Offer(v, AddSlice(row.caption, row.caption, yi ? u"亿元" : u"万元", row.color, v));
  }
  return FinishFill(static_cast<int>(std::size(kSamples)), largest);
}

// Both side edges move by m_nOffsetX, so it shifts the pie without resizing it. With offset 0, a
// square from (0, 0) to (200, 200) gives (15, -50) to (190, 130): 175 wide, 180 high and raised
// above the square's top.
void C3DPieSmall::Layout(CRect& pie) {
  const CRect square = SquareIn(m_rcFull);
  pie = CRect(square.left + 15 + m_nOffsetX, square.top - 50, square.right - 10 + m_nOffsetX, square.bottom - 70);
}
