/*
 * Turns the parser's reductions into syntax nodes and keeps the variable and label tables they
 * refer to. Nodes are made bottom-up: a maker receives finished children, takes a node from the
 * compile arena, and most makers then record its height and stack need and check its types. A
 * broken rule throws a CCompilerException, usually with the lexer's current line. Slots, output
 * numbers, used marks and reference lines are set while nodes are made, so the order of calls
 * decides them. After a throw they are half filled and need a reset.
 */
#include "formula/compiler/FormulaFrontEnd.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <span>

#include "formula/compiler/AsmOpType.h"
#include "formula/compiler/CalledFormulaLibrary.h"
#include "formula/compiler/CompileState.h"
#include "formula/compiler/CompilerException.h"
#include "formula/compiler/NumberText.h"
#include "formula/compiler/Reckoner.h"
#include "formula/compiler/SystemApiInfo.h"

namespace {

int ListLength(const SYNTAX_NODE* list) {
  int n = 0;
  for (; list != nullptr; list = list->Next) ++n;
  return n;
}

// The tallest element of a list (statement parts and argument lists are lists).
int ListHeight(const SYNTAX_NODE* list) {
  int height = 0;
  for (; list != nullptr; list = list->Next) height = std::max(height, list->Height);
  return height;
}

// A missing part needs no cells, so callers need not test for null.
int NeedOf(const SYNTAX_NODE* node) { return node != nullptr ? node->StackNeed : 0; }

// Stack cells for arguments pushed left to right: argument i is evaluated above i cells.
int ArgumentsNeed(const SYNTAX_NODE* arguments) {
  // For arguments that need 1, 3 and 1 cells the result is max(0+1, 1+3, 2+1) = 4: the second is
  // evaluated above the first one's value.
  int need = 0;
  int below = 0;
  for (const SYNTAX_NODE* argument = arguments; argument != nullptr; argument = argument->Next, ++below) {
    need = std::max(need, below + argument->StackNeed);
  }
  return need;
}

// The drawing calls without a value that draw into their statement's output line: all but
// DRAWFLAGHTMLTEXT, which keeps its text per bar, and DRAWLINE, which the IF expression
// already refuses as a function that reads later bars.
bool DrawsIntoOutputLine(const SYNTAX_NODE* node) {
  return node->Kind == KIND_CALL && node->IsGraphic && node->DataType == DATATYPE_NONE &&
         node->Opcode != API_DRAWFLAGHTMLTEXT && node->Opcode != API_DRAWLINE;
}

}  // namespace

int CFormulaFrontEnd::Line() const { return CurrentSourceLine(); }

// Copies the text into the arena, so the view lasts until the arena is reset, whatever happens to
// the caller's buffer. The terminator lies just past the view's end, so data() also works as a C
// string.
std::u16string_view CFormulaFrontEnd::Keep(std::u16string_view text) {
  char16_t* copy = CCompileState::Get().Arena.AllocChars(text.size() + 1);
  text.copy(copy, text.size());
  copy[text.size()] = u'\0';
  return std::u16string_view(copy, text.size());
}

std::u16string_view CFormulaFrontEnd::KeepUpperCased(const char16_t* text) {
  const std::u16string_view kept = Keep(text != nullptr ? std::u16string_view(text) : std::u16string_view());
  // The cast is sound because Keep has just made this copy and nobody else holds it. Only a to z
  // change; other characters, Chinese names included, stay as written.
  for (char16_t& unit : std::span(const_cast<char16_t*>(kept.data()), kept.size())) {
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  }
  return kept;
}

// Clears the tables and their two counters alone. The arena, the generator's counters and the used
// marks belong to the compile state and are reset there. Nodes hold positions in m_variables, so a
// node from before the reset must not be looked up after it.
void CFormulaFrontEnd::Reset() {
  m_variables.clear();
  m_variableIndex.Clear();
  m_labels.clear();
  m_slotCount = 0;
  m_inputCount = 0;
}

// ---- Nodes

SYNTAX_NODE* CFormulaFrontEnd::NewNode() { return CCompileState::Get().Arena.NewArray<SYNTAX_NODE>(1); }

// `head` must be the first node of its list, because the Tail that makes appending quick is kept
// up to date there alone. Either side may be null, and the other is then the result. Appending the
// chain C-D to A-B links B to C and sets A's Tail to D.
SYNTAX_NODE* CFormulaFrontEnd::AppendToList(SYNTAX_NODE* head, SYNTAX_NODE* node) {
  if (head == nullptr) return node;
  if (node == nullptr) return head;
  SYNTAX_NODE* last = head->Tail != nullptr ? head->Tail : head;
  last->Next = node;
  // A block appends all its statements: the new tail is the end of the appended chain.
  head->Tail = node->Tail != nullptr ? node->Tail : node;
  return head;
}

SYNTAX_NODE* CFormulaFrontEnd::AppendArgument(SYNTAX_NODE* list, SYNTAX_NODE* argument) {
  // "f(,a)": the grammar accepts an empty first place, which has no value to pass.
  if (list == nullptr) RejectSyntax();
  return AppendToList(list, argument);
}

