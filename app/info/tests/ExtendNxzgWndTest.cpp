// The diagnosis score board and the "股博士" panel with its detail window: the board's bands
// and what it draws with and without a record, the panel's layout and bars from a stored
// diagnosis, the detail window's texts, following the selection, the request made at most
// once per stock and selection, and renders.
#include <gtest/gtest.h>

#include "app/info/extension/ExtendNxzgWnd.h"
#include "app/info/tests/InfoTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using info_test::Diagnosis;
using info_test::ListedId;

class NxzgTest : public info_test::InfoFixture {
 protected:
  static std::vector<CXStringT> Texts(const CDrawRecordList& records) {
    std::vector<CXStringT> texts;
    for (const CDrawRecord& r : records) {
      if (r.op == "DrawText" || r.op == "TextOut") texts.push_back(r.text);
    }
    return texts;
  }
  static bool Has(const std::vector<CXStringT>& texts, const CXStringT& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  static CXStringT StockCaption() {
    const auto cache = CDataCacheEngine::GetSelectedCache();
    return *cache->GetStockName() + u"(" + cache->GetStockCode()->substr(0, 6) + u")";
  }
};

TEST_F(NxzgTest, TheBoardsBandsFollowItsRectangle) {
  CNxzgScoreBoard board;
  board.SetRect(CRect(0, 0, 300, 200));
  EXPECT_EQ(board.m_rcFrame, CRect(25, 12, 275, 160));
  EXPECT_EQ(board.m_rcTitle, CRect(25, 12, 275, 32));
  EXPECT_EQ(board.m_rcSummary, CRect(26, 140, 275, 160));
  EXPECT_EQ(board.m_rcPolicy, CRect(25, 168, 275, 186));
}

// Without a record: frame, title with the stock, empty summary, five unlit buttons. With
// one: the summary, the score, the three trends, and the recommended button lit with its
// mark under it; a policy outside 0 to 4 lights none.
TEST_F(NxzgTest, TheBoardDrawsTheStockAndWhatTheRecordHolds) {
  CNxzgScoreBoard board;
  board.SetRect(CRect(0, 0, 300, 200));
  {
    CRecordingDC dc(300, 200);
    board.DrawBoard(&dc, nullptr);
    board.DrawPolicyStrip(&dc, nullptr);
    const std::vector<CXStringT> texts = Texts(dc.Records());
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], StockCaption());
    const CDrawRecord caption = dc.Find("DrawText")[0];
    EXPECT_EQ(caption.textColor, 0x00FFFFu);
    EXPECT_EQ(caption.rect, board.m_rcTitle);
    // The board is too narrow for the padded captions: they show without their padding.
    const auto bare = [](CXStringT text) {
      text.erase(std::remove(text.begin(), text.end(), u' '), text.end());
      return text;
    };
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(bare(texts[static_cast<size_t>(i) + 1]), bare(TradyPolicyNameArray[i]));
    }
    EXPECT_EQ(TextCollisions(dc.Records()), std::vector<std::string>{});
    const auto fills = dc.Find("FillSolidRect");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].color, 0xBF700Fu);
    EXPECT_EQ(fills[1].color, 0x050505u);
    EXPECT_EQ(fills[1].rect, board.m_rcSummary);
    for (const CDrawRecord& path : dc.Find("FillPath")) EXPECT_EQ(path.color, 0xFF323232u);
    EXPECT_EQ(dc.Find("FillPath").size(), 5u);
  }
  for (const int policy : {4, 7}) {
    const tag_THS_ZG_STOCKINFO_STRUCT record = Diagnosis(ListedId(0), {8, 4, 0, 2, 6}, policy);
    CRecordingDC dc(300, 200);
    board.DrawBoard(&dc, &record);
    board.DrawPolicyStrip(&dc, &record);
    const std::vector<CXStringT> texts = Texts(dc.Records());
    for (const char16_t* text : {u"短期趋势：", u"中期趋势：", u"长期趋势：", u" 综合诊断", u"7.6", u"83%"}) {
      EXPECT_TRUE(Has(texts, text)) << policy << " " << Utf16ToUtf8(text);
    }
    std::vector<CDrawRecord> lit;
    for (const CDrawRecord& path : dc.Find("FillPath")) {
      if (path.color == 0xFFAA2902) lit.push_back(path);
    }
    if (policy == 7) {
      EXPECT_TRUE(lit.empty());
      continue;
    }
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_GT(lit[0].rect.left, 200) << "the rightmost button, 买入";
    EXPECT_EQ(lit[0].color2, 0xFFE23701u);
    std::vector<CDrawRecord> marks;
    for (const CDrawRecord& path : dc.Find("FillPath")) {
      if (path.color == 0xFFFFFFFF && path.rect.top >= board.m_rcPolicy.bottom + 1) marks.push_back(path);
    }
    ASSERT_EQ(marks.size(), 1u) << "the mark under the lit button";
    EXPECT_NEAR(marks[0].rect.CenterPoint().x, lit[0].rect.CenterPoint().x, 2);
    // The trends start 5 pixels under the title band, right of the score.
    std::optional<CDrawRecord> first;
    for (const CDrawRecord& r : dc.Find("TextOut")) {
      if (r.text == CXStringT(u"短期趋势：")) first = r;
    }
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->points[0].y, board.m_rcTitle.bottom + 5);
    EXPECT_GT(first->points[0].x, board.m_rcFrame.left + 30);
    EXPECT_EQ(first->textColor, 0xC0C0C0u);
  }
}

