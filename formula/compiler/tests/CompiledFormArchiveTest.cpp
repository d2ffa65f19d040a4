// The compiled form in the storage core's byte archive, as the formula library stores it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/CompiledFormula.h"
#include "formula/compiler/AsmOpType.h"
#include "formula/compiler/CompileState.h"
#include "formula/compiler/tests/CompilerTestSupport.h"
#include "store/archive/ByteArchive.h"

namespace {

// Pins down the byte layout of a compiled form and checks that reading it back restores an equal
// form. RoundTrip writes a form into a fresh archive and reads it into one that holds stale
// values; Bytes copies an archive's content so that a test can compare it with an image built by
// hand. Reading shrinks the archive, down to size zero after a whole form, so Bytes has to run
// before any read from the same archive.
std::vector<uint8_t> Bytes(const CByteArchive& ar) { return std::vector<uint8_t>(ar.Data(), ar.Data() + ar.Size()); }

MACHINE_TYPE RoundTrip(const MACHINE_TYPE& form) {
  CByteArchive ar;
  ar << form;
  MACHINE_TYPE back;
  back.SlotCount = 99;  // every field is replaced
  back.Strings.push_back(u"stale");
  ar >> back;
  EXPECT_EQ(ar.Size(), 0u) << "the reader takes every byte the writer put";
  return back;
}

// The source fills many kinds of field at once: an input, an array variable, reference lines,
// conditional code, a draw-line call, an explain text and a pooled string.
TEST(CompiledFormArchive, ReadsBackACompiledFormEqual) {
  const auto result = compiler_test::Compile(
      u"INPUT: N(12,200,2);\r\nVARIABLE: NAME='x', A[3]=1.5;\r\nDIF: EMA(CLOSE(),N), COLORSTICK, LINETHICK2;\r\n"
      u"REFLINE: -1.25, 0, 3;\r\nIF DIF>0 THEN A[1]:=DIF; ELSE A[2]:=-DIF;\r\n"
      u"DRAWLINE(DIF>0,HIGH(),DIF<0,LOW()); EXPLAINTEXT(NAME); y:HXTJDATA('统计');\r\n");
  ASSERT_TRUE(result.ok) << result.error;
  // Without a pooled string the string container would be written empty and its elements would go
  // untested.
  ASSERT_FALSE(result.machine.Strings.empty());
  EXPECT_EQ(RoundTrip(result.machine), result.machine);
}

TEST(CompiledFormArchive, WritesTheHeaderStartingWithWordTwo) {
  MACHINE_TYPE form;
  form.OutputLineCount = 10;
  form.ValuelessOutputCount = 11;
  form.SlotCount = 12;
  form.InputCount = 13;
  form.ReferenceCallCount = 14;
  form.DrawLineCallCount = 15;
  form.FormulaCallCount = 16;
  form.ExplainOutputCount = 17;
  CByteArchive ar;
  ar << form;
  std::vector<uint8_t> expected;
  // Every word takes four bytes, low byte first, so 12 becomes 0C 00 00 00. The fields hold
  // different values, so two of them swapped in the writer would change the image.
  for (uint8_t word : {12, 10, 11, 13, 14, 15, 16, 17}) expected.insert(expected.end(), {word, 0, 0, 0});
  // Each empty container is its count alone: variables, instructions, REFLINE values, strings.
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {0, 0, 0, 0});
  EXPECT_EQ(Bytes(ar), expected);
  EXPECT_EQ(RoundTrip(form), form);
}

TEST(CompiledFormArchive, LaysOutOneInstructionFieldByField) {
  MACHINE_TYPE form;
  form.Code.emplace_back();
  tag_MACHINE_CODE_STRUCT& code = form.Code.back();
  code.Opcode = ASM_OUTPUTLINE;
  code.Style[STYLE_COLOR] = 0x0000FF;
  code.Style[STYLE_LINE] = 7;
  code.OutputIndex = 2;
  code.Conditional = true;
  CByteArchive ar;
  ar << form;
  const std::vector<uint8_t> bytes = Bytes(ar);
  // 32 header bytes and the empty variable table's count come first.
  std::vector<uint8_t> expected = {17, 0, 0, 0};                      // opcode
  expected.insert(expected.end(), 8, 0);                              // number
  expected.insert(expected.end(), {0, 0, 2, 0, 0, 0});                // text 1: the zero unit, count 2
  expected.insert(expected.end(), {0, 0, 2, 0, 0, 0});                // text 2
  // An unused slot holds -1, hence four FF bytes for each of the seven.
  for (int i = 0; i < 7; ++i) expected.insert(expected.end(), {0xFF, 0xFF, 0xFF, 0xFF});  // slots
  expected.insert(expected.end(), 4, 0);                              // draw-line number
  expected.insert(expected.end(), {0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0});  // texts 3 and 4
  expected.insert(expected.end(), 4, 0);                              // pool index
  expected.insert(expected.end(), {0xFF, 0, 0, 0, 7, 0, 0, 0});        // colour, line style
  expected.insert(expected.end(), 16, 0);                             // the rest of the style
  expected.insert(expected.end(), {0, 1, 2, 0, 0, 0});                // whole series, conditional, output
  // The count follows its elements, so a reader has to work from the end of the archive to know
  // how many there are.
  expected.insert(expected.end(), {1, 0, 0, 0});                      // instruction count
  // The instruction takes 102 bytes and the count 4, so 36 + 106 = 142 bytes are needed; the
  // assertion stops the test before the iterators below could run past the end.
  ASSERT_GE(bytes.size(), 36 + expected.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 36, bytes.begin() + 36 + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(RoundTrip(form), form);
}

TEST(CompiledFormArchive, RefusesAShortImage) {
  const auto result = compiler_test::Compile(u"x:MA(CLOSE(),5);");
  ASSERT_TRUE(result.ok) << result.error;
  CByteArchive full;
  full << result.machine;
  // The last cut leaves one byte, too few for even a single four-byte count.
  for (uint32_t cut : {1u, 7u, full.Size() / 2, full.Size() - 1}) {
    CByteArchive ar;
    ar.Assign(full.Data() + cut, full.Size() - cut);  // the start is gone: counts point past it
    MACHINE_TYPE back;
    EXPECT_THROW(ar >> back, CArchiveError) << cut;
  }
}

TEST(CompiledFormArchive, CopiesTheFormUnderConstruction) {
  ASSERT_TRUE(compiler_test::Compile(u"x:MA(CLOSE(),5);").ok);
  CCompileState& state = CCompileState::Get();
  // The expected value has to be a separate copy, because the next call uses the same form as
  // source and target.
  const MACHINE_TYPE before = state.Machine;
  EXPECT_EQ(&state.CopyCompiledForm(state.Machine), &state.Machine);
  EXPECT_EQ(state.Machine, before);
  MACHINE_TYPE copy;
  state.CopyCompiledForm(copy);
  EXPECT_EQ(copy, before);
}

}  // namespace
