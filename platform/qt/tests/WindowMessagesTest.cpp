// The window messages beyond creation, painting and input: visibility, place, enabling,
// redraw, tracking sizes, system commands, cursors, context menus, activation, relations
// and fields, layered windows and window regions.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpPending;
using vt::test::PumpUntil;
using vt::test::SendKey;
using vt::test::SendMouse;

class WindowMessagesTest : public QtTest {};

// Renders the widget with its children into an image. The parents grabbed here have no border, so
// pixel positions equal client coordinates.
QImage Grab(CWnd& wnd) { return qtlayer::WidgetOf(wnd.m_hWnd)->grab().toImage(); }

TEST_F(WindowMessagesTest, StateChangesAreAnnouncedOnlyWhenTheyHappen) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 200, 200)));
  CTestWnd child;
  // The border sets the client origin one pixel inside the window's corner, which the move step
  // below relies on.
  ASSERT_TRUE(child.Make(&parent, CRect(10, 10, 60, 60), 5, nullptr, WS_BORDER));
  child.log.clear();
  // One action and the messages of a single kind it must cause, as (wParam, lParam) pairs; an
  // empty list means that kind must not be sent.
  struct Step {
    const char* what;
    std::function<void()> act;
    UINT message;
    std::vector<std::pair<WPARAM, LPARAM>> expected;
  };
  // The steps run in order on one window and each builds on the state left by the one before:
  // "hide again" is silent only because "hide" came first, and the last step keeps the corner at
  // (5, 6) so that only the width changes.
  const Step steps[] = {
      {"hide", [&] { child.ShowWindow(SW_HIDE); }, WM_SHOWWINDOW, {{FALSE, 0}}},
      {"hide again", [&] { child.ShowWindow(SW_HIDE); }, WM_SHOWWINDOW, {}},
      {"show", [&] { child.ShowWindow(SW_SHOW); }, WM_SHOWWINDOW, {{TRUE, 0}}},
      {"disable", [&] { child.EnableWindow(FALSE); }, WM_ENABLE, {{FALSE, 0}}},
      {"disable again", [&] { child.EnableWindow(FALSE); }, WM_ENABLE, {}},
      {"enable", [&] { child.EnableWindow(TRUE); }, WM_ENABLE, {{TRUE, 0}}},
      // WM_MOVE carries the client area's origin: inside the one-pixel border.
      {"move", [&] { child.MoveWindow(5, 6, 50, 50); }, WM_MOVE, {{0, MAKELPARAM(6, 7)}}},
      {"resize in place", [&] { child.MoveWindow(5, 6, 70, 50); }, WM_MOVE, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    child.log.clear();
    step.act();
    std::vector<std::pair<WPARAM, LPARAM>> got;
    for (const LoggedMessage& m : child.Of(step.message)) got.emplace_back(m.wParam, m.lParam);
    EXPECT_EQ(got, step.expected);
  }
}

// As on Windows: a window being disabled hears WM_CANCELMODE first, and its default handling
// takes the capture back from whichever window holds it (a button inside, say), so that a
// modal dialog disabling its owner gets the mouse. A window that handles the message itself
// keeps the capture; disabling an already disabled window cancels nothing.
TEST_F(WindowMessagesTest, DisablingAWindowCancelsItsModeWhichReleasesTheCapture) {
  CTestWnd frame;
  ASSERT_TRUE(frame.Make(nullptr, CRect(0, 0, 200, 200)));
  CTestWnd button;
  ASSERT_TRUE(button.Make(&frame, CRect(10, 10, 60, 30), 7));
  button.SetCapture();
  // Cleared after the set-up, so the log holds only what disabling the frame causes.
  frame.log.clear();
  frame.EnableWindow(FALSE);
  ASSERT_EQ(frame.Of(WM_CANCELMODE).size(), 1u);
  // Other messages may come in between; only the relative order of these two matters.
  std::vector<UINT> order;
  for (const LoggedMessage& m : frame.log) {
    if (m.message == WM_CANCELMODE || m.message == WM_ENABLE) order.push_back(m.message);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_CANCELMODE, WM_ENABLE}));
  EXPECT_EQ(::GetCapture(), 0u);
  // The window that held the capture is told of its loss, although it was the frame that was
  // disabled.
  ASSERT_EQ(button.Of(WM_CAPTURECHANGED).size(), 1u);

  button.SetCapture();
  frame.log.clear();
  frame.EnableWindow(FALSE);
  EXPECT_TRUE(frame.Of(WM_CANCELMODE).empty()) << "already disabled";
  EXPECT_EQ(::GetCapture(), button.m_hWnd);
  // Enabled again so that the next disabling is a real change; otherwise no WM_CANCELMODE would be
  // sent and the hook would not be tried.
  frame.EnableWindow(TRUE);

  frame.hook = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // An answer from the hook keeps CWnd::WindowProc from running, and with it the default
    // handling that releases the capture.
    if (message == WM_CANCELMODE) return 0;
    return std::nullopt;
  };
  frame.EnableWindow(FALSE);
  EXPECT_EQ(::GetCapture(), button.m_hWnd) << "the window handled the message itself";
  ::ReleaseCapture();
}

