// The strategy screening engine: the operators and bar windows of a condition, the formula
// kinds, the parameter checks, and whole strategies over a stock list whose day files lie
// in the test's program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "formula/engines/HxtjEngine.h"
#include "formula/engines/PolicyEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "formula/runtime/FormulaRunner.h"
#include "store/formulalib/FormulaReferences.h"
#include "store/frame/MemoryDb.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/policy/PolicyLibraryMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/selection/SearchResultMemoryDb.h"
#include "store/stat/HXTJMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace engine_test;

tag_COMPAREDATA_STRUCT Line(int index) {
  tag_COMPAREDATA_STRUCT operand;
  operand._UseLine = true;
  operand._LineIndex = index;
  return operand;
}

tag_COMPAREDATA_STRUCT Const(float value) {
  tag_COMPAREDATA_STRUCT operand;
  operand._UseLine = false;
  operand._Value = value;
  return operand;
}

tag_SEARCH_FORMULA_STRUCT Condition(int formulaId, int op, tag_COMPAREDATA_STRUCT a, tag_COMPAREDATA_STRUCT b,
                                    tag_COMPAREDATA_STRUCT c = Const(0)) {
  tag_SEARCH_FORMULA_STRUCT condition;
  condition._FormulaId = formulaId;
  // A stored condition carries its formula's name, as the condition dialog stores it.
  const tag_STOCK_FORMULALIBRARY_STRUCT* record = CFormulaLibraryMemoryDb::GetRecordByID(formulaId);
  condition._FormulaName = record != nullptr ? record->_Name : CXStringT(u"条件公式");
  condition._CompareOp = op;
  condition._Left = a;
  condition._Right = b;
  condition._Third = c;
  return condition;
}

std::string PolicyMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CPolicyEngineException& error) {
    return ToUtf8(error.GetText());
  }
  return "(nothing raised)";
}

class PolicyEngineTest : public testing::Test {
 protected:
  void TearDown() override {
    CFormulaLibraryMemoryDb::Clear();
    CMarketMemoryDb::Clear();
  }
};

// ---- One condition over a result, without the stores.

// Lines: 0 A = CLOSE, 1 B = 3. Closes of bars 0 to 9; bar 8 equals 3 within the tolerance.
const std::vector<double> kCloses = {1, 2, 3, 4, 2, 2, 5, 5, 2.9999995, 3};

TEST_F(PolicyEngineTest, OperatorsAndWindowsOfAnIndicatorCondition) {
  const int formula = AddFormula(u"LINES", u"A:CLOSE();\r\nB:3;");
  tag_KLINE_STRUCT series = Series(kCloses);
  std::shared_ptr<CFormulaResult> result = RunFormula(formula, KLINE_TYPE_DAY, series);
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->GetOutputLineCount(), 2);

  const struct {
    const char* name;
    int op;
    tag_COMPAREDATA_STRUCT a, b, c;
    int nearEnd, farEnd;
    bool expected;
  } cases[] = {
      {"大于 constant", 0, Line(0), Const(2.5f), {}, 0, 0, true},
      {"大于 is strict", 0, Line(0), Line(1), {}, 0, 0, false},
      {"小于", 1, Line(0), Const(3.5f), {}, 0, 0, true},
      {"小于 is strict", 1, Line(0), Line(1), {}, 0, 0, false},
      {"等于 within the tolerance", 2, Line(0), Line(1), {}, 1, 1, true},
      {"等于 fails", 2, Line(0), Const(4), {}, 0, 0, false},
      {"上穿 reaching B counts", 3, Line(0), Line(1), {}, 0, 0, true},
      {"上穿 from above does not", 3, Line(0), Line(1), {}, 1, 2, false},
      {"上穿 at bar 0 is never found", 3, Line(0), Const(0.5f), {}, 9, 9, false},
      {"下破", 4, Line(0), Line(1), {}, 5, 5, true},
      {"下破 fails", 4, Line(0), Line(1), {}, 0, 0, false},
      {"介于 bounds included", 5, Line(0), Const(3), Const(4), 0, 0, true},
      {"介于 takes no tolerance", 5, Line(0), Const(3), Const(4), 1, 1, false},
      {"介于 with B above C never holds", 5, Line(0), Const(4), Const(3), 0, 0, false},
      {"维持 below for n - 1 bars, then reaches C", 6, Line(0), Const(3), Line(1), 3, 3, true},
      {"维持 not below throughout", 6, Line(0), Const(4), Line(1), 3, 3, false},
      {"维持 n = 1 compares the bar alone", 6, Line(0), Const(1), Line(1), 3, 3, true},
      {"维持 negative n compares the bar alone", 6, Line(0), Const(-5), Line(1), 3, 3, true},
      {"维持 n beyond t + 1", 6, Line(0), Const(8), Line(1), 3, 3, false},
      {"维持 n too large for an int", 6, Line(0), Const(3e10f), Line(1), 3, 3, false},
      {"保持 above for n - 1 bars, then reaches C", 7, Line(0), Const(2), Line(1), 5, 5, true},
      {"保持 not above throughout", 7, Line(0), Const(3), Line(1), 5, 5, false},
      {"an operand on a line the result lacks", 0, Line(7), Const(0), {}, 0, 9, false},
      {"a window beyond the last bar tests nothing after it", 0, Line(0), Const(4.5f), {}, -3, 0, false},
  };
  CPolicyData data;
  for (const auto& c : cases) {
    tag_SEARCH_FORMULA_STRUCT condition = Condition(formula, c.op, c.a, c.b, c.c);
    EXPECT_EQ(data.IsFormulaMatch(FORMULA_TYPE_INDICATOR, result, &condition, series, c.nearEnd, c.farEnd), c.expected)
        << c.name;
  }

  tag_SEARCH_FORMULA_STRUCT unknown = Condition(formula, 8, Line(0), Line(1));
  EXPECT_EQ(PolicyMessageOf([&] { data.IsFormulaMatch(FORMULA_TYPE_INDICATOR, result, &unknown, series, 0, 0); }),
            "内部搜股引擎错误：发现未知的条件判断是否成立条件操作符类型!");
  tag_SEARCH_FORMULA_STRUCT valid = Condition(formula, 0, Line(0), Const(0));
  EXPECT_EQ(PolicyMessageOf([&] { data.IsFormulaMatch(FORMULA_TYPE_INDICATOR, result, &valid, series, 5, 2); }),
            "条件组历史范围设定非法，请重新编辑策略");
  EXPECT_EQ(PolicyMessageOf([&] { data.IsFormulaMatch(FORMULA_TYPE_NONE, result, &valid, series, 0, 0); }),
            "内部引擎错误：发现未知的公式类型!");
}

