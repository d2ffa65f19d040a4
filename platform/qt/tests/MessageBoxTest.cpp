// The Qt MessageBox presenter: a modal box on the UI thread, never a blocked data thread.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <thread>

#include "platform/core/MessageBox.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpUntil;

class MessageBoxTest : public QtTest {
 protected:
  // Runs `script` on the box once it shows, inside the box's own loop.
  static void WhenShown(std::function<void(QMessageBox&)> script) {
    QTimer::singleShot(0, [script = std::move(script)] {
      QMessageBox* box = nullptr;
      ASSERT_TRUE(PumpUntil([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }));
      script(*box);
    });
  }
  static QAbstractButton* ButtonOf(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
      if (button->text() == text) return button;
    }
    return nullptr;
  }
  static QMessageBox* ShownModeless() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box != nullptr && box->isVisible() && !box->isModal()) return box;
    }
    return nullptr;
  }
};

TEST_F(MessageBoxTest, OnTheUiThreadTheBoxIsModalAndAnswersTheChosenButton) {
  QString text;
  QString title;
  QString defaultButton;
  WhenShown([&](QMessageBox& box) {
    text = box.text();
    title = box.windowTitle();
    defaultButton = box.defaultButton() != nullptr ? box.defaultButton()->text() : QString();
    ButtonOf(box, QString::fromUtf8("是"))->click();
  });
  const int answer = MessageBox(0, u"请选择一个接口", u"Vantora", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(answer, IDYES);
  EXPECT_EQ(text, QString::fromUtf8("请选择一个接口"));
  EXPECT_EQ(title, QString::fromUtf8("Vantora"));
  EXPECT_EQ(defaultButton, QString::fromUtf8("否"));
}

// As Win32's message box: its owner is disabled while it runs (a window that checks for a
// modal run sees one), the box itself takes input, and the owner comes back enabled.
TEST_F(MessageBoxTest, TheOwnerIsDisabledWhileTheBoxRunsAndTheBoxTakesInput) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 300, 200)));
  bool ownerEnabled = true, boxEnabled = false;
  WhenShown([&](QMessageBox& box) {
    ownerEnabled = owner.IsWindowEnabled() != FALSE;
    boxEnabled = box.isEnabled();
    ButtonOf(box, QString::fromUtf8("确定"))->click();
  });
  EXPECT_EQ(MessageBox(owner.m_hWnd, u"已保存", u"Vantora", MB_OK), IDOK);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(boxEnabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

// An owner destroyed while its box is up (the session ended under it) takes the box along:
// the call comes back with the escape answer, never the default OK, instead of deleting the
// box a second time.
TEST_F(MessageBoxTest, AnOwnerDestroyedWhileItsBoxIsUpEndsTheBoxWithItsEscapeAnswer) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 300, 200)));
  WhenShown([&](QMessageBox&) { owner.DestroyWindow(); });
  EXPECT_EQ(MessageBox(owner.m_hWnd, u"此操作将删除当前公式,您确定吗?", u"Vantora", MB_OKCANCEL | MB_ICONEXCLAMATION),
            IDCANCEL);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A box ended without a click (its loop left by the program, as at the session's end)
// answers its escape choice, whichever button is the default.
TEST_F(MessageBoxTest, ABoxEndedWithoutAClickAnswersItsEscapeChoice) {
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDNO},
      {MB_YESNOCANCEL, IDCANCEL},
      {MB_RETRYCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT},
  };
  for (const Case& c : cases) {
    WhenShown([](QMessageBox& box) { box.done(0); });
    EXPECT_EQ(MessageBox(0, u"将导入20个公式?", u"Vantora", c.type), c.answer) << std::hex << c.type;
  }
}

// The session ends inside the box's loop: what the question guards does not run, even when
// a yes is clicked in the same turn of the loop.
TEST_F(MessageBoxTest, ABoxUpWhenTheSessionEndsAnswersItsEscapeChoice) {
  WhenShown([](QMessageBox& box) {
    SetSessionEnding(true);
    ButtonOf(box, QString::fromUtf8("确定"))->click();
  });
  const int answer = MessageBox(0, u"此操作将删除当前公式,您确定吗?", u"Vantora", MB_OKCANCEL);
  const int later = MessageBox(0, u"将导入20个公式?", u"Vantora", MB_OKCANCEL);
  SetSessionEnding(false);
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(later, IDCANCEL) << "a question after the end is answered unshown";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Enter answers the default button, as in Win32, also inside a modal dialog: the keyboard
// starts on it, not on the first button.
TEST_F(MessageBoxTest, TheKeyboardStartsOnTheDefaultButton) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 300, 200)));
  QString focused;
  WhenShown([&](QMessageBox& box) {
    ASSERT_TRUE(PumpUntil([&] { return box.focusWidget() != nullptr; }));
    focused = qobject_cast<QAbstractButton*>(box.focusWidget()) != nullptr
                  ? qobject_cast<QAbstractButton*>(box.focusWidget())->text()
                  : QString();
    box.reject();
  });
  MessageBox(owner.m_hWnd, u"退出程序？", u"Vantora", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(focused, QString::fromUtf8("取消"));
}

