/*
 * Writes each record field by field, reads it back in exact reverse, and adds up the same layout
 * in ImageSize. A field added, removed or resized must therefore change in all three places.
 */
#include "store/stat/HxtjRecord.h"

namespace {

// Two bytes per UTF-16 unit plus 6 fixed bytes: a three-unit name takes 12, an empty one 6.
uint64_t StringSize(const CXStringT& text) { return 2 * uint64_t{text.size()} + 6; }

constexpr uint64_t kPointSize = 8 + 1 + 8;

}  // namespace

void tag_HXTJ_VALUE_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteTime(_Time).WriteByte(_IsValid).Write(_Value);
  } else {
    ar.Read(_Value).ReadByte(_IsValid).ReadTime(_Time);
  }
}

void tag_ZBHXTJ_LIBRARY_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(_Name).WriteString(_Comment).WriteByte(_Reserved);
    ar.WriteInt32(_KLineType).WriteInt32(_CalcMode).WriteInt32(_NoDataRule).WriteByte(_IsUsePower);
    ar.WriteInt32(_FormulaId).WriteString(_FormulaName).WriteInt32(_FormulaType).WriteVector(_Params);
    ar.Write(_ResultLine).WriteArray(_Results).WriteRawVector(_ClassifyDirIds).WriteRawVector(_StockTypes);
    ar.WriteTime(_CalcTime).WriteFloat(_InitialValue);
  } else {
    ar.ReadFloat(_InitialValue).ReadTime(_CalcTime);
    ar.ReadRawVector(_StockTypes).ReadRawVector(_ClassifyDirIds).ReadArray(_Results).Read(_ResultLine);
    ar.ReadVector(_Params).ReadInt32(_FormulaType).ReadString(_FormulaName).ReadInt32(_FormulaId);
    ar.ReadByte(_IsUsePower).ReadInt32(_NoDataRule).ReadInt32(_CalcMode).ReadInt32(_KLineType);
    ar.ReadByte(_Reserved).ReadString(_Comment).ReadString(_Name);
  }
}

uint64_t tag_ZBHXTJ_LIBRARY_STRUCT::ImageSize() const {
  // Terms follow the writing order; the count of _Params is the 4 added after the loop.
  uint64_t size = StringSize(_Name) + StringSize(_Comment) + 1 + 4 + 4 + 4 + 1 + 4 + StringSize(_FormulaName) + 4;
  for (const tag_FORMULA_PARAM_STRUCT& param : _Params) size += ImageSizeOf(param);
  size += 4 + ImageSizeOf(_ResultLine);
  // Each series carries its own 4-byte count even when empty, so 13 empty series take 52 bytes and
  // one with two points takes 2 * 17 + 4 = 38.
  for (const HxtjSeries& series : _Results) size += kPointSize * series.size() + 4;
  size += 4 * uint64_t{_ClassifyDirIds.size()} + 4 + 4 * uint64_t{_StockTypes.size()} + 4;
  return size + 8 + 4;
}