// A dialog centred over a pane at the bottom of the screen would hang below it, its
// buttons out of reach: as MFC's, CenterWindow keeps a top-level window on the screen.
TEST_F(WindowMessagesTest, CenteringKeepsATopLevelWindowOnTheScreen) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  CTestWnd frame;
  // QRect's right() and bottom() are the last pixels inside, while CRect's are one past them,
  // hence the + 1.
  ASSERT_TRUE(frame.Make(nullptr, CRect(work.left(), work.top(), work.right() + 1, work.bottom() + 1)));
  CTestWnd pane;  // a low pane, its bottom at the screen's
  ASSERT_TRUE(pane.Make(&frame, CRect(0, work.height() - 60, work.width(), work.height()), 3));
  CTestWnd dialog;
  // The pane is 60 pixels high, so its middle is 30 above the screen's bottom. A dialog 240 high
  // centred there would reach 120 below the middle, 90 pixels off the screen.
  ASSERT_TRUE(dialog.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 240), &pane, 0));
  dialog.CenterWindow();
  CRect rect;
  dialog.GetWindowRect(&rect);
  EXPECT_EQ(rect.bottom, work.top() + work.height()) << "moved up onto the screen";
  EXPECT_EQ(rect.left, work.left() + (work.width() - 300) / 2) << "still centred across";
  // 100 pixels wider than the work area, so both edges cannot fit and one must be preferred.
  dialog.SetWindowPos(nullptr, 0, 0, work.width() + 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  dialog.CenterWindow();
  dialog.GetWindowRect(&rect);
  EXPECT_EQ(rect.left, work.left()) << "wider than the screen: its left edge shows";
  // A child window is placed in its parent as asked, wherever that is.
  CTestWnd child;
  ASSERT_TRUE(child.Make(&pane, CRect(0, 0, 200, 200), 4));
  child.CenterWindow();
  CRect inPane;
  child.GetWindowRect(&inPane);
  pane.ScreenToClient(&inPane);
  // (60 - 200) / 2 = -70: the child starts above its parent's top, since no screen limit is
  // applied to it.
  EXPECT_EQ(inPane.top, (60 - 200) / 2);
}

TEST_F(WindowMessagesTest, RedrawOffKeepsTheUpdateRegionButPaintsNothingUntilItIsBackOn) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 50, 50)));
  // The first paint has to be over before counting, or it could be taken for one of the paints
  // under test.
  ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0; }));
  const int before = wnd.paints;
  wnd.SendMessage(WM_SETREDRAW, FALSE);
  wnd.Invalidate();
  // UpdateWindow would normally paint the invalid area at once, so both the direct and the queued
  // way to a paint are tried while redraw is off.
  wnd.UpdateWindow();
  PumpPending();
  EXPECT_EQ(wnd.paints, before);
  wnd.SendMessage(WM_SETREDRAW, TRUE);
  wnd.UpdateWindow();
  // The test does not invalidate again, and several requests made while redraw was off end in a
  // single paint.
  EXPECT_EQ(wnd.paints, before + 1);
}