// Over 100 bars whose close is the bar's number, "A = k" holds at bar k alone: the bars a
// window tests are the k it finds.
TEST_F(PolicyEngineTest, WindowsCountBackFromTheLastBar) {
  std::vector<double> closes;
  for (int i = 0; i < 100; ++i) closes.push_back(i);
  const int formula = AddFormula(u"CLOSEONLY", u"A:CLOSE();");
  tag_KLINE_STRUCT series = Series(closes);
  std::shared_ptr<CFormulaResult> result = RunFormula(formula, KLINE_TYPE_DAY, series);
  const struct {
    int nearEnd, farEnd, first, last;  // first > last: no bar
  } windows[] = {{0, 0, 99, 99}, {0, 5, 95, 99}, {2, 5, 95, 97}, {3, 3, 96, 96}, {0, 150, 0, 99}, {120, 150, 1, 0}};
  CPolicyData data;
  for (const auto& w : windows) {
    std::vector<int> tested;
    for (int k = 0; k < 100; ++k) {
      tag_SEARCH_FORMULA_STRUCT condition = Condition(formula, 2, Line(0), Const(static_cast<float>(k)));
      if (data.IsFormulaMatch(FORMULA_TYPE_INDICATOR, result, &condition, series, w.nearEnd, w.farEnd)) {
        tested.push_back(k);
      }
    }
    std::vector<int> expected;
    for (int k = w.first; k <= w.last; ++k) expected.push_back(k);
    EXPECT_EQ(tested, expected) << w.nearEnd << "," << w.farEnd;
  }
}

TEST_F(PolicyEngineTest, SignalLinesAndTradeMarks) {
  tag_KLINE_STRUCT series = Series(kCloses);
  const struct {
    const char* name;
    FORMULA_TYPE kind;
    const char16_t* source;
    int wanted;  // trade mark a trading condition asks for
    int nearEnd, farEnd;
    bool expected;
  } cases[] = {
      {"selection signal in the window", FORMULA_TYPE_CONDITION, u"CLOSE()>4;", 1, 0, 3, true},
      {"selection signal outside the window", FORMULA_TYPE_CONDITION, u"CLOSE()>4;", 1, 0, 1, false},
      {"coloured K-line signal", FORMULA_TYPE_COLORK, u"CLOSE()<2;", 1, 9, 9, true},
      // Buys when the close reaches 4: a valid buy at bar 3, invalid ones (mark 2) at 6 and 7.
      {"valid buy", FORMULA_TYPE_TRADE, u"IF CLOSE()>=4 THEN BUY();", 1, 6, 6, true},
      {"an invalid buy is no buy", FORMULA_TYPE_TRADE, u"IF CLOSE()>=4 THEN BUY();", 1, 2, 4, false},
      {"no sell", FORMULA_TYPE_TRADE, u"IF CLOSE()>=4 THEN BUY();", 3, 0, 9, false},
      {"sell after a buy", FORMULA_TYPE_TRADE, u"IF CLOSE()>=4 THEN BUY();\r\nIF CLOSE()<3 THEN SELL();", 3, 5, 5,
       true},
  };
  CPolicyData data;
  for (const auto& c : cases) {
    static int counter = 0;
    const int formula = AddFormula(u"K" + Utf8ToUtf16(std::to_string(++counter)), c.source, c.kind);
    std::shared_ptr<CFormulaResult> result = RunFormula(formula, KLINE_TYPE_DAY, series);
    tag_SEARCH_FORMULA_STRUCT condition = Condition(formula, 0, Line(0), Const(0));
    condition._TradeSignal = c.wanted;
    EXPECT_EQ(data.IsFormulaMatch(c.kind, result, &condition, series, c.nearEnd, c.farEnd), c.expected) << c.name;
  }
}