// Works out height and stack need from the children, which must therefore be complete and measured
// already. A maker calls it after setting Kind, DataType and all parts, since the cases below read
// them. Lists count by their tallest element, not by their length, so a long block is no deeper
// than its deepest statement.
SYNTAX_NODE* CFormulaFrontEnd::Measure(SYNTAX_NODE* node) {
  int height = 0;
  for (const SYNTAX_NODE* list : {node->First, node->Second, node->Third, node->Fourth, node->Arguments}) {
    if (list != nullptr) height = std::max(height, ListHeight(list));
  }
  if (node->Index != nullptr) height = std::max(height, node->Index->Height);
  if (node->Left != nullptr) height = std::max(height, node->Left->Height);
  if (node->Right != nullptr) height = std::max(height, node->Right->Height);
  node->Height = height + 1;
  if (node->Height > kMaxNesting) throw CCompilerException::AtLine(Line(), kNestingTooDeep);

  // Cells the machine needs to evaluate the node (statements evaluate their parts one by
  // one, each measured when it was made).
  int need = 0;
  if (node->NodeClass == NODE_EXPRESSION) {
    switch (node->Kind) {
      case KIND_NUMBER:
      case KIND_STRING:
      case KIND_VARIABLE:
        need = 1;
        break;
      case KIND_ELEMENT:
        need = std::max(NeedOf(node->Index), 1);
        break;
      case KIND_ASSIGN:
        // For an array element the index is evaluated first and stays on the stack below the
        // value. A[I+1]:=B*C needs 2 cells for the index and 1 + 2 for the value above it, so 3. A
        // plain variable needs no cell besides the value's.
        need = node->Left != nullptr && node->Left->Kind == KIND_ELEMENT
                   ? std::max(NeedOf(node->Left->Index), 1 + NeedOf(node->Right))
                   : NeedOf(node->Right);
        break;
      case KIND_NAMED_OUTPUT:
      case KIND_NOT:
        need = NeedOf(node->Right);
        break;
      case KIND_NEGATE:
        need = std::max(NeedOf(node->Right), 2);  // the operand, then -1 above it
        break;
      case KIND_FORMULA_CALL:
        need = std::max(ArgumentsNeed(node->Arguments), 1);
        break;
      case KIND_CALL:
        need = node->Opcode == API_HXTJDATA ? 1 : ArgumentsNeed(node->Arguments);
        // A result takes a cell even when nothing was pushed, so a call without arguments needs 1
        // if it returns a value and 0 if it does not.
        if (node->DataType != DATATYPE_NONE) need = std::max(need, 1);
        break;
      case KIND_IF_EXPR:
        // The maximum and not the sum: the test's value is gone before a branch starts, and only
        // one branch runs.
        need = std::max({NeedOf(node->First), NeedOf(node->Second), NeedOf(node->Third)});
        break;
      case KIND_LOOP:
      case KIND_BREAK:
        break;
      default:  // binary operators
        need = std::max(NeedOf(node->Left), 1 + NeedOf(node->Right));
        break;
    }
  }
  node->StackNeed = need;
  // A need of exactly kMachineStackCells is still accepted. Refusing more here means the depth is
  // known before any code is generated.
  if (need > kMachineStackCells) throw CCompilerException::AtLine(Line(), kStackTooDeep, kMachineStackCells);
  return node;
}

// Gives what Measure gives for a number, string or variable, without looking through child
// pointers that are null in a leaf.
SYNTAX_NODE* CFormulaFrontEnd::MeasureLeaf(SYNTAX_NODE* node) {
  node->Height = 1;
  node->StackNeed = 1;
  return node;
}

// The short way for operators with two operands, neither of which may be null. It has to agree
// with the default case of Measure.
SYNTAX_NODE* CFormulaFrontEnd::MeasureBinary(SYNTAX_NODE* node) {
  node->Height = std::max(node->Left->Height, node->Right->Height) + 1;
  if (node->Height > kMaxNesting) throw CCompilerException::AtLine(Line(), kNestingTooDeep);
  // The left value waits in one cell while the right side is evaluated. ((A-B)-C)-D therefore
  // needs 2 cells, but A-(B-(C-D)) needs 4: 2 for C-D and one more for each waiting left operand.
  node->StackNeed = std::max(node->Left->StackNeed, 1 + node->Right->StackNeed);
  if (node->StackNeed > kMachineStackCells) {
    throw CCompilerException::AtLine(Line(), kStackTooDeep, kMachineStackCells);
  }
  return node;
}

// The number stays text in the tree and is converted where its value is needed, as in folding,
// INPUT bounds and REFLINE.
SYNTAX_NODE* CFormulaFrontEnd::MakeNumber(const char16_t* text) {
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = KIND_NUMBER;
  node->DataType = DATATYPE_NUMBER;
  node->Text = Keep(text != nullptr ? text : u"");
  return MeasureLeaf(node);
}

SYNTAX_NODE* CFormulaFrontEnd::MakeString(const char16_t* text) {
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = KIND_STRING;
  node->DataType = DATATYPE_STRING;
  node->Text = Keep(text != nullptr ? text : u"");
  return MeasureLeaf(node);
}

// The pointer is good until the next call with another value, so the caller must copy the text at
// once, as MakeNumber does.
const char16_t* CFormulaFrontEnd::DefaultText(double value) {
  // The same few defaults come up call after call: each is formatted once.
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  // The bits are compared, not the values, so 0.0 and -0.0 each get their own text. The empty test
  // covers the first call, when no text exists yet whatever m_defaultBits holds.
  if (m_defaultText.empty() || bits != m_defaultBits) {
    m_defaultText = NumberToText(value);
    m_defaultBits = bits;
  }
  return m_defaultText.c_str();
}

// The result is a number node again, so folding carries on up the tree: 1+2+3 becomes 3 and then
// 6.
SYNTAX_NODE* CFormulaFrontEnd::FoldedNumber(double value) {
  const CXStringT text = NumberToText(value);
  return MakeNumber(text.c_str());
}

