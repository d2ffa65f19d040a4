// The check of imported compiled formulas: it takes what the formula compiler produces,
// and refuses a form whose opcodes name no operation or whose indexes or counts leave
// its own tables.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>

#include "formula/compiler/BuiltinFunctionTable.h"
#include "formula/compiler/CalledFormulaLibrary.h"
#include "formula/compiler/Reckoner.h"
#include "store/formulalib/MachineCheck.h"
#include "store/tests/BdbTestSupport.h"

namespace {

// A formula that does not compile is recorded as a failure with the compiler's own message, but
// the helper still returns the machine. The caller then goes on with whatever the compiler left in
// it, so read the compile error first when a later check on the same formula fails too.
MACHINE_TYPE Compiled(const std::u16string& source, const char16_t* name = u"T") {
  MACHINE_TYPE machine;
  CXStringT error;
  EXPECT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, name, source.c_str(), machine, error)) << ToUtf8(error);
  return machine;
}

TEST(MachineCheck, AcceptsWhatTheCompilerProduces) {
  // Stored before the loop, because one of the sources below calls this formula by name, in both
  // letter cases and with and without an argument.
  CCalledFormulaLibrary::Put(u"MYMA", Compiled(u"INPUT: N(5,100,1); T:=CLOSE(); MA1: MA(T,N);", u"MYMA"));
  const std::u16string sources[] = {
      u"INPUT: SHORT(12,200,2), LONG(26,200,2), MID(9,200,2);\r\n"
      u"DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);\r\nDEA: EMA(DIF,MID);\r\nMACD: (DIF-DEA)*2, COLORSTICK;\r\n",
      u"INPUT: N(12,200,2);\r\nVARIABLE: NAME='x', A[3]=1.5;\r\nDIF: EMA(CLOSE(),N), COLORSTICK, LINETHICK2;\r\n"
      u"REFLINE: -1.25, 0, 3;\r\nIF DIF>0 THEN A[1]:=DIF; ELSE A[2]:=-DIF;\r\nB: A[1]+A[2];\r\n",
      u"x:IF(CLOSE()>OPEN(), 1, 2);",
      u"s:=0; FOR i:=0; i<3; i:=i+1 DO BEGIN IF i=1 THEN LOOP; IF i=2 THEN BREAK; s:=s+i; END y:s;",
      u"i:=0; WHILE i<2 DO BEGIN j:=0; DO BEGIN j:=j+1; IF j>1 THEN BREAK; END WHILE j<5; LOOP; END y:i;",
      u"DRAWLINE(HIGH()>=HHV(HIGH(),20),HIGH(),LOW()<=LLV(LOW(),20),LOW(),1);\r\n"
      u"x:DRAWLINEVAL(1,2,3,4); y:BACKSET(CLOSE()>OPEN(),2);",
      u"x:HXTJDATA('统计一')+HXTJDATA('统计二'); s:='a'+'b'; y:s>'b'; z:-x; w:NOT y;",
      u"a:1; EXPLAINTEXT('x'); b:2; EXPLAINTEXT('y'), LINETHICK3;",
      u"<A> a:1; <A>(LINETHICK2); <B> b:2, COLORRED; <B>(CROSSDOT);",
      u"a: myma.ma1;\r\nb: MYMA.MA1(10) + MYMA.MA1();",
      u"DRAWTEXT(CLOSE()>OPEN(),LOW(),'up'); STICKLINE(CLOSE()>OPEN(),CLOSE(),OPEN(),0.8,0);",
  };
  // The loop uses EXPECT, so one refused formula neither hides the others nor skips the clearing
  // of the library after it.
  for (const std::u16string& source : sources) {
    const MACHINE_TYPE machine = Compiled(source);
    EXPECT_TRUE(IsMachineConsistent(machine)) << ToUtf8(CXStringT(source));
  }
  // The library is static and outlives this test. Without this, MYMA would still be there for
  // tests that run later in the same process.
  CCalledFormulaLibrary::Clear();
  // A form with no code passes, although code that has lost its end instruction is refused in the
  // damage table below.
  EXPECT_TRUE(IsMachineConsistent(MACHINE_TYPE{})) << "a directory's empty form";
}

// The check knows the opcodes the compiler can write, and no other.
TEST(MachineCheck, KnowsTheCompilersOpcodes) {
  // The expected set is built from the compiler's own enum range and function table, so a new
  // built-in row is expected here without editing the test. Rows that share an opcode collapse
  // into one entry.
  std::set<int32_t> known;
  for (int32_t op = ASM_LOADNUM; op <= ASM_RESTYLE; ++op) known.insert(op);
  for (const tag_BUILTIN_FUNCTION_ROW& row : BuiltinFunctionRows()) known.insert(row.Opcode);
  // Walks through the gaps as well as the known values: 1027 lies between two built-in blocks and
  // must be unknown. An opcode added above 2100 would need a higher bound to be covered.
  for (int32_t op = -2; op <= 2100; ++op) EXPECT_EQ(IsKnownOpcode(op), known.count(op) == 1) << op;
  // The extremes lie far outside the sweep and would show range arithmetic that wraps around.
  EXPECT_FALSE(IsKnownOpcode(INT32_MIN));
  EXPECT_FALSE(IsKnownOpcode(INT32_MAX));
}

// One way to spoil a valid machine: the edit is made on a copy, and the text names the case when
// the check wrongly accepts it.
struct Damage {
  const char* what;
  std::function<void(MACHINE_TYPE&)> apply;
};

