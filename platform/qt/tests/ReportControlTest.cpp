// The report control: sorting, grouping, frozen columns, virtual mode, selection and
// focus with their notifications, the header, the custom scroll bar, painting.
#include <QImage>
#include <cmath>
#include <limits>
#include <string>

#include "platform/qt/report/ReportControl.h"
#include "platform/qt/testing/RecordingDC.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::Click;
using vt::test::SendKey;
using vt::test::SendMouse;
using vt::test::SendWheel;

// Column item indexes of the test records.
enum : int { kId = 0, kNumber = 1, kText = 2, kMixed = 3 };

// NaN compares false with everything, itself included, so a plain less-than gives a sort no
// consistent order. The sorting test uses it to pin down where such values go.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A record: its id (a number, "%.0lf"), a number, a text, and in the mixed column a
// number or a text or nothing.
struct Row {
  int id;
  double number;
  const char16_t* text;
  // None is the default, so short rows such as {1, 3, u"c"} leave the mixed column without an
  // item.
  enum { Number, Text, None } mixedKind = None;
  double mixedNumber = 0;
  const char16_t* mixedText = u"";
};

// Items are added in the order of the column indexes, so item kText is the text. With mixedKind
// None the record ends after three items and has nothing at kMixed. The new record is handed to
// the control by the callers.
CXTPReportRecord* MakeRecord(const Row& row) {
  auto* record = new CXTPReportRecord;
  record->AddItem(new CXTPReportRecordItemNumber(row.id, u"%.0lf"));
  record->AddItem(new CXTPReportRecordItemNumber(row.number, u"%.2lf"));
  record->AddItem(new CXTPReportRecordItemText(row.text));
  if (row.mixedKind == Row::Number) record->AddItem(new CXTPReportRecordItemNumber(row.mixedNumber));
  if (row.mixedKind == Row::Text) record->AddItem(new CXTPReportRecordItemText(row.mixedText));
  return record;
}

// Gives -1 for a null row and for a row without a record, which is how group rows show up in
// Ids(). The cast relies on the first item being a number, as MakeRecord makes it.
int IdOf(CXTPReportRow* row) {
  if (row == nullptr || row->GetRecord() == nullptr) return -1;
  return static_cast<int>(static_cast<CXTPReportRecordItemNumber*>(row->GetRecord()->GetItem(kId))->GetValue());
}

// Gives each test a fresh parent window with a four-column report in it, and records the
// notifications the parent receives. A test fills the report, acts on it with mouse, keys or
// calls, then compares the displayed ids and the recorded codes.
class ReportTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(m_parent.Make(nullptr, CRect(0, 0, 960, 700)));
    ASSERT_TRUE(m_report.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &m_parent, 77));
    // The first argument is the record item a column shows, the third the internal name by which
    // the grouping test finds it. The widths 40, 80, 80 and 80 put the column edges at 40, 120,
    // 200 and 280, which the x positions in the tests rely on.
    m_report.AddColumn(new CXTPReportColumn(kId, u"No", u"id", 40, FALSE));
    m_report.AddColumn(new CXTPReportColumn(kNumber, u"现价", u"number", 80, FALSE));
    m_report.AddColumn(new CXTPReportColumn(kText, u"名称", u"text", 80, FALSE));
    m_report.AddColumn(new CXTPReportColumn(kMixed, u"混合", u"mixed", 80, FALSE));
    // The notification structs live on the sender's stack: keep copies.
    m_parent.hook = [this](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
      if (message == WM_NOTIFY) {
        // The whole struct is copied, not just its header, so tests can look at the row, column
        // and item after the sender has returned.
        m_last = *reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(lParam);
        m_notes.push_back(m_last.hdr.code);
      }
      return std::nullopt;
    };
  }

  // The displayed rows follow the records only at Populate, so it comes last. Sort column,
  // grouping and recorded notifications are left as they were, which later steps of some tests
  // build on.
  void Fill(const std::vector<Row>& rows) {
    m_report.GetRecords()->RemoveAll();
    for (const Row& row : rows) m_report.AddRecord(MakeRecord(row));
    m_report.Populate();
  }

  // The ids of the displayed rows, group rows as -1.
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (int i = 0; i < m_report.GetRows()->GetCount(); ++i) ids.push_back(IdOf(m_report.GetRows()->GetAt(i)));
    return ids;
  }

  const std::vector<UINT>& Notes() const { return m_notes; }

  int RowHeight() { return m_report.GetPaintManager()->GetRowHeight(); }
  // Takes a displayed row index, group rows counted, and aims at the middle of that row. With rows
  // 20 high and row 3 at the top, row 5 gives area.top + 2 * 20 + 10. The default x of 60 lies in
  // the second column.
  CPoint RowPoint(int displayed, int x = 60) {
    const CRect area = m_report.GetReportRectangle();
    return CPoint(x, area.top + (displayed - m_report.GetTopRowIndex()) * RowHeight() + RowHeight() / 2);
  }
  // The middle of the column keeps clear of its edges, where a press would start a resize instead
  // of a click.
  CPoint HeaderPoint(CXTPReportColumn* column) {
    int left = 0;
    int right = 0;
    m_report.GetColumnSpan(column, &left, &right);
    return CPoint((left + right) / 2, m_report.GetHeaderRect().top + 3);
  }

  // Declared before the windows, so the fixed metrics are in force when they are made and still
  // there when they are destroyed.
  vt::test::FixedFontMetricsScope m_fixed;
  CTestWnd m_parent;
  CXTPReportControl m_report;
  std::vector<UINT> m_notes;
  XTP_NM_REPORTRECORDITEM m_last;
};

// ---------------------------------------------------------------- sorting