SYNTAX_NODE* CFormulaFrontEnd::MakeAttribute(int attributeKind, int value) {
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_ATTRIBUTE;
  node->AttributeKind = attributeKind;
  node->Value = value;
  return node;
}

// The node has no type or table position yet, because only the caller knows whether the name is
// read or written. ResolveReference settles that later. Upper-casing makes "ma" and "MA" the same
// variable.
SYNTAX_NODE* CFormulaFrontEnd::MakeVariableRef(const char16_t* name) {
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = KIND_VARIABLE;
  node->Text = KeepUpperCased(name);
  return MeasureLeaf(node);
}

SYNTAX_NODE* CFormulaFrontEnd::MakeArrayElementRef(const char16_t* name, SYNTAX_NODE* index) {
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = KIND_ELEMENT;
  node->Text = KeepUpperCased(name);
  node->Index = index;
  // Unlike a plain variable, an element has a child, its index, which adds to height and stack
  // need.
  return Measure(node);
}

SYNTAX_NODE* CFormulaFrontEnd::MakeOperation(int kind, SYNTAX_NODE* left, SYNTAX_NODE* right) {
  const bool arithmetic = kind == KIND_ADD || kind == KIND_SUB || kind == KIND_MUL || kind == KIND_DIV || kind == KIND_MOD;
  // Only two number constants fold. Strings and comparisons go on to a node of their own, and the
  // operands of a folded operation need no type check.
  if (arithmetic && left->Kind == KIND_NUMBER && right->Kind == KIND_NUMBER) {
    // Fold as the machine computes at run time: a divisor below 1e-6 gives 0.
    const double a = TextToDouble(left->Text);
    const double b = TextToDouble(right->Text);
    double result = 0.0;
    switch (kind) {
      case KIND_ADD: result = a + b; break;
      case KIND_SUB: result = a - b; break;
      case KIND_MUL: result = a * b; break;
      // The magnitude of the divisor counts: 1/-2 gives -0.5, while 1/0.0000001 gives 0.
      case KIND_DIV: result = std::fabs(b) < 1e-6 ? 0.0 : a / b; break;
      // The modulo takes the sign of the dividend: -7 % 3 gives -1.
      default: result = std::fmod(a, b); break;
    }
    return FoldedNumber(result);
  }
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = kind;
  node->Left = left;
  node->Right = right;
  MeasureBinary(node);
  CheckTypes(node);
  return node;
}

SYNTAX_NODE* CFormulaFrontEnd::MakeUnary(int kind, SYNTAX_NODE* operand) {
  // Folding a negated constant gives a number node, which is what lets INPUT and REFLINE accept
  // negative values: both insist on KIND_NUMBER. NOT is never folded.
  if (kind == KIND_NEGATE && operand->Kind == KIND_NUMBER) {
    return FoldedNumber(TextToDouble(operand->Text) * -1.0);
  }
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = kind;
  node->Right = operand;
  Measure(node);
  CheckTypes(node);
  return node;
}

// Logical operators stay nodes even between constants, so "1 AND 0" does not count as a number
// constant where one is required.
SYNTAX_NODE* CFormulaFrontEnd::MakeLogical(int kind, SYNTAX_NODE* left, SYNTAX_NODE* right) {
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = kind;
  node->Left = left;
  node->Right = right;
  MeasureBinary(node);
  CheckTypes(node);
  return node;
}

SYNTAX_NODE* CFormulaFrontEnd::MakeAssignment(SYNTAX_NODE* target, SYNTAX_NODE* value) {
  // The value was built before this call, so a new name becomes visible only to what follows the
  // assignment. The target must be resolved before CheckTypes, which looks up its table entry and
  // gives it the value's type.
  ResolveReference(target, true);
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = KIND_ASSIGN;
  node->Left = target;
  node->Right = value;
  Measure(node);
  CheckTypes(node);
  return node;
}

SYNTAX_NODE* CFormulaFrontEnd::MakeNamedOutput(SYNTAX_NODE* target, SYNTAX_NODE* value, SYNTAX_NODE* attributes) {
  ResolveReference(target, true);
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = KIND_NAMED_OUTPUT;
  node->Left = target;
  node->Right = value;
  Measure(node);
  CheckTypes(node);
  // Comes after CheckTypes, because MakeOutput judges the statement by the DataType that check has
  // just set. A string value is refused there.
  MakeOutput(node);
  node->Attributes = attributes;
  return node;
}

SYNTAX_NODE* CFormulaFrontEnd::MakeOutputStatement(SYNTAX_NODE* node, SYNTAX_NODE* attributes) {
  MakeOutput(node);
  // Without a list the node keeps whatever attributes it already has.
  if (attributes != nullptr) node->Attributes = attributes;
  return node;
}

SYNTAX_NODE* CFormulaFrontEnd::MakeJumpStatement(int kind) {
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = kind;
  // With no children the node measures height 1 and stack need 0.
  return Measure(node);
}

// Comparisons, NOT, AND and OR all yield DATATYPE_NUMBER, so this one test admits truth values and
// plain numbers alike.
void CFormulaFrontEnd::CheckCondition(const SYNTAX_NODE* test) {
  if (test->DataType != DATATYPE_NUMBER) {
    throw CCompilerException::AtLine(Line(), u"条件表达式的返回类型只能是真、假或数字！");
  }
}