// The digits run from orange at their top to red at their bottom wherever the score lands;
// the right edge of the digits comes back.
TEST_F(NxzgTest, TheBigScoresGradientRunsDownTheDigitsWhereTheyAreDrawn) {
  for (int shift = 0; shift < 60; shift += 15) {
    const CRect area(shift, 20 + shift, 260, 100 + shift);
    CRecordingDC dc(320, 200);
    dc.FillSolidRect(0, 0, 320, 200, 0);
    const int right = CNxzgScoreBoard::DrawBigScore(7.6f, &dc, area);
    EXPECT_GT(right, area.left + 60) << area.top;
    EXPECT_LT(right, area.left + 200) << area.top;
    int columns = 0;
    for (int x = area.left; x < right; ++x) {
      int top = -1, bottom = -1;
      for (int y = 0; y < 200; ++y) {
        const COLORREF c = dc.GetPixel(x, y);
        const bool fill = GetRValue(c) == 255 && GetBValue(c) <= 0x40 && GetGValue(c) <= 0x80;
        if (!fill) continue;
        if (top < 0) top = y;
        bottom = y;
      }
      if (top < 0 || bottom - top < 15) continue;
      ++columns;
      EXPECT_GT(GetGValue(dc.GetPixel(x, top)), GetGValue(dc.GetPixel(x, bottom))) << area.top << " x " << x;
    }
    EXPECT_GT(columns, 5) << area.top;
  }
}

TEST_F(NxzgTest, ThePanelLaysOutBoardBarsAndButtonAndBuildsTheFacetBars) {
  CTHS_NXZG_MemoryDb::AddNXZGInfos(ListedId(0), Diagnosis(ListedId(0), {8, 4, 0, 2, 6}));
  CExtend_THS_NxzgWnd panel;
  Show(panel, CRect(0, 0, 600, 200));
  EXPECT_EQ(panel.m_board.m_rcBoard, CRect(0, 0, 300, 200));
  EXPECT_EQ(panel.m_rcBars, CRect(300, 10, 600, 190));
  CRect button;
  panel.m_button.GetWindowRect(&button);
  panel.ScreenToClient(&button);
  EXPECT_EQ(button, CRect(214, 141, 274, 159));
  EXPECT_EQ(panel.m_button.m_strCaption, CXStringT(u"【详细】"));

  ASSERT_NE(panel.m_spRecord, nullptr);
  ASSERT_EQ(panel.m_grapher.m_items.size(), 5u);
  const float values[] = {8, 4, 0, 2, 6};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(panel.m_grapher.m_items[i].name, CXStringT(ThsZgZdClassNameArray[i]));
    EXPECT_EQ(panel.m_grapher.m_items[i].value, values[i]);
    EXPECT_EQ(panel.m_grapher.m_items[i].preset, static_cast<int>(i));
    EXPECT_EQ(panel.m_grapher.m_items[i].width, panel.m_grapher.m_items[0].width);
  }
  EXPECT_GT(panel.m_grapher.m_items[0].width, 0);
  EXPECT_EQ(vt::test::RenderToPng(panel, "extend_nxzg_panel").empty(), false);
}

