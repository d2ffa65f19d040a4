/*
 * Decides whether the indexes and counts of a compiled formula agree with its own tables.
 * IsMachineConsistent first settles the empty form and the signs of the header counts, because the
 * later range checks use those counts as upper bounds. It then checks the variables as a set, and
 * each instruction by itself against the header, the string pool and the variable table. The first
 * mismatch ends the check with false, and nothing is modified.
 */
#include "store/formulalib/MachineCheck.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

// The compiler's opcodes that carry indexes; they are stored in every compiled formula,
// so their values never change.
constexpr int32_t kFirstVariableOp = 1;  // loads and stores of variables: 1 to 9
constexpr int32_t kLastVariableOp = 9;
constexpr int32_t kJumpIfFalse = 12;
constexpr int32_t kIfExpressionJump = 13;  // two targets
constexpr int32_t kJump = 14;
constexpr int32_t kEnd = 15;
constexpr int32_t kCallFormula = 16;
constexpr int32_t kOutputLine = 17;
constexpr int32_t kHxtjData = 1608;  // reads a statistic named in the string pool

constexpr size_t kMaxRefLines = 7;

// The opcodes the compiler writes, first and last of each block: the machine's own
// operations, then the built-in functions by category. Values between the blocks name no
// operation.
struct OpcodeBlock {
  int32_t first;
  int32_t last;
};
// Both ends of a block belong to it: 39 and 201 are known, 40 to 200 are not. An opcode the
// compiler gains must be added here, or formulas using it are refused.
constexpr OpcodeBlock kOpcodeBlocks[] = {
    {1, 39},       // the machine's own operations
    {201, 220},    // math
    {401, 412},    // strings
    {601, 611},    // drawing
    {801, 838},    // quotes
    {1001, 1026},  // references to earlier bars
    {1200, 1201},  // future functions
    {1301, 1309},  // statistics
    {1400, 1406},  // indicators
    {1501, 1510},  // time
    {1600, 1613},  // others
    {1700, 1703},  // finance
    {1800, 1802},  // trading
    {1900, 1905},  // commentary
};

// Half-open range, `end` excluded. The 64-bit parameters let int32 fields and table sizes be
// compared without narrowing.
bool Within(int64_t value, int64_t low, int64_t end) { return value >= low && value < end; }

bool VariablesConsistent(const MACHINE_TYPE& m) {
  std::vector<int32_t> slots;
  std::vector<int32_t> inputs;
  for (const auto& [name, var] : m.Variables) {
    if (!Within(var.Slot, 0, m.SlotCount) || var.Size < 1) return false;
    slots.push_back(var.Slot);
    if (var.IsInput) {
      if (!Within(var.InputNumber, 0, m.InputCount)) return false;
      inputs.push_back(var.InputNumber);
    }
  }
  std::sort(slots.begin(), slots.end());
  std::sort(inputs.begin(), inputs.end());
  // Sorting puts equal numbers side by side. Distinct input numbers below InputCount, and exactly
  // InputCount of them, must be 0 to InputCount - 1 once each: for a count of 3, {0, 1, 2} passes,
  // {0, 2} fails on the count and {0, 2, 2} on the duplicate.
  return std::adjacent_find(slots.begin(), slots.end()) == slots.end() &&
         std::adjacent_find(inputs.begin(), inputs.end()) == inputs.end() &&
         inputs.size() == static_cast<size_t>(m.InputCount);
}

