// The formula machine's loop: one pass over the program for one bar, dispatching on the
// decoded operation. Values carry a valid flag; arithmetic, comparisons and outputs follow
// the rules of invalid values, and NaN and infinities are never valid values.
#include <cmath>
#include <cstring>

#include "formula/runtime/FormulaRunner.h"
#include "formula/runtime/MachineState.h"

using machine::Finite;
using machine::IsTrue;
using machine::ToInt;

namespace machine {

void ThrowStackFull() {
  throw CMachineException::Plain(u"运行时错误: 表达式的计算堆栈超出了%d层的上限,无法继续运行!", kMachineStackCells);
}

}  // namespace machine

namespace {

[[noreturn]] void ThrowArrayBound(const tag_DECODED_INSTRUCTION& instruction, int index) {
  const CXStringT& name = *instruction.Text;
  const int size = instruction.B;
  throw CMachineException::Plain(
      u"运行时错误: 数组%s[%d]的当前下标[%d]超出所定义的范围,数组%s[%d]的下标范围只能是[0 - %d]!", name, size, index,
      name, size, size - 1);
}

[[noreturn]] void ThrowLoopBound() {
  throw CMachineException::Plain(u"运行时错误: 循环执行的次数超过了%I64d次的上限,公式可能含有死循环,拒绝运行!",
                                 GetFormulaLoopLimit());
}

// Lexicographic by UTF-16 code unit, a proper prefix first.
inline int CompareTexts(const CXStringT& a, const CXStringT& b) { return a.compare(b); }

void Restyle(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& instruction) {
  CRunnerBase* runner = run.Result->GetPeriodResult(instruction.A, run.Bar);
  if (runner == nullptr) return;
  const int32_t* style = instruction.Code->Style;
  if (runner->IsOutputLine()) {
    run.Result->MakeOutputRunner(instruction.A, run.Bar, style, runner->GetValue(), nullptr);
  } else {
    runner->SetColor(static_cast<COLORREF>(style[STYLE_COLOR]));
    runner->SetLineWidth(style[STYLE_THICKNESS]);
  }
}

}  // namespace

