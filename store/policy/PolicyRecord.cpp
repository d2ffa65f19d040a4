/*
 * Turns strategies and their parts into the binary image stored in the table and back, and
 * computes an image's length without building it. Each Serialize holds both directions: loading
 * pops fields off the end, so its branch must name them in exactly the reverse order of the
 * storing branch. The size functions repeat the same layout by hand, so a changed field has to be
 * changed in the storing branch, the loading branch and the size sum together.
 */
#include "store/policy/PolicyRecord.h"

namespace {

// Two bytes per UTF-16 unit plus 6 fixed bytes: a three-unit name takes 12, so a parameter with
// that name takes 12 + 4 + 8 = 24.
uint64_t StringSize(const CXStringT& text) { return 2 * uint64_t{text.size()} + 6; }

uint64_t ConditionSize(const tag_SEARCH_FORMULA_STRUCT& condition) {
  uint64_t size = 4 + StringSize(condition._FormulaName) + 4;
  for (const tag_FORMULA_PARAM_STRUCT& param : condition._Params) size += ImageSizeOf(param);
  // The count that follows _Params, then _KLineType and _CompareOp.
  size += 4 + 4 + 4;
  size += ImageSizeOf(condition._Left) + ImageSizeOf(condition._Right) + ImageSizeOf(condition._Third);
  return size + 4;
}

uint64_t GroupSize(const tag_GROUP_CONDITION_STRUCT& group) {
  uint64_t size = 4;
  for (const tag_SEARCH_FORMULA_STRUCT& condition : group._Conditions) size += ConditionSize(condition);
  // The count that follows _Conditions, both ends of the window and one byte for the flag.
  return size + 4 + 4 + 4 + 1;
}

}  // namespace

uint64_t ImageSizeOf(const tag_FORMULA_PARAM_STRUCT& param) { return StringSize(param._Name) + 4 + 8; }

uint64_t ImageSizeOf(const tag_COMPAREDATA_STRUCT& operand) {
  return 1 + StringSize(operand._LineName) + StringSize(operand._DisplayText) + 4 + 4;
}

void tag_FORMULA_PARAM_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(_Name).WriteInt32(_InputIndex).Write(_Value);
  } else {
    ar.Read(_Value).ReadInt32(_InputIndex).ReadString(_Name);
  }
}

void tag_COMPAREDATA_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteByte(_UseLine).WriteString(_LineName).WriteString(_DisplayText).WriteInt32(_LineIndex).WriteFloat(_Value);
  } else {
    ar.ReadFloat(_Value).ReadInt32(_LineIndex).ReadString(_DisplayText).ReadString(_LineName).ReadByte(_UseLine);
  }
}

void tag_SEARCH_FORMULA_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(_FormulaId).WriteString(_FormulaName).WriteInt32(_FormulaType).WriteVector(_Params);
    ar.WriteInt32(_KLineType).WriteInt32(_CompareOp).Write(_Left).Write(_Right).Write(_Third).WriteInt32(_TradeSignal);
  } else {
    ar.ReadInt32(_TradeSignal).Read(_Third).Read(_Right).Read(_Left).ReadInt32(_CompareOp).ReadInt32(_KLineType);
    ar.ReadVector(_Params).ReadInt32(_FormulaType).ReadString(_FormulaName).ReadInt32(_FormulaId);
  }
}

void tag_GROUP_CONDITION_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(_MatchMode).WriteVector(_Conditions).WriteInt32(_BackFrom).WriteInt32(_BackTo).WriteByte(_IsUsePower);
  } else {
    ar.ReadByte(_IsUsePower).ReadInt32(_BackTo).ReadInt32(_BackFrom).ReadVector(_Conditions).ReadInt32(_MatchMode);
  }
}

void tag_POLICY_LIBRARY_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(_Id).WriteInt32(_ParentId).WriteByte(_IsDirectory).WriteString(_Name);
    ar.WriteByte(_IsSystem).WriteByte(_IsUserful).WriteVector(_Groups);
    ar.WriteRawVector(_ClassifyDirIds).WriteRawVector(_StockTypes);
  } else {
    ar.ReadRawVector(_StockTypes).ReadRawVector(_ClassifyDirIds).ReadVector(_Groups);
    ar.ReadByte(_IsUserful).ReadByte(_IsSystem).ReadString(_Name).ReadByte(_IsDirectory);
    ar.ReadInt32(_ParentId).ReadInt32(_Id);
    // The image carries no result folders, so those left from an earlier use of this record must
    // go.
    _SearchResultDirs.clear();
  }
}

uint64_t tag_POLICY_LIBRARY_STRUCT::ImageSize() const {
  uint64_t size = 4 + 4 + 1 + StringSize(_Name) + 1 + 1;
  for (const tag_GROUP_CONDITION_STRUCT& group : _Groups) size += GroupSize(group);
  size += 4;
  size += 4 * uint64_t{_ClassifyDirIds.size()} + 4;
  // The three default stock types take 4 * 3 + 4 = 16 bytes.
  size += 4 * uint64_t{_StockTypes.size()} + 4;
  return size;
}
