// The list panels of a stock page that show one record set of the selected stock: finance
// figures, boards, formula explanations and ex-rights events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/quotes/panels/BelongBKWnd.h"
#include "app/quotes/panels/ExplainWnd.h"
#include "app/quotes/panels/FinanceWnd.h"
#include "app/quotes/panels/PowerWnd.h"
#include "app/quotes/panels/RealTimeListWnd.h"
#include "app/quotes/panels/RealTimeTextWnd.h"
#include "app/quotes/tests/StockPanelsTestSupport.h"
#include "formula/runtime/Runners.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/finance/TdxFinanceMemoryDb.h"

namespace panels_test {
namespace {

// Index 0 is set to zero before the pairs are applied, so a test gets the report quarter row only
// when it passes a pair for index 0. Applying the pairs first would wipe such a value.
tag_DUV_FINANCE_STRUCT Finance(const char16_t* code, std::initializer_list<std::pair<int, float>> values) {
  tag_DUV_FINANCE_STRUCT record;
  record.StockID = Id(code);
  record.UpdateDate = NextFinanceDate();
  record.Values[0] = 0;
  for (const auto& [index, value] : values) record.Values[index] = value;
  return record;
}

}  // namespace

// Three stocks are selected in turn: one with two figures, one with only the quarter, and one with
// a quote but no finance record. Each selection must leave nothing of the one before.
TEST_F(StockPanelsTest, FinancePanelListsTheNonZeroFiguresInTheirUnits) {
  CTDX_FinanceMemoryDb::AddRecord(Finance(u"600000SH", {{1, 12345.678f}, {33, 0.4567f}}));
  CTDX_FinanceMemoryDb::AddRecord(Finance(u"600036SH", {{0, 3}}));
  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.2f), Quote(u"600036SH", At(10, 0), 10, 9.8f)});
  Select(u"600000SH");
  CFinanceWnd panel;
  Show(panel, CRect(0, 0, 260, 300));
  EXPECT_EQ(panel.GetDefaultSize(), CSize(260, 0));
  // The container is fetched again at each call, so the same lambda reads the right rows after a
  // later selection even if the panel has put in another container.
  const auto rows = [&] {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    // The cast is unchecked and holds only while the finance panel fills its list with this
    // container type. The raw pointer owns nothing, so the list must keep the container through
    // the loop.
    auto* container = static_cast<CSpecialListFinanceContainer*>(panel.m_wndList.GetDataContainer().get());
    for (int i = 0; i < container->GetRowCount(); ++i) {
      out.emplace_back(Text(container->GetFinanceRow(i)->m_strCaption), Text(container->GetFinanceRow(i)->m_strValue));
    }
    return out;
  };
  using Rows = std::vector<std::pair<std::u16string, std::u16string>>;
  // Index 1 is shown with two decimals, 12345.678 becoming 12345.68, and index 33 with three,
  // 0.4567 becoming 0.457. The unset quarter gives no row.
  EXPECT_EQ(rows(), (Rows{{u"总股本", u"12345.68万股"}, {u"每股收益", u"0.457元"}}));
  vt::test::RenderToPng(host, "finance_panel");
  // Selecting another stock replaces every row.
  Select(u"600036SH");
  // The value 3 at index 0 is worked into the quarter's text instead of being shown as a number
  // with a unit.
  EXPECT_EQ(rows(), (Rows{{u"财报季度", u"第3季度报"}}));
  // A stock without finance data shows an empty list.
  Deliver({Quote(u"601398SH", At(10, 0), 10, 9.8f)});
  Select(u"601398SH");
  EXPECT_TRUE(rows().empty());
}

