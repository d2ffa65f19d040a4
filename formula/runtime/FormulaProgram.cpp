/*
 * Turns a stored compiled formula into the instructions, variable layout and initial values that
 * ExecuteMachine runs on, and throws when the stored form contradicts itself. Decode copies the
 * form and then works in a fixed order: DecodeVariables places the variables, DecodeCode resolves
 * each instruction against those places, and CheckStack walks the decoded jumps to prove that no
 * reachable instruction takes more cells than it finds. The block plan comes last, from the
 * finished program. Decoded entries point into the program's own copy of the form, so that copy
 * must not change once decoding has begun.
 */
#include "formula/runtime/FormulaProgram.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "formula/compiler/AsmOpType.h"
#include "formula/runtime/BlockPlan.h"
#include "formula/runtime/MachineException.h"

namespace {

[[noreturn]] void ThrowDamaged() {
  throw CMachineException::Plain(u"运行时错误：公式的编译代码已经损坏，请重新编译该公式后再运行！");
}

void Require(bool condition) {
  if (!condition) ThrowDamaged();
}

// Half-open: `end` itself is refused, so with `low` 0 an `end` of 0 refuses every value. The
// 64-bit parameters take 32-bit fields and container sizes without narrowing.
bool Within(int64_t value, int64_t low, int64_t end) { return value >= low && value < end; }

// These range tests rely on the variable opcodes lying side by side, loads before stores. An
// opcode inserted among them would be taken for a variable operation.
bool IsVariableOp(int opcode) { return opcode >= ASM_LOADNUM && opcode <= ASM_STORESTRELEM; }
bool IsTextVariableOp(int opcode) {
  return opcode == ASM_LOADSTR || opcode == ASM_LOADSTRELEM || opcode == ASM_STORESTR || opcode == ASM_STORESTRELEM;
}
bool IsStoreOp(int opcode) { return opcode >= ASM_STORENUM && opcode <= ASM_STORESTRELEM; }

}  // namespace

std::shared_ptr<const CFormulaProgram> CFormulaProgram::Decode(const MACHINE_TYPE& machine) {
  std::shared_ptr<CFormulaProgram> program(new CFormulaProgram());
  // The copy comes first because the decoding steps keep pointers to names, texts and instructions
  // of m_machine; pointers into the caller's argument would dangle once it is gone.
  program->m_machine = machine;
  program->DecodeVariables();
  program->DecodeCode();
  program->CheckStack();
  program->m_blocks = blockrun::MakePlan(*program);
  return program;
}

