// The quote-server stand-in's company information: a listed stock's record unpacks, as the
// F10 table unpacks it, into the sixteen sections made from the stock's market data; an
// index and an unknown stock have none.
#include <gtest/gtest.h>

#include "common/AdvDateTime.h"
#include "standins/quotewire/TDXSocket.h"
#include "standins/simmarket/SimF10.h"
#include "standins/simmarket/SimMarket.h"
#include "standins/tests/CompanyInfoTestMarket.h"
#include "store/f10/F10Record.h"

namespace {

using company_info_test::Market;

using simmarket::CSimMarket;

// The first listed stock with ex-rights events.
int StockWithEvents(const CSimMarket& market) {
  for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    // Indexes are passed over even before their events are looked at, since they have no F10
    // record. With no match the result is -1, which the caller must reject before using it as a
    // position.
    if (!market.Stocks()[static_cast<size_t>(stock)].index && !market.ExRights(stock).empty()) return stock;
  }
  return -1;
}

// Only the date parts go into the text, zero-padded, so 2 March 2026 at any hour gives
// "2026-03-02"; the sections are searched for this form.
CXStringT DateOf(int64_t time) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  CAdvDateTime(time).GetParts(year, month, day, hour, minute, second);
  CXStringT text;
  return text.Format(u"%04d-%02d-%02d", year, month, day);
}

TEST(QuotewireF10Test, AListedStocksRecordUnpacksIntoItsSectionsFromTheMarket) {
  CSimMarket& market = Market();
  // A stock with at least one event is needed, or the loop over the events at the end would check
  // nothing.
  const int stock = StockWithEvents(market);
  ASSERT_GE(stock, 0);
  const int32_t id = market.StockId(stock);
  TAG_F10_STRUCT record;
  ASSERT_TRUE(CTDXSocket::AskF10(id, record));
  EXPECT_EQ(record.StockID, id);
  EXPECT_EQ(record.UpdateStamp, simmarket::F10Stamp(market));
  EXPECT_LT(record.Body.Size(), static_cast<uint32_t>(record.UnpackedLength)) << "the body is packed";

  tag_F10_DETAIL_STRUCT detail;
  ASSERT_TRUE(UnpackF10Detail(record, detail));
  EXPECT_EQ(detail.StockID, id);
  const auto texts = simmarket::F10Texts(market, stock);
  for (int i = 0; i < kF10TextCount; ++i) {
    EXPECT_EQ(detail.Texts[i], CXStringT(texts[static_cast<size_t>(i)])) << i;
    // The head stops before the closing bracket, so the test pins the caption's start at the very
    // beginning of the section.
    CXStringT head = u"【";
    head += simmarket::F10SectionCaptions()[static_cast<size_t>(i)];
    EXPECT_TRUE(detail.Texts[i].starts_with(head)) << i;
  }
  // Names can change from one day to the next, so the name is asked for the session day.
  const CXStringT name(market.Name(stock, market.SessionDay()));
  const CXStringT industry(CSimMarket::Industries()[static_cast<size_t>(market.Stocks()[stock].industry)]);
  CXStringT price;
  // Two decimals are kept, so a close of 12.3 is looked for as "12.30元".
  price.Format(u"%.2lf元", static_cast<double>(market.LastClose(stock, market.SessionDay())));
  EXPECT_NE(detail.Texts[0].find(price), CXStringT::npos) << "最新提示 has the latest close";
  EXPECT_NE(detail.Texts[1].find(industry), CXStringT::npos) << "公司概况 names the industry";
  EXPECT_NE(detail.Texts[1].find(CXStringT(simmarket::CompanyName(market, stock))), CXStringT::npos);
  for (const simmarket::SimExRights& event : market.ExRights(stock)) {
    EXPECT_NE(detail.Texts[12].find(DateOf(event.time)), CXStringT::npos) << "分红扩股 lists every event";
  }
  EXPECT_NE(detail.Texts[0].find(name), CXStringT::npos);
}

TEST(QuotewireF10Test, AnIndexOrAnUnknownStockHasNoRecord) {
  CSimMarket& market = Market();
  TAG_F10_STRUCT record;
  EXPECT_FALSE(CTDXSocket::AskF10(market.StockId(0), record)) << "an index";
  EXPECT_FALSE(CTDXSocket::AskF10(12345, record)) << "an unknown id";
  // Both refused calls were given this same record, so an empty body here shows that neither left
  // data in it.
  EXPECT_EQ(record.Body.Size(), 0u);
}

}  // namespace