SYNTAX_NODE* CFormulaFrontEnd::MakeIfExpression(SYNTAX_NODE* test, SYNTAX_NODE* whenTrue, SYNTAX_NODE* whenFalse) {
  CheckCondition(test);
  // The expression has one type, taken from whenTrue, so both values must agree. Two drawing calls
  // without a value agree as well, which is why the loop below looks at them separately.
  if (whenTrue->DataType != whenFalse->DataType) {
    throw CCompilerException::AtLine(Line(), u"if(true,a,b)条件表达式里的两个返回类型(a,b)不一致！");
  }
  // A drawing call draws into the output line its statement gets, and a value of the IF
  // expression is no statement: such a call would have no line to draw into. The IF
  // statement is the form that draws conditionally.
  for (const SYNTAX_NODE* value : {whenTrue, whenFalse}) {
    if (DrawsIntoOutputLine(value)) {
      throw CCompilerException::AtLine(
          Line(), u"if(true,a,b)条件表达式里不允许使用绘图函数<%s>，请改用IF...THEN...ELSE语句！",
          value->FunctionName);
    }
  }
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = KIND_IF_EXPR;
  node->First = test;
  node->Second = whenTrue;
  node->Third = whenFalse;
  node->DataType = whenTrue->DataType;
  return Measure(node);
}

// elsePart is null when there is no ELSE, and Measure skips it. Both parts may be chains of
// statements.
SYNTAX_NODE* CFormulaFrontEnd::MakeIf(SYNTAX_NODE* test, SYNTAX_NODE* thenPart, SYNTAX_NODE* elsePart) {
  CheckCondition(test);
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_IF;
  node->First = test;
  node->Second = thenPart;
  node->Third = elsePart;
  return Measure(node);
}

SYNTAX_NODE* CFormulaFrontEnd::MakeWhile(SYNTAX_NODE* test, SYNTAX_NODE* body) {
  CheckCondition(test);
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_WHILE;
  node->First = test;
  node->Second = body;
  return Measure(node);
}

SYNTAX_NODE* CFormulaFrontEnd::MakeDoWhile(SYNTAX_NODE* body, SYNTAX_NODE* test) {
  CheckCondition(test);
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_DOWHILE;
  // The parts stand in source order, so the body is First and the test Second, the reverse of
  // MakeWhile. Code that walks the tree must look at NodeClass before it reads them.
  node->First = body;
  node->Second = test;
  return Measure(node);
}

SYNTAX_NODE* CFormulaFrontEnd::MakeFor(SYNTAX_NODE* start, SYNTAX_NODE* test, SYNTAX_NODE* step, SYNTAX_NODE* body) {
  CheckCondition(test);
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_FOR;
  // Here the test is Second, after the start part, with step and body following it.
  node->First = start;
  node->Second = test;
  node->Third = step;
  node->Fourth = body;
  return Measure(node);
}

// Finds the built-in by name, copies its properties into the node, checks the arguments by one of
// three counting rules and completes them where the last may be left out. The name is kept as
// written, for the node and the error texts.
SYNTAX_NODE* CFormulaFrontEnd::MakeFunctionCall(const char16_t* name, SYNTAX_NODE* arguments) {
  CCompileState& state = CCompileState::Get();
  const std::u16string_view written = Keep(name != nullptr ? name : u"");
  const APITYPE* api = CReckoner::GetSystemApiInfo().FindApi(written);
  if (api == nullptr) throw CCompilerException::AtLine(Line(), u"函数<%s>不存在，请检查！", written);

  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->DataType = api->GetRetType();
  node->FunctionName = written;
  node->Opcode = api->GetOpFunction();
  node->Arguments = arguments;
  node->IsReference = api->IsReference();
  node->IsFuture = api->IsFuture();
  node->IsDrawLine = api->IsDrawLine();
  node->IsGraphic = api->IsGraphApi();
  node->IsExplain = api->IsExplainApi();
  // Arguments are made before the call that contains them. In F(G(x)), with both being reference
  // functions, G gets the lower number and F the next.
  if (node->IsReference) node->ReferenceNumber = state.Generator.ReferenceCounter++;
  if (node->IsDrawLine) node->DrawLineNumber = state.Generator.DrawLineCounter++;

  const CXStringT& help = api->GetHelpText();
  const APITYPE::PARAMETERS& parameters = api->GetParameterVector();
  const int p = static_cast<int>(parameters.size());
  const int n = ListLength(arguments);
  // Indexes `parameters` by the argument's position, so it may run only after the count is known
  // to be at most p.
  auto checkTypes = [&]() {
    int position = 0;
    for (const SYNTAX_NODE* argument = arguments; argument != nullptr; argument = argument->Next, ++position) {
      if (argument->DataType != parameters[static_cast<size_t>(position)]) {
        throw CCompilerException::AtLine(Line(), u"函数<%s>调用第%d个参数的数据类型错误!\r\n %s", written, position + 1,
                                         help);
      }
    }
  };
  // Here p is a minimum: further arguments are welcome, and as they have no declared types, all of
  // them must be numbers.
  if (api->IsUnLimitParameter()) {
    for (const SYNTAX_NODE* argument = arguments; argument != nullptr; argument = argument->Next) {
      if (argument->DataType != DATATYPE_NUMBER) {
        throw CCompilerException::AtLine(Line(), u"函数<%s>调用参数的数据类型不匹配!\r\n %s", written, help);
      }
    }
    if (n < p) throw CCompilerException::AtLine(Line(), u"函数<%s>至少需要%d个参数!\r\n %s", written, p, help);
  } else if (api->IsIgnoreLastParameter()) {
    // With p = 3, two or three arguments are accepted.
    if (n < p - 1) throw CCompilerException::AtLine(Line(), u"函数<%s>至少需要%d个参数!\r\n %s", written, p - 1, help);
    // More arguments than parameters have nothing to be checked against.
    if (n > p) throw CCompilerException::AtLine(Line(), u"函数<%s>调用参数个数不符!\r\n %s", written, help);
    checkTypes();
    // The default joins after the type check, so `arguments` still shows what the user wrote. With
    // p = 1 and no arguments the list is null, and AppendToList returns the new number as the
    // list.
    if (n == p - 1) node->Arguments = AppendToList(node->Arguments, MakeNumber(DefaultText(api->GetApiLastDefaultVal())));
  } else {
    if (n != p) throw CCompilerException::AtLine(Line(), u"函数<%s>调用参数个数不符!\r\n %s", written, help);
    checkTypes();
  }
  // HXTJDATA names its statistic by a constant: the name is compiled into the string
  // pool and the argument is never evaluated.
  if (node->Opcode == API_HXTJDATA && node->Arguments->Kind != KIND_STRING) {
    throw CCompilerException::AtLine(Line(), u"函数<%s>的参数只能是字符串常量!\r\n %s", written, help);
  }

  node->Kind = KIND_CALL;
  // The marks are only ever set here, so one such call anywhere in the formula is enough. Clearing
  // them is left to the compile state's Reset.
  if (api->IsGraphApi()) state.DrawingUsed = true;
  if (api->IsTradeApi()) state.TradingUsed = true;
  if (api->IsExplainApi()) state.ExplainUsed = true;
  // Measured last, so that an added default argument counts towards the stack need.
  return Measure(node);
}

