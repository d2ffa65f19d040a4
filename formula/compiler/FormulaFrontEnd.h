// The compiler's front end: the operations that the parser's rule actions call to build the
// syntax tree and to check it as it grows. Every variable, array, INPUT parameter and label
// is entered in a table when it is declared and looked up when it is used, so source order
// matters: a variable must be assigned or declared before a statement reads it. Each failed
// check throws CCompilerException "错误(Line n): ..." with the lexer's current line, which is
// the line of the token after the construct (the parser reduces only when that arrives).
//
// REQUIRES: one thread at a time; part of the process-wide compile state.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "common/XString.h"
#include "formula/compiler/NameIndex.h"
#include "formula/compiler/SyntaxNode.h"

// The refusals that keep the compiler and the formula machine within bounds.
inline constexpr const char16_t* kNestingTooDeep = u"语句或表达式嵌套太深，请简化公式！";
inline constexpr const char16_t* kStackTooDeep = u"表达式太复杂，计算它需要的运算栈超过了%d层，请把它拆分成几个语句！";

// One entry of the variable table. Its texts, like its name, are views of the compile's own
// characters (the nodes' texts), valid until the next compile.
struct VARIABLE_INFO {
  int DataType = 1;  // DATATYPE; fixed by the first assignment
  int Slot = 0;      // 0, 1, 2 ... in order of entry
  int Size = 1;      // 1 for a scalar, n >= 2 for an array
  bool IsOutput = false;
  std::u16string_view InitialValue;  // VARIABLE: the initial constant's text; INPUT: the default's text
  bool IsInput = false;
  int ParameterNumber = -1;  // INPUT: 0, 1, 2 ... in order of declaration
  std::u16string_view Maximum;  // INPUT
  std::u16string_view Minimum;  // INPUT
};

class CFormulaFrontEnd {
 public:
  // A subtree deeper than this is refused: the code generator walks trees recursively.
  static constexpr int kMaxNesting = 500;

  // Empties the tables and their counters.
  void Reset();

  // ---- Node makers (each returns the node it made, or the folded constant).
  SYNTAX_NODE* NewNode();
  SYNTAX_NODE* AppendToList(SYNTAX_NODE* head, SYNTAX_NODE* node);
  SYNTAX_NODE* MakeNumber(const char16_t* text);
  SYNTAX_NODE* MakeString(const char16_t* text);
  SYNTAX_NODE* MakeAttribute(int attributeKind, int value);
  SYNTAX_NODE* MakeVariableRef(const char16_t* name);
  SYNTAX_NODE* MakeArrayElementRef(const char16_t* name, SYNTAX_NODE* index);
  SYNTAX_NODE* MakeOperation(int kind, SYNTAX_NODE* left, SYNTAX_NODE* right);
  SYNTAX_NODE* MakeUnary(int kind, SYNTAX_NODE* operand);
  SYNTAX_NODE* MakeLogical(int kind, SYNTAX_NODE* left, SYNTAX_NODE* right);  // OR, AND
  SYNTAX_NODE* MakeAssignment(SYNTAX_NODE* target, SYNTAX_NODE* value);
  SYNTAX_NODE* MakeNamedOutput(SYNTAX_NODE* target, SYNTAX_NODE* value, SYNTAX_NODE* attributes);
  SYNTAX_NODE* MakeJumpStatement(int kind);  // LOOP, BREAK
  SYNTAX_NODE* MakeIfExpression(SYNTAX_NODE* test, SYNTAX_NODE* whenTrue, SYNTAX_NODE* whenFalse);
  SYNTAX_NODE* MakeIf(SYNTAX_NODE* test, SYNTAX_NODE* thenPart, SYNTAX_NODE* elsePart);
  SYNTAX_NODE* MakeWhile(SYNTAX_NODE* test, SYNTAX_NODE* body);
  SYNTAX_NODE* MakeDoWhile(SYNTAX_NODE* body, SYNTAX_NODE* test);
  SYNTAX_NODE* MakeFor(SYNTAX_NODE* start, SYNTAX_NODE* test, SYNTAX_NODE* step, SYNTAX_NODE* body);
  SYNTAX_NODE* MakeFunctionCall(const char16_t* name, SYNTAX_NODE* arguments);
  SYNTAX_NODE* MakeFormulaCall(const char16_t* formula, const char16_t* output, SYNTAX_NODE* arguments);
  SYNTAX_NODE* MakeRefLine(SYNTAX_NODE* values);
  SYNTAX_NODE* MakeLabelledAttributes(const char16_t* label, SYNTAX_NODE* attributes);
  SYNTAX_NODE* DeclareInput(const char16_t* name, SYNTAX_NODE* defaultValue, SYNTAX_NODE* maximum,
                            SYNTAX_NODE* minimum);
  SYNTAX_NODE* DeclareVariable(SYNTAX_NODE* reference, SYNTAX_NODE* initialValue);
  // An output statement: MakeOutput(node), then the attributes (may be null).
  SYNTAX_NODE* MakeOutputStatement(SYNTAX_NODE* node, SYNTAX_NODE* attributes);
  // A further argument; a list whose first place is empty is a syntax error.
  SYNTAX_NODE* AppendArgument(SYNTAX_NODE* list, SYNTAX_NODE* argument);

