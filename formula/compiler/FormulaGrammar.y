/* The grammar of the formula language. Bison makes the LALR(1) parser that CFormulaParser
   runs; it takes its tokens from the lexer one at a time, and the actions build the syntax
   tree through the front end, which checks each construct as it is reduced. Terminal
   numbers are the lexer's token codes.

   Every reduction waits for the token after the construct (lr.default-reduction
   accepting), so a check that fails reports the line of that token, and the first token
   that does not fit is reported on its own line. */

%code requires {
#include "formula/compiler/SyntaxNode.h"

/* One parser stack entry: a token's text or value, or the node a rule made. */
struct FORMULA_VALUE {
  const char16_t* Text;
  int Value;
  SYNTAX_NODE* Node;
};
}

%code {
#include "formula/compiler/CompileState.h"
#include "formula/compiler/FormulaTokens.h"

namespace {
CFormulaFrontEnd& Front() { return CCompileState::Get().FrontEnd; }
}  // namespace

/* A grown stack comes from the parser object, which frees it when a check throws. */
#define YYMALLOC(bytes) CCompileState::Get().Parser.AllocateStack(bytes)
#define YYFREE(block) CCompileState::Get().Parser.FreeStack(block)
/* Errors are reported by CFormulaParser from the parser's result. */
static void formula_error(const char*) {}

/* The next token of the source being compiled, with its text or value. */
static int formula_lex(FORMULA_STYPE* value) {
  CCompileState& state = CCompileState::Get();
  const int token = state.Lexer.NextToken(state.Parser.Source());
  *value = FORMULA_VALUE{token != TOKEN_END ? state.Lexer.TokenText() : nullptr, state.Lexer.TokenValue(), nullptr};
  return token;
}
}

%define api.pure full
%define api.push-pull pull
%define api.prefix {formula_}
%define api.token.prefix {TOK_}
%define api.value.type {struct FORMULA_VALUE}
%define lr.default-reduction accepting
%expect 0

%token IF 3 "IF"
%token ELSE 4 "ELSE"
%token THEN 5 "THEN"
%token FOR 6 "FOR"
%token DO 7 "DO"
%token WHILE 8 "WHILE"
%token BREAK 9 "BREAK"
%token LOOP 10 "LOOP"
%token BEGIN 11 "BEGIN"
%token END 12 "END"
%token VARIABLE 13 "VARIABLE"
%token INPUT 14 "INPUT"
%token REFLINE 15 "REFLINE"
%token COMMA 16 ","
%token SEMICOLON 17 ";"
%token COLON 18 ":"
%token DOT 19 "."
%token LPAREN 20 "("
%token RPAREN 21 ")"
%token LBRACKET 22 "["
%token RBRACKET 23 "]"
%token STAR 24 "*"
%token SLASH 25 "/"
%token PLUS 26 "+"
%token MINUS 27 "-"
%token PERCENT 28 "%"
%token ASSIGN 29 ":="
%token EQUAL 30 "="
%token NOTEQUAL 31 "!="
%token GREATER 32 ">"
%token GREATEREQUAL 33 ">="
%token LESS 34 "<"
%token LESSEQUAL 35 "<="
%token NOT 36 "NOT"
%token AND 37 "AND"
%token OR 38 "OR"
%token NOTITLE 39 "NOTITLE"
%token COLORBLACK 40 COLORBLUE 41 COLORBROWN 42 COLORCYAN 43 COLORGRAY 44
%token COLORGREEN 45 COLORMAGENTA 46 COLORRED 47 COLORWHITE 48 COLORYELLOW 49
%token COLORHEX 50
%token NODRAW 51 CROSSDOT 52 CYCLEDOT 53 POINTDOT 54 STICK 55
%token LINESTICK 56 COLORSTICK 57 VOLSTICK 58 COLOR3D 59 STICK3D 60
%token LINETHICK 61 SHIFT 62 PRECISION 63
%token NUMBER 64 IDENTIFIER 65 STRING 66 LABEL 67

/* Loosest first. An ELSE belongs to the nearest IF; OR and AND group to the right; NOT
   takes the condition after it with its comparison; unary minus binds tightest. */
%precedence THEN
%precedence ELSE
%right "OR"
%right "AND"
%precedence "NOT"
%left "+" "-"
%left "*" "/" "%"
%precedence UMINUS

%start formula

%%

formula
  : statement_list                      { CCompileState::Get().Root = $1.Node; }
  ;

statement_list
  : statement_list statement            { $$.Node = Front().AppendToList($1.Node, $2.Node); }
  | statement
  ;

statement
  : "BEGIN" block_list "END"            { $$.Node = $2.Node; }
  | simple_statement
  ;

block_list
  : block_list simple_statement         { $$.Node = Front().AppendToList($1.Node, $2.Node); }
  | simple_statement
  ;