// Each value stands whole inside the panel, clear of its right edge (a bold glyph's ink
// reaches past its advance), and a caption never runs into its value: at the panel's own
// width and in a column narrower than it.
TEST_F(StockPanelsTest, FinanceValuesStandWholeInsideThePanel) {
  CTDX_FinanceMemoryDb::AddRecord(Finance(u"600000SH", {{0, 4}, {1, 294619.0f}, {33, 0.9f}}));
  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.2f)});
  Select(u"600000SH");
  // Values are told from captions by colour alone: a value pixel has red above 120 and more than
  // 60 above green, so red 200 with green 100 counts and red 200 with green 150 does not.
  const auto isValue = [](QRgb p) { return qRed(p) > 120 && qRed(p) > qGreen(p) + 60; };
  // A caption pixel has red and green less than 8 apart, which no value pixel can have, so the
  // order of the two tests below does not matter. Red must pass 60 to keep the dark background
  // out.
  const auto isCaption = [](QRgb p) { return qRed(p) > 60 && std::abs(qRed(p) - qGreen(p)) < 8; };
  // 260 is the panel's default width; 150 is the narrow column, where caption and value have less
  // room to stay apart.
  for (const int width : {260, 150}) {
    SCOPED_TRACE(width);
    CFinanceWnd panel;
    Show(panel, CRect(0, 0, width, 300));
    const QImage image = vt::test::RenderImage(panel);
    const CSpecialListCtrl& list = panel.GetList();
    // The three values passed to Finance give three rows. This must stop the test on failure,
    // because the loop below asks for rows 0 to 2.
    ASSERT_EQ(list.GetDataContainer()->GetRowCount(), 3);
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      const CRect rect = list.GetItemRect(0, row, 20);
      // The bounds start outside the image on the far side, so the first matching pixel replaces
      // them, and a valueRight still at -1 means that no value was drawn.
      int valueLeft = image.width(), valueRight = -1, captionRight = -1;
      for (int y = rect.top; y < rect.bottom; ++y) {
        // The scan covers the image's full width and not just the cell's rectangle, so ink that
        // leaves its cell is still measured.
        for (int x = 0; x < image.width(); ++x) {
          const QRgb p = image.pixel(x, y);
          if (isValue(p)) {
            valueLeft = std::min(valueLeft, x);
            valueRight = std::max(valueRight, x);
          } else if (isCaption(p)) {
            captionRight = std::max(captionRight, x);
          }
        }
      }
      ASSERT_GE(valueRight, 0) << "no value drawn";
      // At width 260 the last pixel column is 259, so the ink may reach 257 at most and two
      // columns stay free.
      EXPECT_LT(valueRight, width - 2) << "the value's ink reaches the panel's edge";
      EXPECT_LT(captionRight, valueLeft) << "the caption runs into the value";
    }
    if (width == 260) vt::test::RenderToPng(host, "finance_panel_values");
  }
}

