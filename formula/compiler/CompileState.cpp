#include "formula/compiler/CompileState.h"

#include <stdexcept>
#include <utility>

CCompileState& CCompileState::Create() {
  static CCompileState state;
  s_state = &state;
  return state;
}

void CCompileState::Reset() {
  // The tree of the last compile goes first: its nodes point into nothing else.
  Root = nullptr;
  // The blocks stay for the next compile, unless an unusually big formula grew them.
  constexpr size_t kKeptBlocks = 64;
  if (Arena.BlockCount() > kKeptBlocks) {
    Arena.Clear();
  } else {
    Arena.Recycle();
  }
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
  // The map nodes are kept for the next form's variables, up to a bound: a caller that
  // hands in filled forms one after another would otherwise pile them up here.
  constexpr size_t kSpareVariableBound = 256;
  while (!Machine.Variables.empty() && m_spareVariables.size() < kSpareVariableBound) {
    m_spareVariables.push_back(Machine.Variables.extract(Machine.Variables.begin()));
  }
  Machine.Variables.clear();
  Machine.Code.clear();
  Machine.RefLines.clear();
  Machine.Strings.clear();
  Machine.Stamp.Renew();
}

void CCompileState::AddCompiledVariable(std::u16string_view name, tag_MACHINE_VAR_STRUCT&& variable) {
  if (m_spareVariables.empty()) {
    Machine.Variables.insert_or_assign(CXStringT(name), std::move(variable));
    return;
  }
  MACHINE_VAR_MAP::node_type node = std::move(m_spareVariables.back());
  m_spareVariables.pop_back();
  node.key() = name;
  node.mapped() = std::move(variable);
  const auto result = Machine.Variables.insert(std::move(node));
  // A name entered twice keeps the later value, as an assignment by name would.
  if (!result.inserted) result.position->second = std::move(result.node.mapped());
}

MACHINE_TYPE& CCompileState::CopyCompiledForm(MACHINE_TYPE& destination) const {
  if (&destination != &Machine) destination = Machine;
  return destination;
}

MACHINE_TYPE& CCompileState::HandOverCompiledForm(MACHINE_TYPE& destination) {
  if (&destination == &Machine) return destination;
  std::swap(destination.OutputLineCount, Machine.OutputLineCount);
  std::swap(destination.ValuelessOutputCount, Machine.ValuelessOutputCount);
  std::swap(destination.SlotCount, Machine.SlotCount);
  std::swap(destination.InputCount, Machine.InputCount);
  std::swap(destination.ReferenceCallCount, Machine.ReferenceCallCount);
  std::swap(destination.DrawLineCallCount, Machine.DrawLineCallCount);
  std::swap(destination.FormulaCallCount, Machine.FormulaCallCount);
  std::swap(destination.ExplainOutputCount, Machine.ExplainOutputCount);
  destination.Variables.swap(Machine.Variables);
  destination.Code.swap(Machine.Code);
  destination.RefLines.swap(Machine.RefLines);
  destination.Strings.swap(Machine.Strings);
  // The destination holds another form now, as an assignment would have given it.
  destination.Stamp.Renew();
  Machine.Stamp.Renew();
  return destination;
}

int CurrentSourceLine() { return CCompileState::Get().Lexer.Line(); }

tag_TRADE_STATE& GetTradeState() {
  static tag_TRADE_STATE state;
  return state;
}
