// The "机构研报" panel and its text window: lines newest first with their dates, the line for
// a stock without reports, the text fetched on a double click and shown when it arrives,
// one window for every report, the requests made at most once, and renders.
#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextEdit>

#include "app/info/extension/ExtendGgybList.h"
#include "app/info/tests/InfoTestSupport.h"
#include "common/AdvDateTime.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using info_test::ListedId;

tag_THS_YBZX_REPORT_STRUCT Report(int id, int stockId, int year, int month, int day, const char16_t* title) {
  tag_THS_YBZX_REPORT_STRUCT report;
  report.ReportID = id;
  report.StockID = stockId;
  report.ReportDate = CAdvDateTime(year, month, day, 10, 30, 0).GetTime();
  report.ReportTitle = title;
  return report;
}

class GgybTest : public info_test::InfoFixture {
 protected:
  static std::shared_ptr<CExtend_THS_GgybListContainer> Rows(CExtend_THS_GgybList& list) {
    return std::dynamic_pointer_cast<CExtend_THS_GgybListContainer>(list.GetDataContainer());
  }
  static void DoubleClickLine(CExtend_THS_GgybList& list, int row) {
    widget_test::DoubleClickRow(list, row);
    vt::test::PumpPending();
  }
};

TEST_F(GgybTest, ReportsAreListedNewestFirstWithTheirDates) {
  CTHS_StockYBZXReportMemoryDb::AddReports({Report(11, ListedId(0), 2014, 3, 1, u"三月的报告"),
                                            Report(12, ListedId(0), 2014, 5, 2, u"五月的报告"),
                                            Report(13, ListedId(1), 2014, 6, 1, u"别的股票")});
  CExtend_THS_GgybList list;
  Show(list, CRect(0, 0, 600, 120));
  const auto rows = Rows(list);
  ASSERT_EQ(rows->GetRowCount(), 2);
  EXPECT_EQ(rows->m_rows[0].m_spReport->ReportID, 12);
  EXPECT_EQ(rows->m_rows[0].m_nLine, 1);
  EXPECT_EQ(rows->m_rows[1].m_nLine, 2);

  CRecordingDC dc(600, 40);
  rows->m_rows[0].OnDrawRow(&dc, rows.get(), 0, CRect(0, 0, 600, 20), true, true);
  const auto texts = dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, CXStringT(u"2014-05-02 五月的报告"));
  EXPECT_EQ(texts[0].textColor, 0x00FFFFu);
  EXPECT_EQ(texts[0].format, static_cast<UINT>(DT_LEFT | DT_VCENTER | DT_SINGLELINE));
  ASSERT_EQ(dc.Find("FillSolidRect").size(), 1u) << "the selected line";
  EXPECT_EQ(dc.Find("FillSolidRect")[0].color, 0x6A240Au);
  dc.Clear();
  rows->m_rows[1].OnDrawRow(&dc, rows.get(), 1, CRect(0, 20, 600, 40), false, false);
  EXPECT_TRUE(dc.Find("FillSolidRect").empty());
  EXPECT_FALSE(vt::test::RenderToPng(list, "extend_ggyb_fixture").empty());
}

TEST_F(GgybTest, AStockWithoutReportsShowsOneLineAndNoStockShowsNothing) {
  CExtend_THS_GgybList list;
  Show(list, CRect(0, 0, 600, 120));
  {
    CRecordingDC dc(600, 120);
    list.OnDraw(&dc);
    const auto texts = dc.Find("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    const CXStringT name = *CDataCacheEngine::GetSelectedCache()->GetStockName();
    EXPECT_EQ(texts[0].text, u"[" + name + u"]尚无机构的研报记录");
    EXPECT_EQ(texts[0].textColor, 0xC0C0C0u);
    EXPECT_EQ(texts[0].rect, CRect(0, 0, 600, 120));
  }
  EXPECT_FALSE(vt::test::RenderToPng(list, "extend_ggyb_none").empty());
  CDataCacheEngine::Stop();  // no stock selected
  CRecordingDC dc(600, 120);
  list.OnDraw(&dc);
  EXPECT_TRUE(dc.Records().empty());
}

// The text comes from the server on the first double click; a double click on another
// report re-uses the window; a click outside the lines opens nothing.
TEST_F(GgybTest, ADoubleClickShowsTheReportsTextOnceItArrives) {
  StartServer();
  CExtend_THS_GgybList list;
  Show(list, CRect(0, 0, 700, 160));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return Rows(list)->GetRowCount() >= 3; }));
  auto& window = list.m_contentDialog;
  vt::test::SendMouse(list, QEvent::MouseButtonDblClick, CPoint(300, 150), Qt::LeftButton, Qt::LeftButton);
  vt::test::PumpPending();
  EXPECT_FALSE(::IsWindow(window.m_hWnd)) << "no line there";

  const CGgybReportPtr first = Rows(list)->m_rows[0].m_spReport;
  server->SetFault(varnholt::VarnholtFault::Silent, -1);  // this text does not come
  DoubleClickLine(list, 0);
  ASSERT_TRUE(::IsWindow(window.m_hWnd));
  CXStringT caption;
  window.GetWindowText(caption);
  EXPECT_EQ(caption, first->ReportTitle);
  EXPECT_EQ(window.GetShownText(), CXStringT(u"正在加载研报内容... ..."));
  CRect client;
  window.GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(600, 600));
  // Announcements of other texts do not ask again while it waits; showing it again does.
  for (int i = 0; i < 3; ++i) CRelayhub::UpdateExtendServer_THS_GgybContent(first->ReportID + 1);
  vt::test::PumpPending();
  EXPECT_EQ(Requests(10070), 1);
  server->SetFault(varnholt::VarnholtFault::None);
  const HWND made = window.m_hWnd;
  DoubleClickLine(list, 0);
  EXPECT_EQ(window.m_hWnd, made);
  ASSERT_TRUE(vt::test::PumpUntil([&] { return window.GetShownText() != u"正在加载研报内容... ..."; }));
  CXStringT expected;
  ASSERT_TRUE(server->Data().ReportText(first->ReportID, expected));
  EXPECT_EQ(window.GetShownText().substr(0, 20), expected.substr(0, 20));
  EXPECT_EQ(Requests(10070), 2);
  EXPECT_FALSE(vt::test::RenderToPng(window, "extend_ggyb_text").empty());

  const CGgybReportPtr second = Rows(list)->m_rows[1].m_spReport;
  DoubleClickLine(list, 1);
  EXPECT_EQ(window.m_hWnd, made) << "one window for every report";
  window.GetWindowText(caption);
  EXPECT_EQ(caption, second->ReportTitle);
  ASSERT_TRUE(vt::test::PumpUntil([&] { return window.GetShownText() != u"正在加载研报内容... ..."; }));
  ASSERT_TRUE(server->Data().ReportText(second->ReportID, expected));
  EXPECT_EQ(window.GetShownText().substr(0, 20), expected.substr(0, 20));

  // A text already stored shows at once, without asking.
  DoubleClickLine(list, 0);
  EXPECT_EQ(window.GetShownText().substr(0, 20), server->Data().ReportText(first->ReportID, expected)
                                                      ? expected.substr(0, 20)
                                                      : CXStringT());
  EXPECT_EQ(Requests(10070), 3);
  EXPECT_FALSE(vt::test::RenderToPng(list, "extend_ggyb_server").empty());
}

