// The direct parser against the generated one: every compile must give the same compiled
// form, or the same message on the same line, whichever parser built the tree.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/FormulaLibrarySources.h"
#include "formula/compiler/CalledFormulaLibrary.h"
#include "formula/compiler/CompileState.h"
#include "formula/compiler/DirectParser.h"
#include "formula/compiler/tests/CompilerTestSupport.h"

namespace {

using compiler_test::Compile;
using compiler_test::CompileResult;
using compiler_test::Listing;

CompileResult CompilePlain(const std::u16string& source, FORMULA_TYPE type) {
  CCompileState::Get().PlainParserOnly = true;
  CompileResult result = Compile(source, type);
  CCompileState::Get().PlainParserOnly = false;
  return result;
}

// Whether the direct parser finishes the source by itself.
bool DirectlyParsed(const std::u16string& source) {
  CCompileState& state = CCompileState::Get();
  state.Reset();
  state.FormulaName = u"TEST";
  state.FormulaType = FORMULA_TYPE_INDICATOR;
  return CDirectParser::TryParse(source.c_str());
}

// True when both parsers give the same result; a failed expectation names the source.
bool ExpectSameCompile(const std::u16string& source, FORMULA_TYPE type = FORMULA_TYPE_INDICATOR) {
  const CompileResult plain = CompilePlain(source, type);
  const CompileResult direct = Compile(source, type);
  EXPECT_EQ(direct.ok, plain.ok) << compiler_test::Utf8(source);
  EXPECT_EQ(direct.error, plain.error) << compiler_test::Utf8(source);
  // A constant folded to NaN (x%0) equals nothing, not even itself: then the listings tell.
  if (plain.machine == plain.machine) {
    EXPECT_TRUE(direct.machine == plain.machine) << compiler_test::Utf8(source);
  } else {
    EXPECT_EQ(Listing(direct.machine), Listing(plain.machine)) << compiler_test::Utf8(source);
  }
  return direct.ok == plain.ok && direct.error == plain.error;
}

class DirectParser : public testing::Test {
 protected:
  void SetUp() override {
    const auto called = Compile(u"INPUT: N(5,100,1); T:=CLOSE(); MA1: MA(T,N);", FORMULA_TYPE_INDICATOR, u"MYMA");
    ASSERT_TRUE(called.ok) << called.error;
    CCalledFormulaLibrary::Put(u"MYMA", called.machine);
  }
  void TearDown() override {
    CCalledFormulaLibrary::Clear();
    CCompileState::Get().PlainParserOnly = false;
  }
};

TEST_F(DirectParser, TakesTheBenchmarkLibraryAndCompilesItAsTheGrammarDoes) {
  for (const std::u16string& source : FormulaLibrarySources()) {
    EXPECT_TRUE(DirectlyParsed(source)) << compiler_test::Utf8(source);
    ExpectSameCompile(source);
  }
}

TEST_F(DirectParser, BuildsTheGrammarsTreeForEveryConstructItTakes) {
  const std::vector<std::u16string> sources = {
      // Precedence and grouping: OR and AND to the right, NOT over a comparison, unary
      // minus tightest, constants folded on the way.
      u"a: 1 OR 0 AND 1 OR 0;\r\nb: NOT CLOSE() > OPEN() AND NOT NOT 1;\r\nc: -2*3 + -(4-1)%2 - - -CLOSE();",
      u"x: CLOSE()-OPEN()*2/HIGH()+LOW()%3 >= (1+2)*VOL();",
      u"x: CLOSE() = OPEN() OR CLOSE() != OPEN() AND CLOSE() < 1 OR CLOSE() <= 2;",
      u"x: 'a' + 'b' = 'ab';\r\ny: 'a' > 'b' AND 'c' <= 'd';",
      // Statements: INPUT, REFLINE (empty too), IF with and without ELSE, nested blocks,
      // every attribute kind, an output without a name, a drawing call.
      u"INPUT: N(5,100,1), M(2,3,1);\r\nREFLINE: 1, 2.5, 30;\r\nA:=MA(CLOSE(),N);\r\n"
      u"IF A > 1 THEN IF A > 2 THEN B:=1; ELSE B:=2;\r\n"
      u"IF A > 3 THEN BEGIN C:=1; IF A > 4 THEN BEGIN C:=2; END END ELSE C:=3;\r\n"
      u"O: A, COLORRED, COLOR00FF80, LINETHICK3, NODRAW, NOTITLE, SHIFT12, PRECISION1;\r\n"
      u"A+1, POINTDOT;\r\nMA(CLOSE(),M);\r\nDRAWTEXT(CLOSE()>A, LOW(), '金叉');\r\n",
      u"REFLINE: ;\r\nx: CLOSE();",
      u"BEGIN x: CLOSE(); y: x*2; END z: IF(x>y, x, -y);",
      // Omitted last arguments, reference and future calls, explain and graphic calls.
      u"a: SMA(CLOSE(),5,1);\r\nb: REF(CLOSE(),1) + BACKSET(CLOSE()>1,2);\r\nDRAWICON(CLOSE()>1,LOW(),1);\r\n"
      u"DRAWLINE(HIGH()>1,HIGH(),LOW()>1,LOW(),1);",
      // Calls of another formula's output.
      u"a: myma.ma1;\r\nb: MYMA.MA1(10) + MYMA.MA1();",
  };
  for (const std::u16string& source : sources) {
    EXPECT_TRUE(DirectlyParsed(source)) << compiler_test::Utf8(source);
    ExpectSameCompile(source);
  }
}

TEST_F(DirectParser, LeavesErrorsAndWhatItDoesNotTakeToTheGrammar) {
  const std::vector<std::u16string> sources = {
      // Syntax errors and the lexer's unknown symbol, on a later line than they begin.
      u"a: CLOSE(\r\n;", u"a: 1 +\r\n\r\n;", u"a: 1 > 2 > 3;", u"a: CLOSE() #;", u"", u"a := 1, COLORRED;",
      u"a: f(,1);", u"a: NOT;", u"a: 1 > NOT 2;", u"BEGIN END", u"BEGIN BEGIN a:1; END END", u"a: (1;",
      u"a: IF(1,2);", u"a: X.;", u"a: 1\r\nb: 2;",
      // Failed checks, reported on the line of the token after the construct.
      u"a: MA(CLOSE());\r\n", u"a: NOSUCH(1)\r\n;", u"a: b\r\n;", u"a: 'x'\r\n;", u"INPUT: N(500,100,1);",
      u"a: 1; a: 2;", u"REFLINE: 3, 2;", u"IF 'a' THEN\r\nb:=1;", u"a: MYMA.NOSUCH;", u"a: OTHER.MA1;",
      u"a: IF(1, DRAWTEXT(1,1,'x'), 2);", u"a: IF(1, 2, 'x');", u"a: 1;\r\nb: REF(CLOSE(),1)\r\n+ 'x';",
      // Constructs it gives over whole.
      u"VARIABLE: v=1;\r\nFOR v:=1; v<3; v:=v+1 DO a:=v;\r\nb: a;", u"WHILE 1 DO BREAK;", u"LOOP;",
      u"IF(CLOSE()>1) THEN a:=1; b: 1;", u"IF(CLOSE()>1, 1, 2);", u"NUMERIC: n[3]=1;\r\nn[1]:=2; b: n[1];",
      u"x: CLOSE();\r\n[L]x2: OPEN(), COLORRED;\r\n[L](COLORBLUE);",
      // Nesting deeper than it recurses.
      u"y:" + std::u16string(300, u'(') + u"1" + std::u16string(300, u')') + u";",
      u"y:" + std::u16string(300, u'-') + u"CLOSE();",
  };
  for (const std::u16string& source : sources) ExpectSameCompile(source);
  // Formula types decide after the parse: the same form or message whichever parsed it.
  for (const FORMULA_TYPE type : {FORMULA_TYPE_CONDITION, FORMULA_TYPE_TRADE, FORMULA_TYPE_COLORK, FORMULA_TYPE_NONE}) {
    ExpectSameCompile(u"a: CLOSE();\r\nb: OPEN();", type);
  }
}

TEST_F(DirectParser, AgreesWithTheGrammarOnMangledFormulas) {
  // Library formulas and the constructs above with characters dropped, tokens put in and
  // stretches repeated: mostly errors, some still formulas, each the same either way.
  std::vector<std::u16string> seeds = FormulaLibrarySources(12);
  seeds.push_back(u"INPUT: N(5,100,1);\r\nREFLINE: 1, 30;\r\nA:=MA(CLOSE(),N);\r\nIF A > 1 THEN IF A > 2 THEN B:=1; "
                  u"ELSE B:=2;\r\nIF A > 3 THEN BEGIN C:=1; END ELSE C:=3;\r\nO: A, COLORRED, LINETHICK3;\r\n"
                  u"A+1, POINTDOT;\r\nDRAWTEXT(CLOSE()>A, LOW(), 'x');\r\n");
  seeds.push_back(u"a: 1 OR 0 AND 1;\r\nb: NOT CLOSE() > OPEN() AND NOT 1;\r\nc: -2*3 + -(4-1)%2 - -CLOSE();\r\n"
                  u"x: 'a' + 'b' = 'ab';\r\nz: IF(a>b, a, -b);");
  const std::u16string pieces[] = {u";",  u",",  u"(",   u")",  u"IF", u"THEN", u"ELSE",    u"BEGIN", u"END",
                                   u"NOT", u"-", u"+",   u"*",  u"\r\n", u":",  u":=",   u"A",  u"1",
                                   u"'s'", u"AND", u"OR", u">", u"=",  u"CLOSE()", u"COLORRED", u"[",  u"."};
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::u16string source = seeds[random() % seeds.size()];
    for (int edit = 1 + static_cast<int>(random() % 3); edit > 0 && !source.empty(); --edit) {
      const size_t at = random() % source.size();
      switch (random() % 3) {
        case 0: source.erase(at, 1 + random() % 3); break;
        case 1: source.insert(at, pieces[random() % std::size(pieces)]); break;
        default: source.insert(at, source.substr(random() % source.size(), 1 + random() % 6)); break;
      }
    }
    if (!ExpectSameCompile(source)) break;
  }
}

}  // namespace
