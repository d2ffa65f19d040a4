/*
 * Walks the syntax tree and appends instructions for a stack machine to the shared compile state:
 * operands first, then the operation that uses them. Generate drives the order: variable table,
 * statements, jump targets, end marker. Control structures create named labels and emit jumps to
 * them; a jump whose label has no position yet is listed in m_pendingJumps and filled in at the
 * end. The label stacks tell nested expressions which loop they are in, and output nodes draw
 * their default colours from a cursor that runs on through the formula.
 */
#include "formula/compiler/MachineCodeGenerator.h"

#include "formula/compiler/AsmOpType.h"
#include "formula/compiler/CompileState.h"
#include "formula/compiler/CompilerException.h"
#include "formula/compiler/NumberText.h"

namespace {

// The first built-in call with the flag: the children of each element of the chain in
// slot order, then the elements themselves, the last first (a depth-first walk that
// visits a node after its children and its successors).
bool IsFlaggedCall(const SYNTAX_NODE* node, bool future) {
  // The argument picks which of the two flags is tested; the rest of the test is shared.
  return node->NodeClass == NODE_EXPRESSION && node->Kind == KIND_CALL && (future ? node->IsFuture : node->IsReference);
}

const SYNTAX_NODE* FindCall(const SYNTAX_NODE* root, bool future) {
  const SYNTAX_NODE* lastFlagged = nullptr;  // the elements are tried last first
  for (const SYNTAX_NODE* node = root; node != nullptr; node = node->Next) {
    for (const SYNTAX_NODE* child : {node->First, node->Second, node->Third, node->Fourth, node->Index,
                                     node->Attributes, node->Arguments, node->Left, node->Right}) {
      // A hit below any element returns at once and so beats flagged elements of this chain, even
      // earlier ones. With f, g(h) all flagged the result is h; without h it is g, the later of
      // the two.
      if (const SYNTAX_NODE* found = FindCall(child, future)) return found;
    }
    if (IsFlaggedCall(node, future)) lastFlagged = node;
  }
  return lastFlagged;
}

int CountList(const SYNTAX_NODE* list) {
  int n = 0;
  for (; list != nullptr; list = list->Next) ++n;
  return n;
}

}  // namespace

// The name is written only when a call is found; otherwise the caller's string keeps its old
// content.
bool CMachineCodeGenerator::FindReferenceCall(const SYNTAX_NODE* root, CXStringT& name) {
  const SYNTAX_NODE* call = FindCall(root, false);
  if (call != nullptr) name = call->FunctionName;
  return call != nullptr;
}

bool CMachineCodeGenerator::FindFutureCall(const SYNTAX_NODE* root, CXStringT& name) {
  const SYNTAX_NODE* call = FindCall(root, true);
  if (call != nullptr) name = call->FunctionName;
  return call != nullptr;
}

// Generate copies four of these counters into the machine without counting anything itself, so a
// Reset between building the tree and Generate would report zero calls.
void CMachineCodeGenerator::Reset() {
  m_continueLabels.clear();
  m_breakLabels.clear();
  m_pendingJumps.clear();
  m_paletteCursor = 0;
  OutputCounter = 0;
  ExplainCounter = 0;
  ReferenceCounter = 0;
  DrawLineCounter = 0;
  FormulaCallCounter = 0;
}

void CMachineCodeGenerator::Generate() {
  CCompileState& state = CCompileState::Get();
  BuildVariableTable();
  GenerateStatements(state.Root);
  // Has to wait until all statements are generated, because forward jumps name labels that are
  // defined further on. A formula that ends in an IF has its end label behind the last statement,
  // and ASM_END is the instruction that follows there.
  ResolveJumps();
  Emit(ASM_END);
  state.Machine.ReferenceCallCount = ReferenceCounter;
  state.Machine.DrawLineCallCount = DrawLineCounter;
  state.Machine.FormulaCallCount = FormulaCallCounter;
  state.Machine.ExplainOutputCount = ExplainCounter;
}

