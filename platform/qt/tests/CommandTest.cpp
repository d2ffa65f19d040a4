// Command routing: ordered command maps, the view-frame-application route, notification
// reflection, command-UI updates and accelerator tables.
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::QtApp;
using vt::test::SendKey;

class CommandTest : public QtTest {};

// A frame and a view that note which handler took each command.
class CTestView : public CTestWnd {
 public:
  // The handlers keep a reference to the trail, so it must outlive the view; the tests declare it
  // first.
  explicit CTestView(std::vector<std::string>& trail) {
    MapCommand(100, [&trail] { trail.push_back("view 100"); });
    // Sets the check mark only and leaves the enabled state unset, which the update test relies
    // on.
    MapUpdateCommandUI(100, [](CCmdUI* ui) { ui->SetCheck(1); });
  }
};

class CTestFrame : public CFrameWnd {
 public:
  explicit CTestFrame(std::vector<std::string>& trail) {
    MapCommand(100, [&trail] { trail.push_back("frame 100"); });
    MapCommand(200, [&trail] { trail.push_back("frame 200"); });
    // The main frame's order: an overlapping range placed earlier wins.
    MapCommandRange(23026, 23126, [&trail](UINT id) { trail.push_back("link " + std::to_string(id)); });
    // Overlaps both neighbours. 23050 goes to the link range mapped before it, while 10500 and
    // 13024 also fit the formula range below but are taken here, because this range is mapped
    // first.
    MapCommandRange(10000, 29999, [&trail](UINT id) { trail.push_back("class " + std::to_string(id)); });
    MapCommandRange(3024, 13024, [&trail](UINT id) { trail.push_back("formula " + std::to_string(id)); });
    MapUpdateCommandUI(200, [](CCmdUI* ui) {
      ui->Enable(FALSE);
      ui->SetText(u"不可用");
    });
    // One handler serves the whole range and compares ids, so 355 is marked and the others, such
    // as 356, are explicitly unmarked.
    MapUpdateCommandUIRange(352, 363, [](CCmdUI* ui) { ui->SetRadio(ui->m_nID == 355); });
  }
  bool Make() { return CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0) != FALSE; }
};

// 0xE123 is 57635, above the frame's highest range end of 29999, so neither the frame nor the view
// takes it.
constexpr UINT kAppCommand = 0xE123;

// The application object outlives each test, so its handler is mapped once, through the static
// flag, and writes to a static list rather than to a test's local one. Entries stay between tests,
// so a test clears the list before using it.
std::vector<std::string>& AppTrail() {
  static std::vector<std::string> trail;
  static const bool mapped = [] {
    QtApp().MapCommand(kAppCommand, [] { AppTrail().push_back("app"); });
    return true;
  }();
  (void)mapped;
  return trail;
}

TEST_F(CommandTest, CommandsGoToTheViewThenTheFrameThenTheApplicationAndTheFirstRangeWins) {
  std::vector<std::string> trail;
  AppTrail().clear();
  CTestFrame frame(trail);
  ASSERT_TRUE(frame.Make());
  CTestView view(trail);
  ASSERT_TRUE(view.Make(&frame, CRect(0, 0, 100, 100), 1));
  frame.SetActiveView(&view);
  struct Case {
    UINT id;
    std::string expected;
  };
  const Case cases[] = {
      {100, "view 100"},        {200, "frame 200"},       {23050, "link 23050"},
      {10500, "class 10500"},   {5000, "formula 5000"},   {13024, "class 13024"},
  };
  for (const Case& c : cases) {
    trail.clear();
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
    // Comparing the whole trail also proves that exactly one handler ran: the frame maps 100 as
    // well, but must not see it while the view takes it.
    EXPECT_EQ(trail, std::vector<std::string>{c.expected}) << c.id;
  }
  trail.clear();
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(kAppCommand, 0), 0);
  EXPECT_TRUE(trail.empty());
  EXPECT_EQ(AppTrail(), std::vector<std::string>{"app"});
  // Without an active view the route begins at the frame, so its own handler for 100 gets its
  // turn.
  frame.SetActiveView(nullptr);
  trail.clear();
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(100, 1), 0);  // from an accelerator
  EXPECT_EQ(trail, std::vector<std::string>{"frame 100"});
}

