// Block runs: a full run of a straight-line program (RunFormula over a whole series) that
// keeps no call-site records. Screening and the first run of a chart read only the output
// lines; the records are what a later last-bar run continues from, and a result made here
// is run in full with its records at its first last-bar run instead.
//
// The program is planned once, when it is decoded: every stack cell becomes a value, every
// operation a small loop over a block of bars. Averages that depend on their own previous
// value (EMA, SMA, MEMA, DMA) are chains of divisions, so a hand-written MACD computes its
// three at once while a loop per average would wait for each chain in turn: such averages
// are run together, several sites in one loop, and an average reading another one's value
// works one block behind it (a level per average on its path). So in each step every
// operation runs on the block of its level, and the averages of all levels run in one loop.
// Values live in rings of blocks as long as a later level needs them; windows over earlier
// bars (MA, SUM, HHV, LLV, REF) keep their argument's history for the whole series.
//
// Every value is the loop's, bit for bit: each operation applies the machine's rules to
// each bar, including the numbers that invalid values carry on. A REF that would refuse a
// negative period gives the run up, and the loop runs it again to the same error.
#include "formula/runtime/BlockRun.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "formula/runtime/BuiltinHandlers.h"
#include "formula/runtime/ColumnRun.h"
#include "formula/runtime/FormulaRunner.h"
#include "formula/runtime/MachineState.h"

namespace blockrun {

namespace {

constexpr int kBlock = 128;

enum class Kind : uint8_t {
  // Each bar from its own arguments.
  Field,
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Gt,
  Ge,
  Lt,
  Le,
  Eq,
  Ne,
  And,
  Or,
  Not,
  Abs,
  Max,
  Min,
  // Windows and states over earlier bars, one operation after another.
  Ma,
  Sum,
  Hhv,
  Llv,
  Ref,
  Cross,
  BarsLast,
  // Averages of their own previous value: run together.
  Ema,
  Sma,
  Mema,
  Dma,
  Output,
};

constexpr int kSmootherKinds = 4;
constexpr int kMaxSmoothers = 64;  // sites of one kind; a program with more runs by columns
bool IsSmoother(Kind k) { return k >= Kind::Ema && k <= Kind::Dma; }
bool HasHistory(Kind k) { return k >= Kind::Ma && k <= Kind::Ref; }

}  // namespace

struct Value {
  int level = 0;
  int lag = 0;  // blocks a later level reads back
  bool smoothed = false;
  bool constant = false;
  int variable = -1;  // a constant read from the run's variables at this offset; else `number`
  double number = 0;
};

struct Op {
  Kind kind = Kind::Field;
  int level = 0;
  int out = -1;
  std::vector<int> in;
  int fieldOffset = 0;
  const tag_DECODED_INSTRUCTION* instruction = nullptr;
  const CXStringT* name = nullptr;  // Output: the cell's name
};

struct Plan {
  std::vector<Value> values;
  std::vector<Op> ops;  // program order
  std::vector<int> smoothers[kSmootherKinds];
  int levels = 1;
};

namespace {

bool BinaryKind(uint8_t op, Kind& kind) {
  switch (op) {
    case OP_ADD: kind = Kind::Add; return true;
    case OP_SUB: kind = Kind::Sub; return true;
    case OP_MUL: kind = Kind::Mul; return true;
    case OP_DIV: kind = Kind::Div; return true;
    case OP_MOD: kind = Kind::Mod; return true;
    case OP_GT: kind = Kind::Gt; return true;
    case OP_GE: kind = Kind::Ge; return true;
    case OP_LT: kind = Kind::Lt; return true;
    case OP_LE: kind = Kind::Le; return true;
    case OP_EQ: kind = Kind::Eq; return true;
    case OP_NE: kind = Kind::Ne; return true;
    case OP_AND: kind = Kind::And; return true;
    case OP_OR: kind = Kind::Or; return true;
    default: return false;
  }
}

// The built-ins with a block form: their kind, how many cells they take (-1: any), and how
// many leading arguments are series (the rest must be constant over the run).
struct BuiltinForm {
  BuiltinHandler handler;
  Kind kind;
  int arguments;
  int series;
};

const BuiltinForm* FindForm(BuiltinHandler handler) {
  static const BuiltinForm kForms[] = {
      {&builtins::Ma, Kind::Ma, 2, 1},          {&builtins::Sum, Kind::Sum, 2, 1},
      {&builtins::Hhv, Kind::Hhv, 2, 1},        {&builtins::Llv, Kind::Llv, 2, 1},
      {&builtins::Ref, Kind::Ref, 2, 2},        {&builtins::Cross, Kind::Cross, 2, 2},
      {&builtins::BarsLast, Kind::BarsLast, 1, 1}, {&builtins::Ema, Kind::Ema, 2, 1},
      {&builtins::Sma, Kind::Sma, 3, 1},        {&builtins::Mema, Kind::Mema, 2, 1},
      {&builtins::Dma, Kind::Dma, 2, 1},        {&builtins::Abs, Kind::Abs, 1, 1},
      {&builtins::Max, Kind::Max, -1, -1},      {&builtins::Min, Kind::Min, -1, -1},
  };
  for (const BuiltinForm& form : kForms) {
    if (form.handler == handler) return &form;
  }
  return nullptr;
}

class Planner {
 public:
  explicit Planner(Plan& plan) : m_plan(plan) {}

