/*
 * Lays out a small statistics window in code and fills it from a run of K-line bars. ShowRange
 * turns positions on the visible page into positions in the series, ComputeRange makes the texts
 * in m_strFields, and DoDataExchange carries them to the controls. The calculation does not touch
 * the window, so the texts can be prepared while none exists. Field order, control ids and array
 * positions are one numbering and must change together.
 */
#include "app/charts/RangeStatDialog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/controls/Static.h"

namespace {

// The id of the labels, as a resource gives its static texts.
constexpr UINT kLabelId = 0xFFFF;
// Turnover is shown only for a share capital above this.
constexpr float kMinShareCapital = 10000.0f;

// Builds the dialog template in memory, in dialog units. Rows are 12 apart from 8 down: row 8
// starts at 104 and its text ends at 112, which leaves the button at 118 clear within the height
// of 138.
CDialogTemplate RangeStatTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"时段统计");
  t.cx = 162;
  t.cy = 138;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  using Kind = CDialogItem::Kind;
  constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
  constexpr DWORD kValue = WS_VISIBLE | SS_LEFT;
  // A value's control id is 256 plus its Field number, so kVolume (7) is 263 and kTurnover (14) is
  // 270. DoDataExchange counts through the same ids.
  auto field = [](int index) { return CCalcSelectRangeDialog::kFirstFieldId + static_cast<UINT>(index); };
  // Two columns of a label and its value; volume and amount take the whole width.
  constexpr int kLeftLabel = 7, kLeftValue = 43, kRightLabel = 88, kRightValue = 118;
  // The right column ends at 118 + 38 = 156; the wide volume and amount fields, 43 + 113, end at
  // the same edge.
  constexpr int kValueWidth = 38, kRow = 12, kTextHeight = 8;
  auto y = [&](int row) { return 8 + row * kRow; };
  t.items = {
      {Kind::Static, field(CCalcSelectRangeDialog::kFirstDate), {}, kLeftLabel, y(0), 60, kTextHeight, kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"到:"), 69, y(0), 12, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kLastDate), {}, 83, y(0), 66, kTextHeight, kValue, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kPeriods), {}, kLeftLabel, y(1), 80, kTextHeight, kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"开盘:"), kLeftLabel, y(2), 34, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kOpen), {}, kLeftValue, y(2), kValueWidth, kTextHeight, kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"最高:"), kRightLabel, y(2), 28, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kHigh), {}, kRightValue, y(2), kValueWidth, kTextHeight, kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"最低:"), kLeftLabel, y(3), 34, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kLow), {}, kLeftValue, y(3), kValueWidth, kTextHeight, kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"收盘:"), kRightLabel, y(3), 28, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kClose), {}, kRightValue, y(3), kValueWidth, kTextHeight, kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"成交量:"), kLeftLabel, y(4), 34, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kVolume), {}, kLeftValue, y(4), 113, kTextHeight, kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"成交额:"), kLeftLabel, y(5), 34, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kAmount), {}, kLeftValue, y(5), 113, kTextHeight, kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"涨跌幅:"), kLeftLabel, y(6), 34, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kChangePercent), {}, kLeftValue, y(6), kValueWidth, kTextHeight,
       kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"振幅:"), kRightLabel, y(6), 28, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kAmplitude), {}, kRightValue, y(6), kValueWidth, kTextHeight,
       kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"涨跌:"), kLeftLabel, y(7), 34, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kChange), {}, kLeftValue, y(7), kValueWidth, kTextHeight, kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"均价:"), kRightLabel, y(7), 28, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kAverage), {}, kRightValue, y(7), kValueWidth, kTextHeight, kValue,
       0},
      {Kind::Static, kLabelId, CXStringT(u"加权均价:"), kLeftLabel, y(8), 36, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kWeightedAverage), {}, kLeftValue, y(8), kValueWidth, kTextHeight,
       kValue, 0},
      {Kind::Static, kLabelId, CXStringT(u"换手率:"), kRightLabel, y(8), 30, kTextHeight, kLabel, 0},
      {Kind::Static, field(CCalcSelectRangeDialog::kTurnover), {}, kRightValue, y(8), kValueWidth, kTextHeight, kValue,
       0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 105, 118, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
  };
  return t;
}

CXStringT Formatted(const char16_t* format, double value) {
  CXStringT text;
  text.Format(format, value);
  return text;
}

}  // namespace

CCalcSelectRangeDialog::CCalcSelectRangeDialog(CWnd* parent) : CDialog(RangeStatTemplate(), parent) {}

void CCalcSelectRangeDialog::ShowRange(int first, int last, int mode) {
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  // Without a cache, or without a series below, the earlier texts stay as they are, since the
  // clearing happens only in ComputeRange.
  if (!cache) return;
  const auto klineMode = static_cast<KLINE_MODE>(mode);
  const std::shared_ptr<tag_KLINE_STRUCT> series = cache->GetDataContainer(klineMode);
  if (!series) return;
  // The selection counts from the first visible bar. With a page starting at 200, a selection of 5
  // to 14 becomes bars 205 to 214 of the series.
  const int start = cache->GetStartPos(klineMode);
  ComputeRange(*series, first + start, last + start);
  // FALSE copies the texts to the controls. Without a window there are no controls to fill, and
  // the texts simply wait in the array.
  if (m_hWnd != 0) UpdateData(FALSE);
}

