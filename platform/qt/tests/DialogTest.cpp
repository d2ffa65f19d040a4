// Dialogs from code templates: dialog units, modal and modeless runs, the dialog keys (Tab,
// arrows in groups, Enter, Escape), data exchange with validation, and renders of dialogs
// with Chinese texts.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <atomic>
#include <thread>

#include "platform/qt/controls/Button.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/controls/DateTimeCtrl.h"
#include "platform/qt/gdi/Image.h"
#include "platform/qt/controls/SliderCtrl.h"
#include "platform/qt/controls/Static.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/controls/ListCtrl.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::RunModal;
using vt::test::SendKey;

// It lies at or above WM_APP, so CTestDialog::WindowProc passes it to the onMessage hook.
constexpr UINT kFromWorker = WM_APP + 10;

// Sizes and positions are dialog units, not pixels. The list is the first tab stop, so it gets the
// focus on opening and most tests send their keys to it. Button 2002 has no WS_VISIBLE: it is
// created but stays hidden.
CDialogTemplate DriverLikeTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"选择接口类型");
  t.cx = 319;
  t.cy = 163;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.exStyle = WS_EX_TOPMOST;
  using Kind = CDialogItem::Kind;
  // The order counts: it is the tab order, and TheDefaultButtonAnswersEnter changes button 2002
  // through index 2.
  t.items = {
      {Kind::ListView, 2000, CXStringT(), 7, 7, 305, 139,
       WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_ALIGNLEFT | WS_BORDER | WS_TABSTOP, 0},
      {Kind::PushButton, 2001, CXStringT(u"启动接口"), 258, 147, 50, 14, WS_VISIBLE | WS_TABSTOP, 0},
      {Kind::PushButton, 2002, CXStringT(u"关闭接口"), 9, 147, 50, 14, WS_TABSTOP, 0},
  };
  return t;
}

// A dialog that tests steer from outside: onInit runs at the end of opening, onMessage sees
// application messages, and commands keeps the ids that reached OnCommand in their order. The
// hooks have to be set before the run starts.
class CTestDialog : public CDialog {
 public:
  explicit CTestDialog(CWnd* parent = nullptr, CDialogTemplate t = DriverLikeTemplate()) : CDialog(std::move(t), parent) {
    // Binding comes before any window exists, so opening creates item 2000 as m_list instead of
    // making an object of its own. A later BindControl for the same id takes its place, which the
    // failed-opening test relies on.
    BindControl(2000, m_list);
  }

  CListCtrl m_list;
  std::vector<UINT> commands;
  std::function<void(CTestDialog&)> onInit;
  std::function<void(UINT)> onMessage;

