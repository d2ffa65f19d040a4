// Windows: creation and destruction, geometry, and Qt input turned into messages.
#include <QGuiApplication>
#include <QMouseEvent>

#include <stdexcept>

#include "platform/core/MessageBox.h"

#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpUntil;
using vt::test::SendKey;
using vt::test::SendMouse;

// These tests make real windows through CTestWnd, feed them Qt input or messages, and compare what
// the window's log recorded with what Windows would send. A test may set the window's hook first:
// it sees a message before the default handling, and a returned value is the answer while nullopt
// lets the message go on. Mouse and key input is checked right after the helper returns, but
// posted messages and tracking reports arrive only while PumpUntil or PumpPending runs the queue.
// Parents are declared before their children, so at the end of a scope the children go first.
class WndTest : public QtTest {};

// A heap window that deletes itself with its window, the MFC way.
class CSelfDeleting : public CTestWnd {
 public:
  // The flag must outlive the window, as the destructor writes to it.
  explicit CSelfDeleting(bool* deleted) : m_deleted(deleted) {}
  ~CSelfDeleting() override { *m_deleted = true; }

 protected:
  // The object must come from new, and no pointer to it may be used once its window is gone. The
  // tests therefore never delete it themselves.
  void PostNcDestroy() override { delete this; }

 private:
  // Not owned. It points outside the object because the object can't be asked whether it still
  // exists.
  bool* m_deleted;
};

TEST_F(WndTest, CreationSendsCreateThenSizeAndDestructionGoesChildrenFirst) {
  CTestWnd parent;
  CRect clientAtCreate;
  // Set before Make, since WM_CREATE is sent while Make is still running. Reading the client area
  // inside the handler shows that the size is already in place at that moment.
  parent.hook = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_CREATE) parent.GetClientRect(&clientAtCreate);
    return std::nullopt;
  };
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 200, 100)));
  EXPECT_EQ(clientAtCreate, CRect(0, 0, 200, 100)) << "children made in OnCreate can lay out";
  // The frame is decided first; showing and activation follow the size and the place.
  ASSERT_GE(parent.log.size(), 4u);
  EXPECT_EQ(parent.log[0].message, WM_NCCALCSIZE);
  EXPECT_EQ(parent.log[1].message, WM_CREATE);
  EXPECT_EQ(parent.log[2].message, WM_SIZE);
  // The width is in the low word and the height in the high word: 200 + 100 * 65536 = 6553800.
  EXPECT_EQ(parent.log[2].lParam, MAKELPARAM(200, 100));
  EXPECT_EQ(parent.log[3].message, WM_MOVE);

  // Both windows write to one list, because two separate logs couldn't show how their messages
  // interleave.
  std::vector<std::pair<char, UINT>> order;
  CTestWnd child;
  ASSERT_TRUE(child.Make(&parent, CRect(10, 10, 50, 40), 1001));
  EXPECT_EQ(CWnd::FromHandle(child.m_hWnd), &child);
  EXPECT_EQ(child.GetParent(), &parent);
  const auto track = [&](char who) {
    // The letter is captured by value, since the parameter is gone by the time the hook runs; the
    // list is captured by reference so that both hooks fill the same one.
    return [&order, who](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_DESTROY || message == WM_NCDESTROY) order.emplace_back(who, message);
      return std::nullopt;
    };
  };
  parent.hook = track('p');
  child.hook = track('c');
  // Copied now, because destruction sets m_hWnd to 0 and the old handle is still needed for the
  // lookups below.
  const HWND childHwnd = child.m_hWnd;
  EXPECT_TRUE(parent.DestroyWindow());
  // WM_DESTROY travels down from parent to child, and WM_NCDESTROY comes back up. A parent
  // handling WM_DESTROY thus still has its children, and by its own WM_NCDESTROY they are
  // finished.
  const std::vector<std::pair<char, UINT>> expected = {
      {'p', WM_DESTROY}, {'c', WM_DESTROY}, {'c', WM_NCDESTROY}, {'p', WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(parent.m_hWnd, 0u);
  EXPECT_EQ(child.m_hWnd, 0u);
  EXPECT_FALSE(IsWindow(childHwnd));
  EXPECT_EQ(CWnd::FromHandle(childHwnd), nullptr);
}

TEST_F(WndTest, OnCreateRefusingFailsCreationAndPostNcDestroyMayDeleteTheObject) {
  bool deleted = false;
  auto* wnd = new CSelfDeleting(&deleted);
  wnd->hook = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // An answer of -1 to WM_CREATE refuses the window, so Make returns false.
    if (message == WM_CREATE) return -1;
    return std::nullopt;
  };
  EXPECT_FALSE(wnd->Make(nullptr, CRect(0, 0, 10, 10)));
  // The failed creation also ran PostNcDestroy, so wnd already dangles here and only the flag may
  // be read.
  EXPECT_TRUE(deleted);

  // The pointer can be reused without a delete because the first object has freed itself.
  deleted = false;
  wnd = new CSelfDeleting(&deleted);
  ASSERT_TRUE(wnd->Make(nullptr, CRect(0, 0, 10, 10)));
  wnd->PostMessage(WM_CLOSE);  // the default handling destroys the window
  // The post only queues WM_CLOSE, so the window and its object live until the pump handles it.
  EXPECT_TRUE(PumpUntil([&] { return deleted; }));
}

