// The syntax-coloured source editor: a line tokenises into the source kinds by longest
// match, keywords are recognised whole, each token is drawn in its colour (keywords and
// calls in capitals while the text keeps its case), and a resting mouse on a built-in
// function's name shows its help.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/formula_ui/FormulaTokens.h"
#include "app/formula_ui/StockSyntaxEditCtrl.h"
#include "formula/compiler/Reckoner.h"
#include "formula/compiler/SystemApiInfo.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace syntax_edit_test {

using Tokens = std::vector<std::pair<std::u16string, int>>;

// The scanner's steps over a line: each token or plain run (-1) with its text.
Tokens Scan(std::u16string_view line, TokenRecogniser recognise) {
  // The scanner struct keeps the position between calls, so one instance has to serve the whole
  // line.
  Tokens tokens;
  tag_TOKEN_SCANNER_STRUCT scanner;
  const int length = static_cast<int>(line.size());
  // Kind 0 ends the line and -1 marks a run that no rule matched, whose bounds sit in the nPlain
  // fields. For "if c" the steps are "if" as 2, the blank as -1 and "c" as 2.
  for (int kind; (kind = ScanNextToken(scanner, line.data(), length, recognise)) != 0;) {
    if (kind == -1) {
      tokens.emplace_back(line.substr(scanner.nPlainStart, scanner.nPlainLength), -1);
    } else {
      tokens.emplace_back(line.substr(scanner.nTokenStart, scanner.nTokenLength), kind);
    }
  }
  return tokens;
}

// The table fixes the kinds: 1 tab, 2 name, 3 call including its bracket, 4 dotted name, 5 number,
// 6 operator, 7 string, 8 parameter marker, 9 comment. Keywords come out as plain names here.
TEST(FormulaTokens, ALineTokenisesIntoTheSourceKindsByLongestMatch) {
  struct Case {
    const char16_t* line;
    Tokens tokens;
  };
  // Longest match decides the hard cases. "a.b.c(" is one call, but without the bracket only "a.b"
  // joins and ".c" falls apart. "1." gives up its dot because no digit follows. A string runs to
  // the last quote, so "a"+"b" is a single token, while an unclosed quote is plain text.
  const Case cases[] = {
      {u"1.5.3", {{u"1.5.3", 5}}},
      {u"1.+x", {{u"1", 5}, {u".", 6}, {u"+", 6}, {u"x", 2}}},
      {u"COLOR00FF00", {{u"COLOR00FF00", 2}}},
      {u"X:\"abc", {{u"X", 2}, {u":", 6}, {u"\"", -1}, {u"abc", 2}}},
      {u"if c>=o then", {{u"if", 2}, {u" ", -1}, {u"c", 2}, {u">=", 6}, {u"o", 2}, {u" ", -1}, {u"then", 2}}},
      {u"ma (close,5)", {{u"ma (", 3}, {u"close", 2}, {u",", 6}, {u"5", 5}, {u")", 6}}},
      {u"a.b.c+a.b.c(", {{u"a.b", 4}, {u".", 6}, {u"c", 2}, {u"+", 6}, {u"a.b.c(", 3}}},
      {u"\"a\"+\"b\"", {{u"\"a\"+\"b\"", 7}}},
      {u"<p1>< p>", {{u"<p1>", 8}, {u"<", 6}, {u" ", -1}, {u"p", 2}, {u">", 6}}},
      {u"<> ==!=! #", {{u"<", 6}, {u">", 6}, {u" ", -1}, {u"=", 6}, {u"=", 6}, {u"!=", 6}, {u"! #", -1}}},
      {u"x:=1;//均线 \"", {{u"x", 2}, {u":=", 6}, {u"1", 5}, {u";", 6}, {u"//均线 \"", 9}}},
      {u"12ab/\tMA5", {{u"12", 5}, {u"ab", 2}, {u"/", 6}, {u"\t", 1}, {u"MA5", 2}}},
      {u"收盘价@", {{u"收盘价", 2}, {u"@", -1}}},
  };
  for (const Case& c : cases) {
    // Adds the source line to a failure message, since all cases share one expectation.
    SCOPED_TRACE(Utf16ToUtf8(c.line));
    EXPECT_EQ(Scan(c.line, &MatchSyntaxToken), c.tokens);
  }
}