TEST_F(PolicyEngineTest, ParameterValuesAndTheirChecks) {
  const int id =
      AddFormula(u"双均线", u"INPUT: N1(5,300,1), N2(10,300,1);\r\nMA1:MA(CLOSE(),N1);\r\nMA2:MA(CLOSE(),N2);");
  const tag_STOCK_FORMULALIBRARY_STRUCT* formula = CFormulaLibraryMemoryDb::GetRecordByID(id);
  const int n1 = formula->_Machine.Variables.at(u"N1").InputNumber;
  const int n2 = formula->_Machine.Variables.at(u"N2").InputNumber;
  ASSERT_EQ(n1, 0);
  ASSERT_EQ(n2, 1);

  CPolicyData data;
  tag_SEARCH_FORMULA_STRUCT condition = Condition(id, 0, Line(0), Line(1));
  condition._FormulaName = u"双均线";
  condition._Params = {{u"N1", n1, 7}, {u"N2", n2, 20}};
  EXPECT_EQ(data.CheckFormulaParameterValid(formula, &condition), (std::vector<double>{7, 20}));
  // Entries out of number order: no value is lost.
  condition._Params = {{u"N2", n2, 20}, {u"N1", n1, 7}};
  EXPECT_EQ(data.CheckFormulaParameterValid(formula, &condition), (std::vector<double>{7, 20}));
  condition._Params = {{u"N2", n2, 300}};
  EXPECT_EQ(data.CheckFormulaParameterValid(formula, &condition), (std::vector<double>{0, 300}));

  const struct {
    tag_FORMULA_PARAM_STRUCT param;
    const char* message;
  } faults[] = {
      {{u"N3", 0, 5}, "公式<双均线>可能已经被改变，导致找不到名为N3的输入参数，无法进行搜股！请重新编辑策略。"},
      {{u"MA1", -1, 5}, "公式<双均线>可能已经被改变，导致找不到名为MA1的输入参数，无法进行搜股！请重新编辑策略。"},
      {{u"N1", 1, 5}, "公式<双均线>可能已经被改变，导致输入变量N1的顺序与公式不一致，无法进行搜股！请重新编辑策略。"},
      {{u"N2", 1, 301},
       "公式<双均线>可能已经被改变，导致输入变量N2的值不在公式里该变量允许的范围之内，无法进行搜股！请重新编辑策略。"},
      {{u"N1", 0, 0.5},
       "公式<双均线>可能已经被改变，导致输入变量N1的值不在公式里该变量允许的范围之内，无法进行搜股！请重新编辑策略。"},
  };
  for (const auto& f : faults) {
    condition._Params = {f.param};
    EXPECT_EQ(PolicyMessageOf([&] { data.CheckFormulaParameterValid(formula, &condition); }), f.message);
  }
}

// ---- Whole strategies over a stock list with day files.

constexpr int kBars = 40;

// Closes in quarters (exact in the bars' floats, so that averages compare exactly): a walk
// between 8 and 16 drawn from the stock's number.
std::vector<double> WalkCloses(int stock) {
  std::vector<double> closes;
  uint32_t state = 2654435761u * static_cast<uint32_t>(stock + 1);
  int quarters = 40 + (stock * 7) % 16;
  for (int i = 0; i < kBars; ++i) {
    state = state * 1664525u + 1013904223u;
    quarters += static_cast<int>((state >> 24) % 9) - 4;
    quarters = std::clamp(quarters, 32, 64);
    closes.push_back(quarters / 4.0);
  }
  return closes;
}

double Average(const std::vector<double>& closes, int end, int n) {
  double sum = 0;
  for (int i = end - n + 1; i <= end; ++i) sum += closes[static_cast<size_t>(i)];
  return sum / n;
}