void CMachineCodeGenerator::BuildVariableTable() {
  CCompileState& state = CCompileState::Get();
  for (const auto& [name, info] : state.FrontEnd.Variables()) {
    tag_MACHINE_VAR_STRUCT var;
    var.DataType = info.DataType;
    var.Slot = info.Slot;
    var.Size = info.Size;
    // The front end keeps initial values as text for both types; just the field that matches the
    // variable's type is filled.
    if (info.DataType == DATATYPE_NUMBER) {
      var.InitNumber = TextToDouble(info.InitialValue);
    } else {
      var.InitText = info.InitialValue;
    }
    var.IsInput = info.IsInput;
    var.InputNumber = info.ParameterNumber;
    var.IsOutput = info.IsOutput;
    var.InputMax = TextToDouble(info.Maximum);
    var.InputMin = TextToDouble(info.Minimum);
    var.InputDefault = info.IsInput ? var.InitNumber : 0.0;
    state.AddCompiledVariable(name, std::move(var));
  }
  state.Machine.SlotCount = state.FrontEnd.SlotCount();
  state.Machine.InputCount = state.FrontEnd.InputCount();
}

// ---- Statements

void CMachineCodeGenerator::GenerateStatements(const SYNTAX_NODE* list) {
  // Serves statement lists, argument lists and single operands alike: the chain is emitted front
  // to back, and null emits nothing, which is how a missing ELSE part is handled. An operand must
  // therefore not carry a Next link, or the linked node would be generated along with it.
  for (const SYNTAX_NODE* node = list; node != nullptr; node = node->Next) {
    switch (node->NodeClass) {
      case NODE_EXPRESSION: GenerateExpression(node); break;
      case NODE_IF: GenerateIf(node); break;
      case NODE_WHILE: GenerateWhile(node); break;
      case NODE_DOWHILE: GenerateDoWhile(node); break;
      case NODE_FOR: GenerateFor(node); break;
      case NODE_RESTYLE: GenerateRestyle(node); break;
      default: break;  // declarations and attributes generate nothing
    }
    // Output comes after the node's own code. A number gets a separate output instruction that
    // follows the value; a node without a value has its last instruction marked instead. Other
    // data types add nothing here.
    if (node->IsOutput) {
      if (node->DataType == DATATYPE_NUMBER) {
        EmitOutputLine(BuildStyle(node), node->OutputIndex);
      } else if (node->DataType == DATATYPE_NONE) {
        PatchGraphicOutput(node);
      }
    }
  }
}

