// The token rules of the formula editors: the source syntax (the syntax editor), the
// keywords of the language (upper-cased and coloured as keywords) and the param<name>
// markers of a parameter text (the parameter wizard); and the one line scanner that all of
// them share, for any other reader of this family of texts.
//
// A recogniser answers the longest token that starts at a position (its length and kind,
// length 0 when none starts there), one step per character. The scanner walks a line:
// each step gives either the next token, or the run of characters before it that start no
// token (a plain run, answered as -1, after which the token is found again), or 0 at the
// end of the line. Positions are UTF-16 units. Pure functions; any thread.
#pragma once

#include <vector>

#include "common/XString.h"

struct tag_TOKEN_MATCH {
  int length = 0;  // 0: no token starts here
  int kind = 0;
};

using TokenRecogniser = tag_TOKEN_MATCH (*)(const char16_t* text, int length, int pos);

// Where a line scan stands: the current token and the plain run before it.
struct tag_TOKEN_SCANNER_STRUCT {
  int nTokenStart = 0;
  int nTokenLength = 0;
  int nTokenKind = 0;
  int nPlainStart = 0;
  int nPlainLength = 0;

  void Clear() { *this = tag_TOKEN_SCANNER_STRUCT{}; }
};

// One step over text[0, length): the kind of the next token, -1 for a plain run before it
// (its start and length in the scanner), 0 at the end.
int ScanNextToken(tag_TOKEN_SCANNER_STRUCT& scanner, const char16_t* text, int length, TokenRecogniser recognise);

// ---- source syntax: kinds 1 tab, 2 name, 3 call (name, blanks, "("), 4 dotted reference,
// 5 number, 6 operator, 7 string (to the last quote of the line), 8 bracketed name, 9 comment.
enum {
  kSyntaxTab = 1,
  kSyntaxName = 2,
  kSyntaxCall = 3,
  kSyntaxDotted = 4,
  kSyntaxNumber = 5,
  kSyntaxOperator = 6,
  kSyntaxString = 7,
  kSyntaxBracketed = 8,
  kSyntaxComment = 9,
};

// The character classes of the syntax rules: 1 name character, 2 digit, 3 blank, 4 tab,
// 5 an operator character or "!" or a double quote, 6 CR or LF, 0 the rest.
int GetSyntaxCharClass(char16_t ch);
tag_TOKEN_MATCH MatchSyntaxToken(const char16_t* text, int length, int pos);

// ---- keywords: kinds 2 flow words (IF THEN ...), 3 colours (COLORRED, COLOR + six hex
// digits), 4 AND NOT OR, 5 line styles, 6 LINETHICK and PRECISION with digits, 7 INPUT
// REFLINE VARIABLE; 1 is a tab. Both letter cases.

// The class of a character in the keyword rules: the letter's upper case, a digit, a tab, or 0.
int GetKeywordCharClass(char16_t ch);
tag_TOKEN_MATCH ScanKeywordToken(const char16_t* text, int length, int pos);
// The first token from the scanner's place that is no tab; 0 when the text ends first.
int NextKeywordToken(tag_TOKEN_SCANNER_STRUCT& scanner, const char16_t* text, int length);
// True when text[start, start + count), trimmed of spaces, is exactly one keyword.
bool IsFormulaKeyword(const CXStringT& text, int start, int count);

// ---- parameter markers: kind 1 tab, 2 "param<name>" (any case of "param"; the name a
// letter, "_" or CJK ideograph, then those or digits).
int GetParamCharClass(char16_t ch);
tag_TOKEN_MATCH ScanParamToken(const char16_t* text, int length, int pos);

// ---- a parameter text as the parameter form reads it: lines end at each CR LF (a last
// line only when not empty); in a line, "param<" in any case and a name up to the next ">"
// is a marker (spaces kept), and text before, between and after markers is a label;
// "param<" without a ">" after it is label text to the end of the line.
struct tag_PARAM_TEXT_ITEM {
  CXStringT text;  // the label, or the marker's name
  bool marker = false;

  bool operator==(const tag_PARAM_TEXT_ITEM&) const = default;
};
std::vector<std::vector<tag_PARAM_TEXT_ITEM>> SplitParameterText(const CXStringT& text);