TEST_F(ReportTest, RowsSortByStoredValuesAndTiesKeepTheirOrder) {
  // Records 1..8 in this order; equal keys must come out in it.
  const std::vector<Row> rows = {
      {1, 10.5, u"b", Row::Number, 3},  {2, kNaN, u"a", Row::Text, 0, u"x"}, {3, -2, u"c"},
      {4, 10.5, u"a", Row::Number, kNaN}, {5, 0, u"B", Row::Text, 0, u"a"},  {6, kNaN, u"", Row::Number, -1},
      {7, -2, u"c", Row::Number, 3},    {8, 1e9, u"中", Row::None},
  };
  struct Case {
    int column;
    BOOL increasing;
    std::vector<int> order;
  };
  // For the numbers going up: NaN is 2 and 6, -2 is 3 and 7, 0 is 5, 10.5 is 1 and 4, and 1e9 is
  // 8. Going down is not the reversed list: the values turn round, but 1 still comes before 4 and
  // 2 before 6.
  const Case cases[] = {
      // NaN is below every number and equal to NaN; equal numbers keep their order.
      {kNumber, TRUE, {2, 6, 3, 7, 5, 1, 4, 8}},
      {kNumber, FALSE, {8, 1, 4, 5, 3, 7, 2, 6}},
      // Texts by code unit: "" < "B" < "a" < "b" < "c" < "中".
      {kText, TRUE, {6, 5, 2, 4, 1, 3, 7, 8}},
      {kText, FALSE, {8, 3, 7, 1, 2, 4, 5, 6}},
      // Missing items first, then texts, then numbers (NaN lowest among them).
      {kMixed, TRUE, {3, 8, 5, 2, 4, 6, 1, 7}},
  };
  Fill(rows);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8})) << "no sort column: the records' order";
  for (const Case& c : cases) {
    // Naming the sort column does not move rows by itself; the Populate after it does.
    m_report.GetColumns()->SetSortColumn(m_report.GetColumns()->Find(c.column), c.increasing);
    m_report.Populate();
    EXPECT_EQ(Ids(), c.order) << "column " << c.column << (c.increasing ? " up" : " down");
  }
}

TEST_F(ReportTest, CaptionsComeFromTheFormatAndAWrongFormatShowsNothing) {
  struct Case {
    CXTPReportRecordItem* item;
    const char16_t* format;
    const char16_t* caption;
  };
  // The cases hold plain pointers into this record, so it has to live until the last of them is
  // checked.
  CXTPReportRecord record;  // owns the items
  const Case cases[] = {
      {record.AddItem(new CXTPReportRecordItemNumber(12.3)), u"%.3lf", u"12.300"},
      {record.AddItem(new CXTPReportRecordItemNumber(12.3)), u"-", u"-"},
      {record.AddItem(new CXTPReportRecordItemNumber(2)), u"+%.2lf%%", u"+2.00%"},
      {record.AddItem(new CXTPReportRecordItemNumber(100.0001)), u"%.0lf万", u"100万"},
      {record.AddItem(new CXTPReportRecordItemText(u"600000SH")), u"%.6s", u"600000"},
      {record.AddItem(new CXTPReportRecordItemText(u"浦发银行")), u"", u"浦发银行"},
      // A number where the format wants a text, a text where it wants a number: nothing
      // is read from a wrong argument.
      {record.AddItem(new CXTPReportRecordItemNumber(7)), u"%s", u""},
      {record.AddItem(new CXTPReportRecordItemText(u"x")), u"%.2lf", u""},
  };
  for (const Case& c : cases) {
    // The same kind of item gives different texts by format alone: 100.0001 is rounded to 100 by
    // %.0lf, the doubled percent sign prints one, and %.6s cuts 600000SH after six characters.
    c.item->SetFormatString(c.format);
    EXPECT_EQ(c.item->GetCaption(nullptr), CXStringT(c.caption)) << ToUtf8(CXStringT(c.format));
  }
}

TEST_F(ReportTest, AHeaderClickSortsAndAgainReversesAndTellsTheParent) {
  Fill({{1, 3, u"c"}, {2, 1, u"a"}, {3, 2, u"b"}});
  CXTPReportColumn* number = m_report.GetColumns()->Find(kNumber);
  Click(m_report, HeaderPoint(number));
  // The numbers are 3, 1 and 2 for records 1, 2 and 3, so upwards the ids read 2, 3, 1.
  EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 1}));
  EXPECT_TRUE(number->IsSorted());
  EXPECT_TRUE(number->IsSortedIncreasing());
  EXPECT_EQ(Notes(), std::vector<UINT>{XTP_NM_REPORT_SORTORDERCHANGED});
  Click(m_report, HeaderPoint(number));
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 2}));
  EXPECT_FALSE(number->IsSortedIncreasing());

  // Populate keeps the sort: new records come out in its order.
  m_report.AddRecord(MakeRecord({4, 2.5, u"d"}));
  m_report.Populate();
  // Still downwards after the second click: 3, 2.5, 2, 1, so the new record 4 comes second.
  EXPECT_EQ(Ids(), (std::vector<int>{1, 4, 3, 2}));

  // An unsortable column ignores the click.
  CXTPReportColumn* text = m_report.GetColumns()->Find(kText);
  text->SetSortable(FALSE);
  Click(m_report, HeaderPoint(text));
  EXPECT_EQ(Ids(), (std::vector<int>{1, 4, 3, 2}));
}

// ---------------------------------------------------------------- grouping