// A main window that keeps the commands it was sent.
class CCommandRecorder : public quotes_test::CMainRecorder {
 public:
  std::vector<WPARAM> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The command is noted before the base class handles it, so the list keeps the order of
    // arrival, and the base class still sees every message.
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
  // The hot boards are built from the classification records, so those must be added first.
  CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.1f), Quote(u"600036SH", At(10, 0), 10, 10.3f)});
  Select(u"600000SH");
  CBelongBKWnd panel;
  Show(panel, CRect(0, 0, 260, 300));
  // This pointer is used again after the later broadcasts, so the checks there also rely on the
  // panel refreshing its rows inside the same container. If the panel put in a new one, the
  // pointer would no longer show the list's rows.
  auto* rows = static_cast<CSpecialListBelongBKContainer*>(panel.m_wndList.GetDataContainer().get());
  ASSERT_EQ(rows->GetRowCount(), 2);
  const CSpecialListBelongBKRow& board = *rows->GetBoardRow(0);
  EXPECT_TRUE(board.m_bAnalysed);
  EXPECT_EQ(board.m_nBoardID, 51);
  EXPECT_EQ(Text(board.m_strLine), u"[行业] : <银行>");
  EXPECT_EQ(Text(board.m_strLeader), u"<领涨 : 招商银行>");
  // The board's change is the mean of its two stocks: 10.1 and 10.3 on a close of 10 are +1% and
  // +3%, giving +2.00%. The leader is the stock with the larger gain.
  EXPECT_EQ(Text(board.m_strChange), u"<涨幅 : +2.00%>");
  EXPECT_EQ(board.ChangeColor(), RaiseTextColor);
  EXPECT_FALSE(rows->GetBoardRow(1)->m_bAnalysed);
  // A directory directly under the root has no parent name, so the brackets stay empty, and the
  // user's own directory is listed without analysis.
  EXPECT_EQ(Text(rows->GetBoardRow(1)->m_strLine), u"[] : <我的>");
  vt::test::RenderToPng(host, "board_panel");

  // Every broadcast refreshes the analysed boards.
  Deliver({Quote(u"600000SH", At(10, 1), 10, 9.9f), Quote(u"600036SH", At(10, 1), 10, 9.85f)});
  // Now the changes are -1% and -1.5%, so the mean is -1.25%. The lead passes to the stock that
  // fell least.
  EXPECT_EQ(Text(rows->GetBoardRow(0)->m_strChange), u"<涨幅 : -1.25%>");
  EXPECT_EQ(rows->GetBoardRow(0)->ChangeColor(), FallTextColor);
  EXPECT_EQ(Text(rows->GetBoardRow(0)->m_strLeader), u"<领涨 : 浦发银行>");
  Deliver({Quote(u"600000SH", At(10, 2), 10, 10.0f), Quote(u"600036SH", At(10, 2), 10, 10.0f)});
  // A mean of exactly zero is shown as dashes in the neutral colour, not as 0.00%.
  EXPECT_EQ(Text(rows->GetBoardRow(0)->m_strChange), u"<涨幅 : -->");
  EXPECT_EQ(rows->GetBoardRow(0)->ChangeColor(), EqualTextColor);

  // A double-click shows another board's stocks in the quote list, and an analysed board
  // in the sector analysis window (347), brought forward there after it opened.
  CCommandRecorder main;
  ASSERT_TRUE(main.Make(RECT{0, 0, 100, 100}));
  vt::test::QtApp().m_pMainWnd = &main;
  // These are static so that the lambda below can reach them without a capture. Statics outlive a
  // run of the test, so they are set again before use.
  static std::vector<std::pair<int, int>> shown;
  static CCommandRecorder* recorder = nullptr;
  static size_t commandsBefore = 0;
  shown.clear();
  recorder = &main;
  SetSectorShower([](int parentId, int boardId) {
    shown.emplace_back(parentId, boardId);
    // The number of commands already recorded is kept at the moment the board is shown, which lets
    // the test check the order of two different kinds of call.
    commandsBefore = recorder->commands.size();
  });
  rows->GetBoardRow(1)->OnDoubleClick(rows);
  rows->GetBoardRow(0)->OnDoubleClick(rows);
  // The shower is removed before the test ends, because its lambda reads through a pointer to the
  // local window.
  SetSectorShower(nullptr);
  // Row 1 is clicked first and sends only its command; row 0 then sends 347 and calls the shower
  // with parent 50 and board 51. Both commands were therefore recorded before that call.
  EXPECT_EQ(main.commands, (std::vector<WPARAM>{20057, 347}));
  EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{50, 51}}));
  EXPECT_EQ(commandsBefore, 2u);  // after the window's command
  // The application gets the fixture's window back before the local one is destroyed, so it never
  // points at a dead window.
  vt::test::QtApp().m_pMainWnd = &mainWnd;
  main.DestroyWindow();

  // A stock that no board holds gives an empty list.
  Select(u"601398SH");
  EXPECT_EQ(panel.m_wndList.GetDataContainer()->GetRowCount(), 0);
}

namespace {

// A result over `periods` bars named `name`, with the given explanation texts at `bar`.
CCache_Jsfx::ResultPtr Explained(const char16_t* name, int periods, int bar, std::vector<const char16_t*> texts) {
  auto result = std::make_shared<CFormulaResult>();
  result->InitializeForAllPeriod(KLINE_TYPE_DAY, periods, 1, 0, periods, 0, 0, 0, {}, {});
  result->SetFormulaName(name);
  for (const char16_t* text : texts) {
    CXStringT taken = text;
    result->Add_ExplainText_Action(bar, taken, u"宋体", CSize(8, 16), false, false, 0xFFFFFF, 0);
  }
  return result;
}

std::vector<std::u16string> ExplainTexts(CSpecialListExplainContainer& rows) {
  std::vector<std::u16string> texts;
  for (int i = 0; i < rows.GetRowCount(); ++i) {
    const auto* runner = dynamic_cast<const CExplainTextRunner*>(rows.GetExplainRow(i)->m_pRunner.get());
    // A row whose runner is not a text runner yields a question mark instead of being skipped, so
    // positions in the result still match row numbers.
    texts.push_back(runner != nullptr ? Text(runner->GetText()) : u"?");
  }
  return texts;
}

// An explanation panel whose page mode the test chooses.
class CPagedExplainWnd : public CExplainWnd {
 public:
  // The mode is read at each call, so a test can change it while the panel is shown.
  int m_nMode = KLINE_MODE_KLINE;
  int GetPageKLineMode() override { return m_nMode; }
};

}  // namespace

