// The code generator: control flow and its labels, the call forms of the built-ins, the
// default colours and styles of outputs, and the rules that keep reference and future
// functions out of conditional and loop bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/compiler/CompileState.h"
#include "formula/compiler/tests/CompilerTestSupport.h"

namespace {

using compiler_test::Compile;
using compiler_test::Listing;
using Lines = std::vector<std::string>;

// Feeds small formulas to the compiler and compares what comes out: whole instruction listings,
// the colours given to outputs, exact error messages, and the syntax tree and label table left in
// the compile state. Two parameterised suites run over tables, one of accepted constructs and one
// of rejected ones; single tests cover rules that need several compiles or direct access to the
// state. That state is one shared object which the next compile works on again, so a test has to
// read the tree and the labels right after its own compile.
struct ListingCase {
  const char* name;
  std::u16string source;
  Lines listing;
};

class Generates : public testing::TestWithParam<ListingCase> {};

// The whole listing is compared because jump targets are absolute instruction indices: one extra
// instruction near the start shifts the targets that lie behind it.
TEST_P(Generates, TheInstructionsOfTheConstruct) {
  const auto result = Compile(GetParam().source);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Listing(result.machine), GetParam().listing);
}

// Instructions count from 0, and a leading ? also marks those of the condition itself. In
// ForWithLoopAndBreak the condition starts at 4, the step at 24 and the code after the loop at 29.
// A false condition at 7 leaves for 29, LOOP at 12 goes to 24, BREAK at 18 goes to 29, and the
// jump at 28 returns from the step to 4. The jump at 13 stands behind LOOP although control does
// not get there, since a THEN branch closes with a jump to the end label whatever it holds.
INSTANTIATE_TEST_SUITE_P(
    Constructs, Generates,
    testing::Values(
        // The else and end labels of an IF without ELSE fall on the same instruction.
        ListingCase{"IfWithoutElse", u"x:=0; IF CLOSE()>OPEN() THEN x:=1; y:x;",
                    {"PUSHNUM 0", "STORENUM X@0", "? CLOSE args=0", "? OPEN args=0", "? GT", "? JUMPFALSE ->9",
                     "? PUSHNUM 1", "? STORENUM X@0", "? JUMP ->9", "LOADNUM X@0", "STORENUMOUT Y@1",
                     "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "END"}},
        ListingCase{"IfElse", u"IF CLOSE()>OPEN() THEN x:=1; ELSE x:=2; x;",
                    {"? CLOSE args=0", "? OPEN args=0", "? GT", "? JUMPFALSE ->7", "? PUSHNUM 1", "? STORENUM X@0",
                     "? JUMP ->9", "? PUSHNUM 2", "? STORENUM X@0", "LOADNUM X@0", "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "END"}},
        // IF(c,a,b): a false c jumps to b, an invalid one to the end.
        ListingCase{"IfExpression", u"x:IF(CLOSE()>OPEN(), 1, 2);",
                    {"? CLOSE args=0", "? OPEN args=0", "? GT", "? IFEXPRJUMP ->6 invalid->7", "? PUSHNUM 1", "? JUMP ->7",
                     "? PUSHNUM 2", "STORENUMOUT X@0", "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "END"}},
        ListingCase{"While", u"x:=0; WHILE x<3 DO x:=x+1; y:x;",
                    {"PUSHNUM 0", "STORENUM X@0", "? LOADNUM X@0", "? PUSHNUM 3", "? LT", "? JUMPFALSE ->11",
                     "? LOADNUM X@0", "? PUSHNUM 1", "? ADD", "? STORENUM X@0", "? JUMP ->2", "LOADNUM X@0",
                     "STORENUMOUT Y@1", "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "END"}},
        ListingCase{"DoWhile", u"x:=0; DO x:=x+1; WHILE x<3; y:x;",
                    {"PUSHNUM 0", "STORENUM X@0", "? LOADNUM X@0", "? PUSHNUM 1", "? ADD", "? STORENUM X@0",
                     "? LOADNUM X@0", "? PUSHNUM 3", "? LT", "? JUMPFALSE ->11", "? JUMP ->2", "LOADNUM X@0",
                     "STORENUMOUT Y@1", "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "END"}},
        // LOOP goes to the step, BREAK past the loop.
        ListingCase{"ForWithLoopAndBreak",
                    u"s:=0; FOR i:=0; i<3; i:=i+1 DO BEGIN IF i=1 THEN LOOP; IF i=2 THEN BREAK; s:=s+i; END y:s;",
                    {"PUSHNUM 0", "STORENUM S@0", "? PUSHNUM 0", "? STORENUM I@1", "? LOADNUM I@1", "? PUSHNUM 3", "? LT",
                     "? JUMPFALSE ->29", "? LOADNUM I@1", "? PUSHNUM 1", "? EQ", "? JUMPFALSE ->14", "? JUMP ->24",
                     "? JUMP ->14", "? LOADNUM I@1", "? PUSHNUM 2", "? EQ", "? JUMPFALSE ->20", "? JUMP ->29",
                     "? JUMP ->20", "? LOADNUM S@0", "? LOADNUM I@1", "? ADD", "? STORENUM S@0", "? LOADNUM I@1",
                     "? PUSHNUM 1", "? ADD", "? STORENUM I@1", "? JUMP ->4", "LOADNUM S@0", "STORENUMOUT Y@2",
                     "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "END"}},
        // Inside nested loops LOOP and BREAK address the innermost one.
        ListingCase{"NestedLoops",
                    u"i:=0; WHILE i<2 DO BEGIN j:=0; DO BEGIN j:=j+1; IF j>1 THEN BREAK; END WHILE j<5; LOOP; END y:i;",
                    {"PUSHNUM 0", "STORENUM I@0", "? LOADNUM I@0", "? PUSHNUM 2", "? LT", "? JUMPFALSE ->25",
                     "? PUSHNUM 0", "? STORENUM J@1", "? LOADNUM J@1", "? PUSHNUM 1", "? ADD", "? STORENUM J@1",
                     "? LOADNUM J@1", "? PUSHNUM 1", "? GT", "? JUMPFALSE ->18", "? JUMP ->23", "? JUMP ->18",
                     "? LOADNUM J@1", "? PUSHNUM 5", "? LT", "? JUMPFALSE ->23", "? JUMP ->8", "? JUMP ->2", "? JUMP ->2",
                     "LOADNUM I@0", "STORENUMOUT Y@2", "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "END"}},
        // Draw-line calls carry their own sequence and the whole-series flag, future
        // calls the flag; a graphic statement's call carries its output index and style.
        ListingCase{"CallForms",
                    u"DRAWLINE(HIGH()>=HHV(HIGH(),20),HIGH(),LOW()<=LLV(LOW(),20),LOW(),1);\r\n"
                    u"x:DRAWLINEVAL(1,2,3,4); y:BACKSET(CLOSE()>OPEN(),2);",
                    {"HIGH args=0", "HIGH args=0", "PUSHNUM 20", "HHV ref=0", "GE", "HIGH args=0", "LOW args=0",
                     "LOW args=0", "PUSHNUM 20", "LLV ref=1", "LE", "LOW args=0", "PUSHNUM 1",
                     "DRAWLINE line=0 whole #0 FFFFFF 1 1 0 2 0", "PUSHNUM 1", "PUSHNUM 2", "PUSHNUM 3", "PUSHNUM 4",
                     "DRAWLINEVAL line=1 whole", "STORENUMOUT X@0", "OUTPUTLINE #1 00FFFF 1 1 0 2 0", "CLOSE args=0",
                     "OPEN args=0", "GT", "PUSHNUM 2", "BACKSET whole", "STORENUMOUT Y@1",
                     "OUTPUTLINE #2 FF00FF 1 1 0 2 0", "END"}},
        // Strings choose the string twins; HXTJDATA compiles its name into the pool.
        ListingCase{"StringsAndUnaries",
                    u"x:HXTJDATA('统计一')+HXTJDATA('统计二'); s:='a'+'b'; y:s>'b'; z:-x; w:NOT y;",
                    {"HXTJDATA args=0 pool=0", "HXTJDATA args=0 pool=1", "ADD", "STORENUMOUT X@0",
                     "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "PUSHSTR 'a'", "PUSHSTR 'b'", "CONCAT", "STORESTR S@1",
                     "LOADSTR S@1", "PUSHSTR 'b'", "GTSTR", "STORENUMOUT Y@2", "OUTPUTLINE #1 00FFFF 1 1 0 2 0",
                     "LOADNUM X@0", "PUSHNUM -1", "MUL", "STORENUMOUT Z@3", "OUTPUTLINE #2 FF00FF 1 1 0 2 0",
                     "LOADNUM Y@2", "NOT", "STORENUMOUT W@4", "OUTPUTLINE #3 00FF00 1 1 0 2 0", "END"}}),
    [](const testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.name); });

// The listing shows pool indices alone, so the texts behind pool=0 and pool=1 are checked here, in
// the order in which the source names them.
TEST(Generator, PutsHxtjDataNamesInTheStringPool) {
  const auto result = Compile(u"x:HXTJDATA('统计一')+HXTJDATA('统计二');");
  ASSERT_TRUE(result.ok) << result.error;
  // The outer parentheses keep the macro from splitting its argument at the commas in the template
  // list and the braces.
  EXPECT_EQ(result.machine.Strings, (std::vector<CXStringT, SafeAllocator<CXStringT>>{u"统计一", u"统计二"}));
}

// Gives the colours in instruction order, explicit ones as well as those from the palette, so the
// result shows when the palette advanced.
std::vector<int32_t> OutputColours(const MACHINE_TYPE& machine) {
  std::vector<int32_t> colours;
  for (const tag_MACHINE_CODE_STRUCT& code : machine.Code) {
    // A drawing statement's call is recognised by its output index, while a call nested in an
    // expression has a negative one and is passed over. EXPLAINTEXT is named by its opcode, so it
    // is taken whatever its index is.
    if (code.Opcode == ASM_OUTPUTLINE || code.Opcode == ASM_RESTYLE || code.OutputIndex >= 0 ||
        code.Opcode == API_EXPLAINTEXT) {
      colours.push_back(code.Style[STYLE_COLOR]);
    }
  }
  return colours;
}

// Sixteen outputs against fifteen palette colours force one wrap: the last output, xp, is white
// like the first, xa.
TEST(Generator, CyclesThePaletteAndStartsItAgainEveryCompile) {
  std::u16string source;
  for (int i = 0; i < 16; ++i) source += u"x" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u":1;";
  // Red sits in the lowest byte and blue in the third, so 0x0000FF is red and 0xFF0000 is blue.
  const std::vector<int32_t> palette = {0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x00FF00, 0xC0C0C0, 0xFF0000,
                                        0x008080, 0x800080, 0x808000, 0x8080C0, 0xC0DCC0, 0xF0CAA6,
                                        0xF0FBFF, 0xA4A0A0, 0x0000FF, 0xFFFFFF};
  // The second run shows that the palette position is reset. If it carried over after sixteen
  // outputs, this run would begin with 0x00FFFF instead of white.
  for (int run = 0; run < 2; ++run) {
    const auto result = Compile(source);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(OutputColours(result.machine), palette);
  }
}

TEST(Generator, ColoursExplainTextAndRestylesByTheirRules) {
  // An explain text without attributes is red and takes no palette colour; with only a
  // thickness it takes the next one.
  auto result = Compile(u"a:1; EXPLAINTEXT('x'); b:2; EXPLAINTEXT('y'), LINETHICK3;");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(OutputColours(result.machine), (std::vector<int32_t>{0xFFFFFF, 0x0000FF, 0x00FFFF, 0xFF00FF}));
  EXPECT_EQ(result.machine.ExplainOutputCount, 2);
  EXPECT_EQ(result.machine.ValuelessOutputCount, 2);

  // A restyle takes a palette colour unless it or the statement it names has a colour.
  result = Compile(u"<A> a:1; <A>(LINETHICK2); <B> b:2, COLORRED; <B>(CROSSDOT); <C> c:3; <C>(COLORBLUE);");
  ASSERT_TRUE(result.ok) << result.error;
  // Each labelled statement and its restyle make four instructions: push, store, output line,
  // restyle. The outputs therefore stand at 2, 6 and 10, with the restyles right behind them.
  const Lines listing = Listing(result.machine);
  EXPECT_EQ(listing[2], "OUTPUTLINE #0 FFFFFF 1 1 0 2 0");
  EXPECT_EQ(listing[3], "RESTYLE #0 00FFFF 1 2 0 2 0");
  // b has its own red and its restyle reuses it, so neither touches the palette; c then gets
  // FF00FF, the third colour, after a and its restyle used two.
  EXPECT_EQ(listing[6], "OUTPUTLINE #1 0000FF 1 1 0 2 0");
  EXPECT_EQ(listing[7], "RESTYLE #1 0000FF 2 1 0 2 0");
  EXPECT_EQ(listing[10], "OUTPUTLINE #2 FF00FF 1 1 0 2 0");
  EXPECT_EQ(listing[11], "RESTYLE #2 FF0000 1 1 0 2 0");
}

struct RejectCase {
  std::u16string source;
  std::string error;
};

class RejectsInConstructs : public testing::TestWithParam<RejectCase> {};

TEST_P(RejectsInConstructs, WithTheConstructsMessage) {
  const auto result = Compile(GetParam().source);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, GetParam().error);
}

// The checks treat two kinds of function differently. BACKSET, a future function, is refused even
// in an IF condition, while REF passes there: in the first case the condition uses REF, yet the
// message names MA from the ELSE branch. The step of a FOR refuses REF too. The function name
// appears as the source spells it, so Ref stays Ref. For outputs, an IF inside a loop still counts
// as loop body; for LOOP and BREAK, an IF alone does not count as a loop.
INSTANTIATE_TEST_SUITE_P(
    Messages, RejectsInConstructs,
    testing::Values(
        RejectCase{u"x:=0; IF REF(CLOSE(),1)>1 THEN x:=CLOSE(); ELSE x:=MA(CLOSE(),5); x;",
                   "不允许在IF语句块中直接使用MA函数，会引起不正确的结果。\r\n请在IF语句块的外部将该函数赋予变量代替!\r\n"},
        RejectCase{u"x:=0; IF 1 THEN x:=Ref(CLOSE(),1); x;",
                   "不允许在IF语句块中直接使用Ref函数，会引起不正确的结果。\r\n请在IF语句块的外部将该函数赋予变量代替!\r\n"},
        RejectCase{u"x:=0; IF BACKSET(1,2) THEN x:=1; x;",
                   "不允许在IF语句块中直接使用BACKSET函数，会引起不正确的结果。\r\n请在IF语句块的外部将该函数赋予变量代替!\r\n"},
        RejectCase{u"x:IF(BACKSET(1,2),1,2);",
                   "不允许在IF表达式中直接使用BACKSET函数，会引起不正确的结果。\r\n请在IF表达式的外部将该函数赋予变量代替!\r\n"},
        RejectCase{u"x:IF(1,REF(CLOSE(),1),2);",
                   "不允许在IF表达式中直接使用REF函数，会引起不正确的结果。\r\n请在IF表达式的外部将该函数赋予变量，在IF表达式内部使用变量代替!\r\n"},
        RejectCase{u"x:IF(1,2,SUM(CLOSE(),3));",
                   "不允许在IF表达式中直接使用SUM函数，会引起不正确的结果。\r\n请在IF表达式的外部将该函数赋予变量，在IF表达式的内部使用变量代替!\r\n"},
        RejectCase{u"x:=0; WHILE x<3 DO x:=x+REF(CLOSE(),1); y:x;",
                   "不允许在WHILE循环体中直接使用REF函数，会引起不正确的结果。\r\n请在循环体的外部将该函数赋予变量代替!\r\n"},
        RejectCase{u"x:=0; WHILE BACKSET(1,2) DO x:=1; y:x;",
                   "不允许在WHILE语句块中直接使用BACKSET函数，会引起不正确的结果。\r\n请在WHILE语句块的外部将该函数赋予变量代替!\r\n"},
        RejectCase{u"x:=0; DO x:=MA(CLOSE(),2); WHILE x<3; y:x;",
                   "不允许在DO WHILE循环体中直接使用MA函数，会引起不正确的结果。\r\n请在循环体的外部将该函数赋予变量代替!\r\n"},
        RejectCase{u"x:=0; DO x:=1; WHILE BACKSET(1,2); y:x;",
                   "不允许在DO WHILE语句块中直接使用BACKSET函数，会引起不正确的结果。\r\n请在DO WHILE语句块的外部将该函数赋予变量代替!\r\n"},
        RejectCase{u"s:=0; FOR i:=0; i<3; i:=i+1 DO s:=s+REF(CLOSE(),i); y:s;",
                   "不允许在FOR循环体中直接使用REF函数，会引起不正确的结果。\r\n请在循环体的外部将该函数赋予变量代替!\r\n"},
        RejectCase{u"s:=0; FOR i:=0; i<3; i:=i+REF(CLOSE(),1) DO s:=s+i; y:s;",
                   "不允许在FOR语句块中的第三个表达式直接使用REF函数，会引起不正确的结果。\r\n请在部将引用函数赋予变量代替!\r\n"},
        RejectCase{u"s:=0; FOR i:=BACKSET(1,2); i<3; i:=i+1 DO s:=s+i; y:s;",
                   "不允许在FOR语句块中直接使用BACKSET函数，会引起不正确的结果。\r\n请在FOR语句块的外部将该函数赋予变量代替!\r\n"},
        // Outputs may stand in an IF, never in a loop body.
        RejectCase{u"x:=0; WHILE x<3 DO BEGIN x:=x+1; y:x; END", "错误：循环体内不允许输出!\r\n"},
        RejectCase{u"x:=0; DO IF x>1 THEN x; WHILE x<3;", "错误：循环体内不允许输出!\r\n"},
        RejectCase{u"FOR i:=0; i<3; i:=i+1 DO DRAWTEXT(1,CLOSE(),'x');", "错误：循环体内不允许输出!\r\n"},
        RejectCase{u"x:1; LOOP;", "只有在循环体内才允许使用loop!\r\n"},
        RejectCase{u"x:1; IF x THEN BREAK;", "只有在循环体内才允许使用break!\r\n"}));

// The counterpart of the rejections: REF may stand in an IF condition and outputs in either
// branch. a and b make the two output lines; DRAWTEXT adds nothing to that count.
TEST(Generator, AcceptsReferencesInConditionsAndOutputsInIfBlocks) {
  const auto result = Compile(u"IF REF(CLOSE(),1)>1 THEN BEGIN a:1; DRAWTEXT(1,CLOSE(),'x'); END ELSE b:2;");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.machine.OutputLineCount, 2);
}

TEST(Generator, FindsTheFirstCallChildrenBeforeTheNode) {
  // Built through the compiler so that the nodes are real: the arguments of the outer
  // call are searched before the call itself.
  ASSERT_TRUE(Compile(u"x:MA(EMA(CLOSE(),2),3)+REF(CLOSE(),1);").ok);
  CXStringT name;
  // The search enters arguments before their call and the left operand before the right. EMA lies
  // inside MA, and MA stands left of REF, so EMA is found before both.
  ASSERT_TRUE(CMachineCodeGenerator::FindReferenceCall(CCompileState::Get().Root, name));
  EXPECT_EQ(name, u"EMA");
  EXPECT_FALSE(CMachineCodeGenerator::FindFutureCall(CCompileState::Get().Root, name));
}

TEST(Generator, NumbersJumpLabelsFromZeroEveryCompile) {
  // An IF without ELSE still gets two labels, one for else and one for its end, which makes L0:
  // and L1:. The size check rules out labels left over from a compile that ran earlier in the same
  // process.
  ASSERT_TRUE(Compile(u"x:=0; IF 1 THEN x:=1; y:x;").ok);
  EXPECT_EQ(CCompileState::Get().JumpLabelTable.count(u"L0:"), 1u);
  EXPECT_EQ(CCompileState::Get().JumpLabelTable.count(u"L1:"), 1u);
  EXPECT_EQ(CCompileState::Get().JumpLabelTable.size(), 2u);
}

}  // namespace
