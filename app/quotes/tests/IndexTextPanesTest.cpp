// The index text panes: the twenty lines of the selected index or stock with its exchange's
// counters and A/B indexes, the order-book request at most once a second per stock, the
// line heights, the centred title, and the second pane's line per index of the exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/quotes/panels/RealTimeIndexTextWnd.h"
#include "app/quotes/panels/RealTimeTextWnd.h"
#include "app/quotes/panels/StockPanelWndTypes.h"
#include "app/quotes/tests/StockPanelsTestSupport.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "platform/core/Encoding.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/market/MarketMemoryDb.h"
#include "store/tests/MarketTestData.h"

namespace indexpanes_test {

using panels_test::Text;
using quotes_test::Id;
using store_test::At;
using store_test::Quote;

class IndexTextPanesTest : public panels_test::StockPanelsTest {
 protected:
  void SetUp() override {
    StockPanelsTest::SetUp();
    // The exchanges' well-known indexes (1A0001SH is in the small market already).
    std::vector<tag_STOCK_MARKET_STRUCT> indexes;
    int16_t n = 20;
    for (const auto& [code, market, name] :
         std::initializer_list<std::tuple<const char16_t*, const char*, const char16_t*>>{
             {u"1A0002", "SH", u"A股指数"},  {u"1A0003", "SH", u"B股指数"},  {u"1B0007", "SH", u"上证180"},
             {u"1B0016", "SH", u"上证50"},   {u"000009", "SH", u"上证380"},  {u"000132", "SH", u"上证100"},
             {u"000133", "SH", u"上证150"},  {u"1B0009", "SH", u"国债指数"}, {u"1B0008", "SH", u"基金指数"},
             {u"1B0010", "SH", u"企债指数"}, {u"399107", "SZ", u"深证A指"},  {u"399108", "SZ", u"深证B指"},
             {u"399002", "SZ", u"成分A指"},  {u"399003", "SZ", u"成分B指"},  {u"399004", "SZ", u"深证100R"},
             {u"399005", "SZ", u"中小板指"}, {u"399006", "SZ", u"创业板指"}, {u"399007", "SZ", u"深证300"},
             {u"399008", "SZ", u"中小300"}}) {
      indexes.push_back(store_test::Raw(code, market, n++, name));
    }
    CMarketMemoryDb::AddRecords(indexes, true);
    Deliver({Quote(u"600000SH", At(10, 0), 10, 10.5f, 3000), Quote(u"000001SZ", At(10, 0), 12, 11.4f),
             Quote(u"1A0002SH", At(10, 0), 3100, 3131), Quote(u"1A0003SH", At(10, 0), 260, 257.4f),
             Quote(u"399107SZ", At(10, 0), 1950, 1969.5f), Quote(u"1B0007SH", At(10, 0), 8200, 8282)});
    vt::test::PumpPending();
  }
  static std::u16string Caption(const BoxTextInfoVector& lines, size_t i) { return Text(lines.at(i).strCaption); }
};

TEST_F(IndexTextPanesTest, TheTwentyLinesFollowTheSelectedStockAndItsExchange) {
  RegisterStockPanelWndTypes();
  EXPECT_EQ(GetWndTypeCreator(u"(指数)实时动态行情"), &CRealTimeIndexTextWnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"(指数)实时动态行情2"), &CRealTimeIndexTextWnd2::CreateObject);
  CRealTimeIndexTextWnd pane;
  EXPECT_EQ(pane.GetDefaultSize(), CSize(260, 0));
  Show(pane, CRect(0, 0, 260, 420));
  EXPECT_EQ(pane.m_lines.size(), 20u);

  Select(u"600000SH");
  EXPECT_EQ(Text(pane.m_strTitle), u"600000(浦发银行)");
  EXPECT_EQ(Caption(pane.m_lines, 0), u"最新指数");
  EXPECT_NEAR(pane.m_lines[0].dValue, 10.5, 1e-4);
  EXPECT_NEAR(pane.m_lines[3].dValue, 5, 1e-3);  // 指数涨幅
  EXPECT_EQ(Caption(pane.m_lines, 11), u"上涨家数");
  EXPECT_EQ(pane.m_lines[11].dValue, CRealtimeMemoryDb::GetSZJS(true));
  EXPECT_EQ(pane.m_lines[11].crColor, 0xF4E202u);
  EXPECT_EQ(Caption(pane.m_lines, 16), u"上证A股");
  EXPECT_NEAR(pane.m_lines[16].dValue, 3131, 1e-2);
  EXPECT_EQ(Caption(pane.m_lines, 17), u"上A涨跌");
  EXPECT_NEAR(pane.m_lines[17].dValue, 31, 1e-2);
  EXPECT_EQ(Caption(pane.m_lines, 18), u"上证B股");
  EXPECT_EQ(Caption(pane.m_lines, 19), u"上B涨跌");
  vt::test::RenderToPng(pane, "index_text_pane");