class PolicyMarketTest : public PolicyEngineTest {
 protected:
  void SetUp() override {
    MakeKLineFolders();
    for (int i = 0; i < 20; ++i) {
      const bool shanghai = i % 2 == 0;
      const CXStringT code = SixDigits((shanghai ? 600000 : 1) + i);
      m_closes.push_back(WalkCloses(i));
      m_ids.push_back(AddStock(code, shanghai ? "SH" : "SZ", static_cast<int16_t>(i),
                               DayBars(CAdvDateTime(2024, 3, 1), m_closes.back())));
    }
    int32_t type = 0;
    ASSERT_TRUE(CMarketMemoryDb::GetStockType(m_ids[0], type));
    ASSERT_EQ(type, 2);
    ASSERT_TRUE(CMarketMemoryDb::GetStockType(m_ids[1], type));
    ASSERT_EQ(type, 14);

    m_ma = AddFormula(u"MA2", u"INPUT: N1(5,300,1), N2(10,300,1);\r\nMA1:MA(CLOSE(),N1);\r\nMA2:MA(CLOSE(),N2);");
    m_close = AddFormula(u"C1", u"C:CLOSE();");
    m_trade = AddFormula(u"T1", u"IF CLOSE()>=13 THEN BUY();\r\nIF CLOSE()<12 THEN SELL();", FORMULA_TYPE_TRADE);

    // Group 1, all of: MA(3) above MA(6) and the close above 10, at the last bar.
    tag_GROUP_CONDITION_STRUCT trend;
    trend._MatchMode = 0;
    tag_SEARCH_FORMULA_STRUCT ma = Condition(m_ma, 0, Line(0), Line(1));
    ma._Params = {{u"N1", 0, 3}, {u"N2", 1, 6}};
    trend._Conditions = {ma, Condition(m_close, 0, Line(0), Const(10))};
    // Group 2, one of, over the last ten bars: a valid buy, or the close crossing 12.
    tag_GROUP_CONDITION_STRUCT signal;
    signal._MatchMode = 1;
    signal._BackFrom = 0;
    signal._BackTo = 10;
    tag_SEARCH_FORMULA_STRUCT buy = Condition(m_trade, 0, Line(0), Line(0));
    buy._TradeSignal = 1;
    signal._Conditions = {buy, Condition(m_close, 3, Line(0), Const(12))};
    m_policy._Name = u"趋势";
    m_policy._StockTypes = {2, 14};
    m_policy._Groups = {trend, signal};
  }

  // The groups' answers computed from the closes.
  static bool Trend(const std::vector<double>& c) {
    const int last = kBars - 1;
    return Average(c, last, 3) > Average(c, last, 6) && c[last] > 10;
  }
  static bool Signal(const std::vector<double>& c) {
    bool holding = false;
    std::vector<int> marks(c.size(), 0);
    for (size_t t = 0; t < c.size(); ++t) {
      if (c[t] >= 13) {
        marks[t] = holding ? 2 : 1;
        holding = true;
      } else if (c[t] < 12) {
        marks[t] = holding ? 3 : 4;
        holding = false;
      }
    }
    for (int t = kBars - 10; t < kBars; ++t) {
      if (marks[static_cast<size_t>(t)] == 1) return true;
      if (c[static_cast<size_t>(t)] >= 12 && c[static_cast<size_t>(t) - 1] < 12) return true;
    }
    return false;
  }