TEST(FormulaTokens, AKeywordIsOneWholeKeywordTokenInEitherCase) {
  // COLOR needs exactly six hex digits or a known colour name, and LINETHICK works with or without
  // digits. Blanks around a word are ignored but a tab is not, and an empty text is no keyword.
  const std::pair<const char16_t*, bool> cases[] = {
      {u"COLOR00FF00", true}, {u"color00ff00", true}, {u"COLOR00FF0", false}, {u"COLOR00FF001", false},
      {u"colorRed", true},    {u"COLORPINK", false},  {u" if ", true},        {u"IFX", false},
      {u"STICK3D", true},     {u"STICK3", false},     {u"LineThick", true},   {u"LINETHICK12", true},
      {u"PRECISION2X", false}, {u"and", true},        {u"Input", true},       {u"MA", false},
      {u"\tIF", false},       {u"", false},
  };
  for (const auto& [word, keyword] : cases) {
    const CXStringT text(word);
    EXPECT_EQ(CStockSyntaxEditCtrl::IsKeyword(text, 0, static_cast<int>(text.size())), keyword) << Utf16ToUtf8(word);
  }
  // The kinds of the keyword rules, and a marker of the parameter rules.
  EXPECT_EQ(Scan(u"if\tCOLORSTICK or", &ScanKeywordToken),
            (Tokens{{u"if", 2}, {u"\t", 1}, {u"COLORSTICK", 5}, {u" ", -1}, {u"or", 4}}));
  // Kind numbers belong to each recogniser: 2 is a name for MatchSyntaxToken but the parameter
  // marker here. A blank or a leading digit inside the brackets spoils the marker, so the rest
  // stays one plain run.
  EXPECT_EQ(Scan(u"周期:Param<N1> param< x> PARAM<1a>", &ScanParamToken),
            (Tokens{{u"周期:", -1}, {u"Param<N1>", 2}, {u" param< x> PARAM<1a>", -1}}));
}

// Hosts a live editor in a popup window, so drawing and mouse messages go through the real
// control.
class SyntaxEditTest : public testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    // A failed assertion in SetUp makes the framework skip the test body, so no test runs against
    // a missing window.
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(100, 100, 620, 400), nullptr, 0));
    ASSERT_TRUE(m_edit.Create(CRect(0, 0, 520, 300), &m_host, 99));
  }
  void TearDown() override {
    // Destroying the host destroys the editor's window too, as it is a child; pumping then clears
    // what is still queued.
    m_host.DestroyWindow();
    vt::test::PumpPending();
  }
  // The texts drawn for line 0, with their colours.
  std::vector<std::pair<std::u16string, COLORREF>> Drawn() {
    CRecordingDC dc(520, 300);
    // The recording DC needs the editor's own font, so that measured positions agree with
    // ColumnToX.
    dc.SelectObject(&m_edit.fontText);
    m_edit.OnDrawLine(&dc, 0);
    std::vector<std::pair<std::u16string, COLORREF>> drawn;
    // Keeps only the text output calls, in drawing order. Blanks that draw nothing therefore leave
    // no entry in the result.
    for (const CDrawRecord& record : dc.Find("TextOut")) drawn.emplace_back(record.text, record.textColor);
    return drawn;
  }

  // Declared first, so the fixed metrics are in force before either window object is constructed
  // and until both are destroyed.
  vt::test::FixedFontMetricsScope m_metrics;
  CWnd m_host;
  CStockSyntaxEditCtrl m_edit;
};

TEST_F(SyntaxEditTest, TokensAreDrawnInTheirColoursAndKeywordsInCapitals) {
  EXPECT_EQ(m_edit.fontText.m_LogFont.lfWeight, FW_BOLD);
  const CXStringT line(u"x:if close>open then ma (close,5)+a.b;\"s\"+\"t\"//注释");
  m_edit.SetText(line);
  using C = CStockSyntaxEditCtrl;
  // Pieces of one colour that follow each other (blanks between them included, which draw
  // nothing) are drawn in one go.
  const std::vector<std::pair<std::u16string, COLORREF>> expected = {
      {u"x", C::kNameColor},        {u":IF", C::kKeywordColor},   {u"close", C::kNameColor},
      {u">", C::kOperatorColor},    {u"open", C::kNameColor},     {u"THEN", C::kKeywordColor},
      {u"MA", C::kCallColor},       {u"(", C::kOperatorColor},    {u"close", C::kNameColor},
      {u",", C::kOperatorColor},    {u"5", C::kNumberColor},      {u")+", C::kOperatorColor},
      {u"A.B", C::kCallColor},      {u";", C::kOperatorColor},    {u"\"s\"", C::kStringColor},
      {u"+", C::kOperatorColor},    {u"\"t\"", C::kStringColor}, {u"//注释", C::kCommentColor},
  };
  // Drawn pieces differ from scanned tokens. ":" joins "IF" because they share a colour, the call
  // token "ma (" splits into "MA" and "(", and the single string token is drawn as two strings
  // with an operator between them.
  EXPECT_EQ(Drawn(), expected);
  CXStringT stored;
  m_edit.GetText(stored);
  EXPECT_EQ(stored, line) << "the colouring changes no text";

  // Each piece starts where the editor measures its column in the typed text.
  m_edit.SetCaretPosition(0, 0);
  m_edit.EnsureCaretVisible(true);
  CRecordingDC dc(520, 300);
  dc.SelectObject(&m_edit.fontText);
  m_edit.OnDrawLine(&dc, 0);
  const std::vector<CDrawRecord> pieces = dc.Find("TextOut");
  // Fatal on a mismatch, because the fixed indexes below would otherwise read past the end.
  ASSERT_EQ(pieces.size(), expected.size());
  // Columns count the typed characters: "x:if " fills 0 to 4, so "close" starts at 5.
  EXPECT_EQ(pieces[2].points.front().x, m_edit.ColumnToX(0, 5)) << "close";
  EXPECT_EQ(pieces[8].points.front().x, m_edit.ColumnToX(0, 25)) << "close inside the call";
  // "open" ends at column 14 and the blank takes 15. It draws nothing but still pushes THEN to 16.
  EXPECT_EQ(pieces[5].points.front().x, m_edit.ColumnToX(0, 16)) << "THEN after a blank";

  // IF followed by a call keeps the keyword colour.
  m_edit.SetText(u"if(a)\tor (b)");
  // The bracket takes the keyword colour together with the word, even across a blank as in "OR (",
  // whereas an ordinary call such as "MA" has its bracket drawn separately.
  const auto tabbed = Drawn();
  EXPECT_EQ(tabbed, (std::vector<std::pair<std::u16string, COLORREF>>{{u"IF(", C::kKeywordColor},
                                                                       {u"a", C::kNameColor},
                                                                       {u")", C::kOperatorColor},
                                                                       {u"OR (", C::kKeywordColor},
                                                                       {u"b", C::kNameColor},
                                                                       {u")", C::kOperatorColor}}));
}

