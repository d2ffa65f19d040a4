/*
 * Parses a formula by recursive descent, looking at the current token and the one after it.
 * Control goes from TryParse through Formula to the statements and then down the operator levels,
 * and the nodes come back up from the front end's makers. Tokens come from the shared lexer, and
 * the finished tree goes into the shared Root. A token that fits no rule, a failed check or too
 * deep a recursion raises an exception, which TryParse turns into false.
 */
#include "formula/compiler/DirectParser.h"

#include "formula/compiler/CompileState.h"
#include "formula/compiler/FormulaTokens.h"

namespace {

// Thrown to give up; caught in TryParse alone.
struct GiveUp {};

// Deeper than this the generated parser takes over: it and the front end bound nesting
// themselves, and this parser's recursion must stay well inside the thread's stack.
constexpr int kMaxDepth = 200;

class Parser {
 public:
  // Fills both places of the lookahead, the current token first, because the lexer hands tokens
  // out in source order.
  explicit Parser(const char16_t* source)
      : m_front(CCompileState::Get().FrontEnd), m_lexer(CCompileState::Get().Lexer), m_source(source) {
    Read(m_token);
    Read(m_next);
  }

  // A formula needs at least one statement: on an empty source the first Statement meets TOKEN_END
  // and gives up.
  SYNTAX_NODE* Formula() {
    // statement_list: statement_list statement | statement
    SYNTAX_NODE* list = Statement();
    while (m_token.Code != TOKEN_END) list = m_front.AppendToList(list, Statement());
    return list;
  }

 private:
  struct Token {
    int Code = TOKEN_END;
    const char16_t* Text = nullptr;
    int Value = 0;
  };

  // Counts one level of recursion for as long as it lives.
  class Level {
   public:
    // The 201st open level gives up. A bracket costs four levels (Or, And, Not, Unary) and the
    // statement one, so 48 nested brackets reach 1 + 4 * 49 = 197 and pass, while 49 reach 201.
    // When this constructor throws, the destructor does not run and the count stays raised, which
    // does not matter because the parser is dropped with it.
    explicit Level(int& depth) : m_depth(depth) {
      if (++m_depth > kMaxDepth) throw GiveUp{};
    }
    ~Level() { --m_depth; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    int& m_depth;
  };

  // NextToken runs first, since the text and value asked for afterwards belong to the token it has
  // just found. The parser holds Text across later reads: Name uses a name after its whole
  // argument list, so the pointer has to stay good that long.
  void Read(Token& token) {
    const int code = m_lexer.NextToken(m_source);
    token = Token{code, code != TOKEN_END ? m_lexer.TokenText() : nullptr, m_lexer.TokenValue()};
  }

  void Advance() {
    m_token = m_next;
    // Once the lookahead is TOKEN_END the lexer is not asked again, and both places then stay at
    // the end.
    if (m_next.Code != TOKEN_END) Read(m_next);
  }

  void Expect(int code) {
    if (m_token.Code != code) throw GiveUp{};
    Advance();
  }

  // ---- Statements

  SYNTAX_NODE* Statement() {
    // Counts nested IF statements, whose parts come back here. A block's own statements go
    // straight to SimpleStatement, so a BEGIN directly inside a BEGIN gives up.
    const Level level(m_depth);
    if (m_token.Code != TOKEN_BEGIN) return SimpleStatement();
    // "BEGIN" block_list "END", block_list: block_list simple_statement | simple_statement
    Advance();
    // Reading one statement before the loop makes an empty block give up. A block without its END
    // gives up too, when SimpleStatement meets the end of the source.
    SYNTAX_NODE* list = SimpleStatement();
    while (m_token.Code != TOKEN_ENDBLOCK) list = m_front.AppendToList(list, SimpleStatement());
    Advance();
    return list;
  }

