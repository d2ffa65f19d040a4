#include "formula/compiler/Reckoner.h"

#include "formula/compiler/CompileState.h"
#include "formula/compiler/CompilerException.h"
#include "formula/compiler/DirectParser.h"
#include "formula/compiler/FormulaTokens.h"

const CSystemApiInfo& CReckoner::GetSystemApiInfo() {
  static const CSystemApiInfo registry;
  return registry;
}

bool CReckoner::StartCompile(FORMULA_TYPE type, const char16_t* name, const char16_t* source, MACHINE_TYPE& machine,
                             CXStringT& error) {
  try {
    CCompileState& state = CCompileState::Get();
    state.Reset();

    state.FormulaName = name != nullptr ? name : u"";
    state.FormulaName.Trim();
    UpperCaseAscii(state.FormulaName);
    if (state.FormulaName.empty()) throw CCompilerException::FromText(u"公式名称不能为空!");
    state.FormulaType = type;

    // The parser takes the tokens from the lexer up to the end of the text; its actions
    // build the tree and check it as the tokens arrive. The direct parser builds the same
    // tree for most formulas at less cost; what it does not take, and every error, goes
    // through the generated parser from a fresh start.
    if (state.PlainParserOnly || !CDirectParser::TryParse(source)) {
      if (!state.PlainParserOnly) state.Reset();
      state.Parser.Parse(source);
    }

    state.Generator.Generate();
    FinalCheckValid();
    state.HandOverCompiledForm(machine);
    return true;
  } catch (const CCompilerException& e) {
    error = e.GetText();
  } catch (...) {
    error = u"错误：侦测到未知错误！";
  }
  return false;
}

void CReckoner::FinalCheckValid() {
  const CCompileState& state = CCompileState::Get();
  const int outputs = state.Machine.OutputLineCount;
  if (outputs == 0 && !state.DrawingUsed && !state.TradingUsed && !state.ExplainUsed) {
    throw CCompilerException::FromText(u"至少应当变量输出、或图形输出、或交易函数，或解盘函数，否则公式没有任何意义!");
  }
  const auto fail = [](const char16_t* text) { return CCompilerException::FromText(text); };
  switch (state.FormulaType) {
    case FORMULA_TYPE_NONE:
      throw fail(u"不允许在根目录下创建公式!");
    case FORMULA_TYPE_INDICATOR:
      if (state.TradingUsed) throw fail(u"交易函数只能在交易类型的公式中调用!");
      break;
    case FORMULA_TYPE_CONDITION:
      if (state.TradingUsed) throw fail(u"交易函数只能在交易类型的公式中调用!");
      if (state.DrawingUsed) throw fail(u"绘图函数只能在技术分析类型的公式中调用!");
      if (state.ExplainUsed) throw fail(u"解盘函数只能在技术分析类型的公式中调用!");
      if (outputs >= 2) throw fail(u"条件选股类型的公式只能有一个输出变量!");
      break;
    case FORMULA_TYPE_TRADE:
      if (!state.TradingUsed) throw fail(u"交易类型公式必须要有交易函数!");
      if (state.DrawingUsed) throw fail(u"绘图函数只能在技术分析类型的公式中调用!");
      if (state.ExplainUsed) throw fail(u"解盘函数只能在技术分析类型的公式中调用!");
      if (outputs >= 1) throw fail(u"交易类型的公式不允许有任何输出变量!");
      break;
    case FORMULA_TYPE_COLORK:
      if (state.TradingUsed) throw fail(u"交易函数只能在交易类型的公式中调用!");
      if (state.DrawingUsed) throw fail(u"绘图函数只能在技术分析类型的公式中调用!");
      if (outputs >= 2) throw fail(u"五彩k线类型的公式只能有一个输出变量!");
      break;
    default:
      throw fail(u"未知的公式类型!");
  }
}
