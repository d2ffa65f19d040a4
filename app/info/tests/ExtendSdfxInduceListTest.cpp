// The "机构关注" panel: entries of the first six categories newest first, the line for a
// stock without a summary, the request made at most once per stock and selection, the
// server's summary, and renders.
#include <gtest/gtest.h>

#include "app/info/extension/ExtendSdfxInduceList.h"
#include "app/info/tests/InfoTestSupport.h"
#include "common/AdvDateTime.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using info_test::ListedId;

// ReportDate gets the time value of the given calendar day, so two entries compare by age with
// plain numeric operators.
tag_UPCHINA_SDFX_INDUCE_ITEM_STRUCT Entry(int year, int month, int day, const char16_t* text) {
  tag_UPCHINA_SDFX_INDUCE_ITEM_STRUCT entry;
  entry.ReportDate = CAdvDateTime(year, month, day).GetTime();
  entry.Describe = text;
  return entry;
}

class SdfxInduceTest : public info_test::InfoFixture {
 protected:
  // The container is fetched anew on each call, because a refresh can leave the list with other
  // rows than those a test took earlier. The cast gives null if the list holds a container of
  // another type.
  static std::shared_ptr<CExtend_UPCHINA_SdfxInduceListContainer> Rows(CExtend_UPCHINA_SdfxInduceList& list) {
    return std::dynamic_pointer_cast<CExtend_UPCHINA_SdfxInduceListContainer>(list.GetDataContainer());
  }
};

TEST_F(SdfxInduceTest, EntriesOfTheFirstSixCategoriesAreListedNewestFirst) {
  tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT summary;
  summary.StockID = ListedId(0);
  summary.InduceInfoArray[3] = {Entry(2014, 1, 10, u"一月十日")};
  summary.InduceInfoArray[0] = {Entry(2014, 2, 1, u"二月一日")};
  summary.InduceInfoArray[5] = {Entry(2013, 12, 31, u"年末")};
  // This is the newest entry of all, so it would come first in the list if the seventh category
  // were read by mistake.
  summary.InduceInfoArray[6] = {Entry(2015, 1, 1, u"第七类")};
  // The summary has to be in the store before the list is shown, since nothing announces it
  // afterwards.
  CUPCHINA_SDFX_Report_Induce_MemoryDb::AddInduceInfo(summary);
  CExtend_UPCHINA_SdfxInduceList list;
  Show(list, CRect(0, 0, 600, 120));
  const auto rows = Rows(list);
  ASSERT_EQ(rows->GetRowCount(), 3) << "the seventh category is not listed";
  EXPECT_EQ(rows->m_rows[0].m_pEntry->Describe, CXStringT(u"二月一日"));
  EXPECT_EQ(rows->m_rows[0].m_nCategory, 0);
  EXPECT_EQ(rows->m_rows[1].m_pEntry->Describe, CXStringT(u"一月十日"));
  EXPECT_EQ(rows->m_rows[2].m_pEntry->Describe, CXStringT(u"年末"));

  // A new summary replaces the stored one; the rows built before keep theirs alive.
  const tag_UPCHINA_SDFX_INDUCE_ITEM_STRUCT* kept = rows->m_rows[0].m_pEntry;
  // Copying the first summary keeps its StockID, so this one takes its place in the store, now
  // with no entry in any category.
  tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT later = summary;
  later.InduceInfoArray = {};
  CUPCHINA_SDFX_Report_Induce_MemoryDb::AddInduceInfo(later);
  // `kept` is a plain pointer and owns nothing. The read works because `rows` still holds the old
  // container, whose rows keep the replaced summary alive.
  EXPECT_EQ(kept->Describe, CXStringT(u"二月一日"));

  CRecordingDC dc(600, 40);
  rows->m_rows[0].OnDrawRow(&dc, rows.get(), 0, CRect(0, 0, 600, 20), true, true);
  const auto texts = dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, CXStringT(u"二月一日"));
  EXPECT_EQ(texts[0].textColor, 0x00FFFFu);
  EXPECT_EQ(texts[0].format, static_cast<UINT>(DT_LEFT | DT_VCENTER | DT_SINGLELINE));
  EXPECT_TRUE(dc.Find("FillSolidRect").empty()) << "a selected line looks like the others";

  // The refreshed list of the empty summary draws no line and no message.
  CRelayhub::UpdateExtendServer_UPCHINA_SDFX_Induce(ListedId(0));
  vt::test::PumpPending();
  EXPECT_EQ(Rows(list)->GetRowCount(), 0);
  // The row drawn above is still recorded here; without clearing, its text would be found and the
  // check for an empty list would fail.
  dc.Clear();
  list.OnDraw(&dc);
  EXPECT_TRUE(dc.Find("DrawText").empty());
}

