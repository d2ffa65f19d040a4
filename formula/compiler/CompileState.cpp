#include "formula/compiler/CompileState.h"

#include <stdexcept>

CCompileState& CCompileState::Get() {
  static CCompileState state;
  return state;
}

void CCompileState::Reset() {
  // The tree of the last compile goes first: its nodes point into nothing else.
  Root = nullptr;
  Arena.Clear();
  FrontEnd.Reset();
  JumpLabelCounter = 0;
  JumpLabelTable.clear();
  JumpLabelText.clear();
  Lexer.Reset();
  Parser.Reset();
  ResetCompiledForm();
  Generator.Reset();
  DrawingUsed = false;
  TradingUsed = false;
  ExplainUsed = false;
  GetTradeState() = tag_TRADE_STATE{};
}

void CCompileState::DefineJumpLabel(const CXStringT& label) {
  const auto [it, added] = JumpLabelTable.emplace(label, static_cast<int>(Machine.Code.size()));
  if (!added) throw std::logic_error("jump label defined twice");
}

int CCompileState::FindJumpLabel(const CXStringT& label) const {
  const auto it = JumpLabelTable.find(label);
  return it == JumpLabelTable.end() ? -1 : it->second;
}

const CXStringT& CCompileState::NewJumpLabel() {
  JumpLabelText.Format(u"L%d:", JumpLabelCounter++);
  return JumpLabelText;
}

void CCompileState::ResetCompiledForm() { Machine = MACHINE_TYPE{}; }

MACHINE_TYPE& CCompileState::CopyCompiledForm(MACHINE_TYPE& destination) const {
  if (&destination != &Machine) destination = Machine;
  return destination;
}

int CurrentSourceLine() { return CCompileState::Get().Lexer.Line(); }

tag_TRADE_STATE& GetTradeState() {
  static tag_TRADE_STATE state;
  return state;
}
