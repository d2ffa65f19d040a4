// The compile pipeline: classic indicators as users write them, the messages of the
// parser and the front end, the rules of each formula type, constant folding, the limits
// that keep the compiler and the machine within bounds, and called formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formula/compiler/CalledFormulaLibrary.h"
#include "formula/compiler/FormulaFrontEnd.h"
#include "formula/compiler/CompilerException.h"
#include "formula/compiler/tests/CompilerTestSupport.h"

namespace {

using compiler_test::Compile;
using compiler_test::Listing;
using Lines = std::vector<std::string>;

// ---- Classic indicators

struct IndicatorCase {
  // gtest puts this text into the test's full name through the lambda at the end of the suite, so
  // it must be unique in the list and hold only letters, digits and underscores.
  const char* name;
  std::u16string source;
  // One text per instruction, in program order and including the closing "END". A missing, extra
  // or reordered instruction fails the case.
  Lines listing;
};

// The fixture holds no state; gtest runs the body below once per row, as a separate test, so one
// failing indicator does not hide the others.
class ClassicIndicators : public testing::TestWithParam<IndicatorCase> {};

// The listings are in postfix order: operands are pushed left to right and the operator follows.
// In KDJ, 3*K-2*D becomes PUSHNUM 3, LOADNUM K@4, MUL, PUSHNUM 2, LOADNUM D@5, MUL, SUB. The
// compile result is asserted first, so a refused formula reports its message instead of a
// confusing difference between two lists.
TEST_P(ClassicIndicators, CompileToTheirInstructionLists) {
  const auto result = Compile(GetParam().source);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Listing(result.machine), GetParam().listing);
}

