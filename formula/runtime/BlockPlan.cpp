#include "formula/runtime/BlockPlan.h"

#include <algorithm>
#include <cstring>

#include "formula/runtime/BuiltinHandlers.h"

namespace blockrun {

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
// many leading arguments are series (the rest must be constant over the run; -1: all are
// series).
struct BuiltinForm {
  BuiltinHandler handler;
  Kind kind;
  int arguments;
  int series;
};

const BuiltinForm* FindForm(BuiltinHandler handler) {
  static const BuiltinForm kForms[] = {
      {&builtins::Ma, Kind::Ma, 2, 1},
      {&builtins::Sum, Kind::Sum, 2, 1},
      {&builtins::Hhv, Kind::Hhv, 2, 1},
      {&builtins::Llv, Kind::Llv, 2, 1},
      {&builtins::Ref, Kind::Ref, 2, 2},
      {&builtins::Cross, Kind::Cross, 2, 2},
      {&builtins::BarsLast, Kind::BarsLast, 1, 1},
      {&builtins::Ema, Kind::Ema, 2, 1},
      {&builtins::Sma, Kind::Sma, 3, 1},
      {&builtins::Mema, Kind::Mema, 2, 1},
      {&builtins::Dma, Kind::Dma, 2, 1},
      {&builtins::Abs, Kind::Abs, 1, 1},
      {&builtins::Max, Kind::Max, -1, -1},
      {&builtins::Min, Kind::Min, -1, -1},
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
    return AddValue(value);
  }

  // Adds `op` reading `in`; the value it gives (none for an output).
  int Add(Op op, std::vector<int> in) {
    op.in = std::move(in);
    if (op.kind != Kind::Output) {
      for (const Op& done : m_plan.ops) {
        if (done.kind == op.kind && done.fieldOffset == op.fieldOffset && done.in == op.in) return done.out;
      }
    }
    if (IsWindow(op.kind)) KeepHistory(op);
    op.level = 0;
    for (const int v : op.in) op.level = std::max(op.level, After(v));
    if (op.kind != Kind::Output) {
      Value value;
      value.level = op.level;
      value.smoothed = IsSmoother(op.kind);
      value.alwaysValid = op.kind == Kind::BarsLast;
      if (op.kind == Kind::Field) value.field = op.fieldOffset;
      op.out = AddValue(value);
    }
    return Push(std::move(op));
  }

 private:
  int AddValue(const Value& value) {
    m_plan.values.push_back(value);
    return static_cast<int>(m_plan.values.size()) - 1;
  }

  // The first level at which a reader of value v may run: a smoothed value is read a level
  // after the one that gives it.
  int After(int v) const {
    const Value& value = m_plan.values[static_cast<size_t>(v)];
    return value.constant ? 0 : value.level + (value.smoothed ? 1 : 0);
  }

  int Push(Op op) {
    for (const int v : op.in) {
      Value& value = m_plan.values[static_cast<size_t>(v)];
      if (!value.constant) value.lag = std::max(value.lag, op.level - value.level);
    }
    m_plan.levels = std::max(m_plan.levels, op.level + 1);
    if (IsSmoother(op.kind)) {
      m_plan.smoothers[static_cast<int>(op.kind) - static_cast<int>(Kind::Ema)].push_back(
          static_cast<int>(m_plan.ops.size()));
    }
    m_plan.ops.push_back(std::move(op));
    return m_plan.ops.back().out;
  }

  // A window reads its first argument's earlier bars: from the bars for a field, else from
  // the history that one History op keeps for every reader. A REF whose period may lack a
  // value where its argument has one records its own, as the loop's records do.
  void KeepHistory(Op& window) {
    const int v = window.in[0];
    if (window.kind == Kind::Ref && !m_plan.values[static_cast<size_t>(window.in[1])].constant &&
        !m_plan.values[static_cast<size_t>(window.in[1])].alwaysValid) {
      window.ownHistory = m_plan.histories++;
      return;
    }
    Value& value = m_plan.values[static_cast<size_t>(v)];
    // HHV and LLV scan their window again whenever the extreme may have left it (every bar
    // of a trend), and REF by a constant period reads a run of bars as long as a block, the
    // values and flags of which are whole vectors in a dense copy: they read a field's
    // history from that copy rather than from the bars.
    const bool scans = window.kind == Kind::Hhv || window.kind == Kind::Llv ||
                       (window.kind == Kind::Ref && m_plan.values[static_cast<size_t>(window.in[1])].constant);
    if (value.field >= 0 && !scans) {
      window.history = -1;  // the bars
      return;
    }
    // A constant keeps a history as any value does: the windows read earlier bars of it.
    if (value.history >= 0) {
      window.history = value.history;
      return;
    }
    value.history = m_plan.histories++;
    window.history = value.history;
    Op keeper;
    keeper.kind = Kind::History;
    keeper.in = {v};
    keeper.level = After(v);
    Push(std::move(keeper));
  }

  Plan& m_plan;
};

// Pairs each MA or SUM with the next one of its level whose arguments, and the history it
// reads, are ready when the first runs: ops read only values of ops before them, so the
// second's block is written early without a reader in between seeing it.
void PairWindows(Plan& plan) {
  std::vector<int> producer(plan.values.size(), -1);
  std::vector<int> keeper(static_cast<size_t>(plan.histories), -1);
  for (size_t k = 0; k < plan.ops.size(); ++k) {
    const Op& op = plan.ops[k];
    if (op.out >= 0) producer[static_cast<size_t>(op.out)] = static_cast<int>(k);
    if (op.kind == Kind::History) {
      keeper[static_cast<size_t>(plan.values[static_cast<size_t>(op.in[0])].history)] = static_cast<int>(k);
    }
  }
  auto summing = [](const Op& op) { return op.kind == Kind::Ma || op.kind == Kind::Sum; };
  for (size_t k = 0; k < plan.ops.size(); ++k) {
    Op& first = plan.ops[k];
    if (!summing(first) || first.runsWith >= 0 || first.partner >= 0) continue;
    for (size_t k2 = k + 1; k2 < plan.ops.size(); ++k2) {
      Op& second = plan.ops[k2];
      if (!summing(second) || second.level != first.level || second.partner >= 0 || second.runsWith >= 0) continue;
      bool ready = second.history < 0 || keeper[static_cast<size_t>(second.history)] < static_cast<int>(k);
      for (const int v : second.in) ready = ready && producer[static_cast<size_t>(v)] < static_cast<int>(k);
      if (!ready) continue;
      first.partner = static_cast<int>(k2);
      second.runsWith = static_cast<int>(k);
      break;
    }
  }
}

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
    auto stored = [&](int offset) {
      return std::find_if(variables.begin(), variables.end(), [&](auto& v) { return v.first == offset; });
    };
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
        const auto it = stored(in.A);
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
        const auto it = stored(in.A);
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
  PairWindows(*plan);
  return plan;
}

}  // namespace blockrun
