// Formula source and parameter texts come from users and from imported formula files: no
// text may make the editors' token scanners read outside the line, stall, or give tokens
// that do not tile it, nor the parameter text's reader lose or invent text. The input is
// read as UTF-16LE units.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/formula_ui/FormulaTokens.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every step of a scan moves on, stays in the line, and the steps cover it exactly.
void CheckScan(const CXStringT& text, TokenRecogniser recognise) {
  const int length = static_cast<int>(text.size());
  tag_TOKEN_SCANNER_STRUCT scanner;
  int covered = 0;
  for (int steps = 0;; ++steps) {
    Check(steps <= 2 * length + 1);
    const int kind = ScanNextToken(scanner, text.data(), length, recognise);
    if (kind == 0) break;
    if (kind == -1) {
      Check(scanner.nPlainStart == covered && scanner.nPlainLength > 0);
      covered += scanner.nPlainLength;
    } else {
      Check(scanner.nTokenStart == covered && scanner.nTokenLength > 0);
      covered += scanner.nTokenLength;
    }
    Check(covered <= length);
  }
  Check(covered == length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CXStringT text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  CheckScan(text, &MatchSyntaxToken);
  CheckScan(text, &ScanKeywordToken);
  CheckScan(text, &ScanParamToken);
  const int length = static_cast<int>(text.size());
  IsFormulaKeyword(text, 0, length);
  if (length > 2) IsFormulaKeyword(text, length / 3, length / 2);

  // The lines' items are the text again, but for the line breaks and the markers' "param<"
  // and ">".
  size_t kept = 0;
  size_t markers = 0;
  for (const std::vector<tag_PARAM_TEXT_ITEM>& line : SplitParameterText(text)) {
    for (const tag_PARAM_TEXT_ITEM& item : line) {
      kept += item.text.size();
      if (item.marker) {
        ++markers;
      } else {
        Check(!item.text.empty());
      }
    }
  }
  size_t breaks = 0;
  for (size_t at = text.find(u"\r\n"); at != CXStringT::npos; at = text.find(u"\r\n", at + 2)) ++breaks;
  Check(kept + 7 * markers + 2 * breaks == text.size());
  return 0;
}
