// CMachineCodeGenerator: turns the checked syntax tree of one formula into the instructions
// of the compiled form under construction. It decides the default colour of each output
// line (a cycle over a palette of 15), the style values of each output, keeps reference and
// future built-ins out of conditional and loop bodies, and forbids outputs inside loops.
//
// REQUIRES: one thread at a time; part of the process-wide compile state.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "formula/compiler/SyntaxNode.h"

class CMachineCodeGenerator {
 public:
  // The default colours of output lines, in cycle order (COLORREF 0x00BBGGRR).
  static constexpr std::array<int32_t, 15> kPalette = {
      0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x00FF00, 0xC0C0C0, 0xFF0000, 0x008080, 0x800080,
      0x808000, 0x8080C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x0000FF};

  CMachineCodeGenerator() = default;

  // Start of every compile: stacks and pending jumps emptied, palette cursor and the
  // front end's per-compile counters at 0.
  void Reset();
  // Fills the compiled form under construction from the tree root; throws
  // CCompilerException for the errors of loops, conditionals and internal mismatches.
  void Generate();

  // Depth-first search (children before the node) for the first built-in call with the
  // reference (future) flag; its name as written goes to `name`.
  static bool FindReferenceCall(const SYNTAX_NODE* root, CXStringT& name);
  static bool FindFutureCall(const SYNTAX_NODE* root, CXStringT& name);

  // Per-compile counters that the front end advances.
  int OutputCounter = 0;
  int ExplainCounter = 0;
  int ReferenceCounter = 0;
  int DrawLineCounter = 0;
  int FormulaCallCounter = 0;

 private:
  using Style = std::array<int32_t, 6>;

  void BuildVariableTable();
  void GenerateStatements(const SYNTAX_NODE* list);
  void GenerateExpression(const SYNTAX_NODE* node);
  void GenerateIfExpression(const SYNTAX_NODE* node);
  void GenerateIf(const SYNTAX_NODE* node);
  void GenerateWhile(const SYNTAX_NODE* node);
  void GenerateDoWhile(const SYNTAX_NODE* node);
  void GenerateFor(const SYNTAX_NODE* node);
  void GenerateRestyle(const SYNTAX_NODE* node);
  void ResolveJumps();

  tag_MACHINE_CODE_STRUCT& Emit(int opcode);
  void EmitVariableOp(int opcode, const SYNTAX_NODE* reference);
  void EmitNumber(double value);
  void EmitString(std::u16string_view text);
  void EmitJump(int opcode, const CXStringT& first, const CXStringT& second = CXStringT());
  void EmitCall(int opcode, int argumentCount);
  void EmitReferenceCall(int opcode, int sequence);
  void EmitDrawLineCall(int opcode, int sequence);
  void EmitFutureCall(int opcode);
  void EmitOutputLine(const Style& style, int outputIndex);
  void EmitHxtjData(std::u16string_view text);
  Style BuildStyle(const SYNTAX_NODE* node);
  void PatchGraphicOutput(const SYNTAX_NODE* node);
  void MarkConditional(size_t first);
  // Raises `format` with the first reference (future) call found under the parts.
  void CheckNoReferenceCall(const SYNTAX_NODE* part, const char16_t* format);
  void CheckNoFutureCall(const SYNTAX_NODE* node, const char16_t* format);

  std::vector<CXStringT> m_continueLabels;
  std::vector<CXStringT> m_breakLabels;
  int m_paletteCursor = 0;
  std::vector<size_t> m_pendingJumps;
};