  std::vector<int> Expected() const {
    std::vector<int> ids;
    for (size_t i = 0; i < m_ids.size(); ++i) {
      if (Trend(m_closes[i]) && Signal(m_closes[i])) ids.push_back(m_ids[i]);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  std::vector<int> RunInOrder() {
    CPolicyEngine engine;
    engine.SetPolicy(&m_policy);
    std::vector<CPolicyData> list;
    engine.GetPolicyDataVector(list);
    std::vector<int> matched;
    for (const CPolicyData& data : list) {
      if (data.IsMatch(m_policy._Groups)) matched.push_back(data.GetStockID());
    }
    return matched;
  }

  std::vector<std::vector<double>> m_closes;
  std::vector<int> m_ids;
  int m_ma = -1, m_close = -1, m_trade = -1;
  tag_POLICY_LIBRARY_STRUCT m_policy;
};

TEST_F(PolicyMarketTest, TwoGroupsMustBothHold) {
  // The fixture holds stocks for which only the second group holds: keeping the last
  // group's answer would take them.
  size_t onlySignal = 0, both = 0;
  for (const std::vector<double>& c : m_closes) {
    onlySignal += !Trend(c) && Signal(c);
    both += Trend(c) && Signal(c);
  }
  ASSERT_GT(onlySignal, 0u);
  ASSERT_GT(both, 0u);

  EXPECT_EQ(RunInOrder(), Expected());
}

TEST_F(PolicyMarketTest, AllThreadCountsGiveTheSingleThreadedAnswer) {
  CPolicyEngine engine;
  engine.SetPolicy(&m_policy);
  const std::vector<int> expected = RunInOrder();
  for (const unsigned threads : {1u, 2u, 3u, 8u, 0u}) EXPECT_EQ(engine.MatchAll(threads), expected) << threads;

  std::atomic<bool> stop{true};
  EXPECT_TRUE(engine.MatchAll(2, &stop).empty());

  // A defect ends the whole run with its message.
  m_policy._Groups[0]._Conditions[0]._FormulaId = 999999;
  m_policy._Groups[0]._Conditions[0]._FormulaName = u"已删除";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(PolicyMessageOf([&] { engine.MatchAll(4); }), "公式<已删除>可能已经被删除，无法进行搜股！请重新编辑策略。");
  }
}

TEST_F(PolicyMarketTest, GroupsWithoutConditionsAndEmptyStrategies) {
  CPolicyData data;
  data.SetStockID(m_ids[0]);
  EXPECT_FALSE(data.IsMatch({}));
  EXPECT_FALSE(data.IsMatch({tag_GROUP_CONDITION_STRUCT()}));

  const std::vector<int> expected = Expected();
  m_policy._Groups.insert(m_policy._Groups.begin() + 1, tag_GROUP_CONDITION_STRUCT());
  EXPECT_EQ(RunInOrder(), expected);

  // A logic-1 group whose conditions all fail, and a logic-0 group whose conditions hold.
  tag_GROUP_CONDITION_STRUCT none;
  none._MatchMode = 1;
  none._Conditions = {Condition(m_close, 0, Line(0), Const(1000)), Condition(m_close, 1, Line(0), Const(0))};
  tag_GROUP_CONDITION_STRUCT all;
  all._Conditions = {Condition(m_close, 0, Line(0), Const(0)), Condition(m_close, 1, Line(0), Const(1000))};
  EXPECT_FALSE(data.IsMatch({none}));
  EXPECT_TRUE(data.IsMatch({all}));
}

TEST_F(PolicyMarketTest, StockRange) {
  CSearchResultMemoryDb::AddStock(u"上次结果", m_ids[3]);
  CSearchResultMemoryDb::AddStock(u"上次结果", 12345);
  m_policy._StockTypes = {14};
  m_policy._SearchResultDirs = {u"上次结果", u"没有的目录"};
  CPolicyEngine engine;
  engine.SetPolicy(&m_policy);
  std::vector<CPolicyData> list(1);  // the list is appended to
  engine.GetPolicyDataVector(list);
  std::vector<int> ids;
  for (size_t i = 1; i < list.size(); ++i) ids.push_back(list[i].GetStockID());
  std::vector<int> expected = {12345};
  for (size_t i = 1; i < m_ids.size(); i += 2)
    expected.push_back(m_ids[i]);  // the Shenzhen stocks, m_ids[3] among them
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  CSearchResultMemoryDb::DeleteDirectory(u"上次结果");

  m_policy._IsDirectory = true;
  list.clear();
  engine.GetPolicyDataVector(list);
  EXPECT_TRUE(list.empty());
  engine.SetPolicy(nullptr);
  engine.GetPolicyDataVector(list);
  EXPECT_TRUE(list.empty());
}

// Each test reads the stock's files afresh: the search entry of a stock is gone after
// IsMatch, also when it raised.
TEST_F(PolicyMarketTest, TheSearchEntryIsReleasedOnEveryPath) {
  CPolicyData data;
  data.SetStockID(m_ids[0]);
  tag_GROUP_CONDITION_STRUCT high;
  high._Conditions = {Condition(m_close, 0, Line(0), Const(100))};
  tag_GROUP_CONDITION_STRUCT broken = high;
  broken._Conditions.push_back(Condition(999999, 0, Line(0), Const(0)));
  broken._Conditions[1]._FormulaName = u"已删除";

  EXPECT_FALSE(data.IsMatch({high}));
  AddStock(SixDigits(600000), "SH", 0, DayBars(CAdvDateTime(2024, 3, 1), std::vector<double>(kBars, 150)));
  EXPECT_TRUE(data.IsMatch({high}));
  // The first condition holds now, so the deleted formula of the second is reached.

  EXPECT_EQ(PolicyMessageOf([&] { data.IsMatch({broken}); }), "公式<已删除>可能已经被删除，无法进行搜股！请重新编辑策略。");
  AddStock(SixDigits(600000), "SH", 0, DayBars(CAdvDateTime(2024, 3, 1), std::vector<double>(kBars, 50)));
  EXPECT_FALSE(data.IsMatch({high}));
}

// The quote driver folds quotes of the composite indexes into their live series while
// screens run formulas that read the index's bars and quote: each run reads a copy taken
// under the stores' locks, so the answer is the one without folding, and under
// ThreadSanitizer no read of a live series is reported.
TEST_F(PolicyMarketTest, QuotesFoldIntoTheIndexWhileScreensRun) {
  const CAdvDateTime first(2024, 3, 1);
  const int shanghai = AddStock(u"1A0001", "SH", 100, DayBars(first, std::vector<double>(kBars, 3000)));
  const int shenzhen = AddStock(u"399001", "SZ", 100, DayBars(first, std::vector<double>(kBars, 9000)));
  for (const int index : {shanghai, shenzhen}) {
    CKLMemoryDb::SetActived(index);
    ASSERT_EQ(CKLMemoryDb::GetDayKLData(index)->m_BaseVector.size(), static_cast<size_t>(kBars));
  }

  const int formula = AddFormula(u"IDX", u"C:CLOSE();\r\nI:INDEXC();\r\nQ:INDEXDYNAINFO(7);");
  tag_GROUP_CONDITION_STRUCT group;
  group._MatchMode = 0;
  group._Conditions = {Condition(formula, 0, Line(0), Const(10)), Condition(formula, 0, Line(1), Const(0))};
  m_policy._Groups = {group};
  std::vector<int> expected;
  for (size_t i = 0; i < m_ids.size(); ++i) {
    if (m_closes[i].back() > 10) expected.push_back(m_ids[i]);
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_FALSE(expected.empty());
  ASSERT_LT(expected.size(), m_ids.size());

  std::atomic<bool> done{false};
  std::atomic<int> folded{0};
  std::thread driver([&] {
    for (int i = 0; !done.load(); ++i) {
      for (const int index : {shanghai, shenzhen}) {
        tag_REALTIME_STRUCT quote;
        quote.m_StockID = index;
        quote.m_pMarket = CMarketMemoryDb::GetMarketFromStockID(index);
        quote.m_Time = CAdvDateTime(CAdvDateTime(2024, 12, 2, 9, 30).GetTime() + i);
        quote.m_fLastClose = quote.m_fOpen = 3000;
        quote.m_fNewPrice = quote.m_fHigh = 3000.0f + static_cast<float>(i % 50);
        quote.m_fLow = 2990;
        quote.m_fVolume = 1000.0f * static_cast<float>(i + 1);
        quote.m_fAmount = quote.m_fVolume * 3000;
        CRealtimeMemoryDb::AddSingleRecord(quote);
        CKLMemoryDb::UpdateRealtime(index, quote);
      }
      folded.fetch_add(1);
    }
  });
  while (folded.load() == 0) std::this_thread::yield();

  CPolicyEngine engine;
  engine.SetPolicy(&m_policy);
  for (int round = 0; round < 5; ++round) EXPECT_EQ(engine.MatchAll(4), expected) << round;
  done = true;
  driver.join();
  EXPECT_GT(folded.load(), 1);
  // The folding reached the live index series the screens did not read.
  EXPECT_EQ(CKLMemoryDb::GetDayKLData(shanghai)->m_BaseVector.size(), static_cast<size_t>(kBars) + 1);
}

// Two screens over the same stocks at once, on several threads each, so that a stock's
// search entry is loaded, folded into, copied and released by both, while the driver
// delivers quotes of the screened stocks (folded into their search series as they load)
// and their day bars again. Each quote repeats the stock's last close on its last day, so
// the answers stay those of one thread without quotes.
TEST_F(PolicyMarketTest, ScreensOnManyThreadsWhileQuotesAndBarsArrive) {
  const std::vector<int> expected = RunInOrder();
  ASSERT_EQ(expected, Expected());
  const CAdvDateTime first(2024, 3, 1);
  const CAdvDateTime lastDay(first.GetTime() + static_cast<int64_t>(kBars - 1) * 86400);
  // Day bars are taken only for stocks a chart works on.
  for (size_t i = 0; i < m_ids.size(); i += 4) ASSERT_TRUE(CKLMemoryDb::SetActived(m_ids[i]));

  std::atomic<bool> done{false};
  std::atomic<int> rounds{0};
  std::thread driver([&] {
    for (int n = 0; !done.load(); ++n) {
      for (size_t i = 0; i < m_ids.size(); ++i) {
        const float close = static_cast<float>(m_closes[i].back());
        tag_REALTIME_STRUCT quote;
        quote.m_StockID = m_ids[i];
        quote.m_pMarket = CMarketMemoryDb::GetMarketFromStockID(m_ids[i]);
        quote.m_Time = CAdvDateTime(lastDay.GetTime() + 13 * 3600 + n % 7000);
        quote.m_fLastClose = static_cast<float>(m_closes[i][kBars - 2]);
        quote.m_fOpen = quote.m_fHigh = quote.m_fLow = quote.m_fNewPrice = close;
        quote.m_fVolume = 1000.0f * static_cast<float>(n + 1);
        quote.m_fAmount = quote.m_fVolume * close;
        CRealtimeMemoryDb::AddSingleRecord(quote);
        CKLMemoryDb::UpdateRealtime(m_ids[i], quote);
        if (i % 4 == 0) {
          tag_KLINE_STRUCT::BaseVector bars = DayBars(first, m_closes[i]);
          EXPECT_TRUE(CKLMemoryDb::UpdateKLineDays(m_ids[i], bars, false));
        }
      }
      rounds.fetch_add(1);
    }
  });
  while (rounds.load() == 0) std::this_thread::yield();

  CPolicyEngine engine;
  engine.SetPolicy(&m_policy);
  std::vector<std::vector<int>> secondAnswers(20);
  std::thread second([&] {
    for (std::vector<int>& answer : secondAnswers) answer = engine.MatchAll(3);
  });
  for (int round = 0; round < 20; ++round) EXPECT_EQ(engine.MatchAll(4), expected) << round;
  second.join();
  for (const std::vector<int>& answer : secondAnswers) EXPECT_EQ(answer, expected);
  done = true;
  driver.join();
  EXPECT_GT(rounds.load(), 1);
  // With the quotes in place, one thread still gives the same answer.
  EXPECT_EQ(RunInOrder(), expected);
}

// A search runs on threads of its own while the UI thread edits and rebuilds the formula
// library and the statistics: the run reads the copy its engine took when it was
// prepared, so every answer is the one from before the changes, whichever of them came
// first, and under ThreadSanitizer no read of a library record is reported. The trend's
// close reaches the run through a called formula and the same formula reads a statistic,
// so that each way a run reaches the libraries is changed under it.
TEST_F(PolicyMarketTest, ARunReadsItsCopyWhileTheLibraryIsReplacedAndRebuilt) {
  const int called = AddFormula(u"CALLEDC", u"V:CLOSE();");
  const int via = AddFormula(u"VIA", u"C:CALLEDC.V;\r\nH:HXTJDATA('S1');");
  m_policy._Groups[0]._Conditions[1] = Condition(via, 0, Line(0), Const(10));
  const std::vector<int> expected = Expected();
  ASSERT_EQ(RunInOrder(), expected);
  ASSERT_FALSE(expected.empty());

  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> saved;
  FormulaPtrVector all;
  CFormulaLibraryMemoryDb::GetAll(all);
  for (FormulaRecordPtr record : all) saved.push_back(*record);
  tag_STOCK_FORMULALIBRARY_STRUCT zero = *CFormulaLibraryMemoryDb::GetRecordByID(called);
  CXStringT error;
  ASSERT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"CALLEDC", u"V:CLOSE()*0;", zero._Machine, error));
  tag_ZBHXTJ_LIBRARY_STRUCT statistic;
  statistic._Name = u"S1";