// The number after "@" is the variable's slot: inputs come first as declared, then variables as
// they are assigned, so MA has N1 to N3 in 0 to 2 and MA1 in 3. "ref=" numbers the calls that look
// back over bars, through the whole program. Equal calls are not merged: KDJ writes LLV(LOW(),N)
// twice and gets ref=0 and ref=2. Outputs without a colour take FFFFFF, 00FFFF and FF00FF in turn;
// a named colour prints with red in the lowest byte, so COLORRED is 0000FF.
INSTANTIATE_TEST_SUITE_P(
    Indicators, ClassicIndicators,
    testing::Values(
        IndicatorCase{"MA",
                      u"INPUT: N1(5,300,1), N2(10,300,1), N3(20,300,1);\r\n"
                      u"MA1: MA(CLOSE(),N1);\r\nMA2: MA(CLOSE(),N2);\r\nMA3: MA(CLOSE(),N3);\r\n",
                      {"CLOSE args=0", "LOADNUM N1@0", "MA ref=0", "STORENUMOUT MA1@3", "OUTPUTLINE #0 FFFFFF 1 1 0 2 0",
                       "CLOSE args=0", "LOADNUM N2@1", "MA ref=1", "STORENUMOUT MA2@4", "OUTPUTLINE #1 00FFFF 1 1 0 2 0",
                       "CLOSE args=0", "LOADNUM N3@2", "MA ref=2", "STORENUMOUT MA3@5", "OUTPUTLINE #2 FF00FF 1 1 0 2 0",
                       "END"}},
        IndicatorCase{"EMA",
                      u"INPUT: N(12,200,2);\r\nEMA1: EMA(CLOSE(),N), COLORYELLOW, POINTDOT, PRECISION3, NOTITLE;\r\n",
                      {"CLOSE args=0", "LOADNUM N@0", "EMA ref=0", "STORENUMOUT EMA1@1", "OUTPUTLINE #0 0FB9FF 4 1 0 3 1",
                       "END"}},
        IndicatorCase{"MACD",
                      u"INPUT: SHORT(12,200,2), LONG(26,200,2), MID(9,200,2);\r\n"
                      u"DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);\r\nDEA: EMA(DIF,MID);\r\nMACD: (DIF-DEA)*2, COLORSTICK;\r\n",
                      {"CLOSE args=0", "LOADNUM SHORT@0", "EMA ref=0", "CLOSE args=0", "LOADNUM LONG@1", "EMA ref=1", "SUB",
                       "STORENUMOUT DIF@3", "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "LOADNUM DIF@3", "LOADNUM MID@2", "EMA ref=2",
                       "STORENUMOUT DEA@4", "OUTPUTLINE #1 00FFFF 1 1 0 2 0", "LOADNUM DIF@3", "LOADNUM DEA@4", "SUB",
                       "PUSHNUM 2", "MUL", "STORENUMOUT MACD@5", "OUTPUTLINE #2 FF00FF 7 1 0 2 0", "END"}},
        IndicatorCase{"KDJ",
                      u"INPUT: N(9,100,1), M1(3,100,1), M2(3,100,1);\r\n"
                      u"RSV:=(CLOSE()-LLV(LOW(),N))/(HHV(HIGH(),N)-LLV(LOW(),N))*100;\r\n"
                      u"K: SMA(RSV,M1,1);\r\nD: SMA(K,M2,1);\r\nJ: 3*K-2*D;\r\n",
                      {"CLOSE args=0", "LOW args=0", "LOADNUM N@0", "LLV ref=0", "SUB", "HIGH args=0", "LOADNUM N@0",
                       "HHV ref=1", "LOW args=0", "LOADNUM N@0", "LLV ref=2", "SUB", "DIV", "PUSHNUM 100", "MUL",
                       "STORENUM RSV@3", "LOADNUM RSV@3", "LOADNUM M1@1", "PUSHNUM 1", "SMA ref=3", "STORENUMOUT K@4",
                       "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "LOADNUM K@4", "LOADNUM M2@2", "PUSHNUM 1", "SMA ref=4",
                       "STORENUMOUT D@5", "OUTPUTLINE #1 00FFFF 1 1 0 2 0", "PUSHNUM 3", "LOADNUM K@4", "MUL", "PUSHNUM 2",
                       "LOADNUM D@5", "MUL", "SUB", "STORENUMOUT J@6", "OUTPUTLINE #2 FF00FF 1 1 0 2 0", "END"}},
        IndicatorCase{"RSI",
                      u"INPUT: N1(6,120,2);\r\nLC:=REF(CLOSE(),1);\r\n"
                      u"RSI1: SMA(MAX(CLOSE()-LC,0),N1,1)/SMA(ABS(CLOSE()-LC),N1,1)*100;\r\n",
                      {"CLOSE args=0", "PUSHNUM 1", "REF ref=0", "STORENUM LC@1", "CLOSE args=0", "LOADNUM LC@1", "SUB",
                       "PUSHNUM 0", "MAX args=2", "LOADNUM N1@0", "PUSHNUM 1", "SMA ref=1", "CLOSE args=0", "LOADNUM LC@1",
                       "SUB", "ABS args=1", "LOADNUM N1@0", "PUSHNUM 1", "SMA ref=2", "DIV", "PUSHNUM 100", "MUL",
                       "STORENUMOUT RSI1@2", "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "END"}},
        IndicatorCase{"BOLL",
                      u"INPUT: N(20,120,5), P(2,10,1);\r\nMID: MA(CLOSE(),N);\r\n"
                      u"UPPER: MID+P*STD(CLOSE(),N), COLORRED;\r\nLOWER: MID-P*STD(CLOSE(),N), COLORGREEN, LINETHICK2;\r\n",
                      {"CLOSE args=0", "LOADNUM N@0", "MA ref=0", "STORENUMOUT MID@2", "OUTPUTLINE #0 FFFFFF 1 1 0 2 0",
                       "LOADNUM MID@2", "LOADNUM P@1", "CLOSE args=0", "LOADNUM N@0", "STD ref=1", "MUL", "ADD",
                       "STORENUMOUT UPPER@3", "OUTPUTLINE #1 0000FF 1 1 0 2 0", "LOADNUM MID@2", "LOADNUM P@1",
                       "CLOSE args=0", "LOADNUM N@0", "STD ref=2", "MUL", "SUB", "STORENUMOUT LOWER@4",
                       "OUTPUTLINE #2 00FF00 1 2 0 2 0", "END"}}),
    [](const testing::TestParamInfo<IndicatorCase>& info) { return std::string(info.param.name); });

// One formula with inputs, an output, declared variables, reference lines and a drawing call, so
// that the counters get different sources and a count added to the wrong field shows up.
TEST(Compile, FillsTheHeaderAndTheVariableTable) {
  const auto result = Compile(
      u"INPUT: SHORT(12,200,2), LONG(26,200,2);\r\nDIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);\r\n"
      u"VARIABLE: NAME='macd', LEVEL=1.5;\r\nREFLINE: -10, 0, 10;\r\nDRAWTEXT(DIF>LEVEL,DIF,NAME);\r\n");
  ASSERT_TRUE(result.ok) << result.error;
  const MACHINE_TYPE& m = result.machine;
  // Only DIF counts as an output line. The DRAWTEXT statement is an output without a value and
  // goes into the next counter.
  EXPECT_EQ(m.OutputLineCount, 1);
  EXPECT_EQ(m.ValuelessOutputCount, 1);
  // SHORT, LONG, DIF, NAME and LEVEL take one slot each, string variables included: 2 inputs + 1
  // output + 2 declared = 5.
  EXPECT_EQ(m.SlotCount, 5);
  EXPECT_EQ(m.InputCount, 2);
  // The two EMA calls. DRAWTEXT raises neither this counter nor the draw-line counter below.
  EXPECT_EQ(m.ReferenceCallCount, 2);
  EXPECT_EQ(m.DrawLineCallCount, 0);
  EXPECT_EQ(m.FormulaCallCount, 0);
  EXPECT_EQ(m.ExplainOutputCount, 0);
  EXPECT_EQ(m.RefLines, (std::vector<double, SafeAllocator<double>>{-10, 0, 10}));

  // The expected record is built by hand and compared as a whole, so fields not set here are
  // expected to keep their default values.
  tag_MACHINE_VAR_STRUCT longInput;
  longInput.DataType = DATATYPE_NUMBER;
  longInput.Slot = 1;
  // INPUT lists the starting value, the maximum and the minimum in that order, so LONG(26,200,2)
  // gives 26, 200 and 2. The starting value is stored twice, as the initial number and as the
  // input's default.
  longInput.InitNumber = 26;
  longInput.IsInput = true;
  longInput.InputNumber = 1;
  longInput.InputMax = 200;
  longInput.InputMin = 2;
  longInput.InputDefault = 26;
  EXPECT_EQ(m.Variables.at(u"LONG"), longInput);

  const tag_MACHINE_VAR_STRUCT& dif = m.Variables.at(u"DIF");
  EXPECT_TRUE(dif.IsOutput);
  EXPECT_EQ(dif.Slot, 2);
  // Input numbers count from 0, so a variable that is not an input is marked with -1 rather than
  // 0.
  EXPECT_EQ(dif.InputNumber, -1);
  // A string variable keeps its text and no number; a numeric one the reverse.
  EXPECT_EQ(m.Variables.at(u"NAME").InitText, u"macd");
  EXPECT_EQ(m.Variables.at(u"NAME").InitNumber, 0.0);
  EXPECT_EQ(m.Variables.at(u"NAME").DataType, DATATYPE_STRING);
  EXPECT_EQ(m.Variables.at(u"LEVEL").InitNumber, 1.5);
  EXPECT_TRUE(m.Variables.at(u"LEVEL").InitText.empty());
}

// ---- Error messages of the parser and the front end

struct ErrorCase {
  std::u16string source;
  // The complete UTF-8 message, with its line prefix and any help text appended to it; it is
  // compared exactly, so a change of one space or line break fails the case.
  std::string error;
};

class CompileErrors : public testing::TestWithParam<ErrorCase> {};

// Both checks are non-fatal, so a formula that compiles by mistake still shows which message was
// expected.
TEST_P(CompileErrors, NameTheLineAndTheFault) {
  const auto result = Compile(GetParam().source);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, GetParam().error);
}

// Must equal the help text registered for MA byte for byte, because a message about a wrong call
// ends with it after a line break and a space. Editing the help in the function table means
// editing this copy too.
const char kMaHelp[] = "求简单移动平均。\r\n用法:\r\nMA(X,N),求X的N日移动平均值。\r\n算法：(X1+X2+X3+...+Xn)/N\r\n"
                       "例如：MA(CLOSE,10)表示求10日均价,特例：MA(x,0)表示x所有数据的平均\r\n";
// The same for MAX. Its two cases below differ: MAX(1) has too few arguments, while MAX(1,'a') has
// enough but of the wrong type, and that message gives no argument position.
const char kMaxHelp[] = "求最大值。\r\n用法:\r\nMAX(A,B...)返回所有参数的中的最大值，参数数量最少需要2个，没有上限\r\n"
                        "例如：MAX(CLOSE,OPEN,REF(CLOSE,1))表示返回昨收、今开、收盘三个价格中最高的价格。\r\n";

INSTANTIATE_TEST_SUITE_P(
    Messages, CompileErrors,
    testing::Values(
        // Syntax: the token that does not fit, the end of input on the last line.
        ErrorCase{u"x:=1", "错误(Line 1): 语法错误"},
        ErrorCase{u"x:=1\r\n", "错误(Line 2): 语法错误"},
        ErrorCase{u"", "错误(Line 1): 语法错误"},
        ErrorCase{u"  // only a comment", "错误(Line 1): 语法错误"},
        ErrorCase{u"x:=1;\r\ny:=2;\r\nx > y > 3;", "错误(Line 3): 语法错误"},
        ErrorCase{u"BEGIN END", "错误(Line 1): 语法错误"},
        ErrorCase{u"BEGIN BEGIN x:=1; END END", "错误(Line 1): 语法错误"},
        ErrorCase{u"x:=MAX(,1);", "错误(Line 1): 语法错误"},
        ErrorCase{u"<L1> x:=1;", "错误(Line 1): 非输出赋值语句不允许定义标号<L1>"},
        ErrorCase{u"VARIABLE: b;", "错误(Line 1): 未指定变量B的数据类型"},
        ErrorCase{u"x:=1, COLORRED;",
                  "错误(1,1): 赋值语句后不允许有逗号输出修饰符，请检查是否将赋值符号< : >写成了< := >！"},
        // Variables and arrays.
        ErrorCase{u"y:=x; x:=1;", "错误(Line 1): 变量<X>未定义！"},
        ErrorCase{u"a[0]:=1;", "错误(Line 1): 变量<A>未定义，请检查！"},
        ErrorCase{u"VARIABLE: a[2]=0; a:=1;", "错误(Line 1): 变量<A>已经被定义为数组！"},
        ErrorCase{u"x:=1; x[0]:=2;", "错误(Line 1): 变量<X>不是数组！"},
        ErrorCase{u"VARIABLE: a[2]=0; a['s']:=1;", "错误(Line 1): 数组<A>下标必须为数值常量表达式！"},
        ErrorCase{u"i:=0; b[i]:=1;", "错误(Line 1): 数组<B>下标必须为数值常量表达式！"},
        ErrorCase{u"x:=b[0];", "错误(Line 1): 数组<B>需要预定义，语法格式为: numeric xxx[d] 或 string xxx[d]！"},
        // Types.
        ErrorCase{u"x:=1;\r\nx:='a';", "错误(Line 2): 数据类型不合法或不匹配，请检查！"},
        ErrorCase{u"x:=1+'a';", "错误(Line 1): 数据类型不合法或不匹配，请检查！"},
        ErrorCase{u"x:=BUY();", "错误(Line 1): 数据类型不合法或不匹配，请检查！"},
        ErrorCase{u"CLOSE()>OPEN() AND 'x';", "错误(Line 1): -、*、/、%运算符不支持非数字类型！"},
        ErrorCase{u"x:='a'*2;", "错误(Line 1): -、*、/、%运算符不支持非数字类型！"},
        ErrorCase{u"NOT 'a';", "错误(Line 1): -(exp) 或 not (exp) 只支持数值型表达式！"},
        ErrorCase{u"x:=-'a';", "错误(Line 1): -(exp) 或 not (exp) 只支持数值型表达式！"},
        // A check in the last expression of a line reports the line of the ";" after it.
        ErrorCase{u"x:=1;\r\nx:='a'\r\n;", "错误(Line 3): 数据类型不合法或不匹配，请检查！"},
        // Outputs.
        ErrorCase{u"'abc';", "错误(Line 1): 输出语句的数据类型只能是真、假或数字！"},
        ErrorCase{u"X:1;\r\nX:2;", "错误(Line 2): 变量<X>已经输出过，不允许重复输出！"},
        ErrorCase{u"x:=1; x; x;", "错误(Line 1): 变量<X>已经输出过，不允许重复输出！"},
        ErrorCase{u"VARIABLE: a[2]=0; a[0]:1;", "错误(Line 1): 不支持数组输出！"},
        ErrorCase{u"VARIABLE: a[2]=0; a[0];", "错误(Line 1): 不支持数组输出！"},
        // Conditions.
        ErrorCase{u"IF 'a' THEN x:=1;", "错误(Line 1): 条件表达式的返回类型只能是真、假或数字！"},
        ErrorCase{u"WHILE 'a' DO x:=1;", "错误(Line 1): 条件表达式的返回类型只能是真、假或数字！"},
        ErrorCase{u"x:=IF('a',1,2);", "错误(Line 1): 条件表达式的返回类型只能是真、假或数字！"},
        ErrorCase{u"x:=IF(1,2,'a');", "错误(Line 1): if(true,a,b)条件表达式里的两个返回类型(a,b)不一致！"},
        // A drawing call as a value of IF(c,a,b) would have no output line to draw into.
        ErrorCase{u"IF(CLOSE()>OPEN(), DRAWTEXT(1,LOW(),'B'), DRAWTEXT(1,HIGH(),'S'));",
                  "错误(Line 1): if(true,a,b)条件表达式里不允许使用绘图函数<DRAWTEXT>，请改用IF...THEN...ELSE语句！"},
        ErrorCase{u"x:=1;\r\nIF(x, BUY(), stickline(1,1,0,0.8,0));",
                  "错误(Line 2): if(true,a,b)条件表达式里不允许使用绘图函数<stickline>，请改用IF...THEN...ELSE语句！"},
        // Built-in calls.
        ErrorCase{u"x:=foo(1);", "错误(Line 1): 函数<foo>不存在，请检查！"},
        ErrorCase{u"MA(CLOSE());", std::string("错误(Line 1): 函数<MA>调用参数个数不符!\r\n ") + kMaHelp},
        ErrorCase{u"x:=ma('a',5);", std::string("错误(Line 1): 函数<ma>调用第1个参数的数据类型错误!\r\n ") + kMaHelp},
        ErrorCase{u"x:=MAX(1,'a');", std::string("错误(Line 1): 函数<MAX>调用参数的数据类型不匹配!\r\n ") + kMaxHelp},
        ErrorCase{u"x:=MAX(1);", std::string("错误(Line 1): 函数<MAX>至少需要2个参数!\r\n ") + kMaxHelp},
        ErrorCase{u"x:=NUMTOSTR();",
                  "错误(Line 1): 函数<NUMTOSTR>至少需要1个参数!\r\n 将数字转换成字符串。\r\n用法:\r\nNUMTOSTR(X,N)将数字X按N位小数"
                  "转换为字符串，小数末尾的0被去掉，N可省略，省略时为2\r\n例如：NUMTOSTR(3.14159,3)返回字符串3.142\r\n"},
        ErrorCase{u"x:=NUMTOSTR(1,2,3)='';",
                  "错误(Line 1): 函数<NUMTOSTR>调用参数个数不符!\r\n 将数字转换成字符串。\r\n用法:\r\nNUMTOSTR(X,N)将数字X按N位小数"
                  "转换为字符串，小数末尾的0被去掉，N可省略，省略时为2\r\n例如：NUMTOSTR(3.14159,3)返回字符串3.142\r\n"},
        ErrorCase{u"s:='x'; x:HXTJDATA(s);",
                  "错误(Line 1): 函数<HXTJDATA>的参数只能是字符串常量!\r\n 取得横向统计结果。用法:HXTJDATA('统计名称')，"
                  "返回该名称的横向统计在当前周期的结果，统计名称必须是字符串常量\r\n"},
        // Calls of other formulas.
        ErrorCase{u"x:TEST.A;", "错误(Line 1): 不允许引用自身公式！\r\n"},
        ErrorCase{u"x:nope.A;", "错误(Line 1): 调用的公式<nope>不存在！\r\n"},
        // Declarations.
        ErrorCase{u"INPUT: n('a',1,2);", "错误(Line 1): INPUT:变量<n>{...}里只能存放三个数值常量表达式！"},
        ErrorCase{u"INPUT: N(5,10,1), N(3,4,2);", "错误(Line 1): 变量<N>已经存在！"},
        ErrorCase{u"INPUT: N(0,10,1);", "错误(Line 1): 初始值0不正确，最大不能大于 10,最小不能小于1!"},
        ErrorCase{u"x:=1; VARIABLE: x=2;", "错误(Line 1): 变量<X>已经存在！"},
        ErrorCase{u"VARIABLE: a=CLOSE();", "错误(Line 1): 变量<A>的初始化值必须为字符串常量或数字常量表达式！"},
        ErrorCase{u"x:=2; VARIABLE: a[x]=0;", "错误(Line 1): 预定义数组<A>的大小必须为数字常量表达式！"},
        ErrorCase{u"VARIABLE: a[1]=0;", "错误(Line 1): 预定义数组<A>的大小必须至少大于1！"},
        ErrorCase{u"REFLINE: 1,2,3,4,5,6,7,8;", "错误(Line 1): 最多只能定义7条坐标线！"},
        ErrorCase{u"REFLINE: CLOSE();", "错误(Line 1): 坐标值只能是数值常量表达式！"},
        ErrorCase{u"REFLINE: 0, 50;\r\nREFLINE: 20;", "错误(Line 2): 坐标值定义的顺序必须由小到大递增！"},
        // Labels.
        ErrorCase{u"<L1> x:1; <l1> y:2;", "错误(Line 1): 标号<l1>重复定义"},
        ErrorCase{u"<L2>(COLORRED);", "错误(Line 1): 标号<L2>尚未定义"},
        // Text the lexer cannot read: no line.
        ErrorCase{u"x:=1;\r\ny:=#2;", "无法识别的符号#"}));

// Several of these are the permitted neighbours of refused cases above. An array element may be
// read by an output though it cannot be one itself, RGB may be a value of IF(c,a,b) because it
// yields a number, and DRAWTEXT is fine in the branches of an IF...THEN...ELSE statement.
TEST(Compile, AcceptsWhatTheRulesAllow) {
  for (const char16_t* source : {
           u"MA(CLOSE(),5);",
           u"x:=1; y:=2; z:=3; IF x THEN y:=1; ELSE IF z THEN y:=2; ELSE y:=3; y;",
           u"x:=1; BEGIN y:=2; z:=3; END w:=4; w;",
           u"REFLINE: ; x:1;",
           u"s:='a'+'b'; x:s='ab';",
           u"INPUT: N(5,10,1); x:N;",
           u"VARIABLE: a[2]=0; a[1]:=5; x:a[1];",
           u"<L1> x:1; <L1>(COLORRED);",
           u"x:(1>2)+(3>4);",
           u"x:IF(1,2,3);",
           u"IF(1,2,3);",
           u"x:IF(1,RGB(1,2,3),RGB(3,2,1));",
           u"IF(CLOSE()>OPEN(), DRAWFLAGHTMLTEXT(1,'B'), DRAWFLAGHTMLTEXT(1,'S'));",
           u"IF CLOSE()>OPEN() THEN DRAWTEXT(1,LOW(),'B'); ELSE DRAWTEXT(1,HIGH(),'S');",
       }) {
    const auto result = Compile(source);
    // All sources share one test, so the message must name the formula that failed. The check is
    // non-fatal so that the remaining formulas still run.
    EXPECT_TRUE(result.ok) << compiler_test::Utf8(source) << ": " << result.error;
  }
}

// The compiler pushes the default as an ordinary constant, so the call instruction carries the
// full argument count and the machine needs no knowledge of omitted arguments.
TEST(Compile, FillsOmittedLastArgumentsWithTheirDefaults) {
  const auto numtostr = Compile(u"x:=1; s:=NUMTOSTR(x); y:STRLEN(s);");
  ASSERT_TRUE(numtostr.ok) << numtostr.error;
  const Lines listing = Listing(numtostr.machine);
  // The first two instructions belong to x:=1, a push and a store. The next three are the call: X,
  // the default 2 that was not written, and NUMTOSTR with two arguments.
  EXPECT_EQ(Lines(listing.begin() + 2, listing.begin() + 5), (Lines{"LOADNUM X@0", "PUSHNUM 2", "NUMTOSTR args=2"}));

  const auto icon = Compile(u"DRAWICON(CLOSE()>OPEN(),LOW(),1);");
  ASSERT_TRUE(icon.ok) << icon.error;
  // Entries 0 to 4 are CLOSE, OPEN, the comparison, LOW and the written 1, so entry 5 is the first
  // place where the default for the omitted fourth argument can appear.
  EXPECT_EQ(Listing(icon.machine)[5], "PUSHNUM -7");

  const auto max = Compile(u"x:MAX(1,2,3,4);");
  ASSERT_TRUE(max.ok) << max.error;
  // Four pushes fill entries 0 to 3. MAX takes any number of arguments from two up, so the
  // instruction has to say how many cells belong to it.
  EXPECT_EQ(Listing(max.machine)[4], "MAX args=4");
}

// ---- Formula types

struct TypeCase {
  FORMULA_TYPE type;
  std::u16string source;
  std::string error;  // empty: compiles
};

// Each row pairs a source with the formula type it is compiled as, so the same statement can be
// accepted under one type and refused under another.
class FormulaTypes : public testing::TestWithParam<TypeCase> {};

// These messages carry no line number, since they judge the formula as a whole and not one
// statement. An empty expected error also means the result must be ok, so both members are checked
// against the same field.
TEST_P(FormulaTypes, AreCheckedAfterTheCompile) {
  const auto result = Compile(GetParam().source, GetParam().type);
  EXPECT_EQ(result.ok, GetParam().error.empty()) << result.error;
  EXPECT_EQ(result.error, GetParam().error);
}

// Refused function groups count wherever they occur, not just as statements: RGB belongs to the
// drawing functions, so x:=RGB(1,2,3) makes a trade formula fail though it draws nothing. An
// indicator needs at least one output, drawing or explaining call, which is why x:=1 alone is
// refused. A trade formula is the opposite on outputs: it must have a trade call and may have no
// output variable. The value 5 stands outside the accepted types and must be reported, not treated
// as one of them.
INSTANTIATE_TEST_SUITE_P(
    Rules, FormulaTypes,
    testing::Values(
        TypeCase{FORMULA_TYPE_INDICATOR, u"x:=1;", "错误: 至少应当变量输出、或图形输出、或交易函数，或解盘函数，否则公式没有任何意义!"},
        TypeCase{FORMULA_TYPE_NONE, u"x:1;", "错误: 不允许在根目录下创建公式!"},
        TypeCase{static_cast<FORMULA_TYPE>(5), u"x:1;", "错误: 未知的公式类型!"},
        TypeCase{FORMULA_TYPE_INDICATOR, u"DRAWTEXT(1,CLOSE(),'a');", ""},
        TypeCase{FORMULA_TYPE_INDICATOR, u"x:1; y:2; EXPLAINTEXT('a'); DRAWTEXT(1,CLOSE(),'a');", ""},
        TypeCase{FORMULA_TYPE_INDICATOR, u"x:1; BUY();", "错误: 交易函数只能在交易类型的公式中调用!"},
        TypeCase{FORMULA_TYPE_CONDITION, u"x:CLOSE()>OPEN();", ""},
        TypeCase{FORMULA_TYPE_CONDITION, u"x:1; y:2;", "错误: 条件选股类型的公式只能有一个输出变量!"},
        TypeCase{FORMULA_TYPE_CONDITION, u"x:1; SELL();", "错误: 交易函数只能在交易类型的公式中调用!"},
        TypeCase{FORMULA_TYPE_CONDITION, u"x:1; DRAWTEXT(1,CLOSE(),'a');", "错误: 绘图函数只能在技术分析类型的公式中调用!"},
        TypeCase{FORMULA_TYPE_CONDITION, u"x:1; EXPLAINTEXT('a');", "错误: 解盘函数只能在技术分析类型的公式中调用!"},
        TypeCase{FORMULA_TYPE_TRADE, u"IF CLOSE()>OPEN() THEN BUY(); ELSE SELL();", ""},
        TypeCase{FORMULA_TYPE_TRADE, u"BUY(); x:1;", "错误: 交易类型的公式不允许有任何输出变量!"},
        TypeCase{FORMULA_TYPE_TRADE, u"x:1;", "错误: 交易类型公式必须要有交易函数!"},
        TypeCase{FORMULA_TYPE_TRADE, u"BUY(); x:=RGB(1,2,3);", "错误: 绘图函数只能在技术分析类型的公式中调用!"},
        TypeCase{FORMULA_TYPE_TRADE, u"BUY(); EXPLAINTEXT('a');", "错误: 解盘函数只能在技术分析类型的公式中调用!"},
        TypeCase{FORMULA_TYPE_COLORK, u"x:CLOSE()>OPEN(); EXPLAINTEXT('up');", ""},
        TypeCase{FORMULA_TYPE_COLORK, u"x:1; y:2;", "错误: 五彩k线类型的公式只能有一个输出变量!"},
        TypeCase{FORMULA_TYPE_COLORK, u"x:1; BUY();", "错误: 交易函数只能在交易类型的公式中调用!"},
        TypeCase{FORMULA_TYPE_COLORK, u"x:RGB(1,2,3);", "错误: 绘图函数只能在技术分析类型的公式中调用!"}));

// A null name and a name of blanks both count as empty. Neither may reach the compile, which needs
// the name to recognise a formula that calls itself.
TEST(Compile, StripsAndUpperCasesTheFormulaName) {
  EXPECT_EQ(Compile(u"x:1;", FORMULA_TYPE_INDICATOR, u"   ").error, "错误: 公式名称不能为空!");
  EXPECT_EQ(Compile(u"x:1;", FORMULA_TYPE_INDICATOR, nullptr).error, "错误: 公式名称不能为空!");
  // The stored name is what the check against calling oneself compares with.
  EXPECT_EQ(Compile(u"x:MA5.A;", FORMULA_TYPE_INDICATOR, u" ma5 ").error, "错误(Line 1): 不允许引用自身公式！\r\n");
}

// A caller may pass a form it already uses, so the compiler may hand over its result only after
// everything has succeeded.
TEST(Compile, LeavesTheCallersFormUntouchedOnFailure) {
  MACHINE_TYPE machine;
  // A marker unlike the default, so that resetting the form is noticed as well as filling it.
  machine.SlotCount = 42;
  CXStringT error;
  // The missing semicolon makes this a syntax error.
  EXPECT_FALSE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"T", u"x:=1", machine, error));
  EXPECT_EQ(machine.SlotCount, 42);
  EXPECT_TRUE(machine.Code.empty());
}