TEST_F(ReportTest, GroupRowsGatherTheRecordsOfOneValueAndFold) {
  m_report.GetColumns()->GetGroupsOrder()->Add(m_report.GetColumns()->Find(u"text"));
  // The groups are ordered by the grouped text, and this column orders the records inside each
  // group.
  m_report.GetColumns()->SetSortColumn(m_report.GetColumns()->Find(kNumber), FALSE);
  Fill({{1, 1, u"自选"}, {2, 5, u"板块"}, {3, 3, u"自选"}, {4, 2, u"板块"}});
  // 板 has a lower code unit than 自, so its group comes first. Inside it 5 stands before 2, giving
  // ids 2 and 4; in the other group 3 stands before 1, giving 3 and 1.
  EXPECT_EQ(Ids(), (std::vector<int>{-1, 2, 4, -1, 3, 1}));
  auto* group = static_cast<CXTPReportGroupRow*>(m_report.GetRows()->GetAt(0));
  ASSERT_TRUE(group->IsGroupRow());
  EXPECT_EQ(group->GetCaption(), CXStringT(u"名称: 板块"));
  EXPECT_EQ(group->GetChildCount(), 2);
  EXPECT_EQ(m_report.GetRows()->GetAt(1)->GetParentRow(), group);

  // Focus a row of the second group, then fold the first: the rows and the focus move up.
  m_report.SetFocusedRow(m_report.GetRows()->GetAt(5));
  SendMouse(m_report, QEvent::MouseButtonDblClick, RowPoint(0), Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(group->IsExpanded());
  EXPECT_EQ(Ids(), (std::vector<int>{-1, -1, 3, 1}));
  EXPECT_EQ(IdOf(m_report.GetFocusedRow()), 1);
  EXPECT_EQ(m_report.GetSelectedRows()->GetCount(), 1);
  EXPECT_EQ(IdOf(m_report.GetSelectedRows()->GetAt(0)), 1);
  // Its expander opens it again.
  Click(m_report, RowPoint(0, 8));
  EXPECT_TRUE(group->IsExpanded());
  EXPECT_EQ(Ids(), (std::vector<int>{-1, 2, 4, -1, 3, 1}));

  // A record added with its row lands in its group by the sort, a new value makes a new
  // group in order; removing the last record of a group takes the group away.
  m_report.AddRecordEx(MakeRecord({5, 4, u"自选"}));
  m_report.AddRecordEx(MakeRecord({6, 0, u"新股"}));
  // 新 sorts before 板, so the new group goes to the top. Record 5 with its 4 goes ahead of 3 and 1
  // in its group.
  EXPECT_EQ(Ids(), (std::vector<int>{-1, 6, -1, 2, 4, -1, 5, 3, 1}));
  EXPECT_EQ(m_report.GetRecords()->GetCount(), 6);
  // The records keep the order of adding, whatever is displayed: index 5 is record 6, the one
  // member of its group.
  EXPECT_TRUE(m_report.RemoveRecordEx(m_report.GetRecords()->GetAt(5)));
  EXPECT_EQ(Ids(), (std::vector<int>{-1, 2, 4, -1, 5, 3, 1}));
  EXPECT_EQ(IdOf(m_report.GetFocusedRow()), 1) << "the focus stays with its row";
  EXPECT_FALSE(m_report.RemoveRecordEx(m_report.GetRecords()->GetAt(5))) << "not a record of the control";
  // Index 0 is record 1, which has the focus; no other row inherits it.
  EXPECT_TRUE(m_report.RemoveRecordEx(m_report.GetRecords()->GetAt(0)));
  EXPECT_EQ(m_report.GetFocusedRow(), nullptr) << "its row went";

  // Grouping off again: plain sorted rows.
  m_report.GetColumns()->GetGroupsOrder()->Clear();
  m_report.Populate();
  // The sort column outlived the grouping: records 2, 5, 3 and 4 hold 5, 4, 3 and 2.
  EXPECT_EQ(Ids(), (std::vector<int>{2, 5, 3, 4}));
}

// ---------------------------------------------------------------- frozen columns

TEST_F(ReportTest, FrozenColumnsStayWhileTheOthersScrollSideways) {
  Fill({{1, 1.5, u"甲", Row::Text, 0, u"m"}});
  // Without this the widths could be fitted to the control, and the sums below count on them
  // staying as given.
  m_report.GetReportHeader()->SetAutoColumnSizing(FALSE);
  for (int i = 0; i < 6; ++i) m_report.AddColumn(new CXTPReportColumn(kMixed, u"更多", 90, FALSE));
  m_report.SetFreezeColumnsCount(2);
  CXTPReportColumns* columns = m_report.GetColumns();
  const auto span = [&](int position) {
    int left = 0;
    int right = 0;
    m_report.GetColumnSpan(columns->GetAt(position), &left, &right);
    return std::pair(left, right);
  };
  EXPECT_EQ(span(0), std::pair(0, 40));
  // The frozen columns take 40 + 80 = 120, so the first scrolling column starts there.
  EXPECT_EQ(span(2), std::pair(120, 200));

  SCROLLINFO info;
  ASSERT_TRUE(m_report.GetScrollInfo(SB_HORZ, &info));
  // The range leaves the frozen 120 out and its end is inclusive: 80 + 80 + 540 is 700, so the
  // last value is 699. The page is likewise the width beside the frozen columns.
  EXPECT_EQ(info.nMax, 80 + 80 + 6 * 90 - 1) << "the scrolled columns";
  EXPECT_EQ(static_cast<int>(info.nPage), m_report.GetReportRectangle().Width() - 120);

  m_report.SendMessage(WM_HSCROLL, SB_LINERIGHT);
  m_report.SendMessage(WM_HSCROLL, SB_LINERIGHT);
  // One line step is 20 pixels, so two make 40, and the third column's span moves from 120 to 80
  // while the frozen ones stay.
  EXPECT_EQ(m_report.GetLeftOffset(), 40);
  EXPECT_EQ(span(0), std::pair(0, 40));
  EXPECT_EQ(span(1), std::pair(40, 120));
  EXPECT_EQ(span(2), std::pair(80, 160)) << "under the frozen ones, clipped";
  // A point over the frozen columns hits them, not what scrolled beneath.
  CXTPReportColumn* hit = nullptr;
  // At x 100 both the frozen second column, 40 to 120, and the scrolled third, 80 to 160, have a
  // claim; the frozen one wins. At 130 the third is in the open.
  ASSERT_NE(m_report.HitTest(RowPoint(0, 100), &hit), nullptr);
  EXPECT_EQ(hit, columns->GetAt(1));
  ASSERT_NE(m_report.HitTest(RowPoint(0, 130), &hit), nullptr);
  EXPECT_EQ(hit, columns->GetAt(2));

  // Drawn: the frozen captions where they were, the scrolled one moved.
  CRecordingDC dc(400, 300);
  m_report.OnDraw(&dc);
  const auto leftOf = [&](const char16_t* text) {
    for (const CDrawRecord& r : dc.Find("DrawText")) {
      // Taking off the text margin turns the text's left edge into the cell's. The -1000 below
      // cannot be mistaken for a cell position, so a caption that was not drawn fails the
      // comparison.
      if (r.text == text) return static_cast<int>(r.rect.left) - CXTPReportPaintManager::kTextMargin;
    }
    return -1000;
  };
  EXPECT_EQ(leftOf(u"1"), 0);
  EXPECT_EQ(leftOf(u"1.50"), 40);
  EXPECT_EQ(leftOf(u"甲"), 80);

  // The offset never passes the end.
  m_report.SetLeftOffset(100000);
  // The greatest offset is the scrolled width less the room for it: with rows 400 wide that is 700
  // - 280 = 420.
  EXPECT_EQ(m_report.GetLeftOffset(), 80 + 80 + 6 * 90 - (m_report.GetReportRectangle().Width() - 120));
}

TEST_F(ReportTest, WithoutItsOwnHorizontalBarTheControlScrollsSidewaysByAnOutsideBar) {
  Fill({{1, 1.5, u"甲", Row::Text, 0, u"m"}});
  m_report.GetReportHeader()->SetAutoColumnSizing(FALSE);
  for (int i = 0; i < 6; ++i) m_report.AddColumn(new CXTPReportColumn(kMixed, u"更多", 90, FALSE));
  m_report.SetFreezeColumnsCount(2);
  ASSERT_NE(m_report.GetStyle() & WS_HSCROLL, 0u);
  m_report.EnableOwnHScrollBar(FALSE);
  EXPECT_EQ(m_report.GetStyle() & WS_HSCROLL, 0u);
  SCROLLINFO info;
  // The scroll values must remain available with the bar switched off, since an outside bar is set
  // up from them.
  m_report.GetHScrollInfo(&info);
  EXPECT_EQ(info.nMax, 80 + 80 + 6 * 90 - 1);
  EXPECT_EQ(static_cast<int>(info.nPage), m_report.GetReportRectangle().Width() - 120);

  // A thumb drag of a bar outside the control, passed on as the own bar's.
  m_report.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 170));
  EXPECT_EQ(m_report.GetLeftOffset(), 170);
  m_report.SendMessage(WM_HSCROLL, SB_LINELEFT);
  EXPECT_EQ(m_report.GetLeftOffset(), 150);
  EXPECT_EQ(m_report.GetStyle() & WS_HSCROLL, 0u) << "the own bar stays hidden";
  m_report.GetHScrollInfo(&info);
  EXPECT_EQ(info.nPos, 150);
}