  // Equal constants and equal operations on equal values are one value: a formula that
  // names CLOSE() twice, or LLV(LOW(),9) twice, computes it once (every operation here is
  // a function of its arguments' bars, so the two would be equal bit for bit).
  int Constant(double number, int variable) {
    for (size_t v = 0; v < m_plan.values.size(); ++v) {
      const Value& value = m_plan.values[v];
      if (value.constant && value.variable == variable &&
          (variable >= 0 || std::memcmp(&value.number, &number, sizeof(number)) == 0)) {
        return static_cast<int>(v);
      }
    }
    Value value;
    value.constant = true;
    value.number = number;
    value.variable = variable;
    m_plan.values.push_back(value);
    return static_cast<int>(m_plan.values.size()) - 1;
  }

  // Adds `op` reading `in`; the value it gives, or -1.
  int Add(Op op, std::vector<int> in) {
    op.in = std::move(in);
    if (op.kind != Kind::Output) {
      for (const Op& done : m_plan.ops) {
        if (done.kind == op.kind && done.fieldOffset == op.fieldOffset && done.in == op.in) return done.out;
      }
    }
    for (const int v : op.in) {
      const Value& value = m_plan.values[static_cast<size_t>(v)];
      if (!value.constant) op.level = std::max(op.level, value.level + (value.smoothed ? 1 : 0));
    }
    for (const int v : op.in) {
      Value& value = m_plan.values[static_cast<size_t>(v)];
      if (!value.constant) value.lag = std::max(value.lag, op.level - value.level);
    }
    m_plan.levels = std::max(m_plan.levels, op.level + 1);
    if (op.kind != Kind::Output) {
      Value value;
      value.level = op.level;
      value.smoothed = IsSmoother(op.kind);
      m_plan.values.push_back(value);
      op.out = static_cast<int>(m_plan.values.size()) - 1;
    }
    if (IsSmoother(op.kind)) {
      m_plan.smoothers[static_cast<int>(op.kind) - static_cast<int>(Kind::Ema)].push_back(
          static_cast<int>(m_plan.ops.size()));
    }
    m_plan.ops.push_back(std::move(op));
    return m_plan.ops.back().out;
  }