TEST(ExplainRows, OneFormulaListsItsTextsTwoOrMoreGetHeadings) {
  vt::test::QtApp();
  CSpecialListExplainContainer one;
  // KDJ has its text at bar 121, one past the bar asked for. Only MACD has something to list at
  // 120, so no heading is needed to tell formulas apart.
  CExplainWnd::AddBarRows({Explained(u"MACD", 200, 120, {u"金叉", u"放量"}), Explained(u"KDJ", 200, 121, {u"超买"})},
                          120, one);
  EXPECT_EQ(ExplainTexts(one), (std::vector<std::u16string>{u"金叉", u"放量"}));
  EXPECT_FALSE(one.GetExplainRow(0)->m_bHeading);

  CSpecialListExplainContainer two;
  CExplainWnd::AddBarRows({Explained(u"MACD", 200, 120, {u"金叉"}), Explained(u"KDJ", 200, 120, {u"超买"}),
                           Explained(u"SHORT", 100, 120, {})},  // fewer periods than the bar: left out
                          120, two);
  // Each formula's heading stands directly before its own texts, and the formulas keep the order
  // in which their results were passed.
  EXPECT_EQ(ExplainTexts(two), (std::vector<std::u16string>{u"•MACD•", u"金叉", u"•KDJ•", u"超买"}));
  const auto* heading = dynamic_cast<const CExplainTextRunner*>(two.GetExplainRow(0)->m_pRunner.get());
  ASSERT_NE(heading, nullptr);
  EXPECT_TRUE(heading->IsBold());
  EXPECT_TRUE(heading->IsUnderline());
  EXPECT_EQ(heading->GetBackColor(), 0x640014u);
  // The second heading has a line along its top; the list's first row has none.
  const auto solidLines = [&](int row) {
    CRecordingDC dc(260, 24);
    two.GetRow(row)->OnDrawRow(&dc, &two, row, CRect(0, 0, 260, 24), row == 0, false);
    return dc.Find("DrawLine").size();
  };
  // Rows 0 and 2 are both headings, so comparing them leaves just the top line as the difference,
  // and lines common to every heading need no fixed count.
  EXPECT_EQ(solidLines(2), solidLines(0) + 1);
  CRecordingDC picture(260, 96);
  picture.FillSolidRect(0, 0, 260, 96, 0);
  for (int row = 0; row < two.GetRowCount(); ++row) {
    two.GetRow(row)->OnDrawRow(&picture, &two, row, CRect(0, row * 24, 260, row * 24 + 24), row == 0, false);
  }
  vt::test::RenderToPng(picture, 260, 96, "explain_rows");

  // The bar: the cursor's, else the last one shown, within the bars.
  EXPECT_EQ(CExplainWnd::ShownBar(120, 180, 0, 200), 120);
  // A cursor of -1 means none, and the second argument is one past the last bar shown: 180 gives
  // 179, 240 gives 239 and is cut to 199, and 0 gives -1 and is raised to 0.
  EXPECT_EQ(CExplainWnd::ShownBar(120, 180, -1, 200), 179);
  EXPECT_EQ(CExplainWnd::ShownBar(120, 240, -1, 200), 199);
  EXPECT_EQ(CExplainWnd::ShownBar(0, 0, -1, 200), 0);
}

