// The tick list and the volume-by-price list: rows from the selected stock's ticks, each
// tick taken once however many a broadcast brings, a new day starting the lists again,
// the rows' time and price texts and the bars' widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/quotes/panels/RealTimeListWnd.h"
#include "app/quotes/tests/StockPanelsTestSupport.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/testing/RecordingDC.h"

namespace panels_test {
namespace {

// A quote of 600000SH whose cumulative volume makes the tick's own volume.
tag_REALTIME_STRUCT Tick(CAdvDateTime time, float price, float totalVolume) {
  return Quote(u"600000SH", time, 10.0f, price, totalVolume);
}

// The texts one row draws.
std::vector<std::u16string> RowTexts(CSpecialListDataContainerBase& rows, int row, bool top) {
  CRecordingDC dc(260, 20);
  rows.GetRow(row)->OnDrawRow(&dc, &rows, row, CRect(0, 0, 260, 20), top, false);
  std::vector<std::u16string> texts;
  for (const CDrawRecord& r : dc.Records()) {
    if (r.op == "TextOut" || r.op == "DrawText") texts.push_back(Text(r.text));
  }
  return texts;
}

}  // namespace

class TickListsTest : public StockPanelsTest {
 protected:
  void SetUp() override {
    StockPanelsTest::SetUp();
    // The day's first quote, before any trade: the chart cache starts from it.
    Deliver({Tick(At(9, 25, 0), 10.0f, 0)});
    Select(u"600000SH");
    Show(pankou, CRect(0, 0, 260, 300), 5);
    Show(byPrice, CRect(270, 0, 530, 300), 6);
  }
  CSpecialListPankouContainer& Ticks() {
    return *static_cast<CSpecialListPankouContainer*>(pankou.m_wndList.GetDataContainer().get());
  }
  CSpecialListByPriceContainer& Prices() {
    return *static_cast<CSpecialListByPriceContainer*>(byPrice.m_wndList.GetDataContainer().get());
  }

