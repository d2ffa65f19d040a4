// Block runs: a full run of a straight-line program (RunFormula over a whole series) that
// keeps no call-site records. Screening and the first run of a chart read only the output
// lines; the records are what a later last-bar run continues from, and a result made here
// is run in full with its records at its first last-bar run instead (FormulaRunner::Run).
//
// The plan (BlockPlan.h) gives every operation a level; step by step, every operation runs
// on the block of its level (step minus level), and then the averages of their own previous
// value run together, by kind, each on the block of its level. Every value is the loop's,
// bit for bit. A REF that would refuse a negative period gives the run up, and the loop
// runs it again to the same error.
#include <algorithm>
#include <cstring>
#include <vector>

#include "formula/runtime/BlockKernels.h"
#include "formula/runtime/BlockPlan.h"
#include "formula/runtime/ColumnRun.h"
#include "formula/runtime/FormulaRunner.h"
#include "formula/runtime/MachineState.h"

namespace blockrun {
namespace {

// The run's memory, kept by the thread for its next run: a run allocates nothing once the
// thread has run a formula of its size.
struct Scratch {
  std::vector<double> numbers;
  std::vector<uint8_t> flags;
  std::vector<double> constant;
  std::vector<uint8_t> constantValid;
  std::vector<OpState> states;
  std::vector<SmootherParams> params;
  std::vector<size_t> values;     // per value: where its ring starts (constants: their block)
  std::vector<size_t> histories;  // per history: where it starts
  SmootherRun smoothers[kSmootherKinds][kMaxSmoothers];
};

// The periods of a window or an average, taken apart once as the handlers take them apart
// at every bar; false for periods the loop must run (bar arithmetic with the smallest int
// would overflow where the loop's does; a constant negative REF is refused there).
bool BindPeriods(const Op& op, const Plan& plan, const Scratch& scratch, OpState& s) {
  if (!IsWindow(op.kind) && !IsSmoother(op.kind)) return true;
  const auto v = static_cast<size_t>(op.in[1]);
  if (!plan.values[v].constant) return op.kind == Kind::Ref;
  s.period = scratch.constant[v];
  s.periodValid = scratch.constantValid[v] != 0;
  s.n = ToInt(s.period);
  if (s.periodValid && s.n == INT32_MIN) return false;
  if (op.kind == Kind::Ref && s.periodValid && s.n < 0) return false;
  if (op.kind == Kind::Sma) {
    const auto third = static_cast<size_t>(op.in[2]);
    s.third = scratch.constant[third];
    s.thirdValid = scratch.constantValid[third] != 0;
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
  const size_t opCount = plan->ops.size();

  // Constants of this run: pushed numbers, and the variables' values at the start of a bar.
  scratch.constant.assign(valueCount, 0.0);
  scratch.constantValid.assign(valueCount, 0);
  for (size_t v = 0; v < valueCount; ++v) {
    const Value& value = plan->values[v];
    if (!value.constant) continue;
    const double number = value.variable >= 0 ? run.Numbers[value.variable] : value.number;
    scratch.constant[v] = number;
    scratch.constantValid[v] = value.variable >= 0 ? run.NumberValid[value.variable] != 0 : Finite(number);
  }
  scratch.states.assign(opCount, OpState{});
  scratch.params.assign(opCount, SmootherParams{});
  for (size_t k = 0; k < opCount; ++k) {
    if (!BindPeriods(plan->ops[k], *plan, scratch, scratch.states[k])) return false;
    if (IsSmoother(plan->ops[k].kind)) scratch.params[k] = ParamsOf(plan->ops[k].kind, scratch.states[k]);
  }

  // Memory: a ring of blocks per value, a block per constant, the whole series per history.
  size_t size = 0;
  scratch.values.assign(valueCount, 0);
  for (size_t v = 0; v < valueCount; ++v) {
    scratch.values[v] = size;
    const Value& value = plan->values[v];
    size += (value.constant ? 1 : static_cast<size_t>(value.lag) + 1) * kBlock;
  }
  scratch.histories.assign(static_cast<size_t>(plan->histories), 0);
  for (size_t& history : scratch.histories) {
    history = size;
    size += static_cast<size_t>(endBar);
  }
  if (scratch.numbers.size() < size) {
    scratch.numbers.resize(size);
    scratch.flags.resize(size);
  }
  double* const numbers = scratch.numbers.data();
  uint8_t* const flags = scratch.flags.data();
  for (size_t v = 0; v < valueCount; ++v) {
    if (!plan->values[v].constant) continue;
    std::fill_n(numbers + scratch.values[v], kBlock, scratch.constant[v]);
    std::fill_n(flags + scratch.values[v], kBlock, scratch.constantValid[v]);
  }
  auto blockOf = [&](int v, int b) {
    const Value& value = plan->values[static_cast<size_t>(v)];
    const size_t slot = value.constant || value.lag == 0 ? 0 : static_cast<size_t>(b % (value.lag + 1));
    const size_t at = scratch.values[static_cast<size_t>(v)] + slot * kBlock;
    return Block{numbers + at, flags + at};
  };
  const auto* const bars = reinterpret_cast<const unsigned char*>(run.Bars);
  auto historyOf = [&](int h) {
    const size_t at = scratch.histories[static_cast<size_t>(h)];
    return ArrayHistory{numbers + at, flags + at};
  };

  // The state the last bar starts from, as the loop keeps it: such programs change none of it.
  CFormulaResult& result = *run.Result;
  result.m_tradeBeforeLast = result.m_trade;
  result.m_explainBeforeLast = result.m_explain;
  result.m_signalsBeforeLast = result.m_signals;

  const int blocks = (endBar + kBlock - 1) / kBlock;
  for (int step = 0; step < blocks + plan->levels - 1; ++step) {
    for (size_t k = 0; k < opCount; ++k) {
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
      // A window's argument's earlier bars: the bars of a field, else its kept history.
      const Value* source = !op.in.empty() ? &plan->values[static_cast<size_t>(op.in[0])] : nullptr;
      const bool fromBars = source != nullptr && source->field >= 0 && op.history < 0;
      const FieldHistory barHistory{fromBars ? bars + source->field : nullptr};
      const ArrayHistory keptHistory = op.history >= 0 ? historyOf(op.history) : ArrayHistory{nullptr, nullptr};
      switch (op.kind) {
        case Kind::Field: Field(bars + static_cast<size_t>(i0) * sizeof(*run.Bars) + op.fieldOffset, out, m); break;
        case Kind::Add: Arithmetic(a, c, out, [](double p, double q) { return p + q; }); break;
        case Kind::Sub: Arithmetic(a, c, out, [](double p, double q) { return p - q; }); break;
        case Kind::Mul: Arithmetic(a, c, out, [](double p, double q) { return p * q; }); break;
        case Kind::Div: Divide(a, c, out); break;
        case Kind::Mod: Arithmetic(a, c, out, [](double p, double q) { return std::fmod(p, q); }); break;
        case Kind::Gt: Comparison(a, c, out, [](double p, double q) { return p > q; }); break;
        case Kind::Ge: Comparison(a, c, out, [](double p, double q) { return p >= q; }); break;
        case Kind::Lt: Comparison(a, c, out, [](double p, double q) { return p < q; }); break;
        case Kind::Le: Comparison(a, c, out, [](double p, double q) { return p <= q; }); break;
        case Kind::Eq: Comparison(a, c, out, [](double p, double q) { return std::fabs(p - q) < 1e-6; }); break;
        case Kind::Ne: Comparison(a, c, out, [](double p, double q) { return std::fabs(p - q) >= 1e-6; }); break;
        case Kind::And:
          // Integer parts: 0.5 AND 1 is false.
          Comparison(a, c, out, [](double p, double q) { return std::trunc(p) > 0 && std::trunc(q) > 0; });
          break;
        case Kind::Or: Or(a.x, a.v, c.x, c.v, out.x, out.v); break;
        case Kind::Not: Not(a.x, a.v, out.x, out.v); break;
        case Kind::Abs: Abs(a, out); break;
        case Kind::Max:
        case Kind::Min: {
          const bool highest = op.kind == Kind::Max;
          const double start = highest ? -DBL_MAX : DBL_MAX;
          std::fill_n(out.x, kBlock, start);
          for (const int argument : op.in) {
            const Block arg = blockOf(argument, b);
            Extremum(arg.x, arg.v, out.x, highest);
          }
          for (int j = 0; j < kBlock; ++j) {
            if (out.x[j] == start) out.x[j] = 0.0;
            out.v[j] = Finite(out.x[j]);
          }
          break;
        }
        case Kind::History: {
          KeepHistory(a, historyOf(source->history), i0, m);
          break;
        }
        case Kind::Ma:
        case Kind::Sum: {
          if (op.runsWith >= 0) break;  // ran in its partner's loop
          const bool mean = op.kind == Kind::Ma;
          if (op.partner < 0) {
            if (fromBars) {
              Window(s, barHistory, a, out, i0, m, mean);
            } else {
              Window(s, keptHistory, a, out, i0, m, mean);
            }
            break;
          }
          const Op& second = plan->ops[static_cast<size_t>(op.partner)];
          OpState& s2 = scratch.states[static_cast<size_t>(op.partner)];
          const Block a2 = blockOf(second.in[0], b), out2 = blockOf(second.out, b);
          const Value& source2 = plan->values[static_cast<size_t>(second.in[0])];
          const bool mean2 = second.kind == Kind::Ma;
          const auto pair = [&](const auto& h1, const auto& h2) {
            WindowPair(s, h1, a, out, mean, s2, h2, a2, out2, mean2, i0, m);
          };
          if (source2.field >= 0 && second.history < 0) {
            const FieldHistory h2{bars + source2.field};
            fromBars ? pair(barHistory, h2) : pair(keptHistory, h2);
          } else {
            const ArrayHistory h2 = historyOf(second.history);
            fromBars ? pair(barHistory, h2) : pair(keptHistory, h2);
          }
          break;
        }
        case Kind::Hhv:
        case Kind::Llv: {
          const bool lowest = op.kind == Kind::Llv;
          if (fromBars) {
            lowest ? Extreme<true>(s, barHistory, a, out, i0, m) : Extreme<false>(s, barHistory, a, out, i0, m);
          } else {
            lowest ? Extreme<true>(s, keptHistory, a, out, i0, m) : Extreme<false>(s, keptHistory, a, out, i0, m);
          }
          break;
        }
        case Kind::Ref: {
          bool refused = false;
          const bool constantPeriod = plan->values[static_cast<size_t>(op.in[1])].constant;
          if (op.ownHistory < 0 && plan->values[static_cast<size_t>(op.in[1])].alwaysValid) {
            if (fromBars) {
              ReferenceBack(barHistory, a.v, c.x, out.x, out.v, i0, m);
            } else {
              ReferenceBack(keptHistory, a.v, c.x, out.x, out.v, i0, m);
            }
          } else if (op.ownHistory >= 0) {
            const ArrayHistory own = historyOf(op.ownHistory);
            refused = !Reference(own, own.x, own.v, a, c, out, i0, m, constantPeriod);
          } else if (fromBars) {
            refused = !Reference(barHistory, nullptr, nullptr, a, c, out, i0, m, constantPeriod);
          } else {
            refused = !Reference(keptHistory, nullptr, nullptr, a, c, out, i0, m, constantPeriod);
          }
          if (refused) return false;
          break;
        }
        case Kind::Cross: Cross(s, a, c, out, i0, m); break;
        case Kind::BarsLast: BarsLast(s, a, out, i0, m); break;
        case Kind::Output:
          result.MakeOutputColumn(op.instruction->A, i0, m, op.instruction->Code->Style, a.x, a.v, op.name);
          break;
        default:
          break;
      }
    }
    // The averages of every level, by kind: each kind's sites in one loop over the bars all
    // of them have; only the series' last block is shorter, and the sites on whole blocks
    // finish theirs alone.
    for (int kind = 0; kind < kSmootherKinds; ++kind) {
      SmootherRun* runs = scratch.smoothers[kind];
      int count = 0;
      int m = kBlock;
      for (const int k : plan->smoothers[kind]) {
        const Op& op = plan->ops[static_cast<size_t>(k)];
        const int b = step - op.level;
        if (b < 0 || b >= blocks) continue;
        const int length = std::min(kBlock, endBar - b * kBlock);
        runs[count++] = SmootherRun{&scratch.states[static_cast<size_t>(k)], &scratch.params[static_cast<size_t>(k)],
                                    blockOf(op.in[0], b), blockOf(op.out, b), b == 0, length};
        m = std::min(m, length);
      }
      if (count == 0) continue;
      const auto smooth = [kind](const SmootherRun* r, int n, int length) {
        switch (static_cast<Kind>(kind + static_cast<int>(Kind::Ema))) {
          case Kind::Ema: RunSmootherGroup<EmaStep>(r, n, length); break;
          case Kind::Sma: RunSmootherGroup<SmaStep>(r, n, length); break;
          case Kind::Mema: RunSmootherGroup<MemaStep>(r, n, length); break;
          default: RunSmootherGroup<DmaStep>(r, n, length); break;
        }
      };
      smooth(runs, count, m);
      for (int r = 0; r < count; ++r) {
        if (runs[r].length == m) continue;
        const SmootherRun rest{runs[r].state,
                               runs[r].params,
                               Block{runs[r].in.x + m, runs[r].in.v + m},
                               Block{runs[r].out.x + m, runs[r].out.v + m},
                               false,
                               runs[r].length - m};
        smooth(&rest, 1, rest.length);
      }
    }
  }
  run.Bar = endBar - 1;
  run.Depth = 0;
  return true;
}