 protected:
  BOOL OnInitDialog() override {
    const BOOL result = CDialog::OnInitDialog();
    // Column 0 is 30 pixels wide, so the name column starts at x = 30. The ink count in the
    // rendering test depends on this.
    m_list.InsertColumn(0, u" ", LVCFMT_LEFT, 30);
    m_list.InsertColumn(1, u" 接口名称 ", LVCFMT_LEFT, 150);
    m_list.InsertColumn(2, u"接口程序", LVCFMT_LEFT, 1000);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT);
    // The hook comes last, so it finds the columns in place and may fill rows, add child windows
    // or end the dialog at once.
    if (onInit) onInit(*this);
    return result;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The id is noted before it is handled, so commands that end the dialog are in the record too.
    commands.push_back(LOWORD(wParam));
    if (LOWORD(wParam) == 2001) {
      // The run's result is the button's own id, which tells this ending apart from IDOK and
      // IDCANCEL. The base class does not see the command.
      EndDialog(2001);
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The hook gets the message before the base class does. The limit at WM_APP keeps it from
    // being called for the ordinary window messages of opening and painting.
    if (onMessage && message >= WM_APP) onMessage(message);
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

class DialogTest : public QtTest {};

TEST_F(DialogTest, DialogUnitsFollowTheDialogFont) {
  // Declared before the dialog so that it is destroyed after it: the fixed metrics hold for the
  // dialog's whole life.
  vt::test::FixedFontMetricsScope fixed;  // MS Shell Dlg 8: 11 pixels high, letters 5 wide
  CTestDialog dialog;
  CRect client;
  CRect list;
  // The rectangles are read inside the run because the windows are gone once it ends.
  const int result = RunModal(dialog, [&] {
    dialog.GetClientRect(&client);
    dialog.m_list.GetWindowRect(&list);
    dialog.ScreenToClient(&list);
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  // 319 × 5 / 4 = 398.75 gives 399, and 163 × 11 / 8 = 224.125 gives 224.
  EXPECT_EQ(client, CRect(0, 0, 399, 224));  // 319 × 5 / 4 and 163 × 11 / 8, rounded
  // Left 7 × 5 / 4 = 8.75 gives 9, top 7 × 11 / 8 = 9.625 gives 10, right (7 + 305) × 5 / 4 = 390,
  // bottom (7 + 139) × 11 / 8 = 200.75 gives 201.
  EXPECT_EQ(list, CRect(9, 10, 390, 201));   // each edge mapped on its own, as Windows does
  CRect units(4, 8, 8, 16);
  // The run is over and the window destroyed, yet the mapping still has to work. Four horizontal
  // units make 5 pixels and eight vertical ones make 11.
  dialog.MapDialogRect(&units);
  EXPECT_EQ(units, CRect(5, 11, 10, 22));
}

TEST_F(DialogTest, EnterAndEscapeEndTheDialogWithOkAndCancel) {
  struct Case {
    int key;
    int expected;
  };
  // The keys go to the list, not to the dialog, so the dialog has to pick them up from its focused
  // control. The template has no default button, so Enter falls back to IDOK.
  for (const Case& c : {Case{Qt::Key_Return, IDOK}, Case{Qt::Key_Escape, IDCANCEL}}) {
    CTestDialog dialog;
    const int result = RunModal(dialog, [&] { SendKey(dialog.m_list, QEvent::KeyPress, c.key); });
    EXPECT_EQ(result, c.expected);
  }
}

TEST_F(DialogTest, AControlThatWantsAllKeysKeepsEnterAndEscape) {
  CTestDialog dialog;
  CTestWnd editor;
  // The editor claims the keys through its answer to WM_GETDLGCODE; other messages are not
  // answered here.
  editor.hook = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    return std::nullopt;
  };
  // The editor needs the dialog's window as its parent, so it can be made no earlier than in the
  // opening hook.
  dialog.onInit = [&](CTestDialog& d) { editor.Make(&d, CRect(0, 0, 50, 20), 3000); };
  const int result = RunModal(dialog, [&] {
    SendKey(editor, QEvent::KeyPress, Qt::Key_Return);
    SendKey(editor, QEvent::KeyPress, Qt::Key_Escape);
    // The list makes no such claim, so this Escape ends the run. The result alone could not tell
    // which Escape did it; the editor's two WM_KEYDOWN messages below do.
    SendKey(dialog.m_list, QEvent::KeyPress, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(editor.Of(WM_KEYDOWN).size(), 2u);
  EXPECT_EQ(editor.Of(WM_KEYDOWN)[0].wParam, VK_RETURN);
  // One question for each of the two keys sent to the editor.
  EXPECT_EQ(editor.Of(WM_GETDLGCODE).size(), 2u);
  EXPECT_TRUE(std::find(dialog.commands.begin(), dialog.commands.end(), static_cast<UINT>(IDOK)) ==
              dialog.commands.end());
}

// Answers the colour questions with a red brush for the dialog and a grey one for controls, and
// records who was asked about. The brushes are members because the handles given out must stay
// valid while painting uses them.
class CColouredDialog : public CTestDialog {
 public:
  CBrush red{RGB(255, 0, 0)};
  CBrush grey{RGB(192, 192, 192)};
  std::vector<std::pair<UINT, CWnd*>> asked;

 protected:
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType) override {
    asked.emplace_back(ctlType, wnd);
    if (ctlType == CTLCOLOR_DLG) return static_cast<HBRUSH>(red.m_hObject);
    // Text is then drawn straight on the grey brush, without a background box of its own.
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(grey.m_hObject);
  }
};

// A control that answers its own colour question when the parent reflects it back. TRUE means
// answered, with the brush in *result, so the dialog's OnCtlColor is not asked.
class CSelfColouredChild : public CTestWnd {
 public:
  CBrush own{RGB(0, 0, 255)};

 protected:
  BOOL OnChildNotify(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    // FALSE leaves other notifications to the parent's normal handling.
    if (message != WM_CTLCOLORSTATIC) return FALSE;
    *result = reinterpret_cast<LRESULT>(own.m_hObject);
    return TRUE;
  }
};

TEST_F(DialogTest, CtlColorGivesTheDialogsBackgroundAndTheControlsBrushesReflectedFirst) {
  CColouredDialog dialog;
  CTestWnd child;
  CSelfColouredChild selfColoured;
  LRESULT childBrush = 0;
  LRESULT selfBrush = 0;
  QRgb background = 0;
  dialog.onInit = [&](CTestDialog& d) {
    child.Make(&d, CRect(0, 0, 10, 10), 3001);
    selfColoured.Make(&d, CRect(20, 0, 30, 10), 3002);
  };
  RunModal(dialog, [&] {
    CClientDC dc(&child);
    // The question is sent by hand, so the answer can be read as a plain brush handle. The window
    // in lParam decides which control is meant; the same device context serves for both.
    childBrush = dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                    static_cast<LPARAM>(child.m_hWnd));
    selfBrush = dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                   static_cast<LPARAM>(selfColoured.m_hWnd));
    // Forces the pending paint now, so that the image read next already holds the background.
    dialog.UpdateWindow();
    // With the unit sizes of the first test the list covers this point, so red here means the
    // image holds the dialog's own painting without its children.
    background = vt::test::BackingImage(dialog).pixel(200, 100);
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(background, qRgb(255, 0, 0));
  EXPECT_EQ(childBrush, reinterpret_cast<LRESULT>(dialog.grey.m_hObject));
  EXPECT_EQ(selfBrush, reinterpret_cast<LRESULT>(selfColoured.own.m_hObject));
  const auto staticAsk = std::find(dialog.asked.begin(), dialog.asked.end(),
                                   std::pair<UINT, CWnd*>(CTLCOLOR_STATIC, &child));
  EXPECT_NE(staticAsk, dialog.asked.end());
  // A pointer match alone is counted, so a question of another type about this control would fail
  // the test as well.
  EXPECT_EQ(std::count_if(dialog.asked.begin(), dialog.asked.end(),
                          [&](const auto& a) { return a.second == &selfColoured; }),
            0)
      << "the control that answered itself kept it from the dialog";
}

TEST_F(DialogTest, EnterClicksTheFocusedButtonAndTheCloseBoxCancels) {
  CTestDialog dialog;
  EXPECT_EQ(RunModal(dialog,
                     [&] {
                       // The click goes through OnCommand, which ends the run with 2001. That
                       // result shows that Enter pressed the focused button instead of sending
                       // IDOK.
                       dialog.GetDlgItem(2001)->SetFocus();
                       SendKey(*dialog.GetDlgItem(2001), QEvent::KeyPress, Qt::Key_Return);
                     }),
            2001);

  CTestDialog closing;
  // Closing the Qt widget stands for the title bar's close box.
  EXPECT_EQ(RunModal(closing, [&] { qtlayer::WidgetOf(closing.m_hWnd)->close(); }), IDCANCEL);
  // The close arrives as an IDCANCEL command, so a dialog that overrides OnCommand can see it.
  EXPECT_EQ(closing.commands, std::vector<UINT>{IDCANCEL});
}

TEST_F(DialogTest, TheDefaultButtonAnswersEnter) {
  CDialogTemplate t = DriverLikeTemplate();
  // Button 2002 is hidden in the template, so it is made visible as well as the default.
  t.items[2].style |= WS_VISIBLE | BS_DEFPUSHBUTTON;
  CTestDialog dialog(nullptr, t);
  RunModal(dialog, [&] {
    SendKey(dialog.m_list, QEvent::KeyPress, Qt::Key_Return);
    // Command 2002 does not end the dialog, so the run is ended here. EndDialog sends no command,
    // which leaves 2002 alone in the record.
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dialog.commands, std::vector<UINT>{2002});
}

TEST_F(DialogTest, OpeningMakesTheControlsWithTheBoundOnesAndFocusesTheFirstTabStop) {
  CTestDialog dialog;
  RunModal(dialog, [&] {
    // The same address proves that the bound member itself became the control, not a second object
    // for the same window.
    EXPECT_EQ(dialog.GetDlgItem(2000), &dialog.m_list);
    EXPECT_TRUE(dialog.m_list.IsWindowVisible());
    EXPECT_EQ(dialog.m_list.GetColumnCount(), 3);
    // An item without WS_VISIBLE still gets its window and its class, so a program can show it
    // later.
    CWnd* hidden = dialog.GetDlgItem(2002);
    ASSERT_NE(hidden, nullptr);
    EXPECT_NE(dynamic_cast<CButton*>(hidden), nullptr);
    EXPECT_FALSE(hidden->IsWindowVisible());
    EXPECT_EQ(CWnd::GetFocus(), &dialog.m_list);
    CFont* font = dialog.m_list.GetFont();
    ASSERT_NE(font, nullptr);
    LOGFONT logFont;
    font->GetLogFont(&logFont);
    EXPECT_EQ(std::u16string(logFont.lfFaceName), u"MS Shell Dlg");
    // A negative height is the character height without internal leading: 8 points at 96 dpi are 8
    // × 96 / 72 = 10.67, rounded to 11.
    EXPECT_EQ(logFont.lfHeight, -11);
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(dialog.m_hWnd, 0u) << "the window goes when the run ends";
  EXPECT_EQ(dialog.m_list.m_hWnd, 0u);
}

TEST_F(DialogTest, TheOwnerIsDisabledDuringTheRunAndTheQueueKeepsMoving) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 300, 200)));
  CTestDialog dialog(&owner);
  std::thread worker;
  bool ownerEnabledDuringRun = true;
  dialog.onInit = [&](CTestDialog& self) {
    // The handle is copied on the dialog's thread, so the worker does not touch the CWnd object.
    const HWND hwnd = self.m_hWnd;
    // PostMessage just queues the message and returns, so the worker does not wait for the
    // dialog's thread.
    worker = std::thread([hwnd] { PostMessage(hwnd, kFromWorker, 0, 0); });
  };
  // Only the dialog's own loop runs here: the message from the worker ends it.
  dialog.onMessage = [&](UINT message) {
    // Other application messages pass the same hook and must not end the run.
    if (message != kFromWorker) return;
    ownerEnabledDuringRun = owner.IsWindowEnabled() != FALSE;
    dialog.EndDialog(77);
  };
  // If the modal loop did not serve the queue, this call would not return.
  EXPECT_EQ(dialog.DoModal(), 77);
  // A std::thread must be joined before it is destroyed, or the program terminates.
  worker.join();
  EXPECT_FALSE(ownerEnabledDuringRun);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

// A control that still holds the capture when its click opens a dialog would keep the
// mouse from the dialog: the run takes the capture back, with an owner (disabling it
// cancels its mode) and without one.
TEST_F(DialogTest, AModalRunStartsWithNoCaptureHeld) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 300, 200)));
  CTestWnd button;
  ASSERT_TRUE(button.Make(&owner, CRect(10, 10, 60, 30), 7));
  for (CWnd* parent : {static_cast<CWnd*>(&owner), static_cast<CWnd*>(nullptr)}) {
    SCOPED_TRACE(parent != nullptr ? "with an owner" : "without an owner");
    // Set anew in both turns, because the run of the first turn takes the capture away.
    button.SetCapture();
    CTestDialog dialog(parent);
    // Starts as the button's handle, so the check also fails if the callback does not run.
    HWND captureDuringRun = button.m_hWnd;
    RunModal(dialog, [&] {
      captureDuringRun = ::GetCapture();
      dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(captureDuringRun, 0u);
  }
}

// As in Windows, the owner is enabled again before the dialog hides, so that it takes the
// activation back (and with it the keyboard) instead of leaving no window active.
TEST_F(DialogTest, WhenTheRunEndsTheOwnerIsActiveAgain) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 300, 200)));
  ::SetActiveWindow(owner.m_hWnd);
  CTestDialog dialog(&owner);
  HWND activeInRun = 0;
  RunModal(dialog, [&] {
    activeInRun = ::GetActiveWindow();
    dialog.EndDialog(IDOK);
  });
  EXPECT_NE(activeInRun, owner.m_hWnd) << "the dialog was active while it ran";
  EXPECT_EQ(::GetActiveWindow(), owner.m_hWnd);
  // Activation alone is not enough: the keyboard focus has to be back in the owner too.
  EXPECT_EQ(CWnd::GetFocus(), &owner);
}

