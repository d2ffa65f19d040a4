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

// The loop keeps the stack depth and the run's arrays in locals and writes the depth back
// only where other code reads it (built-ins, formula calls, output and errors): through the
// run they would be reloaded after every store. Dispatch is threaded (one indirect jump at
// the end of each operation), and the end instruction after the last one stops the loop.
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
  const tag_DECODED_INSTRUCTION* in = &code[pc];

// The next instruction; an end instruction there returns its index.
#define VT_NEXT()             \
  do {                        \
    in = &code[++pc];         \
    goto* kDispatch[in->Op];  \
  } while (0)
// A jump to `target`: a backward one spends the bar's loop budget.
#define VT_JUMP(target)                                                    \
  do {                                                                     \
    const int to = (target);                                               \
    if (to <= pc && --run.LoopBudget < 0) ThrowLoopBound();                \
    pc = to - 1;                                                           \
    VT_NEXT();                                                             \
  } while (0)
// Room for one more cell.
#define VT_ROOM() \
  if (depth >= kMachineStackCells) machine::ThrowStackFull()
// The left operand's cell takes the value and the right one is popped.
#define VT_BINARY(value, valid)                 \
  do {                                          \
    tag_MACHINE_CELL& left = cells[depth - 2];  \
    const double v = (value);                   \
    left.Valid = (valid) && Finite(v);          \
    left.Number = v;                            \
    --depth;                                    \
  } while (0)

  // The instruction the loop starts on runs even when it is an end instruction.
  goto* (in->Op == OP_END ? &&op_nop : kDispatch[in->Op]);

op_nop:
  VT_NEXT();
op_end:
  run.Depth = depth;
  return pc;
op_loadnum: {
  VT_ROOM();
  tag_MACHINE_CELL& cell = cells[depth++];
  cell.Name = nullptr;
  cell.Number = numbers[in->A];
  cell.Valid = numberValid[in->A] != 0;
  VT_NEXT();
}
op_loadstr: {
  VT_ROOM();
  run.Texts[depth] = run.TextVariables[in->A];
  tag_MACHINE_CELL& cell = cells[depth++];
  cell.Name = nullptr;
  cell.Valid = run.TextValid[in->A] != 0;
  VT_NEXT();
}
op_loadelem: {
  tag_MACHINE_CELL& top = cells[depth - 1];
  if (top.Valid) {  // an invalid index gives an invalid element
    const int index = ToInt(top.Number);
    if (index < 0 || index >= in->B) ThrowArrayBound(*in, index);
    const int at = in->A + index;
    if (in->Op == OP_LOADNUMELEM) {
      top.Number = numbers[at];
      top.Valid = numberValid[at] != 0;
    } else {
      run.Texts[depth - 1] = run.TextVariables[at];
      top.Valid = run.TextValid[at] != 0;
    }
  }
  VT_NEXT();
}
op_storenum: {
  const tag_MACHINE_CELL& top = cells[--depth];
  numbers[in->A] = top.Number;
  numberValid[in->A] = top.Valid;
  VT_NEXT();
}
op_storenumout: {
  tag_MACHINE_CELL& top = cells[depth - 1];
  numbers[in->A] = top.Number;
  numberValid[in->A] = top.Valid;
  top.Name = in->Text;
  VT_NEXT();
}
op_storestr:
  --depth;
  run.TextVariables[in->A] = run.Texts[depth];
  run.TextValid[in->A] = cells[depth].Valid;
  VT_NEXT();
op_storeelem: {
  const tag_MACHINE_CELL& index = cells[depth - 2];
  const tag_MACHINE_CELL& value = cells[depth - 1];
  if (index.Valid) {
    const int i = ToInt(index.Number);
    if (i < 0 || i >= in->B) ThrowArrayBound(*in, i);
    const int at = in->A + i;
    if (in->Op == OP_STORENUMELEM) {
      numbers[at] = value.Valid ? std::trunc(value.Number) : numbers[at];
      numberValid[at] = value.Valid;
    } else {
      if (value.Valid) run.TextVariables[at] = run.Texts[depth - 1];
      run.TextValid[at] = value.Valid;
    }
  }
  depth -= 2;
  VT_NEXT();
}
op_pushnum: {
  VT_ROOM();
  tag_MACHINE_CELL& cell = cells[depth++];
  cell.Name = nullptr;
  cell.Number = in->Number;
  cell.Valid = Finite(in->Number);
  VT_NEXT();
}
op_pushstr: {
  VT_ROOM();
  run.Texts[depth] = *in->Text;
  tag_MACHINE_CELL& cell = cells[depth++];
  cell.Name = nullptr;
  cell.Valid = true;
  VT_NEXT();
}
op_jumpfalse: {
  const tag_MACHINE_CELL& top = cells[--depth];
  if (!top.Valid || !IsTrue(top.Number)) VT_JUMP(in->A);
  VT_NEXT();
}
op_ifexprjump: {
  const tag_MACHINE_CELL& top = cells[depth - 1];
  if (!top.Valid) VT_JUMP(in->B);
  --depth;
  if (!IsTrue(top.Number)) VT_JUMP(in->A);
  VT_NEXT();
}
op_jump:
  VT_JUMP(in->A);