  SYNTAX_NODE* SimpleStatement() {
    switch (m_token.Code) {
      case TOKEN_REFLINE: {
        Advance();
        Expect(TOKEN_COLON);
        // An empty list comes back as null, and MakeRefLine then adds no line.
        SYNTAX_NODE* values = Arguments(TOKEN_SEMICOLON);
        // The semicolon is tested here but passed only after the maker has run, so no further
        // token is read before the node exists.
        if (m_token.Code != TOKEN_SEMICOLON) throw GiveUp{};
        SYNTAX_NODE* node = m_front.MakeRefLine(values);
        Advance();
        return node;
      }
      case TOKEN_INPUT: {
        Advance();
        Expect(TOKEN_COLON);
        SYNTAX_NODE* list = InputItem();
        while (m_token.Code == TOKEN_COMMA) {
          Advance();
          // The items form one chain, and Formula or a block later links the whole chain into its
          // own list.
          list = m_front.AppendToList(list, InputItem());
        }
        Expect(TOKEN_SEMICOLON);
        return list;
      }
      case TOKEN_IF:
        // IF( may open an IF expression as well as a condition in brackets.
        if (m_next.Code == TOKEN_LPAREN) throw GiveUp{};
        return IfStatement();
      case TOKEN_IDENTIFIER:
        // The second token decides: "A:=1;" and "A:1;" are assignments, while "A+1;" is an
        // expression to output.
        if (m_next.Code == TOKEN_ASSIGN || m_next.Code == TOKEN_COLON) return Assignment();
        return OutputStatement();
      case TOKEN_NUMBER:
      case TOKEN_STRING:
      case TOKEN_LPAREN:
      case TOKEN_MINUS:
      case TOKEN_NOT:
        return OutputStatement();
      default:
        throw GiveUp{};
    }
  }

  SYNTAX_NODE* InputItem() {
    // IDENTIFIER "(" condition "," condition "," condition ")"
    if (m_token.Code != TOKEN_IDENTIFIER) throw GiveUp{};
    const char16_t* name = m_token.Text;
    Advance();
    Expect(TOKEN_LPAREN);
    // The places are default, maximum, minimum: in "INPUT: N(5,100,1);" N starts at 5 and may run
    // from 1 to 100.
    SYNTAX_NODE* value = Condition();
    Expect(TOKEN_COMMA);
    SYNTAX_NODE* maximum = Condition();
    Expect(TOKEN_COMMA);
    SYNTAX_NODE* minimum = Condition();
    Expect(TOKEN_RPAREN);
    return m_front.DeclareInput(name, value, maximum, minimum);
  }

  SYNTAX_NODE* IfStatement() {
    // "IF" condition "THEN" statement ["ELSE" statement]: an ELSE belongs to the nearest IF.
    Advance();
    SYNTAX_NODE* test = Condition();
    Expect(TOKEN_THEN);
    SYNTAX_NODE* thenPart = Statement();
    SYNTAX_NODE* elsePart = nullptr;
    if (m_token.Code == TOKEN_ELSE) {
      Advance();
      elsePart = Statement();
    }
    return m_front.MakeIf(test, thenPart, elsePart);
  }

  SYNTAX_NODE* Assignment() {
    // variable_ref ":=" condition ";" | variable_ref ":" condition ["," attribute_list] ";"
    SYNTAX_NODE* target = m_front.MakeVariableRef(m_token.Text);
    Advance();
    const bool named = m_token.Code == TOKEN_COLON;
    Advance();
    // The target is still unresolved while the value is parsed. In "X:=X+1;" with X not seen
    // before, the X on the right is therefore undefined, the front end throws and this parser
    // gives up.
    SYNTAX_NODE* value = Condition();
    SYNTAX_NODE* node = nullptr;
    if (!named) {
      // Only a named output takes attributes, so a comma after a ":=" value gives up here.
      if (m_token.Code != TOKEN_SEMICOLON) throw GiveUp{};
      node = m_front.MakeAssignment(target, value);
    } else {
      SYNTAX_NODE* attributes = nullptr;
      if (m_token.Code == TOKEN_COMMA) {
        Advance();
        attributes = AttributeList();
      }
      if (m_token.Code != TOKEN_SEMICOLON) throw GiveUp{};
      node = m_front.MakeNamedOutput(target, value, attributes);
    }
    Advance();
    return node;
  }

  SYNTAX_NODE* OutputStatement() {
    // condition ";" | condition "," attribute_list ";"
    SYNTAX_NODE* value = Condition();
    SYNTAX_NODE* attributes = nullptr;
    // Commas between arguments were already taken by Arguments, so one found here starts the
    // attributes.
    if (m_token.Code == TOKEN_COMMA) {
      Advance();
      attributes = AttributeList();
    }
    Expect(TOKEN_SEMICOLON);
    return m_front.MakeOutputStatement(value, attributes);
  }