TEST_F(DialogTest, TheDisabledOwnerLeavesItsDialogAndItsControlsTakingInput) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 300, 200)));
  CTestDialog dialog(&owner);
  // Each flag starts at the opposite of what is expected, so a callback that does not run fails
  // the test.
  bool ownerQtEnabled = true, dialogQtEnabled = false, listQtEnabled = false;
  RunModal(dialog, [&] {
    // Qt disables a widget's children along with it, so the state is read from the Qt widgets
    // themselves. A dialog below its owner in the widget tree could otherwise be dead to the mouse
    // and the keys.
    ownerQtEnabled = qtlayer::WidgetOf(owner.m_hWnd)->isEnabled();
    dialogQtEnabled = qtlayer::WidgetOf(dialog.m_hWnd)->isEnabled();
    listQtEnabled = qtlayer::WidgetOf(dialog.m_list.m_hWnd)->isEnabled();
    dialog.EndDialog(IDOK);
  });
  EXPECT_FALSE(ownerQtEnabled);
  EXPECT_TRUE(dialogQtEnabled);
  EXPECT_TRUE(listQtEnabled);
  // A pop-up disabled on its own stays so while its owner is disabled and enabled again.
  CTestWnd popup;
  ASSERT_TRUE(popup.Make(nullptr, CRect(0, 0, 100, 100)));
  ::SetParent(popup.m_hWnd, owner.m_hWnd);
  // The pop-up is disabled before its owner, so its state is its own. Enabling the owner may lift
  // just what disabling the owner brought about.
  popup.EnableWindow(FALSE);
  owner.EnableWindow(FALSE);
  EXPECT_FALSE(qtlayer::WidgetOf(popup.m_hWnd)->isEnabled());
  owner.EnableWindow(TRUE);
  EXPECT_FALSE(qtlayer::WidgetOf(popup.m_hWnd)->isEnabled());
}