// The loop keeps the stack depth, the run's arrays and the top cell's number and validity
// in locals. The top cell goes to memory (and the depth to the run) only where other code
// reads them: built-ins, formula calls and the loop's return. Through the run they would be
// stored and reloaded at every step (a byte store to the validity array may alias
// anything), and every value would take a trip through memory on its way to the next
// operation. A cell's name stays in memory. Dispatch is threaded (one indirect jump at the
// end of each operation), and the end instruction after the last one stops the loop.
int ExecuteMachine(tag_MACHINE_RUN& run, int pc) {
  static const void* const kDispatch[] = {
      &&op_nop,        &&op_loadnum,    &&op_loadstr,    &&op_loadelem,  &&op_loadelem,   &&op_storenum,
      &&op_storenumout, &&op_storestr,  &&op_storeelem,  &&op_storeelem, &&op_pushnum,    &&op_pushstr,
      &&op_jumpfalse,  &&op_ifexprjump, &&op_jump,       &&op_end,       &&op_callformula, &&op_outputline,
      &&op_add,        &&op_concat,     &&op_sub,        &&op_mul,       &&op_div,        &&op_mod,
      &&op_compare,    &&op_comparestr, &&op_compare,    &&op_comparestr, &&op_compare,   &&op_comparestr,
      &&op_compare,    &&op_comparestr, &&op_compare,    &&op_comparestr, &&op_compare,   &&op_comparestr,
      &&op_and,        &&op_or,         &&op_not,        &&op_restyle,   &&op_barfield,   &&op_builtin,
  };
  static_assert(sizeof(kDispatch) / sizeof(kDispatch[0]) == OP_BUILTIN + 1);

  const tag_DECODED_INSTRUCTION* const code = run.Program->Code();
  tag_MACHINE_CELL* const cells = run.Cells;
  double* const numbers = run.Numbers;
  uint8_t* const numberValid = run.NumberValid;
  const unsigned char* const bar = reinterpret_cast<const unsigned char*>(&run.Bars[run.Bar]);
  int depth = run.Depth;
  // The top cell (when depth > 0); cells[depth - 1] holds its name only.
  double tn = 0.0;
  bool tv = false;
  const tag_DECODED_INSTRUCTION* in = &code[pc];

// The next instruction; an end instruction there returns its index.
#define VT_NEXT()             \
  do {                        \
    ++in;                     \
    goto* kDispatch[in->Op];  \
  } while (0)
// A jump to `target`: a backward one spends the bar's loop budget.
#define VT_JUMP(target)                                                    \
  do {                                                                     \
    const int to = (target);                                               \
    if (to <= in - code && --run.LoopBudget < 0) ThrowLoopBound();         \
    in = &code[to];                                                        \
    goto* kDispatch[in->Op];                                               \
  } while (0)
// The top cell to memory, and back from there.
#define VT_SPILL()                    \
  if (depth > 0) {                    \
    cells[depth - 1].Number = tn;     \
    cells[depth - 1].Valid = tv;      \
  }
#define VT_RELOAD()                   \
  if (depth > 0) {                    \
    tn = cells[depth - 1].Number;     \
    tv = cells[depth - 1].Valid;      \
  }
// A new top cell, its number `value` and validity `valid`.
#define VT_PUSH(value, valid)                                      \
  do {                                                             \
    if (depth >= kMachineStackCells) machine::ThrowStackFull();   \
    VT_SPILL();                                                    \
    const double pushed = (value);                                 \
    const bool pushedValid = (valid);                              \
    cells[depth++].Name = nullptr;                                 \
    tn = pushed;                                                   \
    tv = pushedValid;                                              \
  } while (0)
// The cell below the top takes the value and becomes the top.
#define VT_BINARY(value, valid)                  \
  do {                                           \
    const double v = (value);                    \
    tv = (valid) && Finite(v);                   \
    tn = v;                                      \
    --depth;                                     \
  } while (0)
#define VT_LEFT (cells[depth - 2].Number)
#define VT_BOTH (cells[depth - 2].Valid && tv)

  VT_RELOAD();
  // The instruction the loop starts on runs even when it is an end instruction.
  goto* (in->Op == OP_END ? &&op_nop : kDispatch[in->Op]);

op_nop:
  VT_NEXT();
op_end:
  VT_SPILL();
  run.Depth = depth;
  return static_cast<int>(in - code);
op_loadnum:
  VT_PUSH(numbers[in->A], numberValid[in->A] != 0);
  VT_NEXT();
op_loadstr:
  if (depth >= kMachineStackCells) machine::ThrowStackFull();
  run.Texts[depth] = run.TextVariables[in->A];
  VT_PUSH(cells[depth].Number, run.TextValid[in->A] != 0);
  VT_NEXT();
op_loadelem:
  if (tv) {  // an invalid index gives an invalid element
    const int index = ToInt(tn);
    if (index < 0 || index >= in->B) ThrowArrayBound(*in, index);
    const int at = in->A + index;
    if (in->Op == OP_LOADNUMELEM) {
      tn = numbers[at];
      tv = numberValid[at] != 0;
    } else {
      run.Texts[depth - 1] = run.TextVariables[at];
      tv = run.TextValid[at] != 0;
    }
  }
  VT_NEXT();
op_storenum:
  numbers[in->A] = tn;
  numberValid[in->A] = tv;
  --depth;
  VT_RELOAD();
  VT_NEXT();
op_storenumout:
  numbers[in->A] = tn;
  numberValid[in->A] = tv;
  cells[depth - 1].Name = in->Text;
  VT_NEXT();
op_storestr:
  run.TextVariables[in->A] = run.Texts[depth - 1];
  run.TextValid[in->A] = tv;
  --depth;
  VT_RELOAD();
  VT_NEXT();
op_storeelem: {
  const tag_MACHINE_CELL& index = cells[depth - 2];
  if (index.Valid) {
    const int i = ToInt(index.Number);
    if (i < 0 || i >= in->B) ThrowArrayBound(*in, i);
    const int at = in->A + i;
    if (in->Op == OP_STORENUMELEM) {
      numbers[at] = tv ? std::trunc(tn) : numbers[at];
      numberValid[at] = tv;
    } else {
      if (tv) run.TextVariables[at] = run.Texts[depth - 1];
      run.TextValid[at] = tv;
    }
  }
  depth -= 2;
  VT_RELOAD();
  VT_NEXT();
}
op_pushnum:
  VT_PUSH(in->Number, Finite(in->Number));
  VT_NEXT();
op_pushstr:
  if (depth >= kMachineStackCells) machine::ThrowStackFull();
  run.Texts[depth] = *in->Text;
  VT_PUSH(cells[depth].Number, true);
  VT_NEXT();
op_jumpfalse: {
  const double n = tn;
  const bool valid = tv;
  --depth;
  VT_RELOAD();
  if (!valid || !IsTrue(n)) VT_JUMP(in->A);
  VT_NEXT();
}
op_ifexprjump: {
  if (!tv) VT_JUMP(in->B);
  const double n = tn;
  --depth;
  VT_RELOAD();
  if (!IsTrue(n)) VT_JUMP(in->A);
  VT_NEXT();
}
op_jump:
  VT_JUMP(in->A);
op_callformula:
  VT_SPILL();
  run.Depth = depth;
  CallFormulaBuiltin(run, *in);
  depth = run.Depth;
  VT_RELOAD();
  VT_NEXT();
op_outputline: {
  const double value = tn;
  const bool valid = tv;
  const CXStringT* const name = cells[depth - 1].Name;
  --depth;
  VT_RELOAD();
  if (valid) run.Result->MakeOutputRunner(in->A, run.Bar, in->Code->Style, value, name);
  VT_NEXT();
}
op_add:
  VT_BINARY(VT_LEFT + tn, VT_BOTH);
  VT_NEXT();
op_sub:
  VT_BINARY(VT_LEFT - tn, VT_BOTH);
  VT_NEXT();
op_mul:
  VT_BINARY(VT_LEFT * tn, VT_BOTH);
  VT_NEXT();
op_div:
  // A divisor within 1e-6 of zero gives 0, not an invalid value.
  VT_BINARY(std::fabs(tn) < 1e-6 ? 0.0 : VT_LEFT / tn, VT_BOTH);
  VT_NEXT();
op_mod:  // x % 0 is NaN: invalid
  VT_BINARY(std::fmod(VT_LEFT, tn), VT_BOTH);
  VT_NEXT();
op_concat: {
  const bool valid = VT_BOTH;
  if (valid) run.Texts[depth - 2] += run.Texts[depth - 1];
  --depth;
  tn = cells[depth - 1].Number;
  tv = valid;
  VT_NEXT();
}
op_compare: {
  const double a = VT_LEFT;
  bool answer;
  switch (in->Op) {
    case OP_GT: answer = a > tn; break;
    case OP_GE: answer = a >= tn; break;
    case OP_LT: answer = a < tn; break;
    case OP_LE: answer = a <= tn; break;
    case OP_EQ: answer = std::fabs(a - tn) < 1e-6; break;
    default: answer = std::fabs(a - tn) >= 1e-6; break;
  }
  VT_BINARY(answer ? 1.0 : 0.0, VT_BOTH);
  VT_NEXT();
}
op_comparestr: {
  const int order = CompareTexts(run.Texts[depth - 2], run.Texts[depth - 1]);
  bool answer;
  switch (in->Op) {
    case OP_GTSTR: answer = order > 0; break;
    case OP_GESTR: answer = order >= 0; break;
    case OP_LTSTR: answer = order < 0; break;
    case OP_LESTR: answer = order <= 0; break;
    case OP_EQSTR: answer = order == 0; break;
    default: answer = order != 0; break;
  }
  VT_BINARY(answer ? 1.0 : 0.0, VT_BOTH);
  VT_NEXT();
}
op_and:
  // Integer parts: 0.5 AND 1 is false.
  VT_BINARY(std::trunc(VT_LEFT) > 0 && std::trunc(tn) > 0 ? 1.0 : 0.0, VT_BOTH);
  VT_NEXT();
op_or: {
  const bool av = cells[depth - 2].Valid;
  if (!av && !tv) {
    VT_BINARY(0.0, false);
  } else {
    VT_BINARY((tv && tn > 0) || (av && VT_LEFT > 0) ? 1.0 : 0.0, true);
  }
  VT_NEXT();
}
op_not:
  if (tv) tn = IsTrue(tn) ? 0.0 : 1.0;
  VT_NEXT();
op_restyle:
  Restyle(run, *in);
  VT_NEXT();
op_barfield: {
  float field;
  std::memcpy(&field, bar + in->A, sizeof(field));
  VT_PUSH(field, Finite(field));
  VT_NEXT();
}
op_builtin:
  VT_SPILL();
  run.Depth = depth;
  in->Handler(run, *in);
  depth = run.Depth;
  VT_RELOAD();
  VT_NEXT();

#undef VT_NEXT
#undef VT_JUMP
#undef VT_SPILL
#undef VT_RELOAD
#undef VT_PUSH
#undef VT_BINARY
#undef VT_LEFT
#undef VT_BOTH
}