// The same formula is compiled before and after a failing one, and the two results must be equal.
// Anything kept from the failed compile would shift numbering or cause an error in the second.
TEST(Compile, AFailedCompileLeavesNothingForTheNext) {
  // Chosen to collide with leftovers of the failing formula: label A would count as a duplicate,
  // the reference calls would not start at 0, and REFLINE 1 would break the ascending order after
  // a leftover 5.
  const std::u16string good = u"<A> x:MA(CLOSE(),5); y:REF(x,1); <A>(LINETHICK2); REFLINE: 1;";
  const auto first = Compile(good);
  ASSERT_TRUE(first.ok) << first.error;
  // Fails late: labels, references, outputs and a REFLINE are already in the state.
  const auto broken = Compile(u"<A> a:MA(CLOSE(),5); b:EMA(a,2); REFLINE: 5; WHILE 1 DO BEGIN c:1; END");
  // Without this failure the test would only show that two successful compiles do not disturb each
  // other.
  ASSERT_FALSE(broken.ok);
  const auto again = Compile(good);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.machine, first.machine);
}

// ---- Constant folding

double OnlyConstant(const std::u16string& expression) {
  // The expression is made an output because a formula with only an assignment is refused for this
  // type.
  const auto result = Compile(u"x:" + expression + u";");
  EXPECT_TRUE(result.ok) << result.error;
  // The size proves the folding: left unfolded, 1/3 would need two pushes and a DIV, giving six
  // instructions instead of four.
  EXPECT_EQ(result.machine.Code.size(), 4u);  // PUSHNUM, STORENUMOUT, OUTPUTLINE, END
  // The checks above do not stop the function, so an empty program must not be indexed. The -1
  // differs from every value the callers expect, so the caller's check fails too.
  return result.machine.Code.empty() ? -1 : result.machine.Code[0].Number;
}

