// tag_STOCK_FORMULALIBRARY_STRUCT: one record of the formula library, a directory of the
// formula tree or a formula with its texts, flags and compiled code. The same image is a
// value of FormulaLib.dat and a record of a formula export file.
//
// Image, in writing order (the reader pops them back in reverse): _Id, _ParentId (int32),
// _Name, _Pysm, _Description (strings), _IsDirectory, _IsUserful (bytes), _Source,
// _Parameters, _UsageNotes (strings), _IsSystem, _IsVice, _IsEncrypted (bytes),
// _SourceDigest (string), _Machine inline (common/CompiledFormula.h), _PeriodEnabled as 13
// bytes without a count, _FormulaType (int32).
#pragma once

#include <cstdint>

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"

// Periods a formula may run in: one flag per KLINE_TYPE 0 to 12.
inline constexpr int kFormulaPeriodCount = 13;

struct DATAVAULT_EXPORT tag_STOCK_FORMULALIBRARY_STRUCT {
  int32_t _Id = -1;
  int32_t _ParentId = -1;  // the holding directory; 0 for the root
  CXStringT _Name;
  CXStringT _Pysm;  // pinyin initials of _Name
  CXStringT _Description;
  bool _IsDirectory = true;
  bool _IsUserful = false;  // in common use: offered in the charts' formula bars
  CXStringT _Source;        // enciphered when _IsEncrypted
  CXStringT _Parameters;
  CXStringT _UsageNotes;
  bool _IsSystem = true;
  bool _IsVice = true;  // drawn in a sub-chart of its own
  bool _IsEncrypted = false;
  CXStringT _SourceDigest;  // MD5 of the plain source, 32 lower-case hex digits
  MACHINE_TYPE _Machine;    // empty for directories
  bool _PeriodEnabled[kFormulaPeriodCount] = {true, true, true, true, true, true, true,
                                              true, true, true, true, true, true};
  FORMULA_TYPE _FormulaType = FORMULA_TYPE_NONE;

  bool operator==(const tag_STOCK_FORMULALIBRARY_STRUCT&) const = default;

  void Serialize(CByteArchive& ar);
  // The exact length of the image, so that a writer grows its buffer once.
  uint64_t ImageSize() const;
};

// The length of a compiled form's inline image.
uint64_t MachineImageSize(const MACHINE_TYPE& machine);
