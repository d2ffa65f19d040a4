/*
 * Pins down the table of built-in formula functions that CReckoner hands out: its order and
 * categories, lookup by name, flags, parameter types, defaults and help texts. The tests read the
 * table and do not change it. One of them also depends on the compiler's current line, which it
 * sets up by running a failing compile first. Adding or moving a function means updating the
 * counts and positions here.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <set>
#include <string>
#include <vector>

#include "formula/compiler/CompilerException.h"
#include "formula/compiler/Reckoner.h"
#include "formula/compiler/tests/CompilerTestSupport.h"

namespace {

using compiler_test::Utf8;

const CSystemApiInfo& Registry() { return CReckoner::GetSystemApiInfo(); }

// The lists hold pointers to the records, which are read without a null check.
std::vector<std::string> Names(const API_RECORD_LIST& records) {
  std::vector<std::string> names;
  for (const APITYPE* record : records) names.push_back(ToUtf8(record->GetFunctionName()));
  return names;
}

TEST(Registry, ListsTheFunctionsInRegistrationOrder) {
  API_RECORD_LIST all;
  Registry().GetAllFunction(all);
  const std::vector<std::string> names = Names(all);
  // Asserted rather than expected, because the positions below would read past the end of a
  // shorter list. A function inserted at place 40 would move LCLOSE from 43 to 44 and shift all
  // that follow.
  ASSERT_EQ(names.size(), 165u);
  EXPECT_EQ(names.front(), "ABS");
  EXPECT_EQ(names.back(), "SETEXPLAINFONTUNDERLINE");
  // The first row of each library builder, at its place in the order.
  EXPECT_EQ(names[20], "NUMTOSTR");
  EXPECT_EQ(names[32], "RGB");
  EXPECT_EQ(names[43], "LCLOSE");
  EXPECT_EQ(names[81], "LLV");
  EXPECT_EQ(names[108], "BACKSET");
  EXPECT_EQ(names[110], "AVEDEV");
  EXPECT_EQ(names[119], "ZIG");
  EXPECT_EQ(names[126], "DATE");
  EXPECT_EQ(names[136], "BARPOS");
  EXPECT_EQ(names[152], "CAPITAL");
  EXPECT_EQ(names[156], "BUY");
  EXPECT_EQ(names[159], "EXPLAINTEXT");
  // A set drops repeats, so an equal size proves that no name is registered twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 165u);

  // The listings append: a second call doubles the vector.
  Registry().GetAllFunction(all);
  EXPECT_EQ(all.size(), 330u);
}

TEST(Registry, ListsTwelveCategoriesAndTheirMembers) {
  API_TEXT_LIST types;
  Registry().GetAllFunctionType(types);
  std::vector<std::string> texts;
  for (const CXStringT& type : types) texts.push_back(ToUtf8(type));
  EXPECT_EQ(texts, (std::vector<std::string>{"交易函数", "其它函数", "字符串函数", "引用函数", "指标函数", "数学函数",
                                             "时间函数", "绘图函数", "统计函数", "行情函数", "解盘函数", "财务函数"}));

  // A fresh list for each category, so that the sizes count one category alone.
  API_RECORD_LIST reference;
  Registry().GetFunctionUnderType(u"引用函数", reference);
  const std::vector<std::string> names = Names(reference);
  // 29 is also the distance from LLV at place 81 to AVEDEV at place 110 in the registration order.
  // The assertion must come before the last four names are taken from the end.
  ASSERT_EQ(names.size(), 29u);
  EXPECT_EQ(names.front(), "LLV");
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"EXPMA", "EXPMEMA", "BACKSET", "FILTER"}));

  API_RECORD_LIST time;
  Registry().GetFunctionUnderType(u"时间函数", time);
  // A category is not the same as a builder: from DATE at place 126 to BARPOS at 136 there are
  // only 10 rows, yet this category has 14, so some come from other builders.
  EXPECT_EQ(time.size(), 14u);
  EXPECT_EQ(Names(time).back(), "CURRBARSCOUNT");

  // The category text reads "all functions", but it is no wildcard: a category that no record
  // carries leaves the list empty.
  API_RECORD_LIST none;
  Registry().GetFunctionUnderType(u"全部函数", none);
  EXPECT_TRUE(none.empty());
}

TEST(Registry, LooksNamesUpWhateverTheirCase) {
  for (const char16_t* name : {u"ma", u"Ma", u"MA"}) {
    const APITYPE* record = Registry().FindApi(name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetOpFunction(), API_MA);
  }
  // FindApi reports an unknown name with a null pointer, where GetApi throws.
  EXPECT_EQ(Registry().FindApi(u"foo"), nullptr);

  // The name is passed as a variable because the call changes it to upper case in place.
  CXStringT name = u"ma";
  CXStringT text = u"untouched";
  ASSERT_TRUE(Registry().GetApiExplainText(name, text));
  EXPECT_EQ(name, u"MA");
  EXPECT_EQ(Utf8(text),
            "求简单移动平均。\r\n用法:\r\nMA(X,N),求X的N日移动平均值。\r\n算法：(X1+X2+X3+...+Xn)/N\r\n"
            "例如：MA(CLOSE,10)表示求10日均价,特例：MA(x,0)表示x所有数据的平均\r\n");

  // On a failed lookup the name is still changed to upper case, but the text keeps its old
  // content, so callers must go by the returned bool.
  CXStringT unknown = u"foo";
  text = u"untouched";
  EXPECT_FALSE(Registry().GetApiExplainText(unknown, text));
  EXPECT_EQ(unknown, u"FOO");
  EXPECT_EQ(text, u"untouched");
}

TEST(Registry, GetApiRaisesTheCompileErrorForAnUnknownName) {
  // The error names the line the compiler is on: a compile stopped on line 3.
  ASSERT_FALSE(compiler_test::Compile(u"x:=1;\r\n\r\nx:='a';").ok);
  try {
    Registry().GetApi(u"foo");
    FAIL() << "no error";
  } catch (const CCompilerException& e) {
    EXPECT_EQ(Utf8(e.GetText()), "错误(Line 3): 函数<foo>不存在，请检查！");
  }
  EXPECT_EQ(Registry().GetApi(u"close").GetFunctionName(), u"CLOSE");
}

// False has two meanings: the function takes parameters, or there is no such function. An optional
// last parameter (NUMTOSTR) or an open-ended list (MAX) still counts as taking parameters.
TEST(Registry, AnswersWhichFunctionsTakeNoParameters) {
  EXPECT_TRUE(Registry().ExistNoneParameterApi(u"CLOSE"));
  EXPECT_TRUE(Registry().ExistNoneParameterApi(u"stkname"));
  EXPECT_FALSE(Registry().ExistNoneParameterApi(u"MA"));
  EXPECT_FALSE(Registry().ExistNoneParameterApi(u"NUMTOSTR"));
  EXPECT_FALSE(Registry().ExistNoneParameterApi(u"MAX"));
  EXPECT_FALSE(Registry().ExistNoneParameterApi(u"NOSUCH"));
}

TEST(Registry, KeepsTheFlagsAndDefaultsOfTheTable) {
  struct Case {
    const char16_t* name;
    AsmOpType opcode;
    DATATYPE result;
    const char* parameters;
    bool reference, future, drawLine, graphic, trade, explain, unlimited;
    double lastDefault;  // DBL_MAX: no optional last parameter
  };
  // Each row gives the whole expected record. NUMTOSTR, for instance, returns a string, takes two
  // numbers ("NN") and has 2 as the default of its last one. A name may differ from its opcode:
  // EXPMA runs as API_EMA.
  const Case cases[] = {
      {u"EXPMA", API_EMA, DATATYPE_NUMBER, "NN", true, false, false, false, false, false, false, DBL_MAX},
      {u"DATACOUNT", API_TOTALBARSCOUNT, DATATYPE_NUMBER, "", false, false, false, false, false, false, false, DBL_MAX},
      {u"NULL", API_DRAWNULL, DATATYPE_NUMBER, "", false, false, false, false, false, false, false, DBL_MAX},
      {u"MAX", API_MAX, DATATYPE_NUMBER, "NN", false, false, false, false, false, false, true, DBL_MAX},
      {u"NUMTOSTR", API_NUMTOSTR, DATATYPE_STRING, "NN", false, false, false, false, false, false, false, 2},
      {u"DRAWICON", API_DRAWICON, DATATYPE_NONE, "NNNN", false, false, false, true, false, false, false, -7},
      {u"DRAWLINE", API_DRAWLINE, DATATYPE_NONE, "NNNNN", false, true, true, true, false, false, false, 0},
      {u"DRAWLINEVAL", API_DRAWLINEVAL, DATATYPE_NUMBER, "NNNN", false, false, true, true, false, false, false, DBL_MAX},
      {u"RGB", API_RGB, DATATYPE_NUMBER, "NNN", false, false, false, true, false, false, false, DBL_MAX},
      {u"BACKSET", API_BACKSET, DATATYPE_NUMBER, "NN", false, true, false, false, false, false, false, DBL_MAX},
      {u"FILTER", API_FILTER, DATATYPE_NUMBER, "NN", true, false, false, false, false, false, false, DBL_MAX},
      {u"ZIG", API_ZIG, DATATYPE_NUMBER, "NNN", true, false, false, false, false, false, false, 0},
      {u"HXTJDATA", API_HXTJDATA, DATATYPE_NUMBER, "S", false, false, false, false, false, false, false, DBL_MAX},
      {u"STRFIND", API_STRFIND, DATATYPE_NUMBER, "SSN", false, false, false, false, false, false, false, DBL_MAX},
      {u"TRADEPROFIT", API_TRADEPROFIT, DATATYPE_NUMBER, "", false, false, false, false, true, false, false, DBL_MAX},
      {u"EXPLAINTEXT", API_EXPLAINTEXT, DATATYPE_NONE, "S", false, false, false, false, false, true, false, DBL_MAX},
      {u"SETEXPLAINFONT", API_SETEXPLAINFONT, DATATYPE_NONE, "S", false, false, false, false, false, false, false, DBL_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    const APITYPE& api = Registry().GetApi(c.name);
    EXPECT_EQ(api.GetOpFunction(), c.opcode);
    EXPECT_EQ(api.GetRetType(), c.result);
    std::string letters;
    // Any type other than a number is written as S, so the letters tell numbers from the rest, not
    // strings from other types.
    for (DATATYPE type : api.GetParameterVector()) letters += type == DATATYPE_NUMBER ? 'N' : 'S';
    EXPECT_EQ(letters, c.parameters);
    EXPECT_EQ(api.IsReference(), c.reference);
    EXPECT_EQ(api.IsFuture(), c.future);
    EXPECT_EQ(api.IsDrawLine(), c.drawLine);
    EXPECT_EQ(api.IsGraphApi(), c.graphic);
    EXPECT_EQ(api.IsTradeApi(), c.trade);
    EXPECT_EQ(api.IsExplainApi(), c.explain);
    EXPECT_EQ(api.IsUnLimitParameter(), c.unlimited);
    // DBL_MAX only marks a row without an optional parameter. A default of 0, as for ZIG and
    // DRAWLINE, is a real default and must set the flag.
    EXPECT_EQ(api.IsIgnoreLastParameter(), c.lastDefault != DBL_MAX);
    if (c.lastDefault != DBL_MAX) {
      EXPECT_EQ(api.GetApiLastDefaultVal(), c.lastDefault);
    }
  }

  // Only EXPLAINTEXT has the explain flag, only BACKSET is registered as a future function;
  // 165 records share 162 opcodes.
  API_RECORD_LIST all;
  Registry().GetAllFunction(all);
  // 165 records less 162 distinct opcodes leaves 3 that repeat the opcode of another record.
  std::set<int> opcodes;
  int explain = 0;
  for (const APITYPE* api : all) {
    opcodes.insert(api->GetOpFunction());
    explain += api->IsExplainApi() ? 1 : 0;
  }
  EXPECT_EQ(opcodes.size(), 162u);
  EXPECT_EQ(explain, 1);

  // A record nobody has filled in has no flag set and holds -DBL_MAX as its default, the negative
  // of the marker used in the rows above.
  const APITYPE fresh;
  EXPECT_EQ(fresh.GetApiLastDefaultVal(), -DBL_MAX);
  EXPECT_FALSE(fresh.IsReference() || fresh.IsFuture() || fresh.IsDrawLine() || fresh.IsGraphApi() ||
               fresh.IsTradeApi() || fresh.IsExplainApi() || fresh.IsUnLimitParameter() || fresh.IsIgnoreLastParameter());
}

TEST(Registry, BuildsTheHelpOfFinanceFromTheFinanceFieldTable) {
  const std::string help = Utf8(Registry().GetApi(u"FINANCE").GetHelpText());
  size_t lines = 0;
  // Each search starts two characters on, past the pair just found, so every line end counts once.
  for (size_t at = help.find("\r\n"); at != std::string::npos; at = help.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 45u);
  const std::string first = "FINANCE(1) 财报季度\r\nFINANCE(2) 总股本\r\n";
  const std::string last = "FINANCE(45) 股东人数\r\n";
  EXPECT_EQ(help.compare(0, first.size(), first), 0) << help;
  // Without this the subtraction below would wrap round for a text shorter than the last line.
  ASSERT_GE(help.size(), last.size());
  EXPECT_EQ(help.compare(help.size() - last.size(), last.size(), last), 0) << help;
}

// The help texts are data written by hand: each has its summary, its usage and its line
// ends where the form wants them.
TEST(Registry, WritesEveryHelpTextInTheCommonForm) {
  // These give their usage within the first line instead of under a heading of its own.
  const std::set<std::string> inlineUsage = {"BETWEEN", "HXTJDATA", "RANGE", "WRITELOG", "SINGALSET", "SINGALGET",
                                             "SINGALPOS"};
  // These texts stop without a line break at the end.
  const std::set<std::string> openEnded = {"INDEXDYNAINFO", "COST", "WINNER"};
  API_RECORD_LIST all;
  Registry().GetAllFunction(all);
  for (const APITYPE* api : all) {
    const std::string name = ToUtf8(api->GetFunctionName());
    // Its text is a list of fields with no summary, checked by the test above.
    if (name == "FINANCE") continue;
    SCOPED_TRACE(name);
    const std::string help = Utf8(api->GetHelpText());
    const std::string firstLine = help.substr(0, help.find("\r\n"));
    EXPECT_FALSE(firstLine.empty());
    if (name == "BARSTATUS") {
      EXPECT_EQ(help.find("用法"), std::string::npos);
    } else if (inlineUsage.count(name) != 0) {
      EXPECT_NE(firstLine.find("用法:"), std::string::npos);
    } else {
      // The Chinese full stop takes three bytes in UTF-8, hence the last three bytes of the line.
      EXPECT_EQ(firstLine.substr(firstLine.size() - 3), "。");
      EXPECT_NE(help.find("\r\n用法:\r\n"), std::string::npos);
    }
    const bool endsWithLineBreak = help.size() >= 2 && help.compare(help.size() - 2, 2, "\r\n") == 0;
    // Comparing the two bools checks both ways: an open-ended text that gained a line break would
    // fail as well.
    EXPECT_EQ(endsWithLineBreak, openEnded.count(name) == 0);
    // Lines end in CR LF; DRAWTEXT's example alone holds a line feed inside its quotes.
    size_t bareFeeds = 0;
    // The test for position 0 comes first so that help[i - 1] is never read before the start.
    // "a\r\nb\nc" counts as one.
    for (size_t i = 0; i < help.size(); ++i) bareFeeds += help[i] == '\n' && (i == 0 || help[i - 1] != '\r') ? 1 : 0;
    EXPECT_EQ(bareFeeds, name == "DRAWTEXT" ? 1u : 0u);
  }
}

}  // namespace