TEST_F(WndTest, AChildNeedsALiveParentAndDiesWithItsObject) {
  CTestWnd orphan;
  // Id 0 and the null class are passed only to reach the style argument. WS_CHILD without a parent
  // must fail.
  EXPECT_FALSE(orphan.Make(nullptr, CRect(0, 0, 10, 10), 0, nullptr, WS_CHILD));
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 10, 10)));
  // Kept outside the inner scope so that the handle can be tested after the child object is gone.
  HWND hwnd = 0;
  {
    // Leaving the scope runs the destructor, which must destroy the window too, without touching
    // the parent.
    CTestWnd child;
    ASSERT_TRUE(child.Make(&parent, CRect(0, 0, 5, 5)));
    hwnd = child.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(IsWindow(parent.m_hWnd));
}

TEST_F(WndTest, ControlIdsCanChangeAndChildrenAreFoundByThem) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 100, 100)));
  CTestWnd a;
  CTestWnd b;
  ASSERT_TRUE(a.Make(&parent, CRect(0, 0, 10, 10), 100));
  ASSERT_TRUE(b.Make(&parent, CRect(0, 0, 10, 10), 200));
  EXPECT_EQ(parent.GetDlgItem(200), &b);
  // The call returns the id it replaces. From then on the child is found under 300 only, and a
  // lookup of 100 gives null.
  EXPECT_EQ(a.SetDlgCtrlID(300), 100);
  EXPECT_EQ(parent.GetDlgItem(300), &a);
  EXPECT_EQ(parent.GetDlgItem(100), nullptr);
  EXPECT_EQ(a.GetTopLevelParent(), &parent);
}

TEST_F(WndTest, GeometryFollowsMoveAndSetWindowPosFlags) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 300, 200)));
  CTestWnd child;
  ASSERT_TRUE(child.Make(&parent, CRect(10, 20, 60, 50)));
  // GetWindowRect answers in screen coordinates. Mapping them to the parent's client area makes
  // the expected numbers independent of where the top-level window stands.
  const auto where = [&] {
    CRect r;
    child.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
  };
  EXPECT_EQ(where(), CRect(10, 20, 60, 50));
  // Creation already logged a WM_SIZE, which would spoil the counts below.
  child.log.clear();
  child.SetWindowPos(nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // SWP_NOSIZE ignores the two zeros, so the 50 by 30 size stays: 5 + 50 = 55 and 6 + 30 = 36.
  EXPECT_EQ(where(), CRect(5, 6, 55, 36));
  EXPECT_TRUE(child.Of(WM_SIZE).empty()) << "a move is no resize";
  child.SetWindowPos(nullptr, 0, 0, 70, 40, SWP_NOMOVE | SWP_NOZORDER);
  // SWP_NOMOVE ignores the zero position, so the corner stays at 5, 6: 5 + 70 = 75 and 6 + 40 =
  // 46.
  EXPECT_EQ(where(), CRect(5, 6, 75, 46));
  ASSERT_EQ(child.Of(WM_SIZE).size(), 1u);
  EXPECT_EQ(child.Of(WM_SIZE)[0].lParam, MAKELPARAM(70, 40));
  // The last two arguments are a width and a height, not a corner: 1 + 3 = 4 and 2 + 4 = 6.
  child.MoveWindow(1, 2, 3, 4);
  EXPECT_EQ(where(), CRect(1, 2, 4, 6));
  CRect client;
  child.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 3, 4));

  // ShowWindow returns whether the window was visible before the call, hence true when hiding it
  // and false when showing it again.
  EXPECT_TRUE(child.ShowWindow(SW_HIDE));
  EXPECT_FALSE(child.IsWindowVisible());
  EXPECT_FALSE(child.ShowWindow(SW_SHOW));
  child.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
  EXPECT_FALSE(child.IsWindowVisible());
}