// The index plays the stock without a summary. The server is started first so that the request
// made on showing the list can be counted.
TEST_F(SdfxInduceTest, AStockWithoutASummaryShowsOneLineAndAsksOncePerStockAndSelection) {
  StartServer();
  Select(info_test::IndexId());
  CExtend_UPCHINA_SdfxInduceList list;
  Show(list, CRect(0, 0, 600, 120));
  {
    CRecordingDC dc(600, 120);
    list.OnDraw(&dc);
    const auto texts = dc.Find("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"[" + *CDataCacheEngine::GetSelectedCache()->GetStockName() + u"]尚未引起机构的关注");
    EXPECT_EQ(texts[0].textColor, 0xC0C0C0u);
  }
  EXPECT_FALSE(vt::test::RenderToPng(list, "extend_sdfx_none").empty());
  // The list has been drawn twice by now, once into the recorder and once as a picture, so a count
  // of 1 also shows that drawing does not ask.
  EXPECT_EQ(Requests(10050), 1);
  for (int i = 0; i < 3; ++i) CRelayhub::UpdateExtendServer_UPCHINA_SDFX_Induce(ListedId(i));
  vt::test::PumpPending();
  EXPECT_EQ(Requests(10050), 1);
  // The same index is selected again: it is the new selection that allows another request, not a
  // change of stock.
  SelectAndAnnounce(info_test::IndexId());
  EXPECT_EQ(Requests(10050), 2);
  CDataCacheEngine::Stop();  // no stock selected: nothing at all
  CRecordingDC dc(600, 120);
  list.OnDraw(&dc);
  EXPECT_TRUE(dc.Records().empty());
}

TEST_F(SdfxInduceTest, TheServersSummaryFillsTheList) {
  StartServer();
  CExtend_UPCHINA_SdfxInduceList list;
  Show(list, CRect(0, 0, 700, 160));
  // The wait is on the store, not on the list. The pump after it lets the list take up the summary
  // before its rows are read.
  ASSERT_TRUE(vt::test::PumpUntil(
      [&] { return CUPCHINA_SDFX_Report_Induce_MemoryDb::GetInduceInfo(ListedId(0)) != nullptr; }));
  vt::test::PumpPending();
  const tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT expected = server->Data().Induce(server->Data().StockOf(ListedId(0)));
  size_t listed = 0;
  for (int category = 0; category < 6; ++category) listed += expected.InduceInfoArray[static_cast<size_t>(category)].size();
  const auto rows = Rows(list);
  ASSERT_EQ(rows->m_rows.size(), listed);
  // Neighbours are compared from the second row on, and equal dates are allowed. With fewer than
  // two rows there is nothing to compare.
  for (size_t i = 1; i < rows->m_rows.size(); ++i) {
    EXPECT_GE(rows->m_rows[i - 1].m_pEntry->ReportDate, rows->m_rows[i].m_pEntry->ReportDate);
  }
  EXPECT_FALSE(vt::test::RenderToPng(list, "extend_sdfx_server").empty());
}

}  // namespace