 private:
  Plan& m_plan;
};

}  // namespace

std::shared_ptr<const Plan> MakePlan(const CFormulaProgram& program) {
  if (program.UsesTrade() || program.BackWriteSites() > 0 || !program.LevelSites().empty()) return nullptr;
  auto plan = std::make_shared<Plan>();
  Planner planner(*plan);
  struct Cell {
    int value;
    const CXStringT* name;
  };
  std::vector<Cell> stack;
  std::vector<std::pair<int, int>> variables;  // (offset, value) after a store
  std::vector<int> lines;
  size_t deepest = 0;
  const tag_DECODED_INSTRUCTION* code = program.Code();
  for (int k = 0; k < program.CodeSize(); ++k, deepest = std::max(deepest, stack.size())) {
    const tag_DECODED_INSTRUCTION& in = code[k];
    Kind kind = Kind::Field;
    switch (in.Op) {
      case OP_NOP:
      case OP_END:
        break;
      case OP_PUSHNUM:
        stack.push_back({planner.Constant(in.Number, -1), nullptr});
        break;
      case OP_LOADNUM: {
        // A load before the variable's first store reads its value at the start of every
        // bar: a constant of the run.
        const auto it = std::find_if(variables.begin(), variables.end(), [&](auto& v) { return v.first == in.A; });
        stack.push_back({it != variables.end() ? it->second : planner.Constant(0, in.A), nullptr});
        break;
      }
      case OP_BARFIELD: {
        Op op;
        op.kind = Kind::Field;
        op.fieldOffset = in.A;
        stack.push_back({planner.Add(op, {}), nullptr});
        break;
      }
      case OP_STORENUM:
      case OP_STORENUMOUT: {
        if (stack.empty()) return nullptr;
        const auto it = std::find_if(variables.begin(), variables.end(), [&](auto& v) { return v.first == in.A; });
        if (it != variables.end()) {
          it->second = stack.back().value;
        } else {
          variables.emplace_back(in.A, stack.back().value);
        }
        if (in.Op == OP_STORENUM) {
          stack.pop_back();
        } else {
          stack.back().name = in.Text;
        }
        break;
      }
      case OP_OUTPUTLINE: {
        // Lines are written block after block: two instructions writing one line would
        // interleave differently from the loop.
        if (stack.empty() || std::find(lines.begin(), lines.end(), in.A) != lines.end()) return nullptr;
        lines.push_back(in.A);
        Op op;
        op.kind = Kind::Output;
        op.instruction = &in;
        op.name = stack.back().name;
        planner.Add(op, {stack.back().value});
        stack.pop_back();
        break;
      }
      case OP_NOT: {
        if (stack.empty()) return nullptr;
        Op op;
        op.kind = Kind::Not;
        stack.back().value = planner.Add(op, {stack.back().value});  // the name stays
        break;
      }
      case OP_BUILTIN: {
        const BuiltinForm* form = FindForm(in.Handler);
        const int count = in.ArgumentCount;
        if (form == nullptr || count < 1 || static_cast<int>(stack.size()) < count) return nullptr;
        if (form->arguments >= 0 && count != form->arguments) return nullptr;
        std::vector<int> arguments;
        for (int a = 0; a < count; ++a) {
          const int value = stack[stack.size() - static_cast<size_t>(count - a)].value;
          // Periods must hold for the whole run.
          if (form->series >= 0 && a >= form->series && !plan->values[static_cast<size_t>(value)].constant) {
            return nullptr;
          }
          arguments.push_back(value);
        }
        Op op;
        op.kind = form->kind;
        op.instruction = &in;
        stack.resize(stack.size() - static_cast<size_t>(count));
        stack.push_back({planner.Add(op, std::move(arguments)), nullptr});
        break;
      }
      default: {
        if (!BinaryKind(in.Op, kind) || stack.size() < 2) return nullptr;
        Op op;
        op.kind = kind;
        // The cell below the top takes the value, and keeps its name.
        const int right = stack.back().value;
        stack.pop_back();
        stack.back().value = planner.Add(op, {stack.back().value, right});
      }
    }
  }
  // A deeper stack than the machine's ends the loop's run with its error.
  if (deepest > static_cast<size_t>(kMachineStackCells)) return nullptr;
  for (const std::vector<int>& sites : plan->smoothers) {
    if (sites.size() > static_cast<size_t>(kMaxSmoothers)) return nullptr;
  }
  return plan;
}

namespace {

using machine::Finite;
using machine::IsTrue;
using machine::ToInt;

// A value's block: its numbers and validity flags.
struct Block {
  double* x;
  uint8_t* v;
};

// What one op keeps from bar to bar.
struct OpState {
  double prev = 0;        // smoothers: the previous result; windows: the previous sum or extreme
  bool prevValid = false;
  double prevB = 0;       // CROSS: the previous second argument
  int last = -1;          // BARSLAST: the bar found
  // The period taken apart once.
  bool periodValid = false;
  int n = 0;
  double period = 0;
  double third = 0;       // SMA's M
  bool thirdValid = false;
  // A window's record of its argument at every bar: number and flag.
  double* history = nullptr;
  uint8_t* historyValid = nullptr;
};

// The run's memory: kept by the thread for its next run.
struct Scratch {
  std::vector<double> numbers;
  std::vector<uint8_t> flags;
  std::vector<OpState> states;
  std::vector<size_t> offsets;  // per value: where its ring starts (constants: their block)
};

// ---- Averages of their own previous value, one bar at a time. `atZero` is bar 0 of the
// series; `ok` receives the value's validity.

struct EmaStep {
  static double Step(const OpState& c, double& prev, bool& prevValid, double x, bool xv, bool, bool& ok) {
    if (!xv || !c.periodValid) {
      prev = x;
      prevValid = false;
      ok = false;
      return x;
    }
    double y = x;
    if (prevValid && c.n - 1 >= 0) y = (static_cast<double>(c.n - 1) * prev + 2 * x) / (c.n + 1.0);
    ok = Finite(y);
    prev = y;
    prevValid = ok;
    return y;
  }
};

struct SmaStep {
  static double Step(const OpState& c, double& prev, bool& prevValid, double x, bool xv, bool atZero, bool& ok) {
    if (!xv || !c.periodValid || !c.thirdValid) {
      prev = x;
      prevValid = false;
      ok = false;
      return x;
    }
    if (atZero) {  // seeds with X but answers 0
      prev = x;
      prevValid = true;
      ok = true;
      return 0.0;
    }
    double y;
    bool valid = true;
    if (c.n == 0) {
      y = prev;
      valid = prevValid;
    } else if (!prevValid) {
      y = 0;
    } else {
      y = ((c.n - c.third) * prev + x * c.third) / c.n;
    }
    ok = valid && Finite(y);
    prev = y;
    prevValid = ok;
    return y;
  }
};

struct MemaStep {
  static double Step(const OpState& c, double& prev, bool& prevValid, double x, bool xv, bool atZero, bool& ok) {
    if (!xv || !c.periodValid) {
      prev = x;
      prevValid = false;
      ok = false;
      return x;
    }
    double y = x;
    bool valid = true;
    if (!atZero) {
      const double n = c.period;
      if (n == 0) {
        y = prev;
        valid = prevValid;
      } else if (!prevValid) {
        y = 0;
      } else {
        y = ((n - 1) * prev + x) / n;
      }
    }
    ok = valid && Finite(y);
    prev = y;
    prevValid = ok;
    return y;
  }
};

struct DmaStep {
  static double Step(const OpState& c, double& prev, bool& prevValid, double x, bool xv, bool atZero, bool& ok) {
    if (!xv || !c.periodValid) {
      prev = x;
      prevValid = false;
      ok = false;
      return x;
    }
    double y = x;
    if (!atZero) {
      const double a = std::min(c.period, 1.0);
      y = prevValid ? (1 - a) * prev + a * x : 0.0;
    }
    ok = Finite(y);
    prev = y;
    prevValid = ok;
    return y;
  }
};

// One smoother site in one step: its blocks, its state and where its block starts.
struct SmootherRun {
  OpState* state;
  Block in;
  Block out;
  bool atZero;  // the block is the series' first
  int length;   // bars of the block
};

// K sites of one kind in one loop: their chains of divisions overlap.
template <class Step, int K>
void RunSmoothers(const SmootherRun* runs, int m) {
  double prev[K];
  bool prevValid[K];
  const OpState* constants[K];
  const double* x[K];
  const uint8_t* xv[K];
  double* y[K];
  uint8_t* yv[K];
  bool zero[K];
  for (int s = 0; s < K; ++s) {
    prev[s] = runs[s].state->prev;
    prevValid[s] = runs[s].state->prevValid;
    constants[s] = runs[s].state;
    x[s] = runs[s].in.x;
    xv[s] = runs[s].in.v;
    y[s] = runs[s].out.x;
    yv[s] = runs[s].out.v;
    zero[s] = runs[s].atZero;
  }
  for (int j = 0; j < m; ++j) {
#pragma GCC unroll 4
    for (int s = 0; s < K; ++s) {
      bool ok;
      const double value = Step::Step(*constants[s], prev[s], prevValid[s], x[s][j], xv[s][j] != 0, zero[s] && j == 0, ok);
      y[s][j] = value;
      yv[s][j] = ok;
    }
  }
  for (int s = 0; s < K; ++s) {
    runs[s].state->prev = prev[s];
    runs[s].state->prevValid = prevValid[s];
  }
}

template <class Step>
void RunSmootherGroup(const SmootherRun* runs, int count, int m) {
  while (count > 0) {
    switch (std::min(count, 4)) {
      case 4: RunSmoothers<Step, 4>(runs, m); break;
      case 3: RunSmoothers<Step, 3>(runs, m); break;
      case 2: RunSmoothers<Step, 2>(runs, m); break;
      default: RunSmoothers<Step, 1>(runs, m); break;
    }
    const int done = std::min(count, 4);
    runs += done;
    count -= done;
  }
}

// ---- Operations on one block

template <class F>
void Arithmetic(Block a, Block b, Block out, int m, F f) {
  for (int j = 0; j < m; ++j) out.x[j] = f(a.x[j], b.x[j]);
  for (int j = 0; j < m; ++j) out.v[j] = static_cast<uint8_t>(a.v[j] & b.v[j] & static_cast<uint8_t>(Finite(out.x[j])));
}

template <class F>
void Comparison(Block a, Block b, Block out, int m, F f) {
  for (int j = 0; j < m; ++j) out.x[j] = f(a.x[j], b.x[j]) ? 1.0 : 0.0;
  for (int j = 0; j < m; ++j) out.v[j] = static_cast<uint8_t>(a.v[j] & b.v[j]);
}

// MA and SUM: the window sum at bar i, carried from the previous bar when that bar summed
// a whole window with the same period. The state is kept in locals: a store to `out` might
// otherwise be the state's for all the compiler knows.
void Window(OpState& s, Block x, Block out, int i0, int m, bool mean) {
  const int n = s.n;
  const bool periodValid = s.periodValid;
  double* const history = s.history;
  uint8_t* const historyValid = s.historyValid;
  double prev = s.prev;
  bool prevValid = s.prevValid;
  for (int j = 0; j < m; ++j) {
    const int i = i0 + j;
    const double value = x.x[j];
    const bool valid = x.v[j] != 0;
    history[i] = value;
    historyValid[i] = valid;
    if (!valid || !periodValid || i - n + 1 < 0) {
      prevValid = false;
      out.x[j] = value;
      out.v[j] = 0;
      continue;
    }
    double sum;
    bool summed = true;
    if (n >= 0 && i > 0 && prevValid) {
      sum = prev + value;
      if (n > 0 && i - n >= 0 && historyValid[i - n]) sum -= history[i - n];
    } else {
      const int start = n == 0 ? 0 : i - n + 1;
      sum = value;
      for (int k = std::max(start, 0); k < i; ++k) {
        if (historyValid[k]) {
          sum += history[k];
        } else {
          summed = false;
          break;
        }
      }
    }
    prev = sum;
    prevValid = summed;
    if (mean) {
      if (!summed || n <= 0) {
        out.x[j] = sum;
        out.v[j] = 0;
      } else {
        const double average = sum / n;
        out.x[j] = average;
        out.v[j] = Finite(average);
      }
    } else {
      out.x[j] = sum;
      out.v[j] = summed && Finite(sum);
    }
  }
  s.prev = prev;
  s.prevValid = prevValid;
}

// HHV and LLV: the extreme of the window, rescanned only when the previous extreme may have
// left it.
template <bool kLowest>
void Extreme(OpState& s, Block x, Block out, int i0, int m) {
  auto better = [](double a, double b) { return kLowest ? std::min(a, b) : std::max(a, b); };
  const int n = s.n;
  const bool periodValid = s.periodValid;
  double* const history = s.history;
  uint8_t* const historyValid = s.historyValid;
  double prev = s.prev;
  bool prevValid = s.prevValid;
  for (int j = 0; j < m; ++j) {
    const int i = i0 + j;
    const double value = x.x[j];
    history[i] = value;
    if (x.v[j] == 0 || !periodValid) {
      historyValid[i] = 0;
      prev = value;
      prevValid = false;
      out.x[j] = value;
      out.v[j] = 0;
      continue;
    }
    historyValid[i] = 1;
    double result;
    if (n >= 0 && i - n >= 0 && i > 0 && prevValid) {
      if (n == 0) {
        result = better(prev, value);
      } else {
        const double left = historyValid[i - n] ? history[i - n] : prev;
        double best = prev;
        if (std::fabs(prev - left) < 1e-6) {
          best = kLowest ? DBL_MAX : -DBL_MAX;
          for (int k = i - n + 1; k < i; ++k) {
            if (historyValid[k]) best = better(best, history[k]);
          }
        }
        result = better(best, value);
      }
    } else {
      const int start = n == 0 ? 0 : std::max(0, i - n + 1);
      result = value;
      for (int k = start; k < i; ++k) {
        if (historyValid[k]) result = better(result, history[k]);
      }
    }
    prev = result;
    prevValid = true;
    out.x[j] = result;
    out.v[j] = Finite(result);
  }
  s.prev = prev;
  s.prevValid = prevValid;
}

// REF with its period by bar; false at a bar whose valid period is negative (the loop
// refuses it there).
bool Reference(OpState& s, Block x, Block period, Block out, int i0, int m) {
  for (int j = 0; j < m; ++j) {
    const int i = i0 + j;
    const bool periodValid = period.v[j] != 0;
    const int n = ToInt(period.x[j]);
    if (periodValid && n < 0) return false;
    if (x.v[j] == 0 || !periodValid) {
      s.history[i] = 0;
      s.historyValid[i] = 0;
      out.x[j] = 0;
      out.v[j] = 0;
      continue;
    }
    s.history[i] = x.x[j];
    s.historyValid[i] = 1;
    if (i == 0 || i - n < 0) {
      out.x[j] = x.x[j];
      out.v[j] = 0;
    } else {
      const double value = s.history[i - n];
      out.x[j] = value;
      out.v[j] = s.historyValid[i - n] != 0 && Finite(value);
    }
  }
  return true;
}

void Cross(OpState& s, Block a, Block b, Block out, int i0, int m) {
  double prevA = s.prev, prevB = s.prevB;
  bool prevValid = s.prevValid;  // both arguments
  for (int j = 0; j < m; ++j) {
    const double av = a.x[j], bv = b.x[j];
    const bool has = (a.v[j] != 0) & (b.v[j] != 0);
    // Without branches: whether a line is above the other changes at random bars.
    const bool nowAbove = (av > bv) | (std::fabs(av - bv) < 1e-6);
    const bool wasBelow = (prevA < prevB) & (std::fabs(prevA - prevB) >= 1e-6);
    const bool valid = has & (i0 + j != 0);
    out.x[j] = valid ? static_cast<double>(prevValid & nowAbove & wasBelow) : av;
    out.v[j] = valid;
    prevA = av;
    prevB = bv;
    prevValid = has;
  }
  s.prev = prevA;
  s.prevB = prevB;
  s.prevValid = prevValid;
}

void BarsLast(OpState& s, Block x, Block out, int i0, int m) {
  int last = s.last;
  for (int j = 0; j < m; ++j) {
    const int i = i0 + j;
    if (x.v[j] != 0 && x.x[j] > 0) last = i;
    out.x[j] = i == 0 || last < 0 ? 0.0 : static_cast<double>(i - last);
    out.v[j] = 1;
  }
  s.last = last;
}

// The constants an op's periods give, taken apart as the handlers take them at every bar;
// false for periods whose handling the block forms leave to the loop.
bool BindPeriods(const Op& op, const Plan& plan, const std::vector<double>& constant,
                 const std::vector<uint8_t>& constantValid, OpState& s) {
  if (!HasHistory(op.kind) && !IsSmoother(op.kind)) return true;
  const auto v = static_cast<size_t>(op.in[1]);
  if (!plan.values[v].constant) return op.kind == Kind::Ref;
  s.period = constant[v];
  s.periodValid = constantValid[v] != 0;
  s.n = ToInt(s.period);
  // Bar arithmetic with the smallest int would overflow where the loop's does.
  if (s.periodValid && s.n == INT32_MIN) return false;
  if (op.kind == Kind::Ref && s.periodValid && s.n < 0) return false;
  if (op.kind == Kind::Sma) {
    const auto third = static_cast<size_t>(op.in[2]);
    s.third = constant[third];
    s.thirdValid = constantValid[third] != 0;
  }
  return true;
}

}  // namespace

}  // namespace blockrun

