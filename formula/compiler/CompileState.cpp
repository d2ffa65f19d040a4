#include "formula/compiler/CompileState.h"

#include <stdexcept>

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
  // "L%d:" with the counter, built directly: a generic format costs more than the label.
  char16_t digits[12];
  int length = 0;
  unsigned value = static_cast<unsigned>(JumpLabelCounter++);
  do {
    digits[length++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  JumpLabelText.assign(1, u'L');
  while (length > 0) JumpLabelText.push_back(digits[--length]);
  JumpLabelText.push_back(u':');
  return JumpLabelText;
}

void CCompileState::ResetCompiledForm() {
  // Emptied, not replaced: the instructions keep their room for the next compile, which
  // then grows nothing (a library of formulas compiles one after another).
  Machine.OutputLineCount = Machine.ValuelessOutputCount = Machine.SlotCount = Machine.InputCount = 0;
  Machine.ReferenceCallCount = Machine.DrawLineCallCount = Machine.FormulaCallCount = Machine.ExplainOutputCount = 0;
  Machine.Variables.clear();
  Machine.Code.clear();
  Machine.RefLines.clear();
  Machine.Strings.clear();
  Machine.Stamp.Renew();
}

MACHINE_TYPE& CCompileState::CopyCompiledForm(MACHINE_TYPE& destination) const {
  if (&destination != &Machine) destination = Machine;
  return destination;
}

int CurrentSourceLine() { return CCompileState::Get().Lexer.Line(); }

tag_TRADE_STATE& GetTradeState() {
  static tag_TRADE_STATE state;
  return state;
}