TEST_F(CommandTest, CommandUiUpdatesComeFromTheHandlersOrFromWhetherTheCommandIsHandled) {
  std::vector<std::string> trail;
  CTestFrame frame(trail);
  ASSERT_TRUE(frame.Make());
  CTestView view(trail);
  ASSERT_TRUE(view.Make(&frame, CRect(0, 0, 100, 100), 1));
  frame.SetActiveView(&view);
  // An empty optional means the update never set that value, which differs from setting it to
  // false or 0. Command 100 therefore expects no enabled state: its update handler ran and touched
  // only the check mark.
  struct Case {
    UINT id;
    std::optional<bool> enabled;
    std::optional<int> checked;
    std::optional<CXStringT> text;
  };
  const Case cases[] = {
      {100, std::nullopt, 1, std::nullopt},              // the view's update handler
      {200, false, std::nullopt, CXStringT(u"不可用")},   // the frame's
      {355, std::nullopt, 1, std::nullopt},              // a range handler, per id
      {356, std::nullopt, 0, std::nullopt},
      {5000, true, std::nullopt, std::nullopt},          // no update handler, but handled
      {999, false, std::nullopt, std::nullopt},          // neither: disabled
  };
  for (const Case& c : cases) {
    CCmdUI ui;
    ui.m_nID = c.id;
    // TRUE asks for automatic disabling: with no update handler, the state follows whether a
    // command handler exists, so 5000 is enabled and 999 disabled.
    ui.DoUpdate(&frame, TRUE);
    EXPECT_EQ(ui.m_enabled, c.enabled) << c.id;
    EXPECT_EQ(ui.m_checked, c.checked) << c.id;
    EXPECT_EQ(ui.m_text, c.text) << c.id;
  }
  CCmdUI untouched;
  untouched.m_nID = 999;
  untouched.DoUpdate(&frame, FALSE);
  EXPECT_FALSE(untouched.m_enabled.has_value()) << "left as it is without automatic disabling";
  EXPECT_TRUE(trail.empty()) << "updates run no command";
}

class CNotifyingChild : public CTestWnd {
 public:
  // While false the control declines notifications and the parent handles them; the test flips it
  // to compare both routes.
  bool take = false;
  std::vector<UINT> reflected;

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (!take) return FALSE;
    // The notification code sits in the NMHDR for WM_NOTIFY, but in the high word of wParam for
    // WM_COMMAND.
    reflected.push_back(message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->code : HIWORD(wParam));
    *result = 42;
    return TRUE;
  }
};

TEST_F(CommandTest, ControlNotificationsGoBackToTheControlFirst) {
  std::vector<std::string> trail;
  CTestFrame frame(trail);
  ASSERT_TRUE(frame.Make());
  CNotifyingChild child;
  // The child's id equals the frame's command 200, so a click the child declines shows up as that
  // command.
  ASSERT_TRUE(child.Make(&frame, CRect(0, 0, 50, 50), 200));
  // A control's handle in lParam marks the message as a notification from that control; menu
  // commands and accelerators pass 0.
  const LPARAM from = static_cast<LPARAM>(child.m_hWnd);
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(200, BN_CLICKED), from);
  EXPECT_EQ(trail, std::vector<std::string>{"frame 200"}) << "not taken by the control: the parent's";
  trail.clear();
  child.take = true;
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(200, BN_CLICKED), from);
  NMHDR header{child.m_hWnd, 200, NM_CUSTOMDRAW};
  const LRESULT answer = frame.SendMessage(WM_NOTIFY, 200, reinterpret_cast<LPARAM>(&header));
  EXPECT_TRUE(trail.empty());
  EXPECT_EQ(child.reflected, (std::vector<UINT>{BN_CLICKED, NM_CUSTOMDRAW}));
  // The value the child wrote through result becomes the answer of the frame's SendMessage.
  EXPECT_EQ(answer, 42);
}

// An owner-drawn list that measures its own rows, as the tree grid does.
class CMeasuringChild : public CTestWnd {
 protected:
  BOOL OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
    if (message != WM_MEASUREITEM) return FALSE;
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 21;
    *result = TRUE;
    return TRUE;
  }
};

