// The dialog bases: a modal run hands its owner back on every path and answers -1 when it
// failed; a wrapped dialog pauses the dispatch centre's hooks and closes on Escape without
// the key reaching the main window; the input dialog trims, refuses blanks, hides a
// password and forgets the last run's text; the growing dialog and the delayed tip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "app/widgets/DialogBases.h"
#include "app/widgets/StockButton.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "dispatch/HookSection.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/detail/WindowInternals.h"

namespace {

using widget_test::CHostWnd;
using widget_test::HubListener;

// Runs `script` inside the modal loop that `run` starts. A run the script leaves going is
// ended after a while through `end`, so that a fault fails the test instead of hanging it.
template <class Run>
auto RunScripted(Run run, const std::function<void()>& script, const std::function<void()>& end) {
  QObject scope;  // timers not yet run when the run returns go with it
  QTimer::singleShot(0, &scope, script);
  QTimer::singleShot(5000, &scope, end);
  return run();
}

// A dialog whose creation can be refused.
class CProbeDialog : public CStockDialogBase {
 public:
  bool refuse = false;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override {
    if (refuse) return -1;
    return CStockDialogBase::OnCreate(createStruct);
  }
};

class DialogBasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    ASSERT_TRUE(host.Make());
  }
  void TearDown() override { vt::test::PumpPending(); }

  CHostWnd host;
};

TEST_F(DialogBasesTest, AModalRunHandsItsOwnerBackOnEveryPath) {
  enum class End { Accept, CloseBox, Refused, Destroyed };
  struct Case {
    const char* name;
    End end;
    int result;    // what the subclass sets first (-99: never set)
    int expected;  // what the run returns
  };
  const Case cases[] = {
      {"accepted without a result", End::Accept, -99, -99},
      {"closed by the caption's close box", End::CloseBox, 7, 7},
      {"creation refused", End::Refused, 7, -1},
      {"window destroyed under the run", End::Destroyed, 7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CProbeDialog dialog;
    dialog.refuse = c.end == End::Refused;
    bool ownerDisabledInside = false;
    bool shown = false;
    const int result = RunScripted(
        [&] { return dialog.DoModal(u"对话框", CRect(0, 0, 240, 120), &host); },
        [&] {
          ownerDisabledInside = !host.IsWindowEnabled();
          shown = dialog.IsWindowVisible() != FALSE;
          EXPECT_EQ(dialog.m_hWndOwner, host.m_hWnd);
          if (c.result != -99) dialog.m_nResult = c.result;
          switch (c.end) {
            case End::Accept: dialog.EndModalDialog(); break;
            case End::CloseBox: dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE); break;
            case End::Destroyed: dialog.DestroyWindow(); break;
            case End::Refused: break;
          }
        },
        [&] { dialog.EndModalDialog(); });
    EXPECT_EQ(result, c.expected);
    EXPECT_TRUE(host.IsWindowEnabled());
    EXPECT_EQ(dialog.m_hWndOwner, 0u);
    EXPECT_EQ(dialog.m_hWnd, 0u);
    if (c.end != End::Refused) {
      EXPECT_TRUE(ownerDisabledInside);
      EXPECT_TRUE(shown);
    }
  }
}

// A window whose button command runs a dialog, as a chart's small buttons do.
class CButtonHost : public widget_test::CHostWnd {
 public:
  CWnd* dialogParent = nullptr;
  HWND captureInRun = 1;

 protected:
  BOOL OnCommand(WPARAM, LPARAM) override {
    CProbeDialog dialog;
    RunScripted([&] { return dialog.DoModal(u"加入自选股", CRect(0, 0, 240, 120), dialogParent); },
                [&] {
                  captureInRun = ::GetCapture();
                  dialog.EndModalDialog();
                },
                [&] { dialog.EndModalDialog(); });
    return TRUE;
  }
};