// ---------------------------------------------------------------- virtual mode

// Rows of a virtual list: the text of a cell is made from its row index.
class CNumberedRecord : public CXTPReportRecord {
 public:
  // Counts the cells asked for, so a test can tell whether rows out of view were touched.
  int asked = 0;
  // One record stands behind all the rows, so the text comes from the row index and the column's
  // item index in the arguments, not from stored items.
  void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* args, XTP_REPORTRECORDITEM_METRICS* metrics) override {
    ++asked;
    metrics->strText = FromUtf8("row " + std::to_string(args->pRow->GetIndex()) + "/" +
                                std::to_string(args->pColumn->GetItemIndex()));
  }
};

TEST_F(ReportTest, VirtualModeShowsThousandsOfRowsFromOneRecord) {
  auto* record = new CNumberedRecord;
  m_report.SetVirtualMode(record, 5000);
  ASSERT_EQ(m_report.GetRows()->GetCount(), 5000);
  EXPECT_EQ(m_report.GetRows()->GetAt(4321)->GetIndex(), 4321);
  EXPECT_EQ(m_report.GetRows()->GetAt(4321)->GetRecord(), record);

  SendKey(m_report, QEvent::KeyPress, Qt::Key_End);
  EXPECT_EQ(m_report.GetFocusedRow()->GetIndex(), 4999);
  const int perPage = m_report.GetVisibleRowsCount();
  // The last page is full: with 14 visible rows the top row is 4986 and rows 4986 to 4999 show.
  EXPECT_EQ(m_report.GetTopRowIndex(), 5000 - perPage);
  SCROLLINFO info;
  ASSERT_TRUE(m_report.GetScrollInfo(SB_VERT, &info));
  EXPECT_EQ(info.nMax, 4999);
  EXPECT_EQ(info.nPos, 5000 - perPage);

  // Only the visible page is asked for.
  CRecordingDC dc(400, 300);
  m_report.OnDraw(&dc);
  // Four columns are asked once for each visible row. The 5000 rows play no part in the cost of a
  // drawing.
  EXPECT_EQ(record->asked, perPage * 4);
  bool last = false;
  for (const CDrawRecord& r : dc.Find("DrawText")) last = last || r.text == u"row 4999/2";
  EXPECT_TRUE(last);

  // A header click sorts nothing (the owner's data) but tells the parent.
  Click(m_report, HeaderPoint(m_report.GetColumns()->GetAt(1)));
  EXPECT_EQ(Notes().back(), XTP_NM_REPORT_SORTORDERCHANGED);
  EXPECT_EQ(m_report.GetRows()->GetCount(), 5000);
}

// ---------------------------------------------------------------- selection and focus