TEST_F(DialogTest, EndingDuringOpeningReturnsWithoutARunAndAFailedOpeningAnswersMinusOne) {
  CTestDialog quick;
  // The hook runs inside OnInitDialog, before the modal loop starts. DoModal has to notice the
  // ending and hand back 5.
  quick.onInit = [](CTestDialog& self) { self.EndDialog(5); };
  EXPECT_EQ(quick.DoModal(), 5);

  // A bound object of the wrong class cannot become the list view.
  CTestDialog wrong;
  CButton notAList;
  // This replaces the binding of m_list made by the constructor.
  wrong.BindControl(2000, notAList);
  EXPECT_EQ(wrong.DoModal(), -1);
  // A failed opening leaves no half-made window behind.
  EXPECT_EQ(wrong.m_hWnd, 0u);
}

TEST_F(DialogTest, ADialogWithAListOfChineseTextsRendersThem) {
  CTestDialog dialog;
  dialog.onInit = [](CTestDialog& self) {
    const char16_t* names[][2] = {{u"通视接口", u"/opt/vantora/driver/Twinfeed.drv"},
                                  {u"网际风行情", u"/opt/vantora/driver/网际风.dll"}};
    for (int i = 0; i < 2; ++i) {
      // Column 0 stays blank; the texts go into columns 1 and 2 of the item index that InsertItem
      // returns.
      const int item = self.m_list.InsertItem(i, u"");
      self.m_list.SetItemText(item, 1, names[i][0]);
      self.m_list.SetItemText(item, 2, names[i][1]);
      self.m_list.SetItemData(item, static_cast<DWORD_PTR>(i));
    }
    self.m_list.SetSelectionMark(1);
    // The mask names both states but the value sets just one: row 1 becomes selected and loses any
    // focus mark. Row 0, whose pixels are counted below, stays unselected.
    self.m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
  };
  std::string path;
  QImage list;
  RunModal(dialog, [&] {
    // Both pictures are taken inside the run, while the windows still exist.
    path = vt::test::RenderToPng(dialog, "driver_dialog");
    list = vt::test::ScreenImage(dialog.m_list);
    dialog.EndDialog(IDCANCEL);
  });
  ASSERT_FALSE(path.empty());
  const QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  // The picture is the whole dialog, and the name cell of the first row has ink in it.
  EXPECT_GT(image.width(), 400);
  EXPECT_GT(image.height(), 200);
  int ink = 0;
  // Column 1 spans x = 30 to 180, so x from 36 to 119 lies within its cell and clear of its left
  // edge.
  for (int y = 24; y < 40; ++y) {
    // A pixel counts as ink when its grey value is in the darker half, so a light background adds
    // nothing.
    for (int x = 36; x < 120; ++x) ink += qGray(list.pixel(x, y)) < 128 ? 1 : 0;
  }
  EXPECT_GT(ink, 20) << "the first row's name is drawn";
}

// Ids of a settings-like dialog that holds one item of most kinds.
enum : UINT {
  // Numbering from 100 keeps these clear of IDOK and IDCANCEL, which the same template uses for
  // its buttons.
  kName = 100, kLabel, kCheck, kRadio0, kRadio1, kRadio2, kDays, kOff, kRatio, kCombo, kTree, kGroup, kPicker,
  kProgress, kSlider, kSpin, kTabs, kNotes, kList, kPicture
};
constexpr UINT kBmGetCheck = 0x00F0;
constexpr UINT kBmSetCheck = 0x00F1;
// These three are values of one field in the low bits of a button's style, not flags: a button
// takes one of them and they must not be combined with each other.
constexpr DWORD kAutoCheck = 0x3;
constexpr DWORD kAutoRadio = 0x9;
constexpr DWORD kGroupBox = 0x7;

// The order of the items is the tab order, and WS_GROUP marks where an arrow-key group starts. The
// keyboard tests below depend on both, so an item added or moved here changes their expected ids.
CDialogTemplate SettingsTemplate() {
  using Kind = CDialogItem::Kind;
  // Items with kShown are visible but no tab stops. Radio buttons 1 and 2 have it on purpose: the
  // arrows reach them inside the group.
  constexpr DWORD kShown = WS_VISIBLE;
  constexpr DWORD kStop = WS_VISIBLE | WS_TABSTOP;
  CDialogTemplate t;
  t.caption = CXStringT(u"筹码分布设置");
  t.cx = 260;
  t.cy = 200;
  // The radio group runs from kRadio0 to just before kDays, the next item with WS_GROUP. The last
  // group starts at IDOK and goes on to the end.
  t.items = {
      {Kind::Static, kLabel, CXStringT(u"公式名称:"), 7, 9, 40, 8, kShown, 0},
      {Kind::Edit, kName, CXStringT(), 50, 7, 100, 12, kStop | WS_BORDER, 0},
      {Kind::CheckBox, kCheck, CXStringT(u"加密"), 160, 7, 40, 12, kStop | kAutoCheck, 0},
      {Kind::GroupBox, kGroup, CXStringT(u"计算方法"), 7, 24, 120, 52, kShown | kGroupBox, 0},
      {Kind::RadioButton, kRadio0, CXStringT(u"平均分布"), 14, 36, 100, 10, kStop | WS_GROUP | kAutoRadio, 0},
      {Kind::RadioButton, kRadio1, CXStringT(u"三角形分布"), 14, 48, 100, 10, kShown | kAutoRadio, 0},
      {Kind::RadioButton, kRadio2, CXStringT(u"主图叠加"), 14, 60, 100, 10, kShown | kAutoRadio, 0},
      {Kind::Edit, kDays, CXStringT(), 140, 36, 40, 12, kStop | WS_GROUP | WS_BORDER, 0},
      {Kind::Edit, kOff, CXStringT(), 190, 36, 40, 12, kStop | WS_DISABLED, 0},
      {Kind::Edit, kRatio, CXStringT(), 140, 52, 40, 12, kStop | WS_BORDER, 0},
      {Kind::ComboBox, kCombo, CXStringT(u"日线"), 140, 68, 60, 60, kShown, 0},
      {Kind::TreeView, kTree, CXStringT(u"公式树"), 7, 82, 80, 40, kShown, 0},
      {Kind::ListBox, kList, CXStringT(u"列表"), 90, 82, 50, 40, kShown, 0},
      {Kind::RichEdit, kNotes, CXStringT(u"用法注释"), 145, 82, 108, 40, kShown, 0},
      {Kind::DatePicker, kPicker, CXStringT(u"2026-12-14"), 7, 126, 80, 12, kShown, 0},
      {Kind::Progress, kProgress, CXStringT(), 90, 126, 60, 12, kShown, 0},
      {Kind::Trackbar, kSlider, CXStringT(), 155, 126, 60, 12, kShown, 0},
      {Kind::UpDown, kSpin, CXStringT(), 218, 126, 10, 12, kShown, 0},
      {Kind::TabControl, kTabs, CXStringT(u"活跃度 | 火焰山"), 7, 142, 120, 30, kShown, 0},
      {Kind::Picture, kPicture, CXStringT(u"图"), 130, 142, 20, 20, kShown, 0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 150, 180, 50, 14, kStop | BS_DEFPUSHBUTTON | WS_GROUP, 0},
      {Kind::PushButton, IDCANCEL, CXStringT(u"取消"), 203, 180, 50, 14, kStop, 0},
  };
  return t;
}