// Checks the call against the compiled form of the called formula, which must therefore be
// available now. The result is always a number.
SYNTAX_NODE* CFormulaFrontEnd::MakeFormulaCall(const char16_t* formula, const char16_t* output, SYNTAX_NODE* arguments) {
  CCompileState& state = CCompileState::Get();
  const CXStringT written(formula != nullptr ? formula : u"");
  CXStringT calledFormula = written;
  // Trimmed and upper-cased the way FormulaName is stored, so that the comparison with it below
  // and the library lookup do not depend on how the name was typed.
  calledFormula.Trim();
  UpperCaseAscii(calledFormula);
  const CXStringT calledOutput(KeepUpperCased(output));
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_EXPRESSION;
  node->Kind = KIND_FORMULA_CALL;
  node->DataType = DATATYPE_NUMBER;
  node->Arguments = arguments;
  // The node outlives the local strings, so both names are copied into the arena.
  node->CalledFormula = Keep(calledFormula);
  node->CalledOutput = Keep(calledOutput);
  node->CallNumber = state.Generator.FormulaCallCounter++;

  if (calledFormula == state.FormulaName) throw CCompilerException::AtLine(Line(), u"不允许引用自身公式！\r\n");
  const MACHINE_TYPE* called = CCalledFormulaLibrary::GetCompiledForm(calledFormula);
  if (called == nullptr) throw CCompilerException::AtLine(Line(), u"调用的公式<%s>不存在！\r\n", written);
  if (arguments != nullptr) {
    for (const SYNTAX_NODE* argument = arguments; argument != nullptr; argument = argument->Next) {
      if (argument->DataType != DATATYPE_NUMBER) {
        throw CCompilerException::AtLine(Line(), u"调用公式<%s>应传入数字型参数！\r\n", written);
      }
    }
    const int n = ListLength(arguments);
    // Passing fewer arguments than the formula has inputs is allowed, and so is passing none.
    if (n > called->InputCount) {
      throw CCompilerException::AtLine(Line(), u"调用的公式<%s>最多传入%d个参数，而您提供了%d个！\r\n", written,
                                       called->InputCount, n);
    }
  }
  const auto entry = called->Variables.find(calledOutput);
  if (entry == called->Variables.end()) {
    throw CCompilerException::AtLine(Line(), u"调用的公式<%s>不存在名为%s的输出变量！\r\n", written, node->CalledOutput);
  }
  // The called form also lists inputs and working variables, so finding the name is not enough: it
  // has to be marked as an output.
  if (!entry->second.IsOutput) {
    throw CCompilerException::AtLine(Line(), u"调用的公式<%s>下的变量%s不是一个输出变量！\r\n", written,
                                     node->CalledOutput);
  }
  return Measure(node);
}

SYNTAX_NODE* CFormulaFrontEnd::MakeRefLine(SYNTAX_NODE* values) {
  MACHINE_TYPE& machine = CCompileState::Get().Machine;
  for (const SYNTAX_NODE* value = values; value != nullptr; value = value->Next) {
    // The lines are counted in the compiled form, so the limit of seven and the rising order hold
    // across all REFLINE statements together.
    if (machine.RefLines.size() >= 7) throw CCompilerException::AtLine(Line(), u"最多只能定义7条坐标线！");
    if (value->Kind != KIND_NUMBER) throw CCompilerException::AtLine(Line(), u"坐标值只能是数值常量表达式！");
    const double number = TextToDouble(value->Text);
    // Equal values are refused too: "REFLINE: 0,20,20;" fails at the second 20. Writing the test
    // as "not greater" also refuses a value that is not a number.
    if (!machine.RefLines.empty() && !(number > machine.RefLines.back())) {
      throw CCompilerException::AtLine(Line(), u"坐标值定义的顺序必须由小到大递增！");
    }
    machine.RefLines.push_back(number);
  }
  // The node only marks the statement's place; the values already stand in the compiled form.
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_REFLINE;
  return node;
}