TEST(MachineCheck, RefusesIndexesAndCountsOutsideTheTables) {
  // The sample must pass untouched, otherwise the refusals below would prove nothing. ASSERT
  // therefore ends the test here.
  const MACHINE_TYPE good = bdb_test::SampleMachine();
  ASSERT_TRUE(IsMachineConsistent(good));
  // In the sample: 0 CLOSE, 1 LOADNUM N, 2 MA, 3 STORENUMOUT MA1, 4 OUTPUTLINE, 5 END.
  const Damage damages[] = {
      {"negative header word", [](MACHINE_TYPE& m) { m.ExplainOutputCount = -1; }},
      {"output lines miscounted", [](MACHINE_TYPE& m) { m.OutputLineCount = 2; }},
      {"inputs miscounted", [](MACHINE_TYPE& m) { m.InputCount = 2; }},
      {"variable slot past the slots", [](MACHINE_TYPE& m) { m.Variables[u"MA1"].Slot = 2; }},
      {"two variables in one slot", [](MACHINE_TYPE& m) { m.Variables[u"MA1"].Slot = 0; }},
      {"variable of size 0", [](MACHINE_TYPE& m) { m.Variables[u"MA1"].Size = 0; }},
      {"input number past the inputs", [](MACHINE_TYPE& m) { m.Variables[u"N"].InputNumber = 1; }},
      {"code without its end", [](MACHINE_TYPE& m) { m.Code.pop_back(); }},
      {"jump past the code",
       [](MACHINE_TYPE& m) {
         // The sample has six instructions, 0 to 5, so 6 is the first target outside the code.
         m.Code[0].Opcode = 14;
         m.Code[0].Slot[SLOT_JUMP_TARGET] = 6;
       }},
      {"jump before the code",
       [](MACHINE_TYPE& m) {
         m.Code[0].Opcode = 14;
         m.Code[0].Slot[SLOT_JUMP_TARGET] = -2;
       }},
      {"jump to the code's size",
       [](MACHINE_TYPE& m) {
         // The same target under a different jump opcode, so the bound is tested for both.
         m.Code[0].Opcode = 12;
         m.Code[0].Slot[SLOT_JUMP_TARGET] = 6;
       }},
      {"jump without a target", [](MACHINE_TYPE& m) { m.Code[0].Opcode = 12; }},
      {"opcode 0", [](MACHINE_TYPE& m) { m.Code[0].Opcode = 0; }},
      {"opcode after the machine's own", [](MACHINE_TYPE& m) { m.Code[0].Opcode = 40; }},
      {"opcode between built-in blocks", [](MACHINE_TYPE& m) { m.Code[2].Opcode = 1027; }},
      {"negative opcode", [](MACHINE_TYPE& m) { m.Code[0].Opcode = -801; }},
      {"opcode past the last built-in", [](MACHINE_TYPE& m) { m.Code[0].Opcode = 1906; }},
      {"second target past the code",
       [](MACHINE_TYPE& m) {
         // The first target, 1, is inside the code, which leaves the second one, 100, as the bad
         // target.
         m.Code[0].Opcode = 13;
         m.Code[0].Slot[SLOT_JUMP_TARGET] = 1;
         m.Code[0].Slot[SLOT_SECOND_TARGET] = 100;
       }},
      {"load of an unknown variable", [](MACHINE_TYPE& m) { m.Code[1].Text2 = u"X"; }},
      {"load with another slot", [](MACHINE_TYPE& m) { m.Code[1].Slot[SLOT_VAR_SLOT] = 1; }},
      {"load with another size", [](MACHINE_TYPE& m) { m.Code[1].Slot[SLOT_VAR_SIZE] = 9; }},
      {"slot past the slots", [](MACHINE_TYPE& m) { m.Code[0].Slot[SLOT_VAR_SLOT] = 2; }},
      {"reference number past its count", [](MACHINE_TYPE& m) { m.Code[2].Slot[SLOT_REFERENCE] = 1; }},
      {"more arguments than stack", [](MACHINE_TYPE& m) { m.Code[0].Slot[SLOT_ARG_COUNT] = kMachineStackCells + 1; }},
      {"formula call past its count",
       [](MACHINE_TYPE& m) {
         // Even number 0 is too high here, because the sample calls no other formula.
         m.Code[0].Opcode = 16;
         m.Code[0].Slot[SLOT_CALL_NUMBER] = 0;
       }},
      {"draw-line number past its count", [](MACHINE_TYPE& m) { m.Code[0].DrawLineNumber = 3; }},
      {"pool index past the pool", [](MACHINE_TYPE& m) { m.Code[0].PoolIndex = 1; }},
      {"statistic without a pool entry",
       [](MACHINE_TYPE& m) {
         // The opcode alone is not the damage: emptying the pool is what leaves the instruction
         // without its entry.
         m.Code[0].Opcode = 1608;
         m.Strings.clear();
       }},
      {"output index past the outputs", [](MACHINE_TYPE& m) { m.Code[4].OutputIndex = 1; }},
      {"output line without an index", [](MACHINE_TYPE& m) { m.Code[4].OutputIndex = -1; }},
      {"eight reference lines", [](MACHINE_TYPE& m) { m.RefLines.assign(8, 1.0); }},
  };
  // Each case starts from a fresh copy, so damage never adds up. The check answers only yes or no,
  // so a new case should break a single rule and leave the rest valid, or it may be refused for
  // another reason.
  for (const Damage& damage : damages) {
    MACHINE_TYPE damaged = good;
    damage.apply(damaged);
    EXPECT_FALSE(IsMachineConsistent(damaged)) << damage.what;
  }
}

}  // namespace
