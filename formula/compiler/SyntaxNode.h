// SYNTAX_NODE: one construct of a formula, built by the parser's rule actions in the
// compiler arena and read by the code generator. Lists (statements, arguments, attributes,
// declarations) are chained through `Next`; a list's head keeps its last element in `Tail`.
// A node owns nothing: its texts are views of characters kept in the compiler arena with
// the nodes, so a compile builds and drops its tree without a heap call per node.
#pragma once

#include <string_view>

enum NODE_CLASS : int {
  NODE_REFLINE = 0,
  NODE_INPUT = 1,
  NODE_VARIABLE = 2,
  NODE_EXPRESSION = 3,  // expressions and simple statements
  NODE_IF = 4,          // First test, Second then part, Third else part
  NODE_WHILE = 5,       // First test, Second body
  NODE_DOWHILE = 6,     // First body, Second test
  NODE_FOR = 7,         // First start, Second test, Third step, Fourth body
  NODE_ATTRIBUTE = 8,
  NODE_RESTYLE = 9,     // labelled attribute statement
};

// Kinds of class-3 nodes. Unary operators keep their operand in Right.
enum NODE_KIND : int {
  KIND_ASSIGN = 0,        // :=
  KIND_NAMED_OUTPUT = 1,  // :
  KIND_ADD = 2,
  KIND_SUB = 3,
  KIND_MUL = 4,
  KIND_DIV = 5,
  KIND_NEGATE = 6,
  KIND_MOD = 7,
  KIND_OR = 8,
  KIND_AND = 9,
  KIND_NOT = 10,
  KIND_GT = 11,
  KIND_GE = 12,
  KIND_LT = 13,
  KIND_LE = 14,
  KIND_EQ = 15,
  KIND_NE = 16,
  KIND_FORMULA_CALL = 17,  // output of another formula
  KIND_CALL = 18,          // built-in function
  KIND_IF_EXPR = 19,       // IF(c,a,b): First c, Second a, Third b
  KIND_NUMBER = 20,
  KIND_STRING = 21,
  KIND_VARIABLE = 22,
  KIND_ELEMENT = 23,  // array element, index in Index
  KIND_LOOP = 24,
  KIND_BREAK = 25,
};

// The attribute kinds, in the order of an instruction's style values.
enum ATTRIBUTE_KIND : int {
  ATTRIBUTE_COLOR = 0,
  ATTRIBUTE_LINESTYLE = 1,
  ATTRIBUTE_THICKNESS = 2,
  ATTRIBUTE_SHIFT = 3,
  ATTRIBUTE_PRECISION = 4,
  ATTRIBUTE_NOTITLE = 5,
};

struct SYNTAX_NODE {
  // Each member starts from its initializer below, and nothing is zero-filled first: the
  // parser makes a node at nearly every reduction.
  SYNTAX_NODE() noexcept {}

  NODE_CLASS NodeClass = NODE_REFLINE;
  int Kind = KIND_ASSIGN;
  bool IsOutput = false;
  int AttributeKind = ATTRIBUTE_COLOR;
  int DataType = 1;         // DATATYPE; not yet known until resolved
  std::u16string_view Text;          // constant text; upper-cased name
  int Value = 0;                     // attribute: its value
  std::u16string_view FunctionName;  // built-in call: the name as written
  int Opcode = 0;           // built-in call: AsmOpType
  SYNTAX_NODE* First = nullptr;
  SYNTAX_NODE* Second = nullptr;
  SYNTAX_NODE* Third = nullptr;
  SYNTAX_NODE* Fourth = nullptr;
  SYNTAX_NODE* Index = nullptr;
  SYNTAX_NODE* Attributes = nullptr;
  SYNTAX_NODE* Arguments = nullptr;
  SYNTAX_NODE* LabelledOutput = nullptr;
  int ReferenceNumber = 0;
  bool IsReference = false;
  bool IsFuture = false;
  int CallNumber = 0;
  bool IsDrawLine = false;
  bool IsGraphic = false;
  bool IsExplain = false;
  int DrawLineNumber = 0;
  int OutputIndex = -1;
  // Variable and element references: the variable's place in the front end's table, once
  // resolved (-1 before), so that later checks and the generator need no lookup by name.
  int VariableIndex = -1;
  std::u16string_view CalledFormula;  // kind 17: blanks stripped, upper-cased
  std::u16string_view CalledOutput;   // kind 17: upper-cased
  SYNTAX_NODE* Left = nullptr;
  SYNTAX_NODE* Right = nullptr;
  SYNTAX_NODE* Next = nullptr;
  SYNTAX_NODE* Tail = nullptr;

  // Guards of the front end: the depth of the subtree (the generator walks it
  // recursively) and the machine stack cells its evaluation needs.
  int Height = 1;
  int StackNeed = 0;
};