simple_statement
  : refline_declaration ";"
  | input_declaration ";"
  | variable_declaration ";"
  | assignment ";"
  | "BREAK" ";"                         { $$.Node = Front().MakeJumpStatement(KIND_BREAK); }
  | "LOOP" ";"                          { $$.Node = Front().MakeJumpStatement(KIND_LOOP); }
  | if_statement
  | while_statement
  | do_statement
  | for_statement
  | output_statement
  | LABEL output_statement              { Front().DefineLabel($1.Text, $2.Node); $$.Node = $2.Node; }
  | LABEL assignment ";"                { Front().RejectLabelledAssignment($1.Text); }
  | LABEL "(" attribute_list ")" ";"    { $$.Node = Front().MakeLabelledAttributes($1.Text, $3.Node); }
  ;

output_statement
  : named_output ";"
  | condition ";"                       { $$.Node = Front().MakeOutputStatement($1.Node, nullptr); }
  | condition "," attribute_list ";"    { $$.Node = Front().MakeOutputStatement($1.Node, $3.Node); }
  ;

refline_declaration
  : "REFLINE" ":" argument_list         { $$.Node = Front().MakeRefLine($3.Node); }
  ;

input_declaration
  : "INPUT" ":" input_list              { $$.Node = $3.Node; }
  ;

input_list
  : input_list "," input_item           { $$.Node = Front().AppendToList($1.Node, $3.Node); }
  | input_item
  ;

input_item
  : IDENTIFIER "(" condition "," condition "," condition ")"
                                        { $$.Node = Front().DeclareInput($1.Text, $3.Node, $5.Node, $7.Node); }
  ;

variable_declaration
  : "VARIABLE" ":" variable_list        { $$.Node = $3.Node; }
  ;

variable_list
  : variable_list "," variable_item     { $$.Node = Front().AppendToList($1.Node, $3.Node); }
  | variable_item
  ;

variable_item
  : variable_ref "=" condition          { $$.Node = Front().DeclareVariable($1.Node, $3.Node); }
  | variable_ref                        { Front().RejectUntypedVariable($1.Node); }
  ;

assignment
  : variable_ref ":=" condition         { $$.Node = Front().MakeAssignment($1.Node, $3.Node); }
  | variable_ref ":=" condition "," attribute_list
                                        { Front().RejectAssignmentAttributes(); }
  ;

named_output
  : variable_ref ":" condition          { $$.Node = Front().MakeNamedOutput($1.Node, $3.Node, nullptr); }
  | variable_ref ":" condition "," attribute_list
                                        { $$.Node = Front().MakeNamedOutput($1.Node, $3.Node, $5.Node); }
  ;

variable_ref
  : IDENTIFIER                          { $$.Node = Front().MakeVariableRef($1.Text); }
  | IDENTIFIER "[" expression "]"       { $$.Node = Front().MakeArrayElementRef($1.Text, $3.Node); }
  ;

attribute_list
  : attribute_list "," attribute        { $$.Node = Front().AppendToList($1.Node, $3.Node); }
  | attribute
  ;

attribute
  : "NOTITLE"                           { $$.Node = Front().MakeAttribute(ATTRIBUTE_NOTITLE, $1.Value); }
  | COLORBLACK                          { $$.Node = Front().MakeAttribute(ATTRIBUTE_COLOR, $1.Value); }
  | COLORBLUE                           { $$.Node = Front().MakeAttribute(ATTRIBUTE_COLOR, $1.Value); }
  | COLORBROWN                          { $$.Node = Front().MakeAttribute(ATTRIBUTE_COLOR, $1.Value); }
  | COLORCYAN                           { $$.Node = Front().MakeAttribute(ATTRIBUTE_COLOR, $1.Value); }
  | COLORGRAY                           { $$.Node = Front().MakeAttribute(ATTRIBUTE_COLOR, $1.Value); }
  | COLORGREEN                          { $$.Node = Front().MakeAttribute(ATTRIBUTE_COLOR, $1.Value); }
  | COLORMAGENTA                        { $$.Node = Front().MakeAttribute(ATTRIBUTE_COLOR, $1.Value); }
  | COLORRED                            { $$.Node = Front().MakeAttribute(ATTRIBUTE_COLOR, $1.Value); }
  | COLORWHITE                          { $$.Node = Front().MakeAttribute(ATTRIBUTE_COLOR, $1.Value); }
  | COLORYELLOW                         { $$.Node = Front().MakeAttribute(ATTRIBUTE_COLOR, $1.Value); }
  | COLORHEX                            { $$.Node = Front().MakeAttribute(ATTRIBUTE_COLOR, $1.Value); }
  | NODRAW                              { $$.Node = Front().MakeAttribute(ATTRIBUTE_LINESTYLE, $1.Value); }
  | CROSSDOT                            { $$.Node = Front().MakeAttribute(ATTRIBUTE_LINESTYLE, $1.Value); }
  | CYCLEDOT                            { $$.Node = Front().MakeAttribute(ATTRIBUTE_LINESTYLE, $1.Value); }
  | POINTDOT                            { $$.Node = Front().MakeAttribute(ATTRIBUTE_LINESTYLE, $1.Value); }
  | STICK                               { $$.Node = Front().MakeAttribute(ATTRIBUTE_LINESTYLE, $1.Value); }
  | LINESTICK                           { $$.Node = Front().MakeAttribute(ATTRIBUTE_LINESTYLE, $1.Value); }
  | COLORSTICK                          { $$.Node = Front().MakeAttribute(ATTRIBUTE_LINESTYLE, $1.Value); }
  | VOLSTICK                            { $$.Node = Front().MakeAttribute(ATTRIBUTE_LINESTYLE, $1.Value); }
  | COLOR3D                             { $$.Node = Front().MakeAttribute(ATTRIBUTE_LINESTYLE, $1.Value); }
  | STICK3D                             { $$.Node = Front().MakeAttribute(ATTRIBUTE_LINESTYLE, $1.Value); }
  | LINETHICK                           { $$.Node = Front().MakeAttribute(ATTRIBUTE_THICKNESS, $1.Value); }
  | SHIFT                               { $$.Node = Front().MakeAttribute(ATTRIBUTE_SHIFT, $1.Value); }
  | PRECISION                           { $$.Node = Front().MakeAttribute(ATTRIBUTE_PRECISION, $1.Value); }
  ;