// Shows the data exchange between members and controls. The starting values are the ones that the
// tests expect to see in the controls on opening.
class CSettingsDialog : public CDialog {
 public:
  CSettingsDialog() : CDialog(SettingsTemplate()) {}

  CXStringT name = CXStringT(u"VOL");
  int encrypted = 1;
  int method = 1;
  int days = 30;
  double ratio = 0.5;
  std::vector<UINT> commands;

 protected:
  // One function serves both directions: it fills the controls on opening and takes their contents
  // back on OK. Cancelling does not take them back.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kName, name);
    DDX_Check(dx, kCheck, encrypted);
    // The id is that of the group's first button and the value is an index from 0, so method 1
    // means kRadio1.
    DDX_Radio(dx, kRadio0, method);
    DDX_Text(dx, kDays, days);
    // The check names no control, so it has to follow the DDX_Text of its own item directly: that
    // is how a failure finds the item to focus.
    DDV_MinMaxInt(dx, days, 1, 1000);
    DDX_Text(dx, kRatio, ratio);
    DDV_MinMaxDouble(dx, ratio, 0.1, 9);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // BN_CLICKED is 0, so the IDOK and IDCANCEL commands that come from Enter and Escape are
    // recorded as well.
    if (HIWORD(wParam) == BN_CLICKED) commands.push_back(LOWORD(wParam));  // not the edits' EN_CHANGE
    return CDialog::OnCommand(wParam, lParam);
  }
};

// The dialog must be open and hold the item: the pointer from GetDlgItem is used unchecked.
CXStringT TextOf(CDialog& dialog, UINT id) {
  CXStringT text;
  dialog.GetDlgItem(static_cast<int>(id))->GetWindowText(text);
  return text;
}

// Gives 0 when no CWnd has the focus; none of the ids in these templates is 0.
UINT FocusId() {
  CWnd* focus = CWnd::GetFocus();
  return focus != nullptr ? static_cast<UINT>(focus->GetDlgCtrlID()) : 0;
}

TEST_F(DialogTest, TabWalksTheTabStopsIntoTheCheckedRadioAndEscapeCancels) {
  CSettingsDialog dialog;
  std::vector<UINT> forward;
  std::vector<UINT> backward;
  const int result = RunModal(dialog, [&] {
    // Opening filled the controls and focused the first tab stop.
    forward.push_back(FocusId());
    for (int i = 0; i < 6; ++i) {
      // The key goes to whatever has the focus now, so each turn goes on from where the last one
      // ended.
      SendKey(*CWnd::GetFocus(), QEvent::KeyPress, Qt::Key_Tab);
      forward.push_back(FocusId());
    }
    for (int i = 0; i < 2; ++i) {
      // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
      SendKey(*CWnd::GetFocus(), QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
      backward.push_back(FocusId());
    }
    SendKey(*CWnd::GetFocus(), QEvent::KeyPress, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
  // Hidden, disabled and non-tab-stop items are passed over; the group is entered at the
  // checked radio button (method 1); the walk wraps round.
  EXPECT_EQ(forward, (std::vector<UINT>{kName, kCheck, kRadio1, kDays, kRatio, IDOK, IDCANCEL}));
  // The forward walk ended on IDCANCEL, so two steps back give IDOK and then kRatio.
  EXPECT_EQ(backward, (std::vector<UINT>{IDOK, kRatio}));
  EXPECT_EQ(dialog.commands, std::vector<UINT>{IDCANCEL});
  EXPECT_EQ(dialog.method, 1) << "a cancelled dialog does not take the data";
}

TEST_F(DialogTest, ArrowKeysMoveWithinTheRadioGroupAndCheckWhatTheyReach) {
  CSettingsDialog dialog;
  std::vector<std::pair<UINT, LRESULT>> steps;  // focus, its check state
  int result = RunModal(dialog, [&] {
    dialog.GetDlgItem(kRadio1)->SetFocus();
    // From radio 1, Down goes to 2, Down wraps to 0, Up wraps back to 2, and Left does the same as
    // Up and goes to 1.
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left}) {
      SendKey(*CWnd::GetFocus(), QEvent::KeyPress, key);
      steps.emplace_back(FocusId(), CWnd::GetFocus()->SendMessage(kBmGetCheck));
    }
    // A radio button is no push button, so Enter presses the default button IDOK and the data is
    // taken.
    SendKey(*CWnd::GetFocus(), QEvent::KeyPress, Qt::Key_Return);
  });
  EXPECT_EQ(result, IDOK);
  // Down reaches radio 2, then wraps to radio 0 (the group ends at the next WS_GROUP item).
  EXPECT_EQ(steps, (std::vector<std::pair<UINT, LRESULT>>{{kRadio2, 1}, {kRadio0, 1}, {kRadio2, 1}, {kRadio1, 1}}));
  // The walk ended on radio 1, so the index that was read back equals the starting value.
  EXPECT_EQ(dialog.method, 1);
  // Every move clicked the radio button it reached.
  EXPECT_EQ(std::count(dialog.commands.begin(), dialog.commands.end(), kRadio2), 2);
}

TEST_F(DialogTest, ControlsKeepTheKeysTheirDlgCodeAsksFor) {
  struct Case {
    UINT code;
    int key;
    bool keeps;
  };
  // Each code covers its own keys: WANTTAB keeps Tab, WANTARROWS keeps the arrows but not Tab, and
  // WANTCHARS asks for characters and so does not keep an arrow.
  for (const Case& c : {Case{DLGC_WANTTAB, Qt::Key_Tab, true}, Case{DLGC_WANTARROWS, Qt::Key_Tab, false},
                        Case{DLGC_WANTARROWS, Qt::Key_Down, true}, Case{DLGC_WANTCHARS, Qt::Key_Down, false}}) {
    CSettingsDialog dialog;
    CTestWnd control;
    control.hook = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_GETDLGCODE) return c.code;
      return std::nullopt;
    };
    UINT focusAfter = 0;
    RunModal(dialog, [&] {
      // The control is created after the template's items, so it comes last in the order. When it
      // does not keep the key, Tab or Down therefore has another item to go to.
      control.Make(&dialog, CRect(0, 0, 20, 20), 500, nullptr, WS_TABSTOP);  // joins the buttons' group
      control.SetFocus();
      SendKey(control, QEvent::KeyPress, c.key);
      focusAfter = FocusId();
      dialog.EndDialog(IDCANCEL);
    });
    // A key the control keeps arrives as one WM_KEYDOWN; a key the dialog takes does not arrive at
    // all.
    EXPECT_EQ(control.Of(WM_KEYDOWN).size(), c.keeps ? 1u : 0u) << c.code << " " << c.key;
    EXPECT_EQ(focusAfter == 500, c.keeps) << c.code << " " << c.key;
  }
}

