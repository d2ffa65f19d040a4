// The pop-up message window: messages of type 46 with their counters, paging, the close
// button during the rise, the dialog a click on the text opens with its wrapped detail,
// and the cap on the messages kept; rendered to a PNG.
#include "app/shell/frame/PopMessage.h"

#include <algorithm>

#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"

namespace popmsg_test {

class PopMessageTest : public testing::Test {
 protected:
  void SetUp() override {
    shelltest::App();
    CRelayhub::Start();
    ASSERT_TRUE(owner.Make());
    const char16_t* popClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    ASSERT_TRUE(pop.CreateEx(0, popClass, u"", WS_POPUP, CRect(0, 0, 0, 0), &owner, 0));
  }
  void TearDown() override {
    if (pop.m_hWnd != 0) pop.DestroyWindow();
    owner.DestroyWindow();
    vt::test::PumpPending();
    CRelayhub::Stop();
  }

  // A message as the account-server client hands it over.
  static void Push(const CXStringT& summary, const CXStringT& detail) { CRelayhub::UpdateSocketPopMsg(&summary, &detail); }
  void Click(const CRect& rect) {
    const CPoint at = rect.CenterPoint();
    pop.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    pop.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }

  shelltest::CRecorderWnd owner;
  CAlphaPopWindow pop;
};

TEST_F(PopMessageTest, CountsTheMessagesItGetsAndPagesThemWithinTheList) {
  Push(u"沪指放量突破三千点", u"详情一");
  Push(u"两市成交额创年内新高", u"详情二");
  Push(u"北向资金连续五日净流入", u"详情三");
  EXPECT_EQ(pop.GetTitle(), CXStringT(u"弹出消息(3/3)"));
  EXPECT_EQ(pop.GetCurrentText(), CXStringT(u"北向资金连续五日净流入"));
  EXPECT_TRUE(pop.IsWindowVisible());

  const struct {
    CRect button;
    const char16_t* title;
    const char16_t* text;
  } steps[] = {
      {pop.m_rcPrev, u"弹出消息(2/3)", u"两市成交额创年内新高"},
      {pop.m_rcPrev, u"弹出消息(1/3)", u"沪指放量突破三千点"},
      {pop.m_rcPrev, u"弹出消息(1/3)", u"沪指放量突破三千点"},  // before the first: nothing
      {pop.m_rcNext, u"弹出消息(2/3)", u"两市成交额创年内新高"},
      {pop.m_rcNext, u"弹出消息(3/3)", u"北向资金连续五日净流入"},
      {pop.m_rcNext, u"弹出消息(3/3)", u"北向资金连续五日净流入"},  // past the last: nothing
      {pop.m_rcPrev, u"弹出消息(2/3)", u"两市成交额创年内新高"},
  };
  for (const auto& step : steps) {
    Click(step.button);
    EXPECT_EQ(pop.GetTitle(), CXStringT(step.title));
    EXPECT_EQ(pop.GetCurrentText(), CXStringT(step.text));
  }

  ASSERT_TRUE(vt::test::PumpUntil([&] { return pop.GetCurrentTop() < pop.GetScreenHeight() - 110; }));
  vt::test::PumpPending();
  vt::test::RenderToPng(pop, "pop_message_window");
}

TEST_F(PopMessageTest, RisesWhileFadingInAndTheCloseButtonDuringTheRiseDropsItForTheRiseToBringBack) {
  Push(u"实时提醒", u"正文");
  const int bottom = pop.GetScreenHeight();
  // Halfway up, the close button drops it below the screen...
  ASSERT_TRUE(vt::test::PumpUntil([&] { return pop.GetCurrentTop() < bottom - 40; }));
  Click(pop.m_rcClose);
  CRect window;
  pop.GetWindowRect(&window);
  EXPECT_EQ(window.top, bottom);
  // ...and the rise, still running, brings it up in full, faded in.
  ASSERT_TRUE(vt::test::PumpUntil([&] { return pop.GetCurrentTop() < bottom - 110; }));
  pop.GetWindowRect(&window);
  EXPECT_EQ(window.top, bottom - 108);
  EXPECT_EQ(window.bottom, bottom);
  ASSERT_TRUE(vt::test::PumpUntil([&] { return pop.GetAlpha() == 199; }));
}

TEST_F(PopMessageTest, TheMouseOverTheSinkingWindowRaisesItAgainAndLeavingStartsAFreshHold) {
  Push(u"实时提醒", u"正文");
  const int bottom = pop.GetScreenHeight();
  ASSERT_TRUE(vt::test::PumpUntil([&] { return pop.GetCurrentTop() < bottom - 110 && pop.GetAlpha() == 199; }));
  // Sinking a few steps, fading as it goes.
  for (int step = 0; step < 6; ++step) pop.SendMessage(WM_TIMER, CAlphaPopWindow::kSlideDownTimer, 0);
  const int sunk = pop.GetCurrentTop();
  EXPECT_GT(sunk, bottom - 110);
  EXPECT_LT(pop.GetAlpha(), 199);

  vt::test::SendMouse(pop, QEvent::MouseMove, pop.m_rcText.CenterPoint());
  EXPECT_EQ(pop.GetAlpha(), 230);
  // Up again, and faded in again (the fade's steps would otherwise go on after the leave).
  ASSERT_TRUE(vt::test::PumpUntil([&] { return pop.GetCurrentTop() < bottom - 110 && pop.GetAlpha() == 199; }));
  CRect window;
  pop.GetWindowRect(&window);
  EXPECT_EQ(window.bottom, bottom);

  // Leaving: a little less opaque, and held again rather than sinking at once.
  vt::test::SendLeave(pop);
  vt::test::PumpPending();
  EXPECT_EQ(pop.GetAlpha(), 200);
  vt::test::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
  pop.GetWindowRect(&window);
  EXPECT_EQ(window.bottom, bottom);
}

TEST_F(PopMessageTest, AClickOnTheTextOpensTheDetailInTheDialogOnlyWhenThereIsAMessage) {
  const CPoint text = pop.m_rcText.CenterPoint();
  pop.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(text.x, text.y));
  EXPECT_EQ(pop.GetMsgDialog().m_hWnd, 0u);