void CMachineCodeGenerator::GenerateExpression(const SYNTAX_NODE* node) {
  // The label stack is non-empty from the start of a loop's generation to its end, so this also
  // covers outputs in loop conditions, not just in bodies.
  if (node->IsOutput && !m_continueLabels.empty()) throw CCompilerException::Plain(u"错误：循环体内不允许输出!\r\n");
  // The left operand alone chooses between the number and string forms of + and the comparisons.
  // Nodes without a left operand, such as literals and NOT, give false and do not use the flag.
  const bool numeric = node->Left != nullptr && node->Left->DataType == DATATYPE_NUMBER;
  switch (node->Kind) {
    case KIND_ASSIGN: {
      const int store = node->DataType == DATATYPE_NUMBER ? ASM_STORENUM : ASM_STORESTR;
      if (node->Left->Kind == KIND_VARIABLE) {
        GenerateStatements(node->Right);
        EmitVariableOp(store, node->Left);
      } else if (node->Left->Kind == KIND_ELEMENT) {
        // The index is generated before the value, so the element store finds the value on top and
        // the index beneath it. A change of order here must be matched by the machine.
        GenerateStatements(node->Left->Index);
        GenerateStatements(node->Right);
        EmitVariableOp(store == ASM_STORENUM ? ASM_STORENUMELEM : ASM_STORESTRELEM, node->Left);
      }
      break;
    }
    case KIND_NAMED_OUTPUT:
      GenerateStatements(node->Right);
      EmitVariableOp(ASM_STORENUMOUT, node->Left);
      break;
    case KIND_ADD:
      GenerateStatements(node->Left);
      GenerateStatements(node->Right);
      Emit(numeric ? ASM_ADD : ASM_CONCAT);
      break;
    case KIND_SUB:
    case KIND_MUL:
    case KIND_DIV:
    case KIND_MOD:
    case KIND_OR:
    case KIND_AND: {
      GenerateStatements(node->Left);
      GenerateStatements(node->Right);
      // Indexed by Kind itself, so an entry's position is the kind's number: ASM_SUB at 3, ASM_AND
      // at 9. The zeros fill the places of kinds that do not reach this case; renumbering the
      // kinds means rearranging the table.
      static constexpr int kOpcodes[] = {0, 0, 0, ASM_SUB, ASM_MUL, ASM_DIV, 0, ASM_MOD, ASM_OR, ASM_AND};
      Emit(kOpcodes[node->Kind]);
      break;
    }
    case KIND_GT:
    case KIND_GE:
    case KIND_LT:
    case KIND_LE:
    case KIND_EQ:
    case KIND_NE: {
      GenerateStatements(node->Left);
      GenerateStatements(node->Right);
      // Indexed by the distance from KIND_GT, so the six kinds must stay consecutive and in this
      // order. KIND_LT is at distance 2 and gives ASM_LT for numbers, ASM_LT + 1 for strings.
      static constexpr int kOpcodes[] = {ASM_GT, ASM_GE, ASM_LT, ASM_LE, ASM_EQ, ASM_NE};
      const int opcode = kOpcodes[node->Kind - KIND_GT];
      Emit(numeric ? opcode : opcode + 1);  // each string twin follows its number opcode
      break;
    }
    case KIND_NEGATE:
      // Negation has no opcode of its own here: -x becomes x, push -1, multiply.
      GenerateStatements(node->Right);
      EmitNumber(-1.0);
      Emit(ASM_MUL);
      break;
    case KIND_NOT:
      GenerateStatements(node->Right);
      Emit(ASM_NOT);
      break;
    case KIND_FORMULA_CALL: {
      GenerateStatements(node->Arguments);
      tag_MACHINE_CODE_STRUCT& code = Emit(ASM_CALLFORMULA);
      code.Slot[SLOT_ARG_COUNT] = CountList(node->Arguments);
      code.Slot[SLOT_CALL_NUMBER] = node->CallNumber;
      code.Text3 = node->CalledFormula;
      code.Text4 = node->CalledOutput;
      break;
    }
    case KIND_CALL:
      // The text of the first argument is taken while compiling and no argument code is emitted,
      // so the call must have an argument node.
      if (node->Opcode == API_HXTJDATA) {
        EmitHxtjData(node->Arguments->Text);
        break;
      }
      GenerateStatements(node->Arguments);
      // The first flag that is set decides: a call marked both reference and future is emitted as
      // a reference call. Just the ordinary form records how many arguments were pushed.
      if (node->IsReference) {
        EmitReferenceCall(node->Opcode, node->ReferenceNumber);
      } else if (node->IsDrawLine) {
        EmitDrawLineCall(node->Opcode, node->DrawLineNumber);
      } else if (node->IsFuture) {
        EmitFutureCall(node->Opcode);
      } else {
        EmitCall(node->Opcode, CountList(node->Arguments));
      }
      break;
    case KIND_IF_EXPR:
      GenerateIfExpression(node);
      break;
    case KIND_NUMBER:
      EmitNumber(TextToDouble(node->Text));
      break;
    case KIND_STRING:
      EmitString(node->Text);
      break;
    case KIND_VARIABLE:
      EmitVariableOp(node->DataType == DATATYPE_NUMBER ? ASM_LOADNUM : ASM_LOADSTR, node);
      break;
    case KIND_ELEMENT:
      GenerateStatements(node->Index);
      EmitVariableOp(node->DataType == DATATYPE_NUMBER ? ASM_LOADNUMELEM : ASM_LOADSTRELEM, node);
      break;
    case KIND_LOOP:
      // The back of the stack is the innermost loop. In DO WHILE and FOR bodies the continue label
      // has no position yet, so this jump is completed by ResolveJumps.
      if (m_continueLabels.empty()) throw CCompilerException::Plain(u"只有在循环体内才允许使用loop!\r\n");
      EmitJump(ASM_JUMP, m_continueLabels.back());
      break;
    case KIND_BREAK:
      if (m_breakLabels.empty()) throw CCompilerException::Plain(u"只有在循环体内才允许使用break!\r\n");
      EmitJump(ASM_JUMP, m_breakLabels.back());
      break;
    default:
      break;
  }
}

void CMachineCodeGenerator::CheckNoReferenceCall(const SYNTAX_NODE* part, const char16_t* format) {
  CXStringT name;
  if (FindReferenceCall(part, name)) throw CCompilerException::Plain(format, name);
}