TEST_F(WndTest, BordersAndEdgesAreOutsideTheClientArea) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 100, 100)));
  struct Case {
    DWORD style;
    DWORD exStyle;
    // Pixels taken from each side. The two styles add up: 1 for the border and 2 for the edge make
    // 3, which leaves a client area of 34 by 24 out of 40 by 30.
    int frame;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{WS_BORDER, 0, 1}, Case{0, WS_EX_CLIENTEDGE, 2},
                        Case{WS_BORDER, WS_EX_CLIENTEDGE, 3}}) {
    CTestWnd child;
    ASSERT_TRUE(child.Make(&parent, CRect(0, 0, 40, 30), 0, nullptr, c.style, c.exStyle));
    CRect client;
    child.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 40 - 2 * c.frame, 30 - 2 * c.frame)) << c.style << " " << c.exStyle;
    // The child sits at 0, 0 in its parent, so its client origin, mapped through the screen into
    // the parent, equals the frame width.
    POINT origin{0, 0};
    child.ClientToScreen(&origin);
    parent.ScreenToClient(&origin);
    EXPECT_EQ(origin.x, c.frame);
  }
}

TEST_F(WndTest, MouseInputBecomesClientMessagesWithButtonAndKeyFlags) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 100, 100)));
  // The first button is the one that changed, the second argument holds the buttons down after the
  // event, and the flags in wParam are built from the latter and the modifiers.
  SendMouse(wnd, QEvent::MouseButtonPress, CPoint(10, 20), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  SendMouse(wnd, QEvent::MouseMove, CPoint(12, 22), Qt::NoButton, Qt::LeftButton | Qt::RightButton,
            Qt::ShiftModifier);
  SendMouse(wnd, QEvent::MouseButtonRelease, CPoint(13, 23), Qt::LeftButton, Qt::NoButton);
  SendMouse(wnd, QEvent::MouseButtonPress, CPoint(1, 2), Qt::RightButton, Qt::RightButton);
  SendMouse(wnd, QEvent::MouseButtonPress, CPoint(1, 2), Qt::MiddleButton, Qt::MiddleButton);
  std::vector<LoggedMessage> mouse;
  // The log also holds the creation messages, so just the mouse range is kept. The exact count
  // then shows that no event gave two messages or none.
  for (const LoggedMessage& m : wnd.log) {
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) mouse.push_back(m);
  }
  ASSERT_EQ(mouse.size(), 5u);
  EXPECT_EQ(mouse[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(mouse[0].wParam, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(mouse[0].lParam, MAKELPARAM(10, 20));
  EXPECT_EQ(mouse[1].message, WM_MOUSEMOVE);
  EXPECT_EQ(mouse[1].wParam, MK_LBUTTON | MK_RBUTTON | MK_SHIFT);
  EXPECT_EQ(mouse[2].message, WM_LBUTTONUP);
  // The released button is no longer held, so no flag remains.
  EXPECT_EQ(mouse[2].wParam, 0u);
  EXPECT_EQ(mouse[3].message, WM_RBUTTONDOWN);
  EXPECT_EQ(mouse[4].message, WM_MBUTTONDOWN);
}

TEST_F(WndTest, ADoubleClickNeedsTheClassStyle) {
  CTestWnd with;
  CTestWnd without;
  ASSERT_TRUE(with.Make(nullptr, CRect(0, 0, 20, 20), 0, AfxRegisterWndClass(CS_DBLCLKS)));
  ASSERT_TRUE(without.Make(nullptr, CRect(0, 0, 20, 20), 0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW)));
  for (CTestWnd* wnd : {&with, &without}) {
    // No ordinary press is sent first, so the one WM_LBUTTONDOWN of the window without CS_DBLCLKS
    // can come only from the double click.
    SendMouse(*wnd, QEvent::MouseButtonDblClick, CPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  }
  EXPECT_EQ(with.Of(WM_LBUTTONDBLCLK).size(), 1u);
  EXPECT_EQ(without.Of(WM_LBUTTONDBLCLK).size(), 0u);
  EXPECT_EQ(without.Of(WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(WndTest, WheelTurnsComeInUnitsOf120WithScreenCoordinatesAndClimbToTheParent) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 100, 100)));
  CTestWnd child;
  ASSERT_TRUE(child.Make(&parent, CRect(10, 10, 60, 60)));
  // Two notches of 120 backwards. The delta is signed, so it must survive the trip through the
  // high word of wParam.
  vt::test::SendWheel(child, CPoint(5, 6), -240);
  ASSERT_EQ(child.Of(WM_MOUSEWHEEL).size(), 1u);
  const LoggedMessage wheel = child.Of(WM_MOUSEWHEEL)[0];
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel.wParam), -240);
  POINT screen{5, 6};
  child.ClientToScreen(&screen);
  // Unlike the other mouse messages, the wheel carries screen coordinates, so the client point is
  // mapped before comparing.
  EXPECT_EQ(wheel.lParam, MAKELPARAM(screen.x, screen.y));
  EXPECT_EQ(parent.Of(WM_MOUSEWHEEL).size(), 1u) << "unhandled, it goes to the parent";
}