// The button under the mouse holds the capture when its click runs the dialog; the run
// takes it back so that the dialog gets the mouse, with its owner disabled or without one.
TEST_F(DialogBasesTest, ADialogRunFromAButtonClickStartsWithNoCaptureHeld) {
  for (const bool withOwner : {true, false}) {
    SCOPED_TRACE(withOwner ? "the owner is disabled" : "no owner");
    CButtonHost window;
    ASSERT_TRUE(window.Make());
    window.dialogParent = withOwner ? &window : nullptr;
    CStockButtonBase button;
    ASSERT_TRUE(button.Create(u"改参数", &window, 7));
    vt::test::SendMouse(button, QEvent::MouseMove, CPoint(3, 3));
    ASSERT_EQ(::GetCapture(), button.m_hWnd) << "the button lights up under the mouse";
    vt::test::SendMouse(button, QEvent::MouseButtonPress, CPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
    vt::test::SendMouse(button, QEvent::MouseButtonRelease, CPoint(3, 3), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(window.captureInRun, 0u);
    ::ReleaseCapture();
  }
}

TEST_F(DialogBasesTest, ThePopupRunIsCentredAndTheDialogCanRunAgain) {
  CProbeDialog dialog;
  dialog.m_bCenter = false;  // the plain pop-up is centred all the same
  CRect window;
  DWORD style = 0;
  const auto run = [&] { return dialog.DoModalPopup(CRect(0, 0, 200, 100), &host); };
  const auto inside = [&] {
    dialog.GetWindowRect(&window);
    style = dialog.GetStyle();
    dialog.m_nResult = 3;
    dialog.SendMessage(WM_CLOSE);
  };
  EXPECT_EQ(RunScripted(run, inside, [&] { dialog.EndModalDialog(); }), 3);
  EXPECT_EQ(style & (WS_CAPTION | WS_POPUP), static_cast<DWORD>(WS_POPUP));
  EXPECT_EQ(window.Width(), 200);
  EXPECT_NE(window.left, 0);  // centred, not where it was asked for
  EXPECT_EQ(RunScripted(run, inside, [&] { dialog.EndModalDialog(); }), 3);

  // Modeless: shown, and WM_CLOSE just destroys it.
  ASSERT_TRUE(dialog.CreatePopup(u"工具", CRect(0, 0, 200, 100), &host));
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_EQ(dialog.GetExStyle() & (WS_EX_TOOLWINDOW | WS_EX_STATICEDGE),
            static_cast<DWORD>(WS_EX_TOOLWINDOW | WS_EX_STATICEDGE));
  EXPECT_TRUE(host.IsWindowEnabled());
  dialog.SendMessage(WM_CLOSE);
  EXPECT_EQ(dialog.m_hWnd, 0u);
}

class WrappedDialogTest : public DialogBasesTest {
 protected:
  void SetUp() override {
    DialogBasesTest::SetUp();
    PeekMessage(nullptr, 0, 0, 0, PM_NOREMOVE);
    CRelayhub::Start();
  }
  void TearDown() override {
    CRelayhub::Stop();
    HookSection() = HOOK_SHARED_DATA();
    DialogBasesTest::TearDown();
  }

  // A key pressed and released on a widget, as the keyboard gives it.
  static void Key(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
  }
  static QLineEdit* EditOf(CStringInputDialog& dialog) {
    return qobject_cast<QLineEdit*>(qtlayer::NativeWidgetOf(dialog.m_edit.m_hWnd));
  }
  std::vector<WPARAM> Shortcuts(HubListener& hub) {
    std::vector<WPARAM> commands;
    for (const widget_test::HubSeen& s : hub.Take()) commands.push_back(s.wParam);
    return commands;
  }
};

TEST_F(WrappedDialogTest, TheHooksPauseWhileItExistsAndEscapeClosesItWithoutReachingTheMainWindow) {
  HubListener hub({SMT_ShortCut});
  QWidget* hostWidget = qtlayer::WidgetOf(host.m_hWnd);
  ASSERT_NE(hostWidget, nullptr);
  Key(hostWidget, Qt::Key_PageUp);
  EXPECT_EQ(Shortcuts(hub), (std::vector<WPARAM>{1119})) << "the hooks work before the dialog";

  CSpecialControlWndBase<CStringInputDialog> dialog;
  std::vector<WPARAM> whileOpen;
  bool closedByEscape = false;
  const CXStringT first = RunScripted(
      [&] { return dialog.GetInputText(u"名称", &host, false); },
      [&] {
        QLineEdit* edit = EditOf(dialog);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->hasFocus() || CWnd::GetFocus() == &dialog.m_edit);
        Key(hostWidget, Qt::Key_PageUp);
        Key(edit, Qt::Key_F5);
        whileOpen = Shortcuts(hub);
        edit->setText(QStringLiteral("  浦发银行 \t"));
        Key(edit, Qt::Key_Return, "\r");
      },
      [&] { dialog.EndModalDialog(); });
  EXPECT_TRUE(whileOpen.empty()) << "the hooks are paused while the dialog exists";
  EXPECT_EQ(first, u"浦发银行");

  // Escape closes the second run; the lock swallows the key's release in the hook, and
  // the run answers empty rather than the first run's text.
  const CXStringT second = RunScripted(
      [&] { return dialog.GetInputText(u"名称", &host, false); },
      [&] {
        QLineEdit* edit = EditOf(dialog);
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("abc"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        closedByEscape = dialog.m_hWnd == 0;
        // The release comes to whatever has the keyboard after the dialog went.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(hostWidget, &release);
      },
      [&] { dialog.EndModalDialog(); });
  EXPECT_TRUE(closedByEscape);
  EXPECT_TRUE(second.empty());
  EXPECT_TRUE(host.IsWindowEnabled());
  EXPECT_TRUE(Shortcuts(hub).empty()) << "the closing Escape does not reach the main window";
  Key(hostWidget, Qt::Key_Escape);
  EXPECT_EQ(Shortcuts(hub), (std::vector<WPARAM>{1116})) << "the hooks work again";
}

TEST_F(WrappedDialogTest, EnterOnBlanksKeepsTheInputDialogOpenAndPasswordsAreHiddenAndWiped) {
  CSpecialControlWndBase<CStringInputDialog> dialog;
  bool openAfterBlankEnter = false;
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  QString editAfterEnter = QStringLiteral("unread");
  const CXStringT text = RunScripted(
      [&] { return dialog.GetInputText(u"密码", &host, true); },
      [&] {
        QLineEdit* edit = EditOf(dialog);
        ASSERT_NE(edit, nullptr);
        echo = edit->echoMode();
        edit->setText(QStringLiteral("   "));
        Key(edit, Qt::Key_Return, "\r");
        openAfterBlankEnter = dialog.m_hWnd != 0 && dialog.IsWindowVisible();
        edit->setText(QStringLiteral(" a long pa55 "));
        Key(edit, Qt::Key_Return, "\r");
        editAfterEnter = edit->text();
      },
      [&] { dialog.EndModalDialog(); });
  EXPECT_TRUE(openAfterBlankEnter);
  EXPECT_EQ(echo, QLineEdit::Password);
  EXPECT_EQ(text, u"a long pa55");
  // Only the caller has the password now.
  EXPECT_TRUE(editAfterEnter.isEmpty());
  EXPECT_TRUE(dialog.m_strText.empty());
}

// Records the window's size after each growth tick.
class CProbeAnimationDialog : public CStockAnimationDialogBase {
 public:
  std::vector<CSize> sizes;

 protected:
  void OnTimer(UINT_PTR id) override {
    CStockAnimationDialogBase::OnTimer(id);
    CRect window;
    GetWindowRect(&window);
    sizes.push_back(window.Size());
  }
};

TEST_F(DialogBasesTest, TheGrowingDialogReachesItsSizeInFourTicksCentredAndStops) {
  CProbeAnimationDialog dialog;
  ASSERT_TRUE(dialog.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100),
                              nullptr, 0));
  EXPECT_EQ(dialog.m_nFullWidth, 200);
  EXPECT_EQ(dialog.m_nFullHeight, 100);
  ASSERT_TRUE(vt::test::PumpUntil([&] { return dialog.sizes.size() >= 4; }));
  vt::test::PumpUntil([] { return false; }, std::chrono::milliseconds(60));  // time for stray ticks
  EXPECT_EQ(dialog.sizes, (std::vector<CSize>{CSize(60, 50), CSize(120, 100), CSize(180, 100), CSize(200, 100)}));
  CRect window;
  dialog.GetWindowRect(&window);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window.CenterPoint(), CPoint(screen.center().x() + 1, screen.center().y() + 1));
}

