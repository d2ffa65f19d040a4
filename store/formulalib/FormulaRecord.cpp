/*
 * Writes and reads the stored image of a formula library record and computes its length without
 * writing it. The archive gives back the value written last first, so the reading branch is the
 * mirror of the writing one. The two size functions add up the same fields by hand. A field added,
 * removed or widened therefore has to change in both branches and in the matching size function.
 */
#include "store/formulalib/FormulaRecord.h"

namespace {

// Two bytes for each UTF-16 unit plus 6 fixed bytes: "MACD" takes 2 * 4 + 6 = 14, an empty text 6.
inline uint64_t StringSize(const CXStringT& text) { return 2 * uint64_t{text.size()} + 6; }

}  // namespace

void tag_STOCK_FORMULALIBRARY_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(_Id).WriteInt32(_ParentId).WriteString(_Name).WriteString(_Pysm).WriteString(_Description);
    ar.WriteByte(_IsDirectory).WriteByte(_IsUserful);
    ar.WriteString(_Source).WriteString(_Parameters).WriteString(_UsageNotes);
    ar.WriteByte(_IsSystem).WriteByte(_IsVice).WriteByte(_IsEncrypted).WriteString(_SourceDigest);
    ar.Write(_Machine);
    for (bool enabled : _PeriodEnabled) ar.WriteByte(enabled);
    ar.WriteInt32(_FormulaType);
  } else {
    ar.ReadInt32(_FormulaType);
    // Counts down from 12 to 0 because the flag of period 12 was written last.
    for (int i = kFormulaPeriodCount - 1; i >= 0; --i) ar.ReadByte(_PeriodEnabled[i]);
    ar.Read(_Machine);
    ar.ReadString(_SourceDigest).ReadByte(_IsEncrypted).ReadByte(_IsVice).ReadByte(_IsSystem);
    ar.ReadString(_UsageNotes).ReadString(_Parameters).ReadString(_Source);
    ar.ReadByte(_IsUserful).ReadByte(_IsDirectory);
    ar.ReadString(_Description).ReadString(_Pysm).ReadString(_Name).ReadInt32(_ParentId).ReadInt32(_Id);
  }
}

// The lone 4s are the fixed words that stay when a table is empty, so an empty form still takes 32
// + 4 + 4 + 4 + 4 = 48 bytes.
uint64_t MachineImageSize(const MACHINE_TYPE& machine) {
  uint64_t size = 8 * 4;  // the header words
  // Variables: name, then three int32, a double, a text, a byte, an int32, a byte and
  // three doubles.
  for (const auto& [name, var] : machine.Variables)
    size += StringSize(name) + 12 + 8 + StringSize(var.InitText) + 6 + 24;
  size += 4;
  // Instructions: opcode, number, two texts, eight int32, two texts, an int32, the
  // 24-byte style, two flags, an int32.
  for (const tag_MACHINE_CODE_STRUCT& code : machine.Code) {
    size += 4 + 8 + StringSize(code.Text1) + StringSize(code.Text2) + 32 + StringSize(code.Text3) +
            StringSize(code.Text4) + 4 + 24 + 2 + 4;
  }
  size += 4;
  size += 8 * uint64_t{machine.RefLines.size()} + 4;
  for (const CXStringT& text : machine.Strings) size += StringSize(text);
  return size + 4;
}

// A record with empty texts and an empty machine takes 8 + 7 * 6 + 2 + 3 + 48 + 13 + 4 = 120
// bytes.
uint64_t tag_STOCK_FORMULALIBRARY_STRUCT::ImageSize() const {
  return 4 + 4 + StringSize(_Name) + StringSize(_Pysm) + StringSize(_Description) + 2 + StringSize(_Source) +
         StringSize(_Parameters) + StringSize(_UsageNotes) + 3 + StringSize(_SourceDigest) +
         MachineImageSize(_Machine) + kFormulaPeriodCount + 4;
}
