// CFormulaProgram: a compiled formula decoded once into what the machine's loop needs, in
// the manner of an interpreter's load step. Decoding checks every promise the loop relies
// on (jump targets, variable slots and sizes, call-site numbers, output lines, string-pool
// indexes, that no instruction takes more cells than the stack holds at that point), so
// the loop itself tests nothing but values, array indexes, the stack's room and the loop
// bound. A stored form that breaks a promise (a damaged file, an import) is refused with a
// CMachineException instead of being run.
//
// A program keeps its own copy of the compiled form, so it stays valid when the formula
// library changes or drops the record it came from. It is immutable after decoding and may
// be shared by runs on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "reckoner_export.h"

struct tag_MACHINE_RUN;
struct tag_DECODED_INSTRUCTION;
namespace blockrun {
struct Plan;
}
using BuiltinHandler = void (*)(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& instruction);

// The loop's own operations. The machine's opcodes 1 to 39 keep their numbers.
enum MACHINE_OP : uint8_t {
  OP_NOP = 0,  // opcodes that name no operation: passed over
  OP_LOADNUM = 1,
  OP_LOADSTR = 2,
  OP_LOADNUMELEM = 3,
  OP_LOADSTRELEM = 4,
  OP_STORENUM = 5,
  OP_STORENUMOUT = 6,
  OP_STORESTR = 7,
  OP_STORENUMELEM = 8,
  OP_STORESTRELEM = 9,
  OP_PUSHNUM = 10,
  OP_PUSHSTR = 11,
  OP_JUMPFALSE = 12,
  OP_IFEXPRJUMP = 13,
  OP_JUMP = 14,
  OP_END = 15,
  OP_CALLFORMULA = 16,
  OP_OUTPUTLINE = 17,
  OP_ADD = 18,
  OP_CONCAT = 19,
  OP_SUB = 20,
  OP_MUL = 21,
  OP_DIV = 22,
  OP_MOD = 23,
  OP_GT = 24,
  OP_GTSTR = 25,
  OP_GE = 26,
  OP_GESTR = 27,
  OP_LT = 28,
  OP_LTSTR = 29,
  OP_LE = 30,
  OP_LESTR = 31,
  OP_EQ = 32,
  OP_EQSTR = 33,
  OP_NE = 34,
  OP_NESTR = 35,
  OP_AND = 36,
  OP_OR = 37,
  OP_NOT = 38,
  OP_RESTYLE = 39,
  OP_BARFIELD = 40,  // CLOSE, OPEN, HIGH, LOW, VOL, AMOUNT, LCLOSE: a float of the bar at offset a
  OP_BUILTIN = 41,   // every other built-in: its handler
};

// One decoded instruction. The meaning of a, b and c depends on the operation:
//   loads and stores     a = offset of the variable's first element, b = its size
//   jumps                a = target; IFEXPRJUMP: b = second target
//   built-ins            a = reference site, b = draw-line site, c = back-write site
//   OUTPUTLINE, RESTYLE  a = output line
struct tag_DECODED_INSTRUCTION {
  uint8_t Op = OP_NOP;
  uint8_t ArgumentCount = 0;  // cells a built-in or a formula call consumes
  uint16_t Opcode = 0;        // the stored opcode (AsmOpType)
  int32_t A = 0;
  int32_t B = 0;
  int32_t C = 0;
  double Number = 0.0;
  const CXStringT* Text = nullptr;                // PUSHSTR's constant, a variable's name
  BuiltinHandler Handler = nullptr;               // OP_BUILTIN
  const tag_MACHINE_CODE_STRUCT* Code = nullptr;  // the stored instruction: style, output index, names
};

// Where a variable's elements live in a run: numbers and texts in two flat arrays.
struct tag_VARIABLE_LAYOUT {
  const CXStringT* Name = nullptr;
  bool IsText = false;
  int Offset = 0;
  int Size = 1;
  int InputNumber = -1;  // >= 0: an INPUT parameter
};

class RECKONER_EXPORT CFormulaProgram {
 public:
  // Numeric and text elements of all variables together may not exceed this.
  static constexpr int kMaxVariableElements = 100000;

  // Decodes and checks `machine`; throws CMachineException when it cannot run safely.
  static std::shared_ptr<const CFormulaProgram> Decode(const MACHINE_TYPE& machine);