  // ---- Table operations.
  // Names and texts are kept as views: they must live until the next compile (node texts do).
  // The table lists the variables in order of entry; a name is found through its index.
  using VariableTable = std::vector<std::pair<std::u16string_view, VARIABLE_INFO>>;
  VARIABLE_INFO& FindVariable(std::u16string_view name);
  const VARIABLE_INFO* LookupVariable(std::u16string_view name) const;
  // The variable a reference names: through its resolved place, else by its name (null
  // when there is none).
  const VARIABLE_INFO* VariableOf(const SYNTAX_NODE* reference) const;
  void AddUntypedVariable(std::u16string_view name);
  void AddVariable(std::u16string_view name, int size, int dataType, std::u16string_view initialValue);
  void AddInputParameter(std::u16string_view name, std::u16string_view defaultText, std::u16string_view maximumText,
                         std::u16string_view minimumText);
  void DefineLabel(const char16_t* label, SYNTAX_NODE* node);
  SYNTAX_NODE* FindLabel(const char16_t* label);
  void ResolveReference(SYNTAX_NODE* node, bool asTarget);
  void ResolveVariable(SYNTAX_NODE* node, bool asTarget);
  void ResolveArrayElement(SYNTAX_NODE* node, bool asTarget);
  void CheckTypes(SYNTAX_NODE* node);
  void MakeOutput(SYNTAX_NODE* node);

  // ---- The errors the parser raises itself.
  [[noreturn]] void RejectLabelledAssignment(const char16_t* label);
  [[noreturn]] void RejectUntypedVariable(SYNTAX_NODE* reference);
  [[noreturn]] void RejectAssignmentAttributes();
  [[noreturn]] void RejectSyntax();

  const VariableTable& Variables() const { return m_variables; }
  int SlotCount() const { return m_slotCount; }
  int InputCount() const { return m_inputCount; }

 private:
  int Line() const;
  // A copy of `text` in the compiler arena, zero-terminated: it lives as long as the tree.
  static std::u16string_view Keep(std::u16string_view text);
  // The same, upper-cased (a to z only); null gives the empty text.
  static std::u16string_view KeepUpperCased(const char16_t* text);
  // Sets the node's height and stack need from its parts; refuses what is too deep.
  SYNTAX_NODE* Measure(SYNTAX_NODE* node);
  // The same for the two commonest shapes, without looking at the parts they lack: a
  // constant or a variable, and a binary operator.
  static SYNTAX_NODE* MeasureLeaf(SYNTAX_NODE* node);
  SYNTAX_NODE* MeasureBinary(SYNTAX_NODE* node);
  SYNTAX_NODE* FoldedNumber(double value);
  // The text of an omitted last argument's default value, as NumberToText gives it.
  const char16_t* DefaultText(double value);
  void CheckCondition(const SYNTAX_NODE* test);

  VARIABLE_INFO* Lookup(std::u16string_view name);
  int IndexOf(std::u16string_view name) const;
  // FindVariable through the reference's resolved place.
  VARIABLE_INFO& FindVariable(const SYNTAX_NODE* reference);
  // Enters the variable, or replaces the entry of that name.
  void SetVariable(std::u16string_view name, const VARIABLE_INFO& info);

  VariableTable m_variables;  // VariableTable
  CNameIndex m_variableIndex;
  std::map<std::u16string_view, SYNTAX_NODE*, std::less<>> m_labels;  // LabelTable
  int m_slotCount = 0;
  int m_inputCount = 0;
  uint64_t m_defaultBits = 0;  // the value whose text m_defaultText holds
  CXStringT m_defaultText;
};