condition
  : condition "OR" condition            { $$.Node = Front().MakeLogical(KIND_OR, $1.Node, $3.Node); }
  | condition "AND" condition           { $$.Node = Front().MakeLogical(KIND_AND, $1.Node, $3.Node); }
  | "NOT" condition                     { $$.Node = Front().MakeUnary(KIND_NOT, $2.Node); }
  | expression "=" expression           { $$.Node = Front().MakeOperation(KIND_EQ, $1.Node, $3.Node); }
  | expression "!=" expression          { $$.Node = Front().MakeOperation(KIND_NE, $1.Node, $3.Node); }
  | expression ">" expression           { $$.Node = Front().MakeOperation(KIND_GT, $1.Node, $3.Node); }
  | expression ">=" expression          { $$.Node = Front().MakeOperation(KIND_GE, $1.Node, $3.Node); }
  | expression "<" expression           { $$.Node = Front().MakeOperation(KIND_LT, $1.Node, $3.Node); }
  | expression "<=" expression          { $$.Node = Front().MakeOperation(KIND_LE, $1.Node, $3.Node); }
  | expression
  ;

expression
  : expression "+" expression           { $$.Node = Front().MakeOperation(KIND_ADD, $1.Node, $3.Node); }
  | expression "-" expression           { $$.Node = Front().MakeOperation(KIND_SUB, $1.Node, $3.Node); }
  | expression "*" expression           { $$.Node = Front().MakeOperation(KIND_MUL, $1.Node, $3.Node); }
  | expression "/" expression           { $$.Node = Front().MakeOperation(KIND_DIV, $1.Node, $3.Node); }
  | expression "%" expression           { $$.Node = Front().MakeOperation(KIND_MOD, $1.Node, $3.Node); }
  | "-" expression %prec UMINUS         { $$.Node = Front().MakeUnary(KIND_NEGATE, $2.Node); }
  | "(" condition ")"                   { $$.Node = $2.Node; }
  | NUMBER                              { $$.Node = Front().MakeNumber($1.Text); }
  | STRING                              { $$.Node = Front().MakeString($1.Text); }
  | variable_ref                        { Front().ResolveReference($1.Node, false); $$.Node = $1.Node; }
  | formula_call
  | function_call
  | if_expression
  ;

formula_call
  : IDENTIFIER "." IDENTIFIER "(" argument_list ")"
                                        { $$.Node = Front().MakeFormulaCall($1.Text, $3.Text, $5.Node); }
  | IDENTIFIER "." IDENTIFIER           { $$.Node = Front().MakeFormulaCall($1.Text, $3.Text, nullptr); }
  ;

function_call
  : IDENTIFIER "(" argument_list ")"    { $$.Node = Front().MakeFunctionCall($1.Text, $3.Node); }
  ;

argument_list
  : argument_list "," condition         { $$.Node = Front().AppendArgument($1.Node, $3.Node); }
  | condition
  | %empty                              { $$.Node = nullptr; }
  ;

if_expression
  : "IF" "(" condition "," condition "," condition ")"
                                        { $$.Node = Front().MakeIfExpression($3.Node, $5.Node, $7.Node); }
  ;

/* ELSE IF needs no rule of its own: the else part is a statement, and an IF statement is one. */
if_statement
  : "IF" condition "THEN" statement     %prec THEN
                                        { $$.Node = Front().MakeIf($2.Node, $4.Node, nullptr); }
  | "IF" condition "THEN" statement "ELSE" statement
                                        { $$.Node = Front().MakeIf($2.Node, $4.Node, $6.Node); }
  ;

while_statement
  : "WHILE" condition "DO" statement    { $$.Node = Front().MakeWhile($2.Node, $4.Node); }
  ;

do_statement
  : "DO" statement "WHILE" condition ";"
                                        { $$.Node = Front().MakeDoWhile($2.Node, $4.Node); }
  ;

for_statement
  : "FOR" assignment ";" condition ";" assignment "DO" statement
                                        { $$.Node = Front().MakeFor($2.Node, $4.Node, $6.Node, $8.Node); }
  ;

%%