TEST_F(WindowMessagesTest, ATopLevelWindowKeepsWithinTheTrackingSizesItGives) {
  CTestWnd wnd;
  // Hooked before Make, so the limits are already answered if the window asks for them while it is
  // being created.
  wnd.hook = [](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_GETMINMAXINFO) return std::nullopt;
    // lParam is the address of a structure that the handler fills in place; returning 0 keeps the
    // default handling from running after it.
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize = POINT{150, 120};
    info->ptMaxTrackSize = POINT{300, 250};
    return 0;
  };
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 200, 200)));
  struct Case {
    int cx, cy, wantX, wantY;
  };
  // One size below the minimum, one above the maximum and one between them: 50x50 grows to
  // 150x120, 1000x1000 shrinks to 300x250 and 200x180 stays. The window has no border, so its
  // client size equals its window size.
  for (const Case& c : {Case{50, 50, 150, 120}, Case{1000, 1000, 300, 250}, Case{200, 180, 200, 180}}) {
    wnd.MoveWindow(0, 0, c.cx, c.cy);
    CRect client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(c.wantX, c.wantY)) << c.cx << "x" << c.cy;
  }
}

TEST_F(WindowMessagesTest, TheCloseBoxAsksThroughTheSystemCommandWhichClosesByDefault) {
  CTestWnd wnd;
  bool refuse = true;
  wnd.hook = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    // The system uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off
    // before comparing.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE && refuse) return 0;
    return std::nullopt;
  };
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 50, 50)));
  // Closing the Qt widget takes the same path as the user's close box.
  qtlayer::WidgetOf(wnd.m_hWnd)->close();
  ASSERT_TRUE(IsWindow(wnd.m_hWnd)) << "a handler that keeps SC_CLOSE keeps the window";
  ASSERT_EQ(wnd.Of(WM_SYSCOMMAND).size(), 1u);
  EXPECT_TRUE(wnd.Of(WM_CLOSE).empty());
  refuse = false;
  // The handle is copied first, because the object cannot be relied on to name the window once it
  // is destroyed. The CTestWnd itself lives on, so its log can still be read.
  const HWND hwnd = wnd.m_hWnd;
  qtlayer::WidgetOf(hwnd)->close();
  EXPECT_FALSE(IsWindow(hwnd));
  // The log was never cleared, so this also covers the refused attempt: only the accepted close
  // led to WM_CLOSE.
  EXPECT_EQ(wnd.Of(WM_CLOSE).size(), 1u);
}

TEST_F(WindowMessagesTest, SetCursorAsksTheParentFirstThenShowsTheClassCursor) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 100, 100)));
  CTestWnd child;
  ASSERT_TRUE(child.Make(&parent, CRect(10, 10, 60, 60), 1,
                         AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_HAND))));
  bool parentDecides = false;
  parent.hook = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Until parentDecides is set the parent passes the message on to its default, which leaves the
    // choice to the child's class cursor. Returning TRUE later stops the child's default from
    // replacing the cross.
    if (message != WM_SETCURSOR || !parentDecides) return std::nullopt;
    SetCursor(LoadCursor(nullptr, IDC_CROSS));
    return TRUE;
  };
  SendMouse(child, QEvent::MouseMove, CPoint(5, 5));
  ASSERT_EQ(child.Of(WM_SETCURSOR).size(), 1u);
  EXPECT_EQ(child.Of(WM_SETCURSOR)[0].wParam, child.m_hWnd);
  // The low word is the hit-test code and the high word the mouse message that caused the
  // question.
  EXPECT_EQ(child.Of(WM_SETCURSOR)[0].lParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(parent.Of(WM_SETCURSOR).size(), 1u) << "the child's default asked the parent";
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
  // The cursor must reach the Qt widget too, not just the value that GetCursor returns.
  EXPECT_EQ(qtlayer::WidgetOf(child.m_hWnd)->cursor().shape(), Qt::PointingHandCursor);

  parentDecides = true;
  SendMouse(child, QEvent::MouseMove, CPoint(6, 6));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_CROSS));
  // An unknown cursor id gives null and no substitute.
  EXPECT_EQ(LoadCursor(nullptr, 12345), nullptr);
}

