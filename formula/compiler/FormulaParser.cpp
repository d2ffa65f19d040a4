/*
 * Runs the generated grammar over one source text and turns its result into an accepted flag or a
 * CCompilerException that carries the current source line. The memory for the grammar's stacks is
 * handed out and owned here, and Parse releases what is left of it however it ends.
 */
#include "formula/compiler/FormulaParser.h"

#include "formula/compiler/CompileState.h"
#include "formula/compiler/CompilerException.h"
#include "formula/compiler/FormulaGrammar.hpp"
#include "formula/compiler/FormulaTokens.h"

// The parser's terminals are the lexer's token codes.
constexpr bool SameCode(int terminal, int token) { return terminal == token; }
// Samples spread over the numbering: a code added to or dropped from one list shifts those after
// it, and the build stops here.
static_assert(SameCode(TOK_IF, TOKEN_IF) && SameCode(TOK_END, TOKEN_ENDBLOCK) && SameCode(TOK_REFLINE, TOKEN_REFLINE));
static_assert(SameCode(TOK_COMMA, TOKEN_COMMA) && SameCode(TOK_NOTEQUAL, TOKEN_NOTEQUAL));
static_assert(SameCode(TOK_LESSEQUAL, TOKEN_LESSEQUAL) && SameCode(TOK_NOT, TOKEN_NOT));
static_assert(SameCode(TOK_NOTITLE, TOKEN_NOTITLE) && SameCode(TOK_COLORBLACK, TOKEN_COLORBLACK));
static_assert(SameCode(TOK_COLORYELLOW, TOKEN_COLORYELLOW) && SameCode(TOK_COLORHEX, TOKEN_COLORHEX));
static_assert(SameCode(TOK_NODRAW, TOKEN_NODRAW) && SameCode(TOK_STICK3D, TOKEN_STICK3D));
static_assert(SameCode(TOK_PRECISION, TOKEN_PRECISION) && SameCode(TOK_LABEL, TOKEN_LABEL));

void CFormulaParser::Reset() {
  m_accepted = false;
  m_source = u"";
}

void* CFormulaParser::AllocateStack(size_t bytes) {
  m_stacks.push_back(std::make_unique<char[]>(bytes));
  return m_stacks.back().get();
}

void CFormulaParser::FreeStack(void* block) {
  // A block that is not in the list, null included, is ignored.
  for (auto it = m_stacks.begin(); it != m_stacks.end(); ++it) {
    if (it->get() == block) {
      m_stacks.erase(it);
      return;
    }
  }
}

void CFormulaParser::Parse(const char16_t* source) {
  // Cleared before anything can throw, so a failed parse does not keep the acceptance of an
  // earlier one.
  m_accepted = false;
  m_source = source != nullptr ? source : u"";
  // The destructor runs on return and on throw alike, so blocks not given back through FreeStack
  // are still released.
  struct FreeStacks {
    std::vector<std::unique_ptr<char[]>>& stacks;
    ~FreeStacks() { stacks.clear(); }
  } freeStacks{m_stacks};
  switch (formula_parse()) {
    case 0:
      m_accepted = true;
      return;
    case 2:
      // The parser's stack is full: brackets or statements nested past any real formula.
      throw CCompilerException::AtLine(CurrentSourceLine(), kNestingTooDeep);
    default:
      throw CCompilerException::AtLine(CurrentSourceLine(), u"语法错误");
  }
}
