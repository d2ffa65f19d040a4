// The "业绩大全" panel: column geometry by width, the three-line header cut at the panel's
// edge, the cells' texts and colours, rows from the store, the request made at most once
// per stock and selection, the server's quarters, and a render.
#include <gtest/gtest.h>

#include "app/info/extension/ExtendYjdqList.h"
#include "app/info/tests/InfoTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using info_test::ListedId;

// The values are picked to reach the different cell forms: a gain, a loss, a large amount, a
// smaller one and a missing figure. Only the date and the earnings per share vary between items.
tag_YJDQ_ITEM_STRUCT Item(const char16_t* date, float eps) {
  tag_YJDQ_ITEM_STRUCT item;
  item.Jzrq = date;
  item.fMgsy = eps;
  // Zero counts as no figure: column 2 shows it as "--". The last column of the net profit group
  // has no value set here and shows the same.
  item.fMgsykc = 0;
  item.f_YYSR_Yysr = 2345678.5f;
  item.f_YYSR_Tbzz = -3.5f;
  item.f_YYSR_Jdhbzz = 1.25f;
  item.f_JLR_Jlr = 12345.67f;
  item.f_JLR_Tbzz = 8.4f;
  item.fMgjzc = 5.1234f;
  item.fJzcsyl = 6.5f;
  item.fMgxjll = -0.3f;
  item.fXsmll = 30.1f;
  item.Lrfp = u"10派2.0元(含税)";
  item.fGxl = 1.2f;
  item.Ggrq = u"2026-04-28";
  return item;
}

// The quarters go in newest first, the order in which the rows are expected, so a list that turned
// them round would be noticed.
tag_YJDQ_STRUCT Record(int stockId) {
  tag_YJDQ_STRUCT record;
  record.StockID = stockId;
  record.ItemVector = {Item(u"2025-12-31", 0.8123f), Item(u"2025-09-30", 0.6f), Item(u"2025-06-30", 0.4f)};
  return record;
}

class YjdqTest : public info_test::InfoFixture {};

TEST_F(YjdqTest, ColumnsKeepTheirBaseWidthsUpTo1020PixelsAndShareWhatIsBeyond) {
  // The 16 base widths add up to 1020. At 1100 pixels the 80 extra give each column 5 more, so
  // column 3 moves from 150 to 165 and widens from 80 to 85. At 1115 the 15 pixels left over stay
  // blank on the right. At 600 nothing shrinks: column 8 keeps its place.
  const struct {
    int width;
    int column;
    CRect expected;
  } cases[] = {
      {1020, 0, CRect(0, 0, 50, 20)},      {1020, 15, CRect(970, 0, 1020, 20)}, {600, 8, CRect(520, 0, 590, 20)},
      {1100, 0, CRect(0, 0, 55, 20)},      {1100, 3, CRect(165, 0, 250, 20)},   {1100, 15, CRect(1045, 0, 1100, 20)},
      {1115, 15, CRect(1045, 0, 1100, 20)},  // whole shares only: 95 / 16 = 5
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CExtendYjdqList::GetColumnRect(CRect(0, 0, c.width, 20), c.column), c.expected)
        << c.width << " " << c.column;
  }
}

// A narrow header stops at the first column that would pass its right edge; a group's
// caption is still centred over the group's three columns.
TEST_F(YjdqTest, TheHeaderStopsAtTheFirstColumnThatDoesNotFit) {
  CExtendYjdqListColumn header;
  // Column 8 spans 520 to 590, so it fits into 600 but not into 500. Its caption is the second of
  // the two equal ones, which is why the narrower header has only one.
  for (const int width : {600, 500}) {
    CRecordingDC dc(1100, 60);
    header.OnDrawHeader(&dc, nullptr, CRect(0, 0, width, 50));
    std::vector<CXStringT> texts;
    for (const CDrawRecord& r : dc.Find("DrawText")) texts.push_back(r.text);
    const bool wide = width == 600;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), CXStringT(u"季度环比")), wide ? 2 : 1) << width;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), CXStringT(u"每股")), 0) << "column 9 would pass the edge";
    std::optional<CDrawRecord> group;
    for (const CDrawRecord& r : dc.Find("DrawText")) {
      // The top of 2 picks the caption on the group's own line, in case the same words stand lower
      // in the header.
      if (r.text == CXStringT(u"净利润") && r.rect.top == 2) group = r;
    }
    ASSERT_TRUE(group.has_value()) << width;
    // Columns 6 to 8 together run from 370 to 590. The rectangle is the same in the header of 500,
    // although it reaches past that edge.
    EXPECT_EQ(group->rect, CRect(370, 2, 590, 17));
    EXPECT_EQ(group->textColor, 0xC0C0C0u);
    int rightmost = 0;
    // The second point of a line is its end, so this finds how far right any line goes.
    for (const CDrawRecord& r : dc.Find("LineTo")) rightmost = std::max<int>(rightmost, r.points[1].x);
    EXPECT_EQ(rightmost, wide ? 600 : 590) << "the bottom line, or the group line past the edge";
  }
}

