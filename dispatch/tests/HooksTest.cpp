// The input hooks under the offscreen application: synthetic key, input-method and mouse
// events give the shortcut and key types, the typed text reaches the last type-2 window
// only from windows that take part, and the switches, locks and no-hook list hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <cstdlib>

#include "dispatch/HookSection.h"
#include "dispatch/Relayhub.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/core/Messages.h"

namespace {

QApplication& HookApp() {
  static int argc = 1;
  static char name[] = "relayhub_tests";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Never destroyed: Qt must not tear down after the statics it uses are gone.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct HookSeen {
  UINT type;
  WPARAM wParam;
  LPARAM lParam;
  std::u16string text;  // type 2: the typed text; type 0: the record's point "x,y"
};

class HooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HookApp();
    PeekMessage(nullptr, 0, 0, 0, PM_NOREMOVE);
    CRelayhub::Start();
    listener = CreateCoreWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg < 2024 || msg > 2102) return 0;
      HookSeen s{msg - 2024, w, l, {}};
      if (s.type == 2) s.text = *reinterpret_cast<const CXStringT*>(w);
      if (s.type == 0) {
        const auto* record = reinterpret_cast<const MOUSEHOOKSTRUCT*>(l);
        s.text = std::u16string(u"") + char16_t(u'0' + record->pt.x % 10) + u',' + char16_t(u'0' + record->pt.y % 10);
      }
      seen.push_back(s);
      return 0;
    });
    for (StockMessageType t : {SMT_MouseLButtonUp, SMT_Key_Ime_Composition, SMT_Key_Left, SMT_Key_Up, SMT_ShortCut,
                               SMT_Update_UpdateKLineScreen}) {
      CRelayhub::RegisterMsg(listener, t);
    }
    owned = std::make_unique<QWidget>();
    owned->resize(200, 100);
    owned->show();
  }
  void TearDown() override {
    CRelayhub::Stop();
    CDataCacheEngine::Stop();
    HookSection() = HOOK_SHARED_DATA();
    owned.reset();
  }

  // A stock of 300 day bars, selected on the K-line chart.
  static void SelectChart(const char16_t* code, int16_t index) {
    engine_test::MakeKLineFolders();
    std::vector<double> closes;
    for (int i = 0; i < 300; ++i) closes.push_back(20 + 5 * std::sin(i / 7.0));
    const int stock = engine_test::AddStock(code, "SH", index, engine_test::DayBars(CAdvDateTime(2023, 1, 2), closes));
    CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
    CDataCacheEngine::SelectStock(stock, false, false);
  }
  // Press and release, as the keyboard gives them.
  void Key(QWidget& target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    Send(target, QEvent::KeyPress, key, mods, text, false);
    Send(target, QEvent::KeyRelease, key, mods, text, false);
  }
  void Send(QWidget& target, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text,
            bool repeat) {
    QKeyEvent event(type, key, mods, text, repeat);
    QApplication::sendEvent(&target, &event);
  }
  std::vector<HookSeen> Take() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return std::exchange(seen, {});
  }
  std::vector<std::pair<UINT, WPARAM>> Types() {
    std::vector<std::pair<UINT, WPARAM>> out;
    for (const HookSeen& s : Take()) out.emplace_back(s.type, s.wParam);
    return out;
  }

  HWND listener = 0;
  std::unique_ptr<QWidget> owned;  // made once the application is there
  std::vector<HookSeen> seen;
};

using Shortcuts = std::vector<std::pair<UINT, WPARAM>>;