TEST_F(DialogTest, EnterPressesTheFocusedButtonElseTheDefIdElseTheDefaultButton) {
  CSettingsDialog dialog;
  LRESULT before = -1;
  DWORD after = 0;
  RunModal(dialog, [&] {
    // Nothing has set an id yet, so the answer is 0 although the template has a BS_DEFPUSHBUTTON
    // button.
    before = dialog.SendMessage(DM_GETDEFID);
    dialog.GetDlgItem(IDCANCEL)->SetFocus();
    // Pressing Cancel already ends the dialog, but its windows last until this callback returns,
    // so the steps after it still work.
    SendKey(*CWnd::GetFocus(), QEvent::KeyPress, Qt::Key_Return);  // the focused button
    dialog.GetDlgItem(kName)->SetFocus();
    // The focus is in an edit, so Enter looks for a default. The id set here goes before the
    // BS_DEFPUSHBUTTON button, and no IDOK shows up in the commands.
    dialog.SetDefID(kRadio0);
    after = dialog.GetDefID();
    SendKey(*CWnd::GetFocus(), QEvent::KeyPress, Qt::Key_Return);  // DM_SETDEFID's id
    dialog.EndDialog(IDABORT);
  });
  EXPECT_EQ(before, 0);
  // The low word holds the id, the high word says that one is set.
  EXPECT_EQ(after, static_cast<DWORD>(MAKEWPARAM(kRadio0, DC_HASDEFID)));
  EXPECT_EQ(dialog.commands, (std::vector<UINT>{IDCANCEL, kRadio0}));
  // Without either, the BS_DEFPUSHBUTTON button (IDOK here) answers Enter: covered above.
}

TEST_F(DialogTest, AFailedValidationShowsTheBoundsFocusesTheItemAndKeepsTheDialogOpen) {
  struct Case {
    UINT id;
    const char16_t* typed;
    const char16_t* message;
  };
  // One case for each way to fail: an integer above its maximum, text that is no integer, a number
  // above its maximum, and an empty field.
  for (const Case& c : {Case{kDays, u"1001", u"请中输入一个介于1和1000之间的整数！"},
                        Case{kDays, u"12a", u"请输入一个整数。"},
                        Case{kRatio, u"9.5", u"请中输入一个介于0.1和9之间的数值"},
                        Case{kRatio, u"", u"请输入一个数字。"}}) {
    // Made anew for each case, so that Texts holds the boxes of this case alone.
    CMessageBoxRecorder boxes;
    CSettingsDialog dialog;
    UINT focus = 0;
    bool openAfterFailure = false;
    const int result = RunModal(dialog, [&] {
      dialog.GetDlgItem(static_cast<int>(c.id))->SetWindowText(c.typed);
      // The focus is still in the name edit. If it is on the tested item afterwards, the failed
      // validation has moved it there.
      SendKey(*CWnd::GetFocus(), QEvent::KeyPress, Qt::Key_Return);
      focus = FocusId();
      openAfterFailure = dialog.IsWindowVisible() != FALSE;
      // The blanks around the number have to be accepted. Both number fields are written again,
      // which also replaces the bad text of the current case.
      dialog.GetDlgItem(kDays)->SetWindowText(u" 250 ");
      dialog.GetDlgItem(kRatio)->SetWindowText(u"0.25");
      dialog.GetDlgItem(kName)->SetWindowText(u"筹码");
      dialog.GetDlgItem(kCheck)->SendMessage(kBmSetCheck, 0);
      SendKey(*CWnd::GetFocus(), QEvent::KeyPress, Qt::Key_Return);
    });
    // Exactly one text: the exchange stops at the first failure, and the second Enter shows no
    // box.
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{c.message}) << static_cast<int>(c.id);
    EXPECT_EQ(focus, c.id);
    EXPECT_TRUE(openAfterFailure);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.days, 250);
    EXPECT_DOUBLE_EQ(dialog.ratio, 0.25);
    EXPECT_EQ(dialog.name, CXStringT(u"筹码"));
    EXPECT_EQ(dialog.encrypted, 0);
  }
}