// A formula must give the same value whether an operation is folded here or carried out by the
// machine, including rounding, the sign of a remainder and small divisors.
TEST(Compile, FoldsConstantsAsTheMachineComputesThem) {
  EXPECT_EQ(OnlyConstant(u"1/3"), 0.333333);  // folded constants carry six decimals
  EXPECT_EQ(OnlyConstant(u"2*3+1"), 7.0);
  EXPECT_EQ(OnlyConstant(u"5%3"), 2.0);
  // The remainder takes the sign of the dividend, as fmod does, so the result is -2 and not 1.
  EXPECT_EQ(OnlyConstant(u"-5%3"), -2.0);
  // 0.001 is small but well above the limit tested below, so this is a real division.
  EXPECT_EQ(OnlyConstant(u"1/0.001"), 1000.0);
  const double negativeZero = OnlyConstant(u"-0");
  EXPECT_EQ(negativeZero, 0.0);
  // Negative and positive zero compare equal, so the line above cannot tell them apart; only the
  // sign bit shows that the minus was kept.
  EXPECT_TRUE(std::signbit(negativeZero));
  // A divisor below 1e-6 gives 0 at run time, so it does when folded (not an infinity).
  EXPECT_EQ(OnlyConstant(u"1/0"), 0.0);
  EXPECT_EQ(OnlyConstant(u"1/0.0000001"), 0.0);
  EXPECT_EQ(OnlyConstant(u"-1/(2-2)"), 0.0);

  // Declarations fold by the same rules: the initial value 1/0 becomes 0, and the signs in
  // N(-5,10,-10) are folded into the default and the minimum. Their values must be constants at
  // compile time, because they are stored in the variable table.
  const auto declared = Compile(u"VARIABLE: v=1/0; INPUT: N(-5,10,-10); x:v+N;");
  ASSERT_TRUE(declared.ok) << declared.error;
  EXPECT_EQ(declared.machine.Variables.at(u"V").InitNumber, 0.0);
  EXPECT_EQ(declared.machine.Variables.at(u"N").InputDefault, -5.0);
  EXPECT_EQ(declared.machine.Variables.at(u"N").InputMin, -10.0);
}

