// The state of one formula run as the machine's loop and the built-ins see it: the
// evaluation stack, this bar's variables, the series, the bar and the result. Internal to
// the runtime: the built-ins of SeriesBuiltins.cpp, PatternBuiltins.cpp and
// InlineBuiltins.cpp are handlers over it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "formula/runtime/FormulaProgram.h"
#include "formula/runtime/FormulaResult.h"
#include "formula/runtime/MachineException.h"
#include "formula/runtime/ReferenceVarContainer.h"
#include "store/kline/KLineRecord.h"

class FormulaRunner;

// One value on the stack. Numbers and texts sit in two parallel arrays; the compiler fixed
// which one a cell uses.
struct tag_MACHINE_CELL {
  double Number = 0.0;
  const CXStringT* Name = nullptr;  // set by STORENUMOUT: the output line's name
  bool Valid = true;
};

// The values a built-in that changes its own earlier values (BACKSET, DRAWLINEVAL) has at
// every bar. A run repeats until every such call returned at each bar the value it ended
// with there, so value lines drawn from them show the changed values.
struct tag_BACKWRITE_SITE {
  std::vector<double> Final;
  std::vector<uint8_t> FinalValid;
  std::vector<double> Returned;
  std::vector<uint8_t> ReturnedValid;
  std::vector<double> Previous;  // the last pass's final values, returned in this pass
  std::vector<uint8_t> PreviousValid;
};

struct tag_MACHINE_RUN {
  tag_MACHINE_CELL Cells[kMachineStackCells];
  CXStringT Texts[kMachineStackCells];
  int Depth = 0;

  // This bar's variables.
  double* Numbers = nullptr;
  uint8_t* NumberValid = nullptr;
  CXStringT* TextVariables = nullptr;
  uint8_t* TextValid = nullptr;

  const CFormulaProgram* Program = nullptr;
  tag_KLINE_STRUCT* Series = nullptr;
  tag_KLINE_STRUCT::KLBaseType* Bars = nullptr;
  int BarCount = 0;
  KLINE_TYPE Type = KLINE_TYPE_DAY;
  int Mode = 0;  // 0 full run, 1 last-bar run, 2 run of a called formula
  int Bar = 0;
  int EndBar = 0;
  CFormulaResult* Result = nullptr;
  CReferenceVarContainer* References = nullptr;
  tag_BACKWRITE_SITE* BackWrites = nullptr;
  int Pass = 1;
  int64_t LoopBudget = 0;  // backward jumps left at this bar
  FormulaRunner* Runner = nullptr;
  double CostDecay = 1;  // the chip decay of COST and WINNER, fixed for the run
};

namespace machine {

// The stack's room is checked where a cell is added; the decoder proved the rest.
[[noreturn]] void ThrowStackFull();

inline bool Finite(double value) { return std::isfinite(value); }

// Truncation toward zero into an int; values beyond its range stop at its ends.
inline int ToInt(double value) {
  if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
  if (!(value < 2147483647.0)) return INT32_MAX;
  return static_cast<int>(value);
}
inline int64_t ToInt64(double value) {
  if (!(value > -9.2e18)) return value != value ? 0 : INT64_MIN;
  if (!(value < 9.2e18)) return INT64_MAX;
  return static_cast<int64_t>(value);
}
// A valid number counts as true from 1e-6 up.
inline bool IsTrue(double value) { return value >= 1e-6; }

// The cell of the first argument (a built-in with arguments leaves its value there).
inline tag_MACHINE_CELL* Arguments(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& instruction) {
  return &run.Cells[run.Depth - instruction.ArgumentCount];
}
inline CXStringT* ArgumentTexts(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& instruction) {
  return &run.Texts[run.Depth - instruction.ArgumentCount];
}

// The value of a built-in: in the first argument's cell, the other arguments popped; a
// built-in without arguments adds a cell. NaN and infinities are not values.
inline tag_MACHINE_CELL& Result(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& instruction, double value,
                                bool valid) {
  int at = run.Depth - instruction.ArgumentCount;
  if (instruction.ArgumentCount == 0) {
    if (run.Depth >= kMachineStackCells) ThrowStackFull();
    at = run.Depth;
  }
  tag_MACHINE_CELL& cell = run.Cells[at];
  cell.Number = value;
  cell.Valid = valid && Finite(value);
  cell.Name = nullptr;
  run.Depth = at + 1;
  return cell;
}
// The same for a text value: the cell's text is `Texts[at]`, which the caller fills.
inline int TextResultCell(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& instruction, bool valid) {
  int at = run.Depth - instruction.ArgumentCount;
  if (instruction.ArgumentCount == 0) {
    if (run.Depth >= kMachineStackCells) ThrowStackFull();
    at = run.Depth;
  }
  tag_MACHINE_CELL& cell = run.Cells[at];
  cell.Valid = valid;
  cell.Name = nullptr;
  run.Depth = at + 1;
  return at;
}
// A statement without a value: every argument popped.
inline void PopArguments(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& instruction) {
  run.Depth -= instruction.ArgumentCount;
}

// The records of the instruction's reference site.
inline tag_REFERENCE_VAR_STRUCT* Records(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& instruction) {
  return run.References->Records(static_cast<size_t>(instruction.A)).data();
}

// The style word of a drawing call: colour, line style, thickness, shift, precision, no-title.
inline int Style(const tag_DECODED_INSTRUCTION& instruction, int word) { return instruction.Code->Style[word]; }

}  // namespace machine

// The machine's loop: runs the program from `pc` on the run's current bar and returns the
// index of the end instruction it stopped before (or the instruction count).
int ExecuteMachine(tag_MACHINE_RUN& run, int pc);