void CMachineCodeGenerator::CheckNoFutureCall(const SYNTAX_NODE* node, const char16_t* format) {
  CXStringT name;
  // All four slots are searched, so conditions are covered as well as bodies, unlike the reference
  // check, which callers apply to chosen parts. Empty slots are null and find nothing.
  for (const SYNTAX_NODE* part : {node->First, node->Second, node->Third, node->Fourth}) {
    if (FindFutureCall(part, name)) throw CCompilerException::Plain(format, name);
  }
}

void CMachineCodeGenerator::MarkConditional(size_t first) {
  auto& code = CCompileState::Get().Machine.Code;
  // Works by index from the size noted before the structure was generated, so the condition, the
  // jumps and nested structures are all marked. Inner code is marked again by the outer structure,
  // with no further effect.
  for (size_t i = first; i < code.size(); ++i) code[i].Conditional = true;
}

void CMachineCodeGenerator::GenerateIfExpression(const SYNTAX_NODE* node) {
  CCompileState& state = CCompileState::Get();
  // With one instruction for the condition and one for each branch the layout is: 0 condition, 1
  // ASM_IFEXPRJUMP, 2 first branch, 3 jump to end, 4 second branch. The else label then stands at
  // 4 and the end label at 5.
  const size_t first = state.Machine.Code.size();
  CheckNoFutureCall(node,
                    u"不允许在IF表达式中直接使用%s函数，会引起不正确的结果。\r\n请在IF表达式的外部将该函数赋予变量代替!\r\n");
  const CXStringT elseLabel = state.NewJumpLabel();
  const CXStringT endLabel = state.NewJumpLabel();
  GenerateStatements(node->First);
  EmitJump(ASM_IFEXPRJUMP, elseLabel, endLabel);
  // The branches may not hold reference calls, but one in the condition passes, since the
  // condition is evaluated whichever branch is taken.
  CheckNoReferenceCall(node->Second,
                       u"不允许在IF表达式中直接使用%s函数，会引起不正确的结果。\r\n请在IF表达式的外部将该函数赋予变量，在IF表达式内部使用变量代替!\r\n");
  GenerateStatements(node->Second);
  EmitJump(ASM_JUMP, endLabel);
  state.DefineJumpLabel(elseLabel);
  CheckNoReferenceCall(node->Third,
                       u"不允许在IF表达式中直接使用%s函数，会引起不正确的结果。\r\n请在IF表达式的外部将该函数赋予变量，在IF表达式的内部使用变量代替!\r\n");
  GenerateStatements(node->Third);
  state.DefineJumpLabel(endLabel);
  MarkConditional(first);
}

void CMachineCodeGenerator::GenerateIf(const SYNTAX_NODE* node) {
  static constexpr const char16_t* kMessage =
      u"不允许在IF语句块中直接使用%s函数，会引起不正确的结果。\r\n请在IF语句块的外部将该函数赋予变量代替!\r\n";
  CCompileState& state = CCompileState::Get();
  // Same layout as the IF expression, but with a plain ASM_JUMPFALSE that knows just the else
  // label. Without an ELSE part both labels fall on the same place, and the jump over the empty
  // part leads to the next instruction.
  const size_t first = state.Machine.Code.size();
  CheckNoFutureCall(node, kMessage);
  const CXStringT elseLabel = state.NewJumpLabel();
  const CXStringT endLabel = state.NewJumpLabel();
  GenerateStatements(node->First);
  EmitJump(ASM_JUMPFALSE, elseLabel);
  CheckNoReferenceCall(node->Second, kMessage);
  GenerateStatements(node->Second);
  EmitJump(ASM_JUMP, endLabel);
  state.DefineJumpLabel(elseLabel);
  CheckNoReferenceCall(node->Third, kMessage);
  GenerateStatements(node->Third);
  state.DefineJumpLabel(endLabel);
  MarkConditional(first);
}

