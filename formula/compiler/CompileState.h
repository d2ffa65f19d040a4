// The compiler's process-wide state: the arena that owns the syntax tree, the name, type and
// used-function marks of the formula being compiled, the lexer, parser, front end, jump
// labels, the compiled form under construction and the code generator. Every compile and
// every smart composing resets it first, so one run's leftovers never reach the next.
// Built on first use.
//
// REQUIRES: one compile or smart composing at a time (no lock guards this state).
#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "common/CompiledFormula.h"
#include "common/HeapArena.h"
#include "common/XString.h"
#include "formula/compiler/FormulaFrontEnd.h"
#include "formula/compiler/FormulaLexer.h"
#include "formula/compiler/FormulaParser.h"
#include "formula/compiler/MachineCodeGenerator.h"
#include "formula/compiler/SyntaxNode.h"
#include "reckoner_export.h"

class CCompileState {
 public:
  // Inline, one load and one test: the grammar's actions and the generator reach the state
  // at every reduction and every instruction. Built on first use.
  static CCompileState& Get() { return s_state != nullptr ? *s_state : Create(); }

  CCompileState() = default;
  CCompileState(const CCompileState&) = delete;
  CCompileState& operator=(const CCompileState&) = delete;

  // Every step of the compile reset but the formula name and type: arena, tables, jump
  // labels, lexer, parser, compiled form, generator counters, used marks, trade state.
  void Reset();

  // ---- Jump labels of the code generator.
  // Maps the label to the index of the next instruction; a label defined twice is an
  // internal failure (std::logic_error).
  void DefineJumpLabel(const CXStringT& label);
  // The instruction index of the label, -1 when it is not defined yet.
  int FindJumpLabel(const CXStringT& label) const;
  // "L%d:" with the label counter, which then advances.
  const CXStringT& NewJumpLabel();

  // ---- The compiled form under construction.
  void ResetCompiledForm();
  MACHINE_TYPE& CopyCompiledForm(MACHINE_TYPE& destination) const;
  // Enters a variable in the compiled form, in a map node of an earlier form when one is
  // left over: a library compiles one formula after another.
  void AddCompiledVariable(std::u16string_view name, tag_MACHINE_VAR_STRUCT&& variable);
  // Gives the finished form to `destination` without copying it: the two swap contents, and
  // what `destination` held is emptied by the next compile, whose instructions then reuse
  // its room. Returns `destination`.
  MACHINE_TYPE& HandOverCompiledForm(MACHINE_TYPE& destination);

  CHeapArena Arena{5120};  // every SYNTAX_NODE of the current compile
  CFormulaLexer Lexer;
  CFormulaParser Parser;
  CFormulaFrontEnd FrontEnd;  // VariableTable, LabelTable and their counters
  std::map<CXStringT, int> JumpLabelTable;
  int JumpLabelCounter = 0;
  CXStringT JumpLabelText;
  MACHINE_TYPE Machine;  // the compiled form under construction
  CMachineCodeGenerator Generator;
  CXStringT FormulaName;  // blanks stripped at both ends, upper-cased
  FORMULA_TYPE FormulaType = FORMULA_TYPE_NONE;
  SYNTAX_NODE* Root = nullptr;
  bool DrawingUsed = false;
  bool TradingUsed = false;
  bool ExplainUsed = false;
  // Every compile through the generated parser alone: the tests compare the two parsers.
  bool PlainParserOnly = false;

 private:
  static CCompileState& Create();

  std::vector<MACHINE_VAR_MAP::node_type> m_spareVariables;  // nodes of earlier forms
  static inline CCompileState* s_state = nullptr;
};

// The line the lexer is on: the line compile errors name.
int CurrentSourceLine();

// The trade state of the trading built-ins: shared by every formula run and every stock,
// reset only when a compile or a smart composing starts.
struct tag_TRADE_STATE {
  int State = 0;          // 0 none, 1 holding after a valid buy, 3 after a valid sell
  int LastTradeBar = -1;  // bar of the last valid trade
};
RECKONER_EXPORT tag_TRADE_STATE& GetTradeState();