  CRealTimeListByPankouWnd pankou;
  CRealTimeListByPriceWnd byPrice;
};

TEST_F(TickListsTest, TicksShowTheirMinuteOnceAndTheirSecondsAfterIt) {
  Deliver({Tick(At(10, 1, 5), 10.0f, 300)});
  Deliver({Tick(At(10, 1, 20), 10.01f, 500)});
  Deliver({Tick(At(10, 2, 0), 9.99f, 600)});
  CSpecialListPankouContainer& rows = Ticks();
  ASSERT_EQ(rows.GetRowCount(), 3);
  EXPECT_EQ(RowTexts(rows, 0, true)[0], u"10:01:05");
  EXPECT_EQ(RowTexts(rows, 1, false)[0], u":20");
  EXPECT_EQ(RowTexts(rows, 2, false)[0], u"10:02:00");
  // The second row keeps its seconds under the first row's; a row at the list's top shows
  // its full time.
  EXPECT_EQ(RowTexts(rows, 1, true)[0], u"10:01:20");
  // A dotted line only over the row that starts a new minute.
  const auto dotted = [&](int row) {
    CRecordingDC dc(260, 20);
    rows.GetRow(row)->OnDrawRow(&dc, &rows, row, CRect(0, 0, 260, 20), false, false);
    return !dc.Find("DrawPath").empty() || !dc.Find("DrawLine").empty();
  };
  EXPECT_FALSE(dotted(1));
  EXPECT_TRUE(dotted(2));
  const std::vector<std::u16string> first = RowTexts(rows, 0, true);
  EXPECT_EQ(first[1], u"10.00");
  EXPECT_EQ(first[2], u"300");
  EXPECT_EQ(rows.GetPankouRow(1)->m_fVolume, 200.0f);
  // An hour apart with nothing between: the later tick shows its full time.
  CSpecialListPankouContainer gap;
  for (CAdvDateTime t : {At(10, 5, 59), At(11, 5, 3)}) {
    auto row = std::make_unique<CSpecialListPankouRow>();
    row->m_Time = t;
    row->m_fVolume = 1;
    gap.Insert(std::move(row));
  }
  EXPECT_EQ(RowTexts(gap, 1, false)[0], u"11:05:03");
  vt::test::RenderToPng(host, "tick_lists");
}

TEST_F(TickListsTest, VolumeByPriceMergesTicksOfOnePriceHighestPriceFirst) {
  Deliver({Tick(At(10, 1, 0), 10.0f, 300)});
  Deliver({Tick(At(10, 1, 10), 10.01f, 500)});
  Deliver({Tick(At(10, 1, 20), 10.0f, 600)});
  CSpecialListByPriceContainer& rows = Prices();
  ASSERT_EQ(rows.GetRowCount(), 2);
  EXPECT_FLOAT_EQ(rows.GetPriceRow(0)->m_fPrice, 10.01f);
  EXPECT_EQ(rows.GetPriceRow(0)->m_fVolume, 200.0f);
  EXPECT_EQ(rows.GetPriceRow(1)->m_fVolume, 400.0f);
  EXPECT_EQ(rows.m_fTotalVolume, 600.0f);
  EXPECT_EQ(rows.m_fMaxVolume, 400.0f);
  EXPECT_EQ(RowTexts(rows, 0, true).back(), u"33.33%");
  EXPECT_EQ(RowTexts(rows, 1, false).back(), u"66.67%");
  // The bar over the third column: full for 10.00, half for 10.01.
  const auto barWidth = [&](int row) {
    CRecordingDC dc(260, 20);
    rows.GetRow(row)->OnDrawRow(&dc, &rows, row, CRect(0, 0, 260, 20), false, false);
    const std::vector<CDrawRecord> bars = dc.Find("Rectangle");
    return bars.empty() ? -1 : bars[0].rect.Width();
  };
  const TickColumns columns = TickColumns::Of(CRect(0, 0, 260, 20));
  const int third = 260 - columns.second;
  EXPECT_EQ(barWidth(1), third - 1);
  EXPECT_EQ(barWidth(0), third / 2 - 1);
  // A tick at the previous close: white in this list, the equal colour in the tick list.
  EXPECT_EQ(rows.GetPriceRow(1)->RowColor(), 0xFFFFFFu);
  EXPECT_EQ(rows.GetPriceRow(0)->RowColor(), 0x5454FFu);
}

// The share text stays readable where its bar covers it, for the bars of all three
// colours: over the bar it is written in the list's black, which stands off every bar's
// colour as far as a readable text must (a contrast ratio of 4.5). Inverted pixels gave
// grey over white and a light violet over green, of about the green's own brightness.
TEST_F(TickListsTest, TheShareTextReadsOverItsBar) {
  const auto luminance = [](COLORREF c) {
    const auto channel = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
  };
  const auto contrast = [&](COLORREF a, COLORREF b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  struct Case {
    float price;
    COLORREF bar;
  } cases[] = {{9.9f, FallTextColor}, {10.0f, EqualTextColor}, {10.1f, RaiseTextColor}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    CSpecialListByPriceContainer rows;
    auto row = std::make_unique<CSpecialListByPriceRow>();
    row->m_fPrice = c.price;
    row->m_fReference = 10.0f;
    row->m_fVolume = 300;
    rows.Insert(std::move(row));
    // A second price takes a share of the total, so that the text is not the widest.
    auto other = std::make_unique<CSpecialListByPriceRow>();
    other->m_fPrice = 12.0f;
    other->m_fReference = 10.0f;
    other->m_fVolume = 100;
    rows.Insert(std::move(other));
    const int index = rows.GetPriceRow(0)->m_fPrice == c.price ? 0 : 1;
    CRecordingDC dc(260, 20);
    dc.FillSolidRect(0, 0, 260, 20, 0);
    rows.GetRow(index)->OnDrawRow(&dc, &rows, index, CRect(0, 0, 260, 20), false, false);
    const std::vector<CDrawRecord> bars = dc.Find("Rectangle");
    ASSERT_EQ(bars.size(), 1u);
    const CRect bar = bars[0].rect;
    // The bar spans the share's column: the text lies over it.
    // The strokes' cores (anti-aliased at their edges) are near black.
    int dark = 0;
    for (int y = bar.top + 1; y < bar.bottom - 1; ++y) {
      for (int x = bar.left + 1; x < bar.right - 1; ++x) {
        const COLORREF p = dc.GetPixel(x, y);
        dark += GetRValue(p) <= 0x30 && GetGValue(p) <= 0x30 && GetBValue(p) <= 0x30 ? 1 : 0;
      }
    }
    EXPECT_GT(dark, 5) << "the text over the bar is not black";
    const std::vector<CDrawRecord> shares = dc.Find("DrawText");
    EXPECT_TRUE(std::any_of(shares.begin(), shares.end(), [](const CDrawRecord& r) {
      return r.text == CXStringT(u"75.00%") && r.textColor == 0;
    })) << "no share text in black";
    EXPECT_GE(contrast(0, c.bar), 4.5);
  }
}

TEST_F(TickListsTest, EveryTickOfABroadcastIsTakenOnceAndANewDayStartsAgain) {
  Deliver({Tick(At(10, 1, 0), 10.0f, 300)});
  // Two ticks of the stock in one broadcast.
  Deliver({Tick(At(10, 1, 10), 10.01f, 500), Tick(At(10, 1, 20), 10.02f, 700)});
  EXPECT_EQ(Ticks().GetRowCount(), 3);
  EXPECT_EQ(Prices().GetRowCount(), 3);
  EXPECT_EQ(Prices().m_fTotalVolume, 700.0f);
  // A broadcast without a tick of the stock changes nothing.
  const auto held = pankou.m_wndList.GetDataContainer();
  Deliver({Quote(u"600036SH", At(10, 1, 30), 10, 10.1f)});
  EXPECT_EQ(pankou.m_wndList.GetDataContainer(), held);
  EXPECT_EQ(Ticks().GetRowCount(), 3);
  EXPECT_EQ(Prices().m_fTotalVolume, 700.0f);
  // The first tick of the next trading day empties both lists before it is shown (the
  // store counts no volume for it: it has no tick row).
  Deliver({Tick(At(9, 31, 0, 17), 10.1f, 50)});
  EXPECT_EQ(Ticks().GetRowCount(), 0);
  ASSERT_EQ(Prices().GetRowCount(), 1);
  EXPECT_FLOAT_EQ(Prices().GetPriceRow(0)->m_fPrice, 10.1f);
  EXPECT_EQ(Prices().m_fTotalVolume, 0.0f);
  Deliver({Tick(At(9, 31, 10, 17), 10.1f, 80)});
  ASSERT_EQ(Ticks().GetRowCount(), 1);
  EXPECT_EQ(Ticks().GetPankouRow(0)->m_Time.GetTime(), At(9, 31, 10, 17).GetTime());
  EXPECT_EQ(Prices().m_fTotalVolume, 30.0f);
}

TEST_F(TickListsTest, TheListFollowsTheNewestTicks) {
  for (int i = 0; i < 30; ++i) Deliver({Tick(At(10, i, 0), 10.0f, 100.0f * (i + 1))});
  ASSERT_EQ(Ticks().GetRowCount(), 30);
  CSpecialListCtrl& list = pankou.m_wndList;
  EXPECT_EQ(list.GetLastVisibleRow(), 29);
  // Laid out anew, the list still shows the newest ticks.
  pankou.MoveWindow(0, 0, 260, 200);
  vt::test::PumpPending();
  EXPECT_EQ(list.GetLastVisibleRow(), 29);
  EXPECT_GT(list.m_nTopRow, 0);
}

TEST_F(TickListsTest, ANewDayShowsItsFirstTicksAtOnce) {
  for (int i = 0; i < 40; ++i) Deliver({Tick(At(10, i, 0), 10.0f + 0.01f * (i % 5), 100.0f * (i + 1))});
  CSpecialListCtrl& ticks = pankou.m_wndList;
  ASSERT_GT(ticks.m_nTopRow, 0);
  ticks.SetSelectedRow(38);
  // The next day's first ticks, fewer than the day before's: each shows as it comes, in
  // both lists.
  Deliver({Tick(At(9, 31, 0, 17), 10.1f, 50)});
  Deliver({Tick(At(9, 31, 10, 17), 10.2f, 80)});
  Deliver({Tick(At(9, 31, 20, 17), 10.1f, 120)});
  ASSERT_EQ(Ticks().GetRowCount(), 2);
  ASSERT_EQ(Prices().GetRowCount(), 2);
  for (CSpecialListCtrl* list : {&ticks, &byPrice.m_wndList}) {
    EXPECT_EQ(list->m_nTopRow, 0);
    EXPECT_EQ(list->GetLastVisibleRow(), 1);
  }
  EXPECT_EQ(ticks.m_nSelectedRow, -1);
  CRecordingDC dc(260, 300);
  ticks.OnDraw(&dc);
  std::vector<std::u16string> drawn;
  for (const CDrawRecord& r : dc.Records()) {
    if (r.op == "TextOut") drawn.push_back(Text(r.text));
  }
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), u"09:31:10"), drawn.end());
  vt::test::RenderToPng(host, "tick_lists_new_day");
}