SYNTAX_NODE* CFormulaFrontEnd::MakeLabelledAttributes(const char16_t* label, SYNTAX_NODE* attributes) {
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_RESTYLE;
  node->LabelledOutput = FindLabel(label);
  node->Attributes = attributes;
  // Copied now, so the labelled statement must already have been given its output number.
  node->OutputIndex = node->LabelledOutput->OutputIndex;
  return node;
}

SYNTAX_NODE* CFormulaFrontEnd::DeclareInput(const char16_t* name, SYNTAX_NODE* defaultValue, SYNTAX_NODE* maximum,
                                            SYNTAX_NODE* minimum) {
  const std::u16string_view written(name != nullptr ? name : u"");
  // Tested after folding, so -1 or 2*50 passes as a constant while a variable does not.
  if (defaultValue->Kind != KIND_NUMBER || maximum->Kind != KIND_NUMBER || minimum->Kind != KIND_NUMBER) {
    throw CCompilerException::AtLine(Line(), u"INPUT:变量<%s>{...}里只能存放三个数值常量表达式！", written);
  }
  const std::u16string_view upper = KeepUpperCased(name);
  // SetVariable would silently overwrite an entry of the same name, so duplicates have to be
  // caught first.
  if (LookupVariable(upper) != nullptr) throw CCompilerException::AtLine(Line(), u"变量<%s>已经存在！", written);
  AddInputParameter(upper, defaultValue->Text, maximum->Text, minimum->Text);
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_INPUT;
  node->Text = upper;
  return node;
}

// `reference` is still unresolved and serves only for its name and, for an array, its size. The
// variable's type comes from the initial value.
SYNTAX_NODE* CFormulaFrontEnd::DeclareVariable(SYNTAX_NODE* reference, SYNTAX_NODE* initialValue) {
  const std::u16string_view name = reference->Text;
  if (initialValue->Kind != KIND_NUMBER && initialValue->Kind != KIND_STRING) {
    throw CCompilerException::AtLine(Line(), u"变量<%s>的初始化值必须为字符串常量或数字常量表达式！", name);
  }
  if (LookupVariable(name) != nullptr) throw CCompilerException::AtLine(Line(), u"变量<%s>已经存在！", name);
  int size = 1;
  if (reference->Kind == KIND_ELEMENT) {
    if (reference->Index->Kind != KIND_NUMBER) {
      throw CCompilerException::AtLine(Line(), u"预定义数组<%s>的大小必须为数字常量表达式！", name);
    }
    size = TextToInt(reference->Index->Text);
    // Size 1 is how the table marks a plain variable, so an array of one element could not be told
    // apart from it.
    if (size < 2) throw CCompilerException::AtLine(Line(), u"预定义数组<%s>的大小必须至少大于1！", name);
  }
  AddVariable(name, size, initialValue->DataType, initialValue->Text);
  SYNTAX_NODE* node = NewNode();
  node->NodeClass = NODE_VARIABLE;
  node->Text = name;
  return node;
}

// ---- Tables

void CFormulaFrontEnd::SetVariable(std::u16string_view name, const VARIABLE_INFO& info) {
  if (VARIABLE_INFO* existing = Lookup(name)) {
    *existing = info;
    return;
  }
  // New entries go to the end and none is removed singly, so a position stored in a node stays
  // right while the table grows. A pointer from Lookup should not be kept across an insertion.
  m_variables.emplace_back(name, info);
  m_variableIndex.Put(name, static_cast<int>(m_variables.size() - 1),
                      [this](int i) { return m_variables[static_cast<size_t>(i)].first; });
}

int CFormulaFrontEnd::IndexOf(std::u16string_view name) const {
  // The index holds positions and gets the names back through the callback, so the table remains
  // the one place that owns them.
  return m_variableIndex.Find(name, [this](int i) { return m_variables[static_cast<size_t>(i)].first; });
}

VARIABLE_INFO* CFormulaFrontEnd::Lookup(std::u16string_view name) {
  const int at = IndexOf(name);
  return at < 0 ? nullptr : &m_variables[static_cast<size_t>(at)].second;
}

const VARIABLE_INFO* CFormulaFrontEnd::VariableOf(const SYNTAX_NODE* reference) const {
  // A resolved node goes straight to its entry; otherwise the name is searched, and the result may
  // be null. FindVariable below takes the same two ways but throws when the name is missing.
  if (reference->VariableIndex >= 0) return &m_variables[static_cast<size_t>(reference->VariableIndex)].second;
  return LookupVariable(reference->Text);
}

VARIABLE_INFO& CFormulaFrontEnd::FindVariable(const SYNTAX_NODE* reference) {
  if (reference->VariableIndex >= 0) return m_variables[static_cast<size_t>(reference->VariableIndex)].second;
  return FindVariable(reference->Text);
}

VARIABLE_INFO& CFormulaFrontEnd::FindVariable(std::u16string_view name) {
  VARIABLE_INFO* info = Lookup(name);
  if (info == nullptr) throw CCompilerException::AtLine(Line(), u"变量<%s>未定义，请检查！", name);
  return *info;
}

const VARIABLE_INFO* CFormulaFrontEnd::LookupVariable(std::u16string_view name) const {
  // The cast only shares the search: Lookup changes nothing, and the result is const again.
  return const_cast<CFormulaFrontEnd*>(this)->Lookup(name);
}

