// Helpers of the compiler tests: compile a source and read the result as text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "formula/compiler/AsmOpType.h"
#include "formula/compiler/Reckoner.h"

namespace compiler_test {

// Compiles a formula source in one call and turns the resulting instructions into lines of text
// that tests can compare. Compile fills a CompileResult and converts the message to UTF-8; Listing
// walks the machine's code and joins each opcode name with the operands that matter to that
// opcode. Listing takes the machine alone, so whether the compile succeeded has to be read from
// ok.
struct CompileResult {
  bool ok = false;
  MACHINE_TYPE machine;
  std::string error;  // UTF-8
};

inline CompileResult Compile(const std::u16string& source, FORMULA_TYPE type = FORMULA_TYPE_INDICATOR,
                             const char16_t* name = u"TEST") {
  CompileResult result;
  CXStringT error;
  result.ok = CReckoner::StartCompile(type, name, source.c_str(), result.machine, error);
  result.error = ToUtf8(error);
  return result;
}

inline std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

inline std::string OpcodeName(int opcode) {
  // The position in the table is the opcode number, so the names have to keep the order of the
  // opcodes: OUTPUTLINE is entry 17, the value the archive test expects as its opcode. The table
  // has to reach ASM_RESTYLE, since the bound below admits every index up to it.
  static const char* const kOwn[] = {
      "NONE",   "LOADNUM", "LOADSTR", "LOADNUMELEM", "LOADSTRELEM", "STORENUM", "STORENUMOUT", "STORESTR",
      "STORENUMELEM", "STORESTRELEM", "PUSHNUM", "PUSHSTR", "JUMPFALSE", "IFEXPRJUMP", "JUMP", "END",
      "CALLFORMULA", "OUTPUTLINE", "ADD", "CONCAT", "SUB", "MUL", "DIV", "MOD", "GT", "GTSTR", "GE", "GESTR",
      "LT", "LTSTR", "LE", "LESTR", "EQ", "EQSTR", "NE", "NESTR", "AND", "OR", "NOT", "RESTYLE"};
  if (opcode >= 0 && opcode <= ASM_RESTYLE) return kOwn[opcode];
  // Higher opcodes belong to built-in functions, found by a linear search of the API records. An
  // opcode that matches none gives a question mark and its number.
  API_RECORD_LIST all;
  CReckoner::GetSystemApiInfo().GetAllFunction(all);
  for (const APITYPE* api : all) {
    if (api->GetOpFunction() == opcode) return ToUtf8(api->GetFunctionName());
  }
  return "?" + std::to_string(opcode);
}

inline std::string Number(double value) {
  char text[64];
  // Ten significant digits print 20 as 20 and 1.5 as 1.5. As text, one NaN can equal another,
  // which the doubles never do.
  std::snprintf(text, sizeof(text), "%.10g", value);
  return text;
}

inline std::string StyleText(const tag_MACHINE_CODE_STRUCT& code) {
  char text[96];
  // The longest result is 13 characters for the index, 9 for the colour and 60 for the five other
  // values, 82 in all, so it fits the buffer.
  std::snprintf(text, sizeof(text), " #%d %06X %d %d %d %d %d", code.OutputIndex, static_cast<unsigned>(code.Style[0]),
                code.Style[1], code.Style[2], code.Style[3], code.Style[4], code.Style[5]);
  return text;
}

// One line per instruction: "LOADNUM N@0" (name and slot), "PUSHNUM 12", "JUMPFALSE ->7",
// "MA ref=0", "MAX args=3", "DRAWLINE line=0 whole",
// "OUTPUTLINE #0 FFFFFF 1 1 0 2 0" (output index, colour, line style, thickness, shift,
// precision, no title); a leading "?" marks the conditional flag.
inline std::vector<std::string> Listing(const MACHINE_TYPE& machine) {
  std::vector<std::string> lines;
  for (const tag_MACHINE_CODE_STRUCT& code : machine.Code) {
    std::string line = code.Conditional ? "? " : "";
    line += OpcodeName(code.Opcode);
    switch (code.Opcode) {
      case ASM_LOADNUM:
      case ASM_LOADSTR:
      case ASM_STORENUM:
      case ASM_STORENUMOUT:
      case ASM_STORESTR:
        line += " " + ToUtf8(code.Text2) + "@" + std::to_string(code.Slot[SLOT_VAR_SLOT]);
        break;
      case ASM_LOADNUMELEM:
      case ASM_LOADSTRELEM:
      case ASM_STORENUMELEM:
      case ASM_STORESTRELEM:
        line += " " + ToUtf8(code.Text2) + "@" + std::to_string(code.Slot[SLOT_VAR_SLOT]) + "[" +
                std::to_string(code.Slot[SLOT_VAR_SIZE]) + "]";
        break;
      case ASM_PUSHNUM: line += " " + Number(code.Number); break;
      case ASM_PUSHSTR: line += " '" + ToUtf8(code.Text1) + "'"; break;
      case ASM_JUMPFALSE:
      case ASM_JUMP: line += " ->" + std::to_string(code.Slot[SLOT_JUMP_TARGET]); break;
      case ASM_IFEXPRJUMP:
        line += " ->" + std::to_string(code.Slot[SLOT_JUMP_TARGET]) + " invalid->" +
                std::to_string(code.Slot[SLOT_SECOND_TARGET]);
        break;
      case ASM_CALLFORMULA:
        line += " " + ToUtf8(code.Text3) + "." + ToUtf8(code.Text4) + " args=" +
                std::to_string(code.Slot[SLOT_ARG_COUNT]) + " call=" + std::to_string(code.Slot[SLOT_CALL_NUMBER]);
        break;
      case ASM_OUTPUTLINE:
      case ASM_RESTYLE: line += StyleText(code); break;
      default:
        // Own opcodes that reach this branch, such as ADD or END, have no operands to show and
        // stay bare names.
        if (code.Opcode > ASM_RESTYLE) {
          if (code.Slot[SLOT_REFERENCE] >= 0) line += " ref=" + std::to_string(code.Slot[SLOT_REFERENCE]);
          // Zero is a real count and is printed, as in CLOSE args=0; -1 marks a slot the call form
          // does not use.
          if (code.Slot[SLOT_ARG_COUNT] >= 0) line += " args=" + std::to_string(code.Slot[SLOT_ARG_COUNT]);
          if (code.Opcode == API_DRAWLINE || code.Opcode == API_DRAWLINEVAL) {
            line += " line=" + std::to_string(code.DrawLineNumber);
          }
          if (code.WholeSeries) line += " whole";
          if (code.Opcode == API_HXTJDATA) line += " pool=" + std::to_string(code.PoolIndex);
          // The colour test also brings in calls that carry a coloured style but no output index.
          if (code.OutputIndex >= 0 || code.Style[0] != 0) line += StyleText(code);
        }
        break;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace compiler_test