TEST_F(WndTest, KeysBecomeVirtualKeyCodesAndTypedTextBecomesCharacters) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 10, 10)));
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    UINT down;
    UINT vk;
    // The expected WM_CHAR values; empty where the key must type nothing.
    std::vector<WPARAM> chars;
  };
  // The code names the key, not the character: an exclamation mark is reported as the key '1'.
  // Delete types nothing although Qt supplies a text for it, and a key with Alt gives the system
  // message and no WM_CHAR.
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, "a", WM_KEYDOWN, 'A', {u'a'}},
      {Qt::Key_A, Qt::ShiftModifier, "A", WM_KEYDOWN, 'A', {u'A'}},
      {Qt::Key_Exclam, Qt::ShiftModifier, "!", WM_KEYDOWN, '1', {u'!'}},
      {Qt::Key_Return, Qt::NoModifier, "\r", WM_KEYDOWN, VK_RETURN, {u'\r'}},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", WM_KEYDOWN, VK_ESCAPE, {0x1B}},
      {Qt::Key_Tab, Qt::NoModifier, "\t", WM_KEYDOWN, VK_TAB, {u'\t'}},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", WM_KEYDOWN, VK_DELETE, {}},
      {Qt::Key_PageDown, Qt::NoModifier, "", WM_KEYDOWN, VK_NEXT, {}},
      {Qt::Key_F5, Qt::NoModifier, "", WM_KEYDOWN, VK_F1 + 4, {}},
      {Qt::Key_5, Qt::KeypadModifier, "5", WM_KEYDOWN, VK_NUMPAD0 + 5, {u'5'}},
      {Qt::Key_X, Qt::AltModifier, "x", WM_SYSKEYDOWN, 'X', {}},
  };
  for (const Case& c : cases) {
    wnd.log.clear();
    SendKey(wnd, QEvent::KeyPress, c.key, c.modifiers, c.text);
    SendKey(wnd, QEvent::KeyRelease, c.key, c.modifiers, c.text);
    ASSERT_FALSE(wnd.log.empty()) << c.key;
    // The log was cleared just before, so the key-down must be the first message of all, ahead of
    // its character.
    EXPECT_EQ(wnd.log.front().message, c.down) << c.key;
    EXPECT_EQ(wnd.log.front().wParam, c.vk) << c.key;
    std::vector<WPARAM> chars;
    for (const LoggedMessage& m : wnd.Of(WM_CHAR)) chars.push_back(m.wParam);
    EXPECT_EQ(chars, c.chars) << c.key;
    const UINT up = c.down == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP;
    ASSERT_EQ(wnd.Of(up).size(), 1u) << c.key;
    // Bit 31 of lParam marks a key going up. The cast avoids testing the bit on a signed value.
    EXPECT_NE(static_cast<uintptr_t>(wnd.Of(up)[0].lParam) & (1u << 31), 0u) << "key-up transition bit";
  }
}

