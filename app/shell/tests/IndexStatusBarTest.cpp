// The index status bar: its quote panes fed by the default driver over the simulated
// market through the dispatch centre, the text and colour of a quote, and what a
// double-click on a pane does; rendered to a PNG.
#include "app/shell/frame/IndexStatusBar.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "standins/simmarket/SimMarket.h"
#include "store/market/MarketMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace indexbar_test {

using simmarket::CSimMarket;

// Each index has a label pane followed by its quote pane, so a pair of neighbours stands for one
// index. SetUp passes the count 8 to SetIndicators by hand, so the two must change together.
constexpr UINT kIndexPanes[] = {ID_INDICATOR_SH, ID_INDICATOR_SH_VALUE, ID_INDICATOR_SZ,  ID_INDICATOR_SZ_VALUE,
                                ID_INDICATOR_ZXB, ID_INDICATOR_ZXB_VALUE, ID_INDICATOR_CYB, ID_INDICATOR_CYB_VALUE};

// The quote as a reader of the pane expects it, written out here on its own.
CXStringT Expected(double last, double close, double amount) {
  // Turnover is shown in units of 1e8, so 25e9 prints as 250.00. The buffer is widened character
  // by character, which holds only for ASCII, so the unit sign is appended afterwards as a UTF-16
  // literal.
  char text[128];
  // A zero previous close gives 0 percent instead of a division by zero, while the change is still
  // last minus zero: 12.5 shows a change of 12.50.
  const double percent = close > 0 ? (last - close) / close * 100 : 0;
  std::snprintf(text, sizeof(text), "%.2f   %.2f   %.2f%%    %.2f", last, last - close, percent, amount / 1e8);
  return CXStringT(std::u16string(text, text + std::strlen(text))) + u"亿";
}

// COLORREF keeps red in the low byte, so 0x0000FF is red for a rise and 0x00FF00 is green for a
// fall. Worked case: 3010.5 against 3000 is 10.5 up, and 10.5 / 3000 is 0.35%.
TEST(IndexPaneQuote, ShowsPriceChangePercentAndAmountInTheColourOfTheChange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double last, close, amount;
    const char16_t* text;
    bool colored;
    COLORREF color;
  } cases[] = {
      {3010.5, 3000, 25e9, u"3010.50   10.50   0.35%    250.00亿", true, 0x0000FF},
      {2970, 3000, 1.234e8, u"2970.00   -30.00   -1.00%    1.23亿", true, 0x00FF00},
      {3000, 3000, 0, u"3000.00   0.00   0.00%    0.00亿", true, 0xFFFFFF},
      // No previous close: no percent, and white.
      {12.5, 0, 5e7, u"12.50   12.50   0.00%    0.50亿", true, 0xFFFFFF},
      // Not a number: the colour stays as it was.
      {nan, 3000, 0, u"nan   nan   nan%    0.00亿", false, 0},
  };
  for (const auto& c : cases) {
    const IndexPaneQuote quote = FormatIndexPaneQuote(c.last, c.close, c.amount);
    EXPECT_EQ(quote.text, CXStringT(c.text)) << c.last;
    EXPECT_EQ(quote.colored, c.colored) << c.last;
    // With colored false the quote carries no colour for the pane to take, so the value of color
    // is left unchecked.
    if (c.colored) {
      EXPECT_EQ(quote.color, c.color) << c.last;
    }
  }
}