TEST_F(DialogBasesTest, TheTipShowsOnceAfterTheLastCallsDelayWithItsTexts) {
  vt::test::FixedFontMetricsScope metrics;
  CStockTipMessageDialog tip;
  tip.ShowTip(300, 200, u"提示", u"first");
  ASSERT_NE(tip.m_hWnd, 0u);
  EXPECT_EQ(tip.GetExStyle() & (WS_EX_TOOLWINDOW | WS_EX_STATICEDGE),
            static_cast<DWORD>(WS_EX_TOOLWINDOW | WS_EX_STATICEDGE));
  const auto start = std::chrono::steady_clock::now();
  vt::test::PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  tip.ShowTip(400, 300, u"标题", u"第一行\r\n第二行");
  const auto second = std::chrono::steady_clock::now();
  EXPECT_FALSE(tip.IsWindowVisible());
  ASSERT_TRUE(vt::test::PumpUntil([&] { return tip.IsWindowVisible() != FALSE; }));
  EXPECT_GE(std::chrono::steady_clock::now() - second, std::chrono::milliseconds(450));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(650));
  EXPECT_EQ(tip.m_strTitle, u"标题");
  EXPECT_EQ(tip.m_strText, u"第一行\r\n第二行");
  CRect window;
  tip.GetWindowRect(&window);
  EXPECT_EQ(window, tip.m_rcTip);
  EXPECT_EQ(tip.m_rcTip.left, 395);
  EXPECT_EQ(tip.m_rcTip.top, 295);
  EXPECT_GT(tip.m_rcTip.Height(), 20 + 12);  // two lines of body under the title
  vt::test::RenderToPng(tip, "tip_message_dialog");

  // Hidden before its delay ran out, it does not come.
  tip.HideTip();
  tip.ShowTip(10, 10, u"a", u"b");
  tip.HideTip();
  vt::test::PumpUntil([] { return false; }, std::chrono::milliseconds(700));
  EXPECT_FALSE(tip.IsWindowVisible());
}

}  // namespace