TEST_F(StockPanelsTest, ExplanationPanelFollowsOnlyItsOwnPagesChart) {
  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.1f)});
  Select(u"600000SH");
  CPagedExplainWnd panel;
  panel.m_nMode = KLINE_MODE_FST;
  Show(panel, CRect(0, 0, 260, 300));
  EXPECT_EQ(panel.GetDefaultSize(), CSize(-1, -1));
  EXPECT_EQ(panel.m_wndList.m_nMinBlockWidth, 22260);
  // Holding the old container keeps it alive, so a new one cannot take the same address and the
  // pointer comparisons below are reliable.
  const auto held = panel.m_wndList.GetDataContainer();
  // In an intraday page, selecting another stock leaves the panel as it was.
  Select(u"600036SH");
  EXPECT_EQ(panel.m_wndList.GetDataContainer(), held);
  // The cross-hair over the chart of its own mode rebuilds it; over the other mode it does not.
  CDataCacheEngine::SetIsCrossLineMode(true);
  // The message itself carries no mode; the panel compares its page mode with the engine's current
  // one, so this must be set before the message is sent.
  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  panel.SendMessage(StockMessage(SMT_MouseMove), 0, 0);
  EXPECT_EQ(panel.m_wndList.GetDataContainer(), held);
  CDataCacheEngine::SetNowKMode(KLINE_MODE_FST);
  panel.SendMessage(StockMessage(SMT_MouseMove), 0, 0);
  EXPECT_NE(panel.m_wndList.GetDataContainer(), held);
  // The cross-line mode is shared by the whole process and is switched off again, or later
  // selections and tests would run with it.
  CDataCacheEngine::SetIsCrossLineMode(false);
  // A K-line page's panel starts again from its top on a new selection.
  panel.m_nMode = KLINE_MODE_KLINE;
  // The list is scrolled away from its top by hand, so that the reset to row 0 can be seen.
  panel.m_wndList.m_nTopRow = 3;
  const auto before = panel.m_wndList.GetDataContainer();
  Select(u"600000SH");
  EXPECT_NE(panel.m_wndList.GetDataContainer(), before);
  EXPECT_EQ(panel.m_wndList.m_nTopRow, 0);
}

namespace {

// The four figures change meaning with the kind. For kind 1 they are dividend, rights price, bonus
// ratio and rights ratio; for kind 5 the same fields hold the floating and total shares before the
// change, then both after it.
tag_POWER_RECORD_STRUCT Event(int kind, CAdvDateTime date, float a, float b, float c, float d) {
  tag_POWER_RECORD_STRUCT event;
  event.Kind = kind;
  event.Date = date;
  event.Dividend = a;
  event.RightsPrice = b;
  event.BonusRatio = c;
  event.RightsRatio = d;
  return event;
}

}  // namespace

TEST_F(StockPanelsTest, ExRightsPanelListsEventsNewestFirstWithTheirNonZeroFigures) {
  tag_POWERSTRUCT events;
  events.StockID = Id(u"600000SH");
  // The records are stored oldest first and the panel reverses them: row 0 is the 2024 event, row
  // 1 that of 2023 and row 2 that of 2022.
  events.Records = {Event(1, CAdvDateTime(2022, 7, 20), 0.5f, 0, 0.3f, 0),
                    Event(5, CAdvDateTime(2023, 3, 1), 2800000, 2900000, 2950000, 2960000),
                    Event(7, CAdvDateTime(2024, 1, 5), 0, 0, 0, 0)};
  CPowerMemoryDb::AddSingleRecord(events);
  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.1f), Quote(u"600036SH", At(10, 0), 10, 10.1f)});
  Select(u"600000SH");
  CPowerWnd panel;
  Show(panel, CRect(0, 0, 260, 300));
  auto* rows = static_cast<CSpecialListPowerContainer*>(panel.m_wndList.GetDataContainer().get());
  ASSERT_EQ(rows->GetRowCount(), 3);
  EXPECT_EQ(rows->GetPowerRow(0)->m_Record.GetTypeText(), CXStringT(u"未知变动"));
  EXPECT_TRUE(rows->GetPowerRow(0)->GetFigureTexts().empty());
  using Pairs = std::vector<std::pair<CXStringT, CXStringT>>;
  // The zero rights price and rights ratio are left out. Figures of this kind have two decimals,
  // while the share counts of kind 5 have one.
  EXPECT_EQ(rows->GetPowerRow(2)->GetFigureTexts(), (Pairs{{u"每股红利 : ", u"0.50"}, {u"送转股 : ", u"0.30"}}));
  EXPECT_EQ(rows->GetPowerRow(1)->GetFigureTexts(),
            (Pairs{{u"前流通盘 : ", u"2800000.0"}, {u"前总股本 : ", u"2900000.0"}, {u"后流通盘 : ", u"2950000.0"},
                   {u"后总股本 : ", u"2960000.0"}}));
  // Two pairs: one red line; four: two yellow lines of two.
  const auto figureLines = [&](int row, COLORREF color) {
    CRecordingDC dc(260, 50);
    rows->GetRow(row)->OnDrawRow(&dc, rows, row, CRect(0, 0, 260, 50), false, false);
    std::set<int> tops;
    for (const CDrawRecord& r : dc.Find("DrawText")) {
      if (r.textColor == color) tops.insert(r.rect.top);
    }
    return tops.size();
  };
  EXPECT_EQ(figureLines(2, 0x0000FF), 1u);
  EXPECT_EQ(figureLines(1, 0x00FFFF), 2u);
  vt::test::RenderToPng(host, "ex_rights_panel");
  // A stock without events empties the list.
  Select(u"600036SH");
  EXPECT_EQ(panel.m_wndList.GetDataContainer()->GetRowCount(), 0);
}