  CPolicyEngine engine;
  engine.SetPolicy(&m_policy);
  engine.Prepare();
  std::atomic<int> changes{0};
  std::atomic<bool> finished{false};
  std::vector<std::vector<int>> answers;
  std::thread search([&] {
    // Runs go on until the library has changed under them a good many times.
    for (int run = 0; run < 3 || changes.load() < 30; ++run) answers.push_back(engine.MatchAll(2));
    finished = true;
  });
  for (int round = 0; !finished.load(); ++round) {
    // A formula edited in place, the called one replaced, the statistic stored and
    // dropped, and the whole library emptied and built again (初始化公式库).
    CFormulaLibraryMemoryDb::SetFormulaUserful(m_close, round % 2 == 0);
    CFormulaLibraryMemoryDb::Delete(called);
    CFormulaLibraryMemoryDb::AddRecord(zero);
    if (round % 2 == 0) {
      CHXTJMemoryDb::AddOrReplaceRecord(statistic);
    } else {
      CHXTJMemoryDb::DeleteRecord(u"S1");
    }
    CFormulaLibraryMemoryDb::Clear();
    for (const tag_STOCK_FORMULALIBRARY_STRUCT& record : saved) {
      CFormulaLibraryMemoryDb::AddRecord(record._Id == called ? zero : record);
    }
    changes.fetch_add(1);
  }
  search.join();
  CHXTJMemoryDb::DeleteRecord(u"S1");
  ASSERT_GE(answers.size(), 3u);
  for (const std::vector<int>& answer : answers) EXPECT_EQ(answer, expected);
  // The library as changed: the close read through the called formula is 0 now.
  engine.Prepare();
  EXPECT_TRUE(engine.MatchAll(2).empty());
}