void CMachineCodeGenerator::GenerateWhile(const SYNTAX_NODE* node) {
  CCompileState& state = CCompileState::Get();
  const size_t first = state.Machine.Code.size();
  CheckNoFutureCall(node,
                    u"不允许在WHILE语句块中直接使用%s函数，会引起不正确的结果。\r\n请在WHILE语句块的外部将该函数赋予变量代替!\r\n");
  // Both stacks are pushed and popped together, because LOOP and BREAK each look at the back of
  // their own stack and must meet the same loop.
  m_continueLabels.push_back(state.NewJumpLabel());
  m_breakLabels.push_back(state.NewJumpLabel());
  // Copies, not references: a nested loop pushes onto these vectors while the body is generated
  // and may move their elements.
  const CXStringT continueLabel = m_continueLabels.back();
  const CXStringT breakLabel = m_breakLabels.back();
  // The continue label stands before the condition, so LOOP tests it again. The jump back at the
  // end finds this label already defined; the break label is still open until the loop is
  // complete.
  state.DefineJumpLabel(continueLabel);
  GenerateStatements(node->First);
  EmitJump(ASM_JUMPFALSE, breakLabel);
  CheckNoReferenceCall(node->Second,
                       u"不允许在WHILE循环体中直接使用%s函数，会引起不正确的结果。\r\n请在循环体的外部将该函数赋予变量代替!\r\n");
  GenerateStatements(node->Second);
  EmitJump(ASM_JUMP, continueLabel);
  state.DefineJumpLabel(breakLabel);
  m_continueLabels.pop_back();
  m_breakLabels.pop_back();
  MarkConditional(first);
}

void CMachineCodeGenerator::GenerateDoWhile(const SYNTAX_NODE* node) {
  CCompileState& state = CCompileState::Get();
  const size_t first = state.Machine.Code.size();
  CheckNoFutureCall(node,
                    u"不允许在DO WHILE语句块中直接使用%s函数，会引起不正确的结果。\r\n请在DO WHILE语句块的外部将该函数赋予变量代替!\r\n");
  // A separate start label is needed because LOOP must go to the condition after the body, not
  // back to the top, where it would run the body again untested.
  const CXStringT startLabel = state.NewJumpLabel();
  m_continueLabels.push_back(state.NewJumpLabel());
  m_breakLabels.push_back(state.NewJumpLabel());
  const CXStringT continueLabel = m_continueLabels.back();
  const CXStringT breakLabel = m_breakLabels.back();
  state.DefineJumpLabel(startLabel);
  CheckNoReferenceCall(node->First,
                       u"不允许在DO WHILE循环体中直接使用%s函数，会引起不正确的结果。\r\n请在循环体的外部将该函数赋予变量代替!\r\n");
  GenerateStatements(node->First);
  state.DefineJumpLabel(continueLabel);
  GenerateStatements(node->Second);
  // A false condition leaves the loop; otherwise control falls through to the unconditional jump
  // back to the body.
  EmitJump(ASM_JUMPFALSE, breakLabel);
  EmitJump(ASM_JUMP, startLabel);
  state.DefineJumpLabel(breakLabel);
  m_continueLabels.pop_back();
  m_breakLabels.pop_back();
  MarkConditional(first);
}

void CMachineCodeGenerator::GenerateFor(const SYNTAX_NODE* node) {
  CCompileState& state = CCompileState::Get();
  const size_t first = state.Machine.Code.size();
  CheckNoFutureCall(node,
                    u"不允许在FOR语句块中直接使用%s函数，会引起不正确的结果。\r\n请在FOR语句块的外部将该函数赋予变量代替!\r\n");
  const CXStringT startLabel = state.NewJumpLabel();
  m_continueLabels.push_back(state.NewJumpLabel());
  m_breakLabels.push_back(state.NewJumpLabel());
  const CXStringT continueLabel = m_continueLabels.back();
  const CXStringT breakLabel = m_breakLabels.back();
  // The slots are not in the order of emission: First is the start, run once, Second the
  // condition, Fourth the body and Third the step, which is generated after the body.
  GenerateStatements(node->First);
  state.DefineJumpLabel(startLabel);
  GenerateStatements(node->Second);
  EmitJump(ASM_JUMPFALSE, breakLabel);
  CheckNoReferenceCall(node->Fourth,
                       u"不允许在FOR循环体中直接使用%s函数，会引起不正确的结果。\r\n请在循环体的外部将该函数赋予变量代替!\r\n");
  GenerateStatements(node->Fourth);
  // Placed before the step, so LOOP still advances the loop variable. At the start label it would
  // skip the step and could repeat the same round without end.
  state.DefineJumpLabel(continueLabel);
  CheckNoReferenceCall(node->Third,
                       u"不允许在FOR语句块中的第三个表达式直接使用%s函数，会引起不正确的结果。\r\n请在部将引用函数赋予变量代替!\r\n");
  GenerateStatements(node->Third);
  EmitJump(ASM_JUMP, startLabel);
  state.DefineJumpLabel(breakLabel);
  m_continueLabels.pop_back();
  m_breakLabels.pop_back();
  MarkConditional(first);
}