// The whole column beside a chart: selecting another stock re-reads every panel.
TEST_F(StockPanelsTest, ASelectedStockIsReadByEveryPanel) {
  using quotes_test::Directory;
  using quotes_test::Entry;
  // Boards, finance figures and events are stored for 600036 only. The first selection, 600000,
  // must therefore show empty lists, which proves that the rows seen later came with the second
  // selection.
  CStockClassifyCustom::AddRecordFromDb({Directory(50, 0, u"行业"), Directory(51, 50, u"银行"),
                                         Entry(61, 51, Id(u"600036SH"))});
  CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
  CTDX_FinanceMemoryDb::AddRecord(Finance(u"600036SH", {{1, 500.0f}}));
  tag_POWERSTRUCT events;
  events.StockID = Id(u"600036SH");
  events.Records = {Event(1, CAdvDateTime(2023, 7, 1), 0.2f, 0, 0, 0)};
  CPowerMemoryDb::AddSingleRecord(events);
  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.1f, 100), Quote(u"600036SH", At(10, 0), 10, 9.9f, 200)});
  Select(u"600000SH");
  CRealTimeTextWnd quote;
  CRealTimeListByPankouWnd ticks;
  CRealTimeListByPriceWnd prices;
  CFinanceWnd finance;
  CBelongBKWnd boards;
  CPowerWnd power;
  Show(quote, CRect(0, 0, 260, 400), 1);
  Show(ticks, CRect(260, 0, 520, 200), 2);
  Show(prices, CRect(260, 200, 520, 400), 3);
  Show(finance, CRect(520, 0, 780, 200), 4);
  Show(boards, CRect(520, 200, 780, 300), 5);
  Show(power, CRect(520, 300, 780, 400), 6);
  // The parameter is the list panels' common base class, so one lambda serves all five of them;
  // the quote text panel is checked by its title instead.
  const auto rows = [](CRowListPanelWnd& panel) { return panel.m_wndList.GetDataContainer()->GetRowCount(); };
  EXPECT_EQ(rows(finance), 0);
  EXPECT_EQ(rows(boards), 0);
  EXPECT_EQ(rows(power), 0);

  Select(u"600036SH");
  EXPECT_EQ(quote.m_strTitle, CXStringT(u"600036(招商银行)"));
  ASSERT_EQ(rows(ticks), 1);
  // The row count alone would not tell the stocks apart, since each had one quote delivered. The
  // price does: 9.9 belongs to 600036 and 10.1 to 600000.
  EXPECT_FLOAT_EQ(static_cast<CSpecialListPankouContainer*>(ticks.m_wndList.GetDataContainer().get())
                      ->GetPankouRow(0)->m_fPrice,
                  9.9f);
  EXPECT_EQ(rows(prices), 1);
  EXPECT_EQ(rows(finance), 1);
  EXPECT_EQ(rows(boards), 1);
  EXPECT_EQ(rows(power), 1);
  vt::test::RenderToPng(host, "stock_panels_column");
}

}  // namespace panels_test