void CFormulaProgram::DecodeVariables() {
  const MACHINE_TYPE& m = m_machine;
  for (int32_t word : {m.OutputLineCount, m.ValuelessOutputCount, m.SlotCount, m.InputCount, m.ReferenceCallCount,
                       m.DrawLineCallCount, m.FormulaCallCount, m.ExplainOutputCount}) {
    Require(word >= 0);
  }
  // Every call site, line and slot is named by at least one instruction or variable, so no
  // count can exceed these; a larger count would only size memory for nothing.
  const auto codeSize = static_cast<int64_t>(m.Code.size());
  Require(m.ReferenceCallCount <= codeSize && m.DrawLineCallCount <= codeSize && m.FormulaCallCount <= codeSize);
  // Added in 64 bits, since two large 32-bit counts could overflow to a negative sum and pass.
  Require(int64_t{m.OutputLineCount} + m.ValuelessOutputCount <= codeSize);
  Require(m.SlotCount <= static_cast<int64_t>(m.Variables.size()));
  Require(m.InputCount <= static_cast<int64_t>(m.Variables.size()));

  // Which slots some instruction stores into.
  std::vector<bool> written(static_cast<size_t>(m.SlotCount), false);
  for (const tag_MACHINE_CODE_STRUCT& code : m.Code) {
    // A store to a slot out of range is only skipped here, to keep the index inside `written`;
    // DecodeCode refuses it.
    if (IsStoreOp(code.Opcode) && Within(code.Slot[SLOT_VAR_SLOT], 0, m.SlotCount)) {
      written[static_cast<size_t>(code.Slot[SLOT_VAR_SLOT])] = true;
    }
  }

  // -1 marks a slot that no variable has claimed. The loop below uses it to refuse two variables
  // on one slot, DecodeCode to refuse an instruction whose slot has no variable.
  m_slotToVariable.assign(static_cast<size_t>(m.SlotCount), -1);
  int64_t elements = 0;
  struct Entry {
    const CXStringT* name;
    const tag_MACHINE_VAR_STRUCT* var;
  };
  std::vector<Entry> entries;
  for (const auto& [name, var] : m.Variables) {
    Require(Within(var.Slot, 0, m.SlotCount) && var.Size >= 1);
    Require(!var.IsInput || Within(var.InputNumber, 0, m.InputCount));
    Require(m_slotToVariable[static_cast<size_t>(var.Slot)] == -1);
    elements += var.Size;
    // Tested before the initial-value arrays grow, and summed in 64 bits, so huge sizes end in
    // this message and not in a huge allocation or an overflow.
    if (elements > kMaxVariableElements) {
      throw CMachineException::Plain(u"运行时错误: 数组%s[%d]的大小超出了允许的范围,全部变量最多只能有%d个元素!", name,
                                     var.Size, kMaxVariableElements);
    }
    m_slotToVariable[static_cast<size_t>(var.Slot)] = static_cast<int>(entries.size());
    entries.push_back({&name, &var});
  }

  // Written variables first, so that a bar restores one leading run of each array.
  m_variables.resize(entries.size());
  // Numbers and texts have separate offsets. Take three numeric variables in this order: a written
  // scalar, an unwritten scalar and a written array of 3. Pass 0 gives the first offset 0 and the
  // array offsets 1 to 3, pass 1 gives the unwritten one offset 4, and m_writtenNumbers is 4.
  int numbers = 0;
  int texts = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < entries.size(); ++i) {
      const tag_MACHINE_VAR_STRUCT& var = *entries[i].var;
      if (written[static_cast<size_t>(var.Slot)] != (pass == 0)) continue;
      // The layout keeps the entry's index i in either pass, because m_slotToVariable already
      // refers to it; only the offsets follow the passes.
      tag_VARIABLE_LAYOUT& layout = m_variables[i];
      layout.Name = entries[i].name;
      layout.IsText = var.DataType == DATATYPE_STRING;
      layout.Size = var.Size;
      layout.InputNumber = var.IsInput ? var.InputNumber : -1;
      if (layout.IsText) {
        layout.Offset = texts;
        texts += var.Size;
        m_textInit.insert(m_textInit.end(), static_cast<size_t>(var.Size), var.InitText);
      } else {
        layout.Offset = numbers;
        numbers += var.Size;
        m_numberInit.insert(m_numberInit.end(), static_cast<size_t>(var.Size), var.InitNumber);
      }
    }
    if (pass == 0) {
      m_writtenNumbers = numbers;
      m_writtenTexts = texts;
    }
  }
}