  SYNTAX_NODE* AttributeList() {
    SYNTAX_NODE* list = Attribute();
    while (m_token.Code == TOKEN_COMMA) {
      Advance();
      list = m_front.AppendToList(list, Attribute());
    }
    return list;
  }

  SYNTAX_NODE* Attribute() {
    const int code = m_token.Code;
    int kind = 0;
    if (code == TOKEN_NOTITLE) {
      kind = ATTRIBUTE_NOTITLE;
    } else if (IsColourToken(code)) {
      kind = ATTRIBUTE_COLOR;
    } else if (IsStyleToken(code)) {
      kind = ATTRIBUTE_LINESTYLE;
    } else if (code == TOKEN_LINETHICK) {
      kind = ATTRIBUTE_THICKNESS;
    } else if (code == TOKEN_SHIFT) {
      kind = ATTRIBUTE_SHIFT;
    } else if (code == TOKEN_PRECISION) {
      kind = ATTRIBUTE_PRECISION;
    } else {
      throw GiveUp{};
    }
    SYNTAX_NODE* node = m_front.MakeAttribute(kind, m_token.Value);
    Advance();
    return node;
  }

  // ---- Conditions and expressions, loosest first: OR and AND group to the right, NOT takes
  // a comparison, comparisons take two arithmetic expressions, unary minus binds tightest.

  SYNTAX_NODE* Condition() { return Or(); }

  // Right recursion groups "a OR b OR c" as a OR (b OR c). Each OR in a chain holds one more level
  // open, so a long chain without brackets can also reach kMaxDepth.
  SYNTAX_NODE* Or() {
    const Level level(m_depth);
    SYNTAX_NODE* left = And();
    if (m_token.Code != TOKEN_OR) return left;
    Advance();
    SYNTAX_NODE* right = Or();
    return m_front.MakeLogical(KIND_OR, left, right);
  }

  SYNTAX_NODE* And() {
    const Level level(m_depth);
    SYNTAX_NODE* left = Not();
    if (m_token.Code != TOKEN_AND) return left;
    Advance();
    SYNTAX_NODE* right = And();
    return m_front.MakeLogical(KIND_AND, left, right);
  }

  // "NOT a > b" negates the whole comparison. Comparisons do not chain: in "a < b < c" the second
  // sign is left over, and the caller gives up on it.
  SYNTAX_NODE* Not() {
    const Level level(m_depth);
    if (m_token.Code == TOKEN_NOT) {
      Advance();
      SYNTAX_NODE* operand = Not();
      return m_front.MakeUnary(KIND_NOT, operand);
    }
    SYNTAX_NODE* left = Expression();
    int kind = 0;
    switch (m_token.Code) {
      case TOKEN_EQUAL: kind = KIND_EQ; break;
      case TOKEN_NOTEQUAL: kind = KIND_NE; break;
      case TOKEN_GREATER: kind = KIND_GT; break;
      case TOKEN_GREATEREQUAL: kind = KIND_GE; break;
      case TOKEN_LESS: kind = KIND_LT; break;
      case TOKEN_LESSEQUAL: kind = KIND_LE; break;
      default: return left;
    }
    Advance();
    SYNTAX_NODE* right = Expression();
    return m_front.MakeOperation(kind, left, right);
  }

  // The loop groups to the left, so 10-3-2 is (10-3)-2 = 5. It opens no level of its own, and a
  // long sum does not use up kMaxDepth.
  SYNTAX_NODE* Expression() {
    SYNTAX_NODE* left = Term();
    for (;;) {
      int kind = 0;
      switch (m_token.Code) {
        case TOKEN_PLUS: kind = KIND_ADD; break;
        case TOKEN_MINUS: kind = KIND_SUB; break;
        default: return left;
      }
      Advance();
      SYNTAX_NODE* right = Term();
      left = m_front.MakeOperation(kind, left, right);
    }
  }

  SYNTAX_NODE* Term() {
    SYNTAX_NODE* left = Unary();
    for (;;) {
      int kind = 0;
      switch (m_token.Code) {
        case TOKEN_STAR: kind = KIND_MUL; break;
        case TOKEN_SLASH: kind = KIND_DIV; break;
        case TOKEN_PERCENT: kind = KIND_MOD; break;
        default: return left;
      }
      Advance();
      SYNTAX_NODE* right = Unary();
      left = m_front.MakeOperation(kind, left, right);
    }
  }