TEST_F(WindowMessagesTest, ContextMenuComesFromTheRightButtonAndTheKeysAndGoesUpUnhandled) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 100, 100)));
  CTestWnd child;
  ASSERT_TRUE(child.Make(&parent, CRect(10, 10, 60, 60), 1));
  SendMouse(child, QEvent::MouseButtonPress, CPoint(5, 7), Qt::RightButton, Qt::RightButton);
  SendMouse(child, QEvent::MouseButtonRelease, CPoint(5, 7), Qt::RightButton, Qt::NoButton);
  // The mouse events use the child's client coordinates, but WM_CONTEXTMENU carries screen
  // coordinates, so the point is converted before comparing.
  CPoint screen(5, 7);
  child.ClientToScreen(&screen);
  ASSERT_EQ(child.Of(WM_CONTEXTMENU).size(), 1u);
  EXPECT_EQ(child.Of(WM_CONTEXTMENU)[0].wParam, child.m_hWnd);
  EXPECT_EQ(child.Of(WM_CONTEXTMENU)[0].lParam, MAKELPARAM(screen.x, screen.y));
  // The child leaves the message to its default handling, which passes it up to the parent.
  ASSERT_EQ(parent.Of(WM_CONTEXTMENU).size(), 1u);
  EXPECT_EQ(parent.Of(WM_CONTEXTMENU)[0].wParam, child.m_hWnd) << "the window clicked stays named";

  // From the keyboard the point is (-1, -1).
  child.log.clear();
  SendKey(child, QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
  SendKey(child, QEvent::KeyPress, Qt::Key_Menu);
  SendKey(child, QEvent::KeyRelease, Qt::Key_Menu);
  // Shift+F10 accounts for one message, and the Menu key's press and release together for just one
  // more.
  ASSERT_EQ(child.Of(WM_CONTEXTMENU).size(), 2u);
  // -1 sets all bits of lParam, so both 16-bit halves read as -1.
  EXPECT_EQ(child.Of(WM_CONTEXTMENU)[0].lParam, -1);
  EXPECT_EQ(child.Of(WM_CONTEXTMENU)[1].lParam, -1);
}

TEST_F(WindowMessagesTest, ActivationMovesBetweenTopLevelWindowsWithBothTold) {
  CTestWnd a;
  ASSERT_TRUE(a.Make(nullptr, CRect(0, 0, 50, 50)));
  CTestWnd b;
  // Created without WS_VISIBLE, so it does not take the activation from the first window.
  b.CreateEx(0, nullptr, u"", WS_POPUP, CRect(60, 0, 110, 50), nullptr, 0);
  ASSERT_EQ(GetActiveWindow(), a.m_hWnd) << "showing a window activates it";
  b.ShowWindow(SW_SHOWNA);
  EXPECT_EQ(GetActiveWindow(), a.m_hWnd) << "SW_SHOWNA does not";
  a.log.clear();
  b.log.clear();
  // The return value is the window that was active before.
  EXPECT_EQ(SetActiveWindow(b.m_hWnd), a.m_hWnd);
  ASSERT_EQ(a.Of(WM_ACTIVATE).size(), 1u);
  EXPECT_EQ(LOWORD(a.Of(WM_ACTIVATE)[0].wParam), WA_INACTIVE);
  // Each side's lParam names the other window: the one losing activation sees who gains it, and
  // the reverse.
  EXPECT_EQ(a.Of(WM_ACTIVATE)[0].lParam, static_cast<LPARAM>(b.m_hWnd));
  ASSERT_EQ(b.Of(WM_ACTIVATE).size(), 1u);
  EXPECT_EQ(LOWORD(b.Of(WM_ACTIVATE)[0].wParam), WA_ACTIVE);
  EXPECT_EQ(b.Of(WM_ACTIVATE)[0].lParam, static_cast<LPARAM>(a.m_hWnd));
  EXPECT_TRUE(a.Of(WM_ACTIVATEAPP).empty()) << "the application stayed active";
  b.log.clear();
  a.log.clear();
  // The application losing activation tells every top-level window of the thread, the
  // inactive ones and pop-ups that never were active included; child windows are not told.
  CTestWnd child;
  child.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &a, 1);
  // Activating no window stands for the application losing activation.
  SetActiveWindow(0);
  for (CTestWnd* top : {&a, &b}) {
    ASSERT_EQ(top->Of(WM_ACTIVATEAPP).size(), 1u);
    EXPECT_EQ(top->Of(WM_ACTIVATEAPP)[0].wParam, static_cast<WPARAM>(FALSE));
  }
  EXPECT_TRUE(child.Of(WM_ACTIVATEAPP).empty());
  SetActiveWindow(b.m_hWnd);
  // The log has not been cleared since the FALSE notice, so the TRUE one is the second entry. This
  // window hears it although the other one is being activated.
  ASSERT_EQ(a.Of(WM_ACTIVATEAPP).size(), 2u);
  EXPECT_EQ(a.Of(WM_ACTIVATEAPP)[1].wParam, static_cast<WPARAM>(TRUE));
  PumpPending();
}

