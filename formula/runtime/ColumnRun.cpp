// Column runs: a full run of a straight-line program (no jumps, texts, arrays, formula
// calls, drawing or trading) done one instruction at a time over all bars, instead of the
// whole program once per bar. The machine's loop spends most of such a run dispatching and
// moving cells; here each operation is a plain loop over a column of values and a column
// of validity flags.
//
// The results are those of the loop bar by bar: each operation applies the loop's own
// rules to each bar, built-ins run their handlers bar after bar (so their records are the
// same), variables start every bar from their initial values (in a straight line, a load
// before the variable's first store reads that value), and output lines are written bar by
// bar in the same order for each line. Programs where order between lines could show (two
// instructions writing one line) stay with the loop.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "formula/runtime/BuiltinHandlers.h"
#include "formula/runtime/ColumnRun.h"
#include "formula/runtime/FormulaRunner.h"
#include "formula/runtime/MachineState.h"

namespace {

std::atomic<bool> g_columnRuns{true};

bool IsBinary(uint8_t op) {
  switch (op) {
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_GT:
    case OP_GE:
    case OP_LT:
    case OP_LE:
    case OP_EQ:
    case OP_NE:
    case OP_AND:
    case OP_OR:
      return true;
    default:
      return false;
  }
}

// The deepest stack the program reaches and how many variables it stores, or false when
// the program cannot run by columns.
bool Plan(const CFormulaProgram& program, int& deepest, int& stored) {
  const tag_DECODED_INSTRUCTION* code = program.Code();
  std::vector<int> lines;
  std::vector<int> variables;
  int depth = 0;
  deepest = 0;
  for (int k = 0; k < program.CodeSize(); ++k) {
    const tag_DECODED_INSTRUCTION& in = code[k];
    switch (in.Op) {
      case OP_NOP:
      case OP_END:
      case OP_NOT:
        break;
      case OP_LOADNUM:
      case OP_PUSHNUM:
      case OP_BARFIELD:
        ++depth;
        break;
      case OP_STORENUM:
      case OP_STORENUMOUT:
        if (std::find(variables.begin(), variables.end(), in.A) == variables.end()) variables.push_back(in.A);
        if (in.Op == OP_STORENUM) --depth;
        break;
      case OP_OUTPUTLINE:
        if (std::find(lines.begin(), lines.end(), in.A) != lines.end()) return false;
        lines.push_back(in.A);
        --depth;
        break;
      case OP_BUILTIN:
        if (in.ArgumentCount == 0 || !builtins::ColumnSafe(in.Handler)) return false;
        depth += 1 - in.ArgumentCount;
        break;
      default:
        if (!IsBinary(in.Op)) return false;
        --depth;
    }
    if (depth < 0) return false;
    deepest = std::max(deepest, depth);
  }
  stored = static_cast<int>(variables.size());
  return deepest <= kMachineStackCells;
}

// A column's storage: a run's columns in one block each for values and flags, kept by
// the thread for its next run.
struct Columns {
  std::vector<double> values;
  std::vector<uint8_t> valid;
  size_t bars = 0;
  double* Values(int column) { return values.data() + static_cast<size_t>(column) * bars; }
  uint8_t* Valid(int column) { return valid.data() + static_cast<size_t>(column) * bars; }
};

// A binary operation: the value, then validity (both sides valid, flags being 0 or 1) in a
// loop of its own that the compiler turns into vector instructions, then, for arithmetic,
// a value that is not finite is not valid; comparisons give 0 or 1.
template <bool kArithmetic, class F>
void Binary(double* __restrict left, uint8_t* __restrict leftValid, const double* __restrict right,
            const uint8_t* __restrict rightValid, size_t bars, F f) {
  for (size_t i = 0; i < bars; ++i) left[i] = f(left[i], right[i]);
  const size_t whole = bars / 16 * 16;  // whole vectors, then the rest
  for (size_t i = 0; i < whole; ++i) leftValid[i] &= rightValid[i];
  for (size_t i = whole; i < bars; ++i) leftValid[i] &= rightValid[i];
  if constexpr (kArithmetic) {
    for (size_t i = 0; i < bars; ++i) {
      if (!machine::Finite(left[i])) leftValid[i] = 0;
    }
  }
}

}  // namespace

namespace formula_detail {

void SetColumnRuns(bool on) { g_columnRuns = on; }
bool ColumnRuns() { return g_columnRuns; }

}  // namespace formula_detail

