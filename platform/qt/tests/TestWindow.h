// A window for the tests: it logs the messages it receives and lets a test hook any of
// them (the hook's answer replaces the default handling when it returns a value).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <functional>
#include <optional>
#include <vector>

#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/testing/QtTestSupport.h"

struct LoggedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class CTestWnd : public CWnd {
 public:
  using Hook = std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)>;

  // A visible child of `parent`, or a visible top-level window when parent is null.
  bool Make(CWnd* parent, const RECT& rect, UINT id = 0, const char16_t* className = nullptr, DWORD style = 0,
            DWORD exStyle = 0) {
    const DWORD kind = parent != nullptr ? WS_CHILD : WS_POPUP;
    return CreateEx(exStyle, className, u"", kind | WS_VISIBLE | style, rect, parent, id) != FALSE;
  }

  std::vector<LoggedMessage> log;
  Hook hook;
  std::function<void(CDC&)> paint;  // what OnPaint draws, if anything
  int paints = 0;

  // The messages of one kind, in order.
  std::vector<LoggedMessage> Of(UINT message) const {
    std::vector<LoggedMessage> found;
    for (const LoggedMessage& m : log) {
      if (m.message == message) found.push_back(m);
    }
    return found;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    log.push_back({message, wParam, lParam});
    if (hook) {
      if (const std::optional<LRESULT> answer = hook(message, wParam, lParam)) return *answer;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void OnPaint() override {
    ++paints;
    CPaintDC dc(this);
    if (paint) paint(dc);
  }
};

class QtTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  void TearDown() override { vt::test::PumpPending(); }
};

// The Qt widget behind a native control.
inline QWidget* Native(CWnd& ctrl) { return qtlayer::NativeWidgetOf(ctrl.m_hWnd); }

// A key pressed and released on the control's widget, as Qt delivers a user's key.
inline void Press(CWnd& ctrl, int key, const QString& text = QString(),
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(Native(ctrl), &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(Native(ctrl), &release);
}