// A deleted formula's id handed to another formula does not re-target the strategy that
// named the deleted one: the record of the id counts only under the stored name.
TEST_F(PolicyMarketTest, AnIdHandedToAnotherFormulaCountsAsDeleted) {
  ASSERT_FALSE(Expected().empty());
  tag_STOCK_FORMULALIBRARY_STRUCT other = *CFormulaLibraryMemoryDb::GetRecordByID(m_close);
  other._Name = u"C2";
  CFormulaLibraryMemoryDb::Delete(m_close);
  CFormulaLibraryMemoryDb::AddRecord(other);
  CPolicyEngine engine;
  engine.SetPolicy(&m_policy);
  EXPECT_EQ(PolicyMessageOf([&] { engine.MatchAll(2); }), "公式<C1>可能已经被删除，无法进行搜股！请重新编辑策略。");
  CPolicyData data;
  data.SetStockID(Expected()[0]);  // a stock whose first condition holds, so the second is reached
  EXPECT_EQ(PolicyMessageOf([&] { data.IsMatch(m_policy._Groups); }),
            "公式<C1>可能已经被删除，无法进行搜股！请重新编辑策略。");
}

// The formula editor renames a formula in place, keeping its id, and has the references
// follow: the strategy and the statistic that use it run on under the new name. Deleted
// afterwards and its id handed to another formula, it is gone for both.
TEST_F(PolicyMarketTest, ARenamedFormulaKeepsItsStrategyAndStatisticAndAReusedIdDoesNot) {
  const std::vector<int> expected = Expected();
  ASSERT_FALSE(expected.empty());
  // The renamed references go to the libraries' tables first: a database must be open.
  std::filesystem::create_directories(vt::test::HomeDir() + "/Data");
  ASSERT_TRUE(DatavaultStart());
  const std::shared_ptr<void> closeTables(nullptr, [](void*) { DatavaultStop(); });
  const int policyId = CPolicyLibraryMemoryDb::AddPolicy(0, m_policy);
  tag_ZBHXTJ_LIBRARY_STRUCT def;
  def._Name = u"收盘统计";
  def._FormulaId = m_close;
  def._FormulaName = u"C1";
  def._ResultLine._LineIndex = 0;
  def._StockTypes = {2, 14};
  CHXTJMemoryDb::AddOrReplaceRecord(def);
  const std::shared_ptr<void> cleanup(nullptr, [](void*) {
    CPolicyLibraryMemoryDb::Clear();
    CHXTJMemoryDb::DeleteRecord(u"收盘统计");
  });
  const auto search = [&] {
    tag_POLICY_LIBRARY_STRUCT stored = *CPolicyLibraryMemoryDb::GetRecordByID(policyId);
    CPolicyEngine engine;
    engine.SetPolicy(&stored);
    engine.Prepare();
    return engine.MatchAll(2);
  };
  const auto lastValue = [&] {
    CHxtjResult result;
    result.SetStockID(m_ids[0]);
    result.CalcResult(*CHXTJMemoryDb::GetRecord(u"收盘统计"));
    return result.GetSingleResultResultVector().empty() ? -1.0 : result.GetSingleResultResultVector().back()._Value;
  };
  const auto statisticMessage = [&] {
    try {
      lastValue();
    } catch (const CHxtjEngineException& error) {
      return ToUtf8(error.GetText());
    }
    return std::string("(nothing raised)");
  };

  CFormulaLibraryMemoryDb::ChangeFormulaName(u"C1", u"收盘");
  const CFormulaReferences::Result renamed = CFormulaReferences::RenameFormula({m_close, u"C1", u"收盘"});
  EXPECT_EQ(renamed.Strategies, 1);
  EXPECT_EQ(renamed.Statistics, 1);
  EXPECT_EQ(PolicyMessageOf([&] { EXPECT_EQ(search(), expected); }), "(nothing raised)");
  EXPECT_EQ(statisticMessage(), "(nothing raised)");
  EXPECT_EQ(lastValue(), m_closes[0].back());

  tag_STOCK_FORMULALIBRARY_STRUCT other = *CFormulaLibraryMemoryDb::GetRecordByID(m_close);
  other._Name = u"另一个";
  CFormulaLibraryMemoryDb::Delete(m_close);
  CFormulaLibraryMemoryDb::AddRecord(other);
  EXPECT_EQ(PolicyMessageOf([&] { search(); }), "公式<收盘>可能已经被删除，无法进行搜股！请重新编辑策略。");
  EXPECT_EQ(statisticMessage(), "公式<收盘>可能已经被删除，无法进行搜股！请重新编辑策略。");
}

}  // namespace