bool InstructionConsistent(const MACHINE_TYPE& m, const tag_MACHINE_CODE_STRUCT& code) {
  const auto codeSize = static_cast<int64_t>(m.Code.size());
  const auto poolSize = static_cast<int64_t>(m.Strings.size());
  // Widened before adding, so two large int32 counts cannot overflow.
  const int64_t outputs = int64_t{m.OutputLineCount} + m.ValuelessOutputCount;
  const int32_t* slot = code.Slot;

  // These range checks apply to every opcode and let -1 through as "not used"; the switch below
  // refuses -1 where the opcode needs the field.
  if (!Within(slot[SLOT_JUMP_TARGET], -1, codeSize) || !Within(slot[SLOT_SECOND_TARGET], -1, codeSize)) return false;
  if (!Within(slot[SLOT_VAR_SLOT], -1, m.SlotCount) || slot[SLOT_VAR_SIZE] < -1) return false;
  if (!Within(slot[SLOT_REFERENCE], -1, m.ReferenceCallCount)) return false;
  // The + 1 makes an argument count equal to kMachineStackCells acceptable.
  if (!Within(slot[SLOT_ARG_COUNT], -1, kMachineStackCells + 1)) return false;
  if (!Within(slot[SLOT_CALL_NUMBER], -1, m.FormulaCallCount)) return false;
  // For the draw-line number and the pool index 0 also serves as the unused value, so it passes
  // even when the count or the pool is empty.
  if (code.DrawLineNumber != 0 && !Within(code.DrawLineNumber, 0, m.DrawLineCallCount)) return false;
  if (code.PoolIndex != 0 && !Within(code.PoolIndex, 0, poolSize)) return false;
  if (!Within(code.OutputIndex, -1, outputs)) return false;

  if (!IsKnownOpcode(code.Opcode)) return false;
  switch (code.Opcode) {
    case kJumpIfFalse:
    case kJump:
      return slot[SLOT_JUMP_TARGET] >= 0;
    case kIfExpressionJump:
      return slot[SLOT_JUMP_TARGET] >= 0 && slot[SLOT_SECOND_TARGET] >= 0;
    case kCallFormula:
      return slot[SLOT_CALL_NUMBER] >= 0 && slot[SLOT_ARG_COUNT] >= 0;
    case kOutputLine:
      return code.OutputIndex >= 0;
    case kHxtjData:
      // Tested again without the exemption for 0: this opcode does read the pool, so index 0 needs
      // a pool with at least one text.
      return Within(code.PoolIndex, 0, poolSize);
    default:
      break;
  }
  // Text2 holds the variable's name; the slot and size in the instruction must repeat those of the
  // table entry.
  if (code.Opcode >= kFirstVariableOp && code.Opcode <= kLastVariableOp) {
    const auto var = m.Variables.find(code.Text2);
    return var != m.Variables.end() && slot[SLOT_VAR_SLOT] == var->second.Slot &&
           slot[SLOT_VAR_SIZE] == var->second.Size;
  }
  return true;
}

}  // namespace

bool IsKnownOpcode(int32_t opcode) {
  return std::any_of(std::begin(kOpcodeBlocks), std::end(kOpcodeBlocks),
                     [opcode](const OpcodeBlock& block) { return opcode >= block.first && opcode <= block.last; });
}

bool IsMachineConsistent(const MACHINE_TYPE& m) {
  // Must come before the test for empty code, which would refuse a directory's form.
  if (m == MACHINE_TYPE{}) return true;
  // A negative count could hide in a sum: 5 and -2 would pass as 3 outputs.
  for (int32_t word : {m.OutputLineCount, m.ValuelessOutputCount, m.SlotCount, m.InputCount, m.ReferenceCallCount,
                       m.DrawLineCallCount, m.FormulaCallCount, m.ExplainOutputCount}) {
    if (word < 0) return false;
  }
  if (m.RefLines.size() > kMaxRefLines || !VariablesConsistent(m)) return false;
  // With the end instruction last, code running on from any jump target meets it before leaving
  // the table.
  if (m.Code.empty() || m.Code.back().Opcode != kEnd) return false;
  int64_t outputLines = 0;
  for (const tag_MACHINE_CODE_STRUCT& code : m.Code) {
    if (!InstructionConsistent(m, code)) return false;
    if (code.Opcode == kOutputLine) ++outputLines;
  }
  return outputLines == m.OutputLineCount;
}
