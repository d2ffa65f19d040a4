// Tooltips: tools on windows and rectangles, relayed and subclassed mouse input, delays,
// activation and the tip's text.
#include <QToolTip>

#include "platform/qt/controls/ToolTip.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpUntil;

// Builds the WM_MOUSEMOVE that the tests relay by hand. As in Win32, lParam holds y in the high
// word and x in the low one, so (150, 10) becomes 10 * 65536 + 150 = 655510. Narrowing x to 16
// bits keeps a negative x from spilling into y's half.
MSG Move(HWND hwnd, int x, int y) {
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = WM_MOUSEMOVE;
  msg.lParam = static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | static_cast<uint16_t>(x));
  return msg;
}

// The tip works on the chart window, so the chart is declared first: members are destroyed in
// reverse order, and the tip goes while its window still exists.
class ToolTipTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(chart.Make(nullptr, CRect(100, 100, 400, 300)));
    ASSERT_TRUE(tip.Create(&chart, TTS_ALWAYSTIP));
    // With no initial delay the tip is due as soon as the event loop runs, so the tests pump
    // events instead of waiting out real time.
    tip.SetDelayTime(TTDT_INITIAL, 0);
  }
  void TearDown() override {
    // QToolTip is shared by the whole application; popping here keeps one test's tip from being
    // seen by the next.
    tip.Pop();
    QtTest::TearDown();
  }
  CTestWnd chart;
  CToolTipCtrl tip;
};

TEST_F(ToolTipTest, RectangleToolsShowTheirTipAfterTheDelayAndGoOnLeaveOrClick) {
  const CRect left(0, 0, 100, 50);
  const CRect right(100, 0, 200, 50);
  // Both tools sit on the same window, so the ids 1 and 2 are what tells them apart in later
  // calls.
  ASSERT_TRUE(tip.AddTool(&chart, u"左边", &left, 1));
  ASSERT_TRUE(tip.AddTool(&chart, u"右边", &right, 2));
  EXPECT_EQ(tip.GetToolCount(), 2);

  MSG msg = Move(chart.m_hWnd, 10, 10);
  tip.RelayEvent(&msg);
  // Even a zero delay goes through the event loop: relaying the move only arms the tip.
  EXPECT_TRUE(tip.GetShownText().empty());  // not before the delay
  ASSERT_TRUE(PumpUntil([&] { return !tip.GetShownText().empty(); }));
  EXPECT_EQ(tip.GetShownText(), u"左边");
  EXPECT_EQ(QToolTip::text(), QString::fromUtf8("左边"));

  // To the other tool: the tip changes; outside every tool: it goes.
  tip.SetDelayTime(TTDT_RESHOW, 0);
  msg = Move(chart.m_hWnd, 150, 10);
  tip.RelayEvent(&msg);
  // Waits for the exact text, because a mere non-empty check would also accept the left tool's
  // tip.
  ASSERT_TRUE(PumpUntil([&] { return tip.GetShownText() == u"右边"; }));
  // y = 100 is below both rectangles, which end at 50. The tip has to go within the relay itself,
  // with no pumping in between.
  msg = Move(chart.m_hWnd, 150, 100);
  tip.RelayEvent(&msg);
  EXPECT_TRUE(tip.GetShownText().empty());

  // A button pops it, and it stays away while the mouse stays on the tool.
  msg = Move(chart.m_hWnd, 10, 10);
  tip.RelayEvent(&msg);
  ASSERT_TRUE(PumpUntil([&] { return !tip.GetShownText().empty(); }));
  MSG click;
  click.hwnd = chart.m_hWnd;
  click.message = WM_LBUTTONDOWN;
  tip.RelayEvent(&click);
  EXPECT_TRUE(tip.GetShownText().empty());
  // (12, 12) is still inside the left rectangle. Pumping afterwards gives a due tip its chance to
  // appear, so the empty text means it is held back and not just pending.
  msg = Move(chart.m_hWnd, 12, 12);
  tip.RelayEvent(&msg);
  vt::test::PumpPending();
  EXPECT_TRUE(tip.GetShownText().empty());

  // Text updates show at once; a deleted tool's tip goes.
  msg = Move(chart.m_hWnd, 150, 10);
  // Entering the other tool ends the hold that the click placed on the left one.
  tip.RelayEvent(&msg);
  ASSERT_TRUE(PumpUntil([&] { return !tip.GetShownText().empty(); }));
  tip.UpdateTipText(u"新的", &chart, 2);
  EXPECT_EQ(tip.GetShownText(), u"新的");
  tip.DelTool(&chart, 2);
  EXPECT_TRUE(tip.GetShownText().empty());
  EXPECT_EQ(tip.GetToolCount(), 1);
}