op_callformula:
  run.Depth = depth;
  CallFormulaBuiltin(run, *in);
  depth = run.Depth;
  VT_NEXT();
op_outputline: {
  const tag_MACHINE_CELL& top = cells[--depth];
  if (top.Valid) {
    run.Depth = depth;
    run.Result->MakeOutputRunner(in->A, run.Bar, in->Code->Style, top.Number, top.Name);
  }
  VT_NEXT();
}
op_add:
  VT_BINARY(cells[depth - 2].Number + cells[depth - 1].Number, cells[depth - 2].Valid && cells[depth - 1].Valid);
  VT_NEXT();
op_sub:
  VT_BINARY(cells[depth - 2].Number - cells[depth - 1].Number, cells[depth - 2].Valid && cells[depth - 1].Valid);
  VT_NEXT();
op_mul:
  VT_BINARY(cells[depth - 2].Number * cells[depth - 1].Number, cells[depth - 2].Valid && cells[depth - 1].Valid);
  VT_NEXT();
op_div: {
  const double a = cells[depth - 2].Number, b = cells[depth - 1].Number;
  // A divisor within 1e-6 of zero gives 0, not an invalid value.
  VT_BINARY(std::fabs(b) < 1e-6 ? 0.0 : a / b, cells[depth - 2].Valid && cells[depth - 1].Valid);
  VT_NEXT();
}
op_mod:  // x % 0 is NaN: invalid
  VT_BINARY(std::fmod(cells[depth - 2].Number, cells[depth - 1].Number),
            cells[depth - 2].Valid && cells[depth - 1].Valid);
  VT_NEXT();
op_concat: {
  tag_MACHINE_CELL& a = cells[depth - 2];
  if (a.Valid && cells[depth - 1].Valid) {
    run.Texts[depth - 2] += run.Texts[depth - 1];
  } else {
    a.Valid = false;
  }
  --depth;
  VT_NEXT();
}
op_compare: {
  const double a = cells[depth - 2].Number, b = cells[depth - 1].Number;
  bool answer;
  switch (in->Op) {
    case OP_GT: answer = a > b; break;
    case OP_GE: answer = a >= b; break;
    case OP_LT: answer = a < b; break;
    case OP_LE: answer = a <= b; break;
    case OP_EQ: answer = std::fabs(a - b) < 1e-6; break;
    default: answer = std::fabs(a - b) >= 1e-6; break;
  }
  VT_BINARY(answer ? 1.0 : 0.0, cells[depth - 2].Valid && cells[depth - 1].Valid);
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
  VT_BINARY(answer ? 1.0 : 0.0, cells[depth - 2].Valid && cells[depth - 1].Valid);
  VT_NEXT();
}
op_and: {
  const tag_MACHINE_CELL& a = cells[depth - 2];
  const tag_MACHINE_CELL& b = cells[depth - 1];
  // Integer parts: 0.5 AND 1 is false.
  VT_BINARY(std::trunc(a.Number) > 0 && std::trunc(b.Number) > 0 ? 1.0 : 0.0, a.Valid && b.Valid);
  VT_NEXT();
}
op_or: {
  const tag_MACHINE_CELL& a = cells[depth - 2];
  const tag_MACHINE_CELL& b = cells[depth - 1];
  if (!a.Valid && !b.Valid) {
    VT_BINARY(0.0, false);
  } else {
    VT_BINARY((b.Valid && b.Number > 0) || (a.Valid && a.Number > 0) ? 1.0 : 0.0, true);
  }
  VT_NEXT();
}
op_not: {
  tag_MACHINE_CELL& top = cells[depth - 1];
  if (top.Valid) top.Number = IsTrue(top.Number) ? 0.0 : 1.0;
  VT_NEXT();
}
op_restyle:
  run.Depth = depth;
  Restyle(run, *in);
  VT_NEXT();
op_barfield: {
  VT_ROOM();
  float field;
  std::memcpy(&field, bar + in->A, sizeof(field));
  tag_MACHINE_CELL& cell = cells[depth++];
  cell.Name = nullptr;
  cell.Number = field;
  cell.Valid = Finite(field);
  VT_NEXT();
}
op_builtin:
  run.Depth = depth;
  in->Handler(run, *in);
  depth = run.Depth;
  VT_NEXT();

#undef VT_NEXT
#undef VT_JUMP
#undef VT_ROOM
#undef VT_BINARY
}