TEST_F(DialogTest, OpeningFillsTheControlsFromTheMembers) {
  CSettingsDialog dialog;
  // Set before the run, since opening copies the members into the controls. 0.1 has no exact
  // binary form, so this also checks that the text stays short.
  dialog.ratio = 0.1;
  std::vector<LRESULT> radios;
  RunModal(dialog, [&] {
    EXPECT_EQ(TextOf(dialog, kName), CXStringT(u"VOL"));
    EXPECT_EQ(TextOf(dialog, kDays), CXStringT(u"30"));
    EXPECT_EQ(TextOf(dialog, kRatio), CXStringT(u"0.1"));
    EXPECT_EQ(dialog.GetDlgItem(kCheck)->SendMessage(kBmGetCheck), 1);
    for (UINT id : {kRadio0, kRadio1, kRadio2}) radios.push_back(dialog.GetDlgItem(id)->SendMessage(kBmGetCheck));
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(radios, (std::vector<LRESULT>{0, 1, 0}));
}

TEST_F(DialogTest, AModelessDialogTakesItsKeysAndAChildDialogLeavesEscapeToItsParent) {
  CSettingsDialog outer;
  CDialogTemplate pageTemplate;
  // WS_CHILD makes the page a child window of the parent given to Create; WS_VISIBLE shows it
  // without a ShowWindow call.
  pageTemplate.style = WS_CHILD | WS_VISIBLE;
  pageTemplate.cx = 100;
  pageTemplate.cy = 40;
  pageTemplate.items = {
      {CDialogItem::Kind::Edit, 1, CXStringT(), 4, 4, 40, 12, WS_VISIBLE | WS_TABSTOP, 0},
      {CDialogItem::Kind::Edit, 2, CXStringT(), 50, 4, 40, 12, WS_VISIBLE | WS_TABSTOP, 0},
  };
  CDialog page(pageTemplate);
  ASSERT_TRUE(outer.Create());
  EXPECT_FALSE(outer.IsWindowVisible()) << "no WS_VISIBLE in the template";
  outer.ShowWindow(SW_SHOW);
  // The page sits in the tab control, not directly in the outer dialog, so its Escape has to pass
  // the tab control on the way up.
  ASSERT_TRUE(page.Create(outer.GetDlgItem(kTabs)));
  EXPECT_TRUE(page.IsWindowVisible());
  EXPECT_EQ(page.GetParent(), outer.GetDlgItem(kTabs));

  page.GetDlgItem(1)->SetFocus();
  SendKey(*page.GetDlgItem(1), QEvent::KeyPress, Qt::Key_Tab);
  EXPECT_EQ(CWnd::GetFocus(), page.GetDlgItem(2)) << "Tab walks the page's own items";
  SendKey(*page.GetDlgItem(2), QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_EQ(outer.commands, std::vector<UINT>{IDCANCEL}) << "Escape reached the outer dialog";
  EXPECT_FALSE(outer.IsWindowVisible()) << "EndDialog hides a modeless dialog";

  // After EndDialog a modeless dialog still has its window; it has to be destroyed separately.
  outer.DestroyWindow();
  EXPECT_EQ(outer.m_hWnd, 0u);
  EXPECT_EQ(page.m_hWnd, 0u) << "the page went with its parent";
}

// A control class that plugs in for one kind.
class CFakeEdit : public CWnd {
 public:
  // The dialog creates the item through this call, so it takes the text, style, rectangle, parent
  // and id that a template item supplies.
  BOOL Create(const char16_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, nullptr, text, style, rect, parent, id);
  }
};

TEST_F(DialogTest, AFactoryMakesItsKindAndBoundObjectsMustBeOfItsClass) {
  // The factory holds for dialogs made from here on, not just for this one, so the former one is
  // kept and put back at the end. The checks in between are EXPECTs because a failing ASSERT would
  // leave before that.
  const DialogItemFactory previous = SetDialogItemFactory(CDialogItem::Kind::Edit, MakeDialogItemFactory<CFakeEdit, true>());
  CSettingsDialog dialog;
  CFakeEdit bound;
  dialog.BindControl(kDays, bound);
  RunModal(dialog, [&] {
    EXPECT_NE(dynamic_cast<CFakeEdit*>(dialog.GetDlgItem(kName)), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(kDays), &bound);
    // The value arrives although CFakeEdit is no CEdit: the exchange gets by with the plain window
    // text.
    EXPECT_EQ(TextOf(dialog, kDays), CXStringT(u"30"));
    dialog.EndDialog(IDCANCEL);
  });
  CSettingsDialog wrong;
  CButton notAnEdit;
  // The wanted class is now the factory's, CFakeEdit, so a CButton makes the opening fail.
  wrong.BindControl(kName, notAnEdit);
  EXPECT_EQ(wrong.DoModal(), -1);
  SetDialogItemFactory(CDialogItem::Kind::Edit, previous);
}

TEST_F(DialogTest, ADialogWithEveryItemKindRendersItsChineseTexts) {
  CSettingsDialog dialog;
  std::string path;
  // The picture control shows this icon while the dialog is open, so it is destroyed after the
  // run.
  HICON icon = LoadIcon(128);
  RunModal(dialog, [&] {
    // Each kind is its control class, filled as the program would fill it.
    auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(kCombo));
    auto* tree = dynamic_cast<CTreeCtrl*>(dialog.GetDlgItem(kTree));
    auto* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(kList));
    auto* progress = dynamic_cast<CProgressCtrl*>(dialog.GetDlgItem(kProgress));
    auto* slider = dynamic_cast<CSliderCtrl*>(dialog.GetDlgItem(kSlider));
    auto* spin = dynamic_cast<CSpinButtonCtrl*>(dialog.GetDlgItem(kSpin));
    auto* picker = dynamic_cast<CDateTimeCtrl*>(dialog.GetDlgItem(kPicker));
    auto* picture = dynamic_cast<CStatic*>(dialog.GetDlgItem(kPicture));
    EXPECT_NE(dynamic_cast<CStatic*>(dialog.GetDlgItem(kLabel)), nullptr);
    EXPECT_NE(dynamic_cast<CRichEditCtrl*>(dialog.GetDlgItem(kNotes)), nullptr);
    EXPECT_NE(dynamic_cast<CButton*>(dialog.GetDlgItem(kGroup)), nullptr);
    EXPECT_NE(dynamic_cast<CEdit*>(dialog.GetDlgItem(kDays)), nullptr);
    if (combo == nullptr || tree == nullptr || list == nullptr || progress == nullptr || slider == nullptr ||
        spin == nullptr || picker == nullptr || picture == nullptr) {
      ADD_FAILURE() << "a kind without its control class";
      // Without this the early return would leave the modal run waiting for an end.
      dialog.EndDialog(IDCANCEL);
      return;
    }
    for (const char16_t* period : {u"日线", u"周线", u"月线"}) combo->AddString(period);
    combo->SetCurSel(0);
    const HTREEITEM root = tree->InsertItem(u"股票公式库");
    tree->InsertItem(u"技术指标", root);
    tree->InsertItem(u"条件选股", root);
    // The two child items show in the picture only when their root is open.
    tree->Expand(root, TVE_EXPAND);
    for (const char16_t* name : {u"浦发银行", u"万科A", u"平安银行"}) list->AddString(name);
    list->SetCurSel(1);
    progress->SetPos(60);
    slider->SetRange(0, 89);
    slider->SetPos(30);
    spin->SetBuddy(dialog.GetDlgItem(kDays));
    picker->SetTime(CAdvDateTime(2026, 12, 14));
    picture->SetIcon(icon);
    dialog.UpdateWindow();
    // Handles what the calls above left in the queue, so that the picture is taken of the finished
    // state.
    vt::test::PumpPending();
    path = vt::test::RenderToPng(dialog, "every_item_kind");
    dialog.EndDialog(IDCANCEL);
  });
  DestroyIcon(icon);
  ASSERT_FALSE(path.empty());
  const QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(image.width(), 300);
}

