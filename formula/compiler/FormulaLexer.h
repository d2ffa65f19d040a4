// CFormulaLexer: splits the UTF-16 source of a formula into tokens for the parser and the
// smart composer. Table-driven: every character maps to one of 90 classes, a transition
// table over (state, class) is followed as far as it goes, and the longest accepted prefix
// wins (equal lengths go to the lower rule, so a keyword beats an identifier). Keywords
// are case-insensitive. Token texts live in the lexer's own arena until the next Reset.
//
// REQUIRES: one thread at a time (the compiler's state is process-wide and unlocked).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/HeapArena.h"

class CFormulaLexer {
 public:
  static constexpr int kClassCount = 90;

  CFormulaLexer();
  CFormulaLexer(const CFormulaLexer&) = delete;
  CFormulaLexer& operator=(const CFormulaLexer&) = delete;

  // Back to the start of a text: line 1, no token, token texts freed.
  void Reset();

  // The next token of `source` (zero-terminated; the same text on every call), or
  // TOKEN_END when it is exhausted. Sets the token value for COLOUR, STYLE, LINETHICK,
  // SHIFT, PRECISION and NOTITLE, the token text for NUMBER, IDENTIFIER, STRING and
  // LABEL. Throws CCompilerException "无法识别的符号%s" for a stretch no rule accepts.
  int NextToken(const char16_t* source);

  // The next lexeme from the current position: its rule, 0 at the end of the text, -1
  // for an unrecognised stretch (then SkippedLength() characters from ErrorStart()).
  int Scan(const char16_t* source);

  static int CharClass(char16_t unit);

  int Line() const { return m_line; }
  const char16_t* TokenText() const { return m_tokenText; }
  int TokenValue() const { return m_tokenValue; }
  size_t TokenStart() const { return m_tokenStart; }
  size_t TokenLength() const { return m_tokenLength; }
  size_t ErrorStart() const { return m_errorStart; }
  size_t SkippedLength() const { return m_skippedLength; }

 private:
  // The longest prefix at `at` that a rule accepts: its rule (0 for none) and length.
  int Match(const char16_t* source, size_t at, size_t& length) const;
  const char16_t* CopyText(const char16_t* text, size_t length);

  int m_line = 1;
  const char16_t* m_tokenText = nullptr;
  int m_tokenValue = 0;
  CHeapArena m_textArena{1024};
  size_t m_tokenStart = 0;
  size_t m_tokenLength = 0;
  int m_rule = 0;
  size_t m_errorStart = 0;
  size_t m_skippedLength = 0;
};
