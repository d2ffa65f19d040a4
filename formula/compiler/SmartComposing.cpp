// CReckoner::StartSmartComposing: the formula editor's smart-format command. It reads the
// text with the lexer only (no parsing, no checks) and writes the tokens out again with
// its own spacing, line breaks (CR LF) and tab indentation.
#include <vector>

#include "formula/compiler/CompileState.h"
#include "formula/compiler/CompilerException.h"
#include "formula/compiler/FormulaTokens.h"
#include "formula/compiler/Reckoner.h"

namespace {

// One token with the text it will be written as. The tokens are collected before any output,
// because the layout of each one depends on the token before and the token after it.
struct TokenItem {
  int Token;
  CXStringT Text;
};

// The level drops below zero when a text closes more blocks than it opens; such a level gives no
// tabs, where the bare conversion to size_t would ask for an enormous string.
CXStringT Tabs(int level) { return level > 0 ? CXStringT(static_cast<size_t>(level), u'\t') : CXStringT(); }

// The one-letter names of the bar prices.
const char16_t* PriceName(char16_t letter) {
  switch (letter) {
    case u'C': case u'c': return u"CLOSE()";
    case u'H': case u'h': return u"HIGH()";
    case u'L': case u'l': return u"LOW()";
    case u'O': case u'o': return u"OPEN()";
    case u'V': case u'v': return u"VOL()";
    default: return nullptr;
  }
}

}  // namespace

// Works in two passes: the lexer fills `items`, then each item is laid out and appended to `text`.
// A lexer error is thrown during the first pass, so `text` is then left empty.
bool CReckoner::StartSmartComposing(const char16_t* source, CXStringT& text, CXStringT& error) {
  try {
    CCompileState& state = CCompileState::Get();
    state.Reset();
    state.FormulaName.Trim();
    UpperCaseAscii(state.FormulaName);
    text.clear();

    const char16_t* input = source != nullptr ? source : u"";
    std::vector<TokenItem> items;
    for (int token = state.Lexer.NextToken(input); token != TOKEN_END; token = state.Lexer.NextToken(input)) {
      TokenItem item{token, CXStringT()};
      if (token == TOKEN_STRING) {
        item.Text = u"'";
        item.Text += state.Lexer.TokenText();
        item.Text += u"'";
      } else if (token == TOKEN_NUMBER || token == TOKEN_IDENTIFIER) {
        item.Text = state.Lexer.TokenText();
      } else {
        // Keywords, operators and punctuation are copied from their span in the source, so their
        // letters keep the case they were typed in until the final upper-casing.
        item.Text.assign(input + state.Lexer.TokenStart(), state.Lexer.TokenLength());
      }
      items.push_back(std::move(item));
    }

    const CSystemApiInfo& registry = GetSystemApiInfo();
    const CXStringT lineBreak(u"\r\n");
    int level = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const bool last = i + 1 == items.size();
      const int previous = i > 0 ? items[i - 1].Token : -1;
      const int next = last ? -1 : items[i + 1].Token;
      CXStringT piece = items[i].Text;
      switch (items[i].Token) {
        case TOKEN_BEGIN:
          piece = lineBreak + Tabs(level) + piece + lineBreak;
          ++level;
          piece += Tabs(level);
          break;
        case TOKEN_ENDBLOCK:
          // The break in front is left out at the start of the text and after another block end,
          // which has already written one. The level drops after the tabs are made, hence `level -
          // 1`: a block opened at level 0 puts its contents at level 1 and its end back at level
          // 0.
          piece = (i == 0 || previous == TOKEN_ENDBLOCK ? CXStringT() : lineBreak) + Tabs(level - 1) + piece + lineBreak;
          --level;
          break;
        case TOKEN_SEMICOLON:
          // No break before a block end, since that token starts with its own and a blank line
          // would result.
          if (!last && next != TOKEN_ENDBLOCK) piece += lineBreak + Tabs(level);
          break;
        case TOKEN_NOT:
          piece += u" ";
          break;
        case TOKEN_AND:
        case TOKEN_OR:
          piece = u" " + piece + u" ";
          break;
        case TOKEN_DO:
          piece = u" " + piece;
          // A body without a block goes on its own line one tab deeper. `level` itself stays as it
          // is, so the statement after the body's semicolon returns to the old indentation.
          if (!last && next != TOKEN_BEGIN) piece += lineBreak + Tabs(level) + u"\t";
          break;
        case TOKEN_IDENTIFIER:
          if (piece.size() == 1) {
            if (const char16_t* price = PriceName(piece[0])) piece = price;
          } else {
            UpperCaseAscii(piece);
            // A name already followed by an opening parenthesis is left alone, or it would end up
            // with two pairs.
            if (!last && next != TOKEN_LPAREN && registry.ExistNoneParameterApi(piece)) piece += u"()";
          }
          break;
        default:
          break;
      }
      if (i > 0 && (previous == TOKEN_IF || previous == TOKEN_WHILE || previous == TOKEN_THEN ||
                    previous == TOKEN_ELSE || previous == TOKEN_FOR)) {
        piece = u" " + piece;
      }
      // The space before THEN is written by the token in front of it, and the one after THEN by
      // the token that follows, through the `previous` test above.
      if (next == TOKEN_THEN) piece += u" ";
      text += piece;
    }
    // Runs over the finished text, so ASCII letters inside quoted strings are raised as well.
    UpperCaseAscii(text);
    return true;
  } catch (const CCompilerException& e) {
    error = e.GetText();
  } catch (...) {
    error = u"错误：侦测到未知错误！";
  }
  return false;
}