TEST_F(ToolTipTest, AnInactiveControlShowsNothingAndTheMessagesActAsTheCalls) {
  TOOLINFO info;
  // With TTF_IDISHWND, uId is read as a window handle and the whole window is the tool.
  info.uFlags = TTF_IDISHWND;
  info.hwnd = chart.m_hWnd;
  info.uId = chart.m_hWnd;
  info.lpszText = u"鼠标双击进度条,可以终止正在进行中的任务!";
  ASSERT_TRUE(::SendMessage(tip.m_hWnd, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_EQ(::SendMessage(tip.m_hWnd, TTM_GETTOOLCOUNT, 0, 0), 1);
  ::SendMessage(tip.m_hWnd, TTM_ACTIVATE, FALSE, 0);
  // The same message is relayed again after activation, so the active state is the only difference
  // between the two outcomes.
  MSG msg = Move(chart.m_hWnd, 5, 5);
  ::SendMessage(tip.m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  vt::test::PumpPending();
  EXPECT_TRUE(tip.GetShownText().empty());

  ::SendMessage(tip.m_hWnd, TTM_ACTIVATE, TRUE, 0);
  ::SendMessage(tip.m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  ASSERT_TRUE(PumpUntil([&] { return !tip.GetShownText().empty(); }));
  EXPECT_EQ(tip.GetShownText(), info.lpszText);

  ::SendMessage(tip.m_hWnd, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 1000);
  // TTDT_AUTOMATIC derives all three delays from one value: 1000 gives 1000 initial, a fifth of it
  // (200) to reshow and ten times it (10000) to stay up.
  EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 1000);
  EXPECT_EQ(tip.GetDelayTime(TTDT_RESHOW), 200);
  EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 10000);
  // The message answers with the previous width; -1 means no limit was set.
  EXPECT_EQ(::SendMessage(tip.m_hWnd, TTM_SETMAXTIPWIDTH, 0, 300), -1);
  EXPECT_EQ(tip.GetMaxTipWidth(), 300);
  ::SendMessage(tip.m_hWnd, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(tip.GetToolCount(), 0);
  EXPECT_TRUE(tip.GetShownText().empty());
  // A tool on a dead window is refused.
  EXPECT_FALSE(tip.AddTool(nullptr, u"x"));
  // TTF_IDISHWND is still set, so this number is looked up as a window handle.
  info.uId = 0xFFFF;
  EXPECT_FALSE(::SendMessage(tip.m_hWnd, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

TEST_F(ToolTipTest, ASubclassedToolSeesTheWindowsOwnMouseInput) {
  // A null rectangle covers the whole window. TTF_SUBCLASS lets the control watch the window's
  // messages itself, which is why nothing is relayed in this test.
  ASSERT_TRUE(tip.AddTool(&chart, u"整个窗口", nullptr, 0, TTF_SUBCLASS));
  vt::test::SendMouse(chart, QEvent::MouseMove, CPoint(30, 30));
  ASSERT_TRUE(PumpUntil([&] { return !tip.GetShownText().empty(); }));
  EXPECT_EQ(tip.GetShownText(), u"整个窗口");
  vt::test::SendLeave(chart);
  EXPECT_TRUE(tip.GetShownText().empty());
}

TEST_F(ToolTipTest, PrefixesAndTheMaximumWidthShapeTheText) {
  // A single & marks a prefix and is dropped, while && stands for one literal &; TTS_NOPREFIX
  // below turns this off.
  EXPECT_EQ(tip.DisplayText(u"&Save && quit"), u"Save & quit");
  CToolTipCtrl plain;
  ASSERT_TRUE(plain.Create(&chart, TTS_NOPREFIX));
  EXPECT_EQ(plain.DisplayText(u"A&B"), u"A&B");

  const QFontMetrics metrics(QToolTip::font());
  // Room for five characters and one spare pixel, so a sixth never fits.
  const int width = metrics.horizontalAdvance(QString::fromUtf8("一二三四五")) + 1;
  tip.SetMaxTipWidth(width);
  const CXStringT text = tip.DisplayText(u"一二三四五六七八九十甲乙\r\nshort line");
  const QStringList lines = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).split('\n');
  // The twelve characters break as 5 + 5 + 2, and the explicit line break adds the fourth line.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], QString::fromUtf8("一二三四五"));
  EXPECT_EQ(lines[2], QString::fromUtf8("甲乙"));
  EXPECT_EQ(lines[3], QString("short line"));
  for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
}

}  // namespace
