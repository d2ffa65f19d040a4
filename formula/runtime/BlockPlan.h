// Block runs: the plan of a straight-line program for a full run that keeps no call-site
// records (BlockPlan.cpp makes it when the program is decoded, BlockRun.cpp runs it).
// Internal to the runtime.
//
// Every stack cell of the program becomes a value and every operation a loop over a block
// of bars. Averages that depend on their own previous value (EMA, SMA, MEMA, DMA) are
// chains of divisions: they run together, several sites in one loop, and whatever reads
// such an average works one level later, on the block before. So each operation has a level
// (the averages on its path), values live in rings of blocks as long as a later level reads
// them, and a value whose earlier bars a window reads keeps its history for the whole series
// (a bar field's history is the bars themselves).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/XString.h"

class CFormulaProgram;
struct tag_DECODED_INSTRUCTION;

namespace blockrun {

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
  // State carried from bar to bar, one operation after another.
  Ma,
  Sum,
  Hhv,
  Llv,
  Ref,
  Cross,
  BarsLast,
  History,  // keeps a value's history for the windows that read it
  // Averages of their own previous value: run together, by kind.
  Ema,
  Sma,
  Mema,
  Dma,
  Output,
};

constexpr int kSmootherKinds = 4;
// Sites of one kind; a program with more runs by columns.
constexpr int kMaxSmoothers = 64;

inline bool IsSmoother(Kind k) { return k >= Kind::Ema && k <= Kind::Dma; }
// The windows over earlier bars of their first argument.
inline bool IsWindow(Kind k) { return k >= Kind::Ma && k <= Kind::Ref; }

struct Value {
  int level = 0;
  int lag = 0;  // blocks a later level reads back
  bool smoothed = false;
  bool constant = false;
  int variable = -1;  // a constant read from the run's variables at this offset; else `number`
  double number = 0;
  bool alwaysValid = false;  // BARSLAST's: valid at every bar, a whole count of bars from 0 to the bar
  int field = -1;            // a bar field's offset: its history is the bars
  int history = -1;          // the history that a History op keeps of it
};

struct Op {
  Kind kind = Kind::Field;
  int level = 0;
  int out = -1;
  std::vector<int> in;
  int fieldOffset = 0;
  // REF whose period may be invalid where its argument is valid records its own history
  // (the loop's records hold no value there).
  int ownHistory = -1;
  // A window's source of its argument's earlier bars, fixed when it is planned: the kept
  // history, else (-1) the bars of a field. A field's history kept for a later window is
  // written after this one has run on the block.
  int history = -1;
  // MA and SUM: the window later in the program that runs in this one's loop (each sum waits
  // on the one before it, so two chains in one loop overlap), and on that partner, the
  // window whose loop it runs in.
  int partner = -1;
  int runsWith = -1;
  const tag_DECODED_INSTRUCTION* instruction = nullptr;  // Output: the line and its style
  const CXStringT* name = nullptr;                       // Output: the cell's name
};

struct Plan {
  std::vector<Value> values;
  std::vector<Op> ops;  // program order
  std::vector<int> smoothers[kSmootherKinds];
  int levels = 1;
  int histories = 0;  // kept by History ops and by REFs of their own
};

// The plan of `program`, or null when the program needs the machine's loop or the column
// runs (jumps, texts, arrays, formula calls, drawing, trading, built-ins without a block
// form, periods that change by bar).
std::shared_ptr<const Plan> MakePlan(const CFormulaProgram& program);

}  // namespace blockrun
