// The research-report page: the verdict of a period's rating counts, the rating table's
// texts (missing counts, a record without four rows), the forecast chart leaving missing
// values out, the detail tables' years from the first item, and the page's requests to the
// account server's stand-in with its tables filled from the reply: asked only while shown,
// never for an index or a stored record; the detail pane keeps its height.
#include <gtest/gtest.h>

#include "app/info/mainforce/GgybGraphicWnd.h"
#include "app/info/tests/AccountPageSupport.h"
#include "net/account/KWLPackets.h"
#include "store/account/AccountMemoryDb.h"

namespace {

using info_test::IndexId;
using info_test::ListedId;

// Builds a detail row whose texts are fixed, so rows differ only in their year and value pairs.
// The order of the pairs matters, since the table fills its value columns in that order.
tag_GGYB_DETAIL_ITEM_STRUCT Detail(std::vector<std::pair<CXStringT, float>> values) {
  tag_GGYB_DETAIL_ITEM_STRUCT item;
  item.m_Date = u"2026-11-02";
  item.m_Institution = u"华泰证券";
  item.m_Researcher = u"张三";
  item.m_Rating = u"买入";
  item.m_ValueVector = std::move(values);
  return item;
}

// Copies a row's fixed-size cell array into a vector so it can be compared with a plain list of
// texts. N is deduced, which lets it serve both the seven-cell rating rows and the ten-cell detail
// rows.
template <size_t N>
std::vector<CXStringT> Texts(const std::array<CXStringT, N>& cells) {
  return std::vector<CXStringT>(cells.begin(), cells.end());
}

using ResearchPageTest = info_test::AccountPageFixture;

// A row holds five rating counts, most favourable first, then their total, which takes no part in
// the verdict. The verdict is 4 minus the index of the largest count, the lower index winning a
// tie: {0, 0, 0, 2, 2, 4} peaks at index 3 and gives 1. A row of zeros gives 5, and a missing
// count of -10000 never wins.
TEST_F(ResearchPageTest, TheMostFrequentRatingWinsATieGoingToTheMoreFavourable) {
  const struct {
    TzpjRatingRow row;
    int verdict;
  } cases[] = {{{3, 3, 1, 0, 0, 7}, 4}, {{0, 0, 0, 0, 0, 0}, 5}, {{0, 0, 0, 2, 2, 4}, 1},
               {{0, 0, 0, 0, 1, 1}, 0}, {{1, 2, 5, 0, 0, 8}, 2}, {{-10000, 4, -10000, 0, 0, 4}, 3}};
  for (const auto& c : cases) EXPECT_EQ(CTzpjGraphicCtrl::Verdict(c.row), c.verdict) << c.row[0] << c.row[1];
}

TEST_F(ResearchPageTest, TheRatingTableShowsDashesForMissingCountsAndZerosForARecordWithoutFourRows) {
  tag_GGYB_STRUCT record;
  // The second row has a missing count and the third has no ratings at all; the fourth is a
  // five-way tie, which goes to the first rating and so to verdict 4.
  record.m_RatingVector = {{3, 3, 1, 0, 0, 7}, {5, -10000, 1, 0, 0, 6}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 5}};
  CGgyb_MemoryDb::AddRecord(ListedId(0), record);
  tag_GGYB_STRUCT three;
  three.m_RatingVector = {{3, 3, 1, 0, 0, 7}, {1, 0, 0, 0, 0, 1}, {0, 2, 0, 0, 0, 2}};
  CGgyb_MemoryDb::AddRecord(ListedId(1), three);