// ---- Limits

std::u16string RightNested(int terms) {
  // Three terms give x+(x+(x)). Each left operand waits on the stack while the bracket to its
  // right is computed, so n terms need n cells at the deepest point.
  std::u16string expression = u"x";
  for (int i = 1; i < terms; ++i) expression = u"x+(" + expression + u")";
  return u"x:=1; y:" + expression + u";";
}

std::u16string LeftChain(int terms) {
  // Three terms give x+x+x, read as (x+x)+x. Each sum is finished before the next term is loaded,
  // so two cells suffice at any length, while the expression tree grows one level per term.
  std::u16string expression = u"x";
  for (int i = 1; i < terms; ++i) expression += u"+x";
  return u"x:=1; y:" + expression + u";";
}

// Both sides of the limit are tested: 50 cells compile and 51 do not. The limit is written out in
// the expected message, so a new kMachineStackCells needs a new text here.
TEST(Compile, RefusesExpressionsDeeperThanTheMachineStack) {
  EXPECT_TRUE(Compile(RightNested(kMachineStackCells)).ok);
  EXPECT_EQ(Compile(RightNested(kMachineStackCells + 1)).error,
            "错误(Line 1): 表达式太复杂，计算它需要的运算栈超过了50层，请把它拆分成几个语句！");

  // Arguments stay on the stack together until the call takes them. The loop adds 49 to the first
  // one, which makes exactly 50, and the second compile appends one more.
  std::u16string arguments = u"1";
  for (int i = 1; i < kMachineStackCells; ++i) arguments += u",1";
  EXPECT_TRUE(Compile(u"y:MAX(" + arguments + u");").ok);
  EXPECT_FALSE(Compile(u"y:MAX(" + arguments + u",1);").ok);
  // A long chain that the machine evaluates two cells at a time is fine.
  EXPECT_TRUE(Compile(LeftChain(200)).ok);
}

