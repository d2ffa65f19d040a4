// A Qt widget hosted over a window: it covers the client area and follows its size; its
// keys (also those typed into a widget inside it) go through the PreTranslateMessage walk
// first, and only those the walk leaves reach it, once each; focus entering it makes the
// window the focus window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <new>

#include "platform/qt/window/HostedWidget.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

// A top-level window that takes F2 in PreTranslateMessage and counts every key it saw.
class CKeyTakingWnd : public CTestWnd {
 public:
  std::vector<WPARAM> seen;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_KEYDOWN) return FALSE;
    seen.push_back(msg->wParam);
    return msg->wParam == VK_F1 + 1 ? TRUE : FALSE;
  }
};

TEST_F(QtTest, AHostedWidgetFitsItsWindowAndItsKeysWalkPreTranslateFirst) {
  CKeyTakingWnd top;
  ASSERT_TRUE(top.Make(nullptr, RECT{10, 10, 410, 310}));
  CTestWnd child;
  ASSERT_TRUE(child.Make(&top, RECT{0, 0, 200, 100}, 5, nullptr, WS_BORDER));
  auto* outer = new QWidget();
  auto* edit = new QLineEdit(outer);
  (new QVBoxLayout(outer))->addWidget(edit);
  ASSERT_TRUE(HostQtWidget(child, outer));

  CRect client;
  child.GetClientRect(&client);
  EXPECT_EQ(outer->size(), QSize(client.Width(), client.Height()));
  EXPECT_EQ(outer->mapTo(qtlayer::WidgetOf(child.m_hWnd), QPoint(0, 0)), QPoint(1, 1)) << "inside the border";
  child.MoveWindow(0, 0, 300, 150);
  child.GetClientRect(&client);
  EXPECT_EQ(outer->size(), QSize(client.Width(), client.Height()));

  const auto press = [](QWidget* target, int key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
  };
  press(edit, Qt::Key_A, QStringLiteral("a"));
  press(edit, Qt::Key_F2, QString());
  press(edit, Qt::Key_F3, QString());  // the edit leaves it to its parents
  press(edit, Qt::Key_B, QStringLiteral("b"));
  EXPECT_EQ(edit->text(), QStringLiteral("ab"));
  EXPECT_EQ(top.seen, (std::vector<WPARAM>{'A', VK_F1 + 1, VK_F1 + 2, 'B'})) << "each key walked once, where it arrived";
  EXPECT_TRUE(child.Of(WM_KEYDOWN).empty()) << "the widget handles its own keys";

  // Focus that enters the widget makes the window the layer's focus window.
  child.SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), &child);
  EXPECT_FALSE(HostQtWidget(child, nullptr));
  CWnd gone;
  EXPECT_FALSE(HostQtWidget(gone, new QWidget()));
}

// The toolkit makes each key event in the same place: a later key at the address of the
// last one is a new key, walked again, where the last one arrived as above it.
TEST_F(QtTest, AKeyAtTheAddressOfTheLastOneIsANewKeyAndIsWalkedAgain) {
  CKeyTakingWnd top;
  ASSERT_TRUE(top.Make(nullptr, RECT{10, 10, 410, 310}));
  CTestWnd child;
  ASSERT_TRUE(child.Make(&top, RECT{0, 0, 200, 100}, 5));
  auto* outer = new QWidget();
  auto* edit = new QLineEdit(outer);
  (new QVBoxLayout(outer))->addWidget(edit);
  ASSERT_TRUE(HostQtWidget(child, outer));

  alignas(QKeyEvent) unsigned char place[sizeof(QKeyEvent)];
  const auto press = [&place](QWidget* target, quint64 time) {
    auto* key = new (place) QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    key->setTimestamp(time);
    QApplication::sendEvent(target, key);
    key->~QKeyEvent();
  };
  press(edit, 1);
  press(edit, 2);   // where the last one arrived
  press(outer, 3);  // above it
  EXPECT_EQ(top.seen, (std::vector<WPARAM>{'C', 'C', 'C'}));
  EXPECT_EQ(edit->text(), QStringLiteral("cc"));
}

}  // namespace
