// The list panels of a stock page that show one record set of the selected stock: finance
// figures, boards, formula explanations and ex-rights events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/quotes/FinanceWnd.h"
#include "app/quotes/tests/StockPanelsTestSupport.h"
#include "store/finance/TdxFinanceMemoryDb.h"

namespace panels_test {
namespace {

tag_DUV_FINANCE_STRUCT Finance(const char16_t* code, std::initializer_list<std::pair<int, float>> values) {
  tag_DUV_FINANCE_STRUCT record;
  record.StockID = Id(code);
  record.Values[0] = 0;
  for (const auto& [index, value] : values) record.Values[index] = value;
  return record;
}

}  // namespace

TEST_F(StockPanelsTest, FinancePanelListsTheNonZeroFiguresInTheirUnits) {
  CTDX_FinanceMemoryDb::AddRecord(Finance(u"600000SH", {{1, 12345.678f}, {33, 0.4567f}}));
  CTDX_FinanceMemoryDb::AddRecord(Finance(u"600036SH", {{0, 3}}));
  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.2f), Quote(u"600036SH", At(10, 0), 10, 9.8f)});
  Select(u"600000SH");
  CFinanceWnd panel;
  Show(panel, CRect(0, 0, 260, 300));
  EXPECT_EQ(panel.GetDefaultSize(), CSize(260, 0));
  const auto rows = [&] {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    auto* container = static_cast<CSpecialListFinanceContainer*>(panel.m_wndList.GetDataContainer().get());
    for (int i = 0; i < container->GetRowCount(); ++i) {
      out.emplace_back(Text(container->GetFinanceRow(i)->m_strCaption), Text(container->GetFinanceRow(i)->m_strValue));
    }
    return out;
  };
  using Rows = std::vector<std::pair<std::u16string, std::u16string>>;
  EXPECT_EQ(rows(), (Rows{{u"总股本", u"12345.68万股"}, {u"每股收益", u"0.457元"}}));
  vt::test::RenderToPng(host, "finance_panel");
  // Selecting another stock replaces every row.
  Select(u"600036SH");
  EXPECT_EQ(rows(), (Rows{{u"财报季度", u"第3季度报"}}));
  // A stock without finance data shows an empty list.
  Deliver({Quote(u"601398SH", At(10, 0), 10, 9.8f)});
  Select(u"601398SH");
  EXPECT_TRUE(rows().empty());
}

}  // namespace panels_test