// This limit is separate from the stack limit: a left chain needs just two cells but is walked
// recursively, so its depth has to be bounded as well. Of the two chains, one stops just below the
// bound and the other is one term longer.
TEST(Compile, RefusesNestingDeeperThanItWalks) {
  // The chain of n terms is n deep, its output statement one more.
  EXPECT_TRUE(Compile(LeftChain(CFormulaFrontEnd::kMaxNesting - 1)).ok);
  const std::string refused = "错误(Line 1): 语句或表达式嵌套太深，请简化公式！";
  EXPECT_EQ(Compile(LeftChain(CFormulaFrontEnd::kMaxNesting)).error, refused);

  // Statements count like expressions: each IF is the body of the one before it, so the assignment
  // at the end lies 1000 levels deep.
  std::u16string ifs;
  for (int i = 0; i < 1000; ++i) ifs += u"IF 1 THEN ";
  EXPECT_EQ(Compile(ifs + u"x:=1; y:1;").error, refused);

  // Brackets make no nodes, but fill the parser's stack.
  const std::u16string open(20000, u'(');
  const std::u16string close(20000, u')');
  // The parsed tree would be only a few levels deep, so the depth check cannot catch this. The
  // parser's own failure must lead to the same message.
  EXPECT_EQ(Compile(u"y:" + open + u"1" + close + u";").error, refused);
}