  Select(u"000001SZ");
  EXPECT_EQ(Caption(pane.m_lines, 16), u"深证A股");
  EXPECT_NEAR(pane.m_lines[16].dValue, 1969.5, 1e-2);
  EXPECT_EQ(Caption(pane.m_lines, 19), u"深B涨跌");
  EXPECT_EQ(pane.m_lines[12].dValue, CRealtimeMemoryDb::GetXDJS(false));
}

TEST_F(IndexTextPanesTest, TheOrderBookIsAskedAtMostOnceASecondPerStock) {
  CRealTimeIndexTextWnd pane;
  Show(pane, CRect(0, 0, 260, 420));
  Select(u"600000SH");
  EXPECT_EQ(pane.m_nBookRequests, 1);
  // The ask's time is set rather than awaited: on a crowded machine the three messages
  // below can take longer than the second they are meant to fall within.
  const auto asked = std::chrono::steady_clock::now();
  pane.m_tAsked = asked + std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) pane.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  EXPECT_EQ(pane.m_nBookRequests, 1);  // within the second
  pane.m_tAsked = asked - std::chrono::milliseconds(1001);
  pane.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  EXPECT_EQ(pane.m_nBookRequests, 2);
  Select(u"000001SZ");  // another stock is asked for at once
  EXPECT_EQ(pane.m_nBookRequests, 3);
}

TEST_F(IndexTextPanesTest, LinesAreTwentyPixelsApartOrMoreAndTheTitleIsCentredAsAWhole) {
  CRealTimeIndexTextWnd pane;
  Show(pane, CRect(0, 0, 260, 420));
  for (const auto& [height, line] : {std::pair{420, 20}, {620, 30}, {300, 20}, {10, 20}}) {
    pane.MoveWindow(0, 0, 260, height);
    EXPECT_EQ(pane.m_nLineHeight, line) << height;
  }
  EXPECT_EQ(CRealTimeIndexTextWnd::TitleOffset(260, 100), 80);
}

TEST_F(IndexTextPanesTest, TheSecondPaneShowsTheIndexesOfTheSelectedStocksExchange) {
  CRealTimeIndexTextWnd2 pane;
  Show(pane, CRect(0, 0, 260, 100));
  EXPECT_TRUE(pane.m_lines.empty() || CDataCacheEngine::GetSelectedCache() != nullptr);
  Select(u"600000SH");
  ASSERT_EQ(pane.m_lines.size(), 9u);
  EXPECT_EQ(Caption(pane.m_lines, 0), u"上证指数");
  EXPECT_EQ(Caption(pane.m_lines, 1), u"上证180");
  EXPECT_NEAR(pane.m_lines[1].dValue, 8282, 1e-2);
  EXPECT_EQ(Caption(pane.m_lines, 8), u"企债指数");
  pane.InvalidateWindow();
  vt::test::RenderToPng(pane, "index_text_pane2");
  EXPECT_EQ(pane.m_nLineHeight, 20);  // 100 / 9, at least 20
  Select(u"000001SZ");
  ASSERT_EQ(pane.m_lines.size(), 7u);
  EXPECT_EQ(Caption(pane.m_lines, 0), u"成分A指");
  EXPECT_EQ(Caption(pane.m_lines, 4), u"创业板指");
  EXPECT_EQ(Caption(pane.m_lines, 6), u"中小300");
}

