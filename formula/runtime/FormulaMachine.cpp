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

inline tag_MACHINE_CELL& Push(tag_MACHINE_RUN& run) {
  if (run.Depth >= kMachineStackCells) machine::ThrowStackFull();
  tag_MACHINE_CELL& cell = run.Cells[run.Depth++];
  cell.Name = nullptr;
  return cell;
}

// Sets the number of the left operand cell and pops the right one.
inline void Binary(tag_MACHINE_RUN& run, double value, bool valid) {
  tag_MACHINE_CELL& left = run.Cells[run.Depth - 2];
  left.Number = value;
  left.Valid = valid && Finite(value);
  --run.Depth;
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

int ExecuteMachine(tag_MACHINE_RUN& run, int pc) {
  const tag_DECODED_INSTRUCTION* code = run.Program->Code().data();
  const int n = static_cast<int>(run.Program->Code().size());
  tag_MACHINE_CELL* const cells = run.Cells;
  for (;;) {
    const tag_DECODED_INSTRUCTION& in = code[pc];
    switch (in.Op) {
      case OP_NOP:
      case OP_END: break;
      case OP_LOADNUM: {
        tag_MACHINE_CELL& cell = Push(run);
        cell.Number = run.Numbers[in.A];
        cell.Valid = run.NumberValid[in.A] != 0;
        break;
      }
      case OP_LOADSTR: {
        const int at = run.Depth;
        tag_MACHINE_CELL& cell = Push(run);
        run.Texts[at] = run.TextVariables[in.A];
        cell.Valid = run.TextValid[in.A] != 0;
        break;
      }
      case OP_LOADNUMELEM:
      case OP_LOADSTRELEM: {
        tag_MACHINE_CELL& top = cells[run.Depth - 1];
        if (!top.Valid) break;  // an invalid index gives an invalid element
        const int index = ToInt(top.Number);
        if (index < 0 || index >= in.B) ThrowArrayBound(in, index);
        const int at = in.A + index;
        if (in.Op == OP_LOADNUMELEM) {
          top.Number = run.Numbers[at];
          top.Valid = run.NumberValid[at] != 0;
        } else {
          run.Texts[run.Depth - 1] = run.TextVariables[at];
          top.Valid = run.TextValid[at] != 0;
        }
        break;
      }
      case OP_STORENUM: {
        const tag_MACHINE_CELL& top = cells[run.Depth - 1];
        run.Numbers[in.A] = top.Number;
        run.NumberValid[in.A] = top.Valid;
        --run.Depth;
        break;
      }
      case OP_STORENUMOUT: {
        tag_MACHINE_CELL& top = cells[run.Depth - 1];
        run.Numbers[in.A] = top.Number;
        run.NumberValid[in.A] = top.Valid;
        top.Name = in.Text;
        break;
      }
      case OP_STORESTR: {
        run.TextVariables[in.A] = run.Texts[run.Depth - 1];
        run.TextValid[in.A] = cells[run.Depth - 1].Valid;
        --run.Depth;
        break;
      }
      case OP_STORENUMELEM:
      case OP_STORESTRELEM: {
        const tag_MACHINE_CELL& index = cells[run.Depth - 2];
        const tag_MACHINE_CELL& value = cells[run.Depth - 1];
        if (index.Valid) {
          const int i = ToInt(index.Number);
          if (i < 0 || i >= in.B) ThrowArrayBound(in, i);
          const int at = in.A + i;
          if (in.Op == OP_STORENUMELEM) {
            run.Numbers[at] = value.Valid ? std::trunc(value.Number) : run.Numbers[at];
            run.NumberValid[at] = value.Valid;
          } else {
            if (value.Valid) run.TextVariables[at] = run.Texts[run.Depth - 1];
            run.TextValid[at] = value.Valid;
          }
        }
        run.Depth -= 2;
        break;
      }
      case OP_PUSHNUM: {
        tag_MACHINE_CELL& cell = Push(run);
        cell.Number = in.Number;
        cell.Valid = Finite(in.Number);
        break;
      }
      case OP_PUSHSTR: {
        const int at = run.Depth;
        tag_MACHINE_CELL& cell = Push(run);
        run.Texts[at] = *in.Text;
        cell.Valid = true;
        break;
      }
      case OP_JUMPFALSE: {
        const tag_MACHINE_CELL& top = cells[--run.Depth];
        if (!top.Valid || !IsTrue(top.Number)) {
          if (in.A <= pc && --run.LoopBudget < 0) ThrowLoopBound();
          pc = in.A - 1;
        }
        break;
      }
      case OP_IFEXPRJUMP: {
        const tag_MACHINE_CELL& top = cells[run.Depth - 1];
        if (top.Valid) {
          --run.Depth;
          if (!IsTrue(top.Number)) {
            if (in.A <= pc && --run.LoopBudget < 0) ThrowLoopBound();
            pc = in.A - 1;
          }
        } else {
          if (in.B <= pc && --run.LoopBudget < 0) ThrowLoopBound();
          pc = in.B - 1;
        }
        break;
      }
      case OP_JUMP:
        if (in.A <= pc && --run.LoopBudget < 0) ThrowLoopBound();
        pc = in.A - 1;
        break;
      case OP_CALLFORMULA: CallFormulaBuiltin(run, in); break;
      case OP_OUTPUTLINE: {
        const tag_MACHINE_CELL& top = cells[run.Depth - 1];
        if (top.Valid) run.Result->MakeOutputRunner(in.A, run.Bar, in.Code->Style, top.Number, top.Name);
        --run.Depth;
        break;
      }
      case OP_ADD: {
        const tag_MACHINE_CELL& a = cells[run.Depth - 2];
        const tag_MACHINE_CELL& b = cells[run.Depth - 1];
        Binary(run, a.Number + b.Number, a.Valid && b.Valid);
        break;
      }
      case OP_SUB: {
        const tag_MACHINE_CELL& a = cells[run.Depth - 2];
        const tag_MACHINE_CELL& b = cells[run.Depth - 1];
        Binary(run, a.Number - b.Number, a.Valid && b.Valid);
        break;
      }
      case OP_MUL: {
        const tag_MACHINE_CELL& a = cells[run.Depth - 2];
        const tag_MACHINE_CELL& b = cells[run.Depth - 1];
        Binary(run, a.Number * b.Number, a.Valid && b.Valid);
        break;
      }
      case OP_DIV: {
        const tag_MACHINE_CELL& a = cells[run.Depth - 2];
        const tag_MACHINE_CELL& b = cells[run.Depth - 1];
        // A divisor within 1e-6 of zero gives 0, not an invalid value.
        Binary(run, std::fabs(b.Number) < 1e-6 ? 0.0 : a.Number / b.Number, a.Valid && b.Valid);
        break;
      }
      case OP_MOD: {
        const tag_MACHINE_CELL& a = cells[run.Depth - 2];
        const tag_MACHINE_CELL& b = cells[run.Depth - 1];
        Binary(run, std::fmod(a.Number, b.Number), a.Valid && b.Valid);  // x % 0 is NaN: invalid
        break;
      }
      case OP_CONCAT: {
        tag_MACHINE_CELL& a = cells[run.Depth - 2];
        const tag_MACHINE_CELL& b = cells[run.Depth - 1];
        if (a.Valid && b.Valid) {
          run.Texts[run.Depth - 2] += run.Texts[run.Depth - 1];
        } else {
          a.Valid = false;
        }
        --run.Depth;
        break;
      }
      case OP_GT:
      case OP_GE:
      case OP_LT:
      case OP_LE:
      case OP_EQ:
      case OP_NE: {
        const tag_MACHINE_CELL& a = cells[run.Depth - 2];
        const tag_MACHINE_CELL& b = cells[run.Depth - 1];
        bool answer;
        switch (in.Op) {
          case OP_GT: answer = a.Number > b.Number; break;
          case OP_GE: answer = a.Number >= b.Number; break;
          case OP_LT: answer = a.Number < b.Number; break;
          case OP_LE: answer = a.Number <= b.Number; break;
          case OP_EQ: answer = std::fabs(a.Number - b.Number) < 1e-6; break;
          default: answer = std::fabs(a.Number - b.Number) >= 1e-6; break;
        }
        Binary(run, answer ? 1.0 : 0.0, a.Valid && b.Valid);
        break;
      }
      case OP_GTSTR:
      case OP_GESTR:
      case OP_LTSTR:
      case OP_LESTR:
      case OP_EQSTR:
      case OP_NESTR: {
        const tag_MACHINE_CELL& a = cells[run.Depth - 2];
        const tag_MACHINE_CELL& b = cells[run.Depth - 1];
        const int order = CompareTexts(run.Texts[run.Depth - 2], run.Texts[run.Depth - 1]);
        bool answer;
        switch (in.Op) {
          case OP_GTSTR: answer = order > 0; break;
          case OP_GESTR: answer = order >= 0; break;
          case OP_LTSTR: answer = order < 0; break;
          case OP_LESTR: answer = order <= 0; break;
          case OP_EQSTR: answer = order == 0; break;
          default: answer = order != 0; break;
        }
        Binary(run, answer ? 1.0 : 0.0, a.Valid && b.Valid);
        break;
      }
      case OP_AND: {
        const tag_MACHINE_CELL& a = cells[run.Depth - 2];
        const tag_MACHINE_CELL& b = cells[run.Depth - 1];
        // Integer parts: 0.5 AND 1 is false.
        Binary(run, std::trunc(a.Number) > 0 && std::trunc(b.Number) > 0 ? 1.0 : 0.0, a.Valid && b.Valid);
        break;
      }
      case OP_OR: {
        const tag_MACHINE_CELL& a = cells[run.Depth - 2];
        const tag_MACHINE_CELL& b = cells[run.Depth - 1];
        if (!a.Valid && !b.Valid) {
          Binary(run, 0.0, false);
        } else {
          Binary(run, (b.Valid && b.Number > 0) || (a.Valid && a.Number > 0) ? 1.0 : 0.0, true);
        }
        break;
      }
      case OP_NOT: {
        tag_MACHINE_CELL& top = cells[run.Depth - 1];
        if (top.Valid) top.Number = IsTrue(top.Number) ? 0.0 : 1.0;
        break;
      }
      case OP_RESTYLE: Restyle(run, in); break;
      case OP_BARFIELD: {
        float field;
        std::memcpy(&field, reinterpret_cast<const unsigned char*>(&run.Bars[run.Bar]) + in.A, sizeof(field));
        tag_MACHINE_CELL& cell = Push(run);
        cell.Number = field;
        cell.Valid = Finite(field);
        break;
      }
      case OP_BUILTIN: in.Handler(run, in); break;
      default: break;
    }
    ++pc;
    if (pc >= n || code[pc].Op == OP_END) return pc;
  }
}
