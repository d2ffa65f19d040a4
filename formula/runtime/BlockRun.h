// Block runs (BlockRun.cpp): the plan of a straight-line program for a full run that keeps
// no call-site records. Internal to the runtime and its tests.
#pragma once

#include <memory>

class CFormulaProgram;

namespace blockrun {

struct Plan;

// The plan of `program`, made once when the program is decoded; null when the program
// needs the machine's loop or the column runs (jumps, texts, arrays, formula calls,
// drawing, trading, built-ins without a block form, or periods that change by bar).
std::shared_ptr<const Plan> MakePlan(const CFormulaProgram& program);

}  // namespace blockrun