// The forms run from widest to narrowest: the text as given, single spaces between fields, the
// change left out, then the amount without decimals. Price, percent and amount stay in each of
// them.
TEST(IndexPaneQuote, NarrowPanesCloseUpTheFieldsThenLeaveOutTheChangeButNeverTheAmount) {
  const std::vector<CXStringT> forms = IndexPaneForms(u"3010.50   -10.50   -0.35%    250.00亿");
  // Fatal, because the next lines index the vector up to 3.
  ASSERT_EQ(forms.size(), 4u);
  EXPECT_EQ(forms[0], CXStringT(u"3010.50   -10.50   -0.35%    250.00亿"));
  EXPECT_EQ(forms[1], CXStringT(u"3010.50 -10.50 -0.35% 250.00亿"));
  EXPECT_EQ(forms[2], CXStringT(u"3010.50 -0.35% 250.00亿"));
  EXPECT_EQ(forms[3], CXStringT(u"3010.50 -0.35% 250亿"));
  // 0.50 becomes 0 here, not 1: the short amount is not rounded up at the half.
  EXPECT_EQ(IndexPaneForms(u"12.50   12.50   0.00%    0.50亿").back(), CXStringT(u"12.50 0.00% 0亿"));
  // A price that is not a number closes up like any other.
  EXPECT_EQ(IndexPaneForms(u"nan   nan   nan%    0.00亿").back(), CXStringT(u"nan nan% 0亿"));
  // A pane that holds no quote yet keeps its text as it is.
  EXPECT_EQ(IndexPaneForms(u"--"), std::vector<CXStringT>{CXStringT(u"--")});
  // Even empty text yields one form, so the list has an element to take with back().
  EXPECT_EQ(IndexPaneForms(u""), std::vector<CXStringT>{CXStringT()});
}

// Puts a bar with the eight index panes under a recording parent window. What a double-click sends
// to the parent is read back from owner.log, and what the feed writes is read from the pane texts.
class IndexStatusBarTest : public testing::Test {
 protected:
  void SetUp() override {
    shelltest::App();
    CRelayhub::Start();
    ASSERT_TRUE(owner.Make());
    // Only these two messages are of interest: a chosen stock and a menu-style command.
    owner.recorded = {kSelectStockMessage, WM_COMMAND};
    ASSERT_TRUE(indexes.Create(&owner, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR));
    ASSERT_TRUE(indexes.SetIndicators(kIndexPanes, 8));
    // Four quote panes of 300 take 1200 of the bar's 1500, which leaves 300 for the four labels.
    for (UINT id : {ID_INDICATOR_SH_VALUE, ID_INDICATOR_SZ_VALUE, ID_INDICATOR_ZXB_VALUE, ID_INDICATOR_CYB_VALUE}) {
      indexes.FindPane(id)->SetWidth(300);
    }
    indexes.MoveWindow(0, 0, 1500, 24, TRUE);
    // The layout follows the widths and the bar's size, since PaneCentre aims its clicks by the
    // resulting pane rectangles.
    indexes.RecalcLayout();
  }
  // The driver quits before the windows go, and messages still queued are pumped while the relay
  // hub is running.
  void TearDown() override {
    CStockDriverInterFace::QuitStockDriver();
    // TearDown also runs after a failed assertion in SetUp, when the bar may not have been created
    // yet.
    if (indexes.m_hWnd != 0) indexes.DestroyWindow();
    owner.DestroyWindow();
    vt::test::PumpPending();
    CRelayhub::Stop();
    CDataCacheEngine::Stop();
  }

  CXStringT PaneText(UINT id) { return indexes.FindPane(id)->GetText(); }
  CPoint PaneCentre(UINT id) {
    CRect rect;
    indexes.GetItemRect(indexes.CommandToIndex(id), &rect);
    return rect.CenterPoint();
  }
  // SendMessage returns after the bar has handled the click, so a test can read owner.log straight
  // away without pumping.
  void DoubleClick(UINT id) {
    const CPoint at = PaneCentre(id);
    indexes.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  }

  // Copies a built driver file into the test home's driver folder under the name given. The caller
  // creates that folder first.
  static void Install(const char* build, const char* name) {
    ASSERT_TRUE(ReplaceFileAtomically(vt::test::HomeDir() + "/driver/" + name, vt::test::ReadBytes(build)));
  }

  shelltest::CRecorderWnd owner;
  CStockStatusBar indexes;
  CMessageBoxRecorder boxes;
};