// ---- Calls of other formulas, through the in-memory formula library

class CalledFormulas : public testing::Test {
 protected:
  // The called formula goes through the real compiler, so its variable table is what a caller
  // would find. A fatal failure here makes gtest skip the test body.
  void SetUp() override {
    // One input, one plain variable and one output: N gives the argument limit, T is the name that
    // exists but is not an output, and MA1 is the valid target.
    const auto called = Compile(u"INPUT: N(5,100,1); T:=CLOSE(); MA1: MA(T,N);", FORMULA_TYPE_INDICATOR, u"MYMA");
    ASSERT_TRUE(called.ok) << called.error;
    // Stored under the upper-case name; the tests also call it as myma and MyMa and must find it.
    CCalledFormulaLibrary::Put(u"MYMA", called.machine);
  }
  // The library is reached through static functions and outlives the fixture, so without this the
  // formula would still be there for later tests.
  void TearDown() override { CCalledFormulaLibrary::Clear(); }
};

// Leaving out the brackets and writing empty ones compile alike, both with args=0. Arguments are
// pushed before the call, and "call=" numbers the calls from 0 across all statements.
TEST_F(CalledFormulas, CallAnOutputWithOrWithoutArguments) {
  const auto result = Compile(u"a: myma.ma1;\r\nb: MYMA.MA1(10) + MYMA.MA1();");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Listing(result.machine),
            (Lines{"CALLFORMULA MYMA.MA1 args=0 call=0", "STORENUMOUT A@0", "OUTPUTLINE #0 FFFFFF 1 1 0 2 0", "PUSHNUM 10",
                   "CALLFORMULA MYMA.MA1 args=1 call=1", "CALLFORMULA MYMA.MA1 args=0 call=2", "ADD", "STORENUMOUT B@1",
                   "OUTPUTLINE #1 00FFFF 1 1 0 2 0", "END"}));
  // Repeated calls of the same output count separately, because each has its own call number.
  EXPECT_EQ(result.machine.FormulaCallCount, 3);
}