// A key pressed on a native control's own widget, as a user's key reaches it.
void PressNative(CWnd& control, int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = {}) {
  QWidget* widget = qtlayer::NativeWidgetOf(control.m_hWnd);
  // In a helper a failing ASSERT leaves just the helper; the calling test goes on.
  ASSERT_NE(widget, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  // sendEvent delivers at once and does not take ownership, so the event can live on the stack and
  // its effect is there when the call returns.
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  // A press of Escape or Enter may have ended the dialog by now. The widget is still there,
  // because the windows go after the callback returns.
  QApplication::sendEvent(widget, &release);
}

TEST_F(DialogTest, KeysOnNativeControlsReachTheDialogManagerFirstAndTheControlKeepsWhatItWants) {
  using Kind = CDialogItem::Kind;
  CDialogTemplate t;
  t.caption = CXStringT(u"公式说明");
  t.cx = 200;
  t.cy = 120;
  // Edits 11 and 13 are both multi-line and differ in ES_WANTRETURN: the first keeps Enter as a
  // line break, the second leaves it to the default button.
  t.items = {
      {Kind::Edit, 10, CXStringT(), 7, 7, 80, 12, WS_VISIBLE | WS_TABSTOP, 0},
      {Kind::Edit, 11, CXStringT(), 7, 24, 180, 40, WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 0},
      {Kind::ComboBox, 12, CXStringT(), 7, 70, 80, 60, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
      {Kind::Edit, 13, CXStringT(), 100, 70, 80, 30, WS_VISIBLE | WS_TABSTOP | ES_MULTILINE, 0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 90, 100, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
      {Kind::PushButton, IDCANCEL, CXStringT(u"取消"), 143, 100, 50, 14, WS_VISIBLE | WS_TABSTOP, 0},
  };
  struct Case {
    int lastKey;
    int expected;
  };
  for (const Case& c : {Case{Qt::Key_Escape, IDCANCEL}, Case{Qt::Key_Return, IDOK}}) {
    CDialog dialog(t);
    std::vector<UINT> focus;
    CXStringT typed;
    CXStringT notes;
    // -1 would mean that nothing is selected, so -2 tells that the combo was not reached.
    int picked = -2;
    const int result = RunModal(dialog, [&] {
      focus.push_back(FocusId());
      PressNative(*CWnd::GetFocus(), Qt::Key_6, "6");
      PressNative(*CWnd::GetFocus(), Qt::Key_0, "0");
      PressNative(*CWnd::GetFocus(), Qt::Key_Tab);
      focus.push_back(FocusId());
      PressNative(*CWnd::GetFocus(), Qt::Key_A, "a");
      PressNative(*CWnd::GetFocus(), Qt::Key_Return, "\r");  // ES_WANTRETURN keeps Enter
      PressNative(*CWnd::GetFocus(), Qt::Key_B, "b");
      PressNative(*CWnd::GetFocus(), Qt::Key_Tab);
      focus.push_back(FocusId());
      auto* combo = dynamic_cast<CComboBox*>(CWnd::GetFocus());
      ASSERT_NE(combo, nullptr);
      combo->AddString(u"日线");
      combo->AddString(u"周线");
      // Nothing is selected yet, so the first Down picks entry 0. The focus stays on 12, which is
      // why that id stands twice in the expected list.
      PressNative(*combo, Qt::Key_Down);  // the combo keeps the arrows
      picked = combo->GetCurSel();
      focus.push_back(FocusId());
      PressNative(*combo, Qt::Key_Tab);
      focus.push_back(FocusId());
      dialog.GetDlgItem(10)->GetWindowText(typed);
      dialog.GetDlgItem(11)->GetWindowText(notes);
      // A multi-line edit without ES_WANTRETURN leaves Enter to the dialog.
      PressNative(*CWnd::GetFocus(), c.lastKey, c.lastKey == Qt::Key_Return ? "\r" : "\x1b");
    });
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(focus, (std::vector<UINT>{10, 11, 12, 12, 13}));
    EXPECT_EQ(typed, CXStringT(u"60"));
    // The kept Enter reads back as a line feed, and the Tab that left the edit put no character
    // into it.
    EXPECT_EQ(notes, CXStringT(u"a\nb"));
    EXPECT_EQ(picked, 0);
  }
}

}  // namespace