// The detail window: the board and bars above, the overall comment and one result line with
// its explanation per facet; the explanation starts where the lead ends. Selecting another
// stock while it is open shows that stock's diagnosis there too.
TEST_F(NxzgTest, TheDetailWindowShowsTheFacetLinesAndFollowsTheSelection) {
  tag_THS_ZG_STOCKINFO_STRUCT first = Diagnosis(ListedId(0), {6.5f, 4, 3, 2, 6});
  first.m_ZDClassArray[0].m_fDefeatval = 72.4f;
  CTHS_NXZG_MemoryDb::AddNXZGInfos(ListedId(0), first);
  CTHS_NXZG_MemoryDb::AddNXZGInfos(ListedId(1), Diagnosis(ListedId(1), {1, 2, 3, 4, 5}, 0));
  CExtend_THS_NxzgWnd panel;
  Show(panel, CRect(0, 0, 600, 200));
  vt::test::Click(panel.m_button, CPoint(5, 5));
  vt::test::PumpPending();
  CTHS_NXZG_Detail_Dialog& detail = panel.m_detail;
  ASSERT_TRUE(::IsWindow(detail.m_hWnd));
  EXPECT_TRUE(detail.IsWindowVisible());
  EXPECT_FALSE(CRelayhub::IsInDonHookArea(detail.m_hWnd)) << "the main window's keys stay on to choose stocks";
  CXStringT caption;
  detail.GetWindowText(caption);
  EXPECT_EQ(caption, CXStringT(u"股博士详细"));
  CRect client;
  detail.GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(600, 600));
  EXPECT_EQ(detail.m_spRecord, panel.m_spRecord);
  EXPECT_EQ(detail.m_rcBars, CRect(300, 10, 600, 190));
  EXPECT_EQ(detail.m_board.m_rcBoard, CRect(0, 0, 300, 200));

  {
    CRecordingDC dc(600, 600);
    detail.OnDraw(&dc);
    const std::vector<CDrawRecord> outs = dc.Find("TextOut");
    const auto find = [&](const CXStringT& text) -> std::optional<CDrawRecord> {
      for (const CDrawRecord& r : outs) {
        if (r.text == text) return r;
      }
      return std::nullopt;
    };
    const auto lead = find(u"  技术面：");
    const auto result = find(u"诊断结果[6.5], 打败了72%的股票");
    const auto comment = find(u"综合评论：");
    ASSERT_TRUE(lead && result && comment);
    EXPECT_EQ(comment->textColor, 0xFFFFFFu);
    EXPECT_EQ(comment->points[0].y, 190 + 50);
    EXPECT_EQ(comment->points[0].x, detail.m_board.m_rcSummary.left);
    EXPECT_EQ(lead->textColor, 0xFFFFFFu);
    EXPECT_EQ(result->textColor, 0x00FFFFu) << "paragraphs in the bars' yellow";
    EXPECT_EQ(result->points[0].y, lead->points[0].y);
    dc.SelectObject(&HeiTi_14_7_Font);
    const int leadWidth = static_cast<int>(dc.GetTextExtent(std::u16string_view(u"  技术面：")).cx);
    EXPECT_EQ(result->points[0].x, lead->points[0].x + leadWidth);
    std::optional<CDrawRecord> explanation;
    for (const CDrawRecord& r : outs) {
      if (r.text == CXStringT(u"该项表现较好。") && !explanation) explanation = r;
    }
    ASSERT_TRUE(explanation.has_value());
    EXPECT_EQ(explanation->points[0].x, lead->points[0].x + leadWidth);
    EXPECT_GT(explanation->points[0].y, result->points[0].y);
  }
  EXPECT_FALSE(vt::test::RenderToPng(detail, "extend_nxzg_detail").empty());

  SelectAndAnnounce(ListedId(1));
  EXPECT_EQ(panel.m_spRecord->StockID, ListedId(1));
  EXPECT_EQ(detail.m_spRecord, panel.m_spRecord);
  EXPECT_EQ(detail.m_grapher.m_items[0].value, 1);
  // A second press shows the same window again.
  const HWND made = detail.m_hWnd;
  detail.ShowWindow(SW_HIDE);
  panel.ShowDetail();
  EXPECT_EQ(detail.m_hWnd, made);
  EXPECT_TRUE(detail.IsWindowVisible());
  panel.DestroyWindow();
  EXPECT_FALSE(::IsWindow(made)) << "the detail window goes with the panel";
}