void CFormulaFrontEnd::AddUntypedVariable(std::u16string_view name) {
  // The unknown type lasts until CheckTypes sees the value assigned to it.
  AddVariable(name, 1, DATATYPE_UNKNOWN, std::u16string_view());
}

void CFormulaFrontEnd::AddVariable(std::u16string_view name, int size, int dataType,
                                   std::u16string_view initialValue) {
  VARIABLE_INFO info;
  info.DataType = dataType;
  // An array takes one slot number like a plain variable, whatever its size. Inputs draw from the
  // same counter: after input N, variables A and B get 1 and 2 if N got 0.
  info.Slot = m_slotCount++;
  info.Size = size;
  info.InitialValue = initialValue;
  SetVariable(name, info);
}

void CFormulaFrontEnd::AddInputParameter(std::u16string_view name, std::u16string_view defaultText,
                                         std::u16string_view maximumText, std::u16string_view minimumText) {
  const double value = TextToDouble(defaultText);
  // Both bounds are allowed: with default 5, maximum 100 and minimum 1, the test is 1 <= 5 <= 100.
  // The negated form also refuses a value that is not a number.
  if (!(TextToDouble(minimumText) <= value && value <= TextToDouble(maximumText))) {
    throw CCompilerException::AtLine(Line(), u"初始值%s不正确，最大不能大于 %s,最小不能小于%s!", defaultText, maximumText,
                                     minimumText);
  }
  VARIABLE_INFO info;
  info.DataType = DATATYPE_NUMBER;
  info.Slot = m_slotCount++;
  info.Size = 1;
  info.InitialValue = defaultText;
  info.IsInput = true;
  // Counts inputs alone, in order of declaration, apart from the slot that all variables share.
  info.ParameterNumber = m_inputCount++;
  info.Maximum = maximumText;
  info.Minimum = minimumText;
  SetVariable(name, info);
}

void CFormulaFrontEnd::DefineLabel(const char16_t* label, SYNTAX_NODE* node) {
  const std::u16string_view written(label != nullptr ? label : u"");
  const std::u16string_view upper = KeepUpperCased(label);
  // Labels are compared upper-cased but reported as written.
  if (m_labels.count(upper) != 0) throw CCompilerException::AtLine(Line(), u"标号<%s>重复定义", written);
  m_labels[upper] = node;
}

SYNTAX_NODE* CFormulaFrontEnd::FindLabel(const char16_t* label) {
  // Finds labels defined earlier in the source only, since the table fills as parsing goes on.
  const auto it = m_labels.find(KeepUpperCased(label));
  if (it == m_labels.end()) {
    throw CCompilerException::AtLine(Line(), u"标号<%s>尚未定义", CXStringT(label != nullptr ? label : u""));
  }
  return it->second;
}

void CFormulaFrontEnd::ResolveReference(SYNTAX_NODE* node, bool asTarget) {
  // An index marks an array element; plain variables have none.
  if (node->Index != nullptr) {
    ResolveArrayElement(node, asTarget);
  } else {
    ResolveVariable(node, asTarget);
  }
}

// Links a name to its table entry. A read needs an existing entry, while a target may create one,
// so a plain variable needs no declaration before its first assignment.
void CFormulaFrontEnd::ResolveVariable(SYNTAX_NODE* node, bool asTarget) {
  const int at = IndexOf(node->Text);
  const VARIABLE_INFO* info = at < 0 ? nullptr : &m_variables[static_cast<size_t>(at)].second;
  if (info != nullptr && info->Size > 1) throw CCompilerException::AtLine(Line(), u"变量<%s>已经被定义为数组！", node->Text);
  if (info != nullptr) {
    node->DataType = info->DataType;
    node->VariableIndex = at;
  } else if (asTarget) {
    AddUntypedVariable(node->Text);
    node->DataType = DATATYPE_UNKNOWN;
    node->VariableIndex = static_cast<int>(m_variables.size() - 1);  // a new name goes last
  } else {
    throw CCompilerException::AtLine(Line(), u"变量<%s>未定义！", node->Text);
  }
}

void CFormulaFrontEnd::ResolveArrayElement(SYNTAX_NODE* node, bool asTarget) {
  const int at = IndexOf(node->Text);
  const VARIABLE_INFO* info = at < 0 ? nullptr : &m_variables[static_cast<size_t>(at)].second;
  if (info != nullptr && info->Size == 1) throw CCompilerException::AtLine(Line(), u"变量<%s>不是数组！", node->Text);
  if (info != nullptr) {
    node->DataType = info->DataType;
    node->VariableIndex = at;
    // A declared array takes any numeric expression as index, not just a constant.
    if (node->Index->DataType != DATATYPE_NUMBER) {
      throw CCompilerException::AtLine(Line(), u"数组<%s>下标必须为数值常量表达式！", node->Text);
    }
  } else if (asTarget) {
    if (node->Index->Kind != KIND_NUMBER) {
      throw CCompilerException::AtLine(Line(), u"数组<%s>下标必须为数值常量表达式！", node->Text);
    }
    // Nothing is added to the table, so an assignment to an undeclared array still fails:
    // CheckTypes looks the name up and does not find it.
    node->DataType = DATATYPE_UNKNOWN;
  } else {
    throw CCompilerException::AtLine(Line(), u"数组<%s>需要预定义，语法格式为: numeric xxx[d] 或 string xxx[d]！",
                                     node->Text);
  }
}

