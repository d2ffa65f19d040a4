// The range statistics dialog (147, "时段统计"): dates, period count, open, high, low,
// close, volume, amount, change, amplitude, averages and turnover of the bars the user
// selected on the main chart. The main chart owns it as a modeless pop-up and gives it
// every new selection while it is open. UI thread only.
#pragma once

#include <array>

#include "common/XString.h"
#include "platform/qt/dialogs/Dialog.h"
#include "store/kline/KLineRecord.h"

class CCalcSelectRangeDialog : public CDialog {
 public:
  static constexpr UINT IDD = 147;
  // The fifteen value fields are the static controls 256 .. 270, in the order of the texts.
  static constexpr UINT kFirstFieldId = 256;
  static constexpr int kFieldCount = 15;
  enum Field {
    kFirstDate,
    kLastDate,
    kPeriods,
    kOpen,
    kHigh,
    kLow,
    kClose,
    kVolume,
    kAmount,
    kChangePercent,
    kAmplitude,
    kChange,
    kAverage,
    kWeightedAverage,
    kTurnover,
  };

  explicit CCalcSelectRangeDialog(CWnd* parent = nullptr);

  // first and last are bar positions relative to the first visible bar of chart mode
  // `mode`, in the selected stock's cache; the texts are computed and, while the window
  // exists, shown.
  void ShowRange(int first, int last, int mode);
  // The texts for the bars first .. last (absolute positions) of a series. Every field is
  // cleared first, so nothing of an earlier range stays; a range outside the series leaves
  // all but the period count empty.
  void ComputeRange(const tag_KLINE_STRUCT& series, int first, int last);

  const CXStringT& GetFieldText(int field) const { return m_strFields[static_cast<size_t>(field)]; }

  // Shown where a value would divide by zero (a zero reference price or no volume).
  static constexpr const char16_t* kNoValueText = u"--";

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  // "确定", Enter and Escape close the window; nothing is kept.
  void OnOK() override;
  void OnCancel() override;

  std::array<CXStringT, kFieldCount> m_strFields;
};