TEST_F(WndTest, CommittedInputMethodTextArrivesAsOneCharacterPerUtf16Unit) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 10, 10)));
  vt::test::SendInputMethodCommit(wnd, QString::fromUtf8("股票\xF0\xA0\x80\x80"));  // U+20000 is a pair
  std::vector<WPARAM> chars;
  for (const LoggedMessage& m : wnd.Of(WM_CHAR)) chars.push_back(m.wParam);
  // The last character takes two messages: 0x20000 - 0x10000 = 0x10000, whose upper ten bits give
  // 0xD800 + 0x40 = 0xD840 and whose lower ten give 0xDC00 + 0.
  EXPECT_EQ(chars, (std::vector<WPARAM>{0x80A1, 0x7968, 0xD840, 0xDC00}));
}

// Takes the keys before the window it sits above sees them.
class CKeyEater : public CTestWnd {
 public:
  UINT eats = 0;
  std::vector<HWND> seen;

 protected:
  BOOL PreTranslateMessage(MSG* msg) override {
    // Recorded before the decision, so the list also holds messages that are let through.
    seen.push_back(msg->hwnd);
    // True means the message is taken and doesn't reach its window; key-downs of other keys and
    // other messages go on.
    return msg->message == WM_KEYDOWN && msg->wParam == eats;
  }
};

TEST_F(WndTest, PreTranslateMessageOfAParentTakesInputBeforeTheWindowSeesIt) {
  CKeyEater parent;
  parent.eats = VK_RETURN;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 100, 100)));
  CTestWnd child;
  ASSERT_TRUE(child.Make(&parent, CRect(0, 0, 50, 50)));
  SendKey(child, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_TRUE(child.Of(WM_KEYDOWN).empty());
  EXPECT_TRUE(child.Of(WM_CHAR).empty()) << "a taken key types nothing";
  SendKey(child, QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_EQ(child.Of(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(child.Of(WM_CHAR).size(), 1u);
  ASSERT_FALSE(parent.seen.empty());
  // The parent is asked about a message that is not addressed to it, so a handler must look at
  // hwnd to know the target.
  EXPECT_EQ(parent.seen.front(), child.m_hWnd) << "the message still names the child";

  // Posted messages drained from the queue take the same road.
  parent.seen.clear();
  child.PostMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpUntil([&] { return !parent.seen.empty(); }));
  // Still the one from the B key: the posted Return was taken as well.
  EXPECT_EQ(child.Of(WM_KEYDOWN).size(), 1u);
}

TEST_F(WndTest, FocusMovesWithKillAndSetFocusMessages) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 100, 100)));
  CTestWnd a;
  CTestWnd b;
  ASSERT_TRUE(a.Make(&parent, CRect(0, 0, 10, 10)));
  ASSERT_TRUE(b.Make(&parent, CRect(20, 0, 30, 10)));
  a.SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), &a);
  // SetFocus returns the window that had the focus before.
  EXPECT_EQ(b.SetFocus(), &a);
  EXPECT_EQ(CWnd::GetFocus(), &b);
  ASSERT_EQ(a.Of(WM_KILLFOCUS).size(), 1u);
  // Each message names the other side: WM_KILLFOCUS carries the window that gains the focus,
  // WM_SETFOCUS the one that loses it.
  EXPECT_EQ(a.Of(WM_KILLFOCUS)[0].wParam, b.m_hWnd);
  ASSERT_EQ(b.Of(WM_SETFOCUS).size(), 1u);
  EXPECT_EQ(b.Of(WM_SETFOCUS)[0].wParam, a.m_hWnd);
  b.DestroyWindow();
  // Destroying the focused window leaves no CWnd with the focus; it doesn't fall back to the
  // sibling or the parent.
  EXPECT_EQ(CWnd::GetFocus(), nullptr);
}