TEST_F(WindowMessagesTest, RelationsFieldsAndReparenting) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 200, 200)));
  // The tree used below: c1, c2 and c3 are siblings in creation order, and grandchild sits inside
  // c2.
  CTestWnd c1, c2, c3, grandchild;
  ASSERT_TRUE(c1.Make(&parent, CRect(0, 0, 10, 10), 1));
  ASSERT_TRUE(c2.Make(&parent, CRect(20, 0, 60, 40), 2));
  ASSERT_TRUE(grandchild.Make(&c2, CRect(0, 0, 5, 5), 21));
  ASSERT_TRUE(c3.Make(&parent, CRect(70, 0, 80, 10), 3));
  struct Relation {
    CWnd* from;
    UINT relation;
    CWnd* expected;
  };
  // Each row asks one relation from one window; running past the last sibling or asking for a
  // child where there is none gives null.
  for (const Relation& r : {Relation{&parent, GW_CHILD, &c1}, Relation{&c1, GW_HWNDNEXT, &c2},
                            Relation{&c3, GW_HWNDNEXT, nullptr}, Relation{&c2, GW_HWNDPREV, &c1},
                            Relation{&c2, GW_HWNDFIRST, &c1}, Relation{&c1, GW_HWNDLAST, &c3},
                            Relation{&c2, GW_CHILD, &grandchild}, Relation{&c1, GW_CHILD, nullptr}}) {
    EXPECT_EQ(r.from->GetWindow(r.relation), r.expected) << r.from->GetDlgCtrlID() << " " << r.relation;
  }
  std::vector<HWND> all;
  EnumChildWindows(parent.m_hWnd, [&](HWND h) {
    all.push_back(h);
    return TRUE;
  });
  // Depth first: grandchild comes straight after its parent c2 and before c2's next sibling.
  EXPECT_EQ(all, (std::vector<HWND>{c1.m_hWnd, c2.m_hWnd, grandchild.m_hWnd, c3.m_hWnd}));
  std::vector<HWND> untilSecond;
  EnumChildWindows(parent.m_hWnd, [&](HWND h) {
    untilSecond.push_back(h);
    // FALSE stops the walk. The second call returns it, so two of the four windows are visited.
    return untilSecond.size() < 2 ? TRUE : FALSE;
  });
  EXPECT_EQ(untilSecond.size(), 2u);

  // Fields.
  EXPECT_EQ(GetWindowLong(c2.m_hWnd, GWL_ID), 2);
  // Setting a field returns its old value, and GetDlgCtrlID reads the same field as GWL_ID.
  EXPECT_EQ(SetWindowLong(c2.m_hWnd, GWL_ID, 77), 2);
  EXPECT_EQ(c2.GetDlgCtrlID(), 77);
  SetWindowLongPtr(c2.m_hWnd, GWLP_USERDATA, 0x1234);
  EXPECT_EQ(GetWindowLongPtr(c2.m_hWnd, GWLP_USERDATA), 0x1234);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(c2.m_hWnd, GWL_STYLE)), c2.GetStyle());
  // A style set this way takes effect on the frame with SWP_FRAMECHANGED, as in Win32.
  SetWindowLong(c2.m_hWnd, GWL_STYLE, static_cast<LONG>(c2.GetStyle() | WS_VSCROLL));
  CRect client;
  c2.GetClientRect(&client);
  // Changing the style bits alone leaves the 40-pixel client area as it was.
  EXPECT_EQ(client.Width(), 40);
  // The flags make the zeros for place and size meaningless; only the frame is worked out again,
  // which takes the scroll bar's width off the client area.
  c2.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  c2.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 40 - GetSystemMetrics(SM_CXVSCROLL));

  // Reparenting: the place keeps its numbers in the new parent, whose destruction takes it.
  auto* other = new CTestWnd;
  // Allocated on the heap so that the test can destroy it while c3 still lives inside it.
  ASSERT_TRUE(other->Make(nullptr, CRect(300, 0, 400, 100)));
  EXPECT_EQ(c3.SetParent(other), &parent);
  EXPECT_EQ(c3.GetParent(), other);
  // c3 has left the sibling list of its old parent, so c2 is now the last there.
  EXPECT_EQ(c2.GetWindow(GW_HWNDNEXT), nullptr);
  CRect placed;
  c3.GetWindowRect(&placed);
  other->ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(70, 0, 80, 10));
  EXPECT_TRUE(c3.IsWindowVisible());
  EXPECT_EQ(c3.SetParent(&c3), nullptr) << "a window is not its own parent";
  // Saved before the delete, which destroys c3's window together with its new parent.
  const HWND moved = c3.m_hWnd;
  delete other;
  EXPECT_FALSE(IsWindow(moved));
}

