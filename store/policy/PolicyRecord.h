// The strategy record and its parts: a directory of the strategy tree, or a stock
// screening strategy made of a stock range and groups of formula conditions. The image of
// tag_POLICY_LIBRARY_STRUCT is a value of PolicyLib.dat; tag_FORMULA_PARAM_STRUCT and
// tag_COMPAREDATA_STRUCT are also parts of a statistics definition.
//
// Images, in writing order (readers pop them back in reverse; every vector is followed
// by its u32 count, plain int32 vectors are one block):
//   strategy:  _Id, _ParentId, _IsDirectory, _Name, _IsSystem, _IsUserful, _Groups,
//              _ClassifyDirIds, _StockTypes (never _SearchResultDirs)
//   group:     _MatchMode, _Conditions, _BackFrom, _BackTo, _IsUsePower
//   condition: _FormulaId, _FormulaName, _FormulaType, _Params, _KLineType, _CompareOp,
//              _Left, _Right, _Third, _TradeSignal
//   parameter: _Name, _InputIndex, _Value (8-byte double)
//   operand:   _UseLine, _LineName, _DisplayText, _LineIndex, _Value (4-byte float)
#pragma once

#include <cstdint>
#include <vector>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"

// One parameter value of a formula in a condition.
struct DATAVAULT_EXPORT tag_FORMULA_PARAM_STRUCT {
  CXStringT _Name;
  int32_t _InputIndex = -1;  // position among the formula's inputs when the condition was made
  double _Value = -1.0;

  bool operator==(const tag_FORMULA_PARAM_STRUCT&) const = default;
  void Serialize(CByteArchive& ar);
};

// One comparison operand: an output line of the formula, or a constant.
struct DATAVAULT_EXPORT tag_COMPAREDATA_STRUCT {
  bool _UseLine = true;
  CXStringT _LineName;
  CXStringT _DisplayText;
  int32_t _LineIndex = -1;
  float _Value = 0.0f;

  bool operator==(const tag_COMPAREDATA_STRUCT&) const = default;
  void Serialize(CByteArchive& ar);
};

// One formula condition.
struct DATAVAULT_EXPORT tag_SEARCH_FORMULA_STRUCT {
  int32_t _FormulaId = -1;
  CXStringT _FormulaName;
  int32_t _FormulaType = 0;  // FORMULA_TYPE of the formula
  std::vector<tag_FORMULA_PARAM_STRUCT> _Params;
  int32_t _KLineType = 7;  // KLINE_TYPE, day
  // 0 "大于", 1 "小于", 2 "等于", 3 "上穿", 4 "下破", 5 "介于", 6 "维持", 7 "保持"
  int32_t _CompareOp = 0;
  tag_COMPAREDATA_STRUCT _Left;
  tag_COMPAREDATA_STRUCT _Right;
  tag_COMPAREDATA_STRUCT _Third;  // for 5, 6 and 7
  int32_t _TradeSignal = 1;       // trading systems: 1 buy, 3 sell

  bool operator==(const tag_SEARCH_FORMULA_STRUCT&) const = default;
  void Serialize(CByteArchive& ar);
};

// One condition group.
struct DATAVAULT_EXPORT tag_GROUP_CONDITION_STRUCT {
  int32_t _MatchMode = 0;  // 0 every condition must hold, 1 one suffices
  std::vector<tag_SEARCH_FORMULA_STRUCT> _Conditions;
  int32_t _BackFrom = 0;  // look-back window in periods back from the latest bar
  int32_t _BackTo = 0;
  bool _IsUsePower = true;  // on ex-rights adjusted K-lines

  bool operator==(const tag_GROUP_CONDITION_STRUCT&) const = default;
  void Serialize(CByteArchive& ar);
};

struct DATAVAULT_EXPORT tag_POLICY_LIBRARY_STRUCT {
  int32_t _Id = -1;
  int32_t _ParentId = -1;  // the holding directory; 0 for the root
  bool _IsDirectory = false;
  CXStringT _Name;
  bool _IsSystem = true;
  bool _IsUserful = false;  // listed in the strategy bar
  std::vector<tag_GROUP_CONDITION_STRUCT> _Groups;
  // The stock range: custom classification directories, stock types ("上证A股",
  // "深证A股", "深证A股（中小企业）" by default) and selection-result folders (set by the
  // run dialog, not persisted).
  std::vector<int32_t> _ClassifyDirIds;
  std::vector<int32_t> _StockTypes = {2, 14, 15};
  std::vector<CXStringT> _SearchResultDirs;

  bool operator==(const tag_POLICY_LIBRARY_STRUCT&) const = default;
  void Serialize(CByteArchive& ar);
  // The exact length of the image.
  uint64_t ImageSize() const;
};

// Image lengths of the parts, for the writers that size their buffer first.
uint64_t ImageSizeOf(const tag_FORMULA_PARAM_STRUCT& param);
uint64_t ImageSizeOf(const tag_COMPAREDATA_STRUCT& operand);