TEST_F(WndTest, CaptureGetsTheMouseOfOtherWindowsUntilReleased) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 200, 100)));
  CTestWnd a;
  CTestWnd b;
  ASSERT_TRUE(a.Make(&parent, CRect(0, 0, 50, 50)));
  ASSERT_TRUE(b.Make(&parent, CRect(100, 0, 150, 50)));
  EXPECT_EQ(a.SetCapture(), nullptr);
  EXPECT_EQ(CWnd::GetCapture(), &a);
  SendMouse(b, QEvent::MouseMove, CPoint(5, 5));
  EXPECT_TRUE(b.Of(WM_MOUSEMOVE).empty());
  ASSERT_EQ(a.Of(WM_MOUSEMOVE).size(), 1u);
  // The point 5, 5 in b lies at 100 + 5 = 105 in the parent, and a starts at 0, 0. The result is
  // beyond a's own width of 50, which handlers under capture must expect.
  EXPECT_EQ(a.Of(WM_MOUSEMOVE)[0].lParam, MAKELPARAM(105, 5)) << "in the capturing window's coordinates";

  EXPECT_EQ(b.SetCapture(), &a);
  ASSERT_EQ(a.Of(WM_CAPTURECHANGED).size(), 1u);
  // The window that loses the capture is told who took it; after a plain release the value is 0.
  EXPECT_EQ(a.Of(WM_CAPTURECHANGED)[0].lParam, static_cast<LPARAM>(b.m_hWnd));
  EXPECT_TRUE(ReleaseCapture());
  ASSERT_EQ(b.Of(WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(b.Of(WM_CAPTURECHANGED)[0].lParam, 0);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  SendMouse(b, QEvent::MouseMove, CPoint(5, 5));
  EXPECT_EQ(b.Of(WM_MOUSEMOVE).size(), 1u);

  a.SetCapture();
  a.DestroyWindow();
  EXPECT_EQ(CWnd::GetCapture(), nullptr) << "a destroyed window holds no capture";
}

TEST_F(WndTest, LeaveTrackingReportsOneLeavePerRequest) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 50, 50)));
  TRACKMOUSEEVENT track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = wnd.m_hWnd;
  // Not over the window: the leave comes at once.
  ASSERT_TRUE(TrackMouseEvent(&track));
  ASSERT_TRUE(PumpUntil([&] { return wnd.Of(WM_MOUSELEAVE).size() == 1; }));

  // The move puts the pointer over the window, so the next request has to wait for a real leave.
  SendMouse(wnd, QEvent::MouseMove, CPoint(10, 10));
  ASSERT_TRUE(TrackMouseEvent(&track));
  // Runs what is queued, so that a leave sent too early would show in the count.
  vt::test::PumpPending();
  EXPECT_EQ(wnd.Of(WM_MOUSELEAVE).size(), 1u) << "still over it";
  vt::test::SendLeave(wnd);
  ASSERT_TRUE(PumpUntil([&] { return wnd.Of(WM_MOUSELEAVE).size() == 2; }));
  // Each report uses up its request, and moving back in doesn't renew it.
  SendMouse(wnd, QEvent::MouseMove, CPoint(10, 10));
  vt::test::SendLeave(wnd);  // not tracked any more
  vt::test::PumpPending();
  EXPECT_EQ(wnd.Of(WM_MOUSELEAVE).size(), 2u);

  SendMouse(wnd, QEvent::MouseMove, CPoint(10, 10));
  ASSERT_TRUE(TrackMouseEvent(&track));
  // The cancel names the kind of tracking to drop, so TME_LEAVE must stay set beside TME_CANCEL.
  track.dwFlags = TME_LEAVE | TME_CANCEL;
  ASSERT_TRUE(TrackMouseEvent(&track));
  vt::test::SendLeave(wnd);
  vt::test::PumpPending();
  EXPECT_EQ(wnd.Of(WM_MOUSELEAVE).size(), 2u) << "cancelled";
}

TEST_F(WndTest, HoverTrackingReportsTheRestingPointOnce) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 50, 50)));
  SendMouse(wnd, QEvent::MouseMove, CPoint(20, 30));
  TRACKMOUSEEVENT track;
  track.dwFlags = TME_HOVER;
  track.hwndTrack = wnd.m_hWnd;
  track.dwHoverTime = 20;
  ASSERT_TRUE(TrackMouseEvent(&track));
  SendMouse(wnd, QEvent::MouseMove, CPoint(21, 31));  // within the hover square
  ASSERT_TRUE(PumpUntil([&] { return !wnd.Of(WM_MOUSEHOVER).empty(); }));
  // The small move didn't prevent the hover, and the report gives the latest point, not the one
  // where tracking began.
  EXPECT_EQ(wnd.Of(WM_MOUSEHOVER)[0].lParam, MAKELPARAM(21, 31));
  // One report per request.
  const auto ticks = [&] { return wnd.Of(WM_TIMER).size(); };
  // The timer serves as a clock: 60 ms is three times the hover time of 20 ms, long enough for a
  // wrong second report to appear.
  wnd.SetTimer(1, 60);
  ASSERT_TRUE(PumpUntil([&] { return ticks() >= 1; }));
  EXPECT_EQ(wnd.Of(WM_MOUSEHOVER).size(), 1u);
  wnd.KillTimer(1);
}