void CCalcSelectRangeDialog::ComputeRange(const tag_KLINE_STRUCT& series, int first, int last) {
  // A range that does not fit must not leave an earlier range's values beside its count.
  for (CXStringT& text : m_strFields) text.clear();
  m_strFields[kPeriods].Format(u"共%d个周期", last - first);
  const auto& bars = series.m_BaseVector;
  const int count = static_cast<int>(bars.size());
  // The first bar of the series is a range start like any other.
  if (count == 0 || first < 0 || last < first || last >= count) return;

  // The extremes start at the opposite ends of the double range, so the first bar replaces both
  // whatever its prices are.
  double high = -DBL_MAX;
  double low = DBL_MAX;
  double volume = 0;
  double amount = 0;
  double closes = 0;
  double volumeTimesClose = 0;
  // Both ends are included, which is why the plain average divides by last - first + 1.
  for (int i = first; i <= last; ++i) {
    const auto& bar = bars[static_cast<size_t>(i)];
    high = std::max(high, static_cast<double>(bar.m_fHigh));
    low = std::min(low, static_cast<double>(bar.m_fLow));
    volume += bar.m_fVolume;
    amount += bar.m_fAmount;
    closes += bar.m_fClose;
    // The cast makes the product a double, so large volumes do not lose digits before they are
    // summed.
    volumeTimesClose += static_cast<double>(bar.m_fVolume) * bar.m_fClose;
  }
  const auto& firstBar = bars[static_cast<size_t>(first)];
  const auto& lastBar = bars[static_cast<size_t>(last)];
  // The change is measured from the close of the bar before the range (bars read from the
  // files carry no previous close of their own); a range from the first bar has none.
  const double reference = first > 0 ? bars[static_cast<size_t>(first - 1)].m_fClose : 0.0;
  const double close = lastBar.m_fClose;

  m_strFields[kFirstDate] = firstBar.m_Time.Format(u"%Y年%m月%d日");
  m_strFields[kLastDate] = lastBar.m_Time.Format(u"%Y年%m月%d日");
  m_strFields[kOpen] = Formatted(u"%.3f", firstBar.m_fOpen);
  m_strFields[kHigh] = Formatted(u"%.3f", high);
  m_strFields[kLow] = Formatted(u"%.3f", low);
  m_strFields[kClose] = Formatted(u"%.3f", close);
  const double wholeVolume = std::trunc(volume);
  // A 64-bit integer ends near 9.22e18, and converting a larger double to it is undefined. Totals
  // beyond the limit therefore stay doubles and are written with no decimals.
  m_strFields[kVolume] = (std::fabs(wholeVolume) < 9.2e18 ? ContributionValueToStr(static_cast<int64_t>(wholeVolume))
                                                          : ContributionValueToStr(wholeVolume, 0)) +
                         u"手";
  // Amounts are in yuan, the field in units of ten thousand.
  m_strFields[kAmount] = ContributionValueToStr(amount / 10000, 2) + u"万";
  // The small tolerance catches both the missing reference and a previous close of zero, before
  // either is used as a divisor.
  if (std::fabs(reference) > 1e-6) {
    // With a reference of 10, a close of 11, a high of 12 and a low of 9.5, the change is 10.00%,
    // the amplitude 25.00% and the difference 1.00.
    m_strFields[kChangePercent] = Formatted(u"%.2f%%", (close - reference) / reference * 100);
    m_strFields[kAmplitude] = Formatted(u"%.2f%%", (high - low) / reference * 100);
    m_strFields[kChange] = Formatted(u"%.2f", close - reference);
  } else {
    m_strFields[kChangePercent] = kNoValueText;
    m_strFields[kAmplitude] = kNoValueText;
    m_strFields[kChange] = kNoValueText;
  }
  // The mean of the closes gives every bar the same weight. Closes of 10 and 12 give 11.00,
  // whatever was traded on each.
  m_strFields[kAverage] = Formatted(u"%.2f", closes / (last - first + 1));
  // Weights each close by its bar's volume: 100 at 10 and 300 at 12 give 4600 / 400 = 11.50. A
  // range without volume has no such average and shows the placeholder.
  m_strFields[kWeightedAverage] = volume != 0 ? Formatted(u"%.2f", volumeTimesClose / volume) : kNoValueText;
  // At or below the limit the field keeps the empty text from the clearing above, not the "--"
  // placeholder. A volume of 50,000 on a capital of 1,000,000 shows 5.00%.
  if (series.m_fCapital > kMinShareCapital) {
    m_strFields[kTurnover] = Formatted(u"%.2f%%", volume / series.m_fCapital * 100);
  }
}

void CCalcSelectRangeDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  for (int i = 0; i < kFieldCount; ++i) {
    // Pairs control 256 + i with text i, so a field added to the enum also needs its control in
    // the template and a larger kFieldCount.
    DDX_Text(dx, static_cast<int>(kFirstFieldId) + i, m_strFields[static_cast<size_t>(i)]);
  }
}

// The dialog is modeless, so closing means destroying the window; the base handler, meant for
// ending a modal loop, is not called. The object itself remains with its owner.
void CCalcSelectRangeDialog::OnOK() { DestroyWindow(); }

// Leaves by the same route as OnOK, since there is no input to accept or discard.
void CCalcSelectRangeDialog::OnCancel() { DestroyWindow(); }