  CGraphic_TZPJ_Wnd rating;
  Show(rating, CRect(0, 0, 700, 500));
  CTzpjGraphicCtrl& graphic = rating.m_graphic;
  ASSERT_TRUE(::IsWindow(graphic.m_hWnd));
  ASSERT_TRUE(::IsWindow(rating.m_listWnd.m_hWnd));
  EXPECT_EQ(graphic.m_verdicts, (std::array<int, 4>{4, 4, 5, 4}));
  // The container is fetched again after each selection instead of being kept, so the checks read
  // whatever the list holds at that moment.
  auto rows = std::dynamic_pointer_cast<CSpecialListTzpjContainer>(rating.m_listWnd.m_list.GetDataContainer());
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->m_rows.size(), 4u);
  // Only the missing count turns into dashes; real zeros stay "0". The first cell is the period's
  // label, so count i stands in cell i + 1.
  EXPECT_EQ(Texts(rows->m_rows[1].CellTexts()),
            (std::vector<CXStringT>{u"三月内", u"5", u"--", u"1", u"0", u"0", u"6"}));
  EXPECT_EQ(rows->m_rows[3].CellTexts()[0], u"一年内");
  // The table has no scroll bar: its pane leaves room for the title, the header and four rows.
  CRect table;
  rating.m_listWnd.GetClientRect(&table);
  // Title, header and four rows at 20 pixels each need 120 pixels.
  EXPECT_GE(table.Height(), 20 + 20 + 4 * 20);
  EXPECT_FALSE(vt::test::RenderToPng(rating, "research_rating").empty());

  // Three rows: four rows of zeros and no markers.
  SelectAndAnnounce(ListedId(1));
  // The first of the three stored rows would give 4 on its own, but a record without exactly four
  // rows is shown as if it had no ratings.
  EXPECT_EQ(graphic.m_verdicts, (std::array<int, 4>{5, 5, 5, 5}));
  rows = std::dynamic_pointer_cast<CSpecialListTzpjContainer>(rating.m_listWnd.m_list.GetDataContainer());
  ASSERT_EQ(rows->m_rows.size(), 4u);
  EXPECT_EQ(Texts(rows->m_rows[0].CellTexts()),
            (std::vector<CXStringT>{u"一月内", u"0", u"0", u"0", u"0", u"0", u"0"}));
  // No record: the header only.
  SelectAndAnnounce(ListedId(2));
  rows = std::dynamic_pointer_cast<CSpecialListTzpjContainer>(rating.m_listWnd.m_list.GetDataContainer());
  EXPECT_TRUE(rows->m_rows.empty());
}

TEST_F(ResearchPageTest, AMarkerStandsWhereItsPeriodAndVerdictPlaceIt) {
  const CRect client(0, 0, 800, 400);  // centre (400, 200), blocks of 50
  // Starts false so that the first call must set it, and the second call, finding it true, must
  // clear it.
  bool atLeft = false;
  // In these four cases the anchored edge lies at 200 + 100 per verdict step: the left edge at 200
  // and 300 for verdicts 0 and 1, the right edge at 400 and 600 for 2 and 4. The height is 20 + 10
  // per period, so period 0 is 20 high and period 3 is 50.
  EXPECT_EQ(CTzpjGraphicCtrl::MarkerRect(client, 0, 0, &atLeft), CRect(200, 232, 560, 252));
  EXPECT_TRUE(atLeft);
  EXPECT_EQ(CTzpjGraphicCtrl::MarkerRect(client, 3, 4, &atLeft), CRect(200, 140, 600, 190));
  EXPECT_FALSE(atLeft);
  // The flag argument may be omitted.
  EXPECT_EQ(CTzpjGraphicCtrl::MarkerRect(client, 1, 2), CRect(240, 160, 400, 190));
  EXPECT_EQ(CTzpjGraphicCtrl::MarkerRect(client, 2, 1), CRect(300, 232, 600, 272));
}