void CMachineCodeGenerator::GenerateRestyle(const SYNTAX_NODE* node) {
  // Begins with the style of the output named by the label, then lays the node's own attributes
  // over it; for a kind given twice the last one wins.
  Style style = BuildStyle(node->LabelledOutput);
  for (const SYNTAX_NODE* attribute = node->Attributes; attribute != nullptr; attribute = attribute->Next) {
    style[static_cast<size_t>(attribute->AttributeKind)] = attribute->Value;
  }
  tag_MACHINE_CODE_STRUCT& code = Emit(ASM_RESTYLE);
  for (size_t i = 0; i < style.size(); ++i) code.Style[i] = style[i];
  code.OutputIndex = node->OutputIndex;
}

void CMachineCodeGenerator::ResolveJumps() {
  CCompileState& state = CCompileState::Get();
  auto resolve = [&state](const CXStringT& label) {
    const int target = state.FindJumpLabel(label);
    // A negative position is how the state reports a label that was not defined.
    if (target < 0) {
      throw CCompilerException::Plain(u"在生成机器指令的时候发生编译器内部错误: 标号 %s 未定义！\r\n", label);
    }
    return target;
  };
  // Indexes are kept instead of references because Code goes on growing after a jump is emitted.
  // An ASM_IFEXPRJUMP with two open labels is listed twice and simply resolved to the same targets
  // again.
  for (size_t index : m_pendingJumps) {
    tag_MACHINE_CODE_STRUCT& code = state.Machine.Code[index];
    code.Slot[SLOT_JUMP_TARGET] = resolve(code.Text2);
    if (code.Opcode == ASM_IFEXPRJUMP) code.Slot[SLOT_SECOND_TARGET] = resolve(code.Text1);
  }
}

// ---- Emitting

tag_MACHINE_CODE_STRUCT& CMachineCodeGenerator::Emit(int opcode) {
  // A copy of a blank instruction: a new one made in place would first be zero-filled
  // whole, which costs more than the instruction's own initial values.
  static const tag_MACHINE_CODE_STRUCT kBlank;
  auto& code = CCompileState::Get().Machine.Code;
  tag_MACHINE_CODE_STRUCT& added = code.emplace_back(kBlank);
  added.Opcode = opcode;
  // Use the reference before the next Emit: appending may move the instructions. Callers therefore
  // generate operands first and fill in the fields right after.
  return added;
}

void CMachineCodeGenerator::EmitVariableOp(int opcode, const SYNTAX_NODE* reference) {
  const VARIABLE_INFO* info = CCompileState::Get().FrontEnd.VariableOf(reference);
  if (info == nullptr) {
    throw CCompilerException::Plain(u"在生成机器指令的时候发生编译器内部错误：变量<%s>未定义！", reference->Text);
  }
  tag_MACHINE_CODE_STRUCT& code = Emit(opcode);
  code.Text2 = reference->Text;
  // Slot and size come from the declaration, not from the reference, so loads and stores of one
  // variable agree on both.
  code.Slot[SLOT_VAR_SLOT] = info->Slot;
  code.Slot[SLOT_VAR_SIZE] = info->Size;
}

void CMachineCodeGenerator::EmitNumber(double value) { Emit(ASM_PUSHNUM).Number = value; }

void CMachineCodeGenerator::EmitString(std::u16string_view text) { Emit(ASM_PUSHSTR).Text1 = text; }