  // Called for both operands of a product, so "a*-b" parses and "-a*b" is (-a)*b.
  SYNTAX_NODE* Unary() {
    const Level level(m_depth);
    if (m_token.Code != TOKEN_MINUS) return Primary();
    Advance();
    SYNTAX_NODE* operand = Unary();
    return m_front.MakeUnary(KIND_NEGATE, operand);
  }

  SYNTAX_NODE* Primary() {
    switch (m_token.Code) {
      case TOKEN_NUMBER: {
        SYNTAX_NODE* node = m_front.MakeNumber(m_token.Text);
        Advance();
        return node;
      }
      case TOKEN_STRING: {
        SYNTAX_NODE* node = m_front.MakeString(m_token.Text);
        Advance();
        return node;
      }
      case TOKEN_LPAREN: {
        Advance();
        // Brackets leave no node behind: "(A);" gives the same variable node as "A;".
        SYNTAX_NODE* node = Condition();
        Expect(TOKEN_RPAREN);
        return node;
      }
      case TOKEN_IF: {
        // "IF" "(" condition "," condition "," condition ")"
        Advance();
        Expect(TOKEN_LPAREN);
        SYNTAX_NODE* test = Condition();
        Expect(TOKEN_COMMA);
        SYNTAX_NODE* whenTrue = Condition();
        Expect(TOKEN_COMMA);
        SYNTAX_NODE* whenFalse = Condition();
        Expect(TOKEN_RPAREN);
        return m_front.MakeIfExpression(test, whenTrue, whenFalse);
      }
      case TOKEN_IDENTIFIER:
        return Name();
      default:
        throw GiveUp{};
    }
  }

  SYNTAX_NODE* Name() {
    const char16_t* name = m_token.Text;
    switch (m_next.Code) {
      case TOKEN_LPAREN: {
        // IDENTIFIER "(" argument_list ")"
        Advance();
        // The first step reaches the bracket, the second passes it.
        Advance();
        SYNTAX_NODE* arguments = Arguments(TOKEN_RPAREN);
        Expect(TOKEN_RPAREN);
        return m_front.MakeFunctionCall(name, arguments);
      }
      case TOKEN_DOT: {
        // IDENTIFIER "." IDENTIFIER ["(" argument_list ")"]
        Advance();
        Advance();
        if (m_token.Code != TOKEN_IDENTIFIER) throw GiveUp{};
        const char16_t* output = m_token.Text;
        Advance();
        // Stays null for "F.OUT" and for "F.OUT()", so the front end sees the same call.
        SYNTAX_NODE* arguments = nullptr;
        if (m_token.Code == TOKEN_LPAREN) {
          Advance();
          arguments = Arguments(TOKEN_RPAREN);
          Expect(TOKEN_RPAREN);
        }
        return m_front.MakeFormulaCall(name, output, arguments);
      }
      case TOKEN_LBRACKET:
        throw GiveUp{};
      default: {
        Advance();
        SYNTAX_NODE* node = m_front.MakeVariableRef(name);
        // Resolved as a read, so an undefined name throws instead of entering the table.
        m_front.ResolveReference(node, false);
        return node;
      }
    }
  }

  // argument_list: argument_list "," condition | condition | %empty, ended by `closing`.
  SYNTAX_NODE* Arguments(int closing) {
    // Null means no arguments. A leading comma, as in "f(,a)", is not the closing token, so it
    // reaches Primary and gives up.
    if (m_token.Code == closing) return nullptr;
    SYNTAX_NODE* list = Condition();
    while (m_token.Code == TOKEN_COMMA) {
      Advance();
      SYNTAX_NODE* argument = Condition();
      list = m_front.AppendArgument(list, argument);
    }
    return list;
  }

  CFormulaFrontEnd& m_front;
  CFormulaLexer& m_lexer;
  const char16_t* m_source;
  Token m_token;
  Token m_next;
  int m_depth = 0;
};

}  // namespace

bool CDirectParser::TryParse(const char16_t* source) {
  try {
    // A null source is parsed as an empty one, which gives up.
    Parser parser(source != nullptr ? source : u"");
    // Root is set only after the last token is accepted, so a parse that gave up does not touch
    // it.
    CCompileState::Get().Root = parser.Formula();
    return true;
  } catch (...) {
    // Whatever stopped it, the generated parser reports it, or finds that there is
    // nothing to report.
    return false;
  }
}
