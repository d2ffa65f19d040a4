// The formula machine's own operations: valid and invalid values, truth, division, modulo,
// text comparison, arrays, outputs, and the bounds every run keeps (stack room, loop rounds,
// array sizes, damaged compiled forms).
#include <gtest/gtest.h>

#include <functional>

#include "formula/compiler/AsmOpType.h"
#include "formula/runtime/tests/RuntimeTestSupport.h"

using namespace runtime_test;

namespace {


// Checks the machine that runs compiled formulas, from single operations to the limits that stop a
// run. Most tests compile source text, run it over a tiny series and compare values or error text.
// Others build or alter the compiled form directly, register it under a fresh name and run that,
// which reaches states the source language would not produce. A refused or stopped run still
// returns a result object, and its error flag and message are what those tests read.
struct MachineCase {
  const char* what;
  std::u16string formula;
  Value expected;  // at bar 0 of a one-bar series
};

TEST(Machine, OperationsOnOneBar) {
  // The loop case with LOOP and BREAK adds 1, skips 2, adds 3 and 4 and leaves at 5, giving 8. The
  // DO case tests its condition after the body, so it adds 1 once although the condition is false.
  // The text case with an invalid test has no value at all, not 0.
  const MachineCase cases[] = {
      // IF(c,a,b): an invalid test gives no value; the truth threshold is 1e-6.
      {"IF with an invalid test", u"R: IF(NULL(),1,2);", none},
      {"IF with 0", u"A:=0; R: IF(A,1,2);", 2},
      {"IF below 1e-6", u"A:=0.0000005; R: IF(A,1,2);", 2},
      {"IF at 1e-6", u"A:=0.000001; R: IF(A,1,2);", 1},
      // Division guards a divisor within 1e-6 of zero; the remainder keeps the sign of a.
      {"1 / 0", u"A:=1; B:=0; R: A/B;", 0},
      {"1 / 0.0000001", u"A:=1; B:=0.0000001; R: A/B;", 0},
      {"1 / 0.001", u"A:=1; B:=0.001; R: A/B;", 1000},
      {"5 % 3", u"A:=5; B:=3; R: A%B;", 2},
      {"-5 % 3", u"A:=-5; B:=3; R: A%B;", -2},
      {"5 % 0 is no value", u"A:=5; B:=0; R: A%B;", none},
      {"invalid + 1", u"B:=1; R: NULL()+B;", none},
      // AND takes integer parts, OR tests above 0 and takes what is valid.
      {"0.5 AND 1", u"A:=0.5; B:=1; R: A AND B;", 0},
      {"1.5 AND 2", u"A:=1.5; B:=2; R: A AND B;", 1},
      {"0.5 OR 0", u"A:=0.5; B:=0; R: A OR B;", 1},
      {"invalid OR 1", u"B:=1; R: NULL() OR B;", 1},
      {"invalid OR 0", u"B:=0; R: NULL() OR B;", 0},
      {"invalid OR invalid", u"R: NULL() OR NULL();", none},
      {"invalid AND 1", u"B:=1; R: NULL() AND B;", none},
      {"NOT invalid", u"R: NOT NULL();", none},
      {"NOT 0.0000005", u"A:=0.0000005; R: NOT A;", 1},
      {"NOT 2", u"A:=2; R: NOT A;", 0},
      {"minus an invalid value", u"R: -NULL();", none},
      // Numeric equality within 1e-6.
      {"1 = 1.0000005", u"A:=1; B:=1.0000005; R: A=B;", 1},
      {"1 != 1.000002", u"A:=1; B:=1.000002; R: A!=B;", 1},
      {"2 >= 2", u"A:=2; R: A>=2;", 1},
      // Texts by UTF-16 code unit, a proper prefix first.
      {"abc > abd", u"R: 'abc'>'abd';", 0},
      {"abd > abc", u"R: 'abd'>'abc';", 1},
      {"ab < abc", u"R: 'ab'<'abc';", 1},
      {"b >= abc", u"R: 'b'>='abc';", 1},
      {"a <= a", u"R: 'a'<='a';", 1},
      {"a + b = ab", u"S:='a'+'b'; R: S='ab';", 1},
      {"a != a", u"R: 'a'!='a';", 0},
      {"text compare with an invalid side", u"S:=IF(NULL(),'a','b'); R: S='b';", none},
      // Arrays keep integers; scalars keep fractions.
      {"array element truncates", u"VARIABLE: A[3]=0; A[1]:=3.7; R: A[1];", 3},
      {"array element truncates toward zero", u"VARIABLE: A[3]=0; A[1]:=-2.5; R: A[1];", -2},
      {"scalar keeps 3.7", u"X:=3.7; R: X;", 3.7},
      {"array index truncates", u"VARIABLE: A[3]=1; A[2]:=5; R: A[2.9];", 5},
      {"element of an invalid index", u"VARIABLE: A[3]=1; R: A[NULL()];", none},
      {"storing an invalid value", u"VARIABLE: A[3]=1; A[0]:=NULL(); R: A[0];", none},
      {"storing at an invalid index", u"VARIABLE: A[3]=1; A[NULL()]:=5; R: A[0];", 1},
      {"array initial values", u"VARIABLE: A[3]=2.5; R: A[2];", 2.5},
      {"text array", u"VARIABLE: S[2]='x'; S[1]:='y'; R: S[0]+S[1]='xy';", 1},
      // Loops.
      {"FOR sums", u"S:=0; FOR I:=1; I<=4; I:=I+1 DO S:=S+I; R: S;", 10},
      {"WHILE with LOOP and BREAK",
       u"S:=0; I:=0; WHILE I<10 DO BEGIN I:=I+1; IF I=2 THEN LOOP; IF I=5 THEN BREAK; S:=S+I; END R: S;", 8},
      {"DO WHILE runs once", u"S:=0; DO S:=S+1; WHILE S>5; R: S;", 1},
      // NaN and infinities are no values.
      {"square root of -1", u"A:=-1; R: SQRT(A);", none},
      {"log of 0", u"A:=0; R: LN(A);", none},
      {"overflow", u"A:=POW(10,300); R: A*A;", none},
      {"exp of 1000", u"A:=1000; R: EXP(A);", none},
  };
  for (const MachineCase& c : cases) {
    tag_KLINE_STRUCT series = CloseSeries({10});
    auto result = RunSource(c.formula, series);
    ASSERT_TRUE(result) << c.what;
    EXPECT_FALSE(result->GetHasError()) << c.what << ": " << ErrorOf(*result);
    ASSERT_EQ(result->GetOutputLineCount(), 1) << c.what;
    EXPECT_TRUE(SameValues(LineValues(*result, 0), {c.expected})) << c.what;
  }
}

// The declared initial value is applied again on each bar. If X were carried over, the output
// would be 1, 3, 6.
TEST(Machine, VariablesStartEveryBarAfresh) {
  tag_KLINE_STRUCT series = CloseSeries({1, 2, 3});
  auto result = RunSource(u"VARIABLE: X=0; X:=X+CLOSE(); R: X;", series);
  EXPECT_TRUE(SameValues(NamedValues(*result, u"R"), {1, 2, 3}));
}

TEST(Machine, InvalidOutputLeavesNoRunnerAndNamedOutputNamesTheLine) {
  tag_KLINE_STRUCT series = CloseSeries({1, 2, 3});
  // The second statement has no name but still becomes a line. The missing value at bar 1 stays
  // within the first line; the second still gives 4 there.
  auto result = RunSource(u"ABC: IF(CLOSE()=2, NULL(), CLOSE()); CLOSE()*2;", series);
  ASSERT_EQ(result->GetOutputLineCount(), 2);
  EXPECT_EQ(result->GetLineResult(0).Name, CXStringT(u"ABC"));
  EXPECT_TRUE(result->GetLineResult(1).Name.empty());
  EXPECT_TRUE(SameValues(LineValues(*result, 0), {1, none, 3}));
  EXPECT_TRUE(SameValues(LineValues(*result, 1), {2, 4, 6}));
}

// Both a read and a write are checked, one past the top and one below zero. The message is
// compared in full, so the array name, its size, the index and the valid range must all appear in
// it.
TEST(Machine, ArrayIndexOutsideItsBoundsEndsTheRun) {
  const struct {
    std::u16string formula;
    std::string message;
  } cases[] = {
      {u"VARIABLE: A[3]=0; R: A[3];",
       "运行时错误: 数组A[3]的当前下标[3]超出所定义的范围,数组A[3]的下标范围只能是[0 - 2]!"},
      {u"VARIABLE: A[3]=0; A[-1]:=1; R: 1;",
       "运行时错误: 数组A[3]的当前下标[-1]超出所定义的范围,数组A[3]的下标范围只能是[0 - 2]!"},
  };
  for (const auto& c : cases) {
    tag_KLINE_STRUCT series = CloseSeries({1, 2});
    auto result = RunSource(c.formula, series);
    EXPECT_TRUE(result->GetHasError());
    EXPECT_EQ(ErrorOf(*result), c.message);
  }
}

// The size is refused with a run error that names the array, so a formula cannot make the machine
// set up two thousand million elements.
TEST(Machine, ArraysLargerThanTheBoundAreRefused) {
  tag_KLINE_STRUCT series = CloseSeries({1});
  auto result = RunSource(u"VARIABLE: A[2000000000]=0; R: A[0];", series);
  EXPECT_TRUE(result->GetHasError());
  EXPECT_NE(ErrorOf(*result).find("数组A[2000000000]的大小超出了允许的范围"), std::string::npos) << ErrorOf(*result);
}

TEST(Machine, EndlessLoopStopsAtTheLoopLimit) {
  // The limit is shared by all runs, so it is saved here and put back before the first check.
  const int64_t saved = GetFormulaLoopLimit();
  SetFormulaLoopLimit(1000);
  tag_KLINE_STRUCT series = CloseSeries({1, 2});
  auto endless = RunSource(u"X:=0; WHILE 1 DO X:=X+1; R: X;", series);
  // This loop takes 999 rounds on each of two bars, 1998 together, and still passes under a limit
  // of 1000. The rounds are therefore not added up across bars.
  auto bounded = RunSource(u"X:=0; WHILE X<999 DO X:=X+1; R: X;", series);
  SetFormulaLoopLimit(saved);
  EXPECT_TRUE(endless->GetHasError());
  EXPECT_NE(ErrorOf(*endless).find("死循环"), std::string::npos) << ErrorOf(*endless);
  EXPECT_FALSE(bounded->GetHasError()) << ErrorOf(*bounded);
  EXPECT_TRUE(SameValues(NamedValues(*bounded, u"R"), {999, 999}));
}

TEST(Machine, StackDeeperThanItsRoomEndsTheRun) {
  // An IF expression over two statements without value leaves an invalid test on the
  // stack every round of the loop.
  tag_KLINE_STRUCT series = CloseSeries({1});
  // One cell is left behind per round, so 100 rounds need more room than the stack has. BUY and
  // SELL give no value, which is why the IF has nothing to take its cell away for.
  auto result = RunSource(u"I:=0; WHILE I<100 DO BEGIN IF(NULL(),BUY(),SELL()); I:=I+1; END", series, KLINE_TYPE_DAY,
                          FORMULA_TYPE_TRADE);
  EXPECT_TRUE(result->GetHasError());
  EXPECT_NE(ErrorOf(*result).find("堆栈"), std::string::npos) << ErrorOf(*result);

  // A stored form that pushes 60 values.
  MACHINE_TYPE machine;
  // Nothing takes these values off again, so the stack would have to hold 60 cells at once.
  for (int i = 0; i < 60; ++i) {
    tag_MACHINE_CODE_STRUCT push;
    push.Opcode = ASM_PUSHNUM;
    machine.Code.push_back(push);
  }
  tag_MACHINE_CODE_STRUCT end;
  end.Opcode = ASM_END;
  machine.Code.push_back(end);
  auto deep = RunFormula(AddMachine(NextName(), machine), KLINE_TYPE_DAY, series);
  EXPECT_TRUE(deep->GetHasError());
  EXPECT_NE(ErrorOf(*deep).find("堆栈"), std::string::npos);
}

// A form without outputs is valid: the run succeeds over three bars and has no lines.
TEST(Machine, EndOnlyProgramRunsEveryBar) {
  MACHINE_TYPE machine;
  tag_MACHINE_CODE_STRUCT end;
  end.Opcode = ASM_END;
  machine.Code.push_back(end);
  tag_KLINE_STRUCT series = CloseSeries({1, 2, 3});
  auto result = RunFormula(AddMachine(NextName(), machine), KLINE_TYPE_DAY, series);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->GetHasError());
  EXPECT_EQ(result->GetOutputLineCount(), 0);
}