void CMachineCodeGenerator::EmitJump(int opcode, const CXStringT& first, const CXStringT& second) {
  CCompileState& state = CCompileState::Get();
  const size_t index = state.Machine.Code.size();
  tag_MACHINE_CODE_STRUCT& code = Emit(opcode);
  code.Text2 = first;
  code.Slot[SLOT_JUMP_TARGET] = state.FindJumpLabel(first);
  // A backward jump gets its target at once. A forward one holds a negative value until
  // ResolveJumps looks its label up again by the name stored in the instruction.
  if (code.Slot[SLOT_JUMP_TARGET] < 0) m_pendingJumps.push_back(index);
  if (opcode == ASM_IFEXPRJUMP) {
    // The second label goes into Text1, the first into Text2; ResolveJumps relies on this pairing.
    code.Text1 = second;
    code.Slot[SLOT_SECOND_TARGET] = state.FindJumpLabel(second);
    if (code.Slot[SLOT_SECOND_TARGET] < 0) m_pendingJumps.push_back(index);
  }
}

void CMachineCodeGenerator::EmitCall(int opcode, int argumentCount) { Emit(opcode).Slot[SLOT_ARG_COUNT] = argumentCount; }

void CMachineCodeGenerator::EmitReferenceCall(int opcode, int sequence) { Emit(opcode).Slot[SLOT_REFERENCE] = sequence; }

void CMachineCodeGenerator::EmitDrawLineCall(int opcode, int sequence) {
  tag_MACHINE_CODE_STRUCT& code = Emit(opcode);
  code.DrawLineNumber = sequence;
  code.WholeSeries = true;
}

void CMachineCodeGenerator::EmitFutureCall(int opcode) { Emit(opcode).WholeSeries = true; }

void CMachineCodeGenerator::EmitOutputLine(const Style& style, int outputIndex) {
  tag_MACHINE_CODE_STRUCT& code = Emit(ASM_OUTPUTLINE);
  for (size_t i = 0; i < style.size(); ++i) code.Style[i] = style[i];
  code.OutputIndex = outputIndex;
  ++CCompileState::Get().Machine.OutputLineCount;
}

void CMachineCodeGenerator::EmitHxtjData(std::u16string_view text) {
  auto& strings = CCompileState::Get().Machine.Strings;
  tag_MACHINE_CODE_STRUCT& code = Emit(API_HXTJDATA);
  code.Slot[SLOT_ARG_COUNT] = 0;
  // The index is the pool's size before the text is appended, so the third text gets 2. Appending
  // first would point one past it.
  code.PoolIndex = static_cast<int32_t>(strings.size());
  strings.emplace_back(text);
}

CMachineCodeGenerator::Style CMachineCodeGenerator::BuildStyle(const SYNTAX_NODE* node) {
  // One default for each attribute kind, used directly as the index, so kinds must lie in 0 to 5.
  // The -1 in the colour place means that no colour has been chosen.
  Style style = {-1, 1, 1, 0, 2, 0};
  for (const SYNTAX_NODE* attribute = node->Attributes; attribute != nullptr; attribute = attribute->Next) {
    style[static_cast<size_t>(attribute->AttributeKind)] = attribute->Value;
  }
  if (style[STYLE_COLOR] == -1) {
    // Explain text that has attributes but no colour takes the other path and does use up a
    // palette entry.
    if (node->Attributes == nullptr && node->IsExplain) {
      style[STYLE_COLOR] = 0x0000FF;  // explain text without attributes: red, palette untouched
    } else {
      style[STYLE_COLOR] = kPalette[static_cast<size_t>(m_paletteCursor % 15)];
      // The cursor runs from 0 to 15: at 14 the last entry is used and it becomes 15, which the
      // remainder turns back into entry 0, leaving 1. The sixteenth uncoloured output thus repeats
      // the first colour.
      m_paletteCursor = m_paletteCursor % 15 + 1;
    }
  }
  return style;
}

void CMachineCodeGenerator::PatchGraphicOutput(const SYNTAX_NODE* node) {
  CCompileState& state = CCompileState::Get();
  // Built before the test for empty code, so the palette moves on even when there is nothing to
  // mark.
  const Style style = BuildStyle(node);
  if (state.Machine.Code.empty()) return;
  // A call emits its arguments before itself, so the last instruction is the drawing call of this
  // node. Nothing may be emitted between that call and this step, or the style would land on the
  // wrong instruction.
  tag_MACHINE_CODE_STRUCT& code = state.Machine.Code.back();
  code.OutputIndex = node->OutputIndex;
  for (size_t i = 0; i < style.size(); ++i) code.Style[i] = style[i];
  ++state.Machine.ValuelessOutputCount;
}
