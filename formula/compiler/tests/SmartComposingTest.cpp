#include <gtest/gtest.h>

#include <string>

#include "formula/compiler/CompileState.h"
#include "formula/compiler/Reckoner.h"
#include "formula/compiler/tests/CompilerTestSupport.h"

namespace {

using compiler_test::Utf8;

struct ComposeCase {
  std::u16string source;
  std::string text;
};

class SmartComposing : public testing::TestWithParam<ComposeCase> {};

TEST_P(SmartComposing, ReformatsTheSource) {
  CXStringT text;
  CXStringT error;
  ASSERT_TRUE(CReckoner::StartSmartComposing(GetParam().source.c_str(), text, error)) << ToUtf8(error);
  EXPECT_EQ(ToUtf8(text), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SmartComposing,
    testing::Values(
        ComposeCase{u"ma5:=MA(c,5); // the average\r\n  IF ma5>o THEN BEGIN x:=1; y:=2; END ELSE x:=3;",
                    "MA5:=MA(CLOSE(),5);\r\nIF MA5>OPEN() THEN \r\nBEGIN\r\n\tX:=1;\r\n\tY:=2;\r\nEND\r\nELSE X:=3;"},
        ComposeCase{u"FOR i:=0; i<3; i:=i+1 DO x:=x+i;", "FOR I:=0;\r\nI<3;\r\nI:=I+1 DO\r\n\tX:=X+I;"},
        ComposeCase{u"WHILE a AND NOT b DO BEGIN x:=1; END", "WHILE A AND NOT B DO\r\nBEGIN\r\n\tX:=1;\r\nEND\r\n"},
        ComposeCase{u"x:DRAWTEXT(1,l,'Buy');", "X:DRAWTEXT(1,LOW(),'BUY');"},
        // A parameterless built-in gets "()" unless "(" follows; the letters c h l o v always
        // become the price functions.
        ComposeCase{u"x:close+vol+capital()+h+V;", "X:CLOSE()+VOL()+CAPITAL()+HIGH()+VOL();"},
        ComposeCase{u"x:stkname", "X:STKNAME"},
        ComposeCase{u"x:ma+Mine", "X:MA+MINE"},
        ComposeCase{u"<L1> a:1, colorred; x:=a OR b;", "<L1>A:1,COLORRED;\r\nX:=A OR B;"},
        // An END without BEGIN takes the level below 0; no tabs are written for it.
        ComposeCase{u"x:=1; END y:=2; END", "X:=1;\r\nEND\r\nY:=2;\r\nEND\r\n"},
        ComposeCase{u"", ""}));

TEST(SmartComposingErrors, FailWithTheLexersMessageOnly) {
  CXStringT text;
  CXStringT error;
  EXPECT_FALSE(CReckoner::StartSmartComposing(u"x:=1; y:=#;", text, error));
  EXPECT_EQ(Utf8(error), "无法识别的符号#");

  // Grammar and type errors are not looked for; blanks are not tokens, so none survive.
  error.clear();
  EXPECT_TRUE(CReckoner::StartSmartComposing(u"x:='a'+1 y", text, error));
  EXPECT_EQ(Utf8(text), "X:='A'+1Y");
  EXPECT_TRUE(error.empty());
}

TEST(SmartComposingErrors, ResetsTheCompileStateAndTheTradeState) {
  GetTradeState() = tag_TRADE_STATE{1, 7};
  CXStringT text;
  CXStringT error;
  ASSERT_TRUE(CReckoner::StartSmartComposing(u"x:1;", text, error));
  EXPECT_EQ(GetTradeState().State, 0);
  EXPECT_EQ(GetTradeState().LastTradeBar, -1);
  // A compile right after composes nothing of it into the compiled form.
  const auto result = compiler_test::Compile(u"y:2;");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.machine.Variables.count(u"X"), 0u);
}

}  // namespace