TEST_F(ReportTest, ClicksAndKeysMoveFocusAndSelectionAndTellTheParent) {
  std::vector<Row> rows;
  for (int i = 1; i <= 40; ++i) rows.push_back({i, static_cast<double>(i), u"x"});
  Fill(rows);
  EXPECT_EQ(m_report.GetFocusedRow(), nullptr);

  Click(m_report, RowPoint(2));
  EXPECT_EQ(CWnd::GetFocus(), &m_report);
  EXPECT_EQ(IdOf(m_report.GetFocusedRow()), 3);
  ASSERT_EQ(m_report.GetSelectedRows()->GetCount(), 1);
  EXPECT_TRUE(m_report.GetRows()->GetAt(2)->IsSelected());
  EXPECT_EQ(Notes(), (std::vector<UINT>{XTP_NM_REPORT_FOCUS_CHANGED, XTP_NM_REPORT_SELCHANGED, NM_CLICK}));
  // A reference to the fixture's copy, not a snapshot: it shows the latest notification after each
  // later action.
  const XTP_NM_REPORTRECORDITEM& seen = m_last;
  // An x of 130 lies in the text column, so the notification must name that column and its item
  // while the row stays the same.
  Click(m_report, RowPoint(2, 130));  // the same row again: no focus or selection change
  EXPECT_EQ(seen.hdr.code, NM_CLICK);
  EXPECT_EQ(seen.hdr.idFrom, 77u);
  EXPECT_EQ(IdOf(seen.pRow), 3);
  EXPECT_EQ(seen.pColumn, m_report.GetColumns()->Find(kText));
  EXPECT_EQ(seen.pItem, seen.pRow->GetRecord()->GetItem(kText));

  m_notes.clear();
  struct KeyCase {
    int key;
    int focusedId;
  };
  const int page = m_report.GetVisibleRowsCount();
  // The keys run in sequence and each expected id builds on the one before. Page Down goes from
  // index 2 to 2 + page, which is id 3 + page. Down at 40, and Up and Page Up at 1, have nowhere
  // to go.
  const KeyCase keys[] = {
      {Qt::Key_Down, 4}, {Qt::Key_Up, 3}, {Qt::Key_PageDown, 3 + page}, {Qt::Key_End, 40},
      {Qt::Key_Down, 40}, {Qt::Key_Home, 1}, {Qt::Key_Up, 1}, {Qt::Key_PageUp, 1},
  };
  for (const KeyCase& k : keys) {
    SendKey(m_report, QEvent::KeyPress, k.key);
    EXPECT_EQ(IdOf(m_report.GetFocusedRow()), k.focusedId) << "key " << k.key;
    EXPECT_TRUE(m_report.GetFocusedRow()->IsSelected());
    const int index = m_report.GetFocusedRow()->GetIndex();
    EXPECT_GE(index, m_report.GetTopRowIndex());
    EXPECT_LT(index, m_report.GetTopRowIndex() + page) << "the focused row shows";
  }
  // Each key that moved: focus and selection notes; the ones at an end: none.
  EXPECT_EQ(Notes().size(), 2u * 5u);

  m_notes.clear();
  SendMouse(m_report, QEvent::MouseButtonDblClick, RowPoint(1), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(Notes().back(), NM_DBLCLK);
  EXPECT_EQ(IdOf(seen.pRow), 2);

  // A click below the last row: NM_CLICK without a row, focus kept.
  Fill({{1, 1, u"a"}});
  m_report.SetFocusedRow(m_report.GetRows()->GetAt(0));
  // With one row left, y 280 is far below it but still inside the control, which is 300 high.
  Click(m_report, CPoint(60, 280));
  EXPECT_EQ(seen.hdr.code, NM_CLICK);
  EXPECT_EQ(seen.pRow, nullptr);
  EXPECT_EQ(IdOf(m_report.GetFocusedRow()), 1);
}

TEST_F(ReportTest, PopulateKeepsTheSelectionByPlaceAndTheFocusWithItsRecord) {
  Fill({{1, 1, u"a"}, {2, 2, u"b"}, {3, 3, u"c"}});
  m_report.SetFocusedRow(m_report.GetRows()->GetAt(1));
  // A re-sort: the focused record moves, focus and selection with it.
  m_report.GetColumns()->SetSortColumn(m_report.GetColumns()->Find(kNumber), FALSE);
  m_report.Populate();
  EXPECT_EQ(IdOf(m_report.GetFocusedRow()), 2);
  // The order turns from 1, 2, 3 to 3, 2, 1, so record 2 is at index 1 both before and after.
  EXPECT_EQ(m_report.GetFocusedRow()->GetIndex(), 1);
  // New records: the selection stays at its place, on whatever stands there now.
  m_report.GetRows()->GetAt(1)->SetSelected(FALSE);
  m_report.GetRows()->GetAt(2)->SetSelected(TRUE);
  Fill({{7, 7, u"x"}, {8, 8, u"y"}, {9, 9, u"z"}});
  ASSERT_EQ(m_report.GetSelectedRows()->GetCount(), 1);
  EXPECT_EQ(m_report.GetSelectedRows()->GetAt(0)->GetIndex(), 2);
  // The downward sort still holds, so the new rows read 9, 8, 7 and index 2 is record 7.
  EXPECT_EQ(IdOf(m_report.GetSelectedRows()->GetAt(0)), 7);
  // Fewer rows than the selected place: the selection goes.
  Fill({{4, 4, u"d"}});
  EXPECT_EQ(m_report.GetSelectedRows()->GetCount(), 0);
  // The one remaining row takes the focus although its record is new, and it does so without being
  // selected.
  EXPECT_EQ(IdOf(m_report.GetFocusedRow()), 4);
}

TEST_F(ReportTest, AFocusedRowSetBeforeTheControlHasRoomShowsOnceItHas) {
  CXTPReportControl report;
  // A control of no size has no visible rows, so the focused row cannot be scrolled into view yet.
  ASSERT_TRUE(report.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &m_parent, 78));
  report.AddColumn(new CXTPReportColumn(0, u"No", 40));
  for (int i = 0; i < 100; ++i) {
    auto* record = new CXTPReportRecord;
    record->AddItem(new CXTPReportRecordItemNumber(i));
    report.AddRecord(record);
  }
  report.Populate();
  report.SetFocusedRow(report.GetRows()->GetAt(80));
  EXPECT_EQ(report.GetTopRowIndex(), 0);
  report.MoveWindow(0, 0, 300, 200);
  const int perPage = report.GetVisibleRowsCount();
  ASSERT_GT(perPage, 0);
  // Row 80 ends up as the last one on the page: with 9 visible rows the top is 72 and rows 72 to
  // 80 show.
  EXPECT_EQ(report.GetTopRowIndex(), 80 - perPage + 1);
}

// ---------------------------------------------------------------- header

