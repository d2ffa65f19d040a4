// Formula source is text from users and from imported formula files: no text may crash the
// compiler, hang it or make it read outside its buffers. Each input is compiled as UTF-8
// (the first byte choosing the formula type) and smart-composed; a compiled form is checked
// for the promises the formula machine relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "formula/compiler/AsmOpType.h"
#include "formula/compiler/CalledFormulaLibrary.h"
#include "formula/compiler/Reckoner.h"
#include "platform/core/Encoding.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Jumps land inside the program, which ends with ASM_END, and the counts agree.
void CheckForm(const MACHINE_TYPE& form) {
  Check(!form.Code.empty() && form.Code.back().Opcode == ASM_END);
  int outputLines = 0;
  const int size = static_cast<int>(form.Code.size());
  for (const tag_MACHINE_CODE_STRUCT& code : form.Code) {
    if (code.Opcode == ASM_OUTPUTLINE) ++outputLines;
    if (code.Opcode == ASM_JUMP || code.Opcode == ASM_JUMPFALSE || code.Opcode == ASM_IFEXPRJUMP) {
      Check(code.Slot[SLOT_JUMP_TARGET] >= 0 && code.Slot[SLOT_JUMP_TARGET] < size);
    }
    if (code.Opcode == ASM_IFEXPRJUMP) {
      Check(code.Slot[SLOT_SECOND_TARGET] >= 0 && code.Slot[SLOT_SECOND_TARGET] < size);
    }
    if (code.Opcode == API_HXTJDATA) Check(code.PoolIndex >= 0 && code.PoolIndex < static_cast<int>(form.Strings.size()));
  }
  Check(outputLines == form.OutputLineCount);
  Check(form.RefLines.size() <= 7);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A formula to call, as the formula library would hold it.
  MACHINE_TYPE called;
  CXStringT error;
  if (CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"MYMA", u"INPUT: N(5,100,1); MA1: MA(CLOSE(),N);", called,
                              error)) {
    CCalledFormulaLibrary::Put(u"MYMA", called);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto type = static_cast<FORMULA_TYPE>(data[0] % 6);
  const std::u16string source = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  MACHINE_TYPE form;
  CXStringT error;
  if (CReckoner::StartCompile(type, u"FUZZ", source.c_str(), form, error)) {
    CheckForm(form);
  } else {
    Check(!error.empty());
  }

  CXStringT text;
  CXStringT composeError;
  if (!CReckoner::StartSmartComposing(source.c_str(), text, composeError)) Check(!composeError.empty());
  return 0;
}