// Stored forms are outside bytes: a form whose indexes leave its tables, or whose
// instructions take cells the stack does not hold, is refused before it runs.
TEST(Machine, DamagedFormsAreRefused) {
  // The formula uses an input, an array, a reference call and two outputs, so each kind of damage
  // below finds something to act on.
  const MACHINE_TYPE good = Compile(u"INPUT: N(3,100,1); VARIABLE: A[2]=0; M: MA(CLOSE(),N); A[1]:=M; X: A[1];");
  struct Damage {
    const char* what;
    std::function<void(MACHINE_TYPE&)> apply;
  };
  // Returns the first instruction with the opcode. It throws when there is none, so a change in
  // the compiler's output cannot leave a damage silently unapplied.
  auto find = [](MACHINE_TYPE& m, int opcode) -> tag_MACHINE_CODE_STRUCT& {
    for (tag_MACHINE_CODE_STRUCT& code : m.Code) {
      if (code.Opcode == opcode) return code;
    }
    throw std::logic_error("no such instruction");
  };
  const Damage damages[] = {
      {"negative count", [](MACHINE_TYPE& m) { m.ReferenceCallCount = -1; }},
      {"reference site outside", [&](MACHINE_TYPE& m) { find(m, API_MA).Slot[SLOT_REFERENCE] = 5; }},
      {"variable slot outside", [&](MACHINE_TYPE& m) { find(m, ASM_LOADNUM).Slot[SLOT_VAR_SLOT] = 99; }},
      {"variable size mismatch", [&](MACHINE_TYPE& m) { find(m, ASM_STORENUMELEM).Slot[SLOT_VAR_SIZE] = 50; }},
      {"number op on a text", [&](MACHINE_TYPE& m) { find(m, ASM_LOADNUM).Opcode = ASM_LOADSTR; }},
      {"output line outside", [&](MACHINE_TYPE& m) { find(m, ASM_OUTPUTLINE).OutputIndex = 7; }},
      {"underflow",
       [](MACHINE_TYPE& m) {
         // An addition placed first finds an empty stack, although it needs two cells.
         tag_MACHINE_CODE_STRUCT add;
         add.Opcode = ASM_ADD;
         m.Code.insert(m.Code.begin(), add);
         for (tag_MACHINE_CODE_STRUCT& code : m.Code) {
           // The insertion moves the other instructions down by one, so jump targets move with
           // them and the underflow stays the sole damage. A negative slot holds no target and is
           // left alone.
           for (int s : {SLOT_JUMP_TARGET, SLOT_SECOND_TARGET}) {
             if (code.Slot[s] >= 0) ++code.Slot[s];
           }
         }
       }},
      {"huge site count", [](MACHINE_TYPE& m) { m.ReferenceCallCount = 2000000000; }},
      {"two variables in one slot",
       [](MACHINE_TYPE& m) {
         // The copy keeps the slot of the variable it was taken from, so two names now claim the
         // same cells.
         tag_MACHINE_VAR_STRUCT extra = m.Variables.begin()->second;
         m.Variables[u"ZZ"] = extra;
       }},
      {"input numbered outside", [](MACHINE_TYPE& m) { m.Variables[u"N"].InputNumber = 1000000000; }},
  };
  tag_KLINE_STRUCT series = CloseSeries({1, 2, 3});
  for (const Damage& damage : damages) {
    // Each round damages a fresh copy, so the faults do not add up and a refusal belongs to the
    // damage named in the message.
    MACHINE_TYPE machine = good;
    damage.apply(machine);
    auto result = RunFormula(AddMachine(NextName(), machine), KLINE_TYPE_DAY, series);
    ASSERT_TRUE(result) << damage.what;
    EXPECT_TRUE(result->GetHasError()) << damage.what;
  }
  // The unaltered form must run, which shows that the refusals above come from the damages and not
  // from the formula itself.
  auto intact = RunFormula(AddMachine(NextName(), good), KLINE_TYPE_DAY, series);
  EXPECT_FALSE(intact->GetHasError()) << ErrorOf(*intact);
}