TEST_F(ReportTest, DraggingAColumnEdgeResizesItAndEndsWithEndTrack) {
  m_report.GetReportHeader()->SetAutoColumnSizing(FALSE);
  Fill({{1, 1, u"a"}});
  CXTPReportColumn* number = m_report.GetColumns()->Find(kNumber);
  int left = 0;
  int right = 0;
  m_report.GetColumnSpan(number, &left, &right);
  const int y = m_report.GetHeaderRect().top + 5;
  SendMouse(m_report, QEvent::MouseButtonPress, CPoint(right, y), Qt::LeftButton, Qt::LeftButton);
  // A move carries no button of its own; the held left button in the last argument is what makes
  // it a drag.
  SendMouse(m_report, QEvent::MouseMove, CPoint(right + 30, y), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(number->GetWidth(), 110);
  EXPECT_TRUE(Notes().empty());
  SendMouse(m_report, QEvent::MouseButtonRelease, CPoint(right + 40, y), Qt::LeftButton, Qt::NoButton);
  // The release position counts as well: 80 + 30 was 110 during the drag, and letting go at 40
  // gives 120.
  EXPECT_EQ(number->GetWidth(), 120);
  EXPECT_EQ(Notes(), std::vector<UINT>{XTP_NM_REPORT_HEADER_ENDTRACK});
  EXPECT_FALSE(number->IsSorted()) << "a drag is no click";
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

// The quote lists' header: the first column takes no clicks.
class CFirstColumnDeafHeader : public CXTPReportHeader {
 public:
  using CXTPReportHeader::CXTPReportHeader;
  void OnLButtonDown(CPoint point) override {
    CXTPReportColumn* column = HitTest(point);
    // A point over no column has to be ruled out before the index is read. Returning without the
    // base class keeps the press from starting a click that would sort.
    if (column == nullptr || column->GetIndex() < 1) {
      ResetMouseMode();
      return;
    }
    CXTPReportHeader::OnLButtonDown(point);
  }
};

TEST_F(ReportTest, AHeaderOfItsOwnDecidesWhatAClickDoes) {
  m_report.SetReportHeader(new CFirstColumnDeafHeader(&m_report, m_report.GetColumns()));
  // The ids start as 2, 1. A sort by the first column would turn them round, so the unchanged
  // order shows that the click was ignored. The numbers 1 and 2 are already in order, so for the
  // second column the sorted flag is what tells.
  Fill({{2, 1, u"a"}, {1, 2, u"b"}});
  Click(m_report, HeaderPoint(m_report.GetColumns()->GetAt(0)));
  EXPECT_EQ(Ids(), (std::vector<int>{2, 1}));
  Click(m_report, HeaderPoint(m_report.GetColumns()->GetAt(1)));
  EXPECT_EQ(Ids(), (std::vector<int>{2, 1}));
  EXPECT_TRUE(m_report.GetColumns()->GetAt(1)->IsSorted());
}

// ---------------------------------------------------------------- scroll bars

TEST_F(ReportTest, ACustomScrollBarStandsAtTheRightEdgeAndScrollsTheRows) {
  CScrollBar bar;
  // Created without a size or WS_VISIBLE: the report places the bar and shows it when the rows
  // need it.
  ASSERT_TRUE(bar.Create(SBS_VERT | WS_CHILD, CRect(0, 0, 0, 0), &m_report, 9997));
  m_report.SetCustomVScrollBar(&bar, 15);
  Fill({{1, 1, u"a"}});
  EXPECT_FALSE(bar.IsWindowVisible()) << "one row fits";
  std::vector<Row> rows;
  for (int i = 1; i <= 100; ++i) rows.push_back({i, 1, u"x"});
  Fill(rows);
  ASSERT_TRUE(bar.IsWindowVisible());
  CRect rc;
  bar.GetWindowRect(&rc);
  m_report.ScreenToClient(&rc);
  // The bar's width of 15 is taken from the right edge: 400 - 15 = 385, over the full height with
  // the header included.
  EXPECT_EQ(rc, CRect(385, 0, 400, 300));
  EXPECT_EQ(m_report.GetReportRectangle().right, 385) << "the rows leave its strip";
  EXPECT_EQ(m_report.GetStyle() & WS_VSCROLL, 0u) << "the window's own bar stays away";

  SendWheel(m_report, RowPoint(1), -240);
  // A wheel step is 120, so -240 is two steps down, three rows each.
  EXPECT_EQ(m_report.GetTopRowIndex(), 6);
  EXPECT_EQ(bar.GetScrollPos(), 6);
  // A bar that is a control of its own is named by its handle in lParam; the message further down
  // leaves it out, as a window's own bar does.
  m_report.SendMessage(WM_VSCROLL, SB_PAGEDOWN, static_cast<LPARAM>(bar.m_hWnd));
  EXPECT_EQ(m_report.GetTopRowIndex(), 6 + m_report.GetVisibleRowsCount());
  EXPECT_EQ(bar.GetScrollPos(), m_report.GetTopRowIndex());
  // Passed on as if from the window's own bar, a scroll still takes the custom bar's state.
  m_report.SendMessage(WM_VSCROLL, SB_LINEUP);
  // The page step ended at 6 plus a page, and one line up takes 1 from that.
  EXPECT_EQ(bar.GetScrollPos(), 5 + m_report.GetVisibleRowsCount());
  SCROLLINFO info;
  bar.GetScrollInfo(&info);
  EXPECT_EQ(info.nMax, 99);
  EXPECT_EQ(static_cast<int>(info.nPage), m_report.GetVisibleRowsCount());
}

// ---------------------------------------------------------------- records and painting

// Counts the redraws into the kept picture.
class CCountingReport : public CXTPReportControl {
 public:
  int draws = 0;
  void OnDraw(CDC* dc) override {
    ++draws;
    CXTPReportControl::OnDraw(dc);
  }
};

TEST_F(ReportTest, OnlyAChangeRedrawsThePictureAndRecordsOutliveTheirRows) {
  CCountingReport report;
  ASSERT_TRUE(report.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &m_parent, 79));
  report.AddColumn(new CXTPReportColumn(0, u"No", 40));
  for (int i = 0; i < 20; ++i) {
    auto* record = new CXTPReportRecord;
    record->AddItem(new CXTPReportRecordItemNumber(i));
    report.AddRecord(record);
  }
  report.Populate();
  // Carries out the pending paint at once, so the count read next is settled.
  report.UpdateWindow();
  const int first = report.draws;
  EXPECT_GE(first, 1);
  // Invalidate asks for the window to be painted again but leaves the kept picture valid;
  // RedrawControl below is what makes the picture itself stale.
  report.Invalidate();
  report.UpdateWindow();
  EXPECT_EQ(report.draws, first) << "an unchanged picture is only copied";
  static_cast<CXTPReportRecordItemNumber*>(report.GetRecords()->GetAt(3)->GetItem(0))->SetValue(99);
  report.RedrawControl();
  report.UpdateWindow();
  EXPECT_EQ(report.draws, first + 1);

  // The records shrink before Populate: the rows still drawn point at records kept alive.
  report.GetRecords()->SetSize(2);
  report.GetRecords()->SetAt(1, new CXTPReportRecord);
  report.RedrawControl();
  report.UpdateWindow();
  EXPECT_EQ(report.GetRows()->GetCount(), 20);
  EXPECT_EQ(report.GetRows()->GetAt(5)->GetRecord()->GetIndex(), -1) << "let go";
  report.Populate();
  EXPECT_EQ(report.GetRows()->GetCount(), 2);
}

TEST_F(ReportTest, ChangedCellsAloneAreDrawnAgainAndLookAsAWholeDrawing) {
  CCountingReport report;
  ASSERT_TRUE(report.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &m_parent, 80));
  report.GetReportHeader()->SetAutoColumnSizing(FALSE);
  report.AddColumn(new CXTPReportColumn(0, u"No", 40, FALSE));
  for (int i = 1; i < 5; ++i) report.AddColumn(new CXTPReportColumn(i, u"数", 90, FALSE));
  report.SetFreezeColumnsCount(1);
  for (int r = 0; r < 20; ++r) {
    auto* record = new CXTPReportRecord;
    for (int i = 0; i < 5; ++i) record->AddItem(new CXTPReportRecordItemNumber(r * 10 + i, u"%.0lf"));
    report.AddRecord(record);
  }
  report.Populate();
  // Column 1 spans 40 to 130 unscrolled and 10 to 100 now; the frozen column covers it up to 40,
  // so 40 to 100 is the part that shows.
  report.SetLeftOffset(30);  // column 1 lies partly under the frozen "No"
  report.UpdateWindow();
  const int draws = report.draws;
  CRgn region;
  // GetUpdateRgn fills a region that already exists, hence the empty one. The check after it makes
  // sure no paint is pending that would blur the comparison.
  region.CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(report.GetUpdateRgn(&region), NULLREGION);

  const auto item = [&](int row, int column) {
    return static_cast<CXTPReportRecordItemNumber*>(report.GetRows()->GetAt(row)->GetRecord()->GetItem(column));
  };
  item(2, 1)->SetValue(7);                       // new text
  item(3, 2)->SetTextColor(RGB(255, 0, 0));      // new colour
  item(4, 3)->SetValue(item(4, 3)->GetValue());  // nothing new
  item(15, 4)->SetValue(1);                      // below the page
  // Takes row indexes that may include unchanged rows, rows out of view and, with 99 of 20 rows,
  // an index that does not exist; none of these may add to the update region.
  report.RedrawChangedCells({2, 3, 4, 15, 99});
  EXPECT_NE(report.GetUpdateRgn(&region), NULLREGION);
  const int height = report.GetPaintManager()->GetRowHeight();
  // Works out the visible part of a cell, cut at the frozen 40 on the left and the row area on the
  // right. It takes the top row to be 0, as it is here.
  const auto cell = [&](int row, int column) {
    int left = 0;
    int right = 0;
    report.GetColumnSpan(report.GetColumns()->GetAt(column), &left, &right);
    const int top = report.GetReportRectangle().top + row * height;
    return CRect(std::max(left, 40), top, std::min(right, static_cast<int>(report.GetReportRectangle().right)),
                 top + height);
  };
  const CRect textCell = cell(2, 1);
  const CRect colourCell = cell(3, 2);
  CRgn expected;
  expected.CreateRectRgnIndirect(&textCell);
  CRgn colour;
  colour.CreateRectRgnIndirect(&colourCell);
  expected.CombineRgn(&expected, &colour, RGN_OR);
  EXPECT_TRUE(region.EqualRgn(&expected)) << "the shown parts of the two changed cells, nothing else";

  report.UpdateWindow();
  // The cells were painted without a whole drawing, so the counter stands still.
  EXPECT_EQ(report.draws, draws);
  // A deep copy, since the full redraw that follows goes into the same picture. Both ways of
  // drawing must agree pixel for pixel.
  const QImage cells = vt::test::BackingImage(report).copy();
  report.RedrawControl();
  report.UpdateWindow();
  EXPECT_EQ(report.draws, draws + 1);
  EXPECT_TRUE(cells == vt::test::BackingImage(report));
}