TEST_F(HooksTest, KeysGiveTheirShortcutsOnTheRelease) {
  Send(*owned, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", false);
  EXPECT_TRUE(Types().empty());
  Send(*owned, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", false);
  EXPECT_EQ(Types(), (Shortcuts{{24, 1121}}));

  Key(*owned, Qt::Key_Escape);
  Key(*owned, Qt::Key_PageUp);
  Key(*owned, Qt::Key_PageDown);
  Key(*owned, Qt::Key_F5);
  Key(*owned, Qt::Key_F1);
  Key(*owned, Qt::Key_P, Qt::ControlModifier);
  Key(*owned, Qt::Key_F, Qt::ControlModifier);
  Key(*owned, Qt::Key_6, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(Types(), (Shortcuts{{24, 1116}, {24, 1119}, {24, 1120}, {24, 1111}, {24, 1107}, {24, 1118}, {24, 1117},
                                {24, 1117}}));
  const auto seenLParam = [&] {
    Key(*owned, Qt::Key_Escape);
    return Take().at(0).lParam;
  };
  EXPECT_EQ(seenLParam(), -1);
}

TEST_F(HooksTest, AKeyPressedInAPopUpMenuDoesNothingWithItsRelease) {
  // The menu takes the press and closes; the release then comes to the window.
  {
    QWidget popup(nullptr, Qt::Popup);
    popup.show();
    ASSERT_EQ(QApplication::activePopupWidget(), &popup);
    Send(popup, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", false);
    Send(popup, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", false);
  }
  Send(*owned, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", false);
  EXPECT_TRUE(Types().empty());
  Key(*owned, Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(Types(), (Shortcuts{{24, 1121}}));
}

TEST_F(HooksTest, KeysPressedInAModalBoxActNeitherThereNorWithTheirRelease) {
  // A message box closes on Enter's press; its release then comes to the page.
  {
    QWidget box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    Send(box, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", false);
    Key(box, Qt::Key_Escape);
    Key(box, Qt::Key_PageDown);
    Key(box, Qt::Key_A, Qt::NoModifier, "a");
  }
  Send(*owned, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", false);
  EXPECT_TRUE(Types().empty());
  Key(*owned, Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(Types(), (Shortcuts{{24, 1121}}));
}

TEST_F(HooksTest, SwitchesAndOneShotLocks) {
  // Escape works with every switch off; Ctrl+P too, P alone then not.
  CRelayhub::SetHookEnable(false, false, false, false);
  CRelayhub::EnableHookEnterKey(false);
  Key(*owned, Qt::Key_Escape);
  Key(*owned, Qt::Key_Return, Qt::NoModifier, "\r");
  Key(*owned, Qt::Key_PageUp);
  Key(*owned, Qt::Key_P, Qt::ControlModifier);
  Key(*owned, Qt::Key_P, Qt::NoModifier, "p");
  Key(*owned, Qt::Key_F5);
  EXPECT_EQ(Types(), (Shortcuts{{24, 1116}, {24, 1118}}));

  // A dialog that the press closes locks the key for that press's release only.
  CRelayhub::SetHookEnable(true, true, true, true);
  CRelayhub::EnableHookEnterKey(true);
  for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
    Send(*owned, QEvent::KeyPress, key, Qt::NoModifier, {}, false);
    key == Qt::Key_Escape ? CRelayhub::SetIsLockDialogEscape(true) : CRelayhub::SetIsLockDialogEnter(true);
    Send(*owned, QEvent::KeyRelease, key, Qt::NoModifier, {}, false);
  }
  EXPECT_TRUE(Types().empty());
  Key(*owned, Qt::Key_Escape);
  Key(*owned, Qt::Key_Return);
  EXPECT_EQ(Types(), (Shortcuts{{24, 1116}, {24, 1121}}));

  // The release was lost with the dialog's window: the next press and release still act.
  CRelayhub::SetIsLockDialogEscape(true);
  CRelayhub::SetIsLockDialogEnter(true);
  Key(*owned, Qt::Key_Escape);
  Key(*owned, Qt::Key_Return);
  EXPECT_EQ(Types(), (Shortcuts{{24, 1116}, {24, 1121}}));
}

TEST_F(HooksTest, NoHookListSilencesTheKeyboardUntilTheDialogLeaves) {
  CRelayhub::EnterDonHookArea(77);
  CRelayhub::EnterDonHookArea(77);
  EXPECT_TRUE(CRelayhub::IsInDonHookArea(77));
  Key(*owned, Qt::Key_Escape);
  Key(*owned, Qt::Key_Return, Qt::NoModifier, "\r");
  Key(*owned, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_TRUE(Types().empty());
  CRelayhub::LeaveDonHookArea(77);  // one leave empties it
  EXPECT_FALSE(CRelayhub::IsInDonHookArea(77));
  Key(*owned, Qt::Key_Escape);
  EXPECT_EQ(Types(), (Shortcuts{{24, 1116}}));
}

TEST_F(HooksTest, HeldArrowMovesTheSelectedChartOnEveryRepeatAndTheRelease) {
  SelectChart(u"600000", 1);

  Send(*owned, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, {}, false);
  Send(*owned, QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, {}, true);  // a repeat's release
  Send(*owned, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, {}, true);
  Send(*owned, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, {}, true);
  Send(*owned, QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, {}, false);
  const auto moves = Take();
  ASSERT_EQ(moves.size(), 3u);
  for (const HookSeen& s : moves) {
    EXPECT_EQ(s.type, 3u);
    EXPECT_EQ(s.wParam, 37u);
    EXPECT_EQ(s.lParam, 1);
  }
  // Ctrl+Left pages the chart (type 15, the key's flags with the release bits).
  Key(*owned, Qt::Key_Left, Qt::ControlModifier);
  const auto paged = Take();
  ASSERT_EQ(paged.size(), 1u);
  EXPECT_EQ(paged[0].type, 15u);
  EXPECT_EQ(static_cast<uint32_t>(paged[0].lParam) >> 30, 3u);
}

// Right steps the cursor (told whether the chart moved), Up zooms in and Down widens the
// selected chart, each told only when the chart changed.
TEST_F(HooksTest, RightUpAndDownMoveZoomAndWidenTheSelectedChart) {
  SelectChart(u"600010", 11);
  const auto cache = CDataCacheEngine::GetSelectedCache();
  for (StockMessageType t : {SMT_Key_Right, SMT_Key_Down}) CRelayhub::RegisterMsg(listener, t);
  struct Step {
    const char* what;
    int key;
    std::vector<std::pair<UINT, WPARAM>> told;
    int page;
  };
  const Step steps[] = {
      {"right from no cursor", Qt::Key_Right, {{4, 39}}, 120},
      {"up zooms in", Qt::Key_Up, {{5, 38}}, 90},
      {"down widens", Qt::Key_Down, {{6, 40}}, 112},
      {"down again", Qt::Key_Down, {{6, 40}}, 140},
  };
  for (const Step& step : steps) {
    Key(*owned, step.key);
    const auto told = Take();
    std::vector<std::pair<UINT, WPARAM>> types;
    for (const HookSeen& s : told) types.emplace_back(s.type, s.wParam);
    EXPECT_EQ(types, step.told) << step.what;
    EXPECT_EQ(cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE), step.page) << step.what;
    if (step.key == Qt::Key_Right && !told.empty()) {
      EXPECT_EQ(told[0].lParam, 0) << "the cursor moved, not the chart";
    }
  }
  // Nothing to widen with every bar shown, nothing to zoom at the smallest page.
  while (cache->Shrink(KLINE_MODE_KLINE)) {
  }
  Key(*owned, Qt::Key_Down);
  EXPECT_TRUE(Take().empty());
  ASSERT_TRUE(cache->ZoomTo(KLINE_MODE_KLINE, 100, 110));
  Key(*owned, Qt::Key_Up);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE), 10);
}

TEST_F(HooksTest, TypedLettersAndInputMethodResultsReachTheSearchWindow) {
  const auto texts = [&] {
    std::vector<std::u16string> out;
    for (const HookSeen& s : Take()) {
      if (s.type == 2) out.push_back(s.text);
    }
    return out;
  };
  Key(*owned, Qt::Key_A, Qt::NoModifier, "a");
  Key(*owned, Qt::Key_Minus, Qt::NoModifier, "-");
  Key(*owned, Qt::Key_7, Qt::NoModifier, "7");
  // Accelerators type nothing.
  Key(*owned, Qt::Key_3, Qt::AltModifier, "3");
  Key(*owned, Qt::Key_X, Qt::MetaModifier, "x");
  QInputMethodEvent ime;
  ime.setCommitString(QString::fromUtf8("  浦发银行 "));
  QApplication::sendEvent(owned.get(), &ime);
  EXPECT_EQ(texts(), (std::vector<std::u16string>{u"a", u"7", u"浦发银行"}));

  CRelayhub::EnableHookKeyInput(false);
  Key(*owned, Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_TRUE(texts().empty());
  CRelayhub::EnableHookKeyInput(true);

  // Edit boxes keep their own typing, and a password field never gives its text away.
  QLineEdit edit;
  edit.show();
  Key(edit, Qt::Key_A, Qt::NoModifier, "a");
  QWidget secret;
  secret.setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData);
  secret.show();
  Key(secret, Qt::Key_S, Qt::NoModifier, "s");
  QApplication::sendEvent(&secret, &ime);
  EXPECT_TRUE(texts().empty());
}

TEST_F(HooksTest, ControlLockerPutsBackWhatItSwitchedOff) {
  CRelayhub::EnableHookPagekey(false);
  {
    CControlLocker locker;
    EXPECT_FALSE(CRelayhub::GetHookOtherKeyEnable());
    EXPECT_FALSE(CRelayhub::GetHookEnterKeyEnable());
    EXPECT_FALSE(CRelayhub::GetHookKeyInputEnable());
    EXPECT_FALSE(CRelayhub::GetHook_CtrlF_KeyEnable());
  }
  EXPECT_TRUE(CRelayhub::GetHookOtherKeyEnable());
  EXPECT_TRUE(CRelayhub::GetHookEnterKeyEnable());
  EXPECT_TRUE(CRelayhub::GetHookKeyInputEnable());
  EXPECT_FALSE(CRelayhub::GetHookPageKeyEnable());
}

TEST_F(HooksTest, MouseHookBroadcastsReleasesUntilTheHooksGo) {
  QWidget child(owned.get());
  child.setGeometry(10, 10, 50, 50);
  child.show();
  const auto release = [&] {
    const QPointF local(3, 4);
    QMouseEvent event(QEvent::MouseButtonRelease, local, child.mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&child, &event);  // ignored by the child, so its parent sees it too
  };
  release();
  EXPECT_TRUE(Take().empty());  // no mouse hook yet
  CRelayhub::InstallMouseHook();
  release();
  EXPECT_TRUE(Take().empty());  // installed, but its switch is off
  CRelayhub::EnableHookMouseLButtonUp(true);
  release();
  const auto once = Take();
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(once[0].type, 0u);
  EXPECT_EQ(once[0].wParam, 514u);
  const QPoint global = child.mapToGlobal(QPoint(3, 4));
  EXPECT_EQ(once[0].text, std::u16string(u"") + char16_t(u'0' + global.x() % 10) + u',' +
                              char16_t(u'0' + global.y() % 10));
  EXPECT_NE(HookSection().hMouseHook, 0u);

  CRelayhub::UnInstallHook();  // the mouse hook goes with the others
  EXPECT_EQ(HookSection().hMouseHook, 0u);
  EXPECT_EQ(HookSection().hKeyboardHook, 0u);
  release();
  Key(*owned, Qt::Key_Escape);
  EXPECT_TRUE(Take().empty());
}

}  // namespace
