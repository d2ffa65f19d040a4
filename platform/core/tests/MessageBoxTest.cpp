#include <gtest/gtest.h>

#include <thread>

#include "platform/core/MessageBox.h"
#include "platform/core/Messages.h"
#include "testsupport/TestSupport.h"

namespace {

TEST(MessageBox, DefaultAnswerIsTheDefaultButtonOfTheSet) {
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.answer) << std::hex << c.type;
}

// A box nobody answers takes the choice that goes no further, whichever button is the
// default: Cancel where there is one, No for a yes/no box, the one button of an OK box.
TEST(MessageBox, EscapeAnswerIsTheChoiceThatGoesNoFurther) {
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL | MB_ICONEXCLAMATION, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDNO},
      {MB_YESNOCANCEL, IDCANCEL},
      {MB_RETRYCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDABORT},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeMessageBoxAnswer(c.type), c.answer) << std::hex << c.type;
}

// Once the session ends, a box is logged and answered with its escape choice: neither the
// presenter nor a queued yes is asked.
TEST(MessageBox, WhileTheSessionEndsEveryBoxAnswersItsEscapeChoiceUnshown) {
  CMessageBoxRecorder recorder;
  recorder.QueueAnswer(IDOK);
  SetSessionEnding(true);
  const int deleteAnswer = MessageBox(0, u"此操作将删除当前公式,您确定吗?", u"Vantora", MB_OKCANCEL);
  const int saveAnswer = MessageBox(0, u"保存？", u"Vantora", MB_YESNO);
  SetSessionEnding(false);
  EXPECT_EQ(deleteAnswer, IDCANCEL);
  EXPECT_EQ(saveAnswer, IDNO);
  EXPECT_TRUE(recorder.Texts().empty());
  const std::u16string log = vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt");
  EXPECT_NE(log.find(u"]Vantora 此操作将删除当前公式,您确定吗?\r\n"), std::u16string::npos);
  // The session goes on (a test's): the presenter answers again.
  EXPECT_EQ(MessageBox(0, u"x", u"", MB_OKCANCEL), IDOK);
}

TEST(MessageBox, RecorderAnswersAsToldThenWithTheDefault) {
  CMessageBoxRecorder recorder;
  recorder.QueueAnswer(IDNO);
  EXPECT_EQ(MessageBox(0, u"退出软件？", u"Vantora", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBox(0, u"保存？", u"Vantora", MB_YESNO), IDYES);

  // From another thread too; the request says which.
  DWORD worker = 0;
  std::thread([&] {
    worker = GetCurrentThreadId();
    MessageBox(0, nullptr, nullptr, MB_OK);
  }).join();

  const auto requests = recorder.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].text, u"退出软件？");
  EXPECT_EQ(requests[0].caption, u"Vantora");
  EXPECT_EQ(requests[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(requests[0].threadId, GetCurrentThreadId());
  EXPECT_EQ(requests[2].text, u"");
  EXPECT_EQ(requests[2].threadId, worker);
  EXPECT_EQ(recorder.Texts(), (std::vector<std::u16string>{u"退出软件？", u"保存？", u""}));
}

TEST(MessageBox, RecordersNestAndPutThePreviousPresenterBack) {
  CMessageBoxRecorder outer;
  {
    CMessageBoxRecorder inner;
    MessageBox(0, u"inner", u"", MB_OK);
    EXPECT_EQ(inner.Texts().size(), 1u);
  }
  MessageBox(0, u"outer", u"", MB_OK);
  EXPECT_EQ(outer.Texts(), std::vector<std::u16string>{u"outer"});
}

TEST(MessageBox, WithoutPresenterTheBoxGoesToTheLogAndTakesItsDefault) {
  const MessageBoxPresenter none = SetMessageBoxPresenter({});
  EXPECT_FALSE(none);
  EXPECT_EQ(MessageBox(0, u"没有连接", u"错误信息：", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);

  const std::u16string log = vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], 0xFEFF);
  EXPECT_NE(log.find(u"]错误信息： 没有连接\r\n"), std::u16string::npos);
}

}  // namespace