TEST_F(ReportTest, AnEmptyControlShowsItsNoItemsTextOrNothing) {
  CRecordingDC dc(400, 300);
  m_report.OnDraw(&dc);
  EXPECT_TRUE(dc.Find("DrawText").size() == 4u) << "the four captions only";
  m_report.GetPaintManager()->m_strNoItems = u"点击鼠标右键菜单，从岭峰服务器搜索股票!";
  // Drops the calls of the first drawing, so the search below sees just the second one.
  dc.Clear();
  m_report.OnDraw(&dc);
  bool shown = false;
  for (const CDrawRecord& r : dc.Find("DrawText")) shown = shown || r.text == m_report.GetPaintManager()->m_strNoItems;
  EXPECT_TRUE(shown);
}

// ---------------------------------------------------------------- the quote-list look

// The dark look of the quote lists, with their selection drawn over the item's own colour.
class CDarkPaintManager : public CXTPReportPaintManager {
 public:
  CDarkPaintManager() {
    m_clrBtnFace = 0x000000;
    m_clrBtnText = 0xFFFFFF;
    m_clrControlDark = 0x000000;
    m_clrControlLightLight = 0x000000;
    m_clrControlBack = 0x000000;
    m_clrHighlightText = 0x00FFFF;
    m_clrHeaderControl = 0x000000;
    m_clrCaptionText = 0xFFFFFF;
    m_clrSelectedRowText = 0xFFFFFF;
    SetColumnStyle(xtpReportColumnFlat);
    RefreshMetrics();
    // The fixed height is what the render test counts on when it looks for a pixel of the fifth
    // row.
    SetRowHeight(20);
  }
  void DrawItemCaption(XTP_REPORTRECORDITEM_DRAWARGS* args, XTP_REPORTRECORDITEM_METRICS* metrics) override {
    if (args->pRow->IsSelected() && args->pControl->IsSelectionLookEnabled()) {
      // Filled before the base class draws the caption, or the fill would cover the text.
      args->pDC->FillSolidRect(&args->rcItem, 0x6A240A);
      // Asks the item afresh for its own colour, into separate metrics so that the caller's stay
      // as they are. A cell without an item keeps the defaults, and the default colour means none
      // was set, so the text colour is left alone.
      XTP_REPORTRECORDITEM_METRICS own;
      if (args->pItem != nullptr) args->pItem->GetItemMetrics(args, &own);
      if (own.clrForeground != XTP_REPORT_COLOR_DEFAULT) args->pDC->SetTextColor(own.clrForeground);
    }
    CXTPReportPaintManager::DrawItemCaption(args, metrics);
  }
  void DrawColumnBackground(CDC*, CXTPReportColumn*, CRect) override {}
};