TEST_F(IndexStatusBarTest, TheDefaultDriverFillsTheFourIndexPanesAndABarWithoutThemIgnoresIt) {
  simmarket::SimOptions options;
  options.seed = 5;
  options.stockCount = 10;
  options.sessionDate = 20260302;
  // The rate stays at zero until the panes and the driver files are ready; SetRate(20, rounds)
  // below sets the feed going.
  options.roundsPerSecond = 0;
  CSimMarket::Configure(options);
  CSimMarket& market = CSimMarket::Get();
  market.SetRate(0, -1);
  market.SetRound(-1);  // the session starts again: an earlier run's feed moved the clock
  engine_test::MakeKLineFolders();
  ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + "/driver"));
  Install(TWINFEED_PATH, "Twinfeed.drv");
  Install(RTDRIVER_PATH, "LyPowerStock.dll");
  simmarket_test::ListSimulatedStocks();
  // The driver table and current index are static and outlive a test, so they are emptied before
  // LoadDriverTable fills them.
  CStockDriverInterFace::m_DriverTable.clear();
  CStockDriverInterFace::m_nCurrentDriverIndex = -1;

  // A bar without quote panes (the first bar) takes the broadcasts and ignores them.
  CStockStatusBar first;
  ASSERT_TRUE(first.Create(&owner, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR));
  const UINT clock[] = {ID_INDICATOR_CLOCK};
  ASSERT_TRUE(first.SetIndicators(clock, 1));
  first.SetPaneText(0, u"10:00:00");

  // Before any quote: nothing to show, the panes keep their texts.
  indexes.FindPane(ID_INDICATOR_SH_VALUE)->SetText(u"--");
  // This pane keeps whatever text SetUp left it, so the check covers an untouched pane as well as
  // one set to dashes.
  const CXStringT sme = PaneText(ID_INDICATOR_ZXB_VALUE);
  indexes.OnUpdateRealTime(0, 0);
  EXPECT_EQ(PaneText(ID_INDICATOR_SH_VALUE), CXStringT(u"--"));
  EXPECT_EQ(PaneText(ID_INDICATOR_ZXB_VALUE), sme);

  // Rounds count from 0, so four rounds end at round 3, which is why the checks use rounds - 1.
  const int rounds = 4;
  market.SetRate(20, rounds);
  CStockDriverInterFace::LoadDriverTable();
  CStockDriverInterFace::ConnectLYDriverDirectly();
  ASSERT_TRUE(CStockDriverInterFace::IsDriverConnected(0));
  const int today = market.SessionDay();
  const auto quote = [&](const char* letters, const char* code) {
    // The expected quotes are asked from the market itself for the final round, before the feed
    // gets there, so no price is written into the test.
    return market.Quote(market.FindStock(letters, code), today, rounds - 1);
  };
  const std::pair<UINT, simmarket::SimQuote> panes[] = {{ID_INDICATOR_SH_VALUE, quote("SH", "1A0001")},
                                                        {ID_INDICATOR_SZ_VALUE, quote("SZ", "399001")},
                                                        {ID_INDICATOR_ZXB_VALUE, quote("SZ", "399005")},
                                                        {ID_INDICATOR_CYB_VALUE, quote("SZ", "399006")}};
  // Reaching the last round is not enough: its quotes still have to travel through the driver and
  // the message queue to the panes. The wait therefore also needs all four texts to match.
  ASSERT_TRUE(vt::test::PumpUntil([&] {
    if (market.Round() != rounds - 1) return false;
    for (const auto& [id, quote] : panes) {
      if (PaneText(id) != Expected(quote.price, quote.lastClose, quote.amount)) return false;
    }
    return true;
  })) << ToUtf8(PaneText(ID_INDICATOR_SH_VALUE)) << " / " << ToUtf8(PaneText(ID_INDICATOR_CYB_VALUE));

  for (const auto& [id, quote] : panes) {
    const COLORREF color = quote.price > quote.lastClose   ? 0x0000FF
                           : quote.price < quote.lastClose ? 0x00FF00
                                                           : 0xFFFFFF;
    EXPECT_EQ(indexes.FindPane(id)->GetTextColor(), color) << id;
    EXPECT_EQ(indexes.FindPane(id)->GetBackgroundColor(), 0x000000u) << id;
  }
  // The clock text has survived the whole feed.
  EXPECT_EQ(first.GetPaneText(0), CXStringT(u"10:00:00"));

  vt::test::PumpPending();
  vt::test::RenderToPng(indexes, "index_status_bar");
  first.DestroyWindow();
}