TEST_F(CommandTest, MeasureItemGoesBackToTheControlByItsIdAndElseToTheParent) {
  std::vector<std::string> trail;
  CTestFrame frame(trail);
  ASSERT_TRUE(frame.Make());
  CMeasuringChild list;
  // WM_MEASUREITEM carries an id and no window handle, so the frame has to find the child by 300.
  ASSERT_TRUE(list.Make(&frame, CRect(0, 0, 50, 50), 300));
  MEASUREITEMSTRUCT item;
  item.CtlType = ODT_LISTVIEW;
  item.CtlID = 300;
  EXPECT_EQ(frame.SendMessage(WM_MEASUREITEM, 300, reinterpret_cast<LPARAM>(&item)), TRUE);
  EXPECT_EQ(item.itemHeight, 21u);
  MEASUREITEMSTRUCT other;
  other.CtlType = ODT_LISTVIEW;
  // No child has id 301, so nothing fills in the height.
  other.CtlID = 301;
  frame.SendMessage(WM_MEASUREITEM, 301, reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(other.itemHeight, 0u) << "no such control: the frame's own OnMeasureItem, which does nothing";
}

TEST_F(CommandTest, AcceleratorsTurnKeysIntoCommandsForTheFrame) {
  std::vector<std::string> trail;
  CTestFrame frame(trail);
  frame.MapCommand(352, [&] { trail.push_back("alt+1"); });
  frame.MapCommand(394, [&] { trail.push_back("ctrl+f"); });
  frame.MapCommand(441, [&] { trail.push_back("f2"); });
  frame.MapCommand(408, [&] { trail.push_back("f10"); });
  ASSERT_TRUE(frame.Make());
  CTestWnd child;
  ASSERT_TRUE(child.Make(&frame, CRect(0, 0, 50, 50), 1));
  // Function keys are counted from VK_F1: plus 1 is F2 and plus 9 is F10. The 4 passed to
  // CreateAcceleratorTable must match the number of entries.
  const ACCEL entries[] = {{FVIRTKEY | FALT, '1', 352},
                           {FVIRTKEY | FCONTROL, 'F', 394},
                           {FVIRTKEY, VK_F1 + 1, 441},
                           {FVIRTKEY, VK_F1 + 9, 408}};
  frame.m_hAccelTable = CreateAcceleratorTable(entries, 4);
  ASSERT_NE(frame.m_hAccelTable, nullptr);
  // Keys go to the child although the frame holds the table, so the lookup has to reach the frame
  // from the focused window's side.
  SendKey(child, QEvent::KeyPress, Qt::Key_1, Qt::AltModifier, "1");
  // Ctrl+F arrives with the control character 6 as its text, so the match must rest on the key and
  // not on the text.
  SendKey(child, QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, "\x06");
  SendKey(child, QEvent::KeyPress, Qt::Key_F2);
  // F10 comes as a system key, but without Alt: the plain F10 entry takes it.
  SendKey(child, QEvent::KeyPress, Qt::Key_F10);
  // The modifiers must match exactly: the plain F10 entry does not take Alt+F10.
  SendKey(child, QEvent::KeyPress, Qt::Key_F10, Qt::AltModifier);  // Alt+F10: not in the table
  SendKey(child, QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, "f");  // not in the table
  EXPECT_EQ(trail, (std::vector<std::string>{"alt+1", "ctrl+f", "f2", "f10"}));
  // Taken keys never reach the window; the plain F does.
  ASSERT_EQ(child.Of(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(child.Of(WM_KEYDOWN)[0].wParam, static_cast<WPARAM>('F'));
  ASSERT_EQ(child.Of(WM_SYSKEYDOWN).size(), 1u) << "Alt+F10 reaches the window";
  EXPECT_EQ(child.Of(WM_SYSKEYDOWN)[0].wParam, static_cast<WPARAM>(VK_F1 + 9));
  // The handle is cleared with the table, so the frame keeps no dead handle when it is destroyed.
  DestroyAcceleratorTable(frame.m_hAccelTable);
  frame.m_hAccelTable = nullptr;
}

}  // namespace