TEST_F(ReportTest, AQuoteListRendersWithRisingRedAndFallingGreenCells) {
  CXTPReportControl report;
  ASSERT_TRUE(report.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 720, 660), &m_parent, 80));
  report.SetPaintManager(new CDarkPaintManager);
  report.GetReportHeader()->SetAutoColumnSizing(FALSE);
  report.SetGridStyle(FALSE, xtpReportGridSmallDots);
  report.SetGridStyle(TRUE, xtpReportGridSolid);
  report.SetGridColor(0x0A0A0A);
  const char16_t* captions[] = {u"No",   u"代码", u"名称", u"现价", u"涨跌", u"涨幅%",
                                u"总手", u"昨收", u"开盘", u"最高", u"最低", u"总额"};
  // The widths add up to 11 * 72 + 90 = 882, more than the 720 of the control, which leaves room
  // to scroll sideways.
  for (int i = 0; i < 12; ++i) {
    auto* column = report.AddColumn(new CXTPReportColumn(i, captions[i], i == 2 ? 90 : 72, FALSE));
    column->SetAlignment(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  report.SetFreezeColumnsCount(3);
  const char16_t* names[] = {u"浦发银行", u"白云机场", u"东风汽车", u"中国国贸", u"首创股份"};
  const COLORREF rise = 0x2E46DB;
  const COLORREF fall = 0x50FF50;
  for (int i = 0; i < 30; ++i) {
    auto* record = new CXTPReportRecord;
    const double close = 10.0 + i * 0.37;
    // Runs through steps of 0.05 from -0.25 to 0.25 so that all three colours occur: row 0 gives
    // -0.25, row 1 gives 0.10, and row 7 gives 0 because 49 % 11 is 5.
    const double change = ((i * 7) % 11 - 5) * 0.05;
    const COLORREF color = change > 0 ? rise : (change < 0 ? fall : 0xFFFFFF);
    record->AddItem(new CXTPReportRecordItemNumber(i + 1, u"%.0lf"))->SetTextColor(0x969696);
    // Starting at 10 keeps the code at six digits for all 30 rows, 600010 to 600039; the format
    // then hides the SH.
    const CXStringT code = CXStringT(u"6000") + FromUtf8(std::to_string(10 + i)) + u"SH";
    record->AddItem(new CXTPReportRecordItemText(code.c_str()))->SetFormatString(u"%.6s");
    record->GetItem(1)->SetTextColor(0xC0C0C0);
    record->AddItem(new CXTPReportRecordItemText(names[i % 5]))->SetTextColor(0x00FFFF);
    record->AddItem(new CXTPReportRecordItemNumber(close + change, u"%.2lf"))->SetTextColor(color);
    // A fall brings its own minus sign and a rise needs the plus from the format. No change shows
    // a dash here, but 0.00% in the next column.
    record->AddItem(new CXTPReportRecordItemNumber(change, change > 0 ? u"+%.2lf" : (change < 0 ? u"%.2lf" : u"-")))
        ->SetTextColor(color);
    record->AddItem(new CXTPReportRecordItemNumber(change / close * 100, change > 0 ? u"+%.2lf%%" : u"%.2lf%%"))
        ->SetTextColor(color);
    record->AddItem(new CXTPReportRecordItemNumber(1000 + i * 137, u"%.0lf"))->SetTextColor(0xF4E202);
    record->AddItem(new CXTPReportRecordItemNumber(close, u"%.2lf"))->SetTextColor(0xFFFFFF);
    for (int k = 0; k < 3; ++k) {
      record->AddItem(new CXTPReportRecordItemNumber(close + (k - 1) * 0.1, u"%.2lf"))
          ->SetTextColor(k == 1 ? 0xFFFFFF : (k == 0 ? fall : rise));
    }
    record->AddItem(new CXTPReportRecordItemNumber(5000 + i * 321, u"%.0lf"))->SetTextColor(color);
    for (int k = 3; k <= 5; ++k) record->GetItem(k)->SetBackgroundColor(0x191919);
    report.AddRecord(record);
  }
  report.Populate();
  report.SetFocusedRow(report.GetRows()->GetAt(4));
  // The offset equals the fourth column's width, so that column lies wholly under the frozen ones.
  report.SetLeftOffset(72);  // the fourth column goes under the frozen ones
  const std::string path = vt::test::RenderToPng(report, "report_quote_list");
  ASSERT_FALSE(path.empty());
  const QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  int red = 0;
  int green = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The limits let the two cell colours through with room for smoothed edges: the rise colour
      // is red 219, green 70, blue 46, the fall colour red 80, green 255, blue 80.
      red += c.red() > 180 && c.green() < 110 && c.blue() < 90;
      green += c.green() > 180 && c.red() < 110 && c.blue() < 110;
    }
  }
  EXPECT_GT(red, 100);
  EXPECT_GT(green, 100);
  // The selected row: the dark blue look under the item's own colour.
  const QColor selected = image.pixelColor(3, report.GetReportRectangle().top + 4 * 20 + 2);
  // The fill 0x6A240A has blue in the high byte, so as red, green, blue it reads 0A, 24, 6A.
  EXPECT_EQ(selected, QColor(0x0A, 0x24, 0x6A));
}

}  // namespace
