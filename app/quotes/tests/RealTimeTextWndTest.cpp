// The quote text panel: its areas and order-book rows, the index view's breadth counts,
// the quote block's derived cells, and when it asks for the order book.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/quotes/panels/RealTimeTextWnd.h"
#include "app/quotes/tests/StockPanelsTestSupport.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/market/MarketMemoryDb.h"

namespace panels_test {
namespace {

std::vector<std::u16string> Texts(const CRecordingDC& dc) {
  std::vector<std::u16string> texts;
  for (const CDrawRecord& r : dc.Find("DrawText")) texts.emplace_back(r.text.begin(), r.text.end());
  return texts;
}

// The record found is a copy of its own: it outlives later lookups.
std::shared_ptr<const CDrawRecord> FindText(const CRecordingDC& dc, const std::u16string& text, int minTop = -1) {
  for (const CDrawRecord& r : dc.Find("DrawText")) {
    if (std::u16string(r.text.begin(), r.text.end()) == text && r.rect.top >= minTop) {
      return std::make_shared<const CDrawRecord>(r);
    }
  }
  return nullptr;
}

std::u16string Number(int value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

tag_REALTIME_STRUCT BookQuote(const char16_t* code, CAdvDateTime time, float price, float volume) {
  tag_REALTIME_STRUCT q = Quote(code, time, 10.0f, price, volume);
  for (int k = 0; k < 10; ++k) {
    q.m_fBuyPrice[k] = 9.99f - 0.01f * k;
    q.m_fBuyVolume[k] = 100.0f + k;
    q.m_fSellPrice[k] = 10.01f + 0.01f * k;
    q.m_fSellVolume[k] = 200.0f + k;
  }
  return q;
}

}  // namespace

TEST_F(StockPanelsTest, QuotePanelShowsTheLevelsItsHeightHoldsAroundTheMiddleLine) {
  vt::test::FixedFontMetricsScope metrics;
  Deliver({BookQuote(u"600000SH", At(10, 0), 10.05f, 1000)});
  Select(u"600000SH");
  CRealTimeTextWnd panel;
  Show(panel, CRect(0, 0, 260, 400));
  EXPECT_EQ(panel.GetDefaultSize(), CSize(260, 0));
  EXPECT_EQ(panel.m_rcTop, CRect(0, 0, 260, 220));
  EXPECT_EQ(panel.m_rcQuote, CRect(0, 220, 260, 380));
  EXPECT_EQ(panel.m_rcValuation, CRect(0, 380, 260, 400));
  EXPECT_EQ(CRealTimeTextWnd::BookRowCount(200, 12), 12);
  EXPECT_EQ(CRealTimeTextWnd::BookRowCount(500, 12), 20);
  EXPECT_EQ(CRealTimeTextWnd::BookRowCount(60, 12), 2);  // 3 rows fit, the odd one goes
  EXPECT_EQ(CRealTimeTextWnd::BookRowCount(30, 12), 0);

  CRecordingDC dc(260, 400);
  panel.OnDraw(&dc);
  EXPECT_EQ(panel.m_strTitle, CXStringT(u"600000(浦发银行)"));
  // Level numbers top to bottom, each row 16 pixels high from y 20: asks 6 to 1, bids 1 to 6.
  std::vector<std::pair<std::u16string, int>> levels;
  for (const CDrawRecord& r : dc.Find("DrawText")) {
    const std::u16string text(r.text.begin(), r.text.end());
    if (r.rect.left == 30 && r.rect.top < 220 && text.size() == 1) levels.emplace_back(text, r.rect.top);
  }
  const std::vector<std::pair<std::u16string, int>> expected = {
      {u"6", 20},  {u"5", 36},  {u"4", 52},  {u"3", 68},  {u"2", 84},  {u"1", 100},
      {u"1", 116}, {u"2", 132}, {u"3", 148}, {u"4", 164}, {u"5", 180}, {u"6", 196}};
  EXPECT_EQ(levels, expected);
  // Ask level 1 just above the middle, bid level 1 just below it.
  EXPECT_NE(FindText(dc, u"10.01"), nullptr);
  EXPECT_EQ(FindText(dc, u"10.01")->rect.top, 100);
  EXPECT_EQ(FindText(dc, u"9.99")->rect.top, 116);
  EXPECT_EQ(FindText(dc, u"10.06")->rect.top, 20);  // ask level 6

  // The limits of a previous close of 10.00: the exchange's 11.00 and 9.00.
  const auto limitUp = FindText(dc, u"涨停价:");
  ASSERT_NE(limitUp, nullptr);
  EXPECT_NE(FindText(dc, u"11.00", limitUp->rect.top), nullptr);
  EXPECT_NE(FindText(dc, u"9.00", limitUp->rect.top), nullptr);

  vt::test::RenderToPng(host, "quote_panel_stock");

  // A panel too low for two book rows draws the title and its lines only.
  CRecordingDC low(260, 215);
  panel.MoveWindow(0, 0, 260, 215);
  low.Clear();
  panel.OnDraw(&low);
  for (const std::u16string& text : Texts(low)) EXPECT_NE(text, u"1");
}

TEST_F(StockPanelsTest, QuotePanelDerivesItsLimitAndVolumeCells) {
  struct Case {
    float price, bid, ask;
    COLORREF color;
  };
  // Trades at the bid are selling, at the ask buying (the rule of every list).
  for (const Case c : {Case{9.99f, 9.99f, 10.01f, FallTextColor}, Case{10.01f, 9.99f, 10.01f, RaiseTextColor},
                       Case{10.0f, 9.99f, 10.01f, EqualTextColor}}) {
    tag_REALTIME_STRUCT q;
    q.m_fNewPrice = c.price;
    q.m_fBuyPrice[0] = c.bid;
    q.m_fSellPrice[0] = c.ask;
    EXPECT_EQ(CRealTimeTextWnd::CurrentVolumeColor(q), c.color) << c.price;
  }
  // The exchange's limits, rounded half up to the fen, whatever the last price; the store's
  // ranges (9.5%, 4.95%) only say which limit applies.
  struct Limit {
    float range, close, price;
    int type;
    float up, down;
  };
  for (const Limit c : {Limit{0.095f, 10.05f, 10.5f, 2, 11.06f, 9.05f}, Limit{0.095f, 10.0f, 11.2f, 2, 11.0f, 9.0f},
                        Limit{0.095f, 3.33f, 3.4f, 2, 3.66f, 3.0f}, Limit{0.0495f, 10.05f, 10.1f, 2, 10.55f, 9.55f},
                        Limit{0.0495f, 1.75f, 1.6f, 14, 1.84f, 1.66f}, Limit{0.1f, 8.88f, 9.0f, 2, 9.77f, 7.99f},
                        Limit{-1.0f, 10.0f, 12.5f, 2, 0, 0}, Limit{0.095f, 3000.0f, 3010.0f, 1, 0, 0},
                        Limit{0.095f, 0.0f, 10.0f, 2, 0, 0}}) {
    tag_STOCK_MARKET_STRUCT market;
    market.ZhangDieRange = c.range;
    market.StockType = c.type;
    tag_REALTIME_STRUCT q = Quote(u"600000SH", At(10, 0), c.close, c.price);
    float up = -1, down = -1;
    CRealTimeTextWnd::LimitPrices(q, &market, up, down);
    EXPECT_FLOAT_EQ(up, c.up) << c.range << " " << c.close;
    EXPECT_FLOAT_EQ(down, c.down) << c.range << " " << c.close;
  }
  tag_REALTIME_STRUCT q = Quote(u"600000SH", At(10, 0), 10.0f, 11.2f);
  float up = -1, down = -1;
  CRealTimeTextWnd::LimitPrices(q, nullptr, up, down);
  EXPECT_EQ(up, 0.0f);
  EXPECT_EQ(down, 0.0f);
}

TEST_F(StockPanelsTest, QuotePanelOfAnIndexShowsTheBreadthOfItsOwnMarketOnly) {
  vt::test::FixedFontMetricsScope metrics;
  Deliver({Quote(u"1A0001SH", At(10, 0), 3000, 3010), Quote(u"600000SH", At(10, 0), 10, 10.5f),
           Quote(u"600036SH", At(10, 0), 10, 9.5f), Quote(u"000001SZ", At(10, 0), 10, 10.2f)});
  Select(u"1A0001SH");
  CRealTimeTextWnd panel;
  Show(panel, CRect(0, 0, 260, 600));
  ASSERT_TRUE(panel.IsIndexStock());
  CRecordingDC dc(260, 600);
  panel.OnDraw(&dc);
  // Shanghai: one stock up, one down; the counts are drawn right of their captions.
  const auto up = FindText(dc, u"上涨家数：");
  ASSERT_NE(up, nullptr);
  const auto valueIn = [&](const CDrawRecord& caption) {
    std::u16string value;
    for (const CDrawRecord& r : dc.Find("DrawText")) {
      if (r.rect == caption.rect && r.text != caption.text) value.assign(r.text.begin(), r.text.end());
    }
    return value;
  };
  EXPECT_EQ(valueIn(*up), Number(CRealtimeMemoryDb::GetSZJS(true)));
  EXPECT_EQ(valueIn(*FindText(dc, u"下跌家数：")), Number(CRealtimeMemoryDb::GetXDJS(true)));
  EXPECT_NE(FindText(dc, u"上证180"), nullptr);
  EXPECT_NE(FindText(dc, u"创业板指"), nullptr);
  vt::test::RenderToPng(host, "quote_panel_index");
}

TEST_F(StockPanelsTest, QuotePanelAsksForTheBookOnlyForItsOwnStock) {
  Deliver({BookQuote(u"600000SH", At(10, 0), 10.05f, 1000)});
  CRealTimeTextWnd panel;
  Show(panel, CRect(0, 0, 260, 400));
  EXPECT_EQ(panel.m_nBookRequests, 0);  // nothing selected yet
  Select(u"600000SH");
  EXPECT_EQ(panel.m_nBookRequests, 1);
  EXPECT_EQ(panel.m_strTitle, CXStringT(u"600000(浦发银行)"));
  // Quotes of other stocks ask for nothing; one of the selected stock asks once.
  Deliver({Quote(u"600036SH", At(10, 1), 10, 9.8f), Quote(u"000001SZ", At(10, 1), 10, 10.1f)});
  EXPECT_EQ(panel.m_nBookRequests, 1);
  Deliver({BookQuote(u"600000SH", At(10, 1), 10.06f, 1200), Quote(u"600036SH", At(10, 2), 10, 9.9f)});
  EXPECT_EQ(panel.m_nBookRequests, 2);
  // Selecting another stock retitles the panel and asks for that stock's book.
  Select(u"600036SH");
  EXPECT_EQ(panel.m_nBookRequests, 3);
  EXPECT_EQ(panel.m_strTitle, CXStringT(u"600036(招商银行)"));
}

}  // namespace panels_test