// Over the simulated market every index the panes name is listed and quoted, so every line
// is filled: the index lines with an index selected, the inner and outer volume with an
// index or a stock whose order-book reply came (an index's reply has no book, only the
// volumes). Shanghai's 000009 index and the Shenzhen stock 000009 are listed side by side.
TEST_F(IndexTextPanesTest, OverTheSimulatedMarketEveryLineOfBothExchangesIsFilled) {
  simmarket::SimOptions options;
  options.seed = 66;
  options.stockCount = 400;
  options.sessionDate = 20260302;
  options.historyDays = 300;
  options.roundsPerSecond = 0;
  simmarket::CSimMarket::Configure(options);
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  simmarket_test::ListSimulatedStocks();
  const int minute = 240;  // the close: the limit-up and limit-down stocks are there
  const std::vector<tag_REALTIME_STRUCT> quotes = simmarket_test::SimulatedQuotes(market.SessionDay(), minute);
  Deliver(quotes);
  vt::test::PumpPending();
  const auto quoteOf = [&](const char16_t* code) {
    const auto found = std::find_if(quotes.begin(), quotes.end(),
                                    [&](const tag_REALTIME_STRUCT& q) { return q.m_StockID == Id(code); });
    return found != quotes.end() ? *found : tag_REALTIME_STRUCT();
  };
  CXStringT name;
  ASSERT_TRUE(CMarketMemoryDb::GetStockName(Id(u"000009SZ"), name));
  EXPECT_NE(Text(name), u"上证380");
  ASSERT_TRUE(CMarketMemoryDb::GetStockName(Id(u"000001SZ"), name));
  EXPECT_NE(Text(name), u"上证指数");

  CRealTimeIndexTextWnd text;
  CRealTimeIndexTextWnd2 list;
  CRealTimeTextWnd panel;
  Show(text, CRect(0, 0, 260, 420), 5);
  Show(list, CRect(260, 0, 520, 420), 6);
  Show(panel, CRect(520, 0, 780, 600), 7);
  // The quote panel's two tables of an index's page: Shanghai's ten, then Shenzhen's.
  const std::pair<const char16_t*, std::u16string> kIndexTables[] = {
      {u"1B0007SH", u"上证180"},  {u"1B0016SH", u"上证50"},   {u"000009SH", u"上证380"}, {u"000001SH", u"上证指数"},
      {u"1A0002SH", u"A股指数"},  {u"1A0003SH", u"B股指数"},  {u"1B0009SH", u"国债指数"}, {u"1B0008SH", u"基金指数"},
      {u"1B0010SH", u"企债指数"}, {u"000018SH", u"180金融"},  {u"399300SZ", u"沪深100"},  {u"399001SZ", u"深圳成指"},
      {u"399107SZ", u"深证A指"},  {u"399108SZ", u"深证B指"},  {u"399002SZ", u"成分A指"},  {u"399003SZ", u"成分B指"},
      {u"399106SZ", u"深证综指"}, {u"399004SZ", u"深证100R"}, {u"399005SZ", u"中小板指"}, {u"399006SZ", u"创业板指"}};
  struct Exchange {
    const char16_t* index;
    const char16_t* a;
    const char16_t* b;
    const char16_t* stock;
    std::vector<std::u16string> names;
    const char* render;
  };
  const Exchange exchanges[] = {
      {u"1A0001SH", u"1A0002SH", u"1A0003SH", u"600000SH",
       {u"上证指数", u"上证180", u"上证50", u"上证380", u"上证100", u"上证150", u"国债指数", u"基金指数", u"企债指数"},
       "index_text_panes_simulated_shanghai"},
      {u"399001SZ", u"399107SZ", u"399108SZ", u"000009SZ",
       {u"成分A指", u"成分B指", u"深证100R", u"中小板指", u"创业板指", u"深证300", u"中小300"},
       "index_text_panes_simulated_shenzhen"},
  };
  for (const Exchange& exchange : exchanges) {
    const bool shanghai = exchange.names.size() == 9;
    Select(exchange.index);
    EXPECT_NEAR(text.m_lines[0].dValue, quoteOf(exchange.index).m_fNewPrice, 1e-2);
    EXPECT_NEAR(text.m_lines[4].dValue, quoteOf(exchange.index).m_fVolume, 1);  // 总成交量
    EXPECT_GT(text.m_lines[11].dValue + text.m_lines[12].dValue + text.m_lines[13].dValue, 100);
    EXPECT_EQ(text.m_lines[14].dValue, CRealtimeMemoryDb::GetZTJS(shanghai));
    EXPECT_GT(text.m_lines[14].dValue + text.m_lines[15].dValue, 0);
    EXPECT_NEAR(text.m_lines[16].dValue, quoteOf(exchange.a).m_fNewPrice, 1e-2);
    EXPECT_NEAR(text.m_lines[18].dValue, quoteOf(exchange.b).m_fNewPrice, 1e-2);
    // The index's order-book replies, stored as the quote driver stores a reply without a
    // book: each shows at once, and a later one moves both lines on.
    for (const float outerShare : {0.4f, 0.7f}) {
      tag_REALTIME_STRUCT reply;
      reply.m_Time = quoteOf(exchange.index).m_Time;
      reply.m_fWaiPan = std::round(quoteOf(exchange.index).m_fVolume * outerShare);
      reply.m_fNeiPan = std::round(quoteOf(exchange.index).m_fVolume * (1 - outerShare));
      CRealtimeMemoryDb::UpdateOrderBook(Id(exchange.index), reply, false);
      text.SendMessage(StockMessage(SMT_UpdateDUVWeiTuoPan), 0, 0);
      EXPECT_EQ(text.m_lines[9].dValue, reply.m_fNeiPan) << outerShare;
      EXPECT_EQ(text.m_lines[10].dValue, reply.m_fWaiPan) << outerShare;
      EXPECT_GT(text.m_lines[10].dValue, 0);
    }
    text.InvalidateWindow();
    vt::test::PumpPending();
    vt::test::RenderToPng(text, shanghai ? "index_text_pane_simulated_index_shanghai"
                                         : "index_text_pane_simulated_index_shenzhen");
    ASSERT_EQ(list.m_lines.size(), exchange.names.size());
    for (size_t i = 0; i < exchange.names.size(); ++i) {
      EXPECT_EQ(Caption(list.m_lines, i), exchange.names[i]);
      EXPECT_GT(list.m_lines[i].dValue, 0) << i;
    }
    // The quote panel of the index: both tables, each row its index's price, none "--".
    CRecordingDC dc(260, 600);
    panel.OnDraw(&dc);
    const std::vector<CDrawRecord> drawn = dc.Find("DrawText");
    for (const auto& [code, caption] : kIndexTables) {
      std::vector<std::u16string> cell;
      for (const CDrawRecord& c : drawn) {
        if (std::u16string(c.text.begin(), c.text.end()) != caption) continue;
        for (const CDrawRecord& r : drawn) {
          if (r.rect == c.rect && r.text != c.text) cell.emplace_back(r.text.begin(), r.text.end());
        }
      }
      ASSERT_EQ(cell.size(), 2u) << Utf16ToUtf8(caption);  // the price and the change
      ASSERT_NE(cell[0], u"--") << Utf16ToUtf8(code);
      EXPECT_NEAR(std::stod(Utf16ToUtf8(cell[0])), quoteOf(code).m_fNewPrice, 5e-3) << Utf16ToUtf8(code);
      EXPECT_NE(cell[1], u"--") << Utf16ToUtf8(code);
    }
    panel.InvalidateWindow();
    vt::test::PumpPending();
    vt::test::RenderToPng(panel, shanghai ? "quote_panel_index_simulated_shanghai"
                                          : "quote_panel_index_simulated_shenzhen");
    // A stock of the exchange whose order book came, stored as the quote driver stores it.
    const CRealtimeMemoryDb::RecordPtr stored = CRealtimeMemoryDb::GetRealTime(Id(exchange.stock));
    tag_REALTIME_STRUCT book;
    {
      auto lock = CRealtimeMemoryDb::ReadLock();
      book = *stored;
    }
    book.m_fWaiPan = std::round(book.m_fVolume * 0.6f);
    book.m_fNeiPan = book.m_fVolume - book.m_fWaiPan;
    CRealtimeMemoryDb::AddSingleRecord(book);
    Select(exchange.stock);
    EXPECT_EQ(text.m_lines[9].dValue, book.m_fNeiPan);
    EXPECT_EQ(text.m_lines[10].dValue, book.m_fWaiPan);
    EXPECT_NEAR(text.m_lines[16].dValue, quoteOf(exchange.a).m_fNewPrice, 1e-2);
    ASSERT_EQ(list.m_lines.size(), exchange.names.size());
    text.InvalidateWindow();
    list.InvalidateWindow();
    vt::test::PumpPending();
    vt::test::RenderToPng(host, exchange.render);
  }
}

}  // namespace indexpanes_test