  CFormulaProgram(const CFormulaProgram&) = delete;
  CFormulaProgram& operator=(const CFormulaProgram&) = delete;

  const MACHINE_TYPE& Machine() const { return m_machine; }
  // The decoded instructions; one more end instruction follows the last of them.
  const tag_DECODED_INSTRUCTION* Code() const { return m_code.data(); }
  int CodeSize() const { return static_cast<int>(m_codeSize); }
  const std::vector<tag_VARIABLE_LAYOUT>& Variables() const { return m_variables; }

  // Initial values of the numeric elements; elements [0, WrittenNumbers()) belong to
  // variables some instruction stores into and go back to their initial values at every
  // bar, the rest change only between runs (INPUT parameters).
  const std::vector<double>& NumberInit() const { return m_numberInit; }
  int WrittenNumbers() const { return m_writtenNumbers; }
  const std::vector<CXStringT>& TextInit() const { return m_textInit; }
  int WrittenTexts() const { return m_writtenTexts; }

  int BackWriteSites() const { return m_backWriteSites; }
  // A last-bar run would not give what a full run gives (built-ins that compute or change
  // other bars than the current one): such formulas take a full run instead.
  bool NeedsFullRunForLastBar() const { return m_needsFullRun; }
  bool UsesTrade() const { return m_usesTrade; }
  // The reference sites whose records are price levels carried from bar to bar: a last-bar
  // run starts them from their state before the last bar, and clearing a bar leaves them.
  const std::vector<int>& LevelSites() const { return m_levelSites; }
  // The plan of a full run by blocks (BlockRun.cpp), or null when the program has none.
  const blockrun::Plan* Blocks() const { return m_blocks.get(); }

 private:
  CFormulaProgram() = default;
  void DecodeVariables();
  void DecodeCode();
  void CheckStack() const;

  MACHINE_TYPE m_machine;
  std::vector<tag_DECODED_INSTRUCTION> m_code;
  size_t m_codeSize = 0;
  std::vector<tag_VARIABLE_LAYOUT> m_variables;
  std::vector<int> m_slotToVariable;
  std::vector<double> m_numberInit;
  std::vector<CXStringT> m_textInit;
  int m_writtenNumbers = 0;
  int m_writtenTexts = 0;
  int m_backWriteSites = 0;
  bool m_needsFullRun = false;
  bool m_usesTrade = false;
  std::vector<int> m_levelSites;
  std::shared_ptr<const blockrun::Plan> m_blocks;
};

// ---- What the decoder knows of each built-in (BuiltinTable.cpp).

enum BUILTIN_FLAGS : uint16_t {
  BUILTIN_VALUE = 1 << 0,      // leaves a value (else a statement without one)
  BUILTIN_COUNTED = 1 << 1,    // takes the argument count of the instruction (MAX, MIN)
  BUILTIN_REFERENCE = 1 << 2,  // keeps per-bar records at its reference site
  BUILTIN_DRAWLINE = 1 << 3,   // keeps an open-line state at its draw-line site
  BUILTIN_LINE = 1 << 4,       // draws into its output line
  BUILTIN_POOL = 1 << 5,       // names a statistic of the string pool (not evaluated)
  BUILTIN_BACKWRITE = 1 << 6,  // changes its own value at earlier bars (BACKSET, DRAWLINEVAL)
  BUILTIN_WHOLE = 1 << 7,      // computes from or changes other bars: no last-bar run
  BUILTIN_TRADE = 1 << 8,      // BUY, SELL
  BUILTIN_BARFIELD = 1 << 9,   // a field of the current bar
  BUILTIN_LEVELS = 1 << 10,    // keeps price levels, not bars, in its records (COST, WINNER)
};

struct tag_BUILTIN_INFO {
  int Opcode = 0;
  int Arguments = 0;
  uint16_t Flags = 0;
  BuiltinHandler Handler = nullptr;
  int BarFieldOffset = -1;  // BUILTIN_BARFIELD
};

// The built-in of an opcode, or null for an opcode that names none.
const tag_BUILTIN_INFO* FindBuiltin(int opcode);
// Every built-in the machine knows, for the tests that hold it against the registry.
const std::vector<tag_BUILTIN_INFO>& AllBuiltins();