TEST_F(TickListsTest, SelectingAnotherStockReadsItsTicks) {
  Deliver({Tick(At(10, 1, 0), 10.0f, 300), Quote(u"600036SH", At(10, 1, 0), 10, 10.1f, 100)});
  EXPECT_EQ(Ticks().GetRowCount(), 1);
  Select(u"600036SH");
  // The newly selected stock's series starts from its stored quote.
  ASSERT_EQ(Ticks().GetRowCount(), 1);
  EXPECT_FLOAT_EQ(Ticks().GetPankouRow(0)->m_fPrice, 10.1f);
  Deliver({Quote(u"600036SH", At(10, 2, 0), 10, 10.2f, 400)});
  ASSERT_EQ(Ticks().GetRowCount(), 2);
  EXPECT_FLOAT_EQ(Ticks().GetPankouRow(1)->m_fPrice, 10.2f);
  EXPECT_EQ(Ticks().GetPankouRow(1)->m_fVolume, 300.0f);
  Select(u"600000SH");
  EXPECT_EQ(Ticks().GetRowCount(), 1);
  EXPECT_FLOAT_EQ(Ticks().GetPankouRow(0)->m_fPrice, 10.0f);
}

TEST(TickListContainers, RowsOfATimeHeldAreReplacedAndPricesMergeWhereverTheyArrive) {
  CSpecialListPankouContainer ticks;
  const auto tick = [](int second, float price) {
    auto row = std::make_unique<CSpecialListPankouRow>();
    row->m_Time = At(10, 0, second);
    row->m_fPrice = price;
    return row;
  };
  EXPECT_TRUE(ticks.Insert(tick(20, 1)));
  EXPECT_TRUE(ticks.Insert(tick(10, 2)));  // an earlier time goes before
  EXPECT_FALSE(ticks.Insert(tick(20, 3)));  // the same time replaces
  ASSERT_EQ(ticks.GetRowCount(), 2);
  EXPECT_EQ(ticks.GetPankouRow(0)->m_fPrice, 2.0f);
  EXPECT_EQ(ticks.GetPankouRow(1)->m_fPrice, 3.0f);

  CSpecialListByPriceContainer prices;
  const auto priced = [](float price, float volume) {
    auto row = std::make_unique<CSpecialListByPriceRow>();
    row->m_fPrice = price;
    row->m_fVolume = volume;
    return row;
  };
  EXPECT_TRUE(prices.Insert(priced(10.0f, 5)));
  EXPECT_TRUE(prices.Insert(priced(10.2f, 1)));
  EXPECT_TRUE(prices.Insert(priced(10.1f, 0)));  // no volume: a row all the same
  EXPECT_FALSE(prices.Insert(priced(10.2f, 7)));
  ASSERT_EQ(prices.GetRowCount(), 3);
  EXPECT_EQ(prices.GetPriceRow(0)->m_fVolume, 8.0f);
  EXPECT_EQ(prices.GetPriceRow(1)->m_fVolume, 0.0f);
  EXPECT_EQ(prices.m_fMaxVolume, 8.0f);
  EXPECT_EQ(prices.m_fTotalVolume, 13.0f);
}

}  // namespace panels_test
