// The rotating message bar: messages of type 45, the rotation that wraps and dissolves,
// paging by its arrow buttons, the dialog its text opens, the cap on the messages kept,
// and a dissolve that a destroyed bar or a newer text cuts short; rendered to a PNG.
#include "app/shell/frame/MessageBars.h"

#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"

namespace msgbar_test {

class MessageBarsTest : public testing::Test {
 protected:
  void SetUp() override {
    shelltest::App();
    CRelayhub::Start();
    ASSERT_TRUE(owner.Make());
    owner.MoveWindow(100, 100, 520, 40, TRUE);
    ASSERT_TRUE(bar.Create(&owner));
    bar.MoveWindow(0, 0, 500, 16, TRUE);
    // Built-in messages depend on the brand; the tests count from what the bar starts with.
    builtIn = bar.GetMessageCount();
  }
  void TearDown() override {
    if (bar.m_hWnd != 0) bar.DestroyWindow();
    owner.DestroyWindow();
    vt::test::PumpPending();
    CRelayhub::Stop();
  }

  // A message as the account-server client hands it over.
  static void Push(const CXStringT& summary, const CXStringT& detail) { CRelayhub::UpdateSocketPmdMsg(&summary, &detail); }
  void Rotate() {
    bar.SendMessage(WM_TIMER, CDynMsgBar::kRotateTimer, 0);
    ASSERT_TRUE(vt::test::PumpUntil([&] { return !bar.GetTextBar().IsDissolving(); }));
  }
  static void ClickCentre(CWnd& wnd) {
    CRect client;
    wnd.GetClientRect(&client);
    vt::test::Click(wnd, client.CenterPoint());
  }