TEST_F(WindowMessagesTest, LayeredChildrenLetTheParentShowThroughByColourKeyOrAlpha) {
  CTestWnd parent;
  // The paint callbacks are set before Make, so the first paint already draws the right colours.
  parent.paint = [](CDC& dc) { dc.FillSolidRect(CRect(0, 0, 100, 100), RGB(255, 0, 0)); };
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 100, 100)));
  CTestWnd keyed;
  // Black all over with a blue square from 10 to 20; black becomes the key colour below, which
  // leaves just the square visible.
  keyed.paint = [](CDC& dc) {
    dc.FillSolidRect(CRect(0, 0, 40, 40), RGB(0, 0, 0));
    dc.FillSolidRect(CRect(10, 10, 20, 20), RGB(0, 0, 255));
  };
  ASSERT_TRUE(keyed.Make(&parent, CRect(0, 0, 40, 40), 1));
  CTestWnd faded;
  faded.paint = [](CDC& dc) { dc.FillSolidRect(CRect(0, 0, 40, 40), RGB(0, 0, 255)); };
  ASSERT_TRUE(faded.Make(&parent, CRect(50, 0, 90, 40), 2));
  // The window lacks WS_EX_LAYERED at this point, so the call is refused.
  EXPECT_FALSE(keyed.SetLayeredWindowAttributes(0, 0, LWA_COLORKEY)) << "only a layered window";
  keyed.ModifyStyleEx(0, WS_EX_LAYERED);
  faded.ModifyStyleEx(0, WS_EX_LAYERED);
  // The alpha of 0 does not count, since the flags ask for the colour key alone.
  ASSERT_TRUE(keyed.SetLayeredWindowAttributes(RGB(0, 0, 0), 0, LWA_COLORKEY));
  ASSERT_TRUE(SetLayeredWindowAttributes(faded.m_hWnd, 0, 128, LWA_ALPHA));
  // Every window has to be painted once before the picture is taken, or the pixels compared could
  // be blank.
  ASSERT_TRUE(PumpUntil([&] { return parent.paints > 0 && keyed.paints > 0 && faded.paints > 0; }));
  const QImage shot = Grab(parent);
  vt::test::RenderToPng(parent, "layered_children");
  EXPECT_EQ(shot.pixel(2, 2), qRgb(255, 0, 0)) << "the key colour shows the parent";
  EXPECT_EQ(shot.pixel(15, 15), qRgb(0, 0, 255));
  // (70, 20) lies in the faded child, which spans x from 50 to 90. At alpha 128 of 255 its blue
  // counts for 128 and the red behind it for 255 - 128 = 127; the tolerance of 3 allows for
  // rounding.
  const QColor blend = shot.pixelColor(70, 20);
  EXPECT_NEAR(blend.red(), 127, 3);
  EXPECT_NEAR(blend.blue(), 128, 3);
  BYTE alpha = 0;
  DWORD flags = 0;
  // A null pointer is accepted for a value the caller does not want, here the key colour.
  ASSERT_TRUE(faded.GetLayeredWindowAttributes(nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 128);
  EXPECT_EQ(flags, LWA_ALPHA);
  faded.ModifyStyleEx(WS_EX_LAYERED, 0);
  PumpPending();
  EXPECT_EQ(Grab(parent).pixel(70, 20), qRgb(0, 0, 255)) << "not layered: opaque again";
}