TEST_F(YjdqTest, CellsShowTextsPricesAmountsAndPercentsInTheirColours) {
  const tag_YJDQ_ITEM_STRUCT item = Item(u"2025-12-31", 0.8123f);
  CExtendYjdqListRow row;
  // The row only points to the item, which must therefore outlive it.
  row.m_pItem = &item;
  CRecordingDC dc(1100, 30);
  row.OnDrawRow(&dc, nullptr, 0, CRect(0, 0, 1020, 20), true, true);
  std::map<int, CDrawRecord> byColumn;
  for (const CDrawRecord& r : dc.Find("DrawText")) {
    for (int i = 0; i < CExtendYjdqList::kColumnCount; ++i) {
      // A text belongs to a column only if its rectangle is exactly that column's cell. Finding 16
      // entries afterwards means that each column drew into its own cell.
      if (r.rect == CExtendYjdqList::GetColumnRect(CRect(0, 0, 1020, 20), i)) byColumn[i] = r;
    }
  }
  ASSERT_EQ(byColumn.size(), 16u);
  // 2,345,678.5 is shown in units of ten thousand and cut, not rounded: 234.57 becomes 234. The
  // amount 12,345.67 is still written out in full, with a thousands separator.
  const struct {
    int column;
    const char16_t* text;
    COLORREF color;
  } cases[] = {
      {0, u"2025-12-31", 0xC0C0C0},   {1, u"0.8123", RaiseTextColor}, {2, u"--", 0xC0C0C0},
      {3, u"234万", 0x00C0C0},        {4, u"-3.50%", FallTextColor},  {5, u"+1.25%", RaiseTextColor},
      {6, u"12,345.67", 0x00C0C0},    {8, u"--", 0xC0C0C0},           {11, u"-0.3000", FallTextColor},
      {13, u"10派2.0元(含税)", 0xC0C0C0}, {15, u"2026-04-28", 0xC0C0C0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(byColumn[c.column].text, CXStringT(c.text)) << c.column;
    EXPECT_EQ(byColumn[c.column].textColor, c.color) << c.column;
    EXPECT_EQ(byColumn[c.column].format, static_cast<UINT>(37)) << c.column;
  }
  // A row without an item draws nothing.
  CExtendYjdqListRow empty;
  dc.Clear();
  empty.OnDrawRow(&dc, nullptr, 0, CRect(0, 0, 1020, 20), false, false);
  EXPECT_TRUE(dc.Records().empty());
}

// Rows come from the store in the record's order; an arrival for another stock rebuilds
// them without asking, since the selected stock has its record.
TEST_F(YjdqTest, RowsFollowTheStoreAndAnArrivalForAnotherStockAsksNothing) {
  StartServer();
  CYjdqMemoryDb::AddRecord(Record(ListedId(0)));
  CExtendYjdqList list;
  Show(list, CRect(0, 0, 1020, 150));
  auto container = std::dynamic_pointer_cast<CExtendYjdqListContainer>(list.GetDataContainer());
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->GetRowCount(), 3);
  EXPECT_EQ(container->m_rows[0].m_pItem->Jzrq, CXStringT(u"2025-12-31"));
  EXPECT_EQ(container->m_rows[2].m_pItem->Jzrq, CXStringT(u"2025-06-30"));
  // The row points into the stored record itself instead of holding a copy.
  EXPECT_EQ(container->m_rows[0].m_pItem, &CYjdqMemoryDb::GetRecord(ListedId(0))->ItemVector[0]);
  EXPECT_EQ(container->GetHeaderHeight(), 50);
  CRelayhub::UpdateExtendServer_DFCF_Yjdq(ListedId(3));
  vt::test::PumpPending();
  // `container` still owns the old object, so the new one cannot have been given the same address
  // and the comparison is reliable.
  EXPECT_NE(list.GetDataContainer(), container) << "rebuilt";
  EXPECT_EQ(Requests(10100), 0);
  EXPECT_FALSE(vt::test::RenderToPng(list, "extend_yjdq_fixture").empty());
}

TEST_F(YjdqTest, WithoutARecordTheListAsksOncePerStockAndSelection) {
  StartServer();
  Select(info_test::IndexId());
  CExtendYjdqList list;
  Show(list, CRect(0, 0, 800, 150));
  EXPECT_EQ(list.GetDataContainer()->GetRowCount(), 0);
  EXPECT_EQ(Requests(10100), 1);
  // None of these announcements is for the selected index, which still has no record, so each of
  // them could tempt the list into asking again.
  for (int i = 0; i < 3; ++i) CRelayhub::UpdateExtendServer_DFCF_Yjdq(ListedId(i));
  vt::test::PumpPending();
  EXPECT_EQ(Requests(10100), 1);
  SelectAndAnnounce(info_test::IndexId());
  EXPECT_EQ(Requests(10100), 2);
}

TEST_F(YjdqTest, TheServersQuartersFillTheTable) {
  StartServer();
  CExtendYjdqList list;
  Show(list, CRect(0, 0, 1100, 200));
  // The container is looked up on every turn of the wait, because an arrival replaces it. For the
  // same reason the typed pointer is taken only afterwards.
  ASSERT_TRUE(vt::test::PumpUntil([&] { return list.GetDataContainer()->GetRowCount() > 0; }));
  const int stock = server->Data().StockOf(ListedId(0));
  const auto quarters = server->Data().Earnings(stock);
  auto container = std::dynamic_pointer_cast<CExtendYjdqListContainer>(list.GetDataContainer());
  ASSERT_EQ(container->m_rows.size(), quarters.size());
  EXPECT_EQ(container->m_rows[0].m_pItem->fMgsy, quarters[0].fMgsy);
  // The server's quarter holds its date in another form than the row, which has text, so it is
  // formatted before comparing.
  EXPECT_EQ(container->m_rows[0].m_pItem->Jzrq, CAdvDateTime(quarters[0].Jzrq).FormatDate());
  EXPECT_FALSE(vt::test::RenderToPng(list, "extend_yjdq_server").empty());
}

}  // namespace