  shelltest::CRecorderWnd owner;
  CDynMsgBar bar;
  size_t builtIn = 0;
};

TEST_F(MessageBarsTest, LaysOutItsArrowsAndTextBarAndKeepsMessagesWithASummary) {
  CRect prev, next, text;
  bar.GetPrevButton().GetWindowRect(&prev);
  bar.GetNextButton().GetWindowRect(&next);
  bar.GetTextBar().GetWindowRect(&text);
  bar.ScreenToClient(&prev);
  bar.ScreenToClient(&next);
  bar.ScreenToClient(&text);
  EXPECT_EQ(prev.TopLeft(), CPoint(0, 0));
  EXPECT_EQ(next.TopLeft(), CPoint(16, 0));
  EXPECT_EQ(prev.Height(), 16);
  const int a = prev.Width() + next.Width() + 2;
  EXPECT_EQ(text, CRect(a, 0, 500 - a, 16));
  EXPECT_EQ(bar.GetDlgCtrlID(), 91);
  EXPECT_EQ(bar.GetTextBar().GetDlgCtrlID(), 101);

  Push(u"", u"没有摘要的消息");
  Push(u"摘要", u"正文");
  ASSERT_EQ(bar.GetMessageCount(), builtIn + 1);
  EXPECT_EQ(bar.GetMessage(builtIn).strDetail, CXStringT(u"正文"));
  // Keeping a message changes nothing shown.
  EXPECT_EQ(bar.GetCurrentIndex(), -1);
  EXPECT_EQ(bar.GetTextBar().GetText(), CXStringT());
}

TEST_F(MessageBarsTest, RotatesThroughTheMessagesWrappingAtTheEndAndPagesByItsArrows) {
  const int first = static_cast<int>(builtIn);
  for (const char16_t* summary : {u"一号消息", u"二号消息", u"三号消息"}) Push(summary, CXStringT(summary) + u"正文");
  const int count = static_cast<int>(bar.GetMessageCount());
  // An empty bar shows nothing on a tick; with messages each tick dissolves the next in.
  for (int tick = 0; tick < count + 1; ++tick) {
    Rotate();
    const int expected = tick % count;
    ASSERT_EQ(bar.GetCurrentIndex(), expected);
    EXPECT_EQ(bar.GetTextBar().GetText(), bar.GetMessage(static_cast<size_t>(expected)).strSummary);
  }
  ASSERT_EQ(bar.GetCurrentIndex(), 0);

  // The arrows: nothing before the first, then one at a time to the last, and no further.
  CAnimationTextBar& text = bar.GetTextBar();
  ClickCentre(bar.GetPrevButton());
  EXPECT_EQ(bar.GetCurrentIndex(), 0);
  for (int i = 1; i < count; ++i) {
    ClickCentre(bar.GetNextButton());
    EXPECT_EQ(bar.GetCurrentIndex(), i);
    EXPECT_FALSE(text.IsDissolving());  // paging replaces the text at once
    EXPECT_EQ(text.GetText(), bar.GetMessage(static_cast<size_t>(i)).strSummary);
    EXPECT_EQ(text.GetDetail(), bar.GetMessage(static_cast<size_t>(i)).strDetail);
  }
  ClickCentre(bar.GetNextButton());
  EXPECT_EQ(bar.GetCurrentIndex(), count - 1);
  EXPECT_EQ(text.GetText(), CXStringT(u"三号消息"));
  ClickCentre(bar.GetPrevButton());
  EXPECT_EQ(text.GetText(), CXStringT(u"二号消息"));
  EXPECT_GE(count - 1, first + 2);

  vt::test::PumpPending();
  vt::test::RenderToPng(owner, "message_bar");
}

TEST_F(MessageBarsTest, AClickOnTheTextOpensTheRealTimeMessageDialogOnceAMessageIsShown) {
  CAnimationTextBar& text = bar.GetTextBar();
  ClickCentre(text);
  EXPECT_EQ(text.GetMsgDialog().m_hWnd, 0u);

  Push(u"盘中快讯", u"快讯正文");
  Rotate();
  for (size_t i = 0; i < bar.GetMessageCount() && text.GetText() != CXStringT(u"盘中快讯"); ++i) Rotate();
  ClickCentre(text);
  CMsgDialog& dialog = text.GetMsgDialog();
  ASSERT_NE(dialog.m_hWnd, 0u);
  CXStringT title;
  dialog.GetWindowText(title);
  EXPECT_EQ(title, CXStringT(u"实时消息"));
  CXStringT shown;
  dialog.m_edit.GetText(shown);
  EXPECT_EQ(shown, CXStringT(u"快讯正文"));
  dialog.DestroyWindow();
}

TEST_F(MessageBarsTest, KeepsTheNewestHundredMessagesAndTheShownOneWithThem) {
  for (int i = 1; i <= 100; ++i) Push(CXStringT(u"消息") + FromUtf8(std::to_string(i)), u"");
  for (size_t i = 0; i < builtIn + 3; ++i) Rotate();  // shows 消息3
  ASSERT_EQ(bar.GetTextBar().GetText(), CXStringT(u"消息3"));
  for (int i = 101; i <= 105; ++i) Push(CXStringT(u"消息") + FromUtf8(std::to_string(i)), u"");
  ASSERT_EQ(bar.GetMessageCount(), kMaxKeptMessages);
  EXPECT_EQ(bar.GetMessage(0).strSummary, CXStringT(u"消息6"));
  EXPECT_EQ(bar.GetMessage(kMaxKeptMessages - 1).strSummary, CXStringT(u"消息105"));
  // 消息3 is gone; the rotation goes on with the oldest kept.
  Rotate();
  EXPECT_EQ(bar.GetTextBar().GetText(), CXStringT(u"消息6"));
}

// A dissolve runs its two pictures in frames of steps, each a tick of its timer; the text
// the bar shows already has nothing to dissolve and only its detail is taken.
TEST_F(MessageBarsTest, ADissolveTakesItsFramesAndTheSameTextAgainNone) {
  CAnimationTextBar& text = bar.GetTextBar();
  text.SetText(u"甲消息", u"甲");
  text.SetTextAnimated(u"乙消息", u"乙");
  ASSERT_TRUE(text.IsDissolving());
  constexpr int kFrames = 2 * CAnimationTextBar::kDissolveSteps / CAnimationTextBar::kDissolveStepsPerFrame;
  for (int frame = 1; frame < kFrames; ++frame) {
    text.SendMessage(WM_TIMER, CAnimationTextBar::kDissolveTimer, 0);
    ASSERT_TRUE(text.IsDissolving()) << frame;
    // Black is in after the first picture's frames: the new text is the one dissolving in.
    EXPECT_EQ(text.GetText(), CXStringT(frame < kFrames / 2 ? u"甲消息" : u"乙消息")) << frame;
  }
  text.SendMessage(WM_TIMER, CAnimationTextBar::kDissolveTimer, 0);
  EXPECT_FALSE(text.IsDissolving());
  EXPECT_EQ(text.GetDetail(), CXStringT(u"乙"));

  text.SetTextAnimated(u"乙消息", u"乙的新正文");
  EXPECT_FALSE(text.IsDissolving());
  EXPECT_EQ(text.GetText(), CXStringT(u"乙消息"));
  EXPECT_EQ(text.GetDetail(), CXStringT(u"乙的新正文"));
}

TEST_F(MessageBarsTest, ADissolveEndsWithTheNewestTextAndABarDestroyedInTheMiddleStopsCleanly) {
  CAnimationTextBar& text = bar.GetTextBar();
  text.SetTextAnimated(u"第一条", u"一");
  ASSERT_TRUE(text.IsDissolving());
  // A newer text during the dissolve goes on from what is shown and ends with the newer.
  ASSERT_TRUE(vt::test::PumpUntil([&] { return text.GetText() == CXStringT(u"第一条"); }));
  text.SetTextAnimated(u"第二条", u"二");
  ASSERT_TRUE(vt::test::PumpUntil([&] { return !text.IsDissolving(); }));
  EXPECT_EQ(text.GetText(), CXStringT(u"第二条"));
  EXPECT_EQ(text.GetDetail(), CXStringT(u"二"));
  // Drawn whole at the end: the text's yellow shows.
  vt::test::PumpPending();
  const QImage shown = vt::test::BackingImage(text);
  bool yellow = false;
  for (int y = 0; y < shown.height() && !yellow; ++y) {
    for (int x = 0; x < shown.width() && !yellow; ++x) yellow = shown.pixelColor(x, y) == QColor(255, 255, 0);
  }
  EXPECT_TRUE(yellow);

  text.SetTextAnimated(u"第三条", u"三");
  ASSERT_TRUE(text.IsDissolving());
  vt::test::PumpUntil([] { return false; }, std::chrono::milliseconds(60));
  bar.DestroyWindow();
  EXPECT_FALSE(text.IsDissolving());
  vt::test::PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(text.m_hWnd, 0u);
}

}  // namespace msgbar_test