TEST_F(IndexStatusBarTest, DoubleClicksOpenAnIndexByItsLabelOrQuoteConnectAndShowThePopUp) {
  engine_test::MakeKLineFolders();
  const int32_t shenzhen = CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_399001SZ);
  // The label and the quote beside it must select the same stock.
  for (UINT pane : {ID_INDICATOR_SZ, ID_INDICATOR_SZ_VALUE}) {
    owner.log.clear();
    DoubleClick(pane);
    // Comparing the whole vector also fails on a second message from one double-click. The stock
    // id travels in WPARAM.
    ASSERT_EQ(owner.Of(kSelectStockMessage), std::vector<WPARAM>{static_cast<WPARAM>(shenzhen)}) << pane;
  }
  owner.log.clear();
  DoubleClick(ID_INDICATOR_CYB);
  EXPECT_EQ(owner.Of(kSelectStockMessage),
            std::vector<WPARAM>{static_cast<WPARAM>(CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_399006SZ))});

  // The connect and pop-up buttons live on the first bar.
  CStockStatusBar first;
  ASSERT_TRUE(first.Create(&owner, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR));
  const UINT buttons[] = {ID_INDICATOR_CLOCK, ID_INDICATOR_POPMSG, ID_INDICATOR_CONNECT};
  ASSERT_TRUE(first.SetIndicators(buttons, 3));
  for (int i = 0; i < 3; ++i) first.GetPane(i)->SetWidth(60);
  // The other bar covers 0 to 24, so this one starts at 30 to keep clear of it.
  first.MoveWindow(0, 30, 600, 24, TRUE);
  first.RecalcLayout();
  // The fixture's DoubleClick aims at the index bar only; this does the same for the local bar.
  const auto dblclk = [&](UINT id) {
    CRect rect;
    first.GetItemRect(first.CommandToIndex(id), &rect);
    first.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y));
  };
  owner.log.clear();
  dblclk(ID_INDICATOR_CONNECT);
  // The whole WPARAM equals the command id, so its high word, the notification code, is zero as
  // for a menu command.
  EXPECT_EQ(owner.Of(WM_COMMAND), std::vector<WPARAM>{ID_CONNECT_SERVER});

  // With no message yet the pop-up rises with its waiting text.
  CAlphaPopWindow& pop = first.GetPopWindow();
  // The window exists before the first double-click but stays hidden until then.
  ASSERT_NE(pop.m_hWnd, 0u);
  EXPECT_FALSE(pop.IsWindowVisible());
  dblclk(ID_INDICATOR_POPMSG);
  EXPECT_TRUE(pop.IsWindowVisible());
  EXPECT_EQ(pop.GetTitle(), CXStringT(u"弹出消息"));
  EXPECT_EQ(pop.GetCurrentText(), CXStringT(u"尚未收到任何消息!"));
  // The window climbs over time, so messages are pumped until its top is more than 110 above the
  // bottom of the screen: on a height of 1080, above 970.
  ASSERT_TRUE(vt::test::PumpUntil([&] { return pop.GetCurrentTop() < pop.GetScreenHeight() - 110; }));
  first.DestroyWindow();
}

}  // namespace indexbar_test