// No record: the bars' dock with names but no bars, and one request. Announcements for other
// stocks do not ask again while the server answers without one (an index has none); a new
// selection asks once more.
TEST_F(NxzgTest, WithoutARecordThePanelAsksOncePerStockAndSelection) {
  StartServer();
  Select(info_test::IndexId());
  CExtend_THS_NxzgWnd panel;
  Show(panel, CRect(0, 0, 600, 200));
  EXPECT_EQ(panel.m_spRecord, nullptr);
  for (const BarItem& item : panel.m_grapher.m_items) EXPECT_EQ(item.value, 0);
  EXPECT_EQ(Requests(10080), 1);
  for (int i = 0; i < 3; ++i) CRelayhub::UpdateExtendServer_THS_Nxzg(ListedId(2));
  vt::test::PumpPending();
  EXPECT_EQ(Requests(10080), 1);
  SelectAndAnnounce(info_test::IndexId());
  EXPECT_EQ(Requests(10080), 2);
  EXPECT_FALSE(vt::test::RenderToPng(panel, "extend_nxzg_empty").empty());
}

// Without a record the board says why in one line where the score stands, inside its frame,
// also at the width of a 1024 x 768 screen with a side panel pinned; a record takes it away.
TEST_F(NxzgTest, WithoutARecordTheBoardSaysWhyItIsEmpty) {
  const struct {
    int stock;
    const char16_t* line;
  } cases[] = {{info_test::IndexId(), u"指数没有个股诊断，请选择一只股票"},
               {ListedId(3), u"暂无该股的诊断数据"},
               {-1, u"请选择一只股票"}};
  for (const CRect size : {CRect(0, 0, 600, 200), CRect(0, 0, 436, 130)}) {
    for (const auto& c : cases) {
      Select(c.stock);
      CExtend_THS_NxzgWnd panel;
      Show(panel, size);
      CRecordingDC dc(size.Width(), size.Height());
      panel.OnDraw(&dc);
      std::optional<CDrawRecord> line;
      for (const CDrawRecord& r : dc.Find("DrawText")) {
        if (r.text == CXStringT(c.line)) line = r;
      }
      ASSERT_TRUE(line.has_value()) << Utf16ToUtf8(c.line) << " at " << size.Width();
      EXPECT_TRUE(panel.m_board.m_rcFrame.PtInRect(line->extent.TopLeft())) << Utf16ToUtf8(c.line);
      EXPECT_LE(line->extent.right, panel.m_board.m_rcFrame.right) << Utf16ToUtf8(c.line);
      EXPECT_LE(line->extent.bottom, panel.m_board.m_rcSummary.top) << Utf16ToUtf8(c.line);
      CXStringT shown = line->shown;
      shown.erase(std::remove(shown.begin(), shown.end(), u'\n'), shown.end());
      EXPECT_EQ(shown, CXStringT(c.line)) << "whole, no ellipsis";
      EXPECT_EQ(TextCollisions(dc.Records()), std::vector<std::string>{});
    }
  }
  Select(ListedId(0));
  CTHS_NXZG_MemoryDb::AddNXZGInfos(ListedId(0), Diagnosis(ListedId(0), {8, 4, 0, 2, 6}));
  CExtend_THS_NxzgWnd panel;
  Show(panel, CRect(0, 0, 600, 200));
  CRecordingDC dc(600, 200);
  panel.OnDraw(&dc);
  for (const auto& c : cases) {
    for (const CDrawRecord& r : dc.Find("DrawText")) EXPECT_NE(r.text, CXStringT(c.line));
  }
  EXPECT_FALSE(vt::test::RenderToPng(panel, "extend_nxzg_record").empty());
}

// From the simulated server: the selected stock's diagnosis arrives and fills the bars.
TEST_F(NxzgTest, TheServersDiagnosisFillsThePanel) {
  StartServer();
  CExtend_THS_NxzgWnd panel;
  Show(panel, CRect(0, 0, 700, 220));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return panel.m_spRecord != nullptr; }));
  const tag_THS_ZG_STOCKINFO_STRUCT expected =
      server->Data().Diagnosis(server->Data().StockOf(ListedId(0)));
  EXPECT_EQ(panel.m_spRecord->m_fZhpfval, expected.m_fZhpfval);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(panel.m_grapher.m_items[i].value, expected.m_ZDClassArray[i].m_fZdval);
  EXPECT_EQ(Requests(10080), 1);
  EXPECT_FALSE(vt::test::RenderToPng(panel, "extend_nxzg_server").empty());
}

}  // namespace
