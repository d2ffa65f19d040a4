// tag_ZBHXTJ_LIBRARY_STRUCT: one statistics definition (a cross-section statistic): a
// formula and one of its output lines, a period, a range of stocks and a way of combining
// the stocks' values of one bar time, with the result series the statistics engine keeps
// in it. Its image is a value of Hxtj.dat.
//
// Image, in writing order (the reader pops it back in reverse; every vector is followed
// by its u32 count): _Name, _Comment (strings), _Reserved (byte), _KLineType, _CalcMode,
// _NoDataRule (int32), _IsUsePower (byte), _FormulaId (int32), _FormulaName (string),
// _FormulaType (int32), _Params (parameters), _ResultLine (operand, inline), _Results
// (the 13 series in period order, each point time 8, valid 1, value 8), _ClassifyDirIds,
// _StockTypes (int32 blocks), _CalcTime (8), _InitialValue (4-byte float).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"
#include "store/policy/PolicyRecord.h"

// One point of a result series.
struct DATAVAULT_EXPORT tag_HXTJ_VALUE_STRUCT {
  CAdvDateTime _Time;     // the bar time
  bool _IsValid = false;  // a value exists for that time
  double _Value = 0.0;

  bool operator==(const tag_HXTJ_VALUE_STRUCT&) const = default;
  void Serialize(CByteArchive& ar);
};

// One result series per KLINE_TYPE 0 to 12.
inline constexpr int kHxtjPeriodCount = 13;
using HxtjSeries = std::vector<tag_HXTJ_VALUE_STRUCT>;

struct DATAVAULT_EXPORT tag_ZBHXTJ_LIBRARY_STRUCT {
  CXStringT _Name;  // unique; the key in memory and in the table ("统计名称:")
  CXStringT _Comment;
  uint8_t _Reserved = 0;
  int32_t _KLineType = 7;  // KLINE_TYPE of the statistics, day
  // 0 "算数累加总和", 1 "算数平均", 2 "中位数", 3 "最大值", 4 "最小值"
  int32_t _CalcMode = 0;
  // A stock without valid data: 0 "取上一周期数据", 1 "不统计", 2 "初始值"
  int32_t _NoDataRule = 0;
  bool _IsUsePower = true;  // "计算时使用复权后的数据"
  int32_t _FormulaId = -1;
  CXStringT _FormulaName;
  int32_t _FormulaType = 0;
  std::vector<tag_FORMULA_PARAM_STRUCT> _Params;
  tag_COMPAREDATA_STRUCT _ResultLine;  // the output line that gives a stock's value
  std::array<HxtjSeries, kHxtjPeriodCount> _Results;
  std::vector<int32_t> _ClassifyDirIds;
  std::vector<int32_t> _StockTypes = {2, 14, 15};
  CAdvDateTime _CalcTime;  // when the results were last computed
  float _InitialValue = 0.0f;

  bool operator==(const tag_ZBHXTJ_LIBRARY_STRUCT&) const = default;
  void Serialize(CByteArchive& ar);
  // The exact length of the image.
  uint64_t ImageSize() const;
};