void CFormulaProgram::DecodeCode() {
  const MACHINE_TYPE& m = m_machine;
  const auto n = static_cast<int64_t>(m.Code.size());
  const int64_t lines = int64_t{m.OutputLineCount} + m.ValuelessOutputCount;
  m_code.resize(m.Code.size());
  for (size_t pc = 0; pc < m.Code.size(); ++pc) {
    const tag_MACHINE_CODE_STRUCT& code = m.Code[pc];
    tag_DECODED_INSTRUCTION& in = m_code[pc];
    in.Code = &code;
    // Clamped to fit 16 bits, a negative opcode becoming 0; the tests below read code.Opcode
    // itself. Op stays OP_NOP unless a later step sets it.
    in.Opcode = static_cast<uint16_t>(std::clamp(code.Opcode, 0, 0xFFFF));
    if (code.Opcode >= ASM_LOADNUM && code.Opcode <= ASM_RESTYLE) in.Op = static_cast<uint8_t>(code.Opcode);

    if (IsVariableOp(code.Opcode)) {
      Require(Within(code.Slot[SLOT_VAR_SLOT], 0, m.SlotCount));
      const int index = m_slotToVariable[static_cast<size_t>(code.Slot[SLOT_VAR_SLOT])];
      Require(index >= 0);
      const tag_VARIABLE_LAYOUT& var = m_variables[static_cast<size_t>(index)];
      // The loop tests an array index against in.B alone and picks the number or text array by the
      // operation alone. A size or type that disagrees with the variable could make it read other
      // variables' elements or run past the array.
      Require(var.Size == code.Slot[SLOT_VAR_SIZE] && var.IsText == IsTextVariableOp(code.Opcode));
      in.A = var.Offset;
      in.B = var.Size;
      // For STORENUMOUT the text is the name the loop attaches to the cell it leaves on the stack,
      // which OUTPUTLINE passes on with the value.
      in.Text = code.Opcode == ASM_STORENUMOUT ? &code.Text2 : var.Name;
      continue;
    }
    switch (code.Opcode) {
      case ASM_PUSHNUM: in.Number = code.Number; continue;
      case ASM_PUSHSTR: in.Text = &code.Text1; continue;
      case ASM_JUMPFALSE:
      case ASM_JUMP:
        // n itself is refused, so no jump can aim at the end instruction appended below.
        Require(Within(code.Slot[SLOT_JUMP_TARGET], 0, n));
        in.A = code.Slot[SLOT_JUMP_TARGET];
        continue;
      case ASM_IFEXPRJUMP:
        Require(Within(code.Slot[SLOT_JUMP_TARGET], 0, n) && Within(code.Slot[SLOT_SECOND_TARGET], 0, n));
        // A is taken when the condition is false, B when it is invalid.
        in.A = code.Slot[SLOT_JUMP_TARGET];
        in.B = code.Slot[SLOT_SECOND_TARGET];
        continue;
      case ASM_CALLFORMULA:
        Require(Within(code.Slot[SLOT_ARG_COUNT], 0, kMachineStackCells + 1));
        Require(Within(code.Slot[SLOT_CALL_NUMBER], 0, m.FormulaCallCount));
        in.ArgumentCount = static_cast<uint8_t>(code.Slot[SLOT_ARG_COUNT]);
        in.A = code.Slot[SLOT_CALL_NUMBER];
        continue;
      case ASM_OUTPUTLINE:
      case ASM_RESTYLE:
        Require(Within(code.OutputIndex, 0, lines));
        in.A = code.OutputIndex;
        continue;
      default: break;
    }
    if (code.Opcode <= ASM_RESTYLE) continue;

    const tag_BUILTIN_INFO* builtin = FindBuiltin(code.Opcode);
    if (builtin == nullptr) continue;  // names no operation: passed over
    const uint16_t flags = builtin->Flags;
    int arguments = builtin->Arguments;
    if (flags & BUILTIN_COUNTED) {
      Require(Within(code.Slot[SLOT_ARG_COUNT], 0, kMachineStackCells + 1));
      arguments = code.Slot[SLOT_ARG_COUNT];
    }
    in.ArgumentCount = static_cast<uint8_t>(arguments);
    if (flags & BUILTIN_REFERENCE) {
      Require(Within(code.Slot[SLOT_REFERENCE], 0, m.ReferenceCallCount));
      in.A = code.Slot[SLOT_REFERENCE];
    }
    if (flags & BUILTIN_DRAWLINE) {
      Require(Within(code.DrawLineNumber, 0, m.DrawLineCallCount));
      in.B = code.DrawLineNumber;
    }
    // Only checked, not copied: the index stays reachable through in.Code.
    if (flags & BUILTIN_LINE) Require(Within(code.OutputIndex, 0, lines));
    if (flags & BUILTIN_POOL) {
      Require(Within(code.PoolIndex, 0, static_cast<int64_t>(m.Strings.size())));
      in.A = code.PoolIndex;
    }
    // Sites are numbered from 0 in program order, so the final value is their count.
    if (flags & BUILTIN_BACKWRITE) in.C = m_backWriteSites++;
    if (flags & BUILTIN_WHOLE) m_needsFullRun = true;
    if (flags & BUILTIN_TRADE) m_usesTrade = true;
    if ((flags & BUILTIN_LEVELS) && (flags & BUILTIN_REFERENCE)) m_levelSites.push_back(in.A);
    if (flags & BUILTIN_BARFIELD) {
      in.Op = OP_BARFIELD;
      // A becomes the byte offset of a float inside the bar, which the loop reads itself without
      // calling a handler.
      in.A = builtin->BarFieldOffset;
    } else {
      in.Op = OP_BUILTIN;
      in.Handler = builtin->Handler;
    }
  }
  // Taken before the end instruction is added, so CodeSize() counts the formula's own instructions
  // only.
  m_codeSize = m_code.size();
  // An end past the last instruction: the loop stops there without counting instructions.
  tag_DECODED_INSTRUCTION sentinel;
  sentinel.Op = OP_END;
  m_code.push_back(sentinel);
}