bool FormulaRunner::RunColumns(int endBar) {
  tag_MACHINE_RUN& run = *m_run;
  const CFormulaProgram& program = *run.Program;
  if (!g_columnRuns || endBar <= 0 || program.UsesTrade() || program.BackWriteSites() > 0 ||
      !program.LevelSites().empty()) {
    return false;
  }
  int deepest = 0;
  int stored = 0;
  if (!Plan(program, deepest, stored)) return false;

  thread_local Columns columns;
  const auto bars = static_cast<size_t>(endBar);
  const size_t count = static_cast<size_t>(deepest + stored) * bars;
  columns.bars = bars;
  if (columns.values.size() < count) {
    columns.values.resize(count);
    columns.valid.resize(count);
  }
  // Stack cell d is column d; stored variables follow, by their first store.
  std::vector<std::pair<int, int>> variableColumn;  // (offset, column)
  auto columnOf = [&](int offset) {
    for (const auto& [at, column] : variableColumn) {
      if (at == offset) return column;
    }
    return -1;
  };
  const CXStringT* names[kMachineStackCells] = {};
  // A number the program pushes is written out to its cell's column only when an operation
  // reads the column: MA takes its period as the number.
  bool pending[kMachineStackCells] = {};
  double pendingNumber[kMachineStackCells] = {};
  auto fill = [&](int cell) {
    if (!pending[cell]) return;
    std::fill_n(columns.Values(cell), bars, pendingNumber[cell]);
    std::fill_n(columns.Valid(cell), bars, static_cast<uint8_t>(machine::Finite(pendingNumber[cell])));
    pending[cell] = false;
  };

  // The state the last bar starts from, as the loop keeps it: such programs change none of it.
  CFormulaResult& result = *run.Result;
  result.m_tradeBeforeLast = result.m_trade;
  result.m_explainBeforeLast = result.m_explain;
  result.m_signalsBeforeLast = result.m_signals;

  const tag_DECODED_INSTRUCTION* code = program.Code();
  const auto* firstBar = reinterpret_cast<const unsigned char*>(run.Bars);
  int depth = 0;
  for (int k = 0; k < program.CodeSize(); ++k) {
    const tag_DECODED_INSTRUCTION& in = code[k];
    double* top = depth > 0 ? columns.Values(depth - 1) : nullptr;
    uint8_t* topValid = depth > 0 ? columns.Valid(depth - 1) : nullptr;
    switch (in.Op) {  // the cells the operation reads, written out
      case OP_STORENUM:
      case OP_STORENUMOUT:
      case OP_OUTPUTLINE:
      case OP_NOT:
        fill(depth - 1);
        break;
      case OP_BUILTIN:
      case OP_NOP:
      case OP_END:
      case OP_PUSHNUM:
      case OP_BARFIELD:
      case OP_LOADNUM:
        break;
      default:  // a binary operation
        fill(depth - 2);
        fill(depth - 1);
    }
    switch (in.Op) {
      case OP_NOP:
      case OP_END:
        break;
      case OP_PUSHNUM: {
        pending[depth] = true;
        pendingNumber[depth] = in.Number;
        names[depth++] = nullptr;
        break;
      }
      case OP_BARFIELD: {
        double* values = columns.Values(depth);
        uint8_t* valid = columns.Valid(depth);
        const size_t stride = sizeof(tag_KLINE_STRUCT::KLBaseType);
        for (size_t i = 0; i < bars; ++i) {
          float field;
          std::memcpy(&field, firstBar + i * stride + static_cast<size_t>(in.A), sizeof(field));
          values[i] = field;
          valid[i] = machine::Finite(field);
        }
        pending[depth] = false;
        names[depth++] = nullptr;
        break;
      }
      case OP_LOADNUM: {
        const int column = columnOf(in.A);
        if (column >= 0) {
          std::copy_n(columns.Values(column), bars, columns.Values(depth));
          std::copy_n(columns.Valid(column), bars, columns.Valid(depth));
        } else {
          std::fill_n(columns.Values(depth), bars, run.Numbers[in.A]);
          std::fill_n(columns.Valid(depth), bars, static_cast<uint8_t>(run.NumberValid[in.A] != 0));
        }
        pending[depth] = false;
        names[depth++] = nullptr;
        break;
      }
      case OP_STORENUM:
      case OP_STORENUMOUT: {
        int column = columnOf(in.A);
        if (column < 0) {
          column = deepest + static_cast<int>(variableColumn.size());
          variableColumn.emplace_back(in.A, column);
        }
        std::copy_n(top, bars, columns.Values(column));
        std::copy_n(topValid, bars, columns.Valid(column));
        if (in.Op == OP_STORENUM) {
          --depth;
        } else {
          names[depth - 1] = in.Text;
        }
        break;
      }
      case OP_OUTPUTLINE: {
        const CXStringT* name = names[depth - 1];
        result.MakeOutputColumn(in.A, 0, endBar, in.Code->Style, top, topValid, name);
        --depth;
        break;
      }
      case OP_NOT:
        for (size_t i = 0; i < bars; ++i) {
          if (topValid[i]) top[i] = machine::IsTrue(top[i]) ? 0.0 : 1.0;
        }
        break;
      case OP_BUILTIN: {
        const int from = depth - in.ArgumentCount;
        if (in.Handler == &builtins::Ma && in.ArgumentCount == 2 && pending[from + 1]) {
          fill(from);
          if (builtins::MaColumns(run, in, columns.Values(from), columns.Valid(from), pendingNumber[from + 1],
                                  columns.Values(from), columns.Valid(from), endBar)) {
            pending[from + 1] = false;
            depth = from + 1;
            names[from] = nullptr;
            break;
          }
        }
        for (int a = 0; a < in.ArgumentCount; ++a) fill(from + a);
        const double* args[kMachineStackCells];
        const uint8_t* valid[kMachineStackCells];
        for (int a = 0; a < in.ArgumentCount; ++a) {
          args[a] = columns.Values(from + a);
          valid[a] = columns.Valid(from + a);
        }
        builtins::RunSiteColumns(run, in, args, valid, columns.Values(from), columns.Valid(from), endBar);
        depth = from + 1;
        names[from] = nullptr;
        break;
      }
      default: {
        // A binary operation: the cell below the top takes the value, and keeps its name.
        double* left = columns.Values(depth - 2);
        uint8_t* leftValid = columns.Valid(depth - 2);
        switch (in.Op) {
          case OP_ADD: Binary<true>(left, leftValid, top, topValid, bars, [](double a, double b) { return a + b; }); break;
          case OP_SUB: Binary<true>(left, leftValid, top, topValid, bars, [](double a, double b) { return a - b; }); break;
          case OP_MUL: Binary<true>(left, leftValid, top, topValid, bars, [](double a, double b) { return a * b; }); break;
          case OP_DIV:
            // A divisor within 1e-6 of zero gives 0, not an invalid value.
            Binary<true>(left, leftValid, top, topValid, bars,
                   [](double a, double b) { return std::fabs(b) < 1e-6 ? 0.0 : a / b; });
            break;
          case OP_GT: Binary<false>(left, leftValid, top, topValid, bars, [](double a, double b) { return a > b ? 1.0 : 0.0; }); break;
          case OP_GE: Binary<false>(left, leftValid, top, topValid, bars, [](double a, double b) { return a >= b ? 1.0 : 0.0; }); break;
          case OP_LT: Binary<false>(left, leftValid, top, topValid, bars, [](double a, double b) { return a < b ? 1.0 : 0.0; }); break;
          case OP_LE: Binary<false>(left, leftValid, top, topValid, bars, [](double a, double b) { return a <= b ? 1.0 : 0.0; }); break;
          case OP_EQ:
            Binary<false>(left, leftValid, top, topValid, bars,
                   [](double a, double b) { return std::fabs(a - b) < 1e-6 ? 1.0 : 0.0; });
            break;
          case OP_NE:
            Binary<false>(left, leftValid, top, topValid, bars,
                   [](double a, double b) { return std::fabs(a - b) >= 1e-6 ? 1.0 : 0.0; });
            break;
          case OP_AND:
            // Integer parts: 0.5 AND 1 is false. An integer part above 0 is a number from 1 up
            // (NaN neither), which needs no rounding.
            Binary<false>(left, leftValid, top, topValid, bars,
                   [](double a, double b) { return static_cast<double>((a >= 1.0) & (b >= 1.0)); });
            break;
          default:  // OP_OR: valid when either side is
            for (size_t i = 0; i < bars; ++i) {
              const bool av = leftValid[i] != 0;
              const bool bv = topValid[i] != 0;
              left[i] = (av || bv) && ((bv && top[i] > 0) || (av && left[i] > 0)) ? 1.0 : 0.0;
              leftValid[i] = av || bv;
            }
        }
        --depth;
      }
    }
  }
  run.Bar = endBar - 1;
  run.Depth = 0;
  return true;
}