  Push(u"公告摘要", u"第一行\r\n第二行");
  pop.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(text.x, text.y));
  CMsgDialog& dialog = pop.GetMsgDialog();
  ASSERT_NE(dialog.m_hWnd, 0u);
  CXStringT title;
  dialog.GetWindowText(title);
  EXPECT_EQ(title, CXStringT(u"公告摘要"));
  CXStringT shown;
  dialog.m_edit.GetText(shown);
  EXPECT_EQ(shown, CXStringT(u"第一行\r\n第二行"));
  EXPECT_TRUE(dialog.m_edit.bReadOnly);
  dialog.DestroyWindow();
}

TEST_F(PopMessageTest, TheDialogBreaksALongLineIntoLinesThatFitAndKeepsEveryCharacter) {
  vt::test::FixedFontMetricsScope metrics;
  CMsgDialog dialog;
  const CRect rect(0, 0, 800, 600);
  ASSERT_TRUE(dialog.m_edit.Create(rect, &owner, 100));
  CXStringT line;
  while (dialog.m_edit.GetTextExtent(line).cx < 2000) line += u"行情数据abc ";
  const CXStringT text = u"标题\r\n" + line + u"\r\n末行";

  const CXStringT wrapped = dialog.WrapText(text, rect);
  // A line may pass 750 pixels by its first character, which starts it without being measured.
  int widest = 0;
  for (char16_t c : line) widest = std::max(widest, static_cast<int>(dialog.m_edit.GetTextExtent(CXStringT(1, c)).cx));
  size_t lines = 0;
  size_t at = 0;
  while (at <= wrapped.size()) {
    size_t end = wrapped.find(u"\r\n", at);
    if (end == CXStringT::npos) end = wrapped.size();
    EXPECT_LE(dialog.m_edit.GetTextExtent(wrapped.substr(at, end - at)).cx, 750 + widest) << lines;
    ++lines;
    at = end + 2;
  }
  EXPECT_GE(lines, 5u);  // the 2000-pixel line cut three times at least, and the two short ones
  // Without the line breaks both read the same: every character kept, in order.
  const auto withoutBreaks = [](CXStringT t) {
    for (size_t at = t.find(u"\r\n"); at != CXStringT::npos; at = t.find(u"\r\n", at)) t.erase(at, 2);
    return t;
  };
  EXPECT_EQ(withoutBreaks(wrapped), withoutBreaks(text));
  dialog.m_edit.DestroyWindow();
}

TEST_F(PopMessageTest, KeepsTheNewestHundredMessages) {
  for (int i = 1; i <= 105; ++i) Push(CXStringT(u"消息") + FromUtf8(std::to_string(i)), u"");
  EXPECT_EQ(pop.GetMessageCount(), kMaxKeptMessages);
  EXPECT_EQ(pop.GetMessage(0).strSummary, CXStringT(u"消息6"));
  EXPECT_EQ(pop.GetTitle(), CXStringT(u"弹出消息(100/100)"));
  EXPECT_EQ(pop.GetCurrentText(), CXStringT(u"消息105"));
}

TEST(WrapEvery34, EndsEveryFullChunkOfThirtyFourCharactersWithALineFeed) {
  const CXStringT a34(34, u'a');
  EXPECT_EQ(WrapEvery34(u""), CXStringT(u""));
  EXPECT_EQ(WrapEvery34(CXStringT(33, u'a')), CXStringT(33, u'a'));
  EXPECT_EQ(WrapEvery34(CXStringT(35, u'a')), a34 + u"\n" + u"a");
  EXPECT_EQ(WrapEvery34(CXStringT(68, u'a')), a34 + u"\n" + a34 + u"\n");
}

}  // namespace popmsg_test