// No instruction may take more cells than every way to it leaves on the stack. The depth
// each instruction is reached with at least is found by a walk over the jumps; the loop
// then never reads below the stack's bottom. (The room above is checked where cells are
// added, since a loop may leave cells behind on every round.)
void CFormulaProgram::CheckStack() const {
  const int n = CodeSize();
  if (n == 0) return;
  std::vector<int> least(static_cast<size_t>(n), INT_MAX);
  std::vector<int> work;
  // Queues an instruction again only when it is reached with fewer cells than before. Depths
  // cannot fall below 0, so the walk ends even over loops: one that leaves a cell behind on each
  // round returns to its head with depth 1 against 0 and is not queued again.
  auto reach = [&](int pc, int depth) {
    if (pc >= n) return;  // past the last instruction: the bar ends
    if (depth < least[static_cast<size_t>(pc)]) {
      least[static_cast<size_t>(pc)] = depth;
      work.push_back(pc);
    }
  };
  reach(0, 0);
  while (!work.empty()) {
    const int pc = work.back();
    work.pop_back();
    const int depth = least[static_cast<size_t>(pc)];
    const tag_DECODED_INSTRUCTION& in = m_code[static_cast<size_t>(pc)];
    int need = 0;
    int after = depth;
    switch (in.Op) {
      case OP_LOADNUM:
      case OP_LOADSTR:
      case OP_PUSHNUM:
      case OP_PUSHSTR:
      case OP_BARFIELD: after = depth + 1; break;
      case OP_LOADNUMELEM:
      case OP_LOADSTRELEM:
      case OP_STORENUMOUT:
      case OP_NOT: need = 1; break;
      case OP_STORENUM:
      case OP_STORESTR:
      case OP_OUTPUTLINE:
        need = 1;
        after = depth - 1;
        break;
      case OP_STORENUMELEM:
      case OP_STORESTRELEM:
        need = 2;
        after = depth - 2;
        break;
      case OP_JUMPFALSE:
        Require(depth >= 1);
        reach(in.A, depth - 1);
        reach(pc + 1, depth - 1);
        continue;
      // An invalid condition stays on the stack on the way to B, as in the loop; the other two
      // ways lose it.
      case OP_IFEXPRJUMP:
        Require(depth >= 1);
        reach(in.A, depth - 1);
        reach(pc + 1, depth - 1);
        reach(in.B, depth);
        continue;
      case OP_JUMP: reach(in.A, depth); continue;
      case OP_CALLFORMULA:
      case OP_BUILTIN: {
        const bool value = in.Op == OP_CALLFORMULA || (FindBuiltin(in.Opcode)->Flags & BUILTIN_VALUE);
        need = in.ArgumentCount;
        // With three arguments and a depth of 4, a call that gives a value leaves 4 - 3 + 1 = 2
        // cells, one that gives none leaves 1.
        after = depth - in.ArgumentCount + (value ? 1 : 0);
        break;
      }
      case OP_ADD:
      case OP_CONCAT:
      case OP_SUB:
      case OP_MUL:
      case OP_DIV:
      case OP_MOD:
      case OP_GT:
      case OP_GTSTR:
      case OP_GE:
      case OP_GESTR:
      case OP_LT:
      case OP_LTSTR:
      case OP_LE:
      case OP_LESTR:
      case OP_EQ:
      case OP_EQSTR:
      case OP_NE:
      case OP_NESTR:
      case OP_AND:
      case OP_OR:
        need = 2;
        after = depth - 1;
        break;
      default:  // NOP, END, RESTYLE
        // END goes on to the next instruction as well, because a loop started on an end
        // instruction passes over it.
        break;
    }
    Require(depth >= need);
    reach(pc + 1, after);
  }
}