// Fewer arguments than inputs are allowed, more are not: MYMA has one input, so two arguments
// fail. The messages quote the formula name as typed but the output name upper-cased, so xx is
// reported as XX.
TEST_F(CalledFormulas, CheckArgumentsAndOutputs) {
  EXPECT_EQ(Compile(u"a:MyMa.MA1('x');").error, "错误(Line 1): 调用公式<MyMa>应传入数字型参数！\r\n");
  EXPECT_EQ(Compile(u"a:MYMA.MA1(1,2);").error, "错误(Line 1): 调用的公式<MYMA>最多传入1个参数，而您提供了2个！\r\n");
  EXPECT_EQ(Compile(u"a:MYMA.xx;").error, "错误(Line 1): 调用的公式<MYMA>不存在名为XX的输出变量！\r\n");
  EXPECT_EQ(Compile(u"a:MYMA.T;").error, "错误(Line 1): 调用的公式<MYMA>下的变量T不是一个输出变量！\r\n");
}

// ---- The exception's forms

TEST(CompilerException, BuildsItsFourForms) {
  EXPECT_EQ(ToUtf8(CCompilerException::FromText(u"公式名称不能为空!").GetText()), "错误: 公式名称不能为空!");
  EXPECT_EQ(ToUtf8(CCompilerException::Plain(u"无法识别的符号%s", u"#").GetText()), "无法识别的符号#");
  EXPECT_EQ(ToUtf8(CCompilerException::AtLine(12, u"语法错误").GetText()), "错误(Line 12): 语法错误");
  // An empty text still gives the full prefix, trailing space included.
  EXPECT_EQ(ToUtf8(CCompilerException::AtLine(3, u"").GetText()), "错误(Line 3): ");
  // The text is a printf-style format, so a literal percent sign must be doubled: "%d%%" with 7
  // gives "7%".
  EXPECT_EQ(ToUtf8(CCompilerException::AtPair(4, 4, u"%d%%", 7).GetText()), "错误(4,4): 7%");
}

}  // namespace
