// The compiled form of one formula, as the formula compiler (Reckoner) produces it and the
// formula library (Datavault) stores it. The storage side copies and persists these records
// without interpreting them, so both deliverables compile this one header.
//
// Persistence: each record has the archive's record protocol, a `Serialize(ar)` member that
// writes while ar.IsStoring() and otherwise pops the same fields in reverse order. It is a
// template so that common/ does not depend on the archive's folder; instantiate it with
// CByteArchive (store/archive/ByteArchive.h). The byte layout is fixed: header words in the
// order 2, 0, 1, 3 to 7, the variable table (key, then the eleven fields; then the count),
// the instructions (then their count), the REFLINE values as one run of doubles (then
// their count) and the string pool (then its count). A damaged image makes the archive
// throw; read into a temporary, as its loaders do.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "common/SafeAllocator.h"
#include "common/XString.h"

// The kind of a formula, stored as a 32-bit integer in every formula record.
enum FORMULA_TYPE : int32_t {
  FORMULA_TYPE_NONE = 0,       // a directory, and the library's root; never compiled
  FORMULA_TYPE_INDICATOR = 1,  // technical indicator
  FORMULA_TYPE_CONDITION = 2,  // condition stock selection
  FORMULA_TYPE_TRADE = 3,      // trading system
  FORMULA_TYPE_COLORK = 4,     // coloured K-line
};

// The formula machine evaluates on a stack of this many cells; the compiler refuses any
// expression that would need more.
constexpr int kMachineStackCells = 50;

// One named variable of a compiled formula (INPUT parameters included).
struct tag_MACHINE_VAR_STRUCT {
  int32_t DataType = 1;       // 2 numeric, 3 string
  int32_t Slot = -1;          // storage index in a run context, in order of declaration
  int32_t Size = 1;           // 1 for a scalar, n for an array of n elements
  double InitNumber = 0.0;    // initial value of a numeric variable
  CXStringT InitText;         // initial value of a string variable
  bool IsInput = false;       // an INPUT parameter
  int32_t InputNumber = -1;   // its position among the INPUT parameters
  bool IsOutput = false;      // a named output line
  double InputMax = 0.0;
  double InputMin = 0.0;
  double InputDefault = 0.0;  // the initial number for an INPUT parameter, else 0

  bool operator==(const tag_MACHINE_VAR_STRUCT&) const = default;

  template <class Archive>
  void Serialize(Archive& ar) {
    if (ar.IsStoring()) {
      ar.WriteInt32(DataType).WriteInt32(Slot).WriteInt32(Size).Write(InitNumber).WriteString(InitText);
      ar.WriteByte(IsInput).WriteInt32(InputNumber).WriteByte(IsOutput);
      ar.Write(InputMax).Write(InputMin).Write(InputDefault);
    } else {
      ar.Read(InputDefault).Read(InputMin).Read(InputMax);
      ar.ReadByte(IsOutput).ReadInt32(InputNumber).ReadByte(IsInput);
      ar.ReadString(InitText).Read(InitNumber).ReadInt32(Size).ReadInt32(Slot).ReadInt32(DataType);
    }
  }
};

// One instruction. The opcode decides which operand fields mean anything; the others keep
// the defaults below.
struct tag_MACHINE_CODE_STRUCT {
  int32_t Opcode = 0;          // AsmOpType
  double Number = 0.0;         // ASM_PUSHNUM: the constant
  CXStringT Text1;             // ASM_PUSHSTR: the constant; ASM_IFEXPRJUMP: label of its second target
  CXStringT Text2;             // loads and stores: variable name; jumps: label of the first target
  int32_t Slot[7] = {-1, -1, -1, -1, -1, -1, -1};  // see MACHINE_SLOT
  int32_t DrawLineNumber = 0;  // draw-line built-ins: the call site's sequence number
  CXStringT Text3;             // ASM_CALLFORMULA: the called formula's name
  CXStringT Text4;             // ASM_CALLFORMULA: the called output line's name
  int32_t PoolIndex = 0;       // HXTJDATA: index of its statistic name in the string pool
  int32_t Style[6] = {0, 0, 0, 0, 0, 0};  // colour, line style, thickness, shift, precision, no title
  bool WholeSeries = false;    // draw-line and future built-ins
  bool Conditional = false;    // generated for an IF, an IF(c,a,b) or a loop
  int32_t OutputIndex = -1;    // output lines, restyles and graphic statements: the line

  bool operator==(const tag_MACHINE_CODE_STRUCT&) const = default;