TEST_F(MessageBoxTest, EscapeAnswersCancelAndDoesNothingOnABoxWithoutOne) {
  WhenShown([](QMessageBox& box) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&box, &escape);
  });
  EXPECT_EQ(MessageBox(0, u"x", u"", MB_OKCANCEL), IDCANCEL);
  WhenShown([](QMessageBox& box) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&box, &escape);
  });
  EXPECT_EQ(MessageBox(0, u"x", u"", MB_OK), IDOK);

  bool stillShown = false;
  WhenShown([&](QMessageBox& box) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&box, &escape);
    box.close();
    stillShown = box.isVisible();
    ButtonOf(box, QString::fromUtf8("否"))->click();
  });
  EXPECT_EQ(MessageBox(0, u"x", u"", MB_YESNO), IDNO);
  EXPECT_TRUE(stillShown);
}

TEST_F(MessageBoxTest, TheQueueKeepsMovingWhileABoxIsUp) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 10, 10)));
  const HWND hwnd = wnd.m_hWnd;
  bool arrivedWhileShown = false;
  WhenShown([&](QMessageBox& box) {
    std::thread([hwnd] { PostMessage(hwnd, WM_APP + 5, 0, 0); }).join();
    arrivedWhileShown = PumpUntil([&] { return !wnd.Of(WM_APP + 5).empty(); });
    ButtonOf(box, QString::fromUtf8("确定"))->click();
  });
  MessageBox(hwnd, u"x", u"", MB_OK);
  EXPECT_TRUE(arrivedWhileShown);
}

// A worker is answered at once with the escape choice, as if the user had closed the box:
// nobody has agreed to anything yet.
TEST_F(MessageBoxTest, AnotherThreadGetsTheEscapeAnswerAtOnceAndTheBoxShowsWithoutBlocking) {
  int answer = 0, yesNo = 0;
  // The UI thread does not turn its loop while the worker asks: the worker must not wait.
  std::thread([&] {
    answer = MessageBox(0, u"链接到服务器失败！", u"Vantora", MB_OKCANCEL);
    yesNo = MessageBox(0, u"重新连接？", u"Vantora", MB_YESNO);
  }).join();
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(yesNo, IDNO);
  QStringList shown;
  ASSERT_TRUE(PumpUntil([&] {
    shown.clear();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box != nullptr && box->isVisible() && !box->isModal()) shown << box->text();
    }
    return shown.size() == 2;
  }));
  QStringList expected = {QString::fromUtf8("重新连接？"), QString::fromUtf8("链接到服务器失败！")};
  shown.sort();
  expected.sort();
  EXPECT_EQ(shown, expected);
  // Whatever is clicked there changes nothing; a yes/no box cannot just be closed.
  while (QMessageBox* box = ShownModeless()) box->buttons().front()->click();
  EXPECT_TRUE(PumpUntil([] { return ShownModeless() == nullptr; }));
}

TEST_F(MessageBoxTest, ARecorderAnswersInsteadOfTheQtBoxWhileItLives) {
  {
    CMessageBoxRecorder recorder;
    recorder.QueueAnswer(IDRETRY);
    EXPECT_EQ(MessageBox(0, u"a", u"b", MB_RETRYCANCEL), IDRETRY);
    ASSERT_EQ(recorder.Texts().size(), 1u);
    EXPECT_EQ(recorder.Texts()[0], u"a");
    vt::test::PumpPending();
    EXPECT_EQ(ShownModeless(), nullptr);
  }
  // The Qt presenter is back.
  std::thread([] { MessageBox(0, u"back", u"", MB_OK); }).join();
  QMessageBox* box = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (box = ShownModeless()) != nullptr; }));
  box->close();
}

}  // namespace