TEST_F(ResearchPageTest, TheForecastChartLeavesMissingValuesOut) {
  // The second period lacks its first value and the third its second, so each series meets a gap
  // in a different place. -20000 marks a missing value here.
  const std::vector<tag_GGYB_SUMMARY_ITEM_STRUCT> summary = {
      {u"2025A", 0.8f, 12.0f}, {u"2026E", -20000.0f, 1.5f}, {u"2027E", 0.5f, -20000.0f}};
  CProEssentialHelper helper;
  CGraphic_YLYC_Wnd::Fill(&summary, helper);
  ASSERT_EQ(helper.m_subsets.size(), 2u);
  const auto& eps = helper.m_subsets[0].m_points;
  const auto& profit = helper.m_subsets[1].m_points;
  ASSERT_EQ(eps.size(), 3u);
  // The gap keeps its place in the series; without the empty point 2027E would move to the second
  // position.
  EXPECT_EQ(eps[1].m_strLabel, u"");  // skipped: an empty point
  EXPECT_EQ(eps[2].m_strLabel, u"2027E");
  EXPECT_FLOAT_EQ(eps[2].m_fValue, 0.5f);
  // The second period's 1.5 is a real value, yet it is left out because the first value of that
  // period is missing.
  ASSERT_EQ(profit.size(), 1u) << "only the first period has both values";
  EXPECT_FLOAT_EQ(profit[0].m_fValue, 12.0f);
  EXPECT_EQ(helper.m_subsets[1].m_nProp3270, 11);
  EXPECT_EQ(helper.m_rightAxis.m_strProp3255, u"净利润(亿元)");

  CProEssentialHelper empty;
  // A null summary still yields both subsets, only without points, so code that reads them by
  // index keeps working.
  CGraphic_YLYC_Wnd::Fill(nullptr, empty);
  ASSERT_EQ(empty.m_subsets.size(), 2u);
  EXPECT_TRUE(empty.m_subsets[0].m_points.empty());
  EXPECT_EQ(empty.m_subsets[1].m_nProp3270, 3);
}

TEST_F(ResearchPageTest, TheDetailTablesTakeTheirYearsFromTheFirstItemAndShowDashesForNone) {
  tag_GGYB_STRUCT record;
  // The first item has two years, the second adds a third and has a missing value, and the last
  // has no values at all.
  record.m_MgsyDetailVector = {Detail({{u"2025", 0.81f}, {u"2026", 0.9f}}),
                               Detail({{u"2025", -10000.0f}, {u"2026", 1.0f}, {u"2027", 1.25f}}), Detail({})};
  record.m_JlrDetailVector = {Detail({{u"2025", 120.5f}})};
  CGgyb_MemoryDb::AddRecord(ListedId(0), record);

  CGraphic_YLYCMX_Wnd details;
  Show(details, CRect(0, 0, 900, 220));
  CYlycmxDockingFrame& frame = details.m_frame;
  ASSERT_TRUE(::IsWindow(frame.m_mgsyList.m_hWnd));
  EXPECT_FALSE(::IsWindow(frame.m_jlrList.m_hWnd)) << "made when its tab first shows";
  CSpecialListCtrl& list = frame.m_mgsyList.m_list;
  auto column = std::dynamic_pointer_cast<CSpecialListYlycmxColumn>(list.m_spColumn);
  ASSERT_NE(column, nullptr);
  // Only the first item sets the headings, so the second item's 2027 adds none and the unused
  // columns stay empty.
  EXPECT_EQ(column->m_years, (std::array<CXStringT, 6>{u"2025", u"2026", u"", u"", u"", u""}));
  auto rows = std::dynamic_pointer_cast<CSpecialListYlycmxContainer>(list.GetDataContainer());
  ASSERT_EQ(rows->m_rows.size(), 3u);
  // Here 1.25 fills the third value column even though that column has no heading. The -10000 and
  // the columns beyond the item's values both show dashes.
  EXPECT_EQ(Texts(rows->m_rows[1].CellTexts()), (std::vector<CXStringT>{u"2026-11-02", u"华泰证券", u"张三", u"--", u"1.00",
                                                                        u"1.25", u"--", u"--", u"--", u"买入"}));
  EXPECT_EQ(rows->m_rows[2].CellTexts()[3], u"--");
  ASSERT_NE(list.m_spTitle, nullptr);
  EXPECT_EQ(*list.m_spTitle, u"盈利预测明细（每股收益）");
  EXPECT_FALSE(vt::test::RenderToPng(details, "research_details").empty());
}