TEST_F(WndTest, TheCloseBoxAsksWithWmCloseAndTheDefaultDestroys) {
  CTestWnd keeps;
  keeps.hook = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Any answer keeps the default handling from running, and it is the default that destroys the
    // window.
    if (message == WM_CLOSE) return 0;  // refuses to close
    return std::nullopt;
  };
  ASSERT_TRUE(keeps.Make(nullptr, CRect(0, 0, 20, 20)));
  CTestWnd closes;
  ASSERT_TRUE(closes.Make(nullptr, CRect(0, 0, 20, 20)));
  // Closing the Qt widget stands for the user's click on the close box.
  for (CTestWnd* wnd : {&keeps, &closes}) qtlayer::WidgetOf(wnd->m_hWnd)->close();
  EXPECT_TRUE(IsWindow(keeps.m_hWnd));
  EXPECT_EQ(closes.m_hWnd, 0u);
  // The log belongs to the object, which outlives its window, so it can still be read.
  EXPECT_EQ(closes.Of(WM_CLOSE).size(), 1u);
}

// What a handler throws and nobody catches ends at the message loop's door: the log and
// the user hear of it, the window and the program live on, and the next message is handled
// as usual. A handler that sent the message on the same loop gets the exception first.
TEST_F(WndTest, AnExceptionThatReachesTheMessageLoopIsReportedAndTheProgramGoesOn) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 100, 100)));
  constexpr UINT kThrow = WM_APP + 17;
  constexpr UINT kRelay = WM_APP + 18;
  int handled = 0;
  wnd.hook = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == kThrow) {
      if (wParam == 1) throw std::runtime_error("磁盘已满");
      throw 42;
    }
    if (message == kRelay) {
      try {
        // The send runs the handler within this call, so its exception unwinds straight into the
        // catch below.
        wnd.SendMessage(kThrow, 1);
      } catch (const std::runtime_error&) {
        return 7;  // caught by the sender
      }
      return 0;
    }
    if (message == WM_LBUTTONDOWN) ++handled;
    return std::nullopt;
  };
  CMessageBoxRecorder boxes;
  const std::string logPath = vt::test::HomeDir() + "/AppLog.txt";

  // Posted, and handed over by the queue in Qt's loop.
  wnd.PostMessage(kThrow, 1);
  ASSERT_TRUE(PumpUntil([&] { return boxes.Requests().size() == 1; }));
  EXPECT_EQ(boxes.Texts()[0], u"程序内部错误：磁盘已满");
  // The type also carries other bits, such as the buttons, so the icon is masked out first.
  EXPECT_EQ(boxes.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_NE(vt::test::ReadUtf16(logPath).find(u"磁盘已满"), std::u16string::npos);

  // Input from Qt, whatever is thrown.
  wnd.hook = [&, inner = wnd.hook](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    // Only the first press throws. The count goes up before the throw, so the second press takes
    // the path to the earlier hook.
    if (message == WM_LBUTTONDOWN && handled == 0) {
      ++handled;
      throw 42;
    }
    // This is a copy of the hook taken before the assignment; calling wnd.hook here would enter
    // this same lambda again without end.
    return inner(message, wParam, lParam);
  };
  SendMouse(wnd, QEvent::MouseButtonPress, CPoint(5, 5), Qt::LeftButton);
  SendMouse(wnd, QEvent::MouseButtonRelease, CPoint(5, 5), Qt::LeftButton);
  ASSERT_EQ(boxes.Requests().size(), 2u);
  // A thrown int has no message of its own, so a fixed text is shown instead.
  EXPECT_EQ(boxes.Texts()[1], u"程序内部错误：未知错误");
  EXPECT_TRUE(::IsWindow(wnd.m_hWnd));
  SendMouse(wnd, QEvent::MouseButtonPress, CPoint(6, 6), Qt::LeftButton);
  SendMouse(wnd, QEvent::MouseButtonRelease, CPoint(6, 6), Qt::LeftButton);
  // One from the press that threw and one from the earlier hook.
  EXPECT_EQ(handled, 2) << "the next click is handled";

  // Sent from a handler of the same loop: that handler catches it, nothing is reported.
  wnd.PostMessage(kRelay);
  ASSERT_TRUE(PumpUntil([&] { return !wnd.Of(kRelay).empty(); }));
  vt::test::PumpPending();
  // Still the two earlier boxes, even after the queue has been drained.
  EXPECT_EQ(boxes.Requests().size(), 2u);
}

}  // namespace