bool FormulaRunner::RunBlocks(int endBar) {
  using namespace blockrun;
  tag_MACHINE_RUN& run = *m_run;
  const Plan* plan = run.Program->Blocks();
  if (plan == nullptr || endBar <= 0 || !formula_detail::ColumnRuns()) return false;

  thread_local Scratch scratch;
  const size_t valueCount = plan->values.size();
  // Constants of this run: pushed numbers and the variables' values at the start of a bar.
  std::vector<double> constant(valueCount, 0.0);
  std::vector<uint8_t> constantValid(valueCount, 0);
  for (size_t v = 0; v < valueCount; ++v) {
    const Value& value = plan->values[v];
    if (!value.constant) continue;
    if (value.variable >= 0) {
      constant[v] = run.Numbers[value.variable];
      constantValid[v] = run.NumberValid[value.variable] != 0;
    } else {
      constant[v] = value.number;
      constantValid[v] = Finite(value.number);
    }
  }
  scratch.states.assign(plan->ops.size(), OpState{});
  for (size_t k = 0; k < plan->ops.size(); ++k) {
    if (!BindPeriods(plan->ops[k], *plan, constant, constantValid, scratch.states[k])) return false;
  }

  // Memory: a ring of blocks per value, a block per constant, a whole series per window.
  const auto bars = static_cast<size_t>(endBar);
  scratch.offsets.assign(valueCount, 0);
  size_t size = 0;
  for (size_t v = 0; v < valueCount; ++v) {
    scratch.offsets[v] = size;
    const Value& value = plan->values[v];
    size += (value.constant ? 1 : static_cast<size_t>(value.lag) + 1) * kBlock;
  }
  std::vector<size_t> historyAt(plan->ops.size(), 0);
  for (size_t k = 0; k < plan->ops.size(); ++k) {
    if (!HasHistory(plan->ops[k].kind)) continue;
    historyAt[k] = size;
    size += bars;
  }
  if (scratch.numbers.size() < size) {
    scratch.numbers.resize(size);
    scratch.flags.resize(size);
  }
  double* numbers = scratch.numbers.data();
  uint8_t* flags = scratch.flags.data();
  for (size_t k = 0; k < plan->ops.size(); ++k) {
    if (!HasHistory(plan->ops[k].kind)) continue;
    scratch.states[k].history = numbers + historyAt[k];
    scratch.states[k].historyValid = flags + historyAt[k];
  }
  for (size_t v = 0; v < valueCount; ++v) {
    if (!plan->values[v].constant) continue;
    std::fill_n(numbers + scratch.offsets[v], kBlock, constant[v]);
    std::fill_n(flags + scratch.offsets[v], kBlock, constantValid[v]);
  }
  auto blockOf = [&](int v, int b) {
    const Value& value = plan->values[static_cast<size_t>(v)];
    const size_t slot = value.constant ? 0 : static_cast<size_t>(b % (value.lag + 1));
    const size_t at = scratch.offsets[static_cast<size_t>(v)] + slot * kBlock;
    return Block{numbers + at, flags + at};
  };

  // The state the last bar starts from, as the loop keeps it: such programs change none of it.
  CFormulaResult& result = *run.Result;
  result.m_tradeBeforeLast = result.m_trade;
  result.m_explainBeforeLast = result.m_explain;
  result.m_signalsBeforeLast = result.m_signals;

  const auto* firstBar = reinterpret_cast<const unsigned char*>(run.Bars);
  const int blocks = (endBar + kBlock - 1) / kBlock;
  SmootherRun smootherRuns[kSmootherKinds][kMaxSmoothers];
  for (int step = 0; step < blocks + plan->levels - 1; ++step) {
    for (size_t k = 0; k < plan->ops.size(); ++k) {
      const Op& op = plan->ops[k];
      if (IsSmoother(op.kind)) continue;
      const int b = step - op.level;
      if (b < 0 || b >= blocks) continue;
      const int i0 = b * kBlock;
      const int m = std::min(kBlock, endBar - i0);
      OpState& s = scratch.states[k];
      const Block out = op.out >= 0 ? blockOf(op.out, b) : Block{nullptr, nullptr};
      const Block a = !op.in.empty() ? blockOf(op.in[0], b) : Block{nullptr, nullptr};
      const Block c = op.in.size() > 1 ? blockOf(op.in[1], b) : Block{nullptr, nullptr};
      switch (op.kind) {
        case Kind::Field: {
          const size_t stride = sizeof(tag_KLINE_STRUCT::KLBaseType);
          const unsigned char* bar = firstBar + static_cast<size_t>(i0) * stride + static_cast<size_t>(op.fieldOffset);
          for (int j = 0; j < m; ++j) {
            float field;
            std::memcpy(&field, bar + static_cast<size_t>(j) * stride, sizeof(field));
            out.x[j] = field;
            out.v[j] = Finite(field);
          }
          break;
        }
        case Kind::Add: Arithmetic(a, c, out, m, [](double p, double q) { return p + q; }); break;
        case Kind::Sub: Arithmetic(a, c, out, m, [](double p, double q) { return p - q; }); break;
        case Kind::Mul: Arithmetic(a, c, out, m, [](double p, double q) { return p * q; }); break;
        case Kind::Div:
          // A divisor within 1e-6 of zero gives 0, not an invalid value.
          Arithmetic(a, c, out, m, [](double p, double q) { return std::fabs(q) < 1e-6 ? 0.0 : p / q; });
          break;
        case Kind::Mod: Arithmetic(a, c, out, m, [](double p, double q) { return std::fmod(p, q); }); break;
        case Kind::Gt: Comparison(a, c, out, m, [](double p, double q) { return p > q; }); break;
        case Kind::Ge: Comparison(a, c, out, m, [](double p, double q) { return p >= q; }); break;
        case Kind::Lt: Comparison(a, c, out, m, [](double p, double q) { return p < q; }); break;
        case Kind::Le: Comparison(a, c, out, m, [](double p, double q) { return p <= q; }); break;
        case Kind::Eq: Comparison(a, c, out, m, [](double p, double q) { return std::fabs(p - q) < 1e-6; }); break;
        case Kind::Ne: Comparison(a, c, out, m, [](double p, double q) { return std::fabs(p - q) >= 1e-6; }); break;
        case Kind::And:
          // Integer parts: 0.5 AND 1 is false.
          Comparison(a, c, out, m, [](double p, double q) { return std::trunc(p) > 0 && std::trunc(q) > 0; });
          break;
        case Kind::Or:
          for (int j = 0; j < m; ++j) {
            const bool pv = a.v[j] != 0, qv = c.v[j] != 0;
            out.x[j] = (pv || qv) && ((qv && c.x[j] > 0) || (pv && a.x[j] > 0)) ? 1.0 : 0.0;
            out.v[j] = pv || qv;
          }
          break;
        case Kind::Not:
          for (int j = 0; j < m; ++j) {
            out.x[j] = a.v[j] != 0 ? (IsTrue(a.x[j]) ? 0.0 : 1.0) : a.x[j];
            out.v[j] = a.v[j];
          }
          break;
        case Kind::Abs:
          for (int j = 0; j < m; ++j) {
            const double value = a.v[j] != 0 ? std::fabs(a.x[j]) : a.x[j];
            out.x[j] = value;
            out.v[j] = a.v[j] != 0 && Finite(value);
          }
          break;
        case Kind::Max:
        case Kind::Min: {
          const bool highest = op.kind == Kind::Max;
          const double start = highest ? -DBL_MAX : DBL_MAX;
          std::fill_n(out.x, m, start);
          for (const int argument : op.in) {
            const Block arg = blockOf(argument, b);
            for (int j = 0; j < m; ++j) {
              if (arg.v[j] != 0 && (highest ? arg.x[j] > out.x[j] : arg.x[j] < out.x[j])) out.x[j] = arg.x[j];
            }
          }
          for (int j = 0; j < m; ++j) {
            if (out.x[j] == start) out.x[j] = 0.0;
            out.v[j] = Finite(out.x[j]);
          }
          break;
        }
        case Kind::Ma: Window(s, a, out, i0, m, true); break;
        case Kind::Sum: Window(s, a, out, i0, m, false); break;
        case Kind::Hhv: Extreme<false>(s, a, out, i0, m); break;
        case Kind::Llv: Extreme<true>(s, a, out, i0, m); break;
        case Kind::Ref:
          if (!Reference(s, a, c, out, i0, m)) return false;
          break;
        case Kind::Cross: Cross(s, a, c, out, i0, m); break;
        case Kind::BarsLast: BarsLast(s, a, out, i0, m); break;
        case Kind::Output:
          result.MakeOutputColumn(op.instruction->A, i0, m, op.instruction->Code->Style, a.x, a.v, op.name);
          break;
        default:
          break;
      }
    }
    // The averages of every level in this step, by kind: each kind's sites in one loop over
    // the bars all of them have; only the series' last block is shorter, and the sites on
    // whole blocks finish theirs alone.
    for (int kind = 0; kind < kSmootherKinds; ++kind) {
      SmootherRun* runs = smootherRuns[kind];
      int count = 0;
      int m = kBlock;
      for (const int k : plan->smoothers[kind]) {
        const Op& op = plan->ops[static_cast<size_t>(k)];
        const int b = step - op.level;
        if (b < 0 || b >= blocks) continue;
        const int length = std::min(kBlock, endBar - b * kBlock);
        runs[count++] = SmootherRun{&scratch.states[static_cast<size_t>(k)], blockOf(op.in[0], b), blockOf(op.out, b),
                                    b == 0, length};
        m = std::min(m, length);
      }
      if (count == 0) continue;
      const auto smooth = [kind](const SmootherRun* r, int n, int bars) {
        switch (static_cast<Kind>(kind + static_cast<int>(Kind::Ema))) {
          case Kind::Ema: RunSmootherGroup<EmaStep>(r, n, bars); break;
          case Kind::Sma: RunSmootherGroup<SmaStep>(r, n, bars); break;
          case Kind::Mema: RunSmootherGroup<MemaStep>(r, n, bars); break;
          default: RunSmootherGroup<DmaStep>(r, n, bars); break;
        }
      };
      smooth(runs, count, m);
      for (int r = 0; r < count; ++r) {
        if (runs[r].length == m) continue;
        const SmootherRun rest{runs[r].state, Block{runs[r].in.x + m, runs[r].in.v + m},
                               Block{runs[r].out.x + m, runs[r].out.v + m}, false, runs[r].length - m};
        smooth(&rest, 1, rest.length);
      }
    }
  }
  run.Bar = endBar - 1;
  run.Depth = 0;
  return true;
}