TEST_F(ResearchPageTest, ThePageAsksWhileShownNeverForAnIndexAndFillsItsPanesFromTheReply) {
  StartAccountServer();
  const CRect size(0, 0, 1100, 720);
  CTemplatePageManagerFrame& page = Page(false, size);
  CGgybGraphicWnd wnd;
  Fill(wnd, page, size);
  SelectAndAnnounce(ListedId(0));
  // The selection was announced while m_bActivePage was still false, so no request went out.
  EXPECT_EQ(AccountRequests(KWL_REQUEST_GGYB), 0) << "not the page shown";
  page.m_bActivePage = true;
  // The flag is set before this announcement; the request for the stock selected earlier then goes
  // out once the messages are pumped.
  CRelayhub::UpdateUITemplatePageActive();
  vt::test::PumpPending();
  EXPECT_EQ(AccountRequests(KWL_REQUEST_GGYB), 1);
  // The reply comes in through the message loop, so the test pumps until the record is stored. The
  // assertion also guards the dereference below.
  ASSERT_TRUE(vt::test::PumpUntil([] { return CGgyb_MemoryDb::GetRecord(ListedId(0)) != nullptr; }));
  // Pumps once more so the panes can take up the stored record before they are read.
  vt::test::PumpPending();
  // The panes are compared with the stored record, not with fixed figures, so the test does not
  // depend on the numbers the server sends.
  const tag_GGYB_STRUCT& record = *CGgyb_MemoryDb::GetRecord(ListedId(0));
  ASSERT_EQ(record.m_RatingVector.size(), 4u);

  // The panes read the reply: the counts, a verdict per period, the forecasts by institution.
  CGraphic_TZPJ_Wnd& rating = wnd.m_frame.m_rating;
  auto rows = std::dynamic_pointer_cast<CSpecialListTzpjContainer>(rating.m_listWnd.m_list.GetDataContainer());
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->m_rows.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    CXStringT total;
    // Index 5 is the row's total; it appears in cell 6 because cell 0 holds the period label.
    total.Format(u"%d", record.m_RatingVector[i][5]);
    EXPECT_EQ(rows->m_rows[i].CellTexts()[6], total) << i;
    EXPECT_EQ(rating.m_graphic.m_verdicts[i], CTzpjGraphicCtrl::Verdict(record.m_RatingVector[i])) << i;
  }
  CYlycmxDockingFrame& details = wnd.m_frame.m_details.m_frame;
  auto detailRows = std::dynamic_pointer_cast<CSpecialListYlycmxContainer>(details.m_mgsyList.m_list.GetDataContainer());
  ASSERT_NE(detailRows, nullptr);
  EXPECT_EQ(detailRows->m_rows.size(), record.m_MgsyDetailVector.size());
  // Two empty lists would pass the size check above, so this must hold before element 0 is read.
  ASSERT_FALSE(record.m_MgsyDetailVector.empty());
  EXPECT_EQ(detailRows->m_rows[0].CellTexts()[1], record.m_MgsyDetailVector[0].m_Institution);
  EXPECT_NE(wnd.m_frame.m_forecast.m_hChart, HWND(0));
  EXPECT_FALSE(vt::test::RenderToPng(page, "research_page").empty());

  // The details keep 200 pixels across the bottom when the page grows.
  CRect pane;
  wnd.m_frame.m_details.GetClientRect(&pane);
  const int before = pane.Height();
  // The client height may differ from the constant by up to 30 pixels, whereas the check after
  // resizing demands exactly the same height.
  EXPECT_NEAR(before, CGgybDockFrameWnd::kDetailHeight, 30);
  // Page and window both grow from 720 to 900; the extra 180 pixels must go to the panes above the
  // details.
  page.MoveWindow(0, 0, 1100, 900);
  wnd.MoveWindow(0, 0, 1100, 900);
  vt::test::PumpPending();
  wnd.m_frame.m_details.GetClientRect(&pane);
  EXPECT_EQ(pane.Height(), before);

  // An index, or a stock whose record is stored, asks nothing; another stock is asked for.
  SelectAndAnnounce(IndexId());
  SelectAndAnnounce(ListedId(0));
  // The count is cumulative, so a total still at 1 covers both selections: neither the index nor
  // the stored stock added a request.
  EXPECT_EQ(AccountRequests(KWL_REQUEST_GGYB), 1);
  SelectAndAnnounce(ListedId(1));
  EXPECT_EQ(AccountRequests(KWL_REQUEST_GGYB), 2);
}

}  // namespace
