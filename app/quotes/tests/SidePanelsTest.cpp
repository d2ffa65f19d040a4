// The list panels of a stock page that show one record set of the selected stock: finance
// figures, boards, formula explanations and ex-rights events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/quotes/BelongBKWnd.h"
#include "app/quotes/FinanceWnd.h"
#include "app/quotes/tests/StockPanelsTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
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

// A main window that keeps the commands it was sent.
class CCommandRecorder : public quotes_test::CMainRecorder {
 public:
  std::vector<WPARAM> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(wParam);
    return quotes_test::CMainRecorder::WindowProc(message, wParam, lParam);
  }
};

TEST_F(StockPanelsTest, BoardPanelListsAnalysedBoardsFirstWithTheirLiveChange) {
  using quotes_test::Directory;
  using quotes_test::Entry;
  // 银行 is a board of the industry root; 我的 a directory of the user's own.
  CStockClassifyCustom::AddRecordFromDb({Directory(50, 0, u"行业"), Directory(51, 50, u"银行"),
                                         Directory(57, 0, u"我的"), Entry(58, 57, Id(u"600000SH")),
                                         Entry(60, 51, Id(u"600000SH")), Entry(61, 51, Id(u"600036SH"))});
  CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.1f), Quote(u"600036SH", At(10, 0), 10, 10.3f)});
  Select(u"600000SH");
  CBelongBKWnd panel;
  Show(panel, CRect(0, 0, 260, 300));
  auto* rows = static_cast<CSpecialListBelongBKContainer*>(panel.m_wndList.GetDataContainer().get());
  ASSERT_EQ(rows->GetRowCount(), 2);
  const CSpecialListBelongBKRow& board = *rows->GetBoardRow(0);
  EXPECT_TRUE(board.m_bAnalysed);
  EXPECT_EQ(board.m_nBoardID, 51);
  EXPECT_EQ(Text(board.m_strLine), u"[行业] : <银行>");
  EXPECT_EQ(Text(board.m_strLeader), u"<领涨 : 招商银行>");
  EXPECT_EQ(Text(board.m_strChange), u"<涨幅 : +2.00%>");
  EXPECT_EQ(board.ChangeColor(), RaiseTextColor);
  EXPECT_FALSE(rows->GetBoardRow(1)->m_bAnalysed);
  EXPECT_EQ(Text(rows->GetBoardRow(1)->m_strLine), u"[] : <我的>");
  vt::test::RenderToPng(host, "board_panel");

  // Every broadcast refreshes the analysed boards.
  Deliver({Quote(u"600000SH", At(10, 1), 10, 9.9f), Quote(u"600036SH", At(10, 1), 10, 9.85f)});
  EXPECT_EQ(Text(rows->GetBoardRow(0)->m_strChange), u"<涨幅 : -1.25%>");
  EXPECT_EQ(rows->GetBoardRow(0)->ChangeColor(), FallTextColor);
  EXPECT_EQ(Text(rows->GetBoardRow(0)->m_strLeader), u"<领涨 : 浦发银行>");
  Deliver({Quote(u"600000SH", At(10, 2), 10, 10.0f), Quote(u"600036SH", At(10, 2), 10, 10.0f)});
  EXPECT_EQ(Text(rows->GetBoardRow(0)->m_strChange), u"<涨幅 : -->");
  EXPECT_EQ(rows->GetBoardRow(0)->ChangeColor(), EqualTextColor);

  // A double-click shows the board's stocks in the quote list.
  CCommandRecorder main;
  ASSERT_TRUE(main.Make(RECT{0, 0, 100, 100}));
  vt::test::QtApp().m_pMainWnd = &main;
  rows->GetBoardRow(1)->OnDoubleClick(rows);
  rows->GetBoardRow(0)->OnDoubleClick(rows);
  EXPECT_EQ(main.commands, (std::vector<WPARAM>{20057, 20051}));
  vt::test::QtApp().m_pMainWnd = &mainWnd;
  main.DestroyWindow();

  // A stock that no board holds gives an empty list.
  Select(u"601398SH");
  EXPECT_EQ(panel.m_wndList.GetDataContainer()->GetRowCount(), 0);
}

}  // namespace panels_test