  template <class Archive>
  void Serialize(Archive& ar) {
    // The style goes as one block of six little-endian int32, whatever the host order.
    uint8_t style[24];
    if (ar.IsStoring()) {
      ar.WriteInt32(Opcode).Write(Number).WriteString(Text1).WriteString(Text2);
      for (int32_t slot : Slot) ar.WriteInt32(slot);
      ar.WriteInt32(DrawLineNumber).WriteString(Text3).WriteString(Text4).WriteInt32(PoolIndex);
      for (size_t i = 0; i < 6; ++i) {
        const auto value = static_cast<uint32_t>(Style[i]);
        for (size_t b = 0; b < 4; ++b) style[i * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
      }
      ar.WriteRaw(style, sizeof(style)).WriteByte(WholeSeries).WriteByte(Conditional).WriteInt32(OutputIndex);
    } else {
      ar.ReadInt32(OutputIndex).ReadByte(Conditional).ReadByte(WholeSeries).ReadRaw(style, sizeof(style));
      for (size_t i = 0; i < 6; ++i) {
        uint32_t value = 0;
        for (size_t b = 0; b < 4; ++b) value |= static_cast<uint32_t>(style[i * 4 + b]) << (8 * b);
        Style[i] = static_cast<int32_t>(value);
      }
      ar.ReadInt32(PoolIndex).ReadString(Text4).ReadString(Text3).ReadInt32(DrawLineNumber);
      for (int i = 6; i >= 0; --i) ar.ReadInt32(Slot[i]);
      ar.ReadString(Text2).ReadString(Text1).Read(Number).ReadInt32(Opcode);
    }
  }
};
static_assert(sizeof(tag_MACHINE_CODE_STRUCT::Style) == 24, "the style is stored as a 24-byte block");

// Indexes into tag_MACHINE_CODE_STRUCT::Slot.
enum MACHINE_SLOT {
  SLOT_JUMP_TARGET = 0,    // jumps: the first target instruction
  SLOT_SECOND_TARGET = 1,  // ASM_IFEXPRJUMP: the second target instruction
  SLOT_VAR_SLOT = 2,       // loads and stores: the variable's slot
  SLOT_VAR_SIZE = 3,       // loads and stores: the variable's size
  SLOT_REFERENCE = 4,      // reference built-ins: the call site's sequence number
  SLOT_ARG_COUNT = 5,      // plain built-ins and ASM_CALLFORMULA: the argument count
  SLOT_CALL_NUMBER = 6,    // ASM_CALLFORMULA: the call's sequence number
};

// Indexes into the style of an instruction (the attribute kinds of the formula language).
enum MACHINE_STYLE {
  STYLE_COLOR = 0,      // COLORREF 0x00BBGGRR
  STYLE_LINE = 1,       // line style
  STYLE_THICKNESS = 2,  // line thickness
  STYLE_SHIFT = 3,
  STYLE_PRECISION = 4,
  STYLE_NOTITLE = 5,
};

using MACHINE_VAR_MAP = std::map<CXStringT, tag_MACHINE_VAR_STRUCT, std::less<CXStringT>,
                                 SafeAllocator<std::pair<const CXStringT, tag_MACHINE_VAR_STRUCT>>>;

// The version of one compiled-form object: a number no other object and no earlier value of
// this one had. Every construction, assignment and load takes a new one, so a reader that
// keeps something derived from a form (the decoded program) can tell by one comparison
// that the form is still the one it derived from. It is not part of the value: two forms
// with different stamps still compare equal, and it is never stored.
class CMachineStamp {
 public:
  CMachineStamp() { Renew(); }
  CMachineStamp(const CMachineStamp&) { Renew(); }
  CMachineStamp& operator=(const CMachineStamp&) {
    Renew();
    return *this;
  }
  // Each deliverable compiles its own counter, so a stamp names its counter too.
  void Renew() {
    static std::atomic<uint64_t> counter{0};
    m_value = Value{counter.fetch_add(1, std::memory_order_relaxed) + 1, &counter};
  }
  struct Value {
    uint64_t count = 0;
    const void* counter = nullptr;
    bool operator==(const Value&) const = default;
  };
  Value Get() const { return m_value; }
  bool operator==(const CMachineStamp&) const { return true; }

 private:
  Value m_value;
};

// The compiled form of one formula: a plain value (copies are deep).
struct MACHINE_TYPE {
  int32_t OutputLineCount = 0;       // word 0: ASM_OUTPUTLINE instructions
  int32_t ValuelessOutputCount = 0;  // word 1: graphic and explain statements
  int32_t SlotCount = 0;             // word 2: variable slots
  int32_t InputCount = 0;            // word 3: INPUT parameters
  int32_t ReferenceCallCount = 0;    // word 4: reference built-in call sites
  int32_t DrawLineCallCount = 0;     // word 5: draw-line built-in call sites
  int32_t FormulaCallCount = 0;      // word 6: calls of other formulas' outputs
  int32_t ExplainOutputCount = 0;    // word 7: explain statements
  MACHINE_VAR_MAP Variables;         // by upper-cased name
  std::vector<tag_MACHINE_CODE_STRUCT, SafeAllocator<tag_MACHINE_CODE_STRUCT>> Code;  // ends with ASM_END
  std::vector<double, SafeAllocator<double>> RefLines;        // REFLINE values, strictly increasing
  std::vector<CXStringT, SafeAllocator<CXStringT>> Strings;  // texts addressed by index
  // Renewed by every copy, assignment and load; code that changes a field in place of a form
  // that may have run calls Stamp.Renew().
  CMachineStamp Stamp;

  bool operator==(const MACHINE_TYPE&) const = default;

  template <class Archive>
  void Serialize(Archive& ar) {
    if (ar.IsStoring()) {
      ar.WriteInt32(SlotCount).WriteInt32(OutputLineCount).WriteInt32(ValuelessOutputCount);
      ar.WriteInt32(InputCount).WriteInt32(ReferenceCallCount).WriteInt32(DrawLineCallCount);
      ar.WriteInt32(FormulaCallCount).WriteInt32(ExplainOutputCount);
      ar.WriteMap(Variables).WriteVector(Code).WriteRawVector(RefLines).WriteVector(Strings);
    } else {
      Stamp.Renew();
      ar.ReadVector(Strings).ReadRawVector(RefLines).ReadVector(Code).ReadMap(Variables);
      ar.ReadInt32(ExplainOutputCount).ReadInt32(FormulaCallCount).ReadInt32(DrawLineCallCount);
      ar.ReadInt32(ReferenceCallCount).ReadInt32(InputCount);
      ar.ReadInt32(ValuelessOutputCount).ReadInt32(OutputLineCount).ReadInt32(SlotCount);
    }
  }
};