// Sets the type of an operator or assignment node from its operands, which must have theirs
// already. Kinds not listed, such as calls and IF expressions, got their type from their makers
// and pass unchanged.
void CFormulaFrontEnd::CheckTypes(SYNTAX_NODE* node) {
  auto mismatch = [this]() { return CCompilerException::AtLine(Line(), u"数据类型不合法或不匹配，请检查！"); };
  switch (node->Kind) {
    case KIND_ASSIGN:
    case KIND_NAMED_OUTPUT: {
      SYNTAX_NODE* target = node->Left;
      const int type = node->Right->DataType;
      if (type == DATATYPE_UNKNOWN || type == DATATYPE_NONE) throw mismatch();
      if (target->DataType == DATATYPE_NONE) throw mismatch();
      // The first assignment fixes a variable's type: after "A:=1;" a string assigned to A is
      // refused.
      if (target->DataType != DATATYPE_UNKNOWN && target->DataType != type) throw mismatch();
      VARIABLE_INFO& info = FindVariable(target);
      target->DataType = type;
      // Written to the table as well as to the node, so later references to the variable find the
      // type.
      info.DataType = type;
      node->DataType = type;
      break;
    }
    case KIND_ADD:
    case KIND_GT:
    case KIND_GE:
    case KIND_LT:
    case KIND_LE:
    case KIND_EQ:
    case KIND_NE: {
      const int left = node->Left->DataType;
      const int right = node->Right->DataType;
      if (left == DATATYPE_UNKNOWN || right == DATATYPE_UNKNOWN || left == DATATYPE_NONE || right == DATATYPE_NONE ||
          left != right) {
        throw mismatch();
      }
      // Adding two strings gives a string, while comparing two strings gives a number.
      node->DataType = node->Kind == KIND_ADD ? left : DATATYPE_NUMBER;
      break;
    }
    case KIND_SUB:
    case KIND_MUL:
    case KIND_DIV:
    case KIND_MOD:
    case KIND_OR:
    case KIND_AND:
      if (node->Left->DataType != DATATYPE_NUMBER || node->Right->DataType != DATATYPE_NUMBER) {
        // The doubled percent sign is a literal one, since the text goes through a printf-style
        // format.
        throw CCompilerException::AtLine(Line(), u"-、*、/、%%运算符不支持非数字类型！");
      }
      node->DataType = DATATYPE_NUMBER;
      break;
    case KIND_NEGATE:
    case KIND_NOT:
      if (node->Right->DataType != DATATYPE_NUMBER) {
        throw CCompilerException::AtLine(Line(), u"-(exp) 或 not (exp) 只支持数值型表达式！");
      }
      node->DataType = DATATYPE_NUMBER;
      break;
    default:
      break;
  }
}

// Makes a finished expression an output of the formula: it marks the variable, if there is one,
// and hands out the next output number. Callers run it after types are known.
void CFormulaFrontEnd::MakeOutput(SYNTAX_NODE* node) {
  CMachineCodeGenerator& generator = CCompileState::Get().Generator;
  // DATATYPE_NONE is let through for calls made for their effect, such as drawing.
  if (node->DataType != DATATYPE_NUMBER && node->DataType != DATATYPE_NONE) {
    throw CCompilerException::AtLine(Line(), u"输出语句的数据类型只能是真、假或数字！");
  }
  auto markVariable = [this](const SYNTAX_NODE* reference) {
    VARIABLE_INFO& info = FindVariable(reference);
    // A variable is output at most once, by name or bare: after "A:1;" the statement "A;" is
    // refused.
    if (info.IsOutput) {
      throw CCompilerException::AtLine(Line(), u"变量<%s>已经输出过，不允许重复输出！", reference->Text);
    }
    info.IsOutput = true;
  };
  if (node->Kind == KIND_NAMED_OUTPUT) {
    if (node->Left->Kind == KIND_ELEMENT) throw CCompilerException::AtLine(Line(), u"不支持数组输出！");
    markVariable(node->Left);
  } else if (node->Kind == KIND_ELEMENT) {
    throw CCompilerException::AtLine(Line(), u"不支持数组输出！");
  } else if (node->Kind == KIND_VARIABLE) {
    markVariable(node);
  }
  const bool call = node->Kind == KIND_CALL;
  // Values and drawing calls share one numbering in source order. A call with no value that does
  // not draw gets no number.
  if (node->DataType == DATATYPE_NUMBER || (call && node->IsGraphic)) {
    node->OutputIndex = generator.OutputCounter++;
    node->IsOutput = true;
  }
  // Counted apart from the numbering above, so a call that returns a number and is also an explain
  // call goes through both.
  if (call && node->IsExplain) {
    ++generator.ExplainCounter;
    node->IsOutput = true;
  }
}

// ---- The parser's own errors

void CFormulaFrontEnd::RejectLabelledAssignment(const char16_t* label) {
  throw CCompilerException::AtLine(Line(), u"非输出赋值语句不允许定义标号<%s>", CXStringT(label != nullptr ? label : u""));
}

void CFormulaFrontEnd::RejectUntypedVariable(SYNTAX_NODE* reference) {
  throw CCompilerException::AtLine(Line(), u"未指定变量%s的数据类型", reference->Text);
}

void CFormulaFrontEnd::RejectAssignmentAttributes() {
  const int line = Line();
  // The pair form wants two numbers, and a single line is known here, so it stands for both.
  throw CCompilerException::AtPair(line, line, u"赋值语句后不允许有逗号输出修饰符，请检查是否将赋值符号< : >写成了< := >！");
}

// Never returns, so AppendArgument can go on to use its list without another test.
void CFormulaFrontEnd::RejectSyntax() { throw CCompilerException::AtLine(Line(), u"语法错误"); }