TEST(Machine, JumpOutsideTheCodeIsRefused) {
  MACHINE_TYPE machine = Compile(u"X:=0; WHILE X<3 DO X:=X+1; R: X;");
  for (tag_MACHINE_CODE_STRUCT& code : machine.Code) {
    // The target equals the number of instructions, the smallest index past the end, so this
    // checks the exact edge of the range.
    if (code.Opcode == ASM_JUMP) code.Slot[SLOT_JUMP_TARGET] = static_cast<int32_t>(machine.Code.size());
  }
  tag_KLINE_STRUCT series = CloseSeries({1});
  auto result = RunFormula(AddMachine(NextName(), machine), KLINE_TYPE_DAY, series);
  EXPECT_TRUE(result->GetHasError());
}

// The formula has no loop or condition, so putting an instruction in front needs no jump targets
// adjusted. The outputs 1+1=2 and 2+1=3 show that the unknown opcode changed nothing on the stack.
TEST(Machine, OpcodesNamingNoOperationArePassedOver) {
  MACHINE_TYPE machine = Compile(u"R: CLOSE()+1;");
  tag_MACHINE_CODE_STRUCT unknown;
  unknown.Opcode = 150;
  machine.Code.insert(machine.Code.begin(), unknown);
  tag_KLINE_STRUCT series = CloseSeries({1, 2});
  auto result = RunFormula(AddMachine(NextName(), machine), KLINE_TYPE_DAY, series);
  EXPECT_FALSE(result->GetHasError()) << ErrorOf(*result);
  EXPECT_TRUE(SameValues(NamedValues(*result, u"R"), {2, 3}));
}

}  // namespace