TEST_F(SyntaxEditTest, ABuiltInFunctionsNameShowsItsHelpAndOtherWordsHideIt) {
  m_edit.SetText(u"x:ma(close,5)+abc;");
  CXStringT help;
  CXStringT name(u"ma");
  // The expected help comes from the same function table the editor serves, so the test holds no
  // copy of the text. The lookup accepts the lower-case name.
  ASSERT_TRUE(CReckoner::GetSystemApiInfo().GetApiExplainText(name, help));
  const int y = m_edit.rcText.top + m_edit.nLineHeight / 2;
  // Two pixels past the column's left edge puts the mouse inside the character instead of on the
  // border with the previous one.
  auto move = [&](int column) {
    const int x = m_edit.ColumnToX(0, column) + 2;
    m_edit.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  };
  CXStringT word;
  EXPECT_TRUE(m_edit.GetWordAtPoint(CPoint(m_edit.ColumnToX(0, 2) + 2, y), word));
  EXPECT_EQ(word, u"ma");
  // Five pixels left of the text area there is no word to return.
  EXPECT_FALSE(m_edit.GetWordAtPoint(CPoint(m_edit.rcText.left - 5, y), word));

  move(2);
  EXPECT_EQ(m_edit.m_tip.m_strTitle, u"MA()函数");
  EXPECT_EQ(m_edit.m_tip.m_strText, help);
  // The tip need not be visible as soon as the mouse moves, so the test pumps messages until it
  // is.
  EXPECT_TRUE(vt::test::PumpUntil([&] { return m_edit.m_tip.IsWindowVisible() != FALSE; }));
  move(14);  // abc: no function of that name
  // Checked without pumping: moving onto another word has to hide the tip within the message
  // itself.
  EXPECT_FALSE(m_edit.m_tip.IsWindowVisible());
  move(3);
  // Column 3 is the second letter of "ma"; the whole word is found again and remembered in
  // capitals.
  EXPECT_EQ(m_edit.m_strLastWord, u"MA");
}

// With the real fonts, to look at.
TEST(SyntaxEditRender, AFormulaRendersInItsColours) {
  // Builds its own windows instead of using the fixture, whose fixed metrics would replace the
  // real fonts.
  vt::test::QtApp();
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(100, 100, 620, 400), nullptr, 0));
  CStockSyntaxEditCtrl edit;
  ASSERT_TRUE(edit.Create(CRect(0, 0, 520, 300), &host, 99));
  edit.SetText(
      u"INPUT: N(20,120,5), P(2,10,1);\r\n"
      u"// 布林线\r\n"
      u"MID: MA(CLOSE(),N);\r\n"
      u"UPPER: mid+p*std(close(),n), colorred;\r\n"
      u"LOWER: MID-P*STD(CLOSE(),N), COLOR00FF00, linethick2;\r\n"
      u"if close>upper then x:=\"上穿\" else x:=\"\";");
  edit.SetFocus();
  vt::test::PumpPending();
  // Checks only that an image was produced; the colours are left to the eye.
  EXPECT_FALSE(vt::test::RenderToPng(host, "syntax_edit").empty());
  host.DestroyWindow();
}

}  // namespace syntax_edit_test