TEST_F(WindowMessagesTest, AWindowRegionShapesTheWindowAndBelongsToIt) {
  CTestWnd parent;
  parent.paint = [](CDC& dc) { dc.FillSolidRect(CRect(0, 0, 100, 100), RGB(255, 0, 0)); };
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 100, 100)));
  CTestWnd shaped;
  shaped.paint = [](CDC& dc) { dc.FillSolidRect(CRect(0, 0, 40, 40), RGB(0, 255, 0)); };
  ASSERT_TRUE(shaped.Make(&parent, CRect(10, 10, 50, 50), 1));
  CRgn region;
  ASSERT_TRUE(region.CreateRectRgn(0, 0, 20, 20));
  CRgn other;
  ASSERT_TRUE(other.CreateRectRgn(20, 20, 30, 30));
  // The two squares meet only at the corner (20, 20), so their union is no single rectangle and is
  // later reported as COMPLEXREGION.
  ASSERT_TRUE(region.CombineRgn(&region, &other, RGN_OR) != ERROR);
  const HRGN handle = region.m_hObject;
  EXPECT_EQ(shaped.GetWindowRgn(other.m_hObject), ERROR) << "no region yet";
  ASSERT_NE(shaped.SetWindowRgn(handle, TRUE), 0);
  // Detaching stops the CRgn destructor from deleting a handle that now belongs to the window.
  region.Detach();  // the window owns it now
  EXPECT_FALSE(DeleteObject(handle)) << "the window deleted its copy's handle";
  ASSERT_TRUE(PumpUntil([&] { return parent.paints > 0 && shaped.paints > 0; }));
  const QImage shot = Grab(parent);
  // The child starts at (10, 10), so these parent pixels are its points (5, 5) in the first
  // square, (25, 5) in neither and (25, 25) in the second.
  EXPECT_EQ(shot.pixel(15, 15), qRgb(0, 255, 0));
  EXPECT_EQ(shot.pixel(35, 15), qRgb(255, 0, 0)) << "outside the region the parent shows";
  EXPECT_EQ(shot.pixel(35, 35), qRgb(0, 255, 0));
  CRgn copy;
  // GetWindowRgn copies into an existing region, so an empty one has to be created first to
  // receive it.
  ASSERT_TRUE(copy.CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(shaped.GetWindowRgn(copy.m_hObject), COMPLEXREGION);
  EXPECT_TRUE(copy.PtInRegion(25, 25));
  EXPECT_FALSE(copy.PtInRegion(25, 5));
  // A null region gives the window its full rectangle back, so the pixel that showed the parent's
  // red turns green.
  shaped.SetWindowRgn(nullptr, TRUE);
  PumpPending();
  EXPECT_EQ(Grab(parent).pixel(35, 15), qRgb(0, 255, 0));
}

}  // namespace