// While the text window is open the main window's keys stay on, so stocks can still be
// chosen; another report's text arriving leaves the reader's place and the focus alone, and
// only the shown report's own text replaces what it shows. Escape closes the window.
TEST_F(GgybTest, TheTextWindowKeepsTheKeysOnAndMovesOnlyForItsOwnReportsText) {
  CXStringT longText;
  for (int i = 0; i < 80; ++i) {
    CXStringT line;
    line.Format(u"研报正文第%d段。\r\n", i);
    longText += line;
  }
  CTHS_StockYBZXReportMemoryDb::AddReports({Report(21, ListedId(0), 2014, 5, 2, u"五月的报告"),
                                            Report(22, ListedId(0), 2014, 3, 1, u"三月的报告")});
  CTHS_StockYBZXReportMemoryDb::SetReportContent(21, longText);
  CExtend_THS_GgybList list;
  Show(list, CRect(0, 0, 600, 120));
  DoubleClickLine(list, 0);
  auto& window = list.m_contentDialog;
  ASSERT_TRUE(::IsWindow(window.m_hWnd));
  EXPECT_FALSE(CRelayhub::IsInDonHookArea(window.m_hWnd)) << "the main window's keys stay on";
  EXPECT_EQ(window.GetShownText().substr(0, 8), longText.substr(0, 8));

  auto* text = qobject_cast<QTextEdit*>(qtlayer::NativeWidgetOf(window.m_edit.m_wndCtrl.m_hWnd));
  ASSERT_NE(text, nullptr);
  const auto caret = [&] { return text->textCursor().position(); };
  QTextCursor reading = text->textCursor();
  reading.setPosition(300);
  text->setTextCursor(reading);
  list.SetFocus();
  ASSERT_EQ(CWnd::GetFocus(), &list);

  CTHS_StockYBZXReportMemoryDb::SetReportContent(22, u"三月的正文");
  CRelayhub::UpdateExtendServer_THS_GgybContent(22);
  vt::test::PumpPending();
  EXPECT_EQ(caret(), 300) << "another report's text moves nothing";
  EXPECT_EQ(CWnd::GetFocus(), &list);
  EXPECT_EQ(window.GetShownText().substr(0, 8), longText.substr(0, 8));

  CTHS_StockYBZXReportMemoryDb::SetReportContent(21, u"修订后的正文");
  CRelayhub::UpdateExtendServer_THS_GgybContent(21);
  vt::test::PumpPending();
  EXPECT_EQ(window.GetShownText(), u"修订后的正文");
  EXPECT_EQ(caret(), 0);

  // Escape in the text closes the window.
  MSG escape{};
  escape.hwnd = window.m_edit.m_wndCtrl.m_hWnd;
  escape.message = WM_KEYDOWN;
  escape.wParam = VK_ESCAPE;
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(&escape));
  EXPECT_FALSE(::IsWindow(window.m_hWnd));
}

TEST_F(GgybTest, WithoutReportsTheListAsksOncePerStockAndSelection) {
  StartServer();
  Select(info_test::IndexId());
  CExtend_THS_GgybList list;
  Show(list, CRect(0, 0, 600, 120));
  EXPECT_EQ(Requests(10060), 1);
  for (int i = 0; i < 3; ++i) CRelayhub::UpdateExtendServer_THS_GgybTitle(ListedId(i));
  vt::test::PumpPending();
  EXPECT_EQ(Requests(10060), 1);
  SelectAndAnnounce(info_test::IndexId());
  EXPECT_EQ(Requests(10060), 2);
}

}  // namespace
